#include "surgeries/EyeSurgery.h"

#include <functional>
#include <utility>

#include "app/design.h"
#include "app/globals.h"
#include "bridges/viewScale.h"
#include "eng/audio.h"
#include "eng/particle.h"
#include "eng/sprite.h"
#include "services/Hand_Indication.h"
#include "services/coin_panal.h"

using eng::Vec2;
using namespace surgery;

namespace {

Vec2 dp(float x, float y) { return designPoint(x, y); }
// Props that rise from below the screen wait 500 under their place.
Vec2 sunk(float x, float y) { return dp(x, y) + Vec2(0, -500); }

// The eye drops (1) and the syringe (4) are locked on every visit.
constexpr int kPrices[] = {90, 0, 0, 500, 0};
const InTray kTray{"btn_EyeSurgery_%d.png", "neckthumbbutton.png", "usetool_%d_EyeSurgery.png", kPrices,
                   ThumbRest};

// The drop bottle with its cap, where the pick of thumb 1 puts them.
constexpr Vec2 kBottleAt{258, 158};
constexpr Vec2 kCapOn{258, 245};
// The medicine bottle of the syringe, risen.
constexpr Vec2 kMedicineAt{278, 149};
// Where the drop starts each fall.
constexpr Vec2 kDropFrom{668, 415};
constexpr Vec2 kTrayAt{345, 84};
// Where the level end parks the thumbs still on the rail.
constexpr Vec2 kThumbPark{2000, 2000};
// The arrow hints of ArrowHand 1..3: above thumb 1, the eye, the medicine bottle.
constexpr Vec2 kArrowAt[] = {{81, 444}, {677, 482}, {278, 281}};

const char* const kPraiseParticles[6] = {"okicon.plist",  "clean.plist",   "tool_particles.plist",
                                         "color_star.plist", "special.plist", "treesDone.plist"};

}  // namespace

// ---------------------------------------------------------------- tables
// A drag step of touch move: the node that follows the finger, the probe (the
// node's own box, or the TipProbe at the finger plus an offset) and the target.
struct EyeSurgery::DragStep {
  enum class Held { Dropper, Cutter, Syringe, Injector, Tweezers };
  enum class Target { EyeZone, Splinter, MedicineBottle, Tray };
  int step;
  Held held;
  bool ownBox;
  Vec2 probeOffset;
  Target target;
  void (EyeSurgery::*hit)();
};

const EyeSurgery::DragStep EyeSurgery::kDragSteps[] = {
    {DropsInHand, DragStep::Held::Dropper, true, {}, DragStep::Target::EyeZone, &EyeSurgery::hitDrops},
    // The splinter's small picture is hidden by the magnifier; its box still counts.
    {CutterInHand, DragStep::Held::Cutter, false, {-155, -105}, DragStep::Target::Splinter, &EyeSurgery::hitCut},
    {SyringeInHand, DragStep::Held::Syringe, true, {}, DragStep::Target::MedicineBottle, &EyeSurgery::hitFill},
    {InjectorInHand, DragStep::Held::Injector, false, {-130, 175}, DragStep::Target::EyeZone, &EyeSurgery::hitInjection},
    {TweezersInHand, DragStep::Held::Tweezers, false, {-120, -105}, DragStep::Target::EyeZone, &EyeSurgery::hitSplinter},
    {SplinterHeld, DragStep::Held::Tweezers, false, {-120, -105}, DragStep::Target::Tray, &EyeSurgery::hitTray},
};

// A tap step of touch start: the box the touch must lie in.
struct EyeSurgery::TapStep {
  enum class On { DropBottle, LensView, Syringe };
  int step;
  On on;
  void (EyeSurgery::*tap)();
};

// Hidden nodes count with their box: the lens frame at step 3, the bottle at step 10.
const EyeSurgery::TapStep EyeSurgery::kTapSteps[] = {
    {TapBottle, TapStep::On::DropBottle, &EyeSurgery::tapBottle},
    {TapLens, TapStep::On::LensView, &EyeSurgery::tapLens},
    {TapSyringe, TapStep::On::Syringe, &EyeSurgery::tapSyringe},
    {PickSecondDrops, TapStep::On::DropBottle, &EyeSurgery::tapBottleAgain},
    {TapLensToEnd, TapStep::On::LensView, &EyeSurgery::LevelEnd},
};

// ---------------------------------------------------------------- creation
eng::Scene* EyeSurgery::createScene() { return sceneOf<EyeSurgery>(); }

EyeSurgery::~EyeSurgery() = default;

bool EyeSurgery::init() {
  if (!eng::Layer::init()) return false;
  NodeBuilder build(this);
  makeServices(&Hand_Eye_View, coin_Eye_View, 10, 10, build);
  buildScene(build);
  if (!build.ok()) return false;
  holdLoops({&dropSound, &penSound});
  startBlink();
  toolIN(1);
  listenForTouches(true);
  return true;
}

void EyeSurgery::buildScene(NodeBuilder& build) {
  background = build.sprite("bg_EyeSurgery.png", {512, 384});
  eyeSplinter = build.sprite("small_eye_lance_EyeSurgery.png", {660, 375});
  eyeBlink = build.sprite("eye_blink_EyeSurgery.png", {637, 415});
  if (eyeBlink) eyeBlink->setVisible(false);

  viewScale(this);

  tipProbe = build.sprite("CloseNormal.png", {0, 0}, 1.f, 55);
  eyeZone = build.sprite("CloseNormal.png", {663, 381});
  buildGlow(build, "neckbutton_glow.png");
  buildThumbs(build, kTray);
  zoomEye = build.sprite("zoom_eye_EyeSurgery.png", {605, 381});
  splinter = build.sprite("remove_lance_EyeSurgery.png", {630, 368});
  cutLine = build.sprite("cut_lance_EyeSurgery_1.png", {638, 301});
  eyeLiquid = build.sprite("i_liquid_ES.png", {630, 368});
  bottleBack = build.sprite("bottle_back_EyeSurgery.png", {278, 149});
  buildUseTools(build);
  cap = build.sprite("Cap.png", kCapOn);
  drop = build.sprite("drop_EyeSurgery.png", kDropFrom);
  dropper = build.sprite("eye_drop_use_EyeSurgery.png", kDropFrom);
  lensView = build.sprite("usetool_6_EyeSurgery.png", {839, 419});
  // The syringe draws between the bottle's back and its liquid and front.
  bottleLiquid = build.sprite("liquid_1_EyeSurgery.png", {278, 149});
  bottleFront = build.sprite("bottle_front_EyeSurgery.png", {278, 149});
  injector = build.sprite("injection_use_1_EyeSurgery.png", {280, 278});
  tray = build.sprite("tray_EyeSurgery.png", {345, 84}, 0.7f);
  heldSplinter = build.sprite("remove_lance_EyeSurgery.png", {9, 20}, 1.f, 0, useTools[5]);
  buildLocks(build);
  if (!build.ok()) return;

  tipProbe->setVisible(false);
  eyeZone->setVisible(false);
  eyeZone->setScale(3 * designScale(), 1 * designScale());
  for (eng::Node* n : std::initializer_list<eng::Node*>{zoomEye, splinter, cap, drop, dropper, lensView,
                                                        injector, heldSplinter}) {
    n->setVisible(false);
  }
  cutLine->setAnchorPoint({0, 0.5f});
  cutLine->setScale(0, designScale());
  eyeLiquid->setOpacity(0);
  for (eng::Node* n : std::initializer_list<eng::Node*>{bottleBack, bottleLiquid, bottleFront}) {
    n->setPosition(sunk(kMedicineAt.x, kMedicineAt.y));
  }
  tray->setPosition(sunk(kTrayAt.x, kTrayAt.y));
  tipProbe->setName("tipProbe");
  eyeZone->setName("eyeZone");
  const std::pair<eng::Node*, const char*> names[] = {{dropper, "dropper"},   {injector, "injector"},
                                                      {lensView, "lensView"}, {splinter, "splinter"},
                                                      {tray, "tray"},         {bottleBack, "bottleBack"},
                                                      {cap, "cap"}};
  for (const auto& [node, name] : names) node->setName(name);
}

// ---------------------------------------------------------------- small methods
void EyeSurgery::startBlink() {
  eyeBlink->stopAllActions();
  auto* once = act::seq({act::show(), act::delay(0.3f), act::hide(), act::delay(3.f)});
  run(eyeBlink, eng::RepeatForever::create(static_cast<eng::ActionInterval*>(once)));
}

void EyeSurgery::stopBlink() {
  eyeBlink->stopAllActions();
  eyeBlink->setVisible(false);
}

void EyeSurgery::touchmanage(float) { touchLock.set(Free); }

void EyeSurgery::releaseTouchesAfter(float seconds) {
  // Each release stands on its own: a later one does not replace it.
  releaseLockAfter(touchLock.generation(), seconds, [this] { touchmanage(0); }, false);
}

void EyeSurgery::appreciate_sound(float) { playRandomPraise(); }

void EyeSurgery::appreciateAfter(float seconds) { scheduleOnce(&EyeSurgery::appreciate_sound, seconds); }

void EyeSurgery::particleTouch() {
  praiseParticle = praiseBurst(kPraiseParticles[systemRandom() % 6], 1.f, 15);
  playSound("ParticleSound1.mp3");
}

void EyeSurgery::praiseAt(Vec2 at) {
  particleTouch();
  if (praiseParticle) praiseParticle->setPosition(at);
}

void EyeSurgery::stopAllSounds() {
  dropSound.stop();
  penSound.stop();
  eng::AudioEngine::getInstance()->stopAllEffects();
}

void EyeSurgery::moveMedicineBottle(bool up) {
  const Vec2 to = up ? dp(kMedicineAt.x, kMedicineAt.y) : sunk(kMedicineAt.x, kMedicineAt.y);
  for (eng::Node* part : std::initializer_list<eng::Node*>{bottleBack, bottleFront, bottleLiquid}) {
    run(part, act::backInOut(act::moveTo(0.3f, to)));
  }
}

void EyeSurgery::resetCap() {
  cap->stopAllActions();
  cap->setPosition(dp(kCapOn.x, kCapOn.y));
}

// ---------------------------------------------------------------- batches
void EyeSurgery::toolIN(int n) {
  playSound("tool_comes.mp3");
  switch (n) {
    case 1:
      for (int k = 1; k <= 3; ++k) slideIn(k, (k - 1) * 0.3f);
      // Touches are free from creation; only the lit thumb can be picked.
      after(this, 1.7f, [this] {
        lightThumb(1);
        ArrowHand(1);
      });
      break;
    case 2:
      settleThumb(1);
      firstArrowDone = 1;
      useTools[2]->setPosition(dp(829, 414));
      thumbGlow->setVisible(true);
      lightThumb(2);
      releaseTouchesAfter(0.5f);
      break;
    case 3:
      settleThumb(2);
      restoreThumb(toolNo);
      thumbGlow->setVisible(true);
      lightThumb(3);
      releaseTouchesAfter(0.5f);
      break;
    case 4: {
      settleThumb(3);
      // The drops come back below the syringe and the tweezers.
      const int order[] = {4, 5, 1};
      for (int slot = 1; slot <= 3; ++slot) {
        const Vec2 to = railSlot(slot, kRailRestX);
        run(toolThumbs[order[slot - 1]], act::backInOut(act::moveTo(1.f, dp(to.x, to.y))));
      }
      after(this, 1.5f, [this] {
        restoreThumb(toolNo);
        thumbGlow->setVisible(true);
        lightThumb(4);
      });
      releaseTouchesAfter(2.f);
      break;
    }
    case 5:
      settleThumb(4);
      restoreThumb(toolNo);
      thumbGlow->setVisible(true);
      lightThumb(5);
      after(this, 0.5f, [this] { handoneway(5); });
      releaseTouchesAfter(0.5f);
      break;
    case 6:
      settleThumb(5);
      restoreThumb(toolNo);
      thumbGlow->setVisible(true);
      lightThumb(1);
      releaseTouchesAfter(0.5f);
      break;
    default: break;
  }
}

void EyeSurgery::toolOUT(int n) {
  playSound("tool_comes.mp3");
  switch (n) {
    case 1:
      drop->setVisible(false);
      run(dropper, act::seq({act::backInOut(act::moveTo(1.f, toolThumbs[1]->getPosition())), act::hide(),
                             act::call([this] {
                               restoreThumb(toolNo);
                               startBlink();
                             })}));
      break;
    case 2:
      // The drops' thumb waits in the third slot, to come back below the syringe.
      after(this, 1.5f, [this] { toolThumbs[1]->setPosition(dp(kRailParkedX, thumbSlotY(3))); });
      run(useTools[3], act::seq({act::backInOut(act::moveTo(0.5f, toolThumbs[3]->getPosition())), act::hide(),
                                 act::call([this] {
                                   for (int k = 1; k <= 3; ++k) {
                                     const Vec2 to = railSlot(k, kRailParkedX);
                                     run(toolThumbs[k], act::backInOut(act::moveTo(1.f, dp(to.x, to.y))));
                                   }
                                   restoreThumb(toolNo);
                                 })}));
      break;
    case 3:
      run(injector, act::seq({act::backInOut(act::moveTo(0.5f, toolThumbs[4]->getPosition())), act::hide(),
                              act::call([this] { restoreThumb(toolNo); })}));
      break;
    case 4:
      run(splinter, act::moveTo(0.5f, sunk(343, 44)));
      run(tray, act::moveTo(0.5f, sunk(kTrayAt.x, kTrayAt.y)));
      run(useTools[5], act::seq({act::delay(0.5f),
                                 act::spawn({act::backInOut(act::moveTo(0.5f, homePos)),
                                             act::sound("tool_back_to_place.mp3")}),
                                 act::hide()}));
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- hints
void EyeSurgery::handoneway(int n) {
  Vec2 from;
  Vec2 to;
  switch (n) {
    case 1:  // the bottle's dropper to the eye
      from = useTools[1]->getPosition() + Vec2(150, 50);
      to = eyeZone->getPosition();
      break;
    case 2:  // the cutter to the splinter
      from = toolThumbs[3]->getPosition() + Vec2(150, 50);
      to = dp(663, 285) + Vec2(100, 0);
      break;
    case 3:  // the filled syringe to the eye
      from = useTools[4]->getPosition() + Vec2(150, 50);
      to = dp(663, 285) + Vec2(100, 0);
      break;
    case 5:  // the tweezers to the eye
      from = toolThumbs[5]->getPosition();
      to = dp(708, 382);
      break;
    case 6:  // the splinter to the tray
      from = useTools[5]->getPosition() + Vec2(0, 50);
      to = tray->getPosition();
      break;
    default: return;
  }
  hint->OneWayMove(from, to, 0, 0.5f, 1.f, -1);
}

void EyeSurgery::ArrowHand(int n) {
  if (n < 1 || n > 3) return;
  // The arrow above the drops only leads to the first pick.
  if (n == 1 && firstArrowDone != 0) return;
  const Vec2 at = kArrowAt[n - 1];
  hint->Arrow2Indi(dp(at.x, at.y), 1.f, 1.f, -1, 1);
}

// ---------------------------------------------------------------- touch start
void EyeSurgery::touchStart(Vec2 p) {
  if (touchLock.value() != Free) return;
  for (int n = 1; n <= toolCount(); ++n) {
    if (!boxContains(toolThumbs[n], p) || !thumbIs(toolThumbs[n], ThumbReady)) continue;
    if (isLocked(n)) {
      purchase(n);
    } else {
      pick(n);
    }
    // The touch has acted on its thumb; it is not a tap on what lies beyond.
    return;
  }
  for (const TapStep& tap : kTapSteps) {
    if (stepNo != tap.step) continue;
    if (boxContains(tapTarget(tap), p)) (this->*tap.tap)();
    return;
  }
}

eng::Node* EyeSurgery::tapTarget(const TapStep& step) const {
  switch (step.on) {
    case TapStep::On::DropBottle: return useTools[1];
    case TapStep::On::LensView: return lensView;
    case TapStep::On::Syringe: return useTools[4];
  }
  return nullptr;
}

void EyeSurgery::pick(int n) {
  playSound("button_touch.mp3");
  toolNo = n;
  hint->HideAllArrow2(5);
  eng::Sprite* thumb = toolThumbs[n];
  eng::Sprite* tool = useTools[n];
  stopFlight(tool);
  if (n >= 2) {
    homePos = thumb->getPosition();
    tool->setPosition(homePos);
    thumb->setOpacity(ThumbInHand);
    tool->setVisible(true);
  }
  takeFromThumb(n);
  switch (n) {
    case 1:  // the eye drops: the bottle with its cap, to be tapped open
      tool->setVisible(true);
      cap->setVisible(true);
      thumb->setOpacity(ThumbInHand);
      resetCap();
      tool->setPosition(dp(kBottleAt.x, kBottleAt.y));
      handoneway(1);
      stepNo = TapBottle;
      break;
    case 2:  // the magnifier over the eye
      tool->setVisible(true);
      tool->setPosition(dp(829, 414));
      stopBlink();
      ArrowHand(2);
      stepNo = TapLens;
      break;
    case 3:  // the cutter
      stepNo = CutterInHand;
      touchLock.take(InHand);
      hint->HideHand();
      break;
    case 4:  // the syringe, and the medicine bottle rises
      moveMedicineBottle(true);
      tool->setVisible(true);
      ArrowHand(3);
      tool->setTexture("injection_1_EyeSurgery.png");
      bottleLiquid->setTexture("liquid_1_EyeSurgery.png");
      stepNo = SyringeInHand;
      touchLock.take(InHand);
      break;
    case 5:  // the tweezers
      stepNo = TweezersInHand;
      touchLock.take(InHand);
      hint->HideHand();
      break;
    default: break;
  }
}

void EyeSurgery::purchase(int n) {
  playSound("button_touch.mp3");
  touchLock.take(Buying);
  hint->HideAllArrow2(5);
  payForTool(n);
  // The thumb stays ready and lit: a new touch picks the bought tool.
  releaseTouchesAfter(2.f);
}

void EyeSurgery::tapBottle() {
  playSound("button_touch.mp3");
  hint->HideHand();
  run(cap, act::seq({act::jumpTo(0.5f, dp(278, 285), 10),
                     act::spawn({act::moveTo(1.f, dp(kCapOn.x, kCapOn.y) + Vec2(0, -1000)),
                                 act::rotateBy(1.f, 360)})}));
  dropper->stopAllActions();
  dropper->setVisible(true);
  appreciateAfter(1.f);
  toolThumbs[1]->setOpacity(ThumbInHand);
  dropper->setPosition(touchPos);
  useTools[1]->setVisible(false);
  stepNo = DropsInHand;
  touchLock.take(InHand);
}

void EyeSurgery::tapLens() {
  playSound("arrow_tap.mp3");
  hint->HideAllArrow2(5);
  useTools[2]->setVisible(false);
  lensView->setVisible(true);
  zoomEye->setVisible(true);
  splinter->setVisible(true);
  eyeSplinter->setVisible(false);
  stepNo = StepBusy;
  // Thumb 2 stays ready until the cut sends it away; picking it again shows
  // the magnifier and waits for this tap once more.
  appreciateAfter(0.5f);
  // Touches stay locked until toolIN(3) frees them: nothing is in the hand here.
  after(this, 0.5f, [this] {
    praiseAt(eyeZone->getPosition());
    handoneway(2);
    toolIN(3);
    toolThumbs[2]->setTexture(kTray.blankImage);
  });
  touchLock.take(Running);
}

void EyeSurgery::tapSyringe() {
  playSound("button_touch.mp3");
  hint->HideHand();
  useTools[4]->setVisible(false);
  // The injector may still be on its way home from a release.
  injector->stopAllActions();
  injector->setVisible(true);
  injector->setPosition(touchPos);
  touchLock.take(InHand);
  stepNo = InjectorInHand;
  homePos = toolThumbs[4]->getPosition();
  takeFromThumb(toolNo);
  moveMedicineBottle(false);
}

// The hidden bottle's box: the second drops are armed, and the pick of thumb 1
// brings the bottle as the first time.
void EyeSurgery::tapBottleAgain() {
  stepNo = DropsInHand;
  secondDrops = 1;
}

void EyeSurgery::LevelEnd() {
  levelWon();
  appreciateAfter(1.f);
  hint->HideAllArrow2(5);
  zoomEye->setVisible(false);
  lensView->setVisible(false);
  // The magnifier is laid on the tray, which takes it away.
  eng::Sprite* magnifier = useTools[2];
  magnifier->setScale(0.3f * designScale());
  magnifier->setVisible(true);
  magnifier->setPosition(dp(343, 65));
  after(this, 1.f, [this] {
    run(tray, act::moveTo(0.5f, sunk(kTrayAt.x, kTrayAt.y)));
    playSound("tool_comes.mp3");
    useTools[2]->setPosition(sunk(343, 65));
  });
  endParticle = levelEndBurst({512, 1024}, 1.f);
  playSound("Claping.mp3");
  for (int n : {4, 5, 1}) toolThumbs[n]->setPosition(kThumbPark);
  stepNo = StepBusy;
  showNextAndPay();
}

// ---------------------------------------------------------------- touch move
void EyeSurgery::touchMove(Vec2 p) {
  if (touchLock.value() != InHand) return;
  for (const DragStep& step : kDragSteps) {
    if (stepNo != step.step) continue;
    eng::Node* held = heldNode(step);
    held->setPosition(p);
    if (stepNo == SplinterHeld) hint->HideHand();
    const eng::Node* probe = held;
    if (!step.ownBox) {
      tipProbe->setPosition(p + step.probeOffset);
      probe = tipProbe;
    }
    if (boxesMeet(probe, targetNode(step))) (this->*step.hit)();
    return;
  }
}

eng::Node* EyeSurgery::heldNode(const DragStep& step) const {
  switch (step.held) {
    case DragStep::Held::Dropper: return dropper;
    case DragStep::Held::Cutter: return useTools[3];
    case DragStep::Held::Syringe: return useTools[4];
    case DragStep::Held::Injector: return injector;
    case DragStep::Held::Tweezers: return useTools[5];
  }
  return nullptr;
}

eng::Node* EyeSurgery::targetNode(const DragStep& step) const {
  switch (step.target) {
    case DragStep::Target::EyeZone: return eyeZone;
    case DragStep::Target::Splinter: return eyeSplinter;
    case DragStep::Target::MedicineBottle: return bottleBack;
    case DragStep::Target::Tray: return tray;
  }
  return nullptr;
}

// Three drops fall on the eye. The first drops lead to the magnifier, the second
// ones to the level end.
void EyeSurgery::hitDrops() {
  dropSound.start("drop.mp3", false);
  stopBlink();
  run(dropper, act::moveTo(0.5f, dp(813, 496)));
  auto* fall = act::seq({act::delay(0.6f), act::show(), act::moveTo(1.f, dp(kDropFrom.x, kDropFrom.y) + Vec2(0, -60)),
                         act::hide(), act::place(dp(kDropFrom.x, kDropFrom.y))});
  run(drop, eng::Repeat::create(fall, 3));
  if (secondDrops == 0) {
    run(this, act::seq({act::delay(4.5f), act::call([this] {
                          stopAllSounds();
                          praiseAt(eyeZone->getPosition());
                          toolOUT(1);
                        }),
                        act::delay(2.f), act::call([this] {
                          toolIN(2);
                          stepNo = TapLens;
                          touchLock.set(Free);
                        })}));
  } else {
    run(this, act::seq({act::delay(4.5f), act::call([this] {
                          stopAllSounds();
                          appreciateAfter(0.5f);
                          praiseAt(eyeZone->getPosition());
                          toolOUT(1);
                        }),
                        act::delay(1.f), act::call([this] {
                          ArrowHand(2);
                          stepNo = TapLensToEnd;
                          playSound("tool_comes.mp3");
                          run(tray, act::moveTo(0.5f, dp(kTrayAt.x, kTrayAt.y)));
                          touchLock.set(Free);
                          // The magnifier is laid above the tray.
                          useTools[2]->setLocalZOrder(2);
                        })}));
  }
  stepNo = StepBusy;
  touchLock.take(Running);
}

void EyeSurgery::hitCut() {
  penSound.start("Pen.mp3", false);
  toolThumbs[toolNo]->setOpacity(ThumbRest);
  eng::Sprite* cutter = useTools[3];
  cutter->setPosition(dp(783, 417));
  run(cutter, act::seq({act::moveTo(0.5f, dp(783, 417)), act::moveTo(1.f, dp(863, 422)), act::delay(2.f),
                        act::call([this] {
                          appreciateAfter(0.5f);
                          praiseAt(eyeZone->getPosition());
                          toolOUT(2);
                          stopAllSounds();
                        }),
                        act::delay(2.f), act::call([this] {
                          touchLock.set(Free);
                          toolIN(4);
                        })}));
  splinter->setTexture("cut_lance_EyeSurgery.png");
  // The cut grows from its left end along the splinter.
  run(cutLine, act::seq({act::delay(0.5f), act::scaleTo(1.f, 1.f)}));
  stepNo = StepBusy;
  touchLock.take(Running);
}

void EyeSurgery::hitFill() {
  toolThumbs[4]->setOpacity(ThumbStage2);
  hint->HideAllArrow2(5);
  playSound("bubble_pop.mp3");
  playSound("injection_levels11.mp3");
  eng::Sprite* syringe = useTools[4];
  syringe->setPosition(dp(280, 278));
  run(syringe, act::jumpTo(0.5f, dp(280, 278), 50));
  run(syringe, act::seq({act::delay(0.5f), act::frames({"injection_2_EyeSurgery.png", "injection_3_EyeSurgery.png"}, 0.5f),
                         act::call([this] { handoneway(3); })}));
  appreciateAfter(1.5f);
  run(bottleLiquid,
      act::seq({act::delay(0.5f), act::frames({"liquid_1_EyeSurgery.png", "liquid_2_EyeSurgery.png"}, 0.5f)}));
  after(this, 3.f, [this] {
    touchLock.set(Free);
    stepNo = TapSyringe;
  });
  stepNo = StepBusy;
  touchLock.take(Running);
}

void EyeSurgery::hitInjection() {
  injector->setPosition(dp(838, 160) + Vec2(-40, -20));
  playSound("injection_levels11.mp3");
  appreciateAfter(1.5f);
  run(injector, act::seq({act::delay(0.5f),
                          act::frames({"injection_use_1_EyeSurgery.png", "injection_use_2_EyeSurgery.png",
                                       "injection_use_3_EyeSurgery.png"},
                                      0.5f),
                          act::call([this] {
                            praiseAt(eyeZone->getPosition());
                            toolOUT(3);
                          }),
                          act::call([this] { toolIN(5); }), act::delay(0.5f),
                          act::call([this] { touchLock.set(Free); })}));
  run(eyeLiquid, act::seq({act::delay(0.5f), act::fadeTo(1.f, 255)}));
  stepNo = StepBusy;
  touchLock.take(Running);
}

// The tweezers take the splinter; the finger may stay down and carry it on.
void EyeSurgery::hitSplinter() {
  cutLine->setScale(0);
  // Ready, not in hand: a release from here on leaves the tweezers where they
  // are, and the next touch drags them on with the splinter.
  toolThumbs[5]->setOpacity(ThumbReady);
  playSound("tool_comes.mp3");
  run(tray, act::moveTo(0.5f, dp(kTrayAt.x, kTrayAt.y)));
  useTools[5]->setPosition(dp(855, 458));
  after(this, 0.5f, [this] {
    appreciateAfter(0.5f);
    praiseAt(eyeZone->getPosition());
    useTools[5]->setTexture("tweezer_2_EyeSurgery.png");
    stepNo = SplinterHeld;
    touchLock.set(InHand);
    splinter->setVisible(false);
    heldSplinter->setVisible(true);
    handoneway(6);
  });
  stepNo = StepBusy;
  touchLock.take(Running);
}

void EyeSurgery::hitTray() {
  // Picked again at step 10, the tweezers play steps 8 and 9 once more.
  toolThumbs[5]->setOpacity(ThumbReady);
  eng::Sprite* tweezers = useTools[5];
  tweezers->setTexture("usetool_5_EyeSurgery.png");
  heldSplinter->setVisible(false);
  tweezers->setPosition(dp(855, 458));
  splinter->setLocalZOrder(2);
  splinter->setPosition(dp(343, 44));
  splinter->setVisible(true);
  stepNo = StepBusy;
  appreciateAfter(0.5f);
  run(this, act::seq({act::delay(0.5f), act::call([this] {
                        praiseAt(tray->getPosition());
                        toolOUT(4);
                      }),
                      act::delay(0.5f), act::call([this] {
                        touchLock.set(Free);
                        stepNo = PickSecondDrops;
                        secondDrops = 1;
                        toolIN(6);
                      })}));
  toolThumbs[1]->setOpacity(ThumbStage4);
  eyeLiquid->setVisible(false);
}

// ---------------------------------------------------------------- touch end
void EyeSurgery::touchEnd(Vec2) {
  if (toolNo >= 1 && toolNo != 2 && touchLock.value() == InHand && thumbIs(toolThumbs[toolNo], ThumbInHand)) {
    releaseTool();
  } else if (stepNo == InjectorInHand) {
    releaseInjector();
  }
}

// The ToolReturn of this scene: the thumb is ready and lit again and the tool goes
// home, its step unchanged.
void EyeSurgery::releaseTool() {
  const int n = toolNo;
  eng::Sprite* thumb = toolThumbs[n];
  eng::Sprite* tool = useTools[n];
  hint->HideAllArrow2(5);
  thumb->setOpacity(ThumbReady);
  tool->setVisible(true);
  if (n >= 2) {
    run(tool, act::seq({act::delay(0.5f),
                        act::spawn({act::backInOut(act::moveTo(0.5f, homePos)), act::sound("tool_back_to_place.mp3")}),
                        act::hide()}));
  }
  after(this, 0.7f, [this, n] {
    glowOn(n);
    restoreThumb(n);
  });
  // Nothing is in the hand while the tool flies back.
  touchLock.take(Returning);
  releaseTouchesAfter(1.f);
  switch (n) {
    case 1:  // the dropper goes back into the bottle, which drops away
      ArrowHand(1);
      dropper->setVisible(false);
      run(dropper, act::moveTo(0.2f, tool->getPosition()));
      run(tool, act::seq({act::delay(0.4f), act::moveBy(0.5f, dp(0, -500))}));
      resetCap();
      cap->setVisible(false);
      break;
    case 3:
      run(tool, act::seq({act::backInOut(act::moveTo(0.4f, thumb->getPosition())), act::hide(), act::call([this] {
                            restoreThumb(toolNo);
                            handoneway(2);
                          })}));
      break;
    case 4:
      if (stepNo == SyringeInHand) {
        after(this, 0.5f, [this] { moveMedicineBottle(false); });
      }
      break;
    case 5: run(tool, act::seq({act::delay(0.5f), act::call([this] { handoneway(5); })})); break;
    default: break;
  }
}

// The injector released before the eye: it goes home and the syringe waits for
// its tap again.
void EyeSurgery::releaseInjector() {
  stepNo = TapSyringe;
  useTools[4]->setPosition(toolThumbs[4]->getPosition());
  run(injector, act::seq({act::delay(0.5f),
                          act::spawn({act::backInOut(act::moveTo(0.5f, homePos)), act::sound("tool_back_to_place.mp3")}),
                          act::hide()}));
  touchLock.take(Returning);
  // A new tap on the syringe may come first: then the thumb stays as that tap left it.
  afterUnlessRetaken(0.7f, [this] {
    glowOn(toolNo);
    restoreThumb(4);
    touchLock.set(Free);
  });
  handoneway(3);
  releaseTouchesAfter(0.6f);
}
