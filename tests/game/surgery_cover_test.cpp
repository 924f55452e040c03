// A tool or piece held by a finger when a scene is pushed over the surgery: the
// back key opens the exit pop-up while finger 1 holds it, the finger is lifted
// over the pop-up, "no" brings the level back. The held thing must have been
// let go (it flies home as if released there), and the level goes on with any
// finger. One row per template (thumb chain, tool come, tool in), and the
// liver's intro item, which the level waits for before it starts.
#include <functional>
#include <string>

#include "app/globals.h"
#include "eng/audio.h"
#include "surgeries/Brain_Surgery.h"
#include "surgeries/Foot_Surgery.h"
#include "surgeries/HeartSurgery_View.h"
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

// The liver at the moment its intro item may be taken, and the item taken by
// finger 1 and moved off target.
void openLiverAtItsIntro(CoverTest& t) {
  Liver_Surgery* l = nullptr;
  t.openLevel(l, Liver_Surgery::createScene(), 1500);
  t.waitFor([&] { return l->getTouchState() == Liver_Surgery::IntroWait; }, 2, "the intro");
  t.stepSeconds(1.6);
}
void takeLiverIntroItem(CoverTest& t) {
  t.down(kLiverIntroItem, 1);
  t.move({200, 220}, 1);
  EXPECT_EQ(liver(t)->getTouchState(), Liver_Surgery::IntroInHand);
}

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
                  openLiverAtItsIntro,
                  takeLiverIntroItem,
                  [](CoverTest& t) {
                    Liver_Surgery* l = liver(t);
                    EXPECT_EQ(l->getTouchState(), Liver_Surgery::IntroWait);
                    t.carry(kLiverIntroItem, {473.63f, 229.2f}, 0);
                    t.waitFor([&] { return l->getTouchState() == 0 && l->thumbOf(1)->getOpacity() == 255; }, 12,
                              "the level started");
                  }}),
    [](const ::testing::TestParamInfo<CoverCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a silent let-go
// A tool let go because a scene now covers the level makes no sound over that
// scene, whichever covers it: the exit pop-up (back key) or the in-level list
// (the HUD's new-game button, tapped by another finger). The same tool lifted
// by its finger is heard, so each row's sound is the one its let-go plays.
struct QuietCase {
  const char* name;
  // Opens the level and brings it to the moment the tool may be taken.
  std::function<void(CoverTest&)> open;
  // Takes it with finger 1 and moves it off target.
  std::function<void(CoverTest&)> take;
  // What the scene plays when the finger lets go of it.
  const char* sound;
};

void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

class QuietLetGoTest : public CoverTest, public ::testing::WithParamInterface<QuietCase> {
 protected:
  // How many effects of `file` started after effect `after`.
  static int startedSince(unsigned after, const std::string& file) {
    auto* audio = eng::AudioEngine::getInstance();
    int n = 0;
    for (unsigned id : audio->liveEffects()) n += id > after && audio->getEffectFile(id) == file;
    return n;
  }
  static unsigned lastEffect() {
    const std::vector<unsigned> live = eng::AudioEngine::getInstance()->liveEffects();
    return live.empty() ? 0 : live.back();
  }
};

TEST_P(QuietLetGoTest, AToolLetGoUnderACoveringSceneIsNotHeard) {
  const QuietCase& c = GetParam();
  const struct {
    const char* name;
    std::function<void()> cover;
    const char* layer;
  } covers[] = {
      {"exit pop-up", [this] { keyRelease(eng::KeyCode::KEY_BACK); }, "Exit_PopUp_Ad_View"},
      {"in-level list", [this] { tap(eng::Vec2(60, 710), 2); }, "PlayArea_NewScreen"},
  };
  for (const auto& cover : covers) {
    SCOPED_TRACE(cover.name);
    c.open(*this);
    if (HasFailure()) return;
    c.take(*this);
    unsigned before = lastEffect();
    up({600, 600}, 1);
    EXPECT_EQ(startedSince(before, c.sound), 1) << "a lifted finger's let-go plays " << c.sound;
    stepSeconds(1.5);
    c.take(*this);
    if (HasFailure()) return;
    before = lastEffect();
    cover.cover();
    step();
    ASSERT_EQ(runningLayerClass(), cover.layer);
    EXPECT_EQ(startedSince(before, c.sound), 0) << c.sound << " over the " << cover.name;
    up({600, 600}, 1);
    step(30);
    EXPECT_EQ(startedSince(before, c.sound), 0) << c.sound << " over the " << cover.name;
    director()->popScene();
    step(2);
    ASSERT_EQ(depth(), 1u);
  }
}

Foot_Surgery* foot(CoverTest& t) { return t.layerOf<Foot_Surgery>(); }
HeartSurgery_View* heart(CoverTest& t) { return t.layerOf<HeartSurgery_View>(); }

INSTANTIATE_TEST_SUITE_P(
    LetGoSounds, QuietLetGoTest,
    ::testing::Values(
        QuietCase{"liverIntroItem",
                  openLiverAtItsIntro,
                  takeLiverIntroItem,
                  "general_tools_back_to_place.mp3"},
        QuietCase{"footXray",
                  [](CoverTest& t) {
                    Foot_Surgery* f = nullptr;
                    t.openLevel(f, Foot_Surgery::createScene(), 1500);
                    t.waitFor([&] { return f->getStepNo() == Foot_Surgery::PickXray; }, 3, "the x-ray's thumb");
                    t.stepSeconds(1.6);
                  },
                  [](CoverTest& t) {
                    t.waitFor([&] { return foot(t)->getStepNo() == Foot_Surgery::PickXray; }, 2, "the x-ray's thumb");
                    t.tap(kLeftRailSlot[0], 1);
                    t.waitFor([&] { return foot(t)->getStepNo() == Foot_Surgery::XrayInHand; }, 1, "the x-ray");
                    t.down({700, 144}, 1);
                    t.move({650, 200}, 1);
                    EXPECT_EQ(foot(t)->getStepNo(), Foot_Surgery::XrayInHand);
                  },
                  "drop2.mp3"},
        QuietCase{"heartSyringe",
                  [](CoverTest& t) {
                    HeartSurgery_View* h = nullptr;
                    t.openLevel(h, HeartSurgery_View::createScene(), 1500);
                    t.waitFor([&] { return h->thumbOf(3)->getPosition() == kLeftRailSlot[2]; }, 3, "page 1");
                    // Bought first.
                    t.tap(kLeftRailSlot[0], 1);
                    t.waitFor([&] { return h->getStepNo() == HeartSurgery_View::PickSyringe; }, 1.2, "the syringe");
                    t.stepSeconds(1);
                  },
                  [](CoverTest& t) {
                    t.waitFor([&] { return heart(t)->getStepNo() == HeartSurgery_View::PickSyringe; }, 2, "the syringe");
                    t.down(kLeftRailSlot[0], 1);
                    t.move({600, 600}, 1);
                    EXPECT_EQ(heart(t)->getStepNo(), HeartSurgery_View::FillSyringe);
                  },
                  "drop2.mp3"}),
    [](const ::testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace surgery_test
