// Internal: per-node scheduled callbacks, run once per frame after the actions
// in the order they were scheduled. Timers are pooled and keep their storage, so
// a steady frame allocates nothing. A removed timer is only marked (its callback
// freed at once unless a pass is running) and the marks are swept once a frame;
// each node chains its own timers, so finding one by key never walks the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

class Node;

struct ScheduledTimer {
  Node* target = nullptr;
  std::string key;
  std::function<void(float)> fn;
  double interval = 0;
  double delay = 0;
  double elapsed = 0;
  unsigned remaining = 0;  // runs left unless forever
  bool forever = false;
  bool useDelay = false;
  bool isUpdate = false;
  bool removed = false;
  uint64_t armedFrame = 0;
  // The target's other timers.
  ScheduledTimer* prevOfTarget = nullptr;
  ScheduledTimer* nextOfTarget = nullptr;
};

class Scheduler {
 public:
  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  // Runs fn repeat + 1 times (forever from kRepeatForever on), the first after
  // delay seconds (after interval when delay is 0), then every interval (every
  // frame for 0). A pending timer of the same target and key is replaced.
  void schedule(Node* target, const std::string& key, std::function<void(float)> fn,
                float interval, unsigned repeat, float delay);
  // Calls target->update(dt) every frame.
  void scheduleUpdate(Node* target);
  void unschedule(Node* target, const std::string& key);
  void unscheduleAll(Node* target);
  bool isScheduled(const Node* target, const std::string& key) const;
  void rearmTarget(const Node* target);

  void update(float dt);
  void clear();
  // Timers pending now.
  size_t size() const { return live_; }

 private:
  using Timer = ScheduledTimer;
  Timer* acquire(Node* target);
  Timer* find(const Node* target, const std::string& key) const;
  void markRemoved(Timer* t);
  void compact();
  // Advances one timer by dt; false once it is finished or was removed.
  void tick(Timer* t, double dt);
  void fire(Timer* t, double dt);

  std::vector<Timer*> order_;
  std::vector<Timer*> free_;
  size_t live_ = 0;
  bool running_ = false;
};

}  // namespace eng
