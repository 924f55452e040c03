// What every surgery scene repeats, whatever its template (thumb chain, tool come,
// tool in): the thumb state codes, the touch lock with its generation, the finger
// that holds the tool, looped tool sounds kept by id, the probe hit test, timed
// call-backs and a few action shorthands, buying a locked tool, a tool's flight
// back to where it was taken, and SurgeryScene, the layer the three template
// bases are built on (the tray's tables, touches, loops, services, level end).
//
// Every position here is in the surgery layer's own units (design units); callers
// pass designPoint values or their nodes' positions.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "eng/action.h"
#include "eng/base.h"
#include "eng/event.h"
#include "eng/node.h"
#include "eng/ref.h"
#include "eng/scene.h"

class Hand_Indication;
class coin_panal;

namespace eng {
class Label;
class ParticleSystem;
class ProgressTimer;
class Sprite;
}  // namespace eng

namespace surgery {

// ---------------------------------------------------------------- thumb states
// A tool thumb's opacity is its state. A scene that picks by that state picks or
// buys only a ThumbReady thumb; the thigh, lungs and toe pick by their own step
// number instead, whatever code the thumb shows.
inline constexpr int ThumbReady = 255;
inline constexpr int ThumbInHand = 254;
inline constexpr int ThumbStage2 = 253;
inline constexpr int ThumbStage3 = 252;
inline constexpr int ThumbStage4 = 251;
inline constexpr int ThumbRest = 250;
// Start state of a thumb-chain thumb: on the rail but not yet the next tool.
inline constexpr int ThumbUnlit = 249;

inline bool thumbIs(const eng::Node* thumb, int code) {
  return thumb && thumb->getOpacity() == code;
}

// ---------------------------------------------------------------- stale call-backs
// How a call-back knows that a touch handler has taken over since it was
// scheduled: every write of a handler's own (a pick, a purchase, a tap, a hit
// or a release) advances the generation, and a call-back scheduled under one
// generation does nothing once it has moved on. A release scheduled before a
// later pick would otherwise free that newer lock while the tool is in hand.
class Generation {
 public:
  void advance() { ++value_; }
  unsigned value() const { return value_; }

 private:
  unsigned value_ = 0;
};

// `fn` after `seconds` on `host` (a delay action of the host), unless
// `generation` has advanced meanwhile.
void afterUnlessRetaken(eng::Node* host, const Generation& generation, float seconds,
                        std::function<void()> fn);

// ---------------------------------------------------------------- touch lock
// A scene's touch lock and sub-step in one value, as the thumb-chain and
// tool-come templates keep it, with the generation its takes advance.
class TouchGate {
 public:
  int value() const { return value_; }
  // Taken by a touch handler (a pick, a purchase, a tap, a hit or a release).
  void take(int value) {
    value_ = value;
    generation_.advance();
  }
  // Set by a step's call-back; the generation stays, so pending releases stand.
  void set(int value) { value_ = value; }
  const Generation& generation() const { return generation_; }

 private:
  int value_ = 0;
  Generation generation_;
};

// ---------------------------------------------------------------- held touch
// The finger whose touch start took a tool or piece into the hand. Moves and the
// release of any other finger are not the holder's and must not drag or drop it.
class HeldTouch {
 public:
  void grab(const eng::Touch* touch) {
    id_ = touch->getId();
    held_ = true;
  }
  bool isHolder(const eng::Touch* touch) const { return held_ && touch->getId() == id_; }
  bool active() const { return held_; }
  void drop() { held_ = false; }

 private:
  int id_ = 0;
  bool held_ = false;
};

// ---------------------------------------------------------------- looped sounds
// One looped tool sound, kept by its effect id so that the scene can pause, resume
// and stop exactly that effect. The scene hands its loops to silence() when it
// leaves the running scene (a replace, a restart or a pop-up pushed over it) and
// to unsilence() when it comes back; a loop is stopped for good when its holder
// goes.
class LoopedSound {
 public:
  LoopedSound() = default;
  LoopedSound(const LoopedSound&) = delete;
  LoopedSound& operator=(const LoopedSound&) = delete;
  ~LoopedSound() { stop(); }

  // Plays `file` looped (paused at once when asked); a loop held before is
  // stopped first, so that no paused loop is left behind.
  void start(const std::string& file, bool paused);
  void pause();
  void resume();
  void stop();
  // The effect id, 0 when none is held.
  unsigned id() const { return id_; }
  bool playing() const;

  // Pauses the loop if it plays and remembers it; unsilence() resumes only a loop
  // that silence() paused.
  void silence();
  void unsilence();

 private:
  unsigned id_ = 0;
  bool silenced_ = false;
};

// ---------------------------------------------------------------- rubs
// What one counted contact of a rub adds to its dial, in percent. Scenes that
// keep the dial in float add it as a float (kRubStepFloat), the others in double.
inline constexpr double kRubStep = 0.4048;
inline constexpr float kRubStepFloat = static_cast<float>(kRubStep);

// How a scene sums its rub dial: in float, or in double and then kept as the
// dial's float. Each scene keeps its own, so that its dial reads as it always has.
enum class RubSum { Float, Double };

// What one rub works on. A null dial, label or layer is left out.
struct Rub {
  eng::ProgressTimer* dial = nullptr;
  RubSum sum = RubSum::Double;
  // Shows the dial's whole percent after each contact.
  eng::Label* label = nullptr;
  // The layer the rub reveals (a positive step) or wipes away (a negative one).
  eng::Node* layer = nullptr;
  int opacityStep = 1;
  // The rub is done once the layer's opacity reaches this, from below when the
  // step is positive, from above when it is negative.
  int doneAt = 255;
};

// One counted contact of a rub: the dial rises by the rub step, the layer's
// opacity moves by its step, the tool's loop resumes and the label shows the
// dial. True when the rub is done; what follows is the scene's own.
bool rubOnce(const Rub& rub, LoopedSound& loop);

// ---------------------------------------------------------------- hit tests
// Whether the bounding boxes of two nodes meet (edges count). Both must have the
// same parent for the test to mean anything; a null node meets nothing.
bool boxesMeet(const eng::Node* a, const eng::Node* b);
// Whether a node's box contains a point of its parent's space.
bool boxContains(const eng::Node* node, eng::Vec2 point);
// Index in `marks` of the first mark whose box meets `probe`'s, or -1. A step
// with several targets acts on this one alone, so one move never takes two.
int firstMarkMet(const eng::Node* probe, std::span<eng::Node* const> marks);

// ---------------------------------------------------------------- actions
// The shorthands steps are written in. Each returns a new, not yet started
// action; every move and jump goes to design units given by the caller.
namespace act {
eng::FiniteTimeAction* delay(float seconds);
eng::FiniteTimeAction* call(std::function<void()> fn);
// A call-back that plays `file` once.
eng::FiniteTimeAction* sound(const std::string& file);
eng::FiniteTimeAction* show();
eng::FiniteTimeAction* hide();
eng::FiniteTimeAction* place(eng::Vec2 to);
eng::FiniteTimeAction* moveTo(float seconds, eng::Vec2 to);
eng::FiniteTimeAction* moveBy(float seconds, eng::Vec2 by);
eng::FiniteTimeAction* jumpTo(float seconds, eng::Vec2 to, float height);
eng::FiniteTimeAction* rotateTo(float seconds, float degrees);
eng::FiniteTimeAction* rotateBy(float seconds, float degrees);
eng::FiniteTimeAction* scaleTo(float seconds, float scale);
eng::FiniteTimeAction* fadeTo(float seconds, int opacity);
eng::FiniteTimeAction* fadeIn(float seconds);
eng::FiniteTimeAction* fadeOut(float seconds);
eng::FiniteTimeAction* progressTo(float seconds, float percent);
eng::FiniteTimeAction* backIn(eng::FiniteTimeAction* a);
eng::FiniteTimeAction* backOut(eng::FiniteTimeAction* a);
eng::FiniteTimeAction* backInOut(eng::FiniteTimeAction* a);
// Shows the frames once each, `perFrame` seconds apart, repeated for ever.
eng::Action* framesForever(std::initializer_list<const char*> files, float perFrame);
// Shows the frames once each, `perFrame` seconds apart; it ends on the last one.
eng::FiniteTimeAction* frames(std::initializer_list<const char*> files, float perFrame);
eng::FiniteTimeAction* seq(std::initializer_list<eng::FiniteTimeAction*> actions);
eng::FiniteTimeAction* spawn(std::initializer_list<eng::FiniteTimeAction*> actions);
}  // namespace act

// Runs `action` on `node`; a null node or action is skipped.
void run(eng::Node* node, eng::Action* action);
// The "call-back at t" of the steps: `host` runs a delay of t and then fn.
void after(eng::Node* host, float seconds, std::function<void()> fn);
// Repeats for ever a scale to a then a scale to b (times designScale), each over
// `seconds`: the glow pulse and the pulse of a lit thumb.
void pulseForever(eng::Node* node, float seconds, float a, float b);
// Plays an effect once, unlooped, at pitch 1, pan 0 and gain 1, and returns its
// id; plays nothing (0) while a scene lets go of a tool because another scene
// now covers it.
unsigned playSound(const std::string& file);
// `format` with its "%d" replaced by n (a tool's numbered picture).
std::string numbered(const std::string& format, int n);

// ---------------------------------------------------------------- effects
// How a one-off particle effect is added: where (in its parent's units; where
// its file puts it when unset), its scale (times designScale), how long it emits
// (as long as its file says when unset) and its z-order.
struct BurstLook {
  std::optional<eng::Vec2> at = std::nullopt;
  float scale = 1;
  std::optional<float> seconds = std::nullopt;
  int z = 0;
};
// `plist` added to `parent` as `look` says. Null when it could not be made: an
// effect is left out, never a reason for a scene to fail.
eng::ParticleSystem* addBurst(eng::Node* parent, const std::string& plist, const BurstLook& look = {});

// ---------------------------------------------------------------- purchase
// The nodes of one locked tool and the price it shows. The label is made from
// the same price, so what the thumb shows is what the purchase charges.
struct LockedTool {
  eng::Node* thumb = nullptr;
  eng::Node* lockFlag = nullptr;
  eng::Node* priceTag = nullptr;
  eng::Node* priceLabel = nullptr;
  int price = 0;
};

enum class PurchaseOutcome { Bought, VideoOffered };

// The coins each flying coin takes for a price: a tenth of it.
inline int coinsPerFlyingCoin(int price) { return price / 10; }

// Buys a locked tool with the stored coins: passvaluegobel := a tenth of the
// price; with fewer than that times ten coins TimerManage is set and the HUD's
// video pop-up opens; otherwise the lock, tag and label are hidden and, 0.01 s
// later, ten coins fly from the coin panel to the thumb (read where it is then),
// each taking passvaluegobel coins. `host` runs the delay. The caller plays its
// touch sound, locks touches for the purchase and frees them afterwards.
PurchaseOutcome buyLockedTool(eng::Node* host, coin_panal* hud, const LockedTool& tool);

// Opens the HUD's video pop-up as a surgery does for a tool it cannot afford.
void offerVideo(coin_panal* hud);

// ---------------------------------------------------------------- flights
// The flight of a tool released off target: a move to `home` over `seconds` with
// back-in-out easing, together with `sound` (none when empty), then hidden when
// `hideAtEnd`.
void flyBack(eng::Node* tool, eng::Vec2 home, float seconds, const std::string& sound,
             bool hideAtEnd);
// The flight that ends a finished step: 1 s with back-in easing to the thumb, then
// hidden. Returned unstarted, to end a longer sequence.
eng::FiniteTimeAction* homeFlight(eng::Vec2 thumbPos);

// ---------------------------------------------------------------- building
// Builds children of a scene layer and remembers whether any of them could not be
// made, so that the scene's initialisation fails cleanly instead of crashing on a
// null node later. Every position goes through designPoint and every scale is
// times designScale.
class NodeBuilder {
 public:
  explicit NodeBuilder(eng::Node* parent) : parent_(parent) {}
  bool ok() const { return ok_; }

  // A sprite of `file` at `pos`, added to `parent` (the builder's parent when null).
  eng::Sprite* sprite(const std::string& file, eng::Vec2 pos, float scale = 1.f, int z = 0,
                      eng::Node* parent = nullptr);
  // A radial progress timer over `file` (midpoint (0.5, 0.5), rotation 360).
  eng::ProgressTimer* radial(const std::string& file, eng::Vec2 pos, float percent, int z = 0);
  // A bar progress timer over `file`.
  eng::ProgressTimer* bar(const std::string& file, eng::Vec2 pos, eng::Vec2 midpoint,
                          eng::Vec2 rate, float percent, float rotation, int z = 0);
  // A TrueType label of the panel and price style.
  eng::Label* label(const std::string& text, const std::string& font, float size, eng::Vec2 pos,
                    int z = 0, eng::Node* parent = nullptr);
  // A particle system is an effect: one that cannot be made is left out (null)
  // without failing the scene, and every use of it must allow for that.
  eng::ParticleSystem* particle(const std::string& file, eng::Vec2 pos, float scale = 1.f,
                                int z = 0);
  // Records a node made elsewhere (a hint layer, a HUD, a pop-up layer).
  template <class T>
  T* adopt(T* node) {
    if (!node) ok_ = false;
    return node;
  }

 private:
  eng::Node* add(eng::Node* node, int z, eng::Node* parent, bool required = true);
  eng::Node* parent_;
  bool ok_ = true;
};

// The dial of a rub's percentage: a back picture ("progres_back.png") and a
// radial ring over it ("progres_up.png"), both at `backPos` and z 20, and the
// number ("0") and "%" labels, white with a black outline and bold, made by
// `build` in that order.
struct RubDial {
  eng::Sprite* back = nullptr;
  eng::ProgressTimer* ring = nullptr;
  eng::Label* number = nullptr;
  eng::Label* sign = nullptr;
};
RubDial buildRubDial(NodeBuilder& build, eng::Vec2 backPos, eng::Vec2 numberPos, eng::Vec2 signPos);

// ---------------------------------------------------------------- the scene layer
// Every surgery's createScene: a new scene holding a new T, or null when the
// scene cannot be made. A T whose initialisation fails is not added: the scene
// is left empty.
template <class T>
eng::Scene* sceneOf() {
  eng::Scene* scene = eng::Scene::create();
  if (!scene) return nullptr;
  if (auto* layer = eng::makeRef<T>()) scene->addChild(layer);
  return scene;
}

// The three slots of a tray page, top to bottom; thumb n takes slot (n - 1) mod 3.
inline constexpr std::array<float, 3> kThumbSlotY = {404.f, 244.f, 84.f};
inline float thumbSlotY(int n) { return kThumbSlotY[(n - 1) % 3]; }

// The layer every template base (ThumbChainScene, ToolComeScene, ToolInScene)
// is built on: what does not depend on the template's rail, lock or steps. It
// keeps the tray's per-tool tables, the glow, the hint layer and the HUD; it
// listens for touches and lets only the finger that holds a tool move or drop
// it; it silences the scene's looped sounds while the scene is not running; and
// it has the tray's moves and the level end that all templates make alike.
class SurgeryScene : public eng::Layer {
 public:
  // Total_Coin := the stored coins, shown on the HUD's coin label (every 0.1 s).
  void moneyReset(float dt);

  // What a player or a test can see of the tray.
  int toolCount() const { return static_cast<int>(toolThumb.size()) - 1; }
  eng::Sprite* thumbOf(int n) const { return toolThumb.at(n); }
  eng::Sprite* useToolOf(int n) const { return useTool.at(n); }
  bool isLocked(int n) const;

 protected:
  SurgeryScene() = default;
  ~SurgeryScene() override;

  // ---- construction ----
  // Makes the hint layer (when `handGlobal` is given) and the HUD, stores them in
  // the scene's globals and adds them at the given z-orders. False when one of
  // them could not be made.
  bool makeServices(Hand_Indication** handGlobal, coin_panal*& coinGlobal, int hintZ, int hudZ,
                    NodeBuilder& build);
  // Sizes every per-tool table for `count` tools, none made yet. "%d" in
  // `thumbImage` is the tool number; `blankImage` is what a thumb shows while its
  // tool is out.
  void startTray(int count, const std::string& thumbImage,
                 const std::string& blankImage = "neckthumbbutton.png");
  // Thumb n ("toolThumb<n>") at `at` with local z `z`, at opacity `code`.
  eng::Sprite* buildThumb(NodeBuilder& build, int n, eng::Vec2 at, int z, int code);
  // The ThumbGlow ("thumbGlow"), parked until a thumb is lit.
  void buildGlow(NodeBuilder& build, const std::string& image, int z = 0);
  // UseTool n ("useTool<n>"): `image` at `at` with local z `z`.
  eng::Sprite* buildUseTool(NodeBuilder& build, int n, const std::string& image, eng::Vec2 at,
                            int z = 0);
  // A hidden lock flag per tool ("lockFlag<n>", "CloseNormal.png", never seen:
  // only its visibility is read).
  void buildLockFlags(NodeBuilder& build);
  // The flags of priced tools shown, then a price tag in every thumb's space
  // (placed on priced thumbs only), then a price label ("priceLabel<n>") at the
  // tag's position + (-15, 5): the price on priced tools, a blank on the others.
  // With `taggedThumbs` > 0 only thumbs 1 to taggedThumbs get a tag and a label.
  void buildPriceTags(NodeBuilder& build, int taggedThumbs = 0);
  // Both, in that order.
  void buildLocks(NodeBuilder& build, int taggedThumbs = 0);

  // ---- touches ----
  // The one-by-one touch listener and a key listener whose release does nothing.
  // The rule of the holding finger, for every template: a touch start reaches
  // fingerDown, and the finger of that touch becomes the holder when the
  // template (or the scene) calls holdTouch() meanwhile, that is when it takes a
  // tool or piece into the hand. The holder keeps its finger until the finger
  // lifts, is cancelled, or another finger takes something: a hit may empty the
  // hand for a moment and the step give the tool back to the finger still on the
  // glass, and that finger's next moves and its lift are what the step answers.
  // Moves reach fingerMoved and the release fingerUp only from the holder, or,
  // once no finger holds, from the next finger that moves while
  // waitsForAnyFinger(). Only a tool really in hand (holdsTool) holds back a
  // delayed release or another finger's pick. A cancelled touch lets go
  // as a lifted one does; covering or leaving the scene (onExit) lets a tool in
  // hand go where the finger last was (and silently), else it would stay in a
  // hand that no longer exists, and forgets a finger holding nothing. The points
  // are in the layer's space; every touch is claimed, also while touches are
  // locked.
  void listenForTouches(bool swallow);
  virtual void fingerDown(eng::Vec2 p) = 0;
  virtual void fingerMoved(eng::Vec2 p) = 0;
  virtual void fingerUp(eng::Vec2 p) = 0;
  // From fingerDown: the finger of the touch being started holds what it took.
  void holdTouch();

  // ---- the touch lock's delayed release ----
  // `release` (the scene's touchmanage) after `seconds`, unless `generation`
  // has advanced meanwhile (a newer lock was taken). With `replace` it is
  // scheduled under the key "touchmanage", so a later one replaces it while it
  // is pending; else it is a delay action of the layer. When it comes while a
  // finger holds a tool or piece in the hand, it does not free the lock under
  // that tool: it waits for the finger to let go, and is dropped if the let-go
  // takes the lock or schedules a release of its own. A finger that rests on
  // the glass with nothing in its hand is not waited for.
  void releaseLockAfter(const Generation& generation, float seconds, std::function<void()> release,
                        bool replace = true);
  // True while something lies waiting for whichever finger moves next (a tool
  // left loaded in the scene): once the finger that held it has lifted, that
  // finger becomes its holder.
  virtual bool waitsForAnyFinger() const { return false; }
  // Whether a tool or piece is in the hand now: what the holding finger's moves
  // drag or its lift puts down. A hit, a roll-back or a return empties the hand
  // while that finger may still rest on the glass; a release no longer waits for
  // it then, and another finger may take the next tool.
  virtual bool toolInHand() const = 0;
  // The holding finger has a tool or piece in its hand.
  bool holdsTool() const;
  HeldTouch holder;

  // ---- looped sounds ----
  // Looped sounds (added to those held before) that must fall silent while the
  // scene is not running: a replace, a restart or a pop-up pushed over it.
  void holdLoops(std::initializer_list<LoopedSound*> loops);
  void onEnter() override;
  void onExit() override;

  // ---- tray ----
  std::string thumbImageOf(int n) const;
  // Thumb n shows its own picture again (it showed the blank one while out); a
  // number that is no tool's does nothing.
  void restoreThumb(int n);
  // The glow placed on thumb n.
  void glowTo(int n);
  // The glow and thumb n pulse for ever (0.5 s to `low`, 0.5 s back to 1).
  void pulseWithGlow(int n, float low = 0.9f);
  // The glow on thumb n, shown, pulsing with it.
  void glowOn(int n, float low = 0.9f);
  // Lighting thumb n: the glow on it and the thumb ready (ThumbReady).
  void lightThumb(int n);
  // At `seconds`, the glow comes back on thumb n and it shows its own picture.
  void glowBackAt(float seconds, int n);
  // Thumb n and the glow stop their actions (the pulse) and the glow parks.
  void unlightThumb(int n);
  // Thumb n stops its pulse and gets its own scale back.
  void settleThumb(int n);
  // Tool n leaves its thumb: unlit, and the thumb shows the blank picture.
  void takeFromThumb(int n);
  // A tool or piece is taken into the hand: a flight still running on it (a
  // flight home with its closing hide) stops, so that it neither carries off
  // nor hides what the player now holds. When it may be taken again is each
  // step's own affair.
  static void stopFlight(eng::Node* taken);
  // Buys locked tool n with the stored coins (buyLockedTool on its thumb, lock,
  // tag, label and price); the caller plays its sound and handles the lock.
  PurchaseOutcome payForTool(int n);

  // ---- praise and level end ----
  // A praise effect on the layer: `plist` at `scale`, emitting for 0.5 s, on
  // z-order `z`, at `at` (layer units) or where its file puts it; null when it
  // could not be made. Each praise adds one; the ones before are left to finish
  // where they were put.
  eng::ParticleSystem* praiseBurst(const std::string& plist, float scale, int z,
                                   std::optional<eng::Vec2> at = std::nullopt);
  // The hit that finishes the level: the HUD's countdown stops here, however
  // long the level end's show runs before the reward is paid.
  void levelWon();
  // The hint layer's confetti over the whole screen ("paperparticle.plist").
  void levelEndConfetti();
  // The HUD's next button at (974, 610), the canvas's right edge less 50 and
  // design y 710 less 100, and the reward paid at the same moment: a player who
  // leaves at once still finds the whole reward stored.
  void showNextAndPay();

  // ---- shared state (the scenes' own names) ----
  int toolNo = 0;
  eng::Vec2 homePos;
  // Per tool, 1-based (element 0 unused).
  std::vector<eng::Sprite*> toolThumb;
  std::vector<eng::Sprite*> useTool;
  std::vector<eng::Sprite*> lockFlag;
  std::vector<eng::Sprite*> priceTag;
  std::vector<eng::Label*> priceLabel;
  std::vector<int> price;
  eng::Sprite* thumbGlow = nullptr;
  Hand_Indication* hint = nullptr;
  coin_panal* hud = nullptr;

 private:
  // The holding finger is lifted at `p`: fingerUp runs for it, then a release
  // that waited for it.
  void letGo(eng::Vec2 p);
  // A release that waited for the holding finger comes once the hand is empty,
  // unless the touch just handled (after `scheduledBefore` releases had been
  // scheduled) took the lock or scheduled a release of its own.
  void releaseWaiting(unsigned scheduledBefore);
  // A delayed release whose time has come.
  void releaseNow(const Generation& generation, unsigned scheduled, std::function<void()> release);

  // A release that came while a tool was held, waiting for the let-go.
  struct WaitingRelease {
    const Generation* generation = nullptr;
    unsigned scheduled = 0;
    std::function<void()> release;
  };
  WaitingRelease waitingRelease_;
  // Counts the releases scheduled, so that a let-go that schedules its own
  // drops the one waiting.
  unsigned releasesScheduled_ = 0;

  std::string thumbImage_;
  std::string blankImage_;
  std::vector<LoopedSound*> loops_;
  // The touch fingerDown is handling, for holdTouch.
  eng::Touch* starting_ = nullptr;
  // Where the holding finger was last seen, in the layer's space.
  eng::Vec2 heldAt_;
};

}  // namespace surgery
