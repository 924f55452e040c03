/*
 * Runs an operation as a chain of timed steps driven by two tables. A touch is matched against
 * kTaps and a drag against kDragSteps, by the scene's touchState and by a stage code kept in the
 * opacity of a tool's thumb. The matching row calls a member that starts the animations and
 * sounds, places the next target mark and books timers that move touchState on, so its delays must
 * agree with the lengths of its animations. Letting go in touchEnd sends an unused tool or piece
 * back. Tools, pieces, marks and screws are counted from 1, and 0 stands for none.
 */
#include "surgeries/Brain_Surgery.h"

#include "app/design.h"
#include "app/globals.h"
#include "bridges/viewScale.h"
#include "eng/audio.h"
#include "eng/director.h"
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

// The priced tools are the syringe (750), the laser and the screwdriver (200).
constexpr TrayTool kTools[] = {
    {750, 0},  // 1 syringe
    {0, 0},    // 2 iodine swab
    {0, 0},    // 3 marker pen
    {0, 0},    // 4 scalpel
    {0, 0},    // 5 skin lifter
    {0, 0},    // 6 bone saw
    {0, 0},    // 7 spray machine
    {200, 0},  // 8 laser
    {200, 0},  // 9 screwdriver
    {0, 2},    // 10 needle
    {0, 2},    // 11 plaster
};

// The left rail: thumbs wait at x -411 and a page comes in by 500 to x 89.
constexpr ThumbRail kRail{-411.f, 500.f, false};

// Where each UseTool lies until its thumb is picked.
const UseToolSpot kUseTools[] = {
    {{89, 404}, -45},                        // 1
    {{79, 219}, -135},                       // 2
    {{89, 84}, -135},                        // 3
    {{89, 404}, 45},                         // 4
    {{89, 244}, 0, 1, {0.25f, 0.7f}},        // 5
    {{89, 84}},                              // 6
    {{89, 404}, 0, 1, {0.4f, 0.95f}},        // 7
    {{89, 244}, 0, 1, {0.4f, 0.95f}},        // 8
    {{89, 84}, 0, 1, {0.5f, 0.5f}, 2},       // 9
    {{89, 404}, -45, 1, {0.5f, 0.5f}, 2},    // 10
    {{89, 244}, 0, 1, {0.5f, 0.5f}, 2},      // 11
};

// The two heights differ by 500, since -376.5 + 500 = 123.5. That is the same lift the thumbs, the
// tray, the plate, the screws and the stitch patch use to come into view.
constexpr Vec2 kBottleDown{280, -376.5};
constexpr Vec2 kBottleUp{280, 123.5};
// The spot every step particle and the marker line centre on.
constexpr Vec2 kHeadCentre{591.5, 420.5};

// The first mark of the iodine rub.
constexpr Vec2 kRubSpot1{450, 496.5};
// The iodine bowl's mark: the swab's dip, and where the first mark waits once a
// swab let go during the rub has gone back (the rub finishes on the other two).
constexpr Vec2 kBowlMark{282, 218};

}  // namespace

// ---------------------------------------------------------------- tables
enum class Piece { UseTool, BonePiece, Plate, Screw, StitchSkin };

// A tap or touch branch of touch start: its test, the thumb code and touchState it
// stores, the hint it clears and the sound it plays, then the rest of the branch.
struct Brain_Surgery::TapBranch {
  // touchState must equal this for the row to be tried. Many rows share WaitTap, so it is the
  // thumb's code that tells them apart.
  int state = 0;
  int thumb = 0;  // 0: no thumb is tested or changed
  // The stage the thumb must show, compared through thumbIs with the value stored as the thumb's
  // opacity. It is not read when thumb is 0.
  int code = 0;
  Piece piece = Piece::UseTool;
  // Written into the thumb's opacity when the row is taken. Rows without a thumb leave it at 0,
  // and touchStart then writes nothing.
  int newCode = 0;
  int newState = 0;
  bool clearsArrow = false;  // HideArrow2(1); otherwise the hint hand
  const char* sound = nullptr;
  // Called last, after the thumb code, touchState, hint and sound have been dealt with, so it sees
  // the new state and may book timers that change it again.
  void (Brain_Surgery::*rest)() = nullptr;
};

// In the order touch start tests them.
namespace {
using B = Brain_Surgery;
constexpr bool kArrow = true;  // the branch hides arrow 1
constexpr bool kHand = false;  // the branch hides the hint hand
constexpr const char* kTouch = "button_touch.mp3";
}  // namespace

// A tool with two strokes has two rows. The marker goes from WaitTap with ThumbStage2 to
// SecondPhase with ThumbStage3; when the first stroke's timer sets WaitSecondTap, the second row
// matches and gives SecondTapRuns with ThumbStage4. A new row must ask for exactly the state and
// code that the step before it leaves behind, or the operation stops there.
const Brain_Surgery::TapBranch Brain_Surgery::kTaps[] = {
    {.state = WaitTap, .thumb = 1, .code = ThumbStage2, .piece = Piece::UseTool, .newCode = ThumbStage3,
     .newState = SecondPhase, .clearsArrow = kHand, .sound = kTouch, .rest = &B::tapSyringe},
    {.state = WaitTap, .thumb = 2, .code = ThumbStage2, .piece = Piece::UseTool, .newCode = ThumbStage3,
     .newState = SecondPhase, .clearsArrow = kHand, .sound = kTouch, .rest = &B::tapIodineSwab},
    {.state = WaitTap, .thumb = 3, .code = ThumbStage2, .piece = Piece::UseTool, .newCode = ThumbStage3,
     .newState = SecondPhase, .clearsArrow = kArrow, .sound = kTouch, .rest = &B::tapMarkerFirst},
    {.state = WaitSecondTap, .thumb = 3, .code = ThumbStage3, .piece = Piece::UseTool, .newCode = ThumbStage4,
     .newState = SecondTapRuns, .clearsArrow = kArrow, .sound = kTouch, .rest = &B::tapMarkerSecond},
    {.state = WaitTap, .thumb = 4, .code = ThumbStage2, .piece = Piece::UseTool, .newCode = ThumbStage3,
     .newState = SecondPhase, .clearsArrow = kArrow, .sound = kTouch, .rest = &B::tapScalpelFirst},
    {.state = WaitSecondTap, .thumb = 4, .code = ThumbStage3, .piece = Piece::UseTool, .newCode = ThumbStage4,
     .newState = SecondTapRuns, .clearsArrow = kArrow, .sound = kTouch, .rest = &B::tapScalpelSecond},
    {.state = WaitTap, .thumb = 5, .code = ThumbStage2, .piece = Piece::UseTool, .newCode = ThumbStage3,
     .newState = SecondPhase, .clearsArrow = kHand, .sound = kTouch, .rest = &B::tapSkinLifter},
    {.state = WaitTap, .thumb = 6, .code = ThumbStage2, .piece = Piece::UseTool, .newCode = ThumbStage3,
     .newState = SecondPhase, .clearsArrow = kArrow, .sound = kTouch, .rest = &B::tapBoneSawFirst},
    {.state = WaitSecondTap, .thumb = 6, .code = ThumbStage3, .piece = Piece::UseTool, .newCode = ThumbStage4,
     .newState = SecondTapRuns, .clearsArrow = kArrow, .sound = kTouch, .rest = &B::tapBoneSawSecond},
    {.state = WaitBonePiece, .thumb = 6, .code = ThumbStage4, .piece = Piece::BonePiece, .newCode = ThumbRest,
     .newState = SecondPhase, .clearsArrow = kArrow, .sound = "button_touch_Wood.mp3",
     .rest = &B::tapBonePiece},
    {.state = WaitPlate, .piece = Piece::Plate, .newState = PlateInHand, .clearsArrow = kHand,
     .sound = kTouch, .rest = &B::tapPlate},
    {.state = WaitScrew, .piece = Piece::Screw, .newState = ScrewInHand, .clearsArrow = kHand,
     .sound = kTouch, .rest = &B::tapScrew},
    {.state = WaitStitchPatch, .piece = Piece::StitchSkin, .newState = StitchPatchInHand,
     .clearsArrow = kHand, .sound = kTouch, .rest = &B::tapStitchPatch},
    {.state = WaitTap, .thumb = 10, .code = ThumbStage2, .piece = Piece::UseTool, .newCode = ThumbStage3,
     .newState = SecondPhase, .clearsArrow = kArrow, .sound = kTouch, .rest = &B::tapNeedleFirst},
    {.state = WaitSecondTap, .thumb = 10, .code = ThumbStage3, .piece = Piece::UseTool,
     .newCode = ThumbStage4, .newState = SecondTapRuns, .clearsArrow = kArrow, .sound = kTouch,
     .rest = &B::tapNeedleSecond},
};

// Kept to this file: other scenes name their own kinds alike.
namespace {
enum class Held { Tool, Plate, Screw, StitchSkin };
}  // namespace

// A drag frame of touch move: what is held while touchState (and the thumb) say
// so, where the probe sits from the finger and at what scale (0 keeps it), and
// which marks it is tested against. The screw is tested by its own box.
struct Brain_Surgery::DragStep {
  // The row applies while touchState has this value and, when thumb is not 0, while that thumb
  // shows code. Both are looked up afresh on each move event.
  int state = 0;
  int thumb = 0;
  int code = 0;
  Held held = Held::Tool;
  // Design units from the finger, y counting upwards: {0, -170} puts the probe 170 below the
  // finger, {10, 170} puts it above and slightly to the right.
  Vec2 probeOffset = {};
  float probeScale = 0;
  // Both ends are included, so 1 to 5 tests five marks. The screw row's range is not read, because
  // screwMeetsHole has its own 1 to 4; change both if the number of holes changes.
  int firstMark = 0;
  int lastMark = 0;
  // Receives the number of the mark that was met. It has to change touchState or the thumb code at
  // once, otherwise the next move event over the same mark would run the step again. Most of them
  // do this through hitStart; the rub does it when it is finished.
  void (Brain_Surgery::*hit)(int mark) = nullptr;
  // A rub: every mark the probe meets counts, not only the first.
  bool eachMark = false;
};

// In the order touch move checks them.
const Brain_Surgery::DragStep Brain_Surgery::kDragSteps[] = {
    {.state = kInHand, .thumb = 1, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {0, -170},
     .firstMark = 1, .lastMark = 1, .hit = &B::hitSyringeFill},
    {.state = SecondPhase, .thumb = 1, .code = ThumbStage3, .held = Held::Tool, .probeOffset = {0, -220},
     .probeScale = 2, .firstMark = 1, .lastMark = 1, .hit = &B::hitSyringeInject},
    {.state = kInHand, .thumb = 2, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {0, -170},
     .firstMark = 1, .lastMark = 1, .hit = &B::hitIodineDip},
    {.state = SecondPhase, .thumb = 2, .code = ThumbStage3, .held = Held::Tool, .probeOffset = {-100, 105},
     .probeScale = 1, .firstMark = 1, .lastMark = 3, .hit = &B::rubIodine, .eachMark = true},
    {.state = kInHand, .thumb = 3, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {10, 170},
     .probeScale = 2, .firstMark = 1, .lastMark = 1, .hit = &B::hitMarker},
    {.state = kInHand, .thumb = 4, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {10, 170},
     .probeScale = 2, .firstMark = 1, .lastMark = 1, .hit = &B::hitScalpel},
    {.state = kInHand, .thumb = 5, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {120, -150},
     .probeScale = 2, .firstMark = 1, .lastMark = 1, .hit = &B::hitSkinLifterLift},
    {.state = SecondPhase, .thumb = 5, .code = ThumbStage3, .held = Held::Tool, .probeOffset = {120, -150},
     .probeScale = 2, .firstMark = 1, .lastMark = 1, .hit = &B::hitSkinLifterLay},
    {.state = kInHand, .thumb = 6, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {10, 170},
     .probeScale = 2, .firstMark = 1, .lastMark = 1, .hit = &B::hitBoneSaw},
    {.state = kInHand, .thumb = 7, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {-130, -90},
     .probeScale = 1, .firstMark = 1, .lastMark = 5, .hit = &B::hitSpray},
    {.state = kInHand, .thumb = 8, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {-110, -65},
     .probeScale = 1, .firstMark = 1, .lastMark = 5, .hit = &B::hitLaser},
    {.state = PlateInHand, .held = Held::Plate, .probeScale = 2, .firstMark = 1,
     .lastMark = 1, .hit = &B::hitPlate},
    {.state = ScrewInHand, .held = Held::Screw, .firstMark = 1, .lastMark = 4,
     .hit = &B::hitScrew},
    {.state = kInHand, .thumb = 9, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {-15, -110},
     .probeScale = 1, .firstMark = 1, .lastMark = 4, .hit = &B::hitScrewdriver},
    {.state = StitchPatchInHand, .held = Held::StitchSkin, .probeScale = 2,
     .firstMark = 1, .lastMark = 1, .hit = &B::hitStitchPatch},
    {.state = kInHand, .thumb = 10, .code = ThumbInHand, .held = Held::Tool, .probeOffset = {40, -30},
     .probeScale = 2, .firstMark = 1, .lastMark = 1, .hit = &B::hitNeedle},
    {.state = kInHand, .thumb = 11, .code = ThumbInHand, .held = Held::Tool,
     .probeScale = 2, .firstMark = 1, .lastMark = 1, .hit = &B::hitPlaster},
};

// ---------------------------------------------------------------- creation
eng::Scene* Brain_Surgery::createScene() { return sceneOf<Brain_Surgery>(); }

Brain_Surgery::~Brain_Surgery() = default;

// Each stage needs the one before it: the services and the nodes must exist before startPlay moves
// the thumbs, and touches are listened for last, so no handler can run on a half-built scene. A
// false return at any point leaves out everything after it.
bool Brain_Surgery::init() {
  if (!eng::Layer::init()) return false;
  NodeBuilder build(this);
  if (!openServices(Hand_Brain_Surgery, Coin_Brain_Surgery, build)) return false;
  buildScene(build);
  if (!build.ok()) return false;
  holdLoops({&iodineSound, &sawSound});
  startPlay();
  listenForTouches();
  return true;
}

// Nodes are made roughly from back to front: patient, tray and thumbs, vessels, tools, loose
// pieces, then the pop-up. Pieces that arrive later are built straight away, either hidden or
// about 500 below their working height, so the steps only have to show or move them. Single nodes
// are checked for null here, while the step methods use them unchecked and rely on init having
// refused a failed build.
void Brain_Surgery::buildScene(NodeBuilder& build) {
  background = build.sprite("brain_surgery_bgvek.png", {512, 384});
  patientBody = build.sprite("boddyvek.png", {512, 384});
  tray = build.sprite("trayvek.png", {409.24f, -460.4f});
  skinFlap = build.sprite("skin_removeowovek.png", {426.37f, 66}, 0.4f);
  openBrain = build.sprite("boddy_brainvek.png", {591.5f, 420.5f});
  // The array counts from 0 and the spots from 1, hence the k - 1 below. The spots start at
  // opacity 0 and tapBonePiece raises them to 255 when the bone comes off.
  const Vec2 laserSpots[] = {{793.24f, 445.2f}, {411.94f, 508.8f}, {535.44f, 360}, {658.03f, 500.4f}, {703.1f, 297.6f}};
  for (int k = 1; k <= 5; ++k) {
    laserSpot[k] = build.sprite("lasser_injeryvek.png", {1200, 2000});
    if (laserSpot[k]) {
      laserSpot[k]->setPosition(dp(laserSpots[k - 1].x, laserSpots[k - 1].y));
      laserSpot[k]->setOpacity(0);
    }
  }
  if (laserSpot[1]) laserSpot[1]->setRotation(-90);
  const Vec2 sprayDrops[] = {{828.39f, 424.8f}, {404.73f, 466.8f}, {515.61f, 316.8f}, {648.11f, 454.8f}, {686.87f, 260.4f}};
  for (int k = 1; k <= 5; ++k) {
    sprayDrop[k] = build.sprite("spray_ing_" + std::to_string(k) + "vek.png", {1200, 2000});
    if (sprayDrop[k]) {
      sprayDrop[k]->setPosition(dp(sprayDrops[k - 1].x, sprayDrops[k - 1].y));
      sprayDrop[k]->setOpacity(0);
    }
  }
  bonePiece = build.sprite("bone_usevek.png", {571.49f, 411.6f});
  boneCutLine = build.sprite("bone_use_linevek.png", {571.49f, 411.6f});
  // The marker line is a guide and starts at 100 percent, complete but hidden. The trace, the cut
  // and later the stitch line start at 0 and are drawn by their strokes: 35 percent at the hit, 70
  // after the first tap and 100 after the second.
  markerLine = build.radial("line_1vek.png", kHeadCentre, 100);
  markerTrace = build.radial("line_2vek.png", kHeadCentre, 0);
  scalpelCut = build.radial("brain_cut_linevek.png", kHeadCentre, 0);
  redDot = build.sprite("red_dotvek.png", {669, 300});
  iodineStain = build.sprite("iodin_usevek.png", {577.5f, 421.5f});
  for (eng::Node* n : {static_cast<eng::Node*>(skinFlap), static_cast<eng::Node*>(openBrain),
                       static_cast<eng::Node*>(bonePiece), static_cast<eng::Node*>(boneCutLine),
                       static_cast<eng::Node*>(markerLine)}) {
    if (n) n->setVisible(false);
  }
  // These two are hidden by opacity instead of by visibility because they are faded in later, the
  // red dot in hitSyringeInject and the stain by the rub. A fade would not bring back a node whose
  // visibility is off.
  for (eng::Node* n : {static_cast<eng::Node*>(redDot), static_cast<eng::Node*>(iodineStain)}) {
    if (n) n->setOpacity(0);
  }

  viewScale(this);

  buildTray(build, kTools, "Thumb%dvek.png", kRail, 0);

  // The bottle and the back of the iodine bowl are made before the use tools, their upper and
  // front parts after them, so that a dipped tool lies between the two halves. Moving these calls
  // past addUseTools would break that order.
  medicineBottle = build.sprite("bottle_1vek.png", kBottleDown, 0.7f);
  iodineBack = build.sprite("iodin_backvek.png", kBottleDown, 0.7f);
  creamParticle = build.particle("CreamVarakh_Particle.plist", {280, 132.5f});
  sprayParticle = build.particle("Machine_Spray.plist", {280, 132.5f});
  laserFlash = build.sprite("lasser_use_anivek.png", {280, -376.5f});
  for (eng::Node* n : {static_cast<eng::Node*>(creamParticle), static_cast<eng::Node*>(sprayParticle),
                       static_cast<eng::Node*>(laserFlash)}) {
    if (n) n->setVisible(false);
  }

  addUseTools(build, kUseTools, "Use_%dvek.png");

  medicineBottleTop = build.sprite("bottle_upvek.png", kBottleDown, 0.7f);
  iodineFront = build.sprite("iodin_frontvek.png", kBottleDown, 0.7f, 3);
  // Built small at 0.4 and below the scene. Raised by 500 it lies at y 91.2 on the tray, and
  // hitPlate lets it grow to full size while it jumps to the head.
  plate = build.sprite("plate_usevek.png", {407.44f, -408.8f}, 0.4f);
  if (plate) plate->setName("plate");
  // These are the places of the holes on the plate once it is laid, not on the tray. They stay
  // hidden until the plate lands, and hitPlate copies their positions to the target marks.
  const Vec2 holes[] = {{319.1f, 511.2f}, {700.39f, 625.2f}, {951.89f, 343.2f}, {528.23f, 295.2f}};
  for (int k = 1; k <= 4; ++k) {
    plateHole[k] = build.sprite("plate_use_holevek.png", {1200, 2000});
    if (!plateHole[k]) continue;
    plateHole[k]->setPosition(dp(holes[k - 1].x, holes[k - 1].y));
    plateHole[k]->setVisible(false);
  }
  // The heights are below the scene; hitPlate raises them by 500 together with the tray, for
  // example screw 1 from -453.2 to 46.8.
  const Vec2 screwsOnTray[] = {{297.46f, -453.2f}, {357.86f, -376.4f}, {417.35f, -452}, {479.55f, -383.6f}};
  for (int k = 1; k <= 4; ++k) {
    screw[k] = build.sprite("screw_1vek.png", {1200, 2000});
    if (!screw[k]) continue;
    screw[k]->setName("screw" + std::to_string(k));
    screw[k]->setPosition(dp(screwsOnTray[k - 1].x, screwsOnTray[k - 1].y));
  }
  stitchSkin = build.sprite("stiches_skinvek.png", {407.44f, -408.8f}, 0.4f);
  if (stitchSkin) stitchSkin->setName("stitchSkin");
  stitchLine = build.radial("stiches_finalvek.png", kHeadCentre, 0);
  plaster = build.sprite("plaster_use_icon1vek.png", {576.9f, 399.6f});
  if (plaster) plaster->setVisible(false);

  // The scene's own pop-up: built closed and never opened.
  scenePopup = build.adopt(eng::Layer::create());
  // Its scale doubles as its open flag: touchStart reads 0 as closed and 1 as open, so it has to
  // start at exactly 0 for the thumbs to answer.
  if (scenePopup) {
    scenePopup->setPosition(0, 0);
    scenePopup->setScale(0);
    addChild(scenePopup, 100);
    popupPanel = build.sprite("popupvek.png", {512, 384}, 1.f, 0, scenePopup);
    popupClose = build.sprite("close_buttonvek.png", {787.5f, 580.5f}, 1.f, 0, scenePopup);
    popupShop = build.sprite("shop_buttonvek.png", {512, 183}, 1.f, 0, scenePopup);
  }

  buildProbe(build, {516.87f, 96});
  // Mark 1 starts on the vessel, where both the syringe and the swab are dipped. Marks 2 to 5 wait
  // far to the right of the picture until a step with several targets places them.
  buildMarks(build, {{282, 218}, {3506.59f, 58.8f}, {3707.61f, 132}, {3937.47f, 55.2f}, {3439.89f, 25.2f}}, 1.f);
  buildProgressPanel(build, {269, -411.5f}, {260.5f, -411.5f}, {296, -412.5f});
}

// While touchState is kInHand and no thumb shows ThumbInHand, no row of either table matches, so
// touches do nothing during the opening slide. Thumbs can be picked once the state becomes kFree.
void Brain_Surgery::startPlay() {
  touchState.set(kInHand);
  slidePageNow(1, 3, true);
  openFirstThumb(1.7f, {93, 449});
}

// ---------------------------------------------------------------- small methods
void Brain_Surgery::Screw_Sound(float) { playSound("P043_screw_rotate.mp3"); }
// The unused float gives these sound methods the signature that schedule expects, which lets a
// stroke repeat its sound at an interval.
void Brain_Surgery::Pen_Sound(float) { playSound("Pen.mp3"); }
void Brain_Surgery::Cutter_Sound(float) { playSound("maker_knife_cut.mp3"); }
void Brain_Surgery::Laser_Sound(float) { playSound("Laser.mp3"); }
void Brain_Surgery::Touchwood_Sound(float) { playSound("button_touch_Wood.mp3"); }

// Six turns of 0.25 s fill the 1.5 s of a needle stroke. The turns of +50 and -50 cancel out, so
// the needle ends at the angle it began with and the second stroke can start from there.
void Brain_Surgery::Soy_Rotate(float) {
  run(useTool[10], act::seq({act::rotateBy(0.25f, 50), act::rotateBy(0.25f, -50), act::rotateBy(0.25f, 50),
                             act::rotateBy(0.25f, -50), act::rotateBy(0.25f, 50), act::rotateBy(0.25f, -50)}));
}

// ---------------------------------------------------------------- touch start
void Brain_Surgery::touchStart(Vec2 p) {
  // kFree means that no tool is out: a touch then goes to the pop-up or to a thumb, and the tap
  // table is not consulted. In any other state thumbs cannot be picked, which keeps a second tool
  // from starting in the middle of a step.
  if (touchState.value() == kFree) {
    if (!scenePopup) return;
    // Exact comparison is intended. At a scale between 0 and 1 neither branch applies, so a touch
    // on a pop-up that is still growing or shrinking is swallowed.
    if (scenePopup->getScale() == 1.f) {
      touchScenePopup(scenePopup, popupClose, popupShop, p);
    } else if (scenePopup->getScale() == 0.f) {
      if (const int n = readyThumbAt(p)) buyOrPick(n);
    }
    return;
  }
  // The first row that fits in state, thumb code and touched box wins, and the return ends the
  // search. A touch outside the box does not stop the loop, so rows sharing a state are all given
  // their chance.
  for (const TapBranch& branch : kTaps) {
    if (touchState.value() != branch.state) continue;
    if (branch.thumb && !thumbIs(toolThumb[branch.thumb], branch.code)) continue;
    eng::Node* tapped = tapTarget(branch, p);
    if (!tapped) continue;
    // A piece can be caught while it is still flying back. The flight is stopped before rest runs,
    // because several of those methods read the piece's position or start new moves on it.
    stopFlight(tapped);
    // The thumb's opacity is the store for its stage, so an action that fades a thumb in the
    // middle of a step would make the row for the next tap unreachable.
    if (branch.thumb) toolThumb[branch.thumb]->setOpacity(branch.newCode);
    touchState.take(branch.newState);
    if (branch.clearsArrow) {
      hint->HideArrow2(1);
    } else {
      hint->HideHand();
    }
    playSound(branch.sound);
    (this->*branch.rest)();
    return;
  }
}

// Covers what has to happen besides the pick itself. The two vessels consist of two nodes each and
// both are passed together, so that they rise as one; tools without a case need nothing more.
void Brain_Surgery::pickExtras(int n) {
  switch (n) {
    case 1:
      bringUp({medicineBottleTop, medicineBottle}, kBottleUp, {283, 293});
      break;
    case 2:
      bringUp({iodineFront, iodineBack}, kBottleUp, {283, 293});
      break;
    case 4:
    case 10:
      playSound("oh_no_Short.mp3");
      break;
    case 6:
      // The saw is heard and turns from its pick until its cut ends or it is put back.
      sawSound.start("cutter_1.mp3", false);
      playSound("oh_no_Short.mp3");
      run(useTool[6], act::framesForever({"cutter_ani_2vek.png", "cutter_ani_1vek.png", "cutter_ani_2vek.png",
                                          "cutter_ani_1vek.png"},
                                         0.2f));
      break;
    default:
      break;
  }
}

// Returns the touched node, or null when the finger is outside it. For screws it also records the
// number in screwNo, which tapScrew, heldBy and touchEnd rely on later, so a screw must be chosen
// through here before any of them runs.
eng::Node* Brain_Surgery::tapTarget(const TapBranch& branch, Vec2 p) {
  eng::Node* target = nullptr;
  switch (branch.piece) {
    case Piece::UseTool: target = useTool[branch.thumb]; break;
    case Piece::BonePiece: target = bonePiece; break;
    case Piece::Plate: target = plate; break;
    case Piece::StitchSkin: target = stitchSkin; break;
    case Piece::Screw: {
      const int s = freeScrewAt(p);
      if (!s) return nullptr;
      screwNo = s;
      return screw[s];
    }
  }
  return boxContains(target, p) ? target : nullptr;
}

// One touch takes one screw: of the free screws under the finger, the
// highest-numbered. A screw already set in a hole is never taken again.
int Brain_Surgery::freeScrewAt(Vec2 p) const {
  // Counting down gives the highest number priority where screws overlap: with 2 and 3 both under
  // the finger, 3 is taken. The ThumbReady code in a screw's opacity marks it as free, and
  // hitScrew replaces it with ThumbRest.
  for (int s = 4; s >= 1; --s) {
    if (boxContains(screw[s], p) && thumbIs(screw[s], ThumbReady)) return s;
  }
  return 0;
}

void Brain_Surgery::tapSyringe() {
  retakeFilled(1, {medicineBottle, medicineBottleTop});
}

void Brain_Surgery::tapIodineSwab() {
  // The three points are those given to buildProgressPanel in buildScene, raised by 500: -411.5
  // becomes 88.5 and -412.5 becomes 87.5. Change both places together.
  retakeForRub(2, {iodineBack, iodineFront}, {269, 88.5f}, {260.5f, 88.5f}, {296, 87.5f}, iodineSound);
  homePos = useTool[2]->getPosition();
}

// The middle stroke of the marker and the scalpel. The tool follows the path while the line grows
// from 35 to 70 percent, then it is turned and put where the last stroke begins. Only after that
// does the state allow the second tap.
void Brain_Surgery::firstStroke(int n, std::initializer_list<Vec2> path, Vec2 lastSpot, float turn,
                                eng::ProgressTimer* line) {
  std::vector<eng::FiniteTimeAction*> steps;
  // One time for each path point, so a path may have at most four. Together they make 0.5 + 0.5 +
  // 0.4 + 0.1 = 1.5 s, the same as the line's progress below; a change here must be repeated there
  // and in the delays.
  const float times[] = {0.5f, 0.5f, 0.4f, 0.1f};
  int i = 0;
  for (Vec2 point : path) steps.push_back(act::moveTo(times[i++], dp(point.x, point.y)));
  steps.push_back(act::spawn({act::rotateTo(0.01f, turn), act::moveTo(0.01f, dp(lastSpot.x, lastSpot.y))}));
  run(useTool[n], eng::Sequence::create(steps));
  run(line, act::progressTo(1.5f, 70));
  after(this, 1.5f, [this] { hint->Arrow2Indi(dp(241.58f, 392.4f), 0.1f, 1.0f, -1, 1); });
  // Comes 0.1 s after the stroke ends, when the 0.01 s turn is over as well. An earlier release
  // would let the second stroke begin while the tool is still on its way.
  after(this, 1.6f, [this] { touchState.set(WaitSecondTap); });
}

// The last stroke, shared by marker, scalpel and needle. Three points at 0.5 s each match the
// line's 1.5 s up to 100 percent; the tool then flies to its thumb, which is restored at 2.5 s.
// The caller lights the next thumb and releases touches, so its delays must not be shorter than
// that.
void Brain_Surgery::secondStroke(int n, std::initializer_list<Vec2> path, eng::ProgressTimer* line) {
  std::vector<eng::FiniteTimeAction*> steps;
  for (Vec2 point : path) steps.push_back(act::moveTo(0.5f, dp(point.x, point.y)));
  // The thumb's place when the tap happens.
  steps.push_back(homeFlight(toolThumb[n]->getPosition()));
  run(useTool[n], eng::Sequence::create(steps));
  run(line, act::progressTo(1.5f, 100));
  after(this, 2.5f, [this, n] { restoreThumb(n); });
  after(this, 2.f, [this] { stepParticle(); });
}

// Uses the marker line's own position when there is one and otherwise the same centre converted
// from design units, so the effect lands on the head either way.
void Brain_Surgery::stepParticle() {
  hint->Particle(markerLine ? markerLine->getPosition() : dp(kHeadCentre.x, kHeadCentre.y), 1.0f, 0.1f,
                 "Gen_Par.plist");
}

void Brain_Surgery::tapMarkerFirst() {
  // Takes the pulse off the swab's thumb, not the marker's, and restores its normal scale. The
  // glow below goes first, at 0.6 s, although it is written second: the delays decide the order.
  after(this, 0.95f, [this] {
    toolThumb[2]->stopAllActions();
    toolThumb[2]->setScale(designScale());
  });
  after(this, 0.6f, [this] {
    thumbGlow->stopAllActions();
    thumbGlow->setVisible(false);
    thumbGlow->setPosition(2000, 2000);
  });
  firstStroke(3, {{597.63f, 325.2f}, {336.23f, 364.8f}, {165.86f, 399.6f}, {121.69f, 477.6f}}, {274.03f, 180}, -165,
              markerTrace);
  schedule(&Brain_Surgery::Pen_Sound, 0.3f, 2, 0.01f);
}

// Finishes the marker and changes pages. The old page leaves and the new one enters at 3 s, thumb
// 4 is lit at 5 s and touches are released at 5.1 s, so a tap cannot reach a thumb that is still
// sliding.
void Brain_Surgery::tapMarkerSecond() {
  secondStroke(3, {{338.93f, 382.8f}, {489.46f, 489.6f}, {631.89f, 500.4f}}, markerTrace);
  schedule(&Brain_Surgery::Pen_Sound, 0.3f, 2, 0.01f);
  // Page 2 comes for the scalpel.
  slidePage(3.f, 1, 3, false);
  slidePage(3.f, 4, 6, true);
  lightThumbAt(5.f, 4);
  hint->OneWayMove(dp(178.48f, 404.4f), dp(650.82f, 664.8f), 0, 5.0f, 1.0f, -1);
  hint->Round1Indi1(dp(578.7f, 658.8f), 5.0f, 1.0f, -1, 1, 1);
  releaseTouchesAfter(5.1f);
  // The mark can be set at once although the scalpel comes much later, because drags do not test
  // it before the scalpel is in hand.
  placeMark(1, {578.7f, 658.8f}, 2);
}

void Brain_Surgery::tapScalpelFirst() {
  firstStroke(4, {{570.59f, 330}, {305.58f, 373.2f}, {110.87f, 414}, {70.31f, 492}}, {317.3f, 163.2f}, 15,
              scalpelCut);
  schedule(&Brain_Surgery::Cutter_Sound, 0.3f, 2, 0.01f);
}

// Unlike the marker's last stroke there is no page to change, since the skin lifter is on the same
// page. It is therefore lit at 2.5 s, just as the scalpel's thumb is restored, and touches follow
// at 2.6 s.
void Brain_Surgery::tapScalpelSecond() {
  after(this, 1.f, [] { playSound("Ouch.mp3"); });
  secondStroke(4, {{376.79f, 351.6f}, {527.32f, 466.8f}, {694.99f, 478.8f}}, scalpelCut);
  schedule(&Brain_Surgery::Cutter_Sound, 0.3f, 2, 0.01f);
  lightThumbAt(2.5f, 5);
  hint->OneWayMove(dp(201.01f, 243.6f), dp(1077.69f, 326.4f), 0, 2.5f, 1.0f, -1);
  releaseTouchesAfter(2.6f);
  placeMark(1, {987.04f, 352.8f}, 2);
}

// Remembers where the lifter lay at the tap, which is beside the wound and not at its rail place.
// touchEnd flies it back there when it is dropped before it reaches the tray.
void Brain_Surgery::tapSkinLifter() { homePos = useTool[5]->getPosition(); }

// Written out instead of using firstStroke because the saw has no line to draw and must take its
// dust along. Both sequences need the same times, or the dust would drift away from the blade.
void Brain_Surgery::tapBoneSawFirst() {
  run(useTool[6], act::seq({act::moveTo(0.5f, dp(613.86f, 75.6f)), act::moveTo(0.5f, dp(347.94f, 117.6f)),
                            act::moveTo(0.4f, dp(188.39f, 157.2f)), act::moveTo(0.1f, dp(171.27f, 228))}));
  // The dust follows the blade 60 units right and 125 higher.
  run(creamParticle, act::seq({act::moveTo(0.5f, dp(673.86f, 200.6f)), act::moveTo(0.5f, dp(407.94f, 242.6f)),
                               act::moveTo(0.4f, dp(248.39f, 282.2f)), act::moveTo(0.1f, dp(231.27f, 353))}));
  after(this, 1.5f, [this] { hint->Arrow2Indi(dp(241.58f, 392.4f), 0.1f, 1.0f, -1, 1); });
  after(this, 1.6f, [this] { touchState.set(WaitSecondTap); });
}

void Brain_Surgery::tapBoneSawSecond() {
  after(this, 1.f, [] { playSound("Ouch.mp3"); });
  const Vec2 thumb6 = toolThumb[6]->getPosition();
  // The thumb's position was read once above, so tool and dust fly home to matching places, the
  // dust 60 right and 125 up as during the cut. The saw sound ends at 1.5 s, when the third move
  // is complete.
  run(useTool[6], act::seq({act::moveTo(0.5f, dp(338.93f, 382.8f)), act::moveTo(0.5f, dp(489.46f, 489.6f)),
                            act::moveTo(0.5f, dp(631.89f, 500.4f)), homeFlight(thumb6)}));
  run(creamParticle, act::seq({act::moveTo(0.5f, dp(398.93f, 507.8f)), act::moveTo(0.5f, dp(549.46f, 614.6f)),
                               act::moveTo(0.5f, dp(691.89f, 625.4f)), homeFlight(thumb6 + dp(60, 125))}));
  after(this, 1.5f, [this] { sawSound.stop(); });
  after(this, 2.5f, [this] { restoreThumb(6); });
  after(this, 2.f, [this] { stepParticle(); });
  after(this, 2.5f, [this] { hint->Arrow2Indi(dp(576, 520.8f), 0.1f, 1.0f, -1, 1); });
  // The bone piece is touched next; no release is scheduled.
  after(this, 2.6f, [this] { touchState.set(WaitBonePiece); });
}

// Lifts off the bone and opens the brain with its five drops and five spots. The tray plays no
// part here; the bone simply moves 800 down. Page 3 slides in after 1 s, and the spray machine can
// be used from about 4 s.
void Brain_Surgery::tapBonePiece() {
  for (int k = 1; k <= 5; ++k) {
    laserSpot[k]->setOpacity(255);
    sprayDrop[k]->setOpacity(255);
  }
  boneCutLine->setVisible(false);
  openBrain->setVisible(true);
  run(bonePiece, act::backIn(act::moveBy(1.f, dp(0, -800))));
  scheduleOnce(&Brain_Surgery::ToolBack_Sound, 0.01f);
  // Page 3 comes for the spray machine, the laser and the screwdriver.
  slidePage(1.f, 4, 6, false);
  slidePage(1.f, 7, 9, true);
  lightThumbAt(4.f, 7);
  for (int k = 1; k <= 5; ++k) {
    after(this, 4.f, [this, k] {
      hint->Arrow2Indi(sprayDrop[k]->getPosition() + dp(0, 50), 0.1f, 0.5f, -1, k);
    });
  }
  hint->OneWayMove(dp(180.28f, 405.6f), dp(492.17f, 475.2f), 0, 4.0f, 1.0f, -1);
  releaseTouchesAfter(4.1f);
  // Mark k takes the place of drop k, which is why hitSpray can use the number of the mark it met
  // for the drop, the arrow and the mark alike.
  for (int k = 1; k <= 5; ++k) {
    targetMark[k]->setPosition(sprayDrop[k]->getPosition());
    targetMark[k]->setScale(designScale());
  }
}

void Brain_Surgery::tapPlate() { homePos = plate->getPosition(); }

// screwNo was set by tapTarget during this same touch, so this is the tray place of the screw just
// taken. touchEnd needs it if the screw is dropped before it meets a hole.
void Brain_Surgery::tapScrew() { homePos = screw[screwNo]->getPosition(); }

void Brain_Surgery::tapStitchPatch() { homePos = stitchSkin->getPosition(); }

// Does not go through firstStroke, whose final step turns the tool to a fixed angle; here
// Soy_Rotate is rocking the needle during the same 1.5 s. The line's progress and the delays
// follow the pattern of the other strokes.
void Brain_Surgery::tapNeedleFirst() {
  run(useTool[10], act::seq({act::moveTo(0.5f, dp(692.28f, 220.8f)), act::moveTo(0.5f, dp(418.25f, 264)),
                             act::moveTo(0.4f, dp(217.24f, 312)), act::moveTo(0.1f, dp(201.01f, 405.6f)),
                             act::moveTo(0.01f, dp(201.01f, 400.8f))}));
  run(stitchLine, act::progressTo(1.5f, 70));
  scheduleOnce(&Brain_Surgery::Soy_Rotate, 0.01f);
  schedule(&Brain_Surgery::Touchwood_Sound, 0.25f, 5, 0.01f);
  after(this, 1.5f, [this] { hint->Arrow2Indi(dp(241.58f, 392.4f), 0.1f, 1.0f, -1, 1); });
  after(this, 1.6f, [this] { touchState.set(WaitSecondTap); });
}

void Brain_Surgery::tapNeedleSecond() {
  secondStroke(10, {{263.21f, 562.8f}, {389.41f, 658.8f}, {539.04f, 680.4f}}, stitchLine);
  scheduleOnce(&Brain_Surgery::Soy_Rotate, 0.01f);
  schedule(&Brain_Surgery::Touchwood_Sound, 0.25f, 5, 0.01f);
  lightThumbAt(2.5f, 11);
  hint->OneWayMove(dp(200.11f, 249.6f), dp(650.82f, 664.8f), 0, 2.5f, 1.0f, -1);
  releaseTouchesAfter(2.6f);
  placeMark(1, {592.23f, 471.6f}, 2);
}

// ---------------------------------------------------------------- touch move
void Brain_Surgery::touchMove(Vec2 p) {
  // The first row whose state and thumb code fit handles the event, whether or not a mark is met.
  // The held node follows the finger through the helper called for that row, so dragging over
  // empty space still moves it.
  for (const DragStep& step : kDragSteps) {
    if (touchState.value() != step.state) continue;
    if (step.thumb && !thumbIs(toolThumb[step.thumb], step.code)) continue;
    if (step.eachMark) {
      // Asked again between marks, because finishing the rub changes the thumb code. Without it
      // the remaining marks of the same event could still count for a rub that is already over.
      auto still = [&] { return touchState.value() == step.state && thumbIs(toolThumb[step.thumb], step.code); };
      rubOverMarks(heldBy(step), p, step.probeOffset, step.probeScale, step.firstMark, step.lastMark, still,
                   [&](int mark) { (this->*step.hit)(mark); });
      return;
    }
    const int mark = step.held == Held::Screw
                         ? screwMeetsHole(p)
                         : probeMeetsMark(heldBy(step), p, step.probeOffset, step.probeScale, step.firstMark,
                                          step.lastMark);
    if (mark) (this->*step.hit)(mark);
    // Only one frame holds at a time: one thumb is in hand, one piece is held.
    return;
  }
}

// Reads the same table as touchMove, so a drag added there is recognised here without a second
// list to keep up.
bool Brain_Surgery::toolInHand() const { return dragStepApplies(kDragSteps); }

eng::Node* Brain_Surgery::heldBy(const DragStep& step) const {
  switch (step.held) {
    case Held::Tool: return useTool[step.thumb];
    case Held::Plate: return plate;
    case Held::Screw: return screw[screwNo];
    case Held::StitchSkin: return stitchSkin;
  }
  return nullptr;
}

// The screw itself is moved to the finger and its own box is tested, with no probe in between. The
// result is the number of the hole, or 0 when none is met or there is no screw.
int Brain_Surgery::screwMeetsHole(Vec2 p) {
  eng::Sprite* held = screw[screwNo];
  if (!held) return 0;
  held->setPosition(p);
  return markMetBy(held, 1, 4);
}

// Fills the syringe. Hit is a state no row of the two tables and no branch of touchEnd tests, so
// input rests while the tool jumps in 1 s and the pictures of syringe and bottle change at 1.2 and
// 1.4 s. WaitTap at 2.5 s then lets it be taken up again; the target mark has already moved to the
// patient.
void Brain_Surgery::hitSyringeFill(int) {
  hitStart(Hit, 1, ThumbStage2);
  hint->HideArrow2(1);
  placeMark(1, {669, 300});
  hint->OneWayMove(dp(314, 355.5f), dp(768, 302), 0, 2.4f, 1.0f, -1);
  hint->Round1Indi1(dp(669, 300), 2.4f, 1.0f, -1, 1, 1);
  run(useTool[1], act::jumpTo(1.f, dp(280.5f, 380.5f), 250));
  after(this, 1.f, [] { playSound("injection_levels 2.mp3"); });
  after(this, 1.2f, [this] {
    useTool[1]->setTexture("injection_2vek.png");
    medicineBottle->setTexture("bottle_2vek.png");
  });
  after(this, 1.4f, [this] {
    useTool[1]->setTexture("injection_1vek.png");
    medicineBottle->setTexture("bottle_3vek.png");
  });
  after(this, 2.5f, [this] { touchState.set(WaitTap); });
}

// The injection and the way back run as two sequences on the same tool: the jump and turn take the
// first second, and the flight home waits 2.4 s, until the pictures at 1.2 and 1.4 s have been
// seen. The thumb is restored at 3.4 s and the swab is lit in the same callback.
void Brain_Surgery::hitSyringeInject(int) {
  hitStart(WaitSecondTap, 1, ThumbStage4);
  hint->HideRound1(1);
  run(redDot, act::seq({act::delay(1.f), act::fadeIn(1.f)}));
  run(useTool[1], act::seq({act::delay(2.4f), homeFlight(toolThumb[1]->getPosition())}));
  placeMark(1, kBowlMark, 1.f);
  // The swab's dip row has probeScale 0, which keeps the probe as it is. The tall shape of 3 by 6
  // set here is therefore the one the dip is tested with.
  tipProbe->setScale(3 * designScale(), 6 * designScale());
  releaseTouchesAfter(3.5f);
  run(useTool[1], act::spawn({act::rotateTo(1.f, 0), act::jumpTo(1.f, dp(838.5f, 474), 100)}));
  after(this, 1.f, [] { playSound("injection_levels 2.mp3"); });
  after(this, 1.2f, [this] { useTool[1]->setTexture("injection_2vek.png"); });
  after(this, 1.4f, [this] { useTool[1]->setTexture("injection_3vek.png"); });
  after(this, 2.4f, [this] { hint->Particle(dp(669, 300), 0.5f, 0.1f, "Gen_Par.plist"); });
  after(this, 3.4f, [this] {
    restoreThumb(1);
    lightThumb(2);
  });
  after(this, 3.5f, [this] { touchState.set(SecondTapRuns); });
}

// Places all three rub marks at once, before the swab has left the bowl. They cannot be met early,
// because the rub row needs SecondPhase and ThumbStage3, which come with the tap after the dip.
void Brain_Surgery::hitIodineDip(int) {
  hitStart(Hit, 2, ThumbStage2);
  hint->HideArrow2(1);
  placeMark(1, kRubSpot1, 2.f);
  placeMark(2, {574.5f, 359}, 2.f);
  placeMark(3, {710.5f, 485.5f}, 2.f);
  hint->OneWayMove(dp(322.5f, 276), dp(731, 522), 0, 3.0f, 1.0f, -1);
  run(useTool[2], act::jumpTo(1.f, dp(276.5f, 282.5f), 250));
  wetToolTail(2, {280, 132.5f}, {583.5f, 606}, WaitTap);
}

// The RubStep: every move with the swab's tip on a spot counts once.
void Brain_Surgery::rubIodine(int mark) {
  // A mark whose opacity is below 11 gives no contact, so such a spot is passed over without
  // touching the percentage.
  if (targetMark[mark]->getOpacity() < 11) return;
  if (!rubContact(iodineStain, 2, iodineSound)) return;
  // Reached once rubContact reports the rub as complete. Changing the thumb code at this point
  // makes the still test in touchMove fail, so the ending below is started once.
  toolThumb[2]->setOpacity(ThumbRest);
  endStainRub(2, iodineStain, redDot, WaitSecondTap, iodineSound);
  run(markerLine, act::seq({act::delay(1.f), act::show()}));
  hint->OneWayMove(dp(187.49f, 80.4f), dp(653.52f, 649.2f), 0, 1.0f, 1.0f, -1);
  hint->Round1Indi1(dp(578.7f, 658.8f), 1.0f, 1.0f, -1, 1, 1);
  releaseTouchesAfter(1.1f);
  placeMark(1, {578.7f, 658.8f}, 2.f);
  after(this, 1.f, [this] {
    restoreThumb(2);
    hint->Particle(dp(580, 445), 1.0f, 0.1f, "newParticles_4.plist");
    lightThumb(3);
  });
  after(this, 1.1f, [this] { touchState.set(SecondTapRuns); });
}

// Draws the first 35 percent of the line. The jump takes 1 s and the four moves 1.5 s, so the
// trace and the pen sound wait 1 s, the arrow comes at 2.5 s and the tap is allowed at 2.6 s. The
// closing spawn turns the pen ready for firstStroke. Scalpel and needle keep the same timing.
void Brain_Surgery::hitMarker(int) {
  hitStart(Hit, 3, ThumbStage2);
  hint->HideRound1(1);
  run(useTool[3], act::seq({act::jumpTo(1.f, dp(569.69f, 494.4f), 100), act::moveTo(0.5f, dp(776.11f, 429.6f)),
                            act::moveTo(0.5f, dp(914.03f, 298.8f)), act::moveTo(0.4f, dp(958.2f, 144)),
                            act::moveTo(0.1f, dp(938.37f, 75.6f)),
                            act::spawn({act::rotateTo(0.01f, 0), act::moveTo(0.01f, dp(874.37f, 382.8f))})}));
  run(markerTrace, act::seq({act::delay(1.f), act::progressTo(1.5f, 35)}));
  schedule(&Brain_Surgery::Pen_Sound, 0.3f, 2, 1.f);
  after(this, 2.5f, [this] { hint->Arrow2Indi(dp(954.59f, 342), 0.1f, 1.0f, -1, 1); });
  after(this, 2.6f, [this] { touchState.set(WaitTap); });
}

// Cuts along the marked line, so its mark and hint ring are where the marker had them. The turn to
// 180 at the end fits the tool's different resting angle.
void Brain_Surgery::hitScalpel(int) {
  hitStart(Hit, 4, ThumbStage2);
  hint->HideRound1(1);
  run(useTool[4], act::seq({act::jumpTo(1.f, dp(575.1f, 452.4f), 100), act::moveTo(0.5f, dp(790.54f, 397.2f)),
                            act::moveTo(0.5f, dp(959.1f, 229.2f)), act::moveTo(0.4f, dp(986.14f, 98.4f)),
                            act::moveTo(0.1f, dp(966.31f, 30)),
                            act::spawn({act::rotateTo(0.01f, 180), act::moveTo(0.01f, dp(822.08f, 390))})}));
  run(scalpelCut, act::seq({act::delay(1.f), act::progressTo(1.5f, 35)}));
  schedule(&Brain_Surgery::Cutter_Sound, 0.3f, 2, 1.f);
  after(this, 1.f, [] { playSound("Ouch.mp3"); });
  after(this, 2.5f, [this] { hint->Arrow2Indi(dp(954.59f, 342), 0.1f, 1.0f, -1, 1); });
  after(this, 2.6f, [this] { touchState.set(WaitTap); });
}

// The guide and the trace vanish at once, but the cut stays until the lifter lands at 1 s, when
// the bone appears. The tool changes to its loaded picture at 1.01 s, just as the 0.01 s move
// shifts it aside. Mark 1 now lies on the tray, which has arrived by the time WaitTap is set at
// 2.1 s.
void Brain_Surgery::hitSkinLifterLift(int) {
  hitStart(Hit, 5, ThumbStage2);
  markerLine->setVisible(false);
  markerTrace->setVisible(false);
  run(scalpelCut, act::seq({act::delay(1.f), act::hide()}));
  run(bonePiece, act::seq({act::delay(1.f), act::show()}));
  run(useTool[5], act::seq({act::jumpTo(1.f, dp(852.73f, 476.4f), 100), act::moveTo(0.01f, dp(381.3f, 507.6f))}));
  // The tray comes up for the flap.
  run(tray, act::seq({act::delay(1.f), act::backOut(act::moveBy(1.f, dp(0, 500)))}));
  scheduleOnce(&Brain_Surgery::ToolCome_Sound, 1.f);
  hint->OneWayMove(dp(501.18f, 444), dp(524.62f, 79.2f), 0, 2.0f, 1.0f, -1);
  placeMark(1, {409.24f, 82.8f}, 2.f);
  after(this, 1.f, [] { playSound("paper-rip.mp3"); });
  after(this, 1.01f, [this] { useTool[5]->setTexture("skin_removevek.png"); });
  after(this, 1.5f, [this] { stepParticle(); });
  after(this, 2.1f, [this] { touchState.set(WaitTap); });
}

// WaitSecondTap serves as a pause here: no tap row combines it with thumb 5, so nothing answers
// until touches are released at 3.1 s. At 1 s the lifter gets its empty picture back in the same
// moment as the flap shows on the tray.
void Brain_Surgery::hitSkinLifterLay(int) {
  hitStart(WaitSecondTap, 5, ThumbStage4);
  run(useTool[5], act::seq({act::jumpTo(1.f, dp(310.99f, 196.8f), 100), act::delay(1.f),
                            homeFlight(toolThumb[5]->getPosition())}));
  // Tray and flap leave together.
  run(skinFlap, act::seq({act::delay(1.f), act::show(), act::delay(1.f), act::backIn(act::moveBy(1.f, dp(0, -500)))}));
  // Waits 2 s, the sum of the flap's two delays of 1 s, and uses the same easing and distance, so
  // the flap seems to lie on the tray as it leaves. The tray moves by relative steps, so each +500
  // needs its -500.
  run(tray, act::seq({act::delay(2.f), act::backIn(act::moveBy(1.f, dp(0, -500)))}));
  scheduleOnce(&Brain_Surgery::ToolBack_Sound, 2.f);
  run(boneCutLine, act::seq({act::delay(3.f), act::show()}));
  hint->OneWayMove(dp(194.7f, 82.8f), dp(680.56f, 649.2f), 0, 3.0f, 1.0f, -1);
  releaseTouchesAfter(3.1f);
  placeMark(1, {623.77f, 625.2f}, 2.f);
  after(this, 1.f, [this] {
    playSound("put_on_tray_metal.mp3");
    useTool[5]->setTexture("Use_5vek.png");
  });
  after(this, 2.f, [this] { hint->Particle(dp(409.24f, 87.6f), 0.5f, 0.1f, "Gen_Par.plist"); });
  after(this, 3.f, [this] {
    restoreThumb(5);
    lightThumb(6);
  });
}

// The first part of the cut. The dust runs a parallel path, 60 right of the tool and 125 above it:
// 530.93 becomes 590.93 and 478.8 becomes 603.8. It is shown after the jump, so no dust flies
// before the blade lands.
void Brain_Surgery::hitBoneSaw(int) {
  hitStart(Hit, 6, ThumbStage2);
  hint->HideRound1(1);
  run(useTool[6], act::seq({act::jumpTo(1.f, dp(530.93f, 478.8f), 100), act::moveTo(0.5f, dp(725.63f, 404.4f)),
                            act::moveTo(0.5f, dp(840.11f, 290.4f)), act::moveTo(0.4f, dp(857.24f, 163.2f)),
                            act::moveTo(0.1f, dp(815.77f, 99.6f))}));
  run(creamParticle, act::seq({act::jumpTo(1.f, dp(590.93f, 603.8f), 100), act::show(),
                               act::moveTo(0.5f, dp(785.63f, 529.4f)), act::moveTo(0.5f, dp(900.11f, 415.4f)),
                               act::moveTo(0.4f, dp(917.24f, 288.2f)), act::moveTo(0.1f, dp(875.77f, 224.6f))}));
  after(this, 1.f, [] { playSound("zombie_pain02.mp3"); });
  after(this, 2.5f, [this] { hint->Arrow2Indi(dp(869.86f, 312), 0.1f, 1.0f, -1, 1); });
  after(this, 2.6f, [this] { touchState.set(WaitTap); });
}

// Treats drop i; the drops may be done in any order. Retiring the mark keeps a drop from being
// counted twice, and sprayCount decides when the work is complete. The tool stops 200 right and
// 135 above the drop, the mist 50 and 60, so the nozzle and its spray stay together wherever the
// drop lies.
void Brain_Surgery::hitSpray(int i) {
  hitStart(Hit, 7, ThumbStage2);
  hint->HideArrow2(i);
  retireMark(i);
  const Vec2 spot = sprayDrop[i]->getPosition();
  run(useTool[7], act::seq({act::jumpTo(1.f, spot + dp(200, 135), 100), act::delay(2.f),
                            homeFlight(toolThumb[7]->getPosition())}));
  run(sprayParticle, act::seq({act::jumpTo(1.f, spot + dp(50, 60), 100), act::show(), act::delay(2.f), act::hide()}));
  // Each drop fades to an opacity of 5 and not to nothing; the last hit takes all five down to 0.
  run(sprayDrop[i], act::seq({act::delay(1.f), act::fadeTo(2.f, 5)}));
  after(this, 1.f, [] { playSound("Dorvel_spray.mp3"); });
  after(this, 3.f, [this, spot] { hint->Particle(spot, 0.5f, 0.1f, "newParticles_4.plist"); });
  after(this, 4.f, [this] {
    useTool[7]->setTexture("Use_7vek.png");
    restoreThumb(7);
  });
  ++sprayCount;
  const bool last = sprayCount == 5;
  repeatToolTail(7, last, 4.f, 4.1f);
  if (!last) return;
  // The fifth spot: the machine is done and the laser is lit.
  sprayCount = 6;
  // Overrides what hitStart set a few lines earlier. No drag row accepts thumb 7 with ThumbStage3,
  // so the machine cannot be used again.
  touchState.take(ToolDone);
  toolThumb[7]->setOpacity(ThumbStage3);
  for (int k = 1; k <= 5; ++k) run(sprayDrop[k], act::seq({act::delay(1.f), act::fadeTo(2.f, 0)}));
  // The restore at 4 s and the tail's timers at 4 and 4.1 s come first; state and code are written
  // again at 4.25 s so that whatever those leave is replaced before the laser is lit at 4.35 s.
  after(this, 4.25f, [this] {
    touchState.set(kFree);
    toolThumb[7]->setOpacity(ThumbStage3);
  });
  lightThumbAt(4.35f, 8);
  for (int k = 1; k <= 5; ++k) {
    after(this, 4.35f, [this, k] {
      hint->Arrow2Indi(laserSpot[k]->getPosition() + dp(0, 50), 0.1f, 0.5f, -1, k);
    });
  }
  hint->OneWayMove(dp(196.51f, 253.2f), dp(495.77f, 517.2f), 0, 4.4f, 1.0f, -1);
  releaseTouchesAfter(4.5f);
  // All five marks were retired by the spray and are needed again, so both position and scale are
  // set anew, this time on the laser spots.
  for (int k = 1; k <= 5; ++k) {
    targetMark[k]->setPosition(laserSpot[k]->getPosition());
    targetMark[k]->setScale(designScale());
  }
}

// Works like the spray, with mark j standing for spot j. Tool and flash are kept 150 apart across
// and 63 up: 190 - 40 and 78 - 15. The count rises before the test, so the fifth hit sees 5.
void Brain_Surgery::hitLaser(int j) {
  ++laserCount;
  hitStart(Hit, 8, ThumbStage2);
  hint->HideArrow2(j);
  retireMark(j);
  const Vec2 spot = laserSpot[j]->getPosition();
  run(useTool[8], act::seq({act::jumpTo(1.f, spot + dp(190, 78), 100), act::delay(2.f),
                            homeFlight(toolThumb[8]->getPosition())}));
  run(laserFlash, act::seq({act::jumpTo(1.f, spot + dp(40, 15), 100), act::show(), act::delay(2.f), act::hide()}));
  run(laserSpot[j], act::seq({act::delay(1.f), act::fadeTo(2.f, 5)}));
  schedule(&Brain_Surgery::Laser_Sound, 1.f, 1, 1.f);
  after(this, 1.f, [] { playSound("Ouch.mp3"); });
  after(this, 3.f, [this, spot] { hint->Particle(spot, 0.5f, 0.1f, "newParticles_4.plist"); });
  after(this, 4.f, [this] { restoreThumb(8); });
  const bool last = laserCount == 5;
  repeatToolTail(8, last, 4.f, 4.1f);
  if (!last) return;
  // The fifth spot: the tray brings the plate up.
  laserCount = 6;
  // The thumb is closed for further use as with the spray machine, but touchState does not go to
  // kFree afterwards: the next thing to touch is a piece on the tray and not a thumb.
  touchState.take(ToolDone);
  toolThumb[8]->setOpacity(ThumbStage3);
  for (int k = 1; k <= 5; ++k) run(laserSpot[k], act::seq({act::delay(1.f), act::fadeTo(2.f, 0)}));
  run(tray, act::seq({act::delay(4.2f), act::moveBy(1.f, dp(0, 500))}));
  run(plate, act::seq({act::delay(4.2f), act::moveBy(1.f, dp(0, 500))}));
  after(this, 4.2f, [] { playSound("tool_aayu.mp3"); });
  // Follows the tail's 4.1 s timer and replaces its result. The tray and the plate rise from 4.2
  // to 5.2 s, and the plate can be taken from 5.3 s, when both are at rest.
  after(this, 4.15f, [this] {
    touchState.set(SecondPhase);
    toolThumb[8]->setOpacity(ThumbStage3);
  });
  after(this, 5.3f, [this] { touchState.set(WaitPlate); });
  hint->OneWayMove(dp(355.15f, 85.2f), dp(678.76f, 388.8f), 0, 5.2f, 1.0f, -1);
  placeMark(1, {599.44f, 445.2f}, 1.f);
}

// The plate has no thumb, so 0 is passed for tool and code. It jumps and grows within 1 s and its
// holes appear as it lands. The tray is then away for 1 s and returns in the next, to be ready for
// a screw at 3.1 s.
void Brain_Surgery::hitPlate(int) {
  hitStart(PlateLaid, 0, 0);
  run(plate, act::spawn({act::jumpTo(1.f, dp(592.23f, 420), 100), act::scaleTo(1.f, 1.0f)}));
  for (int k = 1; k <= 4; ++k) run(plateHole[k], act::seq({act::delay(1.f), act::show()}));
  // The tray goes down and comes back with the screws.
  run(tray, act::seq({act::delay(1.f), act::moveBy(1.f, dp(0, -500)), act::moveBy(1.f, dp(0, 500))}));
  // The 2 s delay equals the tray's wait and its way down, so the screws rise exactly with its
  // return and seem to have been brought by it.
  for (int k = 1; k <= 4; ++k) run(screw[k], act::seq({act::delay(2.f), act::moveBy(1.f, dp(0, 500))}));
  scheduleOnce(&Brain_Surgery::ToolBack_Sound, 1.f);
  scheduleOnce(&Brain_Surgery::ToolCome_Sound, 2.f);
  after(this, 1.f, [this] {
    playSound("button_touch_Wood.mp3");
    hint->Particle(dp(610.25f, 428.4f), 1.0f, 0.1f, "Gen_Par.plist");
  });
  for (int k = 1; k <= 4; ++k) {
    after(this, 3.4f, [this, k] { hint->Arrow2Indi(plateHole[k]->getPosition(), 0.1f, 0.5f, -1, k); });
  }
  hint->OneWayMove(dp(427.27f, 133.2f), dp(621.07f, 272.4f), 0, 3.4f, 1.0f, -1);
  after(this, 3.1f, [this] { touchState.set(WaitScrew); });
  for (int k = 1; k <= 4; ++k) {
    targetMark[k]->setPosition(plateHole[k]->getPosition());
    targetMark[k]->setScale(designScale());
  }
}

void Brain_Surgery::hitScrew(int j) {
  // A copy, because screwNo changes as soon as another screw is taken.
  const int s = screwNo;
  hitStart(ScrewSet, 0, 0);
  hint->HideArrow2(j);
  retireMark(j);
  screw[s]->setOpacity(ThumbRest);
  // Screws may go into any hole, so the pairing must be remembered. With screw 3 in hole 1,
  // screwHole[3] is 1 and mark 3 is later put on hole 1.
  screwHole[s] = j;
  const Vec2 hole = plateHole[j]->getPosition();
  run(screw[s], act::jumpTo(1.f, hole, 100));
  after(this, 1.f, [this, hole] {
    playSound("put_on_tray_metal.mp3");
    hint->Particle(hole, 0.25f, 0.1f, "Gen_Par.plist");
  });
  after(this, 1.1f, [this] { touchState.set(WaitScrew); });
  // ThumbRest in a screw's opacity means set. If one of the four is not set yet the method ends
  // here, and the timer above gives WaitScrew back at 1.1 s.
  for (int k = 1; k <= 4; ++k) {
    if (!thumbIs(screw[k], ThumbRest)) return;
  }
  // The fourth screw: the tray leaves and the screwdriver is lit.
  touchState.take(LastScrewSet);
  for (int k = 1; k <= 4; ++k) plateHole[k]->setOpacity(ThumbInHand);
  run(tray, act::seq({act::delay(1.f), act::moveBy(1.f, dp(0, -500))}));
  scheduleOnce(&Brain_Surgery::ToolBack_Sound, 1.f);
  lightThumbAt(1.f, 9);
  for (int k = 1; k <= 4; ++k) {
    // The position is read when the timer fires, at 1.1 s. The last screw's jump lasts 1 s, so by
    // then it lies in its hole and the arrow points at the right place.
    after(this, 1.1f, [this, k] { hint->Arrow2Indi(screw[k]->getPosition() + dp(0, 50), 0.1f, 0.5f, -1, k); });
  }
  // Must come after 1.1 s: the timer booked further up still sets WaitScrew then, and this one
  // replaces it so that the screwdriver's thumb can be picked.
  after(this, 1.15f, [this] { touchState.set(kFree); });
  hint->OneWayMove(dp(190.2f, 100.8f), dp(612.06f, 306), 0, 1.1f, 1.0f, -1);
  releaseTouchesAfter(1.2f);
  // Each screw's mark goes where the screw comes to rest: in its hole, also for
  // the screw that is still on its way there.
  for (int k = 1; k <= 4; ++k) {
    targetMark[k]->setPosition(plateHole[screwHole[k]]->getPosition());
    targetMark[k]->setScale(designScale());
  }
}

// Here j is the number of a screw and not of a hole, because hitScrew put mark k where screw k
// lies. The picture, the arrow and the mark all go by that number.
void Brain_Surgery::hitScrewdriver(int j) {
  ++screwCount;
  hitStart(Hit, 9, ThumbStage2);
  hint->HideArrow2(j);
  retireMark(j);
  schedule(&Brain_Surgery::Screw_Sound, 0.5f, 0, 1.f);
  const Vec2 head = screw[j]->getPosition();
  // The jump of 1 s and four moves of 0.25 s bring the tool to 2 s, which is when the screw
  // changes to its driven picture. The ups and downs cancel out, so the tool stays over the head
  // until it leaves.
  run(useTool[9], act::seq({act::jumpTo(1.f, head + dp(20, 149), 100), act::moveBy(0.25f, dp(0, 10)),
                            act::moveBy(0.25f, dp(0, -10)), act::moveBy(0.25f, dp(0, 10)),
                            act::moveBy(0.25f, dp(0, -10)), act::moveBy(0.01f, dp(0, -40)),
                            homeFlight(toolThumb[9]->getPosition())}));
  after(this, 2.f, [this, j] {
    screw[j]->setTexture("screw_2vek.png");
    hint->Particle(screw[j]->getPosition(), 0.5f, 0.1f, "newParticles_4.plist");
  });
  after(this, 3.f, [this] { restoreThumb(9); });
  const bool last = screwCount == 4;
  repeatToolTail(9, last, 3.f, 3.1f);
  if (!last) return;
  // The fourth screw: page 4 comes and the tray brings the stitch patch.
  screwCount = 5;
  touchState.take(ToolDone);
  toolThumb[9]->setOpacity(ThumbStage3);
  slidePage(3.f, 7, 9, false);
  slidePage(3.f, 10, 11, true);
  // An absolute target, where the other tray moves are relative: 39.6 is the starting height of
  // -460.4 raised by 500. The patch beside it rises by 500 over the same second.
  run(tray, act::seq({act::delay(5.f), act::moveTo(1.f, dp(409.24f, 39.6f))}));
  run(stitchSkin, act::seq({act::delay(5.f), act::moveBy(1.f, dp(0, 500))}));
  scheduleOnce(&Brain_Surgery::ToolCome_Sound, 3.f);
  // Only the glow is shown here. The needle's thumb is lit by hitStitchPatch, since the patch has
  // to be laid first.
  after(this, 5.f, [this] {
    thumbGlow->setPosition(toolThumb[10]->getPosition());
    thumbGlow->setVisible(true);
  });
  hint->OneWayMove(dp(382.2f, 69.6f), dp(665.24f, 432), 0, 6.0f, 1.0f, -1);
  // Replaces what the restore at 3 s and the tail at 3.1 s leave, so that input stays closed
  // during the page change until WaitStitchPatch is set at 6.1 s.
  after(this, 3.2f, [this] {
    touchState.set(ToolDone);
    toolThumb[9]->setOpacity(ThumbStage3);
  });
  after(this, 6.1f, [this] { touchState.set(WaitStitchPatch); });
  placeMark(1, {621.97f, 447.6f}, 1.f);
}

// Laid like the plate, growing from 0.4 to full size during the jump. The tray goes down as it
// lands, and the needle is lit at 2 s, with touches following 0.1 s later. The needle's mark is
// the spot where the marker and the scalpel began.
void Brain_Surgery::hitStitchPatch(int) {
  hitStart(StitchPatchLaid, 0, 0);
  run(stitchSkin, act::spawn({act::jumpTo(1.f, dp(592.23f, 420), 100), act::scaleTo(1.f, 1.0f)}));
  run(tray, act::seq({act::delay(1.f), act::moveBy(1.f, dp(0, -500))}));
  scheduleOnce(&Brain_Surgery::ToolBack_Sound, 1.f);
  after(this, 1.f, [this] {
    playSound("button_touch_Wood.mp3");
    hint->Particle(dp(610.25f, 428.4f), 1.0f, 0.1f, "Gen_Par.plist");
  });
  lightThumbAt(2.f, 10);
  hint->OneWayMove(dp(194.7f, 400.8f), dp(653.52f, 649.2f), 0, 2.0f, 1.0f, -1);
  hint->Round1Indi1(dp(578.7f, 658.8f), 2.0f, 1.0f, -1, 1, 1);
  releaseTouchesAfter(2.1f);
  placeMark(1, {578.7f, 658.8f}, 2.f);
}

// Begins the seam with the same 1 s jump and 1.5 s of moves as the marker. The sound and the
// rocking are delayed by 1 s so that they start with the first stitch and not during the jump.
void Brain_Surgery::hitNeedle(int) {
  hitStart(Hit, 10, ThumbStage2);
  hint->HideRound1(1);
  run(useTool[10], act::seq({act::jumpTo(1.f, dp(523.72f, 673.2f), 100), act::moveTo(0.5f, dp(745.46f, 616.8f)),
                             act::moveTo(0.5f, dp(884.28f, 494.4f)), act::moveTo(0.4f, dp(932.06f, 333.6f)),
                             act::moveTo(0.1f, dp(901.41f, 249.6f)), act::moveTo(0.01f, dp(894.2f, 241.2f))}));
  run(stitchLine, act::seq({act::delay(1.f), act::progressTo(1.5f, 35)}));
  schedule(&Brain_Surgery::Touchwood_Sound, 0.25f, 5, 1.f);
  scheduleOnce(&Brain_Surgery::Soy_Rotate, 1.f);
  after(this, 2.5f, [this] { hint->Arrow2Indi(dp(954.59f, 342), 0.1f, 1.0f, -1, 1); });
  after(this, 2.6f, [this] { touchState.set(WaitTap); });
}

// The plaster ends the operation.
void Brain_Surgery::hitPlaster(int) {
  // The win is recorded first, before any animation or timer, so it does not depend on the
  // remaining two seconds being played.
  levelWon();
  // The state stays kInHand, but with ThumbStage2 the plaster's drag row and the first branch of
  // touchEnd no longer match. The tool can therefore neither hit twice nor be sent back while it
  // jumps.
  hitStart(kInHand, 11, ThumbStage2);
  run(useTool[11], act::seq({act::jumpTo(1.f, plaster->getPosition(), 100), act::hide()}));
  run(plaster, act::seq({act::delay(1.f), act::show()}));
  showNextAndPay();
  after(this, 1.f, [this] {
    playSound("paper-rip.mp3");
    restoreThumb(11);
  });
  after(this, 2.f, [this] { levelEndConfetti(); });
  slidePage(2.f, 10, 11, false);
  after(this, 2.f, [this] { touchState.set(OperationOver); });
}

// ---------------------------------------------------------------- touch end
void Brain_Surgery::touchEnd(Vec2) {
  // The state is read once, so a branch that changes it cannot make a later one match. A release
  // in a state without a branch does nothing: a tool that has just hit its mark is left to its
  // animation.
  const int state = touchState.value();
  if (state == kInHand && toolNo >= 1 && thumbIs(toolThumb[toolNo], ThumbInHand)) {
    releaseTool();
  } else if (state == SecondPhase && thumbIs(toolThumb[1], ThumbStage3)) {
    putBackForTap(1, WaitTap);
    placeMark(1, {669, 300}, 1.f);
    tipProbe->setScale(3 * designScale(), 6 * designScale());
  } else if (state == SecondPhase && thumbIs(toolThumb[2], ThumbStage3)) {
    putBackForTap(2, WaitTap);
    iodineSound.stop();
    // The percentage stays; mark 1 leaves its rub spot.
    placeMark(1, kBowlMark, 1.f);
    tipProbe->setScale(3 * designScale(), 6 * designScale());
  } else if (state == SecondPhase && thumbIs(toolThumb[5], ThumbStage3)) {
    // The lifter goes back to a tappable stage beside the wound and not to its thumb, because it
    // still carries the skin. Thumb code and state together make its tap row match again.
    touchState.take(WaitTap);
    toolThumb[5]->setOpacity(ThumbStage2);
    playSound("general_tools_back_to_place.mp3");
    flyBack(useTool[5], homePos, 0.5f, "", false);
    hint->OneWayMove(dp(501.18f, 444), dp(524.62f, 79.2f), 0, 0.5f, 1.0f, -1);
  } else if (state == PlateInHand) {
    touchState.take(WaitPlate);
    playSound("general_tools_back_to_place.mp3");
    flyBack(plate, homePos, 0.5f, "", false);
    hint->OneWayMove(dp(355.15f, 85.2f), dp(678.76f, 388.8f), 0, 0.5f, 1.0f, -1);
  } else if (state == ScrewInHand) {
    // The plate and the patch may be caught again in flight, but a screw first has to land. During
    // those 0.5 s no other screw can be taken, so screwNo and homePos still belong to the one that
    // is flying.
    touchState.take(ScrewFliesBack);
    playSound("general_tools_back_to_place.mp3");
    flyBack(screw[screwNo], homePos, 0.5f, "", false);
    after(this, 0.5f, [this] { touchState.set(WaitScrew); });
  } else if (state == StitchPatchInHand) {
    touchState.take(WaitStitchPatch);
    playSound("general_tools_back_to_place.mp3");
    flyBack(stitchSkin, homePos, 0.5f, "", false);
    hint->OneWayMove(dp(382.2f, 69.6f), dp(665.24f, 432), 0, 0.5f, 1.0f, -1);
  }
}

// The ToolReturn, with what each tool takes back with it.
void Brain_Surgery::releaseTool() {
  // Reached when a tool is dropped before its first hit, so it goes right back to the rail. The
  // switch undoes what pickExtras started, lowering a vessel or silencing the saw, and for the
  // marker, the scalpel and the lifter it shows the hint again.
  touchState.take(kInHand);
  switch (toolNo) {
    case 1: bringDown({medicineBottleTop, medicineBottle}, kBottleDown, {93, 449}); break;
    case 2: bringDown({iodineFront, iodineBack}, kBottleDown, {93.5f, 325.5f}); break;
    case 3: hint->OneWayMove(dp(187.49f, 80.4f), dp(653.52f, 649.2f), 0, 0.5f, 1.0f, -1); break;
    case 4: hint->OneWayMove(dp(178.48f, 404.4f), dp(650.82f, 664.8f), 0, 0.5f, 1.0f, -1); break;
    case 5: hint->OneWayMove(dp(201.01f, 243.6f), dp(1077.69f, 326.4f), 0, 0.5f, 1.0f, -1); break;
    case 6:
      sawSound.stop();
      useTool[6]->stopAllActions();
      break;
    default: break;
  }
  // Comes after the switch on purpose: stopAllActions ends the saw's endless frames, and called
  // later it would also stop any action started on the tool here.
  returnTool(toolNo);
}
