#include "surgeries/Too_Surgery.h"

#include <utility>

#include "app/design.h"
#include "app/globals.h"
#include "bridges/viewScale.h"
#include "eng/audio.h"
#include "eng/label.h"
#include "eng/particle.h"
#include "eng/sprite.h"
#include "eng/ui.h"
#include "services/coin_panal.h"

using eng::Vec2;
using namespace surgery;

namespace {

Vec2 dp(float x, float y) { return designPoint(x, y); }
Vec2 dp(Vec2 p) { return designPoint(p.x, p.y); }
// Props wait 2000 below their place until a batch raises them.
Vec2 sunk(float x, float y) { return dp(x, y) + Vec2(0, -2000); }

// The cream tube (6) is locked on every visit.
constexpr int kPrices[] = {0, 0, 0, 0, 0, 70, 0};
const InTray kTray{"Thumb%d.png", "button.png", "use%d.png", kPrices, 255};

// Where the props stand once raised.
constexpr Vec2 kDropperAt{920, 444};
constexpr Vec2 kBottleAt{919, 265};
constexpr Vec2 kBowlAt{799, 96};
constexpr Vec2 kTrayAt{832, 38};
constexpr Vec2 kNailPieceAt{424, 240};
constexpr Vec2 kDirtAt{387, 216};
// The pieces as they lie on the tray.
constexpr Vec2 kPieceOnTray{833, 70};
constexpr Vec2 kDirtOnTray{830, 76};
// The tweezers' lower jaw, drawn from its corner, follows the finger here.
constexpr Vec2 kJawOffset{-165, -1};
constexpr Vec2 kArrowAt{86, 514};
constexpr Vec2 kGlowPark{2000, 2000};
// Where the drop starts its fall, under the dropper's tip.
constexpr Vec2 kDropFrom{376, 308};

// The hint hand's paths 1..5 (design units).
constexpr Vec2 kHandPath[5][2] = {
    {{1017, 374}, {474, 241}},  // the dropper to the broken nail
    {{531, 226}, {928, 144}},   // the nail piece to the tray
    {{918, 173}, {526, 218}},   // the cotton from the bowl to the leg
    {{511, 194}, {975, 126}},   // the dirt to the tray
    {{237, 378}, {486, 226}},   // the file from its thumb to the nails
};

// A rub and a filing stroke raise the meter by these (in percent).
constexpr double kFileStep = 0.24;
// The rub is done once the wet trace reaches this opacity.
constexpr int kRubDone = 245;
// A nail is clean once its dirt is this faint.
constexpr int kDirtClean = 10;
constexpr int kDirtPerStroke = 3;

// The flights home of a tool, which a pick stops (its other actions, such as
// the file's frames, go on).
constexpr int kFlightTag = 0x70e;

}  // namespace

// ---------------------------------------------------------------- tables
// A tap of touch start: the box the touch must lie in, thumb n or tool n.
struct Too_Surgery::TapStep {
  enum class On { Thumb, Tool };
  int step;
  On on;
  int n;
  void (Too_Surgery::*tap)();
};

// A locked thumb is never picked: it is bought first.
const Too_Surgery::TapStep Too_Surgery::kTapSteps[] = {
    {PickDropper, TapStep::On::Thumb, 1, &Too_Surgery::tapThumb1},
    {TapDropper, TapStep::On::Tool, 1, &Too_Surgery::tapDropper},
    {PickTweezers, TapStep::On::Thumb, 2, &Too_Surgery::pickTweezers},
    {TapTweezers, TapStep::On::Tool, 2, &Too_Surgery::tapTweezers},
    {PickCotton, TapStep::On::Thumb, 3, &Too_Surgery::pickCotton},
    // The cotton: in the bowl, or hidden on its thumb after a release.
    {TapCotton, TapStep::On::Tool, 3, &Too_Surgery::tapCotton},
    {PickFile, TapStep::On::Thumb, 4, &Too_Surgery::pickFile},
    {PickLifter, TapStep::On::Thumb, 5, &Too_Surgery::pickLifter},
    {TapLifter, TapStep::On::Tool, 5, &Too_Surgery::tapLifter},
    {PickCream, TapStep::On::Thumb, 6, &Too_Surgery::pickCream},
    {PickPlaster, TapStep::On::Thumb, 7, &Too_Surgery::pickPlaster},
};

// A drag of touch move: tool `tool` follows the finger (with the tweezers' jaw,
// or carrying a piece at an offset); the box tested is the tool's own, the
// carried piece's or the TipProbe's at an offset from the finger; the target
// is a node's box.
struct Too_Surgery::DragStep {
  enum class Carried { None, NailPiece, Dirt };
  enum class Probe { ToolBox, CarriedBox, Tip, Fixed };
  enum class Target { BrokenNail, NailPiece, Tray, Bowl, Leg, Nails, Dirt, CreamDrop, TipProbe };
  int step = 0;
  int tool = 0;
  int toolZ = 0;         // 0: as it is
  bool handOff = false;  // the hint hand stops and hides on every move
  bool jaw = false;
  Carried carried = Carried::None;
  Vec2 carryAt = {};
  Probe probe = Probe::ToolBox;
  Vec2 probeAt = {};     // offset from the finger, or the fixed design point
  float probeScale = 0;  // 0: as it is
  Target target = Target::BrokenNail;
  void (Too_Surgery::*hit)() = nullptr;
};

const Too_Surgery::DragStep Too_Surgery::kDragSteps[] = {
    {.step = DropperInHand, .tool = 1, .handOff = true, .probe = DragStep::Probe::ToolBox,
     .target = DragStep::Target::BrokenNail, .hit = &Too_Surgery::hitDrop},
    {.step = TweezersInHand, .tool = 2, .jaw = true, .probe = DragStep::Probe::Tip, .probeAt = {-120, -59},
     .target = DragStep::Target::NailPiece, .hit = &Too_Surgery::hitNailPiece},
    {.step = PieceHeld, .tool = 2, .jaw = true, .carried = DragStep::Carried::NailPiece,
     .carryAt = {-130, -10}, .probe = DragStep::Probe::CarriedBox, .target = DragStep::Target::Tray,
     .hit = &Too_Surgery::hitPieceOnTray},
    {.step = CottonInHand, .tool = 3, .toolZ = 100, .probe = DragStep::Probe::Tip, .probeAt = {10, -150},
     .probeScale = 1.2f, .target = DragStep::Target::Bowl, .hit = &Too_Surgery::hitBowl},
    {.step = Rubbing, .tool = 3, .toolZ = 100, .probe = DragStep::Probe::Tip, .probeAt = {10, -140},
     .target = DragStep::Target::Leg, .hit = &Too_Surgery::hitRub},
    {.step = Filing, .tool = 4, .probe = DragStep::Probe::Tip, .probeAt = {-162, 40},
     .target = DragStep::Target::Nails, .hit = &Too_Surgery::fileNails},
    {.step = LifterInHand, .tool = 5, .toolZ = 200, .probe = DragStep::Probe::Tip, .probeAt = {105, 170},
     .probeScale = 1.5f, .target = DragStep::Target::Dirt, .hit = &Too_Surgery::hitDirt},
    {.step = DirtHeld, .tool = 5, .handOff = true, .carried = DragStep::Carried::Dirt, .carryAt = {70, 170},
     .probe = DragStep::Probe::CarriedBox, .target = DragStep::Target::Tray,
     .hit = &Too_Surgery::hitDirtOnTray},
    {.step = CreamInHand, .tool = 6, .toolZ = 2000, .probe = DragStep::Probe::Tip, .probeAt = {-197, 10},
     .target = DragStep::Target::CreamDrop, .hit = &Too_Surgery::hitCream},
    // The probe, still at scale 1.5, marks the toe; the roll's own box meets it.
    {.step = PlasterInHand, .tool = 7, .probe = DragStep::Probe::Fixed, .probeAt = {385, 280},
     .target = DragStep::Target::TipProbe, .hit = &Too_Surgery::hitPlaster},
};

// A drag let go off target.
struct Too_Surgery::ReleaseStep {
  int step;
  void (Too_Surgery::*release)();
};

const Too_Surgery::ReleaseStep Too_Surgery::kReleaseSteps[] = {
    {DropperInHand, &Too_Surgery::releaseDropper}, {TweezersInHand, &Too_Surgery::releaseTweezers},
    {PieceHeld, &Too_Surgery::releasePiece},       {CottonInHand, &Too_Surgery::releaseCottonAtBowl},
    {Rubbing, &Too_Surgery::releaseRubbing},       {Filing, &Too_Surgery::releaseFile},
    {LifterInHand, &Too_Surgery::releaseLifter},   {DirtHeld, &Too_Surgery::releaseDirt},
    {CreamInHand, &Too_Surgery::releaseCream},     {PlasterInHand, &Too_Surgery::releasePlaster},
};

// ---------------------------------------------------------------- creation
eng::Scene* Too_Surgery::createScene() { return sceneOf<Too_Surgery>(); }

Too_Surgery::~Too_Surgery() = default;

bool Too_Surgery::init() {
  if (!eng::Layer::init()) return false;
  stepNo = Opening;
  NodeBuilder build(this);
  makeServices(nullptr, Coin_Too_Surgery, 0, 51, build);
  buildScene(build);
  if (!build.ok()) return false;
  holdLoops({&rubLoop});
  viewScale(this);
  listenForTouches(true);
  toolIN(1);
  return true;
}

void Too_Surgery::buildScene(NodeBuilder& build) {
  background = build.sprite("bg.png", {512, 384});
  toe = build.sprite("toe.png", {550, 464});
  const Vec2 nailAt[5] = {{378, 244}, {523, 240}, {623, 319}, {712, 369}, {784, 427}};
  const Vec2 dirtAt[5] = {{382, 263}, {519, 240}, {629, 321}, {711, 373}, {783, 429}};
  for (int i = 0; i < 5; ++i) nails[i] = build.sprite(numbered("nail-%d.png", i + 1), nailAt[i]);
  for (int i = 0; i < 5; ++i) nailDirt[i] = build.sprite(numbered("nail-%d-dirt.png", i + 1), dirtAt[i]);
  for (int i = 0; i < 5; ++i) nailRings[i] = build.sprite("indicator_black.png", dirtAt[i], 1.f, 2000);
  bowlBack = build.sprite("i1.png", kBowlAt);
  redPart = build.sprite("red-part.png", {411, 256});
  nailShadow = build.sprite("nail-break-shadow.png", {384, 218});
  blood = build.sprite("blood.png", {429, 241});
  tray = build.sprite("Plate.png", kTrayAt);
  buildThumbs(build, kTray);
  buildLocks(build);
  bottle = build.sprite("bottal.png", kBottleAt);
  buildUseTools(build);
  dirtPiece = build.sprite("nail-dirt.png", kDirtAt);
  tweezerDown = build.sprite("tweezer-use-down1.png", {299, 96});
  nailPiece = build.sprite("skin.png", kNailPieceAt);
  brokenNail = build.sprite("nail-break.png", {375, 253});
  dropSprite = build.sprite(numbered("btl%d.png", 1), {371, 308});
  dropSpot = build.sprite(numbered("btl%d.png", 2), {375, 247}, 0.f);
  tweezer = build.sprite("tweezer.png", {0, 0});
  bowlFront = build.sprite("i2.png", kBowlAt);
  liquidOnLeg = build.sprite("liquid-on-legss.png", {415, 248});
  creamTimer = build.radial("cream-drop.png", {377, 254}, 0);
  creamOnNail = build.sprite("cream-on-nail-1.png", {378, 235}, 0.f);
  plasterRoll = build.sprite("plaster-roll-use.png", {378, 236}, 0.f);
  if (!buildProgressPanel(build)) return;
  tipProbe = build.sprite("CloseNormal.png", {517, 472});
  hintArrow = build.sprite("arrow.png", kArrowAt, 1.f, 2000);
  hintHand = build.sprite("hand.png", {667, 410}, 1.f, 3000);
  buildGlow(build, "button_glow.png");
  targetRing = build.sprite("indicator_black.png", {495, 457});
  if (!build.ok()) return;

  nails[0]->setVisible(false);
  for (eng::Sprite* ring : nailRings) ring->setVisible(false);
  for (eng::Node* prop : std::initializer_list<eng::Node*>{bowlBack, bowlFront}) {
    prop->setPosition(sunk(kBowlAt.x, kBowlAt.y));
  }
  tray->setPosition(sunk(kTrayAt.x, kTrayAt.y));
  bottle->setPosition(sunk(kBottleAt.x, kBottleAt.y));
  dirtPiece->setPosition(dp(387, 216) + Vec2(-3, 0));
  tweezerDown->setAnchorPoint({0, 0});
  tweezerDown->setPosition(dp(299, 96) + Vec2(0, -500));
  dropSprite->setPosition(dp(371, 308) + Vec2(5, 0));
  dropSprite->setVisible(false);
  plasterRoll->setPosition(dp(378, 236) + Vec2(-13, 0));
  tweezer->setVisible(false);
  // The bowl's front is drawn over the cotton dipped in it.
  bowlFront->setGlobalZOrder(1);
  liquidOnLeg->setScale(0.5f * designScale(), 0.3f * designScale());
  liquidOnLeg->setRotation(60);
  liquidOnLeg->setOpacity(0);
  tipProbe->setVisible(false);
  hintArrow->setVisible(false);
  hintHand->setVisible(false);
  hintHand->setGlobalZOrder(2);
  targetRing->setVisible(false);

  const std::pair<eng::Node*, const char*> names[] = {
      {tipProbe, "tipProbe"},     {tray, "tray"},           {bottle, "bottle"},         {nailPiece, "nailPiece"},
      {dirtPiece, "dirtPiece"},   {brokenNail, "brokenNail"}, {dropSpot, "dropSpot"},   {bowlFront, "bowlFront"},
      {bowlBack, "bowlBack"},     {liquidOnLeg, "liquidOnLeg"}, {redPart, "redPart"},   {blood, "blood"},
      {creamTimer, "creamTimer"}, {creamOnNail, "creamOnNail"}, {plasterRoll, "plasterRoll"},
      {hintHand, "hintHand"},     {hintArrow, "hintArrow"}, {targetRing, "targetRing"}, {tweezerDown, "tweezerDown"},
      {tweezer, "tweezer"},       {nails[0], "nail1"},
  };
  for (const auto& [node, name] : names) node->setName(name);
  for (int i = 0; i < 5; ++i) {
    nailDirt[i]->setName("nailDirt" + std::to_string(i + 1));
    nailRings[i]->setName("nailRing" + std::to_string(i + 1));
  }
}

bool Too_Surgery::buildProgressPanel(NodeBuilder& build) {
  const PercentPanel panel = buildPercentPanel(
      build, {dp(0, 0) + Vec2(0, -2000), {932, 512}, {932, 511}, "progressTimer", "0", dp(957, 515) + Vec2(-40, 0),
              dp(957, 515), std::nullopt, std::nullopt});
  progressPanel = panel.layer;
  if (!progressPanel) return false;
  progressBack = panel.back;
  progressTimer = panel.ring;
  percentLabel = panel.percent;
  percentSign = panel.sign;
  return build.ok();
}

// ---------------------------------------------------------------- stepNo
bool Too_Surgery::toolInHand() const {
  return tableHasStep(kDragSteps, stepNo) || (stepNo == Buying && buyingHeld);
}

// ---------------------------------------------------------------- small pieces
void Too_Surgery::hideHints() {
  stopAndHide(hintArrow);
  stopAndHide(hintHand);
}

void Too_Surgery::ringAt(Vec2 at) {
  targetRing->setPosition(dp(at));
  turnForever(targetRing);
}

void Too_Surgery::praiseAt(Vec2 at) {
  particleTouch(0);
  if (touchParticle) touchParticle->setPosition(at);
}

void Too_Surgery::pick(int n, float rotation) {
  hideHints();
  playSound("touch_obj.mp3");
  homePos = toolThumbs[n]->getPosition();
  eng::Sprite* tool = useTools[n];
  // A flight home still running must not carry off or hide the tool just taken.
  while (eng::Action* flight = tool->getActionByTag(kFlightTag)) tool->stopAction(flight);
  tool->setPosition(homePos);
  tool->setVisible(true);
  if (rotation != 0) tool->setRotation(rotation);
  takeFromThumb(n);
}

void Too_Surgery::goHome(int n, bool eased, float delay) {
  eng::FiniteTimeAction* move = act::moveTo(0.5f, homePos);
  if (eased) move = act::backOut(move);
  auto* flight = act::seq({act::delay(delay), move, act::hide()});
  flight->setTag(kFlightTag);
  run(useTools[n], flight);
}

void Too_Surgery::comesNext(int k, int step) {
  glowTo(k);
  pulseWithGlow(k);
  stepNo = step;
}

void Too_Surgery::relight(int n, float imageAt, bool onThumb) {
  afterUnlessRetaken(onThumb ? static_cast<eng::Node*>(toolThumbs[n]) : this, imageAt,
                     [this, n] { restoreThumb(n); });
  afterUnlessRetaken(this, 0.6f, [this, n] {
    glowTo(n);
    pulseWithGlow(n);
  });
}

void Too_Surgery::dropAway(eng::Node* node, Vec2 from) {
  run(node, act::seq({act::moveTo(0.6f, from + Vec2(0, -30)), act::backOut(act::moveTo(0.3f, from + Vec2(0, -2000)))}));
}

void Too_Surgery::fallFrom(eng::Node* node, Vec2 from, float seconds) {
  run(node, act::seq({act::backOut(act::moveTo(seconds, from + Vec2(0, -2040))),
                      act::moveTo(0.5f, from + Vec2(0, -2000))}));
}

void Too_Surgery::showPercent(double percent) {
  if (percentLabel) percentLabel->setString(std::to_string(static_cast<int>(percent)));
}

void Too_Surgery::panelAway(std::function<void()> reset) {
  run(progressPanel,
      act::seq({act::delay(0.3f), act::moveTo(0.1f, dp(0, 0) + Vec2(0, -2000)), act::call(std::move(reset))}));
}

// ---------------------------------------------------------------- batches
void Too_Surgery::toolIN(int n) {
  after(this, 0.5f, [] { playSound("tool_comesin-1.mp3"); });
  // A prop rises 30 past its place, then settles on it.
  auto rise = [](eng::Node* node, Vec2 at) {
    run(node, act::seq({act::moveTo(0.6f, dp(at) + Vec2(0, 30)), act::backOut(act::moveTo(0.3f, dp(at)))}));
  };
  switch (n) {
    case 1:
      for (int k = 1; k <= 3; ++k) slideIn(k, (k - 1) * 0.3f);
      after(this, 1.6f, [this] { arrowjump(1); });
      after(this, 1.7f, [this] { comesNext(1, PickDropper); });
      break;
    case 2:
      rise(useTools[1], kDropperAt);
      rise(bottle, kBottleAt);
      break;
    case 3:
      rise(bowlBack, kBowlAt);
      rise(bowlFront, kBowlAt);
      break;
    case 4:
      for (int k = 4; k <= 6; ++k) slideIn(k, 0.9f + (k - 4) * 0.3f);
      after(this, 2.f, [this] {
        glowTo(4);
        pulseWithGlow(4);
      });
      after(this, 1.7f, [this] {
        arrowjump(1);
        handoneway(5);
      });
      after(this, 2.1f, [this] { stepNo = PickFile; });
      break;
    case 5:
      slideIn(7, 1.8f);
      after(this, 3.f, [this] {
        glowTo(7);
        pulseWithGlow(7);
      });
      after(this, 1.7f, [this] { arrowjump(1); });
      after(this, 3.1f, [this] { stepNo = PickPlaster; });
      break;
    default: break;
  }
}

void Too_Surgery::toolOUT(int n) {
  after(this, 0.5f, [] { playSound("item_gone.mp3"); });
  switch (n) {
    case 1:
      fallFrom(useTools[1], dp(kDropperAt), 0.2f);
      fallFrom(bottle, bottle->getPosition(), 0.2f);
      break;
    case 2:
      dropAway(useTools[1], dp(kDropperAt));
      dropAway(bottle, dp(kBottleAt));
      break;
    case 3:
      dropAway(tray, dp(kTrayAt));
      dropAway(nailPiece, dp(kPieceOnTray));
      break;
    case 4:
      fallFrom(bowlBack, bowlBack->getPosition(), 0.3f);
      fallFrom(bowlFront, bowlFront->getPosition(), 0.3f);
      break;
    case 5:
      dropAway(tray, dp(kTrayAt));
      dropAway(dirtPiece, dp(kDirtOnTray));
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- hints
void Too_Surgery::arrowjump(int n) {
  if (n != 1 || firstPick != 0) return;
  arrowJump(hintArrow, dp(kArrowAt), 0.01f);
}

void Too_Surgery::handoneway(int n) {
  if (n < 1 || n > 5) return;
  handoneway1(dp(kHandPath[n - 1][0]), dp(kHandPath[n - 1][1]));
}

void Too_Surgery::handoneway1(Vec2 from, Vec2 to) { handLoop(hintHand, from, to); }

// ---------------------------------------------------------------- praise
void Too_Surgery::particleTouch(float) {
  // Each praise adds an effect; the ones before stay where they were put.
  touchParticle = praiseBurst("cleanParticles3.plist", 0.5f, 300);
  if (touchParticle) touchParticle->setPosition(0, 0);
  playSound("QM_Full_Screen.mp3");
  appreciate_sound(0);
}

void Too_Surgery::appreciate_sound(float) { playRandomPraise(); }

// ---------------------------------------------------------------- level end
void Too_Surgery::fullscrnpartical(float) { endParticle = cheerLevelEnd({407, 1024}); }

// ---------------------------------------------------------------- touch start
void Too_Surgery::touchStart(Vec2 p) {
  for (const TapStep& tap : kTapSteps) {
    if (stepNo != tap.step) continue;
    if (tap.on == TapStep::On::Thumb && isLocked(tap.n)) break;
    if (!boxContains(tapBox(tap), p)) break;
    (this->*tap.tap)();
    // One touch acts once: the step it stored waits for a touch of its own.
    return;
  }
  purchaseCream(p);
}

eng::Node* Too_Surgery::tapBox(const TapStep& tap) const {
  return tap.on == TapStep::On::Thumb ? toolThumbs[tap.n] : useTools[tap.n];
}

void Too_Surgery::tapThumb1() {
  playSound("touch_obj.mp3");
  takeFromThumb(1);
  hideHints();
  firstPick = 1;
  // The dropper rises with its bottle from 2000 below its place.
  eng::Sprite* dropper = useTools[1];
  dropper->stopAllActions();
  dropper->setPosition(sunk(kDropperAt.x, kDropperAt.y));
  dropper->setVisible(true);
  toolIN(2);
  after(this, 1.f, [this] { handoneway(1); });
  take(TapDropper);
}

void Too_Surgery::tapDropper() {
  takeFromThumb(1);
  playSound("touch_obj.mp3");
  eng::Sprite* dropper = useTools[1];
  // Still rising or settling: the finger takes it where it is.
  dropper->stopAllActions();
  dropper->setTexture("btl234.png");
  take(DropperInHand);
}

void Too_Surgery::pickTweezers() {
  ringAt({430, 230});
  // The tray may still be on its way out after a release.
  tray->stopAllActions();
  run(tray, act::moveTo(0.3f, dp(kTrayAt)));
  pick(2);
  eng::Sprite* tweezers = useTools[2];
  tweezers->setLocalZOrder(5);
  tweezers->setPosition(touchPos);
  tweezerDown->setRotation(3);
  tweezerDown->setVisible(true);
  tweezerDown->setPosition(touchPos + kJawOffset);
  take(TweezersInHand);
}

void Too_Surgery::tapTweezers() {
  hideHints();
  playSound("touch_obj.mp3");
  take(PieceHeld);
}

void Too_Surgery::pickCotton() {
  hideHints();
  for (eng::Node* half : std::initializer_list<eng::Node*>{bowlFront, bowlBack}) {
    half->stopAllActions();
    half->setPosition(sunk(kBowlAt.x, kBowlAt.y));
  }
  progressPanel->setPosition(dp(0, 0));
  pick(3);
  toolIN(3);
  take(CottonInHand);
}

void Too_Surgery::tapCotton() {
  for (eng::Node* half : std::initializer_list<eng::Node*>{bowlFront, bowlBack}) {
    half->stopAllActions();
    half->setPosition(sunk(kBowlAt.x, kBowlAt.y));
  }
  homePos = toolThumbs[3]->getPosition();
  eng::Sprite* cotton = useTools[3];
  // Its dip in the bowl would pull it back from the finger.
  cotton->stopAllActions();
  cotton->setPosition(homePos);
  cotton->setVisible(true);
  takeFromThumb(3);
  if (liquidOnLeg->getOpacity() == 0) turnForever(targetRing);
  stopAndHide(hintHand);
  progressPanel->setPosition(dp(0, 0));
  playSound("touch_obj.mp3");
  rubLoop.start("cotton_rubbing_sd.mp3", true);
  take(Rubbing);
}

void Too_Surgery::pickFile() {
  progressPanel->setPosition(dp(0, 0));
  hideHints();
  rubLoop.start("cotton_rubbing_sd.mp3", true);
  pick(4);
  useTools[4]->setLocalZOrder(3000);
  for (int i = 0; i < 5; ++i) {
    if (nailDirt[i]->getOpacity() >= 253) turnForever(nailRings[i]);
  }
  take(Filing);
}

void Too_Surgery::pickLifter() {
  hideHints();
  ringAt({390, 205});
  pick(5, 30);
  tray->stopAllActions();
  run(tray, act::seq({act::delay(0.1f), act::moveTo(0.3f, dp(kTrayAt)), act::sound("tool_aayu.mp3")}));
  take(LifterInHand);
}

void Too_Surgery::tapLifter() {
  playSound("touch_obj.mp3");
  hideHints();
  after(this, 0.1f, [this] { handoneway(4); });
  take(DirtHeld);
}

void Too_Surgery::pickCream() {
  hideHints();
  purchaseArm = ArmOff;
  ringAt({379, 258});
  pick(6, 30);
  take(CreamInHand);
}

void Too_Surgery::pickPlaster() {
  pick(7, 30);
  take(PlasterInHand);
}

// The cream tube is bought while its thumb is lit and locked. The purchase holds
// the scene in a state of its own: no drag, tap or release acts on a tube that
// was never picked. The tube may be picked 0.6 s after the finger lifts (as
// after a release) or 1 s after the touch, whichever comes first.
bool Too_Surgery::purchaseCream(Vec2 p) {
  if (purchaseArm != ArmReady || !isLocked(6) || !boxContains(toolThumbs[6], p)) return false;
  purchaseArm = ArmBuying;
  take(Buying);
  buyingHeld = true;
  playSound("button_touch.mp3");
  stopAndHide(hintArrow);
  afterUnlessRetaken(this, 1.f, [this] {
    stepNo = PickCream;
    purchaseArm = ArmReady;
  });
  // With too few coins the video pop-up opens and the tube stays locked.
  payForTool(6);
  return true;
}

// ---------------------------------------------------------------- touch move
void Too_Surgery::touchMove(Vec2 p) {
  for (const DragStep& d : kDragSteps) {
    if (stepNo != d.step) continue;
    if (d.handOff) stopAndHide(hintHand);
    eng::Sprite* tool = useTools[d.tool];
    if (d.toolZ != 0) tool->setLocalZOrder(d.toolZ);
    tool->setPosition(p);
    if (d.jaw) tweezerDown->setPosition(p + kJawOffset);
    eng::Node* carried = d.carried == DragStep::Carried::NailPiece ? nailPiece
                         : d.carried == DragStep::Carried::Dirt   ? dirtPiece
                                                                  : nullptr;
    if (carried) carried->setPosition(p + d.carryAt);
    if (d.probeScale > 0) tipProbe->setScale(d.probeScale * designScale());
    const eng::Node* mover = tool;
    switch (d.probe) {
      case DragStep::Probe::Tip:
        tipProbe->setPosition(p + d.probeAt);
        mover = tipProbe;
        break;
      case DragStep::Probe::Fixed: tipProbe->setPosition(dp(d.probeAt)); break;
      case DragStep::Probe::CarriedBox: mover = carried; break;
      case DragStep::Probe::ToolBox: break;
    }
    const eng::Node* target = nullptr;
    switch (d.target) {
      case DragStep::Target::BrokenNail: target = brokenNail; break;
      case DragStep::Target::NailPiece: target = nailPiece; break;
      case DragStep::Target::Tray: target = tray; break;
      case DragStep::Target::Bowl: target = bowlFront; break;
      // The wet trace takes rubs until it is done.
      case DragStep::Target::Leg: target = liquidOnLeg->getOpacity() < kRubDone ? liquidOnLeg : nullptr; break;
      case DragStep::Target::Dirt: target = dirtPiece; break;
      case DragStep::Target::CreamDrop: target = creamTimer; break;
      case DragStep::Target::TipProbe: target = tipProbe; break;
      case DragStep::Target::Nails:
        // Every stroke files the nails under the tip, if any.
        (this->*d.hit)();
        return;
    }
    if (boxesMeet(mover, target)) (this->*d.hit)();
    return;
  }
}

// One drop per tap of the dropper; the third ends the step.
void Too_Surgery::hitDrop() {
  ++dropCount;
  playSound("drop.mp3");
  eng::Sprite* dropper = useTools[1];
  dropper->setPosition(dp(379, 464));
  praiseAt(dp(378, 241));
  dropSprite->stopAllActions();
  dropSprite->setPosition(dp(kDropFrom));
  run(dropSprite, act::seq({act::show(), act::moveTo(0.5f, dp(376, 278)), act::hide()}));
  if (dropCount == 2) bottle->setTexture("btl123.png");
  const float spot = dropCount == 1 ? 0.6f : dropCount == 2 ? 0.8f : 1.f;
  run(dropSpot, act::seq({act::delay(0.5f), act::scaleTo(0.5f, spot)}));
  run(dropper, act::seq({act::delay(0.5f), act::moveTo(0.5f, dp(kDropperAt)),
                         act::call([dropper] { dropper->setTexture("use1.png"); })}));
  if (dropCount < 3) {
    after(this, 1.3f, [this] { stepNo = TapDropper; });
    after(this, 1.4f, [this] { handoneway(1); });
  } else {
    // The dropper is done: it is not offered again on its way out.
    after(this, 1.4f, [this] {
      toolOUT(1);
      restoreThumb(1);
    });
    run(dropSpot, act::seq({act::delay(1.4f), act::scaleTo(0.1f, 0)}));
    thumbGlow->stopAllActions();
    thumbGlow->setPosition(kGlowPark);
    dropCount = 4;
    after(this, 2.3f, [this] { comesNext(2, PickTweezers); });
  }
  take(StepBusy);
}

void Too_Surgery::hitNailPiece() {
  eng::Sprite* tweezers = useTools[2];
  tweezers->setLocalZOrder(100);
  stopAndHide(targetRing);
  playSound("numberclick.mp3");
  tweezerDown->setPosition(dp(395, 224));
  tweezers->setPosition(dp(558, 227));
  particleTouch(0);
  handoneway(2);
  if (touchParticle) touchParticle->setPosition(dp(434, 208));
  // The tweezers wait where they gripped for the tap that lifts them.
  take(TapTweezers);
}

void Too_Surgery::hitPieceOnTray() {
  run(nailPiece, act::seq({act::jumpTo(0.5f, dp(kPieceOnTray), 150), act::sound("jump_once.mp3")}));
  run(tweezerDown, act::seq({act::delay(0.3f), act::moveTo(0.5f, homePos), act::hide()}));
  goHome(2, false, 0.3f);
  eng::Sprite* thumb = toolThumbs[2];
  run(thumb, act::seq({act::delay(0.6f), act::call([this] {
                         restoreThumb(2);
                         toolOUT(3);
                       })}));
  after(this, 0.7f, [this] { comesNext(3, PickCotton); });
  take(StepBusy);
}

void Too_Surgery::hitBowl() {
  splashInBowl(dp(802, 114), 1.f);
  run(this, eng::Repeat::create(act::seq({act::sound("bubble3.mp3"), act::delay(0.5f)}), 3));
  eng::Sprite* cotton = useTools[3];
  cotton->setPosition(dp(795, 253));
  cotton->setTexture("scissor_cotton_2.png");
  run(cotton, eng::Repeat::create(act::seq({act::moveTo(0.5f, dp(795, 213)), act::moveTo(0.5f, dp(795, 253))}), 2));
  after(this, 1.f, [this] {
    stepNo = TapCotton;
    handoneway(3);
  });
  take(StepBusy);
}

void Too_Surgery::hitRub() {
  stopAndHide(targetRing);
  redPart->setOpacity(redPart->getOpacity() - 1);
  blood->setOpacity(blood->getOpacity() - 1);
  const bool done = surgery::rubOnce({.dial = progressTimer, .layer = liquidOnLeg, .doneAt = kRubDone}, rubLoop);
  showPercent(progressTimer->getPercentage());
  if (!done) return;

  // The leg is clean.
  progressTimer->setPercentage(100);
  blood->setOpacity(0);
  redPart->setOpacity(0);
  showPercent(100);
  rubLoop.stop();
  playSound("tool_complete.mp3");
  liquidOnLeg->setOpacity(255);
  praiseAt(dp(419, 256));
  goHome(3, false);
  run(toolThumbs[3], act::seq({act::delay(0.5f), act::call([this] { restoreThumb(3); })}));
  panelAway([this] {
    progressTimer->setPercentage(0);
    liquidOnLeg->setOpacity(0);
  });
  toolOUT(4);
  slideOut({1, 2, 3}, 1.5f);
  after(this, 2.6f, [this] {
    toolIN(4);
    progressTimer->setPercentage(0);
    showPercent(0);
  });
  take(StepBusy);
}

// A stroke files every nail under the tip that still has dirt.
void Too_Surgery::fileNails() {
  for (int i = 0; i < 5; ++i) {
    eng::Sprite* dirt = nailDirt[i];
    if (dirt->getOpacity() <= kDirtClean || !boxesMeet(tipProbe, dirt)) continue;
    rubLoop.resume();
    if (fileAnimStarted == 0) {
      fileAnimStarted = 1;
      run(useTools[4], act::framesForever({"use4.png", "nail-file-animation-2.png"}, 0.5f));
    }
    // The label shows the meter before this stroke.
    showPercent(progressTimer->getPercentage());
    stopAndHide(nailRings[i]);
    dirt->setOpacity(dirt->getOpacity() - kDirtPerStroke);
    progressTimer->setPercentage(static_cast<float>(static_cast<double>(progressTimer->getPercentage()) + kFileStep));
    if (dirt->getOpacity() <= kDirtClean) {
      ++nailsDone;
      praiseAt(nails[i]->getPosition());
      dirt->setOpacity(0);
    }
  }
  if (nailsDone != 5) return;

  progressTimer->setPercentage(100);
  showPercent(100);
  rubLoop.stop();
  nailsDone = 6;
  goHome(4, false);
  run(toolThumbs[4], act::seq({act::delay(0.5f), act::call([this] { restoreThumb(4); })}));
  after(this, 0.6f, [this] { comesNext(5, PickLifter); });
  panelAway([this] {
    progressTimer->setPercentage(0);
    showPercent(0);
  });
  take(StepBusy);
}

void Too_Surgery::hitDirt() {
  stopAndHide(targetRing);
  playSound("numberclick.mp3");
  eng::Sprite* lifter = useTools[5];
  lifter->setPosition(dp(308, 37));
  run(lifter, act::seq({act::delay(0.1f), act::moveTo(0.2f, dp(308, 27)), act::moveTo(0.2f, dp(308, 37))}));
  praiseAt(dirtPiece->getPosition());
  run(dirtPiece, act::seq({act::delay(0.3f), act::moveTo(0.1f, dp(387, 206)), act::sound("pick_up_tool.mp3")}));
  after(this, 1.1f, [this] {
    stepNo = TapLifter;
    handoneway1(dp(392.11f, 228), dp(844.62f, 111.6f));
  });
  take(StepBusy);
}

void Too_Surgery::hitDirtOnTray() {
  run(dirtPiece, act::seq({act::jumpTo(0.5f, dp(kDirtOnTray), 150), act::sound("jump_once.mp3")}));
  praiseAt(dp(kDirtOnTray));
  goHome(5, false, 0.3f);
  run(toolThumbs[5], act::seq({act::delay(0.6f), act::call([this] {
                                 restoreThumb(5);
                                 toolOUT(5);
                               })}));
  after(this, 0.7f, [this] {
    comesNext(6, PickCream);
    purchaseArm = ArmReady;
  });
  take(StepBusy);
}

void Too_Surgery::hitCream() {
  stopAndHide(targetRing);
  playSound("rub.mp3");
  eng::Sprite* tube = useTools[6];
  tube->setPosition(dp(557, 214));
  run(creamTimer, act::progressTo(1.f, 100));
  auto* flight = act::seq({act::moveTo(1.f, dp(619, 197)), act::call([this] {
                             eng::AudioEngine::getInstance()->stopAllEffects();
                             praiseAt(dp(378, 256));
                           }),
                           act::delay(0.5f), act::moveTo(0.5f, homePos), act::hide()});
  flight->setTag(kFlightTag);
  run(tube, flight);
  run(creamOnNail, act::seq({act::delay(0.9f), act::scaleTo(0.5f, 1)}));
  run(creamTimer, act::seq({act::delay(1.2f), act::hide()}));
  after(this, 2.f, [this] { restoreThumb(6); });
  slideOut({4, 5, 6}, 3.f);
  after(this, 4.f, [this] { toolIN(5); });
  take(CreamBusy);
}

void Too_Surgery::hitPlaster() {
  levelWon();
  after(this, 1.5f, [this] { praiseAt(dp(380, 268)); });
  useTools[7]->setVisible(false);
  run(plasterRoll, act::backOut(act::scaleTo(0.5f, 1)));
  for (eng::Node* n : std::initializer_list<eng::Node*>{brokenNail, nailShadow}) {
    run(n, act::seq({act::delay(2.f), act::hide()}));
  }
  for (eng::Node* n : std::initializer_list<eng::Node*>{plasterRoll, creamOnNail}) {
    run(n, act::seq({act::delay(2.3f), act::hide()}));
  }
  // The healed nail.
  run(nails[0], act::seq({act::delay(2.3f), act::show()}));
  scheduleOnce(&Too_Surgery::fullscrnpartical, 2.7f);
  thumbGlow->setPosition(kGlowPark);
  stopAndHide(hintArrow);
  take(Over);
  run(toolThumbs[7], act::seq({act::delay(2.3f), act::call([this] { restoreThumb(7); }),
                               act::moveBy(0.5f, Vec2(-2000, 0))}));
}

// ---------------------------------------------------------------- touch end
// A drag let go off target: the tool goes back, its thumb is lit again and the
// step returns to the tap of that tool. The work done so far stays. Nothing is
// in the hand while the tool flies back, so every release holds the scene busy
// until its call-back stores the tap step.
void Too_Surgery::touchEnd(Vec2) {
  if (stepNo == Buying && buyingHeld) {
    // The buying finger lifts as from the tube: the drop sound, the thumb's
    // picture at 0.5 s, its glow at 0.6 s and the tube's tap with it. The tube
    // was never out, so nothing flies home. The thumb still pulses from being
    // lit: its pulse starts afresh rather than twice over.
    buyingHeld = false;
    playSound("drop2.mp3");
    afterUnlessRetaken(toolThumbs[6], 0.5f, [this] { restoreThumb(6); });
    afterUnlessRetaken(this, 0.6f, [this] {
      unlightThumb(6);
      comesNext(6, PickCream);
    });
    return;
  }
  for (const ReleaseStep& r : kReleaseSteps) {
    if (stepNo != r.step) continue;
    (this->*r.release)();
    return;
  }
}

void Too_Surgery::tweezersHome() {
  tweezerPos = tweezerDown->getPosition();
  tweezer->setPosition(tweezerPos);
  useTools[2]->setVisible(false);
  tweezerDown->setVisible(false);
  tweezer->stopAllActions();
  run(tweezer, act::seq({act::show(), act::moveTo(0.5f, homePos), act::hide()}));
}

void Too_Surgery::releaseDropper() {
  stopAndHide(hintHand);
  playSound("drop2.mp3");
  eng::Sprite* dropper = useTools[1];
  run(dropper,
      act::seq({act::moveTo(0.5f, dp(kDropperAt)), act::call([dropper] { dropper->setTexture("use1.png"); })}));
  take(StepBusy);
  afterUnlessRetaken(this, 0.5f, [this] {
    toolOUT(2);
    restoreThumb(1);
  });
  afterUnlessRetaken(this, 1.5f, [this] {
    glowTo(1);
    pulseWithGlow(1);
    arrowjump(1);
    stepNo = PickDropper;
  });
}

void Too_Surgery::releaseTweezers() {
  tweezersHome();
  stopAndHide(hintHand);
  run(tray, act::moveTo(0.3f, sunk(kTrayAt.x, kTrayAt.y)));
  playSound("drop2.mp3");
  take(StepBusy);
  relight(2, 0.5f, false);
  afterUnlessRetaken(this, 0.6f, [this] { stepNo = PickTweezers; });
}

void Too_Surgery::releasePiece() {
  tweezersHome();
  stopAndHide(hintHand);
  playSound("drop2.mp3");
  run(tray, act::moveTo(0.3f, sunk(kTrayAt.x, kTrayAt.y)));
  run(nailPiece, act::moveTo(0.5f, dp(kNailPieceAt)));
  take(StepBusy);
  relight(2, 0.6f, false);
  afterUnlessRetaken(this, 0.6f, [this] { stepNo = PickTweezers; });
}

void Too_Surgery::releaseCottonAtBowl() {
  eng::Sprite* cotton = useTools[3];
  cotton->setVisible(true);
  auto* flight = act::seq({act::moveTo(0.5f, homePos), act::hide()});
  flight->setTag(kFlightTag);
  run(cotton, flight);
  progressPanel->setPosition(dp(0, 0) + Vec2(0, -2000));
  toolOUT(4);
  take(StepBusy);
  relight(3, 0.6f, false);
  afterUnlessRetaken(this, 0.6f, [this] { stepNo = PickCotton; });
}

// The cotton hides on its thumb, where the tap of step 9 finds it again.
void Too_Surgery::releaseRubbing() {
  stopAndHide(hintHand);
  playSound("drop2.mp3");
  rubLoop.stop();
  auto* flight = act::seq({act::backOut(act::moveTo(0.5f, dp(88.34f, 82.8f))), act::hide()});
  flight->setTag(kFlightTag);
  run(useTools[3], flight);
  take(StepBusy);
  afterUnlessRetaken(this, 0.5f, [this] { stepNo = TapCotton; });
  relight(3, 0.6f, false);
}

void Too_Surgery::releaseFile() {
  stopAndHide(hintHand);
  playSound("drop2.mp3");
  rubLoop.stop();
  goHome(4, true);
  progressPanel->setPosition(dp(0, 0) + Vec2(0, -2000));
  take(StepBusy);
  relight(4, 0.5f, true);
  afterUnlessRetaken(this, 0.6f, [this] {
    stepNo = PickFile;
    arrowjump(1);
  });
}

void Too_Surgery::releaseLifter() {
  playSound("drop2.mp3");
  rubLoop.stop();
  goHome(5, true);
  run(tray, act::seq({act::moveTo(0.3f, dp(kTrayAt) + Vec2(0, -30)),
                      act::backOut(act::moveTo(0.5f, sunk(kTrayAt.x, kTrayAt.y)))}));
  take(StepBusy);
  relight(5, 0.5f, true);
  afterUnlessRetaken(this, 0.6f, [this] { stepNo = PickLifter; });
}

void Too_Surgery::releaseDirt() {
  stopAndHide(hintHand);
  goHome(5, true);
  playSound("drop2.mp3");
  rubLoop.stop();
  take(StepBusy);
  relight(5, 0.5f, true);
  run(dirtPiece, act::seq({act::delay(0.6f), act::moveTo(0.5f, dp(387, 216))}));
  afterUnlessRetaken(this, 0.6f, [this] { stepNo = PickLifter; });
}

void Too_Surgery::releaseCream() {
  playSound("drop2.mp3");
  rubLoop.stop();
  goHome(6, true);
  take(StepBusy);
  relight(6, 0.5f, true);
  afterUnlessRetaken(this, 0.6f, [this] { stepNo = PickCream; });
}

void Too_Surgery::releasePlaster() {
  playSound("drop2.mp3");
  rubLoop.stop();
  goHome(7, true);
  take(StepBusy);
  relight(7, 0.5f, true);
  afterUnlessRetaken(this, 0.6f, [this] {
    stepNo = PickPlaster;
    arrowjump(1);
  });
}
