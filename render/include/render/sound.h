// Plays the engine's sound through SDL2_mixer. The engine keeps what a player
// would hear (each effect playing, paused or stopped, the music track, volumes
// and loops); after each frame the player brings the mixer up to that state.
// An effect or track whose file is not in the asset folder is one log line and
// silence. An effect that runs its nominal length in the engine is let finish
// on its own; one the game stops is cut.
#pragma once

#include <memory>
#include <string>

namespace render {

class SoundPlayer {
 public:
  SoundPlayer();
  ~SoundPlayer();
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  // Opens the audio device (SDL's driver choice; SDL_AUDIODRIVER=dummy for
  // none). False with a message when it cannot.
  bool open(std::string& error);
  // Starts, pauses, resumes and stops mixer channels and music as the engine's
  // state has changed since the last call.
  void update();
  // The mixer channel playing effect `id`, or -1.
  int channelOf(unsigned id) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace render
