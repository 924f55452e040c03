// The screens met between and during surgeries: the next-level loading screen,
// the exit pop-up and the in-level level list. The pushed ones must leave the
// scene stack as they found it, whichever way the player leaves them.
#include "menus/Exit_PopUp_Ad_View.h"
#include "menus/Loading_Screen.h"
#include "menus/PlayArea_NewScreen.h"
#include "menus_support.h"

namespace menus_test {
namespace {

// Levels by slot: the button whose x (strip) or grid position comes k-th.
std::vector<int> stripOrder(const std::vector<levels::LevelButton>& buttons) {
  std::vector<std::pair<float, int>> byX;
  for (auto& lb : buttons) byX.push_back({lb.button->getPositionX(), lb.button->getTag()});
  std::sort(byX.begin(), byX.end());
  std::vector<int> order;
  for (auto& [x, level] : byX) order.push_back(level);
  return order;
}

class MenusInLevelTest : public MenusTest {
 protected:
  void SetUp() override {
    MenusTest::SetUp();
    makeView();
  }
  // A surgery running, then the screen pushed over it.
  template <class T>
  T* pushOverSurgery(eng::Scene* (*screen)()) {
    surgery = show<FakeSurgery>(FakeSurgery::createScene());
    director()->pushScene(screen());
    step();
    return layerOf<T>();
  }
  // A finger down or up with no frame after it, so that several fall in one frame.
  void downNow(eng::Vec2 design, int id) {
    const eng::Vec2 f = frameOf(design);
    director()->getOpenGLView()->handleTouchBegan(id, f.x, f.y);
  }
  void upNow(eng::Vec2 design, int id) {
    const eng::Vec2 f = frameOf(design);
    director()->getOpenGLView()->handleTouchEnded(id, f.x, f.y);
  }
  FakeSurgery* surgery = nullptr;
};

using StripFactory = eng::Scene* (*)();

TEST_F(MenusInLevelTest, StripsPutTheLeastPlayedLevelsFirst) {
  for (StripFactory make : {&Loading_Screen::createScene, &Exit_PopUp_Ad_View::scene}) {
    eng::Director::reset();
    makeView();
    store()->setIntegerForKey("LevelPlay1", 2);
    store()->setIntegerForKey("LevelPlay2", 1);
    director()->runWithScene(make());
    step();
    const std::vector<levels::LevelButton>* buttons = nullptr;
    if (auto* l = layerOf<Loading_Screen>()) buttons = &l->levelButtons;
    if (auto* e = layerOf<Exit_PopUp_Ad_View>()) buttons = &e->levelButtons;
    ASSERT_NE(buttons, nullptr);
    std::vector<int> want;
    for (int level = 3; level <= 18; ++level) want.push_back(level);
    want.push_back(2);
    want.push_back(1);
    EXPECT_EQ(stripOrder(*buttons), want) << runningLayerClass();
    EXPECT_FLOAT_EQ((*buttons)[2].button->getPositionX(), 200);
    EXPECT_FLOAT_EQ((*buttons)[0].button->getPositionX(), 4450);
    for (auto& lb : *buttons) EXPECT_EQ(lb.badge->isVisible(), lb.button->getTag() > 2);
  }
}

TEST_F(MenusInLevelTest, TheGridZigzagsFromTheLeastPlayedLevel) {
  auto* list = show<PlayArea_NewScreen>(PlayArea_NewScreen::createScene());
  // Rows from the top, left to right.
  std::vector<std::pair<std::pair<float, float>, int>> cells;
  for (auto& lb : list->levelButtons)
    cells.push_back({{-lb.button->getPositionY(), lb.button->getPositionX()}, lb.button->getTag()});
  std::sort(cells.begin(), cells.end());
  std::vector<int> read;
  for (auto& c : cells) read.push_back(c.second);
  EXPECT_EQ(read, std::vector<int>({1, 18, 2, 17, 3, 16, 4, 15, 5, 14, 6, 13, 7, 12, 8, 11, 9, 10}));
}

TEST_F(MenusInLevelTest, LoadingScreenOpensTheNextLevelAfterTheBarAndAsksForOneRating) {
  RateUsManage = true;
  LEVELNO = 4;
  auto* loading = show<Loading_Screen>(Loading_Screen::createScene());
  EXPECT_EQ(loading->Percent_Label->getString(), "0%");
  stepSeconds(0.85);
  EXPECT_EQ(loading->Percent_Label->getString(), "  1%");
  stepSeconds(9.9);
  EXPECT_EQ(loading->Percent_Label->getString(), "100%");
  size_t before = java()->calls().size();
  EXPECT_EQ(countOf("Review_Popup"), 1);
  EXPECT_EQ(runningLayerClass(), "Loading_Screen");
  stepSeconds(0.8);
  EXPECT_EQ(runningLayerClass(), "Doctor_Conversation");
  EXPECT_EQ(DC_Var, 4);
  EXPECT_EQ(store()->getIntegerForKey("LevelPlay4"), 1);
  // No interstitial on this road.
  std::vector<std::string> ads = commandsSince(before);
  ads.resize(std::min<size_t>(ads.size(), 4));
  EXPECT_EQ(ads, std::vector<std::string>({"hideNativeAds", "showIconAd", "rectangleBannerHide",
                                           "bannerAdTop"}));
}

TEST_F(MenusInLevelTest, LoadingScreenWithoutRatingPermissionNeverAsks) {
  LEVELNO = 1;
  show<Loading_Screen>(Loading_Screen::createScene());
  stepSeconds(12);
  EXPECT_EQ(countOf("Review_Popup"), 0);
  EXPECT_EQ(runningLayerClass(), "Doctor_Conversation");
}

TEST_F(MenusInLevelTest, AStripTapInTheFrameOfTheBarsOwnLevelStartStartsOneLevel) {
  LEVELNO = 4;
  auto* loading = show<Loading_Screen>(Loading_Screen::createScene());
  stepSeconds(1);
  eng::ui::Button* three = loading->levelButtons[2].button;
  press(centreOf(three));
  // The bar's own start falls due in the frame the finger is lifted.
  loading->unschedule(&Loading_Screen::progress_done);
  loading->scheduleOnce(&Loading_Screen::Open_Level, 0);
  release(centreOf(three));
  step();
  EXPECT_EQ(runningLayerClass(), "Doctor_Conversation");
  EXPECT_EQ(DC_Var, 3);
  EXPECT_EQ(store()->getIntegerForKey("LevelPlay3"), 1);
  EXPECT_EQ(store()->getIntegerForKey("LevelPlay4"), 0);
  EXPECT_EQ(countOf("interstitialAd"), 2);  // creation, and the strip's start
}

TEST_F(MenusInLevelTest, LoadingScreenSponsorButtonAnswersOncePerSecond) {
  auto* loading = show<Loading_Screen>(Loading_Screen::createScene());
  stepSeconds(0.6);
  tap(loading->Sponsor_Btn);
  tap(loading->Sponsor_Btn);
  EXPECT_EQ(countOf("showVideoSponsorAdsMethod"), 1);
  tap(loading->MoreGame_Btn);
  EXPECT_EQ(countOf("moreApps"), 1);
  EXPECT_EQ(countOf("showVideoSponsorAdsMethod"), 1);
}

TEST_F(MenusInLevelTest, ExitPopUpNoReturnsToTheSurgeryWhereItStood) {
  eng::AudioEngine* audio = eng::AudioEngine::getInstance();
  auto* popup = pushOverSurgery<Exit_PopUp_Ad_View>(&Exit_PopUp_Ad_View::scene);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(depth(), 2u);
  // A tool loop the surgery had paused itself before the pop-up came up.
  unsigned loop = audio->playEffect("drill 2.mp3", true);
  audio->pauseEffect(loop);
  int ticks = surgery->ticks;
  stepSeconds(3);
  EXPECT_EQ(surgery->ticks, ticks);
  keyRelease(eng::KeyCode::KEY_BACK);  // the pop-up hears no key
  EXPECT_FALSE(director()->isEnded());

  press(centreOf(popup->No_Btn));  // acts as soon as the finger is down
  EXPECT_EQ(depth(), 1u);
  EXPECT_EQ(runningLayerClass(), "FakeSurgery");
  EXPECT_EQ(audio->getEffectState(loop), eng::EffectState::PAUSED);
  stepSeconds(1.1);
  EXPECT_EQ(surgery->ticks, ticks + 1);
  EXPECT_EQ(countOf("bannerAdTop"), 1);
}

TEST_F(MenusInLevelTest, ExitPopUpYesLeavesForTheLevelSelectWithoutTheSurgery) {
  auto* popup = pushOverSurgery<Exit_PopUp_Ad_View>(&Exit_PopUp_Ad_View::scene);
  size_t before = java()->calls().size();
  press(centreOf(popup->Yes_Btn));
  step();
  EXPECT_EQ(runningLayerClass(), "LevelScreenScrollNew");
  EXPECT_EQ(depth(), 1u);
  std::vector<std::string> ads = commandsSince(before);
  ads.resize(std::min<size_t>(ads.size(), 3));
  EXPECT_EQ(ads, std::vector<std::string>({"rectangleBannerHide", "interstitialAd", "showIconAd"}));
}

// Two fingers on one answer in the same frame: the pop-up answers once, so a
// "no" pops the pop-up and not the surgery under it, and a "yes" leaves once.
TEST_F(MenusInLevelTest, ExitPopUpAnswersOnceWhateverTwoFingersPress) {
  auto* popup = pushOverSurgery<Exit_PopUp_Ad_View>(&Exit_PopUp_Ad_View::scene);
  downNow(centreOf(popup->No_Btn), 1);
  downNow(centreOf(popup->No_Btn), 2);
  downNow(centreOf(popup->Yes_Btn), 3);
  step();
  for (int id : {1, 2, 3}) upNow({0, 0}, id);
  EXPECT_EQ(depth(), 1u);
  EXPECT_EQ(runningLayerClass(), "FakeSurgery");
  EXPECT_EQ(countOf("bannerAdTop"), 1);

  popup = pushOverSurgery<Exit_PopUp_Ad_View>(&Exit_PopUp_Ad_View::scene);
  size_t before = java()->calls().size();
  downNow(centreOf(popup->Yes_Btn), 4);
  downNow(centreOf(popup->Yes_Btn), 5);
  downNow(centreOf(popup->No_Btn), 6);
  step();
  EXPECT_EQ(runningLayerClass(), "LevelScreenScrollNew");
  EXPECT_EQ(depth(), 1u);
  std::vector<std::string> ads = commandsSince(before);
  EXPECT_EQ(std::count(ads.begin(), ads.end(), "interstitialAd"), 1);
  // The "no" pressed after the "yes" in that frame did nothing.
  EXPECT_EQ(countOf("bannerAdTop"), 1);
  for (int id : {4, 5, 6}) upNow({0, 0}, id);
}

// A finger dragged over the pop-up where no button takes it: the layer notes the
// point and nothing else; level 1's badge keeps its place in its button and stays
// hidden once the level has been played.
TEST_F(MenusInLevelTest, ExitPopUpDragMovesNoBadge) {
  store()->setIntegerForKey("LevelPlay1", 1);
  auto* popup = pushOverSurgery<Exit_PopUp_Ad_View>(&Exit_PopUp_Ad_View::scene);
  ASSERT_NE(popup, nullptr);
  eng::Sprite* badge = popup->levelButtons[0].badge;
  ASSERT_EQ(popup->levelButtons[0].button->getTag(), 1);
  const eng::Vec2 home = badge->getPosition();
  ASSERT_FALSE(badge->isVisible());
  eng::RefPtr<eng::Touch> finger(eng::Touch::create(1, {300, 600}, frameOf({300, 600})));
  eng::Event event;
  // The engine hands the layer the touches that no button takes.
  ASSERT_TRUE(popup->onTouchBegan(finger.get(), &event));
  for (float x : {320.f, 500.f, 700.f}) {
    finger->moveTo({x, 600}, frameOf({x, 600}));
    popup->onTouchMoved(finger.get(), &event);
    EXPECT_EQ(badge->getPosition(), home) << x;
    EXPECT_FALSE(badge->isVisible()) << x;
  }
  popup->onTouchEnded(finger.get(), &event);
  EXPECT_EQ(badge->getPosition(), home);
  EXPECT_EQ(runningLayerClass(), "Exit_PopUp_Ad_View");
}

TEST_F(MenusInLevelTest, ExitPopUpMoreGamesKeepsThePopUp) {
  auto* popup = pushOverSurgery<Exit_PopUp_Ad_View>(&Exit_PopUp_Ad_View::scene);
  press(centreOf(popup->MoreGame_Btn));
  EXPECT_EQ(countOf("moreApps"), 1);
  EXPECT_EQ(runningLayerClass(), "Exit_PopUp_Ad_View");
}

TEST_F(MenusInLevelTest, InLevelListPausesTheSurgerysSoundsAndCloseBringsBackOnlyThose) {
  eng::AudioEngine* audio = eng::AudioEngine::getInstance();
  surgery = show<FakeSurgery>(FakeSurgery::createScene());
  unsigned running = audio->playEffect("Laser.mp3", true);
  unsigned ownPause = audio->playEffect("drill 2.mp3", true);
  audio->pauseEffect(ownPause);
  director()->pushScene(PlayArea_NewScreen::createScene());
  step();
  auto* list = layerOf<PlayArea_NewScreen>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(audio->getEffectState(running), eng::EffectState::PAUSED);
  EXPECT_FLOAT_EQ(list->Scroll_Knob->getPositionY(), 562);

  tap(list->closeButton);
  EXPECT_EQ(depth(), 1u);
  EXPECT_EQ(runningLayerClass(), "FakeSurgery");
  EXPECT_EQ(audio->getEffectState(running), eng::EffectState::PLAYING);
  EXPECT_EQ(audio->getEffectState(ownPause), eng::EffectState::PAUSED);
}

// A level button and the close button lifted in one frame: the list takes one
// way out, the first, and the surgery is left for the level without a pop.
TEST_F(MenusInLevelTest, InLevelListTakesOneWayOutForTwoFingers) {
  auto* list = pushOverSurgery<PlayArea_NewScreen>(&PlayArea_NewScreen::createScene);
  ASSERT_NE(list, nullptr);
  stepSeconds(1.5);
  const eng::Vec2 level = centreOf(list->levelButtons[2].button);
  const eng::Vec2 close = centreOf(list->closeButton);
  const int tapped = list->levelButtons[2].button->getTag();  // the list is gone after the frame
  const int banners = countOf("bannerAdTop");
  downNow(level, 1);
  downNow(close, 2);
  upNow(level, 1);
  upNow(close, 2);
  step();
  EXPECT_EQ(LEVELNO, tapped);
  // The level start shows the top banner once; the close button would again.
  EXPECT_EQ(countOf("bannerAdTop"), banners + 1) << "the close button answered too";
  EXPECT_EQ(depth(), 1u);
}

TEST_F(MenusInLevelTest, InLevelListShowsALoadedIconAd) {
  answer("isIconLoaded", "YES");
  auto* list = show<PlayArea_NewScreen>(PlayArea_NewScreen::createScene());
  EXPECT_EQ(list->iconPlaceholder->getPosition(), eng::Vec2(82, 102));
  EXPECT_EQ(StoreiconadX, 82);
  EXPECT_EQ(StoreiconadY, 112);
  EXPECT_EQ(lastIconRect(), std::vector<int>({32, 606, 100, 100}));
}

TEST_F(MenusInLevelTest, InLevelListKnobStaysOnItsTrack) {
  auto* list = show<PlayArea_NewScreen>(PlayArea_NewScreen::createScene());
  for (int i = 0; i < 4; ++i) drag(eng::Vec2(600, 100), eng::Vec2(600, 700));
  stepSeconds(2);
  EXPECT_FLOAT_EQ(list->Scroll_Knob->getPositionY(), 155);
  for (int i = 0; i < 4; ++i) drag(eng::Vec2(600, 700), eng::Vec2(600, 100));
  stepSeconds(2);
  EXPECT_FLOAT_EQ(list->Scroll_Knob->getPositionY(), 561);
}

// Every way of starting a level from a pushed screen, many times over: the
// stack never grows.
TEST_F(MenusInLevelTest, LevelStartsFromPushedScreensNeverGrowTheStack) {
  eng::AudioEngine* audio = eng::AudioEngine::getInstance();
  show<FakeSurgery>(FakeSurgery::createScene());
  for (int round = 0; round < 6; ++round) {
    bool popup = round % 2 == 0;
    director()->pushScene(popup ? Exit_PopUp_Ad_View::scene() : PlayArea_NewScreen::createScene());
    step();
    unsigned loop = audio->playEffect("drill 2.mp3", true);
    int level = 1 + round * 3;
    const std::vector<levels::LevelButton>& buttons =
        popup ? layerOf<Exit_PopUp_Ad_View>()->levelButtons
              : layerOf<PlayArea_NewScreen>()->levelButtons;
    eng::ui::Button* button = buttons[level - 1].button;
    if (popup) {
      // Bring the button into the strip's view first.
      auto* strip = layerOf<Exit_PopUp_Ad_View>()->strip;
      strip->setInnerContainerPosition(eng::Vec2(512 - button->getPositionX(), 0));
      step();
    } else {
      auto* grid = layerOf<PlayArea_NewScreen>()->grid;
      float top = 680 - grid->getInnerContainerSize().height;
      grid->setInnerContainerPosition(
          eng::Vec2(0, std::clamp(340 - button->getPositionY(), top, 0.f)));
      step();
    }
    tap(button);
    EXPECT_EQ(runningLayerClass(), "Doctor_Conversation") << round;
    EXPECT_EQ(depth(), 1u) << round;
    EXPECT_EQ(DC_Var, level);
    EXPECT_EQ(store()->getIntegerForKey(levels::playKey(level)), 1);
    EXPECT_EQ(audio->getEffectState(loop), eng::EffectState::STOPPED);
    // The next surgery.
    director()->replaceScene(FakeSurgery::createScene());
    step();
  }
}

}  // namespace
}  // namespace menus_test
