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
// starts, the repetition turns). Until one of those times comes, a frame adds dt
// to the entry's copy of the top's clock, works out the leaf's time with the same
// arithmetic the composites use, and sets the leaf: one hop instead of a walk
// down virtual steps. The full step runs on every frame that reaches a boundary.
// The clocks of the levels above the leaf are written back (the same values the
// full steps would have left) before anything reads them: a full step, a
// removal, getElapsed(). Until then they lag, but never across a boundary, so
// isDone() answers as it would have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

class Action;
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
  // Writes every lagging composite clock back (see above). Static: it costs a
  // flag test when nothing lags, and needs no director then.
  static void syncClocks();

 private:
  struct Entry {
    Action* action;  // nullptr once removed
    Node* target;
    // The shortcut to the running leaf, or nullptr for a full step every frame.
    ActionInterval* leaf;
    const void* leafInner;
    // The top's clock while the shortcut runs (its own copy lags).
    double clock;
    double topThreshold;
    double leafThreshold;
    uint64_t armedFrame;
    bool forever;
    uint8_t depth;
    // The clock moved since the action's own clocks were last written.
    bool behind;
  };
  // What a frame's step seldom needs, beside the entry.
  struct Side {
    // Neighbours among the same node's actions, in the order they started.
    Action* prevOfTarget;
    Action* nextOfTarget;
    ActionPath::Level at[ActionPath::kMaxLevels];
  };
  Entry& entryOf(const Action* running);
  Side& sideOf(const Action* running);
  const Side& sideOf(const Action* running) const;
  void drop(size_t index);
  void compact();
  // The way to the leaf after a full step of entry i, or none.
  void chart(size_t i);
  // One frame through the shortcut; false (and nothing changed) when a boundary
  // is due and the full step must run.
  bool stepShortcut(size_t i, float dt);
  void sync(size_t i);

  std::vector<Entry> entries_;
  // Beside entries_, slot for slot.
  std::vector<Side> side_;
  size_t live_ = 0;
  bool stepping_ = false;

  // The action being stepped: when it is removed meanwhile, its release waits
  // until its step has returned.
  Action* inStep_ = nullptr;
  bool inStepDropped_ = false;
};

}  // namespace eng
