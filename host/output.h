// What a run shows and plays besides its trace. Headless it is nothing: the
// host library draws nothing and links nothing to draw with. The `surgery`
// program passes one that draws into a window, plays sound and takes snapshots
// (host/window_output.cpp, on the render library).
#pragma once

#include <functional>
#include <memory>
#include <string>

struct Options;

class Output {
 public:
  virtual ~Output() = default;
  // After every frame: shows it, brings the sound up to date, and queues the
  // window's input (mouse as finger 0, keys) for the next frame.
  virtual void afterFrame() {}
  // Writes the current frame as a PNG at the frame size; false with a message
  // when it cannot.
  virtual bool snapshot(const std::string& path, std::string& error) {
    (void)path;
    error = "this program draws nothing, so it takes no snapshot";
    return false;
  }
  // True when there is a window to play in: the run goes on after its script
  // until the window is closed or the game ends the program.
  virtual bool interactive() const { return false; }
  // What ended the run though no check failed (the display lost), in one line;
  // empty when nothing did. Such a run exits 1.
  virtual std::string failure() const { return {}; }
};

// Makes the output for a run's options; nullptr (or no factory) means headless.
// `error` explains a failure to open what the options ask for.
using OutputFactory = std::function<std::unique_ptr<Output>(const Options&, std::string& error)>;
