#include "action_manager.h"

#include <algorithm>

#include "engine_internal.h"
#include "eng/action.h"
#include "eng/node.h"

namespace eng {

ActionManager::~ActionManager() { clear(); }

void ActionManager::add(Action* action, Node* target) {
  if (!action || !target) return;
  for (const Entry& e : entries_)
    if (e.action == action) return;  // already running
  action->retain();
  entries_.push_back({action, target, detail::currentFrame()});
  ++target->actionCount_;
  action->startWithTarget(target);
}

void ActionManager::drop(size_t i) {
  Entry& e = entries_[i];
  Action* a = e.action;
  if (!a) return;
  e.action = nullptr;
  if (e.target->actionCount_ > 0) --e.target->actionCount_;
  holes_ = true;
  a->release();
  if (!stepping_) compact();
}

void ActionManager::compact() {
  if (!holes_) return;
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const Entry& e) { return e.action == nullptr; }),
                 entries_.end());
  holes_ = false;
}

void ActionManager::remove(Action* action) {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].action == action) {
      drop(i);
      return;
    }
}

void ActionManager::removeAllFromTarget(Node* target) {
  if (target->actionCount_ == 0) return;
  bool wasStepping = stepping_;
  stepping_ = true;  // compact once, at the end
  for (size_t i = 0; i < entries_.size() && target->actionCount_ > 0; ++i)
    if (entries_[i].action && entries_[i].target == target) drop(i);
  stepping_ = wasStepping;
  if (!stepping_) compact();
}

void ActionManager::removeByTag(int tag, Node* target) {
  if (target->actionCount_ == 0) return;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].action && entries_[i].target == target && entries_[i].action->getTag() == tag) {
      drop(i);
      return;
    }
}

Action* ActionManager::getByTag(int tag, const Node* target) const {
  if (target->actionCount_ == 0) return nullptr;
  for (const Entry& e : entries_)
    if (e.action && e.target == target && e.action->getTag() == tag) return e.action;
  return nullptr;
}

size_t ActionManager::countForTarget(const Node* target) const { return target->actionCount_; }

void ActionManager::rearmTarget(const Node* target) {
  if (target->actionCount_ == 0) return;
  uint64_t frame = detail::currentFrame();
  for (Entry& e : entries_)
    if (e.action && e.target == target) e.armedFrame = std::max(e.armedFrame, frame);
}

void ActionManager::update(float dt) {
  uint64_t frame = detail::currentFrame();
  bool wasStepping = stepping_;
  stepping_ = true;
  // Actions started by this pass are appended and are not stepped before the
  // next frame, so the bound is fixed now.
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry e = entries_[i];
    if (!e.action || e.armedFrame >= frame) continue;
    if (!e.target->running_ || e.target->paused_) continue;
    // The step may remove the target (and so the action) from the tree.
    Action* a = e.action;
    a->retain();
    a->step(dt);
    if (entries_[i].action == a && a->isDone()) {
      a->stop();
      if (entries_[i].action == a) drop(i);
    }
    a->release();
  }
  stepping_ = wasStepping;
  if (!stepping_) compact();
}

void ActionManager::clear() {
  // Releasing an action may free nodes whose destructors come back here.
  while (!entries_.empty()) {
    bool wasStepping = stepping_;
    stepping_ = true;
    for (size_t i = 0; i < entries_.size(); ++i) drop(i);
    stepping_ = wasStepping;
    holes_ = true;
    compact();
  }
}

}  // namespace eng
