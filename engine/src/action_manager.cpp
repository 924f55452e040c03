#include "action_manager.h"

#include <algorithm>

#include "engine_internal.h"
#include "eng/action.h"
#include "eng/node.h"

namespace eng {

namespace {
// Some entry of the director's manager is behind.
bool g_anyBehind = false;
}  // namespace

ActionManager::~ActionManager() { clear(); }

ActionManager::Entry& ActionManager::entryOf(const Action* running) {
  return entries_[running->slot_];
}
ActionManager::Side& ActionManager::sideOf(const Action* running) { return side_[running->slot_]; }
const ActionManager::Side& ActionManager::sideOf(const Action* running) const {
  return side_[running->slot_];
}

void ActionManager::add(Action* action, Node* target) {
  if (!action || !target) return;
  if (action->slot_ != Action::kNoSlot) return;  // already running
  action->retain();
  action->slot_ = uint32_t(entries_.size());
  // Appended to the node's chain, which so stays in the order of starting.
  entries_.push_back(
      {action, target, nullptr, nullptr, 0.0, 0.0, 0.0, detail::currentFrame(), false, 0, false});
  side_.emplace_back();
  side_.back().prevOfTarget = target->lastAction_;
  side_.back().nextOfTarget = nullptr;
  ++live_;
  if (target->lastAction_)
    sideOf(target->lastAction_).nextOfTarget = action;
  else
    target->firstAction_ = action;
  target->lastAction_ = action;
  ++target->actionCount_;
  action->startWithTarget(target);
}

void ActionManager::drop(size_t i) {
  Entry& e = entries_[i];
  Action* a = e.action;
  if (!a) return;
  sync(i);
  e.action = nullptr;
  Node* target = e.target;
  Side& side = side_[i];
  if (side.prevOfTarget)
    sideOf(side.prevOfTarget).nextOfTarget = side.nextOfTarget;
  else
    target->firstAction_ = side.nextOfTarget;
  if (side.nextOfTarget)
    sideOf(side.nextOfTarget).prevOfTarget = side.prevOfTarget;
  else
    target->lastAction_ = side.prevOfTarget;
  side.prevOfTarget = side.nextOfTarget = nullptr;
  a->slot_ = Action::kNoSlot;
  if (target->actionCount_ > 0) --target->actionCount_;
  --live_;
  if (a == inStep_)
    inStepDropped_ = true;
  else
    a->release();
  // Between frames the blanks are swept by the next step, unless they come to
  // outnumber the live entries (a caller that starts and stops without frames).
  if (!stepping_ && entries_.size() > 2 * live_ + 64) compact();
}

void ActionManager::compact() {
  size_t w = 0;
  for (size_t r = 0; r < entries_.size(); ++r) {
    if (!entries_[r].action) continue;
    entries_[w] = entries_[r];
    side_[w] = side_[r];
    entries_[w].action->slot_ = uint32_t(w);
    ++w;
  }
  entries_.resize(w);
  side_.resize(w);
}

void ActionManager::remove(Action* action) {
  if (!action || action->slot_ == Action::kNoSlot) return;
  size_t i = action->slot_;
  if (i < entries_.size() && entries_[i].action == action) drop(i);
}

void ActionManager::removeAllFromTarget(Node* target) {
  // Bounded by the count now: a release may run destructors that start more.
  for (uint32_t k = target->actionCount_; k > 0 && target->firstAction_; --k)
    drop(target->firstAction_->slot_);
}

void ActionManager::removeByTag(int tag, Node* target) {
  for (Action* a = target->firstAction_; a; a = sideOf(a).nextOfTarget)
    if (a->getTag() == tag) {
      drop(a->slot_);
      return;
    }
}

Action* ActionManager::getByTag(int tag, const Node* target) const {
  for (Action* a = target->firstAction_; a; a = sideOf(a).nextOfTarget)
    if (a->getTag() == tag) return a;
  return nullptr;
}

size_t ActionManager::countForTarget(const Node* target) const { return target->actionCount_; }

void ActionManager::rearmTarget(const Node* target) {
  uint64_t frame = detail::currentFrame();
  for (Action* a = target->firstAction_; a; a = sideOf(a).nextOfTarget) {
    Entry& e = entryOf(a);
    e.armedFrame = std::max(e.armedFrame, frame);
  }
}

void ActionManager::chart(size_t i) {
  Entry& e = entries_[i];
  e.leaf = nullptr;
  ActionPath path;
  if (!e.action->chartTop(path) || !path.leaf) return;
  e.leaf = path.leaf;
  e.leafInner = path.leafInner;
  e.clock = static_cast<ActionInterval*>(e.action)->elapsed_;
  e.topThreshold = path.topThreshold;
  e.leafThreshold = path.leafThreshold;
  e.forever = path.forever;
  e.depth = path.depth;
  e.behind = false;
  for (int k = 0; k < path.depth; ++k) side_[i].at[k] = path.levels[k];
}

namespace {
// A level's time to its child's, as the composite's updateAt hands it down.
inline double childTime(const ActionPath::Level& level, double s) {
  return level.kind == ActionPath::Kind::Spawn ? s : std::max(0.0, s - level.offset);
}
}  // namespace

bool ActionManager::stepShortcut(size_t i, float dt) {
  Entry& e = entries_[i];
  // The same sums and clamps as the full step, so that every clock ends up with
  // the very value the composites would have given it.
  const double t = e.clock + double(dt);
  if (!(t < e.topThreshold)) return false;
  double s = e.forever ? std::max(0.0, t) : t;
  if (e.depth) {
    const ActionPath::Level* level = side_[i].at;
    for (int k = 0; k < e.depth; ++k) {
      if (!(s < level[k].threshold)) return false;
      s = childTime(level[k], s);
    }
  }
  if (!(s < e.leafThreshold)) return false;
  e.clock = t;
  e.behind = true;
  g_anyBehind = true;
  e.leaf->advanceTo(s);
  return true;
}

void ActionManager::sync(size_t i) {
  Entry& e = entries_[i];
  if (!e.behind) return;
  e.behind = false;
  auto* top = static_cast<ActionInterval*>(e.action);
  top->elapsed_ = e.clock;
  double s = e.forever ? std::max(0.0, e.clock) : e.clock;
  for (int k = 0; k < e.depth; ++k) {
    const ActionPath::Level& level = side_[i].at[k];
    level.action->elapsed_ = s;
    s = childTime(level, s);
  }
}

void ActionManager::syncClocks() {
  if (!g_anyBehind) return;
  g_anyBehind = false;
  ActionManager& m = detail::actionManager();
  for (size_t i = 0; i < m.entries_.size(); ++i)
    if (m.entries_[i].action) m.sync(i);
}

void ActionManager::update(float dt) {
  uint64_t frame = detail::currentFrame();
  bool wasStepping = stepping_;
  stepping_ = true;
  // Actions started by this pass are appended and are not stepped before the
  // next frame, so the bound is fixed now.
  const size_t n = entries_.size();
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < n; ++i) {
    // Actions and nodes lie all over the heap: ask for the ones a few steps on
    // while this one runs.
    if (i + kAhead < n) {
      // A leaf's clock and motion lie on its second cache line.
      const Entry& ahead = entries_[i + kAhead];
      const char* next = reinterpret_cast<const char*>(ahead.leaf ? static_cast<const Action*>(ahead.leaf) : ahead.action);
      __builtin_prefetch(next);
      __builtin_prefetch(next + 64);
      __builtin_prefetch(ahead.target);
      if (ahead.leaf && ahead.leafInner) __builtin_prefetch(ahead.leafInner);
    }
    // By index: a step may start actions and so move the vector.
    Action* a = entries_[i].action;
    if (!a || entries_[i].armedFrame >= frame) continue;
    const Node* target = entries_[i].target;
    if (!target->running_ || target->paused_) continue;
    // The step may remove the target (and so the action) from the tree; the
    // action outlives its own step.
    inStep_ = a;
    if (!entries_[i].leaf || !stepShortcut(i, dt)) {
      sync(i);
      a->step(dt);
      if (entries_[i].action == a) {
        if (!a->endless_ && a->isDone()) {
          a->stop();
          if (entries_[i].action == a) drop(i);
        } else {
          chart(i);
        }
      }
    }
    inStep_ = nullptr;
    if (inStepDropped_) {
      inStepDropped_ = false;
      a->release();
    }
  }
  stepping_ = wasStepping;
  if (!stepping_ && live_ != entries_.size()) compact();
}

void ActionManager::clear() {
  // Releasing an action may free nodes whose destructors come back here.
  while (!entries_.empty()) {
    bool wasStepping = stepping_;
    stepping_ = true;
    for (size_t i = 0; i < entries_.size(); ++i) drop(i);
    stepping_ = wasStepping;
    compact();
  }
  // Every clock was written back as its entry went.
  g_anyBehind = false;
}

}  // namespace eng
