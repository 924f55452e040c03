// Buying the kidney scene's one locked tool, the syringe at 320: exactly the
// price buys it (also while its page is still sliding in, before it is lit),
// one coin less opens the HUD's video pop-up and charges nothing; either way
// touches are busy for 2 s and nothing a touch does then picks or buys.
#include "kidney_support.h"

namespace kidney_test {
namespace {

std::string priceText(const eng::Node* thumb) {
  const eng::Node* label = thumb->getChildByName("priceLabel1");
  return label ? static_cast<const eng::Label*>(label)->getString() : "";
}

TEST_F(KidneyTest, ExactlyThePriceBuysTheSyringeEvenBeforeItIsLit) {
  open(320);
  EXPECT_EQ(stepNo(), KidneyView::StepIdle);
  EXPECT_EQ(priceText(kidney->thumbOf(1)), "320");
  for (int n = 2; n <= 9; ++n) EXPECT_FALSE(kidney->isLocked(n)) << n;
  // The page is in at 1 s; thumb 1 is lit only at 1.7 s.
  stepSeconds(1.1);
  ASSERT_EQ(code(1), 250);
  tap(thumbAt(1));
  EXPECT_FALSE(kidney->isLocked(1));
  EXPECT_FALSE(TimerManage);
  EXPECT_FALSE(kidney->thumbOf(1)->getChildByName("priceLabel1")->isVisible());
  // Busy: lit at 1.7 s, the thumb still takes no touch until 2 s after the buy.
  stepSeconds(0.8);
  EXPECT_EQ(code(1), 255);
  down(thumbAt(1));
  EXPECT_EQ(code(1), 255);
  up(thumbAt(1));
  stepSeconds(1.2);
  EXPECT_EQ(lock(), 0);
  EXPECT_EQ(coins(), 0);
  EXPECT_EQ(hud->Coin_Label->getString(), "0");
  down(thumbAt(1));
  EXPECT_EQ(code(1), 254);
  EXPECT_EQ(coins(), 0);
}

TEST_F(KidneyTest, OneCoinShortOffersTheVideoAndChargesNothing) {
  open(319);
  waitReady(1);
  tap(thumbAt(1));
  EXPECT_TRUE(TimerManage);
  EXPECT_TRUE(kidney->isLocked(1));
  stepSeconds(0.6);
  EXPECT_EQ(hud->Video_Popup->getScale(), 1.f);
  EXPECT_EQ(hud->Video_Popup->getPosition(), Vec2(0, 0));
  // Nothing is taken while the purchase holds touches.
  tap(hud->Close_Btn);
  EXPECT_FALSE(TimerManage);
  tap(thumbAt(1));
  EXPECT_EQ(code(1), 255);
  EXPECT_FALSE(TimerManage);
  stepSeconds(1.5);
  EXPECT_EQ(lock(), 0);
  EXPECT_EQ(coins(), 319);
  EXPECT_EQ(priceText(kidney->thumbOf(1)), "320");
  // Still locked: the next touch offers the video again rather than picking.
  tap(thumbAt(1));
  EXPECT_TRUE(TimerManage);
  EXPECT_EQ(code(1), 255);
  EXPECT_EQ(coins(), 319);
}

}  // namespace
}  // namespace kidney_test
