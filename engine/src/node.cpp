// The scene-graph node. Its parent transform is cached behind a dirty flag; the
// tree keeps children in draw order (local z, then order of arrival) and sorts
// lazily. Actions, schedules and listeners live in the director's managers and
// are looked up by target; the node only keeps counts so that the common case of
// "none" costs nothing.
#include "eng/node.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <typeinfo>
#include <unordered_map>

#include "action_manager.h"
#include "engine_internal.h"
#include "eng/director.h"
#include "eng/event.h"
#include "eng/log.h"
#include "eng/scene.h"
#include "scheduler.h"
#include "turn.h"
#include "autorelease.h"

namespace eng {

namespace {

uint64_t g_treeGeneration = 1;
uint64_t g_lookupGeneration = 1;
uint64_t g_orderOfArrival = 0;

// The caller of a transform getter usually multiplies the result at once, with
// loads as wide as the matrix's halves: stored float by float, the fresh values
// could not be forwarded to those loads and would wait for the cache. So the
// linear part goes in one store and the translation in another.
void storeLinear(Affine& t, double a, double b, double c, double d) {
#if defined(__SSE2__)
  // Each double rounded to float as a conversion one at a time would.
  const __m128 ab = _mm_cvtpd_ps(_mm_set_pd(b, a));
  const __m128 cd = _mm_cvtpd_ps(_mm_set_pd(d, c));
  _mm_storeu_ps(&t.a, _mm_movelh_ps(ab, cd));
#else
  const float v[4] = {float(a), float(b), float(c), float(d)};
  std::memcpy(&t.a, v, sizeof v);
#endif
}

void cleanupTree(Node* n) {
  n->cleanup();
  // A leaf, the usual case, returns before the walk's frame is set up.
  if (n->getChildrenCount() == 0) return;
  const auto& kids = n->getChildren();
  for (size_t i = 0; i < kids.size(); ++i) cleanupTree(kids[i]);
}

}  // namespace

Node::Node() = default;

Node* Node::create() {
  return detail::initOrRelease(new (std::nothrow) Node());
}

bool Node::init() { return true; }

Node::~Node() {
  // A kept search answer may hold this node.
  ++g_lookupGeneration;
  for (Node* child : children_) {
    child->parent_ = nullptr;
    child->markWorldDirty();
    child->release();
  }
  if (registered()) dropRegistrations();
}

void Node::dropRegistrations() {
  if (actionCount_) detail::actionManager().removeAllFromTarget(this);
  if (scheduleCount_) detail::scheduler().unscheduleAll(this);
  if (listenerCount_) detail::eventDispatcher().removeEventListenersForTarget(this);
}

const std::string& Node::lookUpClassName() const {
  // Selectors ask for the class of every node they pass, every frame they wait:
  // demangle each type once. Keyed by the type's name string (one per type in a
  // program; a second copy of a type would only get a second entry). Never freed,
  // so nodes destroyed during exit can still ask.
  static auto& cache = *new std::unordered_map<const char*, std::string>();
  const char* mangled = typeid(*this).name();
  auto it = cache.find(mangled);
  if (it != cache.end()) {
    className_ = &it->second;
    return it->second;
  }
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled) ? demangled : mangled;
  std::free(demangled);
  auto colon = name.rfind("::");
  if (colon != std::string::npos) name = name.substr(colon + 2);
  className_ = &cache.emplace(mangled, std::move(name)).first->second;
  return *className_;
}

const std::string& Node::getDescription() const {
  static const std::string kNone;
  return kNone;
}

// ---------------------------------------------------------------- transform

void Node::markTransformDirty() {
  transformDirty_ |= kRebuild;
  markWorldDirty();
}

void Node::markSubtreeWorldDirty() {
  worldDirty_ = true;
  // Blanks and all, so that a setter never closes up or sorts the list; a child
  // already marked has its whole subtree marked.
  const NodeList& l = children_;
  Node* const* kids = l.data_;
  for (uint32_t k = 0, n = l.span(); k < n; ++k) {
    Node* c = kids[k];
    if (!c || c->worldDirty_) continue;
    if (c->children_.span())
      c->markSubtreeWorldDirty();
    else
      c->worldDirty_ = true;  // most children are leaves: no call for them
  }
}

void Node::setPosition(const Vec2& p) {
  if (position_ == p) return;
  position_ = p;
  transformDirty_ |= kMoved;
  markWorldDirty();
}

void Node::setAnchorPoint(const Vec2& a) {
  if (anchor_ == a) return;
  anchor_ = a;
  markTransformDirty();
}

void Node::setContentSize(const Size& s) {
  if (contentSize_ == s) return;
  contentSize_ = s;
  markTransformDirty();
}

void Node::setScale(float sx, float sy) {
  if (scaleX_ == sx && scaleY_ == sy) return;
  scaleX_ = sx;
  scaleY_ = sy;
  markTransformDirty();
}

void Node::setRotation(float degrees) {
  if (rotation_ == degrees) return;
  rotation_ = degrees;
  markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
  if (ignoreAnchor_ == ignore) return;
  ignoreAnchor_ = ignore;
  markTransformDirty();
}

void Node::setOpacity(int opacity) { opacity_ = std::clamp(opacity, 0, 255); }

const Affine& Node::rebuildTransform() const {
  // Nodes that only move keep their rotation's cos and sin. (NaN never equals
  // itself and is worked out every time, as before.)
  if (rotation_ != trigRotation_) {
    detail::cosSinDegrees(rotation_, cos_, sin_);
    trigRotation_ = rotation_;
  }
  const double c = cos_, s = sin_;
  double ax = double(anchor_.x) * contentSize_.width;
  double ay = double(anchor_.y) * contentSize_.height;
  double x = position_.x, y = position_.y;
  if (ignoreAnchor_) {
    x += ax;
    y += ay;
  }
  // Clockwise rotation in a y-up space, scale about the anchor.
  double a = c * scaleX_, b = -s * scaleX_, cc = s * scaleY_, d = c * scaleY_;
  storeLinear(transform_, a, b, cc, d);
  anchorOffsetX_ = a * ax + cc * ay;
  anchorOffsetY_ = b * ax + d * ay;
  storeTranslation(float(x - anchorOffsetX_), float(y - anchorOffsetY_));
  transformDirty_ = 0;
  return transform_;
}

const Affine& Node::refreshWorld() const {
  // Down from the root, as the renderer multiplies. The parent is worked out
  // first: a node marked clean has every node above it clean.
  const Affine& local = getNodeToParentTransform();
  if (parent_)
    world_ = parent_->getNodeToWorldTransform() * local;
  else
    world_ = local;
  worldDirty_ = false;
  return world_;
}

Affine Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }

Rect Node::getBoundingBox() const {
  return getNodeToParentTransform().applyRect(
      Rect(0, 0, contentSize_.width, contentSize_.height));
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
  return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
  return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
  Vec2 anchorInPoints(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height);
  return convertToNodeSpace(worldPoint) - anchorInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
  Vec2 anchorInPoints(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height);
  return convertToWorldSpace(nodePoint + anchorInPoints);
}

// ---------------------------------------------------------------- tree

uint64_t Node::treeGeneration() { return g_treeGeneration; }

uint64_t Node::lookupGeneration() { return g_lookupGeneration; }

void Node::noteLookupChange() { ++g_lookupGeneration; }

void Node::addChild(Node* child) {
  if (child) insertChild(child, child->localZ_);
}

void Node::addChild(Node* child, int localZOrder) { insertChild(child, localZOrder); }

void Node::addChild(Node* child, int localZOrder, int tag) {
  if (!child) return;
  child->setTag(tag);
  insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
  if (!child) return;
  child->setName(name);
  insertChild(child, localZOrder);
}

// ---------------------------------------------------------------- child list

void NodeList::closeUp() const {
  uint32_t w = first_;
  const uint32_t end = first_ + span();
  for (uint32_t r = first_; r < end; ++r) {
    Node* c = slots_[r];
    if (!c) continue;
    slots_[w] = c;
    c->indexInParent_ = w;
    ++w;
  }
  holes_ = 0;
}

namespace {

// Room at both ends: a list that grows at either end doubles each time.
void growList(Node**& slots, uint32_t& capacity, uint32_t& first, uint32_t count,
              uint32_t Node::*index) {
  const uint32_t cap = 2 * count + 8;
  Node** bigger = new Node*[cap]();
  uint32_t f = (cap - count) / 2;
  for (uint32_t k = 0; k < count; ++k) {
    Node* c = slots[first + k];
    bigger[f + k] = c;
    c->*index = f + k;
  }
  delete[] slots;
  slots = bigger;
  capacity = cap;
  first = f;
}

}  // namespace

void Node::placeChild(Node* child, size_t at) {
  NodeList& l = children_;
  const size_t live = l.size();
  if (at != 0 && at != live) l.closeUp();  // shifting needs the blanks gone
  const bool front = at == 0 && live != 0;
  // A shift moves the shorter side by one slot.
  const bool left = front || (at != live && at < live / 2);
  if (left ? l.first_ == 0 : l.first_ + l.span() == l.capacity_) {
    l.closeUp();
    growList(l.slots_, l.capacity_, l.first_, l.live_, &Node::indexInParent_);
  }
  const uint32_t span = l.span();
  uint32_t slot;
  if (left) {
    for (uint32_t k = l.first_ - 1; k + 1 < l.first_ + at; ++k) {
      l.slots_[k] = l.slots_[k + 1];
      l.slots_[k]->indexInParent_ = k;
    }
    --l.first_;
    slot = l.first_ + uint32_t(at);
  } else {
    slot = at == live ? l.first_ + span : l.first_ + uint32_t(at);
    for (uint32_t k = l.first_ + span; k > slot; --k) {
      l.slots_[k] = l.slots_[k - 1];
      l.slots_[k]->indexInParent_ = k;
    }
  }
  l.slots_[slot] = child;
  child->indexInParent_ = slot;
  ++l.live_;
  l.reseat();
}

void Node::unplaceChild(Node* child) {
  NodeList& l = children_;
  const uint32_t i = child->indexInParent_;
  l.slots_[i] = nullptr;
  --l.live_;
  if (i == l.first_) {
    ++l.first_;
    for (; l.holes_ && !l.slots_[l.first_]; ++l.first_) --l.holes_;
  } else if (i == l.first_ + l.span()) {
    // (the span already lost this slot with live_)
    for (; l.holes_ && !l.slots_[l.first_ + l.span() - 1];) --l.holes_;
  } else {
    ++l.holes_;
  }
  // An emptied list starts again from the middle, with room both ways.
  if (l.span() == 0) l.first_ = l.capacity_ / 2;
  l.reseat();
}

bool Node::holdsChild(const Node* child) const {
  if (child->parent_ != this) return false;
  // A child that names this node as its parent is in children_ at
  // indexInParent_, except while removeAllChildren has set the list aside: only
  // then is its slot read, so that a removal does not wait for the slot's line
  // before it goes on.
  if (!detachingChildren_) return true;
  const NodeList& l = children_;
  const uint32_t i = child->indexInParent_;
  return i >= l.first_ && i < l.first_ + l.span() && l.slots_[i] == child;
}

void Node::insertChild(Node* child, int z) {
  if (!child) return;
  if (child->parent_ || child == this) {
    logLine(LogLevel::Error, "engine",
            "addChild: " + child->getClassName() + " already has a parent; ignored");
    return;
  }
  child->retain();
  child->parent_ = this;
  child->markWorldDirty();
  child->localZ_ = z;
  child->orderOfArrival_ = ++g_orderOfArrival;
  // The ends are never blanks, so they are read without closing up.
  const NodeList& l = children_;
  if (childrenDirty_ || l.live_ == 0 || l.slots_[l.first_ + l.span() - 1]->localZ_ <= z) {
    placeChild(child, l.size());
  } else if (z < l.slots_[l.first_]->localZ_) {
    placeChild(child, 0);
  } else {
    // In order already: the newcomer goes last among its equals, found by a
    // binary search instead of a sort on the next read.
    auto at = std::upper_bound(l.begin(), l.end(), z,
                               [](int key, const Node* c) { return key < c->localZ_; });
    placeChild(child, size_t(at - l.begin()));
  }
  ++g_treeGeneration;
  ++g_lookupGeneration;
  onChildrenChanged();
  if (running_) {
    child->onEnter();
    child->onEnterTransitionDidFinish();
  }
}

void Node::sortChildren() const {
  if (!childrenDirty_) return;
  // Keys are unique (order of arrival), so an unstable, non-allocating sort is
  // enough.
  NodeList& list = children_;
  list.closeUp();
  Node** first = list.data_;
  std::sort(first, first + list.live_, [](const Node* l, const Node* r) {
    if (l->localZ_ != r->localZ_) return l->localZ_ < r->localZ_;
    return l->orderOfArrival_ < r->orderOfArrival_;
  });
  for (uint32_t k = 0; k < list.live_; ++k) first[k]->indexInParent_ = list.first_ + k;
  childrenDirty_ = false;
}

void Node::removeChild(Node* child, bool cleanup) {
  if (!child || !holdsChild(child)) return;
  if (child->running_) child->onExit();
  if (cleanup) cleanupTree(child);
  // onExit may have changed the list.
  if (holdsChild(child)) unplaceChild(child);
  child->parent_ = nullptr;
  child->markWorldDirty();
  ++g_treeGeneration;
  ++g_lookupGeneration;
  onChildrenChanged();
  child->release();
}

void Node::removeFromParentAndCleanup(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeAllChildren() {
  if (children_.empty()) return;
  children_.closeUp();
  std::unique_ptr<Node*[]> kids(children_.slots_);
  children_.slots_ = nullptr;
  const uint32_t first = children_.first_, count = children_.live_;
  children_.first_ = children_.live_ = children_.capacity_ = 0;
  children_.reseat();
  childrenDirty_ = false;
  // Until each has been told, the children still name this node as their
  // parent; a removal meanwhile (from an onExit) must look at the list.
  const bool detaching = detachingChildren_;
  detachingChildren_ = true;
  for (uint32_t k = first; k < first + count; ++k) {
    Node* child = kids[k];
    if (child->running_) child->onExit();
    cleanupTree(child);
    child->parent_ = nullptr;
    child->markWorldDirty();
  }
  detachingChildren_ = detaching;
  ++g_treeGeneration;
  ++g_lookupGeneration;
  onChildrenChanged();
  for (uint32_t k = first; k < first + count; ++k) kids[k]->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

Node* Node::getChildByTag(int tag) const {
  for (Node* c : children_)
    if (c->tag_ == tag) return c;
  return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
  for (Node* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

void Node::setLocalZOrder(int z) {
  if (!parent_) {
    localZ_ = z;
    return;
  }
  if (localZ_ == z) return;
  // A reordered child goes last among its new equals, as if added now.
  localZ_ = z;
  orderOfArrival_ = ++g_orderOfArrival;
  parent_->childrenDirty_ = true;
  ++g_treeGeneration;
  ++g_lookupGeneration;
}

Scene* Node::getScene() const {
  const Node* n = this;
  while (n->parent_) n = n->parent_;
  return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

void Node::visitInDrawOrder(const std::function<void(Node*)>& fn) {
  const auto& kids = getChildren();
  size_t i = 0;
  for (; i < kids.size() && kids[i]->localZ_ < 0; ++i) kids[i]->visitInDrawOrder(fn);
  fn(this);
  for (; i < kids.size(); ++i) kids[i]->visitInDrawOrder(fn);
}

// ---------------------------------------------------------------- lifecycle

void Node::onEnter() {
  running_ = true;
  // Held actions and schedules start counting now.
  if (actionCount_) detail::actionManager().rearmTarget(this);
  if (scheduleCount_) detail::scheduler().rearmTarget(this);
  const auto& kids = getChildren();
  for (size_t i = 0; i < kids.size(); ++i) {
    Node* child = kids[i];
    if (!child->running_) {
      child->onEnter();
      child->onEnterTransitionDidFinish();
    }
  }
}

void Node::onExit() {
  running_ = false;
  if (children_.empty()) return;
  const auto& kids = getChildren();
  for (size_t i = 0; i < kids.size(); ++i)
    if (kids[i]->running_) kids[i]->onExit();
}

void Node::setRunningRecursive(bool entering) {
  if (entering)
    onEnter();
  else
    onExit();
}

void Node::cleanup() {
  if (registered()) dropRegistrations();
}

// ---------------------------------------------------------------- actions

Action* Node::runAction(Action* action) {
  if (!action) return nullptr;
  detail::actionManager().add(action, this);
  return action;
}

void Node::stopAllActions() { detail::actionManager().removeAllFromTarget(this); }

void Node::stopAction(Action* action) {
  if (action && actionCount_) detail::actionManager().remove(action);
}

void Node::stopActionByTag(int tag) { detail::actionManager().removeByTag(tag, this); }

Action* Node::getActionByTag(int tag) const { return detail::actionManager().getByTag(tag, this); }

size_t Node::getNumberOfRunningActions() const { return actionCount_; }

// ---------------------------------------------------------------- schedules

void Node::schedule(std::function<void(float)> fn, const ScheduleKey& key, float interval,
                    unsigned repeat, float delay) {
  detail::scheduler().schedule(this, key, std::move(fn), interval, repeat, delay);
}

void Node::scheduleOnce(std::function<void(float)> fn, float delay, const ScheduleKey& key) {
  detail::scheduler().schedule(this, key, std::move(fn), 0.f, 0, delay);
}

void Node::unschedule(const ScheduleKey& key) { detail::scheduler().unschedule(this, key); }

bool Node::isScheduled(const ScheduleKey& key) const {
  return detail::scheduler().isScheduled(this, key);
}

void Node::unscheduleAllCallbacks() { detail::scheduler().unscheduleAll(this); }

void Node::scheduleUpdate() { detail::scheduler().scheduleUpdate(this); }

void Node::unscheduleUpdate() { detail::scheduler().unschedule(this, "#update"); }

void Node::pause() {
  paused_ = true;
  if (listenerCount_) detail::eventDispatcher().pauseEventListenersForTarget(this);
}

void Node::resume() {
  if (!paused_) return;
  paused_ = false;
  if (actionCount_) detail::actionManager().rearmTarget(this);
  if (scheduleCount_) detail::scheduler().rearmTarget(this);
  if (listenerCount_) detail::eventDispatcher().resumeEventListenersForTarget(this);
}

}  // namespace eng
