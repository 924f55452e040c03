// Level 4 played through the real input path: the first seconds, buying the
// cream and the plaster, a release off target in every kind of step, touches
// that must be ignored, the rubs and the tweezers' one part per move, and the
// faults the scene must not have (a piece taken while it flies home, a loop left
// playing, a reward lost to an early tap on next).
#include "skin_support.h"

#include <gmock/gmock.h>

#include <cmath>

#include "eng/sprite.h"

namespace skin_test {
namespace {

using SS = Skin_Surgery;

MATCHER_P(Near, to, "") { return std::abs(arg.x - to.x) <= 0.01f && std::abs(arg.y - to.y) <= 0.01f; }

// ---------------------------------------------------------------- the start
TEST_F(SkinTest, OnlyTheSwabIsLitAfterTheFirstPageHasCome) {
  open();
  EXPECT_EQ(touchState(), 1);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(code(n), 249) << "thumb " << n;
    EXPECT_EQ(skin->isLocked(n), n >= 5) << "tool " << n;
    auto* label = dynamic_cast<eng::Label*>(skin->thumbOf(n)->getChildren().back());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), n == 5 ? "80" : n == 6 ? "90" : " ") << "tool " << n;
  }
  // The thumbs are in place at 1.6 s, but touches are locked until 1.7 s.
  stepSeconds(1.62);
  EXPECT_THAT(skin->thumbOf(3)->getPosition(), Near(thumbAt(3)));
  down(thumbAt(1));
  EXPECT_EQ(code(1), 249);
  up(thumbAt(1));
  waitFor([&] { return code(1) == 255; }, 0.2, "thumb 1 lit");
  // Lit and free in the same frame.
  EXPECT_EQ(touchState(), 0);
  EXPECT_NEAR(now(), 1.7, 2.0 / 60);
  for (int n = 2; n <= 6; ++n) EXPECT_EQ(code(n), 249) << "thumb " << n;
  down(thumbAt(2));
  EXPECT_EQ(touchState(), 0) << "an unlit thumb was taken";
  up(thumbAt(2));
  down(thumbAt(1));
  EXPECT_EQ(code(1), 254);
}

// ---------------------------------------------------------------- purchases
using surgery_test::PurchaseCase;

class SkinPurchaseTest : public SkinTest, public ::testing::WithParamInterface<std::tuple<PurchaseCase, int>> {};

TEST_P(SkinPurchaseTest, ExactlyThePriceBuysOneCoinLessOffersTheVideo) {
  const auto [c, shortBy] = GetParam();
  open();
  playUntil(c.stage);
  waitReady(c.tool, 6);
  store()->setIntegerForKey("TotalGameCoin", c.price - shortBy);
  stepSeconds(0.2);
  tap(thumbAt(c.tool));
  EXPECT_EQ(code(c.tool), 255) << "a purchase does not pick the tool";
  // A second tap while the purchase runs buys nothing more.
  tap(thumbAt(c.tool));
  expectPurchaseSettles(c.tool, c.price, shortBy);
  if (shortBy == 0) {
    EXPECT_EQ(passvaluegobel, c.price / 10);
  }
  // Touches are free 2 s after the purchase; the next touch picks or buys again.
  EXPECT_EQ(touchState(), 0);
  down(thumbAt(c.tool));
  EXPECT_EQ(code(c.tool), shortBy == 0 ? 254 : 255);
}

INSTANTIATE_TEST_SUITE_P(
    PricedTools, SkinPurchaseTest,
    ::testing::Combine(::testing::Values(PurchaseCase{5, "cream: buy", 80}, PurchaseCase{6, "plaster: buy", 90}),
                       ::testing::Values(0, 1)),
    surgery_test::purchaseName);

// ---------------------------------------------------------------- releases off target
struct ReleaseCase {
  const char* name;
  const char* stage;  // played up to, not including
  // Takes the tool or the bandage and lets it go off target.
  std::function<void(SkinTest&)> drop;
  int stateAfter;
  int thumb;  // 0: no thumb is checked
  int codeAfter;
  // Tries the step again after the roll-back; it must reach its target.
  std::function<void(SkinTest&)> retry;
  int stateOnHit;
  int codeOnHit;  // of `thumb`
};

void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class SkinReleaseTest : public SkinTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(SkinReleaseTest, TheHeldThingGoesBackAndTheStepCanBeTriedAgain) {
  const ReleaseCase& c = GetParam();
  open();
  playUntil(c.stage);
  c.drop(*this);
  EXPECT_EQ(touchState(), c.stateAfter);
  if (c.thumb) {
    EXPECT_EQ(code(c.thumb), c.codeAfter);
    if (c.codeAfter == 255) {
      stepSeconds(0.55);
      EXPECT_FALSE(skin->useToolOf(c.thumb)->isVisible()) << "the tool did not go home";
    }
  }
  stepSeconds(0.7);
  c.retry(*this);
  EXPECT_EQ(touchState(), c.stateOnHit);
  if (c.thumb) {
    EXPECT_EQ(code(c.thumb), c.codeOnHit);
  }
}

// Takes tool n from its thumb, moves it off target and lets it go there.
void dropTool(SkinTest& t, int n) {
  t.waitReady(n, 6);
  t.carry(thumbAt(n), kOffTarget);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfStep, SkinReleaseTest,
    ::testing::Values(
        ReleaseCase{"swab_to_bottle", "swab: dip", [](SkinTest& t) { dropTool(t, 1); }, 1, 1, 255,
                    [](SkinTest& t) { t.carry(thumbAt(1), kDipFinger); }, SS::Hit, 253},
        // The rub goes on from where it stood, on spot 2 (mark 1 waits off its
        // spot): 40 + 57 moves complete it.
        ReleaseCase{"iodine_rub", "swab: rub",
                    [](SkinTest& t) {
                      t.down(kWetSwab);
                      t.rubAt(kIodineFinger, 40);
                      t.up(kOffTarget);
                    },
                    SS::WaitSwabTap, 1, 253,
                    [](SkinTest& t) {
                      t.down(thumbAt(1));
                      EXPECT_FLOAT_EQ(t.ring(), 40);
                      t.rubAt(kIodineSpot2Finger, 57);
                    },
                    SS::RubEnded, 252},
        ReleaseCase{"scissors", "scissors", [](SkinTest& t) { dropTool(t, 2); }, 1, 2, 255,
                    [](SkinTest& t) { t.carry(thumbAt(2), kBlister); }, SS::Hit, 253},
        ReleaseCase{"cleaning_rub", "cleaning",
                    [](SkinTest& t) {
                      t.waitReady(3, 4);
                      t.down(thumbAt(3));
                      t.rubAt(kCleanFinger, 50);
                      t.up(kOffTarget);
                    },
                    1, 3, 255,
                    [](SkinTest& t) {
                      t.down(thumbAt(3));
                      t.rubAt(kCleanFinger, 47);
                    },
                    SS::RubEnded, 253},
        ReleaseCase{"tweezers", "tweezers 2", [](SkinTest& t) { dropTool(t, 4); }, 1, 4, 255,
                    [](SkinTest& t) { t.carry(thumbAt(4), kPartFinger[1]); }, SS::Hit, 253},
        // The cream keeps its layer's opacity: 100 + 142 counts.
        ReleaseCase{"cream_rub", "cream",
                    [](SkinTest& t) {
                      t.waitReady(5);
                      t.down(thumbAt(5));
                      t.rubAt(kCreamFinger, 100);
                      t.up(kOffTarget);
                    },
                    1, 5, 255,
                    [](SkinTest& t) {
                      t.down(thumbAt(5));
                      t.rubAt(kCreamFinger, 142);
                    },
                    SS::Hit, 250},
        ReleaseCase{"bandage", "bandage",
                    [](SkinTest& t) {
                      t.waitState(SS::BandageWaits, 3);
                      t.carry(kBandageOnTray, kOffTarget);
                    },
                    SS::BandageWaits, 0, 0, [](SkinTest& t) { t.carry(kBandageOnTray, kBandageDrop); },
                    SS::BandageLanded, 0},
        ReleaseCase{"plaster", "plaster", [](SkinTest& t) { dropTool(t, 6); }, 1, 6, 255,
                    [](SkinTest& t) { t.carry(thumbAt(6), kPlasterFinger); }, 1, 253}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- touches ignored
TEST_F(SkinTest, TouchesActOnlyWhereTheStepWaitsForThem) {
  open();
  playStage("swab: dip");
  // The wet swab waits; the thumbs are not for taking and a release changes nothing.
  tap(thumbAt(2));
  EXPECT_EQ(touchState(), SS::WaitSwabTap);
  playedByHand("swab: rub");
  down(kWetSwab, 1);
  EXPECT_EQ(touchState(), SS::IodineRub);
  // Another finger's moves and release do not drag or drop the swab in hand.
  down({600, 500}, 2);
  move(kIodineFinger, 2);
  EXPECT_FLOAT_EQ(ring(), 0);
  EXPECT_THAT(skin->useToolOf(1)->getPosition(), Near(kWetSwab));
  up(kOffTarget, 2);
  EXPECT_EQ(touchState(), SS::IodineRub);
  rubAt(kIodineFinger, 97);
  EXPECT_EQ(touchState(), SS::RubEnded);
  // While the rub's end runs nothing is taken, and the release does nothing.
  up(kIodineFinger);
  EXPECT_EQ(touchState(), SS::RubEnded);
  stepSeconds(1.02);
  EXPECT_EQ(code(2), 255);
  tap(thumbAt(2));
  EXPECT_EQ(code(2), 255);

  playStage("scissors");
  EXPECT_EQ(touchState(), SS::Hit);
  // The cleaning swab is lit at 3 s, while the scissors' sequence still holds
  // touches until 3.1 s: a touch on it then is ignored.
  stepSeconds(3.02);
  EXPECT_EQ(code(3), 255);
  EXPECT_EQ(touchState(), SS::Hit);
  tap(thumbAt(3));
  EXPECT_EQ(code(3), 255);
  waitReady(3, 0.2);
}

// ---------------------------------------------------------------- the rubs
TEST_F(SkinTest, AnIodineMoveOverTwoSpotsCountsTwiceAndTheNumberSkipsNinetySevenToNinetyNine) {
  open();
  playUntil("swab: rub");
  down(kWetSwab);
  // The tip half-way between spots 1 and 3 covers both.
  move({367.9f, 191.45f});
  EXPECT_FLOAT_EQ(ring(), 2);
  EXPECT_EQ(opacityOf("iodineLayer"), 4);
  EXPECT_EQ(effect("rubbing_soap.mp3"), eng::EffectState::PLAYING);
  rubAt(kIodineFinger, 94);
  EXPECT_FLOAT_EQ(ring(), 96);
  EXPECT_EQ(percentText(), "95");
  move(kIodineFinger);
  EXPECT_EQ(percentText(), "100");
  EXPECT_EQ(touchState(), SS::RubEnded);
  EXPECT_EQ(opacityOf("iodineLayer"), 255);
  EXPECT_EQ(effect("rubbing_soap.mp3"), eng::EffectState::NONE);
  // The scissors are lit at 1 s and touches are free at 1.1 s, not before.
  stepSeconds(1.07);
  EXPECT_EQ(code(2), 255);
  EXPECT_NE(touchState(), 0);
  waitState(0, 0.05);
  stepSeconds(2);
  EXPECT_EQ(touchState(), 0);
}

TEST_F(SkinTest, TheCreamCountsOnlyOnItsLayerAndEndsOnTheCountThatBringsItTo242) {
  open();
  playUntil("cream");
  waitReady(5);
  down(thumbAt(5));
  EXPECT_EQ(effect("rubbing_soap.mp3"), eng::EffectState::PAUSED) << "the loop is heard only while rubbing";
  rubAt(kOffTarget, 20);
  EXPECT_EQ(opacityOf("creamLayer"), 0);
  rubAt(kCreamFinger, 241);
  EXPECT_EQ(opacityOf("creamLayer"), 241);
  EXPECT_EQ(effect("rubbing_soap.mp3"), eng::EffectState::PLAYING);
  EXPECT_EQ(touchState(), 1);
  move(kCreamFinger);
  EXPECT_EQ(opacityOf("creamLayer"), 255);
  EXPECT_EQ(code(5), surgery::ThumbRest);
  EXPECT_EQ(touchState(), SS::Hit);
  EXPECT_EQ(effect("rubbing_soap.mp3"), eng::EffectState::NONE);
  waitState(SS::BandageWaits, 2.2);
  EXPECT_THAT(node("bandage")->getPosition(), Near(kBandageOnTray));
}

// ---------------------------------------------------------------- the tweezers
TEST_F(SkinTest, TheTweezersTakeOnePartAMoveAndAreDoneAfterTheThird) {
  open();
  playUntil("tweezers 1");
  waitReady(4, 6);
  // The tip over parts 2 and 3 at once takes part 2 alone.
  down(thumbAt(4));
  move({354.67f, 403.38f});
  EXPECT_EQ(skin->takenBurntParts(), 1);
  EXPECT_EQ(code(4), 253);
  up({354.67f, 403.38f});
  EXPECT_EQ(touchState(), SS::Hit);
  stepSeconds(2.05);
  EXPECT_FALSE(node("burntPart2")->isVisible());
  EXPECT_TRUE(node("trayPart2")->isVisible());
  EXPECT_TRUE(node("burntPart3")->isVisible());
  waitReady(4, 1.2);
  // Burnt part 2's place is out of play: a move there takes nothing.
  down(thumbAt(4));
  move(kPartFinger[1]);
  EXPECT_EQ(skin->takenBurntParts(), 1);
  EXPECT_EQ(code(4), 254);
  move(kPartFinger[0]);
  EXPECT_EQ(skin->takenBurntParts(), 2);
  up(kPartFinger[0]);
  waitReady(4, 3.2);
  carry(thumbAt(4), kPartFinger[2]);
  EXPECT_EQ(skin->takenBurntParts(), 5);
  EXPECT_EQ(code(4), surgery::ThumbStage3);
  // The tray goes down after 3 s; the tweezers are never ready again, and the
  // cream is lit at 4 s.
  for (int i = 0; i < 4 * 60 + 3; ++i) {
    EXPECT_NE(code(4), 255);
    step();
  }
  EXPECT_EQ(code(5), 255);
  EXPECT_LT(node("burnTray")->getPositionY(), -400);
  waitReady(5, 0.2);
  down(thumbAt(4));
  EXPECT_EQ(touchState(), 0);
  up(thumbAt(4));
}

// ---------------------------------------------------------------- taken again in flight
// A piece released off target may be tapped again at once, while it flies home;
// its flight stops there and the piece stays in the hand, the swab's rub going
// on from where it stood, mark 1 waiting off its spot at (282, 218).
TEST_F(SkinTest, TheSwabAndTheBandageAreTakenAgainWhileTheyFlyHome) {
  open();
  playedByHand("swab: rub");
  down(kWetSwab);
  rubAt(kIodineFinger, 10);
  up(kOffTarget);
  EXPECT_EQ(node("targetMark1")->getPosition(), Vec2(282, 218));
  stepSeconds(0.25);
  const Vec2 swabInFlight = skin->useToolOf(1)->getPosition();
  down(swabInFlight);
  EXPECT_EQ(touchState(), SS::IodineRub);
  stepSeconds(1);
  EXPECT_TRUE(skin->useToolOf(1)->isVisible());
  EXPECT_NE(node("thumbGlow")->getPosition(), thumbAt(1)) << "the glow stays off while the swab is in hand";
  // Spot 1 no longer counts; spot 2 does, and the rub finishes there.
  move(kIodineFinger);
  EXPECT_FLOAT_EQ(ring(), 10);
  move(kIodineSpot2Finger);
  EXPECT_FLOAT_EQ(ring(), 11);
  rubAt(kIodineSpot2Finger, 86);
  up(kIodineSpot2Finger);
  EXPECT_EQ(touchState(), SS::RubEnded);

  playUntil("bandage");
  waitState(SS::BandageWaits, 3);
  carry(kBandageOnTray, kOffTarget);
  stepSeconds(0.25);
  const Vec2 bandageInFlight = node("bandage")->getPosition();
  down(bandageInFlight);
  EXPECT_EQ(touchState(), SS::BandageInHand);
  stepSeconds(0.5);
  EXPECT_EQ(node("bandage")->getPosition(), bandageInFlight);
  move(kBandageDrop);
  up(kBandageDrop);
  EXPECT_EQ(touchState(), SS::BandageLanded);
  // Once laid it is not lifted again.
  waitReady(6, 1.2);
  down(node("bandage")->getPosition());
  EXPECT_EQ(touchState(), 0);
  up(node("bandage")->getPosition());
}

TEST_F(SkinTest, TheCleaningLoopEndsWithTheToolLetGoUnderAPushedScene) {
  open();
  playUntil("cleaning");
  waitReady(3, 4);
  down(thumbAt(3));
  rubAt(kCleanFinger, 3);
  expectHeldLoopEndsUnderAPushedScene("rubbing_soap.mp3");
}

TEST_F(SkinTest, ThePlasterEndsTheLevelWithTheNextButtonAndTheRewardTogether) {
  open();
  playUntil("plaster");
  waitReady(6);
  EXPECT_NE(hud->Next_Btn->getPosition(), Vec2(974, 610));
  carry(thumbAt(6), kPlasterFinger);
  EXPECT_EQ(hud->Next_Btn->getPosition(), Vec2(974, 610));
  EXPECT_EQ(hud->flyingRewardCoins(), 5);
  stepSeconds(2.05);
  EXPECT_EQ(touchState(), SS::LevelOver);
  EXPECT_TRUE(node("plaster")->isVisible());
  // 1500 - 80 - 90, and 1000 for three hearts, once, stored even when the
  // player leaves at once.
  tap({974, 610});
  waitFor([&] { return runningLayerClass() == "Loading_Screen"; }, 2, "the loading screen");
  EXPECT_EQ(coins(), 2330);
  stepSeconds(3);
  EXPECT_EQ(coins(), 2330);
}

}  // namespace
}  // namespace skin_test
