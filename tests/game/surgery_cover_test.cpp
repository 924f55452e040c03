// A tool or piece held by a finger when a scene is pushed over the surgery: the
// back key opens the exit pop-up while finger 1 holds it, the finger is lifted
// over the pop-up, "no" brings the level back. The held thing must have been
// let go (it flies home as if released there), and the level goes on with any
// finger. One row per template (thumb chain, tool come, tool in), and the
// liver's intro item, which the level waits for before it starts.
#include <functional>
#include <string>

#include "app/globals.h"
#include "surgeries/Brain_Surgery.h"
#include "surgeries/Liver_Surgery.h"
#include "surgeries/Thigh_View.h"
#include "surgeries/Too_Surgery.h"
#include "surgery_support.h"

namespace surgery_test {
namespace {

class CoverTest : public SurgeryTest {
 public:
  // The rows below play through these.
  using SurgeryTest::layerOf;
  using SurgeryTest::stepSeconds;
  using SurgeryTest::tap;

 protected:
  std::string stateText() const override { return runningLayerClass(); }

  // Lifting `id` over the exit pop-up that the back key pushed over the level,
  // then "no" with another finger: the level is back on top.
  void coverWhileHeld(int id) {
    keyRelease(eng::KeyCode::KEY_BACK);
    step();
    ASSERT_EQ(runningLayerClass(), "Exit_PopUp_Ad_View");
    up({600, 600}, id);
    tap(eng::Vec2(512, 248), 2);
    step(2);
    ASSERT_EQ(depth(), 1u);
  }
};

struct CoverCase {
  const char* name;
  // Opens the level and brings it to the moment the held thing may be taken.
  std::function<void(CoverTest&)> open;
  // Takes it with finger 1 and moves it a little.
  std::function<void(CoverTest&)> take;
  // After the cover: it is back where it was taken, and a finger takes it again
  // and makes its step.
  std::function<void(CoverTest&)> goOn;
};

void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

class CoverTableTest : public CoverTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(CoverTableTest, AThingHeldThroughAPushedExitPopupIsLetGoAndTheLevelGoesOn) {
  const CoverCase& c = GetParam();
  c.open(*this);
  if (HasFailure()) return;
  c.take(*this);
  if (HasFailure()) return;
  coverWhileHeld(1);
  if (HasFailure()) return;
  stepSeconds(1);
  c.goOn(*this);
}

// Left while held: the exit pop-up's yes replaces the level, which lets go of
// what the finger held on its way out; the level select runs alone.
TEST_P(CoverTableTest, AThingHeldWhenTheLevelIsLeftIsLetGoOnTheWayOut) {
  const CoverCase& c = GetParam();
  c.open(*this);
  if (HasFailure()) return;
  c.take(*this);
  if (HasFailure()) return;
  keyRelease(eng::KeyCode::KEY_BACK);
  step();
  ASSERT_EQ(runningLayerClass(), "Exit_PopUp_Ad_View");
  tap(eng::Vec2(392, 248), 2);
  waitFor([&] { return runningLayerClass() == "LevelScreenScrollNew"; }, 2, "the level select");
  EXPECT_EQ(depth(), 1u);
  up({600, 600}, 1);
  stepSeconds(1);
  EXPECT_EQ(runningLayerClass(), "LevelScreenScrollNew");
}

Brain_Surgery* brain(CoverTest& t) { return t.layerOf<Brain_Surgery>(); }
Thigh_View* thigh(CoverTest& t) { return t.layerOf<Thigh_View>(); }
Too_Surgery* toe(CoverTest& t) { return t.layerOf<Too_Surgery>(); }
Liver_Surgery* liver(CoverTest& t) { return t.layerOf<Liver_Surgery>(); }

constexpr eng::Vec2 kBrainSyringe{89, 404};
constexpr eng::Vec2 kThighSyringe{925, 500};
constexpr eng::Vec2 kToeDropper{920, 444};
constexpr eng::Vec2 kLiverIntroItem{127.1f, 207.6f};

INSTANTIATE_TEST_SUITE_P(
    EveryTemplate, CoverTableTest,
    ::testing::Values(
        CoverCase{"thumbChainBrainSyringe",
                  [](CoverTest& t) {
                    Brain_Surgery* b = nullptr;
                    t.openLevel(b, Brain_Surgery::createScene(), 1500);
                    t.waitFor([&] { return b->getTouchState() == 0 && b->thumbOf(1)->getOpacity() == 255; }, 3,
                              "the syringe lit");
                    // Bought first: the syringe costs 750.
                    t.tap(kBrainSyringe);
                    t.stepSeconds(2.1);
                  },
                  [](CoverTest& t) {
                    t.down(kBrainSyringe, 1);
                    t.move({150, 420}, 1);
                    EXPECT_EQ(brain(t)->thumbOf(1)->getOpacity(), 254);
                  },
                  [](CoverTest& t) {
                    Brain_Surgery* b = brain(t);
                    EXPECT_EQ(b->getTouchState(), 0);
                    EXPECT_EQ(b->thumbOf(1)->getOpacity(), 255);
                    EXPECT_FALSE(b->useToolOf(1)->isVisible());
                    t.carry(kBrainSyringe, {282, 388}, 0);
                    EXPECT_EQ(b->thumbOf(1)->getOpacity(), 253);
                  }},
        CoverCase{"toolComeThighSyringe",
                  [](CoverTest& t) {
                    Thigh_View* v = nullptr;
                    t.openLevel(v, Thigh_View::createScene(), 1500);
                    t.waitFor([&] { return v->getTouchLock() == 0 && v->thumbOf(1)->getOpacity() == 255; }, 3,
                              "the syringe lit");
                    t.tap(kThighSyringe);
                    t.waitFor([&] { return v->getTouchLock() == 0; }, 3, "the purchase over");
                  },
                  [](CoverTest& t) {
                    t.down(kThighSyringe, 1);
                    t.move({800, 450}, 1);
                    EXPECT_EQ(thigh(t)->thumbOf(1)->getOpacity(), 254);
                  },
                  [](CoverTest& t) {
                    Thigh_View* v = thigh(t);
                    EXPECT_EQ(v->getTouchLock(), 0);
                    EXPECT_EQ(v->getStepNo(), 0);
                    t.down(kThighSyringe, 0);
                    t.stepSeconds(0.4);
                    t.move({100, 200}, 0);
                    t.up({100, 200}, 0);
                    t.waitFor([&] { return v->getStepNo() == 3 && v->getTouchLock() == 0; }, 8,
                              "the syringe filled");
                  }},
        CoverCase{"toolInToeDropper",
                  [](CoverTest& t) {
                    Too_Surgery* o = nullptr;
                    t.openLevel(o, Too_Surgery::createScene(), 1500);
                    t.waitFor([&] { return o->getStepNo() == Too_Surgery::PickDropper; }, 3, "thumb 1");
                    t.stepSeconds(1.8);
                    t.tap(kLeftRailSlot[0]);
                    t.stepSeconds(1);
                    EXPECT_EQ(o->getStepNo(), Too_Surgery::TapDropper);
                  },
                  [](CoverTest& t) {
                    t.down(kToeDropper, 1);
                    t.move({700, 440}, 1);
                    EXPECT_NE(toe(t)->getStepNo(), Too_Surgery::TapDropper);
                  },
                  [](CoverTest& t) {
                    Too_Surgery* o = toe(t);
                    // Let go off target: the dropper is offered again from its thumb.
                    t.waitFor([&] { return o->getStepNo() == Too_Surgery::PickDropper; }, 2, "thumb 1 again");
                    t.tap(kLeftRailSlot[0], 0);
                    t.stepSeconds(1);
                    EXPECT_EQ(o->getStepNo(), Too_Surgery::TapDropper);
                    t.carry(kToeDropper, {380, 420}, 0);
                    EXPECT_EQ(o->getStepNo(), Too_Surgery::StepBusy);
                    t.waitFor([&] { return o->getStepNo() == Too_Surgery::TapDropper; }, 4, "the next drop");
                  }},
        CoverCase{"thumbChainLiverIntroItem",
                  [](CoverTest& t) {
                    Liver_Surgery* l = nullptr;
                    t.openLevel(l, Liver_Surgery::createScene(), 1500);
                    t.waitFor([&] { return l->getTouchState() == Liver_Surgery::IntroWait; }, 2, "the intro");
                    t.stepSeconds(1.6);
                  },
                  [](CoverTest& t) {
                    t.down(kLiverIntroItem, 1);
                    t.move({200, 220}, 1);
                    EXPECT_NE(liver(t)->getTouchState(), Liver_Surgery::IntroWait);
                  },
                  [](CoverTest& t) {
                    Liver_Surgery* l = liver(t);
                    EXPECT_EQ(l->getTouchState(), Liver_Surgery::IntroWait);
                    t.carry(kLiverIntroItem, {473.63f, 229.2f}, 0);
                    t.waitFor([&] { return l->getTouchState() == 0 && l->thumbOf(1)->getOpacity() == 255; }, 12,
                              "the level started");
                  }}),
    [](const ::testing::TestParamInfo<CoverCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace surgery_test
