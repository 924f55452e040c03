/*
 * Runs the thigh surgery as one chain of numbered steps kept in stepNo. Touch start checks the
 * step and picks up a tool or piece, touch move carries it and tests it against its target, and
 * touch end sends a missed one home and steps back. A hit moves stepNo on, plays its timed
 * animation and brings in the next tray stage through ToolCome, with ToolOut clearing used pieces.
 * The handlers share stepNo, homePos, touchLock and the opacity flags on the screws, so their
 * order of writes and their delays must stay in agreement.
 */
#include "surgeries/Thigh_View.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/design.h"
#include "app/globals.h"
#include "bridges/viewScale.h"
#include "eng/action.h"
#include "eng/label.h"
#include "eng/particle.h"
#include "eng/sprite.h"
#include "eng/ui.h"
#include "services/Hand_Indication.h"
#include "services/coin_panal.h"

using eng::Vec2;
using namespace surgery;

namespace {

// The tray, in thumb order: page 1 = 1-3, page 2 = 4-6, page 3 = 7. The label of
// a locked thumb shows what its purchase charges.
constexpr ComeTool kTools[] = {
    {"syringe: filled at its bottle, then injected", 500},
    {"iodine swab: dipped in its bottle, then rubbed in", 0},
    {"marker: draws the incision line", 0},
    {"scalpel: cuts along it", 0},
    {"clamps: set on the cut, opened by three taps and closed by three more", 0},
    {"screwdriver: turns the twelve screws in four groups", 200},
    {"needle: sews 33 stitches", 0},
};
// Thumbs wait at x 1425 and work at x 925; the 500 between them is the offset ToolOut uses to send
// a page away, so change both together. The three heights repeat per page: thumb 5 takes slotY[(5
// - 1) % 3], which is slotY[1] = 325.
constexpr ComeRail kRail{1425, 925, {500, 325, 150}};

// Where hidden pieces wait, and where the bottles and the dish wait below the
// screen: each comes up 500 units when its step wants it.
constexpr Vec2 kPark{2000, 2000};
constexpr Vec2 kBottleDown{100, -375};
constexpr Vec2 kBottleUp{100, 125};
constexpr Vec2 kRise{0, 500};
// The clamps, once set on the cut, and the swab's dip above its bottle.
constexpr Vec2 kClampsSet{450, 374};
constexpr Vec2 kSwabOverBottle{100, 333};
// Where the used syringe waits beside the bottle after the injection.
constexpr Vec2 kSyringeAside{100, 400};

// A rub step: the stain darkens by one, the panel fills by this much; the rub is
// done once the stain is above kStainDone.
constexpr int kStainDone = 244;
// A free screw on the dish, a free hole; a taken screw, a filled hole.
constexpr int kScrewFree = 255;
// One opacity level below free, too little to notice on screen. The opacity itself is the flag,
// both for a screw on the dish and for a hidden hole, so fading or dimming these sprites elsewhere
// would corrupt the record of what is taken.
constexpr int kScrewTaken = 254;

// The four screw groups that the screwdriver turns, in the only order it can.
struct ScrewTurn {
  int screw;
  // Seconds from the start of the group. One screw costs 0.8 s of wiggle plus 0.1 s of driver
  // travel, so the delays must go up in steps of 0.9 to keep the screw and the driver turning
  // together.
  float delay;
};
// The times hang together. With four screws the driver needs 4 x 0.8 + 3 x 0.1 + 0.1 = 3.6 s, so
// it leaves at returnAt 3.7 and, after a flight of 0.5 s, is home at endAt 4.2. With two screws
// the sum is 1.8, giving 1.9 and 2.4. A group with another number of screws needs all of these
// worked out again.
struct ScrewGroup {
  int target;  // the group's first screw: the probe must meet it
  Vec2 driverAt;
  std::vector<Vec2> moves;  // the driver's 0.1 s moves to the next screws
  std::vector<ScrewTurn> turns;
  float returnAt;
  float endAt;
};
// Indexed by driverGroup, the number of groups already turned, so the entry at that index is the
// next one due. Together the turns cover screws 1 to 12 once each.
const ScrewGroup kGroups[4] = {
    {10, {756, 468}, {{737, 408}, {702, 421}, {720, 483}}, {{10, 0}, {12, 0.9f}, {11, 1.8f}, {9, 2.7f}}, 3.7f, 4.2f},
    {8, {626, 482}, {{597, 492}, {569, 498}}, {{8, 0}, {7, 0.9f}, {6, 1.8f}}, 2.8f, 3.3f},
    {5, {455, 538}, {{430, 546}}, {{5, 0}, {4, 0.9f}}, 1.9f, 2.4f},
    {3, {305, 582}, {{282, 590}, {256, 601}}, {{3, 0}, {2, 0.9f}, {1, 1.8f}}, 2.8f, 3.3f},
};

// The needle's path along the cut: a turn to `angle` while it moves to `to`; the
// stitches `first`..`last` appear as the step starts (none when first is 0).
struct StitchMove {
  float angle;
  float seconds;
  Vec2 to;
  int first;
  int last;
};
// The opening step takes 0.4 s and the 16 pairs after it 0.7 s each, 11.6 s in all. hitNeedle
// times its sound, its return flight and its praise by this sum, so a changed step means changing
// those delays too.
const StitchMove kStitchPath[] = {
    {-90, 0.4f, {46, 520}, 1, 2},
    {0, 0.2f, {63, 486}, 0, 0},   {-90, 0.5f, {92, 509}, 3, 4},
    {0, 0.2f, {109, 477}, 0, 0},  {-90, 0.5f, {140, 497}, 5, 6},
    {0, 0.2f, {157, 464}, 0, 0},  {-90, 0.5f, {184, 483}, 7, 8},
    {0, 0.2f, {200, 448}, 0, 0},  {-90, 0.5f, {226, 468}, 9, 10},
    {0, 0.2f, {237, 439}, 0, 0},  {-90, 0.5f, {261, 455}, 11, 12},
    {0, 0.2f, {274, 425}, 0, 0},  {-90, 0.5f, {302, 445}, 13, 14},
    {0, 0.2f, {316, 408}, 0, 0},  {-90, 0.5f, {343, 429}, 15, 16},
    {0, 0.2f, {353, 393}, 0, 0},  {-90, 0.5f, {382, 415}, 17, 18},
    {0, 0.2f, {395, 377}, 0, 0},  {-90, 0.5f, {422, 398}, 19, 20},
    {0, 0.2f, {439, 366}, 0, 0},  {-90, 0.5f, {465, 381}, 21, 22},
    {0, 0.2f, {478, 348}, 0, 0},  {-90, 0.5f, {506, 366}, 23, 24},
    {0, 0.2f, {518, 328}, 0, 0},  {-90, 0.5f, {548, 349}, 25, 26},
    {0, 0.2f, {560, 311}, 0, 0},  {-90, 0.5f, {587, 329}, 27, 28},
    {0, 0.2f, {602, 292}, 0, 0},  {-90, 0.5f, {627, 315}, 29, 30},
    {0, 0.2f, {635, 277}, 0, 0},  {-90, 0.5f, {663, 300}, 31, 32},
    {0, 0.2f, {672, 263}, 0, 0},  {-90, 0.5f, {680, 291}, 33, 33},
};

// Entry 0 is a filler so that hole k, screw k and the screw numbers in kGroups share the numbering
// 1 to 12. The stitches are numbered from 1 in the same way.
const Vec2 kHolePos[13] = {{},         {208, 441}, {235, 431}, {262, 421}, {384, 386},
                           {412, 376}, {527, 340}, {552, 333}, {581, 324}, {676, 323},
                           {713, 311}, {659, 268}, {693, 252}};
const Vec2 kScrewPos[13] = {{},         {211, 459}, {237, 449}, {260, 441}, {386, 405},
                            {412, 397}, {525, 359}, {552, 351}, {581, 343}, {675, 342},
                            {712, 327}, {658, 281}, {693, 267}};
// Six columns shared by two rows: screws 1-6 fill the upper row and 7-12 the lower, so screw 7 is
// back at x 366.
constexpr float kDishScrewX[6] = {366, 318, 268, 221, 175, 126};
const Vec2 kStitchPos[34] = {
    {},         {142, 466}, {165, 462}, {188, 458}, {211, 454}, {234, 448}, {258, 441},
    {281, 434}, {303, 427}, {324, 420}, {344, 413}, {361, 409}, {381, 401}, {399, 397},
    {420, 390}, {440, 381}, {461, 373}, {480, 365}, {500, 358}, {521, 350}, {541, 343},
    {563, 334}, {582, 327}, {603, 319}, {624, 310}, {644, 300}, {666, 291}, {685, 283},
    {706, 273}, {726, 265}, {744, 257}, {761, 250}, {780, 243}, {796, 235}};

// The praise voices that follow the injection, by a draw modulo 11.
const char* const kVoices[11] = {
    "you_have_got_skills.mp3", "excellent.mp3", "beautiful.mp3",       "wonderful.mp3",
    "great.mp3",               "fantastic.mp3", "welldone.mp3",        "amazing.mp3",
    "you_are_very_telented.mp3", "awesome.mp3", "perfect.mp3"};

// Converts design units to the running screen. It is applied to distances as well as to points, as
// in getPosition() + dp(kRise), so it holds only while the conversion is a plain scale without a
// shifted origin.
Vec2 dp(float x, float y) { return designPoint(x, y); }
Vec2 dp(Vec2 p) { return designPoint(p.x, p.y); }

// Eight 0.1 s turns, to -3, 0, 3, 0 degrees twice: a screw tightened a little.
eng::FiniteTimeAction* screwWiggle() {
  // The turns last 8 x 0.1 = 0.8 s and finish at 0 degrees, so the sprite ends upright and the
  // wiggle can be repeated. The delays in kGroups count on this length.
  std::vector<eng::FiniteTimeAction*> turns;
  for (int i = 0; i < 2; ++i) {
    for (float a : {-3.f, 0.f, 3.f, 0.f}) turns.push_back(act::rotateTo(0.1f, a));
  }
  return eng::Sequence::create(turns);
}

void placeAt(eng::Node* n, Vec2 designPos) {
  if (n) n->setPosition(dp(designPos));
}
void setShown(eng::Node* n, bool shown) {
  if (n) n->setVisible(shown);
}
// A null node counts as standing at the origin, so a hint for a sprite that failed to load starts
// from a wrong place but does not crash.
Vec2 posOf(const eng::Node* n) { return n ? n->getPosition() : Vec2(); }

}  // namespace

// ---------------------------------------------------------------- creation
eng::Scene* Thigh_View::createScene() { return sceneOf<Thigh_View>(); }

Thigh_View::~Thigh_View() = default;

bool Thigh_View::init() {
  // The scene is built inside openScene through the callback, so no node may be used before it
  // returns true. On failure init stops here and the tray is never started.
  const bool opened = openScene(&Hand_Thigh_View, coin_Thigh_View,
                                [this](NodeBuilder& build) { buildScene(build); });
  if (!opened) return false;
  // Touches are free at once: the thumbs are still out of view.
  ToolCome(1);
  return true;
}

void Thigh_View::buildScene(NodeBuilder& build) {
  background = build.sprite("bg_thigh.png", {512, 384});
  buildGlow(build, "active_tool_border_thigh.png");
  for (int n = 1; n <= 7; ++n) {
    // An empty slot picture lies under each thumb and is shown while its tool is away from the
    // tray, so thumb and blank are switched in opposite directions.
    thumbBlank[n] = build.sprite("neckthumbbutton.png", {kRail.onX, kRail.slotY[(n - 1) % 3]});
    if (!thumbBlank[n]) continue;
    thumbBlank[n]->setName("thumbBlank" + std::to_string(n));
    thumbBlank[n]->setVisible(false);
  }
  buildThumbs(build, kTools, "thumb_%d_thigh.png", kRail, ThumbRest);
  buildRubPanel(build, {0, -500}, {268.999908f, 88.500206f}, {260.499908f, 88.500206f},
                {295.999908f, 87.500214f});
  buildProbe(build, {523, 563}, 1.5f);
  buildLocks(build);

  injectionMark = build.sprite("indicator_thigh.png", {448, 433}, 1.f, 10);
  setShown(injectionMark, false);
  redDot = build.sprite("red_dotvek.png", {440, 425});
  if (redDot) redDot->setOpacity(0);
  // The syringe and its liquids are created between the bottle's back and its front, and the swab
  // and its splash likewise between the two halves of the iodine bottle further down. Keep that
  // creation order when adding sprites, so that a dipped tool stays between the halves.
  syringeBottleBack = build.sprite("s_bottle_back_thigh.png", kBottleDown);
  syringeOnThigh = build.sprite("injection_1_on_thigh.png", kPark);
  setShown(syringeOnThigh, false);
  buildUseTool(build, 1, "Thigh_Usetool_1.png", kPark);
  // This lower liquid level waits hidden at the raised position, unlike the other bottle parts,
  // because it is only switched on once the bottle is already up. syringeBottleDown restores
  // exactly this state.
  bottleLiquidLow = build.sprite("liquid_2_thigh.png", kBottleUp);
  setShown(bottleLiquidLow, false);
  bottleLiquid = build.sprite("liquid_1_thigh.png", kBottleDown);
  syringeBottleFront = build.sprite("s_bottle_front_thigh.png", kBottleDown);
  iodineStain = build.sprite("iodin_thigh.png", {483, 394});
  if (iodineStain) iodineStain->setOpacity(0);
  iodineBottleBack = build.sprite("iodin_bottle_back_thigh.png", kBottleDown);
  applyScissor = build.sprite("apply_scisser_thigh.png", kPark);
  setShown(applyScissor, false);
  buildUseTool(build, 2, "Thigh_Usetool_2.png", kPark);
  splashParticle = build.particle("yellowSplash.plist", {94, 183});
  if (splashParticle) {
    splashParticle->setVisible(false);
    splashParticle->setDuration(eng::ParticleSystem::kDurationInfinity);
  }
  iodineBottleFront = build.sprite("iodin_bottle_front_thigh.png", kBottleDown);
  markLine = build.bar("line_thigh.png", {475, 355}, {0, 1}, {0, 1}, 0, 0);
  // Hidden for good and used just as a touch target: the marker, the scalpel and the needle must
  // all reach this spot at the start of the cut. plateZone below serves the plate in the same way.
  targetMark = build.sprite("CloseNormal.png", {122, 480}, 1.5f);
  setShown(targetMark, false);
  buildUseTool(build, 3, "Thigh_Usetool_3.png", kPark);
  cutLine = build.bar("cut_2_thigh_new.png", {478, 362}, {0, 1}, {0, 1}, 0, -71);
  buildUseTool(build, 4, "Thigh_Usetool_4.png", kPark);
  // Covers tools 1 to 4 only, since the in-hand slots 5 to 7 are filled at the end of this method
  // and those sprites are hidden one by one.
  for (int n = 1; n <= 4; ++n) {
    if (!useTool[n]) continue;
    useTool[n]->setVisible(false);
    useTool[n]->setOpacity(ThumbRest);
  }
  openWound = build.sprite("open_ani_1_thigh.png", {475, 355});
  setShown(openWound, false);
  clamp2 = build.sprite("clamp_2_thigh_1.png", kPark);
  clamp1 = build.sprite("clamp_1_thigh_1.png", kPark);
  setShown(clamp2, false);
  setShown(clamp1, false);
  plateZone = build.sprite("CloseNormal.png", {475, 355}, 2.5f);
  setShown(plateZone, false);
  plate = build.sprite("plat_thigh.png", {260, -425});
  plateTray = build.sprite("plat_thumb_thigh.png", {260, -425});
  plateInHand = build.sprite("plat_use_thigh.png", kPark);
  setShown(plateInHand, false);
  for (int k = 1; k <= 12; ++k) {
    // The holes are never shown. Their boxes catch a dragged screw and their opacity tells whether
    // they are filled, so hiding them must be done by visibility and not by opacity.
    screwHole[k] = build.sprite("BackSpine_hole_object.png", kHolePos[k], 0.5f);
    setShown(screwHole[k], false);
  }
  for (int k = 1; k <= 12; ++k) {
    screw[k] = build.sprite("screw_use_1_thigh.png", kScrewPos[k]);
    setShown(screw[k], false);
  }
  for (int k = 1; k <= 12; ++k) {
    // Built 500 units below their place on the dish; ToolCome(7) lifts them by kRise, which puts
    // the rows at y 136 and y 40.
    const float y = k <= 6 ? 136 - 500 : 40 - 500;
    screwThumb[k] = build.sprite("SCREW_THUMB_thigh.png", {kDishScrewX[(k - 1) % 6], y});
  }
  driver = build.sprite("screw_driver_thigh.png", kPark);
  setShown(driver, false);
  stitching = build.sprite("stiching_thigh.png", {475, 355});
  setShown(stitching, false);
  for (int k = 1; k <= 33; ++k) {
    stitch[k] = build.sprite("sew_thigh.png", kStitchPos[k]);
    setShown(stitch[k], false);
  }
  needle = build.sprite("needle_thigh.png", {475, 355});
  setShown(needle, false);
  // The clamps, the screwdriver and the needle are the in-hand tools 5 to 7.
  useTool[5] = clamp1;
  useTool[6] = driver;
  useTool[7] = needle;

  const std::pair<eng::Node*, const char*> names[] = {
      {injectionMark, "injectionMark"}, {redDot, "redDot"},
      {syringeBottleBack, "syringeBottleBack"}, {syringeOnThigh, "syringeOnThigh"},
      {bottleLiquid, "bottleLiquid"},   {bottleLiquidLow, "bottleLiquidLow"},
      {iodineStain, "iodineStain"},     {iodineBottleBack, "iodineBottleBack"},
      {applyScissor, "applyScissor"},   {markLine, "markLine"},
      {targetMark, "targetMark"},       {cutLine, "cutLine"},
      {openWound, "openWound"},         {clamp2, "clamp2"},
      {clamp1, "clamp1"},               {plate, "plate"},
      {plateTray, "plateTray"},         {plateInHand, "plateInHand"},
      {driver, "driver"},               {stitching, "stitching"},
      {needle, "needle"},               {panel.layer, "progressPanel"},
  };
  giveNames(names);
  for (int k = 1; k <= 12; ++k) {
    if (screwHole[k]) screwHole[k]->setName("screwHole" + std::to_string(k));
    if (screw[k]) screw[k]->setName("screw" + std::to_string(k));
    if (screwThumb[k]) screwThumb[k]->setName("screwThumb" + std::to_string(k));
  }
  for (int k = 1; k <= 33; ++k) {
    if (stitch[k]) stitch[k]->setName("stitch" + std::to_string(k));
  }
}

// Returns one sprite per tool. For the clamps that is clamp1 alone, so pickThumb has to add clamp2
// itself.
eng::Node* Thigh_View::inHand(int n) const { return useTool.at(n); }

// ---------------------------------------------------------------- shared moves
void Thigh_View::dragHint(const eng::Node* a, Vec2 da, const eng::Node* b, Vec2 db) {
  if (hint) hint->OneWayMove(posOf(a) + dp(da), posOf(b) + dp(db), 0, 0.5f, 1, -1);
}

// Rewards a finished step with the hint layer's praise, a sound and a burst at the given screen
// position. stepParticle keeps its former value when no burst could be made.
void Thigh_View::praiseStep(Vec2 at) {
  if (hint) hint->Appriciation();
  playSound("tool_complete.mp3");
  if (eng::ParticleSystem* burst = praiseBurst("clean.plist", 1, 10, at)) stepParticle = burst;
}

// Praises at the middle of the incision line, for steps whose own piece has no better spot.
void Thigh_View::praiseStep() { praiseStep(posOf(markLine)); }

// Shows the thumb and hides its empty slot at the same moment. The delay should equal the tool's
// flight home, so that the thumb appears just as the flying tool vanishes.
void Thigh_View::thumbBackAt(float seconds, int k) {
  run(toolThumb[k], act::seq({act::delay(seconds), act::show()}));
  run(thumbBlank[k], act::seq({act::delay(seconds), act::hide()}));
}

// Used after a drop: 0.5 s is the length of the flight home, so thumb, glow and pulse return as
// the tool lands. The optional callback then brings the hint back, since the drop has hidden it.
void Thigh_View::thumbBackLit(int k, std::function<void()> hintThen) {
  thumbBackAt(0.5f, k);
  run(this, act::seq({act::delay(0.5f), act::call([this, k] { glowTo(k); }),
                      act::call([this, k, hintThen = std::move(hintThen)] {
                        pulseWithGlow(k);
                        if (hintThen) hintThen();
                      })}));
}

// Puts the bottle below the screen at once, without a slide, and refills it: the low level is
// hidden and raised again, the full level gets back the opacity that hitBottle faded away. Without
// this a second attempt would begin with an empty bottle.
void Thigh_View::syringeBottleDown() {
  for (eng::Node* n : {static_cast<eng::Node*>(syringeBottleBack), static_cast<eng::Node*>(syringeBottleFront),
                       static_cast<eng::Node*>(bottleLiquid)}) {
    placeAt(n, kBottleDown);
  }
  setShown(bottleLiquidLow, false);
  placeAt(bottleLiquidLow, kBottleUp);
  if (bottleLiquid) bottleLiquid->setOpacity(255);
}

void Thigh_View::iodineBottleDown() {
  placeAt(iodineBottleBack, kBottleDown);
  placeAt(iodineBottleFront, kBottleDown);
}

// ---------------------------------------------------------------- tray stages
void Thigh_View::ToolCome(int n) {
  playSound("tool_come.mp3");
  switch (n) {
    case 1:
      pageIn({{1, 0}, {2, 0.3f}, {3, 0.6f}});
      releaseTouchesAfter(1.7f);
      lightThumb(1.7f, 1, [this] { ArrowHand(1); });
      break;
    case 2:
      releaseTouchesAfter(0.5f);
      lightThumb(0, 2);
      break;
    case 3:
      releaseTouchesAfter(0.5f);
      lightThumb(0, 3, [this] { dragHint(toolThumb[3], {100, -50}, targetMark, {75, 0}); });
      break;
    case 4:
      pageIn({{4, 0.9f}, {5, 1.2f}, {6, 1.5f}});
      releaseTouchesAfter(1.7f);
      lightThumb(2, 4, [this] { dragHint(toolThumb[4], {100, 0}, targetMark, {75, 0}); });
      break;
    case 5:
      releaseTouchesAfter(0.5f);
      lightThumb(0, 5, [this] { dragHint(toolThumb[5], {100, 0}, injectionMark, {100, 0}); });
      break;
    case 6:
    // The dish comes up twice, first with the bone plate on it and then with the twelve screws.
    // Targets are reckoned from the current position, so the earlier slide down must be over;
    // hitPlate leaves 1 s between ToolOut(2), which takes 0.5 s, and this stage.
    case 7: {
      std::vector<eng::Node*> rising = {plate};
      if (n == 6) {
        rising.push_back(plateTray);
      } else {
        rising.insert(rising.end(), screwThumb.begin() + 1, screwThumb.end());
      }
      for (eng::Node* node : rising) {
        if (node) run(node, act::moveTo(1, node->getPosition() + dp(kRise)));
      }
      releaseTouchesAfter(1.1f);
      after(this, 1, [this] { dragHint(plateTray, {50, 0}, openWound, {100, 0}); });
      break;
    }
    case 8:
      releaseTouchesAfter(0.5f);
      lightThumb(0, 6, [this] {
        dragHint(toolThumb[6], {100, -50}, screw[10], {75, 0});
        setShown(toolThumb[6], true);
      });
      break;
    // The dish comes up a third time, now empty, to receive the used clamps.
    case 9:
      if (plate) run(plate, act::moveTo(1, plate->getPosition() + dp(kRise)));
      releaseTouchesAfter(1.1f);
      after(this, 1, [this] { ArrowHand(8); });
      break;
    case 10:
      pageIn({{7, 1.8f}});
      releaseTouchesAfter(1.7f);
      lightThumb(3, 7, [this] { dragHint(toolThumb[7], {100, 0}, targetMark, {75, 0}); });
      break;
    default:
      break;
  }
}

// Slides a group of used pieces out of view in 0.5 s, tools to the right and dish pieces
// downwards. Numbers without a case still play the sound but move nothing. As the end point is
// taken from the current position, calling it twice pushes the pieces twice as far.
void Thigh_View::ToolOut(int n) {
  playSound("tool_back.mp3");
  std::vector<eng::Node*> nodes;
  Vec2 offset;
  switch (n) {
    case 1:
      nodes = {toolThumb[1], toolThumb[2], toolThumb[3]};
      offset = {500, 0};
      break;
    case 2:
      nodes = {plate, plateTray};
      offset = {0, -500};
      break;
    case 4:
      nodes = {plate, clamp2, clamp1};
      offset = {0, -500};
      break;
    case 5:
      nodes = {toolThumb[4], toolThumb[5], toolThumb[6]};
      offset = {500, 0};
      break;
    default:
      return;
  }
  for (eng::Node* node : nodes) {
    if (node) run(node, act::moveTo(0.5f, node->getPosition() + dp(offset)));
  }
}

// Looks up the arrow's place and delay by its number; a number that is not in the table shows
// nothing. Number 8 marks the clamps and is used for every tap on them, both opening and closing.
void Thigh_View::ArrowHand(int n) {
  struct Place {
    int n;
    Vec2 at;
    float delay;
  };
  static constexpr Place kPlaces[] = {
      {1, {925, 550}, 1}, {2, {100, 250}, 0}, {4, {448, 501}, 1},
      {5, {670, 533}, 1}, {6, {925, 375}, 0}, {8, {448, 475}, 0},
  };
  if (!hint) return;
  for (const Place& p : kPlaces) {
    if (p.n == n) hint->Arrow2Indi(dp(p.at), p.delay, 1, -1, 1);
  }
}

// The larger praise that follows the injection, fired by the scheduler, hence the unused time
// argument. The draw modulo 11 gives 0 to 10, so it must change with the length of kVoices.
void Thigh_View::toolComplete(float) {
  playSound("ParticleSound.mp3");
  if (eng::ParticleSystem* burst = eng::ParticleSystem::create("cleanParticles.plist")) {
    praiseParticle = burst;
    burst->setPosition(dp(512, 384));
    burst->setScale(designScale());
    addChild(burst);
  }
  playSound(kVoices[std::rand() % 11]);
}

void Thigh_View::viewComplete(float) {
  if (eng::ParticleSystem* burst = eng::ParticleSystem::create("View_End.plist")) {
    endParticle = burst;
    burst->setPosition(dp(512, 384));
    burst->setScale(designScale());
    addChild(burst);
  }
  playSound("cheer.mp3");
}

// ---------------------------------------------------------------- touch start
void Thigh_View::touchStart() {
  // A touch counts only while the lock is free. Many steps set stepNo to its next value before
  // their animation is over, and this test is what holds the next pick back until then.
  if (touchLock.value() != kFree) return;
  auto on = [this](const eng::Node* n) { return boxContains(n, touchPos); };
  auto onThumb = [&](int n) { return on(toolThumb[n]); };
  if (onThumb(1) && !isLocked(1) && stepNo == 0) {
    pickThumb(1, 1);
  } else if (onThumb(1) && isLocked(1)) {
    buyTool(1);
  } else if ((on(useTool[1]) || onThumb(1)) && stepNo == 3) {
    tapFilledSyringe();
  } else if (on(syringeOnThigh) && stepNo == 5) {
    tapInjection();
  } else if (onThumb(2) && !isLocked(2) && stepNo == 6) {
    pickThumb(2, 7);
  } else if ((on(useTool[2]) || onThumb(2)) && stepNo == 8) {
    tapDippedSwab();
  } else if (onThumb(3) && !isLocked(3) && stepNo == 10) {
    pickThumb(3, 11);
  } else if (onThumb(4) && !isLocked(4) && stepNo == 12) {
    pickThumb(4, 13);
  } else if (onThumb(5) && !isLocked(5) && stepNo == 14) {
    pickThumb(5, 15);
  } else if (on(clamp1) && stepNo == 16) {
    clampTap(17, {428, 346}, {455, 385}, nullptr, true);
  } else if (on(clamp1) && stepNo == 17) {
    clampTap(18, {418, 312}, {469, 402}, "open_ani_2_thigh.png", true);
  } else if (on(clamp1) && stepNo == 18) {
    clampTap(19, {423, 269}, {478, 450}, "open_ani_3_thigh.png", false);
  } else if (on(plateTray) && stepNo == 19) {
    pickPlate();
  } else if (stepNo == 21) {
    pickScrew();
  } else if (onThumb(6) && !isLocked(6) && stepNo == 23) {
    pickThumb(6, 24);
  } else if (onThumb(6) && isLocked(6) && stepNo == 23) {
    buyTool(6);
  } else if (on(clamp1) && stepNo == 25) {
    clampTap(26, {418, 312}, {469, 402}, "close_ani_2_thigh.png", true);
  } else if (on(clamp1) && stepNo == 26) {
    clampTap(27, {428, 346}, {455, 385}, "close_ani_3_thigh.png", true);
  } else if (on(clamp1) && stepNo == 27) {
    clampTap(28, kClampsSet, kClampsSet, nullptr, false);
  } else if (on(clamp1) && stepNo == 28) {
    clampsToDish();
  } else if (onThumb(7) && !isLocked(7) && stepNo == 29) {
    pickThumb(7, 30);
  }
}

// Swaps a tray thumb for its in-hand sprite and enters the carrying step. The tool starts at the
// thumb's position, which is kept in homePos for the way back, so the thumb must be at rest when
// picked.
void Thigh_View::pickThumb(int n, int nextStep) {
  playSound("button_touch.mp3");
  lockTouches(kInHand);
  stepNo = nextStep;
  toolNo = n;
  if (hint) {
    // Thumbs 3 to 7 are hinted with the moving hand, thumbs 1 and 2 with arrows only. The arrows
    // are cleared here, before ArrowHand(2) sets a new one on the rising bottle.
    if (n >= 3) hint->HideHand();
    hint->HideAllArrow2(5);
  }
  homePos = toolThumb[n]->getPosition();
  std::vector<eng::Node*> tools = {inHand(n)};
  if (n == 5) tools = {clamp2, clamp1};
  for (eng::Node* tool : tools) {
    if (tool) tool->setPosition(homePos);
  }
  toolThumb[n]->setOpacity(ThumbInHand);
  for (eng::Node* tool : tools) setShown(tool, true);
  unlightThumb(n);
  toolThumb[n]->setVisible(false);
  setShown(thumbBlank[n], true);
  if (n == 1 || n == 2) {
    const std::vector<eng::Node*> bottle =
        n == 1 ? std::vector<eng::Node*>{syringeBottleBack, syringeBottleFront, bottleLiquid}
               : std::vector<eng::Node*>{iodineBottleBack, iodineBottleFront};
    for (eng::Node* part : bottle) run(part, act::backInOut(act::moveTo(0.3f, dp(kBottleUp))));
    ArrowHand(2);
  }
  holdTouch();
}

// The plate on the dish is hidden and a separate in-hand sprite takes over from the same place, so
// a missed drop only has to fly back and show the dish plate again.
void Thigh_View::pickPlate() {
  playSound("button_touch.mp3");
  lockTouches(kInHand);
  stepNo = 20;
  if (hint) {
    hint->HideHand();
    hint->HideAllArrow2(5);
  }
  homePos = plateTray->getPosition();
  if (plateInHand) plateInHand->setPosition(homePos);
  plateTray->setVisible(false);
  setShown(plateInHand, true);
  holdTouch();
}

bool Thigh_View::pickScrew() {
  // One finger takes one screw: the first free one under it.
  for (int k = 1; k <= 12; ++k) {
    eng::Sprite* s = screwThumb[k];
    if (!boxContains(s, touchPos) || s->getOpacity() != kScrewFree) continue;
    screwNo = k;
    playSound("button_touch.mp3");
    lockTouches(kInHand);
    stepNo = 22;
    if (hint) {
      hint->HideHand();
      hint->HideAllArrow2(5);
    }
    // Marks the screw as taken while it is carried. Unlike the other tools it is dragged itself,
    // without an in-hand double, so releaseOffTarget must set it free again after a miss.
    s->setOpacity(kScrewTaken);
    homePos = s->getPosition();
    holdTouch();
    return true;
  }
  return false;
}

// Swaps the filled syringe for the one used on the thigh and lets the bottle sink. homePos is left
// alone: it still holds the place of thumb 1 from the first pick, and both a drop and the end of
// the injection fly there.
void Thigh_View::tapFilledSyringe() {
  setShown(injectionMark, true);
  if (hint) hint->HideHand();
  ArrowHand(4);
  playSound("button_touch.mp3");
  lockTouches(kInHand);
  stepNo = 4;
  setShown(useTool[1], false);
  setShown(syringeOnThigh, true);
  unlightThumb(1);
  toolThumb[1]->setVisible(false);
  setShown(thumbBlank[1], true);
  slideEased({syringeBottleBack, syringeBottleFront, bottleLiquidLow}, dp(kBottleDown));
  holdTouch();
}

void Thigh_View::tapInjection() {
  playSound("bubble_pop.mp3");
  playSound("injection_levels11.mp3");
  lockTouches(kInHand);
  stepNo = 6;
  if (hint) hint->HideAllArrow2(5);
  // The pictures run from 0.5 s to 2.0 s, together with the fading in of the red dot. At 2.2 s the
  // syringe flies home, reaching it at 2.7 s, when the thumb and the praise appear; the swab's
  // stage begins 1 s later.
  run(syringeOnThigh, act::seq({act::delay(0.5f),
                                act::frames({"injection_1_on_thigh.png", "injection_2_on_thigh.png",
                                             "injection_3_on_thigh.png"},
                                            0.5f)}));
  run(redDot, act::seq({act::delay(0.5f), act::fadeIn(1.5f)}));
  releaseTouchesAfter(2.2f);
  run(syringeOnThigh,
      act::seq({act::delay(2.2f),
                act::spawn({act::backInOut(act::moveTo(0.5f, homePos)), act::sound("tool_back_to_place.mp3")}),
                act::hide(), act::delay(1), act::call([this] { ToolCome(2); })}));
  thumbBackAt(2.7f, 1);
  scheduleOnce(&Thigh_View::toolComplete, 2.7f);
}

// Also used to take the swab up again after a drop. The stain keeps its opacity in between, so the
// rubbing goes on from where it stopped.
void Thigh_View::tapDippedSwab() {
  stepNo = 9;
  if (hint) {
    hint->HideHand();
    hint->HideAllArrow2(5);
  }
  playSound("button_touch.mp3");
  // Heard only while the swab rubs the stain.
  toolLoop[2].start("cotton.mp3", true);
  setShown(applyScissor, true);
  unlightThumb(2);
  setShown(useTool[2], false);
  toolThumb[2]->setVisible(false);
  setShown(thumbBlank[2], true);
  if (panel.layer) panel.layer->setPosition(0, 0);
  lockTouches(kInHand);
  run(iodineBottleFront, act::seq({act::delay(0.1f), act::hide(), act::delay(0.1f),
                                   act::moveTo(0.3f, dp(kBottleDown))}));
  run(iodineBottleBack, act::seq({act::delay(0.2f), act::moveTo(0.3f, dp(kBottleDown)), act::hide()}));
  holdTouch();
}

// One tap on the clamps. The two sprites jump to the given places and the wound takes the given
// picture, or keeps its own when the name is null. Closing goes through the same positions as
// opening, in reverse, back to kClampsSet.
void Thigh_View::clampTap(int next, Vec2 clamp2To, Vec2 clamp1To, const char* wound,
                          bool freeTouches) {
  playSound("touch_obj.mp3");
  lockTouches(kInHand);
  const int from = stepNo;
  stepNo = next;
  if (hint) hint->HideAllArrow2(5);
  // The first closing tap hides the plate and all screws before the wound narrows, as their
  // sprites would otherwise stay on the closing skin.
  if (from == 25) {
    setShown(plateInHand, false);
    for (int k = 1; k <= 12; ++k) setShown(screw[k], false);
  }
  placeAt(clamp2, clamp2To);
  placeAt(clamp1, clamp1To);
  if (openWound) {
    if (from == 16) openWound->setVisible(true);
    if (wound) openWound->setTexture(wound);
    if (from == 27) openWound->setVisible(false);
  }
  std::function<void()> then;
  // The last opening tap and the last closing tap lead to a new stage, and ToolCome then frees the
  // touches. That is why those two calls pass false for freeTouches; with true the player could
  // tap before the dish is up.
  if (next == 19) {
    then = [this] { ToolCome(6); };
  } else if (next == 28) {
    then = [this] { ToolCome(9); };
  } else {
    then = [this] { ArrowHand(8); };
  }
  after(this, 0.3f, std::move(then));
  if (freeTouches) releaseTouchesAfter(0.3f);
}

// Drops both clamps on the dish in 0.3 s. At 0.5 s the dish carries them off, at 1.5 s the second
// tool page leaves and the needle's stage begins. The step is already 29 here, so the lock alone
// keeps the needle from being picked early.
void Thigh_View::clampsToDish() {
  playSound("touch_obj.mp3");
  lockTouches(kInHand);
  stepNo = 29;
  if (hint) hint->HideAllArrow2(5);
  if (clamp2) {
    clamp2->setGlobalZOrder(1);
    run(clamp2, act::spawn({act::moveTo(0.3f, dp(208, 133)), act::sound("put.mp3")}));
  }
  if (clamp1) {
    clamp1->setGlobalZOrder(1);
    run(clamp1, act::spawn({act::moveTo(0.3f, dp(350, 125)), act::rotateBy(0.3f, 180), act::sound("put.mp3")}));
  }
  after(this, 0.5f, [this] { praiseStep(); });
  run(this, act::seq({act::delay(0.5f), act::call([this] { ToolOut(4); }), act::delay(1),
                      act::call([this] { ToolOut(5); }), act::delay(0),
                      act::call([this] { ToolCome(10); })}));
}

// ---------------------------------------------------------------- touch move
void Thigh_View::touchMove() {
  auto follow = [this](eng::Node* tool) {
    if (tool) tool->setPosition(touchPos);
  };
  switch (stepNo) {
    case 1:
      follow(useTool[1]);
      if (boxesMeet(useTool[1], syringeBottleBack)) hitBottle();
      break;
    case 4:
      follow(syringeOnThigh);
      if (probeMeets({-173, -100}, injectionMark)) hitInjectionSite();
      break;
    case 7:
      follow(useTool[2]);
      if (boxesMeet(useTool[2], iodineBottleBack)) hitIodineBottle();
      break;
    case 9:
      follow(applyScissor);
      // The rub stops being accepted once the stain passes kStainDone, so completion cannot run
      // twice.
      if (probeMeets({-80, 140}, iodineStain) && iodineStain->getOpacity() <= kStainDone) rubIodine();
      break;
    case 11:
      follow(useTool[3]);
      if (probeMeets({-10, -150}, targetMark)) hitMarkerLine();
      break;
    case 13:
      follow(useTool[4]);
      if (probeMeets({-84, 165}, targetMark)) hitCut();
      break;
    case 15:
      follow(clamp2);
      follow(clamp1);
      // The probe is enlarged for the clamps to make the wound easier to meet. hitClamps and
      // releaseOffTarget both set it back to 1.5, the size it was built with; a new way out of
      // step 15 has to do the same, or later tools would hit too easily.
      if (tipProbe) tipProbe->setScale(2.5f * designScale());
      if (probeMeets({0, 0}, injectionMark)) hitClamps();
      break;
    case 20:
      follow(plateInHand);
      if (probeMeets({0, 0}, plateZone)) hitPlate();
      break;
    case 22: {
      eng::Sprite* held = screwThumb[screwNo];
      follow(held);
      // The first free hole under the screw takes it; a filled one does not.
      for (int k = 1; k <= 12; ++k) {
        if (boxesMeet(held, screwHole[k]) && screwHole[k]->getOpacity() == kScrewFree) {
          hitScrewHole(k);
          break;
        }
      }
      break;
    }
    case 24:
      follow(driver);
      if (tipProbe) tipProbe->setPosition(touchPos + dp(-40, -105));
      // Only the group that is due can start, since g must equal driverGroup. The break is needed:
      // turnGroup raises driverGroup, and without it the next pass could match the following group
      // within the same move.
      for (int g = 0; g < 4; ++g) {
        if (driverGroup == g && boxesMeet(tipProbe, screw[kGroups[g].target])) {
          turnGroup(g + 1);
          break;
        }
      }
      break;
    case 30:
      follow(needle);
      if (boxesMeet(needle, targetMark)) hitNeedle();
      break;
    default:
      break;
  }
}

// In the hand: the steps whose moves carry a tool or piece (touch end puts it
// back while touches are locked for it).
bool Thigh_View::toolInHand() const {
  // These steps must match the cases of touchMove and releaseOffTarget. A step missing here or
  // there would leave its tool hanging in the air after the finger is lifted.
  for (int step : {1, 4, 7, 9, 11, 13, 15, 20, 22, 24, 30}) {
    if (stepNo == step) return true;
  }
  return false;
}

// Fills the syringe. It hops over the bottle in 0.5 s, then its three pictures take 1.5 s while
// the full level fades out over the low one, so everything ends at 2 s when touches are freed.
// Lifting the finger meanwhile does nothing, as step 3 is not a carrying step.
void Thigh_View::hitBottle() {
  playSound("bubble_pop.mp3");
  playSound("injection_levels11.mp3");
  touchLock.set(kInHand);
  stepNo = 3;
  if (hint) hint->HideAllArrow2(5);
  run(useTool[1], act::jumpTo(0.5f, dp(100, 300), 50));
  setShown(bottleLiquidLow, true);
  run(bottleLiquid, act::seq({act::delay(0.5f), act::fadeOut(1.5f)}));
  run(useTool[1], act::seq({act::delay(0.5f), act::frames({"Thigh_Usetool_1.png", "injection_2_thigh_new.png",
                                                             "injection_3_thigh_new.png"},
                                                            0.5f)}));
  after(this, 2, [this] { dragHint(useTool[1], {100, 0}, injectionMark, {75, 0}); });
  releaseTouchesAfter(2);
  setShown(injectionMark, true);
}

void Thigh_View::hitInjectionSite() {
  setShown(injectionMark, false);
  if (hint) hint->HideAllArrow2(5);
  playSound("bubble_pop.mp3");
  placeAt(useTool[1], kSyringeAside);
  // The landing place sets the needle on the mark: the tip tested in touchMove lies at (-173,
  // -100), which gives (622 - 173, 528 - 100) = (449, 428), next to the mark at (448, 433).
  run(syringeOnThigh, act::jumpTo(0.5f, dp(622, 528), 10));
  stepNo = 5;
  releaseTouchesAfter(0.5f);
  after(this, 0.3f, [this] { ArrowHand(5); });
}

void Thigh_View::hitIodineBottle() {
  if (hint) hint->HideAllArrow2(5);
  playSound("bubble_pop.mp3");
  playSound("splash_on_water.mp3");
  placeAt(useTool[1], kSyringeAside);
  placeAt(useTool[2], kSwabOverBottle);
  // One dip goes down and up in 0.6 s and is done twice, reaching the bottom at 0.3 s and 0.9 s.
  // The splash is shown at exactly these times, and at 1.2 s the swab gets its wet picture.
  auto* dip = act::seq({act::moveTo(0.3f, dp(100, 200)), act::moveTo(0.3f, dp(kSwabOverBottle))});
  run(useTool[2], eng::Repeat::create(static_cast<eng::ActionInterval*>(dip), 2));
  run(splashParticle, act::seq({act::delay(0.3f), act::show(), act::delay(0.2f), act::hide(), act::delay(0.4f),
                                act::show(), act::delay(0.2f), act::hide()}));
  stepNo = 8;
  after(this, 1.2f, [this] {
    if (useTool[2]) useTool[2]->setTexture("deep_siccer_2_thigh.png");
    dragHint(useTool[2], {100, 0}, iodineStain, {0, 0});
  });
  releaseTouchesAfter(1.3f);
}

void Thigh_View::rubIodine() {
  // Each contact adds one level to the stain and takes one from the red dot. From 0 the stain
  // needs 245 contacts to get above 244; the dot, starting at 255, is then at 10 and is cleared
  // below together with the stain.
  rubContact(2, iodineStain, 1, true);
  if (redDot) redDot->setOpacity(std::max(0, int(redDot->getOpacity()) - 1));
  if (iodineStain->getOpacity() <= kStainDone) return;
  stepNo = 10;
  completeRub(2);
  praiseStep(iodineStain->getPosition());
  if (redDot) redDot->setOpacity(0);
  iodineStain->setOpacity(0);
  run(applyScissor,
      act::seq({act::spawn({act::backInOut(act::moveTo(0.5f, homePos)), act::sound("tool_back_to_place.mp3")}),
                act::hide(), act::call([this] { ToolCome(3); })}));
  run(panel.layer, act::seq({act::delay(0.2f), act::moveTo(0.5f, dp(0, -500))}));
  thumbBackAt(0.5f, 2);
}

void Thigh_View::hitMarkerLine() {
  stepNo = 12;
  toolThumb[3]->setOpacity(ThumbRest);
  playSound("bubble_pop.mp3");
  // The pen starts with its tip on the target it has just met: (129, 630) plus the tip offset
  // (-10, -150) is (119, 480), against targetMark at (122, 480). Changing the tool picture means
  // changing offset and path together.
  strokeAlong(3, markLine, dp({129, 630}), dp(844, 374), 0.2f);
  after(this, 3.1f, [this] { praiseStep(); });
  thumbBackAt(3.7f, 3);
  run(this, act::seq({act::delay(4), act::call([this] { ToolOut(1); }), act::delay(0),
                      act::call([this] { ToolCome(4); })}));
}

void Thigh_View::hitCut() {
  stepNo = 14;
  toolThumb[4]->setOpacity(ThumbRest);
  playSound("bubble_pop.mp3");
  // Follows the same line as the marker, with other numbers because the blade's tip lies
  // elsewhere: (204, 310) plus (-84, 165) is (120, 475), again beside targetMark.
  strokeAlong(4, cutLine, dp({204, 310}), dp(915, 54), 0.2f, "Pen.mp3", 3.1f);
  after(this, 3.1f, [this] { praiseStep(); });
  thumbBackAt(3.7f, 4);
  after(this, 4.5f, [this] { ToolCome(5); });
}

// Both clamps snap to one common position, from which the three taps draw them apart. The step is
// 16 at once, but taps are accepted only after 1 s, when the arrow is shown.
void Thigh_View::hitClamps() {
  if (tipProbe) tipProbe->setScale(1.5f * designScale());
  stepNo = 16;
  toolThumb[5]->setOpacity(ThumbRest);
  playSound("put.mp3");
  run(clamp2, act::moveTo(0.1f, dp(kClampsSet)));
  run(clamp1, act::moveTo(0.1f, dp(kClampsSet)));
  after(this, 0.1f, [this] { praiseStep(); });
  thumbBackAt(1, 5);
  after(this, 1, [this] { ArrowHand(8); });
  releaseTouchesAfter(1);
}

// The step moves on to the screws at once, yet the lock holds until ToolCome(7) has brought them
// up, 1.5 s + 1.1 s after the hit.
void Thigh_View::hitPlate() {
  stepNo = 21;
  playSound("put.mp3");
  run(plateInHand, act::moveTo(0.1f, dp(439, 354)));
  after(this, 0.1f, [this] { praiseStep(); });
  run(this, act::seq({act::delay(0.5f), act::call([this] { ToolOut(2); }), act::delay(1),
                      act::call([this] { ToolCome(7); })}));
}

// Hides the dragged screw, parks it away from the dish and shows the fixed one in hole k. Any dish
// screw fits any free hole, so screwNo and k are independent.
void Thigh_View::hitScrewHole(int k) {
  ++screwCount;
  screwHole[k]->setOpacity(kScrewTaken);
  // Step 23 ends the carrying, so further moves do nothing. For the first eleven screws the step
  // goes back to 21 after 0.1 s; after the twelfth it stays at 23, which is the step the
  // screwdriver waits for.
  stepNo = 23;
  playSound("P043_screw_putdown.mp3");
  eng::Sprite* held = screwThumb[screwNo];
  held->setVisible(false);
  placeAt(held, kPark);
  setShown(screw[k], true);
  if (screwCount <= 11) {
    after(this, 0.1f, [this] {
      if (hint) hint->Appriciation();
      touchLock.set(kFree);
      stepNo = 21;
    });
    return;
  }
  run(this, act::seq({act::delay(0.1f), act::call([this] {
                        praiseStep();
                        playSound("tool_back.mp3");
                        if (plate) run(plate, act::moveTo(0.5f, plate->getPosition() - dp(kRise)));
                      }),
                      act::delay(1), act::call([this] { ToolCome(8); })}));
}

// Turns one group by itself after the driver has touched its first screw; group counts from 1, so
// its data is at group - 1. The driver and the screws run separate sequences that stay together
// only through the times in kGroups.
void Thigh_View::turnGroup(int group) {
  const ScrewGroup& g = kGroups[group - 1];
  driverGroup = group;
  stepNo = 25;
  toolLoop[6].start("P043_screw_rotate.mp3", false);
  placeAt(driver, g.driverAt);
  std::vector<eng::FiniteTimeAction*> turns = {screwWiggle()};
  for (Vec2 to : g.moves) {
    turns.push_back(act::moveTo(0.1f, dp(to)));
    turns.push_back(screwWiggle());
  }
  turns.push_back(act::delay(0.1f));
  run(driver, eng::Sequence::create(turns));
  for (size_t i = 0; i < g.turns.size(); ++i) {
    eng::Sprite* s = screw[g.turns[i].screw];
    const bool last = i + 1 == g.turns.size();
    // Each screw waits for its turn, wiggles with the driver and then gets its tightened picture.
    // The last one also stops the turning sound.
    run(s, act::seq({act::delay(g.turns[i].delay), screwWiggle(), act::call([this, s, last] {
                       s->setTexture("screw_use_2_thigh.png");
                       if (last) toolLoop[6].stop();
                     })}));
  }
  run(driver, act::seq({act::delay(g.returnAt),
                        act::spawn({act::backInOut(act::moveTo(0.5f, homePos)), act::sound("tool_back_to_place.mp3")}),
                        act::hide()}));
  thumbBackAt(g.endAt, 6);
  if (group < 4) {
    const int nextTarget = kGroups[group].target;
    // kGroups[group] is already the following entry, because group counts from 1. The driver goes
    // home between groups and must be picked again, so thumb 6 is lit and the hint points to the
    // next target.
    run(this, act::seq({act::delay(g.endAt), act::call([this] { glowTo(6); }), act::call([this, nextTarget] {
                          pulseWithGlow(6);
                          dragHint(toolThumb[6], {100, -50}, screw[nextTarget], {75, 0});
                        })}));
    after(this, g.endAt, [this] {
      if (hint) hint->Appriciation();
      touchLock.set(kFree);
      stepNo = 23;
    });
    return;
  }
  // After the fourth group the step remains 25, the one at which the first closing tap on the
  // clamps is accepted.
  run(this, act::seq({act::delay(3.3f), act::call([this] { praiseStep(); }), act::delay(1),
                      act::call([this] { ArrowHand(8); })}));
  releaseTouchesAfter(4.4f);
}

void Thigh_View::hitNeedle() {
  levelWon();
  stepNo = 31;
  toolThumb[7]->setOpacity(ThumbRest);
  playSound("button_touch.mp3");
  toolLoop[7].start("taka_levena.mp3", false);
  for (eng::Node* n : {static_cast<eng::Node*>(markLine), static_cast<eng::Node*>(cutLine),
                       static_cast<eng::Node*>(openWound)}) {
    run(n, act::seq({act::delay(0.5f), act::hide()}));
  }
  run(stitching, act::seq({act::delay(0.5f), act::show()}));
  touchLock.set(kInHand);
  stepNo = 32;
  if (hint) {
    hint->HideHand();
    hint->HideAllArrow2(5);
  }
  // The needle sews without the finger: the path starts here and stepNo is past the carrying
  // steps, so neither a move nor a lift disturbs it.
  placeAt(needle, {15, 495});
  std::vector<eng::FiniteTimeAction*> path = {act::moveTo(0.1f, dp(15, 495))};
  for (const StitchMove& m : kStitchPath) {
    std::vector<eng::FiniteTimeAction*> together = {act::rotateTo(m.seconds, m.angle),
                                                    act::moveTo(m.seconds, dp(m.to))};
    // Stitches appear as the step begins, two at a time, 1-2, 3-4 and so on, with 33 alone at the
    // end. Steps with first at 0 only draw the needle back down to the cut.
    if (m.first > 0) {
      together.push_back(act::call([this, m] {
        for (int k = m.first; k <= m.last; ++k) setShown(stitch[k], true);
      }));
    }
    path.push_back(eng::Spawn::create(together));
  }
  run(needle, eng::Sequence::create(path));
  // A second sequence on the same needle, which must not begin moving before the first is over.
  // The path ends at 0.1 + 11.6 = 11.7 s, the sound stops at 11.9 s, and after the turn and the
  // flight the needle is hidden at 12.6 s, when its thumb returns.
  run(needle, act::seq({act::delay(11.9f), act::call([this] { toolLoop[7].stop(); }), act::delay(0.1f),
                        act::rotateTo(0.1f, 0), act::moveTo(0.5f, homePos), act::hide()}));
  after(this, 12.7f, [this] { praiseStep(); });
  thumbBackAt(12.6f, 7);
  run(this, act::seq({act::delay(13.4f), act::call([this] {
                        playSound("tool_back.mp3");
                        if (toolThumb[7]) {
                          run(toolThumb[7], act::moveTo(0.5f, toolThumb[7]->getPosition() + dp(500, 0)));
                        }
                      }),
                      act::delay(0.5f),
                      // The next button and the reward together: a player who
                      // leaves at once still finds the whole reward stored.
                      act::call([this] { showNextAndPay(); })}));
  scheduleOnce(&Thigh_View::viewComplete, 14);
}

// ---------------------------------------------------------------- touch end
void Thigh_View::touchEnd() {
  // Anything but a lock held for a tool means there is nothing to put back.
  if (touchLock.value() != kInHand) return;
  releaseOffTarget();
}

// Undoes a missed carry: hides the hint, flies the piece to homePos, sets stepNo back so that it
// can be picked again and renews the hint. Steps that a hit has already moved on have no case here
// and return without touching the lock, leaving its release to the running animation.
void Thigh_View::releaseOffTarget() {
  auto flyHome = [this](eng::Node* item, bool sound = true, bool hide = true) {
    flyBack(item, homePos, 0.5f, sound ? "tool_back_to_place.mp3" : "", hide);
  };
  auto hideHint = [this](bool hand) {
    if (!hint) return;
    if (hand) {
      hint->HideHand();
    } else {
      hint->HideAllArrow2(5);
    }
  };
  switch (stepNo) {
    case 1:
      hideHint(false);
      flyHome(useTool[1]);
      stepNo = 0;
      thumbBackLit(1, [this] { ArrowHand(1); });
      syringeBottleDown();
      break;
    case 4:
      hideHint(false);
      flyHome(syringeOnThigh);
      // Goes back to the filled syringe and not to the start, so the player need not fill it
      // again. The dipped swab is treated alike and returns to step 8.
      stepNo = 3;
      thumbBackLit(1, [this] { ArrowHand(1); });
      after(this, 0.5f, [this] {
        placeAt(syringeOnThigh, kPark);
        if (useTool[1]) useTool[1]->setTexture("Thigh_Usetool_1.png");
      });
      syringeBottleDown();
      break;
    case 7:
      hideHint(false);
      flyHome(useTool[2]);
      stepNo = 6;
      thumbBackLit(2, [this] { ArrowHand(6); });
      iodineBottleDown();
      break;
    case 9:
      hideHint(false);
      toolLoop[2].stop();
      flyHome(applyScissor);
      stepNo = 8;
      thumbBackLit(2, [this] { ArrowHand(6); });
      after(this, 0.5f, [this] { placeAt(applyScissor, kPark); });
      iodineBottleDown();
      break;
    case 11:
      hideHint(true);
      flyHome(useTool[3]);
      stepNo = 10;
      thumbBackLit(3, [this] { dragHint(toolThumb[3], {100, -50}, targetMark, {75, 0}); });
      break;
    case 13:
      hideHint(true);
      flyHome(useTool[4]);
      stepNo = 12;
      thumbBackLit(4, [this] { dragHint(toolThumb[4], {100, 0}, targetMark, {75, 0}); });
      break;
    case 15:
      hideHint(true);
      flyHome(clamp2);
      // Silent, because the first clamp already plays the return sound for the pair.
      flyHome(clamp1, false);
      stepNo = 14;
      if (tipProbe) tipProbe->setScale(1.5f * designScale());
      thumbBackLit(5, [this] { dragHint(toolThumb[5], {100, 0}, injectionMark, {100, 0}); });
      break;
    case 20:
      hideHint(true);
      flyHome(plateInHand);
      stepNo = 19;
      after(this, 0.5f, [this] { dragHint(plateTray, {50, 0}, openWound, {100, 0}); });
      run(plateTray, act::seq({act::delay(0.5f), act::show()}));
      break;
    case 22:
      hideHint(true);
      // Stays visible after landing, since this sprite is itself the screw lying on the dish.
      flyHome(screwThumb[screwNo], true, false);
      stepNo = 21;
      after(this, 0.5f, [this] { dragHint(plateTray, {50, 0}, openWound, {100, 0}); });
      screwThumb[screwNo]->setOpacity(kScrewFree);
      break;
    case 24: {
      hideHint(true);
      flyHome(driver);
      stepNo = 23;
      // driverGroup is the index of the next group due; the limit of 3 keeps it inside the four
      // entries of kGroups.
      const int target = kGroups[std::min(driverGroup, 3)].target;
      thumbBackLit(6, [this, target] { dragHint(toolThumb[6], {100, -50}, screw[target], {75, 0}); });
      break;
    }
    case 30:
      hideHint(true);
      flyHome(needle);
      stepNo = 29;
      thumbBackLit(7, [this] { dragHint(toolThumb[7], {100, 0}, targetMark, {75, 0}); });
      break;
    default:
      return;
  }
  // A little longer than the flight of 0.5 s, so the piece is home and its thumb or tray picture
  // is back before it can be picked again.
  releaseTouchesAfter(0.6f);
}
