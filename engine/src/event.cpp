// Touch and key dispatch. Listeners are kept in one dispatch order that is
// rebuilt only when the tree, the running scene or the set of listeners changed
// since the last dispatch: fixed priorities below zero, then scene-graph
// listeners front-most first, then the other fixed priorities. Removal during a
// dispatch only unregisters (the listener is skipped from then on) and the
// release waits until the outermost dispatch returns. A removal blanks the
// listener's slot (the blanks are swept when they outnumber the rest), and each
// node chains its own listeners, so neither removing one nor a node's teardown
// walks the others.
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

  // Registered listeners in the order they were added, with blanks (nullptr)
  // where some were removed, never at the end; each is retained.
  std::vector<EventListener*> listeners;
  size_t blanks = 0;
  std::vector<EventListenerTouchOneByOne*> touchOrder;
  std::vector<EventListenerKeyboard*> keyOrder;
  std::vector<Claim> claims;
  std::vector<EventListener*> toRelease;
  struct SortKey {
    int group;
    int64_t key;
    uint32_t index;
    EventListener* listener;
  };
  // The rebuild's working space, kept between rebuilds.
  std::vector<SortKey> order;
  std::vector<EventListener*> graph, graphSorted;
  std::vector<uint32_t> starts;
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

    // The scene-graph listeners go front-most (last drawn) first, and in the
    // order of registration among those of one node: a counting pass over the
    // node numbers, linear in the listeners and the tree. The fixed-priority
    // ones are few and sorted on their priority, then their registration.
    order.clear();
    graph.clear();
    uint32_t index = 0, last = 0;
    for (EventListener* l : listeners) {
      if (!l) continue;
      if (l->node_) {
        graph.push_back(l);
        last = std::max(last, l->node_->eventOrder_);
      } else {
        order.push_back({l->fixedPriority_ < 0 ? 0 : 2, int64_t(l->fixedPriority_), index, l});
      }
      ++index;
    }
    std::sort(order.begin(), order.end(), [](const SortKey& a, const SortKey& b) {
      if (a.group != b.group) return a.group < b.group;
      if (a.key != b.key) return a.key < b.key;
      return a.index < b.index;
    });
    // starts[k]: where the listeners of the node numbered last - k begin.
    starts.assign(size_t(last) + 2, 0);
    for (const EventListener* l : graph) ++starts[last - l->node_->eventOrder_ + 1];
    for (size_t k = 1; k < starts.size(); ++k) starts[k] += starts[k - 1];
    graphSorted.resize(graph.size());
    for (EventListener* l : graph) graphSorted[starts[last - l->node_->eventOrder_]++] = l;
    touchOrder.clear();
    keyOrder.clear();
    auto place = [&](EventListener* l) {
      if (auto* t = dynamic_cast<EventListenerTouchOneByOne*>(l))
        touchOrder.push_back(t);
      else if (auto* kb = dynamic_cast<EventListenerKeyboard*>(l))
        keyOrder.push_back(kb);
    };
    // Negative fixed priorities, the scene graph, then the rest.
    size_t k = 0;
    for (; k < order.size() && order[k].group == 0; ++k) place(order[k].listener);
    for (EventListener* l : graphSorted) place(l);
    for (; k < order.size(); ++k) place(order[k].listener);
  }

  bool claimed(const EventListenerTouchOneByOne* l, int id) const {
    if (!l->claimCount_) return false;
    for (const Claim& c : claims)
      if (c.listener == l && c.touchId == id) return true;
    return false;
  }

  bool dropClaim(EventListenerTouchOneByOne* l, int id) {
    if (!l->claimCount_) return false;
    for (size_t i = 0; i < claims.size(); ++i)
      if (claims[i].listener == l && claims[i].touchId == id) {
        claims.erase(claims.begin() + long(i));
        --l->claimCount_;
        return true;
      }
    return false;
  }

  void addClaim(EventListenerTouchOneByOne* l, int id) {
    claims.push_back({l, id});
    ++l->claimCount_;
  }

  // Ends every claim on touch `id`.
  void dropClaimsOf(int id) {
    size_t w = 0;
    for (const Claim& c : claims) {
      if (c.touchId == id)
        --c.listener->claimCount_;
      else
        claims[w++] = c;
    }
    claims.resize(w);
  }

  template <class Fn>
  static void forTarget(Node* node, bool recursive, Fn fn) {
    for (EventListener* l = node->firstListener_; l; l = l->nextOfNode_) fn(l);
    if (recursive)
      for (Node* c : node->getChildren()) forTarget(c, true, fn);
  }

  void add(EventListener* l) {
    // Blanks are swept here, where no walk over the list is under way.
    if (blanks > 64 && blanks > listeners.size() / 2) {
      size_t w = 0;
      for (EventListener* k : listeners)
        if (k) {
          k->slot_ = uint32_t(w);
          listeners[w++] = k;
        }
      listeners.resize(w);
      blanks = 0;
    }
    l->slot_ = uint32_t(listeners.size());
    listeners.push_back(l);
    if (Node* n = l->node_) {
      l->nextOfNode_ = n->firstListener_;
      n->firstListener_ = l;
    }
    dirty = true;
  }

  void unregister(EventListener* l) {
    l->registered_ = false;
    if (Node* n = l->node_) {
      if (n->listenerCount_ > 0) --n->listenerCount_;
      EventListener** link = &n->firstListener_;
      while (*link && *link != l) link = &(*link)->nextOfNode_;
      if (*link) *link = l->nextOfNode_;
      l->nextOfNode_ = nullptr;
    }
    l->node_ = nullptr;
    if (l->slot_ < listeners.size() && listeners[l->slot_] == l) {
      listeners[l->slot_] = nullptr;
      ++blanks;
      while (!listeners.empty() && !listeners.back()) {
        listeners.pop_back();
        --blanks;
      }
    }
    if (l->claimCount_) {
      claims.erase(std::remove_if(claims.begin(), claims.end(),
                                  [l](const Claim& c) { return c.listener == l; }),
                   claims.end());
      l->claimCount_ = 0;
    }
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
      dropClaimsOf(id);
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
  impl_->add(l);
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
  impl_->add(l);
}

void EventDispatcher::removeEventListener(EventListener* l) {
  if (!l || !l->registered_) return;
  impl_->unregister(l);
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
  if (!node || node->listenerCount_ == 0) return;
  // The latest first, as before; a release may run destructors that remove more.
  while (node->firstListener_) impl_->unregister(node->firstListener_);
}

void EventDispatcher::removeAllEventListeners() {
  while (!impl_->listeners.empty()) impl_->unregister(impl_->listeners.back());
}


void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive) {
  if (!node) return;
  Impl::forTarget(node, recursive, [](EventListener* l) { l->paused_ = true; });
}

void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive) {
  if (!node) return;
  Impl::forTarget(node, recursive, [](EventListener* l) { l->paused_ = false; });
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
    if (claims && l->registered_ && !d.claimed(l, t->getId())) d.addClaim(l, t->getId());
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
