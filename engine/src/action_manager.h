// Internal: the director's list of running actions, stepped once per frame in
// the order they were started. Entries live in one vector that keeps its
// capacity; a removal only blanks its slot, and the blanks are swept once a
// frame after the step, so nothing allocates in a steady frame and no removal
// costs more than its own entry. Each node chains its own actions (through the
// actions themselves), so per-node lookups never walk the whole list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

class Action;
class Node;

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

 private:
  struct Entry {
    Action* action;  // nullptr once removed
    Node* target;
    uint64_t armedFrame;
  };
  void drop(size_t index);
  void compact();

  std::vector<Entry> entries_;
  size_t live_ = 0;
  bool stepping_ = false;
  // The action being stepped: when it is removed meanwhile, its release waits
  // until its step has returned.
  Action* inStep_ = nullptr;
  bool inStepDropped_ = false;
};

}  // namespace eng
