/*
 * Runs the operation on a broken hand as a chain of drags and taps, from the injection to the
 * bandage. Progress has no single counter: it lies in the opacities of thumbs, tools and screw
 * holes, used as state codes, and in touchLock, clampMode, tweezerPass and screwStep. A touch
 * start takes a tool or works the clamp, each move carries the tool and tests it against its
 * target, and a touch end sends back what missed. A hit changes the code at once, so that the test
 * cannot fire twice, and starts timed call-backs, the last of which calls ToolCome for the next
 * stage. The delays of one step therefore depend on each other and have to be changed together.
 */
#include "surgeries/Hand_Surgery.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "app/design.h"
#include "app/globals.h"
#include "bridges/viewScale.h"
#include "eng/action.h"
#include "eng/audio.h"
#include "eng/label.h"
#include "eng/particle.h"
#include "eng/sprite.h"
#include "eng/ui.h"
#include "services/Hand_Indication.h"
#include "services/coin_panal.h"

using eng::Vec2;
using surgery::after;
using surgery::boxContains;
using surgery::boxesMeet;
using surgery::ComeRail;
using surgery::ComeTool;
using surgery::flyBack;
using surgery::NodeBuilder;
using surgery::playSound;
using surgery::run;
using surgery::thumbIs;
using surgery::ThumbInHand;
using surgery::ThumbReady;
using surgery::ThumbRest;
using surgery::ThumbStage2;
using surgery::ThumbStage3;
namespace act = surgery::act;

namespace {

// The tray, in thumb order: page 1 = 1-3, page 2 = 4-6, page 3 = 7-9.
constexpr ComeTool kTools[] = {
    {"syringe: filled at the bottle, then injected", 500},
    {"cotton swab: soaked in the bowl, then rubbed over the hand", 0},
    {"marker: draws the line of the cut", 0},
    {"scalpel: cuts along the drawn line", 0},
    {"wound clamp: opened by two taps, closed by two more", 0},
    {"tweezers: the fragment out, the steel rod in, the new bone onto the rod", 0},
    {"plate and its two screws, then the screwdriver", 0},
    {"needle: sews the cut", 0},
    {"bandage", 90},
};
constexpr ComeRail kRail{-411, 89};

// Thumb 6 while the tweezers close on a part: no test accepts it.
constexpr int kGripping = 200;
// Codes of the tweezer thumb through its three passes.
constexpr int kFragmentGripped = 253;
// gripFragment writes 253 at the hit and this code half a second later, so the fragment starts to
// follow the finger only when the grip has closed.
constexpr int kFragmentCarried = 252;
// layFragment writes this as soon as the fragment is down, but clampTap reads it only while
// tweezerPass is 1, which ToolCome(7) sets three seconds later.
constexpr int kRodPassReady = 250;
constexpr int kRodPassInHand = 249;
constexpr int kRodCarried = 248;
// Parks the thumb between the put-down of the rod and ToolCome(8) four seconds later. No pick,
// move or release looks for this code, so the tweezers rest meanwhile.
constexpr int kRodLaid = 247;
constexpr int kBonePassReady = 246;
constexpr int kBonePassInHand = 245;
constexpr int kBoneCarried = 244;
// The end of the tweezers' work: no later step looks for this code.
constexpr int kBoneSet = 243;
// The syringe, the swab and the plate keep their state in their opacity as the
// thumbs do: lying ready (ThumbReady), carried (ThumbInHand), done (ThumbStage2).
// A screw hole: free, a screw laid in, the screw driven.
constexpr int kHoleFree = 255;
// carryScrew accepts a hole only at 255 and driveScrew only at 250, so a hole takes one screw and
// is driven once.
constexpr int kHoleLaid = 250;
constexpr int kHoleDriven = 245;
// The rub is over once the antiseptic has come up to this opacity.
constexpr int kRubbedIn = 245;

// Where trays wait below the screen and where they stand when they come up.
constexpr Vec2 kTrayUp{781, 93};
// Exactly 500 below kTrayUp (93 - 500 = -407), so the moveBy of -500 that takes a tray away ends
// here, and the next slideTo brings it straight up again.
constexpr Vec2 kTrayDown{781, -407};
// The tweezers' tip, from the finger; the second arm, from the finger.
constexpr Vec2 kTweezerTip{-74, -139};
// The second arm is anchored at its lower left corner, so this offset places that corner and not
// the middle of the picture.
constexpr Vec2 kJawOffset{-110, -150};
// The tweezers' two poses at a grip or a put-down.
constexpr Vec2 kJawInWound{530, 302};
// The two poses differ by (109, 138), close to the opposite of kJawOffset, so the arms keep their
// distance when they snap from the finger into the wound.
constexpr Vec2 kTweezersInWound{639, 440};
constexpr Vec2 kJawOverTray{652, 107};
constexpr Vec2 kTweezersOverTray{746, 254};
// The praise bursts.
constexpr Vec2 kWoundBurst{647, 381};
constexpr Vec2 kBoneBurst{643, 322};
constexpr Vec2 kStitchBurst{538, 415};
// The plate and the bandage are placed when their box covers this 10 x 10 square.
constexpr Vec2 kPlateSquare{493, 382};
// The point is the lower left corner of the square: on x it spans 559 to 569 and on y 419 to 429
// when the design scale is 1.
constexpr Vec2 kBandageSquare{559, 419};
constexpr float kSquareSide = 10;

const char* const kBlankThumb = "tool-btn.png";

// Thirteen places from the upper left end of the cut to the lower right, on average about 18 to
// the right and 13 down from one to the next. Stitch j uses entry j - 1.
constexpr Vec2 kStitches[13] = {{420, 492}, {439, 478}, {455, 464}, {474, 451}, {491, 439},
                                {507, 428}, {526, 414}, {544, 401}, {561, 391}, {580, 379},
                                {601, 365}, {620, 353}, {637, 339}};

// The needle's path along the cut: it dips (rotation -90) at every odd point,
// where one more stitch appears, and comes up (0) at every even one.
constexpr Vec2 kNeedlePath[25] = {
    {353, 609}, {355, 575}, {366, 595}, {371, 562}, {384, 583}, {392, 546}, {402, 567},
    {409, 533}, {422, 556}, {422, 524}, {439, 540}, {444, 513}, {455, 528}, {462, 499},
    {476, 517}, {476, 485}, {493, 504}, {498, 477}, {512, 494}, {518, 463}, {528, 478},
    {540, 448}, {550, 463}, {554, 432}, {568, 457}};

// Tap hints: small arrow 1 jumps at the point after the delay.
struct TapHint {
  // In design units; ArrowHand converts it, so no entry may be converted beforehand.
  Vec2 point;
  float delay;
};
// Entry 0 is a filler that lets the hint numbers 1 to 11 index the table directly: hint 6 is (561,
// 365) after one second.
constexpr TapHint kTapHints[12] = {
    {{0, 0}, 0},         {{81, 444}, 1},  {{272, 244}, 0}, {{81, 273}, 1},
    {{332, 292}, 1},     {{81, 120}, 1},  {{561, 365}, 1}, {{535, 344}, 1},
    {{464, 465}, 1},     {{477, 506}, 1}, {{500, 306}, 1}, {{531, 345}, 1},
};

// Design units become scene units here. A position read back from a node is converted already and
// must not pass through again. Offsets such as touchPos + dp(kTweezerTip) use it too, so
// designPoint has to stay a plain scaling.
Vec2 dp(float x, float y) { return designPoint(x, y); }
Vec2 dp(Vec2 p) { return designPoint(p.x, p.y); }

eng::FiniteTimeAction* scaleXY(float seconds, float sx, float sy) {
  return eng::ScaleTo::create(seconds, sx * designScale(), sy * designScale());
}

// Accepts null, because the scene builder may hand back a sprite that could not be made.
void setScaleXY(eng::Node* node, float sx, float sy) {
  if (node) node->setScale(sx * designScale(), sy * designScale());
}

// A tray or part brought up (or sent down) in 0.3 s.
void slideTo(eng::Node* node, Vec2 to) { run(node, act::moveTo(0.3f, dp(to))); }

// Put at once in its place, stopping a slide that would carry it on.
void putAt(eng::Node* node, Vec2 at) {
  if (!node) return;
  node->stopAllActions();
  node->setPosition(dp(at));
}

// The bottle and the bowl leave: down out of sight, hidden and faded.
void sendAway(eng::Node* node, Vec2 to, float seconds) {
  // The final opacity of 0 is also a mark: touchEnd puts the unsoaked swab back only while
  // bowlBack still stands at 255.
  run(node, act::seq({act::moveTo(seconds, dp(to)), act::hide(), act::fadeTo(0.1f, 0)}));
}

// Tests the upright bounding box, so a rotated picture counts with the larger box around it. A
// null node is a miss. The corner is converted to scene units, the side is used as it is.
bool meetsSquare(const eng::Node* node, Vec2 corner) {
  if (!node) return false;
  const Vec2 c = dp(corner);
  return node->getBoundingBox().intersectsRect(eng::Rect(c.x, c.y, kSquareSide, kSquareSide));
}

void show(eng::Node* node, bool visible = true) {
  if (node) node->setVisible(visible);
}

}  // namespace

// ---------------------------------------------------------------- creation
eng::Scene* Hand_Surgery::createScene() { return surgery::sceneOf<Hand_Surgery>(); }

Hand_Surgery::~Hand_Surgery() = default;

// openScene builds and names the nodes through the two call-backs. Stage 1 starts only after it
// has succeeded, because ToolCome uses the thumbs and the probe without null checks.
bool Hand_Surgery::init() {
  const bool opened = openScene(&Hand_Hand_Surgery, coin_Hand_Surgery, [this](NodeBuilder& build) {
    screwStep = kStepIdle;
    buildScene(build);
  }, [this] { nameNodes(); });
  if (!opened) return false;
  ToolCome(1);
  auto* audio = eng::AudioEngine::getInstance();
  // Loaded ahead, so that the first play in the middle of a step does not have to wait for the
  // file.
  for (const char* file : {"tool_aayu.mp3", "cotton_rubbing_sd.mp3", "drop2.mp3", "taka_levena.mp3", "jump_once.mp3"}) {
    audio->preloadEffect(file);
  }
  return true;
}

// Nodes of equal z order are drawn in the order they are added, so this sequence is the layering.
// The back of the bowl is made before the tools and its front after them, which lets the swab dip
// in between. Moving a line here changes what covers what.
void Hand_Surgery::buildScene(NodeBuilder& build) {
  background = build.sprite("bg_Pelka.png", {512, 384});
  patientHand = build.sprite("hand_Pelka.png", {530, 364});
  cloth = build.sprite("cloth_Pelka.png", {367, 432});
  buildGlow(build, "active-tool-border.png");
  antisepticLayer = build.sprite("liquid-on-leg_Pelka.png", {660, 348});
  // This opacity is also the progress of the rub: it climbs from 0, and the rub ends at kRubbedIn.
  if (antisepticLayer) antisepticLayer->setOpacity(0);
  injectRing = build.sprite("indicator.png", {713, 323});
  show(injectRing, false);
  injectDot = build.sprite("red_dotvek.png", {706, 318});
  if (injectDot) injectDot->setOpacity(0);
  bowlBack = build.sprite("iodin_backvek.png", {334, -1862}, 0.7f);
  tweezerJaw = build.sprite("tweezer-use-down_Pelka.png", {299, -404});
  // The same anchor as tweezerDummy, so returnTweezers can copy the position of one to the other
  // without a jump.
  if (tweezerJaw) tweezerJaw->setAnchorPoint({0, 0});
  buildThumbs(build, kTools, "Hand_thumb_%d.png", kRail, ThumbRest);
  // Stitches count from 1 to 13, as sew does; slot 0 is left alone.
  for (int j = 1; j <= 13; ++j) stitch[j] = build.sprite("stitches_Pelka.png", {0, 0});
  for (int j = 1; j <= 13; ++j) {
    if (!stitch[j]) continue;
    stitch[j]->setPosition(dp(kStitches[j - 1]));
    stitch[j]->setVisible(false);
  }
  buildUseTools(build, "Hand_UseTool_%d.png", 0, false);
  // The marker line and the cut are added after the tools, so without a higher z order the needle
  // and the marker would pass underneath them.
  if (useTool[8]) useTool[8]->setLocalZOrder(20);
  if (useTool[3]) useTool[3]->setLocalZOrder(10);
  buildPanel(build);
  // Both bars lie at the same point and start empty, so the cut opens exactly over the drawn line.
  markerLine = build.bar("marker-outline_Pelka.png", {597, 362}, {0, 1}, {1, 0}, 0, 0);
  cutLine = build.bar("cut-part_Pelka.png", {597, 362}, {0, 1}, {1, 0}, 0, 0);

  // Width 0 keeps a part folded out of sight though it counts as visible; clampTap later stretches
  // it. Because of the rotation the part unfolds along its own tilted axis, not straight across
  // the screen.
  auto flat = [&](const char* file, Vec2 pos) {
    eng::Sprite* s = build.sprite(file, pos);
    setScaleXY(s, 0, 1);
    if (s) s->setRotation(-60);
    return s;
  };
  // These parts have their full width from the start and are switched by visibility, unlike the
  // folded ones.
  auto tilted = [&](const char* file, Vec2 pos) {
    eng::Sprite* s = build.sprite(file, pos);
    if (!s) return s;
    s->setRotation(-60);
    s->setVisible(false);
    return s;
  };
  woundFlap = flat("skin-cut-down-part1.png", {572, 380});
  boneLower = flat("bone_1.png", {608, 317});
  boneUpper = flat("bone_2.png", {625, 397});
  boneSet = tilted("big-bone-set.png", {608, 317});
  smallBoneBack = tilted("small-bone-back.png", {467, 411});
  setScaleXY(smallBoneBack, 1, 0.75f);
  handUpPart = build.sprite("hand-up-part_P.png", {728, 300});
  show(handUpPart, false);
  boneFragment = tilted("big-bone-front.png", {608, 317});
  partsTray = build.sprite("Plate_P.png", kTrayDown);
  // Marks where the rod belongs: gripRod shows it and layRod tests the tip of the tweezers against
  // it.
  rodShadow = tilted("steel-rod-shadow.png", {532, 371});
  rod = tilted("steel-rod-use.png", {665, -207});
  newBone = tilted("big-bone-set.png", {665, -207});
  // Two nodes make up the plate. This one lies on the tray, is what the finger must hit and holds
  // the state in its opacity; plateInHand is the picture that follows the finger and stays in the
  // wound.
  plateInTray = build.sprite("plate-in-tray_Pelka.png", {665, -207});
  show(plateInTray, false);
  plateInHand = build.sprite("plate-use_Pelka.png", {665, -207}, 1.f, 5);
  show(plateInHand, false);
  const Vec2 holes[3] = {{0, 0}, {469, 427}, {561, 376}};
  // The picture of a finished screw sits 25 to 27 units lower than its hole, so it needs a point
  // of its own.
  const Vec2 screwHeads[3] = {{0, 0}, {465, 402}, {554, 349}};
  for (int i = 1; i <= 2; ++i) trayScrew[i] = build.sprite("screw_Pelka.png", kTrayDown, 1.f, 5);
  for (int i = 1; i <= 2; ++i) carriedScrew[i] = build.sprite("screw_Pelka.png", holes[i], 1.f, 5);
  for (int i = 1; i <= 2; ++i) drivenScrew[i] = build.sprite("screw_Pelka.png", holes[i], 1.f, 5);
  for (int i = 1; i <= 2; ++i) screwSet[i] = build.sprite("screw-set_Pelka.png", screwHeads[i], 1.f, 5);
  // Never shown: this group serves as the target at each hole, and its opacity holds the state of
  // the hole. The other four groups are the pictures of a screw on the tray, in the hand, laid in
  // and driven.
  for (int i = 1; i <= 2; ++i) screwHead[i] = build.sprite("screw_Pelka.png", holes[i]);
  for (auto* group : {&trayScrew, &carriedScrew, &drivenScrew, &screwSet, &screwHead}) {
    for (int i = 1; i <= 2; ++i) show((*group)[i], false);
  }
  buildProbe(build, {523, 563}, 1.f);
  // An unseen target for gripFragment; ToolCome moves it to the place where the tweezers have to
  // grip.
  targetMark = build.sprite("CloseNormal.png", {523, 563});
  show(targetMark, false);
  bottle = build.sprite("foot_injection_bottle_ani_1.png", {274, -400}, 0.7f);
  tweezerDummy = build.sprite("Dummy_tweezer.png", {299, -404});
  if (tweezerDummy) {
    tweezerDummy->setAnchorPoint({0, 0});
    tweezerDummy->setVisible(false);
  }
  bowlFront = build.sprite("iodin_frontvek.png", {334, -1862}, 0.7f);
  // Looks like partsTray and waits at the same point, but this one carries the fragment away,
  // while partsTray brings the rod, the new bone, the plate and the screws.
  fragmentTray = build.sprite("Plate_P.png", kTrayDown);
  buildLocks(build);
  tweezerArrow = build.sprite("arow.png", {512, 183});
  show(tweezerArrow, false);
}

void Hand_Surgery::buildPanel(NodeBuilder& build) {
  panel.layer = build.adopt(eng::Layer::create());
  if (!panel.layer) return;
  // The panel is put out of sight by its place, not by visibility: retakeSwab sets it to (0, 0),
  // and the end of the rub or a return of the swab sends it back down here.
  panel.layer->setPosition(dp(0, -2000));
  addChild(panel.layer, 10);
  NodeBuilder inPanel(panel.layer);
  panel.back = inPanel.sprite("progress-bar-down-part.png", {901, 573}, 1.f, 20);
  panel.ring = inPanel.radial("progress-bar-up-part.png", {901, 573}, 0.f, 20);
  panel.number = inPanel.label("0", "Bebas-Regular.ttf", 40, {888, 575});
  panel.sign = inPanel.label("%", "Bebas-Regular.ttf", 35, {933, 574});
  for (eng::Label* label : {panel.number, panel.sign}) {
    if (!label) continue;
    label->setTextColor({255, 255, 255, 255});
    label->enableOutline({0, 0, 0, 255}, -1);
    label->enableBold();
  }
  // Hands a failure of the inner builder to the outer one, which has no part in the nodes made
  // inside the panel.
  if (!inPanel.ok()) build.adopt<eng::Node>(nullptr);
}

// Single nodes go through the table; members of the arrays get their index from 1 appended, such
// as stitch13 or trayScrew2.
void Hand_Surgery::nameNodes() {
  const std::pair<eng::Node*, const char*> names[] = {
      {antisepticLayer, "antisepticLayer"}, {injectRing, "injectRing"},   {injectDot, "injectDot"},
      {bowlBack, "bowlBack"},               {bowlFront, "bowlFront"},     {bottle, "bottle"},
      {tweezerJaw, "tweezerJaw"},           {tweezerDummy, "tweezerDummy"},
      {tweezerArrow, "tweezerArrow"},       {markerLine, "markerLine"},   {cutLine, "cutLine"},
      {woundFlap, "woundFlap"},             {boneLower, "boneLower"},     {boneUpper, "boneUpper"},
      {boneSet, "boneSet"},                 {smallBoneBack, "smallBoneBack"},
      {handUpPart, "handUpPart"},           {boneFragment, "boneFragment"},
      {partsTray, "partsTray"},             {fragmentTray, "fragmentTray"}, {rodShadow, "rodShadow"},
      {rod, "rod"},                         {newBone, "newBone"},         {plateInTray, "plateInTray"},
      {plateInHand, "plateInHand"},         {targetMark, "targetMark"},   {panel.layer, "progressPanel"},
      {panel.ring, "rubRing"},              {panel.number, "rubNumber"},
  };
  giveNames(names);
  for (int j = 1; j <= 13; ++j) {
    if (stitch[j]) stitch[j]->setName("stitch" + std::to_string(j));
  }
  for (int i = 1; i <= 2; ++i) {
    const std::string n = std::to_string(i);
    if (trayScrew[i]) trayScrew[i]->setName("trayScrew" + n);
    if (carriedScrew[i]) carriedScrew[i]->setName("carriedScrew" + n);
    if (drivenScrew[i]) drivenScrew[i]->setName("drivenScrew" + n);
    if (screwSet[i]) screwSet[i]->setName("screwSet" + n);
    if (screwHead[i]) screwHead[i]->setName("screwHead" + n);
  }
}

// ---------------------------------------------------------------- hints and praise
void Hand_Surgery::ArrowHand(int n) {
  // Numbers outside 1 to 11 show nothing, which also keeps the filler at entry 0 from being used.
  if (n < 1 || n > 11) return;
  hint->Arrow2Indi(dp(kTapHints[n].point), kTapHints[n].delay, 1, -1, 1);
}

void Hand_Surgery::OneWayHand(int n) {
  // The hand starts 100 units to the right of the thumb. The place is read at the call, so a hint
  // must not be asked for while the thumb is still sliding in.
  auto fromThumb = [this](int k) { return toolThumb[k]->getPosition() + dp(100, 0); };
  Vec2 from, to;
  switch (n) {
    case 8: from = fromThumb(6); to = dp(813, 80); break;
    case 10: from = fromThumb(6); to = dp(852, 108); break;
    case 11: from = dp(829, 116); to = dp(546, 402); break;
    case 13: from = dp(881, 96); to = dp(612, 356); break;
    case 14: from = fromThumb(7); to = dp(547, 454); break;
    // A number without a path shows no hint and leaves the current one running.
    default: return;
  }
  hint->OneWayMove(from, to, 0, 0.5f, 1, -1);
}

void Hand_Surgery::randomSound() {
  // The draw runs from 1 to 10: a rand() of 37 leaves 7 and picks voice 8. Without a voice for the
  // number nothing is played.
  if (const char* voice = praiseVoice(std::rand() % 10 + 1)) playSound(voice);
}

// Takes a point in design units and converts it itself, so callers pass the k...Burst constants as
// they are.
void Hand_Surgery::GenralParticleLarge(Vec2 pos) {
  // A burst that cannot be made is left out; the praise sound still plays.
  addBurst(this, "okicon.plist", {.at = dp(pos), .scale = 2.2f, .seconds = 1, .z = 15});
  playSound("mini_particles.mp3");
}

// The point is copied into the call-back, because the caller's step is long over when it runs.
void Hand_Surgery::praiseAt(float delay, Vec2 pos) {
  after(this, delay, [this, pos] {
    GenralParticleLarge(pos);
    randomSound();
  });
}

// ---------------------------------------------------------------- tray stages
void Hand_Surgery::relight(int n, float delay) {
  // A flight home ends by hiding the tool, so a hidden tool means it has landed. If the player has
  // taken it again in the meantime it is visible, and the thumb must then stay blank and without
  // glow.
  auto home = [this, n] { return !useTool[n]->isVisible(); };
  run(this, act::seq({act::delay(delay), act::call([this, n, home] {
                        if (home()) glowTo(n);
                      }),
                      act::call([this, n, home] {
                        // Asked again because this is a separate step of the sequence, which runs
                        // even when the first one did nothing.
                        if (!home()) return;
                        restoreThumb(n);
                        pulseWithGlow(n);
                      })}));
}

// Ends the flight started by returnTweezers. Without it, taking the tweezers again within the half
// second would show two pairs, one in the hand and one still flying.
void Hand_Surgery::dummyLanded() {
  stopFlight(tweezerDummy);
  tweezerDummy->setPosition(toolThumb[6]->getPosition());
  show(tweezerDummy, false);
}

// Opens stage n, called from the last call-back of the stage before. Stages 1 to 5 light thumbs 1
// to 5, 6 to 8 are the three passes of the tweezers, 9 brings the page with the plate, 10 the
// screws, 12 the needle and 13 the bandage. Any other number does nothing.
void Hand_Surgery::ToolCome(int n) {
  // A drag hint from a thumb to a point, read from the thumb when it is lit.
  auto dragHint = [this](int k, Vec2 to) {
    return [this, k, to] { hint->OneWayMove(toolThumb[k]->getPosition() + dp(100, 0), to, 0, 0.5f, 1, -1); };
  };
  const Vec2 line = markerLine ? markerLine->getPosition() : Vec2();
  switch (n) {
    case 1:
      // Each pair is a thumb and its delay, so the page arrives one thumb after the other; the
      // first thumb is lit only when all three have started.
      pageIn({{1, 0}, {2, 0.3f}, {3, 0.6f}});
      releaseTouchesAfter(0.5f);
      lightThumb(1.7f, 1, [this] { ArrowHand(1); });
      break;
    case 2:
      // The probe is shared by every tool that hits with its tip, so each stage has to set the
      // size it needs: 1.2 for the swab, 1.5 for the tweezers, 0.7 for the screwdriver.
      tipProbe->setScale(1.2f * designScale());
      releaseTouchesAfter(0.5f);
      lightThumb(0, 2);
      break;
    case 3:
      releaseTouchesAfter(0.5f);
      lightThumb(0, 3, dragHint(3, line));
      break;
    case 4:
      pageIn({{4, 0.9f}, {5, 1.2f}, {6, 1.5f}});
      releaseTouchesAfter(1.7f);
      lightThumb(2, 4, dragHint(4, line + dp(50, 150)));
      break;
    case 5:
      // Placed now for the time after the clamp is set: setClamp enlarges the probe here, and the
      // first opening tap has to land on it.
      tipProbe->setPosition(dp(577, 316));
      tipProbe->setScale(1.5f * designScale());
      releaseTouchesAfter(0.5f);
      lightThumb(0, 5, dragHint(5, line + dp(100, 0)));
      break;
    case 6:
      tipProbe->setPosition(dp(633, 272));
      tipProbe->setScale(1.5f * designScale());
      targetMark->setPosition(dp(552, 347));
      releaseTouchesAfter(0.5f);
      lightThumb(0, 6);
      break;
    case 7:
    // The rod and the new bone share one stage and differ only in the part, the code of the thumb
    // and the hint.
    case 8: {
      // Opens the branch in clampTap that takes the tweezers again; the codes written to thumb 6
      // have no effect there before this.
      tweezerPass = 1;
      tipProbe->setPosition(dp(633, 272));
      tipProbe->setScale(1.5f * designScale());
      targetMark->setPosition(dp(613, 330));
      eng::Sprite* part = n == 7 ? rod : newBone;
      // The tray with its part is already up before the tweezers are taken. takeTweezersAgain
      // slides both up once more, for the case that a missed drag has sent them down.
      for (eng::Sprite* s : {part, partsTray}) {
        show(s);
        slideTo(s, kTrayUp);
      }
      releaseTouchesAfter(0.5f);
      if (n == 7) {
        lightThumb(0, 6, {}, kRodPassReady);
      } else {
        lightThumb(0, 6, [this] { OneWayHand(10); }, kBonePassReady);
      }
      break;
    }
    case 9:
      pageIn({{7, 1.8f}, {8, 2.1f}, {9, 2.4f}});
      releaseTouchesAfter(1.7f);
      lightThumb(3, 7);
      break;
    case 10:
      OneWayHand(13);
      // The clamp stays in the wound during the screws. Mode 0 keeps its taps out, since clampTap
      // asks for the clamp before it asks for the screws.
      clampMode = 0;
      screwStep = kTakeScrew;
      show(trayScrew[1]);
      show(trayScrew[2]);
      slideTo(trayScrew[1], {761, 93});
      slideTo(trayScrew[2], {820, 93});
      slideTo(partsTray, kTrayUp);
      releaseTouchesAfter(0.5f);
      break;
    case 12:
      releaseTouchesAfter(1.7f);
      // Without the first stitch the hint falls back to a point near the origin instead of reading
      // a null node.
      lightThumb(1, 8, dragHint(8, (stitch[1] ? stitch[1]->getPosition() : Vec2()) + dp(100, 0)));
      break;
    case 13:
      // Until now a tap on the locked bandage does nothing; from here on it starts the purchase.
      bandageBuyable = 1;
      releaseTouchesAfter(1.7f);
      lightThumb(1, 9);
      break;
    default:
      break;
  }
}

void Hand_Surgery::ToolOut(int n) {
  if (n < 1 || n > 3) return;
  // The first thumb of the page: page 2 gives 3 * 1 + 1 = 4, so thumbs 4, 5 and 6 leave.
  const int first = 3 * (n - 1) + 1;
  pageOut({{first, 0}, {first + 1, 0}, {first + 2, 0}}, 0.5f, false);
  // Page 3 holds the bandage, so its departure is the end of the level.
  if (n == 3) levelEnd();
}

void Hand_Surgery::levelEnd() {
  // The bandage is laid once; the reward is paid once whatever calls come after.
  if (levelEnded) return;
  levelEnded = true;
  scheduleOnce(&Hand_Surgery::ViewCompleteParticle, 0.6f);
  after(this, 0.6f, [this] {
    if (hud) hud->Money_Get();
  });
}

// The parts do not depend on each other: without confetti the applause still plays, and without a
// HUD only the next button is left out.
void Hand_Surgery::ViewCompleteParticle(float) {
  if (auto* confetti = eng::ParticleSystem::create("paperparticletoystall.plist")) {
    confetti->setPosition(dp(512, 1024));
    confetti->setScale(designScale());
    confetti->setDuration(2);
    addChild(confetti, 20);
  }
  playSound("Claping.mp3");
  if (hud && hud->Next_Btn) run(hud->Next_Btn, act::seq({act::show(), act::moveTo(1, dp(975, 601))}));
}

// ---------------------------------------------------------------- touch start
void Hand_Surgery::touchStart() {
  if (touchLock.value() == kFree) {
    hint->HideHand();
    // One touch takes one thing: a pick or a purchase ends the touch.
    if (pickChain()) return;
  }
  // Runs whatever touchLock holds, because the clamp is tapped while the lock of setClamp still
  // stands. clampTap guards itself by clampMode, tweezerPass and screwStep.
  clampTap();
}

// The first branch that matches takes the touch. The code on a thumb says that its tool can be
// taken fresh; the code on the tool itself says that the syringe is already filled or the swab
// soaked. Returns false when nothing was taken, and touchStart then tries the clamp.
bool Hand_Surgery::pickChain() {
  auto onThumb = [this](int n) { return boxContains(toolThumb[n], touchPos); };
  auto at = [](const eng::Node* node, int code) { return thumbIs(node, code); };
  if (onThumb(1) && at(toolThumb[1], ThumbReady) && !isLocked(1)) {
    ArrowHand(2);
    takeTool(1, "Oos_1vek.png");
    useTool[1]->setRotation(-45);
    // The bottle comes up only with the syringe in the hand; a drag that misses sends it down
    // again.
    slideEased({bottle}, dp(302, 169));
  } else if (onThumb(1) && isLocked(1)) {
    buyTool(1, 2.f);
  } else if (onThumb(1) && at(useTool[1], ThumbReady)) {
    retakeSyringe(true);
  } else if (boxContains(useTool[1], touchPos) && at(useTool[1], ThumbReady)) {
    retakeSyringe(false);
  } else if (onThumb(2) && at(toolThumb[2], ThumbReady)) {
    ArrowHand(4);
    takeTool(2, "Hand_UseTool_2.png");
    // Both halves have to move together, or the swab would no longer dip between them.
    slideEased({bowlBack, bowlFront}, dp(334, 138));
  } else if (onThumb(2) && at(useTool[2], ThumbReady)) {
    retakeSwab(true);
  } else if (boxContains(useTool[2], touchPos) && at(useTool[2], ThumbReady)) {
    retakeSwab(false);
  } else if (onThumb(3) && at(toolThumb[3], ThumbReady)) {
    takeTool(3, "Hand_UseTool_3.png");
    hint->HideAllArrow2(5);
  } else if ((onThumb(4) && at(toolThumb[4], ThumbReady)) || (onThumb(5) && at(toolThumb[5], ThumbReady))) {
    const int n = onThumb(4) ? 4 : 5;
    takeTool(n, n == 4 ? "Hand_UseTool_4.png" : "Hand_UseTool_5.png");
    // These two were built below the lines, so they are lifted just above the cut when they are
    // taken.
    useTool[n]->setLocalZOrder(cutLine->getLocalZOrder() + 1);
    hint->HideAllArrow2(5);
  } else if (onThumb(6) && at(toolThumb[6], ThumbReady)) {
    hint->HideHand();
    // The goal takes its x from the upper bone and its y from the marker line, then moves 50 right
    // and 50 up. The line is hidden by now but keeps its position.
    hint->OneWayMove(toolThumb[6]->getPosition() + dp(100, 0),
                     Vec2(boneUpper->getPositionX(), markerLine->getPositionY()) + dp(50, 50), 0, 0.5f, 1, -1);
    takeTool(6, "Hand_UseTool_6.png");
    hint->HideAllArrow2(5);
    // The order 2 for this arm, 3 for a gripped part and 5 for the tweezers draws the part between
    // the two arms.
    tweezerJaw->setLocalZOrder(2);
    useTool[6]->setLocalZOrder(5);
    tweezerJaw->setRotation(3);
    tweezerJaw->setVisible(true);
    tweezerJaw->setPosition(touchPos + dp(kJawOffset));
    slideTo(fragmentTray, kTrayUp);
  } else if (onThumb(7) && at(toolThumb[7], ThumbReady)) {
    bringPlate();
  } else if (boxContains(plateInTray, touchPos) && at(plateInTray, ThumbReady)) {
    takePlate();
  } else if (onThumb(8) && at(toolThumb[8], ThumbReady)) {
    hint->HideHand();
    hint->HideAllArrow2(3);
    takeTool(8, "Hand_UseTool_8.png");
    // Started with the pick, resumed by sew when the needle meets the cut, and stopped at the last
    // stitch.
    toolLoop[8].start("taka_levena.mp3", true);
  } else if (onThumb(9) && at(toolThumb[9], ThumbReady) && !isLocked(9)) {
    hint->HideHand();
    hint->HideAllArrow2(8);
    takeTool(9, "Hand_UseTool_9.png");
    useTool[9]->setLocalZOrder(5);
  } else if (onThumb(9) && isLocked(9) && bandageBuyable == 1) {
    // The bandage's purchase frees touches half a second after the tap.
    buyTool(9, 0.5f);
  } else {
    return false;
  }
  return true;
}

void Hand_Surgery::takeTool(int n, const char* texture) {
  // First of all the flight home is stopped: a tool taken again on its way would otherwise go on
  // moving under the finger and hide itself at the end.
  stopFlight(useTool[n]);
  if (n == 6) dummyLanded();
  pickTool(n, true, touchPos);
  toolThumb[n]->setTexture(kBlankThumb);
  useTool[n]->setTexture(texture);
  holdTouch();
}

// A thumb whose tool leaves it: its pulse and the glow stop, the glow is parked
// and the thumb shows the blank picture.
void Hand_Surgery::thumbOut(int n) {
  // The pulse has to stop before the glow is parked, as it would keep working on a thumb whose
  // tool is gone.
  toolThumb[n]->stopAllActions();
  thumbGlow->stopAllActions();
  thumbGlow->setPosition(dp(2000, 2000));
  toolThumb[n]->setTexture(kBlankThumb);
}

// The filled syringe, picked up by its thumb or where it lies over the bottle.
void Hand_Surgery::retakeSyringe(bool fromThumb) {
  playSound("button_touch.mp3");
  // touchMove and touchEnd serve this tool only under kInHand, so without this line the syringe
  // would stay where it was picked.
  lockTouches(kInHand);
  eng::Sprite* syringe = useTool[1];
  stopFlight(syringe);
  // The code goes on the tool and not on the thumb, which keeps ThumbStage2 from the filling. That
  // is how touchMove chooses inject instead of fillSyringe.
  syringe->setOpacity(ThumbInHand);
  syringe->setTexture("injection_91vek.png");
  syringe->setPosition(touchPos);
  syringe->setRotation(0);
  syringe->setVisible(true);
  run(bottle, act::seq({act::moveTo(0.5f, dp(274, -400)), act::hide(), act::fadeTo(0.1f, 0)}));
  spinRing({713, 323});
  if (fromThumb) {
    thumbOut(1);
    // homePos is where the syringe goes after the injection: to its thumb, or to the point where
    // it was picked up over the bottle. A missed drag flies to the thumb in both cases.
    homePos = toolThumb[1]->getPosition();
  } else {
    homePos = touchPos;
  }
  holdTouch();
}

// The soaked swab, picked up by its thumb (the bowl stays) or where it lies
// (the bowl goes and the ring marks where to rub).
void Hand_Surgery::retakeSwab(bool fromThumb) {
  playSound("button_touch.mp3");
  lockTouches(kInHand);
  toolLoop[2].start("cotton.mp3", true);
  show(panel.layer);
  show(panel.number);
  show(panel.sign);
  panel.layer->setPosition(0, 0);
  eng::Sprite* swab = useTool[2];
  stopFlight(swab);
  // As with the syringe, the code on the tool selects the second half of the work, here the
  // rubbing instead of the soaking.
  swab->setOpacity(ThumbInHand);
  swab->setTexture("cotton-liquid-use.png");
  swab->setPosition(touchPos);
  if (fromThumb) {
    swab->setVisible(true);
    thumbOut(2);
    homePos = toolThumb[2]->getPosition();
  } else {
    sendAway(bowlFront, {334, -362}, 0.3f);
    sendAway(bowlBack, {334, -362}, 0.3f);
    spinRing({623, 380});
    homePos = touchPos;
  }
  holdTouch();
}

// Thumb 7 first brings the plate on its tray; nothing is in the hand yet.
void Hand_Surgery::bringPlate() {
  playSound("button_touch.mp3");
  lockTouches(kInHand);
  OneWayHand(11);
  // Takes the thumb out of ThumbReady, so a second tap cannot bring the plate again. The code
  // stays until both screws are laid.
  toolThumb[7]->setOpacity(ThumbInHand);
  toolThumb[7]->stopAllActions();
  thumbGlow->stopAllActions();
  thumbGlow->setPosition(dp(2000, 2000));
  plateInTray->setVisible(true);
  plateInTray->setLocalZOrder(4);
  slideTo(plateInTray, kTrayUp);
  slideTo(partsTray, kTrayUp);
  hint->HideAllArrow2(5);
  // The touches must come free again, since the next touch has to pick the plate from its tray.
  releaseTouchesAfter(1);
}

void Hand_Surgery::takePlate() {
  playSound("button_touch.mp3");
  lockTouches(kInHand);
  hint->HideAllArrow2(5);
  hint->HideHand();
  stopFlight(plateInTray);
  stopFlight(plateInHand);
  plateInTray->setOpacity(ThumbInHand);
  plateInTray->setVisible(false);
  // The hidden tray plate waits at the very point to which plateInHand flies after a miss, so the
  // two pictures change places there without a jump.
  plateInTray->setPosition(touchPos);
  plateInHand->setPosition(touchPos);
  plateInHand->setVisible(true);
  homePos = touchPos;
  holdTouch();
}

// Opening runs through modes 1, 2, 3, 4 and closing through 7, 8, 9, 10. Modes 1, 3, 7 and 9 wait
// for a tap; the even ones let a step finish and ignore taps on the clamp. setClamp enters at 1
// and driveScrew at 7. The rest of the chain serves the tweezers, the screws and the screwdriver.
bool Hand_Surgery::clampTap() {
  // The probe serves as an unseen button: each step moves it to where the next tap is expected, or
  // to (2000, 2000) when none is.
  const bool onClamp = boxContains(tipProbe, touchPos);
  auto clampImage = [this](const char* file) { useTool[5]->setTexture(file); };
  if (clampMode == 1 && onClamp) {
    // First opening tap: the flap opens half way.
    playSound("Button_Click.mp3");
    hint->HideAllArrow2(7);
    clampMode = 2;
    tipProbe->setPosition(dp(549, 266));
    show(handUpPart);
    run(woundFlap, act::backOut(scaleXY(0.3f, 0.5f, 1)));
    // Mode 3 comes 1.1 s after the tap (0.1 + 1), so a quick double tap cannot run through both
    // opening steps.
    run(this, act::seq({act::delay(0.1f), act::call([this, clampImage] {
                          clampImage("clamp-use-2_Pelka.png");
                          randomSound();
                          ArrowHand(7);
                        }),
                        act::delay(1), act::call([this] { clampMode = 3; })}));
  } else if (clampMode == 3 && onClamp) {
    // Second opening tap: the wound is open on the broken bone.
    playSound("Button_Click.mp3");
    hint->HideAllArrow2(7);
    clampMode = 4;
    tipProbe->setPosition(dp(2000, 2000));
    for (eng::Sprite* bone : {boneLower, boneUpper}) run(bone, act::backOut(scaleXY(0.3f, 1, 1)));
    run(woundFlap, act::backOut(scaleXY(0.3f, 1, 1)));
    cutLine->setVisible(false);
    // The line moves while it is hidden. The second closing tap shows it at this new place, where
    // sew then tests the needle against it.
    cutLine->setPosition(dp(535, 412));
    after(this, 0.1f, [this, clampImage] {
      clampImage("clamp-use-3_Pelka.png");
      randomSound();
      ToolCome(6);
    });
  } else if (clampMode == 7 && onClamp) {
    // First closing tap: bone, plate and screws fold away under the flap.
    playSound("Button_Click.mp3");
    hint->HideAllArrow2(10);
    hint->HideHand();
    clampMode = 8;
    tipProbe->setPosition(dp(559, 273));
    for (eng::Sprite* bone : {boneLower, boneUpper}) {
      show(bone, false);
      // The fold still runs on the hidden bones and leaves them at width 0.
      run(bone, act::backIn(scaleXY(0.3f, 0, 1)));
    }
    for (int i = 1; i <= 2; ++i) {
      for (eng::Sprite* s : {screwSet[i], trayScrew[i], carriedScrew[i], drivenScrew[i]}) run(s, scaleXY(0.3f, 0, 1));
    }
    show(boneSet, false);
    run(boneSet, scaleXY(0.3f, 0, 1));
    run(plateInHand, scaleXY(0.3f, 0, 1));
    run(woundFlap, scaleXY(0.3f, 0.5f, 0.5f));
    // Here the next mode follows after only 0.1 s, together with the new picture of the clamp.
    after(this, 0.1f, [this, clampImage] {
      clampMode = 9;
      clampImage("clamp-use-2_Pelka.png");
      randomSound();
      ArrowHand(11);
    });
  } else if (clampMode == 9 && onClamp) {
    // Second closing tap: the wound is shut and the clamp leaves to the right.
    playSound("Button_Click.mp3");
    hint->HideAllArrow2(10);
    hint->HideHand();
    clampMode = 10;
    tipProbe->setPosition(dp(2000, 2000));
    run(woundFlap, scaleXY(0.3f, 0, 1));
    show(handUpPart, false);
    // The cut appears again when the flap has finished its fold of 0.3 s; earlier the two would be
    // seen on top of each other.
    run(cutLine, act::seq({act::delay(0.3f), act::show()}));
    // The needle's stage opens 1.7 s after the tap (0.1 + 1.6), when the clamp, which needs 0.5 +
    // 0.5 s, is off the screen.
    run(this, act::seq({act::delay(0.1f), act::call([this, clampImage] {
                          clampImage("Hand_UseTool_5.png");
                          randomSound();
                        }),
                        act::delay(1.6f), act::call([this] { ToolCome(12); })}));
    run(useTool[5], act::seq({act::delay(0.5f), act::moveBy(0.5f, dp(2000, 0))}));
  } else if (tweezerPass == 1 && boxContains(toolThumb[6], touchPos)) {
    // The code on the thumb tells the two passes apart, as tweezerPass is 1 before either of them.
    if (thumbIs(toolThumb[6], kRodPassReady)) {
      takeTweezersAgain(kRodPassInHand, rod);
    } else if (thumbIs(toolThumb[6], kBonePassReady)) {
      takeTweezersAgain(kBonePassInHand, newBone);
    }
  } else if (screwStep == kTakeScrew) {
    show(tweezerArrow, false);
    tweezerArrow->stopAllActions();
    // One touch takes one screw, and only one that still lies on the tray.
    for (int i = 1; i <= 2; ++i) {
      if (trayScrew[i]->isVisible() && boxContains(trayScrew[i], touchPos)) {
        takeScrew(i);
        break;
      }
    }
  } else if (screwStep == kScrewdriverWaits && boxContains(toolThumb[7], touchPos) &&
             thumbIs(toolThumb[7], ThumbRest)) {
    takeScrewdriver();
  } else {
    return false;
  }
  return true;
}

// The rod pass and the bone-set pass: the tweezers and the tray with its part.
void Hand_Surgery::takeTweezersAgain(int inHandCode, eng::Sprite* part) {
  playSound("button_touch.mp3");
  // Pass 2 switches on the later tweezer steps in touchMove and touchEnd, which do not look at
  // touchLock. A missed drag sets it back to 1, so the thumb can be tapped again.
  tweezerPass = 2;
  if (inHandCode == kRodPassInHand) {
    OneWayHand(8);
  } else {
    hint->HideAllArrow2(5);
    hint->HideHand();
  }
  toolThumb[6]->setOpacity(inHandCode);
  // Must come before the tweezers are shown, in case the dummy from a missed drag is still flying.
  dummyLanded();
  useTool[6]->setVisible(true);
  useTool[6]->setPosition(touchPos);
  useTool[6]->setTexture("Hand_UseTool_6.png");
  thumbOut(6);
  hint->HideAllArrow2(5);
  tweezerJaw->setLocalZOrder(2);
  useTool[6]->setLocalZOrder(5);
  tweezerJaw->setRotation(3);
  tweezerJaw->setVisible(true);
  tweezerJaw->setPosition(touchPos + dp(kJawOffset));
  // After a miss the part and the tray were put down at once, so every new attempt brings them up
  // again.
  slideTo(part, kTrayUp);
  slideTo(partsTray, kTrayUp);
  homePos = toolThumb[6]->getPosition();
  holdTouch();
}

void Hand_Surgery::takeScrew(int i) {
  playSound("button_touch.mp3");
  // The index stays set after the carry, which is why the tests also ask for kScrewCarried.
  screwIndex = i;
  hint->HideHand();
  hint->HideArrow2(8);
  hint->HideAllArrow2(11);
  hint->HideAllArrow2(13);
  trayScrew[i]->setVisible(false);
  // The carried screw starts where the tray screw lay, so the exchange of pictures is not seen;
  // the same point becomes its way home.
  carriedScrew[i]->setPosition(trayScrew[i]->getPosition());
  carriedScrew[i]->setVisible(true);
  homePos = trayScrew[i]->getPosition();
  screwStep = kScrewCarried;
  screwArrowShown = false;
  lockTouches(kInHand);
  holdTouch();
}

void Hand_Surgery::takeScrewdriver() {
  playSound("button_touch.mp3");
  hint->HideHand();
  hint->HideAllArrow2(14);
  // Started here and heard only while a screw turns: driveScrew resumes it at a hit and pauses it
  // two seconds later.
  toolLoop[7].start("Screw Fitting.mp3", true);
  homePos = toolThumb[7]->getPosition();
  stopFlight(useTool[7]);
  useTool[7]->setRotation(0);
  // The screwdriver appears at its thumb and jumps to the finger with the first move.
  useTool[7]->setPosition(homePos);
  useTool[7]->setVisible(true);
  thumbOut(7);
  screwStep = kScrewdriverInHand;
  lockTouches(kInHand);
  holdTouch();
}

// ---------------------------------------------------------------- touch move
void Hand_Surgery::touchMove() {
  // The screw steps are told apart by screwStep alone. A hit changes it at once, so the next move
  // no longer carries that screw.
  if (screwIndex >= 1 && screwStep == kScrewCarried) carryScrew();
  if (screwStep == kScrewdriverInHand) driveScrew();
  if (touchLock.value() == kInHand) {
    // The code of what is in the hand picks the step; each test sees the codes
    // an earlier one has just written.
    if (thumbIs(toolThumb[1], ThumbInHand)) fillSyringe();
    if (thumbIs(useTool[1], ThumbInHand)) inject();
    if (thumbIs(toolThumb[2], ThumbInHand)) soakSwab();
    if (thumbIs(useTool[2], ThumbInHand)) rubAntiseptic();
    if (thumbIs(toolThumb[3], ThumbInHand)) drawMarker();
    if (thumbIs(toolThumb[4], ThumbInHand)) cutSkin();
    if (thumbIs(toolThumb[5], ThumbInHand)) setClamp();
    // While the code is kFragmentGripped neither this line nor the next one matches, so the
    // tweezers stand still in the wound for half a second.
    if (thumbIs(toolThumb[6], ThumbInHand)) gripFragment();
    if (thumbIs(toolThumb[6], kFragmentCarried)) layFragment();
    if (thumbIs(plateInTray, ThumbInHand)) layPlate();
    if (thumbIs(toolThumb[8], ThumbInHand)) sew();
    if (thumbIs(toolThumb[9], ThumbInHand)) layBandage();
  }
  if (tweezerPass == 2) {
    // The later passes ignore touchLock: the pass and the thumb code guard them.
    if (thumbIs(toolThumb[6], kRodPassInHand)) gripRod();
    if (thumbIs(toolThumb[6], kRodCarried)) layRod();
    if (thumbIs(toolThumb[6], kBonePassInHand)) gripNewBone();
    if (thumbIs(toolThumb[6], kBoneCarried)) setNewBone();
  }
}

// In the hand: what touch move carries or touch end puts back.
bool Hand_Surgery::toolInHand() const {
  if (screwIndex >= 1 && screwStep == kScrewCarried) return true;
  if (screwStep == kScrewdriverInHand) return true;
  if (tweezerPass == 2) {
    // kGripping is missing on purpose of the test: while the tweezers close, nothing follows the
    // finger, and waitsForAnyFinger answers for that time.
    for (int code : {kRodPassInHand, kRodCarried, kBonePassInHand, kBoneCarried}) {
      if (thumbIs(toolThumb[6], code)) return true;
    }
  }
  if (touchLock.value() != kInHand) return false;
  if (thumbIs(useTool[1], ThumbInHand) || thumbIs(useTool[2], ThumbInHand) || thumbIs(plateInTray, ThumbInHand) ||
      thumbIs(toolThumb[6], kFragmentCarried)) {
    return true;
  }
  // Thumb 7 keeps the in-hand code from the plate's tap until both screws are
  // laid; the plate, the screws and the screwdriver say for themselves when
  // they are in the hand.
  for (int n = 1; n <= toolCount(); ++n) {
    if (n != 7 && thumbIs(toolThumb[n], ThumbInHand)) return true;
  }
  return false;
}

void Hand_Surgery::fillSyringe() {
  eng::Sprite* syringe = useTool[1];
  syringe->setPosition(touchPos);
  if (!boxesMeet(syringe, bottle)) return;
  // Leaves kInHand, so neither further moves nor a lifted finger can disturb the filling.
  lockTouches(kRunning);
  hint->HideAllArrow2(5);
  // The pictures run from 93 to 91 here and back from 91 to 93 in inject, so 91 is the full
  // syringe, the one retakeSyringe shows.
  fillFromBottle(syringe, dp(297, 518), {"injection_93vek.png", "injection_92vek.png", "injection_91vek.png"},
                 bottle,
                 {"foot_injection_bottle_ani_1.png", "foot_injection_bottle_ani_2.png",
                  "foot_injection_bottle_ani_3.png"});
  // From here the state lives on the tool: the thumb is done with its first half, and the syringe
  // becomes ready at 2.1 s, when the touches come free.
  toolThumb[1]->setOpacity(ThumbStage2);
  releaseTouchesAfter(2.1f);
  // The filled syringe lies ready before the hint points from it to the ring.
  after(this, 2.1f, [this] { useTool[1]->setOpacity(ThumbReady); });
  after(this, 2.1f, [this] {
    randomSound();
    hint->OneWayMove(useTool[1]->getPosition() + dp(100, 0), injectRing->getPosition() + dp(100, 0), 0, 0.5f, 1, -1);
  });
}

void Hand_Surgery::inject() {
  eng::Sprite* syringe = useTool[1];
  syringe->setPosition(touchPos);
  if (!boxesMeet(syringe, injectRing)) return;
  lockTouches(kRunning);
  injectRing->stopAllActions();
  run(injectRing, act::seq({act::hide(), act::place(dp(2000, 2000))}));
  syringe->setPosition(dp(878, 490));
  playSound("jump_once.mp3");
  // The goal is the point where the syringe already stands, so this is a hop of 50 on the spot.
  run(syringe, act::jumpTo(0.5f, dp(878, 490), 50));
  playSound("injection_levels11.mp3");
  syringe->setOpacity(ThumbStage2);
  // The first delay waits out the hop; only then does the syringe empty and go home.
  run(syringe, act::seq({act::delay(0.5f),
                         act::frames({"injection_91vek.png", "injection_92vek.png", "injection_93vek.png"}, 0.5f),
                         act::moveTo(0.5f, homePos), act::hide()}));
  run(injectDot, act::fadeTo(1.3f, 255));
  // Thumb 1 has its picture back before the swab's stage lights thumb 2.
  after(this, 2.5f, [this] {
    restoreThumb(1);
    ToolCome(2);
  });
  praiseAt(2.1f, kWoundBurst);
}

void Hand_Surgery::soakSwab() {
  eng::Sprite* swab = useTool[2];
  swab->setPosition(touchPos);
  // The offset reaches from the finger to the cotton end, so the swab's tip has to meet the bowl,
  // not its handle.
  if (!probeMeets({10, -150}, bowlFront)) return;
  lockTouches(kRunning);
  toolThumb[2]->setOpacity(ThumbStage2);
  hint->HideAllArrow2(5);
  swab->setPosition(dp(334, 334));
  // Two dips of 0.3 + 0.3 s make 1.2 s. The picture changes to the soaked swab at that moment, and
  // the swab can be taken at 1.3 s.
  run(swab, eng::Repeat::create(act::seq({act::moveTo(0.3f, dp(334, 334)), act::moveTo(0.3f, dp(333, 360))}), 2));
  after(this, 1, [] { playSound("splash_on_water.mp3"); });
  after(this, 1, [this] {
    // A splash that cannot be made is left out; the soak goes on without it.
    if (auto* splash = eng::ParticleSystem::create("yellowSplash.plist")) {
      splash->setPosition(dp(329, 212));
      splash->setScale(designScale());
      splash->setVisible(true);
      addChild(splash, 2);
    }
  });
  after(this, 1.2f, [this] {
    useTool[2]->setTexture("cotton-liquid.png");
    hint->OneWayMove(useTool[2]->getPosition() + dp(100, 0), antisepticLayer->getPosition(), 0, 0.5f, 1, -1);
  });
  releaseTouchesAfter(1.3f);
  after(this, 1.3f, [this] {
    randomSound();
    useTool[2]->setOpacity(ThumbReady);
  });
}

// Called on each move; a move with the tip on the antiseptic counts as one rub and makes the layer
// more opaque. Nothing is reset when the finger lifts, so a later drag goes on from the percentage
// reached.
void Hand_Surgery::rubAntiseptic() {
  eng::Sprite* swab = useTool[2];
  swab->setPosition(touchPos);
  if (!probeMeets({-100, -110}, antisepticLayer) || antisepticLayer->getOpacity() > kRubbedIn - 1) return;
  // The percentage is summed in double precision (the default) and kept as the ring's float.
  const bool done = surgery::rubOnce(
      {.dial = panel.ring, .label = panel.number, .layer = antisepticLayer, .doneAt = kRubbedIn}, toolLoop[2]);
  // The red dot of the injection fades a little with each rub.
  injectDot->setOpacity(injectDot->getOpacity() - 1);
  injectRing->stopAllActions();
  run(injectRing, act::seq({act::hide(), act::place(dp(2000, 2000))}));
  if (!done) return;
  lockTouches(kRunning);
  swab->setOpacity(ThumbStage2);
  // The last rub need not land on exactly 100, so the ring is set to it.
  panel.ring->setPercentage(100);
  toolLoop[2].stop();
  panel.layer->setPosition(dp(0, -2000));
  // This clears the layer from the hand. Its opacity was the progress, but the rub cannot start
  // again, because the swab has left ThumbInHand.
  antisepticLayer->setOpacity(0);
  run(swab, act::seq({act::moveTo(0.5f, homePos), act::hide()}));
  after(this, 0.5f, [this] {
    restoreThumb(2);
    ToolCome(3);
  });
  praiseAt(0.6f, kWoundBurst);
}

void Hand_Surgery::drawMarker() {
  eng::Sprite* marker = useTool[3];
  marker->setPosition(touchPos);
  // Touching the line anywhere is enough; the marker then draws the whole line by itself.
  if (!boxesMeet(marker, markerLine)) return;
  lockTouches(kRunning);
  toolThumb[3]->setOpacity(ThumbRest);
  playSound("bubble_pop 2.mp3");
  // Only the pen's own loop (by id) ends with the line: stopping every effect
  // would also cut the HUD's sounds and the praise voice that play then.
  strokeAlong(3, markerLine, dp(578, 561), dp(829, 378));
  // The drawing has four seconds. ToolOut(1) then clears the rail, and the next page is called one
  // second later, so the two pages do not cross.
  after(this, 4, [this] {
    restoreThumb(3);
    ToolOut(1);
  });
  after(this, 5, [this] { ToolCome(4); });
  praiseAt(4, {579, 405});
}

void Hand_Surgery::cutSkin() {
  eng::Sprite* scalpel = useTool[4];
  scalpel->setPosition(touchPos);
  // The scalpel is laid on the drawn line.
  if (!boxesMeet(scalpel, markerLine)) return;
  lockTouches(kRunning);
  toolThumb[4]->setOpacity(ThumbRest);
  playSound("bubble_pop 2.mp3");
  // As the marker's line: only the blade's own loop ends with the cut.
  strokeAlong(4, cutLine, dp(607, 564), dp(851, 389), 0.5f, "RW_cut.mp3");
  // The drawn line is hidden, not removed: the hints of stages 5 and 6 and of touchEnd still read
  // its position.
  run(markerLine, act::seq({act::delay(3), act::hide()}));
  after(this, 4, [this] {
    restoreThumb(4);
    ToolCome(5);
  });
  praiseAt(4, kWoundBurst);
}

void Hand_Surgery::setClamp() {
  eng::Sprite* clamp = useTool[5];
  clamp->setPosition(touchPos);
  clamp->setVisible(true);
  if (!boxesMeet(clamp, cutLine)) return;
  // The lock stays on through both opening taps, which go through clampTap. ToolCome(6) frees the
  // touches once the wound is open.
  lockTouches(kRunning);
  clampMode = 1;
  // The probe, left on the cut, is where the opening taps land.
  tipProbe->setScale(3 * designScale());
  playSound("pick_up_tool.mp3");
  // Takes the thumb out of ThumbInHand, so touchMove no longer pulls the clamp to the finger.
  toolThumb[5]->setOpacity(ThumbStage2);
  clamp->setPosition(dp(551, 374));
  after(this, 0.5f, [this] {
    GenralParticleLarge(kWoundBurst);
    randomSound();
    ArrowHand(6);
  });
}

// The tweezers at the finger, their second arm beside them, the probe at their
// tip and the gripped part (if any) hanging there.
void Hand_Surgery::followTweezers(eng::Sprite* carried) {
  useTool[6]->setPosition(touchPos);
  tweezerJaw->setPosition(touchPos + dp(kJawOffset));
  tipProbe->setPosition(touchPos + dp(kTweezerTip));
  // The part hangs at the same point as the probe, so it lies where the hit is tested.
  if (carried) carried->setPosition(touchPos + dp(kTweezerTip));
}

// One beat lasts 1.6 s and repeats until the part is put down or the next grip moves the arrow.
// The old pulse is stopped first, as two of them would pull on the scale together.
void Hand_Surgery::pulseTweezerArrow(Vec2 at) {
  tweezerArrow->stopAllActions();
  tweezerArrow->setPosition(dp(at));
  auto* pulse = act::seq({act::show(), act::scaleTo(0.8f, 1.2f), act::scaleTo(0.8f, 1)});
  run(tweezerArrow, eng::RepeatForever::create(static_cast<eng::ActionInterval*>(pulse)));
}

// The tweezers' work is done: after 0.5 s they and their arm fly home and hide,
// and at 1 s the thumb shows its picture again and the work is praised.
void Hand_Surgery::tweezersHome() {
  for (eng::Sprite* s : {useTool[6], tweezerJaw}) {
    run(s, act::seq({act::delay(0.5f), act::moveTo(0.5f, homePos), act::hide()}));
  }
  after(this, 1, [this] {
    restoreThumb(6);
    GenralParticleLarge(kBoneBurst);
    randomSound();
  });
}

void Hand_Surgery::gripFragment() {
  followTweezers(nullptr);
  if (!boxesMeet(tipProbe, targetMark)) return;
  hint->HideHand();
  pulseTweezerArrow({779, 245});
  after(this, 0.5f, [this] {
    tweezerJaw->setRotation(3);
    boneFragment->setLocalZOrder(3);
  });
  // Both arms leave the finger and stand in a fixed pose, so the grip looks the same from whatever
  // side the mark was reached.
  tweezerJaw->setPosition(dp(kJawInWound));
  useTool[6]->setPosition(dp(kTweezersInWound));
  playSound("Pluck.mp3");
  // The same drag carries the fragment on once the grip has closed.
  after(this, 0.5f, [this] {
    toolThumb[6]->setOpacity(kFragmentCarried);
    randomSound();
  });
  // The whole lower bone gives way to two pictures, the rest that stays and the fragment that
  // leaves. touchEnd reverses this exchange when the fragment is dropped on the way.
  show(boneLower, false);
  show(smallBoneBack);
  show(boneFragment);
  // Written at once, so the next move does not grip again; the call-back above changes it to
  // kFragmentCarried after half a second.
  toolThumb[6]->setOpacity(kFragmentGripped);
}

void Hand_Surgery::layFragment() {
  followTweezers(boneFragment);
  if (!boxesMeet(tipProbe, fragmentTray)) return;
  hint->HideHand();
  tweezerJaw->setRotation(0);
  show(tweezerArrow, false);
  tweezerArrow->stopAllActions();
  boneFragment->setPosition(dp(759, 136));
  tweezerJaw->setPosition(dp(kJawOverTray));
  useTool[6]->setPosition(dp(kTweezersOverTray));
  playSound("put.mp3");
  tweezersHome();
  // The tray takes the fragment down between 2 and 2.5 s, and the rod's stage opens at 3 s.
  after(this, 3, [this] { ToolCome(7); });
  for (eng::Sprite* s : {fragmentTray, boneFragment}) {
    run(s, act::seq({act::delay(2), act::moveBy(0.5f, dp(0, -500))}));
  }
  toolThumb[6]->setOpacity(kRodPassReady);
  releaseTouchesAfter(4.1f);
}

void Hand_Surgery::gripRod() {
  followTweezers(nullptr);
  if (!boxesMeet(tipProbe, rod)) return;
  hint->HideHand();
  hint->HideHand();
  pulseTweezerArrow({536, 440});
  after(this, 0.5f, [this] {
    tweezerJaw->setRotation(3);
    rod->setLocalZOrder(3);
  });
  playSound("Pluck.mp3");
  show(rodShadow);
  after(this, 0.5f, [this] {
    toolThumb[6]->setOpacity(kRodCarried);
    randomSound();
  });
  // Holds the tweezers for half a second until the call-back allows the carry.
  toolThumb[6]->setOpacity(kGripping);
}

void Hand_Surgery::layRod() {
  followTweezers(rod);
  if (!boxesMeet(tipProbe, rodShadow)) return;
  hint->HideHand();
  tweezerJaw->setRotation(0);
  // The rod snaps onto its mark, so the later steps do not depend on how exactly it was dropped.
  rod->setPosition(rodShadow->getPosition());
  show(tweezerArrow, false);
  tweezerArrow->stopAllActions();
  playSound("put.mp3");
  tweezersHome();
  // partsTray is down at 2.5 s and has to come up again with the new bone, so the next stage waits
  // until 4 s.
  after(this, 4, [this] { ToolCome(8); });
  run(partsTray, act::seq({act::delay(2), act::moveBy(0.5f, dp(0, -500))}));
  toolThumb[6]->setOpacity(kRodLaid);
  releaseTouchesAfter(4.1f);
}

void Hand_Surgery::gripNewBone() {
  followTweezers(nullptr);
  if (!boxesMeet(tipProbe, newBone)) return;
  hint->HideHand();
  after(this, 0.5f, [this] {
    tweezerJaw->setRotation(3);
    newBone->setLocalZOrder(3);
  });
  pulseTweezerArrow({521, 451});
  playSound("Pluck.mp3");
  tweezerJaw->setPosition(dp(kJawOverTray));
  useTool[6]->setPosition(dp(kTweezersOverTray));
  after(this, 0.5f, [this] {
    toolThumb[6]->setOpacity(kBoneCarried);
    randomSound();
  });
  toolThumb[6]->setOpacity(kGripping);
}

void Hand_Surgery::setNewBone() {
  followTweezers(newBone);
  // The rod in the wound is now the target: the new bone goes where the rod was laid.
  if (!boxesMeet(tipProbe, rod)) return;
  hint->HideHand();
  // Ends the passes: neither the moves nor the taps for the tweezers answer to 3.
  tweezerPass = 3;
  tweezerJaw->setRotation(0);
  useTool[5]->setLocalZOrder(4);
  show(tweezerArrow, false);
  tweezerArrow->stopAllActions();
  for (eng::Sprite* s : {rodShadow, rod, smallBoneBack}) show(s, false);
  // The new bone is drawn in place by the set bone, wherever it was dropped.
  newBone->setPosition(boneLower->getPosition());
  show(newBone, false);
  show(boneSet);
  tweezerJaw->setPosition(dp(kJawInWound));
  useTool[6]->setPosition(dp(kTweezersInWound));
  playSound("Pluck.mp3");
  tweezersHome();
  after(this, 2, [this] { ToolOut(2); });
  // The second page leaves at 2 s, so its room on the rail is free when the third one is called at
  // 4 s.
  after(this, 4, [this] { ToolCome(9); });
  run(partsTray, act::seq({act::delay(2), act::moveBy(0.5f, dp(0, -500))}));
  toolThumb[6]->setOpacity(kBoneSet);
  releaseTouchesAfter(4.1f);
}

void Hand_Surgery::layPlate() {
  plateInHand->setPosition(touchPos);
  // The plate has to cover the small square, which asks for a closer aim than a mere touch of two
  // pictures.
  if (!meetsSquare(plateInHand, kPlateSquare)) return;
  lockTouches(kRunning);
  playSound("put.mp3");
  plateInHand->setPosition(dp(505, 376));
  praiseAt(0.5f, {500, 380});
  // partsTray is down after one second and is called up again half a second later, this time with
  // the screws.
  after(this, 1.5f, [this] { ToolCome(10); });
  run(partsTray, act::seq({act::delay(0.5f), act::moveBy(0.5f, dp(0, -500))}));
  plateInTray->setOpacity(ThumbStage2);
}

void Hand_Surgery::carryScrew() {
  eng::Sprite* screw = carriedScrew[screwIndex];
  screw->setPosition(touchPos);
  screw->setLocalZOrder(5);
  // Shown once a carry: a new arrow sequence on every move would pile up.
  if (!screwArrowShown) {
    screwArrowShown = true;
    ArrowHand(8);
  }
  for (int i = 1; i <= 2; ++i) {
    if (!boxesMeet(screw, screwHead[i]) || !thumbIs(screwHead[i], kHoleFree)) continue;
    // Counts the screws laid, then starts again at 0 and counts the screws driven.
    ++screwCount;
    hint->HideHand();
    hint->HideArrow2(8);
    hint->HideArrow2(9);
    hint->HideAllArrow2(11);
    screwHead[i]->setOpacity(kHoleLaid);
    screw->setPosition(screwHead[i]->getPosition());
    playSound("P043_screw_putdown.mp3");
    const Vec2 at = screwHead[i]->getPosition();
    after(this, 0, [this, at] {
      if (auto* sparkle = eng::ParticleSystem::create("okicon.plist")) {
        sparkle->setPosition(at);
        sparkle->setScale(designScale());
        sparkle->setDuration(0.5f);
        addChild(sparkle, 10);
      }
      playSound("tool_particle.mp3");
    });
    after(this, 0, [this] { randomSound(); });
    if (screwCount <= 1) {
      // The first screw is in: the step goes back, so that the other one can be taken from the
      // tray.
      screwStep = kTakeScrew;
      releaseTouchesAfter(0.6f);
    } else {
      screwCount = 0;
      run(partsTray, act::moveBy(0.5f, dp(0, -500)));
      // Either screw may lie in either hole, so the carried pictures give way to drivenScrew k,
      // which belongs to hole k. driveScrew can then replace the right picture by the number of
      // the hole.
      for (int k = 1; k <= 2; ++k) {
        show(carriedScrew[k], false);
        show(drivenScrew[k]);
      }
      after(this, 0.5f, [this] {
        glowTo(7);
        pulseWithGlow(7);
        toolThumb[7]->setOpacity(ThumbRest);
        OneWayHand(14);
      });
      releaseTouchesAfter(0.6f);
      // The screwdriver can be taken only together with ThumbRest on thumb 7, which the call-back
      // above writes half a second later.
      screwStep = kScrewdriverWaits;
    }
    // A screw goes into one hole.
    break;
  }
}

void Hand_Surgery::driveScrew() {
  eng::Sprite* driver = useTool[7];
  driver->setPosition(touchPos);
  driver->setLocalZOrder(10);
  // The offset puts the probe at the tip of the screwdriver, and its small size keeps it from
  // reaching both holes at once.
  tipProbe->setPosition(touchPos + dp(-30, -120));
  tipProbe->setScale(0.7f * designScale());
  for (int i = 1; i <= 2; ++i) {
    if (!boxesMeet(tipProbe, screwHead[i]) || !thumbIs(screwHead[i], kHoleLaid)) continue;
    hint->HideHand();
    hint->HideArrow2(9);
    hint->HideAllArrow2(12);
    ++screwCount;
    screwHead[i]->setOpacity(kHoleDriven);
    drivenScrew[i]->setOpacity(253);
    toolLoop[7].resume();
    after(this, 2, [this] { toolLoop[7].pause(); });
    // Four turns of 0.25 s make one second, played twice: the two seconds after which the sound
    // pauses and the finished screw appears.
    auto* wobble = act::seq({act::rotateTo(0.25f, -3), act::rotateTo(0.25f, 0), act::rotateTo(0.25f, 3),
                             act::rotateTo(0.25f, 0)});
    run(driver, eng::Repeat::create(wobble, 2));
    after(this, 2, [this, i] {
      show(screwSet[i]);
      show(drivenScrew[i], false);
      after(this, 0.3f, [this] { randomSound(); });
    });
    driver->setPosition(i == 1 ? dp(515, 571) : dp(609, 518));
    run(driver, act::seq({act::delay(2), act::moveTo(0.5f, homePos), act::hide()}));
    if (screwCount <= 1) {
      // In this state neither a move nor a release touches the screwdriver, so it stays on the
      // screw while it turns.
      screwStep = kDrivingFirst;
      // It may be taken again at 2 s, on its way home.
      after(this, 2, [this] { screwStep = kScrewdriverWaits; });
      after(this, 2.5f, [this] {
        // If the screwdriver was taken again between 2 and 2.5 s it is visible, and its thumb has
        // to stay blank.
        if (!useTool[7]->isVisible()) restoreThumb(7);
      });
    } else {
      screwStep = kBothDriven;
      screwCount = 0;
      // The probe changes from the tip of the screwdriver back to the button for the clamp, ready
      // for the first closing tap.
      tipProbe->setPosition(dp(531, 237));
      tipProbe->setScale(2 * designScale());
      after(this, 2.5f, [this] {
        restoreThumb(7);
        // Only now do taps on the clamp count again, when the screwdriver is home.
        clampMode = 7;
        ArrowHand(10);
      });
      praiseAt(2.5f, kWoundBurst);
      releaseTouchesAfter(1.7f);
    }
    // One drive at a time.
    break;
  }
}

void Hand_Surgery::sew() {
  eng::Sprite* needle = useTool[8];
  needle->setPosition(touchPos);
  if (!boxesMeet(needle, cutLine)) return;
  lockTouches(kRunning);
  toolLoop[8].resume();
  needle->setPosition(dp(340, 583));
  toolThumb[8]->setOpacity(ThumbStage3);
  std::vector<eng::FiniteTimeAction*> path;
  // Odd points are the dips, and (k + 1) / 2 numbers their stitches: point 1 gives stitch 1, point
  // 3 gives stitch 2 and point 25 gives stitch 13.
  for (int k = 1; k <= 25; ++k) {
    const bool dip = k % 2 == 1;
    std::vector<eng::FiniteTimeAction*> parts = {act::moveTo(0.3f, dp(kNeedlePath[k - 1])),
                                                 act::rotateTo(0.3f, dip ? -90.f : 0.f)};
    if (dip) {
      const int j = (k + 1) / 2;
      parts.push_back(act::call([this, j] {
        show(stitch[j]);
        if (j == 13) toolLoop[8].stop();
      }));
    }
    path.push_back(eng::Spawn::create(parts));
  }
  path.push_back(act::moveTo(0.5f, homePos));
  path.push_back(act::hide());
  // 25 points at 0.3 s take 7.5 s, and the way home ends at 8 s. The praise at 7.7 s falls into
  // that flight, and the bandage's stage at 8.7 s comes after it.
  run(needle, eng::Sequence::create(path));
  after(this, 7.7f, [this] {
    restoreThumb(8);
    GenralParticleLarge(kStitchBurst);
    randomSound();
  });
  after(this, 8.7f, [this] { ToolCome(13); });
}

void Hand_Surgery::layBandage() {
  eng::Sprite* bandage = useTool[9];
  bandage->setPosition(touchPos);
  if (!meetsSquare(bandage, kBandageSquare)) return;
  levelWon();
  lockTouches(kRunning);
  bandage->setPosition(dp(518, 387));
  playSound("velcro.mp3");
  // ToolOut(3) removes the last page and through levelEnd brings the reward.
  after(this, 0.5f, [this] {
    GenralParticleLarge(kStitchBurst);
    randomSound();
    ToolOut(3);
  });
}

// ---------------------------------------------------------------- touch end
void Hand_Surgery::flyHome(int n, Vec2 to) {
  // The flight and the delay of relight have to be equal: relight looks after half a second
  // whether the tool has landed and is hidden.
  flyBack(useTool[n], to, 0.5f, "tool_back_to_place.mp3", true);
  relight(n, 0.5f);
}

void Hand_Surgery::spinRing(Vec2 at) {
  // Each new attempt calls this again, and without the stop the endless turns would pile up on the
  // ring.
  injectRing->stopAllActions();
  injectRing->setPosition(dp(at));
  injectRing->setVisible(true);
  auto* turn = act::seq({act::show(), act::rotateTo(2, 720)});
  run(injectRing, eng::RepeatForever::create(static_cast<eng::ActionInterval*>(turn)));
}

// One picture of the closed tweezers flies home in place of the two arms. passSteps runs at once,
// inside this call, so the callers' lambdas may capture by reference. The new code on the thumb
// allows the next pick even before the dummy has landed.
void Hand_Surgery::returnTweezers(const std::function<void()>& passSteps, int readyCode) {
  tweezerDummy->setPosition(tweezerJaw->getPosition());
  playSound("tool_back_to_place.mp3");
  passSteps();
  run(tweezerDummy, act::seq({act::show(), act::moveTo(0.5f, homePos), act::hide()}));
  show(tweezerJaw, false);
  show(useTool[6], false);
  toolThumb[6]->setOpacity(readyCode);
  relight(6, 0.5f);
}

// True from the moment the tweezers close on a part until it is put down, in the first pass and in
// the later ones. Empty tweezers in the hand, passes 1 and 3 and a missing node give false.
bool Hand_Surgery::waitsForAnyFinger() const {
  if (!useTool[6] || !useTool[6]->isVisible() || !toolThumb[6]) return false;
  const int code = toolThumb[6]->getOpacity();
  if (tweezerPass == 2) return code == kGripping || code == kRodCarried || code == kBoneCarried;
  return tweezerPass == 0 && (code == kFragmentGripped || code == kFragmentCarried);
}

void Hand_Surgery::touchEnd() {
  // ---- the later tweezer passes: the tray and its part go back down at once
  if (tweezerPass == 2) {
    const int code = toolThumb[6]->getOpacity();
    auto trayDown = [this](eng::Sprite* part) {
      // Back to 1, the value at which clampTap lets the thumb be tapped again. The tray and the
      // part are put down without a slide, so nothing is left moving when the next pick calls them
      // up.
      tweezerPass = 1;
      putAt(partsTray, kTrayDown);
      putAt(part, kTrayDown);
    };
    if (code == kRodPassInHand) {
      returnTweezers([&] {
        trayDown(rod);
        hint->HideHand();
        hint->HideArrow2(8);
        hint->HideAllArrow2(8);
      }, kRodPassReady);
    } else if (code == kRodCarried) {
      returnTweezers([&] {
        trayDown(rod);
        show(rodShadow);
      }, kRodPassReady);
    } else if (code == kBonePassInHand) {
      returnTweezers([&] { trayDown(newBone); }, kBonePassReady);
    } else if (code == kBoneCarried) {
      returnTweezers([&] {
        trayDown(newBone);
        show(rod);
      }, kBonePassReady);
    }
  }

  // ---- the screws and the screwdriver, whatever touchLock holds
  if (screwIndex >= 1 && screwStep == kScrewCarried) {
    hint->HideAllRound1(4);
    hint->HideAllArrow2(5);
    flyBack(carriedScrew[screwIndex], homePos, 0.5f, "tool_back_to_place.mp3", true);
    // The tray screw is shown when the carried one has landed. Until then it is hidden, and
    // clampTap does not take a hidden screw even though the step is free again.
    run(trayScrew[screwIndex], act::seq({act::delay(0.5f), act::show()}));
    releaseTouchesAfter(0.6f);
    screwStep = kTakeScrew;
  } else if (screwStep == kScrewdriverInHand) {
    // The paused drive sound stays paused; the screwdriver waits again at once.
    flyHome(7, homePos);
    screwStep = kScrewdriverWaits;
    releaseTouchesAfter(0.6f);
  }

  // ---- the tools in hand
  if (touchLock.value() != kInHand) return;
  // Touches are free and the tool can be taken again at once; its thumb lights
  // up when it is home.
  auto ready = [](eng::Node* node) { node->setOpacity(ThumbReady); };
  if (thumbIs(toolThumb[1], ThumbInHand)) {
    lockTouches(kFree);
    // Exactly 500 below its place at (302, 169), so the next pick lifts the bottle straight up.
    // The bowl is treated alike: 138 - 500 = -362.
    putAt(bottle, {302, -331});
    ArrowHand(1);
    ready(toolThumb[1]);
    flyHome(1, homePos);
  } else if (thumbIs(useTool[1], ThumbInHand)) {
    lockTouches(kFree);
    useTool[1]->setTexture("injection_91vek.png");
    ready(useTool[1]);
    // Goes to the thumb and not to homePos, which may be the point over the bottle where the
    // syringe was picked up.
    flyHome(1, toolThumb[1]->getPosition());
  } else if (thumbIs(bowlBack, 255) && thumbIs(toolThumb[2], ThumbInHand)) {
    lockTouches(kFree);
    toolLoop[2].stop();
    panel.layer->setPosition(dp(0, -2000));
    putAt(bowlBack, {334, -362});
    putAt(bowlFront, {334, -362});
    ready(toolThumb[2]);
    flyHome(2, homePos);
  } else if (thumbIs(useTool[2], ThumbInHand)) {
    lockTouches(kFree);
    toolLoop[2].stop();
    spinRing({623, 380});
    // The swab stays soaked, and the percentage and the antiseptic keep their values for the next
    // attempt.
    useTool[2]->setTexture("cotton-liquid.png");
    ready(useTool[2]);
    flyHome(2, toolThumb[2]->getPosition());
  } else if (thumbIs(toolThumb[3], ThumbInHand) || thumbIs(toolThumb[4], ThumbInHand) ||
             thumbIs(toolThumb[5], ThumbInHand)) {
    const int n = thumbIs(toolThumb[3], ThumbInHand) ? 3 : thumbIs(toolThumb[4], ThumbInHand) ? 4 : 5;
    lockTouches(kFree);
    // The hint points from the thumb back to the line again.
    const Vec2 line = markerLine->getPosition();
    // The same goals as the hints of stages 3, 4 and 5 in ToolCome; a change there belongs here
    // too.
    const Vec2 to = n == 3 ? line : n == 4 ? line + dp(50, 150) : line + dp(100, 0);
    hint->OneWayMove(toolThumb[n]->getPosition() + dp(100, 0), to, 0, 0.5f, 1, -1);
    ready(toolThumb[n]);
    flyHome(n, homePos);
  } else if (thumbIs(toolThumb[6], ThumbInHand)) {
    returnTweezers([&] {
      lockTouches(kFree);
      hint->HideHand();
      hint->HideArrow2(6);
      hint->HideAllArrow2(6);
      putAt(fragmentTray, kTrayDown);
    }, ThumbReady);
  } else if (thumbIs(toolThumb[6], kFragmentCarried)) {
    returnTweezers([&] {
      lockTouches(kFree);
      putAt(fragmentTray, kTrayDown);
      // The grip is undone: the fragment is back in the bone.
      boneFragment->setPosition(dp(665, 293));
      show(boneFragment, false);
      // Together with the lines around it this reverses the exchange of bone pictures in
      // gripFragment, so the next grip starts from the same state.
      show(boneLower);
      show(smallBoneBack, false);
      tweezerJaw->setPosition(touchPos + dp(kJawOffset));
    }, ThumbReady);
  } else if (thumbIs(plateInTray, ThumbInHand)) {
    lockTouches(kFree);
    ready(plateInTray);
    flyBack(plateInHand, homePos, 0.5f, "tool_back_to_place.mp3", true);
    // The tray plate appears at the moment the flying one lands on it; its state is ready already.
    run(plateInTray, act::seq({act::delay(0.5f), act::show()}));
  } else if (thumbIs(toolThumb[8], ThumbInHand) || thumbIs(toolThumb[9], ThumbInHand)) {
    const int n = thumbIs(toolThumb[8], ThumbInHand) ? 8 : 9;
    lockTouches(kFree);
    ready(toolThumb[n]);
    flyHome(n, homePos);
  }
}
