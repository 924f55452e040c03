#include "surgeries/Skin_Surgery.h"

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

// The cream (80) and the plaster (90) are bought; the rest are free.
constexpr TrayTool kTools[] = {
    {0, 0},   // 1 iodine swab
    {0, 0},   // 2 blister scissors
    {0, 0},   // 3 cleaning swab
    {0, 0},   // 4 tweezers
    {80, 0},  // 5 cream
    {90, 0},  // 6 plaster
};

// The right rail: thumbs wait at x 1435, a page comes in by -500 to x 935 and
// leaves with back-in easing.
constexpr ThumbRail kRail{1435.f, -500.f, true};

// Where each UseTool lies until its thumb is picked.
const UseToolSpot kUseTools[] = {
    {{935, 404}, -135},                 // 1 iodine swab
    {{935, 219}},                       // 2 blister scissors
    {{935, 84}},                        // 3 cleaning swab
    {{935, 404}},                       // 4 tweezers
    {{935, 244}, 0, 1, {0.25f, 0.7f}},  // 5 cream
    {{935, 84}},                        // 6 plaster
};

// The iodine bottle waits below the screen and rises beside the tray.
constexpr Vec2 kBottleDown{740, -376.5f};
constexpr Vec2 kBottleUp{740, 123.5f};
// Arrow 1 over the swab's thumb, where the level starts and a released swab
// sends it back.
constexpr Vec2 kSwabThumbArrow{934.19f, 518.14f};

// The three spots of each rub (target marks 1 to 3).
// Where mark 1 waits after the swab is let go in the middle of the rub.
constexpr Vec2 kSwabBack{282, 218};
constexpr std::array<Vec2, 3> kIodineSpots = {{{235.66f, 324.61f}, {350.80f, 355.33f}, {300.14f, 268.29f}}};
constexpr std::array<Vec2, 3> kCleanSpots = {{{254.08f, 291.84f}, {343.12f, 309.25f}, {308.58f, 249.86f}}};
// The burnt parts on the wound; the tweezers' marks lie on them.
constexpr std::array<Vec2, 3> kBurntParts = {{{174.25f, 266.24f}, {318.56f, 250.88f}, {360.78f, 335.87f}}};

// The ProgressPanel on screen: its back and ring, the number and the "%" sign.
constexpr Vec2 kPanelBack{80.60f, 522.24f};
constexpr Vec2 kPanelNumber{70.69f, 524.29f};
constexpr Vec2 kPanelPercent{107.54f, 525.31f};

// The thumb picture of a swab whose rub is done.
constexpr const char* kUsedSwabThumb = "Thumb2vek.png";

// The hint hand from the bandage on the tray to the wound.
constexpr Vec2 kBandageHandFrom{696.23f, 104.45f};
constexpr Vec2 kBandageHandTo{388.41f, 324.61f};
// From the scissors' thumb to the blister, and from the cleaning swab's.
constexpr Vec2 kScissorsHandFrom{1014.02f, 233.47f};
constexpr Vec2 kScissorsHandTo{391.48f, 316.42f};
constexpr Vec2 kCleanHandFrom{1013.25f, 71.68f};
constexpr Vec2 kCleanHandTo{449.06f, 323.58f};

// The mark a drag step is tested against.
constexpr int kDropMark = 1;

}  // namespace

// ---------------------------------------------------------------- the drag steps
// Kept to this file: other scenes name their own kinds alike.
namespace {
enum class Held { Tool, Bandage };
enum class Target { DropMark, RubMarks, ThreeMarks, CreamLayer };
}  // namespace

// A block of touch move: what is held while touchState (and the thumb) say so,
// where the probe sits from the finger and at what scale (0 keeps it), or the
// tool's own box in place of a probe, and what it is tested against.
struct Skin_Surgery::DragStep {
  int state = 0;
  int thumb = 0;  // 0: no thumb is tested
  int code = 0;
  Held held = Held::Tool;
  bool ownBox = false;
  Vec2 probeOffset = {};
  float probeScale = 0;
  Target target = Target::DropMark;
  void (Skin_Surgery::*hit)(int mark) = nullptr;
};

// In the order touch move checks them.
const Skin_Surgery::DragStep Skin_Surgery::kDragSteps[] = {
    {.state = kInHand, .thumb = 1, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {0, -170},
     .target = Target::DropMark, .hit = &Skin_Surgery::dipSwab},
    {.state = IodineRub, .thumb = 1, .code = ThumbStage3, .held = Held::Tool, .probeOffset = {-100, 105},
     .probeScale = 1, .target = Target::RubMarks, .hit = &Skin_Surgery::rubIodine},
    {.state = kInHand, .thumb = 2, .code = ThumbInHand, .held = Held::Tool, .ownBox = true,
     .target = Target::DropMark, .hit = &Skin_Surgery::openBlister},
    {.state = kInHand, .thumb = 3, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {-100, 105},
     .probeScale = 1, .target = Target::RubMarks, .hit = &Skin_Surgery::rubClean},
    {.state = kInHand, .thumb = 4, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {-15, -110},
     .probeScale = 1, .target = Target::ThreeMarks, .hit = &Skin_Surgery::takeBurntPart},
    {.state = kInHand, .thumb = 5, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {-85, -105},
     .probeScale = 1, .target = Target::CreamLayer, .hit = &Skin_Surgery::rubCream},
    {.state = BandageInHand, .held = Held::Bandage, .probeScale = 2,
     .target = Target::DropMark, .hit = &Skin_Surgery::layBandage},
    {.state = kInHand, .thumb = 6, .code = ThumbInHand, .held = Held::Tool,
     .probeScale = 2, .target = Target::DropMark, .hit = &Skin_Surgery::layPlaster},
};

// ---------------------------------------------------------------- creation
eng::Scene* Skin_Surgery::createScene() { return sceneOf<Skin_Surgery>(); }

Skin_Surgery::~Skin_Surgery() = default;

bool Skin_Surgery::init() {
  if (!eng::Layer::init()) return false;
  NodeBuilder build(this);
  if (!openServices(Hand_Skin_Surgery, Coin_Skin_Surgery, build)) return false;
  buildScene(build);
  if (!build.ok()) return false;
  holdLoops({&iodineRubSound, &cleanRubSound, &creamRubSound});
  startPlay();
  listenForTouches();
  return true;
}

void Skin_Surgery::buildScene(NodeBuilder& build) {
  // The patient's hand, the tray below the screen and what each step shows.
  backdrop = build.sprite("bgvek.png", {512, 384});
  patientHand = build.sprite("handvek.png", {512, 384});
  burnTray = build.sprite("trayvek.png", {576.48f, -452.90f});
  named(burnTray, "burnTray");
  const Vec2 onTray[3] = {{536.56f, 99.93f}, {620.23f, 99.33f}, {581.09f, 147.46f}};
  for (int k = 1; k <= 3; ++k) {
    trayPart[k] = build.sprite(numbered("burn_skin_part_%dvek.png", k), {1200, 2000});
    if (!trayPart[k]) continue;
    named(trayPart[k], "trayPart" + std::to_string(k));
    trayPart[k]->setPosition(dp(onTray[k - 1]));
    trayPart[k]->setVisible(false);
  }
  const Vec2 wound{287.86f, 297.98f};
  healedSkin = build.sprite("normal_skinvek.png", wound);
  if (healedSkin) healedSkin->setVisible(false);
  burntSkin = build.sprite("hand_burn_skinvek.png", wound);
  named(burntSkin, "burntSkin");
  creamLayer = build.sprite("cream_apply_2vek.png", wound);
  named(creamLayer, "creamLayer");
  bandage = build.sprite("cream_white_bandagevek.png", {570.34f, -390.43f});
  named(bandage, "bandage");
  plaster = build.sprite("plastervek.png", {307.05f, 315.39f});
  named(plaster, "plaster");
  if (plaster) plaster->setVisible(false);
  for (int k = 1; k <= 3; ++k) {
    burntPart[k] = build.sprite(numbered("burn_skin_part_%dvek.png", k), {1200, 2000});
    if (!burntPart[k]) continue;
    named(burntPart[k], "burntPart" + std::to_string(k));
    burntPart[k]->setPosition(dp(kBurntParts[k - 1]));
    burntPart[k]->setOpacity(0);
  }
  iodineWound = build.sprite("iodin_injeryvek.png", {267.90f, 293.89f});
  named(iodineWound, "iodineWound");
  blister = build.sprite("pusvek.png", {289.39f, 303.10f});
  named(blister, "blister");
  pusLiquid = build.sprite("scisser_use_pus_liquedvek.png", {292.46f, 354.30f}, 0.f);
  named(pusLiquid, "pusLiquid");
  if (pusLiquid) pusLiquid->setAnchorPoint({0.53f, 0.83f});
  handCloth = build.sprite("hand_clothvek.png", {815.21f, 498.69f});
  iodineLayer = build.sprite("apply_iodinvek.png", {284.79f, 292.86f});
  named(iodineLayer, "iodineLayer");
  for (eng::Node* n : {static_cast<eng::Node*>(burntSkin), static_cast<eng::Node*>(creamLayer),
                       static_cast<eng::Node*>(iodineLayer)}) {
    if (n) n->setOpacity(0);
  }

  viewScale(this);

  // The tray of tools, the bottle around the swab and the step geometry.
  buildTray(build, kTools, "iodin_scissor_thumb%dvekk.png", kRail, 0);
  bottleBack = build.sprite("iodin_backvek.png", kBottleDown, 0.7f);
  named(bottleBack, "bottleBack");
  addUseTools(build, kUseTools, "Use_11%dvek.png");
  bottleFront = build.sprite("iodin_frontvek.png", kBottleDown, 0.7f, 3);
  named(bottleFront, "bottleFront");
  buildProbe(build, {516.87f, 96});
  buildMarks(build, {{736.91f, 189.44f}, {3506.59f, 58.8f}, {3707.61f, 132}}, 1.f);
  buildProgressPanel(build, {-419.40f, 522.24f}, {-429.31f, 524.29f}, {-392.46f, 525.31f});
}

void Skin_Surgery::startPlay() {
  touchState.set(kInHand);
  slidePage(0.f, 1, 3, true);
  // Thumb 1 is lit and touches are free in the same frame, the light first.
  openFirstThumb(1.7f, kSwabThumbArrow);
}

// ---------------------------------------------------------------- small methods
void Skin_Surgery::Touchwood_Sound(float) { playSound("button_touch_Wood.mp3"); }

void Skin_Surgery::placeMarks(const std::array<Vec2, 3>& at, float scale) {
  for (int i = 1; i <= 3; ++i) placeMark(i, at[i - 1], scale);
}

// ---------------------------------------------------------------- touch start
void Skin_Surgery::touchStart(Vec2 p) {
  switch (touchState.value()) {
    case kFree:
      touchTray(p);
      break;
    case WaitSwabTap:  // also PartsDone, the same stored value: the thumb tells them apart
      if (thumbIs(toolThumb[1], ThumbStage2) && boxContains(useTool[1], p)) tapWetSwab();
      break;
    case BandageWaits:
      if (boxContains(bandage, p)) liftBandage();
      break;
    default:
      break;
  }
}

void Skin_Surgery::touchTray(Vec2 p) {
  const int n = readyThumbAt(p);
  if (n) buyOrPick(n);
}

void Skin_Surgery::pickExtras(int n) {
  switch (n) {
    case 1:
      bringUp({bottleFront, bottleBack}, kBottleUp, {740, 293});
      break;
    case 3:
      // The panel stands where the iodine rub left it, its labels hidden there.
      showPanelAt(kPanelBack);
      cleanRubSound.start("rubbing_soap.mp3", true);
      break;
    case 5:
      creamRubSound.start("rubbing_soap.mp3", true);
      break;
    case 2:
    case 4:
      playSound("oh_no_Short.mp3");
      break;
    default:
      break;
  }
}

// The wet swab is taken from the bottle: the bottle sinks and the ProgressPanel
// comes up for the rub.
// The swab may be tapped while it still flies back to its thumb: taken, it
// stops there, in the hand.
void Skin_Surgery::tapWetSwab() {
  useTool[1]->stopAllActions();
  toolThumb[1]->setOpacity(ThumbStage3);
  touchState.take(IodineRub);
  hint->HideHand();
  playSound("button_touch.mp3");
  retakeForRub(1, {bottleBack, bottleFront}, kPanelBack, kPanelNumber, kPanelPercent, iodineRubSound);
}

void Skin_Surgery::liftBandage() {
  // Lifted on its way back, it is held where it is.
  bandage->stopAllActions();
  touchState.take(BandageInHand);
  hint->HideHand();
  playSound("button_touch.mp3");
  homePos = bandage->getPosition();
}

// ---------------------------------------------------------------- touch move
void Skin_Surgery::touchMove(Vec2 p) {
  for (const DragStep& step : kDragSteps) {
    if (touchState.value() != step.state) continue;
    if (step.thumb && !thumbIs(toolThumb[step.thumb], step.code)) continue;
    if (step.target == Target::RubMarks) {
      auto still = [&] { return touchState.value() == step.state && thumbIs(toolThumb[step.thumb], step.code); };
      rubOverMarks(useTool[step.thumb], p, step.probeOffset, step.probeScale, 1, 3, still,
                   [&](int mark) { (this->*step.hit)(mark); });
      return;
    }
    int mark = 0;
    if (stepMeets(step, p, mark)) (this->*step.hit)(mark);
    // Only one block holds at a time: one thumb is in hand, or the bandage.
    return;
  }
}

bool Skin_Surgery::toolInHand() const { return dragStepApplies(kDragSteps); }

bool Skin_Surgery::stepMeets(const DragStep& step, Vec2 p, int& mark) {
  eng::Node* held = step.held == Held::Bandage ? static_cast<eng::Node*>(bandage) : useTool[step.thumb];
  if (step.ownBox) {
    held->setPosition(p);
    mark = markMetBy(held, kDropMark, kDropMark);
    return mark != 0;
  }
  switch (step.target) {
    case Target::RubMarks: return false;  // counted on every mark by touchMove
    case Target::ThreeMarks:
      // The tweezers take one part, even where the probe covers two.
      mark = probeMeetsMark(held, p, step.probeOffset, step.probeScale, 1, 3);
      return mark != 0;
    case Target::DropMark:
      mark = kDropMark;
      return probeMeets(held, p, step.probeOffset, step.probeScale, targetMark[kDropMark]);
    case Target::CreamLayer:
      return probeMeets(held, p, step.probeOffset, step.probeScale, creamLayer);
  }
  return false;
}

void Skin_Surgery::stepHit(int thumb, int code) {
  touchState.take(Hit);
  toolThumb[thumb]->setOpacity(code);
  playSound("pop_up_open.mp3");
}

// The swab jumps into the bottle and comes out wet; it waits there for a tap.
void Skin_Surgery::dipSwab(int) {
  stepHit(1, ThumbStage2);
  hint->HideArrow2(1);
  parkProbe();
  run(useTool[1], act::jumpTo(1.f, dp(739.98f, 282.62f), 250));
  wetToolTail(1, {739.22f, 135.17f}, {298.60f, 470.02f}, WaitSwabTap);
  hint->OneWayMove(dp(808.30f, 274.43f), dp(kCleanHandTo), 0, 3.0f, 1.0f, -1);
  placeMarks(kIodineSpots, 1.f);
}

void Skin_Surgery::panelLeaves() {
  if (panel.progressLabel) panel.progressLabel->setString("100");
  if (panel.progressRing) panel.progressRing->setPercentage(100);
  const Vec2 left = dp(-500, 0);
  const Vec2 right = dp(500, 0);
  run(panel.progressBack, act::backIn(act::moveBy(1.f, left)));
  run(panel.progressRing, act::seq({act::backIn(act::moveBy(1.f, left)), act::progressTo(0.01f, 0)}));
  for (eng::Label* label : {panel.progressLabel, panel.percentLabel}) {
    run(label, act::seq({act::backIn(act::moveBy(1.f, left)), act::hide(), act::backIn(act::moveBy(1.f, right))}));
  }
  after(this, 3.f, [this] {
    if (panel.progressLabel) panel.progressLabel->setString("0");
  });
}

// The RubStep of the iodine: every move with the swab's tip on a spot counts
// once; the 97th ends it and lights the scissors.
void Skin_Surgery::rubIodine(int) {
  if (!rubContact(iodineLayer, 2, iodineRubSound)) return;
  panelLeaves();
  iodineLayer->setOpacity(255);
  run(iodineLayer, act::fadeOut(1.f));
  run(iodineWound, act::fadeOut(1.f));
  hint->HideArrow2(1);
  touchState.take(RubEnded);
  iodineRubSound.stop();
  parkProbe();
  run(useTool[1], homeFlight(toolThumb[1]->getPosition()));
  after(this, 1.f, [this] {
    toolThumb[1]->setTexture(kUsedSwabThumb);
    hint->Particle(dp(301.67f, 321.54f), 1.0f, 0.1f, "newParticles_4.plist");
  });
  lightThumbAt(1.f, 2);
  // The next tool is lit and then touches are free, in one call-back, so that
  // the free state cannot come before the one it follows.
  const unsigned lock = touchState.generation().value();
  after(this, 1.1f, [this, lock] {
    touchState.set(NextComes);
    if (touchState.generation().value() == lock) touchmanage(0);
  });
  hint->OneWayMove(dp(kScissorsHandFrom), dp(kScissorsHandTo), 0, 1.0f, 1.0f, -1);
  placeMark(kDropMark, {303.21f, 325.63f}, 2.f);
}

// The scissors open the blister: it shrinks while its liquid comes out.
void Skin_Surgery::openBlister(int) {
  stepHit(2, ThumbStage2);
  retireMark(kDropMark);
  after(this, 1.f, [] {
    playSound("zombie_pain02.mp3");
    playSound("cream_squeezk.mp3");
  });
  run(useTool[2], act::seq({act::jumpTo(1.f, dp(360.01f, 319.49f), 100), act::delay(1.f),
                            homeFlight(toolThumb[2]->getPosition())}));
  run(blister, act::seq({act::delay(1.f), act::scaleTo(1.f, 0.7f)}));
  run(pusLiquid, act::seq({act::delay(1.f), act::scaleTo(1.f, 1.f)}));
  after(this, 2.f, [this] { hint->Particle(dp(297.07f, 297.98f), 0.5f, 0.1f, "Gen_Par.plist"); });
  after(this, 3.f, [this] {
    restoreThumb(2);
    lightThumb(3);
  });
  hint->OneWayMove(dp(kCleanHandFrom), dp(kCleanHandTo), 0, 3.0f, 1.0f, -1);
  releaseTouchesAfter(3.1f);
  placeMarks(kCleanSpots, 1.f);
}

// The cleaning swab rubs the liquid away; then the burnt skin shows, the pages
// change and the tray rises for the burnt parts.
void Skin_Surgery::rubClean(int) {
  if (!rubContact(pusLiquid, -2, cleanRubSound)) return;
  panelLeaves();
  pusLiquid->setOpacity(0);
  pusLiquid->setPosition(2000, 2000);
  run(blister, act::fadeOut(1.f));
  run(burntSkin, act::fadeIn(1.f));
  for (int k = 1; k <= 3; ++k) run(burntPart[k], act::fadeIn(1.f));
  toolThumb[3]->setOpacity(ThumbStage2);
  touchState.take(RubEnded);
  cleanRubSound.stop();
  parkProbe();
  run(useTool[3], homeFlight(toolThumb[3]->getPosition()));
  after(this, 1.f, [this] {
    toolThumb[3]->setTexture(kUsedSwabThumb);
    hint->Particle(dp(295.53f, 305.15f), 1.0f, 0.1f, "newParticles_4.plist");
  });
  after(this, 1.1f, [this] { touchState.set(NextComes); });
  // Page 2 comes for the tweezers, the cream and the plaster.
  slidePage(2.f, 1, 3, false);
  slidePage(2.f, 4, 6, true);
  after(this, 5.f, [this] {
    run(burnTray, act::spawn({act::sound("woosh.mp3"), act::backOut(act::moveBy(1.f, dp(0, 500)))}));
    for (int k = 1; k <= 3; ++k) {
      const Vec2 at = burntPart[k]->getPosition();
      hint->Arrow2Indi(at + dp(0, 20), 0.1f, 0.5f, -1, k);
    }
  });
  lightThumbAt(5.f, 4);
  hint->OneWayMove(dp(1020.93f, 412.67f), dp(486.67f, 349.18f), 0, 5.0f, 1.0f, -1);
  releaseTouchesAfter(5.1f);
  placeMarks(kBurntParts, 2.f);
}

// The tweezers carry one burnt part to the tray; after the third the tray
// leaves with them and the cream is next.
void Skin_Surgery::takeBurntPart(int i) {
  ++tweezerCount;
  stepHit(4, ThumbStage2);
  hint->HideArrow2(i);
  parkProbe();
  const bool last = tweezerCount == 3;
  after(this, 1.f, [] { playSound("Ouch.mp3"); });
  scheduleOnce(&Skin_Surgery::Touchwood_Sound, 1.f);
  after(this, 2.f, [] { playSound("put_on_tray_metal.mp3"); });
  // The part's mark leaves play once the part is on the tray.
  run(targetMark[i], act::seq({act::delay(2.f), act::moveTo(0.01f, dp(-2000, -2000))}));
  run(burntPart[i], act::seq({act::delay(1.f), act::hide()}));
  run(trayPart[i], act::seq({act::delay(2.f), act::show()}));
  const Vec2 grip = targetMark[i]->getPosition() + dp(50, 110);
  run(useTool[4], act::seq({act::jumpTo(1.f, grip, 100), act::delay(0.5f), act::moveTo(0.5f, dp(626.37f, 226.30f)),
                            homeFlight(toolThumb[4]->getPosition())}));
  after(this, 1.f, [this] { useTool[4]->setTexture("tweezer_20vek.png"); });
  after(this, 2.f, [this] { useTool[4]->setTexture("Use_114vek.png"); });
  const Vec2 partAt = burntPart[i]->getPosition();
  after(this, 2.f, [this, partAt] { hint->Particle(partAt, 0.5f, 0.1f, "newParticles_4.plist"); });
  after(this, 3.f, [this] { restoreThumb(4); });
  if (!last) {
    // The tweezers are picked again for the next part.
    repeatToolTail(4, false, 3.f, 3.1f);
    return;
  }
  tweezerCount = 5;
  // A short lock until 3.1 s.
  touchState.set(PartsDone);
  toolThumb[4]->setOpacity(ThumbStage3);
  after(this, 3.1f, [this] { touchState.set(kFree); });
  after(this, 3.f, [this] {
    for (eng::Node* n : {static_cast<eng::Node*>(burnTray), static_cast<eng::Node*>(trayPart[1]),
                         static_cast<eng::Node*>(trayPart[2]), static_cast<eng::Node*>(trayPart[3])}) {
      run(n, act::moveBy(1.f, dp(0, -500)));
    }
  });
  scheduleOnce(&Skin_Surgery::ToolBack_Sound, 3.f);
  lightThumbAt(4.f, 5);
  hint->OneWayMove(dp(kScissorsHandFrom), dp(kScissorsHandTo), 0, 4.0f, 1.0f, -1);
  after(this, 4.f, [this] { hint->Arrow2Indi(dp(297.07f, 414.72f), 0.1f, 1.0f, -1, 1); });
  releaseTouchesAfter(4.1f);
}

// The cream is rubbed in until its layer is full; the tray then brings the
// bandage.
void Skin_Surgery::rubCream(int) {
  if (creamLayer->getOpacity() <= 244) {
    creamLayer->setOpacity(creamLayer->getOpacity() + 1);
    creamRubSound.resume();
  }
  const int now = creamLayer->getOpacity();
  if (now < 242 || now > 245) return;
  creamLayer->setOpacity(255);
  hint->HideArrow2(1);
  touchState.take(Hit);
  toolThumb[5]->setOpacity(ThumbRest);
  creamRubSound.stop();
  parkProbe();
  run(useTool[5], homeFlight(toolThumb[5]->getPosition()));
  after(this, 1.f, [this] {
    restoreThumb(5);
    hint->Particle(dp(296.30f, 309.25f), 1.0f, 0.1f, "newParticles_4.plist");
    run(burnTray, act::moveBy(1.f, dp(0, 500)));
    run(bandage, act::moveBy(1.f, dp(0, 500)));
  });
  scheduleOnce(&Skin_Surgery::ToolCome_Sound, 1.f);
  hint->OneWayMove(dp(kBandageHandFrom), dp(kBandageHandTo), 0, 2.0f, 1.0f, -1);
  after(this, 2.1f, [this] { touchState.set(BandageWaits); });
  placeMark(kDropMark, {299.37f, 315.39f}, 2.f);
}

void Skin_Surgery::layBandage(int) {
  touchState.take(BandageLanded);
  playSound("pop_up_open.mp3");
  parkProbe();
  run(bandage, act::spawn({act::jumpTo(1.f, dp(289.39f, 300.03f), 100), act::scaleTo(1.f, 1.f)}));
  after(this, 1.f, [this] {
    playSound("button_touch_Wood.mp3");
    hint->Particle(dp(289.39f, 300.03f), 1.0f, 0.1f, "Gen_Par.plist");
    run(burnTray, act::moveBy(1.f, dp(0, -500)));
    touchState.set(BandageSettles);
  });
  scheduleOnce(&Skin_Surgery::ToolBack_Sound, 1.f);
  lightThumbAt(1.f, 6);
  hint->OneWayMove(dp(1014.02f, 80.90f), dp(370.76f, 308.22f), 0, 1.1f, 1.0f, -1);
  releaseTouchesAfter(1.1f);
  placeMark(kDropMark, {297.83f, 317.44f}, 1.f);
}

// The plaster is laid over the bandage and the level ends. The reward is paid
// the moment the next button shows: a player who leaves at once still finds it
// stored.
void Skin_Surgery::layPlaster(int) {
  levelWon();
  touchState.take(kInHand);
  toolThumb[6]->setOpacity(ThumbStage2);
  playSound("pop_up_open.mp3");
  parkProbe();
  run(useTool[6], act::seq({act::jumpTo(1.f, plaster->getPosition(), 100), act::hide()}));
  after(this, 1.f, [this] {
    playSound("paper-rip.mp3");
    plaster->setVisible(true);
    restoreThumb(6);
  });
  after(this, 2.f, [this] {
    hint->Full_Screen_Particle(dp(512, 768), 1.0f, 0.01f, "paperparticle.plist");
    touchState.set(LevelOver);
  });
  slidePage(2.f, 4, 6, false);
  showNextAndPay();
}

// ---------------------------------------------------------------- touch end
void Skin_Surgery::touchEnd(Vec2) {
  const int state = touchState.value();
  if (state == kInHand && toolNo >= 1 && thumbIs(toolThumb[toolNo], ThumbInHand)) {
    releaseTool();
  } else if (state == IodineRub && thumbIs(toolThumb[1], ThumbStage3)) {
    interruptIodineRub();
  } else if (state == BandageInHand) {
    returnBandage();
  }
}

// The ToolReturn, with what each tool takes back with it.
void Skin_Surgery::releaseTool() {
  touchState.take(kInHand);
  switch (toolNo) {
    case 1: bringDown({bottleFront, bottleBack}, kBottleDown, kSwabThumbArrow); break;
    case 2:
      hint->OneWayMove(dp(kScissorsHandFrom), dp(kScissorsHandTo), 0, 0.5f, 1.0f, -1);
      break;
    case 3:
      cleanRubSound.stop();
      hint->OneWayMove(dp(kCleanHandFrom), dp(kCleanHandTo), 0, 0.5f, 1.0f, -1);
      break;
    case 5:
      creamRubSound.stop();
      hint->OneWayMove(dp(1017.86f, 254.98f), dp(358.48f, 324.61f), 0, 0.5f, 1.0f, -1);
      break;
    default:
      break;
  }
  returnTool(toolNo);
}

// The swab goes back onto its thumb; a new tap there goes on with the rub from
// where it stood.
void Skin_Surgery::interruptIodineRub() {
  touchState.take(WaitSwabTap);
  eng::Sprite* thumb = toolThumb[1];
  thumb->setOpacity(ThumbStage2);
  flyBack(useTool[1], thumb->getPosition(), 0.5f, "tool_back_to_place.mp3", true);
  iodineRubSound.stop();
  after(this, 0.5f, [this] {
    // Unless the swab has been tapped again meanwhile.
    if (touchState.value() != WaitSwabTap) return;
    glowOn(1);
    toolThumb[1]->setTexture(kUsedSwabThumb);
  });
  // Mark 1 leaves its rub spot; the rub finishes on the other two.
  placeMark(1, kSwabBack, 1.f);
  tipProbe->setScale(3 * designScale(), 6 * designScale());
}

void Skin_Surgery::returnBandage() {
  touchState.take(BandageWaits);
  playSound("general_tools_back_to_place.mp3");
  run(bandage, act::backInOut(act::moveTo(0.5f, homePos)));
  hint->OneWayMove(dp(kBandageHandFrom), dp(kBandageHandTo), 0, 0.5f, 1.0f, -1);
}
