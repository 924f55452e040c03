// Letting go of what is in the hand before it reaches its target, for each kind
// of step of the hand scene: the tools dragged to a target, the filled syringe and
// the soaked swab taken again, the rub, the tweezers with and without a part, a
// screw, the screwdriver and the plate. The tool goes home and can be taken again
// once it is there, and the step then works.
#include "hand_support.h"

namespace hand_test {
namespace {

struct DragCase {
  int tool;
  const char* stage;
  // Where the finger takes it, and how long it waits first for a tray to come up.
  Vec2 target;
  double pause;
};

const DragCase kDragCases[] = {
    {1, "syringe: fill", kBottle, 0.4}, {2, "swab: soak", kBowl, 0.4}, {3, "marker", kLine, 0},
    {4, "scalpel", kLine, 0},           {5, "clamp", kLine, 0},        {8, "needle", kCut, 0},
    {9, "bandage", kBandagePlace, 0},
};

class HandDragRelease : public HandTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(HandDragRelease, ToolLetGoOffTargetGoesHomeAndWorksWhenTakenAgain) {
  const DragCase& c = GetParam();
  open();
  playUntil(c.stage);
  waitReady(c.tool);
  ASSERT_FALSE(HasFailure());
  eng::Node* tool = hand->useToolOf(c.tool);

  down(thumbAt(c.tool));
  stepSeconds(c.pause);
  move(kOffTarget);
  EXPECT_EQ(placeOf(tool), kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(lock(), 0);
  // Its thumb is ready again at once; the glow and its picture come back when
  // the flight is over.
  EXPECT_EQ(code(c.tool), 255);
  EXPECT_NE(hand->thumbOf(c.tool)->getTextureFile(), "Hand_thumb_" + std::to_string(c.tool) + ".png");
  stepSeconds(0.55);
  EXPECT_EQ(code(c.tool), 255);
  EXPECT_EQ(placeOf(tool), thumbAt(c.tool));
  EXPECT_FALSE(tool->isVisible());
  EXPECT_EQ(placeOf(node("thumbGlow")), thumbAt(c.tool));
  EXPECT_EQ(hand->thumbOf(c.tool)->getTextureFile(), "Hand_thumb_" + std::to_string(c.tool) + ".png");
  if (c.tool == 1) {
    EXPECT_EQ(placeOf(node("bottle")), Vec2(302, -331));
  }
  if (c.tool == 2) {
    EXPECT_EQ(placeOf(node("bowlFront")), Vec2(334, -362));
  }

  // Taken again, it does its step: a step's sequence holds the touches.
  carry(thumbAt(c.tool), c.target, c.pause);
  EXPECT_EQ(lock(), 2);
}

INSTANTIATE_TEST_SUITE_P(Tools, HandDragRelease, ::testing::ValuesIn(kDragCases),
                         [](const auto& info) { return "tool" + std::to_string(info.param.tool); });

TEST_F(HandTest, FilledSyringeLetGoWaitsFilledOnItsThumb) {
  open();
  playUntil("syringe: inject");
  waitFor([&] { return lock() == 0 && hand->useToolOf(1)->getOpacity() == 255; }, 3, "filled");
  down(kFilledSyringe);
  move(kOffTarget);
  up(kOffTarget);
  stepSeconds(0.55);
  eng::Node* syringe = hand->useToolOf(1);
  EXPECT_EQ(syringe->getOpacity(), 255);
  EXPECT_EQ(placeOf(syringe), thumbAt(1));
  EXPECT_EQ(code(1), 253);
  EXPECT_TRUE(node("injectRing")->isVisible());
  // Taken by its thumb it is still filled and injects.
  down(thumbAt(1));
  EXPECT_EQ(syringe->getOpacity(), 254);
  move(kRing);
  EXPECT_EQ(syringe->getOpacity(), 253);
}

TEST_F(HandTest, SwabLetGoMidRubKeepsTheRubbedPartAndStopsItsLoop) {
  open();
  playUntil("swab: rub");
  waitFor([&] { return lock() == 0 && hand->useToolOf(2)->getOpacity() == 255; }, 3, "soaked");
  down(kSoakedSwab);
  for (int i = 0; i < 100; ++i) move(kRubFinger + Vec2(float(i % 2), 0));
  const unsigned loop = hand->loopOf(2).id();
  ASSERT_NE(loop, 0u);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::PLAYING);
  EXPECT_EQ(opacityOf("antisepticLayer"), 100);
  up(kRubFinger);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::STOPPED);
  EXPECT_EQ(opacityOf("antisepticLayer"), 100);
  EXPECT_EQ(placeOf(node("progressPanel")), Vec2(0, 0));
  EXPECT_EQ(placeOf(node("injectRing")), Vec2(623, 380));
  stepSeconds(0.55);
  EXPECT_EQ(hand->useToolOf(2)->getOpacity(), 255);

  // Taken by its thumb, the rub goes on from there: 145 more moves finish it.
  down(thumbAt(2));
  for (int i = 0; i < 144; ++i) move(kRubFinger + Vec2(float(i % 2), 0));
  EXPECT_EQ(opacityOf("antisepticLayer"), 244);
  move(kRubFinger);
  EXPECT_EQ(hand->useToolOf(2)->getOpacity(), 253);
  EXPECT_EQ(opacityOf("antisepticLayer"), 0);
  up(kRubFinger);
}

TEST_F(HandTest, TweezersLetGoWithTheFragmentPutItBack) {
  open();
  playUntil("tweezers: fragment");
  waitReady(6);
  down(thumbAt(6));
  stepSeconds(0.4);
  move(kFragment);
  EXPECT_EQ(code(6), 253);
  stepSeconds(0.6);
  ASSERT_EQ(code(6), 252);
  move({700, 300});
  EXPECT_EQ(placeOf(node("boneFragment")), Vec2(626, 161));
  up({700, 300});
  EXPECT_EQ(lock(), 0);
  EXPECT_FALSE(node("boneFragment")->isVisible());
  EXPECT_TRUE(node("boneLower")->isVisible());
  EXPECT_FALSE(node("smallBoneBack")->isVisible());
  EXPECT_EQ(placeOf(node("fragmentTray")), Vec2(781, -407));
  stepSeconds(0.55);
  EXPECT_EQ(code(6), 255);
  EXPECT_FALSE(node("tweezerDummy")->isVisible());
  EXPECT_EQ(placeOf(node("tweezerDummy")), thumbAt(6));
  // The pass is tried again from the start.
  playStages("tweezers: fragment", "tweezers: rod");
  EXPECT_EQ(code(6), 250);
}

TEST_F(HandTest, TweezersLetGoWithTheRodSendTheTrayDown) {
  open();
  playUntil("tweezers: rod");
  waitFor([&] { return code(6) == 250 && hand->getTweezerPass() == 1; }, 5, "rod pass");
  stepSeconds(0.6);
  down(thumbAt(6));
  EXPECT_EQ(code(6), 249);
  stepSeconds(0.4);
  move(kOverTray);
  EXPECT_EQ(code(6), 200);
  // While the tweezers close on the rod, letting go does nothing.
  up(kOverTray);
  EXPECT_EQ(hand->getTweezerPass(), 2);
  stepSeconds(0.6);
  ASSERT_EQ(code(6), 248);
  // The next finger carries the gripped rod on; let go off target, it goes down.
  down(kOffTarget, 2);
  move({700, 300}, 2);
  EXPECT_EQ(placeOf(node("rod")), Vec2(626, 161));
  up({700, 300}, 2);
  EXPECT_EQ(hand->getTweezerPass(), 1);
  EXPECT_EQ(placeOf(node("rod")), Vec2(781, -407));
  EXPECT_EQ(placeOf(node("partsTray")), Vec2(781, -407));
  stepSeconds(0.55);
  EXPECT_EQ(code(6), 250);
  playStages("tweezers: rod", "tweezers: new bone");
  EXPECT_EQ(code(6), 247);
  EXPECT_EQ(placeOf(node("rod")), Vec2(532, 371));
}

TEST_F(HandTest, ScrewLetGoGoesBackOnTheTray) {
  open();
  playUntil("screws");
  waitFor([&] { return hand->getScrewStep() == 17 && lock() == 0; }, 3, "screws");
  stepSeconds(0.3);
  down(kTrayScrew[1]);
  EXPECT_EQ(hand->getScrewStep(), 18);
  move(kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(hand->getScrewStep(), 17);
  EXPECT_EQ(lock(), 1);
  // Until it is back on the tray it cannot be taken.
  tap(kTrayScrew[1]);
  EXPECT_EQ(hand->getScrewStep(), 17);
  stepSeconds(0.6);
  EXPECT_TRUE(node("trayScrew1")->isVisible());
  EXPECT_FALSE(node("carriedScrew1")->isVisible());
  EXPECT_EQ(placeOf(node("carriedScrew1")), kTrayScrew[1]);
  EXPECT_EQ(lock(), 0);
  carry(kTrayScrew[1], kHole[1], 0);
  EXPECT_EQ(opacityOf("screwHead1"), 250);
}

TEST_F(HandTest, ScrewdriverLetGoFliesHomeAndWaitsThere) {
  open();
  playUntil("screwdriver");
  waitCode(7, 250, 2);
  waitFree(1);
  down(thumbAt(7));
  EXPECT_EQ(hand->getScrewStep(), 20);
  move(kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(hand->getScrewStep(), 19);
  EXPECT_EQ(lock(), 1);
  stepSeconds(0.55);
  EXPECT_FALSE(hand->useToolOf(7)->isVisible());
  EXPECT_EQ(placeOf(hand->useToolOf(7)), thumbAt(7));
  EXPECT_EQ(placeOf(node("thumbGlow")), thumbAt(7));
  EXPECT_EQ(hand->thumbOf(7)->getTextureFile(), "Hand_thumb_7.png");
  stepSeconds(0.1);
  EXPECT_EQ(lock(), 0);
  carry(thumbAt(7), kDriveFinger[2], 0);
  EXPECT_EQ(opacityOf("screwHead2"), 245);
  EXPECT_EQ(opacityOf("screwHead1"), 250);
}

// What is let go, or put down by its own step, can be taken again at the moment
// the scene allows it, even while it is still flying home; taken then, it stays
// in the hand and does its step.
class HandMoments : public HandTest {
 public:
  using HandTest::carry;
  using HandTest::node;
  using HandTest::stepSeconds;
  using HandTest::tap;
  using HandTest::waitCode;
  using HandTest::waitFree;
  using HandTest::waitReady;
  void letGo(Vec2 from, double pause = 0) {
    down(from);
    stepSeconds(pause);
    move(kOffTarget);
    up(kOffTarget);
  }
  Hand_Surgery* scene() { return hand; }
};

struct RetakeCase {
  const char* name;
  const char* stage;
  // Brings the level to the moment; the take follows at once.
  std::function<void(HandMoments&)> toTheMoment;
  Vec2 takeAt;
  // What must then be in the hand, and where its step is done.
  std::function<eng::Node*(HandMoments&)> inHand;
  Vec2 target;
  // True once the step has been done.
  std::function<bool(HandMoments&)> done;
};

class HandRetake : public HandMoments, public ::testing::WithParamInterface<RetakeCase> {};

RetakeCase dragToolCase(const char* name, int tool, const char* stage, Vec2 target, double pause) {
  return {name,
          stage,
          [tool, pause](HandMoments& t) {
            t.waitReady(tool);
            t.letGo(thumbAt(tool), pause);
          },
          thumbAt(tool),
          [tool](HandMoments& t) -> eng::Node* { return t.scene()->useToolOf(tool); },
          target,
          [](HandMoments& t) { return t.scene()->getTouchLock() == 2; }};
}

auto useTool(int n) {
  return [n](HandMoments& t) -> eng::Node* { return t.scene()->useToolOf(n); };
}
auto opacityIs(const char* name, int code) {
  return [name, code](HandMoments& t) { return t.node(name)->getOpacity() == code; };
}

const RetakeCase kRetakeCases[] = {
    dragToolCase("syringe", 1, "syringe: fill", kBottle, 0.4),
    dragToolCase("swab", 2, "swab: soak", kBowl, 0.4),
    dragToolCase("marker", 3, "marker", kLine, 0),
    dragToolCase("scalpel", 4, "scalpel", kLine, 0),
    dragToolCase("clamp", 5, "clamp", kLine, 0),
    dragToolCase("needle", 8, "needle", kCut, 0),
    dragToolCase("bandage", 9, "bandage", kBandagePlace, 0),
    {"tweezers", "tweezers: fragment",
     [](HandMoments& t) {
       t.waitReady(6, 3);
       t.letGo(thumbAt(6), 0.4);
     },
     thumbAt(6), useTool(6), kFragment, [](HandMoments& t) { return t.scene()->thumbOf(6)->getOpacity() == 253; }},
    {"plate", "plate",
     [](HandMoments& t) {
       t.waitReady(7, 10);
       t.tap(thumbAt(7));
       t.waitFree(2);
       t.letGo(kTrayCentre);
     },
     kTrayCentre, [](HandMoments& t) { return t.node("plateInHand"); }, kPlatePlace, opacityIs("plateInTray", 253)},
    {"screwdriver let go", "screwdriver",
     [](HandMoments& t) {
       t.waitCode(7, 250, 2);
       t.waitFree(1);
       t.letGo(thumbAt(7));
     },
     thumbAt(7), useTool(7), kDriveFinger[1], opacityIs("screwHead1", 245)},
    // Two seconds after the first screw is driven, on its way home.
    {"screwdriver after the first drive", "screwdriver",
     [](HandMoments& t) {
       t.waitCode(7, 250, 2);
       t.waitFree(1);
       t.carry(thumbAt(7), kDriveFinger[1], 0);
       t.stepSeconds(1.95);
       EXPECT_EQ(t.scene()->getScrewStep(), Hand_Surgery::kDrivingFirst);
       t.stepSeconds(0.05);
     },
     thumbAt(7), useTool(7), kDriveFinger[2], opacityIs("screwHead2", 245)},
};

TEST_P(HandRetake, TakenAgainTheMomentItMayBe) {
  const RetakeCase& c = GetParam();
  open();
  playUntil(c.stage);
  ASSERT_FALSE(HasFailure());
  c.toTheMoment(*this);
  eng::Node* tool = c.inHand(*this);
  down(c.takeAt);
  EXPECT_EQ(lock(), 1);
  // The flight home (0.5 s) and the glow's return would hide it or light its
  // thumb in the hand: neither does.
  stepSeconds(0.6);
  EXPECT_TRUE(tool->isVisible());
  EXPECT_EQ(placeOf(tool), c.takeAt);
  EXPECT_NE(placeOf(node("thumbGlow")), c.takeAt);
  move(c.target);
  EXPECT_TRUE(c.done(*this)) << stateText();
  up(c.target);
}

INSTANTIATE_TEST_SUITE_P(Moments, HandRetake, ::testing::ValuesIn(kRetakeCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (ch == ' ') ch = '_';
  }
  return name;
});

TEST_F(HandTest, PlateLetGoGoesBackOnItsTray) {
  open();
  playUntil("plate");
  waitReady(7, 10);
  tap(thumbAt(7));
  waitFree(2);
  down(kTrayCentre);
  move(kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(lock(), 0);
  stepSeconds(0.55);
  EXPECT_EQ(opacityOf("plateInTray"), 255);
  EXPECT_TRUE(node("plateInTray")->isVisible());
  EXPECT_FALSE(node("plateInHand")->isVisible());
  carry(kTrayCentre, kPlatePlace, 0);
  EXPECT_EQ(opacityOf("plateInTray"), 253);
  EXPECT_EQ(placeOf(node("plateInHand")), kPlatePlace);
}

}  // namespace
}  // namespace hand_test
