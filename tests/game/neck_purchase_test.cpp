// Buying the neck scene's three locked tools with the stored coins: exactly the
// price shown on the thumb buys the tool, one coin less opens the HUD's video
// pop-up and charges nothing.
#include "neck_support.h"
#include "tool_come_support.h"

namespace neck_test {
namespace {

struct PurchaseCase {
  int tool;
  // The price its thumb shows.
  int price;
  // The stage at which it is bought, and the coins spent on tools before it.
  const char* stage;
  int spentBefore;
};

const PurchaseCase kCases[] = {
    {1, 100, "magnet: buy", 0},
    {2, 500, "sample: buy", 100},
    {6, 70, "gel: buy", 600},
};

class NeckPurchase : public NeckTest, public ::testing::WithParamInterface<PurchaseCase> {};

using tool_come_test::label;

TEST_P(NeckPurchase, ExactlyThePriceBuysTheTool) {
  const PurchaseCase& c = GetParam();
  open(c.spentBefore + c.price);
  playUntil(c.stage);
  waitReady(c.tool);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(label(neck->thumbOf(c.tool)), std::to_string(c.price));
  ASSERT_TRUE(neck->isLocked(c.tool));

  tap(thumbAt(c.tool));
  EXPECT_FALSE(neck->isLocked(c.tool));
  EXPECT_FALSE(TimerManage);
  // The thumb is not taken by the tap that buys it.
  EXPECT_EQ(code(c.tool), 255);
  stepSeconds(1.9);
  EXPECT_EQ(coins(), 0);
  EXPECT_NE(lock(), 0);
  stepSeconds(0.15);
  EXPECT_EQ(lock(), 0);
  EXPECT_EQ(hud->Coin_Label->getString(), "0");

  down(thumbAt(c.tool));
  EXPECT_EQ(code(c.tool), 254);
  EXPECT_EQ(coins(), 0);
}

TEST_P(NeckPurchase, OneCoinShortOffersTheVideoAndChargesNothing) {
  const PurchaseCase& c = GetParam();
  open(c.spentBefore + c.price - 1);
  playUntil(c.stage);
  waitReady(c.tool);
  ASSERT_FALSE(HasFailure());

  tap(thumbAt(c.tool));
  EXPECT_TRUE(TimerManage);
  EXPECT_TRUE(neck->isLocked(c.tool));
  stepSeconds(2.1);
  EXPECT_EQ(hud->Video_Popup->getScale(), 1.f);
  EXPECT_EQ(hud->Video_Popup->getPosition(), eng::Vec2(0, 0));
  EXPECT_EQ(coins(), c.price - 1);
  EXPECT_EQ(lock(), 0);
  EXPECT_EQ(code(c.tool), 255);
  EXPECT_TRUE(neck->isLocked(c.tool));
}

INSTANTIATE_TEST_SUITE_P(LockedTools, NeckPurchase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "tool" + std::to_string(info.param.tool); });

}  // namespace
}  // namespace neck_test
