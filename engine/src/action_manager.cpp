#include "action_manager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "engine_internal.h"
#include "eng/action.h"
#include "eng/node.h"

namespace eng {

namespace {

// A level's time to its child's, as the composite's updateAt hands it down.
inline double childTime(const ActionPath::Level& level, double s) {
  return level.kind == ActionPath::Kind::Spawn ? s : std::max(0.0, s - level.offset);
}

// The next double down; std::nextafter towards minus infinity, in line for the
// usual case of a positive finite time.
inline double doubleBelow(double x) {
  if (x > 0.0 && x <= std::numeric_limits<double>::max())
    return std::bit_cast<double>(std::bit_cast<uint64_t>(x) - 1);
  return std::nextafter(x, -std::numeric_limits<double>::infinity());
}

// Every check the full step would make before it crosses a boundary, for top
// time t: the top's, each level's on its own time, and the leaf's.
bool pathHolds(const ActionPath& path, double t) {
  if (!(t < path.topThreshold)) return false;
  double s = path.forever ? std::max(0.0, t) : t;
  for (int k = 0; k < path.depth; ++k) {
    if (!(s < path.levels[k].threshold)) return false;
    s = childTime(path.levels[k], s);
  }
  return s < path.leafThreshold;
}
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
  Entry& e = entries_.emplace_back();
  e.target = target;
  e.leaf = nullptr;
  e.limit = kNoLimit;
  e.behind = false;
  e.armed = true;
  // Appended to the node's chain, which so stays in the order of starting.
  Side& side = side_.emplace_back();
  side.action = action;
  side.prevOfTarget = target->lastAction_;
  side.nextOfTarget = nullptr;
  side.armedFrame = detail::currentFrame();
  side.depth = 0;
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
  Side& side = side_[i];
  Action* a = side.action;
  if (!a) return;
  sync(i);
  Entry& e = entries_[i];
  Node* target = e.target;
  e.target = nullptr;
  e.leaf = nullptr;
  e.limit = kNoLimit;
  side.action = nullptr;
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
  if (i == inStep_)
    inStepDropped_ = a;
  else
    a->release();
  // Between frames the blanks are swept by the next step, unless they come to
  // outnumber the live entries (a caller that starts and stops without frames).
  if (!stepping_ && entries_.size() > 2 * live_ + 64) compact();
}

void ActionManager::compact() {
  size_t w = 0;
  for (size_t r = 0; r < entries_.size(); ++r) {
    if (!side_[r].action) continue;
    entries_[w] = entries_[r];
    side_[w] = side_[r];
    side_[w].action->slot_ = uint32_t(w);
    ++w;
  }
  entries_.resize(w);
  side_.resize(w);
}

void ActionManager::remove(Action* action) {
  if (!action || action->slot_ == Action::kNoSlot) return;
  size_t i = action->slot_;
  if (i < side_.size() && side_[i].action == action) drop(i);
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
    Side& side = sideOf(a);
    side.armedFrame = std::max(side.armedFrame, frame);
    // The full step checks the frame (and charts afresh once it runs).
    Entry& e = entryOf(a);
    e.armed = true;
    e.limit = kNoLimit;
  }
}

double ActionManager::shortcutLimit(const ActionPath& path) {
  // Each check is of a time that never falls as the top's rises (a sum, a
  // difference with a constant, a max, each rounded the same way), so the top
  // times that pass them all run from minus infinity to some limit. Start from
  // the sum of the levels' offsets and thresholds, which is that limit give or
  // take the rounding, and take it lower until the double just below it passes:
  // then every top time below it does.
  double limit = path.topThreshold;
  double above = 0.0;
  for (int k = 0; k < path.depth; ++k) {
    const ActionPath::Level& level = path.levels[k];
    limit = std::min(limit, level.threshold + above);
    if (level.kind != ActionPath::Kind::Spawn) above += level.offset;
  }
  limit = std::min(limit, path.leafThreshold + above);
  if (std::isnan(limit)) return kNoLimit;
  for (int tries = 0; tries < 64; ++tries) {
    double below = doubleBelow(limit);
    if (pathHolds(path, below)) return limit;
    limit = below;
  }
  return kNoLimit;
}

void ActionManager::chart(size_t i) {
  Entry& e = entries_[i];
  Side& side = side_[i];
  e.leaf = nullptr;
  e.limit = kNoLimit;
  ActionPath path;
  if (!side.action->chartTop(path) || !path.leaf) return;
  const double limit = shortcutLimit(path);
  if (!(limit > kNoLimit)) return;
  e.subtracts = 0;
  for (int k = 0; k < path.depth; ++k) {
    const ActionPath::Level& level = path.levels[k];
    side.at[k] = level;
    if (level.kind == ActionPath::Kind::Spawn) continue;
    if (e.subtracts < kInlineOffsets) e.offset[e.subtracts] = level.offset;
    ++e.subtracts;
  }
  side.depth = path.depth;
  e.leaf = path.leaf;
  e.leafInner = path.leafInner;
  e.clock = static_cast<ActionInterval*>(side.action)->elapsed_;
  e.limit = limit;
  e.forever = path.forever;
  // What each clamp sees now: later frames only add to it.
  bool unclamped = !(path.forever && !(e.clock >= 0.0));
  double s = path.forever ? std::max(0.0, e.clock) : e.clock;
  for (int k = 0; k < path.depth; ++k) {
    if (path.levels[k].kind == ActionPath::Kind::Spawn) continue;
    const double x = s - path.levels[k].offset;
    unclamped = unclamped && x >= 0.0;
    s = std::max(0.0, x);
  }
  e.unclamped = unclamped;
  e.behind = false;
  e.motion = motionOf(path.leaf, path.leafEased);
  e.innerMotion = path.leafEased ? motionOf(static_cast<ActionEase*>(path.leaf)->inner_, false) : 0;
  e.curve = path.leafEased ? curveOf(static_cast<ActionEase*>(path.leaf)) : 0;
}

double ActionManager::deepLeafTime(size_t i, double s) const {
  // Past the levels the entry keeps: the rest from the levels beside it.
  const Side& side = side_[i];
  int seen = 0;
  for (int k = 0; k < side.depth; ++k) {
    if (side.at[k].kind == ActionPath::Kind::Spawn) continue;
    if (++seen > kInlineOffsets) s = childTime(side.at[k], s);
  }
  return s;
}

void ActionManager::sync(size_t i) {
  Entry& e = entries_[i];
  if (!e.behind) return;
  e.behind = false;
  const Side& side = side_[i];
  auto* top = static_cast<ActionInterval*>(side.action);
  top->elapsed_ = e.clock;
  double s = e.forever ? std::max(0.0, e.clock) : e.clock;
  for (int k = 0; k < side.depth; ++k) {
    const ActionPath::Level& level = side.at[k];
    level.action->elapsed_ = s;
    s = childTime(level, s);
  }
  // As the leaf's advanceTo would have left it.
  e.leaf->elapsed_ = s;
  e.leaf->firstTick_ = false;
}

void ActionManager::syncClocks() {
  if (!anyBehind_) return;
  anyBehind_ = false;
  ActionManager& m = detail::actionManager();
  for (size_t i = 0; i < m.entries_.size(); ++i)
    if (m.side_[i].action) m.sync(i);
}

void ActionManager::stepFully(size_t i, float dt, uint64_t frame) {
  Entry& e = entries_[i];
  const Node* target = e.target;
  if (!target) return;
  if (e.armed) {
    if (side_[i].armedFrame >= frame) return;
    e.armed = false;
  }
  if (!target->running_ || target->paused_) return;
  // The step may remove the target (and so the action) from the tree; the
  // action outlives its own step.
  Action* a = side_[i].action;
  inStep_ = i;
  sync(i);
  a->step(dt);
  if (side_[i].action == a) {
    if (!a->endless_ && a->isDone()) {
      a->stop();
      if (side_[i].action == a) drop(i);
    } else {
      chart(i);
    }
  }
  inStep_ = kNoSlot;
  releaseDropped();
}

void ActionManager::releaseDropped() {
  if (!inStepDropped_) return;
  Action* dropped = inStepDropped_;
  inStepDropped_ = nullptr;
  dropped->release();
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
  anyBehind_ = false;
}

}  // namespace eng
