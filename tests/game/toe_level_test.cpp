// Level 10 played through the real input path: the opening, buying the cream
// tube, releases off target at every drag step, touches while a sequence runs,
// and the faults the scene must not have (another finger moving the tool, a
// stale call-back of a release undoing a newer pick, a purchase touch acting as
// a drag of a tube never picked, the dropper offered again on its way out, one
// stroke filing two nails, the rubbing loop left playing).
#include <functional>
#include <string>
#include <vector>

#include "eng/audio.h"
#include "services/coin_panal.h"
#include "surgeries/Too_Surgery.h"
#include "tool_in_support.h"

namespace toe_test {
namespace {

using eng::Vec2;

// The rail's slots, top to bottom: thumbs 1, 4, 7; 2, 5; 3, 6.
constexpr auto& kSlot = surgery_test::kLeftRailSlot;
// Finger points that put each tool (or its tip, or what it carries) on its target.
constexpr Vec2 kDropper{920, 444};
constexpr Vec2 kDropOnNail{380, 420};
constexpr Vec2 kTweezersOnPiece{544, 300};
constexpr Vec2 kTweezersHeld{558, 227};
constexpr Vec2 kPieceOnTray{880, 120};
constexpr Vec2 kCottonInBowl{790, 250};
constexpr Vec2 kCottonWet{795, 240};
constexpr Vec2 kCottonOnLeg{420, 400};
// The file's tip on nail 1..5.
constexpr Vec2 kFileOnNail[5] = {{544, 223}, {681, 200}, {791, 281}, {873, 333}, {945, 389}};
// The file's tip over the edges of both nail 3 and nail 4.
constexpr Vec2 kFileOnNails3And4{833, 308};
constexpr Vec2 kLifterOnDirt{280, 50};
constexpr Vec2 kLifterHeld{308, 50};
constexpr Vec2 kDirtOnTray{800, 20};
constexpr Vec2 kCreamOnNail{574, 244};
constexpr Vec2 kPlasterOnToe{385, 290};
// Nothing of the operation lies here.
constexpr Vec2 kOffTarget{600, 650};
constexpr Vec2 kGlowPark{2000, 2000};

class ToeTest : public tool_in_test::ReplayTest {
 protected:
  void open(int coins = 1500) {
    openLevel(toe, Too_Surgery::createScene(), coins);
    hud = Coin_Too_Surgery;
    ASSERT_NE(hud, nullptr);
  }

  int stepNo() const { return toe->getStepNo(); }
  eng::Node* named(const std::string& name) const { return toe->getChildByName(name); }
  eng::Node* glow() const { return named("thumbGlow"); }
  std::string imageOf(eng::Node* n) const { return static_cast<eng::Sprite*>(n)->getTextureFile(); }

  // `count` moves of the finger at `at`: each is one rub or filing stroke.
  void strokes(Vec2 at, int count, int id = 1) {
    for (int i = 0; i < count; ++i) move(at, id);
  }

  std::string stateText() const override { return "stepNo " + std::to_string(stepNo()); }
  void waitStep(int s, double seconds = 3) {
    waitFor([&] { return stepNo() == s; }, seconds, "step " + std::to_string(s));
  }

  // ---- the level's moves, in play order ----
  std::vector<Stage> stages() override {
    auto drop = [&](int next) {
      waitStep(Too_Surgery::TapDropper);
      carry(kDropper, kDropOnNail);
      EXPECT_EQ(stepNo(), Too_Surgery::StepBusy);
      waitStep(next, 4);
    };
    auto rub = [&](Vec2 takeAt) {
      down(takeAt);
      strokes(kCottonOnLeg, 245);
      up(kCottonOnLeg);
      waitStep(Too_Surgery::PickFile, 6);
    };
    return {
        {"thumb 1", [&] {
           waitStep(Too_Surgery::PickDropper);
           tap(kSlot[0]);
           // The dropper rises with its bottle.
           stepSeconds(1);
         }},
        {"drop 1", [&, drop] { drop(Too_Surgery::TapDropper); }},
        {"drop 2", [&, drop] { drop(Too_Surgery::TapDropper); }},
        {"drop 3", [&, drop] { drop(Too_Surgery::PickTweezers); }},
        {"tweezers", [&] {
           carry(kSlot[1], kTweezersOnPiece);
           EXPECT_EQ(stepNo(), Too_Surgery::TapTweezers);
           stepSeconds(0.3);  // the tray rises for the piece
         }},
        {"piece", [&] { carry(kTweezersHeld, kPieceOnTray); waitStep(Too_Surgery::PickCotton); }},
        {"cotton", [&] {
           down(kSlot[2]);
           stepSeconds(1);  // the bowl rises
           move(kCottonInBowl);
           up(kCottonInBowl);
           waitStep(Too_Surgery::TapCotton);
         }},
        {"rub", [&, rub] { rub(kCottonWet); }},
        // After a release the cotton lies hidden on its thumb.
        {"again: rub", [&, rub] { rub(kSlot[2]); }},
        {"file", [&] {
           waitStep(Too_Surgery::PickFile);
           down(kSlot[0]);
           for (Vec2 nail : kFileOnNail) strokes(nail, 82);
           up(kFileOnNail[4]);
           waitStep(Too_Surgery::PickLifter);
         }},
        {"lifter", [&] { carry(kSlot[1], kLifterOnDirt); waitStep(Too_Surgery::TapLifter); }},
        {"dirt", [&] { carry(kLifterHeld, kDirtOnTray); waitStep(Too_Surgery::PickCream); }},
        {"buy cream", [&] { tap(kSlot[2]); waitStep(Too_Surgery::PickCream); }},
        {"cream", [&] { carry(kSlot[2], kCreamOnNail); waitStep(Too_Surgery::PickPlaster, 9); }},
        {"plaster", [&] {
           carry(kSlot[0], kPlasterOnToe);
           EXPECT_EQ(stepNo(), Too_Surgery::Over);
         }},
    };
  }

  unsigned loopOf(const std::string& file) const {
    auto* audio = eng::AudioEngine::getInstance();
    unsigned found = 0;
    for (unsigned id : audio->liveEffects())
      if (audio->getEffectFile(id) == file) found = id;
    return found;
  }

  Too_Surgery* toe = nullptr;
  coin_panal* hud = nullptr;
};

// ---------------------------------------------------------------- opening and end
TEST_F(ToeTest, NothingAnswersUntilTheFirstBatchIsInAndThumbOneLit) {
  open();
  EXPECT_EQ(stepNo(), Too_Surgery::Opening);
  stepSeconds(1.2);
  tap(kSlot[0]);
  carry(kSlot[0], kDropOnNail);
  EXPECT_EQ(stepNo(), Too_Surgery::Opening);
  EXPECT_EQ(imageOf(toe->thumbOf(1)), "Thumb1.png");
  EXPECT_FALSE(toe->useToolOf(1)->isVisible());
  waitStep(Too_Surgery::PickDropper, 1);
  EXPECT_NEAR(now(), 1.7, 2.0 / 60);
  EXPECT_EQ(glow()->getPosition(), kSlot[0]);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(toe->thumbOf(n)->getPosition(), kSlot[n - 1]) << "thumb " << n;
  for (int n = 4; n <= 7; ++n) EXPECT_FLOAT_EQ(toe->thumbOf(n)->getPositionX(), -411) << "thumb " << n;
  EXPECT_TRUE(toe->isLocked(6));
}

TEST_F(ToeTest, ThePlasterEndsTheLevelWithTheRewardAndNothingAnswersAfter) {
  open();
  playUntil("");
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(hud->Next_Btn->getPosition(), Vec2(1474, 610));
  stepSeconds(2.75);
  EXPECT_EQ(hud->Next_Btn->getPosition(), Vec2(974, 610));
  EXPECT_EQ(hud->flyingRewardCoins(), 5);
  EXPECT_TRUE(named("nail1")->isVisible()) << "the healed nail";
  stepSeconds(1.5);
  // 1500 - 70 for the tube, and 1000 for three hearts.
  EXPECT_EQ(coins(), 2430);
  for (Vec2 p : {kSlot[0], kSlot[1], kSlot[2], kDropper}) {
    tap(p);
    carry(p, kPlasterOnToe);
  }
  EXPECT_EQ(stepNo(), Too_Surgery::Over);
  stepSeconds(3);
  EXPECT_EQ(coins(), 2430) << "the reward is paid once";
}

// ---------------------------------------------------------------- purchase
class ToePurchaseTest : public ToeTest, public ::testing::WithParamInterface<int> {};

// The purchase touch itself takes nothing: dragged onto the cream target and
// lifted, it neither lays cream with a tube never picked nor sends one home.
TEST_P(ToePurchaseTest, ExactlyThePriceBuysOneCoinLessOffersTheVideo) {
  const int shortBy = GetParam();
  open();
  playUntil("buy cream");
  ASSERT_EQ(stepNo(), Too_Surgery::PickCream);
  ASSERT_EQ(toe->getPurchaseArm(), Too_Surgery::ArmReady);
  store()->setIntegerForKey("TotalGameCoin", 70 - shortBy);
  down(kSlot[2]);
  EXPECT_EQ(stepNo(), Too_Surgery::Buying);
  EXPECT_EQ(toe->getPurchaseArm(), Too_Surgery::ArmBuying);
  EXPECT_EQ(passvaluegobel, 7);
  move(kCreamOnNail);
  up(kCreamOnNail);
  EXPECT_EQ(stepNo(), Too_Surgery::Buying);
  EXPECT_FALSE(toe->useToolOf(6)->isVisible());
  EXPECT_FLOAT_EQ(named("creamTimer")->getScale(), 1);
  EXPECT_EQ(static_cast<eng::ProgressTimer*>(named("creamTimer"))->getPercentage(), 0);
  EXPECT_EQ(glow()->getPosition(), kSlot[2]);
  EXPECT_EQ(toe->isLocked(6), shortBy != 0);
  EXPECT_EQ(TimerManage, shortBy != 0);
  // 0.6 s after the finger lifts the tube can be taken, before the purchase's
  // own second is over; a new purchase waits for the end of that second.
  stepSeconds(0.55);
  EXPECT_EQ(stepNo(), Too_Surgery::Buying);
  stepSeconds(0.05);
  EXPECT_EQ(stepNo(), Too_Surgery::PickCream);
  EXPECT_EQ(toe->getPurchaseArm(), Too_Surgery::ArmBuying);
  if (shortBy == 0) {
    down(kSlot[2]);
    EXPECT_EQ(stepNo(), Too_Surgery::CreamInHand);
    EXPECT_TRUE(toe->useToolOf(6)->isVisible()) << "the bought tube is picked";
    EXPECT_EQ(toe->getPurchaseArm(), Too_Surgery::ArmOff);
    // The end of the purchase's second leaves the tube in hand.
    stepSeconds(0.6);
    EXPECT_EQ(stepNo(), Too_Surgery::CreamInHand);
    EXPECT_EQ(toe->getPurchaseArm(), Too_Surgery::ArmOff);
    stepSeconds(0.6);
    EXPECT_EQ(coins(), 0);
  } else {
    EXPECT_EQ(hud->Video_Popup->getPosition(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(hud->Video_Popup->getScale(), 1);
    stepSeconds(0.4);
    EXPECT_EQ(toe->getPurchaseArm(), Too_Surgery::ArmReady);
    EXPECT_EQ(coins(), 69);
    // The pop-up takes the touches over the scene until it is closed.
    tap(kSlot[2]);
    EXPECT_EQ(stepNo(), Too_Surgery::PickCream);
    tap({795, 565});
    EXPECT_FALSE(TimerManage);
    stepSeconds(0.4);
    down(kSlot[2]);
    EXPECT_EQ(stepNo(), Too_Surgery::Buying) << "a new touch tries the purchase again";
    EXPECT_TRUE(TimerManage);
  }
  up(kSlot[2]);
}

INSTANTIATE_TEST_SUITE_P(CreamTube, ToePurchaseTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Enough" : "OneShort"; });

// The buying finger's lift is the tube's release: "drop2.mp3" at once, thumb 6's
// picture from the thumb at 0.5 s, and at 0.6 s its glow and pulse, started
// afresh (one pulse each, not two), with the tube's tap.
TEST_P(ToePurchaseTest, TheBuyingFingerLiftsAsFromTheTube) {
  const int shortBy = GetParam();
  open();
  playUntil("buy cream");
  store()->setIntegerForKey("TotalGameCoin", 70 - shortBy);
  eng::Node* thumb = toe->thumbOf(6);
  down(kSlot[2]);
  ASSERT_EQ(stepNo(), Too_Surgery::Buying);
  stepSeconds(0.2);
  EXPECT_EQ(effectsOf("drop2.mp3"), 0);
  EXPECT_EQ(thumb->getNumberOfRunningActions(), 1u) << "the lit thumb's pulse";
  up(kSlot[2]);
  EXPECT_EQ(effectsOf("drop2.mp3"), 1);
  EXPECT_EQ(thumb->getNumberOfRunningActions(), 2u) << "the pulse and the picture's call-back";
  stepSeconds(0.5);
  EXPECT_EQ(thumb->getNumberOfRunningActions(), 1u);
  EXPECT_EQ(imageOf(thumb), "Thumb6.png");
  EXPECT_EQ(stepNo(), Too_Surgery::Buying);
  stepSeconds(0.1);
  EXPECT_EQ(stepNo(), Too_Surgery::PickCream);
  EXPECT_EQ(glow()->getPosition(), kSlot[2]);
  EXPECT_EQ(thumb->getNumberOfRunningActions(), 1u) << "one pulse, started afresh";
  EXPECT_EQ(glow()->getNumberOfRunningActions(), 1u);
  EXPECT_FLOAT_EQ(thumb->getScale(), glow()->getScale()) << "the thumb and its glow pulse together";
  stepSeconds(0.5);
  TimerManage = false;
}

// ---------------------------------------------------------------- releases
struct ReleaseCase {
  const char* stage;  // the stage whose drag is let go
  Vec2 takeAt;        // where the touch that takes the tool starts
  int dragStep;
  int tapStep;  // the step that waits after the release
  int thumb;    // the thumb lit again
  std::vector<const char*> again;  // the stages that do the step again
  int stepAfterAgain;
};

void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << "release at step " << c.dragStep; }

class ToeReleaseTest : public ToeTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ToeReleaseTest, TheToolGoesBackAndTheStepCanBeDoneAgain) {
  const ReleaseCase& c = GetParam();
  open();
  playUntil(c.stage);
  down(c.takeAt);
  move(kOffTarget);
  ASSERT_EQ(stepNo(), c.dragStep);
  eng::Node* tool = toe->useToolOf(c.thumb);
  up(kOffTarget);
  // Nothing is in the hand while the tool flies back: a new drag takes nothing.
  EXPECT_EQ(stepNo(), Too_Surgery::StepBusy);
  carry(kOffTarget, kOffTarget, 2);
  EXPECT_EQ(stepNo(), Too_Surgery::StepBusy);
  waitStep(c.tapStep, 2);
  stepSeconds(0.15);
  EXPECT_TRUE(!tool->isVisible() || tool->getPositionY() < 0) << "the tool is back";
  EXPECT_EQ(glow()->getPosition(), toe->thumbOf(c.thumb)->getPosition());
  EXPECT_EQ(imageOf(toe->thumbOf(c.thumb)), "Thumb" + std::to_string(c.thumb) + ".png");
  EXPECT_EQ(toe->thumbOf(c.thumb)->getNumberOfRunningActions(), 1u) << "the thumb pulses";
  // What the release moved back has settled.
  stepSeconds(0.6);
  for (const char* stage : c.again) playStage(stage);
  EXPECT_EQ(stepNo(), c.stepAfterAgain);
}

INSTANTIATE_TEST_SUITE_P(
    DragSteps, ToeReleaseTest,
    ::testing::Values(
        // The dropper and its bottle leave; two more drops after the first finish.
        ReleaseCase{"drop 2", kDropper, Too_Surgery::DropperInHand, Too_Surgery::PickDropper, 1,
                    {"thumb 1", "drop 2", "drop 3"}, Too_Surgery::PickTweezers},
        ReleaseCase{"tweezers", kSlot[1], Too_Surgery::TweezersInHand, Too_Surgery::PickTweezers, 2, {"tweezers"},
                    Too_Surgery::TapTweezers},
        ReleaseCase{"piece", kTweezersHeld, Too_Surgery::PieceHeld, Too_Surgery::PickTweezers, 2,
                    {"tweezers", "piece"}, Too_Surgery::PickCotton},
        ReleaseCase{"cotton", kSlot[2], Too_Surgery::CottonInHand, Too_Surgery::PickCotton, 3, {"cotton"},
                    Too_Surgery::TapCotton},
        ReleaseCase{"rub", kCottonWet, Too_Surgery::Rubbing, Too_Surgery::TapCotton, 3, {"again: rub"},
                    Too_Surgery::PickFile},
        ReleaseCase{"file", kSlot[0], Too_Surgery::Filing, Too_Surgery::PickFile, 4, {"file"},
                    Too_Surgery::PickLifter},
        ReleaseCase{"lifter", kSlot[1], Too_Surgery::LifterInHand, Too_Surgery::PickLifter, 5, {"lifter"},
                    Too_Surgery::TapLifter},
        ReleaseCase{"dirt", kLifterHeld, Too_Surgery::DirtHeld, Too_Surgery::PickLifter, 5, {"lifter", "dirt"},
                    Too_Surgery::PickCream},
        ReleaseCase{"cream", kSlot[2], Too_Surgery::CreamInHand, Too_Surgery::PickCream, 6, {"cream"},
                    Too_Surgery::PickPlaster},
        ReleaseCase{"plaster", kSlot[0], Too_Surgery::PlasterInHand, Too_Surgery::PickPlaster, 7, {"plaster"},
                    Too_Surgery::Over}),
    [](const auto& info) { return std::to_string(info.param.dragStep); });

TEST_F(ToeTest, ALetGoRubOrFilingKeepsItsProgress) {
  open();
  playUntil("rub");
  down(kCottonWet);
  strokes(kCottonOnLeg, 100);
  up(kCottonOnLeg);
  waitStep(Too_Surgery::TapCotton, 1);
  EXPECT_EQ(named("liquidOnLeg")->getOpacity(), 100);
  EXPECT_EQ(named("blood")->getOpacity(), 155);
  EXPECT_EQ(named("progressPanel")->getPosition(), Vec2(0, 0)) << "the panel stays with its percent";
  down(kSlot[2]);
  strokes(kCottonOnLeg, 144);
  EXPECT_EQ(stepNo(), Too_Surgery::Rubbing) << "244 rubs do not finish";
  move(kCottonOnLeg);
  EXPECT_EQ(stepNo(), Too_Surgery::StepBusy);
  EXPECT_EQ(static_cast<eng::Label*>(named("progressPanel")->getChildByName("percentLabel"))->getString(), "100");
  up(kCottonOnLeg);
  waitStep(Too_Surgery::PickFile, 6);

  down(kSlot[0]);
  strokes(kFileOnNail[0], 82);
  strokes(kFileOnNail[1], 40);
  up(kFileOnNail[1]);
  EXPECT_EQ(toe->getNailsDone(), 1);
  EXPECT_LT(named("progressPanel")->getPositionY(), -1000) << "the file's release parks the panel";
  waitStep(Too_Surgery::PickFile, 1);
  down(kSlot[0]);
  // Rings turn again only on nails not filed at all.
  EXPECT_FALSE(named("nailRing1")->isVisible());
  EXPECT_FALSE(named("nailRing2")->isVisible());
  EXPECT_TRUE(named("nailRing3")->isVisible());
  strokes(kFileOnNail[1], 42);
  EXPECT_EQ(named("nailDirt2")->getOpacity(), 0);
  EXPECT_EQ(toe->getNailsDone(), 2);
  up(kFileOnNail[1]);
}

// ---------------------------------------------------------------- locked touches
TEST_F(ToeTest, TouchesWhileADropFallsChangeNothing) {
  open();
  playUntil("drop 1");
  carry(kDropper, kDropOnNail);
  ASSERT_EQ(stepNo(), Too_Surgery::StepBusy);
  for (Vec2 p : {kSlot[0], kSlot[1], kSlot[2], kDropper, kDropOnNail}) {
    tap(p);
    carry(p, kDropOnNail);
    carry(p, kTweezersOnPiece);
  }
  EXPECT_EQ(stepNo(), Too_Surgery::StepBusy);
  EXPECT_EQ(toe->getDropCount(), 1);
  EXPECT_FALSE(toe->useToolOf(2)->isVisible());
  EXPECT_EQ(imageOf(toe->thumbOf(2)), "Thumb2.png");
  // The drop's sequence still ends as it would have.
  waitStep(Too_Surgery::TapDropper, 1.5);
  EXPECT_EQ(toe->getDropCount(), 1);
}

// After the third drop the dropper flies out of the scene: it is never offered
// for a fourth drop on the way.
TEST_F(ToeTest, TheThirdDropRetiresTheDropperBeforeThumbTwoIsLit) {
  open();
  playUntil("drop 3");
  waitStep(Too_Surgery::TapDropper);
  carry(kDropper, kDropOnNail);
  bool offered = false;
  for (int i = 0; i < 60 * 3 && stepNo() != Too_Surgery::PickTweezers; ++i) {
    offered = offered || stepNo() == Too_Surgery::TapDropper;
    if (i == 80) carry(toe->useToolOf(1)->getPosition(), kDropOnNail);
    step();
  }
  EXPECT_FALSE(offered);
  EXPECT_EQ(stepNo(), Too_Surgery::PickTweezers);
  EXPECT_EQ(toe->getDropCount(), 4);
  EXPECT_EQ(glow()->getPosition(), kSlot[1]);
}

TEST_F(ToeTest, OnlyTheFingerThatTookTheToolMovesOrDropsIt) {
  open();
  playUntil("tweezers");
  down(kSlot[1], 1);
  down({600, 100}, 2);
  move(kTweezersOnPiece, 2);
  up(kTweezersOnPiece, 2);
  EXPECT_EQ(stepNo(), Too_Surgery::TweezersInHand);
  EXPECT_EQ(toe->useToolOf(2)->getPosition(), kSlot[1]);
  move(kTweezersOnPiece, 1);
  EXPECT_EQ(stepNo(), Too_Surgery::TapTweezers);
  up(kTweezersOnPiece, 1);
}

// A released cotton can be taken up again as soon as the scene waits for it
// (0.5 s); the release's own call-back at 0.6 s must not light its thumb and
// put the glow back while the cotton is in the hand.
TEST_F(ToeTest, ALateCallBackOfAReleaseLeavesTheCottonTakenAgainInTheHand) {
  open();
  playUntil("rub");
  down(kCottonWet);
  move(kOffTarget);
  up(kOffTarget);
  waitStep(Too_Surgery::TapCotton, 1);
  down(kSlot[2]);
  ASSERT_EQ(stepNo(), Too_Surgery::Rubbing);
  stepSeconds(0.3);
  EXPECT_EQ(glow()->getPosition(), kGlowPark);
  EXPECT_EQ(imageOf(toe->thumbOf(3)), "button.png");
  EXPECT_EQ(toe->thumbOf(3)->getNumberOfRunningActions(), 0u);
  EXPECT_TRUE(toe->useToolOf(3)->isVisible());
  strokes(kCottonOnLeg, 245);
  EXPECT_EQ(stepNo(), Too_Surgery::StepBusy);
  up(kCottonOnLeg);
}

TEST_F(ToeTest, OneStrokeFilesEveryNailTheTipCovers) {
  open();
  playUntil("file");
  waitStep(Too_Surgery::PickFile);
  down(kSlot[0]);
  move(kFileOnNails3And4);
  EXPECT_EQ(named("nailDirt3")->getOpacity(), 252);
  EXPECT_EQ(named("nailDirt4")->getOpacity(), 252);
  EXPECT_FALSE(named("nailRing3")->isVisible());
  EXPECT_FALSE(named("nailRing4")->isVisible());
  auto* meter = static_cast<eng::ProgressTimer*>(named("progressPanel")->getChildByName("progressTimer"));
  ASSERT_NE(meter, nullptr);
  EXPECT_FLOAT_EQ(meter->getPercentage(), 0.48f);
  // Both are clean on the same stroke.
  strokes(kFileOnNails3And4, 81);
  EXPECT_EQ(named("nailDirt3")->getOpacity(), 0);
  EXPECT_EQ(named("nailDirt4")->getOpacity(), 0);
  up(kFileOnNails3And4);
}

TEST_F(ToeTest, TheRubbingLoopEndsWithTheFileLetGoUnderAPushedScene) {
  auto* audio = eng::AudioEngine::getInstance();
  open();
  playUntil("file");
  waitStep(Too_Surgery::PickFile);
  down(kSlot[0]);
  const unsigned loop = toe->getLoopSoundId();
  ASSERT_NE(loop, 0u);
  EXPECT_EQ(loop, loopOf("cotton_rubbing_sd.mp3"));
  EXPECT_EQ(audio->getEffectState(loop), eng::EffectState::PAUSED);
  move(kFileOnNail[0]);
  EXPECT_EQ(audio->getEffectState(loop), eng::EffectState::PLAYING);
  // A scene pushed over the level lets the file go, as a lifted finger would:
  // its rub's loop ends and does not come back with the level.
  director()->pushScene(eng::Scene::create());
  step();
  EXPECT_NE(audio->getEffectState(loop), eng::EffectState::PLAYING);
  director()->popScene();
  step();
  EXPECT_NE(audio->getEffectState(loop), eng::EffectState::PLAYING);
  director()->replaceScene(eng::Scene::create());
  step(2);
  EXPECT_EQ(audio->getEffectState(loop), eng::EffectState::STOPPED);
}

}  // namespace
}  // namespace toe_test
