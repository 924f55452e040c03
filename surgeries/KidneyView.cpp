/*
 * Runs a kidney operation as a chain of touch steps: a tool is taken from its thumb, dragged until
 * its box or tip meets the target, and a timed sequence then plays and lights the next thumb.
 * Three pieces of shared state decide what a touch may do: stepNo orders the taps and drags,
 * touchLock says whether touches are taken, and the opacity of thumbs and targets doubles as a
 * state code. touchStart picks or taps, touchMove carries the tool and fires the step, and
 * touchEnd sends home a tool that missed. Delays within a step are matched by hand to the lengths
 * of its actions, so change them together.
 */
#include "surgeries/KidneyView.h"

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

// The tray, in thumb order: page 1 = 1-3, page 2 = 4-6, page 3 = 7-9.
constexpr ComeTool kTools[] = {
    {"syringe: filled at the bottle, injected at the red dot", 320},
    {"cotton: dipped in the iodine bowl, rubbed over the skin", 0},
    {"marker: draws the incision line", 0},
    {"blade: cuts along the line", 0},
    {"clamp: set on the cut, opened and closed by taps on its first part", 0},
    {"laser: burns the three injuries", 0},
    {"cream tube: covers the three burns, one pick each", 0},
    {"forceps: lift out the three stones", 0},
    {"needle: sews the kidney, then the skin", 0},
};
constexpr ComeRail kRail{1435, 935};

// The bottle and the iodine bowl wait below the screen until their tool is picked.
constexpr Vec2 kBottleDown{674, -400};
constexpr Vec2 kBottleUp{674, 150};
// Both halves of the bowl use these two points and must move together, or the cotton no longer
// dips between them.
constexpr Vec2 kBowlDown{699, -404};
constexpr Vec2 kBowlUp{699, 96};
// The filled syringe set down beside the bottle.
constexpr Vec2 kSyringeDown{676, 504};
// The arrow on clamp part 1, which every opening and closing tap hits.
constexpr Vec2 kClampArrow{599, 166};
constexpr Vec2 kClampBurst{469, 284};
// The wound closes into this point at the last closing tap.
constexpr Vec2 kWoundCentre{480, 310};

// Entry 0 is left empty in the tables of targets, so that index i matches the numbers in the image
// names; loops over them start at 1.
constexpr Vec2 kInjury[4] = {{}, {476, 112}, {493, 474}, {378, 462}};
// Where the stones lie hidden at first; the second opening tap moves them on to (526, 252), (554,
// 202) and (566, 151), where the forceps find them.
constexpr Vec2 kStoneAt[4] = {{}, {503, 248}, {517, 206}, {528, 164}};
constexpr Vec2 kKidneyStitchAt[10] = {{},         {612, 390}, {612, 370}, {612, 350}, {612, 330},
                                      {612, 309}, {612, 289}, {612, 270}, {612, 250}, {612, 234}};
// Sixteen stitches, one more than kSkinPath has strokes.
constexpr Vec2 kSkinStitchAt[17] = {{},         {435, 511}, {435, 487}, {444, 458}, {448, 429}, {454, 404},
                                    {460, 376}, {466, 348}, {472, 319}, {478, 290}, {484, 261}, {490, 231},
                                    {496, 202}, {501, 174}, {509, 144}, {513, 117}, {518, 87}};

// The tips of the tools that treat several targets, from the finger.
constexpr Vec2 kLaserTool{-60, -300};
// The laser is drawn at the finger plus (-60, -300), so its tip lies (-130, 360) from the sprite's
// own position. kLaserPose follows from that: pose 1 at (609, -258) puts the tip at (479, 102),
// close to injury 1 at (476, 112).
constexpr Vec2 kLaserTip{-190, 60};
constexpr Vec2 kCreamTip{-110, -40};
constexpr Vec2 kForcepsTip{-130, 80};
constexpr Vec2 kCottonTip{10, -140};
// Where each tool stands while it treats target i.
constexpr Vec2 kLaserPose[4] = {{}, {609, -258}, {634, 108}, {510, 97}};
// Start and end of the tube's stroke. With kCreamTip added, stroke 1 takes the tip from (458, 126)
// to (478, 95), across injury 1 at (476, 112).
constexpr Vec2 kCreamStroke[4][2] = {{}, {{568, 166}, {588, 135}}, {{595, 499}, {630, 530}}, {{467, 490}, {514, 513}}};
// Set against the stones' places after the second opening tap. Pose 1 plus kForcepsTip gives (524,
// 242), next to stone 1 at (526, 252).
constexpr Vec2 kForcepsPose[4] = {{}, {654, 162}, {684, 114}, {694, 66}};

// The rub: 245 counted moves raise the iodine to full and the dial to 100 %.
constexpr int kIodineFull = 245;

// The needle's path along the skin cut: an inward stroke shows stitch k, an
// outward one turns the needle back.
struct Stroke {
  Vec2 in;
  float inSeconds;
  // Not read when outSeconds is 0.
  Vec2 out;
  // Zero means that no outward stroke follows, as in the last entry.
  float outSeconds;
};
// The inward strokes add up to 5.3 s and the outward ones to 3.8 s, 9.1 s in all; the 9.3 s and
// 9.8 s delays in sewSkin depend on that sum. This table counts from 0, so stitch k uses entry k -
// 1.
constexpr Stroke kSkinPath[15] = {
    {{383, 562}, 0.3f, {355, 534}, 0.3f}, {{383, 540}, 0.3f, {360, 505}, 0.3f},
    {{389, 513}, 0.3f, {367, 475}, 0.3f}, {{397, 482}, 0.3f, {374, 447}, 0.3f},
    {{400, 458}, 0.3f, {379, 421}, 0.3f}, {{406, 432}, 0.3f, {384, 394}, 0.3f},
    {{411, 400}, 0.3f, {395, 337}, 0.3f}, {{424, 343}, 0.3f, {402, 308}, 0.2f},
    {{433, 313}, 0.5f, {407, 277}, 0.2f}, {{437, 283}, 0.5f, {416, 249}, 0.2f},
    {{443, 254}, 0.5f, {418, 218}, 0.2f}, {{450, 226}, 0.5f, {428, 189}, 0.3f},
    {{455, 198}, 0.3f, {433, 164}, 0.3f}, {{460, 171}, 0.3f, {435, 133}, 0.3f},
    {{462, 139}, 0.3f, {}, 0.f},
};

// Constants are kept in design units. The builder is given them raw, while positions and offsets
// set during play are converted here first.
Vec2 dp(float x, float y) { return designPoint(x, y); }
Vec2 dp(Vec2 p) { return designPoint(p.x, p.y); }

// A scale to separate x and y factors (times designScale) over `seconds`.
eng::FiniteTimeAction* scaleXY(float seconds, float sx, float sy) {
  return eng::ScaleTo::create(seconds, sx * designScale(), sy * designScale());
}

// Sets the scale from which a later scaleXY action starts, with both measured against designScale.
// A null node is ignored.
void setScaleXY(eng::Node* node, float sx, float sy) {
  if (node) node->setScale(sx * designScale(), sy * designScale());
}

}  // namespace

// ---------------------------------------------------------------- creation
eng::Scene* KidneyView::createScene() { return sceneOf<KidneyView>(); }

KidneyView* KidneyView::create() { return eng::makeRef<KidneyView>(); }

KidneyView::~KidneyView() = default;

// Sets the step and builds the nodes inside openScene's call-back, then brings in the first page.
// ToolCome works on thumbs that buildScene made, so it runs only after the scene has opened.
bool KidneyView::init() {
  const bool opened = openScene(&Hand_Kindney_View, coin_Kidney_View, [this](NodeBuilder& build) {
    stepNo = StepIdle;
    buildScene(build);
  });
  if (!opened) return false;
  // Thumbs can be touched as the first page slides in, but none is ready
  // before ToolCome(1) lights thumb 1 (the locked syringe can be bought).
  ToolCome(1);
  return true;
}

// Adds the nodes from back to front and leaves the props of later steps hidden, transparent or
// below the screen. The steps then move, show and fade these nodes, so a change of order here
// changes what covers what.
void KidneyView::buildScene(NodeBuilder& build) {
  build.sprite("Kidney_bg.png", {512, 384});
  build.sprite("Kidney_bg_body.png", {512, 384});
  iodineLayer = build.sprite("Kidney_apply_iodin.png", {493, 290});
  // The opacity is also the rub's progress: rubIodine compares it with kIodineFull, so it has to
  // start at 0.
  if (iodineLayer) iodineLayer->setOpacity(0);
  bowlBack = build.sprite("BackSpine_iodin_back.png", kBowlDown);
  redDot = build.sprite("red_dotvek.png", {501, 306});
  // Transparent rather than hidden; its box is what the syringe is tested against at step 1.
  if (redDot) redDot->setOpacity(0);
  wound = build.sprite("Kidney_final_injury_cut_3.png", kWoundCentre);
  // A tenth of its width, until the opening taps widen it to 0.5, 0.7 and 1. Even while hidden it
  // is the target that carry tests the clamp against.
  setScaleXY(wound, 0.1f, 1);
  if (wound) wound->setVisible(false);
  for (int i = 1; i <= 3; ++i) {
    creamInjury[i] = build.sprite(numbered("Kidney_cream_injury_%d.png", i), kInjury[i]);
    if (creamInjury[i]) creamInjury[i]->setVisible(false);
  }
  for (int i = 1; i <= 3; ++i) {
    creamSpotOf[i] = build.sprite(numbered("Kidney_applied_cream_%d.png", i), kInjury[i]);
    // Left visible with opacity 0, which is how carry recognises a spot that has had no cream yet.
    if (creamSpotOf[i]) creamSpotOf[i]->setOpacity(0);
  }
  // The injuries start away from their final places because the wound is still closed. Injury 1
  // starts at (476, 212), goes to (466, 116) on the first opening tap and reaches (476, 112) on
  // the second.
  const Vec2 laserAt[4] = {{}, kInjury[1] + Vec2(0, 100), kInjury[2] + Vec2(-30, 0), kInjury[3] + Vec2(100, 0)};
  for (int i = 1; i <= 3; ++i) {
    laserInjury[i] = build.sprite(numbered("Kidney_laser_injury_%d.png", i), laserAt[i]);
    setScaleXY(laserInjury[i], 0.1f, 1);
    if (laserInjury[i]) laserInjury[i]->setVisible(false);
  }
  for (int i = 1; i <= 3; ++i) {
    stone[i] = build.sprite(numbered("Kidney_stone_%d.png", i), kStoneAt[i]);
    setScaleXY(stone[i], 0.1f, 1);
    if (stone[i]) stone[i]->setVisible(false);
  }
  kidneyCut = build.sprite("Kidney_kidney_cut_1.png", kWoundCentre);
  // This cut opens in height while the wound opens in width: its y factor grows from 0.1 to 1 over
  // the three taps.
  setScaleXY(kidneyCut, 1, 0.1f);
  if (kidneyCut) kidneyCut->setVisible(false);
  buildThumbs(build, kTools, "Kidney_thumb_%d.png", kRail, ThumbRest);
  buildGlow(build, "GlowImage_Kideny.png");
  buildUseTools(build, "Kidney_UseTool_%d.png", 0, false);
  // The finger holds the forceps at this point of the sprite, not at its middle; kForcepsTip and
  // kForcepsPose are measured from here, so all three change together.
  if (useTool[8]) useTool[8]->setAnchorPoint({0.3f, 0.7f});
  bottle = build.sprite("kidney_injection_bottle_ani_1.png", kBottleDown);
  injectingSyringe = build.sprite("Kidney_use_injection_1.png", {657, 470});
  if (injectingSyringe) injectingSyringe->setVisible(false);
  // Drawn over the bowl's back, so the cotton dips between the two.
  bowlFront = build.sprite("BackSpine_iodin_front.png", kBowlDown);
  // Both lines lie on the same spot, so the cut runs over the drawn line. The marker line is the
  // target of the pen and the blade alike, and its position still places bursts and hints after it
  // has been hidden.
  markerLine = build.bar("Kidney_marker_line_2.png", {478, 297}, {0, 1}, {0, 1}, 0, 0);
  bladeLine = build.bar("Kidney_blade_cut.png", {478, 297}, {0, 1}, {0, 1}, 0, 0);
  for (int k = 1; k <= 9; ++k) {
    kidneyStitch[k] = build.sprite("kidney_stitch.png", kKidneyStitchAt[k]);
    if (kidneyStitch[k]) kidneyStitch[k]->setVisible(false);
  }
  for (int k = 1; k <= 16; ++k) {
    skinStitch[k] = build.sprite("Kidney_stitch_.png", kSkinStitchAt[k]);
    if (skinStitch[k]) skinStitch[k]->setVisible(false);
  }
  // Part 3 is added before part 2, so part 2 is drawn over it.
  clampPart[1] = build.sprite("Kidney_clamp_part_1.png", {505, 81});
  clampPart[3] = build.sprite("Kidney_clamp_part_3.png", {432, 210});
  clampPart[2] = build.sprite("Kidney_clamp_part_2.png", {519, 229});
  for (int p = 1; p <= 3; ++p) {
    if (clampPart[p]) clampPart[p]->setVisible(false);
  }
  buildLocks(build);
  // The panel is parked 500 units down; tapStep brings it up for the rub, and rubIodine or
  // touchEnd sends it back.
  buildRubPanel(build, {0, -500}, {269, 88.5f}, {260.5f, 88.5f}, {296, 87.5f});
  buildProbe(build, {523, 563}, 1);

  std::vector<std::pair<eng::Node*, std::string>> names = {
      {iodineLayer, "iodineLayer"}, {bowlBack, "bowlBack"},     {bowlFront, "bowlFront"},
      {redDot, "redDot"},           {wound, "wound"},           {kidneyCut, "kidneyCut"},
      {bottle, "bottle"},           {injectingSyringe, "injectingSyringe"},
      {markerLine, "markerLine"},   {bladeLine, "bladeLine"},   {panel.layer, "rubPanel"},
  };
  for (int i = 1; i <= 3; ++i) {
    names.push_back({creamInjury[i], "creamInjury" + std::to_string(i)});
    names.push_back({creamSpotOf[i], "creamSpot" + std::to_string(i)});
    names.push_back({laserInjury[i], "laserInjury" + std::to_string(i)});
    names.push_back({stone[i], "stone" + std::to_string(i)});
    names.push_back({clampPart[i], "clampPart" + std::to_string(i)});
  }
  for (int k = 1; k <= 9; ++k) names.push_back({kidneyStitch[k], "kidneyStitch" + std::to_string(k)});
  for (int k = 1; k <= 16; ++k) names.push_back({skinStitch[k], "skinStitch" + std::to_string(k)});
  for (const auto& [node, name] : names) {
    if (node) node->setName(name);
  }
}

// ---------------------------------------------------------------- tray stages
void KidneyView::ToolCome(int n) {
  // Brings tool n into play. The first tool of a page slides its whole page in; the others are
  // already on the rail and are only lit. The step that finishes one tool calls this for the next,
  // and a number outside 1 to 9 does nothing.
  if (n < 1 || n > 9) return;
  // Each thumb's hint, with the thumb and target read when it is lit.
  auto hintFor = [this, n] {
    if (!hint) return;
    auto oneWay = [this](Vec2 from, Vec2 to) { hint->OneWayMove(from, to, 0, 0.5f, 1, -1); };
    const Vec2 right = dp(100, 0);
    switch (n) {
      case 1: ArrowHand(1); break;
      case 3: oneWay(toolThumb[3]->getPosition() + dp(100, -50), markerLine->getPosition()); break;
      case 4: oneWay(toolThumb[4]->getPosition() + right, markerLine->getPosition() + right); break;
      case 5: oneWay(toolThumb[5]->getPosition() + right, markerLine->getPosition() + right); break;
      case 9: oneWay(toolThumb[9]->getPosition() + right, kidneyStitch[1]->getPosition() + right); break;
      // The remaining tools get no hint when they light; pick shows theirs once the tool has been
      // taken.
      default: break;
    }
  };
  if (n == 1 || n == 4 || n == 7) {
    // The 0.3 s spacing runs on from the level's first thumb, page after page.
    const float first = (n - 1) * 0.3f;
    // For n = 4 the thumbs start at 0.9, 1.2 and 1.5 s, for n = 7 at 1.8, 2.1 and 2.4 s.
    pageIn({{n, first}, {n + 1, first + 0.3f}, {n + 2, first + 0.6f}});
    releaseTouchesAfter(1.7f);
    // Touches open at 1.7 s on every page, but thumbs 4 and 7 are lit only at 2 and 3 s, after
    // their later slides.
    lightThumb(n == 1 ? 1.7f : n == 4 ? 2.f : 3.f, n, hintFor);
    return;
  }
  lightThumb(0, n, hintFor);
  releaseTouchesAfter(0.5f);
}

void KidneyView::ToolOut(int n) {
  if (n < 1 || n > 3) return;
  // Page n holds thumbs 3n - 2 to 3n, so page 2 gives 4, 5 and 6.
  const int first = 3 * n - 2;
  pageOut({{first, 0}, {first + 1, 0}, {first + 2, 0}}, 0.5f, false);
  // Pages 1 and 2 are only cleared here. drawMarker and burnInjury call ToolCome for the next page
  // one second later, when the 0.5 s slide is over.
  if (n != 3) return;
  // The level ends: the reward, then the confetti and the next button, in one frame.
  after(this, 0.5f, [this] {
    if (hud) hud->Money_Get();
  });
  after(this, 0.5f, [this] {
    levelEndConfetti();
    if (hud) hud->Enter_Next_Btn();
  });
}

// The numbers stand for places to point at, not for tools; 3 has no place and shows nothing.
void KidneyView::ArrowHand(int n) {
  struct Point {
    Vec2 at;
    float delay;
  };
  Point p;
  switch (n) {
    case 1: p = {{935, 444}, 1}; break;     // thumb 1
    case 2: p = {{685, 281}, 0}; break;     // the bottle, raised
    case 4: p = {{676, 567}, 1}; break;     // the filled syringe, set down
    case 5: p = {{694, 238}, 1}; break;     // the iodine bowl, raised
    default: return;
  }
  if (hint) hint->Arrow2Indi(dp(p.at), p.delay, 1, -1, 1);
}

// Rings the places still to be treated. Targets 2 to 4 are filtered by opacity 255, which a
// treated one has lost, so picking the laser, cream or forceps again marks just what is left. An
// unknown n draws nothing.
void KidneyView::RoundIndi(int n) {
  if (!hint) return;
  if (n == 1) {
    hint->Round1Indi1(dp(502, 298), 0.1f, 1, -1, 1, 1);
    return;
  }
  eng::Sprite* const* targets = n == 2 ? laserInjury : n == 3 ? stone : n == 4 ? creamInjury : nullptr;
  if (!targets) return;
  for (int i = 1; i <= 3; ++i) {
    if (!thumbIs(targets[i], 255)) continue;
    // The cream's rings stand on the spots, which lie on the injuries.
    eng::Sprite* at = n == 4 ? creamSpotOf[i] : targets[i];
    if (at) hint->Round1Indi1(at->getPosition(), 0.1f, 1, -1, i, i);
  }
}

// ---------------------------------------------------------------- touch start
void KidneyView::touchStart() {
  // A touch is dropped unless the lock is free, which keeps a second pick or tap out while a
  // sequence plays.
  if (touchLock.value() != kFree) return;
  // One touch acts on one thing: a thumb picked or bought takes no tap step too.
  for (int k = 1; k <= toolCount(); ++k) {
    if (!boxContains(toolThumb[k], touchPos)) continue;
    if (isLocked(k)) {
      // The locked syringe can be bought before its thumb is lit.
      buyTool(k);
      return;
    }
    if (thumbIs(toolThumb[k], ThumbReady)) {
      pick(k);
      return;
    }
  }
  // Reached only when no thumb was bought or picked. Thumbs 2 and 9 are tested once more in there,
  // for steps 3 and 13.
  tapStep();
}

// pickTool does what all tools share, and the switch adds what one tool needs: the bottle or bowl
// raised, a loop started, or rings on the targets. It runs again after a missed drag, so each case
// must bear being repeated.
void KidneyView::pick(int k) {
  pickTool(k, true, toolThumb[k]->getPosition());
  toolThumb[k]->setScale(designScale());
  toolThumb[k]->setTexture("ButtonBlanck_Kidney.png");
  if (hint) hint->HideAllArrow2(5);
  switch (k) {
    case 1:
      useTool[1]->setTexture("Kidney_UseTool_1.png");
      if (bottle) {
        bottle->setTexture("kidney_injection_bottle_ani_1.png");
        slideEased({bottle}, dp(kBottleUp));
      }
      ArrowHand(2);
      break;
    case 2:
      // Until the cotton has been dipped, the bowl comes up with every pick.
      if (thumbIs(bowlBack, 255)) {
        slideEased({bowlBack, bowlFront}, dp(kBowlUp));
        ArrowHand(5);
      }
      break;
    case 3:
    case 4:
    case 5:
      if (hint) hint->HideHand();
      break;
    case 6:
      useTool[6]->setLocalZOrder(5);
      // The same offset as in carry, so the laser does not jump when the finger first moves.
      useTool[6]->setPosition(touchPos + dp(kLaserTool));
      RoundIndi(2);
      break;
    case 7:
      useTool[7]->setLocalZOrder(5);
      RoundIndi(4);
      break;
    case 8:
      useTool[8]->setLocalZOrder(5);
      RoundIndi(3);
      break;
    case 9:
      toolLoop[9].start("taka_levena.mp3", true);
      if (hint) hint->HideHand();
      useTool[9]->setLocalZOrder(5);
      break;
    default:
      break;
  }
  holdTouch();
}

// The taps of the step machine; at most one matches, each needing its stepNo.
bool KidneyView::tapStep() {
  if (stepNo == 0 && boxContains(useTool[1], touchPos) && thumbIs(toolThumb[1], ThumbStage2)) {
    // The filled syringe is taken up; the bottle leaves the view.
    if (hint) hint->HideAllArrow2(5);
    playSound("button_touch.mp3");
    unlightThumb(1);
    toolThumb[1]->setTexture("ButtonBlanck_Kidney.png");
    toolThumb[1]->setScale(designScale());
    RoundIndi(1);
    useTool[1]->setVisible(true);
    // From its raised place at y = 150 this takes the bottle to -350, below the screen.
    if (bottle) bottle->setPosition(bottle->getPosition() + dp(0, -500));
    // From here the syringe is dragged because of stepNo, no longer because of its thumb's code.
    stepNo = 1;
    lockTouches(kInHand);
    holdTouch();
    return true;
  }
  // The thumb counts as well as the cotton, because after an interrupted rub the cotton has flown
  // back to it.
  if (stepNo == 3 && (boxContains(useTool[2], touchPos) || boxContains(toolThumb[2], touchPos))) {
    // The dipped cotton is taken up for the rub; the bowl leaves.
    if (bowlBack) bowlBack->setOpacity(254);
    if (hint) {
      hint->HideHand();
      hint->HideAllArrow2(5);
    }
    playSound("button_touch.mp3");
    // From (699, 96) this ends at (1498, -308), beyond the lower right corner.
    run(bowlFront, act::moveBy(0.1f, dp(799, -404)));
    run(bowlBack, act::moveBy(0.1f, dp(799, -404)));
    toolLoop[2].start("cotton.mp3", true);
    useTool[2]->setVisible(true);
    unlightThumb(2);
    toolThumb[2]->setTexture("ButtonBlanck_Kidney.png");
    if (panel.layer) panel.layer->setPosition(0, 0);
    stepNo = 4;
    lockTouches(kInHand);
    holdTouch();
    return true;
  }
  const bool onClamp = boxContains(clampPart[1], touchPos);
  if (onClamp && stepNo >= 6 && stepNo <= 8) {
    openingTap();
    return true;
  }
  if (onClamp && stepNo >= 10 && stepNo <= 12) {
    closingTap();
    return true;
  }
  if (stepNo == 13 && boxContains(toolThumb[9], touchPos)) {
    // The needle is taken again for the skin.
    playSound("button_touch.mp3");
    toolLoop[9].start("taka_levena.mp3", true);
    if (hint) hint->HideHand();
    stepNo = 14;
    lockTouches(kInHand);
    // The needle is taken here without pickTool, so its home is set by hand; touchEnd and sewSkin
    // fly it back to this point.
    homePos = toolThumb[9]->getPosition();
    useTool[9]->setPosition(homePos);
    useTool[9]->setVisible(true);
    unlightThumb(9);
    toolThumb[9]->setTexture("ButtonBlanck_Kidney.png");
    holdTouch();
    return true;
  }
  return false;
}

// Three taps on clamp part 1 spread the wound until the kidney shows.
void KidneyView::openingTap() {
  // Steps 6, 7 and 8 give taps 1, 2 and 3. The step moves on before the animation starts, and the
  // lock keeps the next tap out until the parts have stopped.
  const int tap = stepNo - 5;
  ++stepNo;
  lockTouches(kRunning);
  if (hint) hint->HideAllArrow2(5);
  playSound("arrow_tap.mp3");
  playSound("OpeningTap.mp3");
  switch (tap) {
    case 1: {
      // The spreading wound takes the place of both lines. The blade's line comes back at the last
      // closing tap, as the cut to be sewn.
      if (markerLine) markerLine->setVisible(false);
      if (bladeLine) bladeLine->setVisible(false);
      if (wound) wound->setVisible(true);
      run(wound, scaleXY(1, 0.5f, 1));
      run(clampPart[3], act::moveBy(1, dp(-50, 0)));
      run(clampPart[2], act::moveBy(1, dp(50, 0)));
      run(clampPart[2], act::rotateTo(1, 5));
      // The kidney's cut, the injuries and the stones are still hidden here but move and grow with
      // the wound, so they are in place when the third tap shows them.
      run(kidneyCut, act::spawn({act::moveTo(1, dp(541, 315)), scaleXY(1, 1, 0.5f)}));
      const Vec2 to[4] = {{}, {466, 116}, {488, 468}, {431, 453}};
      for (int i = 1; i <= 3; ++i) {
        run(laserInjury[i], scaleXY(1, 0.5f, 1));
        run(laserInjury[i], act::moveTo(1, dp(to[i])));
        run(stone[i], scaleXY(1, 0.5f, 1));
      }
      break;
    }
    case 2: {
      run(wound, scaleXY(1, 0.7f, 1));
      run(clampPart[3], act::moveBy(1, dp(-50, -10)));
      run(clampPart[2], act::moveBy(1, dp(50, 10)));
      run(kidneyCut, act::spawn({act::moveTo(1, dp(572, 307)), scaleXY(1, 1, 0.7f)}));
      const Vec2 stoneTo[4] = {{}, {526, 252}, {554, 202}, {566, 151}};
      for (int i = 1; i <= 3; ++i) {
        run(laserInjury[i], scaleXY(1, 0.7f, 1));
        // Ends exactly on kInjury, where the burns and cream spots were built; the later layers
        // would not line up otherwise.
        run(laserInjury[i], act::moveTo(1, dp(kInjury[i])));
        run(stone[i], scaleXY(1, 0.5f, 1));
        run(stone[i], act::moveTo(1, dp(stoneTo[i])));
      }
      break;
    }
    default: {
      run(wound, scaleXY(1, 1, 1));
      after(this, 1, [this] {
        // The picture changes only when the wound has reached full width, at the same 1 s mark at
        // which the cut, injuries and stones are shown.
        if (wound) wound->setTexture("Kidney_kidney.png");
      });
      run(clampPart[3], act::moveBy(1, dp(-65, -10)));
      run(clampPart[2], act::moveBy(1, dp(65, 20)));
      run(kidneyCut, act::spawn({act::moveTo(1, dp(611, 315)), scaleXY(1, 1, 1)}));
      run(kidneyCut, act::seq({act::delay(1), act::show()}));
      for (int i = 1; i <= 3; ++i) {
        for (eng::Sprite* s : {laserInjury[i], stone[i]}) {
          run(s, scaleXY(1, 1, 1));
          run(s, act::seq({act::delay(1), act::show()}));
        }
      }
      break;
    }
  }
  if (hint) hint->Particle1(dp(kClampBurst), 1, 1, "bowl_particles.plist");
  if (tap < 3) {
    if (hint) hint->Arrow2Indi(dp(kClampArrow), 1, 1, -1, 1);
    releaseTouchesAfter(1.1f);
  } else {
    // No release is set here: ToolCome(6) runs at 1 s and gives touches back 0.5 s after that.
    after(this, 1, [this] { ToolCome(6); });
  }
}

// Three taps on clamp part 1 close the wound and take the clamps away.
void KidneyView::closingTap() {
  // Steps 10, 11 and 12 give taps 1, 2 and 3, and the third leaves step 13, where thumb 9 can be
  // tapped for the needle.
  const int tap = stepNo - 9;
  ++stepNo;
  lockTouches(kRunning);
  if (hint) hint->HideAllArrow2(5);
  playSound("arrow_tap.mp3");
  playSound("OpeningTap.mp3");
  if (tap == 1) {
    run(clampPart[3], act::moveBy(1, dp(50, 10)));
    run(clampPart[2], act::moveBy(1, dp(-50, -10)));
    // The wound still shows the kidney from the last opening tap, so it gets a cut's picture
    // before it narrows. The kidney's cut and stitches are hidden with it, as they do not shrink
    // along.
    if (wound) wound->setTexture("Kidney_final_injury_cut_4.png");
    run(wound, scaleXY(1, 0.7f, 1));
    if (kidneyCut) kidneyCut->setVisible(false);
    for (int k = 1; k <= 9; ++k) {
      if (kidneyStitch[k]) kidneyStitch[k]->setVisible(false);
    }
  } else if (tap == 2) {
    run(clampPart[3], act::moveBy(1, dp(50, 0)));
    run(clampPart[2], act::moveBy(1, dp(-50, 0)));
    run(wound, scaleXY(1, 0.5f, 1));
  } else {
    // Opening moved parts 2 and 3 outwards by 50, 50 and 65 units, and the first two closing taps
    // took back 50 each. The absolute targets cover the remaining 65 and bring the parts to where
    // they were built before they drop away.
    run(clampPart[3], act::seq({act::moveTo(1, dp(432, 210)), act::delay(0.3f), act::moveBy(0.5f, dp(0, -500))}));
    run(clampPart[2], act::seq({act::moveTo(1, dp(519, 229)), act::delay(0.3f), act::moveBy(0.5f, dp(0, -500))}));
    run(clampPart[1], act::seq({act::delay(1.3f), act::moveBy(0.5f, dp(0, -500))}));
    run(wound, act::spawn({act::moveTo(1, dp(kWoundCentre)), act::scaleTo(1, 0)}));
    run(bladeLine, act::seq({act::delay(1), act::show()}));
    after(this, 1.5f, [this] {
      if (hint) {
        hint->OneWayMove(toolThumb[9]->getPosition() + dp(100, 0), skinStitch[1]->getPosition() + dp(100, 0), 0,
                         0.5f, 1, -1);
      }
    });
    releaseTouchesAfter(1.7f);
    // Returning here skips the burst and the clamp arrow below, since the clamps are on their way
    // out.
    return;
  }
  if (hint) {
    hint->Particle1(dp(kClampBurst), 1, 1, "bowl_particles.plist");
    hint->Arrow2Indi(dp(kClampArrow), 1, 1, -1, 1);
  }
  releaseTouchesAfter(1.1f);
}

// ---------------------------------------------------------------- touch move
void KidneyView::touchMove() {
  if (touchLock.value() == kInHand) {
    // Only one thumb is in hand at a time: its tool follows the finger.
    for (int k = 1; k <= toolCount(); ++k) {
      if (thumbIs(toolThumb[k], ThumbInHand)) {
        carry(k);
        break;
      }
    }
  }
  // The syringe, the cotton's rub and the needle on the skin go on whatever
  // the lock says.
  if (stepNo == 1) {
    useTool[1]->setPosition(touchPos);
    if (boxesMeet(useTool[1], redDot)) inject();
  } else if (stepNo == 4) {
    rubIodine();
  } else if (stepNo == 14) {
    useTool[9]->setPosition(touchPos);
    if (boxesMeet(useTool[9], skinStitch[1])) sewSkin();
  }
}

// In the hand: what touch move carries or touch end puts back. A laser or
// forceps holding its aim after a hit is not: moves leave it there and a lift
// does nothing until its thumb says it is in hand again (the forceps' thumb
// keeps its aiming code for good after the last stone).
bool KidneyView::toolInHand() const {
  if (stepNo == 1 || stepNo == 4 || stepNo == 14) return true;
  if (touchLock.value() != kInHand) return false;
  for (int k = 1; k <= toolCount(); ++k) {
    if (thumbIs(toolThumb[k], ThumbInHand)) return true;
  }
  return false;
}

// The tool in hand follows the finger and is tested against its target.
void KidneyView::carry(int k) {
  // For tools 2 to 9 the hit method changes the thumb's code at once, so the next move no longer
  // finds the tool in hand. That is what makes one contact count once; a new hit method has to do
  // the same.
  eng::Sprite* tool = useTool[k];
  tool->setPosition(touchPos);
  switch (k) {
    case 1:
      tool->setLocalZOrder(5);
      if (boxesMeet(tool, bottle)) fillSyringe();
      break;
    case 2:
      if (boxesMeet(tool, bowlFront)) dipCotton();
      break;
    case 3:
      if (boxesMeet(tool, markerLine)) drawMarker();
      break;
    case 4:
      if (boxesMeet(tool, markerLine)) cutBlade();
      break;
    case 5:
      tool->setLocalZOrder(10);
      if (boxesMeet(tool, wound)) placeClamp();
      break;
    case 6:
      tool->setLocalZOrder(10);
      // Replaces the position set above: the laser hangs away from the finger, while its tip is
      // still measured from the finger.
      tool->setPosition(touchPos + dp(kLaserTool));
      // One injury a move, even where the tip would touch two.
      for (int i = 1; i <= 3; ++i) {
        // A burnt injury is at 253 or lower, so it cannot be hit twice.
        if (thumbIs(laserInjury[i], 255) && probeMeets(kLaserTip, laserInjury[i])) {
          burnInjury(i);
          break;
        }
      }
      break;
    case 7:
      for (int i = 1; i <= 3; ++i) {
        eng::Sprite* spot = creamSpotOf[i];
        // Both conditions are needed: a finished spot has faded back to opacity 0, and only its
        // being hidden tells it from an untouched one.
        if (spot && spot->isVisible() && spot->getOpacity() == 0 && probeMeets(kCreamTip, spot)) {
          creamSpot(i);
          break;
        }
      }
      break;
    case 8:
      for (int i = 1; i <= 3; ++i) {
        if (thumbIs(stone[i], 255) && probeMeets(kForcepsTip, stone[i])) {
          liftStone(i);
          break;
        }
      }
      break;
    case 9:
      if (boxesMeet(tool, kidneyCut)) sewKidney();
      break;
    default:
      break;
  }
}

void KidneyView::fillSyringe() {
  fillInjectionFrom(bottle, dp(kSyringeDown),
                    {"Kidney_UseTool_1.png", "Kidney_bottle_injection_2.png", "Kidney_bottle_injection_3.png"},
                    {"kidney_injection_bottle_ani_1.png", "kidney_injection_bottle_ani_2.png",
                     "kidney_injection_bottle_ani_3.png"},
                    [this] { ArrowHand(4); });
  // The drag does not run on into the injection. Step 0 waits for a tap on the filled syringe.
  stepNo = 0;
}

void KidneyView::inject() {
  // The red dot has been hit: the injection plays, and 2.5 s later the thumb is restored and the
  // cotton lit.
  if (hint) hint->HideRound1(1);
  injectAtSite(injectingSyringe,
               {"Kidney_use_injection_1.png", "Kidney_use_injection_2.png", "Kidney_use_injection_3.png"}, redDot);
  toolThumb[1]->setScale(designScale());
  after(this, 2.5f, [this] {
    restoreThumb(1);
    ToolCome(2);
  });
  // Set at once, because touchMove tests the dot on every move of step 1 and would start the
  // injection again.
  stepNo = 2;
}

void KidneyView::dipCotton() {
  // Four moves of 0.3 s make a dip of 1.2 s; the wet picture comes at its end and touches return
  // at 1.3 s. Step 3 is set straight away, but the lock keeps its tap out until then.
  toolThumb[2]->setOpacity(ThumbStage2);
  stepNo = 3;
  if (hint) hint->HideAllArrow2(5);
  eng::Sprite* cotton = useTool[2];
  cotton->setPosition(dp(696, 295));
  run(cotton, act::seq({act::moveTo(0.3f, dp(702, 182)), act::moveTo(0.3f, dp(696, 295)),
                        act::moveTo(0.3f, dp(702, 182)), act::moveTo(0.3f, dp(696, 295))}));
  after(this, 1, [] { playSound("splash_on_water.mp3"); });
  after(this, 1, [this] { burst("yellowSplash.plist", {699, 164}, -1, 2); });
  after(this, 1.2f, [this] {
    useTool[2]->setTexture("Kidney_bottle_cotton_scisser_2.png");
    if (hint && iodineLayer) {
      hint->OneWayMove(useTool[2]->getPosition() + dp(100, 0), iodineLayer->getPosition(), 0, 0.5f, 1, -1);
    }
  });
  lockTouches(kRunning);
  releaseTouchesAfter(1.3f);
}

// The kidney's rub: every move with the cotton's tip on the skin adds a little iodine.
void KidneyView::rubIodine() {
  useTool[2]->setPosition(touchPos);
  if (!iodineLayer || iodineLayer->getOpacity() >= kIodineFull) return;
  // The cotton follows the finger everywhere, but a move counts only when the tip, 140 units below
  // the finger, meets the skin layer.
  if (!probeMeets(kCottonTip, iodineLayer)) return;
  rubContact(2, iodineLayer, 1, true);
  if (iodineLayer->getOpacity() < kIodineFull) return;
  run(panel.layer, act::moveTo(0.5f, dp(0, -500)));
  run(redDot, act::fadeOut(0.3f));
  completeRub(2);
  if (hint) hint->Appriciation();
  playSound("tool_complete.mp3");
  burst("clean.plist", iodineLayer->getPosition(), 0.5f, 10);
  // The stain goes once the rub is done. Step 5 below stops further calls, so the emptied opacity
  // cannot begin a second rub.
  iodineLayer->setOpacity(0);
  run(useTool[2], act::seq({act::moveTo(0.5f, homePos), act::hide()}));
  after(this, 0.5f, [this] {
    restoreThumb(2);
    ToolCome(3);
  });
  stepNo = 5;
}

void KidneyView::drawMarker() {
  // Leaving ThumbInHand stops the finger from dragging the pen off its own path, and a lift from
  // sending it home early.
  toolThumb[3]->setOpacity(ThumbRest);
  playSound("bubble_pop.mp3");
  toolLoop[3].start("Pen.mp3", false);
  useTool[3]->setPosition(dp(249, 562));
  drawLine(3, markerLine, 3, {});
  // The pen falls silent with its own loop; other sounds play on.
  run(useTool[3], act::seq({act::moveTo(3, dp(343, 94)), act::call([this] { toolLoop[3].stop(); }),
                            act::delay(0.5f), act::moveTo(0.5f, homePos), act::hide()}));
  after(this, 3.1f, [this] {
    if (hint) hint->Appriciation();
    playSound("tool_complete.mp3");
    burst("clean.plist", markerLine->getPosition(), 0.5f, 10);
  });
  // The pen needs 3 s for the line, 0.5 s of rest and 0.5 s to get home, so its thumb is restored
  // at 4 s. The page then leaves, and the next one is called at 5 s.
  run(this, act::seq({act::delay(4), act::call([this] {
                        restoreThumb(3);
                        ToolOut(1);
                      }),
                      act::delay(1), act::call([this] { ToolCome(4); })}));
  lockTouches(kRunning);
}

void KidneyView::cutBlade() {
  // Timed like the pen, 4 s in all, but the clamp is on the same page, so its thumb is lit at 4 s
  // with no change of page.
  toolThumb[4]->setOpacity(ThumbStage2);
  playSound("bubble_pop.mp3");
  toolLoop[4].start("Pen.mp3", false);
  useTool[4]->setPosition(dp(231, 549));
  drawLine(4, bladeLine, 3, {});
  // The drawn line stays until the cut has covered it.
  run(markerLine, act::seq({act::delay(3), act::hide()}));
  run(useTool[4], act::seq({act::moveTo(3, dp(329, 82)), act::call([this] { toolLoop[4].stop(); }),
                            act::delay(0.5f), act::moveTo(0.5f, homePos), act::hide()}));
  after(this, 3.1f, [this] {
    if (hint) hint->Appriciation();
    playSound("tool_complete.mp3");
    burst("clean.plist", markerLine->getPosition(), 0.5f, 10);
  });
  after(this, 4, [this] {
    restoreThumb(4);
    ToolCome(5);
  });
  lockTouches(kRunning);
}

void KidneyView::placeClamp() {
  toolThumb[5]->setOpacity(ThumbRest);
  // Step 6 makes clamp part 1 answer to taps. The carried clamp jumps to that part's place for 1
  // s, then hides as the three separate parts appear and touches are released.
  stepNo = 6;
  lockTouches(kRunning);
  run(useTool[5], act::seq({act::spawn({act::jumpTo(1, clampPart[1]->getPosition(), 50), act::sound("bubble_pop.mp3")}),
                            act::hide()}));
  if (hint) hint->Particle1(wound->getPosition(), 1, 1, "bowl_particles.plist");
  after(this, 1, [this] {
    for (int p : {1, 3, 2}) {
      if (clampPart[p]) clampPart[p]->setVisible(true);
    }
  });
  if (hint) hint->Arrow2Indi(dp(kClampArrow), 1, 1, -1, 1);
  releaseTouchesAfter(1);
}

void KidneyView::burnInjury(int i) {
  eng::Sprite* injury = laserInjury[i];
  // 253 can hardly be told from 255 but marks the injury as burnt, for carry and RoundIndi alike,
  // before the fade has begun.
  injury->setOpacity(253);
  ++hitCount;
  if (hint) hint->HideRound1(i);
  run(injury, act::fadeTo(1, 0));
  if (creamInjury[i]) creamInjury[i]->setVisible(true);
  playSound("RW_9_laser_sound.mp3");
  if (hint) hint->Particle1(injury->getPosition(), 1, 0.1f, "laser_red.plist");
  const Vec2 at = injury->getPosition();
  after(this, 1, [this, at] {
    if (hint) hint->Appriciation();
    playSound("tool_complete.mp3");
    burst("okicon.plist", at, 0.5f, 10);
  });
  useTool[6]->setPosition(dp(kLaserPose[i]));
  if (hitCount > 2) {
    run(useTool[6], act::seq({act::delay(1.5f), act::moveTo(0.5f, homePos), act::hide()}));
    // After the third burn the laser holds for 1.5 s and flies for 0.5 s, so its thumb is restored
    // and the page leaves at 2 s. Page 3 is called at 3 s.
    run(this, act::seq({act::delay(2), act::call([this] {
                          restoreThumb(6);
                          ToolOut(2);
                        }),
                        act::delay(1), act::call([this] { ToolCome(7); })}));
    // The lock still says kInHand, so this code is what keeps carry from pulling the laser off its
    // way home.
    toolThumb[6]->setOpacity(ThumbStage3);
    // The count is shared with the cream and the forceps, which also wait for their third hit, so
    // it must be back at 0 before the next tool.
    hitCount = 0;
    return;
  }
  // For a second the laser holds its aim whatever the finger does.
  toolThumb[6]->setOpacity(ThumbStage2);
  after(this, 1, [this] { toolThumb[6]->setOpacity(ThumbInHand); });
}

void KidneyView::creamSpot(int i) {
  ++hitCount;
  if (hint) hint->HideRound1(i);
  playSound("YT_Cream.mp3");
  run(creamSpotOf[i], act::fadeTo(1.2f, 255));
  run(creamSpotOf[i], act::seq({act::delay(1.2f), act::fadeTo(1, 0), act::hide()}));
  // The fade starts at 1.2 s, before the tube can be picked again at 1.8 s, so RoundIndi no longer
  // rings this injury at the next pick.
  run(creamInjury[i], act::seq({act::delay(1.2f), act::fadeTo(1, 0), act::hide()}));
  eng::Sprite* tube = useTool[7];
  tube->setPosition(dp(kCreamStroke[i][0]));
  run(tube, act::seq({act::delay(0.2f), act::moveTo(1, dp(kCreamStroke[i][1]))}));
  if (hitCount > 2) {
    toolThumb[7]->setOpacity(ThumbRest);
    // The stroke ends at 1.2 s; after the third spot the tube rests until 1.7 s and is home at 2.2
    // s, when the forceps are lit.
    run(tube, act::seq({act::delay(1.7f), act::moveTo(0.5f, homePos), act::hide()}));
    after(this, 2.2f, [this] {
      restoreThumb(7);
      toolThumb[7]->setScale(designScale());
      ToolCome(8);
    });
    hitCount = 0;
    return;
  }
  // The tube goes home and is picked again for the next spot; its thumb is
  // ready only once the tube has gone.
  releaseTouchesAfter(1.8f);
  run(tube, act::seq({act::delay(1.2f),
                      act::spawn({act::backInOut(act::moveTo(0.5f, homePos)), act::sound("tool_back_to_place.mp3")}),
                      act::hide()}));
  after(this, 1.7f, [this] {
    glowTo(7);
    pulseWithGlow(7);
    restoreThumb(7);
  });
  toolThumb[7]->setOpacity(ThumbStage2);
  after(this, 1.8f, [this] { toolThumb[7]->setOpacity(ThumbReady); });
}

void KidneyView::liftStone(int i) {
  eng::Sprite* s = stone[i];
  // Marks the stone as taken, so that neither carry nor RoundIndi finds it again while it is still
  // in view.
  s->setOpacity(253);
  if (hint) hint->HideRound1(i);
  ++hitCount;
  std::vector<eng::FiniteTimeAction*> shake;
  for (int r = 0; r < 2; ++r) {
    // Eight moves of 0.2 s shake the stone for 1.6 s and cancel out. The drop from 0.8 to 1.3 s
    // runs at the same time, which works because both are relative moves.
    for (float dx : {-5.f, 5.f, -5.f, 5.f}) shake.push_back(act::moveBy(0.2f, dp(dx, 0)));
  }
  run(s, eng::Sequence::create(shake));
  run(s, act::seq({act::delay(0.8f), act::moveBy(0.5f, dp(0, -500))}));
  useTool[8]->setPosition(dp(kForcepsPose[i]));
  toolThumb[8]->setOpacity(ThumbStage2);
  if (hitCount > 2) {
    run(useTool[8], act::seq({act::delay(2), act::moveTo(0.5f, homePos), act::hide()}));
    after(this, 2.5f, [this] {
      restoreThumb(8);
      toolThumb[8]->setScale(designScale());
      ToolCome(9);
    });
    hitCount = 0;
    return;
  }
  // The forceps stay on the stone for 1.7 s, just longer than the shake, and then follow the
  // finger again without a new pick.
  after(this, 1.7f, [this] { toolThumb[8]->setOpacity(ThumbInHand); });
}

void KidneyView::sewKidney() {
  // touchLock is still kInHand here, so the thumb's code is what stops the drag. Step 10 is set at
  // once below, but clamp part 1 cannot be tapped before touches are released at 5.7 s.
  toolThumb[9]->setOpacity(ThumbRest);
  eng::Sprite* needle = useTool[9];
  needle->setPosition(dp(531, 440));
  toolLoop[9].resume();
  std::vector<eng::FiniteTimeAction*> strokes;
  for (int k = 0; k < 9; ++k) {
    // A stitch is 20 units to the right, then 20 back and 20 down: 0.6 s that lower the needle by
    // about the spacing of kKidneyStitchAt.
    strokes.push_back(act::spawn({act::rotateTo(0.3f, 0), act::moveBy(0.3f, dp(20, 0))}));
    strokes.push_back(act::spawn({act::rotateTo(0.3f, -90), act::moveBy(0.3f, dp(-20, -20))}));
  }
  run(needle, eng::Sequence::create(strokes));
  for (int k = 1; k <= 9; ++k) {
    // Stitch k appears between its two strokes: stitch 1 at 0.3 s, stitch 9 at 5.1 s, where the
    // sound stops too.
    after(this, 0.3f + 0.6f * float(k - 1), [this, k] {
      if (kidneyStitch[k]) kidneyStitch[k]->setVisible(true);
      if (k == 9) toolLoop[9].stop();
    });
  }
  // The way home begins at 5.1 s, during the ninth stitch's last stroke, and ends at 5.6 s, when
  // the thumb is restored.
  run(needle, act::seq({act::delay(5.1f), act::moveTo(0.5f, homePos), act::hide()}));
  after(this, 5.6f, [this] {
    restoreThumb(9);
    toolThumb[9]->setScale(designScale());
  });
  if (hint) hint->Arrow2Indi(dp(kClampArrow), 5.6f, 1, -1, 1);
  stepNo = 10;
  releaseTouchesAfter(5.7f);
}

// Sews the skin and ends the level. The needle is placed once and then follows kSkinPath by
// itself; step 15, set before this returns, keeps later moves from starting it again and a lift
// from calling it home.
void KidneyView::sewSkin() {
  levelWon();
  eng::Sprite* needle = useTool[9];
  needle->setPosition(dp(350, 560));
  toolLoop[9].resume();
  std::vector<eng::FiniteTimeAction*> path;
  for (int k = 1; k <= 15; ++k) {
    const Stroke& s = kSkinPath[k - 1];
    // The stitch is shown by the inward stroke itself, so needle and stitch stay together even
    // where strokes differ in length. Stroke 15 also ends the sound.
    path.push_back(act::spawn({act::rotateTo(s.inSeconds, -90), act::moveTo(s.inSeconds, dp(s.in)),
                               act::call([this, k] {
                                 if (skinStitch[k]) skinStitch[k]->setVisible(true);
                                 if (k == 15) toolLoop[9].stop();
                               })}));
    if (s.outSeconds > 0) {
      path.push_back(act::spawn({act::rotateTo(s.outSeconds, 0), act::moveTo(s.outSeconds, dp(s.out))}));
    }
  }
  path.push_back(act::moveTo(0.5f, homePos));
  path.push_back(act::hide());
  run(needle, eng::Sequence::create(path));
  // The stitches also come on a timer of their own; the last only by it.
  for (int k = 1; k <= 16; ++k) {
    // Stitch 16 comes at 0.3 + 0.6 * 15 = 9.3 s, the moment from which the action below takes the
    // needle home.
    after(this, 0.3f + 0.6f * float(k - 1), [this, k] {
      if (skinStitch[k]) skinStitch[k]->setVisible(true);
    });
  }
  run(needle, act::seq({act::delay(9.3f), act::moveTo(0.5f, homePos), act::hide()}));
  // The needle is home by 9.8 s. ToolOut(3) follows at 10.1 s and starts the reward and the
  // confetti half a second later.
  run(this, act::seq({act::delay(9.8f), act::call([this] {
                        restoreThumb(9);
                        toolThumb[9]->setScale(designScale());
                      }),
                      act::delay(0.3f), act::call([this] { ToolOut(3); })}));
  // No release follows: the HUD's next button is the way on.
  stepNo = 15;
}

// The point is in design units. With zero or less for seconds no duration is passed on, as with
// the -1 in dipCotton.
void KidneyView::burst(const char* file, Vec2 at, float seconds, int z) {
  addBurst(this, file, {.at = designPoint(at.x, at.y),
                        .seconds = seconds > 0 ? std::optional<float>(seconds) : std::nullopt,
                        .z = z});
}

// ---------------------------------------------------------------- touch end
bool KidneyView::waitsForAnyFinger() const {
  // The laser and the forceps return to ThumbInHand by a timer after each hit but the last. The
  // finger may have been lifted during that hold, which leaves the tool out with no finger on it.
  return touchLock.value() == kInHand &&
         (thumbIs(toolThumb[6], ThumbInHand) || thumbIs(toolThumb[8], ThumbInHand));
}

void KidneyView::bottleDown() {
  if (bottle) {
    // A slide up may still be running and would carry the bottle back into view after it has been
    // set down.
    bottle->stopAllActions();
    bottle->setPosition(dp(kBottleDown));
  }
}

void KidneyView::bowlDown() {
  for (eng::Sprite* part : {bowlBack, bowlFront}) {
    if (!part) continue;
    // Stops the rise, or the move off to the right, before both halves go back to their starting
    // point.
    part->stopAllActions();
    part->setPosition(dp(kBowlDown));
  }
}

// Flies tool k home in 0.5 s and restores its thumb after glowAt seconds. Touches return at 0.6 s,
// so nothing can be picked while the tool is in the air. The caller sets the thumb code or step
// that decides how the tool is taken next.
void KidneyView::returnToThumb(int k, float glowAt) {
  flyBack(useTool[k], homePos, 0.5f, "tool_back_to_place.mp3", true);
  after(this, glowAt, [this, k] {
    glowTo(k);
    pulseWithGlow(k);
    restoreThumb(k);
  });
  releaseTouchesAfter(0.6f);
}

void KidneyView::touchEnd() {
  const Vec2 right = dp(100, 0);
  // A tool that has done nothing yet goes back to its thumb.
  if (toolNo >= 1 && touchLock.value() == kInHand && thumbIs(toolThumb[toolNo], ThumbInHand)) {
    const int k = toolNo;
    if (hint) hint->HideAllArrow2(5);
    // The thumb can be picked again, and the tests for ThumbStage2 further down no longer match
    // during this same lift.
    toolThumb[k]->setOpacity(ThumbReady);
    returnToThumb(k, 0.6f);
    switch (k) {
      case 1:
        bottleDown();
        ArrowHand(1);
        break;
      case 2:
        toolLoop[2].stop();
        bowlDown();
        break;
      case 4:
      case 5:
        if (hint) hint->OneWayMove(toolThumb[k]->getPosition() + right, markerLine->getPosition() + right, 0, 0.5f, 1, -1);
        break;
      case 6:
      case 7:
      case 8:
        if (hint) hint->HideAllRound1(3);
        break;
      case 9:
        toolLoop[9].stop();
        if (hint) hint->OneWayMove(toolThumb[9]->getPosition() + right, kidneyStitch[1]->getPosition() + right, 0, 0.5f, 1, -1);
        break;
      default:
        break;
    }
  }
  // The filled syringe on its way to the red dot stays filled.
  if (stepNo == 1 && toolNo >= 1 && thumbIs(toolThumb[toolNo], ThumbStage2)) {
    if (hint) hint->HideRound1(1);
    returnToThumb(toolNo, 0.5f);
    // The syringe is still full, so it returns to the step that waits for a tap, not to the
    // filling.
    stepNo = 0;
    if (toolNo == 1) {
      bottleDown();
      ArrowHand(1);
    }
  }
  // The rub stops where it is; a tap on the cotton goes on with it.
  if (stepNo == 4 && toolNo >= 1 && thumbIs(toolThumb[toolNo], ThumbStage2)) {
    if (panel.layer) panel.layer->setPosition(dp(0, -500));
    toolLoop[2].stop();
    returnToThumb(toolNo, 0.5f);
    bowlDown();
    // The iodine's opacity is left as it is, so the next tap at step 3 carries the rub on from
    // there.
    stepNo = 3;
  }
  // The needle short of the skin cut goes back to thumb 9, to be tapped again.
  if (stepNo == 14) {
    toolLoop[9].stop();
    if (hint) hint->OneWayMove(toolThumb[9]->getPosition() + right, skinStitch[1]->getPosition() + right, 0, 0.5f, 1, -1);
    returnToThumb(9, 0.5f);
    stepNo = 13;
  }
}
