// Buying the shoulder scene's two locked tools (750 each): exactly the price shown
// on the thumb buys it, one coin less opens the HUD's video pop-up and charges
// nothing; either way nothing answers touches for 2 s, and the buying tap does
// not take the tool.
#include "shoulder_support.h"
#include "tool_come_support.h"

#include "eng/label.h"

namespace shoulder_test {
namespace {

struct PurchaseCase {
  int tool;
  const char* stage;
  int spentBefore;
};

const PurchaseCase kCases[] = {
    {1, "syringe: buy", 0},
    {9, "closing tool: buy", 750},
};

class ShoulderPurchase : public ShoulderTest, public ::testing::WithParamInterface<PurchaseCase> {};

using tool_come_test::label;

TEST_P(ShoulderPurchase, ExactlyThePriceBuysTheTool) {
  const PurchaseCase& c = GetParam();
  open(c.spentBefore + 750);
  playUntil(c.stage);
  waitReady(c.tool);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(label(view->thumbOf(c.tool)), "750");
  EXPECT_EQ(view->priceOf(c.tool), 750);
  ASSERT_TRUE(view->isLocked(c.tool));

  tap(thumbAt(c.tool));
  EXPECT_FALSE(view->isLocked(c.tool));
  EXPECT_FALSE(TimerManage);
  EXPECT_EQ(code(c.tool), 255);
  stepSeconds(1.9);
  EXPECT_NE(lock(), 0);
  // A touch while the purchase runs takes nothing.
  down(thumbAt(c.tool));
  up(thumbAt(c.tool));
  EXPECT_EQ(code(c.tool), 255);
  stepSeconds(0.2);
  EXPECT_EQ(lock(), 0);
  EXPECT_EQ(coins(), 0);

  down(thumbAt(c.tool));
  EXPECT_EQ(code(c.tool), 254);
}

TEST_P(ShoulderPurchase, OneCoinLessOpensTheVideoOffer) {
  const PurchaseCase& c = GetParam();
  open(c.spentBefore + 749);
  playUntil(c.stage);
  waitReady(c.tool);
  ASSERT_FALSE(HasFailure());

  tap(thumbAt(c.tool));
  EXPECT_TRUE(view->isLocked(c.tool));
  EXPECT_TRUE(TimerManage);
  stepSeconds(0.6);
  EXPECT_EQ(hud->Video_Popup->getPosition(), Vec2(0, 0));
  EXPECT_FLOAT_EQ(hud->Video_Popup->getScale(), 1.f);
  stepSeconds(1.5);
  EXPECT_EQ(lock(), 0);
  EXPECT_EQ(coins(), 749);
  // Still locked and not taken: the thumb waits ready for a purchase.
  EXPECT_TRUE(view->isLocked(c.tool));
  EXPECT_EQ(code(c.tool), 255);
}

INSTANTIATE_TEST_SUITE_P(LockedTools, ShoulderPurchase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "tool" + std::to_string(info.param.tool); });

}  // namespace
}  // namespace shoulder_test
