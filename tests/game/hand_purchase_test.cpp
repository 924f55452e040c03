// Buying the hand scene's two locked tools with the stored coins: exactly the
// price shown on the thumb buys the tool, one coin less opens the HUD's video
// pop-up and charges nothing; the syringe can be bought while its page still
// slides in, the bandage only once its stage has come.
#include "hand_support.h"
#include "tool_come_support.h"

namespace hand_test {
namespace {

struct PurchaseCase {
  int tool;
  // The price its thumb shows.
  int price;
  // The stage at which it is bought, and the coins spent on tools before it.
  const char* stage;
  int spentBefore;
  // Touches are busy this long after the tap that buys it.
  double busyFor;
};

const PurchaseCase kCases[] = {
    {1, 500, "syringe: buy", 0, 2.0},
    {9, 90, "bandage: buy", 500, 0.5},
};

class HandPurchase : public HandTest, public ::testing::WithParamInterface<PurchaseCase> {};

using tool_come_test::label;

TEST_P(HandPurchase, ExactlyThePriceBuysTheTool) {
  const PurchaseCase& c = GetParam();
  open(c.spentBefore + c.price);
  playUntil(c.stage);
  waitReady(c.tool);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(label(hand->thumbOf(c.tool)), std::to_string(c.price));
  ASSERT_TRUE(hand->isLocked(c.tool));

  tap(thumbAt(c.tool));
  EXPECT_FALSE(hand->isLocked(c.tool));
  EXPECT_FALSE(TimerManage);
  // The tap that buys the tool does not take it.
  EXPECT_EQ(code(c.tool), 255);
  stepSeconds(c.busyFor - 0.1);
  EXPECT_NE(lock(), 0);
  stepSeconds(0.15);
  EXPECT_EQ(lock(), 0);
  stepSeconds(1.7 - c.busyFor);
  EXPECT_EQ(coins(), 0);
  EXPECT_EQ(hud->Coin_Label->getString(), "0");

  down(thumbAt(c.tool));
  EXPECT_EQ(code(c.tool), 254);
  EXPECT_EQ(coins(), 0);
}

TEST_P(HandPurchase, OneCoinShortOffersTheVideoAndChargesNothing) {
  const PurchaseCase& c = GetParam();
  open(c.spentBefore + c.price - 1);
  playUntil(c.stage);
  waitReady(c.tool);
  ASSERT_FALSE(HasFailure());

  tap(thumbAt(c.tool));
  EXPECT_TRUE(TimerManage);
  EXPECT_TRUE(hand->isLocked(c.tool));
  stepSeconds(2.1);
  EXPECT_EQ(hud->Video_Popup->getScale(), 1.f);
  EXPECT_EQ(hud->Video_Popup->getPosition(), eng::Vec2(0, 0));
  EXPECT_EQ(coins(), c.price - 1);
  EXPECT_EQ(lock(), 0);
  // The locked tool is not taken either.
  down(thumbAt(c.tool));
  EXPECT_NE(code(c.tool), 254);
  EXPECT_TRUE(hand->isLocked(c.tool));
}

INSTANTIATE_TEST_SUITE_P(LockedTools, HandPurchase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "tool" + std::to_string(info.param.tool); });

TEST_F(HandTest, SyringeIsBoughtWhileItsPageSlidesIn) {
  open();
  stepSeconds(0.5);
  const eng::Vec2 sliding = hand->thumbOf(1)->getPosition();
  ASSERT_NE(sliding, thumbAt(1));
  tap(sliding);
  EXPECT_FALSE(hand->isLocked(1));
  stepSeconds(1.8);
  EXPECT_EQ(coins(), 1000);
  EXPECT_EQ(code(1), 255);
}

TEST_F(HandTest, BandageCannotBeBoughtBeforeItsStage) {
  open();
  playUntil("plate");
  waitReady(7);
  // The bandage's thumb comes in last.
  stepSeconds(0.5);
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(hand->thumbOf(9)->getPosition(), thumbAt(9));
  tap(thumbAt(9));
  EXPECT_TRUE(hand->isLocked(9));
  EXPECT_FALSE(TimerManage);
  EXPECT_EQ(lock(), 0);
  stepSeconds(2);
  EXPECT_EQ(coins(), 1000);
}

}  // namespace
}  // namespace hand_test
