// Timed actions. Every action is a Ref with clone, reverse, start, stop and a
// per-frame step; intervals map elapsed time to a fraction t in 0..1 and call
// update(t). An action started during frame N is first stepped on frame N+1 and
// counts its time from frame N's game time; one that ends sets its final value
// exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "eng/base.h"
#include "eng/ref.h"

namespace eng {

class Node;
class ActionManager;
struct ActionPath;

// Completion tolerance: 60 steps of 1/60 s complete a 1 s interval.
inline constexpr double kTimeEpsilon = 1e-5;

// Actions start on a cache line of their own, and a plain motion (MoveBy,
// RotateBy) fits in one: the frame steps hundreds of them, each from a different
// place on the heap. The fields are ordered for that; the small flags of the
// derived classes sit here, in the space the base leaves.
class alignas(64) Action : public Ref {
 public:
  // Fresh copy, not started.
  virtual Action* clone() const = 0;
  // The opposite motion, not started; nullptr where none exists.
  virtual Action* reverse() const = 0;
  virtual void startWithTarget(Node* target);
  virtual void stop();
  // Advances by dt seconds.
  virtual void step(float dt) = 0;
  // Sets the state at fraction t (0 start, 1 end; easings may go past both).
  virtual void update(float t) { (void)t; }
  virtual bool isDone() const { return true; }
  // The node the action runs on; nullptr before its start and after its stop.
  Node* getTarget() const { return target_; }
  void setTag(int tag) { tag_ = tag; }
  int getTag() const { return tag_; }

 protected:
  Action() = default;
  // Never done (the manager need not ask).
  bool endless_ = false;
  // FiniteTimeAction's: an interval rather than an instant; runs game code.
  bool interval_ = false;
  bool callsOut_ = false;
  // ActionInterval's: not stepped since its start.
  bool firstTick_ = true;

 private:
  // The action manager's slot for the action while it runs on a node.
  static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
  uint32_t slot_ = kNoSlot;
  // Describes, for the manager, the way from this running action down to the
  // one leaf that moves until the next boundary; false where there is none.
  virtual bool chartTop(ActionPath& path) { (void)path; return false; }
  friend class ActionManager;

 protected:
  int tag_ = -1;
  Node* target_ = nullptr;
};

class FiniteTimeAction : public Action {
 public:
  float getDuration() const { return duration_; }
  void setDuration(float d) { duration_ = d; }
  FiniteTimeAction* clone() const override = 0;
  FiniteTimeAction* reverse() const override = 0;
  // An ActionInterval (takes exact time through updateAt) rather than an instant.
  bool isInterval() const { return interval_; }
  // The action or one inside it runs game code (a call-back, a removal) that may
  // stop it or free its node; composites guard only such children.
  bool callsOut() const { return callsOut_; }

 protected:
  float duration_ = 0.f;
};

// Happens at once: step() calls update(1) on its first step.
class ActionInstant : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return done_; }
  ActionInstant* clone() const override = 0;
  ActionInstant* reverse() const override = 0;

 protected:
  bool done_ = false;
};

class ActionInterval : public FiniteTimeAction {
 public:
  ActionInterval() { interval_ = true; }
  bool initWithDuration(float d);
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override;
  // Sets the state `seconds` after the start. Composites hand their children exact
  // time through it, so that long timelines (a repeat for the life of a node) keep
  // their boundaries; by default it maps to update(seconds / duration), with 1 once
  // the action is complete.
  virtual void updateAt(double seconds);
  // updateAt, without the virtual call for actions that keep its default.
  void advanceTo(double seconds) {
    if (ownTime_) {
      updateAt(seconds);
      return;
    }
    elapsed_ = seconds;
    firstTick_ = false;
    update(fractionAt(seconds));
  }
  // Seconds since the start (within the repetition, for a repeat-for-ever).
  double getElapsed() const;
  ActionInterval* clone() const override = 0;
  ActionInterval* reverse() const override = 0;

 protected:
  // The fraction for `seconds` after the start: 1 once complete, 0 before it.
  float fractionAt(double seconds) const {
    const double d = duration_;
    if (seconds >= d - kTimeEpsilon) return 1.f;
    if (seconds <= 0.0) return 0.f;
    return float(seconds / d);
  }
  // Set by composites, which override updateAt to hand time to their children.
  bool ownTime_ = false;
  double elapsed_ = 0.0;
  // A composite's way into its running child's chart.
  static bool chartChild(ActionInterval* child, ActionPath& path) { return child->chart(path); }
  // Adds this action's level to the path and goes on into its running child. A
  // plain interval (the default updateAt, no game code) is the leaf and ends it.
  virtual bool chart(ActionPath& path);

 private:
  bool chartTop(ActionPath& path) override;
  friend class ActionManager;
};

// ---------------------------------------------------------------- instants
class CallFunc : public ActionInstant {
 public:
  CallFunc() { callsOut_ = true; }
  static CallFunc* create(std::function<void()> fn);
  bool init(std::function<void()> fn);
  void update(float t) override;
  CallFunc* clone() const override;
  CallFunc* reverse() const override;
 private:
  std::function<void()> fn_;
};

class Show : public ActionInstant {
 public:
  static Show* create();
  bool init() { return true; }
  void update(float t) override;
  Show* clone() const override;
  ActionInstant* reverse() const override;
};

class Hide : public ActionInstant {
 public:
  static Hide* create();
  bool init() { return true; }
  void update(float t) override;
  Hide* clone() const override;
  ActionInstant* reverse() const override;
};

class Place : public ActionInstant {
 public:
  static Place* create(const Vec2& pos);
  bool init(const Vec2& pos);
  void update(float t) override;
  Place* clone() const override;
  Place* reverse() const override;
 private:
  Vec2 pos_;
};

class RemoveSelf : public ActionInstant {
 public:
  RemoveSelf() { callsOut_ = true; }
  static RemoveSelf* create(bool cleanup = true);
  bool init(bool cleanup);
  void update(float t) override;
  RemoveSelf* clone() const override;
  RemoveSelf* reverse() const override;
 private:
  bool cleanup_ = true;
};

// ---------------------------------------------------------------- intervals
class DelayTime : public ActionInterval {
 public:
  static DelayTime* create(float d);
  bool init(float d) { return initWithDuration(d); }
  DelayTime* clone() const override;
  DelayTime* reverse() const override;
};

class MoveBy : public ActionInterval {
 public:
  static MoveBy* create(float d, const Vec2& delta);
  bool init(float d, const Vec2& delta);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  MoveBy* clone() const override;
  MoveBy* reverse() const override;
 protected:
  Vec2 delta_, start_;
};

class MoveTo : public MoveBy {
 public:
  static MoveTo* create(float d, const Vec2& pos);
  bool init(float d, const Vec2& pos);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  MoveTo* clone() const override;
  MoveTo* reverse() const override;  // nullptr
 private:
  Vec2 end_;
};

class ScaleTo : public ActionInterval {
 public:
  static ScaleTo* create(float d, float s);
  static ScaleTo* create(float d, float sx, float sy);
  bool init(float d, float sx, float sy);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  ScaleTo* clone() const override;
  ScaleTo* reverse() const override;  // nullptr
 protected:
  float endX_ = 1, endY_ = 1, startX_ = 1, startY_ = 1, deltaX_ = 0, deltaY_ = 0;
};

class ScaleBy : public ScaleTo {
 public:
  static ScaleBy* create(float d, float s);
  static ScaleBy* create(float d, float sx, float sy);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  ScaleBy* clone() const override;
  ScaleBy* reverse() const override;
};

// Rotate-to reduces the start angle modulo 360 and a difference above 180 by 360
// once, so a rotate-to 720 turns one full turn on every run.
class RotateTo : public ActionInterval {
 public:
  static RotateTo* create(float d, float degrees);
  bool init(float d, float degrees);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  RotateTo* clone() const override;
  RotateTo* reverse() const override;  // nullptr
 private:
  float dst_ = 0, start_ = 0, diff_ = 0;
};

class RotateBy : public ActionInterval {
 public:
  static RotateBy* create(float d, float degrees);
  bool init(float d, float degrees);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  RotateBy* clone() const override;
  RotateBy* reverse() const override;
 private:
  float delta_ = 0, start_ = 0;
};

class JumpBy : public ActionInterval {
 public:
  static JumpBy* create(float d, const Vec2& delta, float height, int jumps);
  bool init(float d, const Vec2& delta, float height, int jumps);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  JumpBy* clone() const override;
  JumpBy* reverse() const override;
 protected:
  Vec2 delta_, start_;
  float height_ = 0;
  int jumps_ = 1;
};

class JumpTo : public JumpBy {
 public:
  static JumpTo* create(float d, const Vec2& pos, float height, int jumps);
  bool init(float d, const Vec2& pos, float height, int jumps);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  JumpTo* clone() const override;
  JumpTo* reverse() const override;  // nullptr
 private:
  Vec2 end_;
};

class FadeTo : public ActionInterval {
 public:
  static FadeTo* create(float d, int opacity);
  bool init(float d, int opacity);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  FadeTo* clone() const override;
  FadeTo* reverse() const override;  // nullptr
 protected:
  int to_ = 255, from_ = 255;
};

class FadeIn : public FadeTo {
 public:
  static FadeIn* create(float d);
  FadeIn* clone() const override;
  FadeTo* reverse() const override;
};

class FadeOut : public FadeTo {
 public:
  static FadeOut* create(float d);
  FadeOut* clone() const override;
  FadeTo* reverse() const override;
};

class TintTo : public ActionInterval {
 public:
  static TintTo* create(float d, uint8_t r, uint8_t g, uint8_t b);
  bool init(float d, Color3B to);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  TintTo* clone() const override;
  TintTo* reverse() const override;  // nullptr
 private:
  Color3B to_, from_;
};

class TintBy : public ActionInterval {
 public:
  static TintBy* create(float d, int16_t dr, int16_t dg, int16_t db);
  bool init(float d, int16_t dr, int16_t dg, int16_t db);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  TintBy* clone() const override;
  TintBy* reverse() const override;
 private:
  int16_t dr_ = 0, dg_ = 0, db_ = 0;
  Color3B from_;
};

// Runs its actions one after another; leftover time of a finished action flows
// into the next, so several call-backs due in one frame all run in that frame.
class Sequence : public ActionInterval {
 public:
  Sequence() { ownTime_ = true; }
  static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
  template <class... A>
  static Sequence* create(A*... actions) {
    return create(std::vector<FiniteTimeAction*>{static_cast<FiniteTimeAction*>(actions)...});
  }
  bool init(const std::vector<FiniteTimeAction*>& actions);
  ~Sequence() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  void updateAt(double seconds) override;
  Sequence* clone() const override;
  Sequence* reverse() const override;
 private:
  bool chart(ActionPath& path) override;
  std::vector<FiniteTimeAction*> actions_;
  int current_ = -1;
};

// Runs its actions together; lasts as long as the longest.
class Spawn : public ActionInterval {
 public:
  Spawn() { ownTime_ = true; }
  static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
  template <class... A>
  static Spawn* create(A*... actions) {
    return create(std::vector<FiniteTimeAction*>{static_cast<FiniteTimeAction*>(actions)...});
  }
  bool init(const std::vector<FiniteTimeAction*>& actions);
  ~Spawn() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  void updateAt(double seconds) override;
  Spawn* clone() const override;
  Spawn* reverse() const override;
 private:
  bool chart(ActionPath& path) override;
  std::vector<FiniteTimeAction*> actions_;
};

// Runs an action `times` times. 4294967295 lasts for the life of the node.
class Repeat : public ActionInterval {
 public:
  Repeat() { ownTime_ = true; }
  static Repeat* create(FiniteTimeAction* action, unsigned times);
  bool init(FiniteTimeAction* action, unsigned times);
  ~Repeat() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void step(float dt) override;
  void update(float t) override;
  void updateAt(double seconds) override;
  bool isDone() const override;
  Repeat* clone() const override;
  Repeat* reverse() const override;
 private:
  bool chart(ActionPath& path) override;
  FiniteTimeAction* inner_ = nullptr;
  unsigned times_ = 1;
  unsigned total_ = 0;
  double innerElapsed_ = 0.0;
  bool innerStarted_ = false;
};

class RepeatForever : public ActionInterval {
 public:
  RepeatForever() { endless_ = true; }
  static RepeatForever* create(ActionInterval* action);
  bool init(ActionInterval* action);
  ~RepeatForever() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void step(float dt) override;
  bool isDone() const override { return false; }
  RepeatForever* clone() const override;
  RepeatForever* reverse() const override;
 private:
  bool chartTop(ActionPath& path) override;
  ActionInterval* inner_ = nullptr;
};

// Plays an action backwards in time.
class ReverseTime : public ActionInterval {
 public:
  static ReverseTime* create(FiniteTimeAction* action);
  bool init(FiniteTimeAction* action);
  ~ReverseTime() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  ReverseTime* clone() const override;
  ReverseTime* reverse() const override;
 private:
  FiniteTimeAction* inner_ = nullptr;
};

// ---------------------------------------------------------------- easing
class ActionEase : public ActionInterval {
 public:
  bool initWithAction(ActionInterval* inner);
  ~ActionEase() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  ActionInterval* getInnerAction() const { return inner_; }
 protected:
  virtual float ease(float t) const = 0;
  ActionInterval* inner_ = nullptr;
 private:
  bool chart(ActionPath& path) override;
  friend class ActionManager;
};

#define ENG_DECLARE_EASE(Name)                              \
  class Name : public ActionEase {                          \
   public:                                                  \
    static Name* create(ActionInterval* inner);             \
    Name* clone() const override;                           \
    ActionEase* reverse() const override;                   \
   protected:                                               \
    float ease(float t) const override;                     \
  };
ENG_DECLARE_EASE(EaseBackIn)
ENG_DECLARE_EASE(EaseBackOut)
ENG_DECLARE_EASE(EaseBackInOut)
ENG_DECLARE_EASE(EaseSineIn)
ENG_DECLARE_EASE(EaseSineOut)
ENG_DECLARE_EASE(EaseSineInOut)
ENG_DECLARE_EASE(EaseBounceOut)
#undef ENG_DECLARE_EASE

// Rate easings: t^rate (in), 1-(1-t)^rate style (out), both (in-out).
class EaseIn : public ActionEase {
 public:
  static EaseIn* create(ActionInterval* inner, float rate);
  EaseIn* clone() const override;
  ActionEase* reverse() const override;
 protected:
  float ease(float t) const override;
  float rate_ = 2.f;
};
class EaseOut : public ActionEase {
 public:
  static EaseOut* create(ActionInterval* inner, float rate);
  EaseOut* clone() const override;
  ActionEase* reverse() const override;
 protected:
  float ease(float t) const override;
  float rate_ = 2.f;
};
class EaseInOut : public ActionEase {
 public:
  static EaseInOut* create(ActionInterval* inner, float rate);
  EaseInOut* clone() const override;
  ActionEase* reverse() const override;
 protected:
  float ease(float t) const override;
  float rate_ = 2.f;
};

class EaseElasticInOut : public ActionEase {
 public:
  static EaseElasticInOut* create(ActionInterval* inner, float period = 0.3f);
  EaseElasticInOut* clone() const override;
  ActionEase* reverse() const override;
 protected:
  float ease(float t) const override;
  float period_ = 0.3f;
};

// The easing curves on their own, for tests and for callers that ease by hand.
namespace easing {
float backIn(float t);
float backOut(float t);
float backInOut(float t);
float elasticInOut(float t, float period);
float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
float bounceOut(float t);
}  // namespace easing

// ---------------------------------------------------------------- frames
// A list of image files shown one after another.
class Animation : public Ref {
 public:
  static Animation* create();
  static Animation* createWithFiles(const std::vector<std::string>& files, float delayPerUnit,
                                    unsigned loops = 1);
  bool init() { return true; }
  void addSpriteFrameWithFile(const std::string& file) { frames_.push_back(file); }
  const std::vector<std::string>& getFrames() const { return frames_; }
  void setDelayPerUnit(float d) { delay_ = d; }
  float getDelayPerUnit() const { return delay_; }
  void setLoops(unsigned n) { loops_ = n; }
  unsigned getLoops() const { return loops_; }
  // Put the sprite's original image back at the end.
  void setRestoreOriginalFrame(bool r) { restore_ = r; }
  bool getRestoreOriginalFrame() const { return restore_; }
  float getDuration() const { return delay_ * float(frames_.size()) * float(loops_); }
 private:
  std::vector<std::string> frames_;
  float delay_ = 0.1f;
  unsigned loops_ = 1;
  bool restore_ = false;
};

// Swaps the target sprite's texture through an animation's frames; played once it
// leaves the last frame (and that frame's size).
class Animate : public ActionInterval {
 public:
  static Animate* create(Animation* animation);
  bool init(Animation* animation);
  ~Animate() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  Animate* clone() const override;
  Animate* reverse() const override;
  Animation* getAnimation() const { return animation_; }
 private:
  Animation* animation_ = nullptr;
  int lastFrame_ = -1;
  std::string original_;
};

// ---------------------------------------------------------------- progress
// For ProgressTimer targets.
class ProgressTo : public ActionInterval {
 public:
  static ProgressTo* create(float d, float percent);
  bool init(float d, float percent);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  ProgressTo* clone() const override;
  ProgressTo* reverse() const override;  // nullptr
 private:
  float to_ = 100, from_ = 0;
};

class ProgressFromTo : public ActionInterval {
 public:
  static ProgressFromTo* create(float d, float from, float to);
  bool init(float d, float from, float to);
  void update(float t) override;
  ProgressFromTo* clone() const override;
  ProgressFromTo* reverse() const override;
 private:
  float from_ = 0, to_ = 100;
};

}  // namespace eng
