/*
 * Runs the back operation as a chain of stages: ToolCome lights a thumb or slides in a tray,
 * touchStart picks up what was touched, touchMove carries it and starts the step on contact, and
 * touchEnd puts back what was let go too early. A finished step schedules the next stage with
 * timed callbacks, except where the clamp knob waits for a tap. Progress is shared through stepNo
 * (filled syringe, wet swab, knob), touchLock (whether touches count) and node opacities, which
 * double as state codes that thumbIs reads. placeCount counts the holes, anchors, wires or screws
 * of the running stage and goes back to 0 when it ends.
 */
#include "surgeries/Back_Spine_View.h"

#include <string>
#include <vector>

#include "app/design.h"
#include "app/globals.h"
#include "bridges/viewScale.h"
#include "eng/action.h"
#include "eng/label.h"
#include "eng/particle.h"
#include "eng/sprite.h"
#include "services/Hand_Indication.h"
#include "services/coin_panal.h"

using eng::Vec2;
using namespace surgery;

namespace {

// The tray, in thumb order: page 1 = 1-3, page 2 = 4-6, page 3 = 7-9, then 10.
constexpr ComeTool kTools[] = {
    {"syringe: filled from the bottle, injected into the back", 750},
    {"cotton swab: dipped in the antiseptic bowl, rubbed over the back", 0},
    {"marker: draws the incision line", 0},
    {"scalpel: cuts along it", 0},
    {"clamp: set on the cut; two taps on its knob open the wound", 0},
    {"drill: bores eight holes into the vertebrae", 0},
    {"wire tray: brings the two wires, then the eight screws", 100},
    {"screwdriver: drives the screws, the upper four first", 0},
    {"needle: sews the wound with eleven stitches", 0},
    {"closing tool: laid on the incision line", 750},
};
constexpr ComeRail kRail{-411, 89};

// Opacity codes of the parts laid one by one.
constexpr int kOnTray = 255;
// One step below full opacity: the part looks the same as on the tray, yet thumbIs can tell the
// two states apart.
constexpr int kCarried = 254;
constexpr int kPlaced = 253;
// A hole: not drilled, drilled (waiting for an anchor), anchor set.
constexpr int kHoleUndrilled = 0;
// drillHole fades a hole up to this value, so a hole still being bored lies between the codes and
// counts as neither undrilled nor drilled.
constexpr int kHoleDrilled = 255;
// An anchor with a screw on it; a fixed screw not yet to be driven, to be
// driven, driven.
constexpr int kAnchorScrewed = 250;
// Besides holding back screws 5 to 8, this code retires a finished group of four in drive, so that
// the group is not found complete a second time.
constexpr int kScrewWaits = 245;
constexpr int kScrewToDrive = 255;
constexpr int kScrewDriven = 250;
// Lies below full opacity, so the rubbing ends slightly before the layer is fully opaque.
constexpr int kRubDone = 245;

constexpr Vec2 kPark{2000, 2000};
// Where the bottle stands when raised. It rests at lowered(kBottleUp), 500 further down; the bowl
// works the same way with kBowlUp.
constexpr Vec2 kBottleUp{274, 100};
constexpr Vec2 kBowlUp{799, 96};
constexpr Vec2 kFilledSyringe{274, 372};
constexpr Vec2 kWetSwab{794, 349};
constexpr Vec2 kPanelOn{0, 0};
constexpr Vec2 kPanelOff{0, -500};
constexpr Vec2 kKnobArrow{704, 175};
constexpr Vec2 kKnobBurst{548, 372};
constexpr float kKnobStep = 75;
constexpr float kTapSeconds = 2;
// Parked off screen: 500 below (lowered) or right of where they work.
constexpr float kParkBy = 500;

// Tips of the tools in hand, from the finger.
constexpr Vec2 kSwabTip{10, -140};
constexpr Vec2 kDrillTip{-120, 0};
constexpr Vec2 kDriverTip{-75, -55};

// Slot 0 is an empty filler here and in the tables below, so that an index equals the part number
// used in the loops and picture names.
constexpr Vec2 kBonePos[5] = {{}, {507, 192}, {498, 308}, {501, 417}, {520, 522}};
// Holes h = 1..8 with the places the drill and the driver snap to on them.
constexpr Vec2 kHole[9] = {{},         {476, 524}, {554, 518}, {463, 422}, {542, 411},
                           {451, 310}, {537, 302}, {461, 189}, {546, 184}};
// The drill is placed beside its hole because its tip sits left of its centre: hole 1 is at (476,
// 524) and the drill snaps to (613, 522), 137 to the right.
constexpr Vec2 kDrillAt[9] = {{},         {613, 522}, {689, 512}, {599, 421}, {681, 409},
                              {586, 308}, {674, 302}, {597, 183}, {684, 181}};
// The driver stands right of and above its screw: for hole 1 at (476, 524) it snaps to (544, 642).
constexpr Vec2 kDriverAt[9] = {{},         {544, 642}, {624, 636}, {533, 538}, {612, 528},
                               {521, 426}, {607, 417}, {531, 306}, {616, 301}};
constexpr Vec2 kAnchorAt[9] = {{},         {759, 211}, {846, 168}, {926, 211}, {767, 140},
                               {848, 97},  {928, 144}, {770, 76},  {928, 79}};
constexpr Vec2 kScrewAt[9] = {{},         {753, 198}, {840, 195}, {936, 199}, {799, 111},
                              {884, 111}, {965, 117}, {756, 52},  {845, 55}};
constexpr Vec2 kWireAt[3] = {{}, {856, 189}, {858, 81}};
constexpr Vec2 kPlacedWireAt[3] = {{}, {468, 364}, {545, 355}};
constexpr Vec2 kStitchAt[12] = {{},         {514, 566}, {515, 526}, {515, 486}, {515, 444},
                                {515, 402}, {514, 360}, {514, 314}, {514, 271}, {514, 228},
                                {513, 190}, {513, 154}};
// The needle's 21 hops; the odd ones show the next stitch.
constexpr Vec2 kNeedleStart{418, 622};
// Odd hops end on the right of the cut (x about 465), even ones on the left (x about 428). Hops 1,
// 3, 5 up to 21 give the eleven stitches.
constexpr Vec2 kNeedleHop[22] = {
    {},         {464, 621}, {438, 591}, {467, 585}, {422, 543}, {466, 544}, {428, 505}, {466, 502},
    {427, 463}, {466, 462}, {431, 422}, {466, 420}, {423, 372}, {460, 370}, {427, 332}, {463, 326},
    {424, 290}, {459, 282}, {428, 249}, {459, 247}, {421, 213}, {465, 208}};
constexpr float kHopSeconds = 0.3f;
// Must match the path built in sew: 21 hops of 0.3 s make 6.3 s, plus 0.5 s for the flight home,
// gives 6.8 s. Change the hops and this has to follow.
constexpr float kSewingSeconds = 6.8f;

Vec2 dp(float x, float y) { return designPoint(x, y); }
Vec2 dp(Vec2 p) { return designPoint(p.x, p.y); }
// The 500 is subtracted after the conversion to screen units. The code that slides parts uses the
// same unconverted distance, so both must stay in that form for parts to land on their places.
Vec2 lowered(Vec2 p) { return dp(p) - Vec2(0, kParkBy); }
Vec2 rightOf(Vec2 p) { return dp(p) + Vec2(kParkBy, 0); }

// Takes scales in design terms, so a width of 1 means the full design size whatever the screen.
eng::FiniteTimeAction* scaleXY(float seconds, float sx, float sy) {
  return eng::ScaleTo::create(seconds, sx * designScale(), sy * designScale());
}

}  // namespace

// ---------------------------------------------------------------- creation
eng::Scene* Back_Spine_View::createScene() { return sceneOf<Back_Spine_View>(); }

Back_Spine_View::~Back_Spine_View() = default;

// The first stage touches thumbs and sprites, so it starts only once openScene has succeeded; on
// failure no stage is begun.
bool Back_Spine_View::init() {
  const bool opened = openScene(&Hand_Back_Spine_View, coin_Back_Spine_View,
                                [this](NodeBuilder& build) { buildScene(build); },
                                [this] { nameNodes(); });
  if (!opened) return false;
  ToolCome(1);
  return true;
}

void Back_Spine_View::buildScene(NodeBuilder& build) {
  auto hidden = [](eng::Node* n) {
    if (n) n->setVisible(false);
  };
  auto clear = [](eng::Node* n) {
    if (n) n->setOpacity(0);
  };
  background = build.sprite("BackSpine_bg.png", {512, 384});
  buildGlow(build, "neckbutton_glow.png");
  iodineLayer = build.sprite("BackSpine_liquid_skin.png", {525, 316});
  clear(iodineLayer);
  // The builder takes design points, but the lowered place is already converted, so the sprite is
  // built at zero and moved at once. The bottle and the parts parked on the right are handled
  // likewise.
  iodineBowlBack = build.sprite("BackSpine_iodin_back.png", {0, 0});
  if (iodineBowlBack) iodineBowlBack->setPosition(lowered(kBowlUp));
  woundOpen = build.sprite("BackSpine_Ani_Open_3.png", {505, 358});
  // The wound has its full height from the start and changes in width alone: 0.1 here, 0.5 and 1
  // after the two opening taps, 0.5 and 0 after the two closing taps.
  if (woundOpen) woundOpen->setScale(0.1f * designScale(), designScale());
  hidden(woundOpen);
  for (int k = 1; k <= 4; ++k) {
    // Picture numbers run one ahead of the index: spineBone[1] shows bone-2 and spineBone[4] shows
    // bone-5.
    spineBone[k] = build.sprite(numbered("BackSpine_P1_bone-%d.png", k + 1), kBonePos[k]);
    hidden(spineBone[k]);
  }
  redDot = build.sprite("red_dotvek.png", {510, 482});
  clear(redDot);
  for (int h = 1; h <= 8; ++h) {
    holeMark[h] = build.sprite("BackSpine_hole.png", kHole[h]);
    // Opacity 0 is also kHoleUndrilled, so this line both hides the mark and sets its starting
    // state.
    clear(holeMark[h]);
  }
  buildThumbs(build, kTools, "BackSpine_thumb_%d.png", kRail, ThumbRest);
  buildUseTools(build, "BackSpine_UseTool_%d.png", 0, false);
  buildRubPanel(build, kPanelOff, {269, 88.5f}, {260.5f, 88.5f}, {296, 87.5f});
  buildProbe(build, {523, 563}, 1.5f);
  buildLocks(build);
  injectionBottle = build.sprite("BackSpine_InjectionBottol_1.png", {0, 0});
  if (injectionBottle) injectionBottle->setPosition(lowered(kBottleUp));
  injectionSite = build.sprite("BackSpine_injection_1_.png", {630, 331});
  hidden(injectionSite);
  iodineBowlFront = build.sprite("BackSpine_iodin_front.png", {0, 0});
  if (iodineBowlFront) iodineBowlFront->setPosition(lowered(kBowlUp));
  markerLine = build.bar("BackSpine_Line_marker.png", {515, 355}, {0, 1}, {0, 1}, 0, 0);
  cutLine = build.bar("BackSpine_Scalpel_cut.png", {515, 355}, {0, 1}, {0, 1}, 0, 0);
  clamp1 = build.sprite("clamp_1nn.png", {551 - 40, 343});
  // The knob moves these two by 75 per tap. clampLeft goes from 661 to 586 to 511, and clampRight
  // from 335 to 410 to 485, so they approach without passing each other.
  clampLeft = build.sprite("clamp_leftnn.png", {551 + 150 - 40, 343});
  clampRight = build.sprite("clamp_rightnn.png", {525 - 150 - 40, 343});
  clampButton = build.sprite("clamp_buttonnn.png", {776 - 150 - 40, 176});
  if (clampButton) clampButton->setAnchorPoint({0.4f, 0.8f});
  for (eng::Node* n : {static_cast<eng::Node*>(clamp1), static_cast<eng::Node*>(clampLeft),
                       static_cast<eng::Node*>(clampRight), static_cast<eng::Node*>(clampButton)}) {
    hidden(n);
  }
  // Builds a part 500 to the right of its working place. A later slide of exactly kParkBy to the
  // left then brings it to the position in the table.
  auto parkedRight = [&](const std::string& file, Vec2 at) {
    eng::Sprite* s = build.sprite(file, {0, 0});
    if (s) s->setPosition(rightOf(at));
    return s;
  };
  // One tray serves three stages: it comes in with the anchors, again with the wires and again
  // with the screws, and slides back out after each.
  anchorTray = parkedRight("BackSpine_Plate.png", {856, 117});
  for (int a = 1; a <= 8; ++a) trayAnchor[a] = parkedRight("BackSpine_hole_object.png", kAnchorAt[a]);
  for (int w = 1; w <= 2; ++w) trayWire[w] = parkedRight(numbered("BackSpine_Wire_%d.png", w), kWireAt[w]);
  for (int w = 1; w <= 2; ++w) {
    // Stands hidden at the final place from the start and serves as the drop target while the tray
    // copy is being carried.
    placedWire[w] = build.sprite(numbered("BackSpine_P1_Wire_%d.png", w), kPlacedWireAt[w]);
    hidden(placedWire[w]);
  }
  for (int s = 1; s <= 8; ++s) trayScrew[s] = parkedRight("BackSpine_screw-fit_2.png", kScrewAt[s]);
  for (int s = 1; s <= 8; ++s) {
    // Indexed by hole, unlike trayScrew, which is indexed by its slot on the tray. drive needs the
    // hole number to find the driver position.
    fixedScrew[s] = build.sprite("BackSpine_screw-fit_2.png", {0, 0});
    if (!fixedScrew[s]) continue;
    // The same 30 above the hole at which setScrew leaves a tray screw, so swapping the one for
    // the other does not shift the picture.
    fixedScrew[s]->setPosition(dp(kHole[s]) + Vec2(0, 30));
    fixedScrew[s]->setVisible(false);
    // Screws 1 to 4 keep full opacity, which equals kScrewToDrive, so the upper four can be driven
    // first.
    if (s >= 5) fixedScrew[s]->setOpacity(kScrewWaits);
  }
  for (int k = 1; k <= 11; ++k) {
    stitch[k] = build.sprite("BackSpine_stitches_1.png", kStitchAt[k]);
    hidden(stitch[k]);
  }
}

void Back_Spine_View::nameNodes() {
  const std::pair<eng::Node*, const char*> names[] = {
      {iodineLayer, "iodineLayer"},       {iodineBowlBack, "iodineBowlBack"},
      {iodineBowlFront, "iodineBowlFront"}, {woundOpen, "woundOpen"},
      {redDot, "redDot"},                 {injectionBottle, "injectionBottle"},
      {injectionSite, "injectionSite"},   {markerLine, "markerLine"},
      {cutLine, "cutLine"},               {clamp1, "clamp1"},
      {clampLeft, "clampLeft"},           {clampRight, "clampRight"},
      {clampButton, "clampButton"},       {anchorTray, "anchorTray"},
      {panel.layer, "progressPanel"},
  };
  giveNames(names);
  giveNumberedNames(spineBone, "spineBone", 4);
  giveNumberedNames(holeMark, "holeMark", 8);
  giveNumberedNames(trayAnchor, "trayAnchor", 8);
  giveNumberedNames(trayWire, "trayWire", 2);
  giveNumberedNames(placedWire, "placedWire", 2);
  giveNumberedNames(trayScrew, "trayScrew", 8);
  giveNumberedNames(fixedScrew, "fixedScrew", 8);
  giveNumberedNames(stitch, "stitch", 11);
}

// Shows praise at a place. Passing null for the sound keeps it silent, which finishRub and
// drawLine use because they have already played theirs. The latest clean.plist burst is kept in
// cleanParticle.
void Back_Spine_View::burst(const std::string& plist, Vec2 pos, const char* sound) {
  eng::ParticleSystem* p = praiseBurst(plist, 1, 10, pos);
  if (plist == "clean.plist") cleanParticle = p;
  if (sound) playSound(sound);
  if (hint) hint->Appriciation();
}

void Back_Spine_View::hintHand(Vec2 from, Vec2 to) {
  if (hint) hint->OneWayMove(from, to, 0, 0.5f, 1, -1);
}

// Rings the holes for which the test holds, using the hole number as the ring's number so that
// HideRound1 can remove a single ring. It serves the screws too, since fixedScrew and holeMark
// share their index.
template <class Pred>
void Back_Spine_View::ringHoles(Pred wanted) {
  if (!hint) return;
  for (int h = 1; h <= 8; ++h) {
    if (wanted(h)) hint->Round1Indi1(holeMark[h]->getPosition(), 0.1f, 1, -1, h, h);
  }
}

// True for the drill and the screwdriver alone. ThumbRest counts as well as ThumbInHand because
// drillHole and drive set it while a hole or screw is being worked, with touchLock still at
// kInHand.
bool Back_Spine_View::waitsForAnyFinger() const {
  if (touchLock.value() != kInHand) return false;
  if (toolNo != 6 && toolNo != 8) return false;
  return thumbIs(toolThumb[toolNo], ThumbInHand) || thumbIs(toolThumb[toolNo], ThumbRest);
}

// ---------------------------------------------------------------- tray stages
void Back_Spine_View::ToolCome(int n) {
  // The argument is a stage, not a tool number. Stages 1 to 6 light the thumb of the same number,
  // but 8 lights tool 7, 10 lights 8, 11 lights 9 and 13 lights 10. Stages 7 and 9 bring trays,
  // and other values do nothing.
  const Vec2 right100{100, 0};
  switch (n) {
    case 1:
      // Pairs are tool number and delay, so the thumbs arrive one after another. Lighting the
      // first and freeing the touches both wait until 1.7 s.
      pageIn({{1, 0}, {2, 0.3f}, {3, 0.6f}});
      lightThumb(1.7f, 1, [this] { ArrowHand(1); });
      releaseTouchesAfter(1.7f);
      break;
    case 2:
      lightThumb(0, 2);
      releaseTouchesAfter(0.5f);
      break;
    case 3:
      lightThumb(0, 3, [this] {
        hintHand(toolThumb[3]->getPosition() + Vec2(100, -50), markerLine->getPosition());
      });
      releaseTouchesAfter(0.5f);
      break;
    case 4:
      pageIn({{4, 0.9f}, {5, 1.2f}, {6, 1.5f}});
      lightThumb(2, 4, [this, right100] {
        hintHand(toolThumb[4]->getPosition() + right100, markerLine->getPosition() + right100);
      });
      releaseTouchesAfter(1.7f);
      break;
    case 5:
      lightThumb(0, 5, [this, right100] {
        hintHand(toolThumb[5]->getPosition() + right100,
                 {markerLine->getPositionX() + 100, woundOpen->getPositionY()});
      });
      releaseTouchesAfter(0.5f);
      break;
    case 6:
      lightThumb(0, 6);
      releaseTouchesAfter(0.5f);
      break;
    case 7:
    case 9: {
      // Stage 7 brings the anchors, stage 9 the screws. The move is relative to where the tray
      // stands, so the earlier stage must have slid it fully back out first.
      std::vector<eng::Sprite*> slide = {anchorTray};
      for (int k = 1; k <= 8; ++k) slide.push_back(n == 7 ? trayAnchor[k] : trayScrew[k]);
      for (eng::Sprite* s : slide) {
        if (s) run(s, act::moveTo(1, s->getPosition() - Vec2(kParkBy, 0)));
      }
      // Longer than the slide of 1 s, so that a part is at rest when a pick stores its position in
      // homePos.
      releaseTouchesAfter(1.1f);
      if (n == 7) after(this, 1, [this] { ArrowHand(9); });
      break;
    }
    case 8:
      pageIn({{7, 1.8f}, {8, 2.1f}, {9, 2.4f}});
      lightThumb(3, 7);
      releaseTouchesAfter(1.7f);
      break;
    case 10:
      lightThumb(0, 8);
      releaseTouchesAfter(0.5f);
      break;
    case 11:
      lightThumb(0, 9, [this, right100] {
        hintHand(toolThumb[9]->getPosition() + right100, stitch[1]->getPosition() + right100);
      });
      releaseTouchesAfter(0.5f);
      break;
    case 13:
      pageIn({{10, 0}});
      lightThumb(1, 10);
      releaseTouchesAfter(0.6f);
      after(this, 1, [this, right100] {
        hintHand(toolThumb[10]->getPosition() + right100, stitch[1]->getPosition() + right100);
      });
      break;
    default:
      break;
  }
}

void Back_Spine_View::ToolOut(int n) {
  // The argument numbers the page that leaves: 1, 2 and 4 are the first three pages, 5 is the last
  // tool on its own. Other values do nothing.
  switch (n) {
    case 1:
      pageOut({{1, 0}, {2, 0}, {3, 0}}, 0.5f, false);
      break;
    case 2:
      pageOut({{4, 0}, {5, 0}, {6, 0}}, 0.5f, false);
      // The tray leaves empty here, as the eight anchors now sit in the holes.
      if (anchorTray) run(anchorTray, act::moveTo(0.5f, anchorTray->getPosition() + Vec2(kParkBy, 0)));
      break;
    case 4:
      pageOut({{7, 0}, {8, 0}, {9, 0}}, 0.5f, false);
      break;
    case 5:
      pageOut({{10, 0}}, 0.5f, false);
      // Starts the closing sequence at once; its own delay of 0.5 s covers the page sliding out.
      levelEnd();
      break;
    default:
      break;
  }
}

void Back_Spine_View::levelEnd() {
  // Without a hud the money and the next button are skipped, while the confetti below still runs.
  after(this, 0.5f, [this] {
    if (!hud) return;
    hud->Money_Get();
    if (hud->Next_Btn) hud->Next_Btn->setVisible(true);
    hud->Enter_Next_Btn();
  });
  after(this, 0.5f, [this] { levelEndConfetti(); });
}

void Back_Spine_View::ArrowHand(int n) {
  // Picks the spot for the arrow: 1 syringe thumb, 2 bottle, 4 bowl, 7 screws, 8 filled syringe, 9
  // anchors, 10 wires. Any other number returns without showing an arrow.
  Vec2 at;
  float delay = 0;
  switch (n) {
    case 1:
      at = dp(81, 444);
      delay = 1;
      break;
    case 2:
      at = dp(272, 244);
      break;
    case 4:
      at = dp(796, 248);
      delay = 1;
      break;
    case 7:
      at = dp(868, 327) - Vec2(0, 50);
      break;
    case 8:
      at = dp(276, 609);
      break;
    case 9:
      at = dp(850, 262);
      break;
    case 10:
      at = dp(852, 272);
      break;
    default:
      return;
  }
  if (hint) hint->Arrow2Indi(at, delay, 1, -1, 1);
}

void Back_Spine_View::RoundIndi(int n) {
  // Rings the spot at (512, 483), beside the red dot built at (510, 482). inject and rollBack hide
  // it by the same number 1.
  if (n == 1 && hint) hint->Round1Indi1(dp(512, 483), 0.1f, 1, -1, 1, 1);
}

// ---------------------------------------------------------------- touch start
void Back_Spine_View::touchStart() {
  // Thumbs are tried before anything on the table. A locked tool goes to buyTool even if its thumb
  // is lit, and a thumb that is neither locked nor ready is passed over, so the touch can still
  // reach the parts below.
  if (touchLock.value() != kFree) return;
  for (int n = 1; n <= toolCount(); ++n) {
    if (!boxContains(toolThumb[n], touchPos)) continue;
    if (isLocked(n)) {
      buyTool(n);
      return;
    }
    if (thumbIs(toolThumb[n], ThumbReady)) {
      pick(n);
      return;
    }
  }
  // One touch acts on one thing: a touch that took a thumb stops above.
  const bool onKnob = boxContains(clampButton, touchPos);
  // stepNo is 0 both before and after the filling, so ThumbStage2 is what marks the syringe as
  // filled. Further down, the three pick calls test and take in one go, and the || stops at the
  // first success, so one touch lifts at most one part.
  if (stepNo == 0 && boxContains(useTool[1], touchPos) && thumbIs(toolThumb[1], ThumbStage2)) {
    takeSyringe();
  } else if (stepNo == 3 && (boxContains(useTool[2], touchPos) || boxContains(toolThumb[2], touchPos))) {
    // The wet swab may be taken by touching the swab itself or its thumb; stepNo 3 marks it as
    // dipped but not in hand.
    takeSwab();
  } else if (onKnob && stepNo == 6) {
    openTap(true);
  } else if (onKnob && stepNo == 7) {
    // Leaves stepNo at 8, for which the knob has no branch. The knob is therefore dead during
    // drilling and screwing until drive sets 11.
    openTap(false);
  } else if (pickAnchor() || pickWire() || pickScrew()) {
  } else if (onKnob && stepNo == 11) {
    closeTap(true);
  } else if (onKnob && stepNo == 12) {
    closeTap(false);
  }
}

// Does the common pick-up, then what the tool needs: raising its bottle or bowl, ringing its
// targets or starting its sound loop. It ends in holdTouch, except for tool 7, which is not
// carried.
void Back_Spine_View::pick(int n) {
  pickTool(n, true, toolThumb[n]->getPosition());
  if (hint) hint->HideAllArrow2(5);
  switch (n) {
    case 1:
      // Both pictures go back to the first one, so every pick of the syringe starts with it empty
      // and the bottle full.
      useTool[1]->setTexture("BackSpine_UseTool_1.png");
      injectionBottle->setTexture("BackSpine_InjectionBottol_1.png");
      slideEased({injectionBottle}, dp(kBottleUp));
      ArrowHand(2);
      break;
    case 2:
      // Opacity 255 means the bowl has not been used up yet; takeSwab sets 254, after which the
      // bowl is not raised again from here.
      if (thumbIs(iodineBowlBack, 255)) {
        slideEased({iodineBowlBack, iodineBowlFront}, dp(kBowlUp));
        ArrowHand(4);
      }
      break;
    case 3:
    case 4:
    case 5:
    case 10:
      if (hint) hint->HideHand();
      break;
    case 6:
      if (hint) hint->HideHand();
      // Progress survives putting the drill down: with three holes bored, the next pick rings the
      // other five.
      ringHoles([this](int h) { return thumbIs(holeMark[h], kHoleUndrilled); });
      useTool[6]->setLocalZOrder(10);
      // drillHole resumes this loop for one second per hole and stops it after the eighth.
      toolLoop[6].start("drill.mp3", true);
      break;
    case 7:
      bringWireTray();
      return;
    case 8:
      useTool[8]->setLocalZOrder(10);
      ringHoles([this](int h) { return thumbIs(fixedScrew[h], kScrewToDrive); });
      toolLoop[8].start("P043_screw_rotate.mp3", true);
      break;
    case 9:
      toolLoop[9].start("taka_levena.mp3", true);
      if (hint) hint->HideHand();
      useTool[9]->setLocalZOrder(10);
      break;
    default:
      break;
  }
  holdTouch();
}

// Tool 7 is not held: its tap brings the tray with the two wires.
void Back_Spine_View::bringWireTray() {
  // Undoes the carried state that pickTool gave the tool: the thumb rests, the tool picture is
  // hidden and the running thumb animation is stopped before the thumb is restored.
  toolThumb[7]->setOpacity(ThumbRest);
  useTool[7]->setVisible(false);
  toolThumb[7]->stopAllActions();
  toolThumb[7]->setVisible(true);
  restoreThumb(7);
  playSound("panel_come.mp3");
  for (eng::Sprite* s : {anchorTray, trayWire[1], trayWire[2]}) {
    if (s) run(s, act::moveTo(1, s->getPosition() - Vec2(kParkBy, 0)));
  }
  after(this, 1, [this] { ArrowHand(10); });
  // The slide takes 1 s; touches return just after it, so pickWire stores the wires' final tray
  // positions as home.
  releaseTouchesAfter(1.1f);
}

// Second phase of the syringe: lifts it when filled, drops the bottle out of view and sets stepNo
// to 1, which makes touchMove look for the injection site instead of the bottle.
void Back_Spine_View::takeSyringe() {
  if (hint) hint->HideAllArrow2(5);
  playSound("button_touch.mp3");
  unlightThumb(1);
  toolThumb[1]->setTexture("neckthumbbutton.png");
  toolThumb[1]->setScale(designScale());
  RoundIndi(1);
  useTool[1]->setVisible(true);
  injectionBottle->setPosition(injectionBottle->getPosition() - Vec2(0, kParkBy));
  stepNo = 1;
  lockTouches(kInHand);
  holdTouch();
}

void Back_Spine_View::takeSwab() {
  // Marks the bowl as used, which is what pick and toolReturn test against 255.
  iodineBowlBack->setOpacity(254);
  if (hint) {
    hint->HideHand();
    hint->HideAllArrow2(5);
  }
  playSound("button_touch.mp3");
  for (eng::Sprite* bowl : {iodineBowlFront, iodineBowlBack}) {
    run(bowl, act::moveBy(0.1f, dp(kBowlUp) - Vec2(0, kParkBy)));
  }
  toolLoop[2].start("cotton.mp3", true);
  useTool[2]->setVisible(true);
  takeFromThumb(2);
  if (panel.layer) panel.layer->setPosition(dp(kPanelOn));
  // From here touchMove treats contact with the skin as rubbing, and letting go leads to rollBack.
  stepNo = 4;
  lockTouches(kInHand);
  holdTouch();
}

// Two taps open the wound: the first to half width, the second to full width. The lock stays at
// kRunning during the turn, because the slides are relative and an overlapping tap would add to an
// unfinished one.
void Back_Spine_View::openTap(bool first) {
  stepNo = first ? 7 : 8;
  lockTouches(kRunning);
  if (hint) hint->HideAllArrow2(5);
  playSound("arrow_tap.mp3");
  playSound("OpeningTap.mp3");
  run(clampButton, act::rotateTo(kTapSeconds, 720));
  run(clampLeft, act::moveBy(kTapSeconds, dp(-kKnobStep, 0)));
  run(clampRight, act::moveBy(kTapSeconds, dp(kKnobStep, 0)));
  run(clampButton, act::moveBy(kTapSeconds, dp(kKnobStep, 0)));
  const float width = first ? 0.5f : 1.f;
  run(woundOpen, scaleXY(kTapSeconds, width, 1));
  for (int k = 1; k <= 4; ++k) {
    if (first) {
      // The bones are still hidden on the first tap but are scaled along with the wound, so on the
      // second tap both grow from the same half width.
      run(spineBone[k], scaleXY(kTapSeconds, width, 1));
    } else {
      // The scaling and the delayed show run side by side, so the bones appear at 2 s, when they
      // have reached full width.
      run(spineBone[k], act::spawn({scaleXY(kTapSeconds, width, 1), act::seq({act::delay(kTapSeconds), act::show()})}));
    }
  }
  if (hint) hint->Particle1(dp(kKnobBurst), 2, 1, "bowl_particles.plist");
  if (first) {
    if (hint) hint->Arrow2Indi(dp(kKnobArrow), 2, 1, -1, 1);
    releaseTouchesAfter(kTapSeconds);
  } else {
    after(this, kTapSeconds, [this] { woundOpen->setTexture("BackSpine_Injury_last.png"); });
    after(this, 1, [this] { ToolCome(6); });
  }
}

void Back_Spine_View::closeTap(bool first) {
  stepNo = first ? 12 : 13;
  lockTouches(kRunning);
  if (hint) hint->HideAllArrow2(5);
  playSound("arrow_tap.mp3");
  playSound("OpeningTap.mp3");
  run(clampButton, act::rotateTo(kTapSeconds, 720));
  run(clampLeft, act::moveBy(kTapSeconds, dp(kKnobStep, 0)));
  run(clampRight, act::moveBy(kTapSeconds, dp(-kKnobStep, 0)));
  run(clampButton, act::moveBy(kTapSeconds, dp(-kKnobStep, 0)));
  run(woundOpen, scaleXY(kTapSeconds, first ? 0.5f : 0.f, 1));
  if (hint) hint->Particle1(dp(kKnobBurst), 2, 1, "bowl_particles.plist");
  if (first) {
    if (hint) hint->Arrow2Indi(dp(kKnobArrow), 2, 1, -1, 1);
    releaseTouchesAfter(kTapSeconds);
    return;
  }
  for (eng::Sprite* s : {clampButton, clampLeft, clampRight, clamp1}) {
    if (!s) continue;
    const Vec2 at = s->getPosition();
    // The wait of 2.5 s lets the two-second turn and slide finish before the clamp leaves.
    run(s, act::seq({act::delay(2.5f), act::moveBy(0.5f, {at.x, at.y - 1000})}));
  }
  // The cut was hidden by clampOn. It returns as the open wound reaches width 0, and is later the
  // target for the closing tool.
  after(this, 2, [this] { cutLine->setVisible(true); });
  after(this, 3, [this] { ToolCome(11); });
}

// Parts on a tray are taken by a touch on them while they are on the tray.
bool Back_Spine_View::pickAnchor() {
  // Takes the first touched anchor that is still on the tray. pickedAnchor keeps its value after
  // the drop, so the opacity kCarried, not the index, tells whether an anchor is in hand.
  for (int a = 1; a <= 8; ++a) {
    if (!boxContains(trayAnchor[a], touchPos) || !thumbIs(trayAnchor[a], kOnTray)) continue;
    if (hint) hint->HideAllArrow2(5);
    pickedAnchor = a;
    ringHoles([this](int h) { return thumbIs(holeMark[h], kHoleDrilled); });
    trayAnchor[a]->setOpacity(kCarried);
    // homePos is shared by tools and parts, which works because one thing is carried at a time.
    homePos = trayAnchor[a]->getPosition();
    lockTouches(kInHand);
    holdTouch();
    return true;
  }
  return false;
}

bool Back_Spine_View::pickWire() {
  for (int w = 1; w <= 2; ++w) {
    if (!boxContains(trayWire[w], touchPos) || !thumbIs(trayWire[w], kOnTray)) continue;
    if (hint) hint->HideAllArrow2(5);
    pickedWire = w;
    trayWire[w]->setOpacity(kCarried);
    // Turned while carried; touchEnd sets it back to 0 if the wire misses its place.
    trayWire[w]->setRotation(-90);
    homePos = trayWire[w]->getPosition();
    lockTouches(kInHand);
    holdTouch();
    return true;
  }
  return false;
}

bool Back_Spine_View::pickScrew() {
  for (int s = 1; s <= 8; ++s) {
    if (!boxContains(trayScrew[s], touchPos) || !thumbIs(trayScrew[s], kOnTray)) continue;
    if (hint) {
      hint->HideAllArrow2(5);
      for (int a = 1; a <= 8; ++a) {
        // The rings here carry the anchor's number, not the hole's. Anchor 3 sitting in hole 7
        // gets ring 3 at that hole, and setScrew hides it by the same number.
        if (thumbIs(trayAnchor[a], kPlaced)) hint->Round1Indi1(trayAnchor[a]->getPosition(), 0.1f, 1, -1, a, a);
      }
    }
    pickedScrew = s;
    trayScrew[s]->setOpacity(kCarried);
    homePos = trayScrew[s]->getPosition();
    lockTouches(kInHand);
    holdTouch();
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- touch move
void Back_Spine_View::touchMove() {
  // A carried tool is moved first and tested for contact second, so the test sees the new
  // position. The steps take the thumb out of ThumbInHand or change the lock, which keeps the next
  // move from starting them again.
  if (touchLock.value() == kInHand) {
    auto follows = [this](int n) {
      if (!thumbIs(toolThumb[n], ThumbInHand)) return false;
      useTool[n]->setPosition(touchPos);
      return true;
    };
    if (follows(1) && boxesMeet(useTool[1], injectionBottle)) fill();
    if (follows(2) && boxesMeet(useTool[2], iodineBowlFront)) dip();
    if (follows(3) && boxesMeet(useTool[3], markerLine)) {
      // The stroke runs downwards from y 427 to y 9 by itself once the marker touches the line;
      // the finger no longer leads the tool.
      drawLine(3, markerLine, {645, 427}, {643, 9}, ThumbRest, 4);
    }
    if (follows(4) && boxesMeet(useTool[4], markerLine)) {
      drawLine(4, cutLine, {633, 427}, {630, 3}, ThumbStage2, 5);
    }
    // The wound is still hidden and a tenth of its width, yet already serves as the target, tested
    // at the finger itself with no tip offset.
    if (follows(5) && probeMeets({0, 0}, woundOpen)) clampOn();
    if (follows(6)) {
      // One move bores one hole, even where the tip meets two.
      for (int h = 1; h <= 8; ++h) {
        if (thumbIs(holeMark[h], kHoleUndrilled) && probeMeets(kDrillTip, holeMark[h])) {
          drillHole(h);
          break;
        }
      }
    }
    if (follows(8)) {
      // The driver's tip is tested with the probe at plain design scale.
      tipProbe->setScale(designScale());
      for (int s = 1; s <= 8; ++s) {
        if (thumbIs(fixedScrew[s], kScrewToDrive) && probeMeets(kDriverTip, fixedScrew[s])) {
          drive(s);
          break;
        }
      }
    }
    // Touching the first stitch is enough. The stitch is still hidden then, and sew makes the rest
    // of the path on its own.
    if (follows(9) && boxesMeet(useTool[9], stitch[1])) sew();
    if (follows(10)) {
      useTool[10]->setLocalZOrder(5);
      if (boxesMeet(useTool[10], cutLine)) layClosingTool();
    }
  }
  // The filled syringe is led by stepNo rather than by its thumb, which reads ThumbStage2 in this
  // phase and would fail the follows test above.
  if (stepNo == 1) {
    useTool[1]->setPosition(touchPos);
    if (boxesMeet(useTool[1], injectionSite)) inject();
  }
  if (stepNo == 4) {
    useTool[2]->setPosition(touchPos);
    // Runs on each move that keeps the swab on the layer, until the opacity reaches 245.
    if (probeMeets(kSwabTip, iodineLayer) && iodineLayer->getOpacity() < kRubDone) rub();
  }
  if (pickedAnchor && thumbIs(trayAnchor[pickedAnchor], kCarried)) {
    eng::Sprite* anchor = trayAnchor[pickedAnchor];
    anchor->setPosition(touchPos);
    for (int h = 1; h <= 8; ++h) {
      // An anchor fits any drilled hole. The break matters: setAnchor marks one hole as taken, and
      // going on could put the same anchor into a second one.
      if (thumbIs(holeMark[h], kHoleDrilled) && boxesMeet(anchor, holeMark[h])) {
        setAnchor(h);
        break;
      }
    }
  }
  if (touchLock.value() == kInHand && pickedWire && thumbIs(trayWire[pickedWire], kCarried)) {
    trayWire[pickedWire]->setPosition(touchPos);
    // A wire fits only the place with its own number, unlike the anchors and screws.
    if (boxesMeet(trayWire[pickedWire], placedWire[pickedWire])) placeWire(pickedWire);
  }
  if (pickedScrew && thumbIs(trayScrew[pickedScrew], kCarried)) {
    eng::Sprite* screw = trayScrew[pickedScrew];
    screw->setPosition(touchPos);
    for (int a = 1; a <= 8; ++a) {
      if (thumbIs(trayAnchor[a], kPlaced) && boxesMeet(screw, trayAnchor[a])) {
        setScrew(a);
        break;
      }
    }
  }
}

// In the hand: what touch move carries or touch end puts back.
bool Back_Spine_View::toolInHand() const {
  // Repeats the conditions of touchMove: anchors and screws count by their opacity alone, wires
  // and tools only while the lock is kInHand. A change there belongs here too.
  if (stepNo == 1 || stepNo == 4) return true;
  if (pickedAnchor && thumbIs(trayAnchor[pickedAnchor], kCarried)) return true;
  if (pickedScrew && thumbIs(trayScrew[pickedScrew], kCarried)) return true;
  if (touchLock.value() != kInHand) return false;
  if (pickedWire && thumbIs(trayWire[pickedWire], kCarried)) return true;
  for (int n = 1; n <= toolCount(); ++n) {
    if (thumbIs(toolThumb[n], ThumbInHand)) return true;
  }
  return false;
}

void Back_Spine_View::fill() {
  fillInjectionFrom(injectionBottle, dp(kFilledSyringe),
                    {"BackSpine_UseTool_1.png", "BackSpine_injection_2.png", "BackSpine_injection_3.png"},
                    {"BackSpine_InjectionBottol_1.png", "BackSpine_InjectionBottol_2.png",
                     "BackSpine_InjectionBottol_3.png"},
                    [this] { ArrowHand(8); });
  // Back to 0 so that touchStart can offer takeSyringe for the filled syringe.
  stepNo = 0;
}

void Back_Spine_View::inject() {
  if (hint) hint->HideRound1(1);
  injectAtSite(injectionSite,
               {"BackSpine_injection_1_.png", "BackSpine_injection_2_.png", "BackSpine_injection_3_.png"}, redDot);
  after(this, 2.5f, [this] {
    restoreThumb(1);
    ToolCome(2);
  });
  // Set at once, while the injection still plays, so that the next move no longer finds stepNo 1
  // and injects again.
  stepNo = 2;
}

void Back_Spine_View::dip() {
  // Ends the dipping phase: the swab now waits to be taken up by takeSwab.
  stepNo = 3;
  dipSwabInBowl(dp(kWetSwab), dp(794, 232), "BackSpine_scissor_cotton_2.png", iodineLayer, dp(797, 159),
                &splashParticle);
}

void Back_Spine_View::rub() {
  rubContact(2, iodineLayer, 1, true);
  if (panel.ring) percentValue = static_cast<int>(panel.ring->getPercentage());
  // Checked in the same move that raised the opacity, so the step ends at the first contact that
  // reaches 245.
  if (iodineLayer->getOpacity() >= kRubDone) finishRub();
}

void Back_Spine_View::finishRub() {
  run(panel.layer, act::moveTo(0.5f, dp(kPanelOff)));
  run(redDot, act::fadeOut(0.3f));
  completeRub(2);
  playSound("tool_complete.mp3");
  burst("clean.plist", iodineLayer->getPosition(), nullptr);
  // Opacity 0 would pass the test for rubbing in touchMove again; it is stepNo 5, set below, that
  // keeps the rub from restarting.
  iodineLayer->setOpacity(0);
  run(useTool[2], act::seq({act::moveTo(0.5f, homePos), act::hide()}));
  after(this, 0.5f, [this] {
    restoreThumb(2);
    ToolCome(3);
  });
  stepNo = 5;
}

// The marker draws the incision line, the scalpel cuts along the drawn one.
void Back_Spine_View::drawLine(int n, eng::ProgressTimer* line, Vec2 start, Vec2 end, int code,
                               int nextStage) {
  // The code passed in takes the thumb out of ThumbInHand, so the stroke starts once. Praise
  // follows at 3.1 s and the thumb is restored at 4 s.
  toolThumb[n]->setOpacity(code);
  playSound("bubble_pop.mp3");
  strokeAlong(n, line, dp(start), dp(end));
  after(this, 3.1f, [this] {
    playSound("tool_complete.mp3");
    burst("clean.plist", markerLine->getPosition(), nullptr);
  });
  // Stage 4 lives on the second page, so page 1 has to leave first: restore and ToolOut(1) at 4 s,
  // then ToolCome(4) at 5 s, after the half-second slide. The scalpel's next tool is on the same
  // page and comes directly.
  if (nextStage == 4) {
    run(this, act::seq({act::delay(4), act::call([this, n] {
                          restoreThumb(n);
                          ToolOut(1);
                        }),
                        act::delay(1), act::call([this] { ToolCome(4); })}));
  } else {
    after(this, 4, [this, n, nextStage] {
      restoreThumb(n);
      ToolCome(nextStage);
    });
  }
  // With the lock no longer kInHand, lifting the finger during the stroke does not send the tool
  // home.
  lockTouches(kRunning);
}

// The tool picture jumps to the clamp's place, and after 1 s the four separate clamp parts take
// over. stepNo 6 makes the knob live, but touches return only when those parts appear.
void Back_Spine_View::clampOn() {
  stepNo = 6;
  lockTouches(kRunning);
  toolThumb[5]->setOpacity(ThumbRest);
  run(useTool[5], act::seq({act::spawn({act::jumpTo(1, clamp1->getPosition(), 50), act::sound("bubble_pop.mp3")}),
                            act::hide()}));
  if (hint) {
    hint->Particle1(woundOpen->getPosition(), 1, 1, "bowl_particles.plist");
    hint->Arrow2Indi(dp(631, 175), 1, 1, -1, 1);
  }
  releaseTouchesAfter(1);
  after(this, 1, [this] {
    for (int k = 1; k <= 4; ++k) spineBone[k]->setVisible(false);
    // Both lines give way to the open wound, which is shown from here at a tenth of its width.
    markerLine->setVisible(false);
    cutLine->setVisible(false);
    for (eng::Node* n : {static_cast<eng::Node*>(woundOpen), static_cast<eng::Node*>(clamp1),
                         static_cast<eng::Node*>(clampLeft), static_cast<eng::Node*>(clampRight),
                         static_cast<eng::Node*>(clampButton)}) {
      n->setVisible(true);
    }
  });
}

void Back_Spine_View::drillHole(int h) {
  // ThumbRest freezes the drill on the hole for one second: touchMove stops moving it and touchEnd
  // does not return it. Before the eighth hole the thumb then goes back to ThumbInHand, so the
  // same drill carries on.
  toolThumb[6]->setOpacity(ThumbRest);
  if (hint) hint->HideAllRound1(8);
  ++placeCount;
  toolLoop[6].resume();
  after(this, 1, [this] { toolLoop[6].pause(); });
  run(useTool[6], act::frames({"BackSpine_drill_2.png", "BackSpine_UseTool_6.png", "BackSpine_drill_2.png",
                               "BackSpine_UseTool_6.png", "BackSpine_drill_2.png"},
                              0.25f));
  useTool[6]->setPosition(dp(kDrillAt[h]));
  // Drilled from this frame on: the fade starts only next frame.
  holeMark[h]->setOpacity(1);
  run(holeMark[h], act::fadeTo(1, kHoleDrilled));
  if (placeCount < 8) {
    after(this, 1, [this] {
      toolThumb[6]->setOpacity(ThumbInHand);
      ringHoles([this](int k) { return thumbIs(holeMark[k], kHoleUndrilled); });
    });
    return;
  }
  placeCount = 0;
  after(this, 1, [this] {
    toolThumb[6]->setOpacity(ThumbStage2);
    toolLoop[6].stop();
  });
  // Drill home and hidden at 1.5 s, next stage at 2 s.
  run(useTool[6], act::seq({act::delay(1), act::moveTo(0.5f, homePos), act::hide(),
                            act::call([this] { restoreThumb(6); }), act::delay(0.5f),
                            act::call([this] { ToolCome(7); })}));
}

void Back_Spine_View::setAnchor(int h) {
  ++placeCount;
  // Takes the hole out of the drilled state, so it is neither ringed nor offered to another
  // anchor.
  holeMark[h]->setOpacity(kPlaced);
  holeMark[h]->setVisible(false);
  eng::Sprite* anchor = trayAnchor[pickedAnchor];
  anchor->setOpacity(kPlaced);
  // Exactly on the hole. setScrew measures from the anchor, so the screw ends up where the fixed
  // screw of that hole stands.
  anchor->setPosition(holeMark[h]->getPosition());
  if (hint) hint->HideRound1(h);
  burst("okicon.plist", holeMark[h]->getPosition(), "tool_particle.mp3");
  if (placeCount < 8) {
    ArrowHand(9);
    releaseTouchesAfter(0.6f);
    return;
  }
  placeCount = 0;
  // No release here after the eighth anchor: the tray leaves at 0.5 s, stage 8 starts at 1.5 s,
  // and its own release comes 1.7 s later.
  run(this, act::seq({act::delay(0.5f), act::call([this] { ToolOut(2); }), act::delay(1),
                      act::call([this] { ToolCome(8); })}));
}

void Back_Spine_View::placeWire(int w) {
  ++placeCount;
  // The carried copy disappears and the hidden one at the final place is shown instead, so the
  // wire sits exactly whatever the point of contact.
  trayWire[w]->setVisible(false);
  trayWire[w]->setOpacity(kPlaced);
  placedWire[w]->setVisible(true);
  burst("clean.plist", placedWire[w]->getPosition(), "tool_particle.mp3");
  if (placeCount < 2) {
    after(this, 0.3f, [this] { ArrowHand(10); });
    releaseTouchesAfter(0.6f);
    return;
  }
  placeCount = 0;
  if (hint) hint->HideAllArrow2(5);
  run(anchorTray, act::seq({act::moveTo(0.5f, anchorTray->getPosition() + Vec2(kParkBy, 0)), act::delay(1),
                            act::call([this] { ToolCome(9); })}));
}

void Back_Spine_View::setScrew(int a) {
  playSound("P043_screw_putdown.mp3");
  ++placeCount;
  // No longer kPlaced, so this anchor is not ringed or matched for the next screw.
  trayAnchor[a]->setOpacity(kAnchorScrewed);
  trayAnchor[a]->setVisible(false);
  eng::Sprite* screw = trayScrew[pickedScrew];
  screw->setOpacity(kPlaced);
  screw->setPosition(trayAnchor[a]->getPosition() + Vec2(0, 30));
  if (hint) hint->HideRound1(a);
  burst("okicon.plist", trayAnchor[a]->getPosition(), "tool_particle.mp3");
  if (placeCount < 8) {
    releaseTouchesAfter(0.6f);
    return;
  }
  run(anchorTray, act::moveTo(0.5f, anchorTray->getPosition() + Vec2(kParkBy, 0)));
  // Any screw may stand in any hole, so tray numbers say nothing about place. With all eight set,
  // they are swapped together for the fixed screws, which are numbered by hole.
  for (int s = 1; s <= 8; ++s) {
    trayScrew[s]->setOpacity(kPlaced);
    trayScrew[s]->setVisible(false);
    fixedScrew[s]->setVisible(true);
  }
  placeCount = 0;
  after(this, 0.5f, [this] { ToolCome(10); });
}

void Back_Spine_View::drive(int s) {
  if (hint) hint->HideAllRound1(8);
  ++placeCount;
  toolThumb[8]->setOpacity(ThumbRest);
  // Set before the group tests below, so that the screw just touched counts as driven.
  fixedScrew[s]->setOpacity(kScrewDriven);
  auto allDriven = [this](int from) {
    for (int k = from; k < from + 4; ++k) {
      if (!thumbIs(fixedScrew[k], kScrewDriven)) return false;
    }
    return true;
  };
  // Frees the lower four once the upper four are driven, in whatever order. Screw 4 then leaves
  // the driven state; otherwise the fifth screw would find this group complete again and set
  // screws 5 to 8 back to be driven.
  if (allDriven(1)) {
    for (int k = 5; k <= 8; ++k) fixedScrew[k]->setOpacity(kScrewToDrive);
    fixedScrew[4]->setOpacity(kScrewWaits);
    after(this, 2, [this] {
      for (int k = 1; k <= 4; ++k) spineBone[k]->setTexture(numbered("BackSpine_P2_bone-%d.png", k + 1));
      for (int w = 1; w <= 2; ++w) placedWire[w]->setTexture(numbered("BackSpine_P2_Wire_%d.png", w));
    });
  }
  // Screw 5 is taken out of the driven state for the same reason. After 2 s one wound picture
  // replaces the separate bones, screws and wires.
  if (allDriven(5)) {
    fixedScrew[5]->setOpacity(kScrewWaits);
    after(this, 2, [this] {
      woundOpen->setTexture("BackSpine_Ani_Close_1.png");
      for (int k = 1; k <= 4; ++k) spineBone[k]->setVisible(false);
      for (int k = 1; k <= 8; ++k) fixedScrew[k]->setVisible(false);
      for (int w = 1; w <= 2; ++w) placedWire[w]->setVisible(false);
    });
  }
  toolLoop[8].resume();
  after(this, 2, [this] { toolLoop[8].pause(); });
  useTool[8]->setPosition(dp(kDriverAt[s]));
  auto wiggle = [] {
    return act::seq({act::rotateTo(0.25f, -3), act::rotateTo(0.25f, 0), act::rotateTo(0.25f, 3),
                     act::rotateTo(0.25f, 0)});
  };
  // Four turns of 0.25 s make one second, run twice: the 2 s that the callbacks in this method
  // wait for.
  run(useTool[8], act::seq({wiggle(), wiggle()}));
  after(this, 2, [this, s] {
    fixedScrew[s]->setTexture("BackSpine_screw-fit_1.png");
    // Drops the screw by the 30 it stood above the hole. The hole mark is hidden by now but still
    // supplies the position.
    fixedScrew[s]->setPosition(holeMark[s]->getPosition());
  });
  if (placeCount < 8) {
    after(this, 2, [this] {
      toolThumb[8]->setOpacity(ThumbInHand);
      ringHoles([this](int k) { return thumbIs(fixedScrew[k], kScrewToDrive); });
    });
    return;
  }
  // Makes the knob live again for closing. No ToolCome follows, because the next step is the
  // player's tap on the clamp.
  stepNo = 11;
  placeCount = 0;
  // The driver is home at 2.5 s, so touches return just after it.
  releaseTouchesAfter(2.6f);
  if (hint) hint->Arrow2Indi(dp(kKnobArrow), 2, 1, -1, 1);
  after(this, 2, [this] {
    toolThumb[8]->setOpacity(ThumbStage2);
    toolLoop[8].stop();
  });
  run(useTool[8], act::seq({act::delay(2), act::moveTo(0.5f, homePos), act::hide(),
                            act::call([this] { restoreThumb(8); }), act::delay(0.5f)}));
}

void Back_Spine_View::sew() {
  toolThumb[9]->setOpacity(ThumbRest);
  toolLoop[9].resume();
  useTool[9]->setPosition(dp(kNeedleStart));
  std::vector<eng::FiniteTimeAction*> path;
  for (int hop = 1; hop <= 21; ++hop) {
    const bool down = hop % 2 == 1;
    if (down) {
      // Odd hops map to stitches: hop 1 gives 1, hop 3 gives 2, hop 21 gives 11. The stitch shows
      // as its hop begins, and the last one also ends the sound.
      const int k = (hop + 1) / 2;
      path.push_back(act::call([this, k] {
        stitch[k]->setVisible(true);
        if (k == 11) toolLoop[9].stop();
      }));
    }
    path.push_back(act::spawn({act::rotateTo(kHopSeconds, down ? -90.f : 0.f),
                               act::moveTo(kHopSeconds, dp(kNeedleHop[hop]))}));
  }
  path.push_back(act::moveTo(0.5f, homePos));
  path.push_back(act::hide());
  run(useTool[9], eng::Sequence::create(path));
  // A second sequence on the same needle, timed to the first: thumb restored at 6.8 s, page out at
  // 7.3 s, last tool in at 8.3 s.
  run(useTool[9], act::seq({act::delay(kSewingSeconds), act::call([this] { restoreThumb(9); }),
                            act::delay(0.5f), act::call([this] { ToolOut(4); }), act::delay(1),
                            act::call([this] { ToolCome(13); })}));
  lockTouches(kRunning);
}

// The last tool: the level is over and the scene takes no further touches.
void Back_Spine_View::layClosingTool() {
  levelWon();
  useTool[10]->setPosition(dp(513, 360));
  burst("clean.plist", useTool[10]->getPosition(), "tool_particle.mp3");
  ToolOut(5);
  // Out of ThumbInHand, the tool is neither laid a second time by the next move nor returned when
  // the finger lifts.
  toolThumb[10]->setOpacity(ThumbRest);
}

// ---------------------------------------------------------------- touch end
void Back_Spine_View::touchEnd() {
  // Puts back what is still in hand. A completed step has already changed the lock, the thumb,
  // stepNo or the part's opacity, so it matches none of the branches. The test of toolNo guards
  // the index before a first pick.
  if (toolNo >= 1 && touchLock.value() == kInHand && thumbIs(toolThumb[toolNo], ThumbInHand)) {
    toolReturn(toolNo);
  }
  if ((stepNo == 1 || stepNo == 4) && toolNo >= 1 && thumbIs(toolThumb[toolNo], ThumbStage2)) {
    rollBack(toolNo);
  }
  auto putBack = [this](eng::Sprite* part) {
    flyBack(part, homePos, 0.5f, "", false);
    // Counts as on the tray at once, though it is still flying for 0.5 s. Touches stay locked for
    // 0.6 s, so it cannot be caught in flight and have a wrong home stored.
    part->setOpacity(kOnTray);
    releaseTouchesAfter(0.6f);
  };
  if (touchLock.value() == kInHand && pickedAnchor && thumbIs(trayAnchor[pickedAnchor], kCarried)) {
    if (hint) hint->HideAllRound1(8);
    putBack(trayAnchor[pickedAnchor]);
  }
  if (touchLock.value() == kInHand && pickedWire && thumbIs(trayWire[pickedWire], kCarried)) {
    ArrowHand(10);
    trayWire[pickedWire]->setRotation(0);
    putBack(trayWire[pickedWire]);
  }
  if (touchLock.value() == kInHand && pickedScrew && thumbIs(trayScrew[pickedScrew], kCarried)) {
    ArrowHand(7);
    if (hint) hint->HideAllRound1(8);
    putBack(trayScrew[pickedScrew]);
  }
}

// Used for a tool let go before its contact. placeCount is left alone, so holes already bored and
// screws already driven still count at the next pick.
void Back_Spine_View::toolReturn(int n) {
  if (hint) hint->HideAllArrow2(5);
  returnTool(n);
  const Vec2 right100{100, 0};
  switch (n) {
    case 1:
      // Let go while still rising, the bottle must not rise on after its drop.
      injectionBottle->stopAllActions();
      injectionBottle->setPosition(lowered(kBottleUp));
      ArrowHand(1);
      break;
    case 2:
      // Only an unused bowl is lowered here; stopping its actions first keeps a slide still under
      // way from raising it again.
      if (thumbIs(iodineBowlBack, 255)) {
        for (eng::Sprite* bowl : {iodineBowlBack, iodineBowlFront}) {
          bowl->stopAllActions();
          bowl->setPosition(lowered(kBowlUp));
        }
      }
      break;
    case 6:
    case 8:
      if (hint) hint->HideAllRound1(8);
      break;
    case 9:
    case 10:
      hintHand(toolThumb[n]->getPosition() + right100, stitch[1]->getPosition() + right100);
      break;
    default:
      break;
  }
}

// The filled syringe or the swab let go before its step was done.
void Back_Spine_View::rollBack(int n) {
  // stepNo tells the two cases apart, 1 for the syringe and 4 for the swab. It is read again
  // further down, so it must not change before the end.
  if (stepNo == 1) {
    if (hint) hint->HideRound1(1);
  } else {
    if (panel.layer) panel.layer->setPosition(dp(kPanelOff));
    toolLoop[2].stop();
  }
  flyBack(useTool[n], homePos, 0.5f, "tool_back_to_place.mp3", true);
  glowBackAt(0.5f, n);
  // Slightly longer than the 0.5 s flight, so the tool is home before it can be touched.
  releaseTouchesAfter(0.6f);
  if (stepNo == 1) {
    if (n == 1) {
      injectionBottle->setPosition(lowered(kBottleUp));
      ArrowHand(1);
    }
    // Back to the state before the syringe was taken up, with the arrow pointing at its thumb
    // again.
    stepNo = 0;
  } else {
    iodineBowlBack->setPosition(lowered(kBowlUp));
    iodineBowlFront->setPosition(lowered(kBowlUp));
    // The swab falls back to the dipped state, not to the start, so touchStart can hand it to
    // takeSwab again.
    stepNo = 3;
  }
}
