/*
 * Plays a foot operation as a chain of steps held in stepNo: a tap takes a tool, a drag brings it
 * to its target, and a lift off target sends it back. Touch start and touch end look the step up
 * in two tables, while touch move switches on it. A drag that succeeds starts its animations and
 * stores the next step, directly or by a timer that follows a busy step. Numbered batches bring
 * props and thumbs in and out. The handlers share homePos for the flight home, the hidden TipProbe
 * as a hit box, the turning ring and the tool's sound loop.
 */
#include "surgeries/Foot_Surgery.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "app/design.h"
#include "app/globals.h"
#include "bridges/viewScale.h"
#include "eng/audio.h"
#include "eng/label.h"
#include "eng/particle.h"
#include "eng/sprite.h"
#include "eng/ui.h"
#include "services/coin_panal.h"

using eng::Vec2;
using namespace surgery;

namespace {

// Positions in the tables and handlers are design units and pass through here before they reach a
// node. Offsets written as a plain Vec2 next to a dp() call, such as the 2000 of a parked prop,
// are added after the conversion and are not scaled by it.
Vec2 dp(float x, float y) { return designPoint(x, y); }
Vec2 dp(Vec2 p) { return designPoint(p.x, p.y); }
// Props wait 2000 below their place until a batch raises them.
Vec2 sunk(float x, float y) { return dp(x, y) + Vec2(0, -2000); }

// The syringe (2) and the plaster roll (10) are locked on every visit.
constexpr int kPrices[] = {0, 500, 0, 0, 0, 0, 0, 0, 0, 90};
const InTray kTray{"Buttons_%d.png", "button.png", "Thumb_use%d.png", kPrices, 255};

constexpr Vec2 kBowlAt{295, 147};
constexpr Vec2 kBottleAt{332, 155};
constexpr Vec2 kPartTrayAt{832, 38};
constexpr Vec2 kBoneTrayAt{820, 78};
constexpr Vec2 kClampTrayAt{823, 116};
constexpr Vec2 kXrayPlateAt{798, 144};
constexpr Vec2 kArrowAt{86, 514};
// Batch 5 puts the thumb glow here, so that it does not stay on the rail between the end of the
// rub and the arrival of thumb 4.
constexpr Vec2 kGlowPark{2000, 2000};
// The ring's first place serves both the injection and the rub. pickMarker and pickNeedle move it,
// so code that shows it later must set its position first.
constexpr Vec2 kRingAt{495, 457};
// The tweezers' lower half, drawn from its corner, follows the finger here.
constexpr Vec2 kTipOffset{-110, -150};

// The rub: each counting move adds this to the meter, until the iodine is opaque.
constexpr int kRubDone = 245;

// The needle's way along the wound, 0.5 s a move (the fifth 0.25 s).
constexpr Vec2 kSewingPath[22] = {
    {325, 522}, {342, 548}, {352, 506}, {370, 532}, {380, 497}, {395, 517}, {399, 476}, {415, 498},
    {419, 464}, {434, 486}, {438, 446}, {452, 469}, {455, 430}, {474, 458}, {476, 418}, {493, 440},
    {495, 407}, {514, 432}, {519, 397}, {538, 416}, {538, 382}, {554, 404}};

// appreciate_sound draws an index with % 10, so the length of this list and that number must
// change together.
const char* const kPraiseVoices[10] = {"amazing.mp3",   "awesome.mp3",   "perfect.mp3",
                                       "fantastic.mp3", "great.mp3",     "welldone.mp3",
                                       "wonderful.mp3", "you_are_very_telented.mp3",
                                       "you_have_got_skills.mp3", "excellent.mp3"};

// The factors are relative to the design scale, so (1, 1) is a layer's full size and (0.3, 1) is
// the same height at 30 percent of the width. The wound opens and closes by changing just the
// first factor.
eng::FiniteTimeAction* scaleXY(float seconds, float sx, float sy) {
  return eng::ScaleTo::create(seconds, sx * designScale(), sy * designScale());
}

}  // namespace

// ---------------------------------------------------------------- tables
// A tap of touch start: the step, the box the touch must lie in, what it does.
struct Foot_Surgery::TapStep {
  // Names the node whose box the touch must hit; touchStart maps each value to its sprite. Thumb
  // is the one value that reads n and that is also tested for a lock.
  enum class On { Thumb, Filled, Cotton, ClampTray, Clamp1, BoneTray };
  int step;
  On on;
  int n;  // the thumb, for On::Thumb
  void (Foot_Surgery::*tap)();
};

// A locked thumb is never picked: it is bought first.
const Foot_Surgery::TapStep Foot_Surgery::kTapSteps[] = {
    {PickXray, TapStep::On::Thumb, 1, &Foot_Surgery::pickXray},
    {PickSyringe, TapStep::On::Thumb, 2, &Foot_Surgery::pickSyringe},
    {TapFilled, TapStep::On::Filled, 0, &Foot_Surgery::tapFilled},
    {PickCotton, TapStep::On::Thumb, 3, &Foot_Surgery::pickCotton},
    {TapCotton, TapStep::On::Cotton, 0, &Foot_Surgery::tapCotton},
    {PickMarker, TapStep::On::Thumb, 4, &Foot_Surgery::pickMarker},
    {PickScalpel, TapStep::On::Thumb, 5, &Foot_Surgery::pickScalpel},
    {PickClampTray, TapStep::On::Thumb, 6, &Foot_Surgery::pickClampTray},
    {TapClampTray, TapStep::On::ClampTray, 0, &Foot_Surgery::tapClampTray},
    {FirstOpening, TapStep::On::Clamp1, 0, &Foot_Surgery::firstOpening},
    {SecondOpening, TapStep::On::Clamp1, 0, &Foot_Surgery::secondOpening},
    {PickTweezers, TapStep::On::Thumb, 7, &Foot_Surgery::pickTweezers},
    {PickGel, TapStep::On::Thumb, 8, &Foot_Surgery::pickGel},
    {TapBoneTray, TapStep::On::BoneTray, 0, &Foot_Surgery::tapBoneTray},
    {FirstClosing, TapStep::On::Clamp1, 0, &Foot_Surgery::firstClosing},
    {SecondClosing, TapStep::On::Clamp1, 0, &Foot_Surgery::secondClosing},
    {PickNeedle, TapStep::On::Thumb, 9, &Foot_Surgery::pickNeedle},
    {PickPlaster, TapStep::On::Thumb, 10, &Foot_Surgery::pickPlaster},
};

// A drag let go off target.
struct Foot_Surgery::ReleaseStep {
  int step;
  void (Foot_Surgery::*release)();
};

// A row here does two jobs: touchEnd finds the release handler in it, and toolInHand reports a
// tool in the hand exactly while stepNo has a row. A new drag step needs a row here as well as a
// case in touchMove, or a lift would leave its tool where it was dropped.
const Foot_Surgery::ReleaseStep Foot_Surgery::kReleaseSteps[] = {
    {XrayInHand, &Foot_Surgery::releaseXray},         {SyringeInHand, &Foot_Surgery::releaseSyringe},
    {InjectorInHand, &Foot_Surgery::releaseInjector}, {CottonInHand, &Foot_Surgery::releaseCottonAtBowl},
    {Rubbing, &Foot_Surgery::releaseRubbing},         {Marking, &Foot_Surgery::releaseMarker},
    {Cutting, &Foot_Surgery::releaseScalpel},         {ClampTrayHeld, &Foot_Surgery::releaseClampTray},
    {TweezersInHand, &Foot_Surgery::releaseTweezers}, {PieceHeld, &Foot_Surgery::releasePiece},
    {GelInHand, &Foot_Surgery::releaseGel},           {BoneTrayHeld, &Foot_Surgery::releaseBoneTray},
    {NeedleInHand, &Foot_Surgery::releaseNeedle},     {PlasterInHand, &Foot_Surgery::releasePlaster},
};

// ---------------------------------------------------------------- creation
eng::Scene* Foot_Surgery::createScene() { return sceneOf<Foot_Surgery>(); }

Foot_Surgery::~Foot_Surgery() = default;

// The step is Building until the nodes exist and Arriving until the first batch has settled;
// neither has a row in the tap or release table. The touch listener is added after the build has
// been checked, so a failed build returns false without one. Batch 1 starts at 0.5 s and stores
// PickXray 1.7 s later, so the first tool can be taken at about 2.2 s.
bool Foot_Surgery::init() {
  stepNo = Building;
  if (!eng::Layer::init()) return false;
  NodeBuilder build(this);
  makeServices(nullptr, Coin_Foot_Surgery, 0, 51, build);
  buildScene(build);
  if (!build.ok()) return false;
  holdLoops({&toolLoop, &penLoop});
  viewScale(this);
  listenForTouches(true);
  callToolIN(1, 0.5f);
  stepNo = Arriving;
  for (const char* effect : {"tool_aayu.mp3", "tool_comesin-1.mp3", "cotton_rubbing_sd.mp3", "drop2.mp3",
                             "taka_levena.mp3", "jump_once.mp3", "welding.mp3", "particalssound2_FINAL.mp3",
                             "oh_no.mp3", "Pen.mp3", "Pen.mp3"}) {
    eng::AudioEngine::getInstance()->preloadEffect(effect);
  }
  return true;
}

// Builds the nodes first and then puts them into their starting state: props sunk, wound layers
// closed, hints hidden. Several handlers move nodes relative to where they stand, so the parking
// places set here are part of how the later moves work out.
void Foot_Surgery::buildScene(NodeBuilder& build) {
  background = build.sprite("bgs.png", {512, 384});
  footSprite = build.sprite("foot.png", {512, 396 - 26});
  clothSprite = build.sprite("cloth.png", {286, 457});
  iodineLayer = build.sprite("liquid-on-leg.png", {509, 361});
  iodineBowlBack = build.sprite("iodin-bottle-down-part.png", kBowlAt, 0.7f);
  buildThumbs(build, kTray);
  buildLocks(build);
  partTray = build.sprite("Plate.png", kPartTrayAt);
  buildUseTools(build);
  // The three films are built at scale 0 and grow to full size when dragXray's plate reaches the
  // foot.
  xrayFilm[0] = build.sprite("xray_1.png", {646, 344}, 0.f, 1);
  xrayFilm[1] = build.sprite("xray_2.png", {564, 395}, 0.f, 2);
  xrayFilm[2] = build.sprite("xray_3.png", {647, 346}, 0.f, 0);
  injectionBottle = build.sprite("foot_injection_bottle_ani_1vek.png", {362 - 30, 155}, 0.7f);
  filledSyringe = build.sprite("injection_91vek.png", {328, 542});
  // The front half of the bowl lies at order 2000, far above the cotton, while the back half was
  // created early. The cotton that jumps into the bowl is therefore drawn between the two halves.
  iodineBowlFront = build.sprite("iodin-bottle-up-part.png", kBowlAt, 0.7f, 2000);
  markerLine = build.bar("marker-outline.png", {515, 355}, {0, 1}, {0, 1}, 0, 0);
  cutLine = build.bar("cut-part-after-scalpel.png", {515, 355}, {0, 1}, {0, 1}, 0, 0);
  skinCutDown = build.sprite("skin-cut-down-part1.png", {536, 375});
  skinCutUp = build.sprite("skin-cut-up-part1.png", {536, 373});
  boneFull = build.sprite("bone-full-part1.png", {560, 361});
  // These are the closed positions. secondClosing brings clamps 2 and 3 back to exactly (552, 368)
  // and (516, 314), so a change here must be repeated there. Clamp 1 is never moved, which keeps
  // it a steady target for the four opening and closing taps.
  const Vec2 clampAt[3] = {{575, 326}, {552, 368}, {516, 314}};
  for (int i = 0; i < 3; ++i) clamp[i] = build.sprite(numbered("clamp-%ds.png", i + 1), clampAt[i], 0.f);
  gelLayer = build.bar("gel-cream.png", {469, 370}, {0, 1}, {0, 1}, 0, 0);
  tweezerTip = build.sprite("tweezer-use-down.png", {299, 96});
  brokenBone = build.sprite("break-bone1.png", {464, 412});
  boneTray = build.sprite("repair-bone-remove-plate-tray.png", kBoneTrayAt);
  boneSet = build.sprite("repair-bone-set1.png", {464, 412});
  tweezerBack = build.sprite("tweezer.png", {0, 0});
  clampTray = build.sprite("clamp-1s.png", kClampTrayAt, 0.9f);
  eng::Sprite* trayClamp2 = build.sprite("clamp-2s.png", {231, 57}, 1.f, 0, clampTray);
  eng::Sprite* trayClamp3 = build.sprite("clamp-3s.png", {155, 55}, 1.f, 0, clampTray);
  const Vec2 stitchAt[11] = {{410, 430}, {431, 412}, {456, 398}, {477, 381}, {498, 367}, {517, 351},
                             {538, 338}, {559, 322}, {579, 312}, {599, 300}, {615, 286}};
  for (int i = 0; i < 11; ++i) stitch[i] = build.sprite("stitches123.png", stitchAt[i]);
  plasterRoll = build.sprite("Plaster-roll-use1.png", {663, 365}, 0.f);
  buildGlow(build, "button_glow.png");
  targetRing = build.sprite("indicator_black.png", kRingAt);
  TipProbe = build.sprite("CloseNormal.png", {517, 472});
  hintArrow = build.sprite("arrow.png", kArrowAt);
  hintHand = build.sprite("hand.png", {667, 410}, 1.f, 500);
  hintPointer = build.sprite("hand-pointer.png", {936 - 30, 170 + 50}, 1.f, 500);
  buildProgressPanel(build);
  redDot = build.sprite("red_dotvek.png", {494, 451});
  // The lines below use the nodes without testing them, so a failed build must leave here; init
  // then sees the same failure and returns false.
  if (!build.ok()) return;

  iodineLayer->setOpacity(0);
  for (eng::Node* n : std::initializer_list<eng::Node*>{iodineBowlBack, iodineBowlFront}) {
    n->setPosition(sunk(kBowlAt.x, kBowlAt.y));
  }
  partTray->setPosition(sunk(kPartTrayAt.x, kPartTrayAt.y));
  boneTray->setPosition(sunk(kBoneTrayAt.x, kBoneTrayAt.y));
  injectionBottle->setPosition(sunk(362 - 30, 155));
  // A thumb may have no lock flag, so the entry is tested before it is moved off the left side.
  for (int n = 1; n <= toolCount(); ++n) {
    if (lockFlags[n]) lockFlags[n]->setPosition(-2000, 0);
  }
  useTools[2]->setRotation(-45);
  useTools[9]->setLocalZOrder(1);
  filledSyringe->setVisible(false);
  // The wound layers open sideways from nothing; their x is not converted.
  skinCutDown->setPosition(536, dp(0, 375).y);
  skinCutUp->setPosition(536, dp(0, 373).y);
  for (eng::Sprite* s : {skinCutDown, skinCutUp, boneFull, brokenBone}) s->setRotation(-60);
  // A width of 0 keeps a wound layer in place but unseen. firstOpening widens it part of the way
  // and secondOpening to 1; the closing taps run the same way back for the layers still in use.
  skinCutDown->setScale(0, designScale());
  skinCutUp->setScale(0, 1.05f * designScale());
  boneFull->setScale(0, designScale());
  for (eng::Sprite* c : clamp) c->setRotation(-55);
  // With the anchor in the corner, a position set on the tip is that corner. kTipOffset is
  // measured from the finger to it, so another anchor would pull the two halves of the tweezers
  // apart.
  tweezerTip->setAnchorPoint({0, 0});
  tweezerTip->setPosition(dp(299, 96) + Vec2(0, -500));
  brokenBone->setPosition(464, dp(0, 412).y);
  brokenBone->setScale(0, designScale());
  boneSet->setPosition(464, dp(0, 412).y);
  boneSet->setRotation(-60);
  boneSet->setVisible(false);
  tweezerBack->setVisible(false);
  clampTray->setPosition(dp(kClampTrayAt) + Vec2(2000, 0));
  trayClamp3->setFlippedX(true);
  (void)trayClamp2;
  for (eng::Sprite* s : stitch) s->setVisible(false);
  targetRing->setVisible(false);
  TipProbe->setVisible(false);
  hintArrow->setVisible(false);
  hintHand->setVisible(false);
  hintPointer->setVisible(false);
  hintPointer->setRotation(90);
  redDot->setOpacity(0);

  const std::pair<eng::Node*, const char*> names[] = {
      {iodineLayer, "iodineLayer"}, {iodineBowlBack, "iodineBowlBack"}, {iodineBowlFront, "iodineBowlFront"},
      {partTray, "partTray"},       {xrayFilm[0], "xrayFilm1"},         {xrayFilm[1], "xrayFilm2"},
      {xrayFilm[2], "xrayFilm3"},   {injectionBottle, "injectionBottle"}, {filledSyringe, "filledSyringe"},
      {markerLine, "markerLine"},   {cutLine, "cutLine"},               {skinCutDown, "skinCutDown"},
      {skinCutUp, "skinCutUp"},     {boneFull, "boneFull"},             {clamp[0], "clamp1"},
      {clamp[1], "clamp2"},         {clamp[2], "clamp3"},               {gelLayer, "gelLayer"},
      {tweezerTip, "tweezerTip"},   {brokenBone, "brokenBone"},         {boneTray, "boneTray"},
      {boneSet, "boneSet"},         {tweezerBack, "tweezerBack"},       {clampTray, "clampTray"},
      {plasterRoll, "plasterRoll"}, {targetRing, "targetRing"},         {TipProbe, "tipProbe"},
      {hintArrow, "hintArrow"},     {hintHand, "hintHand"},             {hintPointer, "hintPointer"},
      {redDot, "redDot"},
  };
  for (const auto& [node, name] : names) node->setName(name);
  for (int i = 0; i < 11; ++i) stitch[i]->setName("stitch" + std::to_string(i + 1));
}

// Builds the percentage panel 2000 below the screen. tapCotton raises it for the rub, rub drives
// its ring and label, and the end of the rub lowers it and sets the ring back to 0.
void Foot_Surgery::buildProgressPanel(NodeBuilder& build) {
  const PercentPanel panel =
      buildPercentPanel(build, {dp(0, 0) + Vec2(0, -2000), {932, 512}, {932, 511}, "progressTimer", "100",
                                dp(957 - 40, 515), dp(957, 515), std::nullopt, std::nullopt});
  ProgressPanel = panel.layer;
  progressTimer = panel.ring;
  percentLabel = panel.percent;
  percentSign = panel.sign;
}

// ---------------------------------------------------------------- stepNo
bool Foot_Surgery::toolInHand() const { return tableHasStep(kReleaseSteps, stepNo); }

// The common end of a release: touches find a busy step while the tool flies, then the thumb gets
// its picture and glow back and the given step is stored. The time should match the flight home,
// as 0.7 s does for the syringe, so that the tool does not appear in two places.
void Foot_Surgery::readyAgainAfter(float seconds, int k, int step) {
  take(StepBusy);
  afterUnlessRetaken(seconds, [this, k, step] {
    restoreThumb(k);
    glowOnThumb(k);
    stepNo = step;
  });
}

// Stores a step later without making the scene busy meanwhile. The callers here take StepBusy
// first; without that the old step would go on answering touches during the wait.
void Foot_Surgery::stepAfter(float seconds, int step) {
  afterUnlessRetaken(seconds, [this, step] { stepNo = step; });
}

// The batch number waits in a single field that is read when the timer fires. A second call before
// that would replace the number and the first batch would be lost. Batches that leave have a field
// of their own, so dragXray may have batch 1 leaving and batch 2 arriving pending together.
void Foot_Surgery::callToolIN(int batch, float delay) {
  inBatch = batch;
  scheduleOnce(&Foot_Surgery::toolIN, delay);
}

void Foot_Surgery::callToolOUT(int batch, float delay) {
  outBatch = batch;
  scheduleOnce(&Foot_Surgery::toolOUT, delay);
}

// ---------------------------------------------------------------- small pieces
void Foot_Surgery::praiseAt(Vec2 at) {
  particleTouch(0);
  if (praiseParticle) praiseParticle->setPosition(dp(at));
}

void Foot_Surgery::glowOnThumb(int k) {
  glowTo(k);
  pulseWithGlow(k);
}

// The blank picture makes the thumb look empty while its tool is out. Each way back to the rail
// has to call restoreThumb for the same number, or the thumb stays blank.
void Foot_Surgery::pickThumb(int k, bool arrowOff) {
  unlightThumb(k);
  toolThumbs[k]->setTexture(kTray.blankImage);
  if (arrowOff) stopAndHide(hintArrow);
  playSound("touch_obj.mp3");
}

// homePos is one field for every tool, so it holds the home of the tool taken last. A flight
// started earlier keeps the target it was given and is not redirected by the next pick. A handler
// that takes a tool without this call must set homePos itself, as pickTweezers does.
void Foot_Surgery::toolAtThumb(int k) {
  homePos = toolThumbs[k]->getPosition();
  eng::Sprite* tool = useTools[k];
  // A flight home still running must not carry off or hide the tool just taken.
  stopFlight(tool);
  tool->setPosition(homePos);
  tool->setVisible(true);
}

// The target is worked out when the delay ends, from where the thumb stands at that moment.
// Reading the position at the call instead would go wrong if the thumb were still sliding then.
void Foot_Surgery::slideOff(int k, float d) {
  eng::Sprite* thumb = toolThumbs[k];
  run(thumb, act::seq({act::delay(d), act::call([thumb] {
                         run(thumb, act::moveTo(0.5f, thumb->getPosition() + Vec2(-kRailSlide, 0)));
                       })}));
}

// Stops whatever the node is doing before the flight, so an older movement cannot pull against it,
// and hides the node on arrival.
void Foot_Surgery::sendBack(eng::Node* node, Vec2 to, float seconds) {
  node->stopAllActions();
  run(node, act::seq({act::backOut(act::moveTo(seconds, to)), act::hide()}));
}

// The moves are measured from where the node stands now, so it must be at its sunk place first. It
// shoots 40 above its place in 0.2 s and settles in 0.3 s: a prop parked at -2000 goes to +40 and
// then to 0.
void Foot_Surgery::riseFromBelow(eng::Node* node) {
  const Vec2 from = node->getPosition();
  run(node, act::seq({act::moveTo(0.2f, from + Vec2(0, 2040)), act::sound("tool_aayu.mp3"),
                      act::backOut(act::moveTo(0.3f, from + Vec2(0, 2000)))}));
}

// Both moves are measured from the starting point, so the node ends 2000 below it in total and not
// 2040. Sinking a node that is already down lowers it by another 2000, so pickSyringe and
// pickCotton reset theirs before raising them.
void Foot_Surgery::sinkAway(eng::Node* node, float firstSeconds, bool eased) {
  const Vec2 at = node->getPosition();
  eng::FiniteTimeAction* first = act::moveTo(firstSeconds, at + Vec2(0, -40));
  if (eased) first = act::backOut(first);
  run(node, act::seq({first, act::moveTo(0.5f, at + Vec2(0, -2000))}));
}

// The start is set once, outside the loop, and the jump ends at a fixed point. With different
// points the first round travels and later rounds hop in place: dragBoneTray starts the pointer 15
// above its spot and it stays on the spot after that.
void Foot_Surgery::pointerJump(Vec2 at, Vec2 from, float wait) {
  hintPointer->setRotation(60);
  stopAndHide(hintPointer);
  hintPointer->setPosition(dp(from));
  auto* once = act::seq({act::delay(wait), act::show(), eng::JumpTo::create(0.5f, dp(at), 10, 2)});
  run(hintPointer, eng::RepeatForever::create(static_cast<eng::ActionInterval*>(once)));
}

// ---------------------------------------------------------------- batches
void Foot_Surgery::toolIN(float) {
  after(this, 0.5f, [] { playSound("tool_comesin-1.mp3"); });
  switch (inBatch) {
    case 1:
      for (int k = 1; k <= 3; ++k) slideIn(k, (k - 1) * 0.3f);
      afterUnlessRetaken(1.7f, [this] {
        glowOnThumb(1);
        stepNo = PickXray;
      });
      // This must run after the timer above has stored PickXray, since arrowjump does nothing at
      // another step.
      after(this, 1.7f, [this] { arrowjump(1); });
      break;
    case 2:
      glowOnThumb(2);
      // From now on a touch on thumb 2 can buy the syringe, although the step that picks it is
      // stored a little later.
      buyable2 = 1;
      break;
    case 3: glowOnThumb(3); break;
    case 4:
      riseFromBelow(iodineBowlBack);
      {
        // The front half repeats the timing of riseFromBelow without its sound, so the halves rise
        // as one bowl and the sound is heard once.
        const Vec2 from = iodineBowlFront->getPosition();
        run(iodineBowlFront,
            act::seq({act::moveTo(0.2f, from + Vec2(0, 2040)), act::backOut(act::moveTo(0.3f, from + Vec2(0, 2000)))}));
      }
      break;
    case 5:
      thumbGlow->setPosition(kGlowPark);
      // The thumbs start at 0.9, 1.2 and 1.5 s, and the marker can be taken at 2 s.
      for (int k = 4; k <= 6; ++k) slideIn(k, 0.9f + (k - 4) * 0.3f);
      afterUnlessRetaken(2.f, [this] {
        glowOnThumb(4);
        arrowjump(1);
        stepNo = PickMarker;
      });
      break;
    case 6:
      // The tray comes in from the right, runs 40 past its place to x 783 and settles back at 823.
      // The step that lets it be tapped is already stored by pickClampTray.
      run(clampTray, act::seq({act::moveTo(0.7f, dp(kClampTrayAt.x - 40, kClampTrayAt.y)),
                               act::backOut(act::moveTo(0.3f, dp(kClampTrayAt)))}));
      after(this, 1.f, [this] { handoneway(5); });
      break;
    case 7:
      // secondOpening starts this batch at 2.5 s, so its thumbs set off 4.3, 4.6 and 4.9 s after
      // that tap. The glow follows at 5.3 s and the step at 5.7 s; a change of these delays has to
      // keep that order.
      for (int k = 7; k <= 9; ++k) slideIn(k, 1.8f + (k - 7) * 0.3f);
      break;
    case 8:
      slideIn(10, 2.7f);
      after(this, 4.f, [this] { glowOnThumb(10); });
      after(this, 1.7f, [this] {
        arrowjump(1);
        // The plaster goes on sale 1 s before its thumb begins to slide in, so it can be bought as
        // soon as a touch can reach the thumb.
        buyable10 = 1;
      });
      break;
    default: break;
  }
}

// Batch 1 sends the films off to the right after a short dip, and batch 2 lowers the bowl. Both
// work from the position at the moment the timer fires, not at the call.
void Foot_Surgery::toolOUT(float) {
  after(this, 0.5f, [] { playSound("item_gone.mp3"); });
  switch (outBatch) {
    case 1:
      for (eng::Sprite* film : xrayFilm) {
        const Vec2 at = film->getPosition();
        run(film, act::seq({act::moveTo(0.5f, at + Vec2(0, -160)), act::moveTo(0.5f, at + Vec2(2000, 0))}));
      }
      break;
    case 2:
      for (eng::Sprite* half : {iodineBowlBack, iodineBowlFront}) {
        const Vec2 at = half->getPosition();
        run(half, act::seq({act::backOut(act::moveTo(0.2f, at + Vec2(0, -2040))), act::moveTo(0.5f, at + Vec2(0, -2000))}));
      }
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- hints
void Foot_Surgery::arrowjump(int n) {
  // The arrow belongs to the first tool alone. The later batches and releases that call this at
  // another step get nothing.
  if (n != 1 || stepNo != PickXray) return;
  arrowJump(hintArrow, dp(kArrowAt), 0.1f);
}

// Looks up a hand hint by number and leaves the hand alone when there is no row for it. Rows with
// equal end points, such as 1 and 7, keep the hand at one spot instead of leading it from tool to
// target.
void Foot_Surgery::handoneway(int n) {
  struct Path {
    int n;
    float rotation;
    Vec2 from, to;
  };
  static constexpr Path kPaths[] = {
      {1, 0, {667, 410}, {667, 410}},   {3, -90, {753, 307}, {528, 448}}, {4, 0, {352, 150}, {610, 352}},
      {5, -90, {852, 235}, {480, 416}}, {7, -120, {458, 256}, {458, 256}}, {8, 0, {213, 407}, {538, 406}},
      {9, -90, {771, 275}, {403, 522}}, {10, 0, {201, 245}, {494, 408}},
  };
  for (const Path& path : kPaths) {
    if (path.n != n) continue;
    hintHand->setRotation(path.rotation);
    // Path 7's point is nudged by (5, 3) after the conversion.
    const Vec2 nudge = n == 7 ? Vec2(5, 3) : Vec2(0, 0);
    handoneway1(dp(path.from) + nudge, dp(path.to) + nudge);
    return;
  }
}

void Foot_Surgery::handoneway1(Vec2 from, Vec2 to) { handLoop(hintHand, from, to); }

// ---------------------------------------------------------------- praise
void Foot_Surgery::particleTouch(float) {
  praiseParticle = praiseBurst("cleanParticles3.plist", 1.f, 300);
  playSound("QM_Full_Screen.mp3");
  appreciate_sound(0);
}

// The index runs from 0 to 9 and praiseNo from 1 to 10, so a draw of 3 plays "fantastic.mp3" and
// stores 4.
void Foot_Surgery::appreciate_sound(float) {
  const unsigned r = systemRandom() % 10;
  praiseNo = static_cast<int>(r) + 1;
  playSound(kPraiseVoices[r]);
}

// ---------------------------------------------------------------- level end
void Foot_Surgery::fullscrnpartical(float) { endParticle = cheerLevelEnd({512, 1024}); }

// ---------------------------------------------------------------- touch start
void Foot_Surgery::touchStart(Vec2 p) {
  // The first row with the current step decides the touch. If its thumb is locked or the touch
  // misses its box, the loop is left and the same touch may still buy a tool; if it hits, the
  // handler runs and the function returns.
  for (const TapStep& tap : kTapSteps) {
    if (stepNo != tap.step) continue;
    if (tap.on == TapStep::On::Thumb && isLocked(tap.n)) break;
    eng::Node* box = nullptr;
    switch (tap.on) {
      case TapStep::On::Thumb: box = toolThumbs[tap.n]; break;
      case TapStep::On::Filled: box = filledSyringe; break;
      case TapStep::On::Cotton: box = useTools[3]; break;
      case TapStep::On::ClampTray: box = clampTray; break;
      case TapStep::On::Clamp1: box = clamp[0]; break;
      case TapStep::On::BoneTray: box = boneTray; break;
    }
    if (!boxContains(box, p)) break;
    (this->*tap.tap)();
    // One touch acts once: the step it stored waits for a touch of its own.
    return;
  }
  // The syringe is tried first and a sale ends the touch, so one touch cannot pay for two tools.
  if (purchase(2, p)) return;
  purchase(10, p);
}

// A locked tool is bought at any step once its batch has made it buyable. The
// purchase leaves stepNo as it is: the pick was tested before it in the same
// touch, so the bought tool is picked by the next touch, at once.
bool Foot_Surgery::purchase(int n, Vec2 p) {
  const int enabled = n == 2 ? buyable2 : buyable10;
  // The flags stay at 1 once their batch has run, so it is the lock test that keeps a tool already
  // bought from being charged again.
  if (enabled != 1 || !isLocked(n) || !boxContains(toolThumbs[n], p)) return false;
  playSound("button_touch.mp3");
  stopAndHide(hintArrow);
  // With too few coins the video pop-up opens and the tool stays locked.
  payForTool(n);
  return true;
}

// This tool does not start at its thumb and leaves homePos alone. It slides in from the right to
// kXrayPlateAt, where releaseXray also takes it before sending it off again. The slide lasts 0.6 s
// and the drag begins at 0.7 s, so the first move cannot cut it short.
void Foot_Surgery::pickXray() {
  eng::Sprite* plate = useTools[1];
  plate->stopAllActions();
  plate->setPosition(dp(kXrayPlateAt) + Vec2(2000, 0));
  plate->setScale(designScale());
  run(plate, act::seq({act::show(), act::moveTo(0.6f, dp(kXrayPlateAt))}));
  pickThumb(1);
  take(StepBusy);
  // The plate comes to the finger that called it: kept on the glass, that
  // finger slides it once it has arrived, and its lift puts it back.
  holdTouch();
  afterUnlessRetaken(0.7f, [this] {
    stepNo = XrayInHand;
    handoneway(3);
  });
}

// The bottle is put back at its sunk place with its first picture before it rises. After a release
// it may still be sinking, and riseFromBelow measured from there would stop at the wrong height.
void Foot_Surgery::pickSyringe() {
  injectionBottle->stopAllActions();
  injectionBottle->setPosition(sunk(362 - 30, 155));
  injectionBottle->setTexture("foot_injection_bottle_ani_1vek.png");
  toolAtThumb(2);
  useTools[2]->setTexture("Thumb_use2.png");
  pickThumb(2);
  // The loop is started held back; dragSyringe resumes it when the needle is in the bottle, and
  // touchEnd stops it if the tool is let go before.
  toolLoop.start("injection_levels11s.mp3", true);
  take(SyringeInHand);
  riseFromBelow(injectionBottle);
}

// Two sprites play the syringe. useTools[2] is filled at (328, 492), while the box tested for this
// tap is that of filledSyringe, waiting hidden near it at (328, 542). Here the first is hidden and
// the second shown, and the drag moves just the second. After a release the tap runs again with
// the injector by the thumb, so the filling is not repeated.
void Foot_Surgery::tapFilled() {
  useTools[2]->setRotation(0);
  playSound("touch_obj.mp3");
  toolLoop.start("injection_levels11s.mp3", true);
  unlightThumb(2);
  toolThumbs[2]->setTexture(kTray.blankImage);
  useTools[2]->setVisible(false);
  filledSyringe->stopAllActions();
  filledSyringe->setTexture("injection_91vek.png");
  filledSyringe->setVisible(true);
  take(InjectorInHand);
  sinkAway(injectionBottle, 0.2f, true);
}

void Foot_Surgery::pickCotton() {
  // The bowl may have been released halfway up. Batch 4 raises it by a fixed 2000 from where it
  // stands, so both halves must start from the sunk place: from 1000 too low the bowl would also
  // stop 1000 too low.
  for (eng::Sprite* half : {iodineBowlBack, iodineBowlFront}) {
    half->stopAllActions();
    half->setPosition(sunk(kBowlAt.x, kBowlAt.y));
  }
  toolAtThumb(3);
  // The dip swaps in another cotton picture, so a fresh pick sets the first one again.
  useTools[3]->setTexture("Thumb_use3.png");
  pickThumb(3);
  take(CottonInHand);
  callToolIN(4, 0.1f);
}

// Runs after the dip and again after each release of the rub. The meter is not reset here, so a
// later tap goes on from the iodine already laid on.
void Foot_Surgery::tapCotton() {
  stopAndHide(hintHand);
  ProgressPanel->stopAllActions();
  ProgressPanel->setPosition(dp(0, 0));
  playSound("touch_obj.mp3");
  toolLoop.start("cotton_rubbing_sd.mp3", true);
  eng::Sprite* cotton = useTools[3];
  // Its dip in the bowl would pull it back from the finger.
  cotton->stopAllActions();
  // releaseRubbing hides the cotton at the end of its flight, so it has to be shown again.
  cotton->setVisible(true);
  targetRing->setVisible(true);
  unlightThumb(3);
  toolThumbs[3]->setTexture(kTray.blankImage);
  take(Rubbing);
  for (eng::Sprite* half : {iodineBowlBack, iodineBowlFront}) {
    const Vec2 at = half->getPosition();
    run(half, act::seq({act::backOut(act::moveTo(0.2f, at + Vec2(0, -2040))), act::moveTo(0.5f, at + Vec2(0, -2000))}));
  }
}

void Foot_Surgery::pickMarker() {
  useTools[4]->setLocalZOrder(100);
  // For the marker the ring is a hint where to begin. The hit itself is tested against the line's
  // box in drawLine, which also hides the ring.
  targetRing->setPosition(dp(394, 442));
  turnForever(targetRing);
  useTools[4]->setRotation(35);
  toolAtThumb(4);
  pickThumb(4);
  toolLoop.start("pen.mp3", true);
  take(Marking);
}

void Foot_Surgery::pickScalpel() {
  stopAndHide(hintArrow);
  stopAndHide(hintHand);
  useTools[5]->setLocalZOrder(100);
  toolAtThumb(5);
  pickThumb(5);
  toolLoop.start("pen.mp3", true);
  take(Cutting);
}

// This thumb puts no tool in the hand; it calls the clamp tray in from the right. The step changes
// at once, and the tray can be tapped as soon as it is within reach.
void Foot_Surgery::pickClampTray() {
  callToolIN(6, 0.1f);
  pickThumb(6);
  take(TapClampTray);
}

void Foot_Surgery::tapClampTray() {
  stopAndHide(hintHand);
  // Still settling from its slide: the finger takes it where it is.
  clampTray->stopAllActions();
  clampTray->setPosition(touchPos);
  take(ClampTrayHeld);
}

// The first of two taps on clamp 1. The wound layers go from width 0 to 0.3 or 0.5, and clamps 2
// and 3 move outwards with them. The drawn lines are emptied because the open wound takes their
// place; secondClosing fills the cut line again.
void Foot_Surgery::firstOpening() {
  stopAndHide(hintHand);
  pointerJump({443, 342}, {443, 342}, 0.2f);
  cutLine->setPercentage(0);
  markerLine->setPercentage(0);
  run(skinCutUp, scaleXY(0.5f, 0.3f, 1));
  run(skinCutDown, scaleXY(0.5f, 0.5f, 1));
  run(brokenBone, scaleXY(0.5f, 0.3f, 1));
  run(boneFull, scaleXY(0.5f, 0.3f, 1));
  playSound("touch_obj.mp3");
  run(clamp[1], act::moveTo(0.5f, dp(580, 416)));
  run(clamp[2], act::moveTo(0.5f, dp(508, 307)));
  take(StepBusy);
  stepAfter(0.2f, SecondOpening);
  after(this, 0.1f, [this] { praiseAt({515, 354}); });
}

void Foot_Surgery::secondOpening() {
  stopAndHide(hintPointer);
  for (eng::Sprite* s : {skinCutUp, skinCutDown, brokenBone, boneFull}) run(s, scaleXY(0.5f, 1, 1));
  playSound("touch_obj.mp3");
  run(clamp[1], act::moveTo(0.5f, dp(602, 448)));
  run(clamp[2], act::moveTo(0.5f, dp(489, 275)));
  after(this, 0.1f, [this] { praiseAt({515, 354}); });
  // The used thumbs leave after 1 s, well before batch 7 begins to move thumbs 7 to 9 onto the
  // rail.
  for (int k = 4; k <= 6; ++k) slideOff(k, 1.f);
  after(this, 5.3f, [this] {
    thumbGlow->setVisible(true);
    glowOnThumb(7);
  });
  callToolIN(7, 2.5f);
  after(this, 5.f, [this] { handoneway(8); });
  take(StepBusy);
  stepAfter(5.7f, PickTweezers);
}

// The tweezers are two sprites, useTools[7] and tweezerTip, set from the same touch so that they
// look like one tool; each handler that moves one must move the other. They start under the finger
// rather than at the thumb, so homePos is stored by hand for the flight back.
void Foot_Surgery::pickTweezers() {
  playSound("touch_obj.mp3");
  stopAndHide(hintHand);
  eng::Sprite* tweezers = useTools[7];
  tweezers->stopAllActions();
  tweezers->setTexture("Thumb_use7.png");
  tweezers->setPosition(touchPos);
  tweezers->setVisible(true);
  unlightThumb(7);
  toolThumbs[7]->setTexture(kTray.blankImage);
  homePos = toolThumbs[7]->getPosition();
  tweezers->setLocalZOrder(5);
  tweezerTip->stopAllActions();
  tweezerTip->setRotation(3);
  tweezerTip->setVisible(true);
  tweezerTip->setPosition(touchPos + dp(kTipOffset));
  partTray->stopAllActions();
  // The tray for the broken piece rises with the pick and sinks again if the tweezers are
  // released.
  run(partTray, act::moveTo(0.3f, dp(kPartTrayAt)));
  take(TweezersInHand);
}

void Foot_Surgery::pickGel() {
  stopAndHide(hintHand);
  useTools[8]->setLocalZOrder(100);
  toolAtThumb(8);
  pickThumb(8);
  take(GelInHand);
}

// The tray is not moved here; the first move of the finger brings it under the touch.
void Foot_Surgery::tapBoneTray() {
  playSound("touch_obj.mp3");
  stopAndHide(hintHand);
  take(BoneTrayHeld);
}

// Mirrors the openings: clamps 2 and 3 return to the places of the first opening and the width
// halves. boneSet now takes part instead of brokenBone, which has left with the tray. The gel is
// hidden at once because it does not narrow with the wound.
void Foot_Surgery::firstClosing() {
  gelLayer->setVisible(false);
  for (eng::Sprite* s : {boneSet, skinCutUp, skinCutDown, boneFull}) run(s, scaleXY(0.5f, 0.5f, 1));
  playSound("touch_obj.mp3");
  run(clamp[1], act::moveTo(0.5f, dp(580, 416)));
  run(clamp[2], act::moveTo(0.5f, dp(508, 307)));
  take(StepBusy);
  stepAfter(0.2f, SecondClosing);
  after(this, 0.1f, [this] { praiseAt({515, 354}); });
}

void Foot_Surgery::secondClosing() {
  pointerJump({453, 250}, {453, 250}, 0.1f);
  for (eng::Sprite* s : {boneSet, skinCutUp, skinCutDown}) run(s, scaleXY(0.5f, 0, 1));
  // The cut line is shown again only when the bone layer has closed to width 0, so it does not lie
  // across a wound that is still open.
  run(boneFull, act::seq({scaleXY(0.5f, 0, 1), act::call([this] { cutLine->setPercentage(100); })}));
  playSound("touch_obj.mp3");
  run(clamp[1], act::moveTo(0.5f, dp(552, 368)));
  run(clamp[2], act::moveTo(0.5f, dp(516, 314)));
  take(StepBusy);
  afterUnlessRetaken(0.2f, [this] {
    stepNo = PickNeedle;
    stopAndHide(hintPointer);
  });
  after(this, 0.1f, [this] { praiseAt({515, 354}); });
  for (eng::Sprite* c : clamp) run(c, act::seq({act::delay(0.6f), act::hide()}));
  // The needle may be taken from 0.2 s on: its glow then stays off.
  afterUnlessRetaken(0.8f, [this] { glowOnThumb(9); });
  stepAfter(0.8f, PickNeedle);
}

void Foot_Surgery::pickNeedle() {
  toolAtThumb(9);
  pickThumb(9);
  toolLoop.start("taka_levena.mp3", true);
  targetRing->stopAllActions();
  // Unlike the marker's ring, this one is the real target: dragNeedle tests the probe against its
  // box.
  targetRing->setPosition(dp(405, 437));
  turnForever(targetRing);
  take(NeedleInHand);
}

// Reached only when the plaster has been bought. Until then touchStart leaves its loop at the lock
// and offers the purchase instead.
void Foot_Surgery::pickPlaster() {
  toolAtThumb(10);
  pickThumb(10);
  take(PlasterInHand);
}

// ---------------------------------------------------------------- touch move
void Foot_Surgery::touchMove(Vec2 p) {
  switch (stepNo) {
    case XrayInHand: dragXray(p); break;
    case SyringeInHand: dragSyringe(p); break;
    case InjectorInHand: dragInjector(p); break;
    case CottonInHand: dragCotton(p); break;
    case Rubbing: rub(p); break;
    case Marking: drawLine(p, 4, markerLine); break;
    case Cutting: drawLine(p, 5, cutLine); break;
    case ClampTrayHeld: dragClampTray(p); break;
    case TweezersInHand: dragTweezers(p); break;
    case PieceHeld: carryPiece(p, true); break;
    case GelInHand: dragGel(p); break;
    case BoneTrayHeld: dragBoneTray(p); break;
    case NeedleInHand: dragNeedle(p); break;
    case PlasterInHand: dragPlaster(p); break;
    default: break;
  }
}

void Foot_Surgery::dragXray(Vec2 p) {
  eng::Sprite* plate = useTools[1];
  plate->stopAllActions();
  plate->setVisible(true);
  plate->setPosition(p);
  const Vec2 spot = dp(530, 399);
  const eng::Rect box = plate->getBoundingBox();
  // The target is a 5 by 5 square at (530, 399) and the box is that of the whole plate, so any
  // part of the plate that covers the point counts.
  if (!box.intersectsRect(eng::Rect(spot.x, spot.y, 5, 5))) return;
  stopAndHide(hintHand);
  playSound("pop_up_open.mp3");
  for (eng::Sprite* film : xrayFilm) run(film, act::backOut(act::scaleTo(0.1f, 1)));
  plate->setVisible(false);
  praiseAt({640, 345});
  after(this, 0.2f, [this] {
    handoneway(1);
    playSound("oh_no.mp3");
  });
  after(this, 2.6f, [this] { stopAndHide(hintHand); });
  after(this, 3.1f, [this] { restoreThumb(1); });
  // The films leave at 2.2 s, the thumb is restored at 3.1 s, batch 2 lights the syringe and puts
  // it on sale at 3.2 s, and it can be picked at 4.1 s.
  callToolOUT(1, 2.2f);
  callToolIN(2, 3.2f);
  take(StepBusy);
  stepAfter(4.1f, PickSyringe);
}

void Foot_Surgery::dragSyringe(Vec2 p) {
  eng::Sprite* syringe = useTools[2];
  syringe->setPosition(p);
  syringe->setLocalZOrder(100);
  // TipProbe is a hidden sprite used as the hit box of a tool's tip. Its scale lasts until another
  // handler sets it: 1.5 here, 1.3 for the injector, 1.2 for the cotton, 2 for the plaster. The
  // rub, the tweezers, the gel, the bone tray and the needle set none and work with the cotton's
  // 1.2, so changing that changes their reach too.
  TipProbe->setScale(1.5f * designScale());
  TipProbe->setPosition(p + dp(-1, -210));
  const Vec2 spot = dp(361, 247);
  if (!TipProbe->getBoundingBox().intersectsRect(eng::Rect(spot.x, spot.y, 15, 15))) return;
  playSound("numberclick.mp3");
  after(this, 0.5f, [this] { toolLoop.resume(); });
  syringe->setPosition(dp(328, 492));
  // The pictures run from 93 to 91 to fill the syringe, and dragInjector plays them from 91 to 93
  // to empty it. The bottle's frames wait for the 0.5 s jump, so both change together.
  run(syringe, act::seq({eng::JumpTo::create(0.5f, dp(328, 492), 5, 2),
                         act::frames({"injection_93vek.png", "injection_92vek.png", "injection_91vek.png"}, 0.5f)}));
  run(injectionBottle,
      act::seq({act::delay(0.5f), act::frames({"foot_injection_bottle_ani_1vek.png", "foot_injection_bottle_ani_2vek.png",
                                               "foot_injection_bottle_ani_3vek.png"},
                                              0.5f)}));
  after(this, 2.2f, [this] { toolLoop.stop(); });
  take(StepBusy);
  // The tap is accepted at 3 s, after the loop has stopped at 2.2 s. The ring starts turning now,
  // ready to serve as the injection's target.
  afterUnlessRetaken(3.f, [this] {
    turnForever(targetRing);
    stepNo = TapFilled;
  });
}

void Foot_Surgery::dragInjector(Vec2 p) {
  filledSyringe->setLocalZOrder(1000);
  filledSyringe->setPosition(p);
  TipProbe->setScale(1.3f * designScale());
  TipProbe->setPosition(p + dp(-100, 0) + Vec2(0, -110));
  // The ring is the hit target here, so its position decides where the injection works.
  if (!boxesMeet(TipProbe, targetRing)) return;
  stopAndHide(targetRing);
  toolLoop.resume();
  filledSyringe->setPosition(dp(663, 623));
  run(filledSyringe, act::frames({"injection_91vek.png", "injection_92vek.png", "injection_93vek.png"}, 0.5f));
  run(redDot, act::seq({act::delay(0.5f), act::fadeTo(1.5f, 255)}));
  after(this, 2.1f, [this] {
    toolLoop.stop();
    praiseAt({518, 470});
  });
  // This runs beside the picture change started above and not after it. The injector leaves at 2.2
  // s and is hidden at 2.7 s, when the thumb gets its picture back; the cotton can be picked from
  // 2.8 s.
  run(filledSyringe, act::seq({act::delay(2.2f), act::moveTo(0.5f, homePos), act::hide()}));
  after(this, 2.7f, [this] { restoreThumb(2); });
  callToolIN(3, 2.8f);
  take(StepBusy);
  stepAfter(2.8f, PickCotton);
}

void Foot_Surgery::dragCotton(Vec2 p) {
  eng::Sprite* cotton = useTools[3];
  cotton->setPosition(p);
  TipProbe->setPosition(p + dp(10, -150));
  TipProbe->setScale(1.2f * designScale());
  // The front half of the bowl is the target, so the cotton can hit it while the bowl is still
  // rising.
  if (!boxesMeet(TipProbe, iodineBowlFront)) return;
  take(StepBusy);
  afterUnlessRetaken(1.f, [this] {
    turnForever(targetRing);
    stepNo = TapCotton;
  });
  after(this, 1.1f, [this] { handoneway(4); });
  // The cotton jumps in a high arc into the bowl and changes its picture when it lands at 1 s, the
  // moment the next tap is accepted.
  run(cotton, act::seq({eng::JumpTo::create(1.f, dp(283, 288), 250, 1),
                        act::call([cotton] { cotton->setTexture("scissor_cotton_2.png"); }), act::delay(1.f)}));
  splashInBowl(dp(280, 132.5f), 0.5f, &splashParticle);
}

void Foot_Surgery::rub(Vec2 p) {
  eng::Sprite* cotton = useTools[3];
  cotton->setLocalZOrder(100);
  cotton->setPosition(p);
  TipProbe->setPosition(p + dp(10, -140));
  // The opacity of the iodine layer is the meter of the rub. At 245 or more the rub counts as
  // finished; below that a move counts only while the probe touches the layer.
  if (iodineLayer->getOpacity() > kRubDone - 1 || !boxesMeet(TipProbe, iodineLayer)) return;
  stopAndHide(targetRing);
  // The mark of the injection fades by one for each counting move, so it disappears gradually
  // under the iodine.
  redDot->setOpacity(redDot->getOpacity() - 1);
  if (!surgery::rubOnce({.dial = progressTimer, .label = percentLabel, .layer = iodineLayer, .doneAt = kRubDone},
                        toolLoop)) {
    return;
  }

  // The leg is clean.
  if (percentLabel) {
    percentLabel->setString("100");
    run(percentLabel, act::seq({act::delay(0.3f), act::hide()}));
  }
  if (percentSign) run(percentSign, act::seq({act::delay(0.3f), act::hide()}));
  progressTimer->setPercentage(100);
  toolLoop.stop();
  playSound("tool_complete.mp3");
  iodineLayer->setOpacity(255);
  praiseAt({499, 369});
  run(cotton, act::seq({act::moveTo(0.5f, homePos), act::hide()}));
  // The panel is gone after 0.4 s, and only then are the ring and the iodine cleared. Clearing the
  // iodine earlier would remove it under the praise.
  run(ProgressPanel, act::seq({act::delay(0.3f), act::moveTo(0.1f, dp(0, 0) + Vec2(0, -2000)), act::call([this] {
                                 progressTimer->setPercentage(0);
                                 iodineLayer->setOpacity(0);
                               })}));
  after(this, 0.7f, [this] { restoreThumb(3); });
  callToolOUT(2, 0.1f);
  for (int k = 1; k <= 3; ++k) slideOff(k, 1.1f);
  // The old thumbs leave between 1.1 and 1.6 s, so the rail is empty when the new ones come. Over
  // has no row in the tables and holds until this batch stores PickMarker, 4.5 s after the rub
  // ends.
  callToolIN(5, 2.5f);
  take(Over);
}

// The marker and the scalpel: the first move in which the tool's box meets its
// line starts the drawing, which then moves the tool by itself.
void Foot_Surgery::drawLine(Vec2 p, int tool, eng::ProgressTimer* line) {
  eng::Sprite* pen = useTools[tool];
  pen->setPosition(p);
  // The line's opacity is its started flag: 255 means untouched and 254, which looks the same,
  // means drawing has begun. Fading this line elsewhere would stop it from being drawn at all.
  if (line->getOpacity() != 255 || !boxesMeet(pen, line)) return;
  const bool marker = tool == 4;
  stopAndHide(targetRing);
  line->setOpacity(254);
  penLoop.start("Pen.mp3", false);
  pen->setPosition(marker ? dp(538, 471) : dp(529, 558));
  run(line, act::progressTo(3.f, 100));
  const Vec2 praise = marker ? Vec2(505, 359) : Vec2(505, 372);
  // At the line's end only the tool's own loops stop (by id): stopping every
  // effect would also cut the HUD's sounds and the praise voice that play then.
  run(pen, act::seq({act::moveTo(3.f, marker ? dp(785, 294) : dp(773, 377)), act::call([this, praise] {
                       penLoop.stop();
                       toolLoop.stop();
                       praiseAt(praise);
                     }),
                     act::delay(0.5f), act::moveTo(0.5f, homePos), act::hide()}));
  playSound("tool_complete.mp3");
  take(StepBusy);
  // Tool 4 leads to the scalpel with the glow on thumb 5, and tool 5 to the clamp tray with the
  // glow on thumb 6.
  const int next = marker ? PickScalpel : PickClampTray;
  afterUnlessRetaken(4.f, [this, tool, next] {
    stepNo = next;
    restoreThumb(tool);
    glowOnThumb(tool + 1);
  });
}

void Foot_Surgery::dragClampTray(Vec2 p) {
  clampTray->setPosition(p);
  // Clamp 1 is still at scale 0: its box is the point the tray must cover.
  if (!boxesMeet(clampTray, clamp[0])) return;
  clampTray->setVisible(false);
  // The clamps grow from a point to full size where they were built. The step changes at once, but
  // clamp 1 offers a real area to tap only as it grows.
  for (eng::Sprite* c : clamp) run(c, act::backIn(act::scaleTo(0.2f, 1)));
  praiseAt({514, 347});
  after(this, 0.2f, [this] { handoneway(7); });
  take(FirstOpening);
}

void Foot_Surgery::dragTweezers(Vec2 p) {
  useTools[7]->setPosition(p);
  tweezerTip->setPosition(p + dp(kTipOffset));
  TipProbe->setPosition(p + dp(-74, 1) + Vec2(0, -139));
  if (!boxesMeet(TipProbe, brokenBone)) return;
  playSound("numberclick.mp3");
  // From here the wound's bone sprite plays the loose piece and is carried about; releasePiece
  // gives it back its picture and place.
  brokenBone->setTexture("break-bone-remove-tray.png");
  take(PieceHeld);
  // The piece hangs from the tweezers from this move on; the tray waits for a
  // move of its own.
  carryPiece(p, false);
}

// Moves the two tweezer halves and the piece as one. With test false, on the move that grabs the
// piece, it stops there; with true it also checks whether the tip has reached the tray.
void Foot_Surgery::carryPiece(Vec2 p, bool test) {
  eng::Sprite* tweezers = useTools[7];
  tweezers->setLocalZOrder(1500);
  tweezers->setPosition(p);
  tweezerTip->setPosition(p + dp(kTipOffset));
  brokenBone->setPosition(p + Vec2(0, -60));
  if (!test || !boxesMeet(tweezerTip, partTray)) return;
  playSound("jump_once.mp3");
  run(brokenBone, eng::JumpTo::create(0.5f, dp(848, 76), 100, 1));
  praiseAt({513, 367});
  // The piece lands after its 0.5 s jump, and at 0.6 s tray and piece sink together over the same
  // time, so the piece seems to lie in the tray.
  run(partTray, act::seq({act::delay(0.6f), act::moveTo(0.5f, sunk(kPartTrayAt.x, kPartTrayAt.y))}));
  run(brokenBone, act::seq({act::delay(0.6f), act::moveTo(0.5f, sunk(848, 76))}));
  run(tweezerTip, act::seq({act::delay(0.6f), act::moveTo(0.5f, homePos), act::hide()}));
  // Both halves are home at 1.1 s, but the gel can be picked at 0.8 s. These flights already hold
  // the old homePos, so that pick does not send the tweezers to thumb 8.
  run(tweezers, act::seq({act::delay(0.6f), act::moveTo(0.5f, homePos), act::hide()}));
  run(toolThumbs[7], act::seq({act::delay(0.6f), act::call([this] { restoreThumb(7); })}));
  after(this, 0.7f, [this] { glowOnThumb(8); });
  take(StepBusy);
  afterUnlessRetaken(0.8f, [this] {
    handoneway(10);
    stepNo = PickGel;
  });
}

void Foot_Surgery::dragGel(Vec2 p) {
  eng::Sprite* gel = useTools[8];
  gel->setPosition(p);
  TipProbe->setPosition(p + Vec2(-91, -79));
  if (!boxesMeet(TipProbe, gelLayer)) return;
  gel->setLocalZOrder(100);
  playSound("rub.mp3");
  gel->setPosition(dp(542, 444));
  // The gel spreads in the same 1 s in which the tube moves, so the two stay in step.
  run(gelLayer, act::progressTo(1.f, 100));
  // As at a line's end: the gel's own loop stops, not every effect.
  run(gel, act::seq({act::moveTo(1.f, dp(583, 454)), act::call([this] {
                       toolLoop.stop();
                       praiseAt({460, 370});
                     }),
                     act::delay(0.5f), act::moveTo(0.5f, homePos), act::hide()}));
  take(GelBusy);
  // The bone tray may be tapped from 2 s, but it starts to rise at 2.3 s and is in place at 2.8 s,
  // when the hand points to it.
  afterUnlessRetaken(2.f, [this] {
    stepNo = TapBoneTray;
    restoreThumb(8);
  });
  after(this, 2.3f, [this] {
    run(partTray, act::moveTo(0.5f, dp(kPartTrayAt)));
    run(boneTray, act::moveTo(0.5f, dp(kBoneTrayAt)));
  });
  after(this, 2.8f, [this] { handoneway(9); });
}

void Foot_Surgery::dragBoneTray(Vec2 p) {
  boneTray->stopAllActions();
  boneTray->setPosition(p);
  // Here the probe stands still on the wound as the target and the tray is the moving part, the
  // reverse of its use with the syringe.
  TipProbe->setPosition(dp(452, 400));
  if (!boxesMeet(boneTray, TipProbe)) return;
  playSound("numberclick.mp3");
  boneTray->setVisible(false);
  // The repaired bone is a separate sprite at full width, set where the broken one lay; it
  // replaces that one for the closing taps.
  boneSet->setVisible(true);
  praiseAt({453, 383});
  run(partTray, act::seq({act::delay(0.1f), act::moveTo(0.5f, sunk(kPartTrayAt.x, kPartTrayAt.y))}));
  take(FirstClosing);
  pointerJump({453, 250}, {453, 250 + 15}, 0.3f);
}

void Foot_Surgery::dragNeedle(Vec2 p) {
  eng::Sprite* needle = useTools[9];
  needle->setPosition(p);
  TipProbe->setPosition(dp(p) + Vec2(70, -66));
  if (!boxesMeet(TipProbe, targetRing)) return;
  stopAndHide(targetRing);
  toolLoop.resume();
  // One stitch appears each second, from 0.5 s to 10.5 s, which is one for every two moves of the
  // needle. Changing the number of stitches means changing the path as well.
  for (int k = 0; k < 11; ++k) run(stitch[k], act::seq({act::delay(0.5f + k), act::show()}));
  needle->stopAllActions();
  needle->setVisible(true);
  needle->setPosition(dp(325, 522));
  std::vector<eng::FiniteTimeAction*> path;
  // 21 moves of 0.5 s and one of 0.25 s take 10.75 s, so the path is done when the flight home
  // starts at 11 s. Path, tilt and flight are separate actions that run side by side on the
  // needle.
  for (int i = 0; i < 22; ++i) path.push_back(act::moveTo(i == 4 ? 0.25f : 0.5f, dp(kSewingPath[i])));
  run(needle, eng::Sequence::create(path));
  std::vector<eng::FiniteTimeAction*> tilt;
  for (int i = 0; i < 24; ++i) tilt.push_back(act::rotateTo(0.5f, i % 2 == 0 ? -90.f : 30.f));
  run(needle, eng::Sequence::create(tilt));
  run(needle, act::seq({act::delay(11.f), act::call([this] { toolLoop.stop(); }), act::moveTo(0.5f, homePos),
                        act::hide()}));
  after(this, 11.6f, [this] { restoreThumb(9); });
  praiseAt({487, 379});
  for (int k = 7; k <= 9; ++k) slideOff(k, 12.f);
  callToolIN(8, 13.f);
  // The step is stored at once, long before the plaster arrives. Batch 8 starts at 13 s, puts it
  // on sale at 14.7 s and slides its thumb in from 15.7 s; until then there is nothing to take or
  // buy.
  take(PickPlaster);
}

void Foot_Surgery::dragPlaster(Vec2 p) {
  eng::Sprite* roll = useTools[10];
  roll->setPosition(p);
  TipProbe->setPosition(dp(605, 354));
  TipProbe->setScale(2 * designScale());
  if (!boxesMeet(roll, TipProbe)) return;
  // The win is reported on the hit itself, before the final effects, and Over ends the chain: no
  // timer set here stores another step.
  levelWon();
  roll->setVisible(false);
  playSound("particalssound2_FINAL.mp3");
  run(plasterRoll, act::backOut(act::scaleTo(0.1f, 1)));
  praiseAt({626, 334});
  slideOff(10, 0.1f);
  scheduleOnce(&Foot_Surgery::fullscrnpartical, 0.7f);
  take(Over);
}

// ---------------------------------------------------------------- touch end
// A drag let go off target: the tool goes back, its thumb is lit again and the
// step returns to the tap of that tool. Nothing is in the hand while the tool
// flies back, so every release holds the scene busy until its call-back stores
// the tap step; a call-back of a release never acts once a handler has moved on.
void Foot_Surgery::touchEnd(Vec2) {
  // A hit has already replaced the drag step by the time the finger lifts, so no row matches and
  // the tool is not sent back in the middle of its animation. penLoop is left alone for the same
  // reason: it plays while the line draws itself.
  for (const ReleaseStep& r : kReleaseSteps) {
    if (stepNo != r.step) continue;
    toolLoop.stop();
    playSound("drop2.mp3");
    (this->*r.release)();
    return;
  }
}

void Foot_Surgery::releaseXray() {
  stopAndHide(hintHand);
  eng::Sprite* plate = useTools[1];
  plate->stopAllActions();
  run(plate, act::seq({act::backOut(act::moveTo(0.5f, dp(kXrayPlateAt))),
                       act::moveTo(0.2f, dp(kXrayPlateAt) + Vec2(2000, 0))}));
  // The plate needs 0.5 s back to its place and 0.2 s off the screen; the thumb is restored when
  // it is gone.
  take(StepBusy);
  afterUnlessRetaken(0.7f, [this] {
    restoreThumb(1);
    glowOnThumb(1);
    // Still busy here: the arrow does not come back.
    arrowjump(1);
    stepNo = PickXray;
  });
}

void Foot_Surgery::releaseSyringe() {
  sinkAway(injectionBottle, 0.2f, true);
  sendBack(useTools[2], homePos, 0.7f);
  readyAgainAfter(0.7f, 2, PickSyringe);
}

// The filled syringe waits over thumb 2, where the tap of step 4 finds it again.
void Foot_Surgery::releaseInjector() {
  stopAndHide(hintHand);
  sendBack(filledSyringe, dp(97, 244), 0.7f);
  readyAgainAfter(0.7f, 2, TapFilled);
}

void Foot_Surgery::releaseCottonAtBowl() {
  stopAndHide(hintHand);
  for (eng::Sprite* half : {iodineBowlBack, iodineBowlFront}) {
    const Vec2 at = half->getPosition();
    half->stopAllActions();
    run(half, act::backOut(act::moveTo(0.5f, at + Vec2(0, -2000))));
  }
  sendBack(useTools[3], homePos, 0.7f);
  readyAgainAfter(0.7f, 3, PickCotton);
}

// The cotton hides by its thumb, where the tap of step 8 finds it again; the
// rub done so far stays.
void Foot_Surgery::releaseRubbing() {
  stopAndHide(hintHand);
  // The 0.5 s flight and the timer below match, so the cotton is at its new place when it may be
  // tapped again.
  sendBack(useTools[3], dp(84, 18), 0.5f);
  take(StepBusy);
  afterUnlessRetaken(0.5f, [this] {
    stepNo = TapCotton;
    restoreThumb(3);
    glowOnThumb(3);
  });
}

// The line tools are ready again after 0.5 s, while still flying home (0.7 s):
// a take then stops the flight, and the picture and glow due at 0.7 s stay off
// the thumb whose tool is in the hand.
void Foot_Surgery::releaseMarker() {
  useTools[4]->setRotation(0);
  sendBack(useTools[4], homePos, 0.7f);
  take(StepBusy);
  afterUnlessRetaken(0.7f, [this] {
    restoreThumb(4);
    glowOnThumb(4);
    arrowjump(1);
  });
  stepAfter(0.5f, PickMarker);
}

void Foot_Surgery::releaseScalpel() {
  sendBack(useTools[5], homePos, 0.7f);
  take(StepBusy);
  afterUnlessRetaken(0.7f, [this] {
    restoreThumb(5);
    glowOnThumb(5);
  });
  stepAfter(0.5f, PickScalpel);
}

void Foot_Surgery::releaseClampTray() {
  clampTray->stopAllActions();
  // The tray goes back to its place on the right and not to thumb 6, and the step returns to the
  // tap on the tray, so the thumb need not be touched again.
  run(clampTray, act::backOut(act::moveTo(0.5f, dp(kClampTrayAt))));
  take(StepBusy);
  stepAfter(0.5f, TapClampTray);
}

void Foot_Surgery::releaseTweezers() {
  tweezerBack->stopAllActions();
  // tweezerBack, one sprite for the whole tool, flies home from the tip's place while the two
  // halves are hidden. The halves are shown again by pickTweezers.
  tweezerBack->setPosition(tweezerTip->getPosition());
  run(tweezerBack, act::seq({act::show(), act::moveTo(0.7f, homePos), act::hide()}));
  tweezerTip->setVisible(false);
  useTools[7]->setVisible(false);
  partTray->stopAllActions();
  run(partTray, act::moveTo(0.3f, sunk(kPartTrayAt.x, kPartTrayAt.y)));
  take(StepBusy);
  afterUnlessRetaken(0.7f, [this] {
    restoreThumb(7);
    glowOnThumb(7);
  });
  // The pick waits until 1 s, although the thumb is lit at 0.7 s; the tray has then finished
  // sinking and can rise again from its parking place.
  stepAfter(1.f, PickTweezers);
}

void Foot_Surgery::releasePiece() {
  partTray->stopAllActions();
  run(partTray, act::moveTo(0.3f, sunk(kPartTrayAt.x, kPartTrayAt.y)));
  brokenBone->setTexture("break-bone1.png");
  // The bone returns to the place buildScene gave it, with x again unconverted; the two must stay
  // the same. The step falls back to the tweezers, so the piece has to be grabbed anew.
  run(brokenBone, act::moveTo(0.5f, Vec2(464, dp(0, 412).y)));
  for (eng::Sprite* s : {tweezerTip, useTools[7]}) {
    s->stopAllActions();
    run(s, act::seq({act::moveTo(0.5f, homePos), act::hide()}));
  }
  take(StepBusy);
  afterUnlessRetaken(0.5f, [this] {
    restoreThumb(7);
    glowOnThumb(7);
  });
  stepAfter(1.f, PickTweezers);
}

void Foot_Surgery::releaseGel() {
  sendBack(useTools[8], homePos, 0.7f);
  take(StepBusy);
  // The glow is not restored; the thumb is still the one to take.
  afterUnlessRetaken(0.7f, [this] { restoreThumb(8); });
  stepAfter(1.f, PickGel);
}

void Foot_Surgery::releaseBoneTray() {
  boneTray->stopAllActions();
  run(boneTray, act::backOut(act::moveTo(0.5f, dp(kBoneTrayAt))));
  take(StepBusy);
  stepAfter(0.5f, TapBoneTray);
}

// The ring keeps turning for the next try.
void Foot_Surgery::releaseNeedle() {
  sendBack(useTools[9], homePos, 0.7f);
  readyAgainAfter(0.7f, 9, PickNeedle);
}

// The bought plaster stays unlocked, so the next touch on its thumb picks it again without paying.
void Foot_Surgery::releasePlaster() {
  sendBack(useTools[10], homePos, 0.7f);
  take(StepBusy);
  afterUnlessRetaken(0.7f, [this] {
    restoreThumb(10);
    glowOnThumb(10);
    arrowjump(1);
    stepNo = PickPlaster;
  });
}
