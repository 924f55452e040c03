// Level 13 played through the real input path: buying the two locked tools with
// just enough coins and one coin too few, releases off target at every kind of
// drag step, touches while a sequence runs, and the faults the scene must not
// have (a stale call-back storing an old step under a tool in hand, one move
// taking the bone and dropping it on the tray at once, another finger moving the
// tool, the loop left playing when the scene goes).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "eng/audio.h"
#include "host.h"
#include "real_game.h"
#include "services/coin_panal.h"
#include "surgeries/Foot_Surgery.h"
#include "surgery_support.h"

namespace foot_test {
namespace {

using eng::Vec2;
using Step = Foot_Surgery::Step;

constexpr auto& kSlot = surgery_test::kLeftRailSlot;
// Finger points that put each tool (or its tip, or what it carries) on its target.
constexpr Vec2 kXrayFrom{700, 144};
constexpr Vec2 kXraySpot{530, 400};
constexpr Vec2 kSyringeInBottle{362, 467};
constexpr Vec2 kFilledSyringe{328, 542};
constexpr Vec2 kInjectorOnRing{595, 567};
constexpr Vec2 kCottonInBowl{285, 297};
constexpr Vec2 kCottonSoaked{283, 288};
constexpr Vec2 kCottonAfterRelease{84, 18};
constexpr Vec2 kOnLine{515, 355};
constexpr Vec2 kClampTray{823, 116};
constexpr Vec2 kClampPoint{575, 326};
constexpr Vec2 kTweezersOnBone{538, 550};
constexpr Vec2 kPieceOnTray{900, 200};
constexpr Vec2 kGelOnBone{560, 449};
constexpr Vec2 kBoneTray{820, 78};
constexpr Vec2 kBoneSetPoint{452, 400};
constexpr Vec2 kNeedleOnRing{335, 503};
constexpr Vec2 kPlasterOnFoot{605, 354};
// Nothing of the operation lies here.
constexpr Vec2 kOffTarget{700, 700};

class FootTest : public surgery_test::SurgeryTest {
 protected:
  void open(int coins = 1500) {
    openLevel(foot, Foot_Surgery::createScene(), coins);
    hud = Coin_Foot_Surgery;
    ASSERT_NE(hud, nullptr);
  }

  int stepNo() const { return foot->getStepNo(); }
  eng::Node* named(const std::string& name) const { return foot->getChildByName(name); }
  std::string imageOf(const eng::Node* n) const { return static_cast<const eng::Sprite*>(n)->getTextureFile(); }
  std::string stateText() const override { return "stepNo " + std::to_string(stepNo()); }
  void waitStep(int s, double seconds = 20) {
    waitFor([&] { return stepNo() == s; }, seconds, "step " + std::to_string(s));
  }
  void setCoins(int c) {
    store()->setIntegerForKey("TotalGameCoin", c);
    store()->flush();
  }
  void rubToTheEnd() {
    down(kCottonSoaked);
    for (int i = 0; i < 260 && stepNo() == Step::Rubbing; ++i) move(i % 2 ? Vec2(480, 480) : Vec2(520, 500));
    up({520, 500});
  }

  // ---- the level's moves, in play order ----
  std::vector<Stage> stages() override {
    return {
        {"x-ray: pick", [&] { waitStep(Step::PickXray, 3); tap(kSlot[0]); waitStep(Step::XrayInHand, 1); }},
        {"x-ray", [&] { carry(kXrayFrom, kXraySpot); waitStep(Step::PickSyringe, 5); }},
        {"syringe: buy", [&] { tap(kSlot[1]); stepSeconds(2); waitStep(Step::PickSyringe, 1); }},
        {"syringe", [&] { carry(kSlot[1], kSyringeInBottle); waitStep(Step::TapFilled, 4); }},
        // The filled syringe is tapped where it waits: by the bottle, or over thumb 2
        // after a release.
        {"injection", [&] {
           carry(named("filledSyringe")->getPosition(), kInjectorOnRing);
           waitStep(Step::PickCotton, 4);
         }},
        {"cotton", [&] {
           // The bowl rises after the pick.
           down(kSlot[2]);
           stepSeconds(0.7);
           move(kCottonInBowl);
           up(kCottonInBowl);
           waitStep(Step::TapCotton, 2);
         }},
        {"rub", [&] { rubToTheEnd(); waitStep(Step::PickMarker, 6); }},
        {"marker", [&] { carry(kSlot[0], kOnLine); waitStep(Step::PickScalpel, 5); }},
        {"scalpel", [&] { carry(kSlot[1], kOnLine); waitStep(Step::PickClampTray, 5); }},
        {"clamp tray: call", [&] { tap(kSlot[2]); stepSeconds(1.2); }},
        {"clamp tray", [&] { carry(kClampTray, kClampPoint); EXPECT_EQ(stepNo(), Step::FirstOpening); }},
        {"opening", [&] { tap(kClampPoint); stepSeconds(0.3); tap(kClampPoint); waitStep(Step::PickTweezers, 7); }},
        {"tweezers", [&] {
           down(kSlot[0]);
           stepSeconds(0.4);
           move(kTweezersOnBone);
           move(kPieceOnTray);
           up(kPieceOnTray);
           waitStep(Step::PickGel, 2);
         }},
        {"gel", [&] { carry(kSlot[1], kGelOnBone); waitStep(Step::TapBoneTray, 3); stepSeconds(1); }},
        {"bone set", [&] { carry(kBoneTray, kBoneSetPoint); EXPECT_EQ(stepNo(), Step::FirstClosing); }},
        {"closing", [&] { tap(kClampPoint); stepSeconds(0.3); tap(kClampPoint); stepSeconds(1); }},
        {"needle", [&] { carry(kSlot[2], kNeedleOnRing); EXPECT_EQ(stepNo(), Step::PickPlaster); stepSeconds(18); }},
        {"plaster: buy", [&] { tap(kSlot[0]); stepSeconds(2); }},
        {"plaster", [&] { carry(kSlot[0], kPlasterOnFoot); EXPECT_EQ(stepNo(), Step::Over); }},
    };
  }

  Foot_Surgery* foot = nullptr;
  coin_panal* hud = nullptr;
};

TEST_F(FootTest, TheLevelPlaysToTheRewardAndTheNextButton) {
  open();
  playUntil("");
  stepSeconds(3);
  EXPECT_EQ(coins(), 1500 - 500 - 90 + 1000);
  EXPECT_EQ(hud->Next_Btn->getPosition(), Vec2(974, 610));
  // Later touches have no effect.
  carry(kSlot[0], kPlasterOnFoot);
  EXPECT_EQ(stepNo(), Step::Over);
}

// ---- purchases: exactly enough coins buys, one coin less opens the video offer
struct PurchaseCase {
  const char* stage;
  int thumb;
  int price;
  bool enough;
};

class FootPurchaseTest : public FootTest, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(FootPurchaseTest, BuysWithExactlyThePriceAndOffersTheVideoWithOneLess) {
  const PurchaseCase& c = GetParam();
  open();
  playUntil(c.stage);
  const int have = c.enough ? c.price : c.price - 1;
  setCoins(have);
  const int waiting = stepNo();
  TimerManage = false;
  tap(kSlot[c.thumb == 2 ? 1 : 0]);
  // The buying touch is no pick, and it leaves the step as it was.
  EXPECT_EQ(foot->thumbOf(c.thumb)->getTextureFile(), "Buttons_" + std::to_string(c.thumb) + ".png");
  EXPECT_EQ(stepNo(), waiting);
  if (c.enough) {
    EXPECT_FALSE(foot->isLocked(c.thumb));
    // The next touch picks the bought tool, at once, while the coins fly.
    step();
    down(kSlot[c.thumb == 2 ? 1 : 0]);
    EXPECT_EQ(stepNo(), waiting + 1);
    up(kOffTarget);
    stepSeconds(2);
    EXPECT_EQ(coins(), 0);
    EXPECT_FALSE(TimerManage);
  } else {
    stepSeconds(2);
    EXPECT_EQ(stepNo(), waiting);
    EXPECT_EQ(coins(), have);
    EXPECT_TRUE(foot->isLocked(c.thumb));
    EXPECT_TRUE(TimerManage);
    EXPECT_EQ(hud->Video_Popup->getPosition(), Vec2(0, 0));
    tap(kSlot[c.thumb == 2 ? 1 : 0]);
    EXPECT_EQ(stepNo(), waiting);
  }
  TimerManage = false;
}

INSTANTIATE_TEST_SUITE_P(LockedTools, FootPurchaseTest,
                         ::testing::Values(PurchaseCase{"syringe: buy", 2, 500, true},
                                           PurchaseCase{"syringe: buy", 2, 500, false},
                                           PurchaseCase{"plaster: buy", 10, 90, true},
                                           PurchaseCase{"plaster: buy", 10, 90, false}),
                         [](const auto& info) {
                           return std::string(info.param.thumb == 2 ? "Syringe" : "Plaster") +
                                  (info.param.enough ? "Enough" : "OneShort");
                         });

// ---- releases off target: the tool goes back and its step can be tried again
struct ReleaseCase {
  const char* stage;  // the stage whose drag is let go off target
  Vec2 start;         // where that drag's touch starts
  int stepAfter;      // the step the release returns to
  const char* again;  // the stage that then reaches the target
};

class FootReleaseTest : public FootTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(FootReleaseTest, ALetGoToolGoesBackAndTheStepIsTriedAgain) {
  const ReleaseCase& c = GetParam();
  open();
  playUntil(c.stage);
  if (std::string(c.stage) == "cotton") {
    down(c.start);
    stepSeconds(0.7);
    up(kOffTarget);
  }
  if (std::string(c.stage) != "cotton") carry(c.start, kOffTarget);
  EXPECT_EQ(stepNo(), Step::StepBusy);
  EXPECT_EQ(foot->getLoopSoundId(), 0u) << "the tool's loop goes on";
  waitStep(c.stepAfter, 1.5);
  stepSeconds(0.3);
  EXPECT_EQ(stepNo(), c.stepAfter);
  if (c.stepAfter == Step::PickXray) {
    tap(kSlot[0]);
    waitStep(Step::XrayInHand, 1);
  }
  playStage(c.again);
  EXPECT_FALSE(::testing::Test::HasFailure());
}

INSTANTIATE_TEST_SUITE_P(
    DragSteps, FootReleaseTest,
    ::testing::Values(ReleaseCase{"x-ray", kXrayFrom, Step::PickXray, "x-ray"},
                      ReleaseCase{"syringe", kSlot[1], Step::PickSyringe, "syringe"},
                      ReleaseCase{"injection", kFilledSyringe, Step::TapFilled, "injection"},
                      ReleaseCase{"cotton", kSlot[2], Step::PickCotton, "cotton"},
                      ReleaseCase{"marker", kSlot[0], Step::PickMarker, "marker"},
                      ReleaseCase{"clamp tray", kClampTray, Step::TapClampTray, "clamp tray"},
                      ReleaseCase{"gel", kSlot[1], Step::PickGel, "gel"},
                      ReleaseCase{"bone set", kBoneTray, Step::TapBoneTray, "bone set"},
                      ReleaseCase{"needle", kSlot[2], Step::PickNeedle, "needle"},
                      ReleaseCase{"plaster", kSlot[0], Step::PickPlaster, "plaster"}),
    [](const auto& info) { return "Step" + std::to_string(info.param.stepAfter); });

// The plate comes 0.7 s after the tap that calls it. A finger kept on the glass
// from that tap slides it under the foot; lifted once the plate is there, it
// puts the plate back as any let-go tool.
class FootXrayTouchTest : public FootTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FootXrayTouchTest, TheFingerThatCallsThePlateHoldsIt) {
  const bool lifts = GetParam();
  open();
  playUntil("x-ray: pick");
  waitStep(Step::PickXray, 3);
  down(kSlot[0]);
  EXPECT_EQ(stepNo(), Step::StepBusy);
  waitStep(Step::XrayInHand, 1);
  stepSeconds(0.1);
  if (lifts) {
    up(kSlot[0]);
    EXPECT_EQ(stepNo(), Step::StepBusy);
    waitStep(Step::PickXray, 1);
    EXPECT_EQ(imageOf(foot->thumbOf(1)), "Buttons_1.png");
    return;
  }
  move(kXraySpot);
  EXPECT_EQ(stepNo(), Step::StepBusy);
  stepSeconds(0.2);
  EXPECT_FLOAT_EQ(named("xrayFilm1")->getScale(), 1.f);
  up(kXraySpot);
  waitStep(Step::PickSyringe, 5);
}

INSTANTIATE_TEST_SUITE_P(OneTouch, FootXrayTouchTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "LiftedOnceItIsThere" : "KeptDown"; });

// The marker and the scalpel let go are ready again after 0.5 s, while they still
// fly home (0.7 s): taken then, the tool stays in the hand, and the thumb's
// picture and glow due at 0.7 s stay off.
struct LineToolCase {
  const char* stage;
  int tool;
  Vec2 thumb;
  int pick;
  int inHand;
};

class FootLineToolTest : public FootTest, public ::testing::WithParamInterface<LineToolCase> {};

TEST_P(FootLineToolTest, ALetGoLineToolIsTakenAgainAfterHalfASecondInItsFlight) {
  const LineToolCase& c = GetParam();
  open();
  playUntil(c.stage);
  carry(c.thumb, kOffTarget);
  ASSERT_EQ(stepNo(), Step::StepBusy);
  stepSeconds(0.45);
  EXPECT_EQ(stepNo(), Step::StepBusy);
  stepSeconds(0.05);
  EXPECT_EQ(stepNo(), c.pick);
  eng::Node* tool = foot->useToolOf(c.tool);
  EXPECT_NE(tool->getPosition(), c.thumb) << "the tool is still on its way home";
  down(c.thumb);
  EXPECT_EQ(stepNo(), c.inHand);
  move({300, 600});
  stepSeconds(0.4);
  EXPECT_EQ(stepNo(), c.inHand);
  EXPECT_TRUE(tool->isVisible());
  EXPECT_EQ(tool->getPosition(), Vec2(300, 600));
  EXPECT_EQ(imageOf(foot->thumbOf(c.tool)), "button.png");
  EXPECT_EQ(named("thumbGlow")->getPosition(), Vec2(2000, 2000));
  move(kOnLine);
  EXPECT_EQ(stepNo(), Step::StepBusy);
  up(kOnLine);
}

INSTANTIATE_TEST_SUITE_P(LineTools, FootLineToolTest,
                         ::testing::Values(LineToolCase{"marker", 4, kSlot[0], Step::PickMarker, Step::Marking},
                                           LineToolCase{"scalpel", 5, kSlot[1], Step::PickScalpel, Step::Cutting}),
                         [](const auto& info) { return std::string(info.param.stage); });

TEST_F(FootTest, ALetGoRubKeepsItsProgressAndTheCottonWaitsByItsThumb) {
  open();
  playUntil("rub");
  down(kCottonSoaked);
  for (int i = 0; i < 100; ++i) move(i % 2 ? Vec2(480, 480) : Vec2(520, 500));
  up({520, 500});
  EXPECT_EQ(named("iodineLayer")->getOpacity(), 100);
  EXPECT_EQ(static_cast<eng::Label*>(named("progressPanel")->getChildByName("percentLabel"))->getString(), "40");
  waitStep(Step::TapCotton, 1);
  EXPECT_EQ(foot->useToolOf(3)->getPosition(), kCottonAfterRelease);
  down(kCottonAfterRelease);
  for (int i = 0; i < 150 && stepNo() == Step::Rubbing; ++i) move(i % 2 ? Vec2(480, 480) : Vec2(520, 500));
  up({520, 500});
  EXPECT_EQ(stepNo(), Step::Over);
  EXPECT_EQ(named("redDot")->getOpacity(), 10);
}

// Touching the bone takes the piece in that move; letting go puts it back whole.
TEST_F(FootTest, ThePieceTakenFromTheBoneGoesBackWithItsFirstPictureWhenLetGo) {
  open();
  playUntil("tweezers");
  down(kSlot[0]);
  stepSeconds(0.4);
  move(kTweezersOnBone);
  EXPECT_EQ(stepNo(), Step::PieceHeld);
  eng::Node* bone = named("brokenBone");
  EXPECT_EQ(imageOf(bone), "break-bone-remove-tray.png");
  EXPECT_EQ(bone->getPosition(), kTweezersOnBone + Vec2(0, -60));
  up(kTweezersOnBone);
  waitStep(Step::PickTweezers, 1.5);
  EXPECT_EQ(imageOf(bone), "break-bone1.png");
  EXPECT_EQ(bone->getPosition(), Vec2(464, 412));
  EXPECT_EQ(named("partTray")->getPositionY(), 38 - 2000);
  playStage("tweezers");
  EXPECT_FALSE(::testing::Test::HasFailure());
}

TEST_F(FootTest, TouchesDuringASequenceDoNothing) {
  open();
  // Before the first batch is in.
  tap(kSlot[0]);
  EXPECT_EQ(imageOf(foot->thumbOf(1)), "Buttons_1.png");
  playUntil("opening");
  tap(kClampPoint);
  EXPECT_EQ(stepNo(), Step::StepBusy);
  // Within the 0.2 s after the first tap a second one is not taken.
  tap(kClampPoint);
  stepSeconds(0.3);
  EXPECT_EQ(stepNo(), Step::SecondOpening);
  stepSeconds(0.3);
  EXPECT_FLOAT_EQ(named("skinCutUp")->getScaleX(), 0.3f);
  EXPECT_EQ(named("clamp2")->getPosition(), Vec2(580, 416));
}

// The needle can be taken 0.2 s after the second closing tap; the 0.8 s
// call-back must not store the tap step again under the needle in hand.
TEST_F(FootTest, TheNeedleTakenEarlyStaysInHandPastTheClosingCallBack) {
  open();
  playUntil("closing");
  tap(kClampPoint);
  stepSeconds(0.3);
  tap(kClampPoint);
  stepSeconds(0.3);
  ASSERT_EQ(stepNo(), Step::PickNeedle);
  EXPECT_EQ(foot->thumbOf(9)->getPosition(), kSlot[2]);
  down(kSlot[2]);
  EXPECT_EQ(stepNo(), Step::NeedleInHand);
  stepSeconds(0.7);
  EXPECT_EQ(stepNo(), Step::NeedleInHand);
  EXPECT_EQ(named("thumbGlow")->getPosition(), Vec2(2000, 2000));
  move(kNeedleOnRing);
  EXPECT_EQ(stepNo(), Step::PickPlaster);
  up(kNeedleOnRing);
}

TEST_F(FootTest, AnotherFingerNeitherMovesNorDropsTheToolInHand) {
  open();
  playUntil("marker");
  down(kSlot[0], 1);
  move({300, 600}, 1);
  down({900, 600}, 2);
  move(kOnLine, 2);
  up(kOnLine, 2);
  EXPECT_EQ(stepNo(), Step::Marking);
  EXPECT_EQ(foot->useToolOf(4)->getPosition(), Vec2(300, 600));
  move(kOnLine, 1);
  EXPECT_EQ(stepNo(), Step::StepBusy);
  up(kOnLine, 1);
}

TEST_F(FootTest, TheToolLoopFallsSilentWhenTheSceneGoes) {
  open();
  playUntil("needle");
  down(kSlot[2]);
  const unsigned id = foot->getLoopSoundId();
  ASSERT_NE(id, 0u);
  move(kNeedleOnRing);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(id), eng::EffectState::PLAYING);
  director()->replaceScene(eng::Scene::create());
  step(2);
  EXPECT_NE(eng::AudioEngine::getInstance()->getEffectState(id), eng::EffectState::PLAYING);
}

// The marker, the scalpel and the gel end their sequences by stopping their own
// loop: a sound that plays meanwhile (a praise voice, the coins) plays on.
class FootToolEndTest : public FootTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FootToolEndTest, TheToolsEndStopsOnlyItsLoop) {
  open();
  playUntil(GetParam());
  ASSERT_FALSE(HasFailure());
  auto* audio = eng::AudioEngine::getInstance();
  const unsigned other = audio->playEffect("coin_sound.mp3", true);
  playStage(GetParam());
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(audio->getEffectState(other), eng::EffectState::PLAYING);
  EXPECT_EQ(foot->getLoopSoundId(), 0u);
  audio->stopEffect(other);
}

INSTANTIATE_TEST_SUITE_P(Tools, FootToolEndTest, ::testing::Values("marker", "scalpel", "gel"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
namespace {

// The program starting the level again and again, as a long play does: each
// start makes the scene's eleven preload calls ("Pen.mp3" twice), each traced,
// and the engine's list of preloaded effects keeps its length.
std::vector<size_t> g_preloadedAtStart;  // the list's length as each start begins

eng::Scene* startCountingPreloads(int level) {
  g_preloadedAtStart.push_back(eng::AudioEngine::getInstance()->getPreloaded().size());
  return startLevelDirectly(level);
}

TEST(FootStarts, RepeatedStartsPreloadElevenTimesEachAndKeepTheListsLength) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("foot-starts-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  constexpr int kStarts = 40;
  std::string text;
  for (int i = 0; i < kStarts; ++i) text += "level 13\nwait 0.2\n";
  std::ofstream(dir / "starts.txt") << text;
  GameHooks hooks = gameHooks();
  hooks.sceneForLevel = &startCountingPreloads;
  g_preloadedAtStart.clear();
  ASSERT_EQ(runHost({"--fresh", "--store", "volatile", "--data", (dir / "data").string(), "--script",
                     (dir / "starts.txt").string(), "--trace", (dir / "trace.txt").string()},
                    hooks),
            0);
  std::ifstream trace(dir / "trace.txt");
  int preloads = 0, pens = 0;
  for (std::string line; std::getline(trace, line);) {
    preloads += line.find(" audio preload ") != std::string::npos;
    pens += line.find(" audio preload Pen.mp3") != std::string::npos;
  }
  fs::remove_all(dir);
  // The start-up's 58 calls, then the level's 11 at each start.
  EXPECT_EQ(preloads, 58 + 11 * kStarts);
  EXPECT_EQ(pens, 2 + 2 * kStarts);
  ASSERT_EQ(g_preloadedAtStart.size(), size_t(kStarts));
  // From the second start on, every name has been preloaded before.
  for (int i = 2; i < kStarts; ++i) EXPECT_EQ(g_preloadedAtStart[i], g_preloadedAtStart[1]) << "start " << i;
}

}  // namespace
}  // namespace foot_test
