// The scene-graph node: transform, tree, lifecycle, actions and schedules.
// A node's transform to its parent is cached and recomputed only when one of its
// own transform properties changed (the cos and sin of its rotation only when
// the rotation did); its world transform is cached too and kept while neither
// it nor any node above it changed.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "eng/base.h"
#include "eng/ref.h"

namespace eng {

class Action;
class EventListener;
class Node;
class Scene;
struct ScheduledTimer;

// Identifies a scheduled callback on one node. Scheduling the same key again
// replaces the pending one.
using ScheduleKey = std::string;

// Makes a key from a member-function pointer, so that schedule(&T::fn, ...) and
// unschedule(&T::fn) name the same callback.
template <class T>
ScheduleKey scheduleKeyOf(void (T::*fn)(float)) {
  ScheduleKey key(sizeof(fn), '\0');
  const char* bytes = reinterpret_cast<const char*>(&fn);
  for (size_t i = 0; i < sizeof(fn); ++i) key[i] = bytes[i];
  return "@" + key;
}

// Repeat count that means "until unscheduled".
inline constexpr unsigned kRepeatForever = 0xFFFFFFFEu;

// A node's children in draw order, read like a const std::vector<Node*>: a
// reference to a node's list sees later changes to it; a copy is a snapshot.
// Held with room at both ends and blanks where children left from the middle
// (closed up on the next read), so that adding at either end and removing any
// child cost no more than the child itself.
class NodeList {
 public:
  using value_type = Node*;
  using size_type = size_t;
  using const_iterator = Node* const*;
  using iterator = const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using reverse_iterator = const_reverse_iterator;

  NodeList() = default;
  NodeList(const NodeList& other) { copyFrom(other); }
  NodeList& operator=(const NodeList& other) {
    if (this != &other) {
      Node** old = slots_;
      copyFrom(other);
      delete[] old;
    }
    return *this;
  }
  ~NodeList() { delete[] slots_; }
  operator std::vector<Node*>() const { return {begin(), end()}; }  // NOLINT

  size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size(); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  Node* operator[](size_t i) const { return data()[i]; }
  Node* at(size_t i) const {
    if (i >= size()) throw std::out_of_range("NodeList::at");
    return data()[i];
  }
  Node* front() const { return data()[0]; }
  Node* back() const { return data()[size() - 1]; }

 private:
  friend class Node;
  Node* const* data() const {
    if (holes_) closeUp();
    return data_;
  }
  // Removes the blanks, keeping the order.
  void closeUp() const;
  // Slots from the first child to the last, blanks included.
  uint32_t span() const { return live_ + holes_; }
  void reseat() const { data_ = slots_ + first_; }
  // Takes a snapshot of other's children into storage of its own.
  void copyFrom(const NodeList& other) {
    const size_t n = other.size();
    Node* const* from = other.data();
    slots_ = n ? new Node*[n] : nullptr;
    for (size_t k = 0; k < n; ++k) slots_[k] = from[k];
    capacity_ = uint32_t(n);
    first_ = 0;
    live_ = uint32_t(n);
    holes_ = 0;
    reseat();
  }

  // What a pass over the tree reads comes first, so that a node can keep it on
  // the line it reads anyway: where the children start, how many there are and
  // how many blanks lie between them.
  mutable Node** data_ = nullptr;
  mutable uint32_t live_ = 0;
  mutable uint32_t holes_ = 0;
  // [first_, first_ + span()) of the capacity_ slots_ (owned) holds the
  // children and holes_ blanks (nullptr), never at either end; data_ is
  // slots_ + first_.
  mutable Node** slots_ = nullptr;
  mutable uint32_t capacity_ = 0;
  mutable uint32_t first_ = 0;
};

class alignas(64) Node : public Ref {
 public:
  static Node* create();
  virtual bool init();
  ~Node() override;

  // The game's own class name (demangled dynamic type without namespaces), for
  // traces and dumps: "Brain_Surgery", "coin_panal", "Sprite". Worked out once
  // per type; the reference lives as long as the program.
  const std::string& getClassName() const {
    return className_ ? *className_ : lookUpClassName();
  }
  // The resource a node shows: image file for sprites, text for labels, else "".
  // The reference lasts until the node changes what it shows.
  virtual const std::string& getDescription() const;

  // ---- transform (all in the parent's space, design units) ----
  virtual void setPosition(const Vec2& p);
  void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
  const Vec2& getPosition() const { return position_; }
  void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
  void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
  float getPositionX() const { return position_.x; }
  float getPositionY() const { return position_.y; }
  // Normalised (0..1) point of the content that the position refers to.
  virtual void setAnchorPoint(const Vec2& a);
  const Vec2& getAnchorPoint() const { return anchor_; }
  virtual void setContentSize(const Size& s);
  const Size& getContentSize() const { return contentSize_; }
  void setScale(float s) { setScale(s, s); }
  void setScale(float sx, float sy);
  void setScaleX(float sx) { setScale(sx, scaleY_); }
  void setScaleY(float sy) { setScale(scaleX_, sy); }
  // Uniform scale; meaningful when x and y agree (returns x).
  float getScale() const { return scaleX_; }
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  // Degrees, clockwise.
  void setRotation(float degrees);
  float getRotation() const { return rotation_; }
  // When set, the position places the bottom-left corner, while scale and
  // rotation still pivot about the anchor point (layers and scenes).
  void setIgnoreAnchorPointForPosition(bool ignore);
  bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

  // ---- appearance ----
  // Clamped to 0..255 and read back exactly as stored.
  virtual void setOpacity(int opacity);
  int getOpacity() const { return opacity_; }
  virtual void setColor(const Color3B& c) { color_ = c; }
  const Color3B& getColor() const { return color_; }
  virtual void setVisible(bool v) { visible_ = v; }
  bool isVisible() const { return visible_; }
  void setGlobalZOrder(float z) { globalZ_ = z; }
  float getGlobalZOrder() const { return globalZ_; }

  // ---- identity ----
  void setTag(int tag) {
    if (tag == tag_) return;
    tag_ = tag;
    noteLookupChange();
  }
  int getTag() const { return tag_; }
  void setName(const std::string& n) {
    if (n == name_) return;
    name_ = n;
    noteLookupChange();
  }
  const std::string& getName() const { return name_; }

  // ---- tree ----
  virtual void addChild(Node* child);
  virtual void addChild(Node* child, int localZOrder);
  virtual void addChild(Node* child, int localZOrder, int tag);
  virtual void addChild(Node* child, int localZOrder, const std::string& name);
  // cleanup stops the child's actions, schedules and listeners.
  virtual void removeChild(Node* child, bool cleanup = true);
  void removeFromParent() { removeFromParentAndCleanup(true); }
  void removeFromParentAndCleanup(bool cleanup);
  virtual void removeAllChildren();
  void removeChildByTag(int tag, bool cleanup = true);
  Node* getChildByTag(int tag) const;
  Node* getChildByName(const std::string& name) const;
  // Children in draw order: by local z-order, then in the order added.
  const NodeList& getChildren() const {
    if (childrenDirty_) sortChildren();
    return children_;
  }
  size_t getChildrenCount() const { return children_.size(); }
  Node* getParent() const { return parent_; }
  void setLocalZOrder(int z);
  int getLocalZOrder() const { return localZ_; }
  // The scene this node is in, or nullptr.
  Scene* getScene() const;

  // ---- lifecycle ----
  // Called when the node joins a running scene (and its children after it).
  virtual void onEnter();
  virtual void onEnterTransitionDidFinish() {}
  // Called when it leaves one.
  virtual void onExit();
  bool isRunning() const { return running_; }
  // Stops actions, schedules and listeners of this node (not of its children).
  virtual void cleanup();

  // ---- actions ----
  // Runs an action on this node; it starts counting on the next frame. Returns it.
  Action* runAction(Action* action);
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  Action* getActionByTag(int tag) const;
  size_t getNumberOfRunningActions() const;

  // ---- schedules ----
  // Runs fn every interval seconds (0 = every frame), repeat + 1 times in all, the
  // first after delay seconds. Replaces a pending callback with the same key.
  void schedule(std::function<void(float)> fn, const ScheduleKey& key, float interval = 0.f,
                unsigned repeat = kRepeatForever, float delay = 0.f);
  void scheduleOnce(std::function<void(float)> fn, float delay, const ScheduleKey& key);
  template <class T>
  void schedule(void (T::*fn)(float), float interval = 0.f, unsigned repeat = kRepeatForever,
                float delay = 0.f) {
    T* self = static_cast<T*>(this);
    schedule([self, fn](float dt) { (self->*fn)(dt); }, scheduleKeyOf(fn), interval, repeat,
             delay);
  }
  template <class T>
  void scheduleOnce(void (T::*fn)(float), float delay) {
    T* self = static_cast<T*>(this);
    scheduleOnce([self, fn](float dt) { (self->*fn)(dt); }, delay, scheduleKeyOf(fn));
  }
  void unschedule(const ScheduleKey& key);
  template <class T>
  void unschedule(void (T::*fn)(float)) { unschedule(scheduleKeyOf(fn)); }
  bool isScheduled(const ScheduleKey& key) const;
  template <class T>
  bool isScheduled(void (T::*fn)(float)) const { return isScheduled(scheduleKeyOf(fn)); }
  void unscheduleAllCallbacks();
  // Calls update(dt) every frame, after the actions, in schedule order.
  void scheduleUpdate();
  void unscheduleUpdate();
  virtual void update(float dt) { (void)dt; }

  // Pauses / resumes this node's actions, schedules and listeners.
  virtual void pause();
  virtual void resume();
  bool isPaused() const { return paused_; }

  // ---- spaces ----
  // The content rectangle (0, 0, w, h) through this node's transform, axis-aligned,
  // in the parent's space. Children are not part of it.
  Rect getBoundingBox() const;
  const Affine& getNodeToParentTransform() const {
    if (transformDirty_) {
      if (movedOnly())
        applyMove();
      else
        rebuildTransform();
    }
    return transform_;
  }
  // The reference stays valid as long as the node; its value changes when a
  // transform on the way to the root does.
  const Affine& getNodeToWorldTransform() const {
    if (worldDirty_) {
      // The usual case in a pass down the tree, worked out here: the parent is
      // up to date and this node at most moved.
      const Node* p = parent_;
      if (p && !p->worldDirty_ && (!transformDirty_ || movedOnly())) {
        if (transformDirty_) applyMove();
        world_ = p->world_ * transform_;
        worldDirty_ = false;
      } else {
        refreshWorld();
      }
    }
    return world_;
  }
  Affine getWorldToNodeTransform() const;
  Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
  Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
  // Like the two above, relative to the anchor point.
  Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
  Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;

  // Front-to-back traversal helper for touch priority: calls fn for every node of
  // this subtree in draw order (back first).
  void visitInDrawOrder(const std::function<void(Node*)>& fn);
  // Increments whenever a child list anywhere changes order; used to cache the
  // scene-graph listener order.
  static uint64_t treeGeneration();
  // Increments whenever a change anywhere may change what a search of the tree by
  // class, image file or text, name or tag finds, or its order: a child list or
  // z-order, a tag, a name, an image file, a label's text, a node destroyed. While
  // it holds, such a search's answer can be kept (its nodes are still alive).
  static uint64_t lookupGeneration();

 protected:
  Node();
  // Called on a child list change so that subclasses (scroll views) can react.
  virtual void onChildrenChanged() {}
  // Subclasses call it when what getDescription returns changes.
  static void noteLookupChange();

 private:
  void insertChild(Node* child, int z);
  void sortChildren() const;
  // children_'s upkeep: the newcomer at position `at` of the live children.
  void placeChild(Node* child, size_t at);
  void unplaceChild(Node* child);
  // child is in children_ (it names this node as its parent and, while the list
  // is set aside, its slot holds it).
  bool holdsChild(const Node* child) const;
  const std::string& lookUpClassName() const;
  // A transform property other than the position changed.
  void markTransformDirty();
  // This node's world transform, and so those of all below it, must be worked
  // out again.
  void markWorldDirty() {
    if (!worldDirty_) markSubtreeWorldDirty();
  }
  void markSubtreeWorldDirty();
  // Since the last full recompute only the position changed, and it places the
  // anchor point: the new transform is the old one with a new translation (the
  // same sums as a full recompute on the same values, so the same floats).
  bool movedOnly() const { return transformDirty_ == kMoved && !ignoreAnchor_; }
  void applyMove() const {
    storeTranslation(float(double(position_.x) - anchorOffsetX_),
                     float(double(position_.y) - anchorOffsetY_));
    transformDirty_ = 0;
  }
  // One store for both halves of transform_'s translation, so that a caller
  // reading them at once gets them forwarded from it.
  void storeTranslation(float tx, float ty) const {
    const float t[2] = {tx, ty};
    std::memcpy(&transform_.tx, t, sizeof t);
  }
  // Everything from the inputs; kept out of line so that the move-only path
  // above it needs no stack frame.
  [[gnu::noinline]] const Affine& rebuildTransform() const;
  // The rest of the world getter: the parent first, then this node.
  [[gnu::noinline]] const Affine& refreshWorld() const;
  void setRunningRecursive(bool entering);
  // Something is held for this node by the action manager, the scheduler or
  // the event dispatcher.
  bool registered() const { return (actionCount_ | scheduleCount_ | listenerCount_) != 0; }
  // Stops this node's actions, schedules and listeners; kept out of line so that
  // a node with none (most removals) pays two loads and a test.
  [[gnu::noinline]] void dropRegistrations();

  // What transformDirty_ holds: bits of the reasons to work transform_ out again.
  static constexpr uint8_t kMoved = 1;    // the position changed
  static constexpr uint8_t kRebuild = 2;  // anything else did

  // Laid out by use, one cache line each. The first (with Ref's) holds what a
  // frame's step reads and writes of a moving node and what a pass over the tree
  // reads of every node: the flags, the position, the local transform and where
  // the children are. The second the rest of the child list, the world
  // transform, the parent and what a move alone needs besides the position; the
  // third what a removal reads besides those two; the fourth the other inputs of
  // the local transform; then the rest.
  mutable uint8_t transformDirty_ = kRebuild;
  // world_ needs recomputing. Whenever a node's is set, so are those of all its
  // descendants: marking stops at a node already marked.
  mutable bool worldDirty_ = true;
  mutable bool childrenDirty_ = false;
  bool running_ : 1 = false;
  bool paused_ : 1 = false;
  bool visible_ : 1 = true;
  bool ignoreAnchor_ : 1 = false;
  Vec2 position_;
  mutable Affine transform_;
  // Its first 16 bytes (where the children start and how many) end the first
  // line.
  mutable NodeList children_;

  mutable Affine world_;
  Node* parent_ = nullptr;
  // The anchor point through the linear part of transform_, as the last full
  // recompute worked it out: a move only subtracts it from the new position.
  mutable double anchorOffsetX_ = 0.0, anchorOffsetY_ = 0.0;

  // What a removal reads besides the first two lines, and a teardown's first
  // look at the managers, all on the third: the name (whose destructor reads
  // its pointer), the slot in the parent's list and the registration counts.
  std::string name_;
  // This node's slot in its parent's children_.
  uint32_t indexInParent_ = 0;
  // Registrations held for this node elsewhere, so that lookups and teardown can
  // skip the managers when there are none.
  uint32_t actionCount_ = 0;
  uint32_t scheduleCount_ = 0;
  uint32_t listenerCount_ = 0;
  // This node's running actions in the order they started (chained through the
  // actions; the action manager keeps the chain), and its timers.
  Action* firstAction_ = nullptr;
  ScheduledTimer* firstTimer_ = nullptr;

  // The other inputs of the local transform, read together by a full recompute:
  // the fourth line.
  Vec2 anchor_;
  Size contentSize_;
  float scaleX_ = 1.f, scaleY_ = 1.f;
  float rotation_ = 0.f;
  // The rotation, in degrees, that cos_ and sin_ below belong to.
  mutable float trigRotation_ = 0.f;
  // The cos and sin of trigRotation_ degrees, for the transform.
  mutable double cos_ = 1.0, sin_ = 0.0;
  // getClassName's answer, looked up on first use.
  mutable const std::string* className_ = nullptr;
  Action* lastAction_ = nullptr;

  // The rest, packed.
  // This node's scene-graph listeners, the latest first (the dispatcher's chain).
  EventListener* firstListener_ = nullptr;
  uint64_t orderOfArrival_ = 0;
  int localZ_ = 0;
  // Position in the running scene's draw order (touch priority cache).
  uint32_t eventOrder_ = 0;
  int opacity_ = 255;
  float globalZ_ = 0.f;
  int tag_ = -1;
  Color3B color_;
  // removeAllChildren has set children_ aside and is telling the children that
  // they left (they still name this node as their parent meanwhile).
  bool detachingChildren_ = false;

  friend class Director;
  friend class ActionManager;
  friend class Scheduler;
  friend class EventDispatcher;
  friend class NodeList;
};

}  // namespace eng
