// Touch and key input. Touch points arrive from the platform in frame pixels
// (origin top left); the director converts them to design units before any
// listener sees them.
#pragma once

#include <functional>

#include "eng/base.h"
#include "eng/ref.h"

namespace eng {

class Node;

class Touch : public Ref {
 public:
  int getId() const { return id_; }
  // Design units, origin bottom left.
  Vec2 getLocation() const { return location_; }
  Vec2 getPreviousLocation() const { return previous_; }
  Vec2 getStartLocation() const { return start_; }
  Vec2 getDelta() const { return location_ - previous_; }
  // Frame pixels, origin top left, as the platform delivered them.
  Vec2 getLocationInView() const { return inView_; }

  // Engine use: a touch is created by the director for each finger.
  static Touch* create(int id, Vec2 location, Vec2 inView);
  bool init(int id, Vec2 location, Vec2 inView);
  void moveTo(Vec2 location, Vec2 inView);

 private:
  int id_ = 0;
  Vec2 location_, previous_, start_, inView_;
};

// Passed to listener callbacks; stopPropagation ends the dispatch of this event.
class Event {
 public:
  void stopPropagation() { stopped_ = true; }
  bool isStopped() const { return stopped_; }
 private:
  bool stopped_ = false;
};

enum class KeyCode {
  KEY_NONE = 0,
  KEY_BACK,  // the device's back key; the desktop's escape maps here
  KEY_ESCAPE = KEY_BACK,
  KEY_MENU,
  KEY_VOLUME_UP,
  KEY_VOLUME_DOWN,
  KEY_SPACE,
  KEY_ENTER,
  KEY_A,
};

class EventListener : public Ref {
 public:
  void setEnabled(bool e) { enabled_ = e; }
  bool isEnabled() const { return enabled_; }
  // The node whose draw order gives the priority (scene-graph listeners).
  Node* getSceneGraphNode() const { return node_; }
  int getFixedPriority() const { return fixedPriority_; }
 protected:
  EventListener() = default;
 private:
  bool enabled_ = true;
  Node* node_ = nullptr;
  int fixedPriority_ = 0;
  bool registered_ = false;
  bool paused_ = false;
  // The dispatcher's bookkeeping while registered: the slot in its list, the
  // touches this listener holds, the next listener of the same node.
  uint32_t slot_ = 0;
  uint32_t claimCount_ = 0;
  EventListener* nextOfNode_ = nullptr;
  friend class EventDispatcher;
};

// One touch at a time: began decides whether this listener claims the touch; only
// a claiming listener sees that touch's moved, ended and cancelled.
class EventListenerTouchOneByOne : public EventListener {
 public:
  static EventListenerTouchOneByOne* create();
  bool init() { return true; }
  // A swallowing listener that claims a touch hides it from the listeners after it.
  void setSwallowTouches(bool s) { swallow_ = s; }
  bool isSwallowTouches() const { return swallow_; }

  std::function<bool(Touch*, Event*)> onTouchBegan;
  std::function<void(Touch*, Event*)> onTouchMoved;
  std::function<void(Touch*, Event*)> onTouchEnded;
  std::function<void(Touch*, Event*)> onTouchCancelled;

 private:
  bool swallow_ = false;
};

class EventListenerKeyboard : public EventListener {
 public:
  static EventListenerKeyboard* create();
  bool init() { return true; }
  std::function<void(KeyCode, Event*)> onKeyPressed;
  std::function<void(KeyCode, Event*)> onKeyReleased;
};

// Owns listener registrations. Scene-graph listeners are active while their node
// is running and not paused, and are ordered front-most (last drawn) first; fixed
// priorities below 0 come before them, above 0 after them.
class EventDispatcher {
 public:
  void addEventListenerWithSceneGraphPriority(EventListener* l, Node* node);
  void addEventListenerWithFixedPriority(EventListener* l, int priority);
  void removeEventListener(EventListener* l);
  void removeEventListenersForTarget(Node* node);
  void removeAllEventListeners();
  // recursive: the node's descendants too.
  void pauseEventListenersForTarget(Node* node, bool recursive = false);
  void resumeEventListenersForTarget(Node* node, bool recursive = false);

  // Engine use: dispatch one touch phase (design units) or one key event.
  void dispatchTouchBegan(Touch* t);
  void dispatchTouchMoved(Touch* t);
  void dispatchTouchEnded(Touch* t);
  void dispatchTouchCancelled(Touch* t);
  void dispatchKey(KeyCode code, bool pressed);
  // Ends a listener's claim on a touch and sends it cancelled (scroll views take
  // a drag away from a button this way).
  void cancelTouchFor(EventListenerTouchOneByOne* l, Touch* t);

  struct Impl;
  EventDispatcher();
  ~EventDispatcher();
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;
 private:
  Impl* impl_;
};

}  // namespace eng
