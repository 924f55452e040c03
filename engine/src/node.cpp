// The scene-graph node. Its parent transform is cached behind a dirty flag; the
// tree keeps children in draw order (local z, then order of arrival) and sorts
// lazily. Actions, schedules and listeners live in the director's managers and
// are looked up by target; the node only keeps counts so that the common case of
// "none" costs nothing.
#include "eng/node.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>
#include <unordered_map>

#include "action_manager.h"
#include "engine_internal.h"
#include "eng/director.h"
#include "eng/event.h"
#include "eng/log.h"
#include "eng/scene.h"
#include "scheduler.h"
#include "autorelease.h"

namespace eng {

namespace {

uint64_t g_treeGeneration = 1;
uint64_t g_lookupGeneration = 1;
uint64_t g_orderOfArrival = 0;

// Exact values at the quarter turns keep boxes of rotated nodes exact.
void cosSinDegrees(float degrees, double& c, double& s) {
  double r = std::fmod(double(degrees), 360.0);
  if (r < 0) r += 360.0;
  if (r == 0.0) { c = 1; s = 0; return; }
  if (r == 90.0) { c = 0; s = 1; return; }
  if (r == 180.0) { c = -1; s = 0; return; }
  if (r == 270.0) { c = 0; s = -1; return; }
  double rad = r * 3.14159265358979323846 / 180.0;
  c = std::cos(rad);
  s = std::sin(rad);
}

void cleanupTree(Node* n) {
  n->cleanup();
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
    child->release();
  }
  children_.clear();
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

// ---------------------------------------------------------------- transform

void Node::setPosition(const Vec2& p) {
  if (position_ == p) return;
  position_ = p;
  markTransformDirty();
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

const Affine& Node::getNodeToParentTransform() const {
  if (transformDirty_) {
    double c, s;
    cosSinDegrees(rotation_, c, s);
    double ax = double(anchor_.x) * contentSize_.width;
    double ay = double(anchor_.y) * contentSize_.height;
    double x = position_.x, y = position_.y;
    if (ignoreAnchor_) {
      x += ax;
      y += ay;
    }
    // Clockwise rotation in a y-up space, scale about the anchor.
    double a = c * scaleX_, b = -s * scaleX_, cc = s * scaleY_, d = c * scaleY_;
    transform_.a = float(a);
    transform_.b = float(b);
    transform_.c = float(cc);
    transform_.d = float(d);
    transform_.tx = float(x - (a * ax + cc * ay));
    transform_.ty = float(y - (b * ax + d * ay));
    transformDirty_ = false;
  }
  return transform_;
}

Affine Node::getNodeToWorldTransform() const {
  Affine t = getNodeToParentTransform();
  for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
  return t;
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

void Node::insertChild(Node* child, int z) {
  if (!child) return;
  if (child->parent_ || child == this) {
    logLine(LogLevel::Error, "engine",
            "addChild: " + child->getClassName() + " already has a parent; ignored");
    return;
  }
  child->retain();
  child->parent_ = this;
  child->localZ_ = z;
  child->orderOfArrival_ = ++g_orderOfArrival;
  if (childrenDirty_ || children_.empty() || children_.back()->localZ_ <= z) {
    children_.push_back(child);
  } else {
    // In order already: the newcomer goes last among its equals, found by a
    // binary search instead of a sort on the next read.
    auto at = std::upper_bound(children_.begin(), children_.end(), z,
                               [](int key, const Node* c) { return key < c->localZ_; });
    children_.insert(at, child);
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
  std::sort(children_.begin(), children_.end(), [](const Node* l, const Node* r) {
    if (l->localZ_ != r->localZ_) return l->localZ_ < r->localZ_;
    return l->orderOfArrival_ < r->orderOfArrival_;
  });
  childrenDirty_ = false;
}

void Node::removeChild(Node* child, bool cleanup) {
  if (!child || child->parent_ != this) return;
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  if (child->running_) child->onExit();
  if (cleanup) cleanupTree(child);
  // onExit may have changed the list.
  it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end()) children_.erase(it);
  child->parent_ = nullptr;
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
  std::vector<Node*> kids;
  kids.swap(children_);
  childrenDirty_ = false;
  for (Node* child : kids) {
    if (child->running_) child->onExit();
    cleanupTree(child);
    child->parent_ = nullptr;
  }
  ++g_treeGeneration;
  ++g_lookupGeneration;
  onChildrenChanged();
  for (Node* child : kids) child->release();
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
  if (actionCount_) detail::actionManager().removeAllFromTarget(this);
  if (scheduleCount_) detail::scheduler().unscheduleAll(this);
  if (listenerCount_) detail::eventDispatcher().removeEventListenersForTarget(this);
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
