// Internal: per-node scheduled callbacks, run once per frame after the actions
// in the order they were scheduled. Timers are pooled and keep their storage, so
// a steady frame allocates nothing; a timer removed while it runs is only
// blanked and recycled after the pass.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

class Node;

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
  size_t size() const { return order_.size(); }

 private:
  struct Timer {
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
  };
  Timer* acquire(Node* target);
  void markRemoved(Timer* t);
  void compact();
  // Advances one timer by dt; false once it is finished or was removed.
  void tick(Timer* t, double dt);
  void fire(Timer* t, double dt);

  std::vector<Timer*> order_;
  std::vector<Timer*> free_;
  bool running_ = false;
  bool holes_ = false;
};

}  // namespace eng
