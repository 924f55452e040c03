// The tool-come scenes (neck, hand, knee, thigh, lungs, ribs, shoulder, back
// spine, ear, kidney): the tool thumbs wait off one edge of the screen and come
// onto a rail in pages of up to three through the scene's `ToolCome(n)`, leave
// through its `ToolOut(n)`, and one `touchLock` (0 free, 1 a tool in hand, other
// values a step's sequence) is cleared by a scheduled `touchmanage`.
//
// ToolComeScene holds what these scenes share beyond SurgeryScene (the tray's
// tables, touches, loops, the level end): the tools' looped sounds, the tip
// probe, the rub panel, and the moves of the tool-come tray: page slides,
// lighting the next thumb in two call-backs, the pick, the purchase, the put-back
// of a tool released off target, the flight home of a finished tool, rub
// contacts and drawn lines. Each scene keeps its own stages, steps, numbers and
// order of tests and calls these with its values.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "eng/ref.h"
#include "eng/scene.h"
#include "surgeries/surgery_common.h"

namespace eng {
class Label;
class ProgressTimer;
class Sprite;
class Touch;
}  // namespace eng

namespace surgery {

// One tool of the tray, in thumb order.
struct ComeTool {
  // What the tool is, for the reader of the scene's table.
  const char* name;
  // Coins it costs; 0 for a free tool. A priced tool is locked on every visit;
  // its label shows this price and its purchase charges it.
  int price = 0;
};

// Where a scene's thumbs stand. A page on the rail stands at `onX`; off it, at
// `offX`. Thumb n takes slot (n - 1) mod 3.
struct ComeRail {
  float offX;
  float onX;
  std::array<float, 3> slotY = kThumbSlotY;
};

// A thumb of a page and the delay before it starts to move.
struct PageSlide {
  int thumb;
  float delay;
};

// The rub panel of the scenes that rub: a layer parked off screen holding the
// rub's dial.
struct RubPanel : RubDial {
  eng::Layer* layer = nullptr;
};

class ToolComeScene : public SurgeryScene {
 public:
  // touchLock values every tool-come scene gives the same meaning.
  static constexpr int kFree = 0;     // a ready thumb may be picked or bought
  // Touches locked until a scheduled touchmanage frees them: from creation, while
  // a tool or piece is in the hand, and, in most scenes, while a released tool
  // flies back or a step's own sequence runs.
  static constexpr int kInHand = 1;
  static constexpr int kRunning = 2;  // a step's action sequence runs
  // A purchase runs (2 s); no drag, tap or release reads it.
  static constexpr int kBuying = -1;

  // touchLock := 0: touches are free again.
  void touchmanage(float dt);

  // What a player or a test can see of the tray.
  int getTouchLock() const { return touchLock.value(); }
  int priceOf(int n) const { return price.at(n); }
  // The looped sound of tool n (its effect id is 0 while none plays).
  const LoopedSound& loopOf(int n) const { return toolLoop[n]; }

 protected:
  ToolComeScene() = default;
  ~ToolComeScene() override;

  // ---- construction ----
  // The start every scene's init shares: the layer, the hint and the HUD (both
  // at z 10), the scene's own nodes through `buildNodes`, then `named` when
  // given, the view scale and the touch listener. False when the layer or one
  // of its nodes could not be made.
  bool openScene(Hand_Indication** handGlobal, coin_panal*& coinGlobal,
                 const std::function<void(NodeBuilder&)>& buildNodes,
                 const std::function<void()>& named = {});
  // The thumbs ("%d" in `thumbImage` is the tool number) at opacity `restCode`,
  // each off the rail in its slot; also sizes the per-tool tables and holds the
  // tools' loops.
  void buildThumbs(NodeBuilder& build, std::span<const ComeTool> tools,
                   const std::string& thumbImage, const ComeRail& rail, int restCode, int z = 0);
  // The UseTools ("%d" is the tool number), parked at (2000, 2000) with opacity
  // 250, hidden when `hidden`.
  void buildUseTools(NodeBuilder& build, const std::string& image, int z, bool hidden);
  // The TipProbe: an invisible "CloseNormal.png" at `pos` with `scale`.
  void buildProbe(NodeBuilder& build, eng::Vec2 pos, float scale, int z = 0);
  // A RubPanel parked at `parked`; its children at the given places. The labels
  // are drawn below the back and the ring, as the scenes have them.
  void buildRubPanel(NodeBuilder& build, eng::Vec2 parked, eng::Vec2 backPos, eng::Vec2 numberPos,
                     eng::Vec2 signPos, int z = 10);
  // Names by which a test finds the scene's nodes; a node not made is skipped.
  static void giveNames(std::span<const std::pair<eng::Node*, const char*>> names);
  // nodes[1..count] named `stem` followed by their number.
  template <class Nodes>
  static void giveNumberedNames(Nodes& nodes, const char* stem, int count) {
    for (int k = 1; k <= count; ++k) {
      if (nodes[k]) nodes[k]->setName(stem + std::to_string(k));
    }
  }
  // The touch listener (swallowing) and a key listener whose release does nothing.
  void listenForTouches() { SurgeryScene::listenForTouches(true); }

  // ---- the scene's handlers; touchPos is already the touch point ----
  virtual void touchStart() = 0;
  virtual void touchMove() = 0;
  virtual void touchEnd() = 0;

  // ---- touch lock ----
  // Taken by a touch handler (a pick, a purchase, a tap, a hit or a release).
  void lockTouches(int value) { touchLock.take(value); }
  // Frees touches after `seconds` unless a newer lock was taken meanwhile.
  void releaseTouchesAfter(float seconds);

  // ---- tray ----
  // Lighting thumb n after `delay`: one call-back puts the glow on it, the next
  // starts the pulse, sets the thumb's `code` and then runs `then` (its hint).
  void lightThumb(float delay, int n, std::function<void()> then = {}, int code = ThumbReady);
  // A page arrives: each thumb waits its delay, then moves onto the rail over 1 s
  // with back-out easing while "woosh.mp3" plays.
  void pageIn(std::initializer_list<PageSlide> page);
  // A page leaves: each thumb waits its delay, then moves off the rail over
  // `seconds`, with back-out easing and "woosh.mp3" when `eased`, plainly else.
  void pageOut(std::initializer_list<PageSlide> page, float seconds, bool eased);
  // A tray, bottle or bowl (its parts together) slides to `to` over 0.3 s with
  // back-in-out easing, as it comes up under a tool or goes back down.
  void slideEased(std::initializer_list<eng::Node*> parts, eng::Vec2 to);
  // The pick of tool n: "button_touch.mp3", touchLock 1, toolNo n, homePos the
  // thumb's position, the thumb ThumbInHand with its pulse stopped, the glow
  // stopped and parked. With `showTool`, the thumb shows the blank picture and
  // the UseTool is shown at `at`.
  void pickTool(int n, bool showTool, eng::Vec2 at);
  // Purchase of locked tool n: touches stay busy for `busyFor` seconds. The
  // thumb stays ready, so the next touch picks the tool.
  void buyTool(int n, float busyFor = 2.f);
  // The ToolReturn of a tool released off target: only its own loop stops, the
  // thumb is ready again, the tool flies to homePos in 0.5 s with
  // "tool_back_to_place.mp3" and hides, the glow, the pulse and the thumb's
  // picture come back at 0.5 s, touches are free at 0.6 s.
  void returnTool(int n);
  // A finished tool goes home: a 0.5 s move to `target` with back-in-out easing
  // while "tool_back_to_place.mp3" plays, then hidden.
  void homeTool(int n, eng::Vec2 target);
  // A node carried back where it was taken, 0.5 s with back-in-out easing and
  // "tool_back_to_place.mp3"; it stays shown.
  void carryBack(eng::Node* node, eng::Vec2 to);

  // ---- steps ----
  // The probe at the touch point plus `offset` (design units); true when its box
  // meets `target`'s.
  bool probeMeets(eng::Vec2 offset, const eng::Node* target);
  // One counted rub: `revealed`'s opacity moves by `opacityStep`, tool n's loop
  // resumes, and, when the rub counts on the panel (and the scene has one), its
  // ring rises by the rub step in float with its number showing the whole
  // percentage.
  void rubContact(int n, eng::Node* revealed, int opacityStep, bool countsOnPanel = false);
  // A syringe dipped in its bottle: "bubble_pop.mp3" and "injection_levels11.mp3"
  // play, the syringe stands on `above` and jumps there (0.5 s, height 50); from
  // 0.5 s it fills through `syringeFrames` (0.5 s a frame, then `then` when
  // given) while the bottle, when given, shows `bottleFrames` alike.
  void fillFromBottle(eng::Sprite* syringe, eng::Vec2 above, std::initializer_list<const char*> syringeFrames,
                      eng::Node* bottle = nullptr, std::initializer_list<const char*> bottleFrames = {},
                      std::function<void()> then = {});
  // The syringe (tool 1) dipped in `bottle`: the arrows hidden, the syringe
  // fills on `above` through `syringeFrames` while the bottle shows
  // `bottleFrames` (fillFromBottle), then `then`; thumb 1 at ThumbStage2 and
  // touches busy for 2.1 s.
  void fillInjectionFrom(eng::Node* bottle, eng::Vec2 above, std::initializer_list<const char*> syringeFrames,
                         std::initializer_list<const char*> bottleFrames, std::function<void()> then);
  // The swab (tool 2) dipped in its bowl: thumb 2 at ThumbStage2, the arrows
  // hidden, the swab on `up` dips twice to `down` (0.3 s each way); at 1.2 s it
  // shows `wetImage` and the hint hand runs from 100 right of it to
  // `rubTarget`; at 1 s "splash_on_water.mp3" and the "yellowSplash.plist"
  // splash at `splashAt` (z 2, kept in `*kept` when given). Touches busy for 1.3 s.
  void dipSwabInBowl(eng::Vec2 up, eng::Vec2 down, const char* wetImage, const eng::Node* rubTarget,
                     eng::Vec2 splashAt, eng::ParticleSystem** kept = nullptr);
  // The filled syringe put to its site: the syringe in hand (tool 1) gives way
  // to `site`, which from 0.5 s plays `frames` (0.5 s a frame), goes back to
  // homePos over 0.5 s and hides, then runs `then` when given; `redDot` fades in
  // over 1 s from 1 s.
  void injectAtSite(eng::Node* site, std::initializer_list<const char*> frames, eng::Node* redDot,
                    std::function<void()> then = {});
  // A rub is done: the panel's ring full, its number "100", tool n's loop
  // stopped.
  void completeRub(int n);
  // A marker or blade run along its line on its own: tool n stands on `from`,
  // its loop `loopFile` plays while it moves to `to` over 3 s and `line` fills
  // over `lineSeconds`; the loop stops there, and after `pause` the tool goes
  // back to homePos over 0.5 s and hides.
  void strokeAlong(int n, eng::ProgressTimer* line, eng::Vec2 from, eng::Vec2 to, float pause = 0.5f,
                   const char* loopFile = "Pen.mp3", float lineSeconds = 3);
  // A drawn or cut line: `line` fills to 100 % over `seconds` while tool n's loop
  // plays; then the loop stops and `done` runs.
  void drawLine(int n, eng::ProgressTimer* line, float seconds, std::function<void()> done);

  // ---- shared state (the scenes' own names) ----
  TouchGate touchLock;
  eng::Vec2 touchPos;
  // A tool's looped sound: started when its step wants it, stopped by its own
  // step's end or its own return, never by another tool's.
  std::unique_ptr<LoopedSound[]> toolLoop;
  eng::Sprite* tipProbe = nullptr;
  RubPanel panel;

 private:
  void fingerDown(eng::Vec2 p) override;
  void fingerMoved(eng::Vec2 p) override;
  void fingerUp(eng::Vec2 p) override;

  ComeRail rail_{0, 0};
};

}  // namespace surgery
