#include "surgeries/Knee_Surgery.h"

#include <optional>
#include <span>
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
#include "services/Hand_Indication.h"
#include "services/coin_panal.h"

using eng::Vec2;
using namespace surgery;

namespace {

// The tray, in thumb order: page 1 = 1-3, page 2 = 4-6, page 3 = 7-9.
constexpr ComeTool kTools[] = {
    {"cotton with iodine: dipped in the bowl, then rubbed over the knee", 0},
    {"marker: draws the incision line", 0},
    {"scalpel: cuts along it; two blood pools well up", 0},
    {"blood cleaner: takes the two pools away", 0},
    {"retractor: set on the cut; taps open the knee and later close it", 0},
    {"drill: bores the three bones one after the other", 150},
    {"cement gun: fills three spots", 250},
    {"plates: a tap brings their tray; three plates are laid on the knee", 0},
    {"needle: sews the cut with 23 stitches", 0},
};
constexpr ComeRail kRail{1423, 923, {561, 384, 213}};
constexpr int kThumbZ = 2;
constexpr int kTrayZ = 4;

constexpr Vec2 kPark{2000, 2000};
// The iodine bowl rises under the cotton when it is picked and drops away after.
constexpr Vec2 kBowlUp{235, 122};
constexpr Vec2 kBowlDown{235, -378};
constexpr Vec2 kPanelOn{0, 0};
constexpr Vec2 kPanelOff{0, -500};
// The wound: every line, cut and closing frame stands here.
constexpr Vec2 kWound{618, 292};
constexpr Vec2 kIncisionRing{408, 520};
constexpr Vec2 kTapBurst{630, 312};
constexpr Vec2 kTrayUp{219, 121};
constexpr Vec2 kTrayAway{219, -1200};
// The hint from the closed knee to the tray, for the retractor.
constexpr Vec2 kHintKnee{714, 298};
constexpr Vec2 kHintTray{174, 86};

// Ring spots: the two pools, the three bones (in drilling order 2, 3, 1) and the
// three cement spots.
constexpr Vec2 kPoolAt[] = {{}, {485, 444}, {734, 150}};
constexpr Vec2 kPoolRing[] = {{}, {483, 440}, {735, 147}};
constexpr Vec2 kCoatAt{594, 291};
constexpr Vec2 kFillAt[] = {{}, {538, 384}, {607, 258}, {699, 373}};
constexpr Vec2 kBonePos[] = {{}, {538, 384}, {603, 261}, {699, 373}};
constexpr Vec2 kBoneRing[] = {{}, {585, 326}, {633, 226}, {732, 330}};
constexpr Vec2 kCementSpot[] = {{}, {525, 427}, {603, 261}, {686, 364}};

// The blood cleaner's nozzle is 135 right of and 106 below the finger; it is set
// beside the pool it cleans.
constexpr Vec2 kCleanerNozzle{135, -106};
constexpr Vec2 kCleanerAt[] = {{}, {350, 548}, {595, 255}};
// The cement gun's muzzle is 272 right of and 24 above the finger.
constexpr Vec2 kGunMuzzle{272, 24};
constexpr Vec2 kGunAt[] = {{}, {255, 403}, {333, 236}, {427, 342}};
// The cotton's tip, 10 right of and 140 below the finger.
constexpr Vec2 kCottonTip{10, -140};
// Each counted rub raises the coat by 1 and the panel by this much; at
// kCoatDone the knee is clean.
constexpr int kCoatDone = 245;

// One bore of the drill: the bone, where the drill starts, its path, when its
// sound stops and where the praise bursts.
constexpr Vec2 kBorePath0[] = {{647, 213}, {615, 207}, {627, 243}, {595, 234},
                               {608, 260}, {580, 243}, {589, 259}};
constexpr Vec2 kBorePath1[] = {{749, 288}, {736, 279}, {718, 294}, {727, 327},
                               {696, 319}, {716, 358}, {691, 350}, {695, 381}};
constexpr Vec2 kBorePath2[] = {{576, 297}, {585, 330}, {534, 328}, {542, 364},
                               {500, 363}, {514, 388}, {485, 391}, {495, 414},
                               {462, 415}, {462, 441}, {438, 429}};
struct Bore {
  int bone;
  Vec2 start;
  std::span<const Vec2> path;
  float soundStops;
  Vec2 praiseAt;
};
const Bore kBores[] = {
    {2, {649, 187}, kBorePath0, 3.5f, {543, 408}},
    {3, {736, 279}, kBorePath1, 4.f, {603, 262}},
    {1, {590, 277}, kBorePath2, 5.5f, {692, 366}},
};

// A plate is laid where its bone was, and praised a little off it.
constexpr Vec2 kPlateThumbAt[] = {{}, {107, 129}, {223, 69}, {340, 128}};
constexpr Vec2 kPlateAt[] = {{}, {538, 384}, {603, 261}, {699, 373}};
constexpr Vec2 kPlatePraise[] = {{}, {556, 404}, {601, 271}, {688, 362}};

// The retractor's taps: from which sub-step, the value the tap sets, the value a
// call-back sets 0.3 s later, and where its two pieces then stand.
struct RetractorTap {
  int from;
  int set;
  int then;
  Vec2 tool;
  Vec2 piece;
};
constexpr RetractorTap kTaps[] = {
    {2, 3, 4, {497, 176}, {797, 434}},    {4, 5, 6, {444, 142}, {807, 475}},
    {6, 7, 8, {396, 96}, {822, 505}},     {9, 10, 11, {439, 146}, {808, 477}},
    {11, 12, 13, {491, 181}, {786, 445}}, {13, 14, 15, {512, 189}, {759, 403}},
};
constexpr Vec2 kRetractorSet{512, 189};
constexpr Vec2 kRetractorPieceSet{759, 403};

// Stitches in sewing order, and the needle's down and up points for each.
constexpr Vec2 kStitch[] = {
    {},         {425, 512}, {446, 496}, {466, 478}, {484, 462}, {501, 445}, {516, 429},
    {532, 411}, {548, 392}, {567, 373}, {585, 354}, {603, 331}, {621, 309}, {640, 285},
    {658, 264}, {676, 241}, {692, 218}, {710, 199}, {731, 174}, {749, 151}, {763, 130},
    {777, 110}, {792, 91},  {808, 68}};
constexpr Vec2 kNeedleDown[] = {
    {},         {307, 495}, {328, 477}, {349, 462}, {366, 445}, {383, 428}, {399, 410},
    {413, 391}, {430, 373}, {450, 356}, {466, 336}, {485, 316}, {501, 290}, {521, 268},
    {539, 247}, {557, 220}, {573, 199}, {594, 182}, {612, 158}, {630, 133}, {644, 114},
    {659, 94},  {675, 74},  {689, 50}};
constexpr Vec2 kNeedleUp[] = {
    {},         {311, 462}, {334, 442}, {350, 428}, {366, 408}, {384, 396}, {400, 376},
    {416, 360}, {435, 340}, {451, 319}, {469, 297}, {487, 276}, {506, 254}, {523, 229},
    {543, 208}, {558, 183}, {576, 165}, {597, 139}, {613, 116}, {631, 96},  {643, 75},
    {658, 55},  {674, 33}};
constexpr int kStitches = 23;

Vec2 dp(Vec2 p) { return designPoint(p.x, p.y); }

}  // namespace

// ---------------------------------------------------------------- creation
eng::Scene* Knee_Surgery::createScene() { return sceneOf<Knee_Surgery>(); }

Knee_Surgery::~Knee_Surgery() = default;

bool Knee_Surgery::init() {
  const bool opened = openScene(&Hand_Knee_Surgery, coin_Knee_Surgery,
                                [this](NodeBuilder& build) { buildScene(build); },
                                [this] { nameNodes(); });
  if (!opened) return false;
  ToolCome(1);
  return true;
}

void Knee_Surgery::buildScene(NodeBuilder& build) {
  background = build.sprite("bg_kneeS.png", {512, 384});
  buildGlow(build, "neckbutton_glow.png");
  iodineCoat = build.sprite("apply_iodin_kneeS.png", kCoatAt);
  if (iodineCoat) iodineCoat->setOpacity(0);
  bowlBack = build.sprite("BackSpine_iodin_back.png", kBowlDown);
  buildThumbs(build, kTools, "knee_thumb_%d.png", kRail, ThumbRest, kThumbZ);
  buildRubPanel(build, kPanelOff, {268.999908f, 88.500206f}, {260.499908f, 88.500206f},
                {295.999908f, 87.500214f});
  buildProbe(build, {523, 563}, 1.5f);
  buildLocks(build);
  markerLine = build.bar("line_kneeS.png", kWound, {0, 1}, {0, 1}, 0, 0);
  cutLine = build.bar("cut_kneeS.png", kWound, {0, 1}, {0, 1}, 0, 0);
  openWound = build.sprite("open_animation_1_kneeS.png", kWound);
  closeWound = build.sprite("cut_close_ani_1_knee.png", kWound);
  closedCut = build.sprite("stich_2_kneeS.png", kWound);
  for (eng::Node* n : {static_cast<eng::Node*>(openWound), static_cast<eng::Node*>(closeWound),
                       static_cast<eng::Node*>(closedCut)}) {
    if (n) n->setVisible(false);
  }
  for (int k = 1; k <= kStitches; ++k) {
    stitch[k] = build.sprite("stich_kneeS.png", kStitch[k]);
    if (stitch[k]) stitch[k]->setVisible(false);
  }
  // Invisible marks and probes: only their boxes are read.
  auto mark = [&](Vec2 pos, float scale) {
    eng::Sprite* s = build.sprite("CloseSelected.png", pos, scale);
    if (s) s->setVisible(false);
    return s;
  };
  targetMark = mark({409, 520}, 2);
  for (int k = 1; k <= 2; ++k) {
    bloodPool[k] = build.sprite(numbered("blood_%d_kneeS.png", k), kPoolAt[k], 0);
  }
  cleanerProbe = mark({409, 520}, 1);
  for (int k = 1; k <= 3; ++k) {
    cementFill[k] = build.sprite(numbered("cement_%d_kneeS.png", k), kFillAt[k], 0);
  }
  cementProbe = mark({409, 520}, 1);
  for (int k = 1; k <= 3; ++k) spotMark[k] = mark(kCementSpot[k], 0.5f);
  tray = build.sprite("tray_kneeS.png", kTrayAway, 1, kTrayZ);
  for (int k = 1; k <= 3; ++k) {
    plateThumb[k] = build.sprite(numbered("plat_%d_thumb_kneeS.png", k), {kPlateThumbAt[k].x, -1200}, 1, 5);
  }
  for (int k = 1; k <= 3; ++k) plate[k] = build.sprite(numbered("plat_use_%d_kneeS.png", k), kPark, 1, 5);
  retractorPiece = build.sprite("Knee_UseTool_52.png", kPark, 1, 3);
  retractorProbe = mark({409, 520}, 1);
  buildTools(build);
  bowlFront = build.sprite("BackSpine_iodin_front.png", kBowlDown, 1, 4);
  for (int k = 1; k <= 3; ++k) {
    bone[k] = build.sprite(numbered("bone_%d_kneeS.png", k), kBonePos[k], 1, 4);
    if (bone[k]) bone[k]->setVisible(false);
  }
  for (int k = 1; k <= 3; ++k) {
    ringMark[k] = build.sprite("round_indicator_meet.png", kPark, 1, 5);
    if (ringMark[k]) ringMark[k]->setVisible(false);
  }
}

// The in-hand sprites: one per thumb but the plates' (thumb 8), whose plates lie
// on their own tray. The needle of thumb 9 is the eighth picture.
void Knee_Surgery::buildTools(NodeBuilder& build) {
  for (int n = 1; n <= toolCount(); ++n) {
    if (n == 8) continue;
    const int picture = n == 9 ? 8 : n;
    eng::Sprite* tool = buildUseTool(build, n, numbered("Knee_UseTool_%d.png", picture), kPark, 3);
    if (tool) tool->setOpacity(250);
  }
  if (useTool[9]) useTool[9]->setName("needle");
  // The drill's spray and the cleaner's mist run for as long as they are shown.
  auto effectOn = [](eng::Sprite* tool, const char* plist, Vec2 at, float scale) -> eng::ParticleSystem* {
    if (!tool) return nullptr;
    eng::ParticleSystem* p = eng::ParticleSystem::create(plist);
    if (!p) return nullptr;
    p->setPosition(dp(at));
    p->setScale(scale * designScale());
    p->setDuration(-1);
    p->setVisible(false);
    tool->addChild(p, 0);
    return p;
  };
  drillSpray = effectOn(useTool[6], "CreamVarakh_Particle.plist", {110.992889f, 135.100403f}, 1);
  cleanerMist = effectOn(useTool[4], "hairDryer.plist", {293.042297f, 2.000336f}, 0.5f);
}

void Knee_Surgery::nameNodes() {
  const std::pair<eng::Node*, const char*> names[] = {
      {iodineCoat, "iodineCoat"},   {bowlFront, "bowlFront"},     {bowlBack, "bowlBack"},
      {markerLine, "markerLine"},   {cutLine, "cutLine"},         {openWound, "openWound"},
      {closeWound, "closeWound"},   {closedCut, "closedCut"},     {targetMark, "targetMark"},
      {cleanerProbe, "cleanerProbe"}, {cementProbe, "cementProbe"}, {tray, "tray"},
      {retractorPiece, "retractorPiece"}, {retractorProbe, "retractorProbe"}, {panel.layer, "rubPanel"},
  };
  giveNames(names);
  giveNumberedNames(stitch, "stitch", kStitches);
  giveNumberedNames(bloodPool, "bloodPool", 2);
  giveNumberedNames(cementFill, "cementFill", 3);
  giveNumberedNames(spotMark, "spotMark", 3);
  giveNumberedNames(plateThumb, "plateThumb", 3);
  giveNumberedNames(plate, "plate", 3);
  giveNumberedNames(bone, "bone", 3);
  giveNumberedNames(ringMark, "ringMark", 3);
}

eng::ParticleSystem* Knee_Surgery::burst(const std::string& plist, Vec2 pos, std::optional<float> duration,
                                         int z) {
  return addBurst(this, plist, {.at = dp(pos), .seconds = duration, .z = z});
}

eng::Sprite* Knee_Surgery::inHand(int n) const { return useTool.at(n); }

// ---------------------------------------------------------------- tray stages
void Knee_Surgery::ToolCome(int n) {
  switch (n) {
    case 1:
      pageIn({{1, 0}, {2, 0.3f}, {3, 0.6f}});
      lightThumb(1.7f, 1, [this] { ArrowHand(1); });
      break;
    case 2:
      lightThumb(0, 2, [this] { OneWayHand(2); });
      break;
    case 3:
      lightThumb(0, 3, [this] { OneWayHand(3); });
      break;
    case 4:
      pageIn({{4, 0.9f}, {5, 1.2f}, {6, 1.5f}});
      lightThumb(2, 4, [this] { OneWayHand(4); });
      break;
    case 5:
      lightThumb(0, 5, [this] { OneWayHand(5); });
      break;
    case 6:
      lightThumb(0, 6, [this] { OneWayHand(10); });
      break;
    case 7:
      // Thumb 7 is ready 1.7 s on, as its page starts to slide in; the glow
      // shows only once the page stands.
      thumbGlow->setVisible(false);
      run(thumbGlow, act::seq({act::delay(3), act::show()}));
      pageIn({{7, 1.8f}, {8, 2.1f}, {9, 2.4f}});
      after(this, 1.7f, [this] {
        thumbGlow->setPosition(dp({923, 561}));
        pulseWithGlow(7);
        toolThumb[7]->setOpacity(ThumbReady);
      });
      break;
    case 8:
    case 9:
      toolThumb[n]->setVisible(true);
      lightThumb(0, n);
      break;
    case 10:
      run(tray, act::moveTo(1, dp(kTrayUp)));
      for (int k = 1; k <= 3; ++k) run(plateThumb[k], act::moveTo(1, dp(kPlateThumbAt[k])));
      break;
    case 11:
      run(tray, act::moveTo(1, dp(kTrayUp)));
      break;
    default:
      break;
  }
}

void Knee_Surgery::ToolOut(int n) {
  switch (n) {
    case 1:
      pageOut({{1, 0}, {2, 0}, {3, 0}}, 0.5f, false);
      break;
    case 2:
      pageOut({{4, 0}, {5, 0}, {6, 0}}, 0.5f, false);
      break;
    case 3:
      // The level end: the last page leaves, the confetti and the next button
      // come a second later, with the reward.
      pageOut({{7, 0}, {8, 0}, {9, 0}}, 0.5f, false);
      scheduleOnce(&Knee_Surgery::ViewCompleteParticle, 1);
      after(this, 1, [this] { hud->Money_Get(); });
      break;
    default:
      break;
  }
}

void Knee_Surgery::ViewCompleteParticle(float) {
  endParticle = eng::ParticleSystem::create("paperparticle.plist");
  if (endParticle) {
    endParticle->setPosition(dp({512, 768}));
    endParticle->setScale(1);
    endParticle->setDuration(2);
    addChild(endParticle, 0);
  }
  playSound("cheer.mp3");
  hud->Enter_Next_Btn();
}

void Knee_Surgery::GenralParticleLarge(Vec2 pos) {
  praiseParticle = addBurst(this, "All_tool_final_pa.plist", {.at = dp(pos), .seconds = 0.2f});
  playSound("particals_large.mp3");
}

// ---------------------------------------------------------------- rings and hints
void Knee_Surgery::showRing(int k, Vec2 spot) {
  eng::Sprite* ring = ringMark[k];
  // A ring shown again keeps one spin, not two.
  ring->stopAllActions();
  ring->setPosition(dp(spot));
  auto* spin = act::seq({act::show(), act::rotateBy(2, 360)});
  run(ring, eng::RepeatForever::create(static_cast<eng::ActionInterval*>(spin)));
}

void Knee_Surgery::RingIndicatorCome(int n) {
  switch (n) {
    case 1:
      for (int k = 1; k <= 2; ++k) {
        if (bloodPool[k]->getScale() != 0) showRing(k, kPoolRing[k]);
      }
      break;
    case 2:
    case 3:
    case 4: {
      // The ring on the bone that the drill bores next, while it still stands.
      const int b = kBores[n - 2].bone;
      if (bone[b]->getPosition() == dp(kBonePos[b])) showRing(1, kBoneRing[b]);
      break;
    }
    case 5:
      for (int k = 1; k <= 3; ++k) {
        if (cementFill[k]->getScale() != 1) showRing(k, kCementSpot[k]);
      }
      break;
    default:
      break;
  }
}

void Knee_Surgery::RingIndicatorHide(int index) {
  if (index < 1 || index > 3) return;
  eng::Sprite* ring = ringMark[index];
  ring->stopAllActions();
  ring->setVisible(false);
  ring->setPosition(dp(kPark));
}

void Knee_Surgery::OneWayHand(int n) {
  Vec2 from;
  Vec2 to;
  switch (n) {
    case 1:
      from = dp({319, 379});
      to = dp({719, 322});
      break;
    case 2:
    case 3:
      from = toolThumb[n]->getPosition() + dp({100, 50});
      to = dp({486, 529});
      break;
    case 4:
    case 5:
      // Page 1 has left by then: the hand enters from beyond the right edge.
      from = toolThumb[1]->getPosition() + dp({0, 70});
      to = dp(n == 4 ? Vec2(566, 459) : Vec2(643, 348));
      break;
    case 6:
      from = dp({215, 133});
      to = dp({638, 382});
      break;
    case 10:
      from = dp({1010, 196});
      to = dp({727, 208});
      break;
    default:
      return;
  }
  hint->OneWayMove(from, to, 0, 0.5f, 1, -1);
}

void Knee_Surgery::ArrowHand(int n) {
  if (n == 1) hint->Arrow2Indi(dp({923, 561}), 1, 1, -1, 1);
  if (n == 2) hint->Arrow2Indi(dp({235, 172}), 0, 1, -1, 1);
}

// ---------------------------------------------------------------- touch start
bool Knee_Surgery::onReadyThumb(int n) const {
  return boxContains(toolThumb[n], touchPos) && thumbIs(toolThumb[n], ThumbReady);
}

// One touch acts on one thing: the first test that applies, in this order.
void Knee_Surgery::touchStart() {
  // While one finger holds a tool, another finger's touch takes nothing.
  if (holdsTool()) return;
  auto onNode = [this](const eng::Node* n) { return boxContains(n, touchPos); };

  if (iodineStep == 0 && onReadyThumb(1)) return pickCotton();
  if (iodineStep == 2 && (onNode(toolThumb[1]) || onNode(useTool[1]))) return startRub();
  if (markerStep == 0 && onReadyThumb(2)) {
    markerStep = 1;
    pick(2);
    showRing(1, kIncisionRing);
    return;
  }
  if (scalpelStep == 0 && onReadyThumb(3)) {
    scalpelStep = 1;
    pick(3);
    showRing(1, kIncisionRing);
    return;
  }
  if (bloodStep == 0 && onReadyThumb(4)) {
    bloodStep = 1;
    pick(4);
    RingIndicatorCome(1);
    return;
  }
  if (retractorStep == 0 && onReadyThumb(5)) {
    retractorStep = 1;
    pick(5);
    retractorPiece->stopAllActions();
    retractorPiece->setVisible(true);
    return;
  }
  if ((retractorStep == 6 || retractorStep == 4 || retractorStep == 2) && onNode(useTool[5])) {
    return retractorTap(retractorStep);
  }
  if (drillStep == 0 && onReadyThumb(6) && !isLocked(6)) {
    drillStep = 1;
    pick(6);
    RingIndicatorCome(2);
    return;
  }
  if (onReadyThumb(6) && isLocked(6)) return buy(6);
  if (cementStep == 0 && onReadyThumb(7) && !isLocked(7)) {
    cementStep = 1;
    pick(7);
    RingIndicatorCome(5);
    return;
  }
  if (onReadyThumb(7) && isLocked(7)) return buy(7);
  if (plateStep == 0 && onReadyThumb(8)) return bringPlates();
  if (plateStep == 2 && pickPlate()) return;
  if ((retractorStep == 9 || retractorStep == 11 || retractorStep == 13) && onNode(useTool[5])) {
    return retractorTap(retractorStep);
  }
  if (retractorStep == 15 && (onNode(useTool[5]) || onNode(retractorPiece))) return liftRetractor();
  if (onReadyThumb(9)) {
    pick(9);
    showRing(1, kIncisionRing);
  }
}

void Knee_Surgery::pick(int n) {
  playSound("button_touch.mp3");
  eng::Sprite* thumb = toolThumb[n];
  thumb->setOpacity(ThumbInHand);
  takeFromThumb(n);
  // The glow is parked now; it may have been hidden for a page's slide, and must
  // show wherever it is put next.
  thumbGlow->setVisible(true);
  homePos = thumb->getPosition();
  ++takenCount[n];
  if (eng::Sprite* tool = inHand(n)) {
    // A flight home still under way would hide the tool in the hand.
    tool->stopAllActions();
    tool->setVisible(true);
  }
  holdTouch();
}

void Knee_Surgery::pickCotton() {
  iodineStep = 1;
  pick(1);
  for (eng::Sprite* part : {bowlBack, bowlFront}) {
    part->stopAllActions();
    run(part, act::backInOut(act::moveTo(0.3f, dp(kBowlUp))));
  }
  after(this, 0, [this] { ArrowHand(2); });
}

// The dipped cotton, tapped on its thumb or where it waits, starts the rubbing.
void Knee_Surgery::startRub() {
  iodineStep = 3;
  playSound("button_touch.mp3");
  takeFromThumb(1);
  homePos = toolThumb[1]->getPosition();
  ++takenCount[1];
  useTool[1]->stopAllActions();
  useTool[1]->setVisible(true);
  hint->HideAllArrow2(5);
  toolLoop[1].start("cotton.mp3", true);
  panel.layer->setPosition(dp(kPanelOn));
  for (eng::Sprite* part : {bowlFront, bowlBack}) {
    part->stopAllActions();
    run(part, act::moveTo(0.3f, dp(kBowlDown)));
  }
  holdTouch();
}

// A lit locked thumb is bought, not picked; it is busy for a second after.
void Knee_Surgery::buy(int n) {
  buyTool(n, 2);
  toolThumb[n]->setOpacity(ThumbInHand);
  after(this, 1, [this, n] {
    if (thumbIs(toolThumb[n], ThumbInHand)) toolThumb[n]->setOpacity(ThumbReady);
  });
}

void Knee_Surgery::retractorTap(int from) {
  const RetractorTap* tap = nullptr;
  for (const RetractorTap& t : kTaps) {
    if (t.from == from) tap = &t;
  }
  if (!tap) return;
  retractorStep = tap->set;
  // Until the call-back a second tap finds a value no test takes.
  after(this, 0.3f, [this, then = tap->then] { retractorStep = then; });
  hint->HideArrow1();
  switch (from) {
    case 2:
      cutLine->setPosition(dp(kPark));
      openWound->setTexture("open_animation_1_kneeS.png");
      openWound->setVisible(true);
      break;
    case 4:
      openWound->setTexture("open_animation_2_kneeS.png");
      break;
    case 6:
      openWound->setTexture("open_animation_3_kneeS.png");
      for (int k = 1; k <= 3; ++k) bone[k]->setVisible(true);
      break;
    case 9:
      closeWound->setTexture("cut_close_ani_2_knee.png");
      for (int k = 1; k <= 3; ++k) bone[k]->setVisible(true);
      break;
    case 11:
      closeWound->setTexture("cut_close_ani_3_knee.png");
      break;
    case 13:
      closeWound->setPosition(dp(kPark));
      closedCut->setVisible(true);
      break;
    default:
      break;
  }
  hint->Appriciation();
  GenralParticleLarge(kTapBurst);
  useTool[5]->setPosition(dp(tap->tool));
  retractorPiece->setPosition(dp(tap->piece));
  switch (from) {
    case 2:
      hint->Arrow1Indi(dp({583, 315}), 0.1f, 1, -1);
      break;
    case 4:
      hint->Arrow1Indi(dp({526, 281}), 0.1f, 1, -1);
      break;
    case 6:
      // The knee stands open: the retractor's thumb shows its picture again
      // and the drill is lit.
      after(this, 0.5f, [this] {
        restoreThumb(5);
        ToolCome(6);
      });
      break;
    case 9:
      hint->Arrow1Indi(dp({526, 285}), 0.1f, 1, -1);
      break;
    case 11:
      hint->Arrow1Indi(dp({577, 321}), 0.1f, 1, -1);
      break;
    case 13:
      ToolCome(11);
      hint->OneWayMove(dp(kHintKnee), dp(kHintTray), 0, 0.5f, 1, -1);
      break;
    default:
      break;
  }
}

// The closed retractor, touched on either piece, is taken up for the tray.
void Knee_Surgery::liftRetractor() {
  retractorStep = 16;
  playSound("button_touch.mp3");
  // Taken again while it still flies back from a miss, it keeps the homes it had.
  const bool flying = useTool[5]->getNumberOfRunningActions() > 0 ||
                      retractorPiece->getNumberOfRunningActions() > 0;
  useTool[5]->stopAllActions();
  retractorPiece->stopAllActions();
  if (!flying) {
    homePos = useTool[5]->getPosition();
    pieceHomePos = retractorPiece->getPosition();
  }
  holdTouch();
}

void Knee_Surgery::bringPlates() {
  plateStep = 1;
  after(this, 1, [this] { plateStep = 2; });
  playSound("button_touch.mp3");
  toolThumb[8]->setOpacity(ThumbInHand);
  takeFromThumb(8);
  ToolCome(10);
  after(this, 1, [this] { OneWayHand(6); });
}

// A plate still on the tray (not yet laid) is taken from its place there.
bool Knee_Surgery::pickPlate() {
  for (int i = 1; i <= 3; ++i) {
    if (!boxContains(plateThumb[i], touchPos) || !thumbIs(plate[i], 255)) continue;
    plateStep = 3;
    playSound("button_touch.mp3");
    plateIndex = i;
    // A plate taken again while it flies back stays in the hand.
    plate[i]->stopAllActions();
    plateThumb[i]->stopAllActions();
    plateThumb[i]->setVisible(false);
    plate[i]->setVisible(true);
    homePos = plateThumb[i]->getPosition();
    holdTouch();
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- touch move
// Each tool's own sub-step says whether this move is its: one tool at a time.
void Knee_Surgery::touchMove() {
  if (iodineStep == 3) {
    rub();
  } else if (iodineStep == 1) {
    dip();
  } else if (markerStep == 1) {
    drawIncision(2, markerStep, {264, 573}, {686, 112});
  } else if (scalpelStep == 1) {
    drawIncision(3, scalpelStep, {231, 591}, {651, 130});
  } else if (bloodStep == 1) {
    cleanPool();
  } else if (retractorStep == 1) {
    layRetractor();
  } else if (drillStep == 1) {
    drill();
  } else if (cementStep == 1) {
    cement();
  } else if (plateStep == 3) {
    layPlate();
  } else if (retractorStep == 16) {
    retractorOnTray();
  } else if (thumbIs(toolThumb[9], ThumbInHand)) {
    sew();
  }
}

// In the hand: what touch move carries or touch end puts back.
bool Knee_Surgery::toolInHand() const {
  return iodineStep == 1 || iodineStep == 3 || markerStep == 1 || scalpelStep == 1 || bloodStep == 1 ||
         retractorStep == 1 || retractorStep == 16 || drillStep == 1 || cementStep == 1 || plateStep == 3 ||
         thumbIs(toolThumb[9], ThumbInHand);
}

void Knee_Surgery::dip() {
  eng::Sprite* cotton = useTool[1];
  cotton->setPosition(touchPos);
  if (!boxesMeet(cotton, bowlFront)) return;
  iodineStep = 2;
  cotton->setPosition(dp({226, 388}));
  hint->HideAllArrow2(5);
  const Vec2 down = dp({226, 259});
  const Vec2 up = dp({226, 388});
  run(cotton, act::seq({act::moveTo(0.3f, down), act::moveTo(0.3f, up), act::moveTo(0.3f, down),
                        act::moveTo(0.3f, up)}));
  after(this, 0.3f, [] { playSound("splash_on_water.mp3"); });
  after(this, 0.3f, [this] {
    splashParticle = burst("yellowSplash.plist", {236, 183}, std::nullopt, 2);
    if (splashParticle) splashParticle->setVisible(true);
  });
  after(this, 1.2f, [this] {
    useTool[1]->setTexture("BackSpine_scissor_cotton_2.png");
    OneWayHand(1);
  });
}

void Knee_Surgery::rub() {
  useTool[1]->setPosition(touchPos);
  hint->HideHand();
  if (!probeMeets(kCottonTip, iodineCoat)) return;
  if (iodineCoat->getOpacity() >= kCoatDone) return;
  rubContact(1, iodineCoat, 1, true);
  if (iodineCoat->getOpacity() >= kCoatDone) finishRub();
}

void Knee_Surgery::finishRub() {
  iodineStep = 4;
  completeRub(1);
  iodineCoat->setOpacity(0);
  hint->Appriciation();
  playSound("tool_complete.mp3");
  cleanParticle = burst("clean.plist", kCoatAt, 0.5f, 10);
  run(useTool[1], act::seq({act::moveTo(0.5f, dp({924, 567})), act::hide()}));
  panel.layer->setPosition(dp(kPanelOff));
  // The cotton is done for good: its thumb stays as it is, in hand.
  after(this, 0.5f, [this] {
    restoreThumb(1);
    ToolCome(2);
  });
}

// The marker (n 2) and the scalpel (n 3): touching the top of the incision, the
// tool runs down it on its own while the line fills.
void Knee_Surgery::drawIncision(int n, int& step, Vec2 from, Vec2 to) {
  eng::Sprite* tool = useTool[n];
  tool->setPosition(touchPos);
  hint->HideHand();
  if (!boxesMeet(tool, targetMark)) return;
  step = 2;
  RingIndicatorHide(1);
  toolThumb[n]->setOpacity(ThumbRest);
  playSound("bubble_pop.mp3");
  // Only the tool's own loop (by id) ends with the line; praise and coins go on:
  // stopping every effect would also cut the HUD's sounds and the praise voice.
  strokeAlong(n, n == 2 ? markerLine : cutLine, dp(from), dp(to));
  after(this, 3.1f, [this] { praiseLine(); });
  if (n == 2) {
    run(this, act::seq({act::delay(4), act::call([this] { restoreThumb(2); }), act::delay(1),
                        act::call([this] { ToolCome(3); })}));
    return;
  }
  // The cut bleeds: the first pool wells up at once, the second later.
  run(bloodPool[1], act::seq({act::delay(0.6f), act::scaleTo(1, 1)}));
  run(bloodPool[2], act::seq({act::delay(2.2f), act::scaleTo(1, 1)}));
  run(this, act::seq({act::delay(4), act::call([this] {
                        restoreThumb(3);
                        ToolOut(1);
                      }),
                      act::delay(1), act::call([this] { ToolCome(4); })}));
}

void Knee_Surgery::praiseLine() {
  hint->Appriciation();
  playSound("tool_complete.mp3");
  cleanParticle = burst("clean.plist", kWound, 0.5f, 10);
}

// The end of one target of a tool that serves several (the pools, the cement
// spots): at 2.2 s its clean-up, at 2.7 s the thumb's picture (and the glow) and
// the thumb ready for the next target - or, after the last target, the tool
// retired at 2.8 s without being ready in between.
void Knee_Surgery::targetDone(int n, bool last, std::function<void()> cleanUp,
                              std::function<void()> ready, std::function<void()> retire) {
  auto thumbBack = act::call([this, n, last] {
    restoreThumb(n);
    if (!last) glowTo(n);
  });
  eng::FiniteTimeAction* then = nullptr;
  if (!last) {
    then = act::call([this, n, ready = std::move(ready)] {
      pulseWithGlow(n);
      ready();
      toolThumb[n]->setOpacity(ThumbReady);
    });
  } else {
    then = act::seq({act::delay(0.1f), act::call([this, n, retire = std::move(retire)] {
                       unlightThumb(n);
                       settleThumb(n);
                       toolThumb[n]->setOpacity(ThumbRest);
                       retire();
                     })});
  }
  run(this, act::seq({act::delay(2.2f), act::call(std::move(cleanUp)), act::delay(0.5f), thumbBack, then}));
}

void Knee_Surgery::cleanPool() {
  eng::Sprite* cleaner = useTool[4];
  cleaner->setPosition(touchPos);
  cleanerProbe->setPosition(touchPos + dp(kCleanerNozzle));
  hint->HideHand();
  // Every pool the nozzle meets in this move and that is still there is cleaned.
  std::array<int, 2> hits{};
  int hitCount = 0;
  for (int k = 1; k <= 2; ++k) {
    if (bloodPool[k]->getScale() <= 0 || !boxesMeet(cleanerProbe, bloodPool[k])) continue;
    hits[hitCount++] = k;
    bloodStep = 2;
    toolThumb[4]->setOpacity(ThumbRest);
    ++bloodCount;
    RingIndicatorHide(k);
    injectLoopId = playSound("ZJ_Injection.mp3");
    if (cleanerMist) cleanerMist->setVisible(true);
    cleaner->setPosition(dp(kCleanerAt[k]));
    run(bloodPool[k], act::seq({act::delay(0.2f), act::scaleTo(2, 0)}));
  }
  if (hitCount == 0) return;
  const bool last = bloodCount >= 2;
  if (last) bloodCount = 3;
  targetDone(
      4, last,
      [this, hits, hitCount] {
        for (int h = 0; h < hitCount; ++h) {
          if (cleanerMist) cleanerMist->setVisible(false);
          hint->Appriciation();
          GenralParticleLarge(kPoolAt[hits[h]]);
          eng::AudioEngine::getInstance()->stopEffect(injectLoopId);
          run(useTool[4], act::seq({act::moveTo(0.5f, homePos), act::hide()}));
        }
      },
      [this] { bloodStep = 0; }, [this] { ToolCome(5); });
}

void Knee_Surgery::layRetractor() {
  for (eng::Node* n : {static_cast<eng::Node*>(useTool[5]), static_cast<eng::Node*>(retractorPiece),
                       static_cast<eng::Node*>(retractorProbe)}) {
    n->setPosition(touchPos);
  }
  hint->HideHand();
  if (!boxesMeet(retractorProbe, cutLine)) return;
  retractorStep = 2;
  useTool[5]->setPosition(dp(kRetractorSet));
  retractorPiece->setPosition(dp(kRetractorPieceSet));
  // The second piece lies under the thumbs.
  retractorPiece->setLocalZOrder(kThumbZ - 1);
  hint->Arrow1Indi(dp({594, 329}), 0.1f, 1, -1);
  toolThumb[5]->setOpacity(ThumbRest);
  hint->Appriciation();
}

// The drill bores the bone that drillBone names (2, then 3, then 1) and no other.
void Knee_Surgery::drill() {
  eng::Sprite* tool = useTool[6];
  tool->setPosition(touchPos);
  hint->HideHand();
  if (drillBone < 0 || drillBone > 2) return;
  const int bore = drillBone;
  const Bore& b = kBores[bore];
  if (!boxesMeet(tool, bone[b.bone])) return;
  drillStep = 2;
  RingIndicatorHide(1);
  toolLoop[6].start("driller.mp3", false);
  if (drillSpray) drillSpray->setVisible(true);
  // The sound stops as the drill reaches its last point.
  after(this, b.soundStops, [this] {
    toolLoop[6].stop();
    if (drillSpray) drillSpray->setVisible(false);
  });
  toolThumb[6]->setOpacity(ThumbStage2);
  tool->setPosition(dp(b.start));
  std::vector<eng::FiniteTimeAction*> path;
  for (Vec2 p : b.path) path.push_back(act::moveTo(0.5f, dp(p)));
  path.push_back(act::moveTo(0.5f, homePos));
  path.push_back(act::hide());
  path.push_back(act::call([this, bore] {
    const Bore& done = kBores[bore];
    hint->Appriciation();
    GenralParticleLarge(done.praiseAt);
    eng::Sprite* drilled = bone[done.bone];
    run(drilled, act::spawn({act::moveTo(1, drilled->getPosition() + dp({0, -700})), act::rotateTo(1, 360)}));
    restoreThumb(6);
    if (bore < 2) {
      drillStep = 0;
      toolThumb[6]->setOpacity(ThumbReady);
      drillBone = bore + 1;
      glowTo(6);
    } else {
      drillStep = 3;
      toolThumb[6]->setOpacity(ThumbRest);
      drillBone = 3;
    }
  }));
  if (bore < 2) {
    path.push_back(act::call([this, bore] {
      pulseWithGlow(6);
      RingIndicatorCome(bore + 3);
    }));
  }
  run(tool, eng::Sequence::create(path));
  if (bore == 2) {
    run(this, act::seq({act::delay(6.5f), act::call([this] {
                          settleThumb(6);
                          ToolOut(2);
                        }),
                        act::delay(1), act::call([this] { ToolCome(7); })}));
  }
}

void Knee_Surgery::cement() {
  eng::Sprite* gun = useTool[7];
  gun->setPosition(touchPos);
  cementProbe->setPosition(touchPos + dp(kGunMuzzle));
  hint->HideHand();
  // Every unfilled spot the muzzle meets in this move is filled.
  std::array<int, 3> hits{};
  int hitCount = 0;
  for (int i = 1; i <= 3; ++i) {
    if (cementFill[i]->getScale() >= 0.5f || !boxesMeet(cementProbe, spotMark[i])) continue;
    hits[hitCount++] = i;
    cementStep = 2;
    toolThumb[7]->setOpacity(ThumbRest);
    ++cementCount;
    RingIndicatorHide(i);
    injectLoopId = playSound("ZJ_Injection.mp3");
    after(this, 0.5f, [this] { useTool[7]->setTexture("cement_gun_2_kneeS.png"); });
    gun->setPosition(dp(kGunAt[i]));
    run(cementFill[i], act::seq({act::delay(0.2f), act::scaleTo(2, 1)}));
  }
  if (hitCount == 0) return;
  const bool last = cementCount >= 3;
  if (last) cementCount = 4;
  targetDone(
      7, last,
      [this, hits, hitCount] {
        for (int h = 0; h < hitCount; ++h) {
          hint->Appriciation();
          GenralParticleLarge(kFillAt[hits[h]]);
          eng::AudioEngine::getInstance()->stopEffect(injectLoopId);
          run(useTool[7], act::seq({act::moveTo(0.5f, homePos), act::hide()}));
        }
      },
      [this] {
        cementStep = 0;
        useTool[7]->setTexture("Knee_UseTool_7.png");
      },
      [this] {
        useTool[7]->setTexture("Knee_UseTool_7.png");
        cementStep = 3;
        ToolCome(8);
      });
}

// A plate goes only onto its own mark.
void Knee_Surgery::layPlate() {
  const int i = plateIndex;
  eng::Sprite* p = plate[i];
  p->setPosition(touchPos);
  hint->HideHand();
  if (!boxesMeet(p, spotMark[i])) return;
  plateStep = 2;
  ++plateCount;
  playSound("button_touch.mp3");
  // Laid: it can no longer be picked.
  p->setOpacity(254);
  hint->Appriciation();
  p->setPosition(dp(kPlateAt[i]));
  GenralParticleLarge(kPlatePraise[i]);
  if (plateCount < 3) return;
  // All three laid: the tray leaves and the knee closes over the repair.
  plateStep = 4;
  retractorStep = 9;
  run(tray, act::moveTo(1, dp(kTrayAway)));
  closeWound->setVisible(true);
  markerLine->setVisible(false);
  openWound->setVisible(false);
  for (int k = 1; k <= 3; ++k) {
    plate[k]->setVisible(false);
    cementFill[k]->setVisible(false);
  }
  hint->Arrow1Indi(dp({482, 240}), 0.1f, 1, -1);
}

void Knee_Surgery::retractorOnTray() {
  for (eng::Node* n : {static_cast<eng::Node*>(useTool[5]), static_cast<eng::Node*>(retractorPiece),
                       static_cast<eng::Node*>(retractorProbe)}) {
    n->setPosition(touchPos);
  }
  hint->HideHand();
  // Carried, both pieces lie above the tray.
  useTool[5]->setLocalZOrder(kTrayZ + 1);
  retractorPiece->setLocalZOrder(kTrayZ + 1);
  if (!boxesMeet(retractorProbe, tray)) return;
  retractorStep = 17;
  useTool[5]->setPosition(dp({254, 54}));
  retractorPiece->setPosition(dp({153, 78}));
  hint->Appriciation();
  run(tray, act::seq({act::delay(0.5f), act::moveTo(1, dp(kTrayAway))}));
  run(useTool[5], act::seq({act::delay(0.5f), act::moveTo(1, dp({254, -1200}))}));
  run(retractorPiece, act::seq({act::delay(0.5f), act::moveTo(1, dp({153, -1200})),
                                act::call([this] { ToolCome(9); })}));
}

// Touching the first stitch, the needle sews all 23 on its own.
void Knee_Surgery::sew() {
  eng::Sprite* needle = useTool[9];
  needle->setPosition(touchPos);
  hint->HideHand();
  if (!boxesMeet(needle, stitch[1])) return;
  levelWon();
  toolThumb[9]->setOpacity(ThumbStage2);
  RingIndicatorHide(1);
  toolLoop[9].start("taka_levena.mp3", false);
  needle->setPosition(dp({292, 477}));
  std::vector<eng::FiniteTimeAction*> strokes;
  for (int k = 1; k <= kStitches; ++k) {
    strokes.push_back(act::spawn({act::rotateTo(0.5f, -90), act::moveTo(0.5f, dp(kNeedleDown[k])),
                                  act::call([this, k] {
                                    stitch[k]->setVisible(true);
                                    if (k == kStitches) toolLoop[9].stop();
                                  })}));
    if (k < kStitches) {
      strokes.push_back(act::spawn({act::rotateTo(0.2f, 0), act::moveTo(0.2f, dp(kNeedleUp[k]))}));
    }
  }
  strokes.push_back(act::backInOut(act::moveTo(0.5f, homePos)));
  strokes.push_back(act::hide());
  strokes.push_back(act::call([this] {
    hint->Appriciation();
    GenralParticleLarge({618, 313});
    restoreThumb(9);
  }));
  strokes.push_back(act::delay(0.5f));
  strokes.push_back(act::call([this] { ToolOut(3); }));
  run(needle, eng::Sequence::create(strokes));
}

// ---------------------------------------------------------------- touch end
// What is still in the hand goes back where it was taken; a tool that reached
// its target has moved its sub-step on and is not touched here.
void Knee_Surgery::touchEnd() {
  const std::string back = "tool_back_to_place.mp3";
  if (iodineStep == 3) {
    // The rub stops where it is; a tap on the cotton goes on with it.
    iodineStep = 2;
    toolLoop[1].stop();
    flyBack(useTool[1], dp({924, 568}), 0.5f, back, true);
    panel.layer->setPosition(dp(kPanelOff));
    relight(1, [this] { ArrowHand(1); });
  } else if (iodineStep == 1) {
    iodineStep = 0;
    toolThumb[1]->setOpacity(ThumbReady);
    flyBack(useTool[1], homePos, 0.5f, back, true);
    relight(1, [this] { ArrowHand(1); });
    hint->HideArrow2(5);
    for (eng::Sprite* part : {bowlBack, bowlFront}) {
      part->stopAllActions();
      part->setPosition(dp(kBowlDown));
    }
  }
  if (markerStep == 1) {
    markerStep = 0;
    toolThumb[2]->setOpacity(ThumbReady);
    flyBack(useTool[2], homePos, 0.5f, back, true);
    relight(2, [this] { OneWayHand(2); });
  }
  if (scalpelStep == 1) {
    scalpelStep = 0;
    toolThumb[3]->setOpacity(ThumbReady);
    flyBack(useTool[3], homePos, 0.5f, back, true);
    relight(3, [this] { OneWayHand(3); });
  }
  if (bloodStep == 1) {
    bloodStep = 0;
    toolThumb[4]->setOpacity(ThumbReady);
    flyBack(useTool[4], homePos, 0.5f, back, true);
    relight(4);
    if (bloodCount < 1) after(this, 0.5f, [this] { OneWayHand(4); });
  }
  if (retractorStep == 1) {
    retractorStep = 0;
    toolThumb[5]->setOpacity(ThumbReady);
    flyBack(useTool[5], homePos, 0.5f, back, true);
    flyBack(retractorPiece, homePos, 0.5f, "", true);
    relight(5);
  }
  if (drillStep == 1) {
    drillStep = 0;
    toolThumb[6]->setOpacity(ThumbReady);
    flyBack(useTool[6], homePos, 0.5f, back, true);
    relight(6);
    if (drillBone == 0) after(this, 0.5f, [this] { OneWayHand(10); });
  }
  if (cementStep == 1) {
    cementStep = 0;
    toolThumb[7]->setOpacity(ThumbReady);
    flyBack(useTool[7], homePos, 0.5f, back, true);
    relight(7);
  }
  if (plateStep == 3) {
    plateStep = 2;
    const int n = plateIndex;
    flyBack(plate[n], homePos, 0.5f, back, true);
    run(plateThumb[n], act::seq({act::delay(0.5f), act::show()}));
    if (plateCount == 0) after(this, 0.5f, [this] { OneWayHand(6); });
  }
  if (retractorStep == 16) {
    // Short of the tray: both pieces go back onto the knee, under the thumbs
    // and the tray again.
    retractorStep = 15;
    flyBack(useTool[5], homePos, 0.5f, back, false);
    flyBack(retractorPiece, pieceHomePos, 0.5f, "", false);
    retractorPiece->setLocalZOrder(kThumbZ - 1);
    useTool[5]->setLocalZOrder(kTrayZ - 1);
    after(this, 0.5f, [this] { hint->OneWayMove(dp(kHintKnee), dp(kHintTray), 0, 0.5f, 1, -1); });
  }
  if (thumbIs(toolThumb[9], ThumbInHand)) {
    toolThumb[9]->setOpacity(ThumbReady);
    flyBack(useTool[9], homePos, 0.5f, back, true);
    relight(9);
  }
}

void Knee_Surgery::relight(int n, std::function<void()> then) {
  const unsigned taken = takenCount[n];
  run(this, act::seq({act::delay(0.5f), act::call([this, n, taken] {
                        if (takenCount[n] == taken) glowTo(n);
                      }),
                      act::call([this, n, taken, then = std::move(then)] {
                        if (takenCount[n] != taken) return;
                        pulseWithGlow(n);
                        restoreThumb(n);
                        if (then) then();
                      })}));
}
