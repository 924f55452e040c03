// A window that shows the running scene in real time and is the device's screen
// for input: mouse button 1 is finger 0 (down, drag, up), Escape and Backspace
// are the back key. Closing the window ends the program, as the back key on the
// main menu does.
#pragma once

#include <memory>
#include <string>

namespace render {

class GameWindow {
 public:
  GameWindow();
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // A window of width x height pixels (the frame size). False with a message when
  // there is no display.
  bool open(int width, int height, const std::string& title, std::string& error);
  // Draws the running scene and shows it; skipped while the window is hidden or
  // minimised, when the last drawing began less than 12 ms ago (frames run
  // faster than a screen shows them), and when drawing would take more than
  // half of the time.
  void present();
  // Queues the window's input into the game's view; it is dispatched at the next
  // frame, as a device's input is.
  void pollInput();
  // Why the run ended on the display's loss (the X server gone), in one line;
  // empty when it did not.
  const std::string& displayLost() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace render
