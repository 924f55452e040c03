// The window: SDL's video (X11 here, Xvfb under CI), a renderer of SDL's choice
// (accelerated when there is one, else software) and the mouse and keys as the
// device's touch screen and back key.
#include "render/window.h"

#include <SDL.h>

#include "eng/director.h"
#include "eng/event.h"
#include "render/scene_renderer.h"

namespace render {

struct GameWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SceneRenderer> scene;
  bool fingerDown = false;
  bool videoUp = false;

  ~Impl() {
    scene.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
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
};

GameWindow::GameWindow() : impl_(std::make_unique<Impl>()) {}

GameWindow::~GameWindow() = default;

bool GameWindow::open(int width, int height, const std::string& title, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no window: ") + SDL_GetError();
    return false;
  }
  impl_->videoUp = true;
  impl_->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, 0);
  if (!impl_->window) {
    error = std::string("no window: ") + SDL_GetError();
    return false;
  }
  impl_->renderer = SDL_CreateRenderer(impl_->window, -1, 0);
  if (!impl_->renderer) {
    error = std::string("no renderer for the window: ") + SDL_GetError();
    return false;
  }
  impl_->scene = std::make_unique<SceneRenderer>(impl_->renderer);
  return true;
}

void GameWindow::present() {
  if (!impl_->scene) return;
  // An unchanged scene is not drawn again: the window keeps showing it.
  if (impl_->scene->draw()) SDL_RenderPresent(impl_->renderer);
}

void GameWindow::pollInput() {
  eng::Director* director = eng::Director::getInstance();
  eng::GLView* view = director->getOpenGLView();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    float x = 0, y = 0;
    switch (e.type) {
      case SDL_QUIT: director->end(); break;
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
}

}  // namespace render
