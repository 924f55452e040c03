// Level 2 played through the real input path: the intro's states, the clamp taps
// that open and close the wound, buying locked tools, a release off target in
// every kind of step, and the faults the scene must not have (a finished thumb
// that a later move reads as in hand, a piece taken while it flies home, a loop
// left playing).
#include "liver_support.h"

#include <gmock/gmock.h>

#include <cmath>

#include "eng/sprite.h"
#include "eng/ui.h"

namespace liver_test {
namespace {

using LS = Liver_Surgery;

MATCHER_P(Near, to, "") { return std::abs(arg.x - to.x) <= 0.01f && std::abs(arg.y - to.y) <= 0.01f; }

// ---------------------------------------------------------------- the intro
TEST_F(LiverTest, TheIntroTakesTheItemOnlyWhenItWaitsAndDropsItByItsTip) {
  open();
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(code(n), 249) << "thumb " << n;
  EXPECT_EQ(state(), 1);
  // Free for a tenth of a second, but nothing is lit: a touch on the item then
  // takes nothing.
  stepSeconds(1.02);
  EXPECT_EQ(state(), 0);
  carry(kIntroItem, kIntroDrop);
  EXPECT_EQ(state(), 0);
  EXPECT_THAT(node("introItem")->getPosition(), Near(kIntroItem));
  waitState(LS::IntroWait, 0.1);

  // Taken, carried with the finger itself on the drop place: the tip (60 right,
  // 150 up) is elsewhere, so nothing is dropped; the release sends it home.
  down(kIntroItem);
  EXPECT_EQ(state(), LS::IntroInHand);
  move({533.63f, 379.2f});
  EXPECT_EQ(state(), LS::IntroInHand);
  EXPECT_THAT(node("introItem")->getPosition(), Near(Vec2(533.63f, 379.2f)));
  up({533.63f, 379.2f});
  EXPECT_EQ(state(), LS::IntroWait);
  stepSeconds(0.55);
  EXPECT_THAT(node("introItem")->getPosition(), Near(kIntroItem));

  // Dropped: the story plays and every touch is ignored until 11.1 s.
  carry(kIntroItem, kIntroDrop);
  EXPECT_EQ(state(), LS::IntroPlays);
  const double dropped = director()->getTotalTime();
  stepSeconds(7.05);
  EXPECT_TRUE(node("liverBody")->isVisible());
  EXPECT_FALSE(node("patientHand")->isVisible());
  tap(kIntroItem);
  EXPECT_EQ(state(), LS::IntroPlays);
  waitFor([&] { return code(1) == 255; }, 5, "thumb 1 lit");
  EXPECT_NEAR(director()->getTotalTime() - dropped, 11.0, 2.0 / 60);
  EXPECT_THAT(liver->thumbOf(1)->getPosition(), Near(thumbAt(1)));
  EXPECT_EQ(state(), LS::IntroPlays);
  tap(thumbAt(1));
  EXPECT_TRUE(liver->isLocked(1)) << "a touch before 11.1 s bought the syringe";
  waitState(0, 0.2);
  EXPECT_NEAR(director()->getTotalTime() - dropped, 11.1, 2.0 / 60);
  for (int n = 2; n <= 12; ++n) EXPECT_EQ(code(n), 249) << "thumb " << n;
}

// ---------------------------------------------------------------- clamp taps
struct ClampCase {
  const char* name;
  const char* stage;
  int first;          // the state the first tap waits in; the next two follow by 2
  float openingY[3];  // the wound's opening after each tap
  Vec2 jaw[3];        // clamp 3 after each tap
  int nextThumb;      // lit after the third tap
};

void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

class LiverClampTest : public LiverTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(LiverClampTest, ThreeTapsOnClampOneMoveTheJawsAndLightTheNextTool) {
  const ClampCase& c = GetParam();
  open();
  playUntil(c.stage);
  waitState(c.first, 4);
  eng::Node* opening = node("woundOpening");
  for (int k = 0; k < 3; ++k) {
    const int waiting = c.first + 2 * k;
    // Beside clamp 1 nothing happens.
    tap({700, 500});
    EXPECT_EQ(state(), waiting);
    tap(kClamp1);
    EXPECT_EQ(state(), waiting + 1) << "tap " << k + 1;
    if (c.first == LS::OpenTap1 && k == 0) {
      EXPECT_EQ(code(5), 252);
    }
    // A second tap while the jaws move is ignored.
    stepSeconds(0.5);
    tap(kClamp1);
    EXPECT_EQ(state(), waiting + 1);
    stepSeconds(0.5);
    EXPECT_NEAR(opening->getScaleY(), c.openingY[k], 1e-4);
    EXPECT_FLOAT_EQ(opening->getScaleX(), 1);
    // The closing's last notch is left at once: the clamps go off screen.
    if (c.first == LS::OpenTap1 || k < 2) {
      EXPECT_THAT(node("clamp3")->getPosition(), Near(c.jaw[k])) << "tap " << k + 1;
    }
    if (k < 2) waitState(waiting + 2, 0.2);
  }
  EXPECT_NE(code(c.nextThumb), 255);
  waitReady(c.nextThumb, 1.2);
  if (c.first == LS::CloseTap1) {
    // The clamps have left.
    EXPECT_LT(node("clamp1")->getPositionX(), -400);
  }
}

INSTANTIATE_TEST_SUITE_P(
    OpenAndClose, LiverClampTest,
    ::testing::Values(ClampCase{"opening", "opening taps", LS::OpenTap1, {0.3f, 0.6f, 1.f},
                                {{526.42f, 498}, {529.13f, 535.2f}, {529.13f, 589.2f}}, 6},
                      ClampCase{"closing", "closing taps", LS::CloseTap1, {0.6f, 0.3f, 0.f},
                                {{529.13f, 535.2f}, {526.42f, 498}, {528.23f, 446.4f}}, 12}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- purchases
using surgery_test::PurchaseCase;

class LiverPurchaseTest : public LiverTest, public ::testing::WithParamInterface<std::tuple<PurchaseCase, int>> {};

TEST_P(LiverPurchaseTest, ExactlyThePriceBuysOneCoinLessOffersTheVideo) {
  const auto [c, shortBy] = GetParam();
  open();
  playUntil(c.stage);
  waitReady(c.tool);
  store()->setIntegerForKey("TotalGameCoin", c.price - shortBy);
  stepSeconds(0.2);
  tap(thumbAt(c.tool));
  EXPECT_EQ(code(c.tool), 255) << "a purchase does not pick the tool";
  expectPurchaseSettles(c.tool, c.price, shortBy);
  // Touches are free 2 s after the purchase; the next touch picks or buys again.
  EXPECT_EQ(state(), 0);
  down(thumbAt(c.tool));
  EXPECT_EQ(code(c.tool), shortBy == 0 ? 254 : 255);
}

INSTANTIATE_TEST_SUITE_P(
    PricedTools, LiverPurchaseTest,
    ::testing::Combine(::testing::Values(PurchaseCase{1, "syringe: buy", 750}, PurchaseCase{6, "x-ray: buy", 200},
                                         PurchaseCase{9, "gel: buy", 200}),
                       ::testing::Values(0, 1)),
    surgery_test::purchaseName);

TEST_F(LiverTest, OnlyTheSyringeTheXrayAndTheGelAreLockedAndShowTheirPrice) {
  open();
  for (int n = 1; n <= 12; ++n) {
    const bool priced = n == 1 || n == 6 || n == 9;
    EXPECT_EQ(liver->isLocked(n), priced) << "tool " << n;
    auto* label = dynamic_cast<eng::Label*>(liver->thumbOf(n)->getChildren().back());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), n == 1 ? "750" : priced ? "200" : " ") << "tool " << n;
  }
}

// The scene's own pop-up is built closed and nothing opens it; opened by hand,
// its close button shuts it again and frees touches after 0.5 s.
TEST_F(LiverTest, TheScenePopupsCloseButtonShutsItAndFreesTouches) {
  open();
  playUntil("syringe: buy");
  waitReady(1);
  eng::Layer* popup = nullptr;
  for (eng::Node* child : liver->getChildren()) {
    if (child->getLocalZOrder() == 100) popup = dynamic_cast<eng::Layer*>(child);
  }
  ASSERT_NE(popup, nullptr);
  EXPECT_FLOAT_EQ(popup->getScale(), 0);
  popup->setScale(1);
  TimerManage = true;
  tap({787.5f, 580.5f});
  EXPECT_FALSE(TimerManage);
  EXPECT_EQ(state(), 1);
  stepSeconds(0.55);
  EXPECT_EQ(state(), 0);
  EXPECT_FLOAT_EQ(popup->getScale(), 0);
}

// ---------------------------------------------------------------- releases off target
using ReleaseCase = surgery_test::ReleaseCase<LiverTest>;

class LiverReleaseTest : public LiverTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(LiverReleaseTest, TheHeldThingGoesBackAndTheStepCanBeTriedAgain) {
  expectRollBackAndRetry<LiverTest>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfStep, LiverReleaseTest,
    ::testing::Values(
        ReleaseCase{"intro_item", "intro",
                    [](LiverTest& t) {
                      t.waitState(LS::IntroWait, 2);
                      t.carry(kIntroItem, kOffTarget);
                    },
                    LS::IntroWait, 0, 0, [](LiverTest& t) { t.carry(kIntroItem, kIntroDrop); }, LS::IntroPlays},
        ReleaseCase{"picked_tool", "syringe: fill",
                    [](LiverTest& t) {
                      t.waitReady(1);
                      t.carry(thumbAt(1), kOffTarget);
                    },
                    1, 1, 255,
                    [](LiverTest& t) {
                      t.waitReady(1);
                      t.carry(thumbAt(1), kFillFinger);
                    },
                    LS::Hit},
        // The syringe then waits on its thumb, where it flew back, with a mark of
        // half the scale on the injection point.
        ReleaseCase{"syringe_second_drag", "syringe: inject",
                    [](LiverTest& t) { t.carry(kSyringeAtBottle, kOffTarget); }, LS::WaitTap, 1, 253,
                    [](LiverTest& t) { t.carry(thumbAt(1), kInjectFinger); }, LS::SecondRuns},
        // The rub goes on from where it stood, at its first spot too: 40 + 57
        // moves on that spot alone complete it.
        ReleaseCase{"iodine_rub", "iodine: rub",
                    [](LiverTest& t) {
                      t.down(kSwabInBowl);
                      t.rubAt(kRubFinger, 40);
                      t.up(kOffTarget);
                    },
                    LS::WaitTap, 2, 253,
                    [](LiverTest& t) {
                      t.down(thumbAt(2));
                      t.rubAt(kRubFinger, 57);
                      t.up(kRubFinger);
                    },
                    LS::SecondRuns},
        // A laser pass keeps the wound's opacities: 20 + 21 moves.
        ReleaseCase{"laser_first_pass", "laser",
                    [](LiverTest& t) {
                      t.waitReady(10);
                      t.down(thumbAt(10));
                      t.rubAt(kLaserFinger, 20);
                      t.up(kOffTarget);
                    },
                    1, 10, 255,
                    [](LiverTest& t) {
                      t.waitReady(10);
                      t.down(thumbAt(10));
                      t.rubAt(kLaserFinger, 21);
                    },
                    LS::SecondRuns},
        ReleaseCase{"soap_rub", "soap",
                    [](LiverTest& t) {
                      t.waitReady(11);
                      t.down(thumbAt(11));
                      t.rubAt(kSoapFinger, 50);
                      t.up(kOffTarget);
                    },
                    1, 11, 255,
                    [](LiverTest& t) {
                      t.waitReady(11);
                      t.down(thumbAt(11));
                      t.rubAt(kSoapFinger, 47);
                    },
                    LS::SkinComes},
        ReleaseCase{"new_skin", "new skin",
                    [](LiverTest& t) {
                      t.waitState(LS::WaitNewSkin, 4);
                      t.carry(kSkinOnTray, kOffTarget);
                    },
                    LS::WaitNewSkin, 0, 0, [](LiverTest& t) { t.carry(kSkinOnTray, kWound); }, LS::NewSkinLaid},
        ReleaseCase{"laser_second_pass", "laser again",
                    [](LiverTest& t) {
                      t.waitState(LS::WaitLaserAgain, 4);
                      t.down(thumbAt(10));
                      t.rubAt(kLaserFinger, 20);
                      t.up(kOffTarget);
                    },
                    LS::WaitLaserAgain, 0, 0,
                    [](LiverTest& t) {
                      t.down(thumbAt(10));
                      t.rubAt(kLaserFinger, 21);
                    },
                    LS::LaserAgainDone}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiverTest, AReleasedRubToolStopsItsLoopAndKeepsItsProgress) {
  open();
  playUntil("soap");
  waitReady(11);
  down(thumbAt(11));
  EXPECT_EQ(effect("rubbing_soap.mp3"), eng::EffectState::PAUSED) << "the loop is heard only while rubbing";
  rubAt(kSoapFinger, 30);
  EXPECT_EQ(effect("rubbing_soap.mp3"), eng::EffectState::PLAYING);
  up(kOffTarget);
  EXPECT_EQ(effect("rubbing_soap.mp3"), eng::EffectState::NONE);
  EXPECT_EQ(opacityOf("woundDirt"), 255 - 60);
  EXPECT_FLOAT_EQ(static_cast<eng::ProgressTimer*>(node("progressRing"))->getPercentage(), 30);
}

// ---------------------------------------------------------------- faults mended
// The laser and the soap end their steps in hand (254) where nothing lit them
// again; a later move then moved the hidden laser and tested its pass before the
// soap's. A finished thumb takes a code no branch reads as in hand.
TEST_F(LiverTest, AFinishedToolsThumbIsNotReadAsInHandByLaterMoves) {
  open();
  playUntil("soap");
  EXPECT_EQ(code(10), surgery::ThumbRest);
  waitReady(11);
  eng::Sprite* laser = liver->useToolOf(10);
  const Vec2 laserRests = laser->getPosition();
  down(thumbAt(11));
  move(kSoapFinger);
  EXPECT_THAT(laser->getPosition(), Near(laserRests)) << "the soap's move dragged the hidden laser";
  EXPECT_EQ(opacityOf("woundDirt"), 253) << "the soap's move did not count";
  up(kOffTarget);
  playStage("soap");
  EXPECT_EQ(code(11), surgery::ThumbRest);
  playUntil("needle");
  // After its second pass the laser is done for good: its thumb is never ready,
  // and touching it with the needle lit takes nothing.
  waitReady(12);
  EXPECT_NE(code(10), 255);
  down(thumbAt(10));
  EXPECT_EQ(state(), 0);
  EXPECT_FALSE(liver->useToolOf(10)->isVisible());
  up(thumbAt(10));
}

// A piece released off target flies home; taken again in flight, its flight would
// pull it out of the finger and hide it in the hand.
// Every piece let go off target can be taken again at once, also while it
// still flies home: the take stops the flight, and the step is made with it.
using RetakeCase = surgery_test::RetakeCase<LiverTest>;

class LiverRetakeTest : public LiverTest, public ::testing::WithParamInterface<RetakeCase> {};

TEST_P(LiverRetakeTest, APieceLetGoIsTakenAgainInItsFlightHome) { expectTakenAgainInItsFlight<LiverTest>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    EveryPieceThatFliesHome, LiverRetakeTest,
    ::testing::Values(
        RetakeCase{"intro_item", "intro", LS::IntroWait, kIntroItem, LS::IntroInHand,
                   [](LiverTest& t) { return t.node("introItem"); }, nullptr,
                   [](LiverTest& t) { t.move(kIntroDrop); }, LS::IntroPlays},
        RetakeCase{"syringe", "syringe: inject", LS::WaitTap, kSyringeAtBottle, LS::SecondPhase,
                   [](LiverTest& t) { return static_cast<eng::Node*>(t.liver->useToolOf(1)); }, nullptr,
                   [](LiverTest& t) { t.move(kInjectFinger); }, LS::SecondRuns},
        RetakeCase{"swab", "iodine: rub", LS::WaitTap, kSwabInBowl, LS::SecondPhase,
                   [](LiverTest& t) { return static_cast<eng::Node*>(t.liver->useToolOf(2)); }, nullptr,
                   [](LiverTest& t) { t.rubAt(kRubFinger, 97); }, LS::SecondRuns},
        RetakeCase{"new_skin", "new skin", LS::WaitNewSkin, kSkinOnTray, LS::NewSkinInHand,
                   [](LiverTest& t) { return t.node("newSkin"); }, nullptr,
                   [](LiverTest& t) { t.move(kWound); }, LS::NewSkinLaid},
        // The laser of the second pass is taken from its thumb, where it flies.
        RetakeCase{"laser_again", "laser again", LS::WaitLaserAgain, thumbAt(10), LS::LaserAgainInHand,
                   [](LiverTest& t) { return static_cast<eng::Node*>(t.liver->useToolOf(10)); },
                   [](LiverTest&) { return thumbAt(10); }, [](LiverTest& t) { t.rubAt(kLaserFinger, 41); },
                   LS::LaserAgainDone}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiverTest, TheLaserLoopEndsWithTheLaserLetGoUnderAPushedScene) {
  open();
  playUntil("laser");
  waitReady(10);
  down(thumbAt(10));
  move(kLaserFinger);
  expectHeldLoopEndsUnderAPushedScene("RW_9_laser_sound.mp3");
}

TEST_F(LiverTest, TheNeedleEndsTheLevelWithTheNextButtonAndTheRewardTogether) {
  open();
  playUntil("needle");
  waitReady(12);
  carry(thumbAt(12), {97.34f, 318.6f});
  stepSeconds(3.95);
  EXPECT_NE(hud->Next_Btn->getPosition(), Vec2(974, 610));
  EXPECT_EQ(hud->flyingRewardCoins(), 0);
  stepSeconds(0.1);
  EXPECT_EQ(hud->Next_Btn->getPosition(), Vec2(974, 610));
  // 1500 - 750 - 200 - 200, and 1000 for three hearts, stored even when the
  // player leaves at once.
  tap({974, 610});
  waitFor([&] { return runningLayerClass() == "Loading_Screen"; }, 2, "the loading screen");
  EXPECT_EQ(coins(), 1350);
}

// The needle is the hit that finishes the level, and the reward comes 4 s
// later: the countdown stops at the hit. Finished in the last seconds, no heart
// is lost; finished in the seconds after 0:00 (the time-out already took its
// heart and queued the restart), the level is not thrown back into and pays
// by the hearts left.
TEST_F(LiverTest, TheNeedleNearTheEndOfTheCountdownFinishesTheLevelForGood) {
  const struct {
    const char* name;
    bool afterTimeOut;
    int hearts;
    int coinsAfter;
  } cases[] = {{"two seconds left", false, 3, 1350}, {"two seconds after 0:00", true, 2, 1150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    resetStages();
    playUntil("needle");
    waitReady(12);
    if (c.afterTimeOut) {
      waitFor([&] { return store()->getIntegerForKey("TotalGameHeart") == 2; }, 360, "the time-out");
      stepSeconds(2);
    } else {
      waitFor([&] { return hud->Min_Count == 0 && hud->Sec_Count == 2; }, 360, "00:2");
    }
    carry(thumbAt(12), {97.34f, 318.6f});
    stepSeconds(8);
    EXPECT_EQ(layerOf<Liver_Surgery>(), liver);
    EXPECT_EQ(depth(), 1u);
    EXPECT_EQ(hud->Next_Btn->getPosition(), Vec2(974, 610));
    EXPECT_EQ(store()->getIntegerForKey("TotalGameHeart"), c.hearts);
    EXPECT_EQ(coins(), c.coinsAfter);
    EXPECT_FALSE(hud->Life_Blocker->isVisible());
  }
}

TEST_F(LiverTest, ARubMoveOverTwoSpotsCountsOnBoth) {
  open();
  playUntil("iodine: rub");
  down(kSwabInBowl);
  expectRubCountsOnBothSpots(kRubFinger, 2);
  up(kRubFinger);
}

}  // namespace
}  // namespace liver_test
