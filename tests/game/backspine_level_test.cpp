// The back spine surgery played through, the purchases of its three locked
// tools, and the rules of its steps a player can break: tools and parts let go
// off target, touches while the scene is busy, a second finger, and moves that
// could take two targets at once.
#include "backspine_support.h"

#include "eng/label.h"

namespace backspine_test {
namespace {

// ---------------------------------------------------------------- whole level
TEST_F(BackSpineTest, ExactlyEnoughCoinsPlayTheLevelToTheReward) {
  // kAllTools is 750 + 100 + 750 = 1600, so each purchase succeeds and the balance stands at 0
  // when the reward is paid.
  open(kAllTools);
  playUntil("");
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(spine->getStepNo(), 13);
  EXPECT_EQ(code(10), 250);
  stepSeconds(0.6);
  EXPECT_TRUE(hud->Next_Btn->isVisible());
  stepSeconds(3);
  // Nothing was left after the tools; the three hearts pay 5 x 200.
  EXPECT_EQ(coins(), 1000);
  for (int k = 1; k <= 11; ++k) EXPECT_TRUE(node("stitch" + std::to_string(k))->isVisible()) << k;
  // The scene takes no further touches.
  EXPECT_EQ(spine->getTouchLock(), 1);
  tap(kKnob[3]);
  tap(thumbAt(10));
  EXPECT_EQ(spine->getStepNo(), 13);
  EXPECT_EQ(coins(), 1000);
}

// ---------------------------------------------------------------- purchases
struct PurchaseCase {
  // One locked tool. spentBefore is what the purchases ahead of its stage take, so a test that
  // wants an exact balance at the thumb opens with it added: for tool 10, 850 + 750 = 1600.
  int tool;
  int price;
  const char* stage;
  int spentBefore;
};

const PurchaseCase kPurchases[] = {
    {1, 750, "syringe: buy", 0},
    {7, 100, "wire tray: buy", 750},
    {10, 750, "closing tool: buy", 850},
};

class BackSpinePurchase : public BackSpineTest, public ::testing::WithParamInterface<PurchaseCase> {
 protected:
  // Stops with the purchase itself still to be made, the thumb lit and touches free, so the test's
  // own tap is the one that tries to buy.
  void reachThumb(int coinsHeld) {
    open(coinsHeld);
    skipStage(GetParam().stage);
    waitReady(GetParam().tool, 12);
    waitFree();
  }
};

// A missing child and a child that is no label both give a null cast, so the caller's comparison
// fails on an empty text instead of the test crashing.
std::string priceShown(const eng::Node* thumb, int n) {
  auto* label = dynamic_cast<eng::Label*>(thumb->getChildByName("priceLabel" + std::to_string(n)));
  return label ? label->getString() : "";
}

TEST_P(BackSpinePurchase, ExactlyThePriceBuysAndALaterTouchPicks) {
  const PurchaseCase& c = GetParam();
  reachThumb(c.spentBefore + c.price);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(priceShown(spine->thumbOf(c.tool), c.tool), std::to_string(c.price));
  tap(thumbAt(c.tool));
  // The lock opens at the tap itself, while the purchase still runs, so an open lock alone does
  // not mean that the tool can be picked.
  EXPECT_FALSE(spine->isLocked(c.tool));
  EXPECT_FALSE(TimerManage);
  // The purchase does not pick, and a touch while it runs takes nothing.
  EXPECT_EQ(code(c.tool), 255);
  down(thumbAt(c.tool));
  EXPECT_EQ(code(c.tool), 255);
  up(thumbAt(c.tool));
  stepSeconds(2.1);
  EXPECT_EQ(coins(), 0);
  down(thumbAt(c.tool));
  // The wire tray is tapped, not carried, and goes straight to 250; the syringe and the closing
  // tool are taken in hand, which is 254.
  EXPECT_EQ(code(c.tool), c.tool == 7 ? 250 : 254);
}

TEST_P(BackSpinePurchase, OneCoinShortOpensTheVideoPopup) {
  const PurchaseCase& c = GetParam();
  // For tool 7 this opens with 849 coins; the syringe takes 750 and leaves 99, one below the price
  // of 100.
  reachThumb(c.spentBefore + c.price - 1);
  ASSERT_FALSE(HasFailure());
  tap(thumbAt(c.tool));
  EXPECT_TRUE(TimerManage);
  EXPECT_TRUE(spine->isLocked(c.tool));
  stepSeconds(0.6);
  EXPECT_EQ(hud->Video_Popup->getScale(), 1.f);
  stepSeconds(1.5);
  EXPECT_EQ(coins(), c.price - 1);
  EXPECT_EQ(code(c.tool), 255);
  EXPECT_TRUE(spine->thumbOf(c.tool)->getChildByName("priceLabel" + std::to_string(c.tool))->isVisible());
}

INSTANTIATE_TEST_SUITE_P(LockedTools, BackSpinePurchase, ::testing::ValuesIn(kPurchases),
                         [](const auto& info) { return "tool" + std::to_string(info.param.tool); });

// ---------------------------------------------------------------- releases
TEST_F(BackSpineTest, SyringeLetGoBeforeFillingFliesHomeAndDropsTheBottle) {
  open();
  playUntil("syringe: fill");
  waitFree();
  pickAndDrag(1, kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(code(1), 255);
  // The bottle is back below the screen at the release itself; only the syringe needs time to fly
  // home.
  EXPECT_EQ(node("injectionBottle")->getPosition(), Vec2(274, -400));
  stepSeconds(0.6);
  EXPECT_EQ(node("useTool1")->getPosition(), thumbAt(1));
  EXPECT_FALSE(node("useTool1")->isVisible());
  EXPECT_EQ(spine->getTouchLock(), 0);
  // Tried again, the step goes as before.
  pickAndDrag(1, kOverBottle);
  EXPECT_EQ(code(1), 253);
  EXPECT_EQ(spine->getStepNo(), 0);
}

TEST_F(BackSpineTest, InjectionLetGoOffTargetIsTakenUpAgainFromTheThumb) {
  open();
  playUntil("syringe: inject");
  down(kFilledSyringe);
  EXPECT_EQ(spine->getStepNo(), 1);
  move(kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(spine->getStepNo(), 0);
  stepSeconds(0.6);
  // After the miss the syringe is back at its thumb, not where it lay filled, so the second try
  // starts there.
  down(thumbAt(1));
  EXPECT_EQ(spine->getStepNo(), 1);
  move(kInjection);
  EXPECT_EQ(spine->getStepNo(), 2);
  EXPECT_TRUE(node("injectionSite")->isVisible());
}

TEST_F(BackSpineTest, RubInterruptedKeepsItsProgressAndCompletesOnThe245thContact) {
  open();
  playUntil("swab: rub");
  down(kWetSwab);
  // The finger sweeps x from 794 down to 745 and starts over; each of these moves counts as one
  // contact.
  for (int i = 0; i < 100; ++i) move(kWetSwab + Vec2(float(-(i % 50)), 0));
  EXPECT_EQ(spine->getPercentValue(), 40);
  EXPECT_TRUE(spine->loopOf(2).playing());
  up(kWetSwab);
  // Letting go drops the step from 4 to 3, but the contacts already made are kept.
  EXPECT_EQ(spine->getStepNo(), 3);
  EXPECT_FALSE(spine->loopOf(2).playing());
  EXPECT_EQ(node("progressPanel")->getPosition(), Vec2(0, -500));
  EXPECT_EQ(opacityOf("iodineLayer"), 100);
  stepSeconds(0.6);
  down(thumbAt(2));
  EXPECT_EQ(spine->getStepNo(), 4);
  // The 100 contacts before the release and these 144 make 244, one short of the end; the single
  // move after the checks is the 245th.
  for (int i = 0; i < 144; ++i) move(kWetSwab + Vec2(float(-(i % 50)), 0));
  EXPECT_EQ(spine->getStepNo(), 4);
  EXPECT_EQ(spine->getPercentValue(), 98);
  move(kWetSwab);
  EXPECT_EQ(spine->getStepNo(), 5);
  EXPECT_EQ(opacityOf("iodineLayer"), 0);
}

TEST_F(BackSpineTest, DrillLetGoMidTurnStaysAndTheNextFingerMovesItOn) {
  open();
  playUntil("drill");
  waitReady(6);
  waitFree();
  down(thumbAt(6));
  move(drillOn(1));
  EXPECT_EQ(code(6), 250);
  up(drillOn(1));
  // The release does not cut short a turn under way: the thumb stays at 250 and touches stay
  // locked until the drill is done.
  EXPECT_EQ(code(6), 250);
  EXPECT_EQ(spine->getTouchLock(), 1);
  stepSeconds(1.1);
  EXPECT_EQ(code(6), 254);
  // The drill now waits over the patient with no finger on it, and a touch with another id takes
  // it on from there.
  down(drillOn(2), 2);
  move(drillOn(2), 2);
  EXPECT_EQ(spine->getPlaceCount(), 2);
  stepSeconds(1.1);
  up(kOffTarget, 2);
  // Put back now; drilled holes stay drilled.
  EXPECT_EQ(code(6), 255);
  stepSeconds(0.6);
  down(thumbAt(6));
  move(drillOn(1));
  EXPECT_EQ(spine->getPlaceCount(), 2);
  EXPECT_EQ(code(6), 254);
}

TEST_F(BackSpineTest, OneDrillMoveBoresOneHoleWhereItsTipMeetsTwo) {
  open();
  playUntil("drill");
  waitReady(6);
  waitFree();
  down(thumbAt(6));
  // Half way between holes 1 and 2 the tip's box meets both.
  move((drillOn(1) + drillOn(2)) * 0.5f);
  // The tip stands at (515, 521), 39 to the side of either hole, and only the first of the two is
  // bored.
  EXPECT_EQ(spine->getPlaceCount(), 1);
  EXPECT_GT(opacityOf("holeMark1"), 0);
  EXPECT_EQ(opacityOf("holeMark2"), 0);
}

TEST_F(BackSpineTest, PartsLetGoOffTheirPlaceGoBackToTheTray) {
  open();
  playUntil("anchors");
  waitFree(4);
  carry(kAnchor[1], kHole[1]);
  EXPECT_EQ(spine->getPlaceCount(), 1);
  waitFree();
  // A hole that already holds an anchor takes no other.
  carry(kAnchor[2], kHole[1]);
  EXPECT_EQ(spine->getPlaceCount(), 1);
  EXPECT_EQ(opacityOf("trayAnchor2"), 255);
  stepSeconds(0.6);
  EXPECT_EQ(node("trayAnchor2")->getPosition(), kAnchor[2]);
  EXPECT_EQ(spine->getTouchLock(), 0);
  // The placed anchor is not picked again.
  down(kHole[1]);
  // 253 marks an anchor that sits in its hole; 255 is one still free in the tray, and 250 one that
  // a screw has gone into.
  EXPECT_EQ(opacityOf("trayAnchor1"), 253);
  up(kHole[1]);

  // The first anchor is already placed by hand, so the stage is taken out of the run and the other
  // seven are carried here; replayed whole, it would reach for an anchor that has left the tray.
  skipStage("anchors");
  for (int a = 2; a <= 8; ++a) {
    waitFree();
    carry(kAnchor[a], kHole[a]);
  }
  playUntil("wires");
  waitFree();
  // Each wire fits only its own place.
  carry(kWire[1], kWirePlace[2]);
  EXPECT_FALSE(node("placedWire2")->isVisible());
  EXPECT_EQ(opacityOf("trayWire1"), 255);
  stepSeconds(0.6);
  EXPECT_EQ(node("trayWire1")->getPosition(), kWire[1]);
  EXPECT_EQ(node("trayWire1")->getRotation(), 0.f);

  playUntil("screws");
  skipStage("screws");
  waitFree(5);
  carry(kScrew[1], kOffTarget);
  EXPECT_EQ(opacityOf("trayScrew1"), 255);
  stepSeconds(0.6);
  EXPECT_EQ(node("trayScrew1")->getPosition(), kScrew[1]);
  carry(kScrew[1], kHole[1]);
  EXPECT_EQ(opacityOf("trayScrew1"), 253);
  EXPECT_EQ(opacityOf("trayAnchor1"), 250);
}

// ---------------------------------------------------------------- locks and fingers
TEST_F(BackSpineTest, TouchesWhileBusyTakeNothing) {
  // Touches are free again 2.1 s after the fill; before that a tap on the
  // filled syringe does not take it up.
  open();
  playUntil("syringe: fill");
  waitFree();
  pickAndDrag(1, kOverBottle);
  up(kOverBottle);
  stepSeconds(1);
  down(kFilledSyringe);
  EXPECT_EQ(spine->getStepNo(), 0);
  up(kFilledSyringe);
  // 1 s and 1.2 s make 2.2 s since the release, just past the 2.1 s for which touches are shut.
  stepSeconds(1.2);
  down(kFilledSyringe);
  EXPECT_EQ(spine->getStepNo(), 1);
}

TEST_F(BackSpineTest, ASecondFingerDoesNotDragTheToolInHand) {
  open();
  playUntil("marker");
  waitReady(3);
  waitFree();
  down(thumbAt(3), 1);
  down(kLine, 2);
  // The line is the marker's target, so if any finger could steer the tool, this move would finish
  // the step.
  move(kLine, 2);
  EXPECT_EQ(code(3), 254);
  up(kLine, 2);
  EXPECT_EQ(code(3), 254);
  move(kLine, 1);
  EXPECT_EQ(code(3), 250);
}

TEST_F(BackSpineTest, DriverTakesTheLowerScrewsOnlyAfterTheUpperFour) {
  open();
  playUntil("driver");
  waitReady(8);
  waitFree();
  down(thumbAt(8));
  // Screw 5 is the first of the lower four; reached too early, it leaves the driver in hand and
  // nothing counted.
  move(driverOn(5));
  EXPECT_EQ(code(8), 254);
  EXPECT_EQ(spine->getPlaceCount(), 0);
  for (int s = 1; s <= 4; ++s) {
    if (s > 1) waitFor([this] { return code(8) == 254; }, 2.2, "driver back in hand");
    move(driverOn(s));
  }
  EXPECT_EQ(opacityOf("fixedScrew5"), 255);
  waitFor([this] { return code(8) == 254; }, 2.2, "driver back in hand");
  move(driverOn(5));
  EXPECT_EQ(spine->getPlaceCount(), 5);
}

TEST_F(BackSpineTest, LeavingTheSceneSilencesTheToolLoop) {
  open();
  playUntil("drill");
  waitReady(6);
  waitFree();
  down(thumbAt(6));
  move(drillOn(1));
  ASSERT_TRUE(spine->loopOf(6).playing());
  eng::Node* layer = spine;
  layer->onExit();
  EXPECT_FALSE(spine->loopOf(6).playing());
  // Pairs the onExit called by hand above, so that the layer is entered again before the scene is
  // taken down.
  layer->onEnter();
}

}  // namespace
}  // namespace backspine_test
