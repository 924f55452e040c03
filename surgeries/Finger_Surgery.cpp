#include "surgeries/Finger_Surgery.h"

#include "app/design.h"
#include "app/globals.h"
#include "bridges/viewScale.h"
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

Vec2 dp(float x, float y) { return designPoint(x, y); }
Vec2 dp(Vec2 p) { return designPoint(p.x, p.y); }

// The priced tools are the syringe (500) and the screwdriver (200).
constexpr TrayTool kTools[] = {
    {500, 0},  // 1 syringe
    {0, 0},    // 2 iodine forceps
    {0, 0},    // 3 marker
    {0, 0},    // 4 blade
    {0, 0},    // 5 clamp
    {0, 0},    // 6 drill
    {200, 0},  // 7 screwdriver
    {0, 0},    // 8 needle
};

// The left rail: thumbs wait at x -411 and a page comes in by 500 to x 89.
constexpr ThumbRail kRail{-411.f, 500.f, false};

// Where each UseTool lies until its thumb is picked.
const UseToolSpot kUseTools[] = {
    {{89, 404}, -45},                      // 1
    {{79, 219}, -135},                     // 2
    {{89, 84}},                            // 3
    {{89, 404}},                           // 4
    {{89, 244}, 0, 0.6f},                  // 5
    {{89, 84}, -45},                       // 6
    {{89, 404}, 0, 1, {0.4f, 0.95f}, 2},   // 7
    {{89, 244}, -90, 1, {0.4f, 0.95f}},    // 8
};

// The bottle and the bowl wait below the screen and rise beside the tray.
constexpr Vec2 kBottleDown{280, -376.5f};
constexpr Vec2 kBottleUp{280, 123.5f};
// Where the syringe and the forceps are filled: target mark 1 from the start.
constexpr Vec2 kFillMark{282, 218};
constexpr Vec2 kRedDot{555.754f, 413.696f};
// The three spots of the iodine rub (target marks 1 to 3).
constexpr Vec2 kRubSpot[3] = {{507.394f, 457.728f}, {545.008f, 368.64f}, {656.312f, 403.456f}};
// The centre of the cut: the lines, the clamp's and the needle's particles.
constexpr Vec2 kCutCentre{553.451f, 396.288f};
// Where the arrow points at thumbs 1 and 2, and at the bottle or the bowl.
constexpr Vec2 kThumb1Arrow{93, 449};
constexpr Vec2 kThumb2Arrow{93.5f, 325.5f};
constexpr Vec2 kFillArrow{283, 293};
// The hint hand of the plate, from the tray to the finger.
constexpr Vec2 kPlateHandFrom{355.155f, 85.2f};
constexpr Vec2 kPlateHandTo{678.761f, 388.8f};

}  // namespace

// ---------------------------------------------------------------- the drag table
// Kept to this file: other scenes name their own kinds alike.
namespace {
enum class Held { Tool, Plate, Screw };
}  // namespace

// A drag frame of touch move: what is held while touchState (and the thumb) say
// so, where the probe sits from the finger and at what scale (0 keeps it), and
// which target marks it is tested against (none: the screwdriver is tested
// against the screws). A screw is tested by its own box.
struct Finger_Surgery::DragStep {
  int state = 0;
  int thumb = 0;  // 0: no thumb is tested
  int code = 0;
  Held held = Held::Tool;
  Vec2 probeOffset = {};
  float probeScale = 0;
  int firstMark = 0;
  int lastMark = 0;
  void (Finger_Surgery::*hit)(int mark) = nullptr;
};

// In the order touch move checks them.
const Finger_Surgery::DragStep Finger_Surgery::kDragSteps[] = {
    {.state = kInHand, .thumb = 1, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {0, -170},
     .firstMark = 1, .lastMark = 1, .hit = &Finger_Surgery::hitSyringeFill},
    {.state = SecondPhase, .thumb = 1, .code = ThumbStage3, .held = Held::Tool, .probeOffset = {0, -220},
     .probeScale = 2, .firstMark = 1, .lastMark = 1, .hit = &Finger_Surgery::hitInjection},
    {.state = kInHand, .thumb = 2, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {0, -170},
     .firstMark = 1, .lastMark = 1, .hit = &Finger_Surgery::hitIodineDip},
    {.state = SecondPhase, .thumb = 2, .code = ThumbStage3, .held = Held::Tool, .probeOffset = {-100, 105},
     .probeScale = 1, .firstMark = 1, .lastMark = 3, .hit = &Finger_Surgery::rubIodine},
    {.state = kInHand, .thumb = 3, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {-180, -45},
     .probeScale = 2, .firstMark = 1, .lastMark = 1, .hit = &Finger_Surgery::hitMarker},
    {.state = kInHand, .thumb = 4, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {-215, -50},
     .probeScale = 2, .firstMark = 1, .lastMark = 1, .hit = &Finger_Surgery::hitBlade},
    {.state = kInHand, .thumb = 5, .code = ThumbInHand, .held = Held::Tool,
     .probeScale = 1, .firstMark = 1, .lastMark = 1, .hit = &Finger_Surgery::hitClamp},
    {.state = kInHand, .thumb = 6, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {-30, -160},
     .probeScale = 1, .firstMark = 1, .lastMark = 2, .hit = &Finger_Surgery::hitDrill},
    {.state = PlateInHand, .held = Held::Plate, .probeScale = 2, .firstMark = 1,
     .lastMark = 1, .hit = &Finger_Surgery::hitPlate},
    {.state = ScrewInHand, .held = Held::Screw, .firstMark = 1, .lastMark = 2,
     .hit = &Finger_Surgery::hitScrew},
    {.state = kInHand, .thumb = 7, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {-15, -210},
     .probeScale = 1, .firstMark = 0, .lastMark = 0, .hit = &Finger_Surgery::hitScrewdriver},
    {.state = kInHand, .thumb = 8, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {-40, -140},
     .probeScale = 2, .firstMark = 1, .lastMark = 1, .hit = &Finger_Surgery::hitNeedle},
};

// ---------------------------------------------------------------- creation
eng::Scene* Finger_Surgery::createScene() { return sceneOf<Finger_Surgery>(); }

Finger_Surgery::~Finger_Surgery() = default;

bool Finger_Surgery::init() {
  if (!eng::Layer::init()) return false;
  NodeBuilder build(this);
  if (!openServices(Hand_Finger_Surgery, Coin_Finger_Surgery, build)) return false;
  buildScene(build);
  if (!build.ok()) return false;
  holdLoops({&soapLoop});
  startPlay();
  listenForTouches();
  return true;
}

void Finger_Surgery::buildScene(NodeBuilder& build) {
  // The finger, the pictures the steps reveal on it and the lines drawn on it.
  background = build.sprite("bg50vek.png", {512, 384});
  finger = build.sprite("fingervek.png", {512, 384});
  wound = build.sprite("surgery_partvek.png", {548.078f, 400.384f});
  named(wound, "wound");
  if (wound) wound->setVisible(false);
  const Vec2 holeAt[3] = {{}, {488.972f, 428.032f}, {621.769f, 363.52f}};
  for (int i = 1; i <= 2; ++i) {
    holes[i] = build.sprite("bond_holevek.png", holeAt[i]);
    if (holes[i]) holes[i]->setOpacity(0);
  }
  named(holes[1], "hole1");
  named(holes[2], "hole2");
  guideLine = build.bar("marker_line_1vek.png", kCutCentre, {1, 0}, {0, 1}, 100, -60);
  named(guideLine, "guideLine");
  if (guideLine) guideLine->setVisible(false);
  drawnLine = build.bar("marker_line_2vek.png", kCutCentre, {1, 0}, {0, 1}, 0, 120);
  cutLine = build.bar("blade_cutvek.png", kCutCentre, {1, 0}, {0, 1}, 0, 120);
  stitchLine = build.bar("Group-50vek.png", kCutCentre, {1, 0}, {0, 1}, 0, 120);
  named(drawnLine, "drawnLine");
  named(cutLine, "cutLine");
  named(stitchLine, "stitchLine");
  redDot = build.sprite("red_dotvek.png", kRedDot);
  iodineLayer = build.sprite("apply_iodinvek.png", {551.148f, 390.144f});
  named(redDot, "redDot");
  named(iodineLayer, "iodineLayer");
  for (eng::Node* n : {static_cast<eng::Node*>(redDot), static_cast<eng::Node*>(iodineLayer)}) {
    if (n) n->setOpacity(0);
  }

  viewScale(this);

  // The tray of thumbs with the locks of the syringe and the screwdriver.
  buildTray(build, kTools, "Thoomb%dvek.png", kRail, 10);

  bottle = build.sprite("foot_injection_bottle_ani_1vek.png", kBottleDown, 0.7f);
  bowlBack = build.sprite("iodin_backvek.png", kBottleDown);
  named(bottle, "bottle");
  addUseTools(build, kUseTools, "Oos_%dvek.png");

  // The tray that brings the bone plate and the two screws from below.
  tray = build.sprite("trayvek.png", {409.239f, -460.4f});
  plate = build.sprite("platevek.png", {406.069f, -410.912f});
  named(tray, "tray");
  named(plate, "plate");
  const Vec2 screwAt[3] = {{}, {353.103f, -397.6f}, {447.52f, -405.792f}};
  for (int k = 1; k <= 2; ++k) screws[k] = build.sprite("screw_animation_1vek.png", screwAt[k]);
  named(screws[1], "screw1");
  named(screws[2], "screw2");
  bottleTop = build.sprite("bottle_upvek.png", kBottleDown, 0.7f);
  bowlFront = build.sprite("iodin_frontvek.png", kBottleDown, 1.f, 3);

  buildProbe(build, {516.873f, 96});
  buildMarks(build, {kFillMark, {3506.592f, 58.8f}, {3707.606f, 132}}, 1.f);
  buildProgressPanel(build, {269, -411.5f}, {260.5f, -411.5f}, {296, -412.5f});
}

// The first page slides in; thumb 1 is lit and touches are free at 2 s.
void Finger_Surgery::startPlay() {
  touchState.set(kInHand);
  slidePageNow(1, 3, true);
  openFirstThumb(2.f, kThumb1Arrow);
}

// ---------------------------------------------------------------- small methods
void Finger_Surgery::Screw_Sound(float) { playSound("P043_screw_rotate.mp3"); }
void Finger_Surgery::Pen_Sound(float) { playSound("Pen.mp3"); }
void Finger_Surgery::Cutter_Sound(float) { playSound("maker_knife_cut.mp3"); }
void Finger_Surgery::Touchwood_Sound(float) { playSound("button_touch_Wood.mp3"); }

// The needle's wiggle: four times up and back, ending where it started.
void Finger_Surgery::Soy_Rotate(float) {
  run(useTool[8], act::seq({act::rotateBy(0.25f, 30), act::rotateBy(0.25f, -30), act::rotateBy(0.25f, 30),
                            act::rotateBy(0.25f, -30), act::rotateBy(0.25f, 30), act::rotateBy(0.25f, -30),
                            act::rotateBy(0.25f, 30), act::rotateBy(0.25f, -30)}));
}

// ---------------------------------------------------------------- touch start
void Finger_Surgery::touchStart(Vec2 p) {
  switch (touchState.value()) {
    case kFree:
      touchTray(p);
      return;
    case WaitTap:  // also HolesDone and ScrewsTight, whose thumbs 1 and 2 are done
      if (thumbIs(toolThumb[1], ThumbStage2) && boxContains(useTool[1], p)) {
        tapSyringe();
      } else if (thumbIs(toolThumb[2], ThumbStage2) && boxContains(useTool[2], p)) {
        tapForceps();
      }
      return;
    case ClampSet:
      if (thumbIs(toolThumb[5], ThumbStage2) && boxContains(targetMark[1], p)) openWound();
      return;
    case WaitPlate:
      if (boxContains(plate, p)) takePlate();
      return;
    case WaitScrew:
      takeScrewAt(p);
      return;
    case WaitClosing:
      if (boxContains(wound, p)) closeWound();
      return;
    default:
      // A tool is in hand or a step runs: the touch is claimed and ignored.
      return;
  }
}

// The thumbs in order: the first under the finger that is locked is bought
// (lit or not), the first that is ready is picked.
void Finger_Surgery::touchTray(Vec2 p) {
  for (int n = 1; n <= toolCount(); ++n) {
    if (!boxContains(toolThumb[n], p)) continue;
    // A locked thumb is bought whether it is lit or not.
    if (isLocked(n) || thumbIs(toolThumb[n], ThumbReady)) {
      buyOrPick(n);
      return;
    }
  }
}

void Finger_Surgery::pickExtras(int n) {
  switch (n) {
    case 1:
      bringUp({bottleTop, bottle}, kBottleUp, kFillArrow);
      break;
    case 2:
      bringUp({bowlFront, bowlBack}, kBottleUp, kFillArrow);
      break;
    case 4:
    case 6:
    case 8:
      playSound("oh_no_Short.mp3");
      break;
    default:
      break;
  }
}

// The filled syringe is taken again from where it lies; the bottle leaves.
void Finger_Surgery::tapSyringe() {
  tapForSecondPhase(1, SecondPhase);
  retakeFilled(1, {bottle, bottleTop});
}

// The dipped forceps are taken again; the bowl leaves and the progress panel
// comes up for the rub.
void Finger_Surgery::tapForceps() {
  tapForSecondPhase(2, SecondPhase);
  retakeForRub(2, {bowlBack, bowlFront}, {269, 88.5f}, {260.5f, 88.5f}, {296, 87.5f}, soapLoop);
  homePos = useTool[2]->getPosition();
}

// The clamp set on the cut is tapped: it opens the wound, and the drill is next.
void Finger_Surgery::openWound() {
  toolThumb[5]->setOpacity(ThumbStage3);
  touchState.take(WoundOpens);
  hint->HideArrow2(1);
  playSound("button_touch.mp3");
  useTool[5]->setTexture("clamp_openvek.png");
  wound->setVisible(true);
  cutLine->setVisible(false);
  after(this, 1.f, [this] {
    hint->Particle(dp(554.219f, 396.288f), 1.0f, 0.1f, "newParticles_4.plist");
    lightThumb(6);
    hint->Round1Indi1(holes[1]->getPosition(), 0.01f, 1.0f, -1, 1, 2);
    hint->Round1Indi1(holes[2]->getPosition(), 0.01f, 1.0f, -1, 2, 2);
  });
  hint->OneWayMove(dp(201.883f, 100.352f), dp(558.057f, 424.96f), 0, 1.0f, 1.0f, -1);
  releaseTouchesAfter(1.1f);
  // The holes' marks keep their scales: 3 for the first, 1 for the second.
  after(this, 0.5f, [this] {
    placeMark(1, {488.204f, 422.912f});
    placeMark(2, {624.84f, 362.496f});
  });
}

void Finger_Surgery::takePlate() {
  // Taken on its way back to the tray, it is held where it is.
  stopFlight(plate);
  touchState.take(PlateInHand);
  hint->HideHand();
  playSound("button_touch.mp3");
  homePos = plate->getPosition();
}

// One touch takes one screw: where both lie under the finger, screw 2.
void Finger_Surgery::takeScrewAt(Vec2 p) {
  for (int k = 2; k >= 1; --k) {
    eng::Sprite* screw = screws[k];
    if (!boxContains(screw, p) || screw->getOpacity() != kScrewOnTray) continue;
    // Taken on its way back to the tray, it is held where it is.
    stopFlight(screw);
    touchState.take(ScrewInHand);
    screwNo = k;
    hint->HideHand();
    playSound("button_touch.mp3");
    homePos = screw->getPosition();
    return;
  }
}

// A tap on the wound closes it; the clamp leaves and the needle is next.
void Finger_Surgery::closeWound() {
  touchState.take(Closing);
  hint->HideArrow2(1);
  playSound("button_touch.mp3");
  useTool[5]->setTexture("Oos_5vek.png");
  run(useTool[5], act::seq({act::delay(1.f), act::backIn(act::moveBy(1.f, dp(0, -1000)))}));
  scheduleOnce(&Finger_Surgery::ToolBack_Sound, 1.f);
  for (eng::Node* n : {static_cast<eng::Node*>(wound), static_cast<eng::Node*>(plate),
                       static_cast<eng::Node*>(holes[1]), static_cast<eng::Node*>(screws[1]),
                       static_cast<eng::Node*>(holes[2]), static_cast<eng::Node*>(screws[2])}) {
    n->setVisible(false);
  }
  cutLine->setVisible(true);
  after(this, 1.f, [this] {
    hint->Particle(dp(554.219f, 396.288f), 1.0f, 0.1f, "newParticles_4.plist");
    lightThumb(8);
  });
  hint->OneWayMove(dp(188.833f, 259.072f), dp(531.958f, 478.208f), 0, 1.0f, 1.0f, -1);
  releaseTouchesAfter(1.1f);
  placeMark(1, {420.654f, 457.728f}, 2.f);
}

// ---------------------------------------------------------------- touch move
void Finger_Surgery::touchMove(Vec2 p) {
  for (const DragStep& step : kDragSteps) {
    if (touchState.value() != step.state) continue;
    if (step.thumb && !thumbIs(toolThumb[step.thumb], step.code)) continue;
    int mark = 0;
    if (stepMeets(step, p, mark)) (this->*step.hit)(mark);
    // Only one frame holds at a time: one thumb is in hand, one piece is held.
    return;
  }
}

bool Finger_Surgery::toolInHand() const { return dragStepApplies(kDragSteps); }

bool Finger_Surgery::stepMeets(const DragStep& step, Vec2 p, int& mark) {
  switch (step.held) {
    case Held::Screw: {
      // A screw is laid by its own box; one move fills one hole.
      eng::Sprite* screw = screws[screwNo];
      screw->setPosition(p);
      mark = markMetBy(screw, step.firstMark, step.lastMark);
      return mark != 0;
    }
    case Held::Plate:
      mark = 1;
      return probeMeets(plate, p, step.probeOffset, step.probeScale, targetMark[1]);
    case Held::Tool:
      break;
  }
  eng::Sprite* held = useTool[step.thumb];
  if (step.firstMark == 0) {
    // The screwdriver counts on a placed screw that is not tight yet.
    probeMeets(held, p, step.probeOffset, step.probeScale, nullptr);
    for (int k = 1; k <= 2; ++k) {
      if (screws[k]->getOpacity() == kScrewToTighten && boxesMeet(tipProbe, screws[k])) {
        mark = k;
        return true;
      }
    }
    return false;
  }
  // A step with several marks acts on the first one met, once a move.
  mark = probeMeetsMark(held, p, step.probeOffset, step.probeScale, step.firstMark, step.lastMark);
  return mark != 0;
}

void Finger_Surgery::readyAgainAt(float seconds, int n) {
  after(this, seconds, [this, n] {
    touchState.set(kFree);
    toolThumb[n]->setOpacity(ThumbReady);
  });
}

// The syringe is filled at the bottle; it then waits there to be tapped.
void Finger_Surgery::hitSyringeFill(int) {
  hitStart(Hit, 1, ThumbStage2);
  hint->HideArrow2(1);
  run(useTool[1], act::seq({act::jumpTo(1.f, dp(280.5f, 380.5f), 250), act::delay(1.2f),
                            act::call([this] { useTool[1]->setTexture("injection_92vek.png"); }), act::delay(0.2f),
                            act::call([this] { useTool[1]->setTexture("injection_91vek.png"); })}));
  run(bottle, act::seq({act::delay(1.2f),
                        act::call([this] { bottle->setTexture("foot_injection_bottle_ani_2vek.png"); }),
                        act::delay(0.2f),
                        act::call([this] { bottle->setTexture("foot_injection_bottle_ani_3vek.png"); })}));
  after(this, 1.f, [] { playSound("injection_levels 2.mp3"); });
  placeMark(1, kRedDot);
  hint->OneWayMove(dp(314, 355.5f), dp(660.918f, 400.384f), 0, 2.4f, 1.0f, -1);
  hint->Round1Indi1(dp(kRedDot), 2.4f, 1.0f, -1, 1, 1);
  after(this, 2.5f, [this] { touchState.set(WaitTap); });
}

void Finger_Surgery::hitInjection(int) {
  hitStart(SecondRuns, 1, ThumbStage4);
  hint->HideRound1(1);
  after(this, 1.f, [] { playSound("zombie_pain02.mp3"); });
  run(redDot, act::seq({act::delay(1.f), act::fadeIn(1.f)}));
  run(useTool[1], act::seq({act::spawn({act::rotateTo(1.f, 0), act::jumpTo(1.f, dp(724.63f, 591.872f), 100)}),
                            act::delay(1.2f), act::call([this] { useTool[1]->setTexture("injection_92vek.png"); }),
                            act::delay(0.2f), act::call([this] { useTool[1]->setTexture("Oos_1vek.png"); })}));
  after(this, 1.f, [] { playSound("injection_levels 2.mp3"); });
  run(useTool[1], act::seq({act::delay(2.4f), homeFlight(toolThumb[1]->getPosition())}));
  after(this, 2.4f, [this] { hint->Particle(dp(558.825f, 410.624f), 0.5f, 0.1f, "Gen_Par.plist"); });
  after(this, 3.4f, [this] {
    restoreThumb(1);
    lightThumb(2);
  });
  tipProbe->setScale(3 * designScale(), 6 * designScale());
  releaseTouchesAfter(3.5f);
  placeMark(1, kFillMark, 1.f);
}

// The forceps are dipped in the iodine bowl; they then wait there to be tapped.
void Finger_Surgery::hitIodineDip(int) {
  hitStart(Hit, 2, ThumbStage2);
  hint->HideArrow2(1);
  run(useTool[2], act::seq({act::jumpTo(1.f, dp(276.5f, 282.5f), 250), act::delay(1.f),
                            act::call([this] { useTool[2]->setTexture("iodin_scissor_2vek.png"); }),
                            act::delay(1.f), act::call([this] {
                              useTool[2]->setLocalZOrder(4);
                              useTool[2]->setRotation(0);
                            })}));
  after(this, 1.f, [this] { splashAt({280, 132.5f}); });
  hint->OneWayMove(dp(322.5f, 276), dp(664.756f, 386.048f), 0, 3.0f, 1.0f, -1);
  after(this, 3.f, [this] { hint->Arrow2Indi(dp(560.36f, 522.24f), 0.1f, 1.0f, -1, 1); });
  after(this, 3.1f, [this] { touchState.set(WaitTap); });
  for (int k = 0; k < 3; ++k) placeMark(1 + k, kRubSpot[k], 1.f);
}

// The RubStep: every move with the forceps' tip on a spot counts once.
void Finger_Surgery::rubIodine(int) {
  if (!rubContact(iodineLayer, 2, soapLoop)) return;
  endStainRub(2, iodineLayer, redDot, SecondRuns, soapLoop);
  // The forceps are done: their thumb must not read as loaded in a later state 4.
  toolThumb[2]->setOpacity(ThumbStage4);
  after(this, 1.f, [this] {
    restoreThumb(2);
    hint->Particle(dp(563.43f, 404.48f), 1.0f, 0.1f, "newParticles_4.plist");
    lightThumb(3);
    guideLine->setVisible(true);
  });
  hint->OneWayMove(dp(187.493f, 80.4f), dp(523.514f, 468.992f), 0, 1.0f, 1.0f, -1);
  hint->Round1Indi1(dp(421.421f, 468.992f), 1.0f, 1.0f, -1, 1, 1);
  releaseTouchesAfter(1.1f);
  placeMark(1, {421.421f, 468.992f}, 2.f);
}

// The marker draws the line of the cut; page 2 comes for the blade, the clamp
// and the drill.
void Finger_Surgery::hitMarker(int) {
  hitStart(Hit, 3, ThumbStage2);
  hint->HideRound1(1);
  run(useTool[3], act::seq({act::jumpTo(1.f, dp(630.213f, 551.936f), 100), act::moveTo(2.f, dp(900.414f, 396.288f)),
                            homeFlight(toolThumb[3]->getPosition())}));
  run(drawnLine, act::seq({act::delay(1.f), act::progressTo(2.f, 100)}));
  run(guideLine, act::seq({act::delay(1.f), act::progressTo(2.f, 0)}));
  schedule(&Finger_Surgery::Pen_Sound, 0.5f, 3, 1.f);
  after(this, 3.5f, [this] { hint->Particle(guideLine->getPosition(), 0.5f, 0.1f, "Gen_Par.plist"); });
  after(this, 4.f, [this] { restoreThumb(3); });
  slidePage(4.f, 1, 3, false);
  slidePage(4.f, 4, 6, true);
  lightThumbAt(6.f, 4);
  hint->OneWayMove(dp(206.489f, 427.008f), dp(513.535f, 481.28f), 0, 5.5f, 1.0f, -1);
  hint->Round1Indi1(dp(421.421f, 468.992f), 5.5f, 1.0f, -1, 1, 1);
  releaseTouchesAfter(5.6f);
  placeMark(1, {421.421f, 468.992f}, 2.f);
}

void Finger_Surgery::hitBlade(int) {
  hitStart(Hit, 4, ThumbStage2);
  hint->HideRound1(1);
  after(this, 1.f, [] { playSound("Ouch.mp3"); });
  run(useTool[4], act::seq({act::jumpTo(1.f, dp(675.502f, 545.792f), 100), act::moveTo(2.f, dp(947.239f, 389.12f)),
                            homeFlight(toolThumb[4]->getPosition())}));
  run(cutLine, act::seq({act::delay(1.f), act::progressTo(2.f, 100)}));
  run(drawnLine, act::seq({act::delay(3.f), act::hide()}));
  schedule(&Finger_Surgery::Cutter_Sound, 0.5f, 3, 1.f);
  after(this, 3.5f, [this] { hint->Particle(dp(kCutCentre), 0.5f, 0.1f, "Gen_Par.plist"); });
  after(this, 4.f, [this] {
    restoreThumb(4);
    lightThumb(5);
  });
  hint->OneWayMove(dp(188.833f, 259.072f), dp(663.988f, 402.432f), 0, 4.0f, 1.0f, -1);
  releaseTouchesAfter(4.1f);
  placeMark(1, {561.895f, 391.168f}, 2.f);
}

// The clamp is set on the cut and stays there until the wound is closed; the
// tap that opens the wound follows (no touchmanage: state 200 frees the touch).
void Finger_Surgery::hitClamp(int) {
  hitStart(Hit, 5, ThumbStage2);
  run(useTool[5], act::spawn({act::jumpTo(1.f, dp(537.331f, 407.552f), 100), act::scaleTo(1.f, 1.f)}));
  scheduleOnce(&Finger_Surgery::Touchwood_Sound, 1.f);
  after(this, 1.f, [this] {
    restoreThumb(5);
    hint->Particle(dp(kCutCentre), 1.0f, 0.1f, "newParticles_4.plist");
    hint->Arrow2Indi(dp(549.613f, 477.184f), 0.1f, 1.0f, -1, 1);
  });
  after(this, 1.1f, [this] { touchState.set(ClampSet); });
  placeMark(1, {558.057f, 390.144f}, 3.f);
}

// One hole a pick, in either order. After the second the drill is done for
// good: page 2 leaves, page 3 arrives and the tray brings the plate.
void Finger_Surgery::hitDrill(int hole) {
  ++holesDrilled;
  hitStart(Hit, 6, ThumbStage2);
  hint->HideRound1(hole);
  // Parked, so that the hole cannot be drilled twice.
  retireMark(hole);
  scheduleOnce(&Finger_Surgery::Screw_Sound, 1.f);
  after(this, 1.f, [] {
    playSound("drill 2.mp3");
    playSound("Ouch.mp3");
  });
  const Vec2 at = holes[hole]->getPosition();
  // The drill stands off the hole by layer units.
  run(useTool[6], act::seq({act::jumpTo(1.f, at + Vec2(38, 184), 100), act::delay(2.f),
                            homeFlight(toolThumb[6]->getPosition())}));
  run(holes[hole], act::seq({act::delay(1.f), act::fadeIn(2.f)}));
  after(this, 4.f, [this] { restoreThumb(6); });
  after(this, 3.5f, [this, at] { hint->Particle(at, 0.25f, 0.1f, "Gen_Par.plist"); });
  if (holesDrilled < 2) {
    readyAgainAt(4.1f, 6);
    return;
  }
  holesDrilled = 5;
  touchState.take(HolesDone);
  toolThumb[6]->setOpacity(ThumbStage3);
  slidePage(4.f, 4, 6, false);
  slidePage(4.f, 7, 8, true);
  for (eng::Node* n : {static_cast<eng::Node*>(tray), static_cast<eng::Node*>(plate)}) {
    run(n, act::seq({act::delay(5.f), act::moveBy(1.f, dp(0, 500))}));
  }
  scheduleOnce(&Finger_Surgery::ToolCome_Sound, 5.f);
  hint->OneWayMove(dp(382.197f, 69.6f), dp(665.24f, 432), 0, 6.0f, 1.0f, -1);
  after(this, 6.1f, [this] { touchState.set(WaitPlate); });
  placeMark(1, {552.684f, 394.24f}, 1.f);
}

// The plate lies over the holes; the tray goes down for the screws and comes
// back with them.
void Finger_Surgery::hitPlate(int) {
  hitStart(PlatePlaced, 0, 0);
  after(this, 1.f, [this] {
    playSound("button_touch_Wood.mp3");
    hint->Particle(dp(554.219f, 399.36f), 0.5f, 0.1f, "Gen_Par.plist");
  });
  run(plate, act::spawn({act::jumpTo(1.f, dp(kCutCentre), 100), act::scaleTo(1.f, 1.f)}));
  run(tray, act::seq({act::delay(1.f), act::moveBy(1.f, dp(0, -500)), act::moveBy(1.f, dp(0, 500))}));
  for (int k = 1; k <= 2; ++k) run(screws[k], act::seq({act::delay(2.f), act::moveBy(1.f, dp(0, 500))}));
  scheduleOnce(&Finger_Surgery::ToolBack_Sound, 1.f);
  scheduleOnce(&Finger_Surgery::ToolCome_Sound, 2.f);
  after(this, 3.4f, [this] {
    hint->Arrow2Indi(holes[1]->getPosition(), 0.1f, 0.5f, -1, 1);
    hint->Arrow2Indi(holes[2]->getPosition(), 0.1f, 0.5f, -1, 2);
  });
  hint->OneWayMove(dp(427.268f, 133.2f), dp(621.07f, 272.4f), 0, 3.4f, 1.0f, -1);
  after(this, 3.1f, [this] { touchState.set(WaitScrew); });
  placeMark(1, {488.204f, 422.912f}, 1.f);
  placeMark(2, {624.84f, 367.616f}, 1.f);
}

// A screw goes into the hole it is laid on; the hole is then out of play. After
// the second the screwdriver is lit.
void Finger_Surgery::hitScrew(int hole) {
  eng::Sprite* screw = screws[screwNo];
  touchState.take(ScrewPlaced);
  hint->HideArrow2(hole);
  playSound("pop_up_open.mp3");
  parkProbe();
  retireMark(hole);
  screw->setOpacity(kScrewInHole);
  const Vec2 at = holes[hole]->getPosition();
  after(this, 1.f, [this, at] {
    playSound("put_on_tray_metal.mp3");
    hint->Particle(at, 0.25f, 0.1f, "Gen_Par.plist");
  });
  // The screw's head stands above the hole by layer units.
  run(screw, act::jumpTo(1.f, at + Vec2(0, 30.72f), 100));
  if (screws[1]->getOpacity() != kScrewInHole || screws[2]->getOpacity() != kScrewInHole) {
    after(this, 1.1f, [this] { touchState.set(WaitScrew); });
    return;
  }
  // Both are in: no moment of waiting for a screw that is no longer on the tray.
  touchState.take(ScrewsPlaced);
  for (eng::Sprite* s : {screws[1], screws[2]}) s->setOpacity(kScrewToTighten);
  run(tray, act::seq({act::delay(1.f), act::moveBy(1.f, dp(0, -500))}));
  scheduleOnce(&Finger_Surgery::ToolBack_Sound, 1.f);
  lightThumbAt(1.f, 7);
  after(this, 1.1f, [this] {
    for (int k = 1; k <= 2; ++k) {
      const Vec2 head = screws[k]->getPosition();
      hint->Arrow2Indi(head + Vec2(0, 50), 0.1f, 0.5f, -1, k);
    }
  });
  hint->OneWayMove(dp(205.721f, 415.744f), dp(549.613f, 422.912f), 0, 1.1f, 1.0f, -1);
  releaseTouchesAfter(1.15f);
}

// One screw a pick, in either order. After the second the screwdriver is done
// for good and the wound waits for the tap that closes it.
void Finger_Surgery::hitScrewdriver(int k) {
  hitStart(Hit, 7, ThumbStage2);
  ++screwsTightened;
  eng::Sprite* screw = screws[k];
  screw->setOpacity(kScrewTight);
  hint->HideArrow2(k);
  scheduleOnce(&Finger_Surgery::Screw_Sound, 1.f);
  const Vec2 at = screw->getPosition();
  run(useTool[7], act::seq({act::jumpTo(1.f, at + Vec2(20, 275), 100), act::moveBy(1.f, dp(0, -50)),
                            homeFlight(toolThumb[7]->getPosition())}));
  run(screw, act::seq({act::delay(1.f), act::frames({"screw_animation_1vek.png", "screw_animation_2vek.png",
                                                     "screw_animation_3vek.png", "screw_animation_4vek.png"},
                                                    0.25f)}));
  after(this, 3.f, [this] { restoreThumb(7); });
  after(this, 2.f, [this, at] { hint->Particle(at, 0.5f, 0.1f, "newParticles_4.plist"); });
  if (screwsTightened < 2) {
    readyAgainAt(3.f, 7);
    return;
  }
  // The follow-up of the second screw runs here and now, not on a later move:
  // the finger may be lifted at once, and the screwdriver must not be ready
  // again meanwhile.
  screwsTightened = 5;
  touchState.take(ScrewsTight);
  toolThumb[7]->setOpacity(ThumbStage3);
  after(this, 3.f, [this] { touchState.set(WaitClosing); });
  // Only while the wound still waits: a tap may have closed it already.
  after(this, 3.5f, [this] {
    if (touchState.value() == WaitClosing) hint->Arrow2Indi(dp(553.451f, 435), 0.1f, 1.0f, -1, 1);
  });
}

// The needle stitches the cut and ends the operation; touches stay locked for
// the rest of the visit.
void Finger_Surgery::hitNeedle(int) {
  levelWon();
  hitStart(Hit, 8, ThumbStage2);
  hint->HideRound1(1);
  after(this, 1.f, [] { playSound("Ouch.mp3"); });
  run(useTool[8], act::seq({act::jumpTo(1.f, dp(327.211f, 529.2f), 100), act::moveTo(2.f, dp(572.394f, 388.8f)),
                            homeFlight(toolThumb[8]->getPosition())}));
  run(stitchLine, act::seq({act::delay(1.f), act::progressTo(2.f, 100)}));
  run(cutLine, act::seq({act::delay(3.f), act::hide()}));
  schedule(&Finger_Surgery::Touchwood_Sound, 0.25f, 7, 1.f);
  scheduleOnce(&Finger_Surgery::Soy_Rotate, 1.f);
  after(this, 3.5f, [this] { hint->Particle(dp(kCutCentre), 1.0f, 0.1f, "newParticles_4.plist"); });
  after(this, 4.f, [this] { levelEnd(); });
  slidePage(4.f, 7, 8, false);
}

void Finger_Surgery::levelEnd() {
  restoreThumb(8);
  hint->Full_Screen_Particle(dp(512, 768), 1.0f, 0.01f, "paperparticle.plist");
  showNextAndPay();
}

// ---------------------------------------------------------------- touch end
void Finger_Surgery::touchEnd(Vec2) {
  const int state = touchState.value();
  if (state == kInHand && toolNo >= 1 && toolNo <= toolCount() && thumbIs(toolThumb[toolNo], ThumbInHand)) {
    releaseTool();
  } else if (state == SecondPhase && thumbIs(toolThumb[1], ThumbStage3)) {  // not WoundOpens
    giveUpSyringe();
  } else if (state == SecondPhase && thumbIs(toolThumb[2], ThumbStage3)) {
    interruptIodineRub();
  } else if (state == PlateInHand) {
    returnPlate();
  } else if (state == ScrewInHand) {
    returnScrew();
  }
}

// The ToolReturn, with what the syringe and the forceps take back with them.
void Finger_Surgery::releaseTool() {
  touchState.take(kInHand);
  switch (toolNo) {
    case 1: bringDown({bottleTop, bottle}, kBottleDown, kThumb1Arrow); break;
    case 2: bringDown({bowlFront, bowlBack}, kBottleDown, kThumb2Arrow); break;
    default:
      break;
  }
  returnTool(toolNo);
}

// The filled syringe goes back onto its thumb and waits for its tap again; the
// red dot stays its target.
void Finger_Surgery::giveUpSyringe() {
  putBackForTap(1, WaitTap);
  placeMark(1, kRedDot, 1.f);
  tipProbe->setScale(3 * designScale(), 6 * designScale());
}

// The forceps go back onto their thumb; the rub goes on later from where it
// stood, mark 1 waiting off its spot at the fill mark's place.
void Finger_Surgery::interruptIodineRub() {
  putBackForTap(2, WaitTap);
  soapLoop.stop();
  tipProbe->setScale(3 * designScale(), 6 * designScale());
  placeMark(1, kFillMark, 1.f);
}

void Finger_Surgery::returnPlate() {
  touchState.take(WaitPlate);
  playSound("general_tools_back_to_place.mp3");
  run(plate, act::backInOut(act::moveTo(0.5f, homePos)));
  hint->OneWayMove(dp(kPlateHandFrom), dp(kPlateHandTo), 0, 0.5f, 1.0f, -1);
}

void Finger_Surgery::returnScrew() {
  touchState.take(WaitScrew);
  playSound("general_tools_back_to_place.mp3");
  run(screws[screwNo], act::backInOut(act::moveTo(0.5f, homePos)));
}
