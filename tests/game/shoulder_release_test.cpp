// Letting go off target, for each kind of step of the shoulder scene: a tool only
// picked flies back to its thumb with its step unchanged; a tool or part taken
// up in the middle of its work goes back to where it was taken and the step
// returns to the one that takes it. Either way the step can be made again.
#include "shoulder_support.h"

namespace shoulder_test {
namespace {

struct ReleaseCase {
  const char* name;
  // The stage whose first move is let go off target.
  const char* stage;
  // The step to wait for before taking the tool or part, and where it is taken.
  int waitStepNo;
  int waitThumb;
  Vec2 takeAt;
  double pause;
  // The step and touch lock once the let-go tool is home again.
  int stepAfter;
  const char* toolNode;
  Vec2 homeAt;
};

const ReleaseCase kCases[] = {
    {"syringe_picked", "syringe: fill", -1, 1, {935, 404}, 0.4, 50, "useTool1", {935, 404}},
    {"syringe_loaded", "syringe: inject", 0, 0, kFilledSyringe, 0, 0, "useTool1", {935, 404}},
    {"swab_rubbing", "swab: rub", 3, 0, kWetSwab, 0, 3, "useTool2", {935, 244}},
    {"marker_picked", "marker", -1, 3, {935, 84}, 0, 5, "useTool3", {935, 84}},
    {"tweezer_picked", "tweezer: cracked bone", -1, 6, {935, 84}, 0.4, 9, "useTool6", {935, 84}},
    {"tweezer_new_bone", "tweezer: new bone", 10, 0, {935, 84}, 0.4, 10, "useTool6", {935, 84}},
    {"plate", "plates", 14, 0, kTrayPlate[1], 0, 14, "plate1", kTrayPlate[1]},
    {"screw", "screws", 17, 0, kTrayScrew[1], 0, 17, "dragScrew1", kTrayScrew[1]},
    {"screwdriver", "screwdriver", 19, 0, {935, 404}, 0, 19, "useTool7", {935, 404}},
    {"needle_picked", "needle", -1, 8, {935, 244}, 0, 25, "useTool8", {935, 244}},
};

class ShoulderRelease : public ShoulderTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ShoulderRelease, GoesHomeAndTheStepCanBeMadeAgain) {
  const ReleaseCase& c = GetParam();
  open();
  playUntil(c.stage);
  if (c.waitThumb > 0) {
    waitReady(c.waitThumb);
  } else {
    waitStep(c.waitStepNo);
  }
  ASSERT_FALSE(HasFailure());
  down(c.takeAt);
  stepSeconds(c.pause);
  move(kOffTarget);
  up(kOffTarget);
  EXPECT_NE(lock(), 0);
  stepSeconds(0.7);
  EXPECT_EQ(lock(), 0);
  EXPECT_EQ(stepNo(), c.stepAfter);
  eng::Node* tool = node(c.toolNode);
  EXPECT_NEAR(tool->getPositionX(), c.homeAt.x, 1);
  EXPECT_NEAR(tool->getPositionY(), c.homeAt.y, 1);
  EXPECT_FALSE(tool->isVisible());
  if (c.waitThumb > 0) {
    EXPECT_EQ(code(c.waitThumb), 255);
  }

  // The same step once more, as a player makes it, and the level plays on.
  playStage(c.stage);
  playUntil("");
  waitFor([&] { return coins() == 1000; }, 5, "the reward");
  EXPECT_TRUE(hud->Next_Btn->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Steps, ShoulderRelease, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shoulder_test
