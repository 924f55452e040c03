#include "surgeries/Ribs_Surgery.h"

#include <algorithm>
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
using namespace surgery;

namespace {

// The tray, in thumb order: pages 1-3, 4-6, 7-9 and 10-11.
constexpr ComeTool kTools[] = {
    {"syringe: filled at the bottle, injected at the site", 320},
    {"swab: dipped in iodine, rubbed over the operating area", 0},
    {"marker: draws the incision line", 0},
    {"scalpel: cuts along it", 0},
    {"clamp: set on the cut; taps open the wound and later close it", 0},
    {"spray: takes the swelling down", 0},
    {"tweezers: lift the broken piece out, later set the new bone", 0},
    {"bone cutter: grinds the break away", 0},
    {"screwdriver: drives the four screws in two pairs", 200},
    {"needle: sews 15 stitches", 0},
    {"bandage: covers the stitches", 0},
};
constexpr ComeRail kRail{-410, 90, {450, 275, 100}};

constexpr Vec2 kPark{2000, 2000};
// Trays and bottles wait 500 below their place until their tool needs them.
constexpr Vec2 kDown{0, -500};
constexpr Vec2 kUp{0, 500};
constexpr Vec2 kBottle{275, 105};
constexpr Vec2 kIodineBottle{324, 125};
constexpr Vec2 kTrayAt{390, 75};
constexpr Vec2 kPanelOn{0, 0};
constexpr Vec2 kPanelOff{0, -500};
constexpr Vec2 kClampSet{700, 490};
constexpr Vec2 kClampOpen{684, 490};
constexpr Vec2 kWound{750, 275};

// Each counted rub or cut adds this much to the panel.
// The iodine layer is full at this opacity; the swelling and the broken bone
// are gone at or below theirs.
constexpr int kIodineFull = 245;
constexpr int kSwellingGone = 14;
constexpr int kBoneGone = 10;

// Probe offsets from the finger (not design-scaled, as the tools' pictures are
// not).
constexpr Vec2 kSyringeTip{-133, -93};
constexpr Vec2 kMarkerTip{-99, -107};
constexpr Vec2 kScalpelTip{-143, -82};
constexpr Vec2 kSprayTip{-114, 36};
constexpr Vec2 kSprayMist{-110, 50};
constexpr Vec2 kTweezerTip{-67, -126};
constexpr Vec2 kDriverTip{-40, -105};
// Design-scaled offsets: the swab's and the cutter's tips.
constexpr Vec2 kSwabTip{-80, 140};
constexpr Vec2 kCutterTip{-78, 69};

constexpr Vec2 kStitchAt[] = {{},         {702, 502}, {708, 472}, {715, 441}, {722, 411}, {728, 382},
                              {734, 350}, {740, 316}, {746, 283}, {752, 254}, {759, 222}, {768, 191},
                              {775, 161}, {782, 126}, {791, 93},  {798, 59}};
constexpr int kStitches = 15;
// The needle's path: dip k ends at kDip[k], rise k at kRise[k].
constexpr Vec2 kNeedleStart{564, 537};
constexpr Vec2 kDip[] = {{},         {589, 547}, {594, 515}, {604, 485}, {611, 456}, {616, 428},
                         {621, 393}, {627, 359}, {634, 326}, {640, 297}, {647, 265}, {655, 233},
                         {662, 203}, {670, 168}, {678, 136}, {687, 103}};
constexpr Vec2 kRise[] = {{},         {571, 508}, {577, 476}, {587, 449}, {591, 417},
                          {597, 386}, {601, 351}, {608, 318}, {616, 289}, {621, 254},
                          {630, 225}, {638, 194}, {644, 159}, {654, 125}, {662, 95}};

constexpr Vec2 kScrewHole[] = {{}, {769, 217}, {784, 236}, {829, 167}, {841, 189}};
constexpr Vec2 kTrayScrewAt[] = {{}, {260, 75}, {320, 75}, {380, 75}, {440, 75}};

// One screwdriver pair: where it is set, where it pushes in, and its screws.
struct DriverPair {
  Vec2 set;
  Vec2 push;
  int first;
  int second;
};
constexpr DriverPair kPairs[] = {{{}, {}, 0, 0}, {{813, 356}, {829, 373}, 1, 2}, {{873, 305}, {887, 326}, 3, 4}};

Vec2 dp(Vec2 p) { return designPoint(p.x, p.y); }

// A turn of the screwdriver and its screw: 0.8 s of small rotations.
eng::FiniteTimeAction* wiggle() {
  return act::seq({act::rotateTo(0.1f, -3), act::rotateTo(0.1f, 0), act::rotateTo(0.1f, 3),
                   act::rotateTo(0.1f, 0), act::rotateTo(0.1f, -3), act::rotateTo(0.1f, 0),
                   act::rotateTo(0.1f, 3), act::rotateTo(0.1f, 0)});
}

// The flight home of a finished tool: 0.5 s with back-in-out easing while
// "tool_back_to_place.mp3" plays.
eng::FiniteTimeAction* flightHome(Vec2 home) {
  return act::spawn({act::backInOut(act::moveTo(0.5f, home)), act::sound("tool_back_to_place.mp3")});
}

void showNode(eng::Node* n, bool shown) {
  if (n) n->setVisible(shown);
}

}  // namespace

// ---------------------------------------------------------------- creation
eng::Scene* Ribs_Surgery::createScene() { return sceneOf<Ribs_Surgery>(); }

Ribs_Surgery::~Ribs_Surgery() = default;

bool Ribs_Surgery::init() {
  const bool opened = openScene(&Hand_Ribs_Surgery, coin_Ribs_Surgery,
                                [this](NodeBuilder& build) { buildScene(build); },
                                [this] { nameNodes(); });
  if (!opened) return false;
  // Touches wait for the first page: ToolCome(1) frees them 1.7 s on.
  touchLock.set(kRunning);
  ToolCome(1);
  return true;
}

void Ribs_Surgery::buildScene(NodeBuilder& build) {
  background = build.sprite("background_ribs.png", {512, 384});
  buildGlow(build, "active_tool_border_thigh.png");
  buildThumbs(build, kTools, "thumb_%d_ribs.png", kRail, ThumbRest);
  for (int n = 1; n <= toolCount(); ++n) {
    thumbBlank[n] = build.sprite("neckthumbbutton.png", {kRail.onX, kRail.slotY[(n - 1) % 3]});
    if (!thumbBlank[n]) continue;
    thumbBlank[n]->setVisible(false);
    thumbBlank[n]->setName("thumbBlank" + std::to_string(n));
  }
  buildRubPanel(build, kPanelOff, {268.999908f, 88.500206f}, {260.499908f, 88.500206f},
                {295.999908f, 87.500214f});
  buildProbe(build, {523, 563}, 1.5f);
  // Price tags and labels on thumbs 1 to 9 only.
  buildLocks(build, 9);
  toolTray = build.sprite("plat_thigh.png", kTrayAt + kDown);
  targetRing = build.sprite("indicator_ribs.png", {550, 105}, 1, 10);
  showNode(targetRing, false);
  redDot = build.sprite("red_dotvek.png", {550, 105});
  if (redDot) redDot->setOpacity(0);
  injectionBottle = build.sprite("injection-liquid-bottle-1_ribs.png", kBottle + kDown);
  filledSyringe = build.sprite("injection-use-1_ribs.png", kPark);
  showNode(filledSyringe, false);
  buildUseTool(build, 1, "injection-bottle-1_ribs.png", kPark);
  iodineLayer = build.sprite("liquid-on-leg_ribs.png", {750, 250});
  if (iodineLayer) iodineLayer->setOpacity(0);
  iodineBottleBack = build.sprite("iodin_bottle_back_thigh.png", kIodineBottle + kDown);
  wetSwab = build.sprite("apply_scisser_thigh.png", kPark);
  showNode(wetSwab, false);
  buildUseTool(build, 2, "Thigh_Usetool_2.png", kPark);
  splashParticle = build.particle("yellowSplash.plist", {318, 183});
  showNode(splashParticle, false);
  iodineBottleFront = build.sprite("iodin_bottle_front_thigh.png", kIodineBottle + kDown);
  markerLine = build.bar("marker-outline_ribs.png", kWound, {0, 1}, {0, 1}, 0, 0);
  targetMark = build.sprite("CloseNormal.png", {733 - 36, 530}, 1.5f);
  showNode(targetMark, false);
  buildUseTool(build, 3, "marker-use_ribs.png", kPark);
  cutLine = build.bar("cut-part_ribs.png", kWound, {0, 1}, {0, 1}, 0, 0);
  cutWound = build.sprite("cut-part-after-scalpel_ribs.png", kWound);
  showNode(cutWound, false);
  buildUseTool(build, 4, "scalpel-use_ribs.png", kPark);
  for (int n = 1; n <= 4; ++n) {
    if (!useTool[n]) continue;
    useTool[n]->setOpacity(250);
    useTool[n]->setVisible(false);
  }
  buildRepair(build);
}

// The nodes of the opening, the repair and the closing, in the order they lie.
void Ribs_Surgery::buildRepair(NodeBuilder& build) {
  auto hidden = [&](const char* file, Vec2 pos) {
    eng::Sprite* s = build.sprite(file, pos);
    showNode(s, false);
    return s;
  };
  openWound = hidden("open-cut-part-bone-1_ribs.png", kWound);
  stitchedWound = hidden("cut-part_stitches_ribs.png", kWound);
  healedRib = hidden("rib-final-image_ribs.png", kWound);
  brokenBone = hidden("bone-break_ribs_new.png", {824, 177});
  steelSet = hidden("steel-set_ribs.png", {802, 185});
  plateUp = hidden("plate-up-set-use_ribs.png", {775, 212});
  plateDown = hidden("plate-down-set-use_ribs.png", {834, 164});
  clampTool = hidden("clamp-use-1_ribs_new.png", kPark);
  tweezerDown = hidden("tweezer-use-down_ribs.png", kPark);
  bonePiece = hidden("bone-break-part_ribs.png", {798, 186});
  newBoneTray = build.sprite("new-bone-set-tray_ribs.png", Vec2(475, 75) + kDown);
  tweezerUp = hidden("tweezer-use-up_ribs.png", kPark);
  swelling = hidden("swelling_ribs.png", {797, 63});
  trayPlate[1] = build.sprite("plate-in-tray_ribs.png", kTrayAt + Vec2(-40, -500));
  trayPlate[2] = build.sprite("plate-in-tray_ribs.png", kTrayAt + Vec2(-100, -500));
  sprayTool = hidden("spray-use-1_ribs.png", kPark);
  boneCutter = hidden("bone-cutter-1_ribs.png", kPark);
  run(boneCutter, act::framesForever({"bone-cutter-1_ribs.png", "bone-cutter-2_ribs.png"}, 0.1f));
  for (int k = 1; k <= 4; ++k) screwSet[k] = hidden("screw_ribs_new.png", kScrewHole[k]);
  for (int k = 1; k <= 4; ++k) trayScrew[k] = build.sprite("SCREW_THUMB_thigh.png", kTrayScrewAt[k] + kDown);
  screwDriver = hidden("screw_driver_thigh.png", kPark);
  for (int k = 1; k <= kStitches; ++k) stitch[k] = hidden("stitches_ribs.png", kStitchAt[k]);
  stitchLine = build.bar("stichcutnecview.png", {750, 272}, {1, 0}, {0, 1}, 0, 0);
  needleTool = hidden("needle_thigh.png", {475, 355});
  bandageTool = hidden("bandage-use_ribs.png", {475, 355});
  sprayParticle = build.particle("spraynew.plist", kPark);
  if (sprayParticle) {
    sprayParticle->setRotation(-60);
    sprayParticle->setVisible(false);
  }
  creamParticle = build.particle("CreamVarakh_Particle.plist", kPark);
  showNode(creamParticle, false);
  // Tools 5 to 11 are held as these sprites; the tray's pick and put-back know
  // them as the tools in hand.
  useTool[5] = clampTool;
  useTool[6] = sprayTool;
  useTool[7] = tweezerDown;
  useTool[8] = boneCutter;
  useTool[9] = screwDriver;
  useTool[10] = needleTool;
  useTool[11] = bandageTool;
}

void Ribs_Surgery::nameNodes() {
  const std::pair<eng::Node*, const char*> names[] = {
      {targetRing, "targetRing"},       {redDot, "redDot"},
      {injectionBottle, "injectionBottle"}, {filledSyringe, "filledSyringe"},
      {iodineLayer, "iodineLayer"},     {iodineBottleBack, "iodineBottleBack"},
      {iodineBottleFront, "iodineBottleFront"}, {wetSwab, "wetSwab"},
      {markerLine, "markerLine"},       {targetMark, "targetMark"},
      {cutLine, "cutLine"},             {cutWound, "cutWound"},
      {toolTray, "toolTray"},           {openWound, "openWound"},
      {stitchedWound, "stitchedWound"}, {healedRib, "healedRib"},
      {brokenBone, "brokenBone"},       {steelSet, "steelSet"},
      {plateUp, "plateUp"},             {plateDown, "plateDown"},
      {clampTool, "clampTool"},         {tweezerDown, "tweezerDown"},
      {bonePiece, "bonePiece"},         {newBoneTray, "newBoneTray"},
      {tweezerUp, "tweezerUp"},         {swelling, "swelling"},
      {sprayTool, "sprayTool"},         {boneCutter, "boneCutter"},
      {screwDriver, "screwDriver"},     {stitchLine, "stitchLine"},
      {needleTool, "needleTool"},       {bandageTool, "bandageTool"},
      {panel.layer, "progressPanel"},
  };
  giveNames(names);
  giveNumberedNames(trayPlate, "trayPlate", 2);
  giveNumberedNames(screwSet, "screwSet", 4);
  giveNumberedNames(trayScrew, "trayScrew", 4);
  giveNumberedNames(stitch, "stitch", kStitches);
}

// ---------------------------------------------------------------- small methods
bool Ribs_Surgery::waitsForAnyFinger() const { return stepNo == 23 || stepNo == 28; }

bool Ribs_Surgery::probeAtRaw(Vec2 offset, const eng::Node* target) {
  if (!tipProbe) return false;
  tipProbe->setPosition(touchPos + offset);
  return boxesMeet(tipProbe, target);
}

std::function<bool()> Ribs_Surgery::lockStillMine() {
  const unsigned generation = touchLock.generation().value();
  return [this, generation] { return touchLock.generation().value() == generation; };
}

void Ribs_Surgery::StepPraise(Vec2 at) {
  hint->Appriciation();
  playSound("tool_complete.mp3");
  eng::ParticleSystem* p = eng::ParticleSystem::create("clean.plist");
  if (!p) return;
  cleanParticle = p;
  p->setPosition(at);
  p->setScale(designScale());
  p->setDuration(0.5f);
  addChild(p, 10);
}

void Ribs_Surgery::toolComplete(float) {
  playSound("ParticleSound.mp3");
  if (eng::ParticleSystem* p = eng::ParticleSystem::create("cleanParticles.plist")) {
    praiseParticle = p;
    p->setPosition(dp({512, 384}));
    p->setScale(designScale());
    addChild(p, 0);
  }
  static const char* const kPraise[] = {
      "you_have_got_skills.mp3", "excellent.mp3", "beautiful.mp3", "wonderful.mp3",
      "great.mp3",               "fantastic.mp3", "welldone.mp3",  "amazing.mp3",
      "you_are_very_telented.mp3", "awesome.mp3", "perfect.mp3"};
  playSound(kPraise[std::rand() % 11]);
}

void Ribs_Surgery::viewComplete(float) {
  if (eng::ParticleSystem* p = eng::ParticleSystem::create("View_End.plist")) {
    endParticle = p;
    p->setPosition(dp({512, 384}));
    p->setScale(designScale());
    addChild(p, 0);
  }
  playSound("cheer.mp3");
}

// ---------------------------------------------------------------- tray stages
void Ribs_Surgery::stageFree(float seconds) {
  // A tool taken before the stage came frees the touches through its own step.
  if (touchLock.value() == kInHand) return;
  releaseTouchesAfter(seconds);
}

void Ribs_Surgery::light(float delay, int n, std::function<void()> hintFn) {
  const unsigned taken = takenCount[n];
  auto stillOut = [this, n, taken] { return takenCount[n] == taken; };
  run(this, act::seq({act::delay(delay), act::call([this, n, stillOut] {
                        if (stillOut()) glowTo(n);
                      }),
                      act::call([this, n, stillOut, hintFn = std::move(hintFn)] {
                        if (!stillOut()) return;
                        pulseWithGlow(n);
                        toolThumb[n]->setOpacity(ThumbReady);
                        if (hintFn) hintFn();
                      })}));
}

void Ribs_Surgery::hintTo(int n, const eng::Node* target) {
  hint->OneWayMove(toolThumb[n]->getPosition() + Vec2(100, 0), target->getPosition() + Vec2(75, 0), 0, 0.5f, 1, -1);
}

void Ribs_Surgery::blankOut(int n) {
  unlightThumb(n);
  toolThumb[n]->setVisible(false);
  thumbBlank[n]->setVisible(true);
}

void Ribs_Surgery::thumbBackAt(int n, float seconds) {
  after(this, seconds, [this, n] {
    toolThumb[n]->setVisible(true);
    thumbBlank[n]->setVisible(false);
  });
}

void Ribs_Surgery::ToolCome(int n) {
  switch (n) {
    case 1:
      pageIn({{1, 0}, {2, 0.3f}, {3, 0.6f}});
      stageFree(1.7f);
      light(1.7f, 1, [this] { ArrowHand(1); });
      break;
    case 2:
      // The swab may have been taken before its thumb is lit.
      if (stepNo != 6) break;
      stageFree(0.5f);
      light(0, 2);
      break;
    case 3:
      stageFree(0.5f);
      light(0, 3, [this] { hintTo(3, targetMark); });
      break;
    case 4:
      pageIn({{4, 0.9f}, {5, 1.2f}, {6, 1.5f}});
      stageFree(1.7f);
      light(2, 4, [this] { hintTo(4, targetMark); });
      break;
    case 5:
      stageFree(0.5f);
      light(0, 5, [this] { hintTo(5, targetMark); });
      break;
    case 6:
      stageFree(0.5f);
      light(0, 6, [this] { hintTo(6, swelling); });
      break;
    case 7:
      pageIn({{7, 1.8f}, {8, 2.1f}, {9, 2.4f}});
      stageFree(1.7f);
      light(3, 7, [this] { hintTo(7, bonePiece); });
      break;
    case 9:
      stageFree(0.5f);
      light(1, 8, [this] { hintTo(8, brokenBone); });
      break;
    case 10:
      for (eng::Node* part : {static_cast<eng::Node*>(toolTray), static_cast<eng::Node*>(newBoneTray),
                              static_cast<eng::Node*>(trayPlate[1]), static_cast<eng::Node*>(trayPlate[2])}) {
        run(part, act::moveBy(1, kUp));
      }
      stageFree(1.1f);
      light(0, 7, [this] { OneWayHand(9); });
      break;
    case 11:
      stageFree(1.5f);
      if (screwState == 2) {
        for (int k = 1; k <= 4; ++k) run(trayScrew[k], act::moveBy(1, kUp));
        run(toolTray, act::moveBy(1, kUp));
        after(this, 1, [this] { OneWayHand(15); });
      } else {
        light(0, 9);
        after(this, 1.25f, [this] {
          if (stepNo == 31 && !thumbIs(toolThumb[9], ThumbInHand)) hintTo(9, steelSet);
        });
      }
      break;
    case 12:
      pageIn({{10, 0.9f}, {11, 1.0f}});
      stageFree(2);
      light(2, 10, [this] { hintTo(10, targetMark); });
      break;
    case 13:
      stageFree(0.5f);
      light(0, 11, [this] { hintTo(11, stitchedWound); });
      break;
    default:
      break;
  }
}

void Ribs_Surgery::ToolOut(int n) {
  playSound("tool_back.mp3");
  switch (n) {
    case 1:
      pageOut({{1, 0}, {2, 0}, {3, 0}}, 0.5f, false);
      break;
    case 2:
      pageOut({{4, 0}, {5, 0}, {6, 0}}, 0.5f, false);
      break;
    case 3:
      run(toolTray, act::moveBy(0.5f, kDown));
      run(bonePiece, act::moveBy(0.5f, kDown));
      break;
    case 5:
      run(toolTray, act::moveBy(0.5f, kDown));
      run(clampTool, act::moveBy(0.5f, kDown));
      break;
    case 6:
      pageOut({{7, 0}, {8, 0}, {9, 0}}, 0.5f, false);
      break;
    case 7:
      pageOut({{10, 0}, {11, 0}}, 0.5f, false);
      break;
    default:
      break;
  }
}

void Ribs_Surgery::ArrowHand(int n) {
  Vec2 at;
  float delay = 0;
  switch (n) {
    case 1: at = {90, 500}; break;
    case 2: at = {275, 250}; break;
    case 3: at = {550, 150}; break;
    case 4: at = {733, 233}; break;
    case 5: at = {324, 250}; delay = 1; break;
    case 7: at = {720, 490}; break;
    case 8: at = {390, 125}; break;
    case 9: at = {802, 225}; break;
    default: return;
  }
  hint->Arrow2Indi(dp(at), delay, 1, -1, 1);
}

void Ribs_Surgery::OneWayHand(int n) {
  switch (n) {
    case 9:
      hint->OneWayMove(toolThumb[7]->getPosition() + Vec2(100, 0), dp({550, 75}), 0, 0.5f, 1, -1);
      break;
    case 12:
      hint->OneWayMove(clampTool->getPosition() + Vec2(50, 0), dp({400, 75}), 0, 0.5f, 1, -1);
      break;
    case 15:
      hint->OneWayMove(dp({485, 75}), dp({857, 218}), 0, 0.5f, 1, -1);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- touch start
bool Ribs_Surgery::onThumb(int n) const { return boxContains(toolThumb[n], touchPos); }

void Ribs_Surgery::pick(int n, int step, std::initializer_list<eng::Sprite*> tools, bool hideHand) {
  playSound("button_touch.mp3");
  lockTouches(kInHand);
  stepNo = step;
  toolNo = n;
  if (hideHand) hint->HideHand();
  hint->HideAllArrow2(5);
  homePos = toolThumb[n]->getPosition();
  for (eng::Sprite* tool : tools) {
    if (!tool) continue;
    // A flight home still under way would hide the tool in the hand.
    tool->stopAllActions();
    tool->setPosition(homePos);
    tool->setVisible(true);
  }
  if (n == 8) run(boneCutter, act::framesForever({"bone-cutter-1_ribs.png", "bone-cutter-2_ribs.png"}, 0.1f));
  toolThumb[n]->setOpacity(ThumbInHand);
  blankOut(n);
  ++takenCount[n];
  holdTouch();
}

// One touch takes one thing: the first test that applies, in this order.
void Ribs_Surgery::touchStart() {
  if (touchLock.value() != kFree) return;
  // While one finger holds a tool, another finger's touch takes nothing.
  if (holdsTool()) return;

  if (onThumb(1) && !isLocked(1) && stepNo == 0) {
    pick(1, 1, {useTool[1]}, false);
    slideEased({injectionBottle}, dp(kBottle));
    ArrowHand(2);
    return;
  }
  if (onThumb(1) && isLocked(1)) return buyTool(1, 2);
  if (startOnFillOrInject()) return;
  if (onThumb(2) && !isLocked(2) && stepNo == 6) {
    pick(2, 7, {useTool[2]}, false);
    slideEased({iodineBottleBack, iodineBottleFront}, dp(kIodineBottle));
    ArrowHand(5);
    return;
  }
  if (startOnSwab()) return;
  if (onThumb(3) && !isLocked(3) && stepNo == 10) return pick(3, 11, {useTool[3]});
  if (onThumb(4) && !isLocked(4) && stepNo == 12) return pick(4, 13, {useTool[4]});
  if (onThumb(5) && !isLocked(5) && stepNo == 14) return pick(5, 15, {clampTool});
  if (onThumb(6) && !isLocked(6) && stepNo == 19) {
    pick(6, 20, {sprayTool});
    showNode(sprayParticle, true);
    toolLoop[6].start("spray.mp3", false);
    return;
  }
  if (onThumb(7) && !isLocked(7) && (stepNo == 21 || stepNo == 26)) {
    const bool newBone = stepNo == 26;
    pick(7, newBone ? 27 : 22, {tweezerDown, tweezerUp});
    if (!newBone && trayRaised == 0) {
      trayRaised = 1;
      run(toolTray, act::moveBy(1, kUp));
    }
    return;
  }
  if (onThumb(8) && !isLocked(8) && stepNo == 24) {
    pick(8, 25, {boneCutter});
    toolLoop[8].start("maker_knife_cut.mp3", true);
    if (panel.ring && panel.ring->getPercentage() == 100) {
      panel.ring->setPercentage(0);
      if (panel.number) panel.number->setString("0");
    }
    if (panel.layer) {
      panel.layer->stopAllActions();
      panel.layer->setVisible(true);
      panel.layer->setPosition(dp(kPanelOn));
    }
    return;
  }
  if (stepNo == 29) {
    pickPlate();
    return;
  }
  if (screwState == 2) {
    pickScrew();
    return;
  }
  if (onThumb(9) && stepNo == 31) {
    if (isLocked(9)) return buyTool(9, 2);
    return pick(9, 32, {screwDriver});
  }
  if (startOnClamp()) return;
  if (onThumb(10) && !isLocked(10) && stepNo == 38) return pick(10, 39, {needleTool});
  if (onThumb(11) && !isLocked(11) && stepNo == 43) return pick(11, 44, {bandageTool});
}

// The filled syringe taken up again, and the tap that injects.
bool Ribs_Surgery::startOnFillOrInject() {
  if (stepNo == 3 && (boxContains(useTool[1], touchPos) || onThumb(1))) {
    showNode(targetRing, true);
    hint->HideAllArrow2(5);
    hint->HideHand();
    ArrowHand(3);
    playSound("button_touch.mp3");
    lockTouches(kInHand);
    stepNo = 4;
    useTool[1]->setVisible(false);
    filledSyringe->stopAllActions();
    filledSyringe->setVisible(true);
    blankOut(1);
    ++takenCount[1];
    injectionBottle->stopAllActions();
    injectionBottle->setPosition(dp(kBottle) + kDown);
    holdTouch();
    return true;
  }
  if (stepNo == 5 && boxContains(filledSyringe, touchPos)) {
    playSound("bubble_pop.mp3");
    playSound("injection_levels11.mp3");
    lockTouches(kRunning);
    stepNo = 6;
    hint->HideAllArrow2(5);
    run(filledSyringe, act::seq({act::delay(0.5f), act::frames({"injection-use-1_ribs.png", "injection-use-2_ribs.png",
                                                                 "injection-use-3_ribs.png"},
                                                                0.5f)}));
    run(redDot, act::seq({act::delay(0.5f), act::fadeIn(1.5f)}));
    releaseTouchesAfter(2.2f);
    run(filledSyringe, act::seq({act::delay(2.2f), flightHome(homePos), act::hide(), act::delay(1),
                                 act::call([this] { ToolCome(2); })}));
    thumbBackAt(1, 2.7f);
    scheduleOnce(&Ribs_Surgery::toolComplete, 2.7f);
    return true;
  }
  return false;
}

// The dipped swab, tapped where it waits or on its thumb, goes into the hand.
bool Ribs_Surgery::startOnSwab() {
  if (stepNo != 8 || !(boxContains(useTool[2], touchPos) || onThumb(2))) return false;
  lockTouches(kInHand);
  stepNo = 9;
  hint->HideHand();
  hint->HideAllArrow2(5);
  playSound("button_touch.mp3");
  toolLoop[2].start("cotton.mp3", true);
  wetSwab->stopAllActions();
  wetSwab->setVisible(true);
  blankOut(2);
  ++takenCount[2];
  useTool[2]->setVisible(false);
  if (panel.layer) {
    panel.layer->stopAllActions();
    panel.layer->setVisible(true);
    panel.layer->setPosition(dp(kPanelOn));
  }
  for (eng::Sprite* part : {iodineBottleFront, iodineBottleBack}) {
    part->stopAllActions();
    part->setPosition(dp(kIodineBottle) + kDown);
  }
  holdTouch();
  return true;
}

// The clamp's taps: three open the wound, three close it, the next takes it up.
bool Ribs_Surgery::startOnClamp() {
  if (stepNo < 16 || stepNo > 36 || (stepNo > 18 && stepNo < 33)) return false;
  if (!boxContains(clampTool, touchPos)) return false;
  playSound("touch_obj.mp3");
  const int from = stepNo;
  if (from == 36) {
    lockTouches(kInHand);
    stepNo = 37;
    hint->HideHand();
    hint->HideAllArrow2(5);
    clampTool->stopAllActions();
    clampTool->setGlobalZOrder(1);
    homePos = clampTool->getPosition();
    holdTouch();
    return true;
  }
  lockTouches(kRunning);
  stepNo = from + 1;
  hint->HideAllArrow2(5);
  auto arrowAgain = [this] {
    after(this, 0.3f, [this] { ArrowHand(7); });
    releaseTouchesAfter(0.3f);
  };
  switch (from) {
    case 16:
      clampTool->setPosition(dp(kClampOpen));
      clampTool->setTexture("clamp-use-1_ribs.png");
      openWound->setVisible(true);
      cutWound->setVisible(false);
      arrowAgain();
      break;
    case 17:
      clampTool->setTexture("clamp-use-2_ribs.png");
      openWound->setTexture("open-cut-part-bone-2_ribs.png");
      arrowAgain();
      break;
    case 18:
      clampTool->setTexture("clamp-use-3_ribs.png");
      openWound->setTexture("close-cut-part-bone-3_ribs.png");
      for (eng::Node* n : {static_cast<eng::Node*>(healedRib), static_cast<eng::Node*>(brokenBone),
                           static_cast<eng::Node*>(bonePiece), static_cast<eng::Node*>(swelling)}) {
        n->setVisible(true);
      }
      thumbBackAt(5, 0.3f);
      after(this, 0.3f, [this] { ToolCome(6); });
      break;
    case 33:
      for (eng::Node* n : std::initializer_list<eng::Node*>{markerLine, healedRib, brokenBone, bonePiece, swelling,
                                                            steelSet, screwSet[1], screwSet[2], screwSet[3],
                                                            screwSet[4], plateUp, plateDown}) {
        n->setVisible(false);
      }
      clampTool->setPosition(dp(kClampSet));
      clampTool->setTexture("clamp-use-2_ribs.png");
      openWound->setTexture("close-cut-part-bone-2_ribs.png");
      arrowAgain();
      break;
    case 34:
      clampTool->setTexture("clamp-use-1_ribs.png");
      openWound->setTexture("close-cut-part-bone-1_ribs.png");
      arrowAgain();
      break;
    case 35:
      clampTool->setTexture("clamp-use-1_ribs_new.png");
      openWound->setVisible(false);
      stitchedWound->setVisible(true);
      after(this, 0.3f, [this] {
        run(toolTray, act::moveBy(1, kUp));
        OneWayHand(12);
      });
      releaseTouchesAfter(0.3f);
      break;
    default:
      break;
  }
  return true;
}

// A plate still on the tray; the first one under the finger.
bool Ribs_Surgery::pickPlate() {
  for (int k = 1; k <= 2; ++k) {
    eng::Sprite* plate = trayPlate[k];
    if (!boxContains(plate, touchPos) || plate->getOpacity() != 255) continue;
    plateNo = k;
    playSound("button_touch.mp3");
    lockTouches(kInHand);
    stepNo = 30;
    hint->HideHand();
    hint->HideAllArrow2(5);
    plate->stopAllActions();
    plate->setOpacity(254);
    homePos = plate->getPosition();
    holdTouch();
    return true;
  }
  return false;
}

bool Ribs_Surgery::pickScrew() {
  for (int i = 1; i <= 4; ++i) {
    eng::Sprite* screw = trayScrew[i];
    if (!boxContains(screw, touchPos) || screw->getOpacity() != 255) continue;
    screwNo = i;
    playSound("button_touch.mp3");
    screwState = 3;
    lockTouches(kInHand);
    hint->HideHand();
    hint->HideAllArrow2(5);
    screw->stopAllActions();
    screw->setOpacity(254);
    homePos = screw->getPosition();
    holdTouch();
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- touch move
void Ribs_Surgery::touchMove() {
  if (screwState == 3) return layScrew();
  switch (stepNo) {
    case 1: return fill();
    case 4: return toSite();
    case 7: return dip();
    case 9: return rub();
    case 11: return drawLine(3, kMarkerTip, {842 - 36, 604}, {934 - 36, 150}, false);
    case 13: return drawLine(4, kScalpelTip, {888 - 36, 591}, {990 - 36, 105}, true);
    case 15: return clampOn();
    case 20: return spray();
    case 22: return grabWithTweezers(bonePiece, 23, 8);
    case 23: return carryPiece(bonePiece, toolTray);
    case 25: return cutBone();
    case 27: return grabWithTweezers(newBoneTray, 28, 9);
    case 28: return carryPiece(newBoneTray, steelSet);
    case 30: return layPlate();
    case 32: return drive();
    case 37: return clampToTray();
    case 39: return sew();
    case 44: return bandage();
    default: return;
  }
}

// In the hand: the steps whose moves carry a tool or piece (touch end puts it
// back while touches are locked for it), and a screw carried to its hole.
bool Ribs_Surgery::toolInHand() const {
  if (screwState == 3) return true;
  for (int step : {1, 4, 7, 9, 11, 13, 15, 20, 22, 23, 25, 27, 28, 30, 32, 37, 39, 44}) {
    if (stepNo == step) return true;
  }
  return false;
}

void Ribs_Surgery::fill() {
  eng::Sprite* syringe = useTool[1];
  syringe->setPosition(touchPos);
  if (!boxesMeet(syringe, injectionBottle)) return;
  hint->HideAllArrow2(5);
  lockTouches(kRunning);
  stepNo = 3;
  fillFromBottle(syringe, dp({275, 335}),
                 {"injection-bottle-1_ribs.png", "injection-bottle-2_ribs.png", "injection-bottle-3_ribs.png"});
  releaseTouchesAfter(2.1f);
  after(this, 2.2f, [this] {
    if (stepNo != 3) return;
    hint->OneWayMove(useTool[1]->getPosition() + Vec2(100, 0), targetRing->getPosition() + Vec2(100, 25), 0, 0.5f,
                     1, -1);
  });
  targetRing->setVisible(true);
}

void Ribs_Surgery::toSite() {
  filledSyringe->setPosition(touchPos);
  if (!probeAtRaw(kSyringeTip, targetRing)) return;
  targetRing->setVisible(false);
  hint->HideAllArrow2(5);
  playSound("bubble_pop.mp3");
  run(filledSyringe, act::jumpTo(0.5f, dp({685, 192}), 10));
  lockTouches(kRunning);
  stepNo = 5;
  releaseTouchesAfter(0.5f);
  after(this, 0.3f, [this] { ArrowHand(4); });
}

void Ribs_Surgery::dip() {
  eng::Sprite* swab = useTool[2];
  swab->setPosition(touchPos);
  if (!boxesMeet(swab, iodineBottleBack)) return;
  hint->HideAllArrow2(5);
  playSound("bubble_pop.mp3");
  playSound("splash_on_water.mp3");
  const Vec2 up = dp({324, 333});
  const Vec2 down = dp({324, 200});
  swab->setPosition(up);
  run(swab, act::seq({act::moveTo(0.3f, down), act::moveTo(0.3f, up), act::moveTo(0.3f, down), act::moveTo(0.3f, up)}));
  run(splashParticle, act::seq({act::delay(0.3f), act::show(), act::delay(0.2f), act::hide(), act::delay(0.4f),
                                act::show(), act::delay(0.2f), act::hide()}));
  lockTouches(kRunning);
  stepNo = 8;
  after(this, 1.2f, [this] {
    useTool[2]->setTexture("deep_siccer_2_thigh.png");
    hint->OneWayMove(useTool[2]->getPosition() + Vec2(100, 0), iodineLayer->getPosition() + Vec2(75, 0), 0, 0.5f, 1,
                     -1);
  });
  releaseTouchesAfter(1.3f);
}

void Ribs_Surgery::rub() {
  wetSwab->setPosition(touchPos);
  if (!probeMeets(kSwabTip, iodineLayer)) return;
  if (iodineLayer->getOpacity() <= kIodineFull - 1) {
    rubContact(2, iodineLayer, 1, true);
    redDot->setOpacity(std::max(0, redDot->getOpacity() - 1));
    if (panel.ring) percentValue = static_cast<int>(panel.ring->getPercentage());
  }
  if (iodineLayer->getOpacity() < kIodineFull) return;
  lockTouches(kRunning);
  stepNo = 10;
  completeRub(2);
  StepPraise(iodineLayer->getPosition());
  redDot->setOpacity(0);
  iodineLayer->setOpacity(0);
  run(wetSwab, act::seq({flightHome(homePos), act::hide(), act::call([this] { ToolCome(3); })}));
  run(panel.layer, act::seq({act::delay(0.2f), act::moveTo(0.5f, dp(kPanelOff)), act::hide()}));
  thumbBackAt(2, 0.5f);
}

// The marker (tool 3) and the scalpel (tool 4): touching the top of the line,
// the tool runs down it on its own while the line fills.
void Ribs_Surgery::drawLine(int n, Vec2 probe, Vec2 from, Vec2 to, bool cut) {
  eng::Sprite* tool = useTool[n];
  tool->setPosition(touchPos);
  if (!probeAtRaw(probe, targetMark)) return;
  lockTouches(kRunning);
  stepNo = cut ? 14 : 12;
  playSound("bubble_pop.mp3");
  // Its own loop, kept by id: ending the line cuts no other sound, where
  // stopping every effect would also cut the HUD's sounds and the praise voice.
  strokeAlong(n, cut ? cutLine : markerLine, dp(from), dp(to), 0.2f);
  if (cut) {
    run(cutLine, act::seq({act::delay(3), act::hide()}));
    run(cutWound, act::seq({act::delay(3), act::show()}));
  }
  after(this, 3.1f, [this] { StepPraise(markerLine->getPosition()); });
  thumbBackAt(n, 3.7f);
  if (cut) {
    after(this, 4.5f, [this] { ToolCome(5); });
  } else {
    after(this, 4, [this] {
      ToolOut(1);
      ToolCome(4);
    });
  }
}

void Ribs_Surgery::clampOn() {
  clampTool->setPosition(touchPos);
  if (!boxesMeet(clampTool, targetMark)) return;
  lockTouches(kRunning);
  stepNo = 16;
  playSound("put.mp3");
  run(clampTool, act::moveTo(0.1f, dp(kClampSet)));
  after(this, 0.1f, [this] { StepPraise(markerLine->getPosition()); });
  after(this, 1, [this] { ArrowHand(7); });
  releaseTouchesAfter(1);
}

void Ribs_Surgery::spray() {
  sprayTool->setPosition(touchPos);
  if (sprayParticle) sprayParticle->setPosition(touchPos + kSprayMist);
  if (probeAtRaw(kSprayTip, swelling)) {
    sprayTool->setTexture("spray-use-2_ribs.png");
    swelling->setOpacity(swelling->getOpacity() - 1);
  } else {
    sprayTool->setTexture("spray-use-1_ribs.png");
  }
  if (swelling->getOpacity() > kSwellingGone) return;
  lockTouches(kRunning);
  stepNo = 21;
  if (sprayParticle) {
    sprayParticle->setVisible(false);
    sprayParticle->setPosition(dp(kPark));
  }
  sprayTool->setTexture("spray-use-1_ribs.png");
  // The spray's own loop ends here, not every effect (that would also cut the
  // HUD's sounds and the praise voice).
  toolLoop[6].stop();
  swelling->setOpacity(0);
  run(sprayTool, act::seq({act::delay(0.2f), act::backInOut(act::moveTo(0.5f, homePos)), act::hide()}));
  after(this, 0.5f, [this] { StepPraise(swelling->getPosition()); });
  thumbBackAt(6, 0.7f);
  after(this, 1.2f, [this] {
    ToolOut(2);
    ToolCome(7);
  });
}

void Ribs_Surgery::grabWithTweezers(eng::Node* piece, int next, int arrow) {
  tweezerDown->setPosition(touchPos);
  tweezerUp->setPosition(touchPos);
  if (!probeAtRaw(kTweezerTip, piece)) return;
  playSound("pick_up_tool.mp3");
  stepNo = next;
  ArrowHand(arrow);
}

// The tweezers carry the bone piece to the tray (step 23) or the new bone onto
// the steel-set spot (step 28).
void Ribs_Surgery::carryPiece(eng::Node* piece, eng::Node* target) {
  tweezerDown->setPosition(touchPos);
  tweezerUp->setPosition(touchPos);
  piece->setPosition(touchPos + kTweezerTip);
  if (!probeAtRaw(kTweezerTip, target)) return;
  playSound("put.mp3");
  hint->HideAllArrow2(5);
  lockTouches(kRunning);
  for (eng::Sprite* t : {tweezerDown, tweezerUp}) {
    run(t, act::seq({act::delay(0.2f), act::backInOut(act::moveTo(0.5f, homePos)), act::hide()}));
  }
  thumbBackAt(7, 0.7f);
  if (piece == bonePiece) {
    stepNo = 24;
    run(bonePiece, act::moveTo(0.2f, dp(kTrayAt)));
    after(this, 0.5f, [this] { StepPraise(dp(kTrayAt)); });
    run(this, act::seq({act::delay(0.3f), act::call([this] { ToolOut(3); }), act::delay(0.9f),
                        act::call([this] { ToolCome(9); })}));
    return;
  }
  stepNo = 29;
  newBoneTray->setVisible(false);
  newBoneTray->setPosition(dp(kPark));
  steelSet->setVisible(true);
  after(this, 0.5f, [this] { StepPraise(steelSet->getPosition()); });
  after(this, 1.2f, [this] {
    hint->OneWayMove(trayPlate[2]->getPosition() + Vec2(100, 0), steelSet->getPosition() + Vec2(75, 0), 0, 0.5f, 1,
                     -1);
  });
  releaseTouchesAfter(1.3f);
}

void Ribs_Surgery::cutBone() {
  boneCutter->setPosition(touchPos);
  const Vec2 tip = touchPos + dp(kCutterTip);
  if (creamParticle) creamParticle->setPosition(tip);
  if (probeMeets(kCutterTip, brokenBone) && brokenBone->getOpacity() > kBoneGone) {
    showNode(creamParticle, true);
    rubContact(8, brokenBone, -1, true);
    if (panel.ring) percentValue = static_cast<int>(panel.ring->getPercentage());
  } else {
    showNode(creamParticle, false);
    toolLoop[8].pause();
  }
  if (brokenBone->getOpacity() > kBoneGone) return;
  lockTouches(kRunning);
  stepNo = 26;
  if (panel.ring) panel.ring->setPercentage(100);
  if (panel.number) panel.number->setString("100");
  toolLoop[8].stop();
  if (creamParticle) {
    creamParticle->setVisible(false);
    creamParticle->setPosition(dp(kPark));
  }
  brokenBone->setOpacity(0);
  run(boneCutter, act::seq({flightHome(homePos), act::hide()}));
  run(panel.layer, act::seq({act::delay(0.2f), act::moveTo(0.5f, dp(kPanelOn) + kDown), act::hide()}));
  thumbBackAt(8, 0.5f);
  after(this, 0.5f, [this] { StepPraise(brokenBone->getPosition()); });
  after(this, 1.2f, [this] { ToolCome(10); });
}

void Ribs_Surgery::layPlate() {
  eng::Sprite* plate = trayPlate[plateNo];
  plate->setPosition(touchPos);
  eng::Sprite* slot = nullptr;
  for (eng::Sprite* s : {plateUp, plateDown}) {
    if (s->getOpacity() == 255 && boxesMeet(plate, s)) {
      slot = s;
      break;
    }
  }
  if (!slot) return;
  ++plateCount;
  slot->setOpacity(254);
  lockTouches(kRunning);
  stepNo = 31;
  playSound("P043_screw_putdown.mp3");
  plate->setVisible(false);
  plate->setPosition(dp(kPark));
  slot->setVisible(true);
  if (plateCount == 1) {
    after(this, 0.1f, [this, mine = lockStillMine()] {
      hint->Appriciation();
      if (!mine()) return;
      touchLock.set(kFree);
      stepNo = 29;
    });
    return;
  }
  stepNo = 100;
  screwState = 2;
  run(this, act::seq({act::delay(0.1f), act::call([this] {
                        StepPraise(markerLine->getPosition());
                        ToolOut(3);
                      }),
                      act::delay(1), act::call([this] { ToolCome(11); })}));
}

void Ribs_Surgery::layScrew() {
  eng::Sprite* screw = trayScrew[screwNo];
  screw->setPosition(touchPos);
  int hole = 0;
  for (int k = 1; k <= 4 && !hole; ++k) {
    if (screwSet[k]->getOpacity() == 255 && boxesMeet(screw, screwSet[k])) hole = k;
  }
  if (!hole) return;
  ++screwCount;
  screwSet[hole]->setOpacity(254);
  screwState = 4;
  lockTouches(kRunning);
  playSound("P043_screw_putdown.mp3");
  screw->setVisible(false);
  screw->setPosition(dp(kPark));
  screwSet[hole]->setVisible(true);
  if (screwCount < 4) {
    after(this, 0.1f, [this, mine = lockStillMine()] {
      hint->Appriciation();
      screwState = 2;
      if (mine()) touchLock.set(kFree);
    });
    return;
  }
  stepNo = 31;
  run(this, act::seq({act::delay(0.1f), act::call([this] {
                        StepPraise(markerLine->getPosition());
                        playSound("tool_back.mp3");
                        run(toolTray, act::moveBy(0.5f, kDown));
                      }),
                      act::delay(1), act::call([this] { ToolCome(11); })}));
}

void Ribs_Surgery::drive() {
  screwDriver->setPosition(touchPos);
  const bool onFirst = probeAtRaw(kDriverTip, screwSet[1]);
  const bool onThird = boxesMeet(tipProbe, screwSet[3]);
  int k = 0;
  if (onFirst && driverPair == 0) {
    k = 1;
  } else if (onThird && driverPair == 1) {
    k = 2;
  }
  if (!k) return;
  driverPair = k;
  lockTouches(kRunning);
  stepNo = 33;
  toolLoop[9].start("P043_screw_rotate.mp3", false);
  const DriverPair& pair = kPairs[k];
  screwDriver->setPosition(dp(pair.set));
  run(screwDriver, act::seq({wiggle(), act::moveTo(0.1f, dp(pair.push)), wiggle(), act::delay(0.1f)}));
  run(screwSet[pair.first], act::seq({wiggle(), act::call([this, s = pair.first] {
                                        screwSet[s]->setTexture("screw-set_ribs_new.png");
                                      })}));
  run(screwSet[pair.second], act::seq({act::delay(0.9f), wiggle(), act::call([this, s = pair.second] {
                                         screwSet[s]->setTexture("screw-set_ribs_new.png");
                                         // The driver's own loop, not every effect.
                                         toolLoop[9].stop();
                                       })}));
  run(screwDriver, act::seq({act::delay(2.1f), flightHome(homePos), act::hide()}));
  thumbBackAt(9, 2.6f);
  if (k == 1) {
    after(this, 2.6f, [this, mine = lockStillMine()] {
      glowTo(9);
      pulseWithGlow(9);
      hintTo(9, steelSet);
      hint->Appriciation();
      if (!mine()) return;
      touchLock.set(kFree);
      stepNo = 31;
    });
    return;
  }
  after(this, 2.6f, [this] { StepPraise(markerLine->getPosition()); });
  after(this, 3.6f, [this] { ArrowHand(7); });
  releaseTouchesAfter(3.7f);
}

void Ribs_Surgery::clampToTray() {
  clampTool->setPosition(touchPos);
  tipProbe->setScale(3 * designScale());
  tipProbe->setPosition(touchPos);
  if (!boxesMeet(tipProbe, toolTray)) return;
  lockTouches(kRunning);
  stepNo = 38;
  playSound("put.mp3");
  run(clampTool, act::spawn({act::moveTo(0.3f, dp(kTrayAt)), act::scaleTo(0.3f, 0.5f)}));
  run(this, act::seq({act::delay(0.5f), act::call([this] {
                        StepPraise(dp(kTrayAt));
                        ToolOut(5);
                      }),
                      act::delay(1), act::call([this] {
                        ToolOut(6);
                        ToolCome(12);
                      })}));
}

// Touching the mark, the needle sews the 15 stitches on its own.
void Ribs_Surgery::sew() {
  needleTool->setPosition(touchPos);
  if (!boxesMeet(needleTool, targetMark)) return;
  playSound("button_touch.mp3");
  toolLoop[10].start("taka_levena.mp3", false);
  lockTouches(kRunning);
  stepNo = 43;
  hint->HideHand();
  hint->HideAllArrow2(5);
  needleTool->setPosition(dp(kNeedleStart));
  std::vector<eng::FiniteTimeAction*> strokes;
  for (int k = 1; k <= kStitches; ++k) {
    strokes.push_back(act::spawn({act::rotateTo(0.5f, -90), act::moveTo(0.5f, dp(kDip[k])),
                                  act::call([this, k] { stitch[k]->setVisible(true); })}));
    if (k < kStitches) strokes.push_back(act::spawn({act::rotateTo(0.2f, 0), act::moveTo(0.2f, dp(kRise[k]))}));
  }
  run(needleTool, eng::Sequence::create(strokes));
  // The needle's own loop ends with the sewing, not every effect.
  run(needleTool, act::seq({act::delay(10.5f), act::call([this] { toolLoop[10].stop(); }), act::delay(0.1f),
                            act::rotateTo(0.1f, 0), act::moveTo(0.5f, homePos), act::hide()}));
  thumbBackAt(10, 11.2f);
  run(this, act::seq({act::delay(11.3f), act::call([this] { StepPraise(markerLine->getPosition()); }), act::delay(1),
                      act::call([this] { ToolCome(13); })}));
}

void Ribs_Surgery::bandage() {
  bandageTool->setPosition(touchPos);
  tipProbe->setPosition(touchPos);
  if (!boxesMeet(tipProbe, stitchedWound)) return;
  levelWon();
  lockTouches(kRunning);
  stepNo = 45;
  playSound("bandage.mp3");
  run(bandageTool, act::moveTo(0.1f, dp(kWound)));
  after(this, 0.1f, [this] { StepPraise(dp(kWound)); });
  thumbBackAt(11, 0.5f);
  // The level end; no touch is taken again. The reward is paid as the next
  // button comes, so a player who leaves at once finds it stored.
  run(this, act::seq({act::delay(0.8f), act::call([this] { ToolOut(7); }), act::delay(0.5f),
                      act::call([this] { showNextAndPay(); })}));
  scheduleOnce(&Ribs_Surgery::viewComplete, 1.5f);
}

// ---------------------------------------------------------------- touch end
void Ribs_Surgery::toolReturn(int backTo, int n, std::initializer_list<eng::Sprite*> tools,
                              std::function<void()> hintFn) {
  hint->HideAllArrow2(5);
  hint->HideHand();
  stepNo = backTo;
  bool first = true;
  for (eng::Sprite* tool : tools) {
    flyBack(tool, homePos, 0.5f, first ? "tool_back_to_place.mp3" : "", true);
    first = false;
  }
  toolThumb[n]->setOpacity(ThumbReady);
  thumbBackAt(n, 0.5f);
  light(0.5f, n, std::move(hintFn));
  releaseTouchesAfter(0.6f);
}

void Ribs_Surgery::touchEnd() {
  if (touchLock.value() != kInHand) return;
  auto bottleDown = [this] {
    injectionBottle->stopAllActions();
    injectionBottle->setPosition(dp(kBottle) + kDown);
  };
  auto iodineDown = [this] {
    for (eng::Sprite* part : {iodineBottleBack, iodineBottleFront}) {
      part->stopAllActions();
      part->setPosition(dp(kIodineBottle) + kDown);
    }
  };
  switch (stepNo) {
    case 1:
      bottleDown();
      return toolReturn(0, 1, {useTool[1]}, [this] { ArrowHand(1); });
    case 4:
      bottleDown();
      after(this, 0.5f, [this] {
        if (stepNo == 3) filledSyringe->setPosition(dp(kPark));
      });
      return toolReturn(3, 1, {filledSyringe}, [this] { ArrowHand(1); });
    case 7:
      iodineDown();
      return toolReturn(6, 2, {useTool[2]}, {});
    case 9:
      toolLoop[2].stop();
      iodineDown();
      toolReturn(8, 2, {}, {});
      run(wetSwab, act::seq({flightHome(homePos), act::hide(), act::call([this] {
                               if (stepNo == 8) hintTo(2, iodineLayer);
                             })}));
      after(this, 0.5f, [this] {
        if (stepNo == 8) wetSwab->setPosition(dp(kPark));
      });
      return;
    case 11:
      return toolReturn(10, 3, {useTool[3]}, [this] { hintTo(3, targetMark); });
    case 13:
      return toolReturn(12, 4, {useTool[4]}, [this] { hintTo(4, targetMark); });
    case 15:
      return toolReturn(14, 5, {clampTool}, [this] { hintTo(5, targetMark); });
    case 20:
      if (sprayParticle) {
        sprayParticle->setVisible(false);
        sprayParticle->setPosition(dp(kPark));
      }
      sprayTool->setTexture("spray-use-1_ribs.png");
      toolLoop[6].stop();
      return toolReturn(19, 6, {sprayTool}, [this] { hintTo(6, swelling); });
    case 22:
      return toolReturn(21, 7, {tweezerDown, tweezerUp}, [this] { hintTo(7, bonePiece); });
    case 25:
      if (creamParticle) {
        creamParticle->setVisible(false);
        creamParticle->setPosition(dp(kPark));
      }
      toolLoop[8].stop();
      return toolReturn(24, 8, {boneCutter}, [this] { hintTo(8, brokenBone); });
    case 27:
      return toolReturn(26, 7, {tweezerDown, tweezerUp}, [this] { OneWayHand(9); });
    case 30: {
      hint->HideHand();
      stepNo = 29;
      eng::Sprite* plate = trayPlate[plateNo];
      carryBack(plate, homePos);
      plate->setOpacity(255);
      after(this, 0.5f, [this] {
        if (stepNo != 29) return;
        hint->OneWayMove(trayPlate[2]->getPosition() + Vec2(100, 0), steelSet->getPosition() + Vec2(75, 0), 0, 0.5f,
                         1, -1);
      });
      releaseTouchesAfter(0.6f);
      return;
    }
    case 32:
      return toolReturn(31, 9, {screwDriver}, [this] { hintTo(9, steelSet); });
    case 37:
      hint->HideHand();
      stepNo = 36;
      clampTool->setGlobalZOrder(0);
      run(clampTool, act::seq({flightHome(homePos), act::call([this] {
                                 if (stepNo == 36) OneWayHand(12);
                               })}));
      releaseTouchesAfter(0.6f);
      return;
    case 39:
      return toolReturn(38, 10, {needleTool}, [this] { hintTo(10, targetMark); });
    case 44:
      return toolReturn(43, 11, {bandageTool}, [this] { hintTo(11, stitchedWound); });
    default:
      break;
  }
  if (screwState == 3) {
    hint->HideHand();
    screwState = 2;
    eng::Sprite* screw = trayScrew[screwNo];
    carryBack(screw, homePos);
    screw->setOpacity(255);
    after(this, 0.5f, [this] {
      if (screwState == 2) OneWayHand(15);
    });
    releaseTouchesAfter(0.6f);
  }
}
