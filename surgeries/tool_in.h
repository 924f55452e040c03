// The tool-in scenes (eye, toe, foot, heart): tool thumbs wait off screen at the
// left edge and come onto the rail in batches through `toolIN`, used props leave
// through `toolOUT`, and one `stepNo` carries the whole operation, holding a busy
// value (2000, or 1000 in the eye) while an action sequence runs.
//
// ToolInScene holds what these scenes share: the tray (thumbs on the left rail,
// lock flags, price tags and labels, the glow, the tools in hand), the touch
// plumbing with the finger that holds a tool, looped sounds that fall silent
// while the scene is not running, the thumb moves every batch repeats (slide in,
// glow and pulse, settle, take out, restore), the purchase of a locked tool, the
// praise voice and the level end. Each scene keeps its own names, numbers and
// order of tests and calls these with its values.
#pragma once

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "eng/scene.h"
#include "surgeries/surgery_common.h"

namespace eng {
class Label;
class ParticleSystem;
class Sprite;
}  // namespace eng

namespace surgery {

// The left rail: a parked thumb waits at x -411 and a batch slides it in by 500,
// to x 89. Thumb n belongs to slot (n - 1) mod 3, top to bottom.
inline constexpr float kRailParkedX = -411.f;
inline constexpr float kRailRestX = 89.f;
inline constexpr float kRailSlide = 500.f;
inline constexpr std::array<float, 3> kRailSlotY = {404.f, 244.f, 84.f};
inline eng::Vec2 railSlot(int n, float x) { return {x, kRailSlotY[(n - 1) % 3]}; }

// Where the glow waits while no thumb is lit or a tool is in hand.
inline constexpr eng::Vec2 kGlowPark{2000, 2000};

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

class ToolInScene : public eng::Layer {
 public:
  // What a player or a test can see.
  int getStepNo() const { return stepNo; }
  int toolCount() const { return static_cast<int>(toolThumbs.size()) - 1; }
  eng::Sprite* thumbOf(int n) const { return toolThumbs.at(n); }
  eng::Sprite* useToolOf(int n) const { return useTools.at(n); }
  bool isLocked(int n) const;

 protected:
  ToolInScene() = default;
  ~ToolInScene() override;

  // ---- construction ----
  // The thumbs 1..count on the parked rail (`parkedX`), named "toolThumb<n>".
  void buildThumbs(NodeBuilder& build, const InTray& tray, float parkedX = kRailParkedX);
  // A lock flag per thumb ("CloseNormal.png", parked, visible on priced tools),
  // a price tag in each thumb's space (shown on priced thumbs only) and a price
  // label at the tag's position + (-15, 5).
  void buildLocks(NodeBuilder& build);
  // The UseTools 1..count, hidden at the layer's origin, named "useTool<n>".
  void buildUseTools(NodeBuilder& build);
  // The ThumbGlow, parked.
  void buildGlow(NodeBuilder& build, const std::string& image);
  // The one-by-one touch listener (start, move and end to the scene's handlers,
  // the touch point in the layer's space) and a key listener whose release does
  // nothing.
  void listenForTouches(bool swallow);
  // Looped sounds that must fall silent while the scene is not running.
  void holdLoops(std::initializer_list<LoopedSound*> loops);

  // ---- the scene's handlers ----
  virtual void touchStart(eng::Vec2 p) = 0;
  virtual void touchMove(eng::Vec2 p) = 0;
  virtual void touchEnd(eng::Vec2 p) = 0;
  // Whether a tool is in the hand now. The finger whose touch start put it there
  // is the only one whose moves drag it and whose release drops it; a tool left
  // in the hand with no finger on it goes to the next finger that touches.
  virtual bool toolInHand() const = 0;

  void onEnter() override;
  void onExit() override;

  // ---- tray ----
  std::string thumbImageOf(int n) const;
  // After `delay`, thumb n slides in by 500 over 1 s with back-out easing and
  // "woosh.mp3".
  void slideIn(int n, float delay);
  // The glow to thumb n, shown; the glow and the thumb pulse (0.5 s, `low`, 1).
  void glowOn(int n, float low = 0.9f);
  // Thumb n stops its pulse and gets its own scale back.
  void settleThumb(int n);
  // Thumb n shows its own picture again.
  void restoreThumb(int n);
  // Takes tool n out of its thumb: the thumb's and the glow's actions stop, the
  // glow parks and the thumb shows the blank picture.
  void takeFromThumb(int n);
  // The first thumb whose box holds p, whatever its state; 0 when none does.
  int thumbAt(eng::Vec2 p) const;
  // Buys locked tool n with the stored coins (ToolPurchase without the touch
  // sound and the lock, which each scene handles its own way).
  PurchaseOutcome buyTool(int n);

  // ---- level end ----
  // The confetti of the level end: "paperparticletoystall.plist" at `at` (design
  // units), emitting for 1.5 s; nullptr when it could not be made.
  eng::ParticleSystem* levelEndBurst(eng::Vec2 at, float scale);
  // The HUD's next button at (974, 610), and the reward paid at the same moment:
  // a player who leaves at once still finds the whole reward stored.
  void payAndShowNext();

  // ---- shared state (the scenes' own names) ----
  int stepNo = 0;
  eng::Vec2 touchPos;
  eng::Vec2 homePos;
  // Per tool, 1-based (element 0 unused).
  std::vector<eng::Sprite*> toolThumbs;
  std::vector<eng::Sprite*> useTools;
  std::vector<eng::Sprite*> lockFlags;
  std::vector<eng::Sprite*> priceTags;
  std::vector<eng::Label*> priceLabels;
  std::vector<int> prices;
  eng::Sprite* thumbGlow = nullptr;
  coin_panal* hud = nullptr;

 private:
  std::string thumbImage_;
  std::string blankImage_;
  std::string useToolImage_;
  HeldTouch holder_;
  std::vector<LoopedSound*> loops_;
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

// A number from the system's pseudo-random source.
unsigned systemRandom();
// One of the ten praise voices, drawn at random (repeats allowed), played once.
void playRandomPraise();

}  // namespace surgery
