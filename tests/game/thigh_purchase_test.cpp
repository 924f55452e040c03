// Buying the thigh scene's two locked tools with the stored coins: exactly the
// price shown on the thumb buys the tool, one coin less opens the HUD's video
// pop-up and charges nothing.
#include "thigh_support.h"
#include "tool_come_support.h"

namespace thigh_test {
namespace {

struct PurchaseCase {
  int tool;
  int price;  // what its thumb shows
  const char* stage;
  int spentBefore;  // coins spent on tools before it
  int stepNo;       // the step at which it is bought
};

const PurchaseCase kCases[] = {
    {1, 500, "syringe: buy", 0, 0},
    {6, 200, "screwdriver: buy", 500, 23},
};

class ThighPurchase : public ThighTest, public ::testing::WithParamInterface<PurchaseCase> {
 protected:
  // Plays up to the purchase and waits for the thumb to be lit there.
  void reach(int coins) {
    const PurchaseCase& c = GetParam();
    open(coins);
    playUntil(c.stage);
    waitFor([&] { return code(c.tool) == 255 && lock() == 0 && stepNo() == c.stepNo; }, 10, "thumb lit");
  }
};

using tool_come_test::label;

TEST_P(ThighPurchase, ExactlyThePriceBuysTheTool) {
  const PurchaseCase& c = GetParam();
  reach(c.spentBefore + c.price);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(label(thigh->thumbOf(c.tool)), std::to_string(c.price));
  ASSERT_TRUE(thigh->isLocked(c.tool));

  tap(thumbAt(c.tool));
  EXPECT_FALSE(thigh->isLocked(c.tool));
  EXPECT_FALSE(TimerManage);
  EXPECT_EQ(stepNo(), c.stepNo);
  // Touches stay locked for the whole purchase, and the tap took no tool.
  down(thumbAt(c.tool));
  up(thumbAt(c.tool));
  EXPECT_EQ(code(c.tool), 255);
  stepSeconds(1.9);
  EXPECT_EQ(coins(), 0);
  EXPECT_NE(lock(), 0);
  stepSeconds(0.15);
  EXPECT_EQ(lock(), 0);
  EXPECT_EQ(hud->Coin_Label->getString(), "0");

  down(thumbAt(c.tool));
  EXPECT_EQ(code(c.tool), 254);
  EXPECT_EQ(stepNo(), c.stepNo + 1);
  EXPECT_EQ(coins(), 0);
}

TEST_P(ThighPurchase, OneCoinShortOffersTheVideoAndChargesNothing) {
  const PurchaseCase& c = GetParam();
  reach(c.spentBefore + c.price - 1);
  ASSERT_FALSE(HasFailure());

  tap(thumbAt(c.tool));
  EXPECT_TRUE(TimerManage);
  EXPECT_TRUE(thigh->isLocked(c.tool));
  stepSeconds(2.1);
  EXPECT_EQ(hud->Video_Popup->getScale(), 1.f);
  EXPECT_EQ(hud->Video_Popup->getPosition(), eng::Vec2(0, 0));
  EXPECT_EQ(coins(), c.price - 1);
  EXPECT_EQ(lock(), 0);
  EXPECT_EQ(stepNo(), c.stepNo);
  EXPECT_TRUE(thigh->isLocked(c.tool));
}

INSTANTIATE_TEST_SUITE_P(LockedTools, ThighPurchase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "tool" + std::to_string(info.param.tool); });

}  // namespace
}  // namespace thigh_test
