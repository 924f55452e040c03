// The window destroyed from outside, or the display lost: a window manager or
// `xdotool windowclose` may destroy an X window rather than ask it to close,
// and the X server may go away under a run. Xlib's own answer to either (the
// errors that follow a destroyed window, a broken connection) is to end the
// process at once, before the settings store's last flush; watched, the first
// is a close like any other and the second ends the run through its normal end.
#pragma once

#include <string>

union SDL_Event;
struct SDL_Window;

namespace render {

// Watches `window` when it is an X window (else does nothing): X errors once it
// is gone no longer end the process, its destruction is told by
// watchedWindowGone() and the connection's loss by displayLost(). One window at
// a time.
void watchX11Window(SDL_Window* window);

// Reads an event for the watched window's destruction.
void noteX11Event(const SDL_Event& e);

// After a batch of events: an X error that came before the window's
// destruction was known is settled, part of the close when the window is gone,
// else handed on to the handler before ours (Xlib's, which ends the process).
void settleX11Errors();

// The watched window was destroyed from outside.
bool watchedWindowGone();

// The connection to the X server broke (the server ended or was killed); the
// reason in one line (empty while connected). Nothing more is sent to it.
const std::string& displayLost();

// After the window's teardown (SDL destroys it again, which X refuses): takes
// in the errors that caused, while they are still harmless, and stops watching.
void settleX11Window();

}  // namespace render
