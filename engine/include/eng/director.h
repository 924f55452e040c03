// The director: the running scene and the scene stack, the frame loop, game time,
// the view (frame size vs design resolution) and a queue of work posted from
// other threads.
//
// One frame (mainLoop), in this order: game time advances by dt; work posted
// from other threads runs; queued input events are dispatched; actions step (in
// the order they were started); scheduled callbacks run (in the order they were
// scheduled); a pending replace / push / pop is applied; the autorelease pool is
// drained. Nothing in the engine reads the wall clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/base.h"
#include "eng/event.h"
#include "eng/ref.h"

namespace eng {

class Scene;
class Node;
class Action;

struct GLContextAttrs {
  int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8, depthBits = 24, stencilBits = 8;
  int multisamplingCount = 0;
};

enum class ResolutionPolicy { EXACT_FIT, NO_BORDER, SHOW_ALL, FIXED_HEIGHT, FIXED_WIDTH };

// The device surface. Its frame size is in device pixels; the design resolution
// is what the game lays out on.
class GLView : public Ref {
 public:
  // Takes the frame size the platform reports (setDefaultFrameSize).
  static GLView* create(const std::string& name);
  bool init(const std::string& name);
  static void setDefaultFrameSize(float w, float h);
  static void setGLContextAttrs(const GLContextAttrs& a);
  static const GLContextAttrs& getGLContextAttrs();

  const std::string& getViewName() const { return name_; }
  void setFrameSize(float w, float h);
  Size getFrameSize() const { return frame_; }
  void setDesignResolutionSize(float w, float h, ResolutionPolicy policy);
  Size getDesignResolutionSize() const { return design_; }
  // Frame pixels per design unit, per axis.
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  // Frame pixels (origin top left) <-> design units (origin bottom left).
  Vec2 frameToDesign(Vec2 framePoint) const;
  Vec2 designToFrame(Vec2 designPoint) const;

  // Platform input: queued, dispatched at the input phase of the next frame.
  void handleTouchBegan(int id, float frameX, float frameY);
  void handleTouchMoved(int id, float frameX, float frameY);
  void handleTouchEnded(int id, float frameX, float frameY);
  void handleTouchCancelled(int id, float frameX, float frameY);
  void handleKey(KeyCode code, bool pressed);

 private:
  std::string name_;
  Size frame_{1024, 768};
  Size design_{1024, 768};
  float scaleX_ = 1, scaleY_ = 1;
  // Frame pixels left of and above the design area (non-stretching policies).
  Vec2 viewOffset_;
  ResolutionPolicy policy_ = ResolutionPolicy::EXACT_FIT;
  bool designSet_ = false;
  void updateScale();
  friend class Director;
};

class Director {
 public:
  static Director* getInstance();
  // Tears down every scene, listener, action and schedule and resets time: tests
  // start from a clean engine.
  static void reset();

  // ---- scenes (applied at the end of the current frame) ----
  void runWithScene(Scene* s);
  void replaceScene(Scene* s);
  void pushScene(Scene* s);
  void popScene();
  void popToRootScene();
  // Ends the program: the host stops its loop once isEnded().
  void end();
  bool isEnded() const;
  Scene* getRunningScene() const;
  // Bottom first.
  const std::vector<Scene*>& getSceneStack() const;

  // ---- view ----
  GLView* getOpenGLView() const;
  void setOpenGLView(GLView* v);
  // Design resolution (the game's window), or the frame size before one is set.
  Size getWinSize() const;
  Size getVisibleSize() const;
  Vec2 getVisibleOrigin() const;
  void setDisplayStats(bool on);

  // ---- loop ----
  void setAnimationInterval(double seconds);
  double getAnimationInterval() const;
  void stopAnimation();
  void startAnimation();
  bool isAnimating() const;
  // Runs one frame of dt seconds of game time (does nothing while stopped).
  void mainLoop(float dt);
  // Runs one frame of the animation interval.
  void mainLoop();
  double getTotalTime() const;
  uint64_t getTotalFrames() const;
  // True while a frame is running.
  bool isInFrame() const;

  // Any thread: fn runs on the engine thread at the start of the next frame.
  void postToEngineThread(std::function<void()> fn);

  EventDispatcher* getEventDispatcher() const;

  // Engine use.
  struct Impl;
  Impl* impl() const { return impl_; }

 private:
  Director();
  ~Director();
  Impl* impl_;
};

// The platform's application object. The host calls these as the device's glue
// would: initGLContextAttrs, applicationDidFinishLaunching, then frames, with
// background / foreground whenever they happen.
class Application {
 public:
  Application();
  virtual ~Application();
  static Application* getInstance();
  virtual void initGLContextAttrs() {}
  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() {}
  virtual void applicationWillEnterForeground() {}
};

}  // namespace eng
