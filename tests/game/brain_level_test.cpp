// Level 1 played through the real input path: the tray's first seconds, buying
// locked tools, releases off target, locked touches, and the faults the scene
// must not have (a finished tool ready again, a stale release freeing a newer
// lock, another finger moving the tool, loops left playing, a reward lost).
#include <functional>
#include "brain_support.h"

#include "eng/audio.h"
#include "eng/ui.h"

namespace brain_test {
namespace {

// ---------------------------------------------------------------- the tray's start
TEST_F(BrainTest, NothingCanBeTakenUntilThumbOneIsLitAtOnePointSeven) {
  open();
  for (int n = 1; n <= 11; ++n) EXPECT_EQ(code(n), 249) << "thumb " << n;
  // The thumbs are on the rail from 1.6 s; a touch then still finds the tray locked.
  stepSeconds(1.62);
  tap(thumbAt(1));
  EXPECT_EQ(code(1), 249);
  EXPECT_EQ(state(), 1);
  EXPECT_FLOAT_EQ(brain->thumbOf(1)->getPositionX(), 89);
  // Thumb 1 lights and touches come free in the same frame.
  while (code(1) == 249) {
    EXPECT_EQ(state(), 1);
    step();
  }
  EXPECT_EQ(code(1), 255);
  EXPECT_EQ(state(), 0);
  EXPECT_NEAR(director()->getTotalTime(), 1.7, 2.0 / 60);
  for (int n = 2; n <= 11; ++n) EXPECT_EQ(code(n), 249) << "thumb " << n;
}

TEST_F(BrainTest, OnlyThePricedToolsAreLockedAndShowTheirPrice) {
  open();
  for (int n = 1; n <= 11; ++n) {
    const bool priced = n == 1 || n == 8 || n == 9;
    EXPECT_EQ(brain->isLocked(n), priced) << "tool " << n;
    auto* label = dynamic_cast<eng::Label*>(brain->thumbOf(n)->getChildren().back());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), n == 1 ? "750" : priced ? "200" : " ") << "tool " << n;
  }
}

// ---------------------------------------------------------------- purchases
using surgery_test::PurchaseCase;

class BrainPurchaseTest : public BrainTest, public ::testing::WithParamInterface<std::tuple<PurchaseCase, int>> {};

TEST_P(BrainPurchaseTest, ExactlyThePriceBuysOneCoinLessOffersTheVideo) {
  const auto [c, shortBy] = GetParam();
  open();
  playUntil(c.stage);
  waitReady(c.tool);
  store()->setIntegerForKey("TotalGameCoin", c.price - shortBy);
  stepSeconds(0.2);  // the coin labels read the store again
  tap(thumbAt(c.tool));
  EXPECT_EQ(code(c.tool), 255) << "a purchase does not pick the tool";
  expectPurchaseSettles(c.tool, c.price, shortBy);
  // Touches are free 2 s after the purchase; the next touch picks or buys again.
  EXPECT_EQ(state(), 0);
  if (shortBy == 0) {
    down(thumbAt(c.tool));
    EXPECT_EQ(code(c.tool), 254);
  }
}

INSTANTIATE_TEST_SUITE_P(
    PricedTools, BrainPurchaseTest,
    ::testing::Combine(::testing::Values(PurchaseCase{1, "syringe: buy", 750}, PurchaseCase{8, "laser: buy", 200},
                                         PurchaseCase{9, "screwdriver: buy", 200}),
                       ::testing::Values(0, 1)),
    surgery_test::purchaseName);

// ---------------------------------------------------------------- releases off target
using ReleaseCase = surgery_test::ReleaseCase<BrainTest>;

class BrainReleaseTest : public BrainTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(BrainReleaseTest, TheHeldThingGoesBackAndTheStepCanBeTriedAgain) {
  expectRollBackAndRetry<BrainTest>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfStep, BrainReleaseTest,
    ::testing::Values(
        ReleaseCase{"picked_tool", "syringe: fill",
                    [](BrainTest& t) {
                      t.waitReady(1);
                      t.carry(thumbAt(1), kOffTarget);
                    },
                    1, 1, 255,
                    [](BrainTest& t) {
                      t.waitReady(1);
                      t.carry(thumbAt(1), {282, 388});
                    },
                    2},
        // The syringe then waits on its thumb, where it flew back.
        ReleaseCase{"syringe_second_drag", "syringe: inject",
                    [](BrainTest& t) { t.carry({280.5f, 380.5f}, kOffTarget); }, 3, 1, 253,
                    [](BrainTest& t) { t.carry(thumbAt(1), {669, 520}); }, 5},
        // The rub goes on from where it stood, on spots 2 and 3: 40 + 57 moves.
        ReleaseCase{"iodine_rub", "iodine: rub",
                    [](BrainTest& t) {
                      t.down({276.5f, 282.5f});
                      t.rub(40);
                      t.up(kOffTarget);
                    },
                    3, 2, 253,
                    [](BrainTest& t) {
                      t.down(thumbAt(2));
                      t.rubSpotsTwoAndThree(57);
                      t.up({550, 391.5f});
                    },
                    5},
        ReleaseCase{"skin_lifter_with_flap", "lifter: lay",
                    [](BrainTest& t) { t.carry({381.3f, 507.6f}, kOffTarget); }, 3, 5, 253,
                    [](BrainTest& t) { t.carry({381.3f, 507.6f}, {289.24f, 232.8f}); }, 5},
        ReleaseCase{"plate", "plate",
                    [](BrainTest& t) {
                      t.waitState(300);
                      t.carry(kOnTray, kOffTarget);
                    },
                    300, 0, 0, [](BrainTest& t) { t.carry(kOnTray, {599.44f, 445.2f}); }, 302},
        ReleaseCase{"screw", "screw 1",
                    [](BrainTest& t) {
                      t.waitState(303);
                      t.carry(kScrewOnTray[1], kOffTarget);
                    },
                    3030, 0, 0,
                    [](BrainTest& t) {
                      t.waitState(303);
                      t.carry(kScrewOnTray[1], kHole[1]);
                    },
                    305},
        ReleaseCase{"stitch_patch", "stitch patch",
                    [](BrainTest& t) {
                      t.waitState(600);
                      t.carry(kOnTray, kOffTarget);
                    },
                    600, 0, 0, [](BrainTest& t) { t.carry(kOnTray, {621.97f, 447.6f}); }, 602}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrainTest, APickedToolFliesBackToItsThumbAndIsReadyAgainAfterPointSix) {
  open();
  playUntil("syringe: fill");
  waitReady(1);
  carry(thumbAt(1), kOffTarget);
  EXPECT_EQ(code(1), 255);
  EXPECT_EQ(state(), 1);
  stepSeconds(0.62);
  EXPECT_EQ(state(), 0);
  eng::Sprite* syringe = brain->useToolOf(1);
  EXPECT_FALSE(syringe->isVisible());
  EXPECT_EQ(syringe->getPosition(), thumbAt(1));
}

// ---------------------------------------------------------------- locked touches
TEST_F(BrainTest, TouchesWhileAStepRunsChangeNothing) {
  open();
  playUntil("syringe: fill");
  waitReady(1);
  carry(thumbAt(1), {282, 388});
  // The filled syringe lies at the bottle, but its sequence runs until 2.5 s.
  stepSeconds(1.2);
  tap({280.5f, 380.5f});
  EXPECT_EQ(state(), 2);
  EXPECT_EQ(code(1), 253);
  waitState(3);
  skipStage("syringe: fill");
  playUntil("marker: taps");
  // The marker tapped a second time before its first stroke has ended.
  tap({874.37f, 382.8f});
  EXPECT_EQ(code(3), 252);
  stepSeconds(0.8);
  tap({274.03f, 180});
  EXPECT_EQ(code(3), 252);
  EXPECT_EQ(state(), 4);
  waitState(5);
  tap({274.03f, 180});
  EXPECT_EQ(code(3), 251);
  skipStage("marker: taps");
  // While the plate is laid, the screws rising on the tray cannot be taken.
  playUntil("plate");
  waitState(300);
  carry(kOnTray, {599.44f, 445.2f});
  stepSeconds(2.5);
  tap(kScrewOnTray[1]);
  EXPECT_EQ(state(), 302);
  waitState(303);
}

// ---------------------------------------------------------------- faults mended
struct LastHitCase {
  const char* lastHit;
  int thumb;
  // What follows: the laser lit with touches free, the plate, the stitch patch.
  int stateAfter;
};

class BrainLastHitTest : public BrainTest, public ::testing::WithParamInterface<LastHitCase> {};

// A finished tool's thumb is never ready, not even for the frames before the
// next tool is lit.
TEST_P(BrainLastHitTest, TheFinishedToolIsNeverReadyAgain) {
  const LastHitCase& c = GetParam();
  open();
  playUntil(c.lastHit);
  playStage(c.lastHit);
  for (int i = 0; i < 60 * 7; ++i) {
    ASSERT_NE(code(c.thumb), 255) << "frame " << i << " after the last hit";
    step();
  }
  EXPECT_EQ(code(c.thumb), 252);
  EXPECT_EQ(state(), c.stateAfter);
}

INSTANTIATE_TEST_SUITE_P(RepeatTools, BrainLastHitTest,
                         ::testing::Values(LastHitCase{"spray 5", 7, 0}, LastHitCase{"laser 5", 8, 300},
                                           LastHitCase{"screwdriver 4", 9, 600}),
                         [](const auto& info) { return "thumb" + std::to_string(info.param.thumb); });

TEST_F(BrainTest, OnlyTheFingerThatTookTheToolMovesOrDropsIt) {
  open();
  playUntil("syringe: fill");
  waitReady(1);
  down(thumbAt(1), 1);
  EXPECT_EQ(code(1), 254);
  down({600, 600}, 2);
  move({282, 388}, 2);
  EXPECT_EQ(code(1), 254) << "another finger's move hit the target";
  up({282, 388}, 2);
  EXPECT_EQ(code(1), 254) << "another finger's release put the tool back";
  // A touch the system cancels lets go of the tool as a release does.
  Vec2 f = frameOf({300, 600});
  director()->getOpenGLView()->handleTouchCancelled(1, f.x, f.y);
  step();
  EXPECT_EQ(code(1), 255);
  stepSeconds(0.7);
  down(thumbAt(1), 3);
  move({282, 388}, 3);
  EXPECT_EQ(code(1), 253);
  up({282, 388}, 3);
}

TEST_F(BrainTest, TheSawLoopEndsWithTheSawLetGoUnderAPushedScene) {
  open();
  playUntil("saw: cut");
  waitReady(6);
  down(thumbAt(6));
  auto* audio = eng::AudioEngine::getInstance();
  unsigned saw = 0;
  for (unsigned id : audio->liveEffects())
    if (audio->getEffectFile(id) == "cutter_1.mp3") saw = id;
  ASSERT_NE(saw, 0u);
  EXPECT_EQ(audio->getEffectState(saw), eng::EffectState::PLAYING);
  // The pushed scene lets the saw go, as a lifted finger would.
  director()->pushScene(eng::Scene::create());
  step();
  EXPECT_NE(audio->getEffectState(saw), eng::EffectState::PLAYING);
  director()->popScene();
  step();
  EXPECT_NE(audio->getEffectState(saw), eng::EffectState::PLAYING);
  director()->replaceScene(eng::Scene::create());
  step(2);
  EXPECT_EQ(audio->getEffectState(saw), eng::EffectState::STOPPED);
}

TEST_F(BrainTest, NextAtOnceAfterThePlasterStillStoresTheWholeReward) {
  open();
  playUntil("");
  // 1500 - 750 - 200 - 200, and 1000 for three hearts.
  EXPECT_EQ(hud->Next_Btn->getPosition(), Vec2(974, 610));
  tap({974, 610});
  waitFor([&] { return runningLayerClass() == "Loading_Screen"; }, 2, "the loading screen");
  EXPECT_EQ(coins(), 1350);
}

TEST_F(BrainTest, ARubMoveOverTwoSpotsCountsOnBoth) {
  open();
  playUntil("iodine: rub");
  down({276.5f, 282.5f});
  expectRubCountsOnBothSpots({545, 391.5f}, 2);
  up({545, 391.5f});
}

// A tool let go off target in its second phase flies back onto its thumb and
// may be tapped again at once; tapped while it still flies, it stays in the
// hand, shown and following the finger (the flight stops). Let go again, it is
// taken from its thumb and makes its step, and the level goes on.
TEST_F(BrainTest, AToolTappedAgainWhileItFliesHomeStaysInTheHand) {
  const struct {
    const char* stage;
    int tool;
    Vec2 takenAt;
    std::function<void(BrainTest&)> step;
  } cases[] = {
      {"syringe: inject", 1, {280.5f, 380.5f}, [](BrainTest& t) { t.carry(thumbAt(1), {669, 520}); }},
      {"iodine: rub", 2, {276.5f, 282.5f},
       [](BrainTest& t) {
         t.down(thumbAt(2));
         t.rubSpotsTwoAndThree(97);
         t.up({550, 391.5f});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    open();
    resetStages();
    skipStage(c.stage);
    waitState(Brain_Surgery::WaitTap);
    eng::Sprite* tool = brain->useToolOf(c.tool);
    carry(c.takenAt, {700, 150});
    ASSERT_EQ(state(), Brain_Surgery::WaitTap);
    stepSeconds(0.2);
    ASSERT_GT(tool->getNumberOfRunningActions(), 0);
    const Vec2 midFlight = tool->getPosition();
    down(midFlight);
    ASSERT_EQ(state(), Brain_Surgery::SecondPhase);
    stepSeconds(0.6);
    move(midFlight + Vec2(20, 20));
    EXPECT_TRUE(tool->isVisible());
    EXPECT_LT(tool->getPosition().distance(midFlight + Vec2(20, 20)), 0.01f);
    up(midFlight + Vec2(20, 20));
    waitState(Brain_Surgery::WaitTap, 2);
    stepSeconds(0.6);
    c.step(*this);
    waitReady(c.tool + 1, 8);
  }
  // The level goes on to its end.
  playUntil("");
  EXPECT_EQ(hud->Next_Btn->getPosition(), Vec2(974, 610));
}

// The marker's second tap frees touches 5.1 s later; a finger that rests on it
// for longer holds nothing that the release could strand: touches are free at
// the latest when it is lifted, and the level goes on.
TEST_F(BrainTest, ATapHeldPastItsReleaseLeavesTouchesFreeOnceLifted) {
  open();
  skipStage("marker: taps");
  tap({874.37f, 382.8f});
  waitState(5);
  down({274.03f, 180});
  stepSeconds(6);
  up({274.03f, 180});
  waitReady(4, 1);
  playUntil("");
  EXPECT_EQ(hud->Next_Btn->getPosition(), Vec2(974, 610));
}

// ---------------------------------------------------------------- a finger resting on the glass
// After a hit the tool goes on by itself, and after a tap that starts a tool's
// own stroke nothing is in the hand: the finger that made it may rest on the
// glass, yet touches come free at the step's own moment and another finger
// takes the next tool then. That finger's lift, later, is no one's.
TEST_F(BrainTest, AFingerRestingWithNothingInHandHoldsBackNoRelease) {
  const struct {
    const char* stage;
    std::function<void(BrainTest&)> before;
    // The touch that leaves finger 1 resting on the glass.
    std::function<void(BrainTest&)> rest;
    double freeAfter;
    int nextTool;
  } cases[] = {
      // The syringe into the head: state 6 then touchmanage at 3.5 s.
      {"syringe: inject", [](BrainTest& t) { t.down({280.5f, 380.5f}, 1); },
       [](BrainTest& t) { t.move({669, 520}, 1); }, 3.5, 2},
      // The marker's second tap: touchmanage after 5.1 s.
      {"marker: taps",
       [](BrainTest& t) {
         t.carry({874.37f, 382.8f}, {874.37f, 382.8f});
         t.waitState(5);
       },
       [](BrainTest& t) { t.down({274.03f, 180}, 1); }, 5.1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    open();
    resetStages();
    skipStage(c.stage);
    c.before(*this);
    const double at = now();
    c.rest(*this);
    waitFor([&] { return state() == 0; }, c.freeAfter + 0.1, "touches free");
    EXPECT_NEAR(now() - at, c.freeAfter, 2.0 / 60);
    waitReady(c.nextTool, 0.1);
    down(thumbAt(c.nextTool), 2);
    EXPECT_EQ(code(c.nextTool), 254);
    EXPECT_EQ(state(), 1);
    up(kOffTarget, 2);
    EXPECT_EQ(code(c.nextTool), 255);
    stepSeconds(0.7);
    up({669, 520}, 1);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(code(c.nextTool), 255);
  }
}

// The fifth spray spot lights the laser 4.35 s after its hit; finger 2 buys
// it then while finger 1 still rests on the spot, and touches are free again
// 2.0 s after the purchase: the laser is taken.
TEST_F(BrainTest, APurchaseWhileAFingerRestsOnASprayedSpotFreesTouchesAfterTwoSeconds) {
  open();
  skipStage("spray 5");
  waitReady(7);
  down(thumbAt(7), 1);
  double at = now();
  move(kSprayFinger[4], 1);
  waitReady(8, 4.5);
  EXPECT_NEAR(now() - at, 4.35, 2.0 / 60);
  at = now();
  tap(thumbAt(8), 2);
  EXPECT_FALSE(brain->isLocked(8));
  EXPECT_EQ(code(8), 255);
  waitFor([&] { return state() == 0; }, 2.1, "touches free after the purchase");
  EXPECT_NEAR(now() - at, 2.0, 2.0 / 60);
  EXPECT_EQ(coins(), 1500 - 750 - 200);
  down(thumbAt(8), 2);
  EXPECT_EQ(code(8), 254);
  move(kLaserFinger[0], 2);
  up(kLaserFinger[0], 2);
  EXPECT_EQ(code(8), 253);
  up(kSprayFinger[4], 1);
  EXPECT_EQ(code(8), 253);
}

// ---------------------------------------------------------------- the rub let go
// Let go during the rub, the swab goes back and mark 1 waits at the bowl's
// place (282, 218) at scale 1: the rub counts no more on its first spot, and
// goes on from the percentage it reached over spots 2 and 3 to its end.
TEST_F(BrainTest, ASwabLetGoDuringTheRubLeavesTheFirstSpotAndTheRubEndsOnTheOtherTwo) {
  open();
  playUntil("iodine: rub");
  down({276.5f, 282.5f});
  rub(40);
  up(kOffTarget);
  ASSERT_EQ(state(), Brain_Surgery::WaitTap);
  EXPECT_EQ(node("targetMark1")->getPosition(), Vec2(282, 218));
  EXPECT_FLOAT_EQ(node("targetMark1")->getScale(), 1);
  EXPECT_FLOAT_EQ(ringPercent(), 40);
  stepSeconds(0.7);
  down(thumbAt(2));
  ASSERT_EQ(state(), Brain_Surgery::SecondPhase);
  rub(10);
  EXPECT_FLOAT_EQ(ringPercent(), 40);
  rubSpotsTwoAndThree(56);
  EXPECT_EQ(state(), Brain_Surgery::SecondPhase);
  rubSpotsTwoAndThree(1);
  EXPECT_EQ(state(), Brain_Surgery::WaitSecondTap);
  EXPECT_EQ(code(2), 250);
  up({810.5f, 380.5f});
  waitReady(3, 1.2);
}

}  // namespace
}  // namespace brain_test
