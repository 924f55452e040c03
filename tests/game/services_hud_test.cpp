// The HUD's countdown, hearts, time-out, refill, rewarded video, back key and
// next button, driven by frames, touches and the Java side's reports.
#include <functional>

#include "bridges/PromolyCallbacks.h"
#include "eng/event.h"
#include "services_hud_support.h"

namespace services_test {
namespace {

TEST_F(HudTest, CountdownShowsItsOwnTexts) {
  coin_panal* hud = openLevel();
  const struct {
    int at;
    const char* text;
  } marks[] = {{0, "05:60"}, {1, "05:59"}, {60, "05:0"}, {61, "04:0"}, {62, "04:58"},
               {301, "00:0"}, {309, "00:51"}, {350, "00:10"}};
  int t = 0;
  for (const auto& m : marks) {
    stepSeconds(m.at - t);
    t = m.at;
    EXPECT_EQ(clock(hud), m.text) << "after " << m.at << " s";
  }
  EXPECT_EQ(hud->Sec_Label->getTextColor(), (eng::Color4B{255, 0, 0, 255}));
  EXPECT_EQ(timesPlayed("watchAlarm.mp3"), 1);
  stepSeconds(1);
  EXPECT_EQ(clock(hud), "00:9");
}

TEST_F(HudTest, TimerManagePausesTheCountdownAndTheTopButtons) {
  coin_panal* hud = openLevel();
  TimerManage = true;
  stepSeconds(20);
  EXPECT_EQ(clock(hud), "05:60");
  tap(hud->NewGame_Btn);
  EXPECT_EQ(depth(), 1u);
  TimerManage = false;
  stepSeconds(1);
  EXPECT_EQ(clock(hud), "05:59");
}

TEST_F(HudTest, ANewHudClearsAPauseLeftBehind) {
  TimerManage = true;
  coin_panal* hud = openLevel();
  EXPECT_FALSE(TimerManage);
  stepSeconds(2);
  EXPECT_EQ(clock(hud), "05:58");
}

TEST_F(HudTest, TimeOutWithHeartsLeftRestartsTheSurgeryWithOneHeartLess) {
  coin_panal* first = openLevel(3);
  EXPECT_EQ(heartsShown(first), 3);
  runOutOfTime();
  EXPECT_EQ(store()->getIntegerForKey("TotalGameHeart"), 2);
  EXPECT_EQ(timesPlayed("A_heart_beat.mp3"), 1);
  stepSeconds(2.05);
  EXPECT_FALSE(first->Heart_Sprite[3]->isVisible());
  EXPECT_EQ(timesPlayed("XLC_31719_MNBlast.mp3"), 1);
  ASSERT_NE(first->Laser_Particle, nullptr);
  EXPECT_EQ(first->Laser_Particle->getPosition(), first->Heart_Sprite[3]->getPosition());
  EXPECT_EQ(currentHud(), first);
  stepSeconds(2.0);
  coin_panal* second = currentHud();
  ASSERT_NE(second, first);
  EXPECT_EQ(runningLayerClass(), "Neck_Surgery_View");
  EXPECT_EQ(heartsShown(second), 2);
  EXPECT_EQ(clock(second), "05:60");
  EXPECT_EQ(depth(), 1u);
}

TEST_F(HudTest, TimeOutOnTheLastHeartOpensTheOutOfLivesPopup) {
  coin_panal* hud = openLevel(1);
  runOutOfTime();
  EXPECT_EQ(store()->getIntegerForKey("TotalGameHeart"), 0);
  stepSeconds(2.9);
  EXPECT_EQ(hud->Life_State, 0);
  stepSeconds(0.2);
  EXPECT_EQ(hud->Life_State, 1);
  EXPECT_TRUE(hud->Life_Blocker->isVisible());
  EXPECT_EQ(timesPlayed("open_the_popup.mp3"), 1);
  stepSeconds(1.0);
  EXPECT_FLOAT_EQ(hud->Life_Popup->getScale(), 1.f);
  // No restart comes, and the countdown is over.
  stepSeconds(5);
  EXPECT_EQ(currentHud(), hud);
  EXPECT_EQ(clock(hud), "00:00");
}

TEST_F(HudTest, StoredHeartsOutsideTheirRangeAreClamped) {
  coin_panal* hud = openLevel(7);
  EXPECT_EQ(heartsShown(hud), 3);
  runOutOfTime();
  EXPECT_EQ(store()->getIntegerForKey("TotalGameHeart"), 2);
  stepSeconds(2.1);
  EXPECT_FALSE(hud->Heart_Sprite[3]->isVisible());

  hud = openLevel(-2);
  EXPECT_EQ(heartsShown(hud), 0);
  runOutOfTime();
  EXPECT_EQ(store()->getIntegerForKey("TotalGameHeart"), 0);
  stepSeconds(3.1);
  EXPECT_EQ(hud->Life_State, 1);
}

class OutOfLivesTest : public HudTest {
 protected:
  coin_panal* outOfLives(int coins) {
    coin_panal* hud = openLevel(1, coins);
    runOutOfTime();
    stepSeconds(4.2);
    EXPECT_EQ(hud->Life_State, 1);
    return hud;
  }
};

TEST_F(OutOfLivesTest, RefillWith200CoinsCosts100AndRestartsWithThreeHearts) {
  coin_panal* hud = outOfLives(200);
  tap(hud->Refill_Btn);
  EXPECT_EQ(hud->Life_State, 2);
  EXPECT_EQ(heartsShown(hud), 3);
  stepSeconds(0.4 + 1.65 + 0.05);
  EXPECT_EQ(store()->getIntegerForKey("TotalGameCoin"), 100);
  EXPECT_EQ(Total_Coin, 100);
  stepSeconds(1.5);
  coin_panal* again = currentHud();
  ASSERT_NE(again, hud);
  EXPECT_EQ(heartsShown(again), 3);
  EXPECT_EQ(storedOnDisk("TotalGameHeart"), 3);
  EXPECT_EQ(storedOnDisk("TotalGameCoin"), 100);
}

TEST_F(OutOfLivesTest, RefillWith199CoinsOffersTheVideoAndItsRewardRestarts) {
  coin_panal* hud = outOfLives(199);
  tap(hud->Refill_Btn);
  EXPECT_EQ(hud->Life_State, 1);
  EXPECT_EQ(hud->Video_Popup->getPosition(), eng::Vec2(0, 0));
  EXPECT_EQ(timesPlayed("pop_up_open.mp3"), 1);
  stepSeconds(0.6);

  tap(hud->Watch_Btn);
  EXPECT_EQ(hud->Life_State, 0);
  EXPECT_EQ(countOf("RewardVideoAD"), 1);
  EXPECT_EQ(Total_Coin, 1199);
  EXPECT_EQ(storedOnDisk("TotalGameCoin"), 1199);
  stepSeconds(0.4);
  EXPECT_EQ(hud->Video_Popup->getPosition(), eng::Vec2(2000, 2000));

  // The SDK reports from a thread of its own; the HUD hears it on the next frame.
  java()->sendCallback([] { Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnUserEarnedReward(nullptr, nullptr); },
                       true);
  EXPECT_EQ(heartsShown(hud), 0);
  step();
  EXPECT_EQ(heartsShown(hud), 3);
  EXPECT_EQ(promolyRewardListener, nullptr);
  stepSeconds(0.5);
  coin_panal* again = currentHud();
  ASSERT_NE(again, hud);
  EXPECT_EQ(heartsShown(again), 3);
  EXPECT_EQ(storedOnDisk("TotalGameHeart"), 3);
}

TEST_F(OutOfLivesTest, TheRefillVideoIsStillRewardedAfterAScreenWasPushedOverTheLevel) {
  // The exit pop-up and the level list clear the registration when they are
  // made; coming back to the level makes the HUD the listener again, before
  // the watch (the back key over the open video pop-up) or after it (the level
  // list, reachable once the video pop-up has closed).
  for (bool beforeWatch : {true, false}) {
    SCOPED_TRACE(beforeWatch ? "exit pop-up before the watch" : "level list after the watch");
    coin_panal* hud = outOfLives(150);
    tap(hud->Refill_Btn);
    stepSeconds(0.6);
    ASSERT_NE(promolyRewardListener, nullptr);
    if (beforeWatch) {
      keyRelease(eng::KeyCode::KEY_BACK);
      step();
      ASSERT_EQ(runningLayerClass(), "Exit_PopUp_Ad_View");
      EXPECT_EQ(promolyRewardListener, nullptr);
      tap(eng::Vec2(512, 248));
      step(2);
      ASSERT_EQ(depth(), 1u);
      // The back key's guard keeps the video buttons for 2 s.
      stepSeconds(2.1);
      tap(hud->Watch_Btn);
    } else {
      tap(hud->Watch_Btn);
      stepSeconds(1.1);
      tap(hud->NewGame_Btn);
      step();
      ASSERT_EQ(runningLayerClass(), "PlayArea_NewScreen");
      EXPECT_EQ(promolyRewardListener, nullptr);
      tap(eng::Vec2(969, 715));
      step(2);
      ASSERT_EQ(depth(), 1u);
    }
    ASSERT_EQ(currentHud(), hud);
    EXPECT_NE(promolyRewardListener, nullptr);
    EXPECT_EQ(countOf("RewardVideoAD"), 1);
    java()->sendCallback(
        [] { Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnUserEarnedReward(nullptr, nullptr); }, true);
    step();
    EXPECT_EQ(heartsShown(hud), 3);
    stepSeconds(0.5);
    coin_panal* again = currentHud();
    ASSERT_NE(again, hud);
    EXPECT_EQ(heartsShown(again), 3);
    EXPECT_EQ(storedOnDisk("TotalGameHeart"), 3);
    java()->clear();
    answerEverything();
  }
}

TEST_F(OutOfLivesTest, AVideoThatFailsToLoadGivesThePopupItsButtonsBack) {
  coin_panal* hud = outOfLives(150);
  tap(hud->Refill_Btn);
  stepSeconds(0.6);
  tap(hud->Watch_Btn);
  ASSERT_EQ(hud->Life_State, 0);
  java()->sendCallback(
      [] { Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnRewardAdFailedToLoad(nullptr, nullptr); }, true);
  step();
  EXPECT_EQ(hud->Life_State, 1);
  // The coins of the watch button stay; the player can now go back to the levels.
  EXPECT_EQ(Total_Coin, 1150);
  stepSeconds(1.1);
  tap(hud->Levels_Btn);
  EXPECT_EQ(hud->Life_State, 2);
  stepSeconds(1.5);
  EXPECT_EQ(runningLayerClass(), "LevelScreenScrollNew");
}

TEST_F(OutOfLivesTest, AHudThatIsGoneHearsNoReward) {
  coin_panal* hud = outOfLives(10);
  tap(hud->Refill_Btn);
  ASSERT_NE(promolyRewardListener, nullptr);
  director()->replaceScene(eng::Scene::create());
  step();
  EXPECT_EQ(promolyRewardListener, nullptr);
  java()->sendCallback([] { Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnUserEarnedReward(nullptr, nullptr); },
                       true);
  step(5);
  EXPECT_EQ(store()->getIntegerForKey("TotalGameHeart"), 0);
}

TEST_F(HudTest, ALockedToolsVideoBringsOnlyTheCoins) {
  coin_panal* hud = openLevel(3, 40);
  // As a surgery opens it for a tool it cannot afford: no listener.
  TimerManage = true;
  hud->Video_Popup->runAction(eng::Sequence::create(eng::Place::create(eng::Vec2(0, 0)),
                                                    eng::ScaleTo::create(0.5f, 1.f)));
  stepSeconds(0.6);
  // The blocker takes a touch meant for the top buttons behind it, and one
  // meant for the surgery below, which would otherwise hear it.
  tap(hud->NewGame_Btn);
  EXPECT_EQ(depth(), 1u);
  int heardBelow = 0;
  auto* below = eng::EventListenerTouchOneByOne::create();
  below->onTouchBegan = [&heardBelow](eng::Touch*, eng::Event*) {
    ++heardBelow;
    return true;
  };
  director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(below, hud->getParent());
  tap(eng::Vec2(100, 650));
  EXPECT_EQ(heardBelow, 0);
  director()->getEventDispatcher()->removeEventListener(below);
  tap(hud->Watch_Btn);
  EXPECT_FALSE(TimerManage);
  EXPECT_EQ(Total_Coin, 1040);
  // A second release within a second is ignored.
  hud->Video_Popup->setPosition(0, 0);
  hud->Video_Popup->setScale(1.f);
  hud->Video_Popup->stopAllActions();
  tap(hud->Close_Btn);
  EXPECT_EQ(timesPlayed("button_sound.mp3"), 0);
  java()->sendCallback([] { Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnUserEarnedReward(nullptr, nullptr); },
                       true);
  step(30);
  EXPECT_EQ(currentHud(), hud);
}

TEST_F(HudTest, BackKeyOpensTheExitPopupFromOneAndAHalfSecondsAtMostEveryTwo) {
  coin_panal* hud = openLevel();
  stepSeconds(1.4);
  keyRelease(eng::KeyCode::KEY_BACK);
  step();
  EXPECT_EQ(depth(), 1u);
  stepSeconds(0.2);
  keyRelease(eng::KeyCode::KEY_MENU);
  EXPECT_EQ(depth(), 1u);
  keyRelease(eng::KeyCode::KEY_BACK);
  step();
  ASSERT_EQ(depth(), 2u);
  EXPECT_EQ(runningLayerClass(), "Exit_PopUp_Ad_View");
  director()->popScene();
  step();
  ASSERT_EQ(depth(), 1u);
  keyRelease(eng::KeyCode::KEY_BACK);
  step();
  EXPECT_EQ(depth(), 1u);
  stepSeconds(2.0);
  keyRelease(eng::KeyCode::KEY_BACK);
  step();
  EXPECT_EQ(depth(), 2u);
  EXPECT_EQ(hud->getScene(), director()->getSceneStack().front());
}

TEST_F(HudTest, TopButtonsPushTheExitPopupAndTheLevelList) {
  coin_panal* hud = openLevel();
  tap(hud->Level_Btn);
  stepSeconds(0.45);
  ASSERT_EQ(depth(), 2u);
  EXPECT_EQ(runningLayerClass(), "Exit_PopUp_Ad_View");
  director()->popScene();
  step();
  tap(hud->NewGame_Btn);
  step();
  EXPECT_EQ(runningLayerClass(), "PlayArea_NewScreen");
  director()->popScene();
  step();
  tap(hud->MoreGame_Btn);
  EXPECT_EQ(countOf("moreApps"), 1);
}

TEST_F(HudTest, NextButtonAdvancesTheLevelAndWrapsAfterTheLast) {
  const struct {
    int from, to;
  } cases[] = {{5, 6}, {18, 1}, {0, 1}};
  for (const auto& c : cases) {
    coin_panal* hud = openLevel();
    LEVELNO = c.from;
    // Parked off screen until the level end.
    tap(eng::Vec2(974, 610));
    stepSeconds(0.5);
    EXPECT_EQ(LEVELNO, c.from);
    hud->Enter_Next_Btn();
    EXPECT_EQ(hud->Next_Btn->getPosition(), eng::Vec2(974, 610));
    tap(hud->Next_Btn);
    stepSeconds(0.45);
    EXPECT_EQ(LEVELNO, c.to);
    EXPECT_EQ(runningLayerClass(), "Loading_Screen");
  }
}

// At its level-end place the next button stands inside the canvas, flush with
// its right edge, and a tap anywhere on it (its rightmost column included)
// moves on.
TEST_F(HudTest, NextButtonAtItsLevelEndPlaceLiesOnTheCanvas) {
  coin_panal* hud = openLevel();
  LEVELNO = 5;
  hud->Enter_Next_Btn();
  const eng::Rect box = hud->Next_Btn->getBoundingBox();
  EXPECT_LE(box.getMaxX(), 1024.f);
  EXPECT_GE(box.getMinX(), 0.f);
  EXPECT_LE(box.getMaxY(), 768.f);
  EXPECT_GE(box.getMinY(), 0.f);
  tap(eng::Vec2(1023, 610));
  stepSeconds(0.45);
  EXPECT_EQ(LEVELNO, 6);
  EXPECT_EQ(runningLayerClass(), "Loading_Screen");
}

}  // namespace
// The back key released in the very frame in which the HUD restarts the level
// or moves on to the next one: the push and the replace meet in one frame, and
// no surgery may be left behind on the stack under the new scene.
TEST_F(HudTest, TheBackKeyInTheFrameOfARestartOrANextLevelLeavesNoSurgeryBehind) {
  const struct {
    const char* name;
    std::function<void(coin_panal*)> start;
    const char* arrives;
  } cases[] = {
      {"restart after a time-out", [](coin_panal*) { runOutOfTime(); }, "Neck_Surgery_View"},
      {"next level",
       [this](coin_panal* hud) {
         hud->Enter_Next_Btn();
         tap(hud->Next_Btn);
       },
       "Loading_Screen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // First the frame of the move, counted from the start.
    coin_panal* hud = openLevel();
    stepSeconds(2);
    c.start(hud);
    eng::Scene* old = director()->getRunningScene();
    int frames = 0;
    while (director()->getRunningScene() == old && frames < 600) {
      step();
      ++frames;
    }
    ASSERT_LT(frames, 600);
    // Then the same again, with the back key in that frame.
    hud = openLevel();
    stepSeconds(2);
    c.start(hud);
    old = director()->getRunningScene();
    step(frames - 1);
    ASSERT_EQ(director()->getRunningScene(), old);
    keyRelease(eng::KeyCode::KEY_BACK);
    step();
    EXPECT_EQ(runningLayerClass(), c.arrives);
    EXPECT_EQ(depth(), 1u);
    for (eng::Scene* s : director()->getSceneStack()) EXPECT_NE(s, old);
  }
}

}  // namespace services_test
