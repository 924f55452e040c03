// Level 7 played through the real input path: the batches of tools coming and
// going, buying the two locked tools, releases off target at every kind of drag
// step, touches while a sequence runs, and the faults the scene must not have
// (a placed tool picked again, another finger moving the tool, a stale release
// freeing a newer lock, loops left playing, a reward lost by leaving at once).
#include <functional>
#include <string>
#include <vector>

#include "eng/audio.h"
#include "services/coin_panal.h"
#include "surgeries/EyeSurgery.h"
#include "tool_in_support.h"

namespace eye_test {
namespace {

using eng::Vec2;

// The rail's slots, top to bottom.
constexpr auto& kSlot = surgery_test::kLeftRailSlot;
// Where the drops, the syringe and the tweezers sit once the second batch is in.
constexpr Vec2 kDropsLater = kSlot[2];
constexpr Vec2 kBottle{258, 158};
constexpr Vec2 kLens{839, 419};
constexpr Vec2 kEye{663, 381};
// Finger points that put each tool's tip on its target.
constexpr Vec2 kCutterOnSplinter{815, 480};
constexpr Vec2 kMedicineBottle{278, 149};
constexpr Vec2 kFilledSyringe{280, 278};
constexpr Vec2 kInjectorOnEye{793, 206};
constexpr Vec2 kTweezersOnEye{783, 486};
constexpr Vec2 kTweezersHeld{855, 458};
constexpr Vec2 kTweezersOnTray{465, 189};
// Nothing of the operation lies here.
constexpr Vec2 kOffTarget{500, 650};

class EyeTest : public tool_in_test::ReplayTest {
 protected:
  void open(int coins = 1500) {
    openLevel(eye, EyeSurgery::createScene(), coins);
    hud = coin_Eye_View;
  }

  int stepNo() const { return eye->getStepNo(); }
  int lock() const { return eye->getTouchLock(); }
  int code(int n) const { return eye->thumbOf(n)->getOpacity(); }
  eng::Node* named(const std::string& name) const { return eye->getChildByName(name); }
  std::string stateText() const override {
    return "stepNo " + std::to_string(stepNo()) + ", touchLock " + std::to_string(lock());
  }

  // Thumb n ready and touches free.
  void waitReady(int n, double seconds = 9) {
    waitFor([&] { return lock() == 0 && code(n) == 255; }, seconds, "thumb " + std::to_string(n) + " ready");
  }
  void waitStep(int s, double seconds = 8) {
    waitFor([&] { return stepNo() == s && lock() == 0; }, seconds, "step " + std::to_string(s));
  }

  // ---- the level's moves, in play order ----
  std::vector<Stage> stages() override {
    return {
        {"drops: buy", [&] { waitReady(1); tap(kSlot[0]); waitFor([&] { return lock() == 0; }, 3, "free"); }},
        {"drops: pick", [&] { tap(kSlot[0]); }},
        {"drops: drag", [&] { carry(kBottle, kEye); waitStep(EyeSurgery::TapLens); }},
        {"magnifier", [&] { tap(kSlot[1]); tap(kLens); waitReady(3, 2); }},
        {"cutter", [&] { carry(kSlot[2], kCutterOnSplinter); waitReady(4); }},
        {"syringe: buy", [&] { tap(kSlot[0]); waitFor([&] { return lock() == 0; }, 3, "free"); }},
        {"syringe: fill", [&] {
           // The bottle rises from below in 0.3 s.
           down(kSlot[0]);
           stepSeconds(0.35);
           move(kMedicineBottle);
           up(kMedicineBottle);
           waitStep(EyeSurgery::TapSyringe, 4);
         }},
        {"syringe: inject", [&] { carry(kFilledSyringe, kInjectorOnEye); waitReady(5, 4); }},
        // After a release the syringe waits on its thumb.
        {"again: syringe: inject", [&] { carry(kSlot[0], kInjectorOnEye); waitReady(5, 4); }},
        {"tweezers: eye", [&] {
           carry(kSlot[1], kTweezersOnEye);
           waitFor([&] { return stepNo() == EyeSurgery::SplinterHeld; }, 2, "the splinter held");
         }},
        {"tweezers: tray", [&] { carry(kTweezersHeld, kTweezersOnTray); waitReady(1, 3); }},
        {"second drops", [&] {
           tap(kDropsLater);
           carry(kBottle, kEye);
           waitStep(EyeSurgery::TapLensToEnd, 7);
         }},
        {"level end", [&] { tap(kLens); }},
    };
  }

  EyeSurgery* eye = nullptr;
  coin_panal* hud = nullptr;
};

// ---------------------------------------------------------------- batches
TEST_F(EyeTest, TheFirstBatchSlidesInAndOnlyThumbOneLightsAtOnePointSeven) {
  open();
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(code(n), 250) << "thumb " << n;
  stepSeconds(1.63);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(eye->thumbOf(n)->getPosition(), kSlot[n - 1]) << "thumb " << n;
  for (int n = 4; n <= 5; ++n) EXPECT_FLOAT_EQ(eye->thumbOf(n)->getPositionX(), -411) << "thumb " << n;
  // On the rail but not lit: a touch neither buys nor picks.
  tap(kSlot[0]);
  EXPECT_TRUE(eye->isLocked(1));
  EXPECT_EQ(stepNo(), EyeSurgery::PickDrops);
  EXPECT_EQ(coins(), 1500);
  while (code(1) != 255) step();
  EXPECT_NEAR(director()->getTotalTime(), 1.7, 2.0 / 60);
  EXPECT_EQ(eye->getChildByName("thumbGlow")->getPosition(), kSlot[0]);
  for (int n = 2; n <= 5; ++n) EXPECT_EQ(code(n), 250) << "thumb " << n;
}

TEST_F(EyeTest, TheCutSendsTheFirstBatchAwayAndBringsTheSyringeTweezersAndDrops) {
  open();
  playUntil("cutter");
  carry(kSlot[2], kCutterOnSplinter);
  EXPECT_EQ(stepNo(), EyeSurgery::StepBusy);
  EXPECT_EQ(code(3), 250);
  // 3.5 s: the cutter flies home and the first three thumbs leave.
  stepSeconds(5.2);
  for (int n = 1; n <= 3; ++n) EXPECT_FLOAT_EQ(eye->thumbOf(n)->getPositionX(), -411) << "thumb " << n;
  EXPECT_FALSE(eye->useToolOf(3)->isVisible());
  // 5.5 s: the syringe, the tweezers and the drops come in; the syringe lights 1.5 s later.
  stepSeconds(1.4);
  EXPECT_EQ(eye->thumbOf(4)->getPosition(), kSlot[0]);
  EXPECT_EQ(eye->thumbOf(5)->getPosition(), kSlot[1]);
  EXPECT_EQ(eye->thumbOf(1)->getPosition(), kSlot[2]);
  EXPECT_EQ(code(4), 250);
  EXPECT_EQ(code(1), 254) << "the drops come back as they were left";
  waitReady(4, 1);
  EXPECT_EQ(eye->getChildByName("thumbGlow")->getPosition(), kSlot[0]);
  EXPECT_EQ(code(5), 250);
}

TEST_F(EyeTest, TheTraySinksWithTheSplinterAndTheDropsAreLitAgain) {
  open();
  playUntil("tweezers: tray");
  carry(kTweezersHeld, kTweezersOnTray);
  eng::Node* splinter = named("splinter");
  EXPECT_EQ(splinter->getPosition(), Vec2(343, 44));
  EXPECT_TRUE(splinter->isVisible());
  EXPECT_EQ(code(1), 251);
  stepSeconds(1.05);
  EXPECT_LT(named("tray")->getPositionY(), 0);
  EXPECT_LT(splinter->getPositionY(), 0);
  EXPECT_EQ(stepNo(), EyeSurgery::PickSecondDrops);
  EXPECT_EQ(eye->getSecondDrops(), 1);
  EXPECT_EQ(code(1), 255);
  EXPECT_EQ(eye->getChildByName("thumbGlow")->getPosition(), kDropsLater);
  // The tweezers fly home after the tray has gone.
  stepSeconds(0.5);
  EXPECT_FALSE(eye->useToolOf(5)->isVisible());
  EXPECT_EQ(eye->useToolOf(5)->getPosition(), kSlot[1]);
}

TEST_F(EyeTest, TheLevelEndParksTheThumbsAndPaysAtOnce) {
  open();
  playUntil("");
  for (int n : {1, 4, 5}) EXPECT_EQ(eye->thumbOf(n)->getPosition(), Vec2(2000, 2000)) << "thumb " << n;
  EXPECT_EQ(hud->Next_Btn->getPosition(), Vec2(974, 610));
  EXPECT_EQ(hud->flyingRewardCoins(), 5);
  stepSeconds(1.5);
  // 1500 - 90 - 500, and 1000 for three hearts.
  EXPECT_EQ(coins(), 1910);
  // Nothing acts any more.
  tap(kLens);
  tap(kSlot[0]);
  EXPECT_EQ(stepNo(), EyeSurgery::StepBusy);
  EXPECT_EQ(coins(), 1910);
}

TEST_F(EyeTest, NextAtOnceAfterTheLastTapStillStoresTheWholeReward) {
  open();
  playUntil("");
  tap({974, 610});
  waitFor([&] { return runningLayerClass() == "Loading_Screen"; }, 2, "the loading screen");
  EXPECT_EQ(coins(), 1910);
}

// ---------------------------------------------------------------- purchases
struct PurchaseCase {
  int tool;
  const char* stage;  // the stage that buys it
  int price;
};

class EyePurchaseTest : public EyeTest, public ::testing::WithParamInterface<std::tuple<PurchaseCase, int>> {};

TEST_P(EyePurchaseTest, ExactlyThePriceBuysOneCoinLessOffersTheVideo) {
  const auto [c, shortBy] = GetParam();
  open();
  playUntil(c.stage);
  waitReady(c.tool);
  store()->setIntegerForKey("TotalGameCoin", c.price - shortBy);
  tap(kSlot[0]);
  EXPECT_EQ(code(c.tool), 255) << "a purchase does not pick the tool";
  EXPECT_FALSE(eye->useToolOf(c.tool)->isVisible());
  EXPECT_EQ(lock(), EyeSurgery::Buying);
  // A touch during the purchase takes nothing.
  carry({600, 600}, kEye, 2);
  EXPECT_EQ(lock(), EyeSurgery::Buying);
  EXPECT_EQ(passvaluegobel, c.price / 10);
  if (shortBy == 0) {
    EXPECT_FALSE(eye->isLocked(c.tool));
    EXPECT_FALSE(TimerManage);
    stepSeconds(1.9);
    EXPECT_EQ(coins(), 0);
  } else {
    EXPECT_TRUE(eye->isLocked(c.tool));
    EXPECT_TRUE(TimerManage);
    stepSeconds(0.6);
    EXPECT_EQ(hud->Video_Popup->getPosition(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(hud->Video_Popup->getScale(), 1);
    stepSeconds(1.3);
    EXPECT_EQ(coins(), c.price - 1);
  }
  // Touches are free 2 s after the purchase.
  stepSeconds(0.15);
  EXPECT_EQ(lock(), EyeSurgery::Free);
  EXPECT_EQ(code(c.tool), 255);
  if (shortBy == 0) {
    tap(kSlot[0]);
    EXPECT_TRUE(eye->useToolOf(c.tool)->isVisible()) << "the bought tool is picked";
  }
}

INSTANTIATE_TEST_SUITE_P(LockedTools, EyePurchaseTest,
                         ::testing::Combine(::testing::Values(PurchaseCase{1, "drops: buy", 90},
                                                              PurchaseCase{4, "syringe: buy", 500}),
                                            ::testing::Values(0, 1)),
                         [](const auto& info) {
                           const int shortBy = std::get<1>(info.param);
                           return "tool" + std::to_string(std::get<0>(info.param).tool) +
                                  (shortBy ? "_one_coin_short" : "_enough_coins");
                         });

// ---------------------------------------------------------------- releases
// A drag step: the touch that takes the tool, a release off target, and what the
// scene waits for afterwards.
struct ReleaseCase {
  const char* stage;   // the stage whose drag is let go
  Vec2 takeAt;         // where the touch that takes the tool starts
  int stepAfter;       // the step that waits after the release
  int thumb;
  int thumbAfter;      // its code once the tool is back
  const char* tool;    // "" for the useTool of `thumb`
  const char* repick;  // a stage that takes the tool up again first, or ""
  const char* again;   // the stage that does the step again
};

class EyeReleaseTest : public EyeTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(EyeReleaseTest, TheToolGoesBackAndTheStepCanBeDoneAgain) {
  const ReleaseCase& c = GetParam();
  open();
  playUntil(c.stage);
  down(c.takeAt);
  move(kOffTarget);
  ASSERT_EQ(lock(), EyeSurgery::InHand);
  up(kOffTarget);
  EXPECT_EQ(stepNo(), c.stepAfter);
  EXPECT_NE(lock(), EyeSurgery::InHand) << "nothing is in the hand while the tool flies back";
  // Moves while it flies back drag nothing.
  down({600, 600}, 2);
  move(kEye, 2);
  up(kEye, 2);
  EXPECT_EQ(stepNo(), c.stepAfter);
  stepSeconds(1.1);
  eng::Node* tool = std::string(c.tool).empty() ? eye->useToolOf(c.thumb) : named(c.tool);
  EXPECT_FALSE(tool->isVisible());
  EXPECT_EQ(lock(), EyeSurgery::Free);
  EXPECT_EQ(code(c.thumb), c.thumbAfter);
  if (c.thumbAfter == 255) {
    EXPECT_EQ(eye->getChildByName("thumbGlow")->getPosition(), eye->thumbOf(c.thumb)->getPosition());
  }
  // The same step again, from its pick, reaches its target.
  const int stepBefore = stepNo();
  if (!std::string(c.repick).empty()) playStage(c.repick);
  playStage(c.again);
  EXPECT_NE(stepNo(), stepBefore) << "the step did not go on";
  EXPECT_FALSE(::testing::Test::HasFailure());
}

INSTANTIATE_TEST_SUITE_P(
    DragSteps, EyeReleaseTest,
    ::testing::Values(
        // The dropper: the bottle drops away, the drops are picked again.
        ReleaseCase{"drops: drag", kBottle, EyeSurgery::DropsInHand, 1, 255, "dropper", "drops: pick", "drops: drag"},
        ReleaseCase{"cutter", kSlot[2], EyeSurgery::CutterInHand, 3, 255, "", "", "cutter"},
        ReleaseCase{"syringe: fill", kSlot[0], EyeSurgery::SyringeInHand, 4, 255, "", "", "syringe: fill"},
        // The injector: the syringe waits on its thumb for its tap, the thumb stays filled.
        ReleaseCase{"syringe: inject", kFilledSyringe, EyeSurgery::TapSyringe, 4, 253, "injector", "",
                    "again: syringe: inject"},
        ReleaseCase{"tweezers: eye", kSlot[1], EyeSurgery::TweezersInHand, 5, 255, "", "", "tweezers: eye"}),
    [](const auto& info) { return std::to_string(info.param.stepAfter); });

TEST_F(EyeTest, ReleasedDropsLeaveTheBottleGoneUntilThumbOneIsPickedAgain) {
  open();
  playUntil("drops: drag");
  carry(kBottle, kOffTarget);
  stepSeconds(1.1);
  eng::Node* bottle = eye->useToolOf(1);
  EXPECT_FLOAT_EQ(bottle->getPositionY(), 158 - 500);
  EXPECT_FALSE(named("cap")->isVisible());
  // Moves do nothing until the pick brings bottle and cap back.
  carry({600, 500}, kEye);
  EXPECT_EQ(stepNo(), EyeSurgery::DropsInHand);
  tap(kSlot[0]);
  EXPECT_EQ(stepNo(), EyeSurgery::TapBottle);
  EXPECT_EQ(bottle->getPosition(), kBottle);
  EXPECT_EQ(named("cap")->getPosition(), Vec2(258, 245));
  EXPECT_EQ(named("cap")->getNumberOfRunningActions(), 0u);
}

TEST_F(EyeTest, TweezersLetGoWithTheSplinterStayAndTheNextTouchCarriesThemOn) {
  open();
  playUntil("tweezers: tray");
  down(kTweezersHeld);
  move({700, 300});
  up({700, 300});
  EXPECT_EQ(stepNo(), EyeSurgery::SplinterHeld);
  EXPECT_EQ(eye->useToolOf(5)->getPosition(), Vec2(700, 300));
  stepSeconds(1.5);
  EXPECT_EQ(eye->useToolOf(5)->getPosition(), Vec2(700, 300));
  // A fresh touch anywhere takes them on.
  carry({100, 600}, kTweezersOnTray);
  EXPECT_EQ(named("splinter")->getPosition(), Vec2(343, 44));
}

// A release of the injector frees touches at 0.6 s; a new tap of the syringe then
// takes it again before the release's own call-back at 0.7 s, which must not
// free that newer lock or pull the glow back onto the thumb.
TEST_F(EyeTest, ALateCallBackOfAReleaseLeavesTheSyringeTakenAgainInTheHand) {
  open();
  playUntil("syringe: inject");
  carry(kFilledSyringe, kOffTarget);
  waitFor([&] { return lock() == 0; }, 1, "touches free");
  down(kSlot[0]);
  EXPECT_EQ(lock(), EyeSurgery::InHand);
  stepSeconds(0.6);
  EXPECT_EQ(lock(), EyeSurgery::InHand);
  EXPECT_TRUE(named("injector")->isVisible()) << "the flight home does not hide the injector in the hand";
  EXPECT_EQ(eye->getChildByName("thumbGlow")->getPosition(), Vec2(2000, 2000));
  move(kInjectorOnEye);
  EXPECT_EQ(stepNo(), EyeSurgery::StepBusy);
  up(kInjectorOnEye);
}

// ---------------------------------------------------------------- locked touches
TEST_F(EyeTest, TouchesWhileASequenceRunsChangeNothing) {
  open();
  playUntil("drops: drag");
  carry(kBottle, kEye);
  ASSERT_EQ(stepNo(), EyeSurgery::StepBusy);
  ASSERT_EQ(lock(), EyeSurgery::Running);
  for (Vec2 p : {kSlot[0], kSlot[1], kSlot[2], kLens, kBottle}) {
    tap(p);
    carry(p, kEye);
  }
  EXPECT_EQ(stepNo(), EyeSurgery::StepBusy);
  EXPECT_EQ(code(1), 254);
  EXPECT_EQ(code(2), 250);
  EXPECT_FALSE(eye->useToolOf(2)->isVisible());
  // The sequence still ends as it would have.
  waitStep(EyeSurgery::TapLens);
  EXPECT_EQ(code(2), 255);
}

TEST_F(EyeTest, OnlyTheFingerThatTookTheToolMovesOrDropsIt) {
  open();
  playUntil("cutter");
  down(kSlot[2], 1);
  down({600, 100}, 2);
  move(kCutterOnSplinter, 2);
  up(kCutterOnSplinter, 2);
  EXPECT_EQ(stepNo(), EyeSurgery::CutterInHand);
  EXPECT_EQ(lock(), EyeSurgery::InHand);
  EXPECT_EQ(code(3), 254);
  move(kCutterOnSplinter, 1);
  EXPECT_EQ(stepNo(), EyeSurgery::StepBusy);
  up(kCutterOnSplinter, 1);
}

// The magnifier's and the tweezers' thumbs stay ready after their steps: taken
// again when touches are free, they play their steps once more, and the level
// goes on from there.
// The cutter's hit takes it out of the hand: a finger that rests on the glass
// then holds nothing. The syringe is lit at the moment it is after a lifted
// finger, another finger buys it, and touches are free 2 s after the purchase.
TEST_F(EyeTest, AFingerRestingAfterTheCuttersHitHoldsBackNoRelease) {
  double readyAfter[2] = {0, 0};
  for (const bool rests : {false, true}) {
    SCOPED_TRACE(rests ? "resting" : "lifted");
    open();
    resetStages();
    playUntil("cutter");
    waitReady(3);
    down(kSlot[2]);
    const double at = now();
    move(kCutterOnSplinter);
    if (!rests) up(kCutterOnSplinter);
    waitReady(4);
    readyAfter[rests] = now() - at;
    const double bought = now();
    tap(kSlot[0], 2);
    EXPECT_FALSE(eye->isLocked(4));
    waitFor([&] { return lock() == 0; }, 2.1, "touches free after the purchase");
    EXPECT_NEAR(now() - bought, 2.0, 2.0 / 60);
    up(kCutterOnSplinter);
    EXPECT_EQ(lock(), 0);
  }
  EXPECT_NEAR(readyAfter[true], readyAfter[false], 1.5 / 60);
}

TEST_F(EyeTest, ToolsDoneStayReadyAndPlayTheirStepsAgain) {
  open();
  playUntil("magnifier");
  // The frame is tapped without the magnifier picked.
  tap(kLens);
  EXPECT_EQ(code(2), 255);
  waitReady(3, 2);
  tap(kSlot[1]);
  EXPECT_EQ(stepNo(), EyeSurgery::TapLens);
  EXPECT_TRUE(eye->useToolOf(2)->isVisible());
  tap(kLens);
  EXPECT_EQ(stepNo(), EyeSurgery::StepBusy);
  waitReady(3, 2);
  playUntil("second drops", "cutter");
  ASSERT_FALSE(HasFailure());
  // The splinter is on the tray and thumb 1 lit: thumb 5 is still ready.
  EXPECT_EQ(code(5), 255);
  EXPECT_EQ(stepNo(), EyeSurgery::PickSecondDrops);
  down(kSlot[1]);
  EXPECT_EQ(stepNo(), EyeSurgery::TweezersInHand);
  EXPECT_TRUE(eye->useToolOf(5)->isVisible());
  move(kTweezersOnEye);
  up(kTweezersOnEye);
  waitFor([&] { return stepNo() == EyeSurgery::SplinterHeld; }, 1, "the splinter held again");
  carry(kTweezersHeld, kTweezersOnTray);
  waitFor([&] { return stepNo() == EyeSurgery::PickSecondDrops && lock() == 0; }, 3, "step 10 again");
  playUntil("", "second drops");
  EXPECT_EQ(stepNo(), EyeSurgery::StepBusy) << "the last tap ends the level";
}

TEST_F(EyeTest, TheDropAndPenLoopsStopWhenTheLevelIsLeft) {
  auto* audio = eng::AudioEngine::getInstance();
  auto loopOf = [audio](const std::string& file) {
    unsigned found = 0;
    for (unsigned id : audio->liveEffects())
      if (audio->getEffectFile(id) == file) found = id;
    return found;
  };
  open();
  playUntil("drops: drag");
  carry(kBottle, kEye);
  const unsigned drops = loopOf("drop.mp3");
  ASSERT_NE(drops, 0u);
  director()->pushScene(eng::Scene::create());
  step();
  EXPECT_EQ(audio->getEffectState(drops), eng::EffectState::PAUSED);
  director()->popScene();
  step();
  EXPECT_EQ(audio->getEffectState(drops), eng::EffectState::PLAYING);
  director()->replaceScene(eng::Scene::create());
  step(2);
  EXPECT_EQ(audio->getEffectState(drops), eng::EffectState::STOPPED);
}

}  // namespace
}  // namespace eye_test
