// Internal: the director's list of running actions, stepped once per frame in
// the order they were started. Entries live in one vector that keeps its
// capacity; a removal only blanks its slot, and the blanks are swept once a
// frame after the step, so nothing allocates in a steady frame and no removal
// costs more than its own entry. Each node chains its own actions (through their
// entries), so per-node lookups never walk the whole list.
//
// A composite (a repeat of a sequence, say) spends most frames inside one child
// motion. After each full step the manager asks the action for the way down to
// that leaf (its ActionPath): every level's offset into its child's time and the
// time at which the level next has something to do (a child ends, the next one
// starts, the repetition turns). From those it works out one limit on the top's
// clock below which none of them is due (see shortcutLimit). Until the clock
// reaches it, a frame adds dt to the entry's copy of the top's clock, works out
// the leaf's time with the same arithmetic the composites use, and sets the
// leaf: one hop instead of a walk down virtual steps. The full step runs on
// every frame that reaches the limit, a boundary or not.
//
// The clocks of the levels above the leaf, and the leaf's own, are written back
// (the same values the full steps would have left) before anything reads them:
// a full step, a removal, getElapsed(). Until then they lag, but never across a
// boundary, so isDone() answers as it would have.
//
// What the shortcut reads of an action sits in one cache line, the Entry; the
// rest (the action itself, its node's other actions, the levels) sits beside it,
// in a Side. The frame's pass, with the leaf's update called by name for the
// common motions, lives in action.cpp beside those updates.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace eng {

class Action;
class ActionEase;
class ActionInterval;
class Node;

struct ActionPath {
  static constexpr int kMaxLevels = 3;
  enum class Kind : uint8_t { Sequence, Spawn, Repeat };
  struct Level {
    ActionInterval* action;
    // The child's time is this level's time less offset (kept at zero or more),
    // or this level's time itself for a spawn.
    double offset;
    // At or past this time of the level's own the full step runs.
    double threshold;
    Kind kind;
  };
  // A repeat-for-ever at the top: its clock counts within the repetition.
  bool forever = false;
  uint8_t depth = 0;
  double topThreshold = 0;
  Level levels[kMaxLevels];
  ActionInterval* leaf = nullptr;
  double leafThreshold = 0;
  // What the leaf's update reaches into besides its node (an easing's motion),
  // to be fetched ahead.
  const void* leafInner = nullptr;
  // The leaf is an ActionEase.
  bool leafEased = false;

  bool push(ActionInterval* a, double offset, double threshold, Kind kind) {
    if (depth == kMaxLevels) return false;
    levels[depth++] = {a, offset, threshold, kind};
    return true;
  }
};

class ActionManager {
 public:
  ActionManager() = default;
  ActionManager(const ActionManager&) = delete;
  ActionManager& operator=(const ActionManager&) = delete;
  ~ActionManager();

  // Retains the action and starts it on target. It is first stepped on the frame
  // after this one, and only while the target is running and not paused.
  void add(Action* action, Node* target);
  void remove(Action* action);
  void removeAllFromTarget(Node* target);
  void removeByTag(int tag, Node* target);
  Action* getByTag(int tag, const Node* target) const;
  size_t countForTarget(const Node* target) const;
  // The target just became active: its actions count from this frame on.
  void rearmTarget(const Node* target);

  void update(float dt);
  // Releases everything (director reset).
  void clear();
  // Actions running now.
  size_t size() const { return live_; }
  // Writes every lagging clock back (see above). Static: it costs a flag test
  // when nothing lags, and needs no director then.
  static void syncClocks();

  // A top time below which every check of the path holds, within a few doubles
  // of the first that fails; minus infinity where none can be found.
  static double shortcutLimit(const ActionPath& path);

 private:
  // Levels whose offsets the entry keeps itself; deeper ones are read beside it.
  static constexpr int kInlineOffsets = 2;
  static constexpr double kNoLimit = -std::numeric_limits<double>::infinity();
  // What a frame's shortcut reads, one cache line per running action. The step
  // walks these in order; everything else about an action sits in its Side.
  struct alignas(64) Entry {
    Node* target;  // nullptr once removed
    // The shortcut to the running leaf, or nullptr for a full step every frame.
    ActionInterval* leaf;
    // What the leaf's update reaches into besides its node, fetched ahead.
    const void* leafInner;
    // The top's clock while the shortcut runs (its own copy lags).
    double clock;
    // While the top's clock stays below this no boundary is due (see chart);
    // kNoLimit without a shortcut.
    double limit;
    // What the levels subtract, top down, to hand their child time (spawns,
    // which hand it on unchanged, take no slot).
    double offset[kInlineOffsets];
    uint8_t subtracts;
    bool forever;
    // None of the clamps to zero on the way down can bite any more: every time
    // they clamp was at zero or more when charted, and only grows.
    bool unclamped;
    // The clocks moved since the actions' own were last written.
    bool behind;
    // Started or re-armed lately (limit is then kNoLimit): Side::armedFrame
    // says whether it steps now.
    bool armed;
    // How the leaf sets its state (see setLeaf).
    uint8_t motion;
    uint8_t innerMotion;
    uint8_t curve;
  };
  static_assert(sizeof(Entry) == 64, "the shortcut reads one cache line per action");
  // What a frame's step seldom needs, slot for slot beside the entry.
  struct Side {
    Action* action;
    // Neighbours among the same node's actions, in the order they started.
    Action* prevOfTarget;
    Action* nextOfTarget;
    // Not stepped before the frame after this one.
    uint64_t armedFrame;
    uint8_t depth;
    ActionPath::Level at[ActionPath::kMaxLevels];
  };
  Entry& entryOf(const Action* running);
  Side& sideOf(const Action* running);
  const Side& sideOf(const Action* running) const;
  void drop(size_t index);
  void compact();
  // The way to the leaf after a full step of entry i, or none.
  void chart(size_t i);
  // The leaf's time for top time t, by the levels' own arithmetic.
  double leafTime(size_t i, double t) const {
    const Entry& e = entries_[i];
    // The same sums and clamps as the full step, so that every clock ends up
    // with the very value the composites would have given it (without the
    // clamps where they can no longer change it).
    if (e.unclamped) {
      double s = t;
      if (e.subtracts == 0) return s;
      s -= e.offset[0];
      if (e.subtracts == 1) return s;
      s -= e.offset[1];
      return e.subtracts == 2 ? s : deepLeafTime(i, s);
    }
    double s = e.forever ? std::max(0.0, t) : t;
    if (e.subtracts == 0) return s;
    s = std::max(0.0, s - e.offset[0]);
    if (e.subtracts == 1) return s;
    s = std::max(0.0, s - e.offset[1]);
    return e.subtracts == 2 ? s : deepLeafTime(i, s);
  }
  double deepLeafTime(size_t i, double s) const;
  // Everything but the shortcut: the checks, the full step and the new chart.
  void stepFully(size_t i, float dt, uint64_t frame);
  void releaseDropped();
  void sync(size_t i);
  // The leaf's update(fraction at `seconds`), with the common motions and
  // curves called directly rather than through the virtual update.
  static void setLeaf(const Entry& e, double seconds);
  // What setLeaf calls for an action of exactly this class (0: its update).
  static uint8_t motionOf(const ActionInterval* a, bool eased);
  static uint8_t curveOf(const ActionEase* ease);

  // Some entry of the director's manager is behind.
  static inline bool anyBehind_ = false;

  std::vector<Entry> entries_;
  std::vector<Side> side_;
  size_t live_ = 0;
  bool stepping_ = false;

  // The slot being stepped: when its action is removed meanwhile, the release
  // waits until the step has returned.
  static constexpr size_t kNoSlot = ~size_t(0);
  size_t inStep_ = kNoSlot;
  Action* inStepDropped_ = nullptr;
};

}  // namespace eng
