// The window: SDL's video (X11 here, Xvfb under CI), a renderer of SDL's choice
// (accelerated when there is one, else software) and the mouse and keys as the
// device's touch screen and back key. The window is the device's screen in
// other ways too: hiding or minimising it sends the application to the
// background, as leaving the app does on the device, and resizing it stretches
// the canvas, as the exact-fit design resolution stretches it to any screen.
// Its mouse wheel scrolls a list as a finger's drag would, and destroying it
// from outside is a close; so is the display's loss, which fails the run.
#include "render/window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "eng/director.h"
#include "eng/event.h"
#include "eng/scene.h"
#include "eng/trace.h"
#include "eng/ui.h"
#include "render/scene_renderer.h"
#include "stop_request.h"
#include "x11_watch.h"

namespace render {

// Below a paced frame's 16.7 ms, so that no paced frame goes undrawn.
constexpr Uint64 kShortestFrameMs = 12;

namespace {

// Whether `r` draws with OpenGL rasterised on the CPU (Mesa's llvmpipe or
// softpipe, as under Xvfb): SDL calls that accelerated, but there the software
// renderer into the window's own surface costs a fraction of it.
bool onSoftwareGL(SDL_Renderer* r) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(r, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  if (!name) return false;
  std::string n(reinterpret_cast<const char*>(name));
  return n.find("llvmpipe") != std::string::npos || n.find("softpipe") != std::string::npos ||
         n.find("swrast") != std::string::npos;
}

}  // namespace

struct GameWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SceneRenderer> scene;
  bool fingerDown = false;
  bool videoUp = false;
  // Hidden or minimised: the application is in the background and nothing is drawn.
  bool away = false;
  // When the last drawing started and ended (SDL's milliseconds).
  bool drawnOnce = false;
  Uint64 drawStarted = 0, drawEnded = 0;
  // Destroyed from outside (or the display lost), and the game told to leave.
  bool left = false;
  // Wheel notches not yet turned into a drag (a touchpad's come in fractions).
  float wheelRest = 0;

  ~Impl() {
    scene.reset();
    if (!render::displayLost().empty()) {
      // SDL's teardown waits for the server's answers, which never come: the
      // window and the video are left to the process's end.
      settleX11Window();
      return;
    }
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    settleX11Window();
    // Once a window was made, SDL's video stays up to the end of the process,
    // which closes the display anyway: quitting it would unload the GL driver
    // SDL tried, and the leak checker would then take what the driver keeps
    // for the process's life for leaks it cannot name (its code is gone).
    if (videoUp && !window) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Window pixels to frame pixels (they differ only on a scaled desktop).
  void toFrame(int x, int y, float& fx, float& fy) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    eng::GLView* view = eng::Director::getInstance()->getOpenGLView();
    eng::Size frame = view ? view->getFrameSize() : eng::Size(float(ww), float(wh));
    fx = float(x) * frame.width / float(ww > 0 ? ww : 1);
    fy = float(y) * frame.height / float(wh > 0 ? wh : 1);
  }

  // The application's callbacks as the platform calls them when the app leaves
  // the screen and comes back; each once per change, however many of SDL's
  // events (hidden and minimised, shown and restored) tell of it.
  void setAway(bool nowAway) {
    if (nowAway == away) return;
    away = nowAway;
    eng::Application* app = eng::Application::getInstance();
    eng::trace("host", nowAway ? "window hidden: the game goes to the background"
                               : "window shown: the game comes back to the foreground");
    if (!app) return;
    if (nowAway) app->applicationDidEnterBackground();
    else app->applicationWillEnterForeground();
  }

  // Whether design point p lies in a visible list that scrolls up and down.
  static bool overVerticalList(const eng::Node* n, eng::Vec2 p) {
    if (!n->isVisible()) return false;
    if (auto* list = dynamic_cast<const eng::ui::ScrollView*>(n);
        list && list->getDirection() != eng::ui::ScrollDirection::HORIZONTAL) {
      const eng::Size& s = list->getContentSize();
      if (list->getNodeToWorldTransform().applyRect(eng::Rect(0, 0, s.width, s.height)).containsPoint(p))
        return true;
    }
    for (const eng::Node* child : n->getChildren())
      if (overVerticalList(child, p)) return true;
    return false;
  }

  // A notch of the wheel over a list that scrolls up and down is a drag of a
  // tenth of the window's height from the pointer: down for a notch away from
  // the user (the list shows what is above), as a finger scrolls it. Elsewhere
  // the wheel does nothing: a drag there could carry a tool or press a button.
  void wheel(const SDL_MouseWheelEvent& w, eng::GLView* view) {
    if (!view || fingerDown) return;
    wheelRest += w.direction == SDL_MOUSEWHEEL_FLIPPED ? -w.preciseY : w.preciseY;
    int notches = int(wheelRest);
    if (notches == 0) return;
    wheelRest -= float(notches);
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    float x = 0, y = 0, toX = 0, toY = 0;
    toFrame(w.mouseX, w.mouseY, x, y);
    toFrame(w.mouseX, w.mouseY + notches * wh / 10, toX, toY);
    if (!scene || !overVerticalList(scene, view->frameToDesign({x, y}))) return;
    view->handleTouchBegan(0, x, y);
    view->handleTouchMoved(0, toX, toY);
    view->handleTouchEnded(0, toX, toY);
  }

  // Looked at after each batch of events rather than event by event: SDL tells
  // of a new window being mapped as shown, hidden and shown again.
  void checkAway() {
    Uint32 flags = SDL_GetWindowFlags(window);
    setAway((flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0);
  }
};

namespace {

// SDL's drivers that show nothing: it takes them when there is no display.
bool showsNothing(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// The first window's size: the frame's, scaled down (aspect kept) to fit the
// screen's usable area when it is larger.
void fitToScreen(int& width, int& height) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
  if (width <= usable.w && height <= usable.h) return;
  double scale = std::min(double(usable.w) / width, double(usable.h) / height);
  width = std::max(1, int(std::floor(width * scale)));
  height = std::max(1, int(std::floor(height * scale)));
}

}  // namespace

GameWindow::GameWindow() : impl_(std::make_unique<Impl>()) {}

GameWindow::~GameWindow() = default;

bool GameWindow::open(int width, int height, const std::string& title, std::string& error) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool driverChosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  const std::string noDisplay =
      "--window needs a display, and there is none (DISPLAY is " +
      (display && *display ? "'" + std::string(display) + "'" : std::string("not set")) +
      "); a script runs headless without --window";
  if (!driverChosen && !(display && *display) && !(wayland && *wayland)) {
    // Probing SDL's drivers would only end in one that shows nothing.
    error = noDisplay;
    return false;
  }
  catchStopSignals();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no window: ") + SDL_GetError();
    return false;
  }
  impl_->videoUp = true;
  if (showsNothing(SDL_GetCurrentVideoDriver()) && !driverChosen) {
    // A window nobody can see would wait for ever for a close that cannot come.
    error = noDisplay;
    return false;
  }
  int w = width, h = height;
  fitToScreen(w, h);
  impl_->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                   SDL_WINDOW_RESIZABLE);
  if (!impl_->window) {
    error = std::string("no window: ") + SDL_GetError();
    return false;
  }
  impl_->renderer = SDL_CreateRenderer(impl_->window, -1, 0);
  if (impl_->renderer && onSoftwareGL(impl_->renderer)) {
    // Straight to the X server, not through a texture of the same software GL.
    SDL_DestroyRenderer(impl_->renderer);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!impl_->renderer) {
    error = std::string("no renderer for the window: ") + SDL_GetError();
    return false;
  }
  // Watched once the renderer is made: making one may make the X window anew.
  watchX11Window(impl_->window);
  impl_->scene = std::make_unique<SceneRenderer>(impl_->renderer);
  // The software renderer draws into the window's own surface, which keeps its
  // pixels; a back buffer is not kept between presents.
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(impl_->renderer, &info);
  impl_->scene->setCanvas(!(info.flags & SDL_RENDERER_SOFTWARE));
  return true;
}

void GameWindow::present() {
  if (!impl_->scene || impl_->away || watchedWindowGone() || !displayLost().empty()) return;
  // A screen shows at most its refresh rate: frames run faster than the
  // device's pace (a script at full speed) are drawn about 60 times a second,
  // paced frames (1/60 s apart) every one; and drawing takes at most half of
  // the time, so that a slow renderer does not hold the script back.
  const Uint64 now = SDL_GetTicks64();
  if (impl_->drawnOnce && (now - impl_->drawStarted < kShortestFrameMs ||
                           now - impl_->drawEnded < impl_->drawEnded - impl_->drawStarted))
    return;
  impl_->drawnOnce = true;
  impl_->drawStarted = now;
  // An unchanged scene is not drawn again: the window keeps showing it.
  if (impl_->scene->draw()) SDL_RenderPresent(impl_->renderer);
  impl_->drawEnded = SDL_GetTicks64();
}

void GameWindow::pollInput() {
  eng::Director* director = eng::Director::getInstance();
  eng::GLView* view = director->getOpenGLView();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    float x = 0, y = 0;
    switch (e.type) {
      case SDL_QUIT: director->end(); break;
      case SDL_SYSWMEVENT: noteX11Event(e); break;
      case SDL_MOUSEWHEEL: impl_->wheel(e.wheel, view); break;
      case SDL_WINDOWEVENT:
        // What was shown may be gone: the next frame draws in full.
        if (impl_->scene) impl_->scene->invalidate();
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT || !view || impl_->fingerDown) break;
        impl_->toFrame(e.button.x, e.button.y, x, y);
        view->handleTouchBegan(0, x, y);
        impl_->fingerDown = true;
        break;
      case SDL_MOUSEMOTION:
        if (!impl_->fingerDown || !view) break;
        impl_->toFrame(e.motion.x, e.motion.y, x, y);
        view->handleTouchMoved(0, x, y);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT || !view || !impl_->fingerDown) break;
        impl_->toFrame(e.button.x, e.button.y, x, y);
        view->handleTouchEnded(0, x, y);
        impl_->fingerDown = false;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        SDL_Keycode k = e.key.keysym.sym;
        if (!view || e.key.repeat) break;
        if (k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK)
          view->handleKey(eng::KeyCode::KEY_BACK, e.type == SDL_KEYDOWN);
        break;
      }
      default: break;
    }
  }
  settleX11Errors();
  if (watchedWindowGone() || !displayLost().empty()) {
    // Gone from outside, or the display with it: the game leaves as when the
    // window is closed.
    if (!impl_->left) {
      impl_->left = true;
      eng::trace("host", watchedWindowGone() ? "window destroyed: the game leaves as on a close"
                                             : "display lost: the game leaves as on a close");
      director->end();
    }
    return;
  }
  impl_->checkAway();
  if (stopRequested()) director->end();
}

const std::string& GameWindow::displayLost() const { return render::displayLost(); }

}  // namespace render
