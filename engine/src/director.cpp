// The director: scene stack, frame loop, view and the cross-thread work queue.
// Everything the frame touches lives in one Impl that keeps its storage between
// frames, so a frame with nothing new to do does not allocate.
#include "eng/director.h"

#include <algorithm>
#include <mutex>

#include "action_manager.h"
#include "engine_internal.h"
#include "eng/audio.h"
#include "eng/log.h"
#include "eng/node.h"
#include "eng/scene.h"
#include "eng/trace.h"
#include "scheduler.h"
#include "autorelease.h"

namespace eng {

namespace {

// Runs the program in frames: each mainLoop drains posted work, then queued input, then steps
// actions, schedules and audio, and only then applies the scene changes asked for meanwhile. Scene
// requests, touches and keys go into queues in Impl, so the scene stack holds still while
// listeners and updates run. GLView keeps the scale and offset with which the input step turns
// frame pixels into design points. Only the posted-work queue is locked; everything else here
// belongs to the thread that runs mainLoop.
Size g_defaultFrameSize{1024, 768};
GLContextAttrs g_contextAttrs;
Application* g_application = nullptr;

// A node is cleaned up before its children. The index and the size are read afresh on each step,
// because a cleanup() that changes the child list could invalidate an iterator.
void cleanupTree(Node* n) {
  n->cleanup();
  const auto& kids = n->getChildren();
  for (size_t i = 0; i < kids.size(); ++i) cleanupTree(kids[i]);
}

// Names a scene for the trace by the layer that makes it what it is.
std::string sceneName(Scene* s) {
  for (Node* child : s->getChildren())
    if (dynamic_cast<Layer*>(child)) return child->getClassName();
  return s->getClassName();
}

}  // namespace

// ---------------------------------------------------------------- view

GLView* GLView::create(const std::string& name) {
  return detail::initOrRelease(new (std::nothrow) GLView(), name);
}

bool GLView::init(const std::string& name) {
  name_ = name;
  frame_ = g_defaultFrameSize;
  updateScale();
  return true;
}

void GLView::setDefaultFrameSize(float w, float h) { g_defaultFrameSize = Size(w, h); }
void GLView::setGLContextAttrs(const GLContextAttrs& a) { g_contextAttrs = a; }
const GLContextAttrs& GLView::getGLContextAttrs() { return g_contextAttrs; }

void GLView::setFrameSize(float w, float h) {
  frame_ = Size(w, h);
  updateScale();
}

void GLView::setDesignResolutionSize(float w, float h, ResolutionPolicy policy) {
  // Refused before anything is stored, so the previous resolution stays in force; updateScale
  // divides by both values.
  if (w <= 0 || h <= 0) {
    logLine(LogLevel::Error, "engine", "design resolution must be positive; ignored");
    return;
  }
  design_ = Size(w, h);
  policy_ = policy;
  designSet_ = true;
  updateScale();
}

// Must run after every change of frame, design size or policy, since the conversions read only its
// results. Example: frame 1920x1080, design 960x640 gives sx = 2 and sy = 1.6875. NO_BORDER takes
// 2, with a vertical offset of (1080 - 1280) / 2 = -100, so the design is cropped; SHOW_ALL takes
// 1.6875, with a horizontal offset of (1920 - 1620) / 2 = 150, which leaves bars.
void GLView::updateScale() {
  // Without a design size, or with an empty frame, one pixel is one point; this also keeps zero
  // scales out of the divisions in frameToDesign.
  if (!designSet_ || frame_.width <= 0 || frame_.height <= 0) {
    scaleX_ = scaleY_ = 1;
    viewOffset_ = Vec2();
    return;
  }
  float sx = frame_.width / design_.width, sy = frame_.height / design_.height;
  switch (policy_) {
    case ResolutionPolicy::EXACT_FIT: break;
    case ResolutionPolicy::NO_BORDER: sx = sy = std::max(sx, sy); break;
    case ResolutionPolicy::SHOW_ALL: sx = sy = std::min(sx, sy); break;
    case ResolutionPolicy::FIXED_HEIGHT:
      sx = sy;
      // The design width is rewritten to fill the frame: 1920 / 1.6875 is about 1137.8 in place of
      // 960. The horizontal offset then comes out as zero.
      design_.width = frame_.width / sx;
      break;
    case ResolutionPolicy::FIXED_WIDTH:
      sy = sx;
      design_.height = frame_.height / sy;
      break;
  }
  scaleX_ = sx;
  scaleY_ = sy;
  viewOffset_ = Vec2((frame_.width - design_.width * sx) / 2, (frame_.height - design_.height * sy) / 2);
}

// Frame y grows downwards and design y upwards, hence the flip. In the NO_BORDER example above,
// the frame's bottom left corner (0, 1080) becomes (0, (0 + 100) / 2) = (0, 50).
Vec2 GLView::frameToDesign(Vec2 p) const {
  return {(p.x - viewOffset_.x) / scaleX_, (frame_.height - p.y - viewOffset_.y) / scaleY_};
}

Vec2 GLView::designToFrame(Vec2 p) const {
  return {p.x * scaleX_ + viewOffset_.x, frame_.height - (p.y * scaleY_ + viewOffset_.y)};
}

// ---------------------------------------------------------------- director state

struct Director::Impl {
  enum class Op { Run, Replace, Push, Pop, PopToRoot };
  struct SceneOp {
    Op op;
    Scene* scene;  // retained while pending
  };
  enum class InputKind { Began, Moved, Ended, Cancelled, Key };
  struct Input {
    InputKind kind;
    int id;
    Vec2 frame;
    KeyCode key;
    bool pressed;
  };

  ActionManager actions;
  Scheduler scheduler;
  EventDispatcher dispatcher;

  GLView* view = nullptr;
  // Bottom scene first, the current one at the back; the stack holds its own reference to each.
  std::vector<Scene*> stack;
  // Each queue here has a partner it is swapped with before the walk: callbacks may append without
  // disturbing the loop, and both buffers keep their capacity.
  std::vector<SceneOp> pendingOps, applyingOps;
  std::vector<Input> input, dispatchingInput;
  // Fingers now down, each retained from its Began until its end or cancel.
  std::vector<Touch*> touches;

  // Guards `posted` alone; `runningPosted` is touched only by the frame.
  std::mutex postMutex;
  std::vector<std::function<void()>> posted, runningPosted;

  double interval = 1.0 / 60.0;
  double totalTime = 0;
  uint64_t frames = 0;
  bool animating = true;
  // Set by end() or by popping the last scene; mainLoop then does nothing until tearDown clears
  // it.
  bool ended = false;
  bool inFrame = false;

  void queueOp(Op op, Scene* s) {
    if (s) s->retain();
    pendingOps.push_back({op, s});
  }

  void enterScene(Scene* s) {
    s->onEnter();
    s->onEnterTransitionDidFinish();
  }

  // Takes the top scene off for good.
  void dropTop() {
    // The scene stays on the stack and referenced through onExit and cleanup, so code called from
    // there still finds it as the running scene. The release comes last because it may free it.
    Scene* top = stack.back();
    if (top->isRunning()) top->onExit();
    cleanupTree(top);
    stack.pop_back();
    top->release();
  }

  void apply(const SceneOp& o) {
    switch (o.op) {
      case Op::Run:
      case Op::Replace:
        if (!stack.empty()) dropTop();
        stack.push_back(o.scene);
        // The stack's own reference; the one taken by queueOp is given back in applyPending.
        o.scene->retain();
        enterScene(o.scene);
        // Named after entering, so that a layer added in onEnter is counted.
        trace("scene", std::string(o.op == Op::Run ? "run " : "replace ") + sceneName(o.scene));
        break;
      case Op::Push:
        // The covered scene only exits: it keeps its place, its reference and its contents, with
        // no cleanup, so that a later pop can enter it again.
        if (!stack.empty() && stack.back()->isRunning()) stack.back()->onExit();
        stack.push_back(o.scene);
        o.scene->retain();
        enterScene(o.scene);
        trace("scene", "push " + sceneName(o.scene));
        break;
      case Op::Pop:
        if (stack.size() <= 1) {
          // Popping the last scene ends the program, as on the device.
          ended = true;
          break;
        }
        dropTop();
        // The uncovered scene had its onExit when it was covered, so it needs a full enter again.
        enterScene(stack.back());
        trace("scene", "pop " + sceneName(stack.back()));
        break;
      case Op::PopToRoot:
        if (stack.size() <= 1) break;
        while (stack.size() > 1) dropTop();
        enterScene(stack.back());
        trace("scene", "pop " + sceneName(stack.back()));
        break;
    }
  }

  void applyPending() {
    if (pendingOps.empty()) return;
    // Changes asked for while these are applied (a scene's onEnter) wait for the
    // next frame.
    applyingOps.swap(pendingOps);
    for (const SceneOp& o : applyingOps) {
      bool needsScene = o.op == Op::Run || o.op == Op::Replace || o.op == Op::Push;
      if (!needsScene || o.scene) apply(o);
      // Released whether or not the change was applied, to match the retain in queueOp.
      if (o.scene) o.scene->release();
    }
    applyingOps.clear();
  }

  void runPosted() {
    {
      std::lock_guard<std::mutex> lock(postMutex);
      if (posted.empty()) return;
      // Taken out under the lock but run outside it: a function may itself post work without
      // deadlocking, and that work waits for the next frame.
      runningPosted.swap(posted);
    }
    for (auto& fn : runningPosted) fn();
    runningPosted.clear();
  }

  Touch* findTouch(int id) {
    for (Touch* t : touches)
      if (t->getId() == id) return t;
    return nullptr;
  }

  void forgetTouch(Touch* t) {
    // `t` must be in the list: erasing the end iterator is undefined.
    touches.erase(std::find(touches.begin(), touches.end(), t));
    t->release();
  }

  Vec2 toDesign(Vec2 framePoint) const {
    if (view) return view->frameToDesign(framePoint);
    // With no view the scale is 1 and only y is flipped: at the default height of 768, frame (10,
    // 68) gives (10, 700).
    return {framePoint.x, g_defaultFrameSize.height - framePoint.y};
  }

  void dispatchInput() {
    if (input.empty()) return;
    dispatchingInput.swap(input);
    for (const Input& in : dispatchingInput) {
      if (in.kind == InputKind::Key) {
        dispatcher.dispatchKey(in.key, in.pressed);
        continue;
      }
      Vec2 loc = toDesign(in.frame);
      Touch* t = findTouch(in.id);
      switch (in.kind) {
        case InputKind::Began:
          if (t) {
            // The platform lost an end: close the old touch first.
            dispatcher.dispatchTouchCancelled(t);
            forgetTouch(t);
          }
          t = Touch::create(in.id, loc, in.frame);
          // create() leaves the touch to the autorelease pool, which is drained at the end of the
          // frame; this reference carries it across frames until forgetTouch.
          t->retain();
          touches.push_back(t);
          dispatcher.dispatchTouchBegan(t);
          break;
        case InputKind::Moved:
          // A move for a finger that is not down is dropped, as are an end and a cancel below.
          if (!t) break;
          t->moveTo(loc, in.frame);
          dispatcher.dispatchTouchMoved(t);
          break;
        case InputKind::Ended:
        case InputKind::Cancelled:
          if (!t) break;
          // Moved first, so that the listeners of the end or cancel see the final position.
          t->moveTo(loc, in.frame);
          if (in.kind == InputKind::Ended)
            dispatcher.dispatchTouchEnded(t);
          else
            dispatcher.dispatchTouchCancelled(t);
          forgetTouch(t);
          break;
        case InputKind::Key: break;
      }
    }
    dispatchingInput.clear();
  }

  // Returns the same Impl to its starting state instead of replacing it, so pointers to its
  // dispatcher, actions and scheduler stay valid.
  void tearDown() {
    for (const SceneOp& o : pendingOps)
      if (o.scene) o.scene->release();
    pendingOps.clear();
    while (!stack.empty()) dropTop();
    for (Touch* t : touches) t->release();
    touches.clear();
    input.clear();
    {
      std::lock_guard<std::mutex> lock(postMutex);
      posted.clear();
    }
    dispatcher.removeAllEventListeners();
    actions.clear();
    scheduler.clear();
    if (view) view->release();
    view = nullptr;
    // Runs after the stack, touches, listeners and view have let go, so objects whose last
    // reference is the pool's are freed here.
    drainAutoreleasePool();
    // Objects freed by the drain may have held actions or schedules.
    actions.clear();
    scheduler.clear();
    interval = 1.0 / 60.0;
    totalTime = 0;
    frames = 0;
    animating = true;
    ended = false;
    inFrame = false;
  }
};

namespace detail {
// The first call to any of these creates the director. The references outlive a reset, which
// clears the managers in place.
ActionManager& actionManager() { return Director::getInstance()->impl()->actions; }
Scheduler& scheduler() { return Director::getInstance()->impl()->scheduler; }
EventDispatcher& eventDispatcher() { return Director::getInstance()->impl()->dispatcher; }
uint64_t currentFrame() { return Director::getInstance()->impl()->frames; }
}  // namespace detail

// ---------------------------------------------------------------- director

Director::Director() : impl_(new Impl) {}
Director::~Director() { delete impl_; }

Director* Director::getInstance() {
  // Never destroyed: nodes freed during static destruction may still call in.
  static Director* instance = new Director();
  return instance;
}

void Director::reset() {
  getInstance()->impl_->tearDown();
  g_defaultFrameSize = Size(1024, 768);
}

void Director::runWithScene(Scene* s) {
  if (!s) return;
  if (!impl_->stack.empty()) logLine(LogLevel::Warn, "engine", "runWithScene with a scene running: replacing it");
  impl_->queueOp(Impl::Op::Run, s);
}

void Director::replaceScene(Scene* s) {
  // Run and Replace are applied alike; the choice only decides the word in the trace.
  if (s) impl_->queueOp(impl_->stack.empty() && impl_->pendingOps.empty() ? Impl::Op::Run : Impl::Op::Replace, s);
}

void Director::pushScene(Scene* s) {
  if (s) impl_->queueOp(Impl::Op::Push, s);
}

void Director::popScene() { impl_->queueOp(Impl::Op::Pop, nullptr); }
void Director::popToRootScene() { impl_->queueOp(Impl::Op::PopToRoot, nullptr); }
void Director::end() { impl_->ended = true; }
bool Director::isEnded() const { return impl_->ended; }

Scene* Director::getRunningScene() const {
  return impl_->stack.empty() ? nullptr : impl_->stack.back();
}

const std::vector<Scene*>& Director::getSceneStack() const { return impl_->stack; }

GLView* Director::getOpenGLView() const { return impl_->view; }

void Director::setOpenGLView(GLView* v) {
  if (v == impl_->view) return;
  // The new view is retained before the old one is released, and the view already set returns
  // early, so its count is left alone.
  if (v) v->retain();
  if (impl_->view) impl_->view->release();
  impl_->view = v;
}

Size Director::getWinSize() const {
  GLView* v = impl_->view;
  if (!v) return g_defaultFrameSize;
  return v->designSet_ ? v->design_ : v->frame_;
}

// The part of the design area that the frame shows. In the NO_BORDER example, the height is
// min(640, 1080 / 2) = 540 and the width stays 960; getVisibleOrigin then gives (0, 50).
Size Director::getVisibleSize() const {
  GLView* v = impl_->view;
  if (!v || !v->designSet_) return getWinSize();
  return Size(std::min(v->design_.width, v->frame_.width / v->scaleX_),
              std::min(v->design_.height, v->frame_.height / v->scaleY_));
}

Vec2 Director::getVisibleOrigin() const {
  Size win = getWinSize(), vis = getVisibleSize();
  return Vec2((win.width - vis.width) / 2, (win.height - vis.height) / 2);
}

void Director::setDisplayStats(bool) {}

void Director::setAnimationInterval(double seconds) {
  if (seconds > 0) impl_->interval = seconds;
}
double Director::getAnimationInterval() const { return impl_->interval; }
void Director::stopAnimation() { impl_->animating = false; }
void Director::startAnimation() { impl_->animating = true; }
bool Director::isAnimating() const { return impl_->animating; }

void Director::mainLoop(float dt) {
  Impl& d = *impl_;
  // `inFrame` turns away a mainLoop called from within a callback, which would otherwise swap
  // queues that are being walked.
  if (!d.animating || d.ended || d.inFrame) return;
  // Written as a negation so that NaN becomes zero too, along with negative steps.
  if (!(dt > 0.f)) dt = 0.f;
  d.inFrame = true;
  // Counted before any work, so callbacks in the first frame see number 1.
  ++d.frames;
  d.totalTime += dt;
  d.runPosted();
  d.dispatchInput();
  d.actions.update(dt);
  d.scheduler.update(dt);
  AudioEngine::getInstance()->advance(dt);
  // After all updates, so no callback of this frame loses its scene midway; the drain that follows
  // can then free what the dropped scenes left in the pool.
  d.applyPending();
  drainAutoreleasePool();
  // Durable before the frame ends, however many flushes it asked for.
  detail::flushSettingsDue();
  d.inFrame = false;
}

void Director::mainLoop() { mainLoop(float(impl_->interval)); }

double Director::getTotalTime() const { return impl_->totalTime; }
uint64_t Director::getTotalFrames() const { return impl_->frames; }
bool Director::isInFrame() const { return impl_->inFrame; }

// The one entry meant for other threads. The function runs at the start of a later frame, in
// posting order, and waits while the animation is stopped.
void Director::postToEngineThread(std::function<void()> fn) {
  // Calling an empty std::function would throw inside the frame.
  if (!fn) return;
  std::lock_guard<std::mutex> lock(impl_->postMutex);
  impl_->posted.push_back(std::move(fn));
}

EventDispatcher* Director::getEventDispatcher() const { return &impl_->dispatcher; }

// ---------------------------------------------------------------- input

namespace {
void queueInput(Director::Impl* d, const auto& in) { d->input.push_back(in); }
// A touch phase of finger `id` at frame pixels (x, y), for the next frame.
void queueTouch(Director::Impl::InputKind kind, int id, float x, float y) {
  queueInput(Director::getInstance()->impl(),
             Director::Impl::Input{kind, id, {x, y}, KeyCode::KEY_NONE, false});
}
}  // namespace

void GLView::handleTouchBegan(int id, float x, float y) {
  queueTouch(Director::Impl::InputKind::Began, id, x, y);
}
void GLView::handleTouchMoved(int id, float x, float y) {
  queueTouch(Director::Impl::InputKind::Moved, id, x, y);
}
void GLView::handleTouchEnded(int id, float x, float y) {
  queueTouch(Director::Impl::InputKind::Ended, id, x, y);
}
void GLView::handleTouchCancelled(int id, float x, float y) {
  queueTouch(Director::Impl::InputKind::Cancelled, id, x, y);
}
void GLView::handleKey(KeyCode code, bool pressed) {
  auto* d = Director::getInstance()->impl();
  // Keys share the queue with touches, so the two are dispatched in the order they arrived; id and
  // position are unused for a key.
  queueInput(d, Director::Impl::Input{Director::Impl::InputKind::Key, 0, {}, code, pressed});
}

// ---------------------------------------------------------------- application

Application::Application() { g_application = this; }
Application::~Application() {
  // A newer Application may have taken the slot, and its registration must survive this one's end.
  if (g_application == this) g_application = nullptr;
}
Application* Application::getInstance() { return g_application; }

}  // namespace eng
