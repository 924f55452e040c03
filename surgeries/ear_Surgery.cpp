/*
 * Plays an ear operation with twelve tools that come onto the rail in four pages of three.
 * Progress lives in `toolState`, one number per tool plus an entry for taking the clamp out: 1
 * lets a tool be picked, 2 means it is in hand, and higher numbers are that tool's own taps, drags
 * and waits. Touch start picks or taps, touch move carries the tool and tests its target, and
 * touch end sends an unfinished tool home. A finished step calls `ToolOut`, which clears up and
 * opens the next tool by setting its state to 1, or has `ToolCome` bring the next page. `subStep`
 * is shared by the clamp, drill, tweezers, laser and cream, so each of them must leave it at 0 for
 * the next.
 */
#include "surgeries/ear_Surgery.h"

#include <algorithm>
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
#include "services/coin_panal.h"
#include "surgeries/tool_state.h"

using eng::Vec2;
using namespace surgery;
using namespace surgery::tool_state;

namespace {

// The tray in tool order: what each tool does, its price, its thumb and the
// sprite in hand.
struct EarTool {
  // Holds a description and the price; the scene reads only the price, which `buildScene` copies
  // into `price[n]`.
  ComeTool tool;
  const char* thumb;
  const char* inHand;
};
// The position in this table is the tool number minus one, and the number fixes page and slot:
// entries 0 to 2 are tools 1 to 3 on page 1. Moving a row therefore breaks every `toolState[n]`,
// `useTool[n]` and `ToolOut` case written with a literal number.
constexpr EarTool kTools[] = {
    {{"injection: filled at the bottle, given at the ring", 320}, "injection_thumb_ears.png",
     "bottle_injection_1_ears.png"},
    {{"iodine swab: dipped, then rubbed over the ear", 0}, "cotton_scisser_thumb_ears.png",
     "deep_scisser_1_lungs.png"},
    {{"marker: draws the line", 0}, "marker_thumb_ears.png", "marker_lungs.png"},
    {{"blade: cuts along it", 0}, "blade_thumb_ears.png", "scalpel_lungs.png"},
    {{"clamp: set in the cut, opened with three taps", 0}, "clamp_thumb_ears.png", "clamp_close.png"},
    {{"drill: through both sides of the bone", 0}, "drill_thumb_ears.png", "drill_animation_1_ears.png"},
    {{"camera: set at the ear, tapped to look inside", 0}, "camera_thumb_ears.png", "camera_off.png"},
    {{"tweezer: three dirt pieces to the tray", 0}, "tweezer_thumb_ears.png", "tweezer_use_ears.png"},
    {{"laser: burns the two injuries", 0}, "laser_thumb_ears.png", "laser_lungs.png"},
    {{"cream: one trip a burnt spot", 80}, "cream_thumb_ears.png", "cream_lungs.png"},
    {{"glue: closes the bone", 0}, "glue_thumb_ears.png", "glue_ears.png"},
    {{"needle: sews the cut", 0}, "needle_thumb_ears.png", "needle_ears.png"},
};
// Must equal the number of rows in `kTools`, because `buildScene` reads rows 1 to `kToolCount`
// without any other bound.
constexpr int kToolCount = 12;

// Rail heights from top to bottom, in design units. Slots are numbered from 1 in all callers,
// hence the `slot - 1` in the helpers below; slot 0 would read in front of the array.
constexpr float kSlotY[3] = {493, 322, 157};
constexpr float kOnX = 940;
constexpr float kOffX = 1500;
constexpr Vec2 kDirt[3] = {{417, 229}, {434, 476}, {630, 256}};
constexpr Vec2 kDirtInTray[3] = {{86, 120}, {203, 105}, {145, 48}};
constexpr Vec2 kInjury[2] = {{709, 402}, {674, 483}};
constexpr Vec2 kStitches[12] = {{319, 500}, {330, 466}, {342, 432}, {354, 394}, {365, 358}, {374, 325},
                                {385, 292}, {396, 260}, {407, 226}, {418, 195}, {428, 165}, {437, 133}};
// The clamp lies here, hidden, while its parts hold the cut open.
constexpr Vec2 kClampAt{378, 204};
// Fixed targets in the layer's own space.
constexpr eng::Rect kMedicine{626, 240, 3, 3};
// These rects are only two or three units wide and act as points. The tolerance of a hit comes
// from the size of the probe or tool box that is tested against them.
constexpr eng::Rect kIodine{625, 210, 3, 3};
constexpr eng::Rect kMarkStart{313, 523, 2, 2};
constexpr eng::Rect kCutStart{310, 532, 3, 3};
constexpr eng::Rect kClampSpot{375, 319, 2, 2};
constexpr eng::Rect kCameraSpot{367, 326, 3, 3};
constexpr eng::Rect kDirtTray{211, 92, 3, 3};
constexpr eng::Rect kGlueSpot{367, 327, 2, 2};
constexpr eng::Rect kClampTray{202, 98, 3, 3};
constexpr eng::Rect kNeedleSpot{313, 519, 2, 2};
constexpr Vec2 kPark{2000, 2000};
// The burn emitter is moved here whenever it is switched off, so it cannot flash at the last
// injury when it is shown again.
constexpr Vec2 kBurnPark{-200, 100};

Vec2 slotPos(int slot) { return dp(kOnX, kSlotY[slot - 1]); }
Vec2 offPos(int slot) { return dp(kOffX, kSlotY[slot - 1]); }
// The bottle and the bowls stand 200 units left of their design place.
Vec2 bottleAt(float y) { return dp(828, y) - Vec2(200, 0); }

// Tools in hand get 1 and go back to 0 when they must sit among the other sprites again, such as
// the syringe between bottle and cap. A raised value left behind keeps a sprite above everything
// that stays at 0.
void globalZ(eng::Node* n, float z) {
  if (n) n->setGlobalZOrder(z);
}
// A move from where the node stands by `by`.
eng::FiniteTimeAction* moveOn(const eng::Node* n, float seconds, Vec2 by) {
  // The goal is worked out when the action is built, not when it runs. Build it only while the
  // node stands still, or the offset is added to a halfway position.
  return act::moveTo(seconds, posOf(n) + by);
}

}  // namespace

// ---------------------------------------------------------------- creation
eng::Scene* ear_Surgery::createScene() { return sceneOf<ear_Surgery>(); }

ear_Surgery::~ear_Surgery() = default;

// Services come first and the sprites second, since `ToolCome` animates plates and thumbs that
// `buildScene` creates. Touches are listened for last, when every node a handler reads has been
// built. Any failure returns false before the first page moves.
bool ear_Surgery::init() {
  if (!eng::Layer::init()) return false;
  NodeBuilder build(this);
  if (!makeServices(nullptr, Coin_ear_Surgery, 0, 10, build)) return false;
  buildScene(build);
  if (!build.ok()) return false;
  holdLoops({&loopSoundId, &sewLoop});
  viewScale(this);
  ToolCome(1);
  listenForTouches();
  return true;
}

// The order of creation is also the drawing order among sprites of equal z. Tools that dip into
// something are therefore built between its back and its front: the syringe between
// `medicineBottle` and `bottleCap`, the swab between `bowlBack` and `bowlFront`.
void ear_Surgery::buildScene(NodeBuilder& build) {
  startTray(kToolCount, "%d_thumb_ears.png");
  // One entry more than there are tools, so that it can be indexed by tool number from 1.
  toolLoop = std::make_unique<LoopedSound[]>(kToolCount + 1);
  build.sprite("bg_ears.png", {512, 384});
  build.sprite("bg_face_ears.png", {512, 384});

  // The inside of the ear exists from the start at scale 0. `cameraTap` grows it to 1 and
  // `ToolOut(10)` shrinks it again, so the dirt, injuries and cream marks in it are touched only
  // between those two.
  closeUpView = build.adopt(eng::Layer::create());
  if (closeUpView) {
    closeUpView->setScale(0);
    closeUpView->setName("closeUpView");
    addChild(closeUpView);
    build.sprite("ui_ears.png", {512, 340}, 1.f, 0, closeUpView);
    build.sprite("ear_inside_part_ears.png", {512, 340}, 1.f, 0, closeUpView);
    for (int i = 0; i < 3; ++i) {
      dirtPiece[i] = build.sprite(numbered("ear_dirt_%d_ears.png", i + 1), kDirt[i], 1.f, 0, closeUpView);
      if (dirtPiece[i]) dirtPiece[i]->setName("dirt" + std::to_string(i + 1));
    }
    for (int i = 0; i < 2; ++i) {
      laserInjury[i] = build.sprite(numbered("laser_ingury_%d_ears.png", i + 1), kInjury[i], 1.f, 0, closeUpView);
      if (laserInjury[i]) laserInjury[i]->setName("laserInjury" + std::to_string(i + 1));
    }
    // Each lies exactly on the laser injury with the same index and stays hidden until `laserMove`
    // has burnt that one away. The shared index is what links injury, ring and cream spot.
    for (int i = 0; i < 2; ++i) {
      creamInjury[i] = build.sprite(numbered("cream_ingury_%d_ears.png", i + 1), kInjury[i], 1.f, 0, closeUpView);
      if (!creamInjury[i]) continue;
      creamInjury[i]->setName("creamInjury" + std::to_string(i + 1));
      creamInjury[i]->setVisible(false);
    }
  }

  for (int s = 1; s <= 3; ++s) {
    slotPlate[s - 1] = build.sprite("btn_lungs.png", offPos(s));
    if (slotPlate[s - 1]) slotPlate[s - 1]->setName("slotPlate" + std::to_string(s));
  }
  // Prices must be stored before `buildLocks` runs further down, as the tag loop after it also
  // goes by `price[n]`.
  for (int n = 1; n <= kToolCount; ++n) {
    price[n] = kTools[n - 1].tool.price;
    toolThumb[n] = build.sprite(kTools[n - 1].thumb, offPos(slotOf(n)));
    if (toolThumb[n]) toolThumb[n]->setName("toolThumb" + std::to_string(n));
  }
  buildGlow(build, "active_tool_border_lungs.png");
  place(thumbGlow, offPos(1));
  buildProgressPanel(build);
  // The rings turn forever, even while hidden, and are lent from step to step: ring 0 marks the
  // injection, the drill hole, a dirt piece, an injury and a cream spot in turn. Each step has to
  // place its rings before showing them.
  for (int i = 0; i < 10; ++i) {
    targetRing[i] = build.sprite("injection_apply_line_ears.png", {0, 0});
    if (!targetRing[i]) continue;
    targetRing[i]->setName("targetRing" + std::to_string(i + 1));
    targetRing[i]->setVisible(false);
    run(targetRing[i], forever(act::rotateBy(0.2f, 270)));
  }
  auto useToolAt = [&](int n, float scale = 1.f) {
    eng::Sprite* tool = buildUseTool(build, n, kTools[n - 1].inHand, {0, 0});
    if (!tool) return;
    tool->setVisible(false);
    if (scale != 1.f) tool->setScale(scale * designScale());
  };
  medicineBottle = build.sprite("ear_injection_bottle_ani_1.png", bottleAt(-200));
  redDot = build.sprite("red_dotvek.png", {-200, -200});
  showNode(redDot, false);
  useToolAt(1);
  bottleCap = build.sprite("bottle_up.png", bottleAt(-200));
  iodineLayer = build.sprite("apply_iodin_ears.png", {381, 328});
  if (iodineLayer) iodineLayer->setOpacity(0);
  bowlBack = build.sprite("iodib_B_back_lungs.png", bottleAt(-200));
  splash = build.particle("yellowSplash.plist", {627, 175});
  if (splash) {
    splash->setDuration(eng::ParticleSystem::kDurationInfinity);
    splash->setVisible(false);
  }
  useToolAt(2);
  bowlFront = build.sprite("iodib_B_front_lungs.png", bottleAt(-200));
  guideLine = build.sprite("marker_guide_line_ears.png", {379, 312});
  showNode(guideLine, false);
  markerLine = build.bar("marker_line_ears.png", {379, 312}, {0, 1}, {0, 1}, 0, 0);
  cutLine = build.bar("cut_ears.png", {379, 312}, {0, 1}, {0, 1}, 0, 0);
  useToolAt(3);
  useToolAt(4);
  // Width 0 at full height is the closed wound. `clampTap` widens only the x scale, to 0.3, 0.6
  // and 1, and the same steps run backwards when the clamp comes out.
  for (eng::Sprite** s : {&cutOutside, &innerBone}) {
    *s = build.sprite(s == &cutOutside ? "cut_outside_ears.png" : "inner_bond_ears.png", {372, 314});
    if (!*s) continue;
    (*s)->setScale(0, designScale());
    (*s)->setVisible(false);
  }
  // Both bone sides start fully transparent, and their opacity is the drill's progress counter, so
  // it must not be changed elsewhere before `drill` is done.
  boneBack = build.sprite("inner_bond_backside_ears.png", {350, 314});
  if (boneBack) boneBack->setOpacity(0);
  boneFront = build.sprite("inner_bond_frontside_ears.png", {402, 315});
  if (boneFront) boneFront->setOpacity(0);
  useToolAt(5, 0.5f);
  constexpr Vec2 kPartAt[3] = {{435, 139}, {373, 177}, {432, 196}};
  for (int i = 0; i < 3; ++i) {
    clampPart[i] = build.sprite(numbered("clamp-%d_ear.png", i + 1), kPartAt[i]);
    if (!clampPart[i]) continue;
    clampPart[i]->setName("clampPart" + std::to_string(i + 1));
    clampPart[i]->setVisible(false);
    clampPart[i]->setRotation(-18);
  }
  cameraView = build.sprite("dummy_camera_on.png", {184, 128});
  showNode(cameraView, false);
  useToolAt(6);
  useToolAt(7);
  useToolAt(8);
  partsTray = build.sprite("tray_lungs.png", {-500, 98}, 0.8f);
  burn = build.particle("blood_burn.plist", kBurnPark);
  useToolAt(9);
  // The finger holds the laser at this anchor, and the tip offset in `laserMove` is measured from
  // it. Changing one without the other shifts the spot that burns.
  if (useTool[9]) useTool[9]->setAnchorPoint({0.4f, 0.9f});
  for (int i = 0; i < 2; ++i) {
    // Scale 0 means that this spot has no cream yet; `creamMove` tests exactly that before it
    // accepts a spot.
    creamLayer[i] = build.sprite("apply_cream_1_ears.png", kInjury[i], 0.f);
    if (creamLayer[i]) creamLayer[i]->setName("creamLayer" + std::to_string(i + 1));
  }
  useToolAt(10);
  useToolAt(11);
  for (int k = 0; k < 12; ++k) {
    stitch[k] = build.sprite("stitch_ears.png", kStitches[k]);
    if (!stitch[k]) continue;
    stitch[k]->setVisible(false);
    stitch[k]->setName("stitch" + std::to_string(k + 1));
  }
  useToolAt(12);
  hintHand = build.sprite("hand-pointer_lungs.png", {0, 0});
  showNode(hintHand, false);
  hintArrow = build.sprite("arrow.png", {-200, 222});
  showNode(hintArrow, false);
  buildProbe(build, {0, 0}, 1.f);
  buildLocks(build);
  // The tags of this tray sit lower on the thumb than the shared spot.
  for (int n = 1; n <= kToolCount; ++n) {
    if (price[n] <= 0) continue;
    place(priceTag[n], dp(86, 132) - Vec2(30, 30));
    if (priceLabel[n]) priceLabel[n]->setPosition(dp(86, 132) - Vec2(30, 30) + Vec2(-15, 5));
  }
  const std::pair<eng::Node*, const char*> names[] = {
      {medicineBottle, "medicineBottle"}, {redDot, "redDot"},       {iodineLayer, "iodineLayer"},
      {bowlBack, "bowlBack"},             {guideLine, "guideLine"}, {markerLine, "markerLine"},
      {cutLine, "cutLine"},               {cutOutside, "cutOutside"}, {innerBone, "innerBone"},
      {boneBack, "boneBack"},             {boneFront, "boneFront"}, {cameraView, "cameraView"},
      {partsTray, "partsTray"},           {hintHand, "hintHand"},   {hintArrow, "hintArrow"},
  };
  for (const auto& [node, name] : names) {
    if (node) node->setName(name);
  }
}

void ear_Surgery::buildProgressPanel(NodeBuilder& build) {
  buildProgressRing(build, dp(857, 81) - Vec2(80, 0), {progressBack, progressRing, progressLabel});
}

// ---------------------------------------------------------------- tray
void ear_Surgery::pulseSlot(int slot) {
  pulsePlateAndGlow(slotPlate[slot - 1], thumbGlow);
}

void ear_Surgery::glowAt(int slot) {
  place(thumbGlow, slotPos(slot));
  showNode(thumbGlow, true);
}

// A finished tool flies to its slot in 1 s and hides; then `then`.
void ear_Surgery::flyBack(int n, std::function<void()> then) {
  glideHome(useTool[n], slotPos(slotOf(n)), 0, std::move(then));
}

// The plates and the page's thumbs leave 1 s from now; the third thumb is shown
// again, leaves with them and then runs `then`.
void ear_Surgery::pageOut(int page, std::function<void()> then) {
  // Page 1 gives tools 1 to 3, page 2 gives 4 to 6 and page 4 gives 10 to 12. `first + 2` is the
  // third thumb, the one that carries the callback.
  const int first = 3 * page - 2;
  leaveRail(slotPlate, toolThumb, {first, first + 1}, first + 2, 1, offPos, std::move(then));
}

// Slides in the plates and the three thumbs of a page from 1 to 4. The first tool is opened by
// `arrived`, which hangs on the end of its own thumb's slide, so nothing can be picked from a page
// that is still moving. The other two tools wait for `ToolOut`.
void ear_Surgery::ToolCome(int page) {
  playSound("tool_aayu.mp3");
  if (page < 1 || page > 4) return;
  for (int s = 1; s <= 3; ++s) run(slotPlate[s - 1], slideIn(slotPos(s)));
  run(thumbGlow, page == 1 ? slideIn(slotPos(1)) : act::seq({slideIn(slotPos(1)), act::show()}));
  pulseSlot(1);
  const int first = 3 * page - 2;
  std::function<void()> arrived;
  switch (page) {
    case 1:
      arrived = [this] {
        toolState[1] = 1;
        ArrowShow(1);
      };
      break;
    case 2:
      arrived = [this] {
        handoneway(4);
        toolState[4] = 1;
      };
      break;
    case 3:
      arrived = [this] {
        handoneway(7);
        toolState[7] = 1;
      };
      break;
    default:
      // Only page 4 gets here, because the range was checked above. The rings now mark the cream
      // spots, which share their places with the burnt injuries.
      arrived = [this] {
        toolState[10] = 1;
        for (int i = 0; i < 2; ++i) {
          place(targetRing[i], posOf(creamInjury[i]));
          showNode(targetRing[i], true);
        }
      };
      break;
  }
  for (int n = first; n < first + 3; ++n) {
    eng::FiniteTimeAction* in = slideIn(slotPos(slotOf(n)));
    run(toolThumb[n], n == first ? act::seq({in, act::call(arrived)}) : in);
  }
}

// Ends one step and opens the next. Steps 1 to 11 carry the number of the tool just used, 12 is
// the clamp on the tray and 13 the sewn wound. Where a tool flies home, the next one is opened in
// the landing callback, so two tools are never active at once. Steps 3, 6, 9 and 13 are the last
// of their page and send it away.
void ear_Surgery::ToolOut(int step) {
  playSound("tool_fly_back.mp3");
  // The 1 s delay matches the flight of `flyBack`, so the thumb's picture returns as the tool in
  // hand disappears.
  auto thumbBack = [this](int n) { run(toolThumb[n], act::seq({act::delay(1), act::show()})); };
  switch (step) {
    case 1:
      flyBack(1, [this] {
        glowAt(2);
        toolState[2] = 1;
      });
      pulseSlot(2);
      thumbBack(1);
      break;
    case 2:
      flyBack(2, [this] {
        glowAt(3);
        toolState[3] = 1;
      });
      thumbBack(2);
      pulseSlot(3);
      break;
    case 3:
      flyBack(3);
      pageOut(1, [this] { ToolCome(2); });
      break;
    case 4:
      flyBack(4, [this] {
        glowAt(2);
        toolState[5] = 1;
        handoneway(5);
        // The cut now takes the place of the drawn line, so marker, guide and iodine go before the
        // wound is opened over them.
        if (markerLine) markerLine->setVisible(false);
        showNode(guideLine, false);
        showNode(iodineLayer, false);
      });
      pulseSlot(2);
      thumbBack(4);
      break;
    case 5:
      // The clamp stays in the wound instead of flying home, so there is no landing to wait for
      // and the drill opens at once.
      toolState[6] = 1;
      place(targetRing[0], dp(367, 328));
      if (targetRing[0]) targetRing[0]->setScale(0.5f * designScale());
      globalZ(targetRing[0], 1);
      showNode(targetRing[0], true);
      glowAt(3);
      pulseSlot(3);
      break;
    case 6:
      flyBack(6);
      pageOut(2, [this] { ToolCome(3); });
      break;
    case 7:
      run(partsTray, act::moveTo(0.5f, dp(172, 98)));
      glowAt(2);
      toolState[8] = 1;
      for (int i = 0; i < 3; ++i) {
        place(targetRing[i], posOf(dirtPiece[i]));
        if (targetRing[i]) targetRing[i]->setScale(0.5f * designScale());
        showNode(targetRing[i], true);
      }
      pulseSlot(2);
      break;
    case 8:
      flyBack(8, [this] {
        glowAt(3);
        toolState[9] = 1;
        for (int i = 0; i < 2; ++i) {
          place(targetRing[i], posOf(laserInjury[i]));
          showNode(targetRing[i], true);
        }
      });
      thumbBack(8);
      pulseSlot(3);
      run(partsTray, act::moveTo(0.5f, dp(-500, 98)));
      // The pieces belong to `closeUpView`, not to the tray, so they need their own moves. The
      // same 0.5 s and the same goal in x, with each piece keeping its height, make them leave as
      // if they lay on it.
      for (eng::Sprite* piece : dirtPiece) {
        if (piece) run(piece, act::moveTo(0.5f, Vec2(dp(-500, 0).x, piece->getPosition().y)));
      }
      break;
    case 9:
      flyBack(9);
      pageOut(3, [this] { ToolCome(4); });
      break;
    case 10: {
      flyBack(10);
      pulseSlot(2);
      thumbBack(10);
      const char* faded[2] = {"apply_cream_2_ears.png", "apply_cream_3_ears.png"};
      for (int i = 0; i < 2; ++i) {
        if (!creamLayer[i]) continue;
        creamLayer[i]->setTexture(faded[i]);
        run(creamLayer[i], act::fadeTo(2, 0));
      }
      after(this, 2.2f, [this] { glowAt(2); });
      // The cream fades for 2 s before the close-up shrinks at 2.2 s. With 0.2 s of shrinking and
      // a pause of 1 s, the glue opens about 3.4 s after the last spot was creamed.
      run(closeUpView,
          act::seq({act::delay(2.2f), act::sound("popup_close.mp3"), act::scaleTo(0.2f, 0), act::call([this] {
                      // Brings back what `cameraTap` hid. The whole clamp sprite `useTool[5]` is
                      // left out on purpose: its three parts stand in for it until the third
                      // closing tap swaps them.
                      for (eng::Node* n : {static_cast<eng::Node*>(useTool[7]), static_cast<eng::Node*>(cutOutside),
                                           static_cast<eng::Node*>(boneBack), static_cast<eng::Node*>(innerBone),
                                           static_cast<eng::Node*>(boneFront), static_cast<eng::Node*>(clampPart[0]),
                                           static_cast<eng::Node*>(clampPart[1]), static_cast<eng::Node*>(clampPart[2]),
                                           static_cast<eng::Node*>(cameraView)}) {
                        showNode(n, true);
                      }
                      if (useTool[7]) useTool[7]->setTexture("camera_off.png");
                    }),
                    act::delay(1), act::call([this] {
                      const float y = posOf(useTool[7]).y;
                      run(useTool[7], act::moveTo(0.5f, Vec2(dp(-500, 0).x, y)));
                      run(cameraView, act::moveTo(0.5f, Vec2(dp(-500, 0).x, y)));
                      toolState[11] = 1;
                      handoneway(9);
                    })}));
      break;
    }
    case 11:
      flyBack(11, [this] {
        // The glue does not lead straight to the needle. The clamp must first be closed, taken and
        // laid on the tray, and only `ToolOut(12)` opens tool 12.
        toolState[kClampRemoval] = 1;
        handoneway(6);
      });
      thumbBack(11);
      break;
    case 12:
      run(partsTray, act::moveTo(1.f, dp(-500, 98)));
      run(useTool[5], act::seq({act::moveTo(1.f, dp(-500, 91)), act::call([this] {
                                  glowAt(3);
                                  toolState[12] = 1;
                                  handoneway(10);
                                })}));
      pulseSlot(3);
      break;
    case 13:
      flyBack(12);
      pageOut(4, [this] {
        if (hud) hud->Enter_Next_Btn();
      });
      scheduleOnce(&ear_Surgery::ViewEndParticle, 1.f);
      after(this, 1.2f, [this] {
        if (hud) hud->Money_Get();
      });
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- hints and praise
void ear_Surgery::handoneway(int n) {
  // Path numbers are not tool numbers: 9 belongs to the glue and 10 to the needle. Paths 1, 6, 8
  // and 11 jump on one spot to ask for a tap, while the others slide from start to target to ask
  // for a drag.
  switch (n) {
    case 1: handJump(dp(585, 414)); break;
    case 2: handoneway1(dp(734, 290) - Vec2(200, 0), dp(415, 280)); break;
    case 3: handoneway1(dp(840, 332), dp(415, 280)); break;
    case 4: handoneway1(dp(822, 468), dp(213, 496)); break;
    case 5: handoneway1(dp(813, 292), dp(283, 258)); break;
    case 6: handJump(dp(365, 90)); break;
    case 7: handoneway1(dp(835, 456), dp(262, 286)); break;
    case 8: handJump(dp(185, 241)); break;
    case 9: handoneway1(dp(827, 300), dp(267, 291)); break;
    case 10: handoneway1(dp(812, 139), dp(219, 480)); break;
    case 11: handJump(dp(142, 468)); break;
    case 12: handoneway1(dp(365, 90), dp(71, 51)); break;
    default: break;
  }
}

void ear_Surgery::handoneway1(Vec2 from, Vec2 to) { hintSlide(hintHand, from, to); }

void ear_Surgery::handJump(Vec2 at) { hintJump(hintHand, at); }

void ear_Surgery::handHide() {
  parkHint(hintHand, kPark, 5, designScale());
  parkHint(hintArrow, kPark, 2, designScale());
}

// Accepts slot numbers 1 to 3 and ignores any other value. The arrow stands 63 to 71 units above
// the slot's centre, for slot 1 at 564 over 493.
void ear_Surgery::ArrowShow(float n) {
  if (!hintArrow || (n != 1 && n != 2 && n != 3)) return;
  arrowJump(hintArrow, dp(938, n == 1 ? 564 : n == 2 ? 392 : 220));
}

void ear_Surgery::toolEndParticle(Vec2 at) { praise(this, at, praiseSeed); }

void ear_Surgery::blastParticle(Vec2 at) { burst(this, "bubble_blast.plist", at); }

void ear_Surgery::ViewEndParticle(float) {
  burst(this, "View_End.plist", dp(512, 384));
  playSound("cheer.mp3");
}

void ear_Surgery::progressbar_go() { hideProgressRing({progressBack, progressRing, progressLabel}); }

// ---------------------------------------------------------------- touch start
void ear_Surgery::touchStart() {
  // A tool in another finger's hand: this finger takes nothing.
  if (holdsTool()) return;
  // The checks in the scene's order; a touch does one thing.
  if (pickOrBuy(1)) return;
  // State 4 is the syringe resting in the bottle. Each test below names the one state it waits
  // for, so a tap during an animation finds no match and does nothing.
  if (tapOn(1, 4, useTool[1])) return fillSyringe();
  // A filled syringe can wait in two places: in the bottle right after filling, or back on the
  // rail after a release. That is why both the visible thumb and the syringe itself are accepted.
  if (toolState[1] == 6 && ((toolThumb[1] && toolThumb[1]->isVisible() && boxContains(toolThumb[1], touchPos)) ||
                            boxContains(useTool[1], touchPos))) {
    return takeSyringe();
  }
  if (pickOrBuy(2)) return;
  if (tapOn(2, 4, useTool[2])) return takeSwab();
  if (pickOrBuy(3) || pickOrBuy(4) || pickOrBuy(5)) return;
  // The whole clamp is hidden at this point and its parts are on show, but it still lies at
  // `kClampAt` and serves as the tap box for all of them.
  if (tapOn(5, 3, useTool[5])) return clampTap(true);
  if (pickOrBuy(6) || pickOrBuy(7)) return;
  if (tapOn(7, 4, useTool[7])) return cameraTap();
  if (pickOrBuy(8) || pickOrBuy(9) || pickOrBuy(10) || pickOrBuy(11)) return;
  if (tapOn(kClampRemoval, 1, useTool[5])) return clampTap(false);
  if (tapOn(kClampRemoval, 3, useTool[5])) return takeClamp();
  if (pickOrBuy(12)) return;
  if (tapOn(12, 3, useTool[12])) return sew();
}

bool ear_Surgery::tapOn(int tool, int awaited, const eng::Node* box) const {
  return toolState[tool] == awaited && boxContains(box, touchPos);
}

bool ear_Surgery::pickOrBuy(int n) {
  // Returns true when the touch is used up. A locked thumb takes the touch even while its purchase
  // runs, so a double tap does not pay twice. An unlocked tool is picked only in state 1 and with
  // its `buying` flag down; otherwise the touch goes on to the next check.
  if (!boxContains(toolThumb[n], touchPos)) return false;
  if (isLocked(n)) {
    if (!buying[n]) buy(n);
    return true;
  }
  if (buying[n] || toolState[n] != 1) return false;
  pick(n);
  return true;
}

void ear_Surgery::buy(int n) {
  playSound("button_touch.mp3");
  // The purchase holds only its own flag: the tool's step state is not touched,
  // so a tool bought early is still taken only when its turn comes, and no drag
  // or release can act on it meanwhile.
  buying[n] = true;
  payForTool(n);
  after(this, 1.f, [this, n] { buying[n] = false; });
}

// Takes tool n from the rail into the hand. State 2 is what `touchMove` follows and `touchEnd`
// undoes, so anything started here, such as a prop, a guide line or a sound, needs its counterpart
// in the tool's branch of `touchEnd`.
void ear_Surgery::pick(int n) {
  // `cameraTap` raised these three above the rest. They have to come down again before the glue,
  // or they would cover it.
  if (n == 11) {
    globalZ(useTool[7], 0);
    globalZ(boneFront, 0);
    globalZ(useTool[5], 0);
  }
  handHide();
  playSound("button_touch.mp3");
  toolState[n] = 2;
  takeInHand(toolThumb[n], useTool[n], touchPos, thumbGlow, slotPlate[slotOf(n) - 1]);
  switch (n) {
    case 1:
      globalZ(useTool[1], 1);
      place(medicineBottle, bottleAt(135));
      place(bottleCap, bottleAt(135));
      break;
    case 2:
      globalZ(useTool[2], 1);
      place(bowlBack, bottleAt(124));
      place(bowlFront, bottleAt(124));
      break;
    case 3:
      showNode(guideLine, true);
      break;
    case 6:
      globalZ(useTool[6], 1);
      loopSoundId.start("drill.mp3", false);
      run(useTool[6], act::framesForever({"drill_animation_1_ears.png", "drill_animation_2_ears.png"}, 0.2f));
      break;
    case 9:
      // Unlike the drill this sound is started with true; `laserMove` resumes it when the beam
      // meets an injury.
      loopSoundId.start("x_ray_scan.mp3", true);
      break;
    default:
      break;
  }
  holdTouch();
}

// State 5 matches no touch branch, so the syringe ignores the finger for 1.8 s while it fills.
// State 6 then allows `takeSyringe`. The ring placed here is the target that `touchMove` checks in
// state 7.
void ear_Surgery::fillSyringe() {
  handHide();
  playSound("button_touch.mp3");
  playSound("injection_levels11.mp3");
  toolState[1] = 5;
  run(useTool[1], act::frames({"bottle_injection_1_ears.png", "bottle_injection_2_ears.png",
                               "bottle_injection_3_ears.png"},
                              0.5f));
  after(this, 0.8f, [this] {
    toolEndParticle(posOf(useTool[1]));
    if (medicineBottle) medicineBottle->setTexture("ear_injection_bottle_ani_2.png");
  });
  place(targetRing[0], dp(371, 330));
  showNode(targetRing[0], true);
  after(this, 1.8f, [this] { toolState[1] = 6; });
}

void ear_Surgery::takeSyringe() {
  handHide();
  playSound("button_touch.mp3");
  toolState[1] = 7;
  takeInHand(toolThumb[1], useTool[1], touchPos, thumbGlow, slotPlate[0]);
  run(medicineBottle, act::moveTo(0.5f, bottleAt(-200)));
  run(bottleCap, act::moveTo(0.5f, bottleAt(-200)));
  if (useTool[1]) useTool[1]->setTexture("use_injection_1_ears.png");
  holdTouch();
}

void ear_Surgery::takeSwab() {
  handHide();
  toolState[2] = 5;
  if (progressBack) progressBack->setScale(designScale());
  place(bowlBack, bottleAt(-200));
  place(bowlFront, bottleAt(-200));
  takeInHand(toolThumb[2], useTool[2], touchPos, thumbGlow, slotPlate[1]);
  if (useTool[2]) useTool[2]->setTexture("apply_scisser_lungs.png");
  holdTouch();
}

// One tap of the three that open the wound or of the three that close it. The state is moved off
// its tap value at once and put back when the parts have arrived, so quick taps cannot overlap.
// `subStep` is the row: 0, 1, 2 and back to 0.
void ear_Surgery::clampTap(bool opening) {
  // Per tap: the wound's width and the moves of clamp parts 2 and 3.
  struct Notch {
    float width;
    Vec2 part2, part3;
  };
  // The offsets add up over the taps. Part 2 goes by (-30,-10), (-30,-10) and (-20,-10), in all
  // (-80,-30), and the closing rows bring it back by (80,30). A change in one table needs the
  // opposite change in the other.
  static constexpr Notch kOpen[3] = {{0.3f, {-30, -10}, {20, 10}}, {0.6f, {-30, -10}, {35, 10}},
                                     {1.f, {-20, -10}, {35, 10}}};
  static constexpr Notch kClose[3] = {{0.6f, {30, 10}, {-30, -10}}, {0.3f, {30, 10}, {-40, -10}},
                                      {0.f, {20, 10}, {-30, -10}}};
  const int tool = opening ? 5 : kClampRemoval;
  handHide();
  playSound("touch_obj.mp3");
  toolState[tool] = opening ? 4 : 2;
  const int row = std::clamp(subStep, 0, 2);
  const Notch& notch = (opening ? kOpen : kClose)[row];
  for (eng::Sprite* s : {cutOutside, innerBone}) {
    run(s, eng::ScaleTo::create(1.f, notch.width * designScale(), designScale()));
  }
  // The move of part 2 is the clock for the tap: the wound and part 3 also take 1 s, so its
  // callback finds everything at rest, as `moveOn` needs for the next tap.
  run(clampPart[1], act::seq({moveOn(clampPart[1], 1.f, notch.part2), act::call([this, opening, row] {
                                if (row < 2) {
                                  toolState[opening ? 5 : kClampRemoval] = opening ? 3 : 1;
                                  subStep = row + 1;
                                  return;
                                }
                                // Reset before `ToolOut(5)` opens the drill, which counts finished
                                // bone sides in the same variable.
                                subStep = 0;
                                if (opening) {
                                  toolState[5] = 4;
                                  ToolOut(5);
                                  return;
                                }
                                toolState[kClampRemoval] = 2;
                                // The last closing tap swaps the three parts for the whole clamp,
                                // which can be dragged as one sprite. It may be taken only after
                                // 0.5 s, when the tray has finished its 0.2 s slide.
                                run(partsTray, act::moveTo(0.2f, dp(172, 98)));
                                if (cutLine) cutLine->setVisible(true);
                                for (eng::Sprite* part : clampPart) showNode(part, false);
                                showNode(useTool[5], true);
                                after(this, 0.5f, [this] {
                                  toolState[kClampRemoval] = 3;
                                  handoneway(12);
                                });
                              })}));
  run(clampPart[2], moveOn(clampPart[2], 1.f, notch.part3));
  if (opening) {
    showNode(cutOutside, true);
    showNode(innerBone, true);
    if (cutLine) cutLine->setVisible(false);
  }
  toolEndParticle(posOf(useTool[5]));
}

// Switches the camera on and opens the inside view. The rising z values put the camera lowest,
// then the front bone, then the clamp, with the camera's picture on top. `ToolOut(7)` runs only
// once the view is fully open.
void ear_Surgery::cameraTap() {
  handHide();
  playSound("button_touch.mp3");
  toolState[7] = 5;
  eng::Sprite* camera = useTool[7];
  place(camera, dp(184, 128));
  if (camera) camera->setTexture("camera_on.png");
  toolEndParticle(posOf(camera));
  globalZ(camera, 1);
  globalZ(boneFront, 2);
  globalZ(useTool[5], 3);
  showNode(cameraView, true);
  globalZ(cameraView, 4);
  for (eng::Sprite* part : clampPart) globalZ(part, 3);
  run(closeUpView, act::seq({act::delay(1.5f), act::call([this] {
                               // All of these are built after `closeUpView`, and some were given a
                               // higher z as well, so they would lie over the inside view if they
                               // stayed visible.
                               for (eng::Node* n : {static_cast<eng::Node*>(useTool[7]),
                                                    static_cast<eng::Node*>(cutOutside),
                                                    static_cast<eng::Node*>(boneBack),
                                                    static_cast<eng::Node*>(innerBone),
                                                    static_cast<eng::Node*>(boneFront),
                                                    static_cast<eng::Node*>(clampPart[0]),
                                                    static_cast<eng::Node*>(clampPart[1]),
                                                    static_cast<eng::Node*>(clampPart[2]),
                                                    static_cast<eng::Node*>(cameraView),
                                                    static_cast<eng::Node*>(useTool[5])}) {
                                 showNode(n, false);
                               }
                               playSound("popup_open.mp3");
                             }),
                             act::scaleTo(0.2f, 1), act::call([this] { ToolOut(7); })}));
}

void ear_Surgery::takeClamp() {
  handHide();
  playSound("button_touch.mp3");
  globalZ(useTool[5], 1);
  toolState[kClampRemoval] = 4;
  holdTouch();
}

void ear_Surgery::sew() {
  levelWon();
  handHide();
  playSound("button_touch.mp3");
  toolState[12] = 4;
  sewLoop.start("taka_levena.mp3", false);
  toolEndParticle(posOf(useTool[12]));
  // Two moves belong to each of the twelve stitches, one down each side of the wound. That makes
  // 24 moves of 0.1 s, or 2.4 s, while the turns take no time.
  static constexpr float kPath[][3] = {
      // {x, y, 0} moves in 0.1 s; {angle, 0, 1} turns at once.
      {236, 547, 0}, {50, 0, 1},  {265, 556, 0}, {0, 0, 1},   {249, 512, 0}, {278, 522, 0},
      {260, 478, 0}, {50, 0, 1},  {290, 488, 0}, {0, 0, 1},   {274, 441, 0}, {301, 452, 0},
      {285, 408, 0}, {50, 0, 1},  {312, 416, 0}, {0, 0, 1},   {294, 373, 0}, {323, 384, 0},
      {306, 340, 0}, {50, 0, 1},  {335, 350, 0}, {0, 0, 1},   {318, 307, 0}, {344, 316, 0},
      {327, 274, 0}, {50, 0, 1},  {355, 284, 0}, {0, 0, 1},   {338, 244, 0}, {366, 253, 0},
      {347, 212, 0}, {50, 0, 1},  {376, 224, 0}, {0, 0, 1},   {357, 181, 0}, {384, 189, 0}};
  sewStitches(useTool[12], kPath, stitch);
  // Has to outlast the 2.4 s path; a longer path needs a longer wait, or the needle is sent home
  // while it still sews.
  after(this, 2.5f, [this] {
    sewLoop.stop();
    loopSoundId.stop();
    // Comes before `ToolOut(13)`, because that call starts its own sound, which would otherwise be
    // cut off too.
    eng::AudioEngine::getInstance()->stopAllEffects();
    ToolOut(13);
  });
}

// ---------------------------------------------------------------- touch move
bool ear_Surgery::probeOnRect(Vec2 offset, eng::Rect rect) {
  // `offset` leads from the finger to the working tip of the tool, in design units. With the
  // syringe's (-8,-191), a finger at (634,431) puts the probe at (626,240), right on `kMedicine`.
  // New tool art needs new offsets.
  return probeAtMeets(tipProbe, touchPos + dp(offset), rect);
}

bool ear_Surgery::probeOn(Vec2 offset, const eng::Node* target) { return probeMeets(offset, target); }

// Only the finger that took the tool moves it (the shared holding-finger rule):
// a second finger dragging the tool out of the first one's hand would carry it
// off mid-step and has stranded levels, so a second finger's moves are not
// passed here, also in this scene.
void ear_Surgery::touchMove() {
  auto follow = [this](int n) { place(useTool[n], touchPos); };
  // A handler that accepts a hit first moves the state away from the carried value. From then on
  // the tool no longer follows the finger, and a later lift finds nothing to send home, so the
  // animation that was started is left alone.
  if (toolState[1] == 2) {
    follow(1);
    if (probeOnRect({-8, -191}, kMedicine)) syringeInBottle();
  } else if (toolState[1] == 7) {
    follow(1);
    if (targetRing[0] && targetRing[0]->isVisible() && probeOn({-165, -144}, targetRing[0])) injectAtRing();
  }
  if (toolState[2] == 2) {
    follow(2);
    if (probeOnRect({0, -128}, kIodine)) dipSwab();
  } else if (toolState[2] == 5) {
    rubIodine();
  }
  if (toolState[3] == 2) {
    follow(3);
    if (probeOnRect({-120, -77}, kMarkStart)) drawMarker();
  }
  if (toolState[4] == 2) {
    follow(4);
    if (probeOnRect({-173, -50}, kCutStart)) cutBlade();
  }
  if (toolState[5] == 2) {
    follow(5);
    if (rectMeets(useTool[5], kClampSpot)) setClamp();
  }
  if (toolState[6] == 2) drill();
  if (toolState[7] == 2) {
    follow(7);
    if (probeOnRect({201, 198}, kCameraSpot)) setCamera();
  }
  if (toolState[8] == 2 || toolState[8] == 3) tweezerMove();
  if (toolState[9] == 2) laserMove();
  if (toolState[10] == 2) creamMove();
  if (toolState[11] == 2) {
    follow(11);
    if (probeOnRect({152, 0}, kGlueSpot)) glueBone();
  }
  // The clamp on its way out uses its own state entry but the same sprite as tool 5.
  if (toolState[kClampRemoval] == 4) {
    follow(5);
    if (rectMeets(useTool[5], kClampTray)) clampOnTray();
  }
  if (toolState[12] == 2) {
    follow(12);
    if (rectMeets(useTool[12], kNeedleSpot)) needleOnWound();
  }
}

// In the hand: a tool whose state is one that touch move carries and touch end
// puts back.
bool ear_Surgery::toolInHand() const {
  if (toolState[1] == 7 || toolState[2] == 5 || toolState[8] == 3 || toolState[kClampRemoval] == 4) return true;
  // `kClampRemoval` is tested on its own above, because its state 2 means that the parts are
  // closing, not that a tool is held. A new carried state must be added here as well as in
  // `touchMove` and `touchEnd`.
  for (int n = 1; n <= 12; ++n) {
    if (toolState[n] == 2) return true;
  }
  return false;
}

// Back at z 0 the syringe sits between bottle and cap. State 3 covers the 0.2 s glide, and state 4
// then waits for the tap that fills it.
void ear_Surgery::syringeInBottle() {
  toolState[1] = 3;
  globalZ(useTool[1], 0);
  run(useTool[1], act::seq({act::moveTo(0.2f, dp(632, 358)), act::call([this] {
                              toolState[1] = 4;
                              handoneway(1);
                            })}));
}

void ear_Surgery::injectAtRing() {
  toolState[1] = 8;
  showNode(targetRing[0], false);
  toolEndParticle(posOf(targetRing[0]));
  place(useTool[1], dp(539, 481));
  place(redDot, dp(370, 337));
  run(redDot, act::seq({act::delay(1), act::show(), act::fadeTo(5, 0)}));
  playSound("injection_levels11.mp3");
  run(useTool[1],
      act::frames({"use_injection_1_ears.png", "use_injection_2_ears.png", "use_injection_3_ears.png"}, 0.5f));
  after(this, 1.5f, [this] { ToolOut(1); });
}

void ear_Surgery::dipSwab() {
  toolState[2] = 3;
  eng::Sprite* swab = useTool[2];
  globalZ(swab, 0);
  place(swab, dp(622, 355));
  playSound("injection_levels11.mp3");
  run(splash, act::seq({act::delay(0.3f), act::show(), act::delay(0.6f), act::hide()}));
  // Two dips of 0.6 s each. The wet picture is set at 0.9 s, which is 0.6 + 0.3, the lowest point
  // of the second dip. The bowl leaves after 2 s, and only its arrival below opens the tap for
  // state 4.
  run(swab, eng::Repeat::create(act::seq({act::moveTo(0.3f, dp(622, 220)), act::moveTo(0.3f, dp(622, 282))}), 2));
  run(swab, act::seq({act::delay(0.9f), act::call([this] {
                        if (useTool[2]) useTool[2]->setTexture("deep_scisser_2_lungs.png");
                        toolEndParticle(posOf(useTool[2]));
                        handoneway(2);
                      })}));
  run(bowlBack, act::seq({act::delay(2), act::moveTo(0.5f, bottleAt(-200)), act::call([this] { toolState[2] = 4; })}));
  run(bowlFront, act::seq({act::delay(2), act::moveTo(0.5f, bottleAt(-200))}));
}

// Adds progress only on moves that have the swab's tip on the iodine area, so a finger held still
// gains nothing. A release does not reset `rubValue`, and the next rub goes on from there.
void ear_Surgery::rubIodine() {
  place(useTool[2], touchPos);
  if (!tipProbe || !iodineLayer) return;
  tipProbe->setPosition(touchPos + dp(-123, 105));
  if (!boxesMeet(tipProbe, iodineLayer) || iodineLayer->getOpacity() > 250) return;
  rubPercent = rubIodineContact(tipProbe, rubValue, progressRing, progressLabel, iodineLayer);
  if (rubPercent < 100) return;
  toolState[2] = 6;
  toolEndParticle(posOf(iodineLayer));
  ToolOut(2);
  progressbar_go();
}

void ear_Surgery::drawMarker() {
  toolState[3] = 3;
  // The start point is the marker's position, not its tip. With the tip offset (-120,-77) used in
  // `touchMove`, (440,601) puts the tip at (320,524), next to `kMarkStart`.
  drawAlong(useTool[3], markerLine, dp(440, 601), dp(568, 184));
  after(this, 2.f, [this] {
    toolEndParticle(posOf(markerLine));
    ToolOut(3);
    showNode(guideLine, false);
  });
}

void ear_Surgery::cutBlade() {
  toolState[4] = 3;
  // As with the marker, the path is that of the sprite: (486,578) with the tip offset (-173,-50)
  // puts the edge at (313,528), close to `kCutStart`.
  cutAlong(this, useTool[4], cutLine, dp(486, 578), dp(621, 151), loopSoundId);
  after(this, 2.2f, [this] {
    toolEndParticle(posOf(cutLine));
    ToolOut(4);
  });
}

// State 3 makes the clamp wait for the opening taps. The cut line is shifted to fit the clamp and
// goes back to (379,312) in `clampOnTray`, so these two places belong together.
void ear_Surgery::setClamp() {
  toolState[5] = 3;
  handoneway(6);
  place(useTool[5], dp(kClampAt));
  toolEndParticle(posOf(useTool[5]));
  place(cutLine, dp(359, 325));
  showNode(useTool[5], false);
  for (eng::Sprite* part : clampPart) showNode(part, true);
}

// Each move with the tip on the ring adds 1 to the opacity of both bone sides, so from 0 it takes
// 250 such moves. A release keeps the opacity, and the next pick goes on from it.
void ear_Surgery::drill() {
  place(useTool[6], touchPos);
  if (!probeOn({171, 78}, targetRing[0])) return;
  for (eng::Sprite* side : {boneBack, boneFront}) {
    if (!side || side->getOpacity() > 249) continue;
    side->setOpacity(side->getOpacity() + 1);
    if (side->getOpacity() < 250) continue;
    ++subStep;
    // The jump to 255 keeps a finished side out of the `> 249` test from now on, so it is counted
    // in `subStep` only once.
    side->setOpacity(255);
    showNode(targetRing[0], false);
    globalZ(targetRing[0], 0);
    globalZ(useTool[6], 0);
  }
  if (subStep < 2) return;
  toolState[6] = 3;
  subStep = 0;
  toolEndParticle(posOf(boneBack));
  loopSoundId.stop();
  // Has to stand before `ToolOut(6)`. That call starts the flight home on the same sprite, and
  // stopping all actions afterwards would cancel it.
  if (useTool[6]) useTool[6]->stopAllActions();
  ToolOut(6);
}

void ear_Surgery::setCamera() {
  toolState[7] = 4;
  handoneway(8);
  place(useTool[7], dp(154, 108));
  toolEndParticle(posOf(useTool[7]));
}

void ear_Surgery::tweezerMove() {
  place(useTool[8], touchPos);
  if (tipProbe) tipProbe->setPosition(touchPos + dp(150, 80));
  if (toolState[8] == 2) {
    // One piece a move, and a piece once gripped is never gripped again.
    for (int i = 0; i < 3; ++i) {
      eng::Sprite* piece = dirtPiece[i];
      // Opacity doubles as the mark of a used piece: 255 is untouched, 254 looks the same but is
      // skipped. Fading or tinting the pieces through their opacity would break the choice.
      if (!piece || piece->getOpacity() != 255 || !boxesMeet(tipProbe, piece)) continue;
      place(piece, posOf(tipProbe));
      showNode(targetRing[i], false);
      piece->setOpacity(254);
      pieceNo = i + 1;
      toolEndParticle(posOf(piece));
      toolState[8] = 3;
      break;
    }
    if (toolState[8] != 3) return;
  }
  if (pieceNo < 1) return;
  eng::Sprite* piece = dirtPiece[pieceNo - 1];
  place(piece, posOf(tipProbe));
  globalZ(useTool[8], 1);
  // Just below the tweezers' 1, so the piece is drawn between their tips and above everything at
  // 0.
  globalZ(piece, 0.9f);
  if (!rectMeets(piece, kDirtTray)) return;
  ++subStep;
  toolState[8] = 4;
  place(piece, dp(kDirtInTray[pieceNo - 1]));
  if (piece) piece->setScale(0.7f * designScale());
  toolEndParticle(posOf(piece));
  // The third piece ends the step. Before that the tweezers fly home and return to state 1, so
  // each piece needs a new pick.
  if (subStep >= 3) {
    subStep = 0;
    ToolOut(8);
    return;
  }
  pulseSlot(2);
  run(useTool[8], act::seq({act::moveTo(0.5f, slotPos(2)), act::hide(), act::call([this] {
                              showNode(thumbGlow, true);
                              showNode(toolThumb[8], true);
                              toolState[8] = 1;
                            })}));
}

void ear_Surgery::laserMove() {
  place(useTool[9], touchPos);
  if (tipProbe) tipProbe->setPosition(touchPos + dp(-115, -2));
  // One injury a move; a burnt injury takes no more, so it counts once.
  int i = -1;
  for (int k = 0; k < 2 && i < 0; ++k) {
    if (laserInjury[k] && laserInjury[k]->getScale() > 0.01f && boxesMeet(tipProbe, laserInjury[k])) i = k;
  }
  if (i < 0) return;
  eng::Sprite* injury = laserInjury[i];
  // Every move on an injury takes 0.05 off its scale, so one that starts at 1 is gone after 20
  // moves. What is left stays as it is when the finger lifts.
  const float scale = static_cast<float>(double(injury->getScale()) - 0.05);
  injury->setScale(scale);
  loopSoundId.resume();
  if (burn) {
    burn->setVisible(true);
    burn->setPosition(injury->getPosition());
  }
  if (scale <= 0.01f) {
    ++subStep;
    blastParticle(injury->getPosition());
    showNode(targetRing[i], false);
    showNode(creamInjury[i], true);
    showNode(burn, false);
    place(burn, dp(kBurnPark));
    toolEndParticle(injury->getPosition());
    playSound("its hurting.mp3");
  }
  // Reached only after both injuries have been burnt. `subStep` then goes back to 0 for the cream,
  // which counts its spots with it.
  if (subStep < 2) return;
  toolState[9] = 3;
  subStep = 0;
  loopSoundId.stop();
  showNode(burn, false);
  place(burn, dp(kBurnPark));
  ToolOut(9);
}

void ear_Surgery::creamMove() {
  place(useTool[10], touchPos);
  if (!tipProbe) return;
  // The smaller probe asks for a closer aim at the spot. It is set again on every move and
  // restored after the second spot, because the glue's test uses the same probe.
  tipProbe->setScale(0.2f * designScale());
  tipProbe->setPosition(touchPos + dp(-132, -91));
  // One spot a move.
  int i = -1;
  for (int k = 0; k < 2 && i < 0; ++k) {
    if (creamLayer[k] && creamLayer[k]->getScale() <= 0 && boxesMeet(tipProbe, creamInjury[k])) i = k;
  }
  if (i < 0) return;
  ++subStep;
  // State 3 stops further hits while the cream grows for 0.4 s. The tube can be picked again only
  // after 1 s, when the layer's scale is above 0 and the spot no longer counts as open.
  toolState[10] = 3;
  showNode(targetRing[i], false);
  playSound("cream_squeez.mp3");
  run(creamLayer[i], act::seq({act::scaleTo(0.4f, 1), act::call([this, i] { toolEndParticle(posOf(creamLayer[i])); })}));
  run(useTool[10], act::seq({act::scaleTo(0.2f, 0.9f), act::scaleTo(0.2f, 1)}));
  if (subStep < 2) {
    run(useTool[10], act::seq({act::delay(0.5f), act::moveTo(0.5f, slotPos(1)), act::hide()}));
    run(toolThumb[10], act::seq({act::delay(1), act::show(), act::call([this] {
                                   showNode(thumbGlow, true);
                                   toolState[10] = 1;
                                 })}));
    pulseSlot(1);
    return;
  }
  subStep = 0;
  tipProbe->setScale(designScale());
  ToolOut(10);
}

void ear_Surgery::glueBone() {
  toolState[11] = 3;
  place(useTool[11], dp(211, 318));
  toolEndParticle(posOf(useTool[11]));
  playSound("cream_squeez.mp3");
  // The bone sides are hidden only after the squeeze of 0.4 s, and the same callback then moves on
  // to the clamp's removal.
  run(useTool[11], act::seq({act::scaleTo(0.2f, 0.9f), act::scaleTo(0.2f, 1), act::call([this] {
                               showNode(boneBack, false);
                               showNode(boneFront, false);
                               ToolOut(11);
                             })}));
}

void ear_Surgery::clampOnTray() {
  toolState[kClampRemoval] = 5;
  if (useTool[5]) useTool[5]->setScale(0.5f * designScale());
  place(useTool[5], dp(167, 71));
  toolEndParticle(posOf(useTool[5]));
  place(cutLine, dp(379, 312));
  toolEndParticle(posOf(useTool[5]));
  ToolOut(12);
}

// State 3 leaves the needle lying at the top of the wound until it is tapped, which starts `sew`.
void ear_Surgery::needleOnWound() {
  toolState[12] = 3;
  handoneway(11);
  place(useTool[12], dp(246, 542));
  toolEndParticle(posOf(useTool[12]));
}

// ---------------------------------------------------------------- touch end
// The ear's ToolReturn: `inFlight` while the tool flies home, `landed` once it is
// back; the thumb shows again after 0.5 s.
void ear_Surgery::toolReturn(int n, int inFlight, int landed, std::function<void()> then) {
  // `inFlight` must be a number that no touch branch of this tool knows. Most tools use 3, but for
  // the clamp and the needle 3 waits for a tap and for the tweezers it means a held piece, so
  // those pass 6. `landed` is 1 for a fresh pick, or a later state when work already done is to be
  // kept.
  toolState[n] = inFlight;
  const int slot = slotOf(n);
  pulseSlot(slot);
  const Vec2 home = n == 1 ? dp(938, 493) : slotPos(slot);
  flyHome(useTool[n], home, toolThumb[n], thumbGlow, [this, n, landed, then = std::move(then)] {
    toolState[n] = landed;
    if (then) then();
  });
}

void ear_Surgery::touchEnd() {
  if (toolState[1] == 2) {
    place(medicineBottle, bottleAt(-200));
    place(bottleCap, bottleAt(-200));
    toolReturn(1, 3, 1, [this] { ArrowShow(1); });
  } else if (toolState[1] == 7) {
    // Lands in state 6, not 1: the syringe stays filled and can be taken up again without the
    // bottle, which has already left.
    toolReturn(1, 8, 6, [this] { ArrowShow(1); });
  }
  if (toolState[2] == 2) {
    place(bowlBack, bottleAt(-200));
    place(bowlFront, bottleAt(-200));
    toolReturn(2, 3, 1);
  } else if (toolState[2] == 5) {
    handoneway(3);
    // A wet swab returns to state 4, so it needs no second dip, while a dry one above goes back to
    // 1 and its bowl returns with the next pick.
    toolReturn(2, 6, 4);
  }
  if (toolState[3] == 2) {
    showNode(guideLine, false);
    toolReturn(3, 3, 1);
  }
  if (toolState[4] == 2) {
    handoneway(4);
    toolReturn(4, 3, 1);
  }
  if (toolState[5] == 2) {
    handoneway(5);
    toolReturn(5, 6, 1);
  }
  if (toolState[6] == 2) {
    loopSoundId.stop();
    // As in `drill`, the frame animation is stopped before the flight home starts on the same
    // sprite.
    if (useTool[6]) useTool[6]->stopAllActions();
    toolReturn(6, 3, 1);
  }
  if (toolState[7] == 2) {
    handoneway(7);
    toolReturn(7, 3, 1);
  }
  if (toolState[8] == 2) toolReturn(8, 6, 1);
  if (toolState[9] == 2) {
    showNode(burn, false);
    place(burn, dp(kBurnPark));
    loopSoundId.stop();
    toolReturn(9, 3, 1);
  }
  if (toolState[10] == 2) toolReturn(10, 3, 1);
  if (toolState[11] == 2) {
    handoneway(9);
    toolReturn(11, 3, 1);
  }
  if (toolState[12] == 2) {
    handoneway(10);
    toolReturn(12, 6, 1);
  }
  if (toolState[kClampRemoval] == 4) {
    // The clamp goes back to the wound and not to its slot, so `toolReturn` does not fit here.
    // State 5 blocks it during the 0.5 s flight, and state 3 lets it be taken again.
    toolState[kClampRemoval] = 5;
    handoneway(12);
    run(useTool[5], act::seq({act::moveTo(0.5f, dp(kClampAt)), act::call([this] {
                                globalZ(useTool[5], 0);
                                toolState[kClampRemoval] = 3;
                              })}));
  }
}
