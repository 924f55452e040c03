/*
 * Runs a shoulder operation played with nine tools, from the injection to the closing of the cut,
 * as a chain of small state changes. touchStart picks a tool or answers a tap, touchMove carries
 * what is in hand and fires a step when its box meets the target, and touchEnd sends an unfinished
 * tool home. Progress is shared through stepNo, the touch lock, and node opacities that thumbIs
 * reads as state codes. A step that fires leaves the state that triggered it, so the next move
 * cannot fire it again, then starts timed animations and later lights the next tool or frees
 * touches. The delays are tuned to one another, so changing one means checking the others in the
 * same step.
 */
#include "surgeries/SoulderView.h"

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

// The tray, in thumb order: page 1 = 1-3, page 2 = 4-6, page 3 = 7-9.
constexpr ComeTool kTools[] = {
    {"syringe: filled at the bottle, then injected", 750},
    {"cotton swab: dipped in the antiseptic, then rubbed over the skin", 0},
    {"marker: draws the line of the cut", 0},
    {"scalpel: cuts along the drawn line", 0},
    {"clamps: set on the cut, opened by three taps and closed by three more", 0},
    {"tweezer: the cracked bone out onto the tray, the new bone in", 0},
    {"tray of two plates and four screws, then the screwdriver", 0},
    {"needle: sews the cut by itself", 0},
    {"closing tool: laid on the cut", 750},
};
constexpr ComeRail kRail{1435, 935};

// Props wait this far below their working place until a step lifts them.
constexpr float kLowered = 500;
// The rub: each counted move adds this much to the ring; the stain's opacity
// counts the moves and ends the rub at kRubbedIn.
constexpr int kRubLast = 244;
constexpr int kRubbedIn = 245;
// The swab's tip, from the finger.
constexpr Vec2 kSwabTip{10, -140};
// The tweezer: its back half and its tip, from the finger.
constexpr Vec2 kTweezerBack{-145, -92};
constexpr Vec2 kTweezerTip{125, 60};
// Where a carried bone is put, 20 units right of the probe at kTweezerTip. The snap poses agree
// with it: kTweezerOverTray (420, 31) plus (145, 60) is (565, 91), close to the new bone's place
// at (567, 94), and kTweezerInWound gives (437, 462), close to the bone's place in the wound at
// (443, 458). Move one of these and the bone jumps when the tweezer snaps.
constexpr Vec2 kTweezerHolds{145, 60};
// Where the tweezer snaps on a grip in the wound and over the tray.
constexpr Vec2 kTweezerInWound{292, 402};
constexpr Vec2 kTweezerOverTray{420, 31};
// The screwdriver's tip, from the finger.
constexpr Vec2 kDriverTip{-70, -60};
// The bowl's back half at this opacity: the swab has been taken up from it.
constexpr int kBowlUsed = 254;
// Plates and tray plates: to lay, laid. Hole marks: free, a screw set in, driven.
constexpr int kToLay = 255;
// These opacities are state codes. 253 looks the same as 255 on screen, but thumbIs tells them
// apart, so fading one of these nodes would lose its state.
constexpr int kLaid = 253;
constexpr int kHoleFree = 255;
constexpr int kHoleSet = 250;
constexpr int kHoleDriven = 245;
constexpr int kScrewLoose = 255;
constexpr int kScrewDriven = 253;
// stepNo values no test reads, held while a step's delay runs.
constexpr int kBoneGripping = 12;
// Like kBoneGripping, this must stay a value that touchMove, touchEnd and tapTests do not handle;
// that is what makes input harmless while the delay runs.
constexpr int kPlateSettling = 16;
constexpr int kDriving = 21;

// The tables up to kDrivePose have an empty entry 0, so that plates, screws and holes can be
// indexed from 1 like the node arrays.
constexpr Vec2 kPlateSlot[3] = {{}, {397, 471}, {492, 477}};
constexpr Vec2 kTrayPlate[3] = {{}, {448, 45}, {506, 102}};
constexpr Vec2 kTrayScrew[5] = {{}, {594, 105}, {675, 108}, {648, 50}, {721, 48}};
constexpr Vec2 kHole[5] = {{}, {384, 506}, {410, 474}, {475, 484}, {508, 513}};
// Finger positions for the screwdriver at each hole. With kDriverTip added, the tip stands about
// 20 units above the hole: for hole 1, (453 - 70, 588 - 60) is (383, 528) over a hole at (384,
// 506).
constexpr Vec2 kDrivePose[5] = {{}, {453, 588}, {481, 555}, {542, 567}, {576, 592}};
// Indexed from 0, so stitch[i] uses entry i - 1. The needle's down position lies about 66 units
// left of and 45 above the stitch it makes, as in (597, 643) for (663, 597); the two tables must
// be moved together.
constexpr Vec2 kStitches[20] = {{663, 597}, {643, 586}, {624, 577}, {604, 567}, {583, 558},
                                {561, 547}, {539, 536}, {512, 523}, {489, 512}, {467, 502},
                                {446, 494}, {423, 483}, {401, 472}, {380, 463}, {356, 451},
                                {333, 440}, {311, 427}, {287, 418}, {266, 410}, {244, 402}};
// The needle's hops: down to P (one more stitch shows), up to Q.
constexpr Vec2 kNeedleDown[20] = {{597, 643}, {578, 636}, {558, 622}, {538, 615}, {516, 603},
                                  {493, 592}, {475, 583}, {447, 571}, {420, 556}, {400, 547},
                                  {379, 541}, {358, 529}, {338, 522}, {310, 506}, {292, 496},
                                  {266, 487}, {246, 472}, {219, 463}, {200, 452}, {178, 446}};
// One entry fewer than kNeedleDown: after the twentieth stitch the needle flies home instead of
// rising for another.
constexpr Vec2 kNeedleUp[19] = {{567, 658}, {548, 648}, {524, 637}, {507, 630}, {484, 619},
                                {462, 608}, {436, 595}, {411, 584}, {389, 573}, {367, 565},
                                {345, 556}, {325, 543}, {301, 534}, {274, 523}, {255, 513},
                                {234, 500}, {209, 489}, {189, 483}, {168, 475}};

// Tap arrows: small arrow `index` bounces at the point after the delay.
struct TapArrow {
  int n;
  Vec2 at;
  float delay;
};
// Looked up by ArrowHand; a number without an entry draws nothing. Number 5 is absent because its
// arrows depend on which plates are still on the tray.
constexpr TapArrow kArrows[] = {
    {1, {935, 444}, 1}, {2, {285, 231}, 0}, {4, {275, 546}, 1}, {7, {659, 178}, 1},
    {8, {296, 206}, 1}, {9, {931, 535}, 1}, {10, {705, 577}, 1},
};

Vec2 dp(float x, float y) { return designPoint(x, y); }
Vec2 dp(Vec2 p) { return designPoint(p.x, p.y); }
// The start position of a prop, under its working place. Rollbacks use it too, so a prop sent back
// is exactly where buildScene left it.
Vec2 lowered(Vec2 p) { return dp(p) - Vec2(0, kLowered); }

// setScale replaces the node's whole scale, so the design scale has to be multiplied in again or
// the node would lose its fit to the screen.
void setScaleXY(eng::Node* node, float sx, float sy) {
  if (node) node->setScale(sx * designScale(), sy * designScale());
}
// The animated twin of setScaleXY; it takes the same plain factors, so a pose set by one can be
// reached by the other.
eng::FiniteTimeAction* scaleXY(float seconds, float sx, float sy) {
  return eng::ScaleTo::create(seconds, sx * designScale(), sy * designScale());
}
// A move to `to` over `seconds`, then hidden.
eng::FiniteTimeAction* moveAndHide(float seconds, Vec2 to) {
  return act::seq({act::moveTo(seconds, to), act::hide()});
}
void show(eng::Node* node, bool visible = true) {
  if (node) node->setVisible(visible);
}
void place(eng::Node* node, Vec2 at) {
  if (node) node->setPosition(at);
}
// Gives (0, 0) for a null node, so a hint or a flight that depends on a missing sprite goes to the
// origin instead of crashing.
Vec2 posOf(const eng::Node* node) { return node ? node->getPosition() : Vec2(); }

}  // namespace

// ---------------------------------------------------------------- creation
eng::Scene* SoulderView::createScene() { return sceneOf<SoulderView>(); }

SoulderView::~SoulderView() = default;

bool SoulderView::init() {
  // A failed openScene ends init before ToolCome, which works on the thumbs and props that
  // buildScene creates.
  const bool opened = openScene(&Hand_Soulder_View, coin_Soulder_View,
                                [this](NodeBuilder& build) { buildScene(build); },
                                [this] { nameNodes(); });
  if (!opened) return false;
  ToolCome(1);
  return true;
}

// Creates every prop the steps use later, hidden, transparent or lowered, so that steps only move
// and reveal nodes. The back half of the bowl is built before the tools and the front half after
// them, which lets a dipped swab show between the two.
void SoulderView::buildScene(NodeBuilder& build) {
  background = build.sprite("soulder_bg.png", {512, 384});
  buildGlow(build, "neckbutton_glow.png");
  iodineLayer = build.sprite("soulder_liquid_skin.png", {435, 490});
  // The rub counts in this opacity, so it has to start at 0.
  if (iodineLayer) iodineLayer->setOpacity(0);
  iodineBowlBack = build.sprite("BackSpine_iodin_back.png", {299, 96});
  place(iodineBowlBack, lowered({299, 96}));
  woundOpen4 = build.sprite("soulder_open4.png", {463, 505});
  // The closed wound: squeezed to a tenth of its height and turned by -22 degrees. openingTap
  // widens it from this pose and closingTap's last tap brings the wound back to the same angle,
  // scale and position.
  setScaleXY(woundOpen4, 1, 0.1f);
  if (woundOpen4) woundOpen4->setRotation(-22);
  show(woundOpen4, false);
  woundOpen5 = build.sprite("soulder_open5.png", {428, 477});
  // Built where the third opening tap leaves woundOpen4, at (428, 477), so swapping the two
  // pictures makes no jump.
  show(woundOpen5, false);
  crackBone = build.sprite("soulder_use_crack-bone.png", {443, 458});
  show(crackBone, false);
  newBone = build.sprite("soulder_new-bone.png", {567, 94}, 1.f, 2);
  place(newBone, lowered({567, 94}));
  tweezerBack = build.sprite("soulder_tweezer_back.png", {299, 96});
  place(tweezerBack, lowered({299, 96}));
  if (tweezerBack) tweezerBack->setAnchorPoint({0, 0});
  redDot = build.sprite("red_dotvek.png", {489, 502});
  if (redDot) redDot->setOpacity(0);
  buildThumbs(build, kTools, "Soulder_thumb_%d.png", kRail, ThumbRest);
  buildUseTools(build, "Soulder_UseTool_%d.png", 0, false);
  injectionBottle = build.sprite("BackSpine_InjectionBottol_1.png", {274, 100});
  place(injectionBottle, lowered({274, 100}));
  injectionSite = build.sprite("BackSpine_injection_1_.png", {611, 354});
  show(injectionSite, false);
  iodineBowlFront = build.sprite("BackSpine_iodin_front.png", {299, 96});
  place(iodineBowlFront, lowered({299, 96}));
  markerLine = build.bar("soulder_marker_skin.png", {438, 496}, {0, 1}, {0, 1}, 0, 0);
  cutLine = build.bar("soulder_open1.png", {439, 470}, {0, 1}, {0, 1}, 0, 0);
  clamp1 = build.sprite("soulder_clamp-1.png", {692, 565});
  clamp2 = build.sprite("soulder_clamp-2.png", {625, 603});
  clamp3 = build.sprite("soulder_clamp-2.png", {645, 547});
  for (eng::Sprite* clamp : {clamp1, clamp2, clamp3}) {
    if (!clamp) continue;
    clamp->setRotation(250);
    clamp->setVisible(false);
  }
  if (clamp3) clamp3->setFlippedX(true);
  tray = build.sprite("soulder_tray.png", {581, 93});
  place(tray, lowered({581, 93}));
  for (int j = 1; j <= 2; ++j) {
    trayPlate[j] = build.sprite(numbered("soulder_P_plate-%d.png", j), kTrayPlate[j]);
    place(trayPlate[j], lowered(kTrayPlate[j]));
  }
  for (int k = 1; k <= 4; ++k) {
    trayScrew[k] = build.sprite("soulder_P_screw.png", kTrayScrew[k]);
    place(trayScrew[k], lowered(kTrayScrew[k]));
  }
  for (int j = 1; j <= 2; ++j) {
    plate[j] = build.sprite(numbered("soulder_plate-%d.png", j), kPlateSlot[j]);
    show(plate[j], false);
  }
  for (int k = 1; k <= 4; ++k) {
    // The position does not matter here: takeScrew puts the screw on the tray screw it replaces
    // before showing it.
    dragScrew[k] = build.sprite("soulder_screw.png", {0, 0});
    show(dragScrew[k], false);
  }
  for (int k = 1; k <= 4; ++k) {
    // The hole marks stay hidden. They serve as touch boxes for the screws and the driver's tip,
    // and their opacity tells whether a hole is free, set or driven.
    holeMark[k] = build.sprite("CloseNormal.png", kHole[k]);
    setScaleXY(holeMark[k], 1, 0.7f);
    show(holeMark[k], false);
  }
  for (int k = 1; k <= 4; ++k) {
    // One screw per hole, already in place and hidden. setScrew swaps these in for the dragged
    // screws once all four holes are taken.
    fixedScrew[k] = build.sprite("soulder_screw.png", kHole[k], 1.f, 5);
    show(fixedScrew[k], false);
  }
  for (int i = 1; i <= 20; ++i) {
    stitch[i] = build.sprite("soulder_Stitches1.png", kStitches[i - 1]);
    show(stitch[i], false);
  }
  buildRubPanel(build, {0, -500}, {269, 88.5f}, {260.5f, 88.5f}, {296, 87.5f});
  buildProbe(build, {523, 563}, 1.f);
  buildLocks(build);
}

void SoulderView::nameNodes() {
  const std::pair<eng::Node*, const char*> names[] = {
      {iodineLayer, "iodineLayer"},   {iodineBowlBack, "iodineBowlBack"},
      {iodineBowlFront, "iodineBowlFront"}, {woundOpen4, "woundOpen4"},
      {woundOpen5, "woundOpen5"},     {crackBone, "crackBone"},
      {newBone, "newBone"},           {tweezerBack, "tweezerBack"},
      {redDot, "redDot"},             {injectionBottle, "injectionBottle"},
      {injectionSite, "injectionSite"}, {markerLine, "markerLine"},
      {cutLine, "cutLine"},           {clamp1, "clamp1"},
      {clamp2, "clamp2"},             {clamp3, "clamp3"},
      {tray, "tray"},                 {panel.layer, "progressPanel"},
  };
  giveNames(names);
  // Starts at 1 because element 0 of these arrays is unused. A node that could not be made is
  // skipped, and the others keep the number of their index.
  auto nameAll = [](auto& nodes, const std::string& base) {
    for (size_t i = 1; i < nodes.size(); ++i) {
      if (nodes[i]) nodes[i]->setName(base + std::to_string(i));
    }
  };
  nameAll(trayPlate, "trayPlate");
  nameAll(trayScrew, "trayScrew");
  nameAll(plate, "plate");
  nameAll(dragScrew, "dragScrew");
  nameAll(holeMark, "holeMark");
  nameAll(fixedScrew, "fixedScrew");
  nameAll(stitch, "stitch");
}

bool SoulderView::waitsForAnyFinger() const {
  // The tweezer gripping or carrying a bone, and the screwdriver left at a hole,
  // stay where the finger left them until a finger carries them on.
  if (stepNo == 9 && (thumbIs(toolThumb[6], ThumbStage2) || thumbIs(toolThumb[6], ThumbStage3))) {
    return true;
  }
  // A finger lifted during kDriving is not rolled back. Two seconds later stepNo is 20 again with
  // the lock still at kInHand, and this last test covers the driver waiting at the hole.
  return stepNo == kBoneGripping || stepNo == 13 || stepNo == kDriving ||
         (stepNo == 20 && touchLock.value() == kInHand);
}

// ---------------------------------------------------------------- hints
void SoulderView::ArrowHand(int n) {
  if (!hint) return;
  if (n == 5) {
    // Points at plates that are still to be laid: both at first, the other one after a plate is
    // laid, none after the second.
    if (thumbIs(trayPlate[1], kToLay)) hint->Arrow2Indi(dp(428, 112), 1, 1, -1, 2);
    if (thumbIs(trayPlate[2], kToLay)) hint->Arrow2Indi(dp(507, 170), 1, 1, -1, 1);
    return;
  }
  for (const TapArrow& arrow : kArrows) {
    if (arrow.n == n) hint->Arrow2Indi(dp(arrow.at), arrow.delay, 1, -1, 1);
  }
}

// 1 rings the injection site, 2 the free holes, 3 the screws not yet driven. It reads the state at
// the moment of the call, so marks must be updated before it is called.
void SoulderView::RoundIndi(int n) {
  if (!hint) return;
  if (n == 1) {
    hint->Round1Indi1(dp(492, 506), 0.1f, 1, -1, 1, 1);
    return;
  }
  for (int k = 1; k <= 4; ++k) {
    const eng::Node* state = n == 2 ? holeMark[k] : fixedScrew[k];
    const int free = n == 2 ? kHoleFree : kScrewLoose;
    if ((n == 2 || n == 3) && thumbIs(state, free)) {
      // The ring index is the hole's number, and the position comes from the hole mark in both
      // cases, because the fixed screw sits on it.
      hint->Round1Indi1(posOf(holeMark[k]), 0.1f, 1, -1, k, k);
    }
  }
}

// The offset is in design units and is converted here, while the target has to be a scene position
// already.
void SoulderView::hintHand(int n, Vec2 offset, Vec2 to) {
  if (hint) hint->OneWayMove(posOf(toolThumb[n]) + dp(offset), to, 0, 0.5f, 1, -1);
}

// The drag hint each tool shows when it is lit and when it is put back.
void SoulderView::hintHandOf(int n) {
  // Tools 1, 2 and 7 have no entry: they are guided by bouncing arrows, so calling this for them
  // does nothing. Targets may be hidden nodes, since only their position is used.
  switch (n) {
    case 3: hintHand(3, {100, -50}, posOf(markerLine)); break;
    case 4: hintHand(4, {100, 0}, posOf(markerLine) + dp(100, 0)); break;
    case 5: hintHand(5, {100, 0}, posOf(markerLine) + dp(100, 0)); break;
    case 6: hintHand(6, {100, 0}, posOf(crackBone) + dp(100, 0)); break;
    case 8: hintHand(8, {100, 0}, posOf(stitch[1]) + dp(100, 0)); break;
    case 9: hintHand(9, {100, 0}, posOf(cutLine)); break;
    default: break;
  }
}

void SoulderView::relight(int n) {
  // Half a second is the time the returning tool needs to reach its thumb. The rollbacks that call
  // this free touches at 0.6 s, after the thumb has been restored.
  run(this, act::seq({act::delay(0.5f), act::call([this, n] { glowTo(n); }), act::call([this, n] {
                        pulseWithGlow(n);
                        restoreThumb(n);
                      })}));
}

// A particle that cannot be made is left out; the step goes on without it.
void SoulderView::cleanBurst(Vec2 at) {
  if (auto* burst = eng::ParticleSystem::create("clean.plist")) {
    burst->setPosition(at);
    burst->setScale(designScale());
    burst->setDuration(0.5f);
    addChild(burst, 10);
  }
}

void SoulderView::okBurst(Vec2 at) {
  if (auto* burst = eng::ParticleSystem::create("okicon.plist")) {
    burst->setPosition(at);
    burst->setScale(designScale());
    burst->setDuration(0.5f);
    addChild(burst, 10);
  }
  // The sound and the praise belong to this burst and come even when the particle could not be
  // made, so callers must not add their own; cleanBurst leaves both to its caller.
  playSound("tool_particle.mp3");
  if (hint) hint->Appriciation();
}

// ---------------------------------------------------------------- tray stages
void SoulderView::ToolCome(int n) {
  switch (n) {
    case 1:
      pageIn({{1, 0}, {2, 0.3f}, {3, 0.6f}});
      lightThumb(1.7f, 1, [this] { ArrowHand(1); });
      releaseTouchesAfter(1.7f);
      break;
    case 4:
      pageIn({{4, 0.9f}, {5, 1.2f}, {6, 1.5f}});
      lightThumb(2, 4, [this] { hintHandOf(4); });
      releaseTouchesAfter(1.7f);
      break;
    case 7:
      pageIn({{7, 1.8f}, {8, 2.1f}, {9, 2.4f}});
      lightThumb(3, 7);
      releaseTouchesAfter(1.7f);
      break;
    case 2:
    case 3:
    case 5:
    case 6:
    case 8:
    case 9:
      if (n >= 8) show(toolThumb[n]);
      lightThumb(0, n, [this, n] { hintHandOf(n); });
      releaseTouchesAfter(0.5f);
      break;
    default:
      break;
  }
}

void SoulderView::ToolOut(int n) {
  if (n < 1 || n > 3) return;
  // The first thumb of the page: page 2 gives 3 * 2 - 2 = 4, so thumbs 4, 5 and 6 leave.
  const int first = 3 * n - 2;
  pageOut({{first, 0}, {first + 1, 0}, {first + 2, 0}}, 0.5f, false);
}

// ---------------------------------------------------------------- touch start
void SoulderView::touchStart() {
  // Kept out while a tool is in hand or a sequence runs. A step that forgets to free the lock
  // would therefore stop the level here.
  if (touchLock.value() != kFree) return;
  // One touch takes one thing: a pick or a purchase ends it.
  if (thumbLoop()) return;
  tapTests();
}

// Returns true when the touch was used up. A touch on an unlocked thumb that is not ready passes
// through, which tapTests needs: the wet swab and the new bone are taken by tapping such thumbs.
bool SoulderView::thumbLoop() {
  for (int n = 1; n <= toolCount(); ++n) {
    if (!boxContains(toolThumb[n], touchPos)) continue;
    if (!isLocked(n) && thumbIs(toolThumb[n], ThumbReady)) {
      pick(n);
      return true;
    }
    // A locked tool can be bought whenever its thumb is touched, even before its turn, because the
    // lit state is not tested here.
    if (isLocked(n)) {
      buyTool(n);
      return true;
    }
  }
  return false;
}

void SoulderView::pick(int n) {
  pickTool(n, true, posOf(toolThumb[n]));
  if (hint) hint->HideAllArrow2(5);
  switch (n) {
    case 1:
      // Filling changes the pictures of the syringe and the bottle. A syringe picked again after a
      // rollback must start from the first ones.
      useTool[1]->setTexture("Soulder_UseTool_1.png");
      if (injectionBottle) {
        injectionBottle->setTexture("BackSpine_InjectionBottol_1.png");
        slideEased({injectionBottle}, dp(274, 100));
      }
      ArrowHand(2);
      break;
    case 2:
      // The bowl rises only while its opacity is untouched. tapSwab sets it to kBowlUsed, after
      // which picking the swab does not bring the bowl up again.
      if (thumbIs(iodineBowlBack, 255)) {
        slideEased({iodineBowlBack, iodineBowlFront}, dp(299, 96));
        ArrowHand(8);
      }
      break;
    case 6:
      if (hint) hint->HideHand();
      if (tweezerBack) {
        // The back half at 2 and the front half at 5 leave room for a gripped bone at 3, so the
        // bone appears between the jaws.
        tweezerBack->setLocalZOrder(2);
        tweezerBack->setPosition(touchPos + dp(kTweezerBack));
        tweezerBack->setVisible(true);
      }
      useTool[6]->setLocalZOrder(5);
      run(tray, act::moveTo(0.3f, dp(581, 93)));
      break;
    case 7:
      // Leaves before holdTouch, because a tap on this thumb puts nothing in the hand.
      bringTray();
      return;
    case 8:
      if (hint) hint->HideHand();
      // Started paused; sew resumes it when the needle reaches the first stitch.
      toolLoop[8].start("taka_levena.mp3", true);
      break;
    default:
      if (hint) hint->HideHand();
      break;
  }
  holdTouch();
}

// Thumb 7 is tapped, not dragged: it brings the tray with the plates and screws.
void SoulderView::bringTray() {
  restoreThumb(7);
  // Moves the thumb off ThumbReady, so a second tap cannot bring the tray again while plates and
  // screws are being placed.
  toolThumb[7]->setOpacity(ThumbRest);
  show(useTool[7], false);
  std::vector<eng::Node*> rising = {tray};
  for (int j = 1; j <= 2; ++j) rising.push_back(trayPlate[j]);
  for (int k = 1; k <= 4; ++k) rising.push_back(trayScrew[k]);
  // A relative move that cancels the lowering of each prop. It relies on all seven being down when
  // it starts; the tray is, because setNewBone has just sent it below.
  for (eng::Node* node : rising) run(node, act::moveBy(1, dp(0, kLowered)));
  after(this, 1, [this] { ArrowHand(5); });
  stepNo = 14;
  // A little longer than the one-second rise, so no plate can be taken while it is still moving.
  releaseTouchesAfter(1.1f);
}

// Picks the tap's meaning from stepNo, so at most one branch runs. What is under the finger at
// another step is ignored.
void SoulderView::tapTests() {
  const bool onClamp = boxContains(clamp1, touchPos);
  // stepNo is 0 both before and after filling; thumb 1 at ThumbStage2 is what tells a filled
  // syringe from one not yet used.
  if (stepNo == 0 && boxContains(useTool[1], touchPos) && thumbIs(toolThumb[1], ThumbStage2)) {
    tapSyringe();
  } else if (stepNo == 3 && (boxContains(useTool[2], touchPos) || boxContains(toolThumb[2], touchPos))) {
    tapSwab();
  } else if ((stepNo == 6 || stepNo == 7 || stepNo == 8) && onClamp) {
    openingTap();
  } else if (stepNo == 10 && boxContains(toolThumb[6], touchPos)) {
    newBoneUp();
  } else if (stepNo == 14) {
    // Only a plate still lying on the tray can be taken, one a touch.
    for (int j = 1; j <= 2; ++j) {
      // A plate in flight back to the tray is still hidden, so it cannot be taken twice; a laid
      // one fails the kToLay test.
      if (trayPlate[j] && trayPlate[j]->isVisible() && thumbIs(trayPlate[j], kToLay) &&
          boxContains(trayPlate[j], touchPos)) {
        takePlate(j);
        break;
      }
    }
  } else if (stepNo == 17) {
    for (int k = 1; k <= 4; ++k) {
      // Tray screws carry no opacity mark. A screw that was taken stays hidden, and that alone
      // keeps it from being taken again.
      if (trayScrew[k] && trayScrew[k]->isVisible() && boxContains(trayScrew[k], touchPos)) {
        takeScrew(k);
        break;
      }
    }
  } else if (stepNo == 19 && boxContains(toolThumb[7], touchPos) && thumbIs(toolThumb[7], ThumbRest)) {
    takeScrewdriver();
  } else if ((stepNo == 22 || stepNo == 23 || stepNo == 24) && onClamp) {
    closingTap();
  }
}

void SoulderView::tapSyringe() {
  if (hint) hint->HideAllArrow2(5);
  playSound("button_touch.mp3");
  takeFromThumb(toolNo);
  settleThumb(toolNo);
  RoundIndi(1);
  show(useTool[1]);
  if (injectionBottle) {
    // The bottle may still be sliding up. Without stopping it, the slide would go on and override
    // the new position.
    injectionBottle->stopAllActions();
    injectionBottle->setPosition(injectionBottle->getPosition() - Vec2(0, kLowered));
  }
  // From here touchMove carries the syringe by stepNo and not by its thumb, and touchEnd can roll
  // it back until inject moves on to 2.
  stepNo = 1;
  lockTouches(kInHand);
  holdTouch();
}

void SoulderView::tapSwab() {
  if (iodineBowlBack) iodineBowlBack->setOpacity(kBowlUsed);
  if (hint) {
    hint->HideHand();
    hint->HideAllArrow2(5);
  }
  playSound("button_touch.mp3");
  for (eng::Sprite* half : {iodineBowlFront, iodineBowlBack}) run(half, act::moveBy(0.1f, dp(799, -404)));
  toolLoop[2].start("cotton.mp3", true);
  show(useTool[2]);
  takeFromThumb(2);
  // Brings the progress panel into view; it is built 500 below and goes back there when the rub
  // ends or is broken off.
  place(panel.layer, {0, 0});
  stepNo = 4;
  lockTouches(kInHand);
  holdTouch();
}

void SoulderView::openingTap() {
  if (hint) hint->HideAllArrow2(5);
  playSound("arrow_tap.mp3");
  playSound("OpeningTap.mp3");
  // Steps 6, 7 and 8 become taps 1, 2 and 3. The wound opens from 0.1 of its height to 0.5, 0.7
  // and 1, while its angle goes from -22 to -15, -8 and 0.
  const int tap = stepNo - 5;  // 1, 2, 3
  run(clamp2, act::moveBy(1, tap == 3 ? dp(0, 5) : dp(-20, 20)));
  run(clamp3, act::moveBy(1, dp(0, -20)));
  if (tap == 1) {
    run(woundOpen4, act::spawn({act::rotateTo(1, -15), scaleXY(1, 1, 0.5f)}));
  } else if (tap == 2) {
    run(woundOpen4, act::spawn({act::rotateTo(1, -8), scaleXY(1, 1, 0.7f), act::moveTo(1, dp(457, 480))}));
  } else {
    run(woundOpen4, act::seq({act::spawn({act::rotateTo(1, 0), scaleXY(1, 1, 1), act::moveTo(1, dp(428, 477))}),
                              act::call([this] {
                                // The full wound and the cracked bone appear only when the last
                                // widening has ended, at the same position and angle as the
                                // picture they replace.
                                show(woundOpen5);
                                show(woundOpen4, false);
                                show(crackBone);
                              })}));
  }
  if (hint) hint->Particle1(tap == 3 ? dp(413, 488) : dp(434, 505), 1, 1, "bowl_particles.plist");
  if (tap < 3) {
    if (hint) hint->Arrow2Indi(dp(746, 546), 1, 1, -1, 1);
  } else {
    after(this, 1, [this] { ToolCome(6); });
  }
  // After the third tap this gives 9, the step at which touchMove lets the tweezer carry the
  // cracked bone.
  stepNo += 1;
  lockTouches(kRunning);
  releaseTouchesAfter(1.1f);
}

void SoulderView::newBoneUp() {
  if (hint) {
    hint->HideAllArrow2(5);
    hint->Arrow2Indi(dp(589, 163), 0.1f, 1, -1, 1);
  }
  toolThumb[6]->setTexture("neckthumbbutton.png");
  // This tap does not go through pickTool, so the place to return to is recorded here.
  // rollBackNewBone and setNewBone fly the tweezer to it.
  homePos = posOf(toolThumb[6]);
  place(useTool[6], homePos);
  show(useTool[6]);
  if (tweezerBack) {
    tweezerBack->stopAllActions();
    tweezerBack->setRotation(3);
    tweezerBack->setVisible(true);
    tweezerBack->setPosition(touchPos + dp(kTweezerBack));
  }
  run(tray, act::moveTo(0.3f, dp(581, 93)));
  run(newBone, act::moveTo(0.3f, dp(567, 94)));
  stepNo = 11;
  lockTouches(kInHand);
  holdTouch();
}

void SoulderView::takePlate(int j) {
  if (hint) hint->HideAllArrow2(5);
  after(this, 0.1f, [this] {
    if (hint) hint->Arrow2Indi(posOf(newBone), 1, 1, -1, 1);
  });
  playSound("button_touch.mp3");
  // A number above 0 means a plate is in hand. touchMove and touchEnd test it, so it must go back
  // to 0 as soon as the plate is laid or returned.
  pickedPlate = j;
  show(trayPlate[j], false);
  // The large plate takes over at the spot of the hidden tray plate, and the same spot becomes
  // homePos, so a rollback ends where the drag began.
  place(plate[j], posOf(trayPlate[j]));
  show(plate[j]);
  homePos = posOf(trayPlate[j]);
  stepNo = 15;
  lockTouches(kInHand);
  holdTouch();
}

void SoulderView::takeScrew(int k) {
  if (hint) hint->HideAllArrow2(5);
  RoundIndi(2);
  playSound("button_touch.mp3");
  // The screw's number says which sprite is dragged, not which hole it will fill; setScrew finds
  // the hole.
  pickedScrew = k;
  show(trayScrew[k], false);
  place(dragScrew[k], posOf(trayScrew[k]));
  show(dragScrew[k]);
  homePos = posOf(trayScrew[k]);
  stepNo = 18;
  lockTouches(kInHand);
  holdTouch();
}

void SoulderView::takeScrewdriver() {
  if (hint) hint->HideAllArrow2(5);
  RoundIndi(3);
  playSound("button_touch.mp3");
  homePos = posOf(toolThumb[7]);
  place(useTool[7], homePos);
  show(useTool[7]);
  takeFromThumb(7);
  // Started paused on each take. driveScrew resumes it for the two seconds of a screw, and the
  // rollback pauses it.
  toolLoop[7].start("P043_screw_rotate.mp3", true);
  stepNo = 20;
  lockTouches(kInHand);
  holdTouch();
}

void SoulderView::closingTap() {
  if (hint) hint->HideAllArrow2(5);
  playSound("arrow_tap.mp3");
  playSound("OpeningTap.mp3");
  if (stepNo < 24) {
    run(clamp2, act::moveBy(1, dp(20, -20)));
    run(clamp3, act::moveBy(1, dp(0, 20)));
    if (woundOpen5) woundOpen5->setTexture("soulder_Close5.png");
    const bool first = stepNo == 22;
    // Runs openingTap backwards: step 22 returns to the pose of the second opening tap (-8
    // degrees, 0.7), step 23 to that of the first (-15 degrees, 0.5).
    run(woundOpen5, act::spawn({act::rotateTo(1, first ? -8 : -15), scaleXY(1, 1, first ? 0.7f : 0.5f),
                                act::moveTo(1, first ? dp(457, 480) : dp(463, 505))}));
    after(this, 1, [this] { ArrowHand(10); });
    stepNo += 1;
    lockTouches(kInHand);
    releaseTouchesAfter(1.1f);
    return;
  }
  // The clamps close to the places they were built at, wait half a second and drop out of view.
  // clamp1 does not close, so its 1.5 s delay makes all three leave together.
  run(clamp2, act::seq({act::moveTo(1, dp(625, 603)), act::delay(0.5f), act::moveBy(1, dp(0, -1000))}));
  run(clamp3, act::seq({act::moveTo(1, dp(645, 547)), act::delay(0.5f), act::moveBy(1, dp(0, -1000))}));
  run(woundOpen5, act::seq({act::spawn({act::rotateTo(1, -22), scaleXY(1, 1, 0.1f), act::moveTo(1, dp(463, 505))}),
                            act::hide()}));
  run(clamp1, act::seq({act::delay(1.5f), act::moveBy(1, dp(0, -1000))}));
  // setClamps hid this line. It comes back at the moment the shrinking wound is hidden, so the cut
  // stays visible, and closeCut needs it as its target.
  run(cutLine, act::seq({act::delay(1), act::show()}));
  after(this, 1.5f, [this] { ToolCome(8); });
  stepNo = 25;
  // Touches stay locked until the needle's thumb is lit.
  lockTouches(kInHand);
}

// ---------------------------------------------------------------- touch move
void SoulderView::touchMove() {
  // Tools followed by their thumb's state are handled here and return. Tools followed by stepNo
  // also hold the lock at kInHand, but their thumb matches none of these tests, so they fall
  // through to the switch.
  if (touchLock.value() == kInHand) {
    // The tool in hand is the one whose thumb is at ThumbInHand (or the tweezer
    // holding the cracked bone); one move makes at most one hit.
    auto held = [this](int n, int code) { return thumbIs(toolThumb[n], code); };
    if (held(1, ThumbInHand)) {
      place(useTool[1], touchPos);
      if (boxesMeet(useTool[1], injectionBottle)) fill();
      return;
    }
    if (held(2, ThumbInHand)) {
      place(useTool[2], touchPos);
      if (boxesMeet(useTool[2], iodineBowlFront)) dip();
      return;
    }
    // Marker and scalpel both aim at markerLine: the scalpel has to meet the drawn line, although
    // what it fills is cutLine.
    for (int n : {3, 4}) {
      if (!held(n, ThumbInHand)) continue;
      place(useTool[n], touchPos);
      if (boxesMeet(useTool[n], markerLine)) drawCut(n);
      return;
    }
    if (held(5, ThumbInHand)) {
      place(useTool[5], touchPos);
      if (boxesMeet(useTool[5], woundOpen4)) setClamps();
      return;
    }
    if (held(6, ThumbInHand)) {
      followTweezer(nullptr);
      if (boxesMeet(tipProbe, crackBone)) gripCrackBone();
      return;
    }
    // ThumbStage3 arrives half a second after the grip, so until then moves leave the tweezer and
    // the bone in place.
    if (held(6, ThumbStage3) && stepNo == 9) {
      followTweezer(crackBone);
      if (boxesMeet(tipProbe, tray)) crackBoneOnTray();
      return;
    }
    if (held(8, ThumbInHand)) {
      place(useTool[8], touchPos);
      if (useTool[8]) useTool[8]->setLocalZOrder(7);
      if (boxesMeet(useTool[8], stitch[1])) sew();
      return;
    }
    if (held(9, ThumbInHand)) {
      place(useTool[9], touchPos);
      if (useTool[9]) useTool[9]->setLocalZOrder(7);
      if (boxesMeet(useTool[9], cutLine)) closeCut();
      return;
    }
  }
  // Reached whatever the lock says. A step that must ignore moves therefore needs a stepNo without
  // a case here, as 12, 16 and 21 are.
  switch (stepNo) {
    case 1:
      place(useTool[1], touchPos);
      if (boxesMeet(useTool[1], injectionSite)) inject();
      break;
    case 4:
      rub();
      break;
    case 11:
      followTweezer(nullptr);
      if (boxesMeet(tipProbe, newBone)) gripNewBone();
      break;
    case 13:
      followTweezer(newBone);
      if (boxesMeet(tipProbe, woundOpen5)) setNewBone();
      break;
    case 15:
      if (pickedPlate > 0) layPlate();
      break;
    case 18:
      if (pickedScrew > 0) setScrew();
      break;
    case 20:
      driveScrew();
      break;
    default:
      break;
  }
}

// In the hand: what touch move carries or touch end puts back.
bool SoulderView::toolInHand() const {
  if (stepNo == 1 || stepNo == 4 || stepNo == 11 || stepNo == 13 || stepNo == 20) return true;
  if ((stepNo == 15 && pickedPlate > 0) || (stepNo == 18 && pickedScrew > 0)) return true;
  if (touchLock.value() != kInHand) return false;
  if (thumbIs(toolThumb[6], ThumbStage3) && stepNo == 9) return true;
  for (int n = 1; n <= toolCount(); ++n) {
    if (thumbIs(toolThumb[n], ThumbInHand)) return true;
  }
  return false;
}

void SoulderView::fill() {
  fillInjectionFrom(injectionBottle, dp(274, 372),
                    {"BackSpine_UseTool_1.png", "BackSpine_injection_2.png", "BackSpine_injection_3.png"},
                    {"BackSpine_InjectionBottol_1.png", "BackSpine_InjectionBottol_2.png",
                     "BackSpine_InjectionBottol_3.png"},
                    [this] { ArrowHand(4); });
  // Back to waiting for a tap; with thumb 1 now past ThumbInHand, tapTests reads step 0 as a
  // filled syringe.
  stepNo = 0;
}

void SoulderView::inject() {
  if (hint) hint->HideRound1(1);
  // Thumb 2 is lit once the site's animation has gone back to thumb 1.
  injectAtSite(injectionSite,
               {"BackSpine_injection_1_.png", "BackSpine_injection_2_.png", "BackSpine_injection_3_.png"}, redDot,
               [this] {
                 restoreThumb(1);
                 ToolCome(2);
               });
  // Leaves step 1 at once, so further moves cannot inject again and lifting the finger does not
  // roll the syringe back.
  stepNo = 2;
}

void SoulderView::dip() {
  stepNo = 3;
  dipSwabInBowl(dp(292, 342), dp(292, 226), "BackSpine_scissor_cotton_2.png", iodineLayer, dp(292, 153));
}

void SoulderView::rub() {
  place(useTool[2], touchPos);
  // Tests the swab's tip and not its whole picture, so the stick passing over the skin does not
  // count. Opacity above 244 means the rub is already full.
  if (!probeMeets(kSwabTip, iodineLayer) || !iodineLayer || iodineLayer->getOpacity() > kRubLast) return;
  // Strokes before the last one stop here; what follows runs once, for the stroke that fills the
  // layer to 245.
  if (!rubOnce({.dial = panel.ring, .label = panel.number, .layer = iodineLayer, .doneAt = kRubbedIn}, toolLoop[2])) {
    return;
  }
  run(panel.layer, act::moveTo(0.5f, dp(0, -500)));
  completeRub(2);
  run(redDot, act::fadeOut(0.3f));
  if (hint) hint->Appriciation();
  playSound("tool_complete.mp3");
  cleanBurst(posOf(iodineLayer));
  iodineLayer->setOpacity(0);
  run(useTool[2], moveAndHide(0.5f, homePos));
  // Waits for the swab's half-second flight home before its thumb is restored and the marker is
  // lit.
  after(this, 0.5f, [this] {
    restoreThumb(2);
    ToolCome(3);
  });
  stepNo = 5;
}

// The marker (3) draws the line; the scalpel (4) cuts along it.
void SoulderView::drawCut(int n) {
  const bool marker = n == 3;
  // Both values take the thumb off ThumbInHand. Without that, each move would start the stroke
  // anew and touchEnd would pull the tool home in the middle of it.
  toolThumb[n]->setOpacity(marker ? ThumbRest : ThumbStage2);
  playSound("bubble_pop.mp3");
  // The pen's sound is this tool's own loop: it ends with the line, and nothing
  // else that plays is cut short with it.
  strokeAlong(n, marker ? markerLine : cutLine, marker ? dp(788, 451) : dp(593, 427),
              marker ? dp(344, 247) : dp(123, 214));
  // The drawn line goes once the scalpel has followed it for three seconds, leaving the cut alone.
  if (!marker) run(markerLine, act::seq({act::delay(3), act::hide()}));
  after(this, 3.1f, [this] {
    if (hint) hint->Appriciation();
    playSound("tool_complete.mp3");
    cleanBurst(posOf(markerLine));
  });
  if (marker) {
    // The marker is the last tool of page 1: at 4 s the page leaves, and a second later page 2
    // comes with the scalpel lit. The scalpel's successor is on the same page and needs no change.
    run(this, act::seq({act::delay(4), act::call([this] { restoreThumb(3); }), act::call([this] { ToolOut(1); }),
                        act::delay(1), act::call([this] { ToolCome(4); })}));
  } else {
    after(this, 4, [this] {
      restoreThumb(4);
      ToolCome(5);
    });
  }
  lockTouches(kRunning);
}

void SoulderView::setClamps() {
  toolThumb[5]->setOpacity(ThumbRest);
  // The first value openingTap accepts. Set now, but no tap gets through until the lock is freed
  // after one second.
  stepNo = 6;
  lockTouches(kRunning);
  run(useTool[5], act::seq({act::spawn({act::jumpTo(1, posOf(clamp1), 50), act::sound("bubble_pop.mp3")}), act::hide()}));
  if (hint) hint->Particle1(posOf(woundOpen4), 1, 1, "bowl_particles.plist");
  // At 1 s the clamp tool ends its jump and hides; in the same moment the two lines give way to
  // the narrow wound and the clamps.
  after(this, 1, [this] {
    show(markerLine, false);
    show(cutLine, false);
    for (eng::Node* node : {static_cast<eng::Node*>(woundOpen4), static_cast<eng::Node*>(clamp1),
                            static_cast<eng::Node*>(clamp2), static_cast<eng::Node*>(clamp3)}) {
      show(node);
    }
  });
  if (hint) hint->Arrow2Indi(dp(746, 546), 1, 1, -1, 1);
  releaseTouchesAfter(1);
}

// Moves both halves, the probe and the carried bone together. The probe is what touchMove tests
// against targets. With nullptr nothing is carried, because place ignores null.
void SoulderView::followTweezer(eng::Sprite* carried) {
  place(useTool[6], touchPos);
  place(tweezerBack, touchPos + dp(kTweezerBack));
  place(tipProbe, touchPos + dp(kTweezerTip));
  place(carried, touchPos + dp(kTweezerHolds));
}

void SoulderView::gripCrackBone() {
  after(this, 0.5f, [this] {
    if (tweezerBack) tweezerBack->setRotation(3);
    if (crackBone) crackBone->setLocalZOrder(3);
  });
  place(tweezerBack, dp(kTweezerInWound) + dp(kTweezerBack));
  place(useTool[6], dp(kTweezerInWound));
  // Two stages split the grip: ThumbStage2, set below at once, stops the tweezer from following
  // the finger, and ThumbStage3 half a second later lets it carry the bone.
  after(this, 0.5f, [this] { toolThumb[6]->setOpacity(ThumbStage3); });
  if (hint) hint->Arrow2Indi(dp(568, 88), 0.5f, 1, -1, 1);
  toolThumb[6]->setOpacity(ThumbStage2);
}

void SoulderView::crackBoneOnTray() {
  if (hint) {
    hint->HideAllArrow2(5);
    hint->Arrow2Indi(dp(937, 136), 4, 1, -1, 1);
  }
  stepNo = 10;
  if (tweezerBack) tweezerBack->setRotation(0);
  place(crackBone, dp(567, 94));
  place(tweezerBack, dp(kTweezerOverTray) + dp(kTweezerBack));
  place(useTool[6], dp(kTweezerOverTray));
  // The tweezer holds still for 0.5 s and flies home in another 0.5 s. The tray sinks with the
  // bone at 2 s, and touches are freed at 4.1 s, just after the arrow for the new bone appears.
  for (eng::Sprite* s : {useTool[6], tweezerBack}) run(s, act::seq({act::delay(0.5f), moveAndHide(0.5f, homePos)}));
  after(this, 1, [this] { restoreThumb(6); });
  for (eng::Sprite* s : {tray, crackBone}) run(s, act::seq({act::delay(2), act::moveBy(0.5f, dp(0, -kLowered))}));
  toolThumb[6]->setOpacity(ThumbRest);
  lockTouches(kInHand);
  releaseTouchesAfter(4.1f);
}

void SoulderView::gripNewBone() {
  if (hint) {
    hint->HideAllArrow2(5);
    hint->Arrow2Indi(dp(432, 477), 0.1f, 1, -1, 1);
  }
  place(tweezerBack, dp(kTweezerOverTray) + dp(kTweezerBack));
  place(useTool[6], dp(kTweezerOverTray));
  after(this, 0.5f, [this] {
    if (tweezerBack) tweezerBack->setRotation(0);
    if (newBone) newBone->setLocalZOrder(3);
  });
  after(this, 0.5f, [this] { stepNo = 13; });
  // Takes effect before the delayed 13 above. During this half second the tweezer stays on the
  // bone, and lifting the finger does not roll it back, as only step 11 does that.
  stepNo = kBoneGripping;
}

void SoulderView::setNewBone() {
  if (hint) hint->HideAllArrow2(5);
  after(this, 0.5f, [this] {
    if (tweezerBack) tweezerBack->setRotation(3);
    if (newBone) newBone->setLocalZOrder(3);
  });
  // The new bone goes exactly where the cracked one lay.
  place(newBone, dp(443, 458));
  place(tweezerBack, dp(kTweezerInWound) + dp(kTweezerBack));
  place(useTool[6], dp(kTweezerInWound));
  for (eng::Sprite* s : {useTool[6], tweezerBack}) run(s, act::seq({act::delay(0.5f), moveAndHide(0.5f, homePos)}));
  run(tray, act::moveBy(0.5f, dp(0, -kLowered)));
  // At 1 s the tweezer is home and its thumb restored, at 1.5 s page 2 leaves, and at 2.5 s
  // ToolCome brings page 3. The lock set below lasts until ToolCome frees it.
  run(this, act::seq({act::delay(1), act::call([this] {
                        place(thumbGlow, {2000, 2000});
                        restoreThumb(6);
                      }),
                      act::delay(0.5f), act::call([this] { ToolOut(2); }), act::delay(1),
                      act::call([this] { ToolCome(7); })}));
  stepNo = 14;
  lockTouches(kInHand);
}

void SoulderView::layPlate() {
  const int k = pickedPlate;
  eng::Sprite* held = plate[k];
  place(held, touchPos);
  if (held) held->setLocalZOrder(4);
  // The kToLay test keeps a laid plate from being counted twice.
  if (!thumbIs(held, kToLay) || !boxesMeet(held, newBone)) return;
  ++placedCount;
  held->setOpacity(kLaid);
  // The tray plate gets the mark too, because tapTests and ArrowHand read the tray plates. It must
  // be set before ArrowHand(5) below, or the arrow would point at the plate just laid.
  if (trayPlate[k]) trayPlate[k]->setOpacity(kLaid);
  if (hint) hint->HideAllArrow2(5);
  ArrowHand(5);
  place(held, dp(kPlateSlot[k]));
  okBurst(posOf(held));
  pickedPlate = 0;
  lockTouches(kRunning);
  // The first plate waits half a second at kPlateSettling and then lets the other be taken; the
  // second opens the screws at step 17.
  if (placedCount == 1) {
    stepNo = kPlateSettling;
    after(this, 0.5f, [this] { stepNo = 14; });
  } else {
    ArrowHand(7);
    // The counter is shared by plates, screws set and screws driven, so each stage has to hand it
    // on at 0.
    placedCount = 0;
    stepNo = 17;
  }
  releaseTouchesAfter(0.6f);
}

void SoulderView::setScrew() {
  const int k = pickedScrew;
  eng::Sprite* held = dragScrew[k];
  place(held, touchPos);
  if (held) held->setLocalZOrder(5);
  // One screw takes one hole: the first free hole it meets.
  int hole = 0;
  // Stops at the first match, so a screw lying over two neighbouring holes fills the
  // lower-numbered one and leaves the other free.
  for (int i = 1; i <= 4 && hole == 0; ++i) {
    if (thumbIs(holeMark[i], kHoleFree) && boxesMeet(held, holeMark[i])) hole = i;
  }
  if (hole == 0) return;
  if (hint) hint->HideAllRound1(4);
  ++placedCount;
  holeMark[hole]->setOpacity(kHoleSet);
  place(held, posOf(holeMark[hole]));
  playSound("P043_screw_putdown.mp3");
  okBurst(posOf(holeMark[hole]));
  // With no screw in hand, lifting the finger no longer sends this one back to the tray.
  pickedScrew = 0;
  lockTouches(kRunning);
  if (placedCount < 4) {
    stepNo = 17;
    releaseTouchesAfter(0.6f);
    return;
  }
  run(tray, act::moveBy(0.5f, dp(0, -kLowered)));
  placedCount = 0;
  // A dragged screw may sit in any hole, so its number says nothing about the place. The fixed
  // screws are numbered by hole, which driveScrew relies on.
  for (int i = 1; i <= 4; ++i) {
    show(dragScrew[i], false);
    show(fixedScrew[i]);
  }
  run(this, act::seq({act::delay(0.5f), act::call([this] { glowTo(7); }), act::call([this] {
                        pulseWithGlow(7);
                        toolThumb[7]->setOpacity(ThumbRest);
                      })}));
  stepNo = 19;
  releaseTouchesAfter(0.6f);
}

void SoulderView::driveScrew() {
  place(useTool[7], touchPos);
  if (useTool[7]) useTool[7]->setLocalZOrder(10);
  if (!tipProbe) return;
  // Set again on every move because the probe is shared with other tools; a smaller box helps to
  // tell holes that lie close together apart.
  tipProbe->setScale(0.7f * designScale());
  tipProbe->setPosition(touchPos + dp(kDriverTip));
  // One move drives one screw: the first set hole the tip meets.
  int hole = 0;
  for (int i = 1; i <= 4 && hole == 0; ++i) {
    // Only a set hole counts, so a driven screw is passed over and cannot raise placedCount a
    // second time.
    if (thumbIs(holeMark[i], kHoleSet) && boxesMeet(tipProbe, holeMark[i])) hole = i;
  }
  if (hole == 0) return;
  if (hint) hint->HideAllRound1(hole);
  ++placedCount;
  holeMark[hole]->setOpacity(kHoleDriven);
  if (fixedScrew[hole]) fixedScrew[hole]->setOpacity(kScrewDriven);
  toolLoop[7].resume();
  after(this, 2, [this] { toolLoop[7].pause(); });
  // Four turns of 0.25 s, done twice, take 2 s. The sound, the screw's new picture and the return
  // to step 20 use the same 2 s and must change with it.
  run(useTool[7], eng::Repeat::create(act::seq({act::rotateTo(0.25f, -3), act::rotateTo(0.25f, 0),
                                                act::rotateTo(0.25f, 3), act::rotateTo(0.25f, 0)}),
                                      2));
  place(useTool[7], dp(kDrivePose[hole]));
  after(this, 2, [this, hole] {
    if (!fixedScrew[hole]) return;
    fixedScrew[hole]->setTexture("soulder_screw-1.png");
    fixedScrew[hole]->setPosition(fixedScrew[hole]->getPosition() - Vec2(0, 15));
  });
  if (placedCount < 4) {
    // While this value holds, moves do not drag the driver off the screw and lifting the finger
    // does not roll it back.
    stepNo = kDriving;
    after(this, 2, [this] { stepNo = 20; });
    return;
  }
  // After the fourth screw the bone, plates and screws vanish together at 2 s, when the wound
  // takes its closing picture.
  std::vector<eng::Node*> done = {newBone, plate[1], plate[2]};
  for (int i = 1; i <= 4; ++i) done.push_back(fixedScrew[i]);
  for (eng::Node* node : done) run(node, act::seq({act::delay(2), act::hide()}));
  run(woundOpen5, act::seq({act::delay(2), act::call([this] {
                              if (woundOpen5) woundOpen5->setTexture("soulder_Close5.png");
                            })}));
  run(useTool[7], act::seq({act::delay(2), moveAndHide(0.5f, homePos)}));
  // Set at once, so touchEnd no longer sees step 20 and does not roll the driver back after the
  // last screw.
  stepNo = 22;
  placedCount = 0;
  after(this, 1, [this] {
    restoreThumb(7);
    ArrowHand(10);
  });
  lockTouches(kRunning);
  releaseTouchesAfter(1.7f);
}

void SoulderView::sew() {
  lockTouches(kRunning);
  toolThumb[8]->setOpacity(ThumbRest);
  place(useTool[8], dp(584, 667));
  toolLoop[8].resume();
  std::vector<eng::FiniteTimeAction*> hops;
  // Twenty hops down and nineteen up at 0.2 s each take 7.8 s, and the flight home another 0.5 s.
  // Touches stay locked throughout and are freed by ToolCome(9).
  for (int i = 1; i <= 20; ++i) {
    hops.push_back(act::spawn({act::rotateTo(0.2f, -90), act::moveTo(0.2f, dp(kNeedleDown[i - 1])),
                               act::call([this, i] {
                                 // The stitch belongs to the same spawn as the hop down, so the
                                 // seam grows with the needle; the sound stops with the last one.
                                 show(stitch[i]);
                                 if (i == 20) toolLoop[8].stop();
                               })}));
    if (i < 20) hops.push_back(act::spawn({act::rotateTo(0.2f, 0), act::moveTo(0.2f, dp(kNeedleUp[i - 1]))}));
  }
  hops.push_back(act::moveTo(0.5f, homePos));
  hops.push_back(act::hide());
  // The closing tool's thumb is lit once the needle is back in the tray.
  hops.push_back(act::call([this] {
    restoreThumb(8);
    ToolCome(9);
  }));
  run(useTool[8], eng::Sequence::create(hops));
}

void SoulderView::closeCut() {
  levelWon();
  toolThumb[9]->setOpacity(ThumbRest);
  place(useTool[9], dp(449, 498));
  ToolOut(3);
  levelEnd();
}

void SoulderView::levelEnd() {
  // The reward is paid once, whatever touches come after.
  if (levelEnded) return;
  // Set before the delayed calls are queued, so a second call cannot queue another reward.
  levelEnded = true;
  // Nothing here frees the lock again, so no further tool can be taken.
  lockTouches(kInHand);
  after(this, 0.01f, [this] {
    if (!hud) return;
    hud->Money_Get();
    show(hud->Next_Btn);
    hud->Enter_Next_Btn();
  });
  after(this, 0.01f, [this] { levelEndConfetti(); });
}

// ---------------------------------------------------------------- touch end
void SoulderView::touchEnd() {
  toolReturn();
  // Steps 1 and 4 also need the thumb at ThumbStage2. The check for toolNo comes first, since it
  // is used as an index.
  const bool stage2 = toolNo >= 1 && thumbIs(toolThumb[toolNo], ThumbStage2);
  if (stepNo == 1 && stage2) {
    rollBackSyringe();
  } else if (stepNo == 4 && stage2) {
    rollBackSwab();
  } else if (stepNo == 11) {
    rollBackNewBone();
  } else if (stepNo == 15 && pickedPlate > 0) {
    rollBackPlate();
  } else if (stepNo == 18 && pickedScrew > 0) {
    rollBackScrew();
  } else if (stepNo == 20) {
    rollBackScrewdriver();
  }
}

void SoulderView::toolReturn() {
  const int n = toolNo;
  // A tool whose step has fired is no longer at ThumbInHand, so a finger lifted during its
  // animation changes nothing.
  if (n < 1 || touchLock.value() != kInHand || !thumbIs(toolThumb[n], ThumbInHand)) return;
  if (hint) hint->HideAllArrow2(5);
  lockTouches(kInHand);
  returnTool(n);
  switch (n) {
    case 1:
      if (injectionBottle) {
        injectionBottle->stopAllActions();
        injectionBottle->setPosition(lowered({274, 100}));
      }
      ArrowHand(1);
      break;
    case 2:
      for (eng::Sprite* half : {iodineBowlBack, iodineBowlFront}) {
        if (!half) continue;
        half->stopAllActions();
        half->setPosition(lowered({299, 96}));
      }
      break;
    case 6:
      hintHandOf(6);
      if (tray) {
        tray->stopAllActions();
        tray->setPosition(lowered({581, 93}));
      }
      // returnTool is given the tool's number alone; the tweezer's back half is a separate sprite
      // and has to be flown home beside it.
      run(tweezerBack, act::seq({act::backInOut(act::moveTo(0.5f, homePos)), act::hide()}));
      break;
    default:
      hintHandOf(n);
      break;
  }
}

void SoulderView::rollBackSyringe() {
  if (hint) hint->HideRound1(1);
  lockTouches(kInHand);
  homeTool(1, homePos);
  relight(1);
  releaseTouchesAfter(0.6f);
  if (injectionBottle) {
    injectionBottle->stopAllActions();
    injectionBottle->setPosition(lowered({274, 100}));
  }
  ArrowHand(1);
  // The filling is lost: the syringe must be picked and filled at the bottle again.
  stepNo = 0;
}

void SoulderView::rollBackSwab() {
  place(panel.layer, dp(0, -500));
  toolLoop[2].stop();
  lockTouches(kInHand);
  homeTool(2, homePos);
  relight(2);
  for (eng::Sprite* half : {iodineBowlBack, iodineBowlFront}) {
    if (!half) continue;
    half->stopAllActions();
    half->setPosition(lowered({299, 96}));
  }
  // Back to the wet swab waiting for a tap, so it need not be dipped again. The stain's opacity is
  // not touched here, so strokes already counted are kept.
  stepNo = 3;
  releaseTouchesAfter(0.6f);
}

void SoulderView::rollBackNewBone() {
  for (auto [node, at] : {std::pair<eng::Sprite*, Vec2>{tray, {581, 93}}, {newBone, {567, 94}}}) {
    if (!node) continue;
    // Stops the rise first, because a bone or tray still moving up would otherwise carry on from
    // the lowered position.
    node->stopAllActions();
    node->setPosition(lowered(at));
  }
  for (eng::Sprite* s : {useTool[6], tweezerBack}) {
    run(s, act::seq({act::backInOut(act::moveTo(0.5f, homePos)), act::hide()}));
  }
  lockTouches(kInHand);
  relight(6);
  releaseTouchesAfter(0.6f);
  // The same step as after the cracked bone was put down; a tap on thumb 6 starts newBoneUp over
  // again.
  stepNo = 10;
}

void SoulderView::rollBackPlate() {
  const int k = pickedPlate;
  if (hint) hint->HideAllArrow2(5);
  ArrowHand(5);
  playSound("tool_back_to_place.mp3");
  run(plate[k], act::seq({act::backInOut(act::moveTo(0.5f, homePos)), act::hide()}));
  // The tray plate reappears when the dragged one arrives and hides, both after 0.5 s, and touches
  // are freed just after that.
  run(trayPlate[k], act::seq({act::delay(0.5f), act::show()}));
  pickedPlate = 0;
  lockTouches(kInHand);
  releaseTouchesAfter(0.6f);
  // A plate laid earlier keeps its mark and its count in placedCount, so only this plate has to be
  // taken again.
  stepNo = 14;
}

void SoulderView::rollBackScrew() {
  const int k = pickedScrew;
  if (hint) {
    hint->HideAllRound1(4);
    hint->HideAllArrow2(5);
  }
  ArrowHand(7);
  playSound("tool_back_to_place.mp3");
  run(dragScrew[k], act::seq({act::backInOut(act::moveTo(0.5f, homePos)), act::hide()}));
  // Shown again at the end of the flight, which also makes the screw available to tapTests.
  run(trayScrew[k], act::seq({act::delay(0.5f), act::show()}));
  pickedScrew = 0;
  lockTouches(kInHand);
  releaseTouchesAfter(0.6f);
  stepNo = 17;
}

void SoulderView::rollBackScrewdriver() {
  playSound("tool_back_to_place.mp3");
  if (hint) hint->HideAllRound1(4);
  ArrowHand(9);
  toolLoop[7].pause();
  run(useTool[7], act::seq({act::backInOut(act::moveTo(0.5f, homePos)), act::hide()}));
  lockTouches(kInHand);
  relight(7);
  releaseTouchesAfter(0.6f);
  // Back to waiting for the driver's thumb. Driven holes keep their marks and placedCount is left
  // alone, so the work goes on with the remaining screws.
  stepNo = 19;
}
