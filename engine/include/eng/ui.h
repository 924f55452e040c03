// Widgets: buttons, scroll views and progress timers.
#pragma once

#include <functional>
#include <string>

#include "eng/event.h"
#include "eng/node.h"
#include "eng/sprite.h"

namespace eng {

class Label;

namespace ui {

enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };

// Base of the touchable widgets: claims a touch that starts inside its box
// (while enabled, touch-enabled and visible with visible ancestors), reports
// began, moved, ended (released inside) or cancelled (released outside, or taken
// away by a scrolling parent).
class Widget : public Node {
 public:
  using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
  void addTouchEventListener(TouchCallback cb) { touchCallback_ = std::move(cb); }
  void setEnabled(bool e) { enabled_ = e; }
  bool isEnabled() const { return enabled_; }
  void setTouchEnabled(bool e) { touchEnabled_ = e; }
  bool isTouchEnabled() const { return touchEnabled_; }
  void setSwallowTouches(bool s);
  bool isHighlighted() const { return highlighted_; }
  void onEnter() override;
  void onExit() override;
  // Engine use: a scrolling ancestor took the touch.
  void cancelTouch();

 protected:
  Widget() = default;
  ~Widget() override;
  bool init() override;
  virtual void onPressStateChanged(bool pressed) { (void)pressed; }
  virtual bool hitTest(Vec2 worldPoint) const;
  // Changes the pressed look, telling onPressStateChanged only of a change.
  void setHighlighted(bool on);
  // Hands one touch event to the callback; a copy runs, so the callback may
  // replace itself.
  void report(TouchEventType type);
  TouchCallback touchCallback_;
  EventListenerTouchOneByOne* listener_ = nullptr;
  Touch* activeTouch_ = nullptr;
  bool enabled_ = true, touchEnabled_ = true, highlighted_ = false, swallow_ = true;
};

class Button : public Widget {
 public:
  static Button* create();
  static Button* create(const std::string& normal, const std::string& pressed = "",
                        const std::string& disabled = "");
  bool init() override;
  bool init(const std::string& normal, const std::string& pressed, const std::string& disabled);
  const std::string& getDescription() const override { return normal_; }

  void loadTextureNormal(const std::string& f);
  void loadTexturePressed(const std::string& f);
  void loadTextureDisabled(const std::string& f);
  // The image currently shown: pressed while held, disabled while disabled.
  const std::string& getCurrentImage() const;
  // Scale added on press (default 0.1: 1.1 while held) when zoom is enabled.
  void setZoomScale(float z) { zoomScale_ = z; }
  float getZoomScale() const { return zoomScale_; }
  void setPressedActionEnabled(bool e) { zoomOnPress_ = e; }
  void setTitleText(const std::string& text);
  std::string getTitleText() const;

 protected:
  Button() = default;
  ~Button() override;
  void onPressStateChanged(bool pressed) override;
 private:
  std::string normal_, pressed_, disabled_;
  float zoomScale_ = 0.1f;
  bool zoomOnPress_ = false;
  float baseScaleX_ = 1, baseScaleY_ = 1;
  Label* title_ = nullptr;
};

enum class ScrollDirection { NONE, VERTICAL, HORIZONTAL, BOTH };
enum class ScrollEventType {
  SCROLL_TO_TOP, SCROLL_TO_BOTTOM, SCROLL_TO_LEFT, SCROLL_TO_RIGHT, SCROLLING,
  BOUNCE_TOP, BOUNCE_BOTTOM, BOUNCE_LEFT, BOUNCE_RIGHT, CONTAINER_MOVED, SCROLLING_BEGAN,
  SCROLLING_ENDED, AUTOSCROLL_ENDED
};

// A clipped view onto an inner container that a drag moves. Children added to the
// scroll view go into the inner container. A drag beyond a few units cancels the
// touch of the button it started on.
class ScrollView : public Widget {
 public:
  using EventCallback = std::function<void(Ref* sender, ScrollEventType type)>;
  static ScrollView* create();
  bool init() override;
  void onEnter() override;

  void setDirection(ScrollDirection d) { direction_ = d; }
  ScrollDirection getDirection() const { return direction_; }
  // The view size.
  void setContentSize(const Size& s) override;
  // Never smaller than the view.
  void setInnerContainerSize(const Size& s);
  Size getInnerContainerSize() const;
  Node* getInnerContainer() const { return inner_; }
  void setInnerContainerPosition(const Vec2& p);
  Vec2 getInnerContainerPosition() const;
  void setBounceEnabled(bool b) { bounce_ = b; }
  bool isBounceEnabled() const { return bounce_; }
  void setScrollBarEnabled(bool b) { scrollBar_ = b; }
  bool isScrollBarEnabled() const { return scrollBar_; }
  void setClippingEnabled(bool c) { clipping_ = c; }
  bool isClippingEnabled() const { return clipping_; }
  void addEventListener(EventCallback cb) { eventCallback_ = std::move(cb); }
  // 0 at the top, 100 at the bottom.
  float getScrolledPercentVertical() const;
  float getScrolledPercentHorizontal() const;
  // Moves the inner container to the top over `seconds` of game time.
  void scrollToTop(float seconds, bool attenuated);
  void scrollToBottom(float seconds, bool attenuated);
  void scrollToPercentVertical(float percent, float seconds, bool attenuated);
  void jumpToTop();

  void addChild(Node* child) override;
  void addChild(Node* child, int localZOrder) override;
  void addChild(Node* child, int localZOrder, int tag) override;
  void addChild(Node* child, int localZOrder, const std::string& name) override;
  void removeAllChildren() override;
  void update(float dt) override;

 protected:
  ScrollView() = default;
 private:
  void moveInner(Vec2 delta);
  void clampInner();
  Node* inner_ = nullptr;
  ScrollDirection direction_ = ScrollDirection::VERTICAL;
  bool bounce_ = false, scrollBar_ = true, clipping_ = false;
  EventCallback eventCallback_;
  bool dragging_ = false;
  Vec2 dragStart_;
  // Automatic scroll in progress.
  bool autoScrolling_ = false;
  Vec2 autoFrom_, autoTo_;
  float autoTime_ = 0, autoElapsed_ = 0;
  bool autoAttenuated_ = false;
  // Frame in which the automatic scroll was started; that frame's update does not
  // count, as an action started in a frame counts from the next one.
  uint64_t autoStartFrame_ = 0;
  friend struct ScrollViewAccess;
};

}  // namespace ui

// Shows a sprite partly: as a bar filling along barChangeRate from midpoint, or
// radially about midpoint. Its box is the whole sprite at any percentage.
class ProgressTimer : public Node {
 public:
  enum class Type { RADIAL, BAR };
  static ProgressTimer* create(Sprite* sprite);
  bool init(Sprite* sprite);
  ~ProgressTimer() override;
  const std::string& getDescription() const override;

  void setType(Type t) { type_ = t; }
  Type getType() const { return type_; }
  // 0..100, clamped.
  void setPercentage(float p);
  float getPercentage() const { return percentage_; }
  void setMidpoint(const Vec2& m) { midpoint_ = m; }
  const Vec2& getMidpoint() const { return midpoint_; }
  void setBarChangeRate(const Vec2& r) { barChangeRate_ = r; }
  const Vec2& getBarChangeRate() const { return barChangeRate_; }
  void setReverseDirection(bool r) { reverse_ = r; }
  bool isReverseDirection() const { return reverse_; }
  Sprite* getSprite() const { return sprite_; }

 protected:
  ProgressTimer() = default;
 private:
  Sprite* sprite_ = nullptr;
  Type type_ = Type::RADIAL;
  float percentage_ = 0;
  Vec2 midpoint_{0.5f, 0.5f};
  Vec2 barChangeRate_{1, 1};
  bool reverse_ = false;
};

}  // namespace eng
