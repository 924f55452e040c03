// Widgets: buttons, scroll views and progress timers.
// A widget claims a touch with its own one-by-one listener, registered at its
// scene-graph priority while it is on a running scene. A widget inside a scroll
// view keeps the scroll view informed of its touch; once the finger has travelled
// far enough along the scroll direction the scroll view takes the touch over:
// the widget reports it cancelled and forwards the rest of it to the scroll view,
// which moves its content. So a press that turns into a scroll never becomes a
// button's "ended".

#include "eng/ui.h"

#include <cmath>
#include <new>

#include "engine_internal.h"
#include "eng/action.h"
#include "eng/director.h"
#include "eng/label.h"
#include "autorelease.h"

namespace eng {

namespace ui {

namespace {

// Finger travel (design units, along the scroll direction) after which a scroll
// view takes a touch away from the button it started on.
constexpr float kDragThreshold = 5.f;
// Time a bounced container takes to spring back inside its limits.
constexpr float kBounceBackTime = 0.3f;
// Share of a drag that moves a container already past its limits.
constexpr float kOverscrollFactor = 0.5f;

ScrollView* nearestScrollView(const Node* n) {
  for (Node* p = n->getParent(); p; p = p->getParent())
    if (auto* sv = dynamic_cast<ScrollView*>(p)) return sv;
  return nullptr;
}

bool visibleWithAncestors(const Node* n) {
  for (; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return true;
}

Rect worldBox(const Node* n) {
  const Size& s = n->getContentSize();
  return n->getNodeToWorldTransform().applyRect(Rect(0, 0, s.width, s.height));
}

// A clipping scroll view hides, and so shields from touches, whatever of its
// content lies outside its own box.
bool insideClippingAncestors(const Node* n, Vec2 worldPoint) {
  for (Node* p = n->getParent(); p; p = p->getParent()) {
    auto* sv = dynamic_cast<ScrollView*>(p);
    if (sv && sv->isClippingEnabled() && !worldBox(sv).containsPoint(worldPoint)) return false;
  }
  return true;
}

// Past a limit the content follows the finger only partly, as if held back.
// lo .. 0: the container's range on one axis.
float overscroll(float v, float d, float lo) {
  float t = v + d;
  if (t > 0) {
    float edge = std::max(v, 0.f);
    return edge + (t - edge) * kOverscrollFactor;
  }
  if (t < lo) {
    float edge = std::min(v, lo);
    return edge + (t - edge) * kOverscrollFactor;
  }
  return t;
}

}  // namespace

// The scroll view's side of a touch, whether the scroll view claimed it itself
// or a widget inside it did.
struct ScrollViewAccess {
  static bool scrolls(const ScrollView& sv, bool vertical) {
    ScrollDirection d = sv.direction_;
    return d == ScrollDirection::BOTH ||
           d == (vertical ? ScrollDirection::VERTICAL : ScrollDirection::HORIZONTAL);
  }

  static void emit(ScrollView& sv, ScrollEventType type) {
    if (!sv.eventCallback_) return;
    RefPtr<ScrollView> keep(&sv);
    auto cb = sv.eventCallback_;  // the callback may replace itself
    cb(&sv, type);
  }

  // The container rests between this and (0, 0) on each axis; only a bounce
  // carries it past.
  static Vec2 minPosition(const ScrollView& sv) {
    const Size& view = sv.getContentSize();
    const Size& inner = sv.inner_->getContentSize();
    return Vec2(view.width - inner.width, view.height - inner.height);
  }

  static Vec2 clamped(const ScrollView& sv, Vec2 p) {
    Vec2 lo = minPosition(sv);
    return Vec2(std::clamp(p.x, lo.x, 0.f), std::clamp(p.y, lo.y, 0.f));
  }

  static void press(ScrollView& sv, Touch* t) {
    sv.activeTouch_ = t;
    sv.dragging_ = false;
    sv.dragStart_ = t->getLocation();
    sv.autoScrolling_ = false;  // a finger on the list stops a running scroll
  }

  // child: the widget whose touch it is, or nullptr for the scroll view's own.
  static void move(ScrollView& sv, Touch* t, Widget* child) {
    if (sv.activeTouch_ != t) return;
    Vec2 here = sv.convertToNodeSpace(t->getLocation());
    if (!sv.dragging_) {
      Vec2 travel = here - sv.convertToNodeSpace(sv.dragStart_);
      float along = 0;
      if (scrolls(sv, false)) along = std::max(along, std::fabs(travel.x));
      if (scrolls(sv, true)) along = std::max(along, std::fabs(travel.y));
      if (along <= kDragThreshold) return;
      sv.dragging_ = true;
      RefPtr<ScrollView> keep(&sv);
      if (child) child->cancelTouch();
      emit(sv, ScrollEventType::SCROLLING_BEGAN);
      // The content catches up with the finger from where it went down.
      sv.moveInner(travel);
      return;
    }
    sv.moveInner(here - sv.convertToNodeSpace(t->getPreviousLocation()));
  }

  static void release(ScrollView& sv, Touch* t) {
    if (sv.activeTouch_ != t) return;
    sv.activeTouch_ = nullptr;
    if (!sv.dragging_) return;
    sv.dragging_ = false;
    RefPtr<ScrollView> keep(&sv);
    emit(sv, ScrollEventType::SCROLLING_ENDED);
    Vec2 pos = sv.inner_->getPosition();
    Vec2 inside = clamped(sv, pos);
    if (inside == pos) return;
    Vec2 lo = minPosition(sv);
    if (pos.y < lo.y) emit(sv, ScrollEventType::BOUNCE_TOP);
    if (pos.y > 0) emit(sv, ScrollEventType::BOUNCE_BOTTOM);
    if (pos.x > 0) emit(sv, ScrollEventType::BOUNCE_LEFT);
    if (pos.x < lo.x) emit(sv, ScrollEventType::BOUNCE_RIGHT);
    startAutoScroll(sv, inside, kBounceBackTime, true);
  }

  static void startAutoScroll(ScrollView& sv, Vec2 target, float seconds, bool attenuated) {
    if (!scrolls(sv, true)) target.y = sv.inner_->getPositionY();
    if (!scrolls(sv, false)) target.x = sv.inner_->getPositionX();
    if (seconds <= 0.f) {
      sv.autoScrolling_ = false;
      sv.setInnerContainerPosition(target);
      emit(sv, ScrollEventType::SCROLLING);
      reportEdges(sv, Vec2());
      emit(sv, ScrollEventType::AUTOSCROLL_ENDED);
      return;
    }
    sv.autoScrolling_ = true;
    sv.autoFrom_ = sv.inner_->getPosition();
    sv.autoTo_ = target;
    sv.autoTime_ = seconds;
    sv.autoElapsed_ = 0;
    sv.autoAttenuated_ = attenuated;
    sv.autoStartFrame_ = detail::currentFrame();
  }

  // Reports the limits the container stands on. delta: the last move (zero: any).
  static void reportEdges(ScrollView& sv, Vec2 delta) {
    Vec2 pos = sv.inner_->getPosition();
    Vec2 lo = minPosition(sv);
    bool any = delta == Vec2();
    if (scrolls(sv, true)) {
      if (pos.y <= lo.y && (any || delta.y < 0)) emit(sv, ScrollEventType::SCROLL_TO_TOP);
      if (pos.y >= 0 && (any || delta.y > 0)) emit(sv, ScrollEventType::SCROLL_TO_BOTTOM);
    }
    if (scrolls(sv, false)) {
      if (pos.x >= 0 && (any || delta.x > 0)) emit(sv, ScrollEventType::SCROLL_TO_LEFT);
      if (pos.x <= lo.x && (any || delta.x < 0)) emit(sv, ScrollEventType::SCROLL_TO_RIGHT);
    }
  }
};

// ---------------------------------------------------------------- Widget

bool Widget::init() {
  if (!Node::init()) return false;
  setAnchorPoint(Vec2(0.5f, 0.5f));
  listener_ = EventListenerTouchOneByOne::create();
  if (!listener_) return false;
  listener_->retain();
  listener_->setSwallowTouches(swallow_);

  listener_->onTouchBegan = [this](Touch* t, Event*) -> bool {
    auto* self = dynamic_cast<ScrollView*>(this);
    // A scroll view follows the latest finger; a button holds one at a time.
    if (!enabled_ || !touchEnabled_ || (activeTouch_ && !self) || !visibleWithAncestors(this))
      return false;
    Vec2 p = t->getLocation();
    if (!hitTest(p) || !insideClippingAncestors(this, p)) return false;
    RefPtr<Widget> keep(this);
    activeTouch_ = t;
    if (self) {
      ScrollViewAccess::press(*self, t);
    } else {
      if (ScrollView* sv = nearestScrollView(this)) ScrollViewAccess::press(*sv, t);
      highlighted_ = true;
      onPressStateChanged(true);
    }
    report(TouchEventType::BEGAN);
    return true;
  };

  listener_->onTouchMoved = [this](Touch* t, Event*) {
    RefPtr<Widget> keep(this);
    auto* self = dynamic_cast<ScrollView*>(this);
    ScrollView* sv = self ? self : nearestScrollView(this);
    if (t != activeTouch_) {
      // Taken over by the scroll view: the rest of the touch is its own.
      if (sv) ScrollViewAccess::move(*sv, t, nullptr);
      return;
    }
    if (!self) {
      Vec2 p = t->getLocation();
      bool inside = hitTest(p) && insideClippingAncestors(this, p);
      setHighlighted(inside);
    }
    report(TouchEventType::MOVED);
    if (sv && activeTouch_ == t) ScrollViewAccess::move(*sv, t, self ? nullptr : this);
  };

  auto finish = [this](Touch* t, bool cancelled) {
    RefPtr<Widget> keep(this);
    auto* self = dynamic_cast<ScrollView*>(this);
    ScrollView* sv = self ? self : nearestScrollView(this);
    if (t != activeTouch_) {
      if (sv) ScrollViewAccess::release(*sv, t);
      return;
    }
    Vec2 p = t->getLocation();
    bool inside = !cancelled && (self || (hitTest(p) && insideClippingAncestors(this, p)));
    if (sv) ScrollViewAccess::release(*sv, t);
    activeTouch_ = nullptr;
    setHighlighted(false);
    report(inside ? TouchEventType::ENDED : TouchEventType::CANCELED);
  };
  listener_->onTouchEnded = [finish](Touch* t, Event*) { finish(t, false); };
  listener_->onTouchCancelled = [finish](Touch* t, Event*) { finish(t, true); };
  return true;
}

Widget::~Widget() {
  // Registered only while on a running scene, so no longer reachable here.
  if (listener_) listener_->release();
}

void Widget::setSwallowTouches(bool s) {
  swallow_ = s;
  if (listener_) listener_->setSwallowTouches(s);
}

void Widget::onEnter() {
  Node::onEnter();
  if (listener_)
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_,
                                                                                          this);
}

void Widget::onExit() {
  if (listener_) Director::getInstance()->getEventDispatcher()->removeEventListener(listener_);
  // A touch in progress ends silently: nobody will deliver the rest of it.
  activeTouch_ = nullptr;
  setHighlighted(false);
  Node::onExit();
}

void Widget::cancelTouch() {
  if (!activeTouch_) return;
  RefPtr<Widget> keep(this);
  activeTouch_ = nullptr;
  setHighlighted(false);
  report(TouchEventType::CANCELED);
}

void Widget::setHighlighted(bool on) {
  if (on == highlighted_) return;
  highlighted_ = on;
  onPressStateChanged(on);
}

void Widget::report(TouchEventType type) {
  if (!touchCallback_) return;
  auto cb = touchCallback_;
  cb(this, type);
}

bool Widget::hitTest(Vec2 worldPoint) const { return worldBox(this).containsPoint(worldPoint); }

// ---------------------------------------------------------------- Button

Button* Button::create() {
  return detail::initOrRelease(new (std::nothrow) Button());
}

Button* Button::create(const std::string& normal, const std::string& pressed,
                       const std::string& disabled) {
  return detail::initOrRelease(new (std::nothrow) Button(), normal, pressed, disabled);
}

bool Button::init() { return Widget::init(); }

bool Button::init(const std::string& normal, const std::string& pressed,
                  const std::string& disabled) {
  if (!init()) return false;
  loadTextureNormal(normal);
  loadTexturePressed(pressed);
  loadTextureDisabled(disabled);
  return true;
}

Button::~Button() {
  if (title_) title_->release();
}

// The button is the size of its normal image; the others are shown in its place.
void Button::loadTextureNormal(const std::string& f) {
  if (f != normal_) noteLookupChange();
  normal_ = f;
  setContentSize(f.empty() ? Size() : TextureCache::getInstance()->imageSize(f));
  if (title_) title_->setPosition(getContentSize().width * 0.5f, getContentSize().height * 0.5f);
}

void Button::loadTexturePressed(const std::string& f) { pressed_ = f; }

void Button::loadTextureDisabled(const std::string& f) { disabled_ = f; }

const std::string& Button::getCurrentImage() const {
  if (!enabled_ && !disabled_.empty()) return disabled_;
  if (highlighted_ && !pressed_.empty()) return pressed_;
  return normal_;
}

void Button::onPressStateChanged(bool pressed) {
  if (!zoomOnPress_) return;
  if (pressed) {
    baseScaleX_ = getScaleX();
    baseScaleY_ = getScaleY();
    setScale(baseScaleX_ * (1.f + zoomScale_), baseScaleY_ * (1.f + zoomScale_));
  } else {
    setScale(baseScaleX_, baseScaleY_);
  }
}

void Button::setTitleText(const std::string& text) {
  if (!title_) {
    title_ = Label::createWithSystemFont(text, "", 14);
    if (!title_) return;
    title_->retain();
    title_->setPosition(getContentSize().width * 0.5f, getContentSize().height * 0.5f);
    addChild(title_);
    return;
  }
  title_->setString(text);
}

std::string Button::getTitleText() const { return title_ ? title_->getString() : std::string(); }

// ---------------------------------------------------------------- ScrollView

ScrollView* ScrollView::create() {
  return detail::initOrRelease(new (std::nothrow) ScrollView());
}

bool ScrollView::init() {
  if (!Widget::init()) return false;
  setAnchorPoint(Vec2());
  clipping_ = true;
  inner_ = Node::create();
  if (!inner_) return false;
  Node::addChild(inner_);
  return true;
}

void ScrollView::onEnter() {
  Widget::onEnter();
  // Automatic scrolls advance on game time; the update is idle otherwise.
  scheduleUpdate();
}

void ScrollView::setContentSize(const Size& s) {
  Node::setContentSize(s);
  if (inner_) setInnerContainerSize(inner_->getContentSize());
}

// The content starts at its top-left corner, as a list is read.
void ScrollView::setInnerContainerSize(const Size& s) {
  const Size& view = getContentSize();
  Size inner(std::max(s.width, view.width), std::max(s.height, view.height));
  inner_->setContentSize(inner);
  setInnerContainerPosition(Vec2(0, view.height - inner.height));
}

Size ScrollView::getInnerContainerSize() const { return inner_->getContentSize(); }

void ScrollView::setInnerContainerPosition(const Vec2& p) {
  if (inner_->getPosition() == p) return;
  inner_->setPosition(p);
  ScrollViewAccess::emit(*this, ScrollEventType::CONTAINER_MOVED);
}

Vec2 ScrollView::getInnerContainerPosition() const { return inner_->getPosition(); }

float ScrollView::getScrolledPercentVertical() const {
  float minY = getContentSize().height - inner_->getContentSize().height;
  if (minY >= 0) return 0;
  return (1.f - inner_->getPositionY() / minY) * 100.f;
}

float ScrollView::getScrolledPercentHorizontal() const {
  float minX = getContentSize().width - inner_->getContentSize().width;
  if (minX >= 0) return 0;
  return inner_->getPositionX() / minX * 100.f;
}

void ScrollView::scrollToTop(float seconds, bool attenuated) {
  ScrollViewAccess::startAutoScroll(
      *this, Vec2(inner_->getPositionX(), ScrollViewAccess::minPosition(*this).y), seconds,
      attenuated);
}

void ScrollView::scrollToBottom(float seconds, bool attenuated) {
  ScrollViewAccess::startAutoScroll(*this, Vec2(inner_->getPositionX(), 0), seconds, attenuated);
}

void ScrollView::scrollToPercentVertical(float percent, float seconds, bool attenuated) {
  float minY = ScrollViewAccess::minPosition(*this).y;
  float y = minY * (1.f - std::clamp(percent, 0.f, 100.f) / 100.f);
  ScrollViewAccess::startAutoScroll(*this, Vec2(inner_->getPositionX(), y), seconds, attenuated);
}

void ScrollView::jumpToTop() { scrollToTop(0, false); }

void ScrollView::addChild(Node* child) {
  if (!inner_ || child == inner_) return Node::addChild(child);
  inner_->addChild(child);
}

void ScrollView::addChild(Node* child, int localZOrder) {
  if (!inner_ || child == inner_) return Node::addChild(child, localZOrder);
  inner_->addChild(child, localZOrder);
}

void ScrollView::addChild(Node* child, int localZOrder, int tag) {
  if (!inner_ || child == inner_) return Node::addChild(child, localZOrder, tag);
  inner_->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
  if (!inner_ || child == inner_) return Node::addChild(child, localZOrder, name);
  inner_->addChild(child, localZOrder, name);
}

void ScrollView::removeAllChildren() {
  if (inner_) inner_->removeAllChildren();
}

void ScrollView::update(float dt) {
  if (!autoScrolling_ || detail::currentFrame() == autoStartFrame_) return;
  autoElapsed_ += dt;
  bool done = autoElapsed_ + kTimeEpsilon >= autoTime_;
  float t = done ? 1.f : autoElapsed_ / autoTime_;
  // Attenuated: starts fast and slows into the target.
  float f = autoAttenuated_ ? 1.f - (1.f - t) * (1.f - t) * (1.f - t) : t;
  Vec2 prev = inner_->getPosition();
  Vec2 pos = done ? autoTo_ : autoFrom_ + (autoTo_ - autoFrom_) * f;
  RefPtr<ScrollView> keep(this);
  if (done) autoScrolling_ = false;
  setInnerContainerPosition(pos);
  ScrollViewAccess::emit(*this, ScrollEventType::SCROLLING);
  if (done) {
    ScrollViewAccess::reportEdges(*this, pos - prev);
    ScrollViewAccess::emit(*this, ScrollEventType::AUTOSCROLL_ENDED);
  }
}

void ScrollView::moveInner(Vec2 delta) {
  if (!ScrollViewAccess::scrolls(*this, false)) delta.x = 0;
  if (!ScrollViewAccess::scrolls(*this, true)) delta.y = 0;
  if (delta == Vec2()) return;
  Vec2 pos = inner_->getPosition();
  Vec2 next = pos + delta;
  if (bounce_) {
    Vec2 lo = ScrollViewAccess::minPosition(*this);
    next = Vec2(overscroll(pos.x, delta.x, lo.x), overscroll(pos.y, delta.y, lo.y));
  }
  inner_->setPosition(next);
  clampInner();
  Vec2 moved = inner_->getPosition() - pos;
  if (moved == Vec2()) return;
  ScrollViewAccess::emit(*this, ScrollEventType::CONTAINER_MOVED);
  ScrollViewAccess::emit(*this, ScrollEventType::SCROLLING);
  ScrollViewAccess::reportEdges(*this, moved);
}

void ScrollView::clampInner() {
  if (bounce_) return;
  inner_->setPosition(ScrollViewAccess::clamped(*this, inner_->getPosition()));
}

}  // namespace ui

// ---------------------------------------------------------------- ProgressTimer

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
  return detail::initOrRelease(new (std::nothrow) ProgressTimer(), sprite);
}

// The timer shows its sprite without making it a child, and keeps it alive.
bool ProgressTimer::init(Sprite* sprite) {
  if (!Node::init()) return false;
  setAnchorPoint(Vec2(0.5f, 0.5f));
  sprite_ = sprite;
  if (sprite_) {
    sprite_->retain();
    setContentSize(sprite_->getContentSize());
  }
  return true;
}

ProgressTimer::~ProgressTimer() {
  if (sprite_) sprite_->release();
}

const std::string& ProgressTimer::getDescription() const {
  return sprite_ ? sprite_->getTextureFile() : Node::getDescription();
}

void ProgressTimer::setPercentage(float p) {
  if (std::isnan(p)) return;
  percentage_ = std::clamp(p, 0.f, 100.f);
}

}  // namespace eng
