// The tool-in scenes (eye, toe, foot, heart): tool thumbs wait off screen at the
// left edge and come onto the rail in batches through `toolIN`, used props leave
// through `toolOUT`, and one `stepNo` carries the whole operation, holding a busy
// value (2000, or 1000 in the eye) while an action sequence runs.
//
// ToolInScene holds what these scenes share beyond SurgeryScene (the tray's
// tables, touches, loops, glow and pulse, purchase, the level end): the thumbs
// on the left rail and their slide in, the hand-over of a tool left in the hand
// to the next finger that touches, the confetti of the level end, the hint hand
// and arrow of the scenes without a hint layer, and the praise voice. Each scene
// keeps its own names, numbers and order of tests and calls these with its
// values.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "eng/scene.h"
#include "surgeries/surgery_common.h"

namespace eng {
class Label;
class Layer;
class ParticleSystem;
class ProgressTimer;
class Sprite;
}  // namespace eng

namespace surgery {

// The left rail: a parked thumb waits at x -411 and a batch slides it in by 500,
// to x 89. Thumb n belongs to slot (n - 1) mod 3, top to bottom.
inline constexpr float kRailParkedX = -411.f;
inline constexpr float kRailRestX = 89.f;
inline constexpr float kRailSlide = 500.f;
inline eng::Vec2 railSlot(int n, float x) { return {x, thumbSlotY(n)}; }

// What the tray of a scene is made of. "%d" in the images is the tool number.
struct InTray {
  const char* thumbImage;
  // The picture a thumb shows while its tool is out of the tray.
  const char* blankImage;
  // The UseTool picture of each tool (nullptr: the scene makes its own props).
  const char* useToolImage;
  // Coins each tool costs, in thumb order; 0 for a free tool. A priced tool starts
  // locked on every visit, and its label shows the price it charges.
  std::span<const int> prices;
  // A thumb's opacity while it waits on the rail (its state where the scene reads it).
  int startOpacity = 255;
};

// The percent panel of a rub (toe, foot, heart): a layer parked off screen
// holding "progress-bar-down-part.png", a radial ring over
// "progress-bar-up-part.png" (at `barAt` and `ringAt`, design units, z 20) and the
// percent's two labels in "Bebas-Regular.ttf" (white, black outline, bold).
struct PercentPanelLook {
  eng::Vec2 parkedAt;  // the layer's place, in its parent's units
  eng::Vec2 barAt;
  eng::Vec2 ringAt;
  const char* ringName;
  const char* percentText;
  eng::Vec2 percentAt;  // the labels' places, in the layer's units
  eng::Vec2 signAt;
  // The labels' scales (times the design scale); unset: left as made.
  std::optional<float> percentScale;
  std::optional<float> signScale;
};
struct PercentPanel {
  eng::Layer* layer = nullptr;
  eng::Sprite* back = nullptr;
  eng::ProgressTimer* ring = nullptr;
  eng::Label* percent = nullptr;  // named "percentLabel"
  eng::Label* sign = nullptr;
};

// Whether one of a scene's step table `rows` is for `step`.
template <class Row, std::size_t N>
bool tableHasStep(const Row (&rows)[N], int step) {
  for (const Row& row : rows) {
    if (row.step == step) return true;
  }
  return false;
}

class ToolInScene : public SurgeryScene {
 public:
  // What a player or a test can see.
  int getStepNo() const { return stepNo; }

 protected:
  ToolInScene() = default;
  ~ToolInScene() override;

  // ---- construction ----
  // The thumbs 1..count on the parked rail (`parkedX`), named "toolThumb<n>".
  void buildThumbs(NodeBuilder& build, const InTray& tray, float parkedX = kRailParkedX);
  // The UseTools 1..count, hidden at the layer's origin, named "useTool<n>".
  void buildUseTools(NodeBuilder& build);
  // The percent panel, added to the scene on z-order 10 and named "progressPanel";
  // its layer is null when it could not be made.
  PercentPanel buildPercentPanel(NodeBuilder& build, const PercentPanelLook& look);

  // ---- the scene's handlers, given the touch point (also in touchPos) ----
  virtual void touchStart(eng::Vec2 p) = 0;
  virtual void touchMove(eng::Vec2 p) = 0;
  virtual void touchEnd(eng::Vec2 p) = 0;
  // Whether a tool is in the hand now. The finger whose touch start put it there
  // is the only one whose moves drag it and whose release drops it; a tool left
  // in the hand with no finger on it goes to the next finger that touches.
  bool toolInHand() const override = 0;

  // ---- tray ----
  // After `delay`, thumb n slides in by 500 over 1 s with back-out easing and
  // "woosh.mp3".
  void slideIn(int n, float delay);
  // After `delay`, each of `thumbs` moves 500 to the left in 0.5 s from where it
  // stands now.
  void slideOut(std::initializer_list<int> thumbs, float delay);
  // The first thumb whose box holds p, whatever its state; 0 when none does.
  int thumbAt(eng::Vec2 p) const;

  // ---- stepNo and the call-backs that write it (toe, foot, heart) ----
  // A handler's own write: call-backs scheduled before it no longer act.
  void take(int step);
  // What a handler's own write advances: stepGeneration (through take), or
  // the generation of a scene's own touch lock (the eye).
  virtual const Generation& retakes() const { return stepGeneration; }
  // fn after `seconds` on `host` (the scene by default), unless a handler has
  // written since (retakes() has advanced).
  void afterUnlessRetaken(eng::Node* host, float seconds, std::function<void()> fn);
  void afterUnlessRetaken(float seconds, std::function<void()> fn) {
    afterUnlessRetaken(this, seconds, std::move(fn));
  }

  // ---- level end ----
  // The confetti of the level end: "paperparticletoystall.plist" at `at` (design
  // units), emitting for 1.5 s; nullptr when it could not be made.
  eng::ParticleSystem* levelEndBurst(eng::Vec2 at, float scale);
  // The level end of the scenes without a hint layer (toe, foot, heart): the
  // confetti at `at` at scale 1.5, drawn over everything, "cheer.mp3", then the
  // reward and the next button. Returns the confetti (nullptr when not made).
  eng::ParticleSystem* cheerLevelEnd(eng::Vec2 at);
  // A swab dipped into a bowl: 1 s on, "splash_on_water.mp3" and the
  // "yellowSplash.plist" splash at `at` (layer units) and `scale`, on z-order 2,
  // kept in `*kept` when given. No splash is made when the file fails.
  void splashInBowl(eng::Vec2 at, float scale, eng::ParticleSystem** kept = nullptr);

  // ---- shared state (the scenes' own names) ----
  int stepNo = 0;
  // Advanced by every handler that writes stepNo.
  Generation stepGeneration;
  eng::Vec2 touchPos;
  // The tool-in scenes' names for the tray's tables.
  std::vector<eng::Sprite*>& toolThumbs = toolThumb;
  std::vector<eng::Sprite*>& useTools = useTool;
  std::vector<eng::Sprite*>& lockFlags = lockFlag;
  std::vector<eng::Sprite*>& priceTags = priceTag;
  std::vector<eng::Label*>& priceLabels = priceLabel;
  std::vector<int>& prices = price;

 private:
  void fingerDown(eng::Vec2 p) override;
  void fingerMoved(eng::Vec2 p) override;
  void fingerUp(eng::Vec2 p) override;

  std::string useToolImage_;
};

// The hint hand and arrow of the scenes without a hint layer (toe, foot, heart).
// Points are in the layer's units.
// The hand stops what it did, goes to z-order 2000, is placed at `from` and runs
// for ever: show, a move to `to` in 1.3 s, hide, 0.1 s, back to `from` in 0.1 s.
// From and to may be one point: the hand then blinks there.
void handLoop(eng::Node* hand, eng::Vec2 from, eng::Vec2 to);
// The arrow runs for ever: two jumps of height 10 on the spot `at` in 1 s, shown,
// then a pause of `pause` seconds.
void arrowJump(eng::Node* arrow, eng::Vec2 at, float pause);

// The node stops what it did and hides (nothing when it is null).
void stopAndHide(eng::Node* node);
// The target ring shows and turns once every 4 s, for ever. A ring already
// turning is started afresh, not turned twice as fast.
void turnForever(eng::Node* ring);

// A number from the system's pseudo-random source.
unsigned systemRandom();
// One of the ten praise voices, drawn at random (repeats allowed), played once.
void playRandomPraise();

}  // namespace surgery
