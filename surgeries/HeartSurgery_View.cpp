/*
 * Runs the operation as a chain of steps held in stepNo: touchStart compares a tap with the thumb
 * or part that the step awaits, touchMove carries the taken tool and tests its tip against the
 * target, and touchEnd sends an unfinished tool back through kReleaseRows. Reaching the target
 * calls a hit method, which plays the result on fixed timers and opens the next step. Props and
 * rail tools come and go in numbered batches through scheduleIn and scheduleOut. Opacity doubles
 * as a progress mark: 255 is still to be done, 254 is done. homePos and placedCount are shared by
 * successive tools, so a tap or a finished stage must set them afresh before the next one reads
 * them.
 */
#include "surgeries/HeartSurgery_View.h"

#include <cstdio>
#include <string>
#include <utility>

#include "app/design.h"
#include "app/globals.h"
#include "bridges/viewScale.h"
#include "eng/audio.h"
#include "eng/director.h"
#include "eng/event.h"
#include "eng/label.h"
#include "eng/log.h"
#include "eng/particle.h"
#include "eng/skeleton.h"
#include "eng/sprite.h"
#include "eng/ui.h"
#include "services/coin_panal.h"

using eng::Vec2;
using namespace surgery;

namespace {

// Offsets are added after this conversion, so they are in layer units. That is why rise, adding
// 2000 to a node placed by sunk, ends exactly on dp of the same design point.
Vec2 dp(float x, float y) { return designPoint(x, y); }
Vec2 dp(Vec2 p) { return designPoint(p.x, p.y); }
// Props wait 2000 below (or beside) their place until a batch brings them.
Vec2 sunk(float x, float y) { return dp(x, y) + Vec2(0, -2000); }

// The syringe (1), the clips (6) and the laser (8) are locked on every visit.
constexpr int kPrices[] = {320, 0, 0, 0, 0, 800, 0, 200, 0};
// Entry n - 1 of the prices belongs to thumb n: 320 for thumb 1, 800 for thumb 6 and 200 for thumb
// 8. These are also the thumbs for which touchStart asks isLocked; a new price elsewhere would
// need the same check and a purchase case.
const InTray kTray{"tool_%d.png", "button.png", nullptr, kPrices, 255};

constexpr Vec2 kArrowAt{86, 514};
constexpr Vec2 kHand2At{906, 220};
// Where hitRing leaves the blank button once the syringe is finished; blankOn brings it back to
// the rail for the next tool.
constexpr Vec2 kPark{2000, 2000};
constexpr Vec2 kPanelAt{0, 0};
constexpr Vec2 kPanelPark{0, -500};
constexpr Vec2 kBowlAt{299, 96};
constexpr Vec2 kBottleAt{362, 166};
constexpr Vec2 kClampTrayAt{856, 79};
constexpr Vec2 kPlateAt{832, 38};
// Resting places on the raised plate. The clips wait 2000 below them and rise together with the
// plate, so the layout holds during the whole movement.
constexpr Vec2 kClipsOnTray[4] = {{784, 40}, {803, 106}, {908, 93}, {879, 51}};
// Index k links three things: the clip on the tray, its target here and the heart slot "clip-"
// plus k + 1. A clip is accepted only by the target of its own number, so the order must stay the
// same in all of them.
constexpr Vec2 kClipTargets[4] = {{594, 316}, {573, 194}, {511, 342}, {508, 217}};
// Marks 1 and 2 (x 587 and 572) are the two ends of the vessel at target 2 (580, 254); marks 3 and
// 4 (x 515 and 509) are those of the vessel at target 1 (529, 282). hitVesselTarget relies on this
// pairing when it clears the cuts.
constexpr Vec2 kMarks[4] = {{587, 298}, {572, 202}, {515, 327}, {509, 230}};
constexpr Vec2 kNewVesselsOnTray[2] = {{860, 118}, {788, 72}};
// Clamp 2 travels 60 to the right per tap, 588 to 648 to 708, and clamp 3 travels 50 to the left,
// 447 to 397 to 347. Closing goes back through the same half positions, and the shut positions
// equal the places where buildScene creates the clamps.
constexpr Vec2 kClamp2Shut{588, 367};
constexpr Vec2 kClamp3Shut{447, 368};
constexpr Vec2 kClamp2Half{648, 367};
constexpr Vec2 kClamp3Half{397, 368};

// The rub: each stroke on the chest raises the meter and the iodine by these.
constexpr int kRubDone = 245;
// Moves on a pending mark that make one weld.
constexpr int kWeldMoves = 80;

// The needle's own path as it sews, 0.5 s a point.
constexpr Vec2 kNeedlePath[34] = {
    {423, 643}, {468, 649}, {427, 617}, {474, 617}, {427, 590}, {473, 586}, {430, 559},
    {474, 562}, {424, 527}, {472, 526}, {430, 498}, {474, 491}, {431, 466}, {471, 462},
    {429, 437}, {471, 432}, {428, 412}, {470, 404}, {430, 382}, {468, 376}, {430, 348},
    {471, 353}, {428, 317}, {471, 324}, {432, 289}, {471, 288}, {433, 260}, {471, 260},
    {434, 222}, {477, 229}, {439, 197}, {473, 196}, {434, 162}, {470, 167},
};
// One stitch appears per second while the needle passes two points of its path, so 17 stitches
// match the 34 points. Change both tables together.
constexpr Vec2 kStitches[17] = {
    {521, 589}, {524, 559}, {522, 530}, {525, 501}, {522, 470}, {525, 440},
    {523, 410}, {524, 378}, {523, 350}, {521, 319}, {524, 291}, {524, 258},
    {524, 230}, {523, 200}, {525, 169}, {523, 138}, {524, 108},
};

// The slots of the heart hidden until the operation shows them.
constexpr const char* kHiddenSlots[] = {
    "new-nerve-1",   "new-nerve-2",   "scalpel-cut-1", "scalpel-cut-2",
    "scalpel-cut-3", "scalpel-cut-4", "red-nerve-remove", "blue-nerve-remove",
    "clip-1",        "clip-2",        "clip-3",        "clip-4",
};

// RepeatForever wants an ActionInterval, while act::seq hands back the base type. The cast is
// unchecked, so pass only actions that really have a duration, such as a sequence.
eng::ActionInterval* interval(eng::FiniteTimeAction* a) { return static_cast<eng::ActionInterval*>(a); }

}  // namespace

// ---------------------------------------------------------------- release table
// A drag let go off target or before its work was done: the tool goes back (a
// tray tool also hides, and its thumb and the glow come back pulsing after
// 0.7 s), touches wait, and the tap that took the tool is offered again.
struct HeartSurgery_View::ReleaseRow {
  // The value of stepNo this row answers. touchEnd uses the first row that matches, so a second
  // row for the same step would never be reached.
  int step = 0;
  int thumb = 0;  // 0: a part, which stays where it lands
  // For tools whose sound loop must fall silent as soon as the finger lifts.
  bool stopsLoop = false;
  float seconds = 0;  // the flight back
  // True flies at an even pace; false wraps the flight in backOut, which overshoots a little and
  // settles.
  bool linear = false;
  // homePos is what the tap recorded when the tool was taken, already in layer units. `at` is a
  // design point and goes through dp first.
  bool toHome = false;  // else to `at`
  Vec2 at = {};
  int restored = 0;  // the step offered again
  // Kept apart from the flight time: the dipping swab lands after 0.5 s but is offered again only
  // after 0.7 s, when its thumb is back as well.
  float restoreAfter = 0;
};

// A step in which something follows the finger needs a row here, because toolInHand reads the same
// table. It also needs a case in touchEnd's switch that names the node to fly back. The designated
// initialisers must keep the order of the struct's fields.
const HeartSurgery_View::ReleaseRow HeartSurgery_View::kReleaseRows[] = {
    {.step = FillSyringe, .thumb = 1, .seconds = 0.7f, .toHome = true, .restored = PickSyringe,
     .restoreAfter = 0.7f},
    {.step = Inject, .thumb = 1, .seconds = 0.5f, .at = {79, 401}, .restored = TapFilled,
     .restoreAfter = 0.5f},
    {.step = DipSwab, .thumb = 2, .seconds = 0.5f, .at = {81, 353}, .restored = PickSwab,
     .restoreAfter = 0.7f},
    {.step = RubIodine, .thumb = 2, .stopsLoop = true, .seconds = 0.5f, .at = {94, 250}, .restored = TapSwab,
     .restoreAfter = 0.5f},
    {.step = DrawLine, .thumb = 3, .stopsLoop = true, .seconds = 0.5f, .toHome = true, .restored = PickMarker,
     .restoreAfter = 0.6f},
    {.step = CutLine, .thumb = 4, .stopsLoop = true, .seconds = 0.5f, .toHome = true, .restored = PickScalpel,
     .restoreAfter = 0.5f},
    {.step = ClampTrayInHand, .seconds = 0.5f, .at = kClampTrayAt, .restored = TapClampTray,
     .restoreAfter = 0.5f},
    {.step = ClipInHand, .seconds = 0.7f, .linear = true, .toHome = true, .restored = TapClip,
     .restoreAfter = 0.7f},
    {.step = CutVessel, .thumb = 7, .seconds = 0.7f, .toHome = true, .restored = PickCutter,
     .restoreAfter = 0.7f},
    {.step = OldVesselInHand, .seconds = 0.7f, .toHome = true, .restored = TapOldVessel,
     .restoreAfter = 0.7f},
    {.step = NewVesselInHand, .seconds = 0.7f, .toHome = true, .restored = TapNewVessel,
     .restoreAfter = 0.7f},
    {.step = Weld, .thumb = 8, .stopsLoop = true, .seconds = 0.7f, .toHome = true, .restored = PickLaser,
     .restoreAfter = 0.7f},
    {.step = Sew, .thumb = 9, .seconds = 0.7f, .linear = true, .toHome = true, .restored = PickNeedle,
     .restoreAfter = 0.7f},
};

// ---------------------------------------------------------------- creation
eng::Scene* HeartSurgery_View::createScene() { return sceneOf<HeartSurgery_View>(); }

HeartSurgery_View::~HeartSurgery_View() = default;

// The builder remembers a failed sprite, so buildScene can create nodes in a row and the result is
// asked for once, before anything is scheduled. A failure makes init return false. On success the
// first batch comes in after 0.5 s.
bool HeartSurgery_View::init() {
  if (!eng::Layer::init()) return false;
  NodeBuilder build(this);
  makeServices(nullptr, Coin_Heart_Surgery, 0, 51, build);
  buildScene(build);
  if (!build.ok()) return false;
  holdLoops({&toolLoop, &penLoop, &heartBeat});
  viewScale(this);
  listenForTouches(false);
  scheduleOnce(&HeartSurgery_View::EnabledKeyBack, 1.5f);
  inBatch = 1;
  scheduleIn(1, 0.5f);
  auto* audio = eng::AudioEngine::getInstance();
  for (const char* file : {"tool_aayu.mp3", "tool_comesin-1.mp3", "cotton_rubbing_sd.mp3", "drop2.mp3",
                           "taka_levena.mp3", "jump_once.mp3", "welding.mp3", "Pen.mp3"}) {
    audio->preloadEffect(file);
  }
  return true;
}

// Nodes of equal z order are drawn in the order they are added, so the sequence of these calls
// matters: cottonSwab is made after bowlBack and before bowlFront, which lets it dip between the
// two halves. Keep that order when adding a sprite.
void HeartSurgery_View::buildScene(NodeBuilder& build) {
  background = build.sprite("bgsss.png", {512, 384});
  iodineLayer = build.sprite("liquid_skin.png", {525, 316});
  bowlBack = build.sprite("iodin_back.png", {0, 0});
  buildThumbs(build, kTray);
  buildLocks(build);
  injectionBottle = build.sprite("ribs_injection_bottle_ani_1.png", {0, 0}, 0.8f);
  targetRing = build.sprite("circle_ring_lolly.png", {517, 472});
  redDot = build.sprite("red_dotvek.png", {536, 468});
  thumbBlank = build.sprite("button.png", {87, 400});
  filledSyringe = build.sprite("Injection_1_lolly.png", {328, 542});
  buildGlow(build, "button_glow.png");
  fillSyringe = build.sprite("Injection_3_lollyliqued_.png", {79, 508});
  cottonSwab = build.sprite("scissor_cotton_1.png", {81, 353});
  bowlFront = build.sprite("iodin_front.png", {0, 0});
  markerPen = build.sprite("marker.png", {135, 59});
  markerLineTimer = build.bar("BackSpine_Line_marker.png", {515, 355}, {0, 1}, {0, 1}, 0, 0);
  cutLineTimer = build.bar("cut.png", {515, 355}, {0, 1}, {0, 1}, 0, 0);
  scalpel = build.sprite("scalpel.png", {125, 372}, 1.f, 100);
  buildHeart(build);
  clampTray = build.sprite("tool_clamp.png", {0, 0});
  // Clamp 1 is the one the player taps. All four are created at scale 0, so they can't be seen
  // until hitClampSpot scales them to 1. The x of clamp 2, 593 - 5 = 588, is kClamp2Shut.
  const Vec2 clampAt[4] = {{941, 94}, {593 - 5, 367}, {447, 368}, {551, 362}};
  for (int i = 0; i < 4; ++i) {
    clamps[i] = build.sprite(numbered("clamp_%d.png", i + 1), clampAt[i], 0.f, i == 0 ? 100 : 0);
  }
  plate = build.sprite("Plate.png", {0, 0}, 1.f, 100);
  for (int i = 0; i < 4; ++i) clipTargets[i] = build.sprite(numbered("clip_blue-%d.png", i + 1), kClipTargets[i]);
  for (int i = 0; i < 4; ++i) trayClips[i] = build.sprite(numbered("clip_blue-%d.png", i + 1), {0, 0}, 1.f, 100);
  for (int i = 0; i < 4; ++i) vesselMarks[i] = build.sprite("round_indicator_meet.png", kMarks[i]);
  const Vec2 oldAt[2] = {{528, 282}, {580, 256}};
  for (int i = 0; i < 2; ++i) oldVessels[i] = build.sprite(numbered("old_blue_%d.png", i + 1), oldAt[i], 1.f, 100);
  for (int i = 0; i < 2; ++i) newVessels[i] = build.sprite(numbered("new-nerve_blue_%d.png", i + 1), {0, 0}, 1.f, 100);
  const Vec2 targetAt[2] = {{529, 282}, {580, 254}};
  for (int i = 0; i < 2; ++i) {
    vesselTargets[i] = build.sprite(numbered("new-nerve_blue_%d.png", i + 1), targetAt[i], 1.f, 100);
  }
  laser = build.sprite("laser.png", {217, 279}, 1.f, 100);
  needle = build.sprite("needle.png", {104, 73}, 1.f, 100);
  for (int i = 0; i < 17; ++i) stitches[i] = build.sprite("stitches_1.png", kStitches[i]);
  // Never shown: it stands for the working tip of the tool in hand. touchMove sets it at an offset
  // from the finger and compares its box with the target, so the reach of a tool depends on this
  // sprite's size and scale.
  tipProbe = build.sprite("CloseNormal.png", {517, 472});
  hintArrow = build.sprite("arrow.png", kArrowAt);
  hintHand = build.sprite("hand-pointer.png", {799, 71}, 1.f, 500);
  hintHand2 = build.sprite("hand-pointer.png", kHand2At, 1.f, 500);
  buildProgressPanel(build);
  // Everything below dereferences the sprites, so a failed load must leave here; init then reads
  // the same flag and gives up.
  if (!build.ok()) return;

  // The sparks are an effect: without them the laser still welds.
  laserSparks = eng::ParticleSystem::create("LaserParticle.plist");
  if (laserSparks) {
    // The position is in the laser's own space because the sparks become its child and travel with
    // it. Duration -1 lets them run without end, so weld, touchEnd and this method switch only
    // their visibility.
    laserSparks->setPosition(3, 637);
    laserSparks->setScale(designScale());
    laserSparks->setDuration(-1);
    laserSparks->setVisible(false);
    laser->addChild(laserSparks, 15);
  }

  iodineLayer->setOpacity(0);
  redDot->setOpacity(0);
  // Just a place out of sight. tapThumb2 puts both halves at the same sunk point before raising
  // them, so the different start of the back half has no effect on where the bowl ends up.
  bowlBack->setPosition(dp(799, 96) + Vec2(-500, -2000));
  bowlFront->setPosition(dp(kBowlAt) + Vec2(0, -2000));
  injectionBottle->setPosition(dp(362, 180) + Vec2(0, -2000));
  // Batch 6 moves the tray by -2000 from wherever it stands, so this offset of +2000 is what makes
  // it stop at kClampTrayAt.
  clampTray->setPosition(dp(kClampTrayAt) + Vec2(2000, 0));
  plate->setPosition(sunk(kPlateAt.x, kPlateAt.y));
  for (int i = 0; i < 4; ++i) trayClips[i]->setPosition(sunk(kClipsOnTray[i].x, kClipsOnTray[i].y));
  for (int i = 0; i < 2; ++i) newVessels[i]->setPosition(sunk(kNewVesselsOnTray[i].x, kNewVesselsOnTray[i].y));
  // Clamps 2 and 3 must be drawn over clamp 4, which was created after them with the same z order.
  const int clampZ = clamps[3]->getLocalZOrder() + 1;
  clamps[2]->setLocalZOrder(clampZ);
  clamps[1]->setLocalZOrder(clampZ);
  // The anchor is the point that setPosition puts under the finger. At 0.8 of the width and 0.95
  // of the height, most of the picture hangs to the left of and below the finger, and the tip
  // offset (-200, -30) used for welding counts from that point.
  laser->setAnchorPoint({0.8f, 0.95f});
  hintHand2->setRotation(90);
  for (eng::Node* n : {static_cast<eng::Node*>(targetRing), static_cast<eng::Node*>(thumbBlank),
                       static_cast<eng::Node*>(filledSyringe), static_cast<eng::Node*>(fillSyringe),
                       static_cast<eng::Node*>(cottonSwab), static_cast<eng::Node*>(markerPen),
                       static_cast<eng::Node*>(scalpel), static_cast<eng::Node*>(laser),
                       static_cast<eng::Node*>(needle), static_cast<eng::Node*>(tipProbe),
                       static_cast<eng::Node*>(hintArrow), static_cast<eng::Node*>(hintHand),
                       static_cast<eng::Node*>(hintHand2)}) {
    n->setVisible(false);
  }
  for (eng::Sprite* s : clipTargets) s->setVisible(false);
  for (eng::Sprite* s : vesselMarks) s->setVisible(false);
  for (eng::Sprite* s : vesselTargets) s->setVisible(false);
  for (eng::Sprite* s : stitches) s->setVisible(false);
  // Until tapOldVessel shows these sprites, the heart skeleton draws the vessels itself and the
  // sprites serve only as the areas to tap.
  for (eng::Sprite* s : oldVessels) {
    s->setVisible(false);
    s->setRotation(-90);
  }
  // The new vessels lie turned on the plate; tapNewVessel sets them upright and touchEnd turns
  // them back when they are let go.
  for (eng::Sprite* s : newVessels) s->setRotation(-90);
  // The glow waits on thumb 1's rest place.
  thumbGlow->setPosition(dp(87, 400));
  thumbGlow->setVisible(false);

  const std::pair<eng::Node*, const char*> names[] = {
      {background, "background"},     {iodineLayer, "iodineLayer"},     {bowlBack, "bowlBack"},
      {bowlFront, "bowlFront"},       {injectionBottle, "injectionBottle"}, {targetRing, "targetRing"},
      {redDot, "redDot"},             {thumbBlank, "thumbBlank"},       {filledSyringe, "filledSyringe"},
      {fillSyringe, "fillSyringe"},   {cottonSwab, "cottonSwab"},       {markerPen, "markerPen"},
      {markerLineTimer, "markerLineTimer"}, {cutLineTimer, "cutLineTimer"}, {scalpel, "scalpel"},
      {clampTray, "clampTray"},       {plate, "plate"},                 {laser, "laser"},
      {needle, "needle"},             {tipProbe, "tipProbe"},           {hintArrow, "hintArrow"},
      {hintHand, "hintHand"},         {hintHand2, "hintHand2"},
  };
  for (const auto& [node, name] : names) node->setName(name);
  for (int i = 0; i < 4; ++i) {
    // Names count from 1 while the arrays count from 0: trayClip1 is trayClips[0]. clipIndex,
    // oldVesselIndex and newVesselIndex also count from 1, hence the "- 1" wherever they index an
    // array.
    const std::string k = std::to_string(i + 1);
    clamps[i]->setName("clamp" + k);
    clipTargets[i]->setName("clipTarget" + k);
    trayClips[i]->setName("trayClip" + k);
    vesselMarks[i]->setName("vesselMark" + k);
  }
  for (int i = 0; i < 2; ++i) {
    const std::string k = std::to_string(i + 1);
    oldVessels[i]->setName("oldVessel" + k);
    newVessels[i]->setName("newVessel" + k);
    vesselTargets[i]->setName("vesselTarget" + k);
  }
  for (int i = 0; i < 17; ++i) stitches[i]->setName("stitch" + std::to_string(i + 1));
}

void HeartSurgery_View::buildHeart(NodeBuilder& build) {
  // Without its files the skeleton is empty (and says so once); the operation
  // still plays, the heart just shows nothing.
  heartSkeleton = build.adopt(eng::SkeletonAnimation::createWithJsonFile("heart.json", "heart.atlas", 1.f));
  // Code outside this method must allow for a null skeleton, as setSlotAlpha and clampTap do.
  if (!heartSkeleton) return;
  heartSkeleton->setName("heartSkeleton");
  heartSkeleton->setPosition(dp(526, 0));
  heartSkeleton->setTimeScale(0.5f);
  // A width of 0 keeps the heart unseen behind the closed chest. clampTap widens it to 0.3 and
  // then to full width as the clamps open, and brings it back to 0 at the end.
  heartSkeleton->setScale(0.f, designScale());
  heartSkeleton->setAnimation(1, "animation", true);
  for (const char* slot : kHiddenSlots) setSlotAlpha(slot, 0);
  for (const eng::SkeletonSlot& slot : heartSkeleton->getSlots()) {
    eng::log(" heartSpine->findSlot(\"%s\")->color.a=0;", slot.name.c_str());
  }
  addChild(heartSkeleton);
}

void HeartSurgery_View::buildProgressPanel(NodeBuilder& build) {
  const Vec2 bar{768.999908f, 88.500206f};
  const PercentPanel panel = buildPercentPanel(build, {dp(kPanelPark), bar, bar, "panelTimer", "0",
                                                       dp(760.499908f, 88.500206f), dp(795.999908f, 87.500214f), 0.8f,
                                                       1.f});
  progressPanel = panel.layer;
  panelTimer = panel.ring;
  percentLabel = panel.percent;
  percentSign = panel.sign;
}

// Scheduled 1.5 s after init. The keysEnabled test keeps a repeated call from registering a second
// listener. The 2 s delay run on the background is the mark of a press: while it lasts the
// background has a running action and further presses are ignored.
void HeartSurgery_View::EnabledKeyBack(float) {
  if (keysEnabled) return;
  keysEnabled = true;
  auto* keys = eng::EventListenerKeyboard::create();
  // The back key's pop-up is the HUD's; the scene only marks the press.
  keys->onKeyReleased = [this](eng::KeyCode key, eng::Event*) {
    if (key == eng::KeyCode::KEY_BACK && background->getNumberOfRunningActions() == 0) {
      run(background, act::delay(2.f));
    }
  };
  eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}

// ---------------------------------------------------------------- stepNo
bool HeartSurgery_View::toolInHand() const {
  // A purchase counts as a held tool until its finger lifts, because touchEnd treats that lift
  // like the release of a drag.
  return tableHasStep(kReleaseRows, stepNo) || (stepNo == Buying && buyingHeld);
}

// The batch is stored first and read when the call runs, so a later store wins.
void HeartSurgery_View::scheduleIn(int batch, float seconds) {
  // toolIN reads inBatch only when it runs, so two calls pending at once would both play the batch
  // stored last. Leave enough time between two entrances, or store the number inside the delayed
  // call as hitMarkerLine does.
  inBatch = batch;
  after(this, seconds, [this] { toolIN(0); });
}

void HeartSurgery_View::scheduleOut(int batch, float seconds) {
  outBatch = batch;
  after(this, seconds, [this] { toolOUT(0); });
}

// ---------------------------------------------------------------- small pieces
void HeartSurgery_View::ringAt(Vec2 at) {
  targetRing->setPosition(dp(at));
  turnForever(targetRing);
}

// The burst is created at its default place and moved straight afterwards, so praiseParticle must
// be the one particleTouch has just stored; it may be null. `at` is in layer units: callers pass
// dp(...) or the position of a node.
void HeartSurgery_View::praiseAt(Vec2 at) {
  particleTouch();
  if (praiseParticle) praiseParticle->setPosition(at);
}

void HeartSurgery_View::thumbPulse(int n) { pulseForever(toolThumbs[n], 0.5f, 0.95f, 1.f); }

// The sequence begins with show, so starting the pulse also brings back a hidden glow. Call glowOn
// first when the tool changes, or the glow reappears on the previous thumb.
void HeartSurgery_View::glowPulse() {
  run(thumbGlow, eng::RepeatForever::create(
                     interval(act::seq({act::show(), act::scaleTo(0.5f, 0.95f), act::scaleTo(0.5f, 1.f)}))));
}

void HeartSurgery_View::glowOn(int n) { thumbGlow->setPosition(toolThumbs[n]->getPosition()); }

void HeartSurgery_View::blankOn(int n) { thumbBlank->setPosition(toolThumbs[n]->getPosition()); }

// Swaps the pulsing thumb for the blank button and puts the tool in hand. homePos is read last,
// from where the tool stands, so a caller must place the tool beforehand, as tapThumb1 does with
// (79, 508). Thumbs 5 and 6 pass null: they only bring props in, and homePos stays as it was.
void HeartSurgery_View::pickFrom(int n, eng::Node* tool) {
  stopAndHide(hintArrow);
  stopAndHide(toolThumbs[n]);
  toolThumbs[n]->setScale(designScale());
  thumbBlank->stopAllActions();
  blankOn(n);
  thumbBlank->setVisible(true);
  stopAndHide(thumbGlow);
  if (!tool) return;
  // A flight home still running must not carry off or hide the tool just taken.
  tool->stopAllActions();
  tool->setVisible(true);
  homePos = tool->getPosition();
}

// Thumb and blank button change places at the same moment. Their running actions are stopped
// first, so anything else a caller wants to run on them must be started after this call, as
// hitRing does.
void HeartSurgery_View::thumbBackAfter(int n, float seconds) {
  toolThumbs[n]->stopAllActions();
  thumbBlank->stopAllActions();
  run(toolThumbs[n], act::seq({act::delay(seconds), act::show()}));
  run(thumbBlank, act::seq({act::delay(seconds), act::hide()}));
}

// Goes 30 too high in 0.8 s and settles in 0.3 s, 1.1 s in all. The movement counts from the
// present position, so the node must be at rest in its sunk place; raised from anywhere else it
// would end too high.
void HeartSurgery_View::rise(eng::Node* node) {
  const Vec2 at = node->getPosition();
  run(node, act::seq({act::moveTo(0.8f, at + Vec2(0, 2030)), act::backOut(act::moveTo(0.3f, at + Vec2(0, 2000)))}));
}

// A dip of 40 followed by the fall takes 0.7 s. If it is cut short the node stays part of the way
// down, which is why tapThumb1 and tapThumb2 put the bottle and the bowl back at their sunk places
// before raising them.
void HeartSurgery_View::sink(eng::Node* node) {
  const Vec2 at = node->getPosition();
  run(node, act::seq({act::backOut(act::moveTo(0.2f, at + Vec2(0, -40))), act::moveTo(0.5f, at + Vec2(0, -2000))}));
}

// The plate is used again by batches 7, 12 and 13, and rise counts from where it finds it. The
// final place sets the exact sunk point, so errors can't add up even if the plate was sent away
// before it had settled.
void HeartSurgery_View::plateAway() {
  const Vec2 at = plate->getPosition();
  run(plate, act::seq({act::backOut(act::moveTo(0.3f, at + Vec2(0, 30))), act::moveTo(0.5f, at + Vec2(0, -2000)),
                       act::place(sunk(kPlateAt.x, kPlateAt.y))}));
}

// The second hand bounces on clamp 1 until the clamp is tapped.
void HeartSurgery_View::handJump(float delay) {
  hintHand2->stopAllActions();
  hintHand2->setPosition(dp(kHand2At));
  // The jump starts and ends at the same point, so the hand hops twice on the spot. The delay is
  // part of the loop, so the pause comes back before each round and not just before the first.
  run(hintHand2, eng::RepeatForever::create(interval(
                     act::seq({act::delay(delay), act::show(), eng::JumpTo::create(0.5f, dp(kHand2At), 10, 2)}))));
}

// 0 hides a slot and 1 shows it. A name that the skeleton doesn't have is passed over without a
// message, so a misspelt slot shows up only as a picture that fails to change.
void HeartSurgery_View::setSlotAlpha(const char* slot, float a) {
  if (!heartSkeleton) return;
  if (eng::SkeletonSlot* s = heartSkeleton->findSlot(slot)) s->a = a;
}

void HeartSurgery_View::showPercent(float percent) {
  // The cast cuts off the fraction, so 99.9 is shown as 99; rub writes 100 itself when the work is
  // done.
  if (percentLabel) percentLabel->setString(std::to_string(static_cast<int>(percent)));
}

// ---------------------------------------------------------------- batches
void HeartSurgery_View::toolIN(float) {
  after(this, 0.5f, [] { playSound("tool_comesin-1.mp3"); });
  switch (inBatch) {
    case 1:
      for (int k = 1; k <= 3; ++k) slideIn(k, (k - 1) * 0.3f);
      after(this, 1.15f, [this] { glowPulse(); });
      after(toolThumbs[1], 1.1f, [this] { thumbPulse(1); });
      after(this, 1.1f, [this] { arrowjump(1); });
      break;
    case 2:
      toolThumbs[1]->stopAllActions();
      glowOn(2);
      blankOn(2);
      glowPulse();
      thumbPulse(2);
      break;
    case 3:
      toolThumbs[2]->stopAllActions();
      thumbGlow->stopAllActions();
      glowOn(3);
      blankOn(3);
      glowPulse();
      thumbPulse(3);
      // rub left the scene in BatchBusy, which no tap, move or release answers. Nothing can be
      // taken before this runs, so a plain timer is enough to open the step.
      after(this, 1.f, [this] { stepNo = PickMarker; });
      break;
    case 4:
      // The thumbs start at 0.9, 1.2 and 1.5 s, the glow comes at 1.85 s, and the scalpel can be
      // picked from 2 s on.
      for (int k = 4; k <= 6; ++k) slideIn(k, 0.9f + (k - 4) * 0.3f);
      thumbGlow->stopAllActions();
      after(thumbGlow, 1.85f, [this] {
        glowOn(4);
        glowPulse();
      });
      after(this, 2.f, [this] { stepNo = PickScalpel; });
      break;
    case 6: {
      const Vec2 at = clampTray->getPosition();
      run(clampTray, act::seq({act::moveTo(0.8f, at + Vec2(-2030, 0)), act::backOut(act::moveTo(0.3f, at + Vec2(-2000, 0)))}));
      break;
    }
    case 7:
      rise(plate);
      for (eng::Sprite* clip : trayClips) rise(clip);
      break;
    case 8:
      thumbGlow->stopAllActions();
      glowOn(5);
      blankOn(5);
      glowPulse();
      thumbPulse(5);
      break;
    case 9:
      thumbGlow->stopAllActions();
      glowOn(6);
      blankOn(6);
      thumbBlank->setVisible(false);
      glowPulse();
      thumbPulse(6);
      break;
    case 10:
      // Runs 1.7 s after the fourth clip, so thumb 7 starts to slide 3.5 s after that clip and the
      // cutter can be picked after 4.9 s. By then thumbs 4 to 6 have been told to leave the rail.
      for (int k = 7; k <= 9; ++k) slideIn(k, 1.8f + (k - 7) * 0.3f);
      after(thumbGlow, 3.f, [this] {
        glowOn(7);
        glowPulse();
      });
      after(toolThumbs[7], 1.1f, [this] { thumbPulse(7); });
      after(this, 3.2f, [this] {
        stepNo = PickCutter;
        placedCount = 0;
      });
      break;
    case 11:
      // Cutting left the marks at 254. Setting them to 255 makes the same four marks pending
      // again, this time for the laser.
      for (eng::Sprite* mark : vesselMarks) mark->setOpacity(255);
      blankOn(8);
      glowOn(8);
      after(thumbGlow, 1.1f, [this] { glowPulse(); });
      after(toolThumbs[8], 1.1f, [this] { thumbPulse(8); });
      // Until this is set, purchase refuses thumb 8 even though stepNo is already PickLaser, so
      // the laser can't be bought before its thumb pulses.
      after(this, 1.1f, [this] { tool8Buyable = 1; });
      break;
    case 12: rise(plate); break;
    case 13:
      rise(plate);
      for (eng::Sprite* vessel : newVessels) rise(vessel);
      // 1.1 s is the length of rise, so the hint begins when the new vessels have come to rest.
      after(this, 1.1f, [this] { handoneway(9); });
      break;
    case 14:
      thumbBlank->setVisible(false);
      blankOn(9);
      glowOn(9);
      glowPulse();
      thumbPulse(9);
      break;
    default: break;
  }
}

void HeartSurgery_View::toolOUT(float) {
  after(this, 0.5f, [] { playSound("item_gone.mp3"); });
  switch (outBatch) {
    case 1: sink(injectionBottle); break;
    case 2:
      sink(bowlBack);
      sink(bowlFront);
      break;
    case 3: slideOut({1, 2, 3}, 0); break;
    case 5:
      plateAway();
      // The old vessels follow the same two movements and times as plateAway, so they seem to lie
      // on the plate as it leaves.
      for (eng::Sprite* vessel : oldVessels) {
        const Vec2 at = vessel->getPosition();
        run(vessel, act::seq({act::backOut(act::moveTo(0.3f, at + Vec2(0, 30))), act::moveTo(0.5f, at + Vec2(0, -2000))}));
      }
      break;
    case 6: plateAway(); break;
    default: break;
  }
}

// ---------------------------------------------------------------- hints
void HeartSurgery_View::arrowjump(int n) {
  // A player who has already taken or bought the syringe when the timer fires gets no arrow.
  if (n != 1 || stepNo != PickSyringe) return;
  arrowJump(hintArrow, dp(kArrowAt), 0.01f);
}

// Each case shows one drag: 1 the clamp tray to the chest, 2 an old vessel to the plate, 4 the
// soaked swab to the skin, 5 a clip to the heart, 9 a new vessel to its place. Other numbers show
// nothing.
void HeartSurgery_View::handoneway(int n) {
  switch (n) {
    case 1: handoneway1(dp(799, 71), dp(467, 385)); break;
    case 2: handoneway1(dp(465 - 50, 276), dp(727, 80)); break;
    case 4: handoneway1(dp(297, 241), dp(404, 446)); break;
    case 5: handoneway1(dp(658, 38), dp(469, 168)); break;
    case 9: handoneway1(dp(719, 70), dp(415, 251)); break;
    default: break;
  }
}

void HeartSurgery_View::handoneway1(Vec2 from, Vec2 to) { handLoop(hintHand, from, to); }

// ---------------------------------------------------------------- praise
void HeartSurgery_View::particleTouch() {
  praiseParticle = praiseBurst("cleanParticles3.plist", 1.f, 300);
  playSound("QM_Full_Screen.mp3");
  appreciate_sound(0);
}

void HeartSurgery_View::starPl() {
  starParticle = praiseBurst("star_small.plist", 1.5f, 15);
  playSound("QM_Full_Screen.mp3");
  appreciate_sound(0);
}

void HeartSurgery_View::appreciate_sound(float) { playRandomPraise(); }

// ---------------------------------------------------------------- level end
void HeartSurgery_View::fullscrnpartical(float) { endParticle = cheerLevelEnd({407, 1024}); }

// ---------------------------------------------------------------- touch start
void HeartSurgery_View::touchStart(Vec2 p) {
  auto on = [&p](const eng::Node* node) { return boxContains(node, p); };
  // A tool is bought while it is the tool awaited; the purchase holds the scene
  // in a state of its own, which no tap, drag or release reads.
  if (purchase(1, p)) return;
  if (stepNo == PickSyringe && !isLocked(1) && on(toolThumbs[1])) return tapThumb1();
  switch (stepNo) {
    case TapFilled:
      if (on(filledSyringe)) tapFilledSyringe();
      return;
    case PickSwab:
      if (on(toolThumbs[2])) tapThumb2();
      return;
    case TapSwab:
      if (on(cottonSwab)) tapSwab();
      return;
    case PickMarker:
      if (on(toolThumbs[3])) tapThumb3();
      return;
    case PickScalpel:
      if (on(toolThumbs[4])) tapThumb4();
      return;
    case PickClampTray:
      if (on(toolThumbs[5])) tapThumb5();
      return;
    case TapClampTray:
      if (on(clampTray)) {
        stopAndHide(hintHand);
        // Still sliding in: the finger takes it where it is.
        clampTray->stopAllActions();
        take(ClampTrayInHand);
      }
      return;
    case OpenHalf:
    case OpenFull:
      if (on(clamps[0])) tapOpen(stepNo == OpenFull);
      return;
    case PickClips:
      if (!isLocked(6) && on(toolThumbs[6])) return tapThumb6();
      purchase(6, p);
      return;
    case TapClip:
      // Placed clips are not taken again; of two under the finger the lower number wins.
      for (int k = 0; k < 4; ++k) {
        if (trayClips[k]->getOpacity() == 255 && on(trayClips[k])) return tapClip(k + 1);
      }
      return;
    case PickCutter:
      if (on(toolThumbs[7])) tapThumb7();
      return;
    case TapOldVessel:
      for (int k = 0; k < 2; ++k) {
        if (oldVessels[k]->getOpacity() == 255 && on(oldVessels[k])) return tapOldVessel(k + 1);
      }
      return;
    case TapNewVessel:
      for (int k = 0; k < 2; ++k) {
        if (newVessels[k]->getOpacity() == 255 && on(newVessels[k])) return tapNewVessel(k + 1);
      }
      return;
    case PickLaser:
      if (!isLocked(8) && laser->getOpacity() == 255 && on(toolThumbs[8])) return tapThumb8();
      purchase(8, p);
      return;
    case CloseHalf:
    case CloseFull:
      if (on(clamps[0])) tapClose(stepNo == CloseFull);
      return;
    case PickNeedle:
      if (on(toolThumbs[9])) tapThumb9();
      return;
    default: return;
  }
}

// Returns true only when the tap was used up by a purchase, so touchStart can go on otherwise.
// Tool 1 can be bought from the start, 6 and 8 only once their flags are set. Any other n falls
// through to PickLaser but is never armed and gives false.
bool HeartSurgery_View::purchase(int n, Vec2 p) {
  const int waiting = n == 1 ? PickSyringe : n == 6 ? PickClips : PickLaser;
  const bool armed = n == 1 || (n == 6 && tool6Buyable == 1) || (n == 8 && tool8Buyable == 1);
  if (stepNo != waiting || !armed || !isLocked(n) || !boxContains(toolThumbs[n], p)) return false;
  take(Buying);
  buyingFor = waiting;
  buyingHeld = true;
  playSound("button_touch.mp3");
  stopAndHide(hintArrow);
  // Covers a finger that stays down: after 1 s the awaited step returns by itself, and the later
  // lift finds neither Buying nor a release row and does nothing. An earlier lift is handled in
  // touchEnd.
  afterUnlessRetaken(1.f, [this, waiting] { stepNo = waiting; });
  // With too few coins the video pop-up opens and the tool stays locked.
  payForTool(n);
  return true;
}

void HeartSurgery_View::tapThumb1() {
  // A released syringe sends the bottle sinking, and the player may pick again during that
  // movement. Stopping it and starting from the sunk point makes the bottle come to rest at
  // kBottleAt each time.
  injectionBottle->stopAllActions();
  injectionBottle->setPosition(sunk(kBottleAt.x, kBottleAt.y));
  stopAndHide(hintArrow);
  playSound("touch_obj.mp3");
  toolLoop.start("injection_levels11s.mp3", true);
  // The blank already stands on thumb 1's spot.
  const Vec2 blankAt = thumbBlank->getPosition();
  fillSyringe->setPosition(dp(79, 508));
  pickFrom(1, fillSyringe);
  thumbBlank->setPosition(blankAt);
  const Vec2 at = injectionBottle->getPosition();
  run(injectionBottle, act::seq({act::moveTo(0.7f, at + Vec2(0, 2040)), act::sound("tool_aayu.mp3"),
                                 act::backOut(act::moveTo(0.3f, at + Vec2(0, 2000)))}));
  take(FillSyringe);
}

// The tap is tested against filledSyringe, which stays hidden until this method first shows it in
// place of the filling one. homePos isn't touched: it still holds the rail place (79, 508)
// recorded for fillSyringe, and hitRing flies the emptied syringe there.
void HeartSurgery_View::tapFilledSyringe() {
  filledSyringe->stopAllActions();
  filledSyringe->setVisible(true);
  fillSyringe->setVisible(false);
  scheduleOut(1, 0);
  stopAndHide(toolThumbs[1]);
  thumbBlank->setVisible(true);
  stopAndHide(thumbGlow);
  playSound("touch_obj.mp3");
  const float s = designScale();
  run(filledSyringe, act::seq({eng::ScaleTo::create(0.05f, 0.9f * s, s), eng::ScaleTo::create(0.05f, s, s)}));
  toolLoop.start("injection_levels11s.mp3", true);
  take(Inject);
}

void HeartSurgery_View::tapThumb2() {
  toolLoop.stop();
  for (eng::Node* half : {static_cast<eng::Node*>(bowlFront), static_cast<eng::Node*>(bowlBack)}) {
    half->stopAllActions();
    half->setPosition(sunk(kBowlAt.x, kBowlAt.y));
  }
  // The meter comes in with the swab. Letting go before the dip parks it again, and so does
  // finishing the rub.
  progressPanel->setPosition(dp(kPanelAt));
  playSound("touch_obj.mp3");
  cottonSwab->setPosition(dp(81, 353));
  cottonSwab->setTexture("scissor_cotton_1.png");
  pickFrom(2, cottonSwab);
  // One start point serves both halves, since they were just put at the same place; different ones
  // would pull the bowl apart.
  const Vec2 at = bowlBack->getPosition();
  run(bowlBack, act::seq({act::moveTo(0.7f, at + Vec2(0, 2040)), act::sound("tool_aayu.mp3"),
                          act::backOut(act::moveTo(0.3f, at + Vec2(0, 2000)))}));
  run(bowlFront, act::seq({act::moveTo(0.7f, at + Vec2(0, 2040)), act::backOut(act::moveTo(0.3f, at + Vec2(0, 2000)))}));
  take(DipSwab);
}

void HeartSurgery_View::tapSwab() {
  stopAndHide(hintHand);
  for (eng::Node* half : {static_cast<eng::Node*>(bowlBack), static_cast<eng::Node*>(bowlFront)}) {
    half->stopAllActions();
    half->setPosition(sunk(kBowlAt.x, kBowlAt.y));
  }
  pickFrom(2, cottonSwab);
  playSound("touch_obj.mp3");
  toolLoop.start("cotton_rubbing_sd.mp3", true);
  take(RubIodine);
}

void HeartSurgery_View::tapThumb3() {
  ringAt({515, 558});
  pickFrom(3, markerPen);
  playSound("touch_obj.mp3");
  take(DrawLine);
}

void HeartSurgery_View::tapThumb4() {
  ringAt({515, 611});
  pickFrom(4, scalpel);
  playSound("touch_obj.mp3");
  take(CutLine);
}

// Nothing goes into the hand here: the tap calls the clamp tray in. Batch 6 starts after 0.1 s and
// takes 1.1 s, yet the tray may be taken from 0.5 s on, so touchStart has to stop the slide before
// the drag begins.
void HeartSurgery_View::tapThumb5() {
  stopAndHide(hintArrow);
  after(this, 1.f, [this] { handoneway(1); });
  pickFrom(5, nullptr);
  playSound("touch_obj.mp3");
  // The thumb stays on the rail, no longer pulsing.
  toolThumbs[5]->setVisible(true);
  scheduleIn(6, 0.1f);
  take(StepBusy);
  afterUnlessRetaken(0.5f, [this] { stepNo = TapClampTray; });
}

// The clamp taps: the heart widens or narrows while clamps 2 and 3 spread or close.
void HeartSurgery_View::clampTap(float heartX, Vec2 clamp2, Vec2 clamp3) {
  if (heartSkeleton) run(heartSkeleton, eng::ScaleTo::create(0.5f, heartX * designScale(), designScale()));
  playSound("touch_obj.mp3");
  run(clamps[1], act::moveTo(0.5f, dp(clamp2)));
  run(clamps[2], act::moveTo(0.5f, dp(clamp3)));
  after(this, 0.1f, [this] { praiseAt(dp(514, 366)); });
}

// Two taps on clamp 1 open the chest: the first widens the heart to 0.3 and moves the clamps half
// way, the second completes both. The heartbeat starts with the first tap and goes on until
// tapClose has shut the chest. The second tap also arms the purchase of the clips.
void HeartSurgery_View::tapOpen(bool full) {
  if (!full) {
    heartBeat.start("A_heart_beat.mp3", false);
    stopAndHide(hintHand2);
    handJump(0.3f);
    clampTap(0.3f, kClamp2Half, kClamp3Half);
    take(StepBusy);
    afterUnlessRetaken(0.2f, [this] { stepNo = OpenFull; });
    return;
  }
  stopAndHide(hintHand2);
  clampTap(1.f, {708, 367}, {347, 368});
  scheduleIn(9, 0.6f);
  take(StepBusy);
  afterUnlessRetaken(0.4f, [this] {
    stepNo = PickClips;
    tool6Buyable = 1;
  });
}

// The thumb brings the plate with the four clips, which are then dragged one at a time. The step
// returns to TapClip after each clip, so this runs once and the blank button stays until the
// fourth is placed.
void HeartSurgery_View::tapThumb6() {
  stopAndHide(hintArrow);
  scheduleIn(7, 0.1f);
  playSound("touch_obj.mp3");
  after(this, 1.f, [this] { handoneway(5); });
  pickFrom(6, nullptr);
  take(TapClip);
}

void HeartSurgery_View::tapClip(int k) {
  stopAndHide(hintHand);
  eng::Sprite* target = clipTargets[k - 1];
  target->stopAllActions();
  run(target, eng::RepeatForever::create(interval(act::seq({act::show(), act::fadeTo(0.5f, 100), act::fadeTo(0.5f, 150)}))));
  playSound("touch_obj.mp3");
  clipIndex = k;
  // Still settling on the tray: the finger takes it where it is.
  trayClips[k - 1]->stopAllActions();
  homePos = trayClips[k - 1]->getPosition();
  take(ClipInHand);
}

void HeartSurgery_View::tapThumb7() {
  // The scalpel sprite of the skin cut is used again as tool 7, turned for this work.
  // hitScalpelLine left its opacity at 254, which doesn't matter here because CutVessel tests only
  // the marks.
  scalpel->setRotation(-90);
  playSound("touch_obj.mp3");
  pickFrom(7, scalpel);
  for (eng::Sprite* mark : vesselMarks) {
    if (mark->getOpacity() == 255) turnForever(mark);
  }
  take(CutVessel);
}

// Swaps the drawn vessel for a sprite: the slots of the heart go dark as the sprite appears in the
// same place. Vessel 1 is the blue one and 2 the red one. If it is let go too early the sprite
// flies back and stays visible, so the slots need not be restored.
void HeartSurgery_View::tapOldVessel(int k) {
  stopAndHide(hintHand);
  oldVesselIndex = k;
  playSound("touch_obj.mp3");
  eng::Sprite* vessel = oldVessels[k - 1];
  vessel->stopAllActions();
  vessel->setVisible(true);
  homePos = vessel->getPosition();
  setSlotAlpha(k == 1 ? "blue-nerve-remove" : "red-nerve-remove", 0);
  setSlotAlpha(k == 1 ? "blue-nerve" : "red-nerve", 0);
  take(OldVesselInHand);
}

void HeartSurgery_View::tapNewVessel(int k) {
  stopAndHide(hintHand);
  newVesselIndex = k;
  eng::Sprite* vessel = newVessels[k - 1];
  vessel->stopAllActions();
  vessel->setRotation(0);
  eng::Sprite* target = vesselTargets[k - 1];
  target->stopAllActions();
  run(target, eng::RepeatForever::create(interval(act::seq({act::show(), act::fadeTo(0.5f, 100), act::fadeTo(0.5f, 150)}))));
  playSound("touch_obj.mp3");
  homePos = vessel->getPosition();
  take(NewVesselInHand);
}

void HeartSurgery_View::tapThumb8() {
  // From here placedCount counts laser moves. Each pick starts at 0, so 50 moves followed by a
  // release are lost and the next try needs the full 80 again.
  placedCount = 0;
  playSound("touch_obj.mp3");
  toolLoop.start("Laser.mp3", true);
  pickFrom(8, laser);
  for (eng::Sprite* mark : vesselMarks) {
    if (mark->getOpacity() == 255) turnForever(mark);
  }
  take(Weld);
}

void HeartSurgery_View::tapClose(bool full) {
  stopAndHide(hintHand2);
  if (!full) {
    handJump(0.2f);
    clampTap(0.5f, kClamp2Half, kClamp3Half);
    take(StepBusy);
    afterUnlessRetaken(0.2f, [this] { stepNo = CloseFull; });
    return;
  }
  clampTap(0.f, kClamp2Shut, kClamp3Shut);
  for (eng::Sprite* clamp : clamps) run(clamp, act::seq({act::delay(0.5f), act::hide()}));
  scheduleIn(14, 0.6f);
  take(StepBusy);
  afterUnlessRetaken(0.4f, [this] {
    stepNo = PickNeedle;
    heartBeat.stop();
  });
}

void HeartSurgery_View::tapThumb9() {
  playSound("touch_obj.mp3");
  toolLoop.start("taka_levena.mp3", true);
  pickFrom(9, needle);
  ringAt({521, 577});
  take(Sew);
}

// ---------------------------------------------------------------- touch move
void HeartSurgery_View::touchMove(Vec2 p) {
  // A scale of 0 keeps the size set by an earlier step: the rub works with the 1.2 of the dip, and
  // the vessel cut, the weld and the sewing with the 1.5 of the clamp tray. Changing one scale
  // therefore changes the reach of later tools too.
  auto probeAt = [this, p](Vec2 offset, float scale) {
    if (scale > 0) tipProbe->setScale(scale * designScale());
    tipProbe->setPosition(p + offset);
  };
  switch (stepNo) {
    case FillSyringe: {
      fillSyringe->setPosition(p);
      probeAt({-1, -184}, 0.8f);
      const Vec2 mouth = dp(364, 308);
      const eng::Rect bottleMouth(mouth.x, mouth.y, 2, 2);
      if (tipProbe->getBoundingBox().intersectsRect(bottleMouth)) hitBottle();
      return;
    }
    case Inject:
      filledSyringe->setPosition(p);
      probeAt({-116, 156}, 1.5f);
      if (boxesMeet(tipProbe, targetRing)) hitRing();
      return;
    case DipSwab:
      cottonSwab->setPosition(p);
      probeAt({10, -150}, 1.2f);
      if (boxesMeet(tipProbe, bowlFront)) hitBowl();
      return;
    case RubIodine:
      cottonSwab->setPosition(p);
      probeAt({10, -140}, 0);
      if (iodineLayer->getOpacity() < kRubDone && boxesMeet(tipProbe, iodineLayer)) rub();
      return;
    case DrawLine:
      markerPen->setPosition(p);
      if (markerLineTimer->getOpacity() == 255 && boxesMeet(markerPen, markerLineTimer)) hitMarkerLine();
      return;
    case CutLine:
      scalpel->setPosition(p);
      // Both line tools are measured against the marker's line.
      if (scalpel->getOpacity() == 255 && boxesMeet(scalpel, markerLineTimer)) hitScalpelLine();
      return;
    case ClampTrayInHand:
      stopAndHide(hintArrow);
      clampTray->setPosition(p);
      // Here the probe is the target: it stands still in the middle of the chest and the whole
      // tray is compared with it.
      tipProbe->setScale(1.5f * designScale());
      tipProbe->setPosition(dp(517, 380));
      if (boxesMeet(clampTray, tipProbe)) hitClampSpot();
      return;
    case ClipInHand: {
      eng::Sprite* clip = trayClips[clipIndex - 1];
      clip->setPosition(p);
      if (clip->getOpacity() == 255 && boxesMeet(clip, clipTargets[clipIndex - 1])) hitClipTarget();
      return;
    }
    case CutVessel: {
      scalpel->setPosition(p);
      probeAt({-149, -108}, 0);
      // One move cuts every pending mark under the tip, 1 to 4; each counts. The
      // scalpel then plays its cut at the last of them.
      for (int k = 0; k < 4; ++k) {
        // hitVesselMark moves the scalpel but not the probe, so the remaining marks are still
        // compared with the tip where the finger put it.
        if (vesselMarks[k]->getOpacity() == 255 && boxesMeet(tipProbe, vesselMarks[k])) hitVesselMark(k + 1);
      }
      return;
    }
    case OldVesselInHand: {
      eng::Sprite* vessel = oldVessels[oldVesselIndex - 1];
      vessel->setPosition(p);
      if (vessel->getOpacity() == 255 && boxesMeet(vessel, plate)) hitPlate();
      return;
    }
    case NewVesselInHand: {
      eng::Sprite* vessel = newVessels[newVesselIndex - 1];
      vessel->setPosition(p);
      if (vessel->getOpacity() == 255 && boxesMeet(vessel, vesselTargets[newVesselIndex - 1])) hitVesselTarget();
      return;
    }
    case Weld:
      stopAndHide(hintArrow);
      laser->setPosition(p);
      probeAt({-200, -30}, 0);
      // Every pending mark under the tip takes this move. Once a weld is finished
      // the laser is on its way home: the marks after it are left for the next pick.
      for (int k = 0; k < 4; ++k) {
        if (vesselMarks[k]->getOpacity() == 255 && boxesMeet(tipProbe, vesselMarks[k]) && weld(k + 1)) return;
      }
      return;
    case Sew:
      stopAndHide(hintArrow);
      needle->setPosition(p);
      probeAt({70, -66}, 0);
      if (boxesMeet(tipProbe, targetRing)) hitStitchRing();
      return;
    default: return;
  }
}

void HeartSurgery_View::hitBottle() {
  playSound("numberclick.mp3");
  after(this, 0.5f, [this] { toolLoop.resume(); });
  fillSyringe->setPosition(dp(362, 394));
  run(fillSyringe, act::seq({eng::JumpTo::create(0.5f, dp(362, 494), 5, 2),
                             act::frames({"Injection_3_lollyliqued_.png", "Injection_2_lollyliqued_.png",
                                          "Injection_1_lollyliqued_.png"},
                                         0.5f)}));
  after(this, 2.1f, [this] { praiseAt(dp(365, 314)); });
  run(injectionBottle, act::seq({act::delay(0.5f), act::frames({"ribs_injection_bottle_ani_1.png",
                                                                "ribs_injection_bottle_ani_2.png",
                                                                "ribs_injection_bottle_ani_3.png"},
                                                               0.5f)}));
  after(this, 2.1f, [this] { toolLoop.stop(); });
  take(StepBusy);
  // The number is taken after take, so it belongs to this wait. If something else is taken
  // meanwhile the step is left alone, but the ring still starts turning; afterUnlessRetaken would
  // have dropped both.
  const unsigned generation = stepGeneration.value();
  after(this, 3.f, [this, generation] {
    turnForever(targetRing);
    if (stepGeneration.value() == generation) stepNo = TapFilled;
  });
}

// The times interlock. The injection ends at 2.1 s and the syringe is home at 2.7 s, when thumb 1
// returns. The blank button reaches its parking place at 2.8 s, before batch 2 moves it to thumb 2
// at 2.9 s; were the batch earlier, the parking move would carry the button off again. The swab is
// offered at 3.2 s.
void HeartSurgery_View::hitRing() {
  stopAndHide(targetRing);
  toolLoop.resume();
  filledSyringe->setPosition(dp(650, 306));
  run(redDot, act::fadeTo(3.f, 255));
  run(filledSyringe, act::frames({"Injection_1_lolly.png", "Injection_2_lolly.png", "Injection_3_lolly.png"}, 0.5f));
  after(this, 2.1f, [this] {
    toolLoop.stop();
    praiseAt(dp(518, 470));
  });
  run(filledSyringe, act::seq({act::delay(2.2f), act::moveTo(0.5f, homePos), act::hide()}));
  thumbBackAfter(1, 2.7f);
  run(thumbBlank, act::seq({act::delay(2.7f), act::hide(), act::moveTo(0.1f, kPark)}));
  scheduleIn(2, 2.9f);
  take(StepBusy);
  afterUnlessRetaken(3.2f, [this] { stepNo = PickSwab; });
}

void HeartSurgery_View::hitBowl() {
  splashInBowl(dp(307, 122), 1.f);
  run(this, eng::Repeat::create(act::seq({act::sound("bubble3.mp3"), act::delay(0.5f)}), 3));
  cottonSwab->setPosition(dp(295, 253));
  cottonSwab->setTexture("scissor_cotton_2.png");
  // Dipping lasts 2 s, but the swab may be taken after 1 s; pickFrom then stops the rest of the
  // movement.
  run(cottonSwab, eng::Repeat::create(act::seq({act::moveTo(0.5f, dp(295, 213)), act::moveTo(0.5f, dp(295, 253))}), 2));
  after(this, 1.f, [this] { handoneway(4); });
  take(StepBusy);
  const unsigned generation = stepGeneration.value();
  after(this, 1.f, [this, generation] {
    turnForever(targetRing);
    if (stepGeneration.value() == generation) stepNo = TapSwab;
  });
}

// Runs for each move over the iodine. rubOnce does one stroke and tells whether the layer has
// reached kRubDone, 245 of 255; the code below then fills meter and layer up to their full values
// so that both look complete. touchMove stops calling it from 245 on.
void HeartSurgery_View::rub() {
  stopAndHide(targetRing);
  const bool done = surgery::rubOnce(
      {.dial = panelTimer, .sum = surgery::RubSum::Float, .layer = iodineLayer, .doneAt = kRubDone}, toolLoop);
  if (panelTimer) showPercent(panelTimer->getPercentage());
  if (!done) return;

  // The chest is clean.
  redDot->setOpacity(0);
  showPercent(100);
  if (panelTimer) panelTimer->setPercentage(100);
  toolLoop.stop();
  playSound("tool_complete.mp3");
  iodineLayer->setOpacity(255);
  starPl();
  if (starParticle) starParticle->setPosition(dp(521, 335));
  scheduleOut(2, 0.2f);
  run(cottonSwab, act::seq({act::moveTo(0.5f, homePos), act::hide()}));
  thumbBackAfter(2, 0.5f);
  // After 0.4 s the panel is out of sight, and only then are the meter and the iodine set to zero,
  // so the player doesn't see the number jump back.
  run(progressPanel, act::seq({act::delay(0.3f), act::moveTo(0.1f, dp(kPanelPark)), act::call([this] {
                                 if (panelTimer) panelTimer->setPercentage(0);
                                 iodineLayer->setOpacity(0);
                               })}));
  scheduleIn(3, 1.f);
  take(BatchBusy);
}

// The line grows for 3 s while the pen moves down for the same 3 s, so the two must be changed
// together. With the 0.5 s pause and the 0.5 s flight the pen is home at 4 s, when its thumb
// returns. The rail's first three tools leave at 4.3 s.
void HeartSurgery_View::hitMarkerLine() {
  stopAndHide(targetRing);
  // 254 looks the same as 255 but marks the line as drawn, so touchMove won't start it again.
  markerLineTimer->setOpacity(254);
  penLoop.start("Pen.mp3", false);
  markerPen->setPosition(dp(645, 427));
  run(markerLineTimer, act::progressTo(3.f, 100));
  run(markerPen, act::seq({act::moveTo(3.f, dp(644, 4)), act::call([this] {
                             penLoop.stop();
                             praiseAt(dp(515, 336));
                           }),
                           act::delay(0.5f), act::moveTo(0.5f, homePos), act::hide()}));
  playSound("tool_complete.mp3");
  thumbBackAfter(3, 4.f);
  scheduleOut(3, 4.3f);
  // The batch number is stored when the call runs, 6 s on, and read at once. The scalpel can be
  // picked 2 s after that, 8 s from the first touch of the line.
  after(this, 6.f, [this] {
    inBatch = 4;
    toolIN(0);
  });
  take(BatchBusy);
}

void HeartSurgery_View::hitScalpelLine() {
  stopAndHide(targetRing);
  scalpel->setOpacity(254);
  penLoop.start("Pen.mp3", false);
  scalpel->setPosition(dp(641, 427));
  run(cutLineTimer, act::progressTo(3.f, 100));
  run(scalpel, act::seq({act::moveTo(2.8f, dp(644, 4)), act::call([this] {
                           penLoop.stop();
                           praiseAt(dp(515, 336));
                         }),
                         act::delay(0.5f), act::moveTo(0.5f, homePos), act::hide()}));
  playSound("tool_complete.mp3");
  thumbBackAfter(4, 4.f);
  take(StepBusy);
  afterUnlessRetaken(4.f, [this] { stepNo = PickClampTray; });
  scheduleIn(8, 4.1f);
}

void HeartSurgery_View::hitClampSpot() {
  clampTray->setVisible(false);
  playSound("pop_up_open.mp3");
  // The tray picture vanishes and the four clamps grow from nothing in its stead; from here on
  // clamp 1 is what the player taps.
  for (eng::Sprite* clamp : clamps) run(clamp, act::backIn(act::scaleTo(0.2f, 1.f)));
  handJump(0.3f);
  take(OpenHalf);
}

void HeartSurgery_View::hitClipTarget() {
  eng::Sprite* clip = trayClips[clipIndex - 1];
  clip->setOpacity(254);
  playSound("numberclick.mp3");
  clip->setVisible(false);
  stopAndHide(clipTargets[clipIndex - 1]);
  praiseAt(clip->getPosition());
  setSlotAlpha(("clip-" + std::to_string(clipIndex)).c_str(), 1);
  ++placedCount;
  // Offers the next clip at once. After the fourth this is overridden by BatchBusy below, so no
  // tap is read while the plate and the tools leave.
  take(TapClip);
  if (placedCount != 4) return;
  stopAndHide(thumbBlank);
  stopAndHide(thumbGlow);
  // pickFrom hid this thumb when the clips were called in; it must be visible again to be seen
  // leaving with thumbs 4 and 5.
  toolThumbs[6]->setVisible(true);
  slideOut({4, 5, 6}, 0);
  take(BatchBusy);
  scheduleOut(6, 0.1f);
  scheduleIn(10, 1.7f);
}

void HeartSurgery_View::hitVesselMark(int k) {
  eng::Sprite* mark = vesselMarks[k - 1];
  mark->setOpacity(254);
  stopAndHide(mark);
  setSlotAlpha(("scalpel-cut-" + std::to_string(k)).c_str(), 1);
  run(this, eng::Repeat::create(act::seq({act::sound("taka_levena.mp3"), act::delay(0.5f)}), 2));
  const Vec2 at = mark->getPosition();
  // The reverse of the probe offset (-149, -108), so the tip, not the handle, stands on the mark.
  // The strokes below swing it 6 to the right and 6 to the left of that point.
  scalpel->setPosition(at + Vec2(149, 108));
  ++cutCount;
  const bool last = cutCount == 4;
  // One move can cut two marks. Stopping the first cut's sequence also drops its callback, so
  // PickCutter isn't offered again when the second mark was the last.
  scalpel->stopAllActions();
  // This sequence and the next run side by side on the scalpel: the strokes fill the first second,
  // and the other waits that second before it flies home. Lengthen the strokes and the delay
  // together.
  run(scalpel, act::seq({act::moveTo(0.5f, at + Vec2(155, 108)), act::moveTo(0.5f, at + Vec2(143, 108))}));
  // After the last cut the scalpel is done: its flight home offers nothing.
  run(scalpel, act::seq({act::delay(1.f), act::call([this, at] { praiseAt(at); }), act::moveTo(0.5f, homePos),
                         act::hide(), act::call([this, last] {
                           if (!last) stepNo = PickCutter;
                         })}));
  thumbBlank->stopAllActions();
  thumbGlow->stopAllActions();
  toolThumbs[7]->stopAllActions();
  run(thumbBlank, act::seq({act::delay(1.5f), act::hide()}));
  take(BatchBusy);
  if (!last) {
    glowOn(7);
    run(thumbGlow, act::seq({act::delay(1.5f), act::call([this] { glowPulse(); })}));
    run(toolThumbs[7], act::seq({act::delay(1.5f), act::show(), act::call([this] { thumbPulse(7); })}));
    return;
  }
  cutCount = 5;
  // The plate comes up between 0.5 and 1.6 s, the hand hint starts at 1.6 s, and the old vessels
  // can be taken from 3 s on.
  scheduleIn(12, 0.5f);
  stopAndHide(thumbGlow);
  run(toolThumbs[7], act::seq({act::delay(1.5f), act::show()}));
  afterUnlessRetaken(3.f, [this] {
    stepNo = TapOldVessel;
    placedCount = 0;
  });
  after(this, 1.6f, [this] { handoneway(2); });
}

void HeartSurgery_View::hitPlate() {
  ++placedCount;
  playSound("jump_once.mp3");
  eng::Sprite* vessel = oldVessels[oldVesselIndex - 1];
  vessel->setOpacity(254);
  run(vessel, act::seq({act::delay(0.1f), act::jumpTo(0.5f, dp(858, 95), 200)}));
  // Kept as a copy, because placedCount is changed to 3 below before the delayed call looks at it.
  const bool last = placedCount == 2;
  // Holds the scene while the vessel jumps: the new vessels are still far below the screen, so a
  // tap finds none of them. After 0.5 s the other old vessel is offered.
  take(TapNewVessel);
  // After the second vessel no old vessel is offered again.
  afterUnlessRetaken(0.5f, [this, last] {
    praiseAt(dp(871, 102));
    if (!last) stepNo = TapOldVessel;
  });
  if (!last) return;
  placedCount = 3;
  // The plate leaves from 0.6 to 1.4 s and comes back with the new vessels at 1.9 s. The second
  // movement has to wait for the first, because rise counts from where the plate stands.
  scheduleOut(5, 0.6f);
  scheduleIn(13, 1.9f);
  afterUnlessRetaken(1.6f, [this] {
    stepNo = TapNewVessel;
    placedCount = 0;
  });
}

void HeartSurgery_View::hitVesselTarget() {
  playSound("numberclick.mp3");
  ++placedCount;
  // The numbers cross over: sprite 2 shows slot "new-nerve-1" and covers cuts 1 and 2, sprite 1
  // shows "new-nerve-2" and covers cuts 3 and 4.
  if (newVesselIndex == 2) {
    setSlotAlpha("new-nerve-1", 1);
    setSlotAlpha("scalpel-cut-1", 0);
    setSlotAlpha("scalpel-cut-2", 0);
  } else {
    setSlotAlpha("new-nerve-2", 1);
    setSlotAlpha("scalpel-cut-3", 0);
    setSlotAlpha("scalpel-cut-4", 0);
  }
  playSound("jump_once.mp3");
  eng::Sprite* vessel = newVessels[newVesselIndex - 1];
  vessel->setOpacity(254);
  vessel->setVisible(false);
  stopAndHide(vesselTargets[newVesselIndex - 1]);
  const Vec2 at = vessel->getPosition();
  const bool last = placedCount == 2;
  // A waiting step: a tap on thumb 8 finds the laser locked and its purchase not yet armed, as
  // batch 11 does that later. After the first vessel the step goes back to TapNewVessel 0.5 s on.
  take(PickLaser);
  afterUnlessRetaken(0.5f, [this, at, last] {
    praiseAt(at);
    if (!last) stepNo = TapNewVessel;
  });
  if (!last) return;
  placedCount = 3;
  scheduleOut(5, 0.6f);
  scheduleIn(11, 1.7f);
  afterUnlessRetaken(1.7f, [this] {
    stepNo = PickLaser;
    placedCount = 0;
  });
}

// Every move on a pending mark counts (a move over two marks counts twice); the
// 80th finishes the weld of the mark it falls on. True when the weld is finished.
bool HeartSurgery_View::weld(int k) {
  eng::Sprite* mark = vesselMarks[k - 1];
  toolLoop.resume();
  if (laserSparks) laserSparks->setVisible(true);
  // The first stroke hides the ring, but the mark stays pending until its opacity falls to 254.
  // tapThumb8 shows it again if the weld was broken off.
  stopAndHide(mark);
  if (++placedCount < kWeldMoves) return false;

  placedCount = 100;
  run(laser, act::seq({act::moveTo(0.5f, homePos), act::hide()}));
  ++weldCount;
  toolLoop.stop();
  if (laserSparks) laserSparks->setVisible(false);
  mark->setOpacity(254);
  praiseAt(dp(556, 281));
  take(StepBusy);
  if (weldCount < 4) {
    run(thumbBlank, act::seq({act::delay(0.5f), act::hide()}));
    glowOn(8);
    run(thumbGlow, act::seq({act::delay(0.5f), act::call([this] { glowPulse(); })}));
    run(toolThumbs[8], act::seq({act::delay(0.5f), act::show(), act::call([this] { thumbPulse(8); })}));
    // A delay of 0 still lets this touch event end first. The laser may then be picked while it
    // flies home, since pickFrom stops the flight; lifting the old finger does nothing, as
    // PickLaser has no release row.
    afterUnlessRetaken(0.f, [this] {
      placedCount = 0;
      stepNo = PickLaser;
    });
    return true;
  }
  // The last weld: the laser is retired and the clamps are offered.
  laser->setOpacity(250);
  weldCount = 5;
  // Replaces the immediate flight started above with one that waits 1.5 s, the moment at which the
  // clamps can be tapped.
  laser->stopAllActions();
  run(laser, act::seq({act::delay(1.5f), act::moveTo(0.5f, homePos), act::hide()}));
  thumbBlank->stopAllActions();
  toolThumbs[8]->stopAllActions();
  run(thumbBlank, act::seq({act::delay(0.6f), act::hide()}));
  stopAndHide(thumbGlow);
  run(toolThumbs[8], act::seq({act::delay(0.6f), act::show()}));
  hintHand2->stopAllActions();
  hintHand2->setPosition(dp(kHand2At));
  run(hintHand2, eng::RepeatForever::create(interval(
                     act::seq({act::delay(2.1f), act::show(), eng::JumpTo::create(0.5f, dp(kHand2At), 10, 2)}))));
  take(Closing);
  afterUnlessRetaken(1.5f, [this] {
    placedCount = 0;
    stepNo = CloseHalf;
  });
  return true;
}

// One touch of the ring sews the whole cut. The path takes 34 x 0.5 = 17 s and the needle rocks
// alongside it for 18 s. Then the needle flies home at 17.1 s, the rail leaves at 17.7 s and the
// confetti falls at 18 s. levelWon is called at the start, before the long animation. A change to
// the path length means moving all these times.
void HeartSurgery_View::hitStitchRing() {
  levelWon();
  stopAndHide(targetRing);
  toolLoop.resume();
  std::vector<eng::FiniteTimeAction*> moves;
  for (const Vec2& point : kNeedlePath) moves.push_back(act::moveTo(0.5f, dp(point)));
  run(needle, eng::Sequence::create(moves));
  std::vector<eng::FiniteTimeAction*> turns;
  for (int i = 0; i < 18; ++i) {
    turns.push_back(act::rotateTo(0.5f, -90));
    turns.push_back(act::rotateTo(0.5f, 30));
  }
  run(needle, eng::Sequence::create(turns));
  for (int k = 1; k <= 17; ++k) run(stitches[k - 1], act::seq({act::delay(float(k)), act::show()}));
  after(this, 17.f, [this] {
    toolLoop.stop();
    stepNo = Over;
  });
  run(needle, act::seq({act::delay(17.1f), act::moveTo(0.5f, homePos), act::hide()}));
  thumbBlank->stopAllActions();
  run(thumbBlank, act::seq({act::delay(17.6f), act::hide()}));
  scheduleOnce(&HeartSurgery_View::fullscrnpartical, 18.f);
  stopAndHide(thumbGlow);
  for (int n = 7; n <= 9; ++n) {
    eng::Sprite* thumb = toolThumbs[n];
    run(thumb, act::seq({act::delay(17.7f), act::moveTo(0.5f, thumb->getPosition() + Vec2(-kRailSlide, 0))}));
  }
  // Over has no release row, so lifting the finger leaves the needle to its own path.
  take(Over);
}

// ---------------------------------------------------------------- touch end
void HeartSurgery_View::touchEnd(Vec2) {
  if (stepNo == Buying && buyingHeld) {
    // The purchase finger lifts while the syringe's or the laser's drag step
    // would be waiting: it is that drag's release, with the drop sound, and the
    // tool is ready again 0.7 s later. The tool never left its thumb, so
    // nothing flies home and the thumb and its glow go on pulsing as they were.
    // The clips' tap step has no release.
    buyingHeld = false;
    if (buyingFor == PickClips) return;
    playSound("drop2.mp3");
    // If the 1 s timer of purchase has already offered the tool and the player has taken it, this
    // later call leaves the new step alone.
    afterUnlessRetaken(0.7f, [this, step = buyingFor] { stepNo = step; });
    return;
  }
  for (const ReleaseRow& row : kReleaseRows) {
    if (stepNo != row.step) continue;
    // The switch must name a node for each step in the table, because the flight below uses the
    // pointer without a test.
    eng::Node* tool = nullptr;
    switch (row.step) {
      case FillSyringe: tool = fillSyringe; break;
      case Inject: tool = filledSyringe; break;
      case DipSwab:
        progressPanel->setPosition(dp(kPanelPark));
        [[fallthrough]];
      case RubIodine: tool = cottonSwab; break;
      case DrawLine: tool = markerPen; break;
      case CutLine: tool = scalpel; break;
      case ClampTrayInHand: tool = clampTray; break;
      case ClipInHand: tool = trayClips[clipIndex - 1]; break;
      case CutVessel:
        if (laserSparks) laserSparks->setVisible(false);
        tool = scalpel;
        break;
      case OldVesselInHand: tool = oldVessels[oldVesselIndex - 1]; break;
      case NewVesselInHand:
        newVessels[newVesselIndex - 1]->setRotation(-90);
        tool = newVessels[newVesselIndex - 1];
        break;
      case Weld:
        if (laserSparks) laserSparks->setVisible(false);
        tool = laser;
        break;
      case Sew: tool = needle; break;
      default: break;
    }
    playSound("drop2.mp3");
    if (row.stopsLoop) toolLoop.stop();
    const Vec2 to = row.toHome ? homePos : dp(row.at);
    eng::FiniteTimeAction* flight = act::moveTo(row.seconds, to);
    if (!row.linear) flight = act::backOut(flight);
    // Movements left over from the drag would fight the flight home, so they end first.
    tool->stopAllActions();
    // Rail tools vanish after the flight and their thumb takes over at 0.7 s. Parts such as clips
    // and vessels have no thumb and must stay visible where they land, to be tapped again.
    if (row.thumb != 0) {
      run(tool, act::seq({flight, act::hide()}));
      eng::Sprite* thumb = toolThumbs[row.thumb];
      if (row.step == CutLine) glowOn(4);
      thumbBlank->stopAllActions();
      run(thumbBlank, act::seq({act::delay(0.7f), act::hide()}));
      run(thumbGlow, act::seq({act::delay(0.7f), act::call([this] { glowPulse(); })}));
      run(thumb, act::seq({act::delay(0.7f), act::call([this, n = row.thumb] {
                             toolThumbs[n]->setVisible(true);
                             thumbPulse(n);
                           })}));
      // The bottle and the bowl belong to the tool just dropped and leave with it; the next tap on
      // the thumb brings them up anew.
      if (row.step == FillSyringe) scheduleOut(1, 0.1f);
      if (row.step == DipSwab) scheduleOut(2, 0.1f);
    } else {
      run(tool, flight);
    }
    take(StepBusy);
    afterUnlessRetaken(row.restoreAfter, [this, restored = row.restored] { stepNo = restored; });
    return;
  }
}
