/*
 * Runs a touch-driven operation as a chain of steps, each with its own counter in toolState: 0 is
 * not yet due, 1 is ready, 2 is usually in the hand, and higher values are later phases. Touch
 * start takes a ready step, touch move carries the tool and tests its tip against a target, and
 * touch end sends home whatever is still in a carried state. A finished step calls ToolOut or
 * ToolCome, which ready the next one. stepCount is shared by the clamp notches, the burnt spots,
 * the dabs and the lit dabs, so each of these must leave it at 0.
 */
#include "surgeries/lungs_Surgery.h"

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

// The tray in tool order, with the icon each tool shows on its slot.
struct LungsTool {
  // The tool's description and price; buildScene copies the price into price[n], and a price of 0
  // gets no tag placement there.
  ComeTool tool;
  const char* icon;
};
// Indexed from 0 while tools are numbered from 1, so tool n is kTools[n - 1]. The order also
// decides the slot and the page of three on which a tool arrives.
constexpr LungsTool kTools[] = {
    {{"injection: filled at the bottle, given at the ring", 500}, "icon_injection_1_lungs.png"},
    {{"iodine swab: dipped, then rubbed over the chest", 0}, "icon_iodin_2_lungs.png"},
    {{"marker: draws the line", 0}, "icon_marker_3_lungs.png"},
    {{"scalpel: cuts along it", 0}, "icon_scalpel_4_lungs.png"},
    {{"clamp: its tap calls the clamp tray", 0}, "icon_clamp_5_lungs.png"},
    {{"laser: burns the five pus spots", 0}, "icon_laser_6_lungs.png"},
    {{"bovie: seals the five blood spots", 100}, "icon_bovie_7_lungs.png"},
    {{"cream: one dab a spot", 80}, "icon_cream_8_lungs.png"},
    {{"UV light: shone on each dab", 0}, "icon_uv_light-_9_lungs.png"},
    {{"needle: stitches the cut", 0}, "icon_needle_10_lungs.png"},
};
// Must equal the number of rows in kTools, because buildScene walks both tables up to it.
constexpr int kToolCount = 10;
// The images of the tools in hand; the clamp (tool 5) is the one on its tray.
constexpr const char* kUseTools[kToolCount + 1] = {
    nullptr,           "t_injection_1_lungs.png", "deep_scisser_1_lungs.png", "marker_lungs.png",
    "scalpel_lungs.png", nullptr,                 "laser_lungs.png",          "Bovie_lungs.png",
    "cream_lungs.png", "uv_light_1_lungs.png",    "needle_lungs.png"};

// Slot heights from top to bottom. Slots are numbered 1 to 3, so slot 1 is at 493 and slot 3 at
// 157.
constexpr float kSlotY[3] = {493, 322, 157};
constexpr float kOnX = 84;
constexpr float kOffX = -200;
// The five lesions, in index order.
constexpr Vec2 kSpots[5] = {{626, 398}, {667, 324}, {613, 225}, {441, 236}, {429, 402}};
// One entry per stitch sprite, from the top of the cut down.
constexpr Vec2 kStitches[12] = {{530, 534}, {530, 500}, {531, 463}, {533, 426}, {533, 386}, {532, 346},
                                {532, 303}, {531, 264}, {531, 222}, {530, 182}, {529, 140}, {527, 111}};
// Tiny fixed targets in the layer's space.
constexpr eng::Rect kMedicineBottle{326, 240, 3, 3};
constexpr eng::Rect kIodineBottle{325, 210, 3, 3};
// Start of the line for both the marker and the scalpel; each reaches it with its own tip offset.
constexpr eng::Rect kLineStart{527, 560, 3, 3};
constexpr eng::Rect kWound{513, 392, 3, 3};
constexpr eng::Rect kClampTray{820, 96, 3, 3};
constexpr eng::Rect kNeedleTarget{518, 535, 2, 2};
// Where the hint hand and arrow go when they are hidden.
constexpr Vec2 kPark{2000, 2000};
constexpr Vec2 kBurnPark{-200, 100};

// Takes a slot from 1 to 3 and does not check it; 0 or 4 would read outside kSlotY.
Vec2 slotPos(int slot) { return dp(kOnX, kSlotY[slot - 1]); }
Vec2 offPos(int slot) { return dp(kOffX, kSlotY[slot - 1]); }
// The bottles stand 500 units left of their design place.
Vec2 bottleAt(float y) { return dp(828, y) - Vec2(500, 0); }
// A clamp jaw `dx` from the wound's middle.
Vec2 jawAt(float dx) { return Vec2(531, 0) + dp(dx, 328); }
// The handle hangs 209 right of and 140 below the wound's middle. followWithClamp repeats the same
// offset from the finger, so the clamp keeps its shape while it is carried.
Vec2 handleAt() { return Vec2(531, 328) + dp(209, -140); }

eng::FiniteTimeAction* framesOnce(std::vector<std::string> files, float perFrame, unsigned loops = 1) {
  return eng::Animate::create(eng::Animation::createWithFiles(files, perFrame, loops));
}

}  // namespace

// ---------------------------------------------------------------- creation
eng::Scene* lungs_Surgery::createScene() { return sceneOf<lungs_Surgery>(); }

lungs_Surgery::~lungs_Surgery() = default;

// The order matters: the nodes are built and checked before ToolCome(1) starts moving them, and
// touches are listened for last, so no touch can reach a half-built scene. A failure in any of the
// checked steps returns false before the tray comes in.
bool lungs_Surgery::init() {
  if (!eng::Layer::init()) return false;
  NodeBuilder build(this);
  if (!makeServices(nullptr, Coin_lungs_Surgery, 0, 10, build)) return false;
  buildScene(build);
  if (!build.ok()) return false;
  holdLoops({&loopSoundId, &stitchLoop});
  viewScale(this);
  ToolCome(1);
  listenForTouches();
  return true;
}

// Nodes made later are expected to lie over earlier ones, so the order of the calls below is also
// the layering: wound, then spots, then dabs, then the clamp, then the later tools and stitches.
void lungs_Surgery::buildScene(NodeBuilder& build) {
  startTray(kToolCount, "icon_%d_lungs.png");
  toolLoop = std::make_unique<LoopedSound[]>(kToolCount + 1);
  background = build.sprite("bg_lungs.png", {512, 384});
  for (int s = 1; s <= 3; ++s) {
    thumbSlots[s - 1] = build.sprite("btn_lungs.png", {kOffX, kSlotY[s - 1]});
    if (thumbSlots[s - 1]) thumbSlots[s - 1]->setName("thumbSlot" + std::to_string(s));
  }
  for (int n = 1; n <= kToolCount; ++n) {
    price[n] = kTools[n - 1].tool.price;
    toolThumb[n] = build.sprite(kTools[n - 1].icon, {kOffX, kSlotY[slotOf(n) - 1]});
    if (toolThumb[n]) toolThumb[n]->setName("toolThumb" + std::to_string(n));
  }
  buildGlow(build, "active_tool_border_lungs.png");
  place(thumbGlow, offPos(1));
  // Puts a tool's hand image at this point of the layering and hides it until it is picked. Tools
  // 1 and 2 are made between the back and front images of their bottles, so they can sink into
  // them.
  auto useToolAt = [&](int n) {
    eng::Sprite* tool = buildUseTool(build, n, kUseTools[n], {0, 0});
    showNode(tool, false);
  };
  bottleBack = build.sprite("bottle_back_lungs.png", {828, -200});
  bottleLiquid = build.sprite("liquid_1_lungs.png", {828, -200});
  redDot = build.sprite("red_dotvek.png", {-200, -200});
  showNode(redDot, false);
  useToolAt(1);
  bottleFront = build.sprite("front_bottle_lungs.png", {828, -200});
  iodineBottleBack = build.sprite("iodib_B_back_lungs.png", {828, -200});
  splashEffect = build.particle("yellowSplash.plist", {327, 168});
  // The emitter runs without end and dipSwab merely shows and hides it, so the splash can be timed
  // by visibility alone.
  if (splashEffect) {
    splashEffect->setDuration(eng::ParticleSystem::kDurationInfinity);
    splashEffect->setVisible(false);
  }
  useToolAt(2);
  iodineBottleFront = build.sprite("iodib_B_front_lungs.png", {828, -200});
  buildProgressPanel(build);
  iodineLayer = build.sprite("apply_iodin_lungs.png", {505, 331});
  if (iodineLayer) iodineLayer->setOpacity(0);
  markLine = build.bar("line_lungs.png", {528, 324}, {0, 1}, {0, 1}, 0, 0);
  cutLine = build.bar("cut_lungs.png", {528, 324}, {0, 1}, {0, 1}, 0, 0);
  useToolAt(3);
  useToolAt(4);
  woundOpening = build.sprite("open_ani_3.png", {528, 324});
  if (woundOpening) {
    // The width starts at 0 with the height already full, so clampTap opens the wound sideways by
    // changing the x scale alone.
    woundOpening->setScale(0, designScale());
    woundOpening->setVisible(false);
  }
  auto spots = [&](std::array<eng::Sprite*, 5>& set, const char* image, const char* name) {
    for (int i = 0; i < 5; ++i) {
      set[i] = build.sprite(image, kSpots[i]);
      if (!set[i]) continue;
      set[i]->setVisible(false);
      set[i]->setName(name + std::to_string(i + 1));
    }
  };
  spots(pusSpots, "pus_lungs.png", "pusSpot");
  spots(bloodSpots, "blood_lungs.png", "bloodSpot");
  spots(boilSpots, "boil_lungs.png", "boilSpot");
  for (int i = 0; i < 5; ++i) {
    // Dabs are visible from the start but have scale 0. dabCream reads that 0 as "still bare", so
    // the starting scale is part of the logic and not just a look.
    creamDabs[i] = build.sprite("apply_cream_lungs.png", kSpots[i], 0.f);
    if (creamDabs[i]) creamDabs[i]->setName("creamDab" + std::to_string(i + 1));
  }
  for (int i = 0; i < 5; ++i) {
    indicators[i] = build.sprite("indicator_lungs.png", {0, 0});
    if (!indicators[i]) continue;
    indicators[i]->setName("indicator" + std::to_string(i + 1));
    indicators[i]->setVisible(false);
    // The rings spin from the beginning, even while hidden; later steps merely toggle their
    // visibility and need not start the action again.
    run(indicators[i], forever(act::rotateBy(0.2f, 270)));
  }
  laserBurn = build.particle("blood_burn.plist", kBurnPark);
  for (int i = 0; i < 4; ++i) {
    clampParts[i] = build.sprite(numbered("clamp%d_lungs.png", i + 1), {0, 0});
    if (!clampParts[i]) continue;
    clampParts[i]->setVisible(false);
    clampParts[i]->setName("clampPart" + std::to_string(i + 1));
  }
  // The handle turns about this point in clampTap, so changing the anchor moves both its pivot and
  // its place relative to the jaws.
  if (clampParts[3]) clampParts[3]->setAnchorPoint({0.4f, 0.9f});
  // Waits beyond the right edge. The tray visits twice: once to hand out the clamp and once to
  // take it back.
  tray = build.sprite("tray_lungs.png", {1500, 98}, 0.8f);
  if (tray) {
    tray->setFlippedX(true);
    tray->setName("tray");
  }
  trayClampIcon = build.sprite("icon_clamp_5_lungs.png", {1500, 68}, 1.5f);
  if (trayClampIcon) trayClampIcon->setName("trayClampIcon");
  useToolAt(6);
  bovieSmoke = build.particle("blood_burn_bovie.plist", kBurnPark);
  useToolAt(7);
  useToolAt(8);
  useToolAt(9);
  for (int k = 0; k < 12; ++k) {
    stitches[k] = build.sprite("stichis_lungs.png", kStitches[k]);
    if (!stitches[k]) continue;
    stitches[k]->setVisible(false);
    stitches[k]->setName("stitch" + std::to_string(k + 1));
  }
  useToolAt(10);
  hintHand = build.sprite("hand-pointer_lungs.png", {0, 0});
  showNode(hintHand, false);
  hintArrow = build.sprite("arrow.png", {-200, 222});
  showNode(hintArrow, false);
  if (hintHand) hintHand->setName("hintHand");
  if (hintArrow) hintArrow->setName("hintArrow");
  buildProbe(build, {0, 0}, 1.f);
  buildLocks(build);
  // The tags of this tray sit lower on the icon than the shared spot.
  for (int n = 1; n <= kToolCount; ++n) {
    // Free tools are skipped. The tags are moved after buildLocks so that these positions are the
    // ones that stay.
    if (price[n] <= 0) continue;
    place(priceTag[n], dp(56, 102));
    if (priceLabel[n]) priceLabel[n]->setPosition(dp(56, 102) + dp(-15, 5));
  }
  const std::pair<eng::Node*, const char*> names[] = {
      {bottleLiquid, "bottleLiquid"}, {redDot, "redDot"},     {iodineLayer, "iodineLayer"},
      {markLine, "markLine"},         {cutLine, "cutLine"},   {woundOpening, "woundOpening"},
  };
  for (const auto& [node, name] : names) {
    if (node) node->setName(name);
  }
}

void lungs_Surgery::buildProgressPanel(NodeBuilder& build) {
  buildProgressRing(build, {857, 81}, {progressBack, progressRing, progressLabel});
}

// The range check comes first, so a number outside 1 to 10 answers false instead of reading past
// the flags.
bool lungs_Surgery::isBuying(int n) const { return n >= 1 && n <= kToolCount && buying[n]; }

// ---------------------------------------------------------------- tray
void lungs_Surgery::pulseSlot(int slot) {
  pulsePlateAndGlow(thumbSlots[slot - 1], thumbGlow);
}

void lungs_Surgery::glowAt(int slot) {
  place(thumbGlow, slotPos(slot));
  showNode(thumbGlow, true);
}

// Moves the slots alone. Callers run the glow themselves, because on some pages its slide must end
// with show() and on the first it must not.
void lungs_Surgery::slotsAndGlowIn(int first, int last) {
  for (int s = first; s <= last; ++s) run(thumbSlots[s - 1], slideIn(slotPos(s)));
}

// The slots and the given icons glide off after `delay`; the last icon is shown
// again after the delay, glides off with them and then runs `then`.
void lungs_Surgery::leaveTray(std::initializer_list<int> icons, int lastIcon, float delay,
                              std::function<void()> then) {
  leaveRail(thumbSlots, toolThumb, icons, lastIcon, delay, offPos, std::move(then));
}

// Brings in what a stage needs. The step it readies gets state 1 in the callback at the end of the
// slide, so an icon that is still moving cannot be picked. The argument is a stage number, not a
// tool number.
void lungs_Surgery::ToolCome(int stage) {
  playSound("tool_aayu.mp3");
  // Slides in three slots and icons first to first + 2, for example 4, 5 and 6 in stage 2. Only
  // the first icon carries the callback, so it runs once per page.
  auto page = [&](int first, bool showGlow, std::function<void()> then) {
    slotsAndGlowIn(1, 3);
    run(thumbGlow, showGlow ? act::seq({slideIn(slotPos(1)), act::show()}) : slideIn(slotPos(1)));
    pulseSlot(1);
    for (int n = first; n < first + 3; ++n) {
      eng::FiniteTimeAction* in = slideIn(slotPos(slotOf(n)));
      run(toolThumb[n], n == first ? act::seq({in, act::call(then)}) : in);
    }
  };
  switch (stage) {
    case 1:
      page(1, false, [this] {
        // The arrow must be asked for before the state becomes 1, because ArrowShow does nothing
        // once Injection has left 0.
        ArrowShow(1);
        toolState[Injection] = 1;
      });
      break;
    case 2:
      page(4, true, [this] {
        ArrowShow(1);
        handoneway(4);
        toolState[Scalpel] = 1;
      });
      break;
    // Reached by picking tool 5. The tray and its icon arrive together in 1 s, and the icon's
    // sequence makes the clamp takeable.
    case 3:
      run(tray, act::moveTo(1.f, dp(851, 98)));
      run(trayClampIcon, act::seq({act::moveTo(1.f, dp(857, 68)), act::call([this] {
                                     toolState[Clamp] = 1;
                                     handoneway(5);
                                   })}));
      break;
    case 4:
      page(7, true, [this] {
        ArrowShow(1);
        toolState[Bovie] = 1;
        // The rings already stand on the spots since ToolOut(6) placed them, and burnSpot hid them
        // one by one, so showing them is enough to mark the blood spots.
        for (eng::Sprite* ring : indicators) showNode(ring, true);
      });
      break;
    // The tray returns without its icon, since the clamp is still in the wound; clampOnTray puts
    // the icon back on it.
    case 5:
      run(tray, act::seq({act::moveTo(1.f, dp(851, 98)), act::call([this] {
                            toolState[ClampRemove] = 1;
                            handoneway(7);
                          })}));
      break;
    // The needle comes alone, so one slot is enough. It is tool 10 but uses slot 1.
    case 6:
      slotsAndGlowIn(1, 1);
      run(thumbGlow, act::seq({slideIn(slotPos(1)), act::show()}));
      pulseSlot(1);
      run(toolThumb[10], act::seq({slideIn(slotPos(1)), act::call([this] {
                                     toolState[Needle] = 1;
                                     handoneway(8);
                                     ArrowShow(1);
                                   })}));
      break;
    default:
      break;
  }
}

// Closes a step and opens the next. The argument counts finished steps and drifts away from the
// tool numbers after 4: 7 puts away the laser (tool 6) and 12 the needle (tool 10).
void lungs_Surgery::ToolOut(int n) {
  playSound("tool_fly_back.mp3");
  // A finished tool glides to its slot (after `wait`) and hides; then `then`.
  auto home = [this](int tool, float wait, std::function<void()> then = {}) {
    glideHome(useTool[tool], slotPos(slotOf(tool)), wait, std::move(then));
  };
  auto iconBack = [this](int tool, float after) {
    run(toolThumb[tool], act::seq({act::delay(after), act::show()}));
  };
  switch (n) {
    case 1:
      // The next state is set in the landing callback, so tool 2 cannot be taken while tool 1 is
      // still gliding.
      home(1, 0, [this] {
        glowAt(2);
        toolState[Iodine] = 1;
      });
      pulseSlot(2);
      iconBack(1, 1);
      break;
    case 2:
      home(2, 0, [this] {
        glowAt(3);
        toolState[Marker] = 1;
        handoneway(3);
      });
      iconBack(2, 1);
      pulseSlot(3);
      break;
    case 3:
      home(3, 0);
      // Last tool of the page: icons 1 to 3 leave together and the next page is called when they
      // are gone. Tools 6 and 9 end their pages the same way.
      leaveTray({1, 2}, 3, 1, [this] { ToolCome(2); });
      break;
    case 4:
      home(4, 0, [this] {
        glowAt(2);
        toolState[ClampIcon] = 1;
        // The drawn line and the iodine are needed until the cut is finished; they go once the
        // scalpel is home.
        showNode(markLine, false);
        showNode(iodineLayer, false);
      });
      pulseSlot(2);
      iconBack(4, 1);
      break;
    case 5:
      run(tray, act::moveTo(0.5f, dp(1500, 98)));
      break;
    case 6:
      // Nothing has to glide home here, because the clamp stays in the wound, so the laser is
      // ready at once.
      toolState[Laser] = 1;
      glowAt(3);
      if (woundOpening) woundOpening->setTexture("close_ani_1.png");
      for (int i = 0; i < 5; ++i) {
        showNode(pusSpots[i], true);
        // Ring 0 was moved to the injection site by fillSyringe, so all five are set on their
        // spots here. Later steps rely on these positions.
        place(indicators[i], posOf(pusSpots[i]));
        showNode(indicators[i], true);
      }
      pulseSlot(3);
      break;
    case 7:
      home(6, 0);
      leaveTray({4, 5}, 6, 1, [this] { ToolCome(4); });
      break;
    case 8:
      home(7, 0, [this] {
        glowAt(2);
        toolState[Cream] = 1;
        for (eng::Sprite* ring : indicators) showNode(ring, true);
      });
      pulseSlot(2);
      iconBack(7, 1);
      break;
    case 9:
      // Waits half a second so that the squeeze of the last dab can be seen; the icon is delayed
      // by the same amount, from 1 s to 1.5 s.
      home(8, 0.5f, [this] {
        glowAt(3);
        toolState[UvLight] = 1;
        for (eng::Sprite* ring : indicators) showNode(ring, true);
      });
      pulseSlot(3);
      iconBack(8, 1.5f);
      break;
    case 10:
      home(9, 1);
      // No new page follows. With the tray empty, the next touch belongs to the clamp still in the
      // wound, which now closes.
      leaveTray({7, 8}, 9, 2, [this] {
        toolState[ClampClose] = 1;
        handoneway(6);
      });
      break;
    case 11:
      run(tray, act::moveTo(1.f, dp(1500, 98)));
      run(trayClampIcon, act::seq({act::moveTo(1.f, dp(1500, 68)), act::call([this] { ToolCome(6); })}));
      break;
    case 12:
      home(10, 0);
      run(toolThumb[10], act::seq({act::delay(1), act::show(), act::moveTo(1.f, offPos(1))}));
      // The slot's own exit leads to the next button: 1 s of waiting and 1 s of gliding. The
      // closing burst at 1 s and the money at 1.2 s therefore come before it.
      run(thumbSlots[0], act::seq({act::delay(1), act::moveTo(1.f, offPos(1)), act::call([this] {
                                     if (hud) hud->Enter_Next_Btn();
                                   })}));
      scheduleOnce(&lungs_Surgery::ViewEndParticle, 1.f);
      after(this, 1.2f, [this] {
        if (hud) hud->Money_Get();
      });
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- hints and praise
void lungs_Surgery::handoneway(int n) {
  switch (n) {
    case 1: handJump(dp(741, 322) - Vec2(500, 0)); break;
    case 2: handoneway1(dp(734, 290) - Vec2(500, 0), dp(415, 280)); break;
    case 3: handoneway1(dp(5, 153), dp(414, 520)); break;
    case 4: handoneway1(dp(0, 483), dp(414, 520)); break;
    case 5: handoneway1(dp(668, 96), dp(430, 337)); break;
    case 6: handJump(dp(649, 144)); break;
    case 7: handoneway1(dp(396, 318), dp(691, 75)); break;
    case 8: handJump(dp(435, 526)); break;
    case 9: handJump(dp(341, 426)); break;
    case 10: handoneway1(dp(10, 303), dp(407, 374)); break;
    default: break;
  }
}

void lungs_Surgery::handoneway1(Vec2 from, Vec2 to) { hintSlide(hintHand, from, to); }

void lungs_Surgery::handJump(Vec2 at) { hintJump(hintHand, at); }

void lungs_Surgery::ArrowShow(float t) {
  // Lets the arrow appear only before the injection has been readied, so calls made in later steps
  // return here.
  if (t != 1 || toolState[Injection] != 0) return;
  arrowJump(hintArrow, dp(83, 564));
}

void lungs_Surgery::handHide() {
  for (eng::Sprite* s : {hintHand, hintArrow}) parkHint(s, kPark, 2, 1);
}

void lungs_Surgery::toolEndParticle(Vec2 at) {
  int file = 0;
  // The scene keeps its bursts by picture: "toolEndParticle2", "startBlink",
  // "Blue_", "jums".
  if (eng::ParticleSystem* made = praise(this, at, praiseSeed, &file)) praiseParticles[(file + 3) % 4] = made;
}

void lungs_Surgery::blastParticle(Vec2 at) {
  // A failed burst leaves the earlier pointer as it was.
  if (eng::ParticleSystem* blast = burst(this, "bubble_blast.plist", at)) blastEffect = blast;
}

void lungs_Surgery::ViewEndParticle(float) {
  if (eng::ParticleSystem* end = burst(this, "View_End.plist", dp(512, 384))) endParticle = end;
  playSound("cheer.mp3");
}

void lungs_Surgery::progressbar_go() { hideProgressRing({progressBack, progressRing, progressLabel}); }

// ---------------------------------------------------------------- touch start
void lungs_Surgery::touchStart() {
  // A tool in another finger's hand: this finger takes nothing.
  if (holdsTool()) return;
  // The checks in the scene's order; a touch does one thing.
  if (pickOrBuy(1, Injection)) return;
  if (takeTap(Injection, 4, useTool[1])) return fillSyringe();
  if (takeTap(Injection, 6, useTool[1])) return takeSyringe();
  if (pickOrBuy(2, Iodine)) return;
  if (takeTap(Iodine, 4, useTool[2])) return takeSwab();
  if (pickOrBuy(3, Marker) || pickOrBuy(4, Scalpel) || pickOrBuy(5, ClampIcon)) return;
  if (takeTap(Clamp, 1, trayClampIcon)) {
    handHide();
    playSound("button_touch.mp3");
    toolState[Clamp] = 2;
    holdTouch();
    return;
  }
  if (takeTap(ClampOpen, 1, clampParts[3])) return clampTap(true);
  if (pickOrBuy(6, Laser) || pickOrBuy(7, Bovie) || pickOrBuy(8, Cream) || pickOrBuy(9, UvLight)) return;
  if (takeTap(ClampClose, 1, clampParts[3])) return clampTap(false);
  if (toolState[ClampRemove] == 1 &&
      (boxContains(clampParts[1], touchPos) || boxContains(clampParts[0], touchPos))) {
    return liftClamp();
  }
  if (pickOrBuy(10, Needle)) return;
  if (takeTap(Needle, 3, useTool[10])) return stitch();
}

// Compares for equality, so a tap counts in one exact phase and is ignored while the tool is still
// filling, dipping or flying.
bool lungs_Surgery::takeTap(Tool t, int awaited, eng::Node* box) {
  return toolState[t] == awaited && boxContains(box, touchPos);
}

bool lungs_Surgery::pickOrBuy(int n, Tool t) {
  // False lets touchStart try its other checks; true means the touch is used up, even when nothing
  // was picked.
  if (!boxContains(toolThumb[n], touchPos)) return false;
  // A visible lock turns the touch into a purchase, whatever the step's state. A second touch
  // during the purchase is swallowed without paying again.
  if (lockFlag[n] && lockFlag[n]->isVisible()) {
    if (!buying[n]) buy(n);
    return true;
  }
  // The buying flag outlives the payment call by a second, so the touch that buys cannot be
  // followed at once by one that picks.
  if (buying[n] || toolState[t] != 1) return false;
  pick(n, t);
  return true;
}

void lungs_Surgery::buy(int n) {
  playSound("button_touch.mp3");
  // The purchase holds only its own flag: the tool's step state is not touched,
  // so a tool bought early is still taken only when its turn comes.
  buying[n] = true;
  payForTool(n);
  // The flag is cleared by time and does not depend on how the payment went; the visibility of the
  // lock decides what the next touch does.
  after(this, 1.f, [this, n] { buying[n] = false; });
}

void lungs_Surgery::pick(int n, Tool t) {
  handHide();
  playSound("button_touch.mp3");
  toolState[t] = 2;
  takeInHand(toolThumb[n], useTool[n], touchPos, thumbGlow, thumbSlots[slotOf(n) - 1]);
  switch (n) {
    case 1:
      // Lifts the syringe over everything while it is carried. injectIntoBottle sets it back to 0
      // so that the bottle's front can cover it.
      if (useTool[1]) useTool[1]->setGlobalZOrder(1);
      for (eng::Node* b : {bottleBack, bottleLiquid, bottleFront}) place(b, bottleAt(124));
      break;
    case 2:
      if (useTool[2]) useTool[2]->setGlobalZOrder(1);
      for (eng::Node* b : {iodineBottleBack, iodineBottleFront}) place(b, bottleAt(124));
      break;
    // The tap on tool 5 merely calls the tray. Returning here skips holdTouch, because no tool is
    // in the hand yet.
    case 5:
      ToolCome(3);
      return;
    case 6:
      // burnSpot resumes this loop when the laser touches a spot; for the bovie it makes no such
      // call. Touch end and the fifth spot stop the loop for both.
      loopSoundId.start("x_ray_scan.mp3", true);
      break;
    case 7:
      loopSoundId.start("x_ray_scan.mp3", false);
      if (bovieSmoke) {
        bovieSmoke->setVisible(true);
        bovieSmoke->setPosition(posOf(tipProbe));
      }
      break;
    default:
      break;
  }
  holdTouch();
}

// Three frames of 0.5 s fill the syringe in 1.5 s. The bottle's liquid changes at 0.8 s, about
// halfway, and the syringe can be taken at 1.8 s, after the last frame.
void lungs_Surgery::fillSyringe() {
  handHide();
  playSound("button_touch.mp3");
  toolState[Injection] = 5;
  playSound("injection_levels11.mp3");
  run(useTool[1], framesOnce({"t_injection_1_lungs.png", "t_injection_2_lungs.png", "t_injection_3_lungs.png"}, 0.5f));
  after(this, 0.8f, [this] {
    toolEndParticle(posOf(useTool[1]));
    if (bottleLiquid) bottleLiquid->setTexture("liquid_2_lungs.png");
  });
  // Borrows the first ring to mark the injection site, which is 64 above the first lesion.
  // injectIntoSite aims at this ring and not at a fixed point.
  showNode(indicators[0], true);
  place(indicators[0], dp(626, 462));
  after(this, 1.8f, [this] { toolState[Injection] = 6; });
}

// Second trip of the syringe. State 7 is carried like 2 but looks for the ring on the patient, so
// the two trips cannot be confused.
void lungs_Surgery::takeSyringe() {
  handHide();
  playSound("button_touch.mp3");
  toolState[Injection] = 7;
  for (eng::Node* b : {bottleBack, bottleLiquid, bottleFront}) run(b, act::moveTo(0.5f, bottleAt(-200)));
  takeInHand(toolThumb[1], useTool[1], touchPos, thumbGlow, thumbSlots[0]);
  if (useTool[1]) useTool[1]->setTexture("injection_apply_1_lungs.png");
  holdTouch();
}

void lungs_Surgery::takeSwab() {
  handHide();
  playSound("button_touch.mp3");
  toolState[Iodine] = 5;
  // Brings the progress panel to full size for the rubbing; rubIodine hides it again through
  // progressbar_go.
  if (progressBack) progressBack->setScale(designScale());
  takeInHand(toolThumb[2], useTool[2], touchPos, thumbGlow, thumbSlots[1]);
  if (useTool[2]) useTool[2]->setTexture("apply_scisser_lungs.png");
  for (eng::Node* b : {iodineBottleBack, iodineBottleFront}) run(b, act::moveTo(0.5f, bottleAt(-200)));
  holdTouch();
}

void lungs_Surgery::clampTap(bool opening) {
  // Per notch: the opening's width and the two jaws' offsets from the middle.
  struct Notch {
    float width, left, right;
  };
  static constexpr Notch kOpen[3] = {{0.3f, -90, 80}, {0.6f, -140, 140}, {1.f, -180, 180}};
  static constexpr Notch kClose[3] = {{0.6f, -90, 80}, {0.3f, -50, 50}, {0.f, -10, 10}};
  const Tool t = opening ? ClampOpen : ClampClose;
  handHide();
  playSound("touch_obj.mp3");
  toolState[t] = 2;
  // Keeps the row inside both three-row tables whatever stepCount holds. In normal play it runs 0,
  // 1, 2, one notch per tap.
  const int row = std::clamp(stepCount, 0, 2);
  // Opening widens the wound to 0.3, 0.6 and 1. Closing starts from that full width, so its first
  // tap goes to 0.6, then to 0.3 and 0.
  const Notch& notch = (opening ? kOpen : kClose)[row];
  if (opening && row == 0) showNode(woundOpening, true);
  run(woundOpening, eng::ScaleTo::create(1.f, notch.width * designScale(), designScale()));
  run(clampParts[0], act::moveTo(1.f, jawAt(notch.left)));
  run(clampParts[1], act::moveTo(1.f, jawAt(notch.right)));
  // The two half-second turns last as long as the 1 s moves of the jaws and the wound, so the
  // callback comes when all have stopped. State 2 refuses taps until then.
  run(clampParts[3], act::seq({act::rotateBy(0.5f, 270), act::rotateBy(0.5f, 360), act::call([this, t, row, opening] {
                                 if (!opening && row == 2) showNode(woundOpening, false);
                                 toolEndParticle(posOf(woundOpening));
                                 if (row < 2) {
                                   // Stored before the state returns to 1, so the next tap already
                                   // reads the next notch.
                                   stepCount = row + 1;
                                   toolState[t] = 1;
                                   handoneway(6);
                                   return;
                                 }
                                 // Cleared for the step that follows; the laser begins counting
                                 // its spots from 0.
                                 stepCount = 0;
                                 if (opening) {
                                   ToolOut(6);
                                 } else {
                                   ToolCome(5);
                                 }
                               })}));
}

void lungs_Surgery::liftClamp() {
  handHide();
  playSound("button_touch.mp3");
  toolState[ClampRemove] = 2;
  // The clamp is four separate sprites, so all must be raised together to stay above the scene
  // while carried.
  for (eng::Sprite* part : clampParts) {
    if (part) part->setGlobalZOrder(1);
  }
  holdTouch();
}

void lungs_Surgery::stitch() {
  levelWon();
  handHide();
  playSound("button_touch.mp3");
  toolState[Needle] = 4;
  stitchLoop.start("taka_levena.mp3", false);
  toolEndParticle(posOf(useTool[10]));
  // 24 moves of 0.1 s take 2.4 s, two moves for each of the 12 stitches. The 2.5 s timer below
  // closes the step just after, so a longer path needs a longer timer.
  static constexpr float kPath[][3] = {
      // {x, y, 0} moves in 0.1 s; {angle, 0, 1} turns at once.
      {390, 506, 0}, {50, 0, 1},  {416, 510, 0}, {0, 0, 1},   {394, 474, 0}, {417, 477, 0},
      {394, 438, 0}, {50, 0, 1},  {418, 440, 0}, {0, 0, 1},   {395, 398, 0}, {419, 404, 0},
      {396, 360, 0}, {50, 0, 1},  {419, 364, 0}, {0, 0, 1},   {395, 321, 0}, {419, 325, 0},
      {394, 278, 0}, {50, 0, 1},  {418, 280, 0}, {0, 0, 1},   {396, 236, 0}, {417, 242, 0},
      {394, 196, 0}, {50, 0, 1},  {418, 199, 0}, {0, 0, 1},   {393, 157, 0}, {416, 160, 0},
      {394, 112, 0}, {50, 0, 1},  {416, 118, 0}, {0, 0, 1},   {393, 87, 0},  {413, 88, 0}};
  sewStitches(useTool[10], kPath, stitches);
  after(this, 2.5f, [this] {
    stitchLoop.stop();
    loopSoundId.stop();
    // Silences everything before ToolOut(12), which plays a sound of its own; in the other order
    // that sound would be cut off.
    eng::AudioEngine::getInstance()->stopAllEffects();
    ToolOut(12);
  });
}

// ---------------------------------------------------------------- touch move
bool lungs_Surgery::probeOn(Vec2 offset, eng::Node* target) { return probeMeets(offset, target); }

bool lungs_Surgery::probeOnRect(Vec2 offset, eng::Rect rect) {
  return probeAtMeets(tipProbe, touchPos + dp(offset), rect);
}

// Each block first moves its tool to the finger and then tests the tip. A hit changes the state,
// so the tool stops following from the next move on and touch end no longer sends it home.
void lungs_Surgery::touchMove() {
  auto follow = [this](int n) { place(useTool[n], touchPos); };
  if (toolState[Injection] == 2) {
    follow(1);
    if (probeOnRect({-5, -171}, kMedicineBottle)) injectIntoBottle();
  }
  if (toolState[Injection] == 7) {
    follow(1);
    // The ring must be visible, which it is from the filling until the shot is given.
    if (indicators[0] && indicators[0]->isVisible() && probeOn({-175, -90}, indicators[0])) injectIntoSite();
  }
  if (toolState[Iodine] == 2) {
    follow(2);
    place(tipProbe, Vec2(0, touchPos.y) + dp(touchPos.x, -128));
    if (rectMeets(tipProbe, kIodineBottle)) dipSwab();
  }
  if (toolState[Iodine] == 5) {
    follow(2);
    // Rubbing counts while the layer is at opacity 250 or less; beyond that it is treated as fully
    // painted.
    if (iodineLayer && iodineLayer->getOpacity() <= 250 && probeOn({-123, 105}, iodineLayer)) rubIodine();
  }
  if (toolState[Marker] == 2) {
    follow(3);
    if (probeOnRect({-120, -77}, kLineStart)) drawMarker();
  }
  if (toolState[Scalpel] == 2) {
    follow(4);
    if (probeOnRect({-173, -50}, kLineStart)) cutScalpel();
  }
  if (toolState[Clamp] == 2) {
    place(trayClampIcon, touchPos);
    if (rectMeets(trayClampIcon, kWound)) placeClamp();
  }
  if (toolState[Laser] == 2) {
    follow(6);
    place(tipProbe, touchPos + dp(-115, -2));
    burnSpot(true);
  }
  if (toolState[Bovie] == 2) {
    follow(7);
    place(tipProbe, touchPos + dp(-133, -97));
    place(bovieSmoke, posOf(tipProbe));
    burnSpot(false);
  }
  if (toolState[Cream] == 2) {
    follow(8);
    // Shrinks the probe to a fifth so that the cream has to be aimed at a spot. dabCream restores
    // the full size after the fifth dab, before the UV light uses the same probe.
    if (tipProbe) tipProbe->setScale(0.2f * designScale());
    place(tipProbe, touchPos + dp(-132, -91));
    dabCream();
  }
  if (toolState[UvLight] == 2) {
    follow(9);
    place(tipProbe, Vec2(0, touchPos.y) + dp(touchPos.x, 20));
    lightSpot();
  }
  if (toolState[ClampRemove] == 2) {
    followWithClamp();
    if (rectMeets(clampParts[1], kClampTray)) clampOnTray();
  }
  if (toolState[Needle] == 2) {
    follow(10);
    if (rectMeets(useTool[10], kNeedleTarget)) needleOnWound();
  }
}

// In the hand: a tool whose state is one that touch move carries and touch end
// puts back.
bool lungs_Surgery::toolInHand() const {
  // The syringe and the swab are carried twice, the second time in states 7 and 5, so the test for
  // 2 alone would miss them.
  if (toolState[Injection] == 7 || toolState[Iodine] == 5) return true;
  // ClampOpen, ClampClose and ClampIcon are left out on purpose: there 2 means the jaws are moving
  // or the tray was called, with nothing in the hand. A new carried step must be added here.
  for (Tool t : {Injection, Iodine, Marker, Scalpel, Clamp, Laser, Bovie, Cream, UvLight, ClampRemove, Needle}) {
    if (toolState[t] == 2) return true;
  }
  return false;
}

void lungs_Surgery::injectIntoBottle() {
  toolState[Injection] = 3;
  if (useTool[1]) useTool[1]->setGlobalZOrder(0);
  // State 3 covers the 0.2 s glide into the bottle; 4 then waits for the tap that fills the
  // syringe.
  run(useTool[1], act::seq({act::moveTo(0.2f, dp(832, 308) - Vec2(500, 0)), act::call([this] {
                              toolState[Injection] = 4;
                              handoneway(1);
                            })}));
}

void lungs_Surgery::injectIntoSite() {
  toolState[Injection] = 8;
  showNode(indicators[0], false);
  const Vec2 site = posOf(indicators[0]);
  toolEndParticle(site);
  place(redDot, site);
  // The red mark appears a second after the hit and fades out over 5 s.
  run(redDot, act::seq({act::delay(1), act::show(), act::fadeTo(5, 0)}));
  place(useTool[1], dp(802, 560));
  playSound("injection_levels11.mp3");
  run(useTool[1], framesOnce({"injection_apply_1_lungs.png", "injection_apply_2_lungs.png",
                              "injection_apply_3_lungs.png"},
                             0.5f));
  playSound("its hurting.mp3");
  // Three frames of 0.5 s, so the syringe leaves when the last one has been shown.
  after(this, 1.5f, [this] { ToolOut(1); });
}

void lungs_Surgery::dipSwab() {
  toolState[Iodine] = 3;
  eng::Sprite* swab = useTool[2];
  if (swab) {
    swab->setGlobalZOrder(0);
    swab->setPosition(dp(822, 355) - Vec2(500, 0));
  }
  playSound("injection_levels11.mp3");
  // Timed to the dips: the swab first reaches the bottom at 0.3 s, when the splash appears, and
  // again at 0.9 s, when it goes.
  run(splashEffect, act::seq({act::delay(0.3f), act::show(), act::delay(0.6f), act::hide()}));
  run(swab, eng::Repeat::create(act::seq({act::moveTo(0.3f, dp(822, 220) - Vec2(500, 0)),
                                          act::moveTo(0.3f, dp(822, 282) - Vec2(500, 0))}),
                                2));
  // Runs beside the dipping and acts at 0.9 s, at the bottom of the second dip, so the change to
  // the soaked image happens inside the bottle.
  run(swab, act::seq({act::delay(0.9f), act::call([this] {
                        if (useTool[2]) useTool[2]->setTexture("deep_scisser_2_lungs.png");
                        toolEndParticle(posOf(useTool[2]));
                        toolState[Iodine] = 4;
                        handoneway(2);
                      })}));
}

void lungs_Surgery::rubIodine() {
  // Each contact adds to rubProgress and updates the ring, the label and the layer. Below 100 the
  // state stays at 5, so the swab can be released and taken again without losing progress.
  percent = rubIodineContact(tipProbe, rubProgress, progressRing, progressLabel, iodineLayer);
  if (percent < 100) return;
  toolState[Iodine] = 6;
  toolEndParticle(posOf(iodineLayer));
  ToolOut(2);
  progressbar_go();
}

void lungs_Surgery::drawMarker() {
  toolState[Marker] = 3;
  drawAlong(useTool[3], markLine, dp(653, 638), dp(651, 176));
  after(this, 2.f, [this] {
    toolEndParticle(posOf(markLine));
    ToolOut(3);
  });
}

void lungs_Surgery::cutScalpel() {
  toolState[Scalpel] = 3;
  cutAlong(this, useTool[4], cutLine, dp(708, 604), dp(705, 151), loopSoundId);
  after(this, 2.2f, [this] {
    toolEndParticle(posOf(useTool[4]));
    ToolOut(4);
  });
}

void lungs_Surgery::placeClamp() {
  toolState[Clamp] = 3;
  showNode(trayClampIcon, false);
  handoneway(6);
  // The clamp's next phase has its own state, ClampOpen, while Clamp stays at 3, so the tray icon
  // cannot be taken again.
  toolState[ClampOpen] = 1;
  for (eng::Sprite* part : clampParts) showNode(part, true);
  place(clampParts[0], jawAt(-50));
  place(clampParts[1], jawAt(50));
  place(clampParts[2], dp(531, 328));
  place(clampParts[3], handleAt());
  toolEndParticle(dp(512, 384));
  ToolOut(5);
}

// One routine for two passes: the laser turns pus into blood, and the bovie turns blood into
// boils. The spot's scale is its remaining health, so progress is kept when the finger lifts.
void lungs_Surgery::burnSpot(bool laser) {
  auto& burning = laser ? pusSpots : bloodSpots;
  auto& left = laser ? bloodSpots : boilSpots;
  // Every spot the probe covers counts in this move; a finished spot never
  // counts again.
  for (int i = 0; i < 5; ++i) {
    eng::Sprite* spot = burning[i];
    // A finished spot has scale 0.01 or less and is skipped. The margin also absorbs rounding left
    // over from repeated subtraction.
    if (!spot || spot->getScale() <= 0.01f || !boxesMeet(tipProbe, spot)) continue;
    // Each move over a spot takes off 0.05; from a scale of 1 that is 20 moves.
    const float scale = static_cast<float>(double(spot->getScale()) - 0.05);
    spot->setScale(scale);
    if (laser) loopSoundId.resume();
    if (laserBurn) {
      laserBurn->setVisible(true);
      laserBurn->setPosition(spot->getPosition());
    }
    if (scale > 0.01f) continue;
    ++stepCount;
    blastParticle(spot->getPosition());
    showNode(indicators[i], false);
    showNode(left[i], true);
    showNode(laserBurn, false);
    place(laserBurn, dp(kBurnPark));
    toolEndParticle(spot->getPosition());
    playSound("its hurting.mp3");
    // stepCount counts finished spots across all touches. At the fifth, the state leaves 2 and the
    // counter is cleared for the next pass.
    if (stepCount < 5) continue;
    toolState[laser ? Laser : Bovie] = 3;
    stepCount = 0;
    loopSoundId.stop();
    if (!laser) showNode(bovieSmoke, false);
    ToolOut(laser ? 7 : 8);
  }
}

void lungs_Surgery::dabCream() {
  // Every bare spot the probe covers takes its dab in this move.
  bool hit = false;
  for (int i = 0; i < 5; ++i) {
    // Tests the probe against the boil and not the dab, because a bare dab has scale 0 and no area
    // to meet.
    if (!creamDabs[i] || creamDabs[i]->getScale() > 0 || !boxesMeet(tipProbe, boilSpots[i])) continue;
    hit = true;
    toolState[Cream] = 3;
    ++stepCount;
    showNode(indicators[i], false);
    playSound("cream_squeez.mp3");
    run(creamDabs[i], act::seq({act::scaleTo(0.4f, 1), act::call([this, i] { toolEndParticle(posOf(creamDabs[i])); })}));
    run(boilSpots[i], act::scaleTo(0.4f, 0));
  }
  if (!hit) return;
  run(useTool[8], act::seq({act::scaleTo(0.2f, 0.9f), act::scaleTo(0.2f, 1)}));
  // After each of the first four hits the tube goes home and must be picked again. Covering two
  // spots at once adds 2 to the count, so fewer trips are needed.
  if (stepCount <= 4) {
    // The tube is back and hidden before it can be taken again.
    run(useTool[8], act::seq({act::delay(0.5f), act::moveTo(0.5f, slotPos(2)), act::hide(), act::call([this] {
                                showNode(toolThumb[8], true);
                                showNode(thumbGlow, true);
                                toolState[Cream] = 1;
                              })}));
    pulseSlot(2);
    return;
  }
  stepCount = 0;
  if (tipProbe) tipProbe->setScale(designScale());
  ToolOut(9);
}

void lungs_Surgery::lightSpot() {
  // Every dab the light covers is set in this move.
  bool hit = false;
  eng::Sprite* light = useTool[9];
  for (int i = 0; i < 5; ++i) {
    // A visible dab is one not yet lit; hiding it below is what marks it as done.
    if (!creamDabs[i] || !creamDabs[i]->isVisible() || !boxesMeet(tipProbe, creamDabs[i])) continue;
    // The animation is started once per move even if the light covers several dabs. Five rounds of
    // two 0.25 s frames last 2.5 s, inside the 3 s wait before the light flies home.
    if (!hit) run(light, framesOnce({"uv_light_1_lungs.png", "uv_light_2_lungs.png"}, 0.25f, 5));
    hit = true;
    toolState[UvLight] = 3;
    ++stepCount;
    showNode(indicators[i], false);
    showNode(creamDabs[i], false);
    playSound("x_ray_scan.mp3");
    // The position is copied by value for the callback, which runs a second later, after the jump.
    const Vec2 dab = posOf(creamDabs[i]);
    run(light, act::seq({eng::JumpTo::create(1.f, dab, 40, 3), act::call([this, dab] { toolEndParticle(dab); })}));
    playSound("its hurting.mp3");
  }
  if (!hit) return;
  if (stepCount > 4) {
    stepCount = 0;
    ToolOut(10);
    return;
  }
  run(light, act::seq({act::delay(3), act::moveTo(0.5f, slotPos(3)), act::hide(), act::call([this] {
                         showNode(toolThumb[9], true);
                         showNode(thumbGlow, true);
                         toolState[UvLight] = 1;
                       })}));
  pulseSlot(3);
}

void lungs_Surgery::followWithClamp() {
  // The jaws keep the 50 units each side that placeClamp gives them, instead of the closed ±10 of
  // the last notch.
  place(clampParts[0], Vec2(touchPos.x, 0) + dp(-50, touchPos.y));
  place(clampParts[1], Vec2(touchPos.x, 0) + dp(50, touchPos.y));
  place(clampParts[2], touchPos);
  place(clampParts[3], touchPos + dp(209, -140));
}

void lungs_Surgery::clampOnTray() {
  toolState[ClampRemove] = 3;
  for (eng::Sprite* part : clampParts) showNode(part, false);
  // The icon was left wherever the finger dropped it in placeClamp, so it is put back on the tray
  // before being shown. ToolOut(11) then moves both off together.
  place(trayClampIcon, dp(857, 68));
  showNode(trayClampIcon, true);
  toolEndParticle(dp(823, 97));
  ToolOut(11);
}

void lungs_Surgery::needleOnWound() {
  // State 3 keeps the needle on the wound when the finger lifts and makes it wait for the tap that
  // starts the stitching.
  toolState[Needle] = 3;
  handoneway(9);
  place(useTool[10], dp(400, 519));
}

// ---------------------------------------------------------------- touch end
void lungs_Surgery::returnToSlot(Tool t, int inFlight, int landedState, eng::Sprite* tool, int slot,
                                 int icon, std::function<void()> landed) {
  // inFlight must be a value that neither carries the tool nor accepts a tap, so nothing can grab
  // it in the air. landedState is the phase in which it can be taken again.
  toolState[t] = inFlight;
  pulseSlot(slot);
  flyHome(tool, slotPos(slot), toolThumb[icon], thumbGlow,
          [this, t, landedState, slot, landed = std::move(landed)] {
            toolState[t] = landedState;
            if (slot == 1) ArrowShow(1);
            if (landed) landed();
          });
}

// Handles just the steps still carried. Each block moves its state out of the carried values, so
// one release sends a tool home once.
void lungs_Surgery::touchEnd() {
  if (toolState[Injection] == 2) {
    for (eng::Node* b : {bottleBack, bottleLiquid, bottleFront}) place(b, bottleAt(-200));
    returnToSlot(Injection, 3, 1, useTool[1], 1, 1);
  }
  if (toolState[Injection] == 7) {
    // Lands in 6, not 1, so the filled syringe need not be filled again. The image goes back from
    // the giving pose to the resting one.
    returnToSlot(Injection, 8, 6, useTool[1], 1, 1, [this] {
      if (useTool[1]) useTool[1]->setTexture("t_injection_2_lungs.png");
    });
  }
  if (toolState[Iodine] == 2) {
    for (eng::Node* b : {iodineBottleBack, iodineBottleFront}) place(b, bottleAt(-200));
    returnToSlot(Iodine, 3, 1, useTool[2], 2, 2);
  }
  if (toolState[Iodine] == 5) {
    handoneway(10);
    // Lands in 4 with the soaked image, so the swab can be taken straight back to the chest
    // without another dip.
    returnToSlot(Iodine, 6, 4, useTool[2], 2, 2, [this] {
      if (useTool[2]) useTool[2]->setTexture("deep_scisser_2_lungs.png");
    });
  }
  if (toolState[Marker] == 2) {
    handoneway(3);
    returnToSlot(Marker, 3, 1, useTool[3], 3, 3);
  }
  if (toolState[Scalpel] == 2) {
    handoneway(4);
    returnToSlot(Scalpel, 3, 1, useTool[4], 1, 4);
  }
  if (toolState[Clamp] == 2) {
    toolState[Clamp] = 3;
    handoneway(5);
    run(trayClampIcon, act::seq({act::moveTo(0.5f, dp(857, 68)), act::call([this] { toolState[Clamp] = 1; })}));
  }
  if (toolState[Laser] == 2) {
    showNode(laserBurn, false);
    place(laserBurn, dp(kBurnPark));
    // pick starts the loop again, so stopping it here leaves no sound running while the laser is
    // in its slot.
    loopSoundId.stop();
    returnToSlot(Laser, 3, 1, useTool[6], 3, 6);
  }
  if (toolState[Bovie] == 2) {
    loopSoundId.stop();
    showNode(laserBurn, false);
    place(laserBurn, dp(kBurnPark));
    showNode(bovieSmoke, false);
    returnToSlot(Bovie, 3, 1, useTool[7], 1, 7);
  }
  if (toolState[Cream] == 2) returnToSlot(Cream, 3, 1, useTool[8], 2, 8);
  if (toolState[UvLight] == 2) returnToSlot(UvLight, 3, 1, useTool[9], 3, 9);
  if (toolState[ClampRemove] == 2) {
    toolState[ClampRemove] = 3;
    handoneway(7);
    for (eng::Sprite* part : clampParts) {
      if (part) part->setGlobalZOrder(0);
    }
    // All four parts take 0.5 s, so one callback on the first jaw is enough to make the whole
    // clamp liftable again.
    run(clampParts[0], act::seq({act::moveTo(0.5f, jawAt(-50)), act::call([this] { toolState[ClampRemove] = 1; })}));
    run(clampParts[1], act::moveTo(0.5f, jawAt(50)));
    run(clampParts[2], act::moveTo(0.5f, dp(531, 328)));
    run(clampParts[3], act::moveTo(0.5f, handleAt()));
  }
  if (toolState[Needle] == 2) {
    handoneway(8);
    // Uses 6 in flight because 3 already means the needle lies on the wound waiting for a tap;
    // with 3, a touch in mid-air would start the stitching.
    returnToSlot(Needle, 6, 1, useTool[10], 1, 10);
  }
}
