#include "surgeries/Liver_Surgery.h"

#include "app/design.h"
#include "app/globals.h"
#include "bridges/viewScale.h"
#include "eng/audio.h"
#include "eng/label.h"
#include "eng/particle.h"
#include "eng/skeleton.h"
#include "eng/sprite.h"
#include "eng/ui.h"
#include "services/Hand_Indication.h"
#include "services/coin_panal.h"

using eng::Vec2;
using namespace surgery;

namespace {

Vec2 dp(float x, float y) { return designPoint(x, y); }
Vec2 dp(Vec2 p) { return designPoint(p.x, p.y); }

// The priced tools are the syringe (750), the x-ray machine and the gel (200).
constexpr TrayTool kTools[] = {
    {750, 0},  // 1 syringe
    {0, 0},    // 2 iodine swab
    {0, 0},    // 3 marker
    {0, 0},    // 4 scalpel
    {0, 0},    // 5 clamps
    {200, 0},  // 6 x-ray machine
    {0, 0},    // 7 second cutter
    {0, 0},    // 8 suction
    {200, 0},  // 9 gel
    {0, 0},    // 10 laser
    {0, 0},    // 11 soap
    {0, 0},    // 12 needle
};

// The right rail: thumbs wait at x 1435 and a page comes in by -500 to x 935.
constexpr ThumbRail kRail{1435.f, -500.f, false};

// Where each UseTool lies until its thumb is picked.
const UseToolSpot kUseTools[] = {
    {{935, 404}},                           // 1
    {{925, 219}, -135},                     // 2
    {{935, 84}},                            // 3
    {{935, 404}},                           // 4
    {{935, 244}, 0, 0.6f},                  // 5
    {{935, 84}, 0, 0.5f},                   // 6
    {{935, 404}, 0, 1, {0.5f, 0.5f}, 2},    // 7
    {{935, 244}, 0, 1, {0.2f, 0.8f}},       // 8
    {{935, 84}},                            // 9
    {{935, 404}, 0, 1, {0.5f, 0.95f}},      // 10
    {{935, 244}},                           // 11
    {{935, 84}, 90},                        // 12
};

// The bottle and the bowl wait below the screen and rise beside the tray.
constexpr Vec2 kBottleDown{780, -376.5f};
constexpr Vec2 kBottleUp{780, 123.5f};

// The hint hand of the intro, from the item to the patient.
constexpr Vec2 kIntroHandFrom{118.99f, 158.4f};
constexpr Vec2 kIntroHandTo{625.58f, 376.8f};

// The three spots of the iodine rub (target marks 1 to 3).
constexpr Vec2 kRubSpot[3] = {{211.83f, 358.8f}, {292.96f, 256.8f}, {381.3f, 368.4f}};

// Target mark 1 is the drop target of the intro and then of each single-spot
// step; marks 1 to 3 are the rub's spots.
constexpr int kDropMark = 1;

// The new skin's hint, from the tray to the wound.
constexpr Vec2 kSkinHandFrom{736.45f, 85.2f};
constexpr Vec2 kSkinHandTo{405.63f, 297.6f};
// The laser's hint for its second pass, from its thumb to the wound.
constexpr Vec2 kLaserHandFrom{1016.79f, 406.8f};
constexpr Vec2 kLaserHandTo{388.51f, 285.6f};
// Where the arrow points at the wound for the laser and the soap.
constexpr Vec2 kWoundArrow{319.1f, 345.6f};

}  // namespace

// ---------------------------------------------------------------- tables
// A tap on clamp 1 that opens or closes the wound one notch: the state it waits
// in and the one its animation runs in, the jaws' new places and the opening's
// height. The first two taps of each three point at clamp 1 again and wait for
// the next; the third ends the phase.
struct Liver_Surgery::ClampTap {
  int state = 0;
  int runs = 0;
  int next = 0;  // 0: the third tap
  Vec2 clamp3 = {};
  Vec2 clamp4 = {};
  float openingY = 0;
  Vec2 arrow = {};
  void (Liver_Surgery::*done)() = nullptr;
};

const Liver_Surgery::ClampTap Liver_Surgery::kClampTaps[] = {
    {.state = OpenTap1, .runs = OpenTap1Runs, .next = OpenTap2, .clamp3 = {526.42f, 498},
     .clamp4 = {528.23f, 152.4f}, .openingY = 0.3f, .arrow = {404.25f, 440.4f}},
    {.state = OpenTap2, .runs = OpenTap2Runs, .next = OpenTap3, .clamp3 = {529.13f, 535.2f},
     .clamp4 = {529.13f, 106.8f}, .openingY = 0.6f, .arrow = {405.15f, 469.2f}},
    {.state = OpenTap3, .runs = OpenTap3Runs, .clamp3 = {529.13f, 589.2f}, .clamp4 = {529.13f, 44.4f},
     .openingY = 1.f, .done = &Liver_Surgery::woundOpened},
    {.state = CloseTap1, .runs = CloseTap1Runs, .next = CloseTap2, .clamp3 = {529.13f, 535.2f},
     .clamp4 = {529.13f, 106.8f}, .openingY = 0.6f, .arrow = {403.35f, 458.4f}},
    {.state = CloseTap2, .runs = CloseTap2Runs, .next = CloseTap3, .clamp3 = {526.42f, 498},
     .clamp4 = {528.23f, 152.4f}, .openingY = 0.3f, .arrow = {415.07f, 414}},
    {.state = CloseTap3, .runs = CloseTap3Runs, .clamp3 = {528.23f, 446.4f}, .clamp4 = {528.23f, 177.6f},
     .openingY = 0.f, .done = &Liver_Surgery::woundClosed},
};

// Kept to this file: other scenes name their own kinds alike.
namespace {
enum class Held { Tool, IntroItem, NewSkin };
enum class Target { DropMark, RubSpots, WoundCut, WoundDirt, WoundCut2 };
}  // namespace

// A drag frame of touch move: what is held while touchState (and the thumb) say
// so, where the probe sits from the finger and at what scale (0 keeps it), what
// it is tested against, and how many times one move is tested (the laser's
// passes count three times a move). The new skin is tested by its own box.
struct Liver_Surgery::DragStep {
  int state = 0;
  int thumb = 0;  // 0: no thumb is tested
  int code = 0;
  int tool = 0;   // the UseTool in hand
  Held held = Held::Tool;
  Vec2 probeOffset = {};
  float probeScale = 0;
  Target target = Target::DropMark;
  int passes = 1;
  void (Liver_Surgery::*hit)(int mark) = nullptr;
};

// In the order touch move checks them.
const Liver_Surgery::DragStep Liver_Surgery::kDragSteps[] = {
    {.state = IntroInHand, .held = Held::IntroItem, .probeOffset = {60, 150}, .probeScale = 2,
     .target = Target::DropMark, .hit = &Liver_Surgery::dropIntroItem},
    {.state = kInHand, .thumb = 1, .code = ThumbInHand, .tool = 1, .held = Held::Tool,
     .probeOffset = {0, -170}, .target = Target::DropMark, .hit = &Liver_Surgery::hitSyringeFill},
    {.state = SecondPhase, .thumb = 1, .code = ThumbStage3, .tool = 1, .held = Held::Tool,
     .probeOffset = {-100, -140}, .probeScale = 2, .target = Target::DropMark,
     .hit = &Liver_Surgery::hitSyringeInject},
    {.state = kInHand, .thumb = 2, .code = ThumbInHand, .tool = 2, .held = Held::Tool,
     .probeOffset = {0, -170}, .target = Target::DropMark, .hit = &Liver_Surgery::hitIodineDip},
    {.state = SecondPhase, .thumb = 2, .code = ThumbStage3, .tool = 2, .held = Held::Tool,
     .probeOffset = {-100, 105}, .probeScale = 1, .target = Target::RubSpots,
     .hit = &Liver_Surgery::rubIodine},
    {.state = kInHand, .thumb = 3, .code = ThumbInHand, .tool = 3, .held = Held::Tool,
     .probeOffset = {-120, -75}, .probeScale = 2, .target = Target::DropMark,
     .hit = &Liver_Surgery::hitMarker},
    {.state = kInHand, .thumb = 4, .code = ThumbInHand, .tool = 4, .held = Held::Tool,
     .probeOffset = {-130, -80}, .probeScale = 2, .target = Target::DropMark,
     .hit = &Liver_Surgery::hitScalpel},
    {.state = kInHand, .thumb = 5, .code = ThumbInHand, .tool = 5, .held = Held::Tool,
     .probeScale = 1, .target = Target::DropMark, .hit = &Liver_Surgery::hitClamps},
    {.state = kInHand, .thumb = 6, .code = ThumbInHand, .tool = 6, .held = Held::Tool,
     .probeScale = 1, .target = Target::DropMark, .hit = &Liver_Surgery::hitXray},
    {.state = kInHand, .thumb = 7, .code = ThumbInHand, .tool = 7, .held = Held::Tool,
     .probeOffset = {-130, -80}, .probeScale = 2, .target = Target::DropMark,
     .hit = &Liver_Surgery::hitSecondCutter},
    {.state = kInHand, .thumb = 8, .code = ThumbInHand, .tool = 8, .held = Held::Tool,
     .probeOffset = {-90, 150}, .probeScale = 2, .target = Target::DropMark,
     .hit = &Liver_Surgery::hitSuction},
    {.state = kInHand, .thumb = 9, .code = ThumbInHand, .tool = 9, .held = Held::Tool,
     .probeOffset = {-215, -50}, .probeScale = 2, .target = Target::DropMark, .hit = &Liver_Surgery::hitGel},
    {.state = kInHand, .thumb = 10, .code = ThumbInHand, .tool = 10, .held = Held::Tool,
     .probeOffset = {-145, -60}, .probeScale = 1, .target = Target::WoundCut, .passes = 3,
     .hit = &Liver_Surgery::laserFirstPass},
    {.state = kInHand, .thumb = 11, .code = ThumbInHand, .tool = 11, .held = Held::Tool,
     .probeOffset = {-45, 60}, .probeScale = 2, .target = Target::WoundDirt, .hit = &Liver_Surgery::rubSoap},
    {.state = NewSkinInHand, .held = Held::NewSkin, .target = Target::WoundCut,
     .hit = &Liver_Surgery::hitNewSkin},
    {.state = LaserAgainInHand, .tool = 10, .held = Held::Tool, .probeOffset = {-145, -60}, .probeScale = 1,
     .target = Target::WoundCut2, .passes = 3, .hit = &Liver_Surgery::laserSecondPass},
    {.state = kInHand, .thumb = 12, .code = ThumbInHand, .tool = 12, .held = Held::Tool,
     .probeOffset = {55, 15}, .probeScale = 2, .target = Target::DropMark, .hit = &Liver_Surgery::hitNeedle},
};

// ---------------------------------------------------------------- creation
eng::Scene* Liver_Surgery::createScene() { return sceneOf<Liver_Surgery>(); }

Liver_Surgery::~Liver_Surgery() = default;

bool Liver_Surgery::init() {
  if (!eng::Layer::init()) return false;
  NodeBuilder build(this);
  if (!openServices(Hand_Liver_Surgery, Coin_Liver_Surgery, build)) return false;
  buildScene(build);
  if (!build.ok()) return false;
  holdLoops({&iodineSound, &laserSound, &laserSound2, &soapSound});
  startIntro();
  listenForTouches();
  return true;
}

void Liver_Surgery::buildScene(NodeBuilder& build) {
  // The patient, the lines drawn on him and the marks the steps reveal.
  background = build.sprite("bg50vek.png", {512, 384});
  liverBody = build.sprite("liver_boddeyvek2.png", {512, 384});
  named(liverBody, "liverBody");
  if (liverBody) liverBody->setVisible(false);
  if (eng::Sprite* part = build.sprite("surgery_partvek.png", {548.08f, 400.38f})) part->setVisible(false);
  for (Vec2 hole : {Vec2{488.97f, 428.03f}, Vec2{621.77f, 363.52f}}) {
    if (eng::Sprite* s = build.sprite("bond_holevek.png", {1200, 2000})) {
      s->setPosition(dp(hole));
      s->setOpacity(0);
    }
  }
  const Vec2 lineStart{353.35f, 350.4f};
  markerLine = build.bar("ehite_linevek2.png", lineStart, {1, 0}, {0, 1}, 100, -90);
  if (markerLine) markerLine->setVisible(false);
  markerTrace = build.bar("black_linevek2.png", lineStart, {1, 0}, {0, 1}, 0, 90);
  scalpelCut = build.bar("sclapel_cutvek2.png", lineStart, {1, 0}, {0, 1}, 0, 90);
  named(scalpelCut, "scalpelCut");
  woundOpening = build.sprite("cut_open_part_3vek2.png", {345.24f, 363.6f});
  named(woundOpening, "woundOpening");
  if (woundOpening) woundOpening->setScale(designScale(), 0);
  cutLine2 = build.bar("cutvek22.png", {265.01f, 405.6f}, {1, 0}, {0, 1}, 0, 60);
  gelStain = build.sprite("apply_gelvek2.png", {259.61f, 402});
  woundCut = build.sprite("cutvek2.png", {309.18f, 302.4f});
  named(woundCut, "woundCut");
  woundDirt = build.sprite("dirtvek2.png", {308.28f, 304.8f});
  named(woundDirt, "woundDirt");
  const Vec2 clampAt[4] = {{528.23f, 306.8f}, {530.03f, 282.8f}, {528.23f, 446.4f}, {528.23f, 177.6f}};
  for (int k = 1; k <= 4; ++k) {
    clamp[k] = build.sprite("clamp_" + std::to_string(k) + "vek2.png", {1200, 2000});
    if (!clamp[k]) continue;
    clamp[k]->setName("clamp" + std::to_string(k));
    clamp[k]->setPosition(dp(clampAt[k - 1]));
    clamp[k]->setVisible(false);
  }
  stitchLine = build.bar("20vek2222.png", {354.25f, 354}, {1, 0}, {0, 1}, 0, 90);
  redDot = build.sprite("red_dotvek.png", {348.85f, 385.2f});
  iodineStain = build.sprite("apply_iodinvek2.png", {300.17f, 331.2f});
  named(iodineStain, "iodineStain");
  if (iodineStain) iodineStain->setRotation(-45);
  for (eng::Node* n : {static_cast<eng::Node*>(gelStain), static_cast<eng::Node*>(woundCut),
                       static_cast<eng::Node*>(woundDirt), static_cast<eng::Node*>(redDot),
                       static_cast<eng::Node*>(iodineStain)}) {
    if (n) n->setOpacity(0);
  }

  viewScale(this);

  buildTray(build, kTools, "Umbvek2%d.png", kRail, 10);

  medicineBottle = build.sprite("shoulder_injection_bottle_ani_1vek2.png", kBottleDown, 0.7f);
  iodineBack = build.sprite("iodin_backvek.png", kBottleDown);
  for (const char* plist : {"CreamVarakh_Particle.plist", "Machine_Spray.plist"}) {
    if (eng::ParticleSystem* p = build.particle(plist, {280, 132.5f})) p->setVisible(false);
  }
  if (eng::Sprite* flash = build.sprite("lasser_use_anivek.png", {280, -376.5f})) flash->setVisible(false);

  addUseTools(build, kUseTools, "Se%dvek.png");

  xrayGlow = build.sprite("x_ray_machine_2vek2.png", {365.07f, 345.6f});
  liquidRemover = build.sprite("liquied_remover_2vek2.png", {342.54f, 238.8f});
  if (liquidRemover) liquidRemover->setAnchorPoint({0.2f, 0.8f});
  for (eng::Node* n : {static_cast<eng::Node*>(xrayGlow), static_cast<eng::Node*>(liquidRemover)}) {
    if (n) n->setOpacity(0);
  }
  tray = build.sprite("trayvek.png", {659.24f, -460.4f});
  newSkin = build.sprite("new_skinvek2.png", {656.07f, -410.91f});
  named(newSkin, "newSkin");
  // The plate and the screws of a screw phase that nothing in the level reaches.
  build.sprite("platevek.png", {406.07f, -410.91f});
  for (Vec2 at : {Vec2{353.1f, -397.6f}, Vec2{447.52f, -405.79f}}) {
    if (eng::Sprite* s = build.sprite("screw_animation_1vek.png", {1200, 2000})) s->setPosition(dp(at));
  }
  medicineBottleTop = build.sprite("bottle_upvek.png", {779.66f, -371.6f}, 0.7f);
  iodineFront = build.sprite("iodin_frontvek.png", kBottleDown, 1.f, 3);

  // The intro: the patient's hand and belt over the body, the item and the
  // bottle, the infection pop-up, the nurse and the doctor.
  patientHand = build.sprite("handvek2.png", {512, 384});
  named(patientHand, "patientHand");
  patientBelt = build.sprite("beltvek2.png", {848.98f, 441.34f});
  introBottle = build.sprite("bottle_2vek2.png", {384, 55.2f});
  if (introBottle) {
    introBottle->setScale(designScale(), 0);
    introBottle->setAnchorPoint({0.5f, 0});
  }
  introItem = build.sprite("9vek2.png", {-372.9f, 207.6f});
  named(introItem, "introItem");
  popupShade = build.sprite("Transparent_Bgvideonew.png", {512, 384}, 0.f);
  for (int k = 0; k < 2; ++k) {
    infectionPopup[k] = build.sprite("popupvek2" + std::to_string(k + 1) + ".png", {1200, 2000}, 0.f);
  }
  for (eng::Sprite* picture : infectionPopup) {
    if (picture) picture->setPosition(dp(525.52f, 446.4f));
  }
  doctorAnim = build.adopt(eng::SkeletonAnimation::createWithJsonFile("doctor.json", "doctor.atlas", 1.f));
  nurseAnim = build.adopt(eng::SkeletonAnimation::createWithJsonFile("nurse.json", "nurse.atlas", 1.f));
  const std::pair<eng::SkeletonAnimation*, Vec2> walkers[] = {{doctorAnim, {1394, -50}}, {nurseAnim, {-380, -5}}};
  for (const auto& [walker, at] : walkers) {
    if (!walker) continue;
    walker->setPosition(dp(at));
    walker->setScale(designScale());
    walker->setAnimation(0, "animation", true);
    walker->setTimeScale(0.5f);
    addChild(walker, 0);
  }

  // The scene's own pop-up: built closed and never opened.
  scenePopup = build.adopt(eng::Layer::create());
  if (scenePopup) {
    scenePopup->setPosition(0, 0);
    scenePopup->setScale(0);
    addChild(scenePopup, 100);
    build.sprite("popupvek.png", {512, 384}, 1.f, 0, scenePopup);
    popupClose = build.sprite("close_buttonvek.png", {787.5f, 580.5f}, 1.f, 0, scenePopup);
    popupShop = build.sprite("shop_buttonvek.png", {512, 183}, 1.f, 0, scenePopup);
  }

  // Laid over the cut and never shown: the laser's second pass reveals it.
  woundCut2 = build.sprite("cutvek2.png", {309.18f, 302.4f});
  named(woundCut2, "woundCut2");
  if (woundCut2) {
    woundCut2->setVisible(false);
    woundCut2->setOpacity(0);
  }
  buildProbe(build, {516.87f, 96});
  buildMarks(build, {{533.63f, 379.2f}, {3506.59f, 58.8f}, {3707.61f, 132}, {3937.47f, 55.2f}, {3439.89f, 25.2f}},
             2.f);
  for (Vec2 at : {Vec2{3282, 218}, Vec2{3506.59f, 58.8f}}) {
    if (eng::Sprite* spare = build.sprite("CloseNormal.png", {1200, 2000})) {
      spare->setPosition(dp(at));
      spare->setVisible(false);
    }
  }
  buildProgressPanel(build, {209, -411.5f}, {200.5f, -411.5f}, {236, -412.5f});
}

void Liver_Surgery::startIntro() {
  touchState.set(kInHand);
  releaseTouchesAfter(1.0f);
  hint->Round1Indi1(dp(528.89f, 382.98f), 1.0f, 1.0f, -1, 1, 1);
  run(introItem, act::spawn({act::sound("woosh.mp3"), act::backOut(act::moveBy(1.f, dp(500, 0)))}));
  hint->OneWayMove(dp(kIntroHandFrom), dp(kIntroHandTo), 0, 1.0f, 1.0f, -1);
  after(this, 1.1f, [this] { touchState.set(IntroWait); });
  schedule(&ThumbChainScene::moneyReset, 0.1f);
}

// ---------------------------------------------------------------- small methods
void Liver_Surgery::Pen_Sound(float) { playSound("Pen.mp3"); }
void Liver_Surgery::Cutter_Sound(float) { playSound("maker_knife_cut.mp3"); }
void Liver_Surgery::Touchwood_Sound(float) { playSound("button_touch_Wood.mp3"); }
void Liver_Surgery::Blood_Sound(float) { playSound("ZJ_snd_liquidsuck.mp3"); }
void Liver_Surgery::Cream_Sound(float) { playSound("cream_squeezk.mp3"); }

void Liver_Surgery::Soy_Rotate(float) {
  run(useTool[12], act::seq({act::rotateBy(0.25f, 30), act::rotateBy(0.25f, -30), act::rotateBy(0.25f, 30),
                             act::rotateBy(0.25f, -30), act::rotateBy(0.25f, 30), act::rotateBy(0.25f, -30),
                             act::rotateBy(0.25f, 30), act::rotateBy(0.25f, -30)}));
}

// ---------------------------------------------------------------- the intro
void Liver_Surgery::pickIntroItem() {
  // Picked on its way back, it is held where it is.
  stopFlight(introItem);
  touchState.take(IntroInHand);
  hint->HideHand();
  playSound("button_touch.mp3");
  homePos = introItem->getPosition();
}

// The item lies on the patient: it bounces off with the bottle, the patient cries
// out, the nurse and the doctor come in with the infection pop-up, the hand and
// the belt make way for the liver and the first page of the tray arrives.
void Liver_Surgery::dropIntroItem(int) {
  touchState.take(IntroPlays);
  playSound("pop_up_open.mp3");
  hint->HideRound1(1);
  parkProbe();
  schedule(&Liver_Surgery::Blood_Sound, 0.5f, 3, 1.f);
  scheduleOnce(&Liver_Surgery::ToolBack_Sound, 4.f);
  releaseTouchesAfter(11.1f);
  placeMark(kDropMark, {775.21f, 214.8f}, 2.f);

  auto bounceOff = [] {
    return act::seq({act::delay(2.f), act::backIn(act::moveBy(1.f, dp(-300, -50))),
                     act::backIn(act::moveBy(1.f, dp(-500, 0)))});
  };
  run(introItem, act::seq({act::jumpTo(1.f, dp(444.39f, 237.6f), 100), bounceOff()}));
  after(this, 1.f, [] { playSound("Ouch.mp3"); });
  run(introBottle, act::seq({act::delay(1.f), act::scaleTo(2.f, 1.f), act::backIn(act::moveBy(1.f, dp(-300, -50))),
                             act::backIn(act::moveBy(1.f, dp(-500, 0)))}));
  after(this, 3.f, [this] { hint->Particle(dp(531.83f, 382.8f), 0.5f, 0.1f, "Gen_Par.plist"); });

  after(this, 5.f, [] { playSound("open_the_popup.mp3"); });
  for (eng::Node* picture : {static_cast<eng::Node*>(popupShade), static_cast<eng::Node*>(infectionPopup[0]),
                             static_cast<eng::Node*>(infectionPopup[1])}) {
    run(picture, act::seq({act::delay(5.f), act::backOut(act::scaleTo(1.f, 1.f)), act::delay(2.f),
                           act::backIn(act::scaleTo(1.f, 0.f))}));
  }
  const std::pair<eng::Node*, float> walks[] = {{nurseAnim, 500}, {doctorAnim, -500}};
  for (const auto& [walker, dx] : walks) {
    run(walker, act::seq({act::delay(5.f), act::backOut(act::moveBy(1.f, dp(dx, 0))), act::delay(2.f),
                          act::backIn(act::moveBy(1.f, dp(-dx, 0)))}));
  }
  after(this, 6.f, [] { playSound("Liver_Infection.mp3"); });
  after(this, 7.f, [this] {
    patientHand->setVisible(false);
    patientBelt->setVisible(false);
    liverBody->setVisible(true);
  });
  after(this, 8.f, [] { playSound("close_popup.mp3"); });
  slidePage(9.f, 1, 3, true);
  lightThumbAt(11.f, 1);
  after(this, 11.f, [this] { hint->Arrow2Indi(dp(938.61f, 449), 0.1f, 1.0f, -1, 1); });
}

void Liver_Surgery::returnIntroItem() {
  touchState.take(IntroWait);
  playSound("general_tools_back_to_place.mp3");
  run(introItem, act::backInOut(act::moveTo(0.5f, homePos)));
  hint->OneWayMove(dp(kIntroHandFrom), dp(kIntroHandTo), 0, 0.5f, 1.0f, -1);
}

// ---------------------------------------------------------------- touch start
void Liver_Surgery::touchStart(Vec2 p) {
  const int state = touchState.value();
  switch (state) {
    case IntroWait:
      if (boxContains(introItem, p)) pickIntroItem();
      return;
    case kFree:
      touchTray(p);
      return;
    case WaitTap:
      if (thumbIs(toolThumb[1], ThumbStage2) && boxContains(useTool[1], p)) {
        tapSyringe();
      } else if (thumbIs(toolThumb[2], ThumbStage2) && boxContains(useTool[2], p)) {
        tapIodineSwab();
      }
      return;
    case WaitNewSkin:
      if (boxContains(newSkin, p)) pickNewSkin();
      return;
    case WaitLaserAgain:
      if (boxContains(toolThumb[10], p)) pickLaserAgain();
      return;
    default:
      break;
  }
  for (const ClampTap& tap : kClampTaps) {
    if (state != tap.state) continue;
    // The first opening tap also takes the clamps' thumb to its next stage.
    if (tap.state == OpenTap1 && !thumbIs(toolThumb[5], ThumbStage2)) return;
    if (boxContains(clamp[1], p)) tapClamp(tap);
    return;
  }
}

void Liver_Surgery::touchTray(Vec2 p) {
  if (!scenePopup) return;
  // Only reachable once the pop-up is open, which nothing in the level does.
  if (scenePopup->getScale() == 1.f) {
    touchScenePopup(scenePopup, popupClose, popupShop, p);
    return;
  }
  if (scenePopup->getScale() != 0.f) return;
  const int n = readyThumbAt(p);
  if (n) buyOrPick(n);
}

void Liver_Surgery::pickExtras(int n) {
  switch (n) {
    case 1:
      bringUp({medicineBottle, medicineBottleTop}, kBottleUp, {777.01f, 289.2f});
      break;
    case 2:
      bringUp({iodineFront, iodineBack}, kBottleUp, {783, 293});
      break;
    case 5:
    case 7:
      playSound("oh_no_Short.mp3");
      break;
    case 10:
      laserSound.start("RW_9_laser_sound.mp3", true);
      break;
    case 11:
      soapSound.start("rubbing_soap.mp3", true);
      showPanelAt({209, 88.5f});
      break;
    default:
      break;
  }
}

void Liver_Surgery::tapSyringe() {
  tapForSecondPhase(1, SecondPhase);
  retakeFilled(1, {medicineBottle, medicineBottleTop});
}

void Liver_Surgery::tapIodineSwab() {
  tapForSecondPhase(2, SecondPhase);
  retakeForRub(2, {iodineBack, iodineFront}, {209, 88.5f}, {200.5f, 88.5f}, {236, 87.5f}, iodineSound);
  homePos = useTool[2]->getPosition();
}

void Liver_Surgery::tapClamp(const ClampTap& tap) {
  if (tap.state == OpenTap1) {
    toolThumb[5]->setOpacity(ThumbStage3);
    scalpelCut->setVisible(false);
  }
  touchState.take(tap.runs);
  hint->HideArrow2(1);
  playSound("button_touch.mp3");
  playSound("OpeningTap.mp3");
  run(clamp[3], act::moveTo(1.f, dp(tap.clamp3)));
  run(clamp[4], act::moveTo(1.f, dp(tap.clamp4)));
  run(woundOpening, eng::ScaleTo::create(1.f, designScale(), tap.openingY * designScale()));
  if (tap.done) {
    (this->*tap.done)();
    return;
  }
  const Vec2 arrow = dp(tap.arrow);
  after(this, 1.f, [this, arrow] { hint->Arrow2Indi(arrow, 0.1f, 1.0f, -1, 1); });
  const int next = tap.next;
  after(this, 1.1f, [this, next] { touchState.set(next); });
}

// The wound stands open: the x-ray machine is next.
void Liver_Surgery::woundOpened() {
  after(this, 1.f, [this] { hint->Particle(dp(361.46f, 352.8f), 1.0f, 0.1f, "newParticles_4.plist"); });
  lightThumbAt(2.f, 6);
  hint->OneWayMove(dp(1018.59f, 85.2f), dp(458.82f, 360), 0, 2.0f, 1.0f, -1);
  releaseTouchesAfter(2.1f);
  placeMark(kDropMark, {356.96f, 342}, 2.f);
}

// The wound is closed: the clamps leave and the needle is next.
void Liver_Surgery::woundClosed() {
  after(this, 1.f, [this] {
    scalpelCut->setVisible(true);
    for (int k = 1; k <= 4; ++k) run(clamp[k], act::moveBy(1.f, dp(-1000, 0)));
  });
  scheduleOnce(&Liver_Surgery::ToolBack_Sound, 1.f);
  after(this, 2.f, [this] { hint->Particle(dp(356.06f, 349.2f), 1.0f, 0.1f, "newParticles_4.plist"); });
  lightThumbAt(2.f, 12);
  hint->OneWayMove(dp(1020.39f, 81.6f), dp(190.2f, 338.4f), 0, 2.0f, 1.0f, -1);
  releaseTouchesAfter(2.1f);
  placeMark(kDropMark, {152.34f, 333.6f}, 2.f);
}

void Liver_Surgery::pickNewSkin() {
  // Picked on its way back to the tray, it is held where it is.
  stopFlight(newSkin);
  touchState.take(NewSkinInHand);
  hint->HideHand();
  playSound("button_touch.mp3");
  homePos = newSkin->getPosition();
}

void Liver_Surgery::pickLaserAgain() {
  touchState.take(LaserAgainInHand);
  hint->HideHand();
  playSound("button_touch.mp3");
  takeFromThumb(10);
  laserSound2.start("RW_9_laser_sound.mp3", true);
  homePos = toolThumb[10]->getPosition();
}

// ---------------------------------------------------------------- touch move
void Liver_Surgery::touchMove(Vec2 p) {
  for (const DragStep& step : kDragSteps) {
    if (touchState.value() != step.state) continue;
    if (step.thumb && !thumbIs(toolThumb[step.thumb], step.code)) continue;
    if (step.target == Target::RubSpots) {
      auto still = [&] { return touchState.value() == step.state && thumbIs(toolThumb[step.thumb], step.code); };
      rubOverMarks(useTool[step.tool], p, step.probeOffset, step.probeScale, 1, 3, still,
                   [&](int mark) { (this->*step.hit)(mark); });
      return;
    }
    for (int pass = 0; pass < step.passes && touchState.value() == step.state; ++pass) {
      int mark = 0;
      if (stepMeets(step, p, mark)) (this->*step.hit)(mark);
    }
    // Only one frame holds at a time: one thumb is in hand, one piece is held.
    return;
  }
}

bool Liver_Surgery::toolInHand() const { return dragStepApplies(kDragSteps); }

bool Liver_Surgery::stepMeets(const DragStep& step, Vec2 p, int& mark) {
  if (step.held == Held::NewSkin) {
    newSkin->setPosition(p);
    return boxesMeet(newSkin, woundCut);
  }
  eng::Node* held = step.held == Held::IntroItem ? static_cast<eng::Node*>(introItem) : useTool[step.tool];
  switch (step.target) {
    case Target::RubSpots: return false;  // counted on every spot by touchMove
    case Target::DropMark:
      mark = kDropMark;
      return probeMeets(held, p, step.probeOffset, step.probeScale, targetMark[kDropMark]);
    case Target::WoundCut: return probeMeets(held, p, step.probeOffset, step.probeScale, woundCut);
    case Target::WoundDirt: return probeMeets(held, p, step.probeOffset, step.probeScale, woundDirt);
    case Target::WoundCut2: return probeMeets(held, p, step.probeOffset, step.probeScale, woundCut2);
  }
  return false;
}

void Liver_Surgery::hitSyringeFill(int) {
  hitStart(Hit, 1, ThumbStage2);
  hint->HideArrow2(1);
  run(useTool[1], act::jumpTo(1.f, dp(780.5f, 380.5f), 250));
  placeMark(kDropMark, {348.85f, 385.2f});
  hint->OneWayMove(dp(865.52f, 349.2f), dp(407.61f, 391.2f), 0, 2.4f, 1.0f, -1);
  hint->Round1Indi1(dp(348.85f, 385.2f), 2.4f, 1.0f, -1, 1, 1);
  after(this, 1.f, [] { playSound("injection_levels 2.mp3"); });
  after(this, 1.2f, [this] {
    useTool[1]->setTexture("injection_ani_2vek2.png");
    medicineBottle->setTexture("shoulder_injection_bottle_ani_2vek2.png");
  });
  after(this, 1.4f, [this] {
    useTool[1]->setTexture("injection_ani_1vek2.png");
    medicineBottle->setTexture("shoulder_injection_bottle_ani_3vek2.png");
  });
  after(this, 2.5f, [this] { touchState.set(WaitTap); });
}

void Liver_Surgery::hitSyringeInject(int) {
  hitStart(SecondRuns, 1, ThumbStage4);
  hint->HideRound1(1);
  run(useTool[1], act::spawn({act::rotateTo(0.5f, 45), act::jumpTo(1.f, dp(479.55f, 517.2f), 100)}));
  placeMark(kDropMark, {782, 218}, 1.f);
  tipProbe->setScale(3 * designScale(), 6 * designScale());
  run(redDot, act::seq({act::delay(1.f), act::fadeIn(1.f)}));
  after(this, 1.f, [] { playSound("injection_levels 2.mp3"); });
  after(this, 1.2f, [this] { useTool[1]->setTexture("injection_ani_2vek2.png"); });
  after(this, 1.4f, [this] { useTool[1]->setTexture("Se1vek.png"); });
  run(useTool[1], act::seq({act::delay(2.4f), homeFlight(toolThumb[1]->getPosition())}));
  after(this, 2.4f, [this] { hint->Particle(dp(353.35f, 380.4f), 0.5f, 0.1f, "Gen_Par.plist"); });
  after(this, 3.4f, [this] {
    restoreThumb(1);
    lightThumb(2);
  });
  releaseTouchesAfter(3.5f);
}

void Liver_Surgery::hitIodineDip(int) {
  hitStart(Hit, 2, ThumbStage2);
  hint->HideArrow2(1);
  run(useTool[2], act::jumpTo(1.f, dp(776.5f, 282.5f), 250));
  for (int k = 0; k < 3; ++k) placeMark(1 + k, kRubSpot[k], 1.f);
  hint->OneWayMove(dp(823.89f, 309.6f), dp(377.69f, 380.4f), 0, 3.0f, 1.0f, -1);
  wetToolTail(2, {780, 132.5f}, {310.99f, 496.8f}, WaitTap);
}

// The RubStep: every move with the swab's tip on a spot counts once.
void Liver_Surgery::rubIodine(int) {
  if (!rubContact(iodineStain, 2, iodineSound)) return;
  endStainRub(2, iodineStain, redDot, SecondRuns, iodineSound);
  run(panel.progressRing, act::seq({act::delay(1.f), act::progressTo(0.01f, 0)}));
  after(this, 1.f, [this] {
    panel.progressRing->setPercentage(0);
    restoreThumb(2);
    hint->Particle(dp(292.06f, 340.8f), 1.0f, 0.1f, "newParticles_4.plist");
    lightThumb(3);
    markerLine->setVisible(true);
  });
  hint->OneWayMove(dp(1017.69f, 75.6f), dp(230.76f, 351.6f), 0, 1.0f, 1.0f, -1);
  hint->Round1Indi1(dp(132.51f, 345.6f), 1.0f, 1.0f, -1, 1, 1);
  placeMark(kDropMark, {132.51f, 345.6f}, 2.f);
  releaseTouchesAfter(1.1f);
}

void Liver_Surgery::hitMarker(int) {
  hitStart(Hit, 3, ThumbStage2);
  hint->HideRound1(1);
  run(useTool[3], act::seq({act::jumpTo(1.f, dp(231.66f, 448.8f), 100), act::moveTo(2.f, dp(687.77f, 450)),
                            homeFlight(toolThumb[3]->getPosition())}));
  schedule(&Liver_Surgery::Pen_Sound, 0.5f, 3, 1.f);
  hint->OneWayMove(dp(1013.18f, 414), dp(230.76f, 351.6f), 0, 6.5f, 1.0f, -1);
  hint->Round1Indi1(dp(132.51f, 345.6f), 6.5f, 1.0f, -1, 1, 1);
  placeMark(kDropMark, {122.59f, 343.2f}, 2.f);
  run(markerTrace, act::seq({act::delay(1.f), act::progressTo(2.f, 100)}));
  run(markerLine, act::seq({act::delay(1.f), act::progressTo(2.f, 0)}));
  after(this, 3.5f, [this] { hint->Particle(markerLine->getPosition(), 0.5f, 0.1f, "Gen_Par.plist"); });
  after(this, 4.f, [this] { restoreThumb(3); });
  // Page 2 comes for the scalpel, the clamps and the x-ray machine.
  slidePage(4.f, 1, 3, false);
  slidePage(4.f, 4, 6, true);
  lightThumbAt(6.f, 4);
  releaseTouchesAfter(6.6f);
}

void Liver_Surgery::hitScalpel(int) {
  hitStart(Hit, 4, ThumbStage2);
  hint->HideRound1(1);
  run(useTool[4], act::seq({act::jumpTo(1.f, dp(251.49f, 456), 100), act::moveTo(2.f, dp(705.8f, 454.8f)),
                            homeFlight(toolThumb[4]->getPosition())}));
  schedule(&Liver_Surgery::Cutter_Sound, 0.5f, 3, 1.f);
  hint->OneWayMove(dp(1022.2f, 248.4f), dp(483.15f, 351.6f), 0, 4.0f, 1.0f, -1);
  placeMark(kDropMark, {339.83f, 345.6f}, 8.f);
  after(this, 1.f, [] { playSound("zombie_pain02.mp3"); });
  run(scalpelCut, act::seq({act::delay(1.f), act::progressTo(2.f, 100)}));
  run(markerTrace, act::seq({act::delay(3.f), act::hide()}));
  after(this, 3.5f, [this] { hint->Particle(markerLine->getPosition(), 0.5f, 0.1f, "Gen_Par.plist"); });
  after(this, 4.f, [this] {
    restoreThumb(4);
    lightThumb(5);
  });
  releaseTouchesAfter(4.1f);
}

void Liver_Surgery::hitClamps(int) {
  hitStart(Hit, 5, ThumbStage2);
  run(useTool[5], act::seq({act::jumpTo(1.f, dp(545.35f, 349.2f), 100), act::hide()}));
  after(this, 1.f, [this] {
    for (int k = 1; k <= 4; ++k) clamp[k]->setVisible(true);
    Touchwood_Sound(0);
    restoreThumb(5);
    hint->Particle(dp(367.77f, 352.8f), 1.0f, 0.1f, "newParticles_4.plist");
    hint->Arrow2Indi(dp(409.66f, 446.4f), 0.1f, 1.0f, -1, 1);
  });
  // The three taps on clamp 1 follow; their end lights the x-ray machine.
  after(this, 1.1f, [this] { touchState.set(OpenTap1); });
}

void Liver_Surgery::hitXray(int) {
  hitStart(Hit, 6, ThumbStage2);
  run(useTool[6], act::seq({act::spawn({act::jumpTo(1.f, dp(365.07f, 345.6f), 100), act::scaleTo(1.f, 1.f)}),
                            act::delay(2.f), act::backIn(act::moveBy(1.f, dp(-1000, 0)))}));
  hint->OneWayMove(dp(1018.59f, 406.8f), dp(331.72f, 386.4f), 0, 7.0f, 1.0f, -1);
  placeMark(kDropMark, {265.92f, 394.8f}, 2.f);
  after(this, 1.f, [this] {
    playSound("mechanical.mp3");
    restoreThumb(6);
  });
  run(xrayGlow, act::seq({act::delay(1.f), act::fadeIn(1.f), act::delay(1.f),
                          act::backIn(act::moveBy(1.f, dp(-1000, 0)))}));
  after(this, 2.f, [this] { hint->Particle(dp(369.58f, 354), 1.0f, 0.1f, "Gen_Par.plist"); });
  scheduleOnce(&Liver_Surgery::ToolBack_Sound, 3.f);
  // Page 3 comes for the second cutter, the suction and the gel.
  slidePage(4.f, 4, 6, false);
  slidePage(4.f, 7, 9, true);
  lightThumbAt(7.f, 7);
  releaseTouchesAfter(7.1f);
}

void Liver_Surgery::hitSecondCutter(int) {
  hitStart(Hit, 7, ThumbStage2);
  hint->HideRound1(1);
  run(useTool[7], act::seq({act::jumpTo(1.f, dp(344.34f, 488.4f), 100), act::moveTo(2.f, dp(429.07f, 538.8f)),
                            homeFlight(toolThumb[7]->getPosition())}));
  schedule(&Liver_Surgery::Cutter_Sound, 0.5f, 3, 1.f);
  hint->OneWayMove(dp(1017.69f, 234), dp(332.62f, 408), 0, 4.0f, 1.0f, -1);
  placeMark(kDropMark, {267.72f, 400.8f}, 2.f);
  after(this, 1.f, [] { playSound("Ouch.mp3"); });
  run(cutLine2, act::seq({act::delay(1.f), act::progressTo(2.f, 100)}));
  after(this, 3.5f, [this] { hint->Particle(dp(267.72f, 403.2f), 0.5f, 0.1f, "Gen_Par.plist"); });
  after(this, 4.f, [this] {
    restoreThumb(7);
    lightThumb(8);
  });
  releaseTouchesAfter(4.1f);
}

void Liver_Surgery::hitSuction(int) {
  hitStart(Hit, 8, ThumbStage2);
  schedule(&Liver_Surgery::Blood_Sound, 0.5f, 1, 1.f);
  // The suction and the liquid leave by the thumb's position taken as a vector,
  // towards the upper right.
  const Vec2 away = toolThumb[8]->getPosition();
  run(useTool[8], act::seq({act::jumpTo(1.f, dp(342.54f, 238.8f), 100), act::delay(2.f),
                            act::backIn(act::moveBy(1.f, away)), act::hide()}));
  hint->OneWayMove(dp(1017.69f, 85.2f), dp(338.03f, 400.8f), 0, 3.0f, 1.0f, -1);
  placeMark(kDropMark, {265.92f, 400.8f}, 2.f);
  run(liquidRemover, act::seq({act::delay(1.f), act::fadeIn(1.f), act::delay(1.f),
                               act::backIn(act::moveBy(1.f, away)), act::hide()}));
  after(this, 2.f, [this] { hint->Particle(dp(269.52f, 404.4f), 0.25f, 0.1f, "Gen_Par.plist"); });
  after(this, 3.f, [this] {
    restoreThumb(8);
    lightThumb(9);
  });
  releaseTouchesAfter(3.1f);
}

void Liver_Surgery::hitGel(int) {
  hitStart(Hit, 9, ThumbStage2);
  hint->HideRound1(1);
  schedule(&Liver_Surgery::Cream_Sound, 0.5f, 1, 1.f);
  run(useTool[9], act::seq({act::jumpTo(1.f, dp(448.9f, 488.4f), 100), act::moveTo(1.f, dp(516.51f, 505.2f)),
                            homeFlight(toolThumb[9]->getPosition())}));
  hint->OneWayMove(dp(1016.79f, 406.8f), dp(388.51f, 285.6f), 0, 6.0f, 1.0f, -1);
  run(gelStain, act::seq({act::delay(1.f), act::fadeIn(1.f), act::delay(2.f), act::fadeOut(1.f)}));
  after(this, 2.5f, [this] { hint->Particle(dp(266.82f, 400.8f), 0.5f, 0.1f, "newParticles_4.plist"); });
  after(this, 3.f, [this] { restoreThumb(9); });
  // Page 4 comes for the laser, the soap and the needle.
  slidePage(3.f, 7, 9, false);
  slidePage(3.f, 10, 12, true);
  run(cutLine2, act::seq({act::delay(4.f), act::fadeOut(1.f)}));
  after(this, 6.f, [this] { hint->Arrow2Indi(dp(kWoundArrow), 0.1f, 1.0f, -1, 1); });
  // Touches come free before the laser is lit: nothing can be taken until 7 s.
  releaseTouchesAfter(6.1f);
  lightThumbAt(7.f, 10);
}

bool Liver_Surgery::laserContact(eng::Node* revealed, eng::Node* alsoRevealed, LoopedSound& loop) {
  if (revealed->getOpacity() < 245) {
    revealed->setOpacity(revealed->getOpacity() + 2);
    if (alsoRevealed) alsoRevealed->setOpacity(alsoRevealed->getOpacity() + 2);
    loop.resume();
  }
  const int now = revealed->getOpacity();
  return now >= 245 && now < 251;
}

// The laser's first pass burns the cut open and shows the dirt in it.
void Liver_Surgery::laserFirstPass(int) {
  if (!laserContact(woundCut, woundDirt, laserSound)) return;
  parkProbe();
  woundDirt->setOpacity(255);
  woundCut->setOpacity(255);
  hint->HideArrow2(1);
  touchState.take(SecondRuns);
  laserSound.stop();
  // The laser is done until its second pass, which takes it from its thumb
  // whatever the thumb's code: its thumb must not read as in hand any more.
  toolThumb[10]->setOpacity(ThumbRest);
  run(useTool[10], homeFlight(toolThumb[10]->getPosition()));
  hint->OneWayMove(dp(1019.49f, 232.8f), dp(384.9f, 271.2f), 0, 1.0f, 1.0f, -1);
  releaseTouchesAfter(1.1f);
  after(this, 1.f, [this] {
    restoreThumb(10);
    hint->Particle(woundCut->getPosition(), 0.5f, 0.1f, "newParticles_4.plist");
    lightThumb(11);
    hint->Arrow2Indi(dp(kWoundArrow), 0.1f, 1.0f, -1, 1);
  });
}

// The soap rubs the dirt away; then the tray brings up the new skin.
void Liver_Surgery::rubSoap(int) {
  if (!rubContact(woundDirt, -2, soapSound)) return;
  finishRub();
  woundDirt->setOpacity(0);
  woundDirt->setPosition(-2000, -2000);
  hint->HideArrow2(1);
  touchState.take(SkinComes);
  soapSound.stop();
  parkProbe();
  toolThumb[11]->setOpacity(ThumbRest);
  run(useTool[11], homeFlight(toolThumb[11]->getPosition()));
  hint->OneWayMove(dp(kSkinHandFrom), dp(kSkinHandTo), 0, 2.0f, 1.0f, -1);
  after(this, 1.f, [this] {
    restoreThumb(11);
    hint->Particle(dp(314.59f, 296.4f), 0.5f, 0.1f, "newParticles_4.plist");
    for (eng::Node* n : {static_cast<eng::Node*>(tray), static_cast<eng::Node*>(newSkin)}) {
      run(n, act::spawn({act::sound("woosh.mp3"), act::backOut(act::moveBy(1.f, dp(0, 500)))}));
    }
  });
  after(this, 2.1f, [this] { touchState.set(WaitNewSkin); });
}

void Liver_Surgery::hitNewSkin(int) {
  hitStart(NewSkinLaid, 0, 0);
  run(newSkin, act::seq({act::jumpTo(1.f, woundCut->getPosition(), 100), act::hide()}));
  hint->OneWayMove(dp(kLaserHandFrom), dp(kLaserHandTo), 0, 3.0f, 1.0f, -1);
  after(this, 1.f, [this] {
    playSound("button_touch_Wood.mp3");
    woundCut->setVisible(false);
    hint->Particle(dp(314.59f, 294), 0.5f, 0.1f, "Gen_Par.plist");
    run(tray, act::moveBy(1.f, dp(0, -500)));
    ToolBack_Sound(0);
  });
  // The laser's thumb glows for its second pass; it stays out of the tray's
  // picks, so that the laser is never taken again once that pass is done.
  after(this, 3.f, [this] {
    glowOn(10);
    hint->Arrow2Indi(dp(kWoundArrow), 0.1f, 1.0f, -1, 1);
  });
  after(this, 3.1f, [this] { touchState.set(WaitLaserAgain); });
}

// The second pass goes over the new skin; the clamps close the wound after it.
void Liver_Surgery::laserSecondPass(int) {
  if (!laserContact(woundCut2, nullptr, laserSound2)) return;
  parkProbe();
  woundCut2->setOpacity(255);
  hint->HideArrow2(1);
  touchState.take(LaserAgainDone);
  laserSound2.stop();
  run(useTool[10], homeFlight(toolThumb[10]->getPosition()));
  after(this, 1.f, [this] {
    restoreThumb(10);
    hint->Particle(woundCut->getPosition(), 0.5f, 0.1f, "newParticles_4.plist");
  });
  after(this, 2.f, [this] { hint->Arrow2Indi(dp(422.76f, 603.6f), 0.1f, 1.0f, -1, 1); });
  after(this, 2.1f, [this] { touchState.set(CloseTap1); });
}

// The needle ends the operation; touches stay locked for the rest of the visit.
void Liver_Surgery::hitNeedle(int) {
  levelWon();
  hitStart(Hit, 12, ThumbStage2);
  run(useTool[12], act::seq({act::jumpTo(1.f, dp(59.49f, 350.4f), 100), act::moveTo(2.f, dp(501.18f, 352.8f)),
                             homeFlight(toolThumb[12]->getPosition())}));
  schedule(&Liver_Surgery::Touchwood_Sound, 0.25f, 7, 1.f);
  after(this, 1.f, [] { playSound("zombie_pain02.mp3"); });
  scheduleOnce(&Liver_Surgery::Soy_Rotate, 1.f);
  run(stitchLine, act::seq({act::delay(1.f), act::progressTo(2.f, 100)}));
  run(scalpelCut, act::seq({act::delay(3.f), act::hide()}));
  after(this, 3.5f, [this] { hint->Particle(dp(355.15f, 345.6f), 1.0f, 0.1f, "newParticles_4.plist"); });
  after(this, 4.f, [this] { levelEnd(); });
  slidePage(4.f, 10, 12, false);
}

void Liver_Surgery::levelEnd() {
  restoreThumb(12);
  hint->Full_Screen_Particle(dp(512, 768), 1.0f, 0.01f, "paperparticle.plist");
  showNextAndPay();
}

// ---------------------------------------------------------------- touch end
void Liver_Surgery::touchEnd(Vec2) {
  const int state = touchState.value();
  if (state == IntroInHand) {
    returnIntroItem();
  } else if (state == kInHand && toolNo >= 1 && thumbIs(toolThumb[toolNo], ThumbInHand)) {
    releaseTool();
  } else if (state == SecondPhase && thumbIs(toolThumb[1], ThumbStage3)) {
    giveUpSyringe();
  } else if (state == SecondPhase && thumbIs(toolThumb[2], ThumbStage3)) {
    interruptIodineRub();
  } else if (state == NewSkinInHand) {
    returnNewSkin();
  } else if (state == LaserAgainInHand) {
    returnLaserAgain();
  }
}

// The ToolReturn, with what each tool takes back with it.
void Liver_Surgery::releaseTool() {
  touchState.take(kInHand);
  switch (toolNo) {
    case 1: bringDown({medicineBottleTop, medicineBottle}, kBottleDown, {943.61f, 449}); break;
    case 2: bringDown({iodineFront, iodineBack}, kBottleDown, {937.46f, 331.2f}); break;
    case 10: laserSound.stop(); break;
    case 11: soapSound.stop(); break;
    default: break;
  }
  returnTool(toolNo);
}

// The syringe goes back onto its thumb and waits for its tap again.
void Liver_Surgery::giveUpSyringe() {
  putBackForTap(1, WaitTap);
  placeMark(kDropMark, {348.85f, 385.2f}, 1.f);
  tipProbe->setScale(3 * designScale(), 6 * designScale());
}

// The swab goes back onto its thumb; the rub goes on later from where it stood.
void Liver_Surgery::interruptIodineRub() {
  putBackForTap(2, WaitTap);
  iodineSound.stop();
  tipProbe->setScale(3 * designScale(), 6 * designScale());
  // The first spot stays the rub's: the rub is to go on at all three.
  placeMark(1, kRubSpot[0], 1.f);
}

void Liver_Surgery::returnNewSkin() {
  touchState.take(WaitNewSkin);
  playSound("general_tools_back_to_place.mp3");
  run(newSkin, act::backInOut(act::moveTo(0.5f, homePos)));
  hint->OneWayMove(dp(kSkinHandFrom), dp(kSkinHandTo), 0, 0.5f, 1.0f, -1);
}

void Liver_Surgery::returnLaserAgain() {
  touchState.take(WaitLaserAgain);
  playSound("general_tools_back_to_place.mp3");
  laserSound2.stop();
  hint->OneWayMove(dp(kLaserHandFrom), dp(kLaserHandTo), 0, 0.5f, 1.0f, -1);
  flyBack(useTool[10], homePos, 0.5f, "tool_back_to_place.mp3", true);
  after(this, 0.5f, [this] {
    glowOn(10);
    restoreThumb(10);
  });
}
