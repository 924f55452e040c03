// Letting go of what is in the hand off its target, for each kind of step of the
// thigh scene: a tool picked from its thumb, a tool taken again by a tap (the
// filled syringe, the dipped swab), the plate and a screw from the dish. The item
// flies back, the step goes back to the pick or tap that began it, touches are
// free 0.6 s later, and the step can then be played again.
#include "thigh_support.h"

namespace thigh_test {
namespace {

struct ReleaseCase {
  const char* stage;  // the stage that the release interrupts, played again after
  int held;           // stepNo while the item is in the hand
  int back;           // stepNo after the release
  Vec2 takeAt;        // where the finger takes the item
  const char* item;   // the node that flies back
  Vec2 home;          // where it is 0.55 s after the release
  bool staysShown;    // a screw stays on the dish
};

// The filled syringe and the wet swab fly to the thumb and are then parked.
constexpr Vec2 kParked{2000, 2000};

const ReleaseCase kCases[] = {
    {"syringe: into the bottle", 1, 0, thumbAt(1), "useTool1", thumbAt(1), false},
    {"syringe: to the site", 4, 3, kSyringeAside, "syringeOnThigh", kParked, false},
    {"swab: into the bottle", 7, 6, thumbAt(2), "useTool2", thumbAt(2), false},
    {"swab: rub", 9, 8, kSwab, "applyScissor", kParked, false},
    {"marker", 11, 10, thumbAt(3), "useTool3", thumbAt(3), false},
    {"scalpel", 13, 12, thumbAt(4), "useTool4", thumbAt(4), false},
    {"clamps", 15, 14, thumbAt(5), "clamp1", thumbAt(5), false},
    {"plate", 20, 19, kPlateOnDish, "plateInHand", kPlateOnDish, false},
    {"screw 1", 22, 21, dishScrew(1), "screwThumb1", dishScrew(1), true},
    {"group 1", 24, 23, thumbAt(6), "driver", thumbAt(6), false},
    {"needle", 30, 29, thumbAt(7), "needle", thumbAt(7), false},
};

class ThighRelease : public ThighTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ThighRelease, ItemFliesBackAndTheStepCanBeTriedAgain) {
  const ReleaseCase& c = GetParam();
  open();
  playUntil(c.stage);
  waitFor([&] { return stepNo() == c.back && lock() == 0; }, 12, "the step before the drag");
  // Let the tray stage that brought the step settle first.
  stepSeconds(2);
  ASSERT_FALSE(HasFailure());

  down(c.takeAt);
  ASSERT_EQ(stepNo(), c.held);
  eng::Node* item = node(c.item);
  ASSERT_NE(item, nullptr);
  stepSeconds(0.4);
  move(kOffTarget);
  EXPECT_EQ(item->getPosition(), kOffTarget);
  EXPECT_EQ(stepNo(), c.held);
  up(kOffTarget);
  EXPECT_EQ(stepNo(), c.back);
  EXPECT_EQ(lock(), 1);
  stepSeconds(0.55);
  EXPECT_EQ(item->getPosition(), c.home);
  EXPECT_EQ(item->isVisible(), c.staysShown);
  stepSeconds(0.1);
  EXPECT_EQ(lock(), 0);
  EXPECT_EQ(stepNo(), c.back);

  // The same moves now play the step.
  const int screwsBefore = thigh->getScrewCount();
  playStage(c.stage);
  waitFor([&] { return stepNo() != c.back && stepNo() != c.held; }, 2, "the step played");
  if (c.held == 22) {
    EXPECT_EQ(thigh->getScrewCount(), screwsBefore + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, ThighRelease, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "step" + std::to_string(info.param.held); });

TEST_F(ThighTest, ReleaseAfterTheTargetWasReachedChangesNothing) {
  open();
  playUntil("marker");
  waitThumb(3, 10);
  down(thumbAt(3));
  move(kMarkerFinger);
  ASSERT_EQ(stepNo(), 12);
  up(kMarkerFinger);
  EXPECT_EQ(stepNo(), 12);
  stepSeconds(1);
  // The marker still draws its line: no release sent it home.
  EXPECT_TRUE(node("useTool3")->isVisible());
  EXPECT_EQ(lock(), 1);
}

}  // namespace
}  // namespace thigh_test
