// The lungs surgery's risky rules: buying its three locked tools with exactly
// the price and one coin less, tools released off target going home and being
// taken again, touches ignored while a tap runs or while another finger holds a
// tool, a purchase that leaves the tool's turn alone, the twenty hits a burnt
// spot takes, and the looped sounds falling silent when the scene is left.
#include "eng/audio.h"
#include "eng/label.h"
#include "lungs_support.h"

namespace lungs_test {
namespace {

struct PurchaseCase {
  int tool;
  T::Tool state;
  int price;
  // The stage at which it is bought, and the coins spent on tools before it.
  const char* stage;
  int spentBefore;
};

const PurchaseCase kPurchases[] = {
    {1, T::Injection, 500, "injection: buy", 0},
    {7, T::Bovie, 100, "bovie: buy", 500},
    {8, T::Cream, 80, "cream: buy", 600},
};

class LungsPurchase : public LungsTest, public ::testing::WithParamInterface<PurchaseCase> {};

using tool_state_test::label;

TEST_P(LungsPurchase, ExactlyThePriceBuysTheTool) {
  const PurchaseCase& c = GetParam();
  open(c.spentBefore + c.price);
  playUntil(c.stage);
  waitState(c.state, 1);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(label(lungs->thumbOf(c.tool)), std::to_string(c.price));
  ASSERT_TRUE(lungs->isLocked(c.tool));

  tap(iconAt(c.tool));
  EXPECT_FALSE(lungs->isLocked(c.tool));
  EXPECT_FALSE(TimerManage);
  // The buying tap takes nothing into the hand, and the tool waits out the purchase.
  EXPECT_EQ(st(c.state), 1);
  EXPECT_FALSE(lungs->useToolOf(c.tool)->isVisible());
  tap(iconAt(c.tool));
  EXPECT_EQ(st(c.state), 1);
  stepSeconds(2);
  EXPECT_EQ(coins(), 0);
  EXPECT_FALSE(lungs->isBuying(c.tool));
  down(iconAt(c.tool));
  EXPECT_EQ(st(c.state), 2);
  EXPECT_TRUE(lungs->useToolOf(c.tool)->isVisible());
}

TEST_P(LungsPurchase, OneCoinShortOffersTheVideoAndChargesNothing) {
  const PurchaseCase& c = GetParam();
  open(c.spentBefore + c.price - 1);
  playUntil(c.stage);
  waitState(c.state, 1);
  ASSERT_FALSE(HasFailure());

  tap(iconAt(c.tool));
  EXPECT_TRUE(TimerManage);
  stepSeconds(2.1);
  EXPECT_EQ(hud->Video_Popup->getScale(), 1.f);
  EXPECT_EQ(hud->Video_Popup->getPosition(), eng::Vec2(0, 0));
  EXPECT_EQ(coins(), c.price - 1);
  EXPECT_TRUE(lungs->isLocked(c.tool));
  EXPECT_EQ(st(c.state), 1);
}

INSTANTIATE_TEST_SUITE_P(LockedTools, LungsPurchase, ::testing::ValuesIn(kPurchases),
                         [](const auto& info) { return "tool" + std::to_string(info.param.tool); });

// ---------------------------------------------------------------- releases
struct ReleaseCase {
  const char* stage;
  T::Tool state;
  int ready;
  // Where the finger takes it, and where it is taken again after the flight.
  Vec2 take, retake;
  int inHand, inFlight;
};

const ReleaseCase kReleases[] = {
    {"injection: bottle", T::Injection, 1, iconAt(1), iconAt(1), 2, 3},
    {"injection: give", T::Injection, 6, kSyringeOnBottle, iconAt(1), 7, 8},
    {"iodine: dip", T::Iodine, 1, iconAt(2), iconAt(2), 2, 3},
    {"iodine: rub", T::Iodine, 4, kSwabDipped, iconAt(2), 5, 6},
    {"marker", T::Marker, 1, iconAt(3), iconAt(3), 2, 3},
    {"clamp: place", T::Clamp, 1, kTrayClamp, kTrayClamp, 2, 3},
    {"laser", T::Laser, 1, iconAt(6), iconAt(6), 2, 3},
    // Released, the clamp goes back to where it was first set, its jaws wider.
    {"clamp: lift", T::ClampRemove, 1, kClampJaw, {581, 328}, 2, 3},
    {"needle", T::Needle, 1, iconAt(10), iconAt(10), 2, 6},
};

class LungsRelease : public LungsTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(LungsRelease, OffTargetTheToolGoesHomeAndIsTakenAgain) {
  const ReleaseCase& c = GetParam();
  open();
  playUntil(c.stage);
  waitState(c.state, c.ready);
  stepSeconds(0.4);
  ASSERT_FALSE(HasFailure());

  down(c.take);
  EXPECT_EQ(st(c.state), c.inHand);
  move(kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(st(c.state), c.inFlight);
  // Nothing takes it while it flies.
  tap(c.retake);
  EXPECT_EQ(st(c.state), c.inFlight);
  stepSeconds(0.6);
  EXPECT_EQ(st(c.state), c.ready);
  down(c.retake);
  EXPECT_EQ(st(c.state), c.inHand);
}

INSTANTIATE_TEST_SUITE_P(Steps, LungsRelease, ::testing::ValuesIn(kReleases), tool_state_test::StageName());

TEST_F(LungsTest, TheWholeLevelPaysTheRewardAndShowsNext) {
  open();
  playUntil("");
  ASSERT_FALSE(HasFailure());
  // The level end comes 2.5 s after the stitching tap; the last coin lands 2.45 s later.
  stepSeconds(5.2);
  EXPECT_EQ(coins(), 1500 - 500 - 100 - 80 + 1000);
  EXPECT_EQ(hud->Next_Btn->getPosition(), eng::Vec2(974, 610));
}

// ---------------------------------------------------------------- busy and fingers
TEST_F(LungsTest, AClampTapIsIgnoredWhileTheLastOneTurns) {
  open();
  playUntil("clamp: open");
  waitState(T::ClampOpen, 1);
  tap(kHandle);
  EXPECT_EQ(st(T::ClampOpen), 2);
  stepSeconds(0.5);
  tap(kHandle);
  stepSeconds(0.6);
  EXPECT_EQ(lungs->getStepCount(), 1);
  EXPECT_EQ(st(T::ClampOpen), 1);
}

TEST_F(LungsTest, OnlyTheFingerThatTookTheToolMovesOrDropsIt) {
  open();
  playUntil("marker");
  waitState(T::Marker, 1);
  down(iconAt(3), 1);
  down(kOffTarget, 2);
  move(kMarkerStart, 2);
  EXPECT_EQ(st(T::Marker), 2);
  up(kMarkerStart, 2);
  EXPECT_EQ(st(T::Marker), 2);
  move(kMarkerStart, 1);
  EXPECT_EQ(st(T::Marker), 3);
}

TEST_F(LungsTest, AToolBoughtEarlyStillWaitsForItsTurn) {
  open();
  playUntil("bovie: buy");
  waitState(T::Bovie, 1);
  buy(7);
  buy(8);
  EXPECT_FALSE(lungs->isLocked(8));
  stepSeconds(1);
  EXPECT_EQ(st(T::Cream), 0);
  down(iconAt(8));
  EXPECT_EQ(st(T::Cream), 0);
  EXPECT_FALSE(lungs->useToolOf(8)->isVisible());
}

// ---------------------------------------------------------------- spots and loops
TEST_F(LungsTest, ABurntSpotTakesTwentyHitsAndCountsOnce) {
  open();
  playUntil("laser");
  waitState(T::Laser, 1);
  down(iconAt(6));
  rubAt(kSpots[0] + kLaserTip, 19);
  EXPECT_EQ(lungs->getStepCount(), 0);
  EXPECT_TRUE(lungs->toolLoopSound().playing());
  rubAt(kSpots[0] + kLaserTip, 1);
  EXPECT_EQ(lungs->getStepCount(), 1);
  rubAt(kSpots[0] + kLaserTip, 40);
  EXPECT_EQ(lungs->getStepCount(), 1);
}

// Two spots under the probe: one move counts on both, as two moves would.
struct TwoSpotCase {
  const char* stage;
  T::Tool tool;
  int icon;
  const char* spot;  // spot 2 of this kind is laid over spot 1
  Vec2 finger;       // the probe on spot 1
  int moves;         // moves that finish a spot
};

const TwoSpotCase kTwoSpotCases[] = {
    {"laser", T::Laser, 6, "pusSpot", kSpots[0] + kLaserTip, 20},
    {"bovie", T::Bovie, 7, "bloodSpot", kSpots[0] + kBovieTip, 20},
    {"cream", T::Cream, 8, "boilSpot", kSpots[0] + kCreamTip, 1},
    {"uv light", T::UvLight, 9, "creamDab", kSpots[0] - Vec2(0, 20), 1},
};

class LungsTwoSpots : public LungsTest, public ::testing::WithParamInterface<TwoSpotCase> {};

TEST_P(LungsTwoSpots, OneMoveCountsOnEverySpotItCovers) {
  const TwoSpotCase& c = GetParam();
  open();
  playUntil(c.stage);
  waitState(c.tool, 1);
  ASSERT_FALSE(HasFailure());
  const std::string spot = c.spot;
  node(spot + "2")->setPosition(node(spot + "1")->getPosition());
  if (spot == "boilSpot") node("creamDab2")->setPosition(node("creamDab1")->getPosition());
  down(iconAt(c.icon));
  rubAt(c.finger, c.moves);
  EXPECT_EQ(lungs->getStepCount(), 2);
  up(c.finger);
}

INSTANTIATE_TEST_SUITE_P(Spots, LungsTwoSpots, ::testing::ValuesIn(kTwoSpotCases), tool_state_test::StageName());

TEST_F(LungsTest, TheLaserLoopStopsWhenTheSceneIsLeft) {
  open();
  playUntil("laser");
  waitState(T::Laser, 1);
  down(iconAt(6));
  rubAt(kSpots[0] + kLaserTip, 3);
  const unsigned id = lungs->toolLoopSound().id();
  auto* audio = eng::AudioEngine::getInstance();
  ASSERT_EQ(audio->getEffectState(id), eng::EffectState::PLAYING);
  director()->replaceScene(eng::Scene::create());
  step(2);
  EXPECT_EQ(audio->getEffectState(id), eng::EffectState::STOPPED);
}

}  // namespace
}  // namespace lungs_test
