// Touch and key dispatch. Listeners are kept in one dispatch order that is
// rebuilt only when the tree, the running scene or the set of listeners changed
// since the last dispatch: fixed priorities below zero, then scene-graph
// listeners front-most first, then the other fixed priorities. Removal during a
// dispatch only unregisters (the listener is skipped from then on) and the
// release waits until the outermost dispatch returns.
#include "eng/event.h"

#include <algorithm>
#include <new>
#include <vector>

#include "eng/director.h"
#include "eng/log.h"
#include "eng/node.h"
#include "eng/scene.h"
#include "autorelease.h"

namespace eng {

// ---------------------------------------------------------------- touch

Touch* Touch::create(int id, Vec2 location, Vec2 inView) {
  return detail::initOrRelease(new (std::nothrow) Touch(), id, location, inView);
}

bool Touch::init(int id, Vec2 location, Vec2 inView) {
  id_ = id;
  location_ = previous_ = start_ = location;
  inView_ = inView;
  return true;
}

void Touch::moveTo(Vec2 location, Vec2 inView) {
  previous_ = location_;
  location_ = location;
  inView_ = inView;
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
  auto* l = new (std::nothrow) EventListenerTouchOneByOne();
  if (!l) return nullptr;
  l->autorelease();
  return l;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
  auto* l = new (std::nothrow) EventListenerKeyboard();
  if (!l) return nullptr;
  l->autorelease();
  return l;
}

// ---------------------------------------------------------------- dispatcher

struct EventDispatcher::Impl {
  struct Claim {
    EventListenerTouchOneByOne* listener;
    int touchId;
  };

  // Registered listeners in the order they were added; each is retained.
  std::vector<EventListener*> listeners;
  std::vector<EventListenerTouchOneByOne*> touchOrder;
  std::vector<EventListenerKeyboard*> keyOrder;
  std::vector<Claim> claims;
  std::vector<EventListener*> toRelease;
  bool dirty = true;
  uint64_t generation = 0;
  const Scene* orderScene = nullptr;
  int depth = 0;

  static bool usable(const EventListener* l) {
    if (!l->registered_ || !l->enabled_ || l->paused_) return false;
    return !l->node_ || l->node_->running_;
  }

  void numberTree(Node* n, uint32_t& counter) {
    const auto& kids = n->getChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) numberTree(kids[i], counter);
    n->eventOrder_ = ++counter;
    for (; i < kids.size(); ++i) numberTree(kids[i], counter);
  }

  void prepare() {
    if (depth > 0) return;  // keep the order a dispatch in progress walks
    const Scene* scene = Director::getInstance()->getRunningScene();
    if (!dirty && generation == Node::treeGeneration() && orderScene == scene) return;
    generation = Node::treeGeneration();
    orderScene = scene;
    dirty = false;
    uint32_t counter = 0;
    if (scene) numberTree(const_cast<Scene*>(scene), counter);

    std::vector<EventListener*> sorted(listeners);
    auto group = [](const EventListener* l) {
      if (l->node_) return 1;
      return l->fixedPriority_ < 0 ? 0 : 2;
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&](const EventListener* a, const EventListener* b) {
      int ga = group(a), gb = group(b);
      if (ga != gb) return ga < gb;
      if (ga == 1) return a->node_->eventOrder_ > b->node_->eventOrder_;  // front-most first
      return a->fixedPriority_ < b->fixedPriority_;
    });
    touchOrder.clear();
    keyOrder.clear();
    for (EventListener* l : sorted) {
      if (auto* t = dynamic_cast<EventListenerTouchOneByOne*>(l))
        touchOrder.push_back(t);
      else if (auto* k = dynamic_cast<EventListenerKeyboard*>(l))
        keyOrder.push_back(k);
    }
  }

  bool claimed(const EventListenerTouchOneByOne* l, int id) const {
    for (const Claim& c : claims)
      if (c.listener == l && c.touchId == id) return true;
    return false;
  }

  bool dropClaim(const EventListenerTouchOneByOne* l, int id) {
    for (size_t i = 0; i < claims.size(); ++i)
      if (claims[i].listener == l && claims[i].touchId == id) {
        claims.erase(claims.begin() + long(i));
        return true;
      }
    return false;
  }

  void unregister(EventListener* l) {
    l->registered_ = false;
    if (l->node_ && l->node_->listenerCount_ > 0) --l->node_->listenerCount_;
    l->node_ = nullptr;
    auto it = std::find(listeners.begin(), listeners.end(), l);
    if (it != listeners.end()) listeners.erase(it);
    claims.erase(std::remove_if(claims.begin(), claims.end(),
                                [l](const Claim& c) { return c.listener == l; }),
                 claims.end());
    dirty = true;
    if (depth > 0)
      toRelease.push_back(l);
    else
      l->release();
  }

  void enter() {
    prepare();
    ++depth;
  }

  void leave() {
    if (--depth > 0) return;
    // Releasing may run destructors that remove more listeners.
    while (!toRelease.empty()) {
      EventListener* l = toRelease.back();
      toRelease.pop_back();
      l->release();
    }
  }

  // Moved / ended / cancelled: claimers only, front-most first.
  void dispatchToClaimers(Touch* t, int phase) {
    enter();
    Event ev;
    const int id = t->getId();
    for (size_t i = 0; i < touchOrder.size(); ++i) {
      EventListenerTouchOneByOne* l = touchOrder[i];
      if (!claimed(l, id)) continue;
      if (phase != 0) dropClaim(l, id);  // the touch is over for this listener
      if (!usable(l)) continue;
      if (phase == 0 && l->onTouchMoved)
        l->onTouchMoved(t, &ev);
      else if (phase == 1 && l->onTouchEnded)
        l->onTouchEnded(t, &ev);
      else if (phase == 2 && l->onTouchCancelled)
        l->onTouchCancelled(t, &ev);
      if (ev.isStopped() || (l->registered_ && l->isSwallowTouches())) break;
    }
    if (phase != 0) {
      // A claimer that was not reached (paused, or after a swallower) loses it too.
      claims.erase(std::remove_if(claims.begin(), claims.end(),
                                  [id](const Claim& c) { return c.touchId == id; }),
                   claims.end());
    }
    leave();
  }
};

EventDispatcher::EventDispatcher() : impl_(new Impl) {}

EventDispatcher::~EventDispatcher() {
  removeAllEventListeners();
  delete impl_;
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* l, Node* node) {
  if (!l || !node) return;
  if (l->registered_) {
    logLine(LogLevel::Error, "engine", "event listener added twice; ignored");
    return;
  }
  l->retain();
  l->node_ = node;
  l->fixedPriority_ = 0;
  l->registered_ = true;
  l->paused_ = node->isPaused();
  ++node->listenerCount_;
  impl_->listeners.push_back(l);
  impl_->dirty = true;
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* l, int priority) {
  if (!l) return;
  if (l->registered_) {
    logLine(LogLevel::Error, "engine", "event listener added twice; ignored");
    return;
  }
  l->retain();
  l->node_ = nullptr;
  l->fixedPriority_ = priority;
  l->registered_ = true;
  l->paused_ = false;
  impl_->listeners.push_back(l);
  impl_->dirty = true;
}

void EventDispatcher::removeEventListener(EventListener* l) {
  if (!l || !l->registered_) return;
  impl_->unregister(l);
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
  if (!node || node->listenerCount_ == 0) return;
  for (size_t i = impl_->listeners.size(); i-- > 0;) {
    if (i >= impl_->listeners.size()) continue;
    EventListener* l = impl_->listeners[i];
    if (l->node_ == node) impl_->unregister(l);
  }
}

void EventDispatcher::removeAllEventListeners() {
  while (!impl_->listeners.empty()) impl_->unregister(impl_->listeners.back());
}

namespace {
template <class Fn>
void forTarget(const std::vector<EventListener*>& ls, Node* node, bool recursive, Fn fn) {
  for (EventListener* l : ls)
    if (l->getSceneGraphNode() == node) fn(l);
  if (recursive)
    for (Node* c : node->getChildren()) forTarget(ls, c, true, fn);
}
}  // namespace

void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive) {
  if (!node) return;
  forTarget(impl_->listeners, node, recursive, [](EventListener* l) { l->paused_ = true; });
}

void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive) {
  if (!node) return;
  forTarget(impl_->listeners, node, recursive, [](EventListener* l) { l->paused_ = false; });
}

void EventDispatcher::dispatchTouchBegan(Touch* t) {
  if (!t) return;
  Impl& d = *impl_;
  d.enter();
  Event ev;
  for (size_t i = 0; i < d.touchOrder.size(); ++i) {
    EventListenerTouchOneByOne* l = d.touchOrder[i];
    if (!Impl::usable(l) || !l->onTouchBegan) continue;
    bool claims = l->onTouchBegan(t, &ev);
    if (claims && l->registered_ && !d.claimed(l, t->getId()))
      d.claims.push_back({l, t->getId()});
    if (ev.isStopped() || (claims && l->isSwallowTouches())) break;
  }
  d.leave();
}

void EventDispatcher::dispatchTouchMoved(Touch* t) {
  if (t) impl_->dispatchToClaimers(t, 0);
}

void EventDispatcher::dispatchTouchEnded(Touch* t) {
  if (t) impl_->dispatchToClaimers(t, 1);
}

void EventDispatcher::dispatchTouchCancelled(Touch* t) {
  if (t) impl_->dispatchToClaimers(t, 2);
}

void EventDispatcher::dispatchKey(KeyCode code, bool pressed) {
  Impl& d = *impl_;
  d.enter();
  Event ev;
  for (size_t i = 0; i < d.keyOrder.size(); ++i) {
    EventListenerKeyboard* l = d.keyOrder[i];
    if (!Impl::usable(l)) continue;
    if (pressed && l->onKeyPressed)
      l->onKeyPressed(code, &ev);
    else if (!pressed && l->onKeyReleased)
      l->onKeyReleased(code, &ev);
    if (ev.isStopped()) break;
  }
  d.leave();
}

void EventDispatcher::cancelTouchFor(EventListenerTouchOneByOne* l, Touch* t) {
  if (!l || !t) return;
  Impl& d = *impl_;
  if (!d.dropClaim(l, t->getId())) return;
  ++d.depth;  // the callback may remove the listener
  Event ev;
  if (l->registered_ && l->onTouchCancelled) l->onTouchCancelled(t, &ev);
  d.leave();
}

}  // namespace eng
