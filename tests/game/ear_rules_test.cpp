// The ear surgery's risky rules: buying its two locked tools with exactly the
// price and one coin less, tools released off target going home and being taken
// again, touches ignored before a tool's page has come, while a purchase or a
// clamp tap runs or while another finger holds a tool, the rub's and the laser's
// counts, a dirt piece left in the tweezer, and the looped sounds falling silent
// when the scene is left.

#include "ear_support.h"
#include "eng/audio.h"
#include "eng/label.h"

namespace ear_test {
namespace {

struct PurchaseCase {
  int tool;
  int price;
  // The stage at which it is bought, and the coins spent on tools before it.
  const char* stage;
  int spentBefore;
};

const PurchaseCase kPurchases[] = {
    {1, 320, "injection: buy", 0},
    {10, 80, "cream: buy", 320},
};

class EarPurchase : public EarTest, public ::testing::WithParamInterface<PurchaseCase> {};

using tool_state_test::label;

TEST_P(EarPurchase, ExactlyThePriceBuysTheTool) {
  const PurchaseCase& c = GetParam();
  open(c.spentBefore + c.price);
  playUntil(c.stage);
  waitState(c.tool, 1);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(label(ear->thumbOf(c.tool)), std::to_string(c.price));
  ASSERT_TRUE(ear->isLocked(c.tool));

  tap(thumbAt(c.tool));
  EXPECT_FALSE(ear->isLocked(c.tool));
  EXPECT_FALSE(TimerManage);
  // The buying tap takes nothing into the hand; for a second the thumb takes
  // nothing, and no drag or release acts on the tool meanwhile.
  EXPECT_EQ(st(c.tool), 1);
  EXPECT_TRUE(ear->isBuying(c.tool));
  down(thumbAt(c.tool));
  move(kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(st(c.tool), 1);
  EXPECT_FALSE(ear->useToolOf(c.tool)->isVisible());
  stepSeconds(2);
  EXPECT_EQ(coins(), 0);
  EXPECT_EQ(hud->Coin_Label->getString(), "0");
  EXPECT_FALSE(ear->isBuying(c.tool));
  down(thumbAt(c.tool));
  EXPECT_EQ(st(c.tool), 2);
  EXPECT_TRUE(ear->useToolOf(c.tool)->isVisible());
}

TEST_P(EarPurchase, OneCoinShortOffersTheVideoAndChargesNothing) {
  const PurchaseCase& c = GetParam();
  open(c.spentBefore + c.price - 1);
  playUntil(c.stage);
  waitState(c.tool, 1);
  ASSERT_FALSE(HasFailure());

  tap(thumbAt(c.tool));
  EXPECT_TRUE(TimerManage);
  stepSeconds(2.1);
  EXPECT_EQ(hud->Video_Popup->getScale(), 1.f);
  EXPECT_EQ(hud->Video_Popup->getPosition(), eng::Vec2(0, 0));
  EXPECT_EQ(coins(), c.price - 1);
  EXPECT_TRUE(ear->isLocked(c.tool));
  // Still locked: the thumb buys again instead of giving the tool.
  down(thumbAt(c.tool));
  EXPECT_EQ(st(c.tool), 1);
  EXPECT_FALSE(ear->useToolOf(c.tool)->isVisible());
}

INSTANTIATE_TEST_SUITE_P(LockedTools, EarPurchase, ::testing::ValuesIn(kPurchases),
                         [](const auto& info) { return "tool" + std::to_string(info.param.tool); });

// ---------------------------------------------------------------- releases
struct ReleaseCase {
  const char* stage;
  int tool;
  int ready;
  // Where the finger takes it, and where it is taken again after the flight.
  Vec2 take, retake;
  int inHand, inFlight;
};

const ReleaseCase kReleases[] = {
    {"injection: bottle", 1, 1, thumbAt(1), thumbAt(1), 2, 3},
    // Filled, it comes back filled: taken again from the tray in its filled state.
    {"injection: give", 1, 6, kSyringeOnBottle, thumbAt(1), 7, 8},
    {"swab: dip", 2, 1, thumbAt(2), thumbAt(2), 2, 3},
    // Mid-rub, the swab lies at its slot and is tapped there to go on.
    {"swab: rub", 2, 4, kSwabDipped, thumbAt(2), 5, 6},
    {"marker", 3, 1, thumbAt(3), thumbAt(3), 2, 3},
    {"blade", 4, 1, thumbAt(4), thumbAt(4), 2, 3},
    {"clamp: set", 5, 1, thumbAt(5), thumbAt(5), 2, 6},
    {"drill", 6, 1, thumbAt(6), thumbAt(6), 2, 3},
    {"camera: set", 7, 1, thumbAt(7), thumbAt(7), 2, 3},
    {"tweezer", 8, 1, thumbAt(8), thumbAt(8), 2, 6},
    {"laser", 9, 1, thumbAt(9), thumbAt(9), 2, 3},
    {"cream", 10, 1, thumbAt(10), thumbAt(10), 2, 3},
    {"glue", 11, 1, thumbAt(11), thumbAt(11), 2, 3},
    // Dropped off the tray, the clamp slides back onto the wound.
    {"clamp: to the tray", T::kClampRemoval, 3, kClamp, kClamp, 4, 5},
    {"needle", 12, 1, thumbAt(12), thumbAt(12), 2, 6},
};

class EarRelease : public EarTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(EarRelease, OffTargetTheToolGoesHomeAndIsTakenAgain) {
  const ReleaseCase& c = GetParam();
  open();
  playUntil(c.stage);
  waitState(c.tool, c.ready);
  stepSeconds(0.4);
  ASSERT_FALSE(HasFailure());

  down(c.take);
  EXPECT_EQ(st(c.tool), c.inHand);
  move(kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(st(c.tool), c.inFlight);
  // Nothing takes it while it flies.
  tap(c.retake);
  EXPECT_EQ(st(c.tool), c.inFlight);
  stepSeconds(0.6);
  EXPECT_EQ(st(c.tool), c.ready);
  down(c.retake);
  EXPECT_EQ(st(c.tool), c.inHand);
}

INSTANTIATE_TEST_SUITE_P(Steps, EarRelease, ::testing::ValuesIn(kReleases), tool_state_test::StageName());

// ---------------------------------------------------------------- the level and its locks
TEST_F(EarTest, TheWholeLevelPaysTheRewardAndShowsNext) {
  open();
  playUntil("");
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(st(12), 4);
  stepSeconds(5);
  EXPECT_EQ(coins(), 1500 - 320 - 80 + 5 * 200);
  EXPECT_EQ(hud->Next_Btn->getPosition(), eng::Vec2(974, 610));
}

TEST_F(EarTest, AToolIsTakenOnlyOnceItsPageHasCome) {
  open();
  stepSeconds(0.9);
  down(thumbAt(2));
  up(thumbAt(2));
  EXPECT_EQ(st(1), 0);
  EXPECT_EQ(st(2), 0);
  EXPECT_FALSE(ear->useToolOf(2)->isVisible());
  stepSeconds(0.2);
  EXPECT_EQ(st(1), 1);
}

TEST_F(EarTest, OnlyTheFingerThatTookTheToolMovesOrDropsIt) {
  open();
  playUntil("marker");
  waitState(3, 1);
  down(thumbAt(3), 1);
  down(kOffTarget, 2);
  move(kMarkerStart, 2);
  EXPECT_EQ(st(3), 2);
  up(kMarkerStart, 2);
  EXPECT_EQ(st(3), 2);
  move(kMarkerStart, 1);
  EXPECT_EQ(st(3), 3);
}

TEST_F(EarTest, AClampTapIsIgnoredWhileThePartsMove) {
  open();
  playUntil("clamp: open");
  waitState(5, 3);
  tap(kClamp);
  EXPECT_EQ(st(5), 4);
  stepSeconds(0.5);
  tap(kClamp);
  stepSeconds(0.6);
  EXPECT_EQ(st(5), 3);
  EXPECT_EQ(ear->getSubStep(), 1);
}

// ---------------------------------------------------------------- counts
TEST_F(EarTest, TheRubEndsOnThe248thCountedMoveAndAReleaseKeepsIt) {
  open();
  playUntil("swab: rub");
  waitState(2, 4);
  down(kSwabDipped);
  rubAt(kRub, 100);
  up(kRub);
  EXPECT_EQ(ear->getRubPercent(), 40);
  waitState(2, 4, 1);
  // Off the iodine nothing counts.
  down(thumbAt(2));
  rubAt(kOffTarget, 10);
  rubAt(kRub, 147);
  EXPECT_EQ(ear->getRubPercent(), 99);
  EXPECT_EQ(st(2), 5);
  rubAt(kRub, 1);
  EXPECT_EQ(ear->getRubPercent(), 100);
  EXPECT_EQ(st(2), 6);
  EXPECT_EQ(ear->getChildByName("iodineLayer")->getOpacity(), 248);
}

TEST_F(EarTest, AnInjuryTakesTwentyBurnsAndCountsOnce) {
  open();
  playUntil("laser");
  waitState(9, 1);
  down(thumbAt(9));
  EXPECT_FALSE(ear->toolLoopSound().playing());
  rubAt(kLaser[0], 19);
  EXPECT_EQ(ear->getSubStep(), 0);
  EXPECT_TRUE(ear->toolLoopSound().playing());
  rubAt(kLaser[0], 1);
  EXPECT_EQ(ear->getSubStep(), 1);
  rubAt(kLaser[0], 40);
  EXPECT_EQ(ear->getSubStep(), 1);
  EXPECT_EQ(st(9), 2);
  rubAt(kLaser[1], 20);
  EXPECT_EQ(st(9), 3);
}

TEST_F(EarTest, APieceLeftInTheTweezerIsCarriedOnByTheNextFinger) {
  open();
  playUntil("tweezer");
  waitState(8, 1);
  down(thumbAt(8), 1);
  move(kDirt[0], 1);
  EXPECT_EQ(st(8), 3);
  up(kOffTarget, 1);
  EXPECT_EQ(st(8), 3);
  down(kOffTarget, 2);
  move(kDirtTray, 2);
  EXPECT_EQ(st(8), 4);
  EXPECT_EQ(ear->getSubStep(), 1);
  up(kDirtTray, 2);
  waitState(8, 1, 1);
  // The delivered piece is never gripped again.
  down(thumbAt(8));
  move(kDirtTray);
  EXPECT_EQ(st(8), 2);
}

TEST_F(EarTest, TheDrillLoopStopsWhenTheSceneIsLeft) {
  open();
  playUntil("drill");
  waitState(6, 1);
  down(thumbAt(6));
  rubAt(kDrill, 3);
  const unsigned id = ear->toolLoopSound().id();
  auto* audio = eng::AudioEngine::getInstance();
  ASSERT_EQ(audio->getEffectState(id), eng::EffectState::PLAYING);
  director()->replaceScene(eng::Scene::create());
  step(2);
  EXPECT_EQ(audio->getEffectState(id), eng::EffectState::STOPPED);
}

}  // namespace
}  // namespace ear_test
