// Level 16 played through the real input path: the first two seconds, buying the
// locked tools, a release off target in every kind of step, the drill's and the
// screwdriver's one-spot-a-pick rule with the follow-up of their last spot, the
// screws laid by hand, the rub's loop and the level end.
#include "finger_support.h"

#include <gmock/gmock.h>

#include <cmath>

#include "eng/label.h"
#include "eng/sprite.h"
#include "eng/ui.h"

namespace finger_test {
namespace {

using FS = Finger_Surgery;

MATCHER_P(Near, to, "") { return std::abs(arg.x - to.x) <= 0.01f && std::abs(arg.y - to.y) <= 0.01f; }

// ---------------------------------------------------------------- the start
TEST_F(FingerTest, TouchesCountOnlyFromTwoSecondsWhenThumbOneIsLit) {
  open();
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(code(n), 249) << "thumb " << n;
    EXPECT_EQ(finger->isLocked(n), n == 1 || n == 7) << "thumb " << n;
    auto* label = dynamic_cast<eng::Label*>(finger->thumbOf(n)->getChildren().back());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), n == 1 ? "500" : n == 7 ? "200" : " ") << "thumb " << n;
  }
  // Page 1 is in at 1.6 s; a touch then buys nothing.
  stepSeconds(1.9);
  EXPECT_THAT(finger->thumbOf(3)->getPosition(), Near(thumbAt(3)));
  tap(thumbAt(1));
  EXPECT_EQ(state(), FS::kInHand);
  EXPECT_TRUE(finger->isLocked(1));
  waitState(0, 0.2);
  EXPECT_NEAR(now(), 2.0, 3.0 / 60);
  EXPECT_EQ(code(1), 255);
  for (int n = 2; n <= 8; ++n) EXPECT_EQ(code(n), 249) << "thumb " << n;
  for (int n = 4; n <= 8; ++n) EXPECT_FLOAT_EQ(finger->thumbOf(n)->getPositionX(), -411) << "thumb " << n;
}

// ---------------------------------------------------------------- purchases
using surgery_test::PurchaseCase;

class FingerPurchaseTest : public FingerTest, public ::testing::WithParamInterface<std::tuple<PurchaseCase, int>> {};

TEST_P(FingerPurchaseTest, ExactlyThePriceBuysOneCoinLessOffersTheVideo) {
  const auto [c, shortBy] = GetParam();
  open();
  playUntil(c.stage);
  waitReady(c.tool, 3);
  store()->setIntegerForKey("TotalGameCoin", c.price - shortBy);
  stepSeconds(0.2);
  tap(thumbAt(c.tool));
  EXPECT_EQ(code(c.tool), 255) << "a purchase does not pick the tool";
  EXPECT_EQ(passvaluegobel, c.price / 10);
  // Nothing reads the purchase's lock: a drag and a release change nothing.
  down(thumbAt(c.tool));
  move(kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(code(c.tool), 255);
  EXPECT_FALSE(finger->useToolOf(c.tool)->isVisible());
  expectPurchaseSettles(c.tool, c.price, shortBy);
  // Touches are free 2 s after the purchase; the next touch picks or buys again.
  EXPECT_EQ(state(), 0);
  down(thumbAt(c.tool));
  EXPECT_EQ(code(c.tool), shortBy == 0 ? 254 : 255);
}

INSTANTIATE_TEST_SUITE_P(
    PricedTools, FingerPurchaseTest,
    ::testing::Combine(::testing::Values(PurchaseCase{1, "syringe: buy", 500},
                                         PurchaseCase{7, "screwdriver: buy", 200}),
                       ::testing::Values(0, 1)),
    surgery_test::purchaseName);

// ---------------------------------------------------------------- releases off target
using ReleaseCase = surgery_test::ReleaseCase<FingerTest>;

class FingerReleaseTest : public FingerTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(FingerReleaseTest, TheHeldThingGoesBackAndTheStepCanBeTriedAgain) {
  expectRollBackAndRetry<FingerTest>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfStep, FingerReleaseTest,
    ::testing::Values(
        ReleaseCase{"picked_tool", "syringe: fill",
                    [](FingerTest& t) {
                      t.waitReady(1);
                      t.carry(thumbAt(1), kOffTarget);
                    },
                    1, 1, 255,
                    [](FingerTest& t) {
                      t.waitReady(1);
                      t.carry(thumbAt(1), kFillFinger);
                    },
                    FS::Hit},
        // The syringe then waits on its thumb, where it flew back; the red dot
        // stays its target.
        ReleaseCase{"syringe_second_drag", "syringe: inject",
                    [](FingerTest& t) { t.carry(kSyringeAtBottle, kOffTarget); }, FS::WaitTap, 1, 253,
                    [](FingerTest& t) { t.carry(thumbAt(1), kInjectFinger); }, FS::SecondRuns},
        // The rub goes on from where it stood, on spot 2 (mark 1 waits off its
        // spot at (282, 218)): 40 + 57 moves complete it.
        ReleaseCase{"iodine_rub", "forceps: rub",
                    [](FingerTest& t) {
                      t.down(kForcepsInBowl);
                      t.rubAt(kRubFinger, 40);
                      t.up(kOffTarget);
                    },
                    FS::WaitTap, 2, 253,
                    [](FingerTest& t) {
                      t.down(thumbAt(2));
                      t.rubAt(kRubSpot2Finger, 56);
                      EXPECT_EQ(t.state(), FS::SecondPhase) << "the rub ended early";
                      t.rubAt(kRubSpot2Finger, 1);
                      t.up(kRubSpot2Finger);
                    },
                    FS::SecondRuns},
        // A tool used once per spot goes home like any picked tool.
        ReleaseCase{"drill", "drill: hole 2",
                    [](FingerTest& t) {
                      t.waitReady(6);
                      t.carry(thumbAt(6), kOffTarget);
                    },
                    1, 6, 255,
                    [](FingerTest& t) {
                      t.waitReady(6);
                      t.carry(thumbAt(6), kDrillFinger[2]);
                    },
                    FS::HolesDone},
        ReleaseCase{"plate", "plate",
                    [](FingerTest& t) {
                      t.waitState(FS::WaitPlate, 8);
                      t.carry(kPlateOnTray, kOffTarget);
                    },
                    FS::WaitPlate, 0, 0, [](FingerTest& t) { t.carry(kPlateOnTray, kPlateFinger); }, FS::PlatePlaced},
        ReleaseCase{"screw", "screw 1",
                    [](FingerTest& t) {
                      t.waitState(FS::WaitScrew, 4);
                      t.carry(kScrewOnTray[1], kOffTarget);
                    },
                    FS::WaitScrew, 0, 0, [](FingerTest& t) { t.carry(kScrewOnTray[1], kScrewFinger[1]); },
                    FS::ScrewPlaced},
        ReleaseCase{"screwdriver", "screwdriver: screw 1",
                    [](FingerTest& t) {
                      t.waitReady(7);
                      t.carry(thumbAt(7), kOffTarget);
                    },
                    1, 7, 255,
                    [](FingerTest& t) {
                      t.waitReady(7);
                      t.carry(thumbAt(7), kScrewdriverFinger[1]);
                    },
                    FS::Hit}),
    [](const auto& info) { return std::string(info.param.name); });

// A release in the middle of the rub stops its loop and keeps its progress;
// mark 1 waits off its spot and the rub goes on on the other two.
TEST_F(FingerTest, AnInterruptedRubStopsItsLoopAndKeepsItsProgressAndSpots) {
  open();
  playUntil("forceps: rub");
  down(kForcepsInBowl);
  EXPECT_EQ(effect("rubbing_soap.mp3"), eng::EffectState::PAUSED) << "the loop is heard only while rubbing";
  rubAt(kRubFinger, 30);
  EXPECT_EQ(effect("rubbing_soap.mp3"), eng::EffectState::PLAYING);
  up(kOffTarget);
  EXPECT_EQ(effect("rubbing_soap.mp3"), eng::EffectState::NONE);
  EXPECT_EQ(opacityOf("iodineLayer"), 60);
  EXPECT_FLOAT_EQ(static_cast<eng::ProgressTimer*>(node("progressRing"))->getPercentage(), 30);
  EXPECT_THAT(node("targetMark1")->getPosition(), Near(Vec2(282, 218)));
  // Taken again from its thumb.
  stepSeconds(0.7);
  down(thumbAt(2));
  EXPECT_EQ(state(), FS::SecondPhase);
  EXPECT_TRUE(finger->useToolOf(2)->isVisible());
  rubAt(kRubFinger, 1);
  EXPECT_FLOAT_EQ(static_cast<eng::ProgressTimer*>(node("progressRing"))->getPercentage(), 30);
  // On the second spot (the finger 100 right of it, 105 above) the rub goes on
  // and finishes.
  rubAt(kRubSpot2Finger, 1);
  EXPECT_FLOAT_EQ(static_cast<eng::ProgressTimer*>(node("progressRing"))->getPercentage(), 31);
  rubAt(kRubSpot2Finger, 66);
  EXPECT_EQ(state(), FS::SecondRuns);
  up(kOffTarget);
}

TEST_F(FingerTest, TheRubLoopEndsWithTheSwabLetGoUnderAPushedScene) {
  open();
  playUntil("forceps: rub");
  down(kForcepsInBowl);
  rubAt(kRubFinger, 3);
  expectHeldLoopEndsUnderAPushedScene("rubbing_soap.mp3");
}

// ---------------------------------------------------------------- busy and held
// A step's sequence holds every touch, and only the finger that took a tool
// moves it.
TEST_F(FingerTest, TouchesWaitForTheStepAndOnlyTheHoldingFingerDrags) {
  open();
  playUntil("syringe: fill");
  waitReady(1);
  down(thumbAt(1), 1);
  EXPECT_EQ(state(), FS::kInHand);
  // A second finger neither drags the syringe nor lets it go.
  down(kOffTarget, 2);
  move(kFillFinger, 2);
  EXPECT_EQ(state(), FS::kInHand);
  EXPECT_THAT(finger->useToolOf(1)->getPosition(), Near(Vec2(89, 404)));
  up(kFillFinger, 2);
  EXPECT_EQ(code(1), 254);
  move(kFillFinger, 1);
  EXPECT_EQ(state(), FS::Hit);
  up(kFillFinger, 1);
  // The filled syringe cannot be taken before it waits at the bottle.
  stepSeconds(2.3);
  tap(kSyringeAtBottle);
  EXPECT_EQ(state(), FS::Hit);
  EXPECT_EQ(code(1), 253);
  waitState(FS::WaitTap, 0.3);
}

// ---------------------------------------------------------------- one spot a pick
// Either hole may come first. After the second the drill is done: its thumb is
// never ready again and touches stay held until the plate waits, so the drill
// cannot be taken while its page slides away.
TEST_F(FingerTest, TheSecondHoleRetiresTheDrillUntilThePlateWaits) {
  open();
  playUntil("drill: hole 1");
  waitReady(6);
  carry(thumbAt(6), kDrillFinger[2]);
  EXPECT_EQ(code(6), 253);
  waitReady(6, 5);
  EXPECT_EQ(opacityOf("hole2"), 255);
  EXPECT_EQ(opacityOf("hole1"), 0);
  // The drilled hole is out of play.
  carry(thumbAt(6), kDrillFinger[2]);
  EXPECT_EQ(state(), FS::kInHand);
  stepSeconds(0.7);
  carry(thumbAt(6), kDrillFinger[1]);
  const double hit = now();
  EXPECT_EQ(state(), FS::HolesDone);
  EXPECT_EQ(code(6), 252);
  while (state() != FS::WaitPlate && now() - hit < 7) {
    EXPECT_NE(code(6), 255) << "at " << now() - hit << " s";
    EXPECT_EQ(state(), FS::HolesDone) << "at " << now() - hit << " s";
    if (now() - hit > 4.5 && now() - hit < 4.6) {
      tap(thumbAt(6));
      EXPECT_FALSE(finger->useToolOf(6)->isVisible()) << "the drill was taken while its page left";
    }
    step();
  }
  EXPECT_NEAR(now() - hit, 6.1, 3.0 / 60);
  EXPECT_EQ(opacityOf("hole1"), 255);
  EXPECT_THAT(node("plate")->getPosition(), Near(kPlateOnTray));
}

// Either screw may be tightened first. The second one readies the closing tap
// by itself, even when the finger lifts at once, and the screwdriver is done:
// never ready again. A closing tap as soon as the wound waits is not undone.
TEST_F(FingerTest, TheSecondScrewReadiesTheClosingTapWithoutAnotherMove) {
  open();
  playUntil("screwdriver: screw 1");
  waitReady(7);
  carry(thumbAt(7), kScrewdriverFinger[2]);
  EXPECT_EQ(node("screw2")->getOpacity(), FS::kScrewTight);
  EXPECT_EQ(node("screw1")->getOpacity(), FS::kScrewToTighten);
  waitReady(7, 4);
  // The tightened screw does not count again.
  carry(thumbAt(7), kScrewdriverFinger[2]);
  EXPECT_EQ(state(), FS::kInHand);
  stepSeconds(0.7);
  down(thumbAt(7));
  move(kScrewdriverFinger[1]);
  up(kScrewdriverFinger[1]);
  const double hit = now();
  EXPECT_EQ(code(7), 252);
  while (state() != FS::WaitClosing && now() - hit < 4) {
    EXPECT_NE(code(7), 255) << "at " << now() - hit << " s";
    EXPECT_EQ(state(), FS::ScrewsTight) << "at " << now() - hit << " s";
    step();
  }
  EXPECT_NEAR(now() - hit, 3.0, 3.0 / 60);
  // Beside the wound nothing happens; on it the wound closes for good.
  tap(kOffTarget);
  EXPECT_EQ(state(), FS::WaitClosing);
  tap(kWound);
  EXPECT_EQ(state(), FS::Closing);
  EXPECT_FALSE(node("wound")->isVisible());
  stepSeconds(0.9);
  EXPECT_EQ(state(), FS::Closing);
  waitReady(8, 0.4);
  EXPECT_NEAR(now() - hit, 3.0 + 1.1, 4.0 / 60);
  EXPECT_EQ(code(7), 252);
}

// One touch takes one screw; a screw in its hole is not taken again.
TEST_F(FingerTest, ScrewsAreTakenOneATouchAndNeverFromTheirHoles) {
  open();
  playUntil("screw 1");
  waitState(FS::WaitScrew, 4);
  carry(kScrewOnTray[2], kScrewFinger[1]);
  EXPECT_EQ(node("screw2")->getOpacity(), FS::kScrewInHole);
  EXPECT_EQ(node("screw1")->getOpacity(), FS::kScrewOnTray);
  waitState(FS::WaitScrew, 2);
  const Vec2 inHole = node("screw2")->getPosition();
  carry(inHole, kScrewFinger[2]);
  EXPECT_EQ(state(), FS::WaitScrew);
  EXPECT_THAT(node("screw2")->getPosition(), Near(inHole));
  // The filled hole takes no second screw.
  carry(kScrewOnTray[1], kScrewFinger[1]);
  EXPECT_EQ(state(), FS::WaitScrew);
  stepSeconds(0.6);
  carry(kScrewOnTray[1], kScrewFinger[2]);
  EXPECT_EQ(state(), FS::ScrewsPlaced);
  waitReady(7, 2);
}

// Every piece let go off target can be taken again at once, also while it
// still flies home: the take stops the flight, and the step is made with it.
using RetakeCase = surgery_test::RetakeCase<FingerTest>;

class FingerRetakeTest : public FingerTest, public ::testing::WithParamInterface<RetakeCase> {};

TEST_P(FingerRetakeTest, APieceLetGoIsTakenAgainInItsFlightHome) {
  expectTakenAgainInItsFlight<FingerTest>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    EveryPieceThatFliesHome, FingerRetakeTest,
    ::testing::Values(
        RetakeCase{"syringe", "syringe: inject", FS::WaitTap, kSyringeAtBottle, FS::SecondPhase,
                   [](FingerTest& t) { return static_cast<eng::Node*>(t.finger->useToolOf(1)); }, nullptr,
                   [](FingerTest& t) { t.move(kInjectFinger); }, FS::SecondRuns},
        RetakeCase{"forceps", "forceps: rub", FS::WaitTap, kForcepsInBowl, FS::SecondPhase,
                   [](FingerTest& t) { return static_cast<eng::Node*>(t.finger->useToolOf(2)); }, nullptr,
                   [](FingerTest& t) { t.rubAt(kRubSpot2Finger, 97); }, FS::SecondRuns},
        RetakeCase{"plate", "plate", FS::WaitPlate, kPlateOnTray, FS::PlateInHand,
                   [](FingerTest& t) { return t.node("plate"); }, nullptr,
                   [](FingerTest& t) { t.move(kPlateFinger); }, FS::PlatePlaced},
        RetakeCase{"screw", "screw 1", FS::WaitScrew, kScrewOnTray[1], FS::ScrewInHand,
                   [](FingerTest& t) { return t.node("screw1"); }, nullptr,
                   [](FingerTest& t) { t.move(kScrewFinger[1]); }, FS::ScrewPlaced}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- level end
TEST_F(FingerTest, TheNeedleEndsTheLevelWithTheNextButtonAndTheRewardTogether) {
  open();
  playUntil("needle");
  waitReady(8, 3);
  carry(thumbAt(8), kNeedleFinger);
  EXPECT_EQ(state(), FS::Hit);
  // Nothing on the scene answers any more.
  stepSeconds(3);
  tap(thumbAt(8));
  EXPECT_EQ(state(), FS::Hit);
  stepSeconds(0.9);
  EXPECT_NE(hud->Next_Btn->getPosition(), Vec2(974, 610));
  EXPECT_EQ(hud->flyingRewardCoins(), 0);
  stepSeconds(0.1);
  EXPECT_EQ(hud->Next_Btn->getPosition(), Vec2(974, 610));
  EXPECT_NEAR(finger->useToolOf(8)->getRotation(), -90, 1e-3) << "the wiggle ends where it began";
  // 1500 - 500 - 200, and 1000 for three hearts, stored even when the player
  // leaves at once.
  tap({974, 610});
  waitFor([&] { return runningLayerClass() == "Loading_Screen"; }, 2, "the loading screen");
  EXPECT_EQ(coins(), 1800);
}

}  // namespace
}  // namespace finger_test
