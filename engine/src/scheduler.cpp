#include "scheduler.h"

#include <algorithm>

#include "engine_internal.h"
#include "eng/action.h"
#include "eng/node.h"

namespace eng {

namespace {
const std::string kUpdateKey = "#update";
}

Scheduler::~Scheduler() {
  clear();
  for (Timer* t : free_) delete t;
}

Scheduler::Timer* Scheduler::acquire(Node* target) {
  Timer* t;
  if (!free_.empty()) {
    t = free_.back();
    free_.pop_back();
  } else {
    t = new Timer;
  }
  t->target = target;
  t->elapsed = 0;
  t->removed = false;
  t->isUpdate = false;
  t->armedFrame = detail::currentFrame();
  t->prevOfTarget = nullptr;
  t->nextOfTarget = target->firstTimer_;
  if (t->nextOfTarget) t->nextOfTarget->prevOfTarget = t;
  target->firstTimer_ = t;
  ++target->scheduleCount_;
  ++live_;
  order_.push_back(t);
  return t;
}

Scheduler::Timer* Scheduler::find(const Node* target, const std::string& key) const {
  for (Timer* t = target->firstTimer_; t; t = t->nextOfTarget)
    if (t->key == key) return t;
  return nullptr;
}

void Scheduler::markRemoved(Timer* t) {
  if (t->removed) return;
  t->removed = true;
  Node* target = t->target;
  if (t->prevOfTarget)
    t->prevOfTarget->nextOfTarget = t->nextOfTarget;
  else
    target->firstTimer_ = t->nextOfTarget;
  if (t->nextOfTarget) t->nextOfTarget->prevOfTarget = t->prevOfTarget;
  t->prevOfTarget = t->nextOfTarget = nullptr;
  if (target->scheduleCount_ > 0) --target->scheduleCount_;
  --live_;
  if (running_) return;  // the pass may be inside this very callback
  // Whatever the callback captured goes now; destroying it may unschedule more,
  // which only marks.
  std::function<void(float)> dead;
  dead.swap(t->fn);
  dead = nullptr;
  if (order_.size() > 2 * live_ + 64) compact();
}

void Scheduler::compact() {
  if (order_.size() == live_) return;
  // Destroying a callback can free objects it captured, which may unschedule
  // more; collect first, then destroy.
  size_t w = 0;
  size_t firstFree = free_.size();
  for (size_t r = 0; r < order_.size(); ++r) {
    Timer* t = order_[r];
    if (t->removed)
      free_.push_back(t);
    else
      order_[w++] = t;
  }
  order_.resize(w);
  for (size_t i = firstFree; i < free_.size(); ++i) {
    std::function<void(float)> dead;
    dead.swap(free_[i]->fn);
    free_[i]->target = nullptr;
    // `dead` is destroyed here; the timer itself is already off the list.
  }
}

void Scheduler::schedule(Node* target, const std::string& key, std::function<void(float)> fn,
                         float interval, unsigned repeat, float delay) {
  if (!target || !fn) return;
  unschedule(target, key);
  bool wasRunning = running_;
  running_ = true;  // keep the pool stable while the new timer is filled in
  Timer* t = acquire(target);
  running_ = wasRunning;
  t->key = key;
  t->fn = std::move(fn);
  t->interval = std::max(0.f, interval);
  t->delay = std::max(0.f, delay);
  t->useDelay = delay > 0.f;
  t->forever = repeat >= kRepeatForever;
  t->remaining = t->forever ? 0 : repeat + 1;
}

void Scheduler::scheduleUpdate(Node* target) {
  if (!target) return;
  unschedule(target, kUpdateKey);
  Timer* t = acquire(target);
  t->key = kUpdateKey;
  t->isUpdate = true;
  t->interval = 0;
  t->delay = 0;
  t->useDelay = false;
  t->forever = true;
  t->remaining = 0;
}

void Scheduler::unschedule(Node* target, const std::string& key) {
  if (!target || target->scheduleCount_ == 0) return;
  if (Timer* t = find(target, key)) markRemoved(t);
}

void Scheduler::unscheduleAll(Node* target) {
  if (!target) return;
  // Bounded by the count now: freeing a callback may schedule more.
  for (uint32_t k = target->scheduleCount_; k > 0 && target->firstTimer_; --k)
    markRemoved(target->firstTimer_);
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
  if (!target || target->scheduleCount_ == 0) return false;
  return find(target, key) != nullptr;
}

void Scheduler::rearmTarget(const Node* target) {
  uint64_t frame = detail::currentFrame();
  for (Timer* t = target->firstTimer_; t; t = t->nextOfTarget)
    t->armedFrame = std::max(t->armedFrame, frame);
}

void Scheduler::fire(Timer* t, double dt) {
  if (t->isUpdate)
    t->target->update(float(dt));
  else
    t->fn(float(dt));
}

void Scheduler::tick(Timer* t, double dt) {
  t->elapsed += dt;
  // A run may unschedule or replace its own timer; stop as soon as it is gone.
  auto finishedRun = [&]() {
    if (t->removed) return true;
    if (!t->forever && --t->remaining == 0) {
      markRemoved(t);
      return true;
    }
    return false;
  };
  if (t->useDelay) {
    if (t->elapsed + kTimeEpsilon < t->delay) return;
    t->elapsed -= t->delay;
    t->useDelay = false;
    fire(t, t->delay);
    if (finishedRun() || t->interval <= 0) return;
  }
  if (t->interval <= 0) {
    // Every frame: once per frame, with the time since the last run.
    double step = t->elapsed;
    t->elapsed = 0;
    fire(t, step);
    finishedRun();
    return;
  }
  // Catch up when one frame spans several intervals.
  while (t->elapsed + kTimeEpsilon >= t->interval) {
    t->elapsed -= t->interval;
    fire(t, t->interval);
    if (finishedRun()) return;
  }
}

void Scheduler::update(float dt) {
  uint64_t frame = detail::currentFrame();
  bool wasRunning = running_;
  running_ = true;
  const size_t n = order_.size();
  // Timers and their nodes lie all over the heap: ask for a timer (it spans two
  // cache lines) a few on, and for its node once the timer itself is in.
  constexpr size_t kTimerAhead = 8, kNodeAhead = 4;
  for (size_t i = 0; i < n; ++i) {
    if (i + kTimerAhead < n) {
      const char* ahead = reinterpret_cast<const char*>(order_[i + kTimerAhead]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    if (i + kNodeAhead < n)
      if (const Node* node = order_[i + kNodeAhead]->target) __builtin_prefetch(node);
    Timer* t = order_[i];
    if (t->removed || t->armedFrame >= frame) continue;
    if (!t->target->running_ || t->target->paused_) continue;
    tick(t, dt);
  }
  running_ = wasRunning;
  if (!running_) compact();
}

void Scheduler::clear() {
  while (!order_.empty()) {
    bool wasRunning = running_;
    running_ = true;
    for (size_t i = 0; i < order_.size(); ++i) markRemoved(order_[i]);
    running_ = wasRunning;
    compact();
  }
}

}  // namespace eng
