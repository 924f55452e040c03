// Buying the knee scene's two locked tools with the stored coins: exactly the
// price shown on the thumb buys the tool, one coin less opens the HUD's video
// pop-up and charges nothing; either way the thumb is busy for a second and
// takes no touch then.
#include "knee_support.h"
#include "tool_come_support.h"

namespace knee_test {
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
    {6, 150, "drill: buy", 0},
    {7, 250, "cement: buy", 150},
};

class KneePurchase : public KneeTest, public ::testing::WithParamInterface<PurchaseCase> {
 protected:
  // Plays up to the purchase and waits until the thumb stands lit on the rail.
  void reachThumb(int coinsHeld) {
    const PurchaseCase& c = GetParam();
    open(coinsHeld);
    playUntil(c.stage);
    waitReady(c.tool, 12);
    stepSeconds(1.2);
  }
  int subStep() const { return GetParam().tool == 6 ? knee->getDrillStep() : knee->getCementStep(); }
};

using tool_come_test::label;

TEST_P(KneePurchase, ExactlyThePriceBuysTheTool) {
  const PurchaseCase& c = GetParam();
  reachThumb(c.spentBefore + c.price);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(label(knee->thumbOf(c.tool)), std::to_string(c.price));
  ASSERT_TRUE(knee->isLocked(c.tool));

  tap(thumbAt(c.tool));
  EXPECT_FALSE(knee->isLocked(c.tool));
  EXPECT_FALSE(TimerManage);
  // Busy for a second: a touch then neither picks nor buys.
  EXPECT_EQ(code(c.tool), 254);
  down(thumbAt(c.tool));
  EXPECT_EQ(subStep(), 0);
  up(thumbAt(c.tool));
  stepSeconds(1);
  EXPECT_EQ(code(c.tool), 255);
  stepSeconds(1);
  EXPECT_EQ(coins(), 0);
  EXPECT_EQ(hud->Coin_Label->getString(), "0");

  down(thumbAt(c.tool));
  EXPECT_EQ(code(c.tool), 254);
  EXPECT_EQ(subStep(), 1);
  EXPECT_EQ(coins(), 0);
}

TEST_P(KneePurchase, OneCoinShortOffersTheVideoAndChargesNothing) {
  const PurchaseCase& c = GetParam();
  reachThumb(c.spentBefore + c.price - 1);
  ASSERT_FALSE(HasFailure());

  tap(thumbAt(c.tool));
  EXPECT_TRUE(TimerManage);
  EXPECT_TRUE(knee->isLocked(c.tool));
  stepSeconds(0.6);
  EXPECT_EQ(hud->Video_Popup->getScale(), 1.f);
  EXPECT_EQ(hud->Video_Popup->getPosition(), eng::Vec2(0, 0));
  stepSeconds(0.5);
  EXPECT_EQ(code(c.tool), 255);
  EXPECT_EQ(coins(), c.price - 1);
  EXPECT_TRUE(knee->isLocked(c.tool));
  EXPECT_TRUE(knee->thumbOf(c.tool)->getChildByName("priceLabel" + std::to_string(c.tool))->isVisible());

  // The pop-up shut, the next touch on the lit thumb offers the video again,
  // and still takes nothing.
  tap(hud->Close_Btn);
  EXPECT_FALSE(TimerManage);
  stepSeconds(0.4);
  tap(thumbAt(c.tool));
  EXPECT_TRUE(TimerManage);
  EXPECT_EQ(subStep(), 0);
  stepSeconds(2.1);
  EXPECT_EQ(coins(), c.price - 1);
}

INSTANTIATE_TEST_SUITE_P(LockedTools, KneePurchase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "tool" + std::to_string(info.param.tool); });

}  // namespace
}  // namespace knee_test
