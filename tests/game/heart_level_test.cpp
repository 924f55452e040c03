// Level 15 played through the real input path: the heart's slots logged in the
// file's order, shown and hidden by the steps that change them and lying where
// those steps happen, the open heart beating; buying the locked tools with
// exactly enough coins and one short, releases off target for a tray tool, a
// part and a looped tool, touches while a sequence runs, and the faults the
// scene must not have (another finger moving the tool, a purchase touch acting as
// a drag, one move over two marks cutting or welding only one, a placed clip or a finished scalpel taken
// again, the heartbeat left playing when the level is left).
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "eng/audio.h"
#include "eng/log.h"
#include "eng/skeleton.h"
#include "eng/sprite.h"
#include "services/coin_panal.h"
#include "surgeries/HeartSurgery_View.h"
#include "surgery_support.h"

namespace heart_test {
namespace {

using eng::Vec2;
using H = HeartSurgery_View;
using surgery_test::kLeftRailSlot;

const Vec2 kThumb[10] = {{},           kLeftRailSlot[0], kLeftRailSlot[1], kLeftRailSlot[2], kLeftRailSlot[0],
                         kLeftRailSlot[1], kLeftRailSlot[2], kLeftRailSlot[0], kLeftRailSlot[1], kLeftRailSlot[2]};
// Finger points that put each tool (or its probe) on its target.
constexpr Vec2 kSyringeAtBottle{365, 492};
constexpr Vec2 kFilledSyringe{328, 542};
constexpr Vec2 kSyringeAtRing{633, 316};
constexpr Vec2 kSwabInBowl{289, 246};
constexpr Vec2 kWetSwab{295, 253};
constexpr Vec2 kOnLine{515, 355};
constexpr Vec2 kClampTray{856, 79};
constexpr Vec2 kTrayOnChest{517, 380};
constexpr Vec2 kClamp1{941, 94};
constexpr Vec2 kClipOnTray[4] = {{784, 40}, {803, 106}, {908, 93}, {879, 51}};
constexpr Vec2 kClipTarget[4] = {{594, 316}, {573, 194}, {511, 342}, {508, 217}};
// The scalpel's probe on mark 3, 1, 4, 2 (each drag from thumb 7 meets only it).
constexpr Vec2 kCut[4] = {{664, 435}, {736, 406}, {658, 338}, {721, 310}};
constexpr Vec2 kOldVessel[2] = {{470, 282}, {640, 256}};
constexpr Vec2 kOnPlate{830, 100};
constexpr Vec2 kNewVessel[2] = {{900, 118}, {740, 72}};
constexpr Vec2 kNewVesselTarget[2] = {{529, 282}, {580, 254}};
constexpr Vec2 kWeld[4] = {{787, 328}, {787, 328}, {709, 260}, {772, 232}};
constexpr Vec2 kNeedleAtRing{451, 643};
// Nothing of the operation lies here.
constexpr Vec2 kOffTarget{300, 700};

class HeartTest : public surgery_test::SurgeryTest {
 protected:
  void open(int coins = 1500) {
    openLevel(heart, H::createScene(), coins);
    hud = Coin_Heart_Surgery;
    ASSERT_NE(hud, nullptr);
  }

  int stepNo() const { return heart->getStepNo(); }
  eng::Node* named(const std::string& name) const { return heart->getChildByName(name); }
  std::string stateText() const override { return "stepNo " + std::to_string(stepNo()); }

  void tap(Vec2 p, int id = 1) {
    down(p, id);
    up(p, id);
  }
  // Down at `from`, a move every frame along the line for `seconds`, up at `to`.
  void drag(Vec2 from, Vec2 to, double seconds, int id = 1) {
    down(from, id);
    const int moves = int(seconds * 60);
    for (int i = 1; i <= moves; ++i) move(from + (to - from) * (float(i) / moves), id);
    up(to, id);
  }
  void waitStep(int step, double seconds = 6) {
    waitFor([&] { return stepNo() == step; }, seconds, "stepNo " + std::to_string(step));
  }

  std::vector<Stage> stages() override {
    return {
        {"open", [&] { waitFor([&] { return heart->thumbOf(3)->getPosition() == kThumb[3]; }, 3, "page 1"); }},
        {"buySyringe",
         [&] {
           tap(kThumb[1]);
           waitStep(H::PickSyringe, 1.2);
         }},
        {"fill",
         [&] {
           drag(kThumb[1], kSyringeAtBottle, 1);
           waitStep(H::TapFilled, 4);
         }},
        {"inject",
         [&] {
           drag(kFilledSyringe, kSyringeAtRing, 1);
           waitStep(H::PickSwab, 4);
         }},
        {"dip",
         [&] {
           drag(kThumb[2], kSwabInBowl, 1.5);
           waitStep(H::TapSwab, 2);
         }},
        {"rub",
         [&] {
           drag(kWetSwab, {520, 400}, 8);
           waitStep(H::PickMarker, 3);
         }},
        {"marker",
         [&] {
           drag(kThumb[3], kOnLine, 1);
           waitStep(H::PickScalpel, 10);
         }},
        {"scalpel",
         [&] {
           drag(kThumb[4], kOnLine, 1);
           waitStep(H::PickClampTray, 5);
         }},
        {"clampTray",
         [&] {
           tap(kThumb[5]);
           waitStep(H::TapClampTray, 1);
           stepSeconds(1);
           drag(kClampTray, kTrayOnChest, 1);
           waitStep(H::OpenHalf, 1);
           stepSeconds(0.3);
         }},
        {"openChest",
         [&] {
           tap(kClamp1);
           waitStep(H::OpenFull, 1);
           tap(kClamp1);
           waitStep(H::PickClips, 1);
           stepSeconds(0.3);
         }},
        {"buyClips",
         [&] {
           tap(kThumb[6]);
           waitStep(H::PickClips, 1.2);
         }},
        {"clips",
         [&] {
           tap(kThumb[6]);
           stepSeconds(1.5);
           for (int k = 0; k < 4; ++k) drag(kClipOnTray[k], kClipTarget[k], 1);
           waitStep(H::PickCutter, 6);
         }},
        {"cuts",
         [&] {
           for (int i = 0; i < 3; ++i) {
             drag(kThumb[7], kCut[i], 1);
             waitStep(H::PickCutter, 2);
           }
           drag(kThumb[7], kCut[3], 1);
           waitStep(H::TapOldVessel, 4);
         }},
        {"oldVessels",
         [&] {
           drag(kOldVessel[0], kOnPlate, 1);
           waitStep(H::TapOldVessel, 1);
           drag(kOldVessel[1], kOnPlate, 1);
           // The new vessels rise on the plate once the old ones have gone.
           waitFor([&] { return named("newVessel2")->getPosition() == Vec2(788, 72); }, 4,
                   "the new vessels");
         }},
        {"newVessels",
         [&] {
           drag(kNewVessel[0], kNewVesselTarget[0], 1);
           waitStep(H::TapNewVessel, 1);
           drag(kNewVessel[1], kNewVesselTarget[1], 1);
           // Thumb 8 is lit, and can be bought, 2.8 s after the second vessel.
           stepSeconds(3);
           EXPECT_EQ(stepNo(), H::PickLaser);
         }},
        {"buyLaser",
         [&] {
           tap(kThumb[8]);
           waitStep(H::PickLaser, 1.2);
         }},
        {"welds",
         [&] {
           for (const Vec2& at : kWeld) drag(kThumb[8], at, 25);
           waitStep(H::CloseHalf, 2);
         }},
        {"closeChest",
         [&] {
           tap(kClamp1);
           waitStep(H::CloseFull, 1);
           tap(kClamp1);
           waitStep(H::PickNeedle, 1);
           stepSeconds(0.7);
         }},
        {"sew",
         [&] {
           drag(kThumb[9], kNeedleAtRing, 1);
           // The level end 18 s after the needle met the ring; the reward's coins land within 1.3 s.
           stepSeconds(20);
         }},
    };
  }

  H* heart = nullptr;
  coin_panal* hud = nullptr;
};

// ---------------------------------------------------------------- the whole level
TEST_F(HeartTest, TheLevelPlaysToTheRewardWithTheThreeToolsBought) {
  open();
  EXPECT_FLOAT_EQ(heart->getHeart()->getScaleX(), 0);
  playUntil("");
  EXPECT_EQ(stepNo(), H::Over);
  EXPECT_EQ(heart->getWeldCount(), 5);
  EXPECT_EQ(coins(), 1500 - 320 - 800 - 200 + 5 * 200);
  EXPECT_EQ(hud->Next_Btn->getPosition(), Vec2(974, 610));
  for (int k = 1; k <= 17; ++k) EXPECT_TRUE(named("stitch" + std::to_string(k))->isVisible()) << k;
}

// The needle meets the ring 18 s before the level end: the countdown stops there.
TEST_F(HeartTest, TheNeedleTwoSecondsBeforeZeroFinishesTheLevelForGood) {
  open();
  playUntil("sew");
  finishTwoSecondsBeforeZero(hud, [&] { drag(kThumb[9], kNeedleAtRing, 1); }, 18);
}

// ---------------------------------------------------------------- purchases
// Each locked tool with exactly its price (bought) and one coin short (the video
// pop-up, the tool still locked); the touch holds the scene for 1 s in a state no
// drag reads, then the tool's step is back.
struct Purchase {
  const char* before;
  int tool;
  int price;
  int waiting;
};

class HeartPurchaseTest : public HeartTest, public ::testing::WithParamInterface<std::tuple<Purchase, int>> {};

TEST_P(HeartPurchaseTest, ExactlyThePriceBuysItAndOneLessOffersTheVideo) {
  const auto [p, shortBy] = GetParam();
  open(1500);
  playUntil(p.before);
  // The balance as the purchase finds it.
  store()->setIntegerForKey("TotalGameCoin", p.price - shortBy);
  tap(kThumb[p.tool]);
  EXPECT_EQ(stepNo(), H::Buying);
  EXPECT_EQ(passvaluegobel, p.price / 10);
  // A drag in that second moves no tool that was never picked.
  drag(kThumb[p.tool], kOffTarget, 0.3);
  EXPECT_EQ(stepNo(), H::Buying);
  EXPECT_EQ(heart->isLocked(p.tool), shortBy != 0);
  EXPECT_EQ(TimerManage, shortBy != 0);
  waitStep(p.waiting, 1);
  stepSeconds(1);
  EXPECT_EQ(coins(), shortBy == 0 ? 0 : p.price - 1);
  if (shortBy != 0) {
    EXPECT_EQ(hud->Video_Popup->getPosition(), Vec2(0, 0));
    // The pop-up takes the touches until its close button is tapped.
    tap({795, 565});
    EXPECT_FALSE(TimerManage);
    stepSeconds(0.4);
  }
  // The next touch takes the bought tool, or tries the purchase again.
  down(kThumb[p.tool]);
  EXPECT_EQ(stepNo(), shortBy == 0 ? p.waiting + 1 : int(H::Buying));
}

// The purchase touch lifted at once: the syringe's and the laser's steps come
// back 0.7 s later, as after a release of their drag, and the lift sounds as
// that release does; the clips' tap step has no release and comes back at the
// end of the purchase's second. A tool picked then stays in the hand when that
// second is over.
TEST_P(HeartPurchaseTest, TheStepComesBackTheMomentThePurchaseAllows) {
  const auto [p, shortBy] = GetParam();
  open(1500);
  playUntil(p.before);
  store()->setIntegerForKey("TotalGameCoin", p.price - shortBy);
  down(kThumb[p.tool]);
  EXPECT_EQ(effectsOf("drop2.mp3"), 0);
  up(kThumb[p.tool]);
  EXPECT_EQ(effectsOf("drop2.mp3"), p.tool == 6 ? 0 : 1);
  const double back = p.tool == 6 ? 1.0 : 0.7;
  stepSeconds(back - 0.05);
  EXPECT_EQ(stepNo(), H::Buying);
  stepSeconds(0.05);
  EXPECT_EQ(stepNo(), p.waiting);
  if (shortBy == 0) {
    down(kThumb[p.tool]);
    EXPECT_EQ(stepNo(), p.waiting + 1);
    stepSeconds(0.4);
    EXPECT_EQ(stepNo(), p.waiting + 1);
    up(kThumb[p.tool]);
  }
  TimerManage = false;
}

INSTANTIATE_TEST_SUITE_P(
    LockedTools, HeartPurchaseTest,
    ::testing::Combine(::testing::Values(Purchase{"buySyringe", 1, 320, H::PickSyringe},
                                         Purchase{"buyClips", 6, 800, H::PickClips},
                                         Purchase{"buyLaser", 8, 200, H::PickLaser}),
                       ::testing::Values(0, 1)),
    [](const auto& info) {
      return "Tool" + std::to_string(std::get<0>(info.param).tool) +
             (std::get<1>(info.param) == 0 ? "Enough" : "OneShort");
    });

// ---------------------------------------------------------------- releases
// A drag let go off target: the tool goes back, touches wait, and the tap that
// took it is offered again and works.
struct Release {
  const char* before;
  Vec2 pickAt;
  int dragStep;
  int restored;
  const char* tool;
  bool visibleAfter;  // a part stays where it lands; a tray tool hides
  Vec2 backAt;
};

class HeartReleaseTest : public HeartTest, public ::testing::WithParamInterface<Release> {};

TEST_P(HeartReleaseTest, TheToolGoesBackAndItsTapIsOfferedAgain) {
  const Release r = GetParam();
  open();
  playUntil(r.before);
  if (r.dragStep == H::ClampTrayInHand) {
    tap(kThumb[5]);
    waitStep(H::TapClampTray, 1);
    stepSeconds(1);
  }
  if (r.dragStep == H::ClipInHand) {
    tap(kThumb[6]);
    stepSeconds(1.5);
  }
  down(r.pickAt);
  ASSERT_EQ(stepNo(), r.dragStep);
  const unsigned loop = heart->getLoopSoundId();
  move(kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(stepNo(), H::StepBusy);
  // Touches wait until the tool is home.
  tap(r.pickAt);
  EXPECT_EQ(stepNo(), H::StepBusy);
  waitStep(r.restored, 1);
  stepSeconds(0.3);
  eng::Node* tool = named(r.tool);
  EXPECT_EQ(tool->isVisible(), r.visibleAfter);
  EXPECT_EQ(tool->getPosition(), r.backAt);
  if (r.dragStep == H::Weld) {
    // The laser's loop does not go on after it is put back.
    ASSERT_NE(loop, 0u);
    EXPECT_NE(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::PLAYING);
    EXPECT_EQ(heart->getLoopSoundId(), 0u);
  }
  down(r.pickAt);
  EXPECT_EQ(stepNo(), r.dragStep) << "the tool is taken again";
}

INSTANTIATE_TEST_SUITE_P(
    Drags, HeartReleaseTest,
    ::testing::Values(Release{"fill", kThumb[1], H::FillSyringe, H::PickSyringe, "fillSyringe", false, {79, 508}},
                      Release{"clampTray", kClampTray, H::ClampTrayInHand, H::TapClampTray, "clampTray", true, kClampTray},
                      Release{"clips", kClipOnTray[1], H::ClipInHand, H::TapClip, "trayClip2", true, kClipOnTray[1]},
                      Release{"welds", kThumb[8], H::Weld, H::PickLaser, "laser", false, {217, 279}}),
    [](const auto& info) { return std::string(info.param.tool); });

TEST_F(HeartTest, ReleasingTheEmptySyringeSinksTheBottle) {
  open();
  playUntil("fill");
  down(kThumb[1]);
  stepSeconds(1.2);
  EXPECT_EQ(named("injectionBottle")->getPosition(), Vec2(362, 166));
  up(kOffTarget);
  stepSeconds(1.5);
  EXPECT_LT(named("injectionBottle")->getPosition().y, -1000);
}

// ---------------------------------------------------------------- busy and fingers
TEST_F(HeartTest, TouchesWhileTheInjectionRunsChangeNothing) {
  open();
  playUntil("inject");
  drag(kFilledSyringe, kSyringeAtRing, 1);
  ASSERT_EQ(stepNo(), H::StepBusy);
  drag(kFilledSyringe, kSyringeAtRing, 0.5);
  tap(kThumb[2]);
  EXPECT_EQ(stepNo(), H::StepBusy);
  EXPECT_FALSE(named("cottonSwab")->isVisible());
  waitStep(H::PickSwab, 3);
}

TEST_F(HeartTest, OnlyTheFingerThatTookTheSyringeMovesIt) {
  open();
  playUntil("fill");
  down(kThumb[1], 1);
  ASSERT_EQ(stepNo(), H::FillSyringe);
  stepSeconds(1.1);
  down({700, 600}, 2);
  move(kSyringeAtBottle, 2);
  up(kSyringeAtBottle, 2);
  EXPECT_EQ(stepNo(), H::FillSyringe) << "another finger neither fills nor drops it";
  move(kSyringeAtBottle, 1);
  EXPECT_EQ(stepNo(), H::StepBusy);
  up(kSyringeAtBottle, 1);
}

// ---------------------------------------------------------------- the scene's own rules
// One scalpel move over two pending marks cuts both, and both count: as the
// first two cuts the scalpel is offered again when its flight home ends (1.5 s),
// as the last two the old vessels are offered 3 s later.
struct TwoCuts {
  const char* name;
  std::vector<int> cutBefore;  // indexes into kCut
  int cutCount;
  int stepAfter;
  double seconds;
};

class HeartTwoCutsTest : public HeartTest, public ::testing::WithParamInterface<TwoCuts> {};

TEST_P(HeartTwoCutsTest, OneScalpelMoveOverTwoMarksCutsBoth) {
  const TwoCuts c = GetParam();
  open();
  playUntil("cuts");
  // Each cut in one move straight onto its mark, so that the way there crosses none.
  for (int i : c.cutBefore) {
    down(kThumb[7]);
    move(kCut[i]);
    up(kCut[i]);
    waitStep(H::PickCutter, 2);
  }
  // The probe (-149, -108) at (551, 312) lies over marks 1 and 3.
  down(kThumb[7]);
  ASSERT_EQ(stepNo(), H::CutVessel);
  move({700, 420});
  up({700, 420});
  EXPECT_EQ(heart->getCutCount(), c.cutCount);
  for (int k : {1, 3}) EXPECT_EQ(named("vesselMark" + std::to_string(k))->getOpacity(), 254) << "mark " << k;
  EXPECT_EQ(stepNo(), H::BatchBusy);
  stepSeconds(c.seconds - 0.05);
  EXPECT_EQ(stepNo(), H::BatchBusy);
  stepSeconds(0.1);
  EXPECT_EQ(stepNo(), c.stepAfter);
}

INSTANTIATE_TEST_SUITE_P(Marks, HeartTwoCutsTest,
                         ::testing::Values(TwoCuts{"FirstTwo", {}, 2, H::PickCutter, 1.5},
                                           // The probe on mark 2, then on mark 4.
                                           TwoCuts{"LastTwo", {3, 2}, 5, H::TapOldVessel, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// A laser move over two pending marks counts for both: the weld is finished in
// the 40th move, on the mark the 80th count falls on (mark 3, tested after mark
// 1); mark 1 is left pending for the next pick.
TEST_F(HeartTest, OneLaserMoveOverTwoMarksCountsForBoth) {
  open();
  playUntil("welds");
  down(kThumb[8]);
  ASSERT_EQ(stepNo(), H::Weld);
  // The probe (-200, -30) at (551, 312), over marks 1 and 3.
  const Vec2 overTwo{751, 342};
  for (int i = 0; i < 39; ++i) move(overTwo + Vec2(float(i % 2), 0));
  EXPECT_EQ(heart->getPlacedCount(), 78);
  EXPECT_EQ(heart->getWeldCount(), 0);
  move(overTwo);
  EXPECT_EQ(heart->getWeldCount(), 1);
  EXPECT_EQ(named("vesselMark3")->getOpacity(), 254);
  EXPECT_EQ(named("vesselMark1")->getOpacity(), 255);
  up(overTwo);
  waitStep(H::PickLaser, 0.1);
}

TEST_F(HeartTest, AFinishedScalpelIsNotOfferedAgain) {
  open();
  playUntil("cuts");
  for (int i = 0; i < 3; ++i) {
    drag(kThumb[7], kCut[i], 1);
    waitStep(H::PickCutter, 2);
  }
  drag(kThumb[7], kCut[3], 1);
  stepSeconds(2);
  tap(kThumb[7]);
  EXPECT_EQ(stepNo(), H::BatchBusy);
  EXPECT_FALSE(named("scalpel")->isVisible());
  waitStep(H::TapOldVessel, 1.5);
}

TEST_F(HeartTest, APlacedClipIsNotTakenAgain) {
  open();
  playUntil("clips");
  tap(kThumb[6]);
  stepSeconds(1.5);
  drag(kClipOnTray[0], kClipTarget[0], 1);
  ASSERT_EQ(stepNo(), H::TapClip);
  EXPECT_EQ(heart->getPlacedCount(), 1);
  // The placed clip's (hidden) box lies where it was dropped.
  down(kClipTarget[0]);
  EXPECT_EQ(stepNo(), H::TapClip);
  up(kClipTarget[0]);
}

TEST_F(HeartTest, TheHeartbeatStopsWhenTheLevelIsLeft) {
  auto* audio = eng::AudioEngine::getInstance();
  open();
  playUntil("openChest");
  tap(kClamp1);
  const unsigned beat = heart->getHeartBeatId();
  ASSERT_NE(beat, 0u);
  EXPECT_EQ(audio->getEffectState(beat), eng::EffectState::PLAYING);
  director()->replaceScene(eng::Scene::create());
  step(2);
  EXPECT_NE(audio->getEffectState(beat), eng::EffectState::PLAYING);
}

// ---------------------------------------------------------------- the heart's slots
// The slot names of the heart file the game loads, in the file's order.
std::vector<std::string> heartFileSlots() {
  std::ifstream in(eng::TextureCache::getInstance()->getAssetDirectory() + "/heart.json");
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  std::vector<std::string> names;
  if (!doc.is_object() || !doc.contains("slots") || !doc["slots"].is_array()) return names;
  for (const auto& slot : doc["slots"]) names.push_back(slot.value("name", ""));
  return names;
}

TEST_F(HeartTest, TheSceneLogsEachSlotOfTheHeartFileInTheFilesOrder) {
  eng::LogCapture log;
  open();
  std::vector<std::string> expected;
  for (const std::string& name : heartFileSlots())
    expected.push_back(" heartSpine->findSlot(\"" + name + "\")->color.a=0;");
  // The body and the fourteen slots the operation shows and hides.
  ASSERT_GE(expected.size(), 15u);
  std::vector<std::string> logged;
  for (const auto& line : log.lines())
    if (line.text.find("heartSpine") != std::string::npos) logged.push_back(line.text);
  EXPECT_EQ(logged, expected);
}

// The heart's slots that show (alpha 1), in the data's order; a hidden one has alpha 0.
std::string shownSlots(eng::SkeletonAnimation* heart) {
  std::string shown;
  for (const eng::SkeletonSlot& slot : heart->getSlots()) {
    if (slot.a != 0 && slot.a != 1) return "slot " + slot.name + " at alpha " + std::to_string(slot.a);
    if (slot.a == 1) shown += (shown.empty() ? "" : " ") + slot.name;
  }
  return shown;
}

// Each slot changes at the move that does its step and at no other: the clips
// one by one as they are laid, a cut mark per cut (made on marks 3, 1, 4, 2),
// an old vessel when it is taken, and each new vessel with the two cuts it
// closes (new vessel 1 shows "new-nerve-2" over cuts 3 and 4).
TEST_F(HeartTest, TheHeartsSlotsComeAndGoWithTheSteps) {
  open();
  eng::SkeletonAnimation* sk = heart->getHeart();
  ASSERT_TRUE(sk->isLoaded());
  const std::string start = "body blue-nerve red-nerve";
  EXPECT_EQ(shownSlots(sk), start);
  playUntil("clips");
  EXPECT_EQ(shownSlots(sk), start);
  skipStage("clips");
  tap(kThumb[6]);
  stepSeconds(1.5);
  const char* afterClip[4] = {"body blue-nerve red-nerve clip-1", "body blue-nerve red-nerve clip-1 clip-2",
                              "body blue-nerve red-nerve clip-1 clip-2 clip-3",
                              "body blue-nerve red-nerve clip-1 clip-2 clip-3 clip-4"};
  for (int k = 0; k < 4; ++k) {
    drag(kClipOnTray[k], kClipTarget[k], 1);
    EXPECT_EQ(shownSlots(sk), afterClip[k]) << "clip " << k + 1;
  }
  waitStep(H::PickCutter, 6);
  skipStage("cuts");
  const std::string clips = " clip-1 clip-2 clip-3 clip-4";
  const std::string afterCut[4] = {
      "body blue-nerve red-nerve" + clips + " scalpel-cut-3",
      "body blue-nerve red-nerve" + clips + " scalpel-cut-1 scalpel-cut-3",
      "body blue-nerve red-nerve" + clips + " scalpel-cut-1 scalpel-cut-3 scalpel-cut-4",
      "body blue-nerve red-nerve" + clips + " scalpel-cut-1 scalpel-cut-2 scalpel-cut-3 scalpel-cut-4"};
  for (int i = 0; i < 4; ++i) {
    drag(kThumb[7], kCut[i], 1);
    EXPECT_EQ(shownSlots(sk), afterCut[i]) << "cut " << i + 1;
    waitStep(i < 3 ? H::PickCutter : H::TapOldVessel, 4);
  }
  skipStage("oldVessels");
  const std::string cuts = " scalpel-cut-1 scalpel-cut-2 scalpel-cut-3 scalpel-cut-4";
  // Taking the vessel hides it: the sprite in the hand stands in for it.
  down(kOldVessel[0]);
  EXPECT_EQ(shownSlots(sk), "body red-nerve" + clips + cuts);
  for (int i = 1; i <= 30; ++i) move(kOldVessel[0] + (kOnPlate - kOldVessel[0]) * (float(i) / 30));
  up(kOnPlate);
  waitStep(H::TapOldVessel, 1);
  down(kOldVessel[1]);
  EXPECT_EQ(shownSlots(sk), "body" + clips + cuts);
  for (int i = 1; i <= 30; ++i) move(kOldVessel[1] + (kOnPlate - kOldVessel[1]) * (float(i) / 30));
  up(kOnPlate);
  waitFor([&] { return named("newVessel2")->getPosition() == Vec2(788, 72); }, 4, "the new vessels");
  skipStage("newVessels");
  drag(kNewVessel[0], kNewVesselTarget[0], 1);
  EXPECT_EQ(shownSlots(sk), "body new-nerve-2" + clips + " scalpel-cut-1 scalpel-cut-2");
  waitStep(H::TapNewVessel, 1);
  drag(kNewVessel[1], kNewVesselTarget[1], 1);
  const std::string end = "body new-nerve-1 new-nerve-2" + clips;
  EXPECT_EQ(shownSlots(sk), end);
  stepSeconds(3);
  playUntil("");
  EXPECT_EQ(stepNo(), H::Over);
  EXPECT_EQ(shownSlots(sk), end);
}

// Each part of the heart lies where its step happens, once the chest is open:
// the clips on their targets, the cut marks on the vessel marks, the old
// vessels where the sprites that stand in for them are taken, the new vessels on
// their targets, all on the heart's body. The heartbeat moves them by a few units.
TEST_F(HeartTest, EachPartOfTheHeartLiesWhereItsStepHappens) {
  open();
  playUntil("buyClips");
  eng::SkeletonAnimation* sk = heart->getHeart();
  ASSERT_FLOAT_EQ(sk->getScaleX(), 1);
  // Every part shown at once, to see where each one is.
  for (eng::SkeletonSlot& slot : sk->getSlots()) slot.a = 1;
  step();
  struct Box {
    float left, bottom, right, top;
    Vec2 centre() const { return {(left + right) / 2, (bottom + top) / 2}; }
  };
  std::vector<std::pair<std::string, Box>> boxes;  // in the layer's space
  const eng::Affine toLayer = sk->getNodeToParentTransform();
  for (const eng::SkeletonPiece& piece : sk->getPieces()) {
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (uint32_t v = piece.firstVertex; v < piece.firstVertex + piece.vertexCount; ++v) {
      const Vec2 at = toLayer.apply({sk->getVertices()[2 * v], sk->getVertices()[2 * v + 1]});
      b = {std::min(b.left, at.x), std::min(b.bottom, at.y), std::max(b.right, at.x), std::max(b.top, at.y)};
    }
    boxes.emplace_back(sk->getSlots()[size_t(piece.slot)].name, b);
  }
  // A piece for every slot: each attachment's region is in the atlas.
  ASSERT_EQ(boxes.size(), sk->getSlots().size());
  auto boxOf = [&](const std::string& slot) {
    for (const auto& [name, b] : boxes)
      if (name == slot) return b;
    ADD_FAILURE() << "no piece for " << slot;
    return Box{};
  };
  const Box body = boxOf("body");
  const std::pair<std::string, std::string> parts[] = {
      {"clip-1", "clipTarget1"},        {"clip-2", "clipTarget2"},        {"clip-3", "clipTarget3"},
      {"clip-4", "clipTarget4"},        {"scalpel-cut-1", "vesselMark1"}, {"scalpel-cut-2", "vesselMark2"},
      {"scalpel-cut-3", "vesselMark3"}, {"scalpel-cut-4", "vesselMark4"}, {"blue-nerve", "oldVessel1"},
      {"red-nerve", "oldVessel2"},      {"new-nerve-1", "vesselTarget2"}, {"new-nerve-2", "vesselTarget1"}};
  for (const auto& [slot, node] : parts) {
    const Box b = boxOf(slot);
    const Vec2 at = named(node)->getPosition();
    EXPECT_NEAR(b.centre().x, at.x, 5) << slot << " on " << node;
    EXPECT_NEAR(b.centre().y, at.y, 5) << slot << " on " << node;
    EXPECT_TRUE(b.left > body.left && b.right < body.right && b.bottom > body.bottom && b.top < body.top)
        << slot << " outside the heart";
  }
}

// The open heart beats: its body swells by a twentieth and back once a second
// (the half-second beat played at half speed), from its full width.
TEST_F(HeartTest, TheOpenHeartBeatsOnceASecond) {
  open();
  playUntil("buyClips");
  eng::SkeletonAnimation* sk = heart->getHeart();
  ASSERT_FLOAT_EQ(sk->getScaleX(), 1);
  auto bodyWidth = [&] {
    for (const eng::SkeletonPiece& piece : sk->getPieces()) {
      if (sk->getSlots()[size_t(piece.slot)].name != "body") continue;
      float left = 1e9f, right = -1e9f;
      for (uint32_t v = piece.firstVertex; v < piece.firstVertex + piece.vertexCount; ++v) {
        left = std::min(left, sk->getVertices()[2 * v]);
        right = std::max(right, sk->getVertices()[2 * v]);
      }
      return right - left;
    }
    return 0.f;
  };
  // Two seconds, frame by frame: the widest and narrowest moments of each.
  float narrow[2] = {1e9f, 1e9f}, wide[2] = {0, 0};
  for (int f = 0; f < 120; ++f) {
    step();
    const float w = bodyWidth();
    narrow[f / 60] = std::min(narrow[f / 60], w);
    wide[f / 60] = std::max(wide[f / 60], w);
  }
  for (int s = 0; s < 2; ++s) {
    EXPECT_NEAR(narrow[s], 240, 1) << "second " << s;
    EXPECT_NEAR(wide[s], 252, 1) << "second " << s;
  }
}

}  // namespace
}  // namespace heart_test
