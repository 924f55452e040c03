// Timed actions: the leaf motions, the composites that schedule them
// (sequence, spawn, repeat), easings, frame animations and progress.
//
// Time is kept in double seconds since an action started. Composites hand their
// children exact local time through updateAt(), so a boundary inside a sequence
// or a repeat falls on the same frame whether the composite has run for a second
// or for a day. An interval is complete once its time reaches its duration less
// kTimeEpsilon (float frame steps never add up exactly) and is then set to t = 1
// exactly; leaf actions write their end value itself at t = 1, not start + delta.
//
// Children are stepped from inside their parent's update, so a call-back may stop
// or restart the very composite that is running it; every composite keeps itself
// alive across such calls and returns as soon as it notices it was stopped.
#include "eng/action.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <typeinfo>

#include "action_manager.h"
#include "engine_internal.h"
#include "eng/log.h"
#include "eng/node.h"
#include "eng/sprite.h"
#include "eng/ui.h"

namespace eng {

// What the layout above is for.
static_assert(sizeof(MoveBy) == 64 && sizeof(RotateBy) == 64,
              "a plain motion fits in one cache line");

namespace {

constexpr double kEps = kTimeEpsilon;

// Factory for classes whose init has another name or needs fields set after it.
template <class T, class Init>
T* build(Init&& init) {
  T* obj = new (std::nothrow) T();
  if (!obj) return nullptr;
  if (!init(obj)) {
    delete obj;
    return nullptr;
  }
  obj->autorelease();
  return obj;
}

// Brings a child to `seconds` after its start. Intervals get exact time; anything
// else is an instant and fires once.
inline void drive(FiniteTimeAction* a, double seconds) {
  if (a->isInterval())
    static_cast<ActionInterval*>(a)->advanceTo(seconds);
  else if (!a->isDone())
    a->step(0.f);
}

// Holds a reference for the length of a scope: a call-back run from a composite's
// update may drop the composite from the action manager, or its node from the
// tree, while the composite still has children due in this step.
class KeepAlive {
 public:
  explicit KeepAlive(Ref* r) : r_(r) {
    if (r_) r_->retain();
  }
  ~KeepAlive() {
    if (r_) r_->release();
  }
  KeepAlive(const KeepAlive&) = delete;
  KeepAlive& operator=(const KeepAlive&) = delete;
 private:
  Ref* r_;
};

// A composite and its node, held across a step only when something inside can
// run game code: motions alone cannot stop an action or free a node.
class KeepStepping {
 public:
  KeepStepping(FiniteTimeAction* self, Node* target)
      : self_(self->callsOut() ? self : nullptr), target_(self_ ? target : nullptr) {
    if (self_) {
      self_->retain();
      if (target_) target_->retain();
    }
  }
  ~KeepStepping() {
    if (self_) {
      if (target_) target_->release();
      self_->release();
    }
  }
  KeepStepping(const KeepStepping&) = delete;
  KeepStepping& operator=(const KeepStepping&) = delete;
 private:
  Ref* self_;
  Ref* target_;
};

float lerp(float from, float to, float t) { return t == 1.f ? to : from + (to - from) * t; }

uint8_t lerpChannel(int from, int to, float t) {
  if (t == 1.f) return uint8_t(std::clamp(to, 0, 255));
  long v = std::lround(double(from) + double(to - from) * double(t));
  return uint8_t(std::clamp(v, 0L, 255L));
}

}  // namespace

// ---------------------------------------------------------------- base

void Action::startWithTarget(Node* target) {
  target_ = target;
}

void Action::stop() { target_ = nullptr; }

void ActionInstant::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  done_ = false;
}

void ActionInstant::step(float dt) {
  (void)dt;
  if (done_) return;
  done_ = true;
  update(1.f);
}

bool ActionInterval::initWithDuration(float d) {
  // A negative or NaN length would never complete; treat it as zero.
  duration_ = d > 0.f ? d : 0.f;
  elapsed_ = 0.0;
  firstTick_ = true;
  return true;
}

void ActionInterval::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  elapsed_ = 0.0;
  firstTick_ = true;
}

void ActionInterval::step(float dt) {
  if (firstTick_) {
    firstTick_ = false;
    elapsed_ = 0.0;
  }
  elapsed_ += double(dt);
  advanceTo(elapsed_);
}

double ActionInterval::getElapsed() const {
  // The action manager may hold this action's clock while it runs.
  ActionManager::syncClocks();
  return elapsed_;
}

bool ActionInterval::isDone() const {
  return !firstTick_ && elapsed_ >= double(duration_) - kEps;
}

void ActionInterval::updateAt(double seconds) {
  elapsed_ = seconds;
  firstTick_ = false;
  update(fractionAt(seconds));
}

// ---------------------------------------------------------------- shortcuts
// The levels mirror updateAt below: the threshold of a level is the earliest of
// its times at which updateAt would end, start or restart a child, and a level's
// offset is what it subtracts to hand its child time.

bool ActionInterval::chartTop(ActionPath& path) {
  // Stepped like a plain interval: elapsed_ += dt, then advanceTo(elapsed_).
  if (firstTick_ || !target_) return false;
  path.forever = false;
  path.topThreshold = double(duration_) - kEps;
  return chart(path);
}

bool ActionInterval::chart(ActionPath& path) {
  if (ownTime_ || callsOut_ || !target_) return false;
  path.leaf = this;
  // Past this the leaf sets its end value: the full step takes it from there.
  path.leafThreshold = double(duration_) - kEps;
  return true;
}

// ---------------------------------------------------------------- instants

CallFunc* CallFunc::create(std::function<void()> fn) { return makeRef<CallFunc>(std::move(fn)); }

bool CallFunc::init(std::function<void()> fn) {
  fn_ = std::move(fn);
  return true;
}

void CallFunc::update(float t) {
  (void)t;
  if (!fn_) return;
  // The call-back may drop the last holder of this action; fn_ must outlive it.
  KeepAlive keep(this);
  fn_();
}

CallFunc* CallFunc::clone() const { return CallFunc::create(fn_); }
CallFunc* CallFunc::reverse() const { return clone(); }

Show* Show::create() { return makeRef<Show>(); }
void Show::update(float t) {
  (void)t;
  if (target_) target_->setVisible(true);
}
Show* Show::clone() const { return Show::create(); }
ActionInstant* Show::reverse() const { return Hide::create(); }

Hide* Hide::create() { return makeRef<Hide>(); }
void Hide::update(float t) {
  (void)t;
  if (target_) target_->setVisible(false);
}
Hide* Hide::clone() const { return Hide::create(); }
ActionInstant* Hide::reverse() const { return Show::create(); }

Place* Place::create(const Vec2& pos) { return makeRef<Place>(pos); }
bool Place::init(const Vec2& pos) {
  pos_ = pos;
  return true;
}
void Place::update(float t) {
  (void)t;
  if (target_) target_->setPosition(pos_);
}
Place* Place::clone() const { return Place::create(pos_); }
Place* Place::reverse() const { return clone(); }

RemoveSelf* RemoveSelf::create(bool cleanup) { return makeRef<RemoveSelf>(cleanup); }
bool RemoveSelf::init(bool cleanup) {
  cleanup_ = cleanup;
  return true;
}
void RemoveSelf::update(float t) {
  (void)t;
  if (!target_) return;
  // The parent may hold the last reference; keep the node until the end of the
  // frame so that whatever is stepping it now can finish.
  Node* node = target_;
  node->retain();
  node->removeFromParentAndCleanup(cleanup_);
  node->autorelease();
}
RemoveSelf* RemoveSelf::clone() const { return RemoveSelf::create(cleanup_); }
RemoveSelf* RemoveSelf::reverse() const { return clone(); }

// ---------------------------------------------------------------- simple intervals

DelayTime* DelayTime::create(float d) { return makeRef<DelayTime>(d); }
DelayTime* DelayTime::clone() const { return DelayTime::create(duration_); }
DelayTime* DelayTime::reverse() const { return clone(); }

MoveBy* MoveBy::create(float d, const Vec2& delta) { return makeRef<MoveBy>(d, delta); }
bool MoveBy::init(float d, const Vec2& delta) {
  delta_ = delta;
  return initWithDuration(d);
}
void MoveBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (target) start_ = target->getPosition();
}
void MoveBy::update(float t) {
  if (target_) target_->setPosition(start_ + delta_ * t);
}
MoveBy* MoveBy::clone() const { return MoveBy::create(duration_, delta_); }
MoveBy* MoveBy::reverse() const { return MoveBy::create(duration_, Vec2() - delta_); }

MoveTo* MoveTo::create(float d, const Vec2& pos) { return makeRef<MoveTo>(d, pos); }
bool MoveTo::init(float d, const Vec2& pos) {
  end_ = pos;
  return initWithDuration(d);
}
void MoveTo::startWithTarget(Node* target) {
  MoveBy::startWithTarget(target);
  delta_ = end_ - start_;
}
void MoveTo::update(float t) {
  if (!target_) return;
  // start + (end - start) need not round back to end.
  if (t == 1.f)
    target_->setPosition(end_);
  else
    MoveBy::update(t);
}
MoveTo* MoveTo::clone() const { return MoveTo::create(duration_, end_); }
MoveTo* MoveTo::reverse() const { return nullptr; }

ScaleTo* ScaleTo::create(float d, float s) { return makeRef<ScaleTo>(d, s, s); }
ScaleTo* ScaleTo::create(float d, float sx, float sy) { return makeRef<ScaleTo>(d, sx, sy); }
bool ScaleTo::init(float d, float sx, float sy) {
  endX_ = sx;
  endY_ = sy;
  return initWithDuration(d);
}
void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (!target) return;
  startX_ = target->getScaleX();
  startY_ = target->getScaleY();
  deltaX_ = endX_ - startX_;
  deltaY_ = endY_ - startY_;
}
void ScaleTo::update(float t) {
  if (!target_) return;
  if (t == 1.f)
    target_->setScale(endX_, endY_);
  else
    target_->setScale(startX_ + deltaX_ * t, startY_ + deltaY_ * t);
}
ScaleTo* ScaleTo::clone() const { return ScaleTo::create(duration_, endX_, endY_); }
ScaleTo* ScaleTo::reverse() const { return nullptr; }

// ScaleBy keeps its factors in endX_/endY_ (clone and reverse need them).
ScaleBy* ScaleBy::create(float d, float s) { return makeRef<ScaleBy>(d, s, s); }
ScaleBy* ScaleBy::create(float d, float sx, float sy) { return makeRef<ScaleBy>(d, sx, sy); }
void ScaleBy::startWithTarget(Node* target) {
  ScaleTo::startWithTarget(target);
  deltaX_ = startX_ * endX_ - startX_;
  deltaY_ = startY_ * endY_ - startY_;
}
void ScaleBy::update(float t) {
  if (!target_) return;
  if (t == 1.f)
    target_->setScale(startX_ * endX_, startY_ * endY_);
  else
    target_->setScale(startX_ + deltaX_ * t, startY_ + deltaY_ * t);
}
ScaleBy* ScaleBy::clone() const { return ScaleBy::create(duration_, endX_, endY_); }
ScaleBy* ScaleBy::reverse() const {
  // A zero factor has no inverse; a node scaled to 0 stays there.
  float rx = endX_ != 0.f ? 1.f / endX_ : 0.f;
  float ry = endY_ != 0.f ? 1.f / endY_ : 0.f;
  return ScaleBy::create(duration_, rx, ry);
}

RotateTo* RotateTo::create(float d, float degrees) { return makeRef<RotateTo>(d, degrees); }
bool RotateTo::init(float d, float degrees) {
  dst_ = degrees;
  return initWithDuration(d);
}
void RotateTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (!target) return;
  start_ = std::fmod(target->getRotation(), 360.f);
  diff_ = dst_ - start_;
  // Once only: a target beyond a full turn away still turns more than 180.
  if (diff_ > 180.f)
    diff_ -= 360.f;
  else if (diff_ < -180.f)
    diff_ += 360.f;
}
void RotateTo::update(float t) {
  if (!target_) return;
  if (t == 1.f) {
    // The destination itself, give or take the turn taken off the difference,
    // rather than start + difference with its rounding.
    float turns = std::round((start_ + diff_ - dst_) / 360.f);
    target_->setRotation(dst_ + turns * 360.f);
  } else {
    target_->setRotation(start_ + diff_ * t);
  }
}
RotateTo* RotateTo::clone() const { return RotateTo::create(duration_, dst_); }
RotateTo* RotateTo::reverse() const { return nullptr; }

RotateBy* RotateBy::create(float d, float degrees) { return makeRef<RotateBy>(d, degrees); }
bool RotateBy::init(float d, float degrees) {
  delta_ = degrees;
  return initWithDuration(d);
}
void RotateBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (target) start_ = target->getRotation();
}
void RotateBy::update(float t) {
  if (target_) target_->setRotation(start_ + delta_ * t);
}
RotateBy* RotateBy::clone() const { return RotateBy::create(duration_, delta_); }
RotateBy* RotateBy::reverse() const { return RotateBy::create(duration_, -delta_); }

JumpBy* JumpBy::create(float d, const Vec2& delta, float height, int jumps) {
  return makeRef<JumpBy>(d, delta, height, jumps);
}
bool JumpBy::init(float d, const Vec2& delta, float height, int jumps) {
  delta_ = delta;
  height_ = height;
  jumps_ = jumps > 0 ? jumps : 0;
  return initWithDuration(d);
}
void JumpBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (target) start_ = target->getPosition();
}
void JumpBy::update(float t) {
  if (!target_) return;
  // Each jump is a parabola over an equal share of the time, zero at its ends.
  double phase = double(t) * jumps_;
  double frac = phase - std::floor(phase);
  float y = float(4.0 * height_ * frac * (1.0 - frac));
  if (t == 1.f) y = 0.f;
  target_->setPosition(start_ + delta_ * t + Vec2(0.f, y));
}
JumpBy* JumpBy::clone() const { return JumpBy::create(duration_, delta_, height_, jumps_); }
JumpBy* JumpBy::reverse() const {
  return JumpBy::create(duration_, Vec2() - delta_, height_, jumps_);
}

JumpTo* JumpTo::create(float d, const Vec2& pos, float height, int jumps) {
  return makeRef<JumpTo>(d, pos, height, jumps);
}
bool JumpTo::init(float d, const Vec2& pos, float height, int jumps) {
  end_ = pos;
  return JumpBy::init(d, Vec2(), height, jumps);
}
void JumpTo::startWithTarget(Node* target) {
  JumpBy::startWithTarget(target);
  delta_ = end_ - start_;
}
void JumpTo::update(float t) {
  if (!target_) return;
  if (t == 1.f)
    target_->setPosition(end_);
  else
    JumpBy::update(t);
}
JumpTo* JumpTo::clone() const { return JumpTo::create(duration_, end_, height_, jumps_); }
JumpTo* JumpTo::reverse() const { return nullptr; }

FadeTo* FadeTo::create(float d, int opacity) { return makeRef<FadeTo>(d, opacity); }
bool FadeTo::init(float d, int opacity) {
  to_ = std::clamp(opacity, 0, 255);
  return initWithDuration(d);
}
void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (target) from_ = target->getOpacity();
}
void FadeTo::update(float t) {
  if (!target_) return;
  // The game reads opacities back as state, so the end value is the exact int.
  if (t == 1.f)
    target_->setOpacity(to_);
  else
    target_->setOpacity(int(std::lround(double(from_) + double(to_ - from_) * double(t))));
}
FadeTo* FadeTo::clone() const { return FadeTo::create(duration_, to_); }
FadeTo* FadeTo::reverse() const { return nullptr; }

FadeIn* FadeIn::create(float d) { return makeRef<FadeIn>(d, 255); }
FadeIn* FadeIn::clone() const { return FadeIn::create(duration_); }
FadeTo* FadeIn::reverse() const { return FadeOut::create(duration_); }

FadeOut* FadeOut::create(float d) { return makeRef<FadeOut>(d, 0); }
FadeOut* FadeOut::clone() const { return FadeOut::create(duration_); }
FadeTo* FadeOut::reverse() const { return FadeIn::create(duration_); }

TintTo* TintTo::create(float d, uint8_t r, uint8_t g, uint8_t b) {
  return makeRef<TintTo>(d, Color3B{r, g, b});
}
bool TintTo::init(float d, Color3B to) {
  to_ = to;
  return initWithDuration(d);
}
void TintTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (target) from_ = target->getColor();
}
void TintTo::update(float t) {
  if (!target_) return;
  target_->setColor(Color3B{lerpChannel(from_.r, to_.r, t), lerpChannel(from_.g, to_.g, t),
                            lerpChannel(from_.b, to_.b, t)});
}
TintTo* TintTo::clone() const { return TintTo::create(duration_, to_.r, to_.g, to_.b); }
TintTo* TintTo::reverse() const { return nullptr; }

TintBy* TintBy::create(float d, int16_t dr, int16_t dg, int16_t db) {
  return makeRef<TintBy>(d, dr, dg, db);
}
bool TintBy::init(float d, int16_t dr, int16_t dg, int16_t db) {
  dr_ = dr;
  dg_ = dg;
  db_ = db;
  return initWithDuration(d);
}
void TintBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (target) from_ = target->getColor();
}
void TintBy::update(float t) {
  if (!target_) return;
  target_->setColor(Color3B{lerpChannel(from_.r, from_.r + dr_, t),
                            lerpChannel(from_.g, from_.g + dg_, t),
                            lerpChannel(from_.b, from_.b + db_, t)});
}
TintBy* TintBy::clone() const { return TintBy::create(duration_, dr_, dg_, db_); }
TintBy* TintBy::reverse() const {
  return TintBy::create(duration_, int16_t(-dr_), int16_t(-dg_), int16_t(-db_));
}

// ---------------------------------------------------------------- sequence

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
  return makeRef<Sequence>(actions);
}

bool Sequence::init(const std::vector<FiniteTimeAction*>& actions) {
  double total = 0.0;
  actions_.reserve(actions.size());
  for (FiniteTimeAction* a : actions) {
    // A failed factory upstream yields nullptr; the rest still plays.
    if (!a) continue;
    a->retain();
    actions_.push_back(a);
    callsOut_ = callsOut_ || a->callsOut();
    total += a->getDuration();
  }
  return initWithDuration(float(total));
}

Sequence::~Sequence() {
  for (FiniteTimeAction* a : actions_) a->release();
}

void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Children start when their turn comes, from the state the earlier ones left.
  current_ = -1;
}

void Sequence::stop() {
  int running = current_;
  current_ = -1;
  if (running >= 0 && running < int(actions_.size())) actions_[running]->stop();
  ActionInterval::stop();
}

void Sequence::update(float t) {
  double d = duration_;
  updateAt(t >= 1.f ? d : double(std::max(t, 0.f)) * d);
}

void Sequence::updateAt(double seconds) {
  elapsed_ = seconds;
  firstTick_ = false;
  if (!target_) return;
  KeepStepping keep(this, target_);
  const bool complete = seconds >= double(duration_) - kEps;
  const int n = int(actions_.size());
  double begin = 0.0;
  for (int i = 0; i < n; ++i) {
    FiniteTimeAction* a = actions_[i];
    double d = a->getDuration();
    double end = begin + d;
    if (i < current_) {
      begin = end;
      continue;
    }
    if (i > current_) {
      current_ = i;
      a->startWithTarget(target_);
    }
    if (complete || seconds >= end - kEps) {
      drive(a, d);
      if (!target_ || current_ != i) return;  // stopped or restarted from inside
      a->stop();
      // The next child begins where this one ended, which is due by now.
      current_ = i + 1;
      if (current_ < n) actions_[current_]->startWithTarget(target_);
      begin = end;
      continue;
    }
    drive(a, std::max(0.0, seconds - begin));
    return;
  }
}

bool Sequence::chart(ActionPath& path) {
  const int n = int(actions_.size());
  if (!target_ || current_ < 0 || current_ >= n) return false;
  double begin = 0.0;
  for (int i = 0; i < current_; ++i) begin = begin + double(actions_[i]->getDuration());
  FiniteTimeAction* a = actions_[current_];
  if (!a->isInterval()) return false;
  double end = begin + double(a->getDuration());
  double threshold = std::min(double(duration_) - kEps, end - kEps);
  return path.push(this, begin, threshold, ActionPath::Kind::Sequence) &&
         chartChild(static_cast<ActionInterval*>(a), path);
}

Sequence* Sequence::clone() const {
  std::vector<FiniteTimeAction*> copies;
  copies.reserve(actions_.size());
  for (FiniteTimeAction* a : actions_) copies.push_back(a->clone());
  return Sequence::create(copies);
}

Sequence* Sequence::reverse() const {
  std::vector<FiniteTimeAction*> backwards;
  backwards.reserve(actions_.size());
  for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
    FiniteTimeAction* r = (*it)->reverse();
    // The copies made so far are autoreleased and go with the frame.
    if (!r) return nullptr;
    backwards.push_back(r);
  }
  return Sequence::create(backwards);
}

// ---------------------------------------------------------------- spawn

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
  return makeRef<Spawn>(actions);
}

bool Spawn::init(const std::vector<FiniteTimeAction*>& actions) {
  float longest = 0.f;
  actions_.reserve(actions.size());
  for (FiniteTimeAction* a : actions) {
    if (!a) continue;
    a->retain();
    actions_.push_back(a);
    callsOut_ = callsOut_ || a->callsOut();
    longest = std::max(longest, a->getDuration());
  }
  return initWithDuration(longest);
}

Spawn::~Spawn() {
  for (FiniteTimeAction* a : actions_) a->release();
}

void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  for (FiniteTimeAction* a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
  // Finished children were stopped when they finished.
  if (target_)
    for (FiniteTimeAction* a : actions_)
      if (!a->isDone()) a->stop();
  ActionInterval::stop();
}

void Spawn::update(float t) {
  double d = duration_;
  updateAt(t >= 1.f ? d : double(std::max(t, 0.f)) * d);
}

void Spawn::updateAt(double seconds) {
  elapsed_ = seconds;
  firstTick_ = false;
  if (!target_) return;
  KeepStepping keep(this, target_);
  const bool complete = seconds >= double(duration_) - kEps;
  for (FiniteTimeAction* a : actions_) {
    if (a->isDone()) continue;
    double d = a->getDuration();
    if (complete || seconds >= d - kEps) {
      drive(a, d);
      if (!target_) return;
      a->stop();
    } else {
      drive(a, seconds);
      if (!target_) return;
    }
  }
}

bool Spawn::chart(ActionPath& path) {
  if (!target_) return false;
  FiniteTimeAction* running = nullptr;
  for (FiniteTimeAction* a : actions_) {
    if (a->isDone()) continue;
    if (running) return false;  // several children move: the full step
    running = a;
  }
  if (!running || !running->isInterval()) return false;
  double threshold = std::min(double(duration_) - kEps, double(running->getDuration()) - kEps);
  return path.push(this, 0.0, threshold, ActionPath::Kind::Spawn) &&
         chartChild(static_cast<ActionInterval*>(running), path);
}

Spawn* Spawn::clone() const {
  std::vector<FiniteTimeAction*> copies;
  copies.reserve(actions_.size());
  for (FiniteTimeAction* a : actions_) copies.push_back(a->clone());
  return Spawn::create(copies);
}

Spawn* Spawn::reverse() const {
  // Played backwards, a shorter child ends with the spawn, so it waits first.
  std::vector<FiniteTimeAction*> backwards;
  backwards.reserve(actions_.size());
  for (FiniteTimeAction* a : actions_) {
    FiniteTimeAction* r = a->reverse();
    if (!r) return nullptr;
    float wait = duration_ - a->getDuration();
    if (wait > float(kEps)) r = Sequence::create(DelayTime::create(wait), r);
    backwards.push_back(r);
  }
  return Spawn::create(backwards);
}

// ---------------------------------------------------------------- repeat

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
  return makeRef<Repeat>(action, times);
}

bool Repeat::init(FiniteTimeAction* action, unsigned times) {
  if (!action) return false;
  action->retain();
  inner_ = action;
  callsOut_ = action->callsOut();
  times_ = times;
  // 4294967295 turns of a second is about 136 years: the float total is only
  // the outside view; the repetitions themselves are counted.
  return initWithDuration(float(double(action->getDuration()) * double(times)));
}

Repeat::~Repeat() {
  if (inner_) inner_->release();
}

void Repeat::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  total_ = 0;
  innerElapsed_ = 0.0;
  innerStarted_ = false;
  if (times_ > 0) {
    inner_->startWithTarget(target);
    innerStarted_ = true;
  }
}

void Repeat::stop() {
  if (innerStarted_) {
    innerStarted_ = false;
    inner_->stop();
  }
  ActionInterval::stop();
}

void Repeat::step(float dt) { ActionInterval::step(dt); }

void Repeat::update(float t) {
  double d = duration_;
  updateAt(t >= 1.f ? d : double(std::max(t, 0.f)) * d);
}

void Repeat::updateAt(double seconds) {
  elapsed_ = seconds;
  firstTick_ = false;
  if (!target_ || total_ >= times_) return;
  KeepStepping keep(this, target_);
  const double d = inner_->getDuration();
  if (d <= 0.0) {
    // A zero-length action repeats once per update: running all of them at once
    // would stall the frame for a life-long count.
    if (!innerStarted_) {
      inner_->startWithTarget(target_);
      innerStarted_ = true;
    }
    drive(inner_, 0.0);
    if (!target_ || !innerStarted_) return;
    innerStarted_ = false;
    inner_->stop();
    ++total_;
    return;
  }
  const bool complete = seconds >= double(duration_) - kEps;
  while (total_ < times_) {
    // Boundaries come from the count, not from a running sum, so they stay exact.
    double repEnd = (double(total_) + 1.0) * d;
    bool last = total_ + 1 == times_;
    if (seconds >= repEnd - kEps || (complete && last)) {
      drive(inner_, d);
      if (!target_ || !innerStarted_) return;  // stopped from inside
      innerStarted_ = false;
      inner_->stop();
      ++total_;
      if (total_ < times_) {
        inner_->startWithTarget(target_);
        innerStarted_ = true;
      }
      continue;
    }
    innerElapsed_ = std::max(0.0, seconds - double(total_) * d);
    drive(inner_, innerElapsed_);
    return;
  }
}

bool Repeat::chart(ActionPath& path) {
  if (!target_ || total_ >= times_ || !innerStarted_ || !inner_->isInterval()) return false;
  const double d = inner_->getDuration();
  if (d <= 0.0) return false;
  double repEnd = (double(total_) + 1.0) * d;
  double threshold = repEnd - kEps;
  if (total_ + 1 == times_) threshold = std::min(threshold, double(duration_) - kEps);
  return path.push(this, double(total_) * d, threshold, ActionPath::Kind::Repeat) &&
         chartChild(static_cast<ActionInterval*>(inner_), path);
}

bool Repeat::isDone() const { return !firstTick_ && total_ >= times_; }

Repeat* Repeat::clone() const { return Repeat::create(inner_->clone(), times_); }

Repeat* Repeat::reverse() const {
  FiniteTimeAction* r = inner_->reverse();
  return r ? Repeat::create(r, times_) : nullptr;
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
  return makeRef<RepeatForever>(action);
}

bool RepeatForever::init(ActionInterval* action) {
  if (!action) return false;
  action->retain();
  inner_ = action;
  callsOut_ = action->callsOut();
  return initWithDuration(action->getDuration());
}

RepeatForever::~RepeatForever() {
  if (inner_) inner_->release();
}

void RepeatForever::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}

void RepeatForever::stop() {
  if (target_) inner_->stop();
  ActionInterval::stop();
}

void RepeatForever::step(float dt) {
  if (!target_) return;
  KeepStepping keep(this, target_);
  firstTick_ = false;
  // elapsed_ is the time into the current repetition; it may dip a hair below
  // zero after a boundary taken early, which keeps the next one on time.
  elapsed_ += double(dt);
  const double d = inner_->getDuration();
  if (d <= 0.0) {
    inner_->updateAt(0.0);
    if (!target_) return;
    inner_->stop();
    inner_->startWithTarget(target_);
    elapsed_ = 0.0;
    return;
  }
  while (elapsed_ >= d - kEps) {
    inner_->advanceTo(d);
    if (!target_) return;
    inner_->stop();
    inner_->startWithTarget(target_);
    elapsed_ -= d;
  }
  inner_->advanceTo(std::max(0.0, elapsed_));
}

bool RepeatForever::chartTop(ActionPath& path) {
  if (firstTick_ || !target_) return false;
  const double d = inner_->getDuration();
  if (d <= 0.0) return false;
  path.forever = true;
  path.topThreshold = d - kEps;
  return chartChild(inner_, path);
}

RepeatForever* RepeatForever::clone() const { return RepeatForever::create(inner_->clone()); }

RepeatForever* RepeatForever::reverse() const {
  ActionInterval* r = inner_->reverse();
  return r ? RepeatForever::create(r) : nullptr;
}

// ---------------------------------------------------------------- reverse time

ReverseTime* ReverseTime::create(FiniteTimeAction* action) {
  return makeRef<ReverseTime>(action);
}

bool ReverseTime::init(FiniteTimeAction* action) {
  if (!action) return false;
  action->retain();
  inner_ = action;
  callsOut_ = action->callsOut();
  return initWithDuration(action->getDuration());
}

ReverseTime::~ReverseTime() {
  if (inner_) inner_->release();
}

void ReverseTime::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}

void ReverseTime::stop() {
  if (target_) inner_->stop();
  ActionInterval::stop();
}

void ReverseTime::update(float t) {
  if (!target_) return;
  if (inner_->isInterval())
    inner_->update(1.f - t);
  else if (t >= 1.f && !inner_->isDone())
    inner_->step(0.f);  // an instant has no span to run backwards through
}

ReverseTime* ReverseTime::clone() const { return ReverseTime::create(inner_->clone()); }

ReverseTime* ReverseTime::reverse() const {
  // Backwards twice is forwards.
  return ReverseTime::create(ReverseTime::create(inner_->clone()));
}

// ---------------------------------------------------------------- easing curves

namespace easing {

namespace {
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;
constexpr double kPi = std::numbers::pi;
constexpr float kPiF = std::numbers::pi_v<float>;
}  // namespace

// Every curve returns exactly 0 and 1 at its ends, so an eased action still
// ends on its target value.

float backIn(float t) {
  if (t == 0.f || t == 1.f) return t;
  return t * t * ((kBack + 1.f) * t - kBack);
}

float backOut(float t) {
  if (t == 0.f || t == 1.f) return t;
  float u = t - 1.f;
  return u * u * ((kBack + 1.f) * u + kBack) + 1.f;
}

float backInOut(float t) {
  if (t == 0.f || t == 1.f) return t;
  float u = t * 2.f;
  if (u < 1.f) return 0.5f * (u * u * ((kBackInOut + 1.f) * u - kBackInOut));
  u -= 2.f;
  return 0.5f * (u * u * ((kBackInOut + 1.f) * u + kBackInOut) + 2.f);
}

float elasticInOut(float t, float period) {
  if (t <= 0.f || t >= 1.f) return t <= 0.f ? 0.f : 1.f;
  double p = period > 0.f ? period : 0.3;
  double s = p / 4.0;
  double u = 2.0 * double(t) - 1.0;
  double wave = std::sin((u - s) * 2.0 * kPi / p);
  if (u < 0.0) return float(-0.5 * std::pow(2.0, 10.0 * u) * wave);
  return float(0.5 * std::pow(2.0, -10.0 * u) * wave + 1.0);
}

// In float: a fraction needs no more, and eased tweens run by the thousand.
float sineIn(float t) {
  if (t == 0.f || t == 1.f) return t;
  return 1.f - std::cos(t * kPiF / 2.f);
}

float sineOut(float t) {
  if (t == 0.f || t == 1.f) return t;
  return std::sin(t * kPiF / 2.f);
}

float sineInOut(float t) {
  if (t == 0.f || t == 1.f) return t;
  return 0.5f * (1.f - std::cos(t * kPiF));
}

float bounceOut(float t) {
  if (t == 0.f || t == 1.f) return t;
  // Four falling arcs, each a lower bounce than the last.
  constexpr float k = 7.5625f, w = 2.75f;
  if (t < 1.f / w) return k * t * t;
  if (t < 2.f / w) {
    t -= 1.5f / w;
    return k * t * t + 0.75f;
  }
  if (t < 2.5f / w) {
    t -= 2.25f / w;
    return k * t * t + 0.9375f;
  }
  t -= 2.625f / w;
  return k * t * t + 0.984375f;
}

}  // namespace easing

// ---------------------------------------------------------------- ease actions

bool ActionEase::initWithAction(ActionInterval* inner) {
  if (!inner) return false;
  inner->retain();
  inner_ = inner;
  callsOut_ = inner->callsOut();
  return initWithDuration(inner->getDuration());
}

ActionEase::~ActionEase() {
  if (inner_) inner_->release();
}

void ActionEase::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}

void ActionEase::stop() {
  if (target_) inner_->stop();
  ActionInterval::stop();
}

bool ActionEase::chart(ActionPath& path) {
  // A leaf like any other; its motion is fetched ahead with it.
  if (!ActionInterval::chart(path)) return false;
  path.leafInner = inner_;
  path.leafEased = true;
  return true;
}

void ActionEase::update(float t) {
  if (target_) inner_->update(t == 1.f ? 1.f : ease(t));
}

namespace {

// Bounce-out mirrored in time; only reachable as the reverse of EaseBounceOut.
class EaseBounceIn : public ActionEase {
 public:
  static EaseBounceIn* create(ActionInterval* inner) {
    return build<EaseBounceIn>([&](EaseBounceIn* e) { return e->initWithAction(inner); });
  }
  EaseBounceIn* clone() const override { return create(inner_->clone()); }
  ActionEase* reverse() const override;
 protected:
  float ease(float t) const override { return 1.f - easing::bounceOut(1.f - t); }
};

template <class E>
E* easeOf(ActionInterval* inner) {
  return build<E>([&](E* e) { return e->initWithAction(inner); });
}

// Reverses the inner action and wraps it in the mirrored curve.
template <class E>
E* mirrorOf(const ActionInterval* inner) {
  ActionInterval* r = inner->reverse();
  return r ? E::create(r) : nullptr;
}

}  // namespace

#define ENG_DEFINE_EASE(Name, Curve, Mirror)                                         \
  Name* Name::create(ActionInterval* inner) { return easeOf<Name>(inner); }          \
  Name* Name::clone() const { return Name::create(inner_->clone()); }                \
  ActionEase* Name::reverse() const { return mirrorOf<Mirror>(inner_); }             \
  float Name::ease(float t) const { return Curve(t); }

ENG_DEFINE_EASE(EaseBackIn, easing::backIn, EaseBackOut)
ENG_DEFINE_EASE(EaseBackOut, easing::backOut, EaseBackIn)
ENG_DEFINE_EASE(EaseBackInOut, easing::backInOut, EaseBackInOut)
ENG_DEFINE_EASE(EaseSineIn, easing::sineIn, EaseSineOut)
ENG_DEFINE_EASE(EaseSineOut, easing::sineOut, EaseSineIn)
ENG_DEFINE_EASE(EaseSineInOut, easing::sineInOut, EaseSineInOut)
ENG_DEFINE_EASE(EaseBounceOut, easing::bounceOut, EaseBounceIn)
#undef ENG_DEFINE_EASE

ActionEase* EaseBounceIn::reverse() const { return mirrorOf<EaseBounceOut>(inner_); }

EaseIn* EaseIn::create(ActionInterval* inner, float rate) {
  return build<EaseIn>([&](EaseIn* e) {
    e->rate_ = rate;
    return e->initWithAction(inner);
  });
}
EaseIn* EaseIn::clone() const { return EaseIn::create(inner_->clone(), rate_); }
ActionEase* EaseIn::reverse() const {
  ActionInterval* r = inner_->reverse();
  return r ? EaseOut::create(r, rate_) : nullptr;
}
float EaseIn::ease(float t) const { return float(std::pow(double(t), double(rate_))); }

EaseOut* EaseOut::create(ActionInterval* inner, float rate) {
  return build<EaseOut>([&](EaseOut* e) {
    e->rate_ = rate;
    return e->initWithAction(inner);
  });
}
EaseOut* EaseOut::clone() const { return EaseOut::create(inner_->clone(), rate_); }
ActionEase* EaseOut::reverse() const {
  ActionInterval* r = inner_->reverse();
  return r ? EaseIn::create(r, rate_) : nullptr;
}
float EaseOut::ease(float t) const {
  return float(1.0 - std::pow(1.0 - double(t), double(rate_)));
}

EaseInOut* EaseInOut::create(ActionInterval* inner, float rate) {
  return build<EaseInOut>([&](EaseInOut* e) {
    e->rate_ = rate;
    return e->initWithAction(inner);
  });
}
EaseInOut* EaseInOut::clone() const { return EaseInOut::create(inner_->clone(), rate_); }
ActionEase* EaseInOut::reverse() const {
  ActionInterval* r = inner_->reverse();
  return r ? EaseInOut::create(r, rate_) : nullptr;
}
float EaseInOut::ease(float t) const {
  double u = 2.0 * double(t);
  if (u < 1.0) return float(0.5 * std::pow(u, double(rate_)));
  return float(1.0 - 0.5 * std::pow(2.0 - u, double(rate_)));
}

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* inner, float period) {
  return build<EaseElasticInOut>([&](EaseElasticInOut* e) {
    e->period_ = period > 0.f ? period : 0.3f;
    return e->initWithAction(inner);
  });
}
EaseElasticInOut* EaseElasticInOut::clone() const {
  return EaseElasticInOut::create(inner_->clone(), period_);
}
ActionEase* EaseElasticInOut::reverse() const {
  ActionInterval* r = inner_->reverse();
  return r ? EaseElasticInOut::create(r, period_) : nullptr;
}
float EaseElasticInOut::ease(float t) const { return easing::elasticInOut(t, period_); }

// ---------------------------------------------------------------- the manager's last hop
// Between boundaries the action manager sets a composite's running leaf itself
// (see action_manager.h). For the motions and curves below it calls their own
// update and ease directly, by class, so that the compiler can put them in line:
// the same code as the virtual call, and so the same values, without the
// indirect calls down an easing. Only an action of exactly one of these classes
// takes the direct way; anything derived from them keeps its virtual update.

namespace {
enum Motion : uint8_t {
  kVirtual = 0,
  kMoveBy,
  kMoveTo,
  kRotateBy,
  kRotateTo,
  kScaleTo,
  kScaleBy,
  kFadeTo,
  kEased,
};
enum Curve : uint8_t {
  kVirtualCurve = 0,
  kSineIn,
  kSineOut,
  kSineInOut,
  kBackIn,
  kBackOut,
  kBackInOut,
  kBounceOut,
};

inline void applyMotion(ActionInterval* a, uint8_t motion, float t) {
  switch (motion) {
    case kMoveBy: static_cast<MoveBy*>(a)->MoveBy::update(t); return;
    case kMoveTo: static_cast<MoveTo*>(a)->MoveTo::update(t); return;
    case kRotateBy: static_cast<RotateBy*>(a)->RotateBy::update(t); return;
    case kRotateTo: static_cast<RotateTo*>(a)->RotateTo::update(t); return;
    case kScaleTo: static_cast<ScaleTo*>(a)->ScaleTo::update(t); return;
    case kScaleBy: static_cast<ScaleBy*>(a)->ScaleBy::update(t); return;
    case kFadeTo: static_cast<FadeTo*>(a)->FadeTo::update(t); return;
    default: a->update(t); return;
  }
}

// What stands for an action of exactly one of the classes in the table, or
// `otherwise`. By address: a type's info is one object in the program, and
// should a copy of it ever compare unequal, the virtual update runs, which is
// never wrong.
struct KindOf {
  const std::type_info* type;
  uint8_t kind;
};
template <size_t N>
uint8_t kindOf(const std::type_info& type, const KindOf (&table)[N], uint8_t otherwise) {
  for (const KindOf& k : table)
    if (k.type == &type) return k.kind;
  return otherwise;
}
}  // namespace

uint8_t ActionManager::motionOf(const ActionInterval* a, bool eased) {
  if (eased) return kEased;
  // Fading in and out are fades to 255 and 0, with the fade's own update.
  static const KindOf kMotions[] = {
      {&typeid(MoveBy), kMoveBy},     {&typeid(MoveTo), kMoveTo},   {&typeid(RotateBy), kRotateBy},
      {&typeid(RotateTo), kRotateTo}, {&typeid(ScaleTo), kScaleTo}, {&typeid(ScaleBy), kScaleBy},
      {&typeid(FadeTo), kFadeTo},     {&typeid(FadeIn), kFadeTo},   {&typeid(FadeOut), kFadeTo},
  };
  return kindOf(typeid(*a), kMotions, kVirtual);
}

uint8_t ActionManager::curveOf(const ActionEase* ease) {
  static const KindOf kCurves[] = {
      {&typeid(EaseSineIn), kSineIn},       {&typeid(EaseSineOut), kSineOut},
      {&typeid(EaseSineInOut), kSineInOut}, {&typeid(EaseBackIn), kBackIn},
      {&typeid(EaseBackOut), kBackOut},     {&typeid(EaseBackInOut), kBackInOut},
      {&typeid(EaseBounceOut), kBounceOut},
  };
  return kindOf(typeid(*ease), kCurves, kVirtualCurve);
}

// In line in the frame's pass below, with the updates and curves it calls by name.
[[gnu::always_inline, gnu::flatten]] inline void ActionManager::setLeaf(const Entry& e,
                                                                        double seconds) {
  // Copied first: the updates may start actions, and so move the entry.
  ActionInterval* const leaf = e.leaf;
  const uint8_t motion = e.motion, innerMotion = e.innerMotion, curve = e.curve;
  const float t = leaf->fractionAt(seconds);
  if (motion != kEased) {
    applyMotion(leaf, motion, t);
    return;
  }
  // ActionEase::update.
  auto* ease = static_cast<ActionEase*>(leaf);
  if (!ease->target_) return;
  float eased = 1.f;
  if (t != 1.f) {
    switch (curve) {
      case kSineIn: eased = easing::sineIn(t); break;
      case kSineOut: eased = easing::sineOut(t); break;
      case kSineInOut: eased = easing::sineInOut(t); break;
      case kBackIn: eased = easing::backIn(t); break;
      case kBackOut: eased = easing::backOut(t); break;
      case kBackInOut: eased = easing::backInOut(t); break;
      case kBounceOut: eased = easing::bounceOut(t); break;
      default: eased = ease->ease(t); break;
    }
  }
  applyMotion(ease->inner_, innerMotion, eased);
}

// The frame's pass over the running actions. It lives here rather than beside
// the rest of the manager so that the shortcut's last hop goes in line.
// Flattened, so that the motions set by name below go in line.
[[gnu::flatten]] void ActionManager::update(float dt) {
  const uint64_t frame = detail::currentFrame();
  const double step = double(dt);
  bool wasStepping = stepping_;
  stepping_ = true;
  // Actions started by this pass are appended and are not stepped before the
  // next frame, so the bound is fixed now.
  const size_t n = entries_.size();
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < n; ++i) {
    // Actions and nodes lie all over the heap: ask for the ones a few steps on
    // while this one runs. The node's first line is asked for twice, plainly and
    // as about to be written (its flags lie on it): with the write hint alone
    // the frame measured slower.
    if (i + kAhead < n) {
      const Entry& ahead = entries_[i + kAhead];
      __builtin_prefetch(ahead.leaf);
      __builtin_prefetch(ahead.leafInner);
      if (const Node* node = ahead.target) {
        __builtin_prefetch(node);
        __builtin_prefetch(&node->transformDirty_, 1);
      }
      // Due for the full step: the top and the level below it, which the
      // shortcut never touches, are cold.
      if (!(ahead.clock + step < ahead.limit)) {
        const Side& side = side_[i + kAhead];
        __builtin_prefetch(side.action);
        if (side.depth) __builtin_prefetch(side.at[0].action);
      }
    }
    // By index: a step may start actions and so move the vectors.
    Entry& e = entries_[i];
    const double t = e.clock + step;
    // A removed or re-armed entry, or one without a shortcut, has no limit to
    // be below.
    const Node* target = e.target;
    if (t < e.limit && target->running_ && !target->paused_) [[likely]] {
      // No boundary is due: the one hop to the leaf.
      const double s = leafTime(i, t);
      e.clock = t;
      e.behind = true;
      anyBehind_ = true;
      inStep_ = i;
      setLeaf(e, s);
      inStep_ = kNoSlot;
      if (inStepDropped_) [[unlikely]] releaseDropped();
      continue;
    }
    stepFully(i, dt, frame);
  }
  stepping_ = wasStepping;
  if (!stepping_ && live_ != entries_.size()) compact();
}

// ---------------------------------------------------------------- frames

Animation* Animation::create() { return makeRef<Animation>(); }

Animation* Animation::createWithFiles(const std::vector<std::string>& files, float delayPerUnit,
                                      unsigned loops) {
  Animation* a = makeRef<Animation>();
  if (!a) return nullptr;
  a->frames_ = files;
  a->delay_ = delayPerUnit;
  a->loops_ = loops;
  return a;
}

Animate* Animate::create(Animation* animation) { return makeRef<Animate>(animation); }

bool Animate::init(Animation* animation) {
  if (!animation) return false;
  animation->retain();
  animation_ = animation;
  return initWithDuration(animation->getDuration());
}

Animate::~Animate() {
  if (animation_) animation_->release();
}

void Animate::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  lastFrame_ = -1;
  if (auto* sprite = dynamic_cast<Sprite*>(target))
    original_ = sprite->getTextureFile();
  else if (target)
    logLine(LogLevel::Warn, "action", "frame animation on a node that is not a sprite");
}

void Animate::stop() {
  if (animation_->getRestoreOriginalFrame())
    if (auto* sprite = dynamic_cast<Sprite*>(target_)) sprite->setTexture(original_);
  ActionInterval::stop();
}

void Animate::update(float t) {
  auto* sprite = dynamic_cast<Sprite*>(target_);
  const auto& frames = animation_->getFrames();
  if (!sprite || frames.empty()) return;
  const double perLoop = double(frames.size());
  const double total = perLoop * double(animation_->getLoops());
  int frame;
  if (t >= 1.f || total <= 0.0) {
    frame = int(frames.size()) - 1;
  } else {
    // Frame k shows from k * delay on; the epsilon lets a frame that is due on
    // this step show although float steps fell a hair short of its start.
    double delay = animation_->getDelayPerUnit();
    double slack = delay > 0.0 ? kEps / delay : 0.0;
    double index = std::floor(double(std::max(t, 0.f)) * total + slack);
    index = std::min(index, total - 1.0);
    frame = int(std::fmod(index, perLoop));
  }
  if (frame == lastFrame_) return;
  lastFrame_ = frame;
  sprite->setTexture(frames[size_t(frame)]);
}

Animate* Animate::clone() const {
  Animation* copy = Animation::createWithFiles(animation_->getFrames(),
                                               animation_->getDelayPerUnit(),
                                               animation_->getLoops());
  if (!copy) return nullptr;
  copy->setRestoreOriginalFrame(animation_->getRestoreOriginalFrame());
  return Animate::create(copy);
}

Animate* Animate::reverse() const {
  std::vector<std::string> frames(animation_->getFrames().rbegin(),
                                  animation_->getFrames().rend());
  Animation* copy = Animation::createWithFiles(frames, animation_->getDelayPerUnit(),
                                               animation_->getLoops());
  if (!copy) return nullptr;
  copy->setRestoreOriginalFrame(animation_->getRestoreOriginalFrame());
  return Animate::create(copy);
}

// ---------------------------------------------------------------- progress

ProgressTo* ProgressTo::create(float d, float percent) { return makeRef<ProgressTo>(d, percent); }

bool ProgressTo::init(float d, float percent) {
  to_ = percent;
  return initWithDuration(d);
}

void ProgressTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (auto* timer = dynamic_cast<ProgressTimer*>(target))
    from_ = timer->getPercentage();
  else if (target)
    logLine(LogLevel::Warn, "action", "progress action on a node that is not a progress timer");
}

void ProgressTo::update(float t) {
  if (auto* timer = dynamic_cast<ProgressTimer*>(target_)) timer->setPercentage(lerp(from_, to_, t));
}

ProgressTo* ProgressTo::clone() const { return ProgressTo::create(duration_, to_); }
ProgressTo* ProgressTo::reverse() const { return nullptr; }

ProgressFromTo* ProgressFromTo::create(float d, float from, float to) {
  return makeRef<ProgressFromTo>(d, from, to);
}

bool ProgressFromTo::init(float d, float from, float to) {
  from_ = from;
  to_ = to;
  return initWithDuration(d);
}

void ProgressFromTo::update(float t) {
  if (auto* timer = dynamic_cast<ProgressTimer*>(target_)) timer->setPercentage(lerp(from_, to_, t));
}

ProgressFromTo* ProgressFromTo::clone() const {
  return ProgressFromTo::create(duration_, from_, to_);
}
ProgressFromTo* ProgressFromTo::reverse() const {
  return ProgressFromTo::create(duration_, to_, from_);
}

}  // namespace eng
