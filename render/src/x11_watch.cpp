#include "x11_watch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace render {

namespace {

Display* watchedDisplay = nullptr;
::Window watched = 0;
bool gone = false;
// The first X error not about the window itself, kept until the events read
// with it tell whether the window is gone (X reports a destruction by another
// client as an event, which may be read after errors it caused: a resize's
// TranslateCoords, a FreeGC).
bool pending = false;
XErrorEvent pendingError{};
// The connection broke; said once, from the first report of it.
std::string lost;
// The handlers before ours (SDL's, which hands on to Xlib's, which exits).
XErrorHandler handedOn = nullptr;
XIOErrorHandler ioHandedOn = nullptr;

int onXError(Display* display, XErrorEvent* error) {
  if (watched == 0) return handedOn ? handedOn(display, error) : 0;
  if (error->resourceid == watched) gone = true;
  // Once the window or the connection is gone, whatever X says is part of that.
  if (gone || !lost.empty()) return 0;
  if (!pending) {
    pending = true;
    pendingError = *error;
  }
  return 0;
}

// Called by Xlib when the connection breaks, before its exit handler; no
// request may be made here.
int onXIOError(Display* display) {
  if (display != watchedDisplay || watched == 0) return ioHandedOn ? ioHandedOn(display) : 0;
  if (lost.empty())
    lost = std::string("the X server of display ") + DisplayString(display) +
           " went away (the connection broke): the game leaves as on a close";
  return 0;
}

// Xlib's exit handler for the watched display: returning leaves the process
// running, with every later request on the display a no-op.
void onXIOExit(Display*, void*) {}

void handOnPending() {
  if (!pending) return;
  pending = false;
  if (handedOn) handedOn(pendingError.display, &pendingError);
}

}  // namespace

void watchX11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  watchedDisplay = info.info.x11.display;
  watched = info.info.x11.window;
  gone = false;
  pending = false;
  lost.clear();
  XErrorHandler before = XSetErrorHandler(onXError);
  if (before != onXError) handedOn = before;
  XIOErrorHandler ioBefore = XSetIOErrorHandler(onXIOError);
  if (ioBefore != onXIOError) ioHandedOn = ioBefore;
  XSetIOErrorExitHandler(watchedDisplay, onXIOExit, nullptr);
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

void settleX11Errors() {
  if (!pending || watched == 0) return;
  if (gone || !lost.empty()) {
    pending = false;
    return;
  }
  // No word of the window's end among the events: ask for it (a window that
  // is gone fails the request, and the handler above takes that in).
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(watchedDisplay, watched, &attributes)) gone = true;
  if (gone || !lost.empty()) pending = false;
  else handOnPending();
}

bool watchedWindowGone() { return watched != 0 && gone; }

const std::string& displayLost() { return lost; }

void settleX11Window() {
  if (watched == 0) return;
  if (watchedDisplay && lost.empty()) XSync(watchedDisplay, False);
  if (!gone && lost.empty()) handOnPending();
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  watched = 0;
  watchedDisplay = nullptr;
  gone = false;
  pending = false;
}

}  // namespace render
