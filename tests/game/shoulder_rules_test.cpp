// The shoulder scene's own rules where they are risky: the level played through
// from the start, touches ignored while a step runs, the tool in hand following
// only its own finger, a laid plate not taken again, and one screw or one drive
// per move.
#include "shoulder_support.h"

namespace shoulder_test {
namespace {

class ShoulderRules : public ShoulderTest {};

TEST_F(ShoulderRules, TheLevelPlaysToTheReward) {
  open();
  playUntil("");
  waitFor([&] { return coins() == 1000; }, 5, "the reward");
  EXPECT_TRUE(hud->Next_Btn->isVisible());
  EXPECT_EQ(stepNo(), 25);
  // Later touches are ignored: the next button leads on.
  down(thumbAt(9));
  up(thumbAt(9));
  EXPECT_EQ(code(9), 250);
  EXPECT_NE(lock(), 0);
}

TEST_F(ShoulderRules, TouchesWhileAStepRunsTakeNothing) {
  open();
  playStage("syringe: fill");
  // The syringe is filling (touches locked 2.1 s): thumb 2 and the syringe's own
  // tap are ignored, though thumb 2 would be ready soon.
  EXPECT_EQ(lock(), 2);
  down(kFilledSyringe);
  up(kFilledSyringe);
  EXPECT_EQ(stepNo(), 0);
  waitFree(3);
  down(kFilledSyringe);
  EXPECT_EQ(stepNo(), 1);
}

TEST_F(ShoulderRules, TheToolInHandFollowsOnlyItsFinger) {
  open();
  playUntil("syringe: fill");
  waitReady(1);
  down(thumbAt(1), 1);
  stepSeconds(0.4);
  // A second finger on the bottle neither moves the syringe nor fills it.
  down(kBottle, 2);
  move(kBottle, 2);
  up(kBottle, 2);
  EXPECT_EQ(code(1), 254);
  EXPECT_NE(view->useToolOf(1)->getPosition(), kBottle);
  move(kBottle, 1);
  EXPECT_EQ(code(1), 253);
  up(kBottle, 1);
}

TEST_F(ShoulderRules, ALaidPlateIsNotTakenAgain) {
  open();
  playUntil("plates");
  waitStep(14);
  bring(kTrayPlate[1], kOnBone, 0);
  EXPECT_EQ(opacityOf("plate1"), 253);
  waitStep(14);
  // Its tray place is empty now: a tap there takes nothing.
  down(kTrayPlate[1]);
  EXPECT_EQ(stepNo(), 14);
  EXPECT_EQ(lock(), 0);
  up(kTrayPlate[1]);
  EXPECT_NEAR(node("plate1")->getPositionX(), 397, 0.01);
}

TEST_F(ShoulderRules, OneScrewTakesOneHoleAndOneMoveDrivesOneScrew) {
  open();
  playUntil("screws");
  waitStep(17);
  // A screw dropped where holes 1 and 2 both reach sets only the first.
  const Vec2 between = (kHole[1] + kHole[2]) * 0.5f;
  bring(kTrayScrew[1], between, 0);
  EXPECT_EQ(opacityOf("holeMark1"), 250);
  EXPECT_EQ(opacityOf("holeMark2"), 255);
  EXPECT_EQ(view->getPlacedCount(), 1);
  for (int k = 2; k <= 4; ++k) {
    waitStep(17, 3);
    bring(kTrayScrew[k], kHole[k], 0);
  }
  waitStep(19, 3);
  down(thumbAt(7));
  move((driveAt(1) + driveAt(2)) * 0.5f);
  int driven = 0;
  for (int i = 1; i <= 4; ++i) driven += opacityOf("holeMark" + std::to_string(i)) == 245;
  EXPECT_EQ(driven, 1);
  EXPECT_EQ(view->getPlacedCount(), 1);
  // A driven hole never counts twice.
  stepSeconds(2.1);
  move(driveAt(1));
  EXPECT_EQ(view->getPlacedCount(), 1);
  up(driveAt(1));
}

}  // namespace
}  // namespace shoulder_test
