#include "x11_watch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace render {

namespace {

Display* watchedDisplay = nullptr;
::Window watched = 0;
bool gone = false;
// The handler before ours (SDL's, which hands on to Xlib's, which exits).
XErrorHandler handedOn = nullptr;

int onXError(Display* display, XErrorEvent* error) {
  if (watched != 0 && error->resourceid == watched) {
    gone = true;
    return 0;
  }
  return handedOn ? handedOn(display, error) : 0;
}

}  // namespace

void watchX11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  watchedDisplay = info.info.x11.display;
  watched = info.info.x11.window;
  gone = false;
  XErrorHandler before = XSetErrorHandler(onXError);
  if (before != onXError) handedOn = before;
  // The destruction comes as an X event SDL does not act on; it hands such
  // events on when asked.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void noteX11Event(const SDL_Event& e) {
  if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11 || watched == 0)
    return;
  const XEvent& x = e.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == watched) gone = true;
}

bool watchedWindowGone() { return watched != 0 && gone; }

void settleX11Window() {
  if (watched == 0) return;
  if (watchedDisplay) XSync(watchedDisplay, False);
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  watched = 0;
  watchedDisplay = nullptr;
  gone = false;
}

}  // namespace render
