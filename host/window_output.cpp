/*
 * Drives the screen and the sound card for the host through the render library. Either factory
 * builds an SdlOutput and opens it from the options; afterFrame then serves whichever parts were
 * opened. A null window_ or sound_ means that part is off, and a snapshot needs neither, only the
 * frame size taken from the options.
 */
#include "window_output.h"

#include <cstdio>
#include <memory>

#include "eng/log.h"
#include "options.h"
#include "render/scene_renderer.h"
#include "render/sound.h"
#include "render/window.h"

namespace {

class SdlOutput : public Output {
 public:
  explicit SdlOutput(const Options& o) : width_(o.frameWidth), height_(o.frameHeight) {}

  bool open(const Options& o, std::string& error) {
    // The window comes first and its failure ends the open, so no sound device is tried for a run
    // that cannot start.
    if (o.window) {
      window_ = std::make_unique<render::GameWindow>();
      if (!window_->open(width_, height_, "Surgery", error)) return false;
    }
    if (o.sound) {
      // The game plays on without sound when the device cannot be opened.
      sound_ = std::make_unique<render::SoundPlayer>();
      std::string why;
      if (!sound_->open(why)) {
        // Said once, on standard error (even when quiet), before the run starts.
        std::fprintf(stderr, "surgery: no sound card to play on, the game goes on silent (%s)\n",
                     why.c_str());
        // Null again, so afterFrame skips the sound just as when none was asked for.
        sound_.reset();
      }
    }
    return true;
  }

  void afterFrame() override {
    if (sound_) sound_->update();
    if (window_) {
      window_->present();
      window_->pollInput();
    }
  }

  bool snapshot(const std::string& path, std::string& error) override {
    return render::writeSnapshot(path, width_, height_, error);
  }

  bool interactive() const override { return window_ != nullptr; }

  std::string failure() const override { return window_ ? window_->displayLost() : std::string(); }

 private:
  int width_, height_;
  std::unique_ptr<render::GameWindow> window_;
  std::unique_ptr<render::SoundPlayer> sound_;
};

}  // namespace

OutputFactory sdlOutput() {
  return [](const Options& o, std::string& error) -> std::unique_ptr<Output> {
    auto out = std::make_unique<SdlOutput>(o);
    if (!out->open(o, error)) return nullptr;
    return out;
  };
}

// C linkage keeps the name unmangled for the lookup. On failure the half-opened output is
// destroyed here.
extern "C" Output* surgery_open_output(const Options* options, std::string* error) {
  auto out = std::make_unique<SdlOutput>(*options);
  if (!out->open(*options, *error)) return nullptr;
  return out.release();
}
