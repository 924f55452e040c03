// The road from the splash through the main menu to the level select.
#include "menus/LevelScreenScrollNew.h"
#include "menus/LodingScreen.h"
#include "menus/main_screen.h"
#include "menus_support.h"

namespace menus_test {
namespace {

using MenusSplashTest = MenusTest;

// The waits bracket the slow bar: still at 0 after 3.0 s, at 1 after 3.2 s, still on the splash
// after 61.2 s and in the menu by 62.7 s. The splash pointer is read just while the splash runs;
// after that the test asks for the running layer's class.
TEST_F(MenusSplashTest, WithoutAnInterstitialTheBarTakesAMinuteThenTheMenuFollows) {
  startApp();
  auto* splash = layerOf<LodingScreen>();
  ASSERT_NE(splash, nullptr);
  stepSeconds(3.0);
  EXPECT_EQ(splash->progressCount, 0);
  stepSeconds(0.2);
  EXPECT_EQ(splash->progressCount, 1);
  stepSeconds(58.0);
  EXPECT_EQ(runningLayerClass(), "LodingScreen");
  stepSeconds(1.5);
  EXPECT_EQ(runningLayerClass(), "main_screen");
  EXPECT_EQ(countOf("AppOpenMethod"), 1);
  // The first completion on a device only stores the flag.
  EXPECT_TRUE(store()->getBoolForKey("FirstTimeRateUs"));
  // The flag is already true here and the permission still false, so what counts is the flag as it
  // stood before this completion. The next test stores it before the launch and gets true.
  EXPECT_FALSE(RateUsManage);
}

TEST_F(MenusSplashTest, AReadyInterstitialFillsTheBarFastAndALaterLaunchMayAskForARating) {
  // Both the flag and the ad's answer have to be in place before startApp, since the splash acts
  // on them while it runs. The stored flag stands for an earlier completed launch.
  store()->setBoolForKey("FirstTimeRateUs", true);
  answer("isLoadinterstitialAd", "YES");
  startApp();
  // With an ad ready the bar ends between 8.0 and 8.7 s, against about a minute without one.
  stepSeconds(8.0);
  EXPECT_EQ(runningLayerClass(), "LodingScreen");
  stepSeconds(0.7);
  EXPECT_EQ(runningLayerClass(), "main_screen");
  EXPECT_TRUE(RateUsManage);
  // Asked once: the fast steps do not poll again.
  EXPECT_EQ(countOf("isLoadinterstitialAd"), 1);
}

TEST_F(MenusSplashTest, ThePlayButtonSkipsTheAppOpenEventAndTheRatingRule) {
  startApp();
  // Only the top of the button reaches above the screen's bottom edge.
  tap(eng::Vec2(674, 20));
  EXPECT_EQ(runningLayerClass(), "main_screen");
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectFile(
                eng::AudioEngine::getInstance()->liveEffects().back()),
            "fix_success.mp3");
  // 70 s is longer than the slow bar's 62.7 s at most, so a completion still pending from the
  // splash that was left would show up below as an event, a stored flag or a second scene.
  stepSeconds(70);
  EXPECT_EQ(countOf("AppOpenMethod"), 0);
  EXPECT_FALSE(store()->getBoolForKey("FirstTimeRateUs"));
  EXPECT_EQ(depth(), 1u);
}

// The play button tapped in the frame in which the bar completes: one way out,
// the player's. Tried at each frame offset around the completion.
class MenusSplashRaceTest : public MenusTest, public ::testing::WithParamInterface<int> {};

TEST_P(MenusSplashRaceTest, APlayTapInTheFrameTheBarCompletesLeavesOnce) {
  answer("isLoadinterstitialAd", "YES");
  startApp();
  auto* splash = layerOf<LodingScreen>();
  ASSERT_NE(splash, nullptr);
  // The loop stops at the first frame that shows 99; the limit of 2000 steps keeps a stuck bar
  // from hanging the test, and the assertion after it tells the two endings apart.
  for (int i = 0; i < 2000 && splash->progressCount < 99; ++i) step();
  ASSERT_EQ(splash->progressCount, 99);
  step(GetParam());
  // If the bar had already left by itself, the tap would land on the menu and the race would go
  // untested, so this is checked first.
  ASSERT_EQ(runningLayerClass(), "LodingScreen");
  tap(eng::Vec2(674, 20));
  step(2);
  EXPECT_EQ(runningLayerClass(), "main_screen");
  // The bar's own completion sends AppOpenMethod and stores the flag. Finding neither proves that
  // the tap won, which the menu's class alone can't show, as both ways lead there.
  EXPECT_EQ(countOf("AppOpenMethod"), 0);
  EXPECT_FALSE(store()->getBoolForKey("FirstTimeRateUs"));
  EXPECT_EQ(depth(), 1u);
}

INSTANTIATE_TEST_SUITE_P(FrameOffsets, MenusSplashRaceTest, ::testing::Values(0, 1, 2));

TEST_F(MenusSplashTest, TheMoreGamesButtonOpensThePageAndTheSplashStays) {
  startApp();
  tap(eng::Vec2(900, 20));
  EXPECT_EQ(countOf("moreApps"), 1);
  EXPECT_EQ(runningLayerClass(), "LodingScreen");
}

class MenusMainMenuTest : public MenusTest {
 protected:
  // The view has to exist before the scene is shown, because touches are sent through it. The
  // splash is bypassed, so its calls don't mix with the menu's.
  main_screen* openMenu() {
    makeView();
    return show<main_screen>(main_screen::createScene());
  }
};

TEST_F(MenusMainMenuTest, PlayOpensTheLevelSelectOnce) {
  openMenu();
  // Both presses land before the replacement.
  eng::Vec2 play(331.610138f, 256.000244f);
  eng::Vec2 f = frameOf(play);
  director()->getOpenGLView()->handleTouchBegan(1, f.x, f.y);
  director()->getOpenGLView()->handleTouchEnded(1, f.x, f.y);
  // A second finger goes down with no step in between; tap() would run frames and let the first
  // press replace the scene.
  director()->getOpenGLView()->handleTouchBegan(2, f.x, f.y);
  step();
  EXPECT_EQ(runningLayerClass(), "LevelScreenScrollNew");
  int bring = 0;
  // Opening the level select twice would end on the same class, so the press sound is counted: a
  // second accepted press would leave a second bring2.mp3 among the live effects.
  for (unsigned id : eng::AudioEngine::getInstance()->liveEffects())
    if (eng::AudioEngine::getInstance()->getEffectFile(id) == "bring2.mp3") ++bring;
  EXPECT_EQ(bring, 1);
}

TEST_F(MenusMainMenuTest, TheChannelButtonAsksForOneVideoPerSecond) {
  openMenu();
  stepSeconds(0.6);  // grown out of nothing
  eng::Vec2 channel(512, 91);
  tap(channel);
  tap(channel);
  EXPECT_EQ(countOf("showVideoSponsorAdsMethod"), 1);
  // The refused second tap is dropped, not kept for later: after the pause the third tap brings
  // the count to 2, not 3.
  stepSeconds(1.1);
  tap(channel);
  EXPECT_EQ(countOf("showVideoSponsorAdsMethod"), 2);
}

TEST_F(MenusMainMenuTest, MoreGamesOpensThePage) {
  openMenu();
  tap(eng::Vec2(970, 80));
  EXPECT_EQ(countOf("moreApps"), 1);
  EXPECT_EQ(runningLayerClass(), "main_screen");
}

TEST_F(MenusMainMenuTest, OnlyTheBackKeyEndsTheProgram) {
  openMenu();
  // The back key has to come last because it ends the director. Checking inside the loop ties a
  // failure to the key that caused it.
  for (eng::KeyCode key : {eng::KeyCode::KEY_VOLUME_UP, eng::KeyCode::KEY_VOLUME_DOWN,
                           eng::KeyCode::KEY_MENU}) {
    keyRelease(key);
    EXPECT_FALSE(director()->isEnded());
  }
  keyRelease(eng::KeyCode::KEY_BACK);
  EXPECT_TRUE(director()->isEnded());
}

TEST_F(MenusMainMenuTest, TheIconAdIsShownWhenLoadedAndHiddenOtherwise) {
  openMenu();
  EXPECT_EQ(lastIconRect(), std::vector<int>({0, 768, 0, 0}));
  EXPECT_EQ(commandsSince(0).front(), "hideNativeAds");

  // The reset drops the first menu, and the new answer is given before the second one is built,
  // since the icon is placed when the menu opens.
  eng::Director::reset();
  answer("isIconLoaded", "YES");
  openMenu();
  // The in-level list's icon at (82, 112) gives {32, 606, 100, 100}, that is 82 - 50 and 768 - 112
  // - 50, with y counted from the top. By the same sum this icon is centred on (80, 97).
  EXPECT_EQ(lastIconRect(), std::vector<int>({30, 621, 100, 100}));
}

using MenusLevelSelectTest = MenusTest;

TEST_F(MenusLevelSelectTest, ALevelTapStartsTheConversationAndCountsOnce) {
  makeView();
  auto* select = show<LevelScreenScrollNew>(LevelScreenScrollNew::createScene());
  EXPECT_EQ(callsOf("showIconAd").size(), 1u);
  for (auto& lb : select->levelButtons) EXPECT_TRUE(lb.badge->isVisible());
  stepSeconds(1.5);  // scrolled to the top
  // A looping tool sound is left running so that the test can see the level start stop it.
  unsigned loop = eng::AudioEngine::getInstance()->playEffect("drill 2.mp3", true);
  // Marks the end of the call log so far, so that the ad commands sent while the list was built
  // are not compared below.
  size_t before = java()->calls().size();

  // Two fingers on two buttons, lifted in one frame: only the first starts.
  eng::Vec2 five = frameOf(centreOf(select->levelButtons[4].button));
  eng::Vec2 six = frameOf(centreOf(select->levelButtons[5].button));
  eng::GLView* view = director()->getOpenGLView();
  view->handleTouchBegan(1, five.x, five.y);
  view->handleTouchBegan(2, six.x, six.y);
  step();
  view->handleTouchEnded(1, five.x, five.y);
  view->handleTouchEnded(2, six.x, six.y);
  step();
  EXPECT_EQ(LEVELNO, 5);
  EXPECT_EQ(DC_Var, 5);
  EXPECT_EQ(store()->getIntegerForKey("LevelPlay5"), 1);
  EXPECT_EQ(store()->getIntegerForKey("LevelPlay6"), 0);
  // LevelValue is indexed by the level number itself, while levelButtons starts at 0: level 5 is
  // LevelValue[5] but levelButtons[4].
  EXPECT_EQ(LevelValue[5], 1);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::STOPPED);
  std::vector<std::string> ads = commandsSince(before);
  // Keeps the first five commands at most. Without the min, resize would pad a shorter list with
  // empty strings.
  ads.resize(std::min<size_t>(ads.size(), 5));
  EXPECT_EQ(ads, std::vector<std::string>({"hideNativeAds", "bannerAdTop", "interstitialAd",
                                           "showIconAd", "rectangleBannerHide"}));
  EXPECT_EQ(runningLayerClass(), "Doctor_Conversation");
  EXPECT_EQ(depth(), 1u);

  // Back again: level 5 has lost its badge.
  eng::Director::reset();
  // The reset destroys the old list, so select has to be fetched again. The play count is kept in
  // the store and outlives the reset.
  makeView();
  select = show<LevelScreenScrollNew>(LevelScreenScrollNew::createScene());
  for (int level = 1; level <= 18; ++level)
    EXPECT_EQ(select->levelButtons[level - 1].badge->isVisible(), level != 5) << level;
}

TEST_F(MenusLevelSelectTest, APressThatBecomesAScrollStartsNothing) {
  makeView();
  auto* select = show<LevelScreenScrollNew>(LevelScreenScrollNew::createScene());
  stepSeconds(1.5);
  eng::Vec2 at = centreOf(select->levelButtons[4].button);
  // The finger goes down on level 5's button and travels 120 units up, which turns the press into
  // a scroll. LEVELNO then still has its start value 0.
  drag(at, at + eng::Vec2(0, 120));
  EXPECT_EQ(LEVELNO, 0);
  EXPECT_EQ(store()->getIntegerForKey("LevelPlay5"), 0);
  EXPECT_EQ(runningLayerClass(), "LevelScreenScrollNew");
}

TEST_F(MenusLevelSelectTest, TheListOpensAtItsBottomAndTheThumbFollowsTheScroll) {
  makeView();
  auto* select = show<LevelScreenScrollNew>(LevelScreenScrollNew::createScene());
  // Opened on its last rows: the thumb stands at the track's bottom end.
  EXPECT_FLOAT_EQ(select->scrollView->getScrolledPercentVertical(), 100);
  EXPECT_FLOAT_EQ(select->scrollThumb->getPositionY(), 155);
  // The list scrolls itself to the top after opening. Tests that touch a level button wait for
  // this too, or the button would move away from the point they computed.
  stepSeconds(1.5);
  EXPECT_FLOAT_EQ(select->scrollView->getScrolledPercentVertical(), 0);
  EXPECT_FLOAT_EQ(select->scrollThumb->getPositionY(), 561);
  // Far past the bottom: the thumb stops at the track's end.
  drag(eng::Vec2(600, 100), eng::Vec2(600, 700));
  // With the drag above this makes four pulls of 600 units each, enough to push the list beyond
  // its end.
  for (int i = 0; i < 3; ++i) drag(eng::Vec2(600, 100), eng::Vec2(600, 700));
  // Checked before the list has settled, when the thumb could be pushed below 155; the exact
  // values are compared after the two seconds that follow.
  EXPECT_GE(select->scrollThumb->getPositionY(), 155);
  stepSeconds(2);
  EXPECT_FLOAT_EQ(select->scrollView->getScrolledPercentVertical(), 100);
  EXPECT_FLOAT_EQ(select->scrollThumb->getPositionY(), 155);
}

}  // namespace
}  // namespace menus_test
