// The window destroyed from outside: a window manager or `xdotool windowclose`
// may destroy an X window rather than ask it to close. Xlib's own answer to the
// errors that follow (drawing into a window that is gone) is to end the
// process at once, before the settings store's last flush; watched, the loss is
// a close like any other.
#pragma once

union SDL_Event;
struct SDL_Window;

namespace render {

// Watches `window` when it is an X window (else does nothing): X errors about
// it no longer end the process, and its destruction is told by
// watchedWindowGone(). One window at a time.
void watchX11Window(SDL_Window* window);

// Reads an event for the watched window's destruction.
void noteX11Event(const SDL_Event& e);

// The watched window was destroyed from outside.
bool watchedWindowGone();

// After the window's teardown (SDL destroys it again, which X refuses): takes
// in the errors that caused, while they are still harmless, and stops watching.
void settleX11Window();

}  // namespace render
