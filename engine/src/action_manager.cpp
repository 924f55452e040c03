#include "action_manager.h"

#include <algorithm>

#include "engine_internal.h"
#include "eng/action.h"
#include "eng/node.h"

namespace eng {

ActionManager::~ActionManager() { clear(); }

void ActionManager::add(Action* action, Node* target) {
  if (!action || !target) return;
  if (action->slot_ != Action::kNoSlot) return;  // already running
  action->retain();
  action->slot_ = uint32_t(entries_.size());
  entries_.push_back({action, target, detail::currentFrame()});
  ++live_;
  // Appended to the node's chain, which so stays in the order of starting.
  action->prevOfTarget_ = target->lastAction_;
  action->nextOfTarget_ = nullptr;
  if (target->lastAction_)
    target->lastAction_->nextOfTarget_ = action;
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
  e.action = nullptr;
  Node* target = e.target;
  if (a->prevOfTarget_)
    a->prevOfTarget_->nextOfTarget_ = a->nextOfTarget_;
  else
    target->firstAction_ = a->nextOfTarget_;
  if (a->nextOfTarget_)
    a->nextOfTarget_->prevOfTarget_ = a->prevOfTarget_;
  else
    target->lastAction_ = a->prevOfTarget_;
  a->prevOfTarget_ = a->nextOfTarget_ = nullptr;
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
    entries_[w].action->slot_ = uint32_t(w);
    ++w;
  }
  entries_.resize(w);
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
  for (Action* a = target->firstAction_; a; a = a->nextOfTarget_)
    if (a->getTag() == tag) {
      drop(a->slot_);
      return;
    }
}

Action* ActionManager::getByTag(int tag, const Node* target) const {
  for (Action* a = target->firstAction_; a; a = a->nextOfTarget_)
    if (a->getTag() == tag) return a;
  return nullptr;
}

size_t ActionManager::countForTarget(const Node* target) const { return target->actionCount_; }

void ActionManager::rearmTarget(const Node* target) {
  uint64_t frame = detail::currentFrame();
  for (Action* a = target->firstAction_; a; a = a->nextOfTarget_) {
    Entry& e = entries_[a->slot_];
    e.armedFrame = std::max(e.armedFrame, frame);
  }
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
      __builtin_prefetch(entries_[i + kAhead].action);
      __builtin_prefetch(entries_[i + kAhead].target);
    }
    // By index: a step may start actions and so move the vector.
    Action* a = entries_[i].action;
    if (!a || entries_[i].armedFrame >= frame) continue;
    const Node* target = entries_[i].target;
    if (!target->running_ || target->paused_) continue;
    // The step may remove the target (and so the action) from the tree; the
    // action outlives its own step.
    inStep_ = a;
    a->step(dt);
    if (!a->endless_ && entries_[i].action == a && a->isDone()) {
      a->stop();
      if (entries_[i].action == a) drop(i);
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
}

}  // namespace eng
