/*
 * Plays a neck operation as a chain of eight tools worked by drags and taps. Touch start picks a
 * lit thumb or acts on a tap, touch move carries the held object and calls a hit method on
 * contact, and that method locks touches, runs its animation and usually hands over to ToolOut,
 * which puts the tool away and leads on to the next thumb or page. State lives in stepNo, in
 * touchLock and in the opacity of thumbs and pieces, which doubles as a state code. Steps are
 * joined by fixed delays, so an animation's length and the delay that follows it must change
 * together.
 */
#include "surgeries/Neck_Surgery_View.h"

#include <string>

#include "app/design.h"
#include "app/globals.h"
#include "bridges/viewScale.h"
#include "eng/action.h"
#include "eng/label.h"
#include "eng/sprite.h"
#include "eng/ui.h"
#include "services/Hand_Indication.h"
#include "services/coin_panal.h"

using eng::Vec2;
using namespace surgery;

namespace {

// The tray, in thumb order: page 1 = 1-3, page 2 = 4-6, page 3 = 7-8.
constexpr ComeTool kTools[] = {
    {"magnet: lifts the two steel strips onto the tray", 100},
    {"blood-sample syringe: opens the counting pop-up", 500},
    {"cotton: wipes the blood away", 0},
    {"clamp: set on the wound, opened and closed by taps on its screw", 0},
    {"forceps: carry the two broken bone pieces to the tray", 0},
    {"gel", 70},
    {"needle: stitches the cut", 0},
    {"last tool: laid over the stitches", 0},
};
constexpr ComeRail kRail{-411, 89};

// Thumb codes of this scene beside ThumbReady, ThumbInHand and ThumbStage2.
constexpr int kThumbRest = 240;  // before its page lights it
// A thumb at this value matches none of the ready, in-hand or stage-2 tests, so touches pass it by
// until its page leaves or it is restored.
constexpr int kUsedUp = 250;     // the cotton and the clamp once used

// Opacity codes of the pieces lifted out of the neck (steel strips, bone pieces).
constexpr int kInPlace = 255;
// At most one piece has this value at a time, and the tray step finds the piece to lay down by it.
// The difference from 255 is too small to see.
constexpr int kCarried = 254;
// Fails both the in-place and the carried test, so a piece laid on the tray is not lifted or laid
// down a second time.
constexpr int kOnTray = 253;
// The blood stain: each counted rub takes 1; at this value the wipe is over.
constexpr int kStainWiped = 10;

// The tray comes up under the neck for the strips, the pieces and the new bone.
constexpr Vec2 kTrayUp{820, 10};
// Exactly 500 below kTrayUp (10 - 500 = -490), the same distance sendTrayDown moves the tray and
// its load. Change them together.
constexpr Vec2 kTrayDown{820, -490};
// Where a tool that laid its piece on the tray rests for the put-down.
constexpr Vec2 kOverTray{835, 158};
constexpr Vec2 kTraySparkle{819, 69};
// The hint from the neck to the tray, for the loaded magnet and forceps.
constexpr Vec2 kHintNeck{596, 379};
constexpr Vec2 kHintTray{814, 76};
// The tap arrow at the clamp's screw, before and after it moves.
constexpr Vec2 kScrewArrowOut{704, 175};
constexpr Vec2 kTopThumbArrow{81, 444};
// Where the clamp's taps make their burst.
constexpr Vec2 kClampBurst{548, 372};
// Each tap turns the screw one full turn and moves the clamp's jaws this far.
constexpr float kClampStep = 75;
constexpr float kTapSeconds = 2;

// Turns design coordinates into the units that setPosition and the actions take; the builders are
// given the plain design numbers instead. Distances such as (0, -500) go through it too, which
// stays right only while the conversion scales without adding an offset.
Vec2 dp(float x, float y) { return designPoint(x, y); }
Vec2 dp(Vec2 p) { return designPoint(p.x, p.y); }

// A 1 s jump of height 50 to `to` while "bubble_pop.mp3" plays.
eng::FiniteTimeAction* hop(Vec2 to) {
  return act::spawn({act::jumpTo(1.f, to, 50), act::sound("bubble_pop.mp3")});
}

// The frames once, `perFrame` seconds each.
eng::FiniteTimeAction* framesOnce(std::initializer_list<const char*> files, float perFrame) {
  std::vector<std::string> names(files.begin(), files.end());
  return eng::Animate::create(eng::Animation::createWithFiles(names, perFrame));
}

}  // namespace

// ---------------------------------------------------------------- creation
eng::Scene* Neck_Surgery_View::createScene() { return sceneOf<Neck_Surgery_View>(); }

Neck_Surgery_View::~Neck_Surgery_View() = default;

bool Neck_Surgery_View::init() {
  const bool opened = openScene(&Hand_Neck_Surgery_View_View, coin_Neck_Surgery_View_View,
                                [this](NodeBuilder& build) { buildScene(build); });
  // When the scene fails to open, no stage or timer is started on the half-built nodes.
  if (!opened) return false;
  // Touches wait for the first page: ToolCome(1) frees them 1.7 s on.
  touchLock.set(kInHand);
  after(this, 0, [this] { ToolCome(1); });
  schedule(&Neck_Surgery_View::moneyReset, 0.1f);
  return true;
}

void Neck_Surgery_View::buildScene(NodeBuilder& build) {
  background = build.sprite("neck_surgery_background.png", {512, 384});
  patientBody = build.sprite("neckview_boddy.png", {512, 384});
  buildGlow(build, "neckbutton_glow.png");
  buildThumbs(build, kTools, "neckview_thumb_%d.png", kRail, kThumbRest);
  bloodCut = build.sprite("blood_cutnn.png", {555, 362});
  bloodStain = build.sprite("bloodnn.png", {555, 362});
  steelStrip1 = build.sprite("stiel_pati_1nn.png", {585, 372});
  steelStrip2 = build.sprite("stiel_pati_2nn.png", {538, 418});
  tray = build.sprite("trayvek.png", kTrayDown, 1.f, 7);
  trayBone = build.sprite("new_bonenn.png", {814, -431}, 1.f, 8);
  buildUseTools(build, "neckview_use_%d.png", 9, true);
  buildLocks(build);
  buildSamplePopup(build);
  buildWound(build);
  gelSpot = build.sprite("apply_gel_2nn.png", {589, 375}, 0.f);
  // Anchored at the middle of its right edge, so when hitGel scales it up from 0 the gel spreads
  // to the left from a fixed point.
  if (gelSpot) gelSpot->setAnchorPoint({1, 0.5f});
  // Starts at 0 percent, so no stitch shows yet, but the node is already there as the contact
  // target of the needle and of the last tool.
  stitchLine = build.bar("stichcutnecview.png", {556, 351}, {1, 0}, {0, 1}, 0, 0);
  buildProbe(build, {523, 563}, 1.5f, 10);

  // The pairs copy the pointers as they are at this moment, so the table has to come after
  // buildWound, which sets the bone and clamp members.
  const std::pair<eng::Node*, const char*> names[] = {
      {bloodCut, "bloodCut"},       {bloodStain, "bloodStain"},     {steelStrip1, "steelStrip1"},
      {steelStrip2, "steelStrip2"}, {tray, "tray"},                 {trayBone, "trayBone"},
      {placedBone, "placedBone"},   {upBrokenBone, "upBrokenBone"}, {backBrokenBone, "backBrokenBone"},
      {clampButton, "clampButton"}, {gelSpot, "gelSpot"},           {stitchLine, "stitchLine"},
  };
  giveNames(names);
}

// Builds the counting pop-up as a layer with its own builder, so its parts open and close as one
// through the layer's scale. startSample scales it up and CounterStart shrinks it again.
void Neck_Surgery_View::buildSamplePopup(NodeBuilder& build) {
  samplePopup = build.adopt(eng::Layer::create());
  if (!samplePopup) return;
  samplePopup->setName("samplePopup");
  samplePopup->setPosition(0, 0);
  addChild(samplePopup, 0);
  NodeBuilder popup(samplePopup);
  popup.sprite("neck_surgery_background.png", {512, 384});
  popup.sprite("background_handnn.png", {512, 384});
  popup.sprite("beltnn.png", {876, 444});
  popup.sprite("red_dotnn.png", {468, 362});
  sampleSyringe = popup.sprite("neckview_use_2.png", {329, 213});
  popup.sprite("progres_back.png", {85, 524}, 1.f, 20);
  sampleProgress = popup.radial("progres_up.png", {85, 524}, 0, 20);
  auto systemLabel = [&](const char* text, Vec2 pos) {
    eng::Label* label = popup.adopt(eng::Label::createWithSystemFont(text, "Bebas-Regular.ttf", 30));
    if (!label) return label;
    label->setPosition(dp(pos));
    label->setTextColor({255, 255, 255, 255});
    label->enableOutline({0, 0, 0, 255}, -1);
    label->enableBold();
    samplePopup->addChild(label, 0);
    return label;
  };
  sampleLabel = systemLabel("0", {70, 524});
  systemLabel("%", {111, 524});
  if (sampleLabel) sampleLabel->setName("sampleLabel");
  if (sampleProgress) sampleProgress->setName("sampleProgress");
  // Scale 0 keeps the pop-up out of sight until startSample runs; the nodes inside keep their
  // normal sizes.
  samplePopup->setScale(0);
  // A failure in the pop-up's own builder is unknown to the outer one, so it is passed on as a
  // null node, the same thing a failed create would hand over.
  if (!popup.ok()) build.adopt<eng::Node>(nullptr);
}

// Prepares the wound closed and hidden: hitClamp makes the parts visible and the clamp taps widen
// them.
void Neck_Surgery_View::buildWound(NodeBuilder& build) {
  // Gives a layer zero width at full height, so it is a closed slit that clampTap opens by scaling
  // x alone.
  auto flat = [&](const char* file, Vec2 pos) {
    eng::Sprite* s = build.sprite(file, pos);
    if (s) s->setScale(0, designScale());
    return s;
  };
  openPart = flat("open_partnn.png", {551, 343});
  upBackBone = flat("up_back_bonenn.png", {551, 343});
  upBrokenBone = flat("up_broken_bonenn.png", {555, 352});
  // Unlike the layers around it the new bone is built at full width, because it first appears when
  // the wound is already open. It stays hidden until hitNewBone swaps it in for the bone from the
  // tray.
  placedBone = build.sprite("new_bonenn.png", {551, 372});
  if (placedBone) placedBone->setVisible(false);
  upUpBone = flat("up_up_bonenn.png", {551, 343});
  backBrokenBone = flat("back_broken_bonenn.png", {553, 350});

  // The clamp's parts share one parent so that the last closing tap can send the whole clamp away
  // with a single move. Touch tests on a part must therefore be made in this layer's space.
  clampGroup = build.adopt(eng::Layer::create());
  if (!clampGroup) return;
  clampGroup->setPosition(0, 0);
  addChild(clampGroup, 0);
  clampBody = build.sprite("clamp_1nn.png", {551, 343}, 1.f, 0, clampGroup);
  clampLeft = build.sprite("clamp_leftnn.png", {701, 343}, 1.f, 0, clampGroup);
  clampRight = build.sprite("clamp_rightnn.png", {375, 343}, 1.f, 0, clampGroup);
  clampButton = build.sprite("clamp_buttonnn.png", {626, 176}, 1.f, 0, clampGroup);
  // The screw turns about this point of its picture, and its position refers to the same point.
  if (clampButton) clampButton->setAnchorPoint({0.4f, 0.8f});
  // hitClamp makes the same nine nodes visible again. A part added to one list has to be added to
  // the other.
  for (eng::Node* n : {static_cast<eng::Node*>(openPart), static_cast<eng::Node*>(upBackBone),
                       static_cast<eng::Node*>(upUpBone), static_cast<eng::Node*>(backBrokenBone),
                       static_cast<eng::Node*>(upBrokenBone), static_cast<eng::Node*>(clampBody),
                       static_cast<eng::Node*>(clampLeft), static_cast<eng::Node*>(clampRight),
                       static_cast<eng::Node*>(clampButton)}) {
    if (n) n->setVisible(false);
  }
}

// ---------------------------------------------------------------- small methods
void Neck_Surgery_View::Touchwood_Sound(float) { playSound("taka_levena.mp3"); }

// True while the loaded magnet is out. No tap picks it up in that state: touchMove puts it at the
// finger wherever the finger is, so the touch need not begin on the magnet.
bool Neck_Surgery_View::waitsForAnyFinger() const {
  return stepNo == 1 && thumbIs(toolThumb[1], ThumbStage2);
}

// ---------------------------------------------------------------- tray stages
void Neck_Surgery_View::light(int k, float delay, std::function<void()> then) {
  lightThumb(delay, k, std::move(then));
}

// Brings on the pages and lights the thumb that is next. The argument is a stage, not a tool
// number: stage 2 lights tool 3, stage 5 tool 5 and stage 10 tool 8. Stages 3 and 8 clear a page
// and call the following stage one second later; a number without a case does nothing.
void Neck_Surgery_View::ToolCome(int n) {
  switch (n) {
    case 1:
      pageIn({{1, 0}, {2, 0.3f}, {3, 0.6f}});
      // The third thumb starts at 0.6 s, so 1.7 s leaves it about a second to arrive before the
      // first thumb lights and touches open.
      light(1, 1.7f);
      releaseTouchesAfter(1.7f);
      if (hint) hint->Arrow2Indi(dp(kTopThumbArrow), 1.7f, 1, -1, 1);
      break;
    case 2:
      light(3, 0);
      releaseTouchesAfter(0);
      if (hint) hint->OneWayMove(dp(170, 79), dp(634, 370), 0, 1, 1, -1);
      break;
    case 3:
      pageOut({{1, 0}, {2, 0.1f}, {3, 0.2f}}, 1.f, true);
      after(this, 1, [this] { ToolCome(4); });
      break;
    case 4:
      pageIn({{4, 0}, {5, 0.3f}, {6, 0.6f}});
      light(4, 1.7f);
      releaseTouchesAfter(1.7f);
      break;
    case 5:
      // Step 10 is tested by no touch handler. It moves the chain off the clamp's steps, and the
      // forceps are then followed by their thumb's state until they hold a piece.
      light(5, 0, [this] { stepNo = 10; });
      releaseTouchesAfter(0);
      if (hint) hint->OneWayMove(dp(170, 238), dp(634, 370), 0, 1, 1, -1);
      break;
    case 8:
      pageOut({{4, 0}, {5, 0.1f}, {6, 0.2f}}, 1.f, true);
      after(this, 1, [this] { ToolCome(9); });
      break;
    case 9:
      pageIn({{7, 0}, {8, 0.3f}});
      light(7, 1.7f);
      releaseTouchesAfter(1.7f);
      break;
    case 10:
      light(8, 0);
      releaseTouchesAfter(0);
      break;
    default:
      break;
  }
}

// Moves the tray and both pieces by the same distance, time and easing, so the pieces seem to lie
// on it. The move is relative: the tray must be standing at kTrayUp, or it will not end at
// kTrayDown.
void Neck_Surgery_View::sendTrayDown(eng::Sprite* first, eng::Sprite* second) {
  run(tray, act::spawn({act::backInOut(act::moveBy(0.5f, dp(0, -500))), act::sound("tool_back_to_place.mp3")}));
  run(first, act::backInOut(act::moveBy(0.5f, dp(0, -500))));
  run(second, act::backInOut(act::moveBy(0.5f, dp(0, -500))));
}

// Ends a tool's turn and starts what follows. Like ToolCome it counts stages, not tools: 1 is the
// magnet, 2 the cotton, 3 the forceps, 4 the gel, 6 the needle and 8 the last tool. Stage 5 puts
// nothing away but brings the tray with the new bone, and stage 9 ends the level.
void Neck_Surgery_View::ToolOut(int n) {
  switch (n) {
    case 1:
      // Uses the thumb's place and not homePos, because hitMagnetLift has overwritten homePos with
      // the magnet's place over the neck. The forceps in stage 3 need the same.
      homeTool(1, toolThumb[1]->getPosition());
      // hitMagnetOnTray has already counted the strip. After the first the count is 1 and the
      // magnet is lit again; after the second it is 2 and the chain moves on to the syringe.
      if (stripsOnTray <= 1) {
        // The magnet comes back for the other strip.
        light(1, 0.5f, [this] { restoreThumb(1); });
        if (hint) hint->Arrow2Indi(dp(kTopThumbArrow), 1, 1, -1, 1);
      } else {
        light(2, 0.5f, [this] { restoreThumb(1); });
        settleThumb(1);
        stepNo = 3;
        touchLock.set(kStripsDone);
        sendTrayDown(steelStrip1, steelStrip2);
      }
      releaseTouchesAfter(1);
      break;
    case 2:
      homeTool(3, homePos);
      after(this, 0.5f, [this] { restoreThumb(3); });
      after(this, 1, [this] { ToolCome(3); });
      break;
    case 3:
      homeTool(5, toolThumb[5]->getPosition());
      // Same rule as for the strips: a count of 1 relights the forceps for the other bone piece, a
      // count of 2 lights the gel.
      if (bonesOnTray <= 1) {
        light(5, 0.5f, [this] { restoreThumb(5); });
        if (hint) hint->OneWayMove(dp(170, 238), dp(634, 370), 0, 1, 1, -1);
      } else {
        light(6, 0.5f, [this] { restoreThumb(5); });
        settleThumb(5);
        if (hint) hint->OneWayMove(dp(158, 85), dp(621, 379), 1, 1, 0.8f, -1);
        stepNo = 15;
        sendTrayDown(upBrokenBone, backBrokenBone);
      }
      releaseTouchesAfter(1);
      break;
    case 4:
      homeTool(6, homePos);
      after(this, 0.5f, [this] { restoreThumb(6); });
      // Touches are still locked from hitGel here; stage 5 frees them once the tray has arrived.
      after(this, 1, [this] { ToolOut(5); });
      break;
    case 5:
      // The tray comes back with the new bone on it.
      stepNo = 16;
      run(tray, act::spawn({act::backOut(act::moveTo(1, dp(kTrayUp))), act::sound("panel_come.mp3")}));
      if (trayBone) {
        // The bone starts at y -431 and rises by 500 to 69 in the same second and with the same
        // easing as the tray, so the two arrive together.
        run(trayBone, act::backOut(act::moveTo(1, trayBone->getPosition() + dp(0, 500))));
      }
      if (hint) hint->OneWayMove(dp(967, 68), dp(658, 379), 1, 1, 0.8f, -1);
      releaseTouchesAfter(1);
      break;
    case 6:
      homeTool(7, homePos);
      after(this, 0.5f, [this] { restoreThumb(7); });
      after(this, 1, [this] { ToolCome(10); });
      break;
    case 8:
      pageOut({{7, 0}, {8, 0.1f}}, 1.f, true);
      after(this, 1, [this] { ToolOut(9); });
      break;
    case 9:
      levelEnd();
      break;
    default:
      break;
  }
}

// Touches stay locked: the HUD's next button is the way on.
void Neck_Surgery_View::levelEnd() {
  after(this, 0, [this] {
    levelEndConfetti();
    showNextAndPay();
  });
}

void Neck_Surgery_View::CounterStart(float) {
  ++sampleCount;
  if (sampleLabel) sampleLabel->setString(std::to_string(sampleCount));
  // The tick that reaches 100 also unschedules the counter, so the label stops at exactly 100 and
  // the closing steps below run once.
  if (sampleCount != 100) return;
  // Only the sample's own alarm ends: praise, coins and the HUD's sounds go on.
  toolLoop[2].stop();
  unschedule(&Neck_Surgery_View::CounterStart);
  if (hint) hint->Particle1(dp(512, 384), 1, 0, "end_part.plist");
  // The pop-up rests for 2 s and shrinks in 0.5 s, so it is gone when the cotton is lit at 3 s.
  run(samplePopup, act::seq({act::delay(2), act::spawn({act::scaleTo(0.5f, 0), act::sound("close_popup.mp3")})}));
  after(this, 3, [this] { ToolCome(2); });
}

// ---------------------------------------------------------------- touch start
void Neck_Surgery_View::touchStart() {
  // Any lock value other than kFree blocks a new touch. The different values matter to code that
  // asks which phase is running, as touchMove does with kInHand.
  if (touchLock.value() != kFree) return;
  // One touch acts on one thing: a ready thumb, or else one tap. A thumb in any
  // other state ignores the touch, locked or not.
  for (int k = 1; k <= toolCount(); ++k) {
    if (!boxContains(toolThumb[k], touchPos) || !thumbIs(toolThumb[k], ThumbReady)) continue;
    // A locked tool is offered for sale and not picked, and the touch ends there.
    if (isLocked(k)) {
      buyTool(k);
    } else {
      pick(k);
    }
    return;
  }
  // The screw is a child of clampGroup while the touch is in the scene's space, so the point goes
  // through world space into the group's own before the test.
  const bool onScrew = boxContains(clampButton, clampGroup ? clampGroup->convertToNodeSpace(convertToWorldSpace(touchPos)) : touchPos);
  // The step decides what a tap on the screw means: 6 and 7 are the opening taps, 18 and 19 the
  // closing ones. At any other step the screw ignores taps.
  if (onScrew && stepNo == 6) {
    clampTap(true, true);
  } else if (onScrew && stepNo == 7) {
    clampTap(true, false);
  } else if (stepNo == 12 && boxContains(useTool[5], touchPos)) {
    takeIntoHand(useTool[5], 13);
  } else if (stepNo == 16 && boxContains(trayBone, touchPos)) {
    takeIntoHand(trayBone, 17);
  } else if (onScrew && stepNo == 18) {
    clampTap(false, true);
  } else if (onScrew && stepNo == 19) {
    clampTap(false, false);
  }
}

void Neck_Surgery_View::pick(int k) {
  // Tool 2 puts nothing in the hand: its sample runs in the pop-up.
  pickTool(k, k != 2, toolThumb[k]->getPosition());
  if (hint) {
    hint->HideAllArrow2(5);
    hint->HideHand();
  }
  switch (k) {
    case 1:
      if (hint) hint->Arrow2Indi(dp(555, 402), 0, 1, -1, 1);
      break;
    case 2:
      startSample();
      // Returns before holdTouch, since nothing is in the hand and startSample has set its own
      // lock.
      return;
    case 3:
      // Heard only while the cotton rubs the stain.
      toolLoop[3].start("cotton.mp3", true);
      break;
    case 8:
      // The last tool is carried at a fifth of its size; hitLastTool lets it grow to full size on
      // the neck.
      useTool[8]->setScale(0.2f * designScale());
      break;
    default:
      break;
  }
  holdTouch();
}

void Neck_Surgery_View::startSample() {
  stepNo = 5;
  lockTouches(kSampleRuns);
  run(samplePopup, act::seq({act::place({0, 0}), act::spawn({act::scaleTo(0.5f, 1), act::sound("pop_up_open.mp3")})}));
  // Waits out the pop-up's 0.5 s opening. The counter then takes 100 ticks of 0.1 s, which is the
  // same 10 s as the progress dial, so number and dial end together.
  after(this, 0.5f, [this] {
    schedule(&Neck_Surgery_View::CounterStart, 0.1f);
    run(sampleProgress, act::progressTo(10, 100));
    toolLoop[2].start("watchAlarm.mp3", false);
  });
  // Four frames of 3 s last 12 s from the tap. The count ends at about 10.5 s and the pop-up
  // starts to shrink 2 s later, so the last frame is reached while it is still open.
  run(sampleSyringe, framesOnce({"neckview_use_2.png", "blood_bottle_animation_2nn.png",
                                 "blood_bottle_animation_3nn.png", "blood_bottle_animation_4nn.png"},
                                3.f));
}

// The four taps on the clamp's screw: two open the wound, two close it again.
void Neck_Surgery_View::clampTap(bool opening, bool first) {
  if (hint) hint->HideAllArrow2(5);
  playSound("arrow_tap.mp3");
  playSound("OpeningTap.mp3");
  // The rotate-to 720 turns the screw by exactly one turn on every tap.
  run(clampButton, act::rotateTo(kTapSeconds, 720));
  // One tap moves the parts by 75: clampLeft goes 701, 626, 551 over the two opening taps,
  // clampRight 375, 450, 525 and the screw 626, 701, 776. The closing taps take the same steps
  // back.
  const float dx = opening ? kClampStep : -kClampStep;
  run(clampLeft, act::moveBy(kTapSeconds, dp(-dx, 0)));
  run(clampRight, act::moveBy(kTapSeconds, dp(dx, 0)));
  run(clampButton, act::moveBy(kTapSeconds, dp(dx, 0)));
  // Width the wound reaches with this tap: 0.5 then 1 when opening, 0.5 then 0 when closing.
  const float width = opening ? (first ? 0.5f : 1.f) : (first ? 0.5f : 0.f);
  std::vector<eng::Node*> wound = {openPart, upUpBone, upBackBone, upBrokenBone, backBrokenBone};
  // The new bone joins only the closing taps. It was shown at full width in the open wound and now
  // has to narrow with it.
  if (!opening) wound.push_back(placedBone);
  for (eng::Node* layer : wound) {
    run(layer, eng::ScaleTo::create(kTapSeconds, width * designScale(), designScale()));
  }
  // The step advances at the start of the motion, while the lock keeps the next tap from acting on
  // it too early.
  stepNo = opening ? (first ? 7 : 8) : (first ? 19 : 20);
  lockTouches(kRunning);
  const bool last = !opening && !first;
  if (hint) hint->Particle1(dp(kClampBurst), 2, last ? 2.f : 1.f, "bowl_particles.plist");
  if (first) {
    if (hint) hint->Arrow2Indi(dp(kScrewArrowOut), 2, 1, -1, 1);
    releaseTouchesAfter(kTapSeconds);
  } else if (opening) {
    after(this, 1, [this] { ToolCome(5); });
  } else {
    if (clampGroup) {
      const Vec2 away = clampGroup->getPosition() + dp(1000, 0);
      // The clamp waits the 2 s its jaws need, is out of the picture at 2.5 s, and the page
      // changes at 3 s.
      run(clampGroup, act::seq({act::delay(2), act::spawn({act::moveTo(0.5f, away), act::sound("tool_back_to_place.mp3")})}));
    }
    after(this, 3, [this] { ToolCome(8); });
  }
}

// The loaded forceps or the new bone, tapped where they lie, go into the hand.
void Neck_Surgery_View::takeIntoHand(eng::Node* held, int step) {
  // These two objects have no thumb in hand to identify them, so touchMove and touchEnd recognise
  // them by step 13 (forceps) or 17 (new bone).
  stepNo = step;
  lockTouches(kInHand);
  if (hint) {
    hint->HideAllArrow2(5);
    hint->HideHand();
  }
  playSound("arrow_tap.mp3");
  // The place it is taken from becomes home, so a release in mid-air brings it back there and not
  // to the tool rail.
  homePos = held->getPosition();
  holdTouch();
}

// ---------------------------------------------------------------- touch move
void Neck_Surgery_View::touchMove() {
  if (touchLock.value() == kInHand) {
    // The object in the hand decides which step this move belongs to.
    if (thumbIs(toolThumb[8], ThumbInHand)) {
      useTool[8]->setPosition(touchPos);
      if (boxesMeet(useTool[8], stitchLine)) hitLastTool();
    } else if (thumbIs(toolThumb[7], ThumbInHand)) {
      useTool[7]->setPosition(touchPos);
      // The 255 test lets the needle strike once: hitNeedle sets the line to 254. The gel spot and
      // the new bone are guarded in the same way.
      if (boxesMeet(useTool[7], stitchLine) && thumbIs(stitchLine, 255)) hitNeedle();
    } else if (stepNo == 17) {
      trayBone->setPosition(touchPos);
      if (boxesMeet(trayBone, placedBone) && thumbIs(trayBone, 255)) hitNewBone();
    } else if (thumbIs(toolThumb[6], ThumbInHand)) {
      useTool[6]->setPosition(touchPos);
      if (boxesMeet(useTool[6], gelSpot) && thumbIs(gelSpot, 255)) hitGel();
    } else if (stepNo == 13) {
      useTool[5]->setPosition(touchPos);
      if (boxesMeet(useTool[5], tray)) hitForcepsOnTray();
    } else if (thumbIs(toolThumb[5], ThumbInHand)) {
      useTool[5]->setPosition(touchPos);
      // If the forceps touch both pieces at once, the one tested first is lifted. A piece already
      // on the tray fails the in-place test, so the second trip can take only the other one.
      if (boxesMeet(useTool[5], upBrokenBone) && thumbIs(upBrokenBone, kInPlace)) {
        hitForcepsLift(upBrokenBone);
      } else if (boxesMeet(useTool[5], backBrokenBone) && thumbIs(backBrokenBone, kInPlace)) {
        hitForcepsLift(backBrokenBone);
      }
    } else if (thumbIs(toolThumb[4], ThumbInHand)) {
      useTool[4]->setPosition(touchPos);
      // Contact is tested with the probe at the finger itself, not with the box of the clamp's
      // picture.
      if (probeMeets({0, 0}, bloodCut)) hitClamp();
    } else if (thumbIs(toolThumb[3], ThumbInHand)) {
      useTool[3]->setPosition(touchPos);
      rubCotton();
    } else if (thumbIs(toolThumb[1], ThumbInHand)) {
      useTool[1]->setPosition(touchPos);
      if (boxesMeet(useTool[1], steelStrip2) && thumbIs(steelStrip2, kInPlace)) {
        hitMagnetLift(steelStrip2);
      } else if (boxesMeet(useTool[1], steelStrip1) && thumbIs(steelStrip1, kInPlace)) {
        hitMagnetLift(steelStrip1);
      }
    }
    return;
  }
  // The loaded magnet is carried whatever the lock says.
  if (stepNo == 1 && thumbIs(toolThumb[1], ThumbStage2)) {
    useTool[1]->setPosition(touchPos);
    if (hint) hint->HideHand();
    if (boxesMeet(useTool[1], tray)) hitMagnetOnTray();
  }
}

// In the hand: what touch move carries or touch end puts back.
bool Neck_Surgery_View::toolInHand() const {
  // These steps count without a look at the lock, because the loaded magnet is carried while the
  // lock still says kRunning.
  if (stepNo == 1 || stepNo == 13 || stepNo == 17) return true;
  if (touchLock.value() != kInHand) return false;
  for (int n = 1; n <= toolCount(); ++n) {
    if (thumbIs(toolThumb[n], ThumbInHand)) return true;
  }
  return false;
}

void Neck_Surgery_View::hitLastTool() {
  // The win is reported at the contact, about 2 s before levelEnd shows the way on.
  levelWon();
  lockTouches(kRunning);
  // Leaving ThumbInHand is what keeps a finger lifted during the animation from sending the tool
  // back, since touchEnd returns only a tool whose thumb is in that state. The other hit methods
  // rely on this too.
  toolThumb[8]->setOpacity(ThumbStage2);
  if (hint) hint->HideAllArrow2(5);
  useTool[8]->setPosition(dp(551, 332));
  playSound("paper-rip.mp3");
  run(useTool[8], act::scaleTo(1, 1));
  if (hint) hint->Particle1(gelSpot->getPosition(), 1, 1, "startBlink.plist");
  after(this, 1, [this] { ToolOut(8); });
}

void Neck_Surgery_View::hitNeedle() {
  toolThumb[7]->setOpacity(ThumbStage2);
  stitchLine->setOpacity(254);
  if (hint) hint->HideAllArrow2(5);
  useTool[7]->setPosition(dp(478, 168));
  // Seven stitches up the cut, each a little further along the line.
  std::vector<eng::FiniteTimeAction*> stitches;
  // Each stitch takes 0.5 + 0.2 s, so seven take 4.9 s and fit the 5 s before ToolOut(6). The
  // sideways moves cancel out and each stitch ends 70 higher than it began.
  for (float percent : {15.f, 40.f, 55.f, 60.f, 75.f, 80.f, 100.f}) {
    eng::ProgressTimer* line = stitchLine;
    stitches.push_back(act::spawn({act::rotateTo(0.5f, -90), act::moveBy(0.5f, dp(50, 0)),
                                   act::call([line, percent] { run(line, act::progressTo(0.5f, percent)); })}));
    stitches.push_back(act::spawn({act::rotateTo(0.2f, 0), act::moveBy(0.2f, dp(-50, 70))}));
  }
  run(useTool[7], eng::Sequence::create(stitches));
  lockTouches(kRunning);
  schedule(&Neck_Surgery_View::Touchwood_Sound, 0.4f, 10, 1);
  if (hint) hint->Particle1(gelSpot->getPosition(), 2, 5, "shoes_particle.plist");
  after(this, 5, [this] { ToolOut(6); });
}

void Neck_Surgery_View::hitNewBone() {
  trayBone->setOpacity(253);
  stepNo = 18;
  if (hint) hint->HideAllArrow2(5);
  lockTouches(kRunning);
  // The bone from the tray flies for 1 s and is then swapped for placedBone, which lies among the
  // wound's layers and can narrow with them.
  run(trayBone, hop(placedBone->getPosition()));
  after(this, 1, [this] {
    trayBone->setVisible(false);
    gelSpot->setVisible(false);
    placedBone->setVisible(true);
  });
  if (hint) hint->Particle1(gelSpot->getPosition(), 1, 1, "shoes_particle.plist");
  tray->setPosition(dp(kTrayDown));
  // After two opening taps the screw stands at 626 + 2 * 75 = 776, so the arrow for the closing
  // taps points there.
  if (hint) hint->Arrow2Indi(dp(780, 171), 1, 1, -1, 1);
  releaseTouchesAfter(1);
}

void Neck_Surgery_View::hitGel() {
  toolThumb[6]->setOpacity(ThumbStage2);
  gelSpot->setOpacity(254);
  if (hint) hint->HideAllArrow2(5);
  lockTouches(kRunning);
  run(useTool[6], hop(dp(751, 448)));
  // The tool needs 1 s to arrive. Then it pulses while the gel spreads for 2 s, which ends with
  // the 3 s timer below.
  after(this, 1, [this] {
    toolLoop[6].start("rubbing_cream.mp3", false);
    pulseForever(useTool[6], 0.5f, 0.9f, 1.f);
    run(gelSpot, act::scaleTo(2, 1));
  });
  if (hint) hint->Particle1(gelSpot->getPosition(), 1, 3, "seekspotround.plist");
  after(this, 3, [this] {
    // The cream's own loop ends, not every sound that happens to play.
    toolLoop[6].stop();
    // The pulse has no end of its own and has to be stopped before ToolOut(4) sends the tool home.
    useTool[6]->stopAllActions();
    ToolOut(4);
  });
}

// A piece carried from the neck is laid on the tray at `spot`.
void Neck_Surgery_View::layOnTray(eng::Sprite* piece, Vec2 spot, int& count) {
  ++count;
  piece->setOpacity(kOnTray);
  // One above the tray's 7, so the piece is drawn on top of the tray. It also has to be made
  // visible again, because the lift hid it while the tool's picture showed it.
  piece->setLocalZOrder(8);
  piece->setPosition(dp(spot));
  piece->setVisible(true);
}

void Neck_Surgery_View::hitForcepsOnTray() {
  // Leaving step 13 at once keeps touchEnd from carrying the forceps back to the neck when the
  // finger lifts over the tray.
  stepNo = 14;
  lockTouches(kRunning);
  if (hint) hint->HideHand();
  useTool[5]->setPosition(dp(kOverTray));
  if (thumbIs(upBrokenBone, kCarried)) {
    layOnTray(upBrokenBone, {800, 63}, bonesOnTray);
  } else if (thumbIs(backBrokenBone, kCarried)) {
    layOnTray(backBrokenBone, {800, 83}, bonesOnTray);
  }
  playSound("put_on_tray_metal.mp3");
  after(this, 0, [this] { useTool[5]->setTexture("neckview_use_5.png"); });
  if (hint) hint->Particle1(dp(kTraySparkle), 1, 1, "newParticles_4.plist");
  after(this, 1, [this] { ToolOut(3); });
}

void Neck_Surgery_View::hitForcepsLift(eng::Sprite* piece) {
  stepNo = 11;
  toolThumb[5]->setOpacity(ThumbStage2);
  piece->setOpacity(kCarried);
  if (hint) hint->HideAllArrow2(5);
  lockTouches(kRunning);
  run(useTool[5], hop(piece->getPosition()));
  // Each piece has its own picture of the loaded forceps, so the piece itself can be hidden while
  // it is carried.
  const char* holding = piece == upBrokenBone ? "neckview_use_555.png" : "neckview_use_55.png";
  after(this, 1, [this, piece, holding] {
    piece->setVisible(false);
    useTool[5]->setTexture(holding);
    // From step 12 the loaded forceps lie over the neck and wait for a tap. Their thumb is no
    // longer ready, so touchStart looks for the tap on the forceps themselves.
    stepNo = 12;
    homePos = useTool[5]->getPosition();
  });
  if (hint) hint->Particle1(upUpBone->getPosition(), 1, 1, "shoes_particle.plist");
  tray->setPosition(dp(kTrayUp));
  if (hint) hint->OneWayMove(dp(kHintNeck), dp(kHintTray), 0, 1, 0.8f, -1);
  releaseTouchesAfter(1);
}

void Neck_Surgery_View::hitClamp() {
  stepNo = 6;
  lockTouches(kRunning);
  toolThumb[4]->setOpacity(kUsedUp);
  run(useTool[4], act::seq({hop(clampBody->getPosition()), act::hide()}));
  if (hint) hint->Particle1(bloodStain->getPosition(), 1, 1, "bowl_particles.plist");
  // The clamp tool hides itself at the end of its 1 s hop and the real clamp parts take its place.
  // The wound layers become visible too but still have zero width, so nothing of them is seen
  // before the first tap.
  after(this, 1, [this] {
    for (eng::Node* n : {static_cast<eng::Node*>(openPart), static_cast<eng::Node*>(upBackBone),
                         static_cast<eng::Node*>(upUpBone), static_cast<eng::Node*>(clampBody),
                         static_cast<eng::Node*>(clampLeft), static_cast<eng::Node*>(clampRight),
                         static_cast<eng::Node*>(clampButton), static_cast<eng::Node*>(upBrokenBone),
                         static_cast<eng::Node*>(backBrokenBone)}) {
      n->setVisible(true);
    }
  });
  if (hint) hint->Arrow2Indi(dp(631, 175), 1, 1, -1, 1);
  releaseTouchesAfter(1);
}

// The cotton's tip sits 130 units left of and 90 above the finger; every move
// with it on the stain wipes a little.
void Neck_Surgery_View::rubCotton() {
  if (probeMeets({-130, 90}, bloodStain) && bloodStain->getOpacity() > kStainWiped) {
    rubContact(3, bloodStain, -1);
  }
  // The exact comparison works because a rub takes 1 and the test above stops at 10: from 255 that
  // is 245 counted rubs. A larger step could jump past 10 and the wipe would not end.
  if (bloodStain->getOpacity() != kStainWiped) return;
  toolThumb[3]->setOpacity(kUsedUp);
  toolLoop[3].stop();
  lockTouches(kRunning);
  // Clears the faint remainder, and since 0 is not 10 this end cannot be reached again.
  bloodStain->setOpacity(0);
  if (hint) hint->Particle1(bloodStain->getPosition(), 2, 1, "bowl_particles.plist");
  after(this, 0, [this] { ToolOut(2); });
}

void Neck_Surgery_View::hitMagnetLift(eng::Sprite* strip) {
  lockTouches(kRunning);
  toolThumb[1]->setOpacity(ThumbStage2);
  strip->setOpacity(kCarried);
  if (hint) hint->HideAllArrow2(5);
  // The magnet goes to the first strip's place, whichever strip it touched.
  run(useTool[1], hop(steelStrip1->getPosition()));
  after(this, 1, [this, strip] {
    strip->setVisible(false);
    useTool[1]->setTexture("magnet_use_2.png");
  });
  if (hint) hint->Particle1(steelStrip1->getPosition(), 1, 1, "shoes_particle.plist");
  tray->setPosition(dp(kTrayUp));
  if (hint) hint->OneWayMove(dp(kHintNeck), dp(kHintTray), 0, 1, 0.8f, -1);
  // The loaded magnet is then carried without a new pick; touches stay locked.
  after(this, 2, [this] {
    // Until this runs, moves do nothing: the lock is not kInHand and the step is not 1. homePos is
    // now the place over the neck, where touchEnd returns the loaded magnet.
    stepNo = 1;
    homePos = useTool[1]->getPosition();
  });
}

void Neck_Surgery_View::hitMagnetOnTray() {
  lockTouches(kRunning);
  if (hint) hint->HideHand();
  // Ends the carrying step, so further moves and the lifting of the finger no longer act on the
  // magnet.
  stepNo = 2;
  useTool[1]->setPosition(dp(kOverTray));
  if (thumbIs(steelStrip2, kCarried)) {
    layOnTray(steelStrip2, {840, 63}, stripsOnTray);
  } else if (thumbIs(steelStrip1, kCarried)) {
    layOnTray(steelStrip1, {740, 63}, stripsOnTray);
  }
  playSound("put_on_tray_metal.mp3");
  after(this, 0, [this] { useTool[1]->setTexture("neckview_use_1.png"); });
  if (hint) hint->Particle1(dp(kTraySparkle), 1, 1, "newParticles_4.plist");
  after(this, 1, [this] { ToolOut(1); });
}

// ---------------------------------------------------------------- touch end
void Neck_Surgery_View::touchEnd() {
  if (stepNo == 1) {
    // The loaded magnet flies back over the neck; the next move carries it on.
    if (hint) hint->HideAllArrow2(5);
    // stepNo stays 1 and the lock is left alone, so the next move takes the magnet up again from
    // wherever the finger is.
    carryBack(useTool[1], homePos);
    if (hint) hint->OneWayMove(dp(kHintNeck), dp(kHintTray), 0, 0.5f, 0.8f, -1);
  } else if (stepNo == 17) {
    // Back to step 16, where the bone must be tapped again; touches open after the 0.6 s it is
    // given to get back. The forceps return to step 12 in the same way.
    stepNo = 16;
    if (hint) {
      hint->HideAllArrow2(5);
      hint->HideHand();
    }
    carryBack(trayBone, homePos);
    if (hint) hint->OneWayMove(dp(967, 68), dp(658, 379), 1, 0.6f, 0.8f, -1);
    releaseTouchesAfter(0.6f);
  } else if (stepNo == 13) {
    stepNo = 12;
    if (hint) {
      hint->HideAllArrow2(5);
      hint->HideHand();
    }
    carryBack(useTool[5], homePos);
    if (hint) hint->OneWayMove(dp(kHintNeck), dp(kHintTray), 0, 0.6f, 0.8f, -1);
    releaseTouchesAfter(0.6f);
  } else if (touchLock.value() == kInHand && toolNo >= 1 && thumbIs(toolThumb[toolNo], ThumbInHand)) {
    // Reached by an ordinary tool let go before its target. toolNo is checked first because it
    // indexes the thumbs.
    toolReturn(toolNo);
  }
}

// Sends a missed tool home and shows again the hint that led to it. Tools without a case go back
// without a new hint.
void Neck_Surgery_View::toolReturn(int k) {
  if (hint) {
    hint->HideAllArrow2(5);
    hint->HideHand();
  }
  returnTool(k);
  if (!hint) return;
  switch (k) {
    case 1:
      // With one strip already on it, the tray has to stay up for the second.
      if (stripsOnTray == 0) tray->setPosition(dp(kTrayDown));
      hint->Arrow2Indi(dp(kTopThumbArrow), 0.6f, 1, -1, 1);
      break;
    case 3:
      hint->OneWayMove(dp(170, 79), dp(634, 370), 0, 0.6f, 1, -1);
      break;
    case 5:
      hint->OneWayMove(dp(170, 238), dp(634, 370), 0, 1, 1, -1);
      break;
    case 6:
      hint->OneWayMove(dp(158, 85), dp(621, 379), 0, 1, 0.8f, -1);
      break;
    default:
      break;
  }
}
