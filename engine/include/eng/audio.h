// Sound effects and background music. Headless nothing is heard: the engine keeps
// each effect's state and reports every call to the trace with the game time.
// Effect ids are never reused within a run. A non-looped effect ends after
// kNominalEffectSeconds of game time.
#pragma once

#include <string>
#include <vector>

namespace eng {

enum class EffectState { NONE, PLAYING, PAUSED, STOPPED };

class AudioEngine {
 public:
  static AudioEngine* getInstance();
  static void reset();
  static constexpr double kNominalEffectSeconds = 1.0;

  // Every call is traced; a name already preloaded stays one entry.
  void preloadEffect(const std::string& file);
  void unloadEffect(const std::string& file);
  // Returns a fresh id (> 0).
  unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.f,
                      float pan = 0.f, float gain = 1.f);
  void stopEffect(unsigned id);
  void pauseEffect(unsigned id);
  void resumeEffect(unsigned id);
  void stopAllEffects();
  // Pauses the effects now playing and remembers exactly those.
  void pauseAllEffects();
  // Resumes the effects the last pauseAllEffects paused (not one paused alone).
  void resumeAllEffects();
  EffectState getEffectState(unsigned id) const;
  const std::string& getEffectFile(unsigned id) const;
  bool isEffectLooping(unsigned id) const;
  // True when a non-looped effect stopped by running its nominal length, as
  // opposed to being stopped: a real sound of another length may play on.
  bool hasEffectRunOut(unsigned id) const;
  // Ids of effects playing or paused, in play order.
  std::vector<unsigned> liveEffects() const;

  void playBackgroundMusic(const std::string& file, bool loop = false);
  void stopBackgroundMusic(bool releaseData = false);
  void pauseBackgroundMusic();
  void resumeBackgroundMusic();
  bool isBackgroundMusicPlaying() const;
  // True while a track is set, playing or paused.
  bool isBackgroundMusicLoaded() const;
  bool isBackgroundMusicLooping() const;
  const std::string& getBackgroundMusicFile() const;
  void setBackgroundMusicVolume(float v);
  float getBackgroundMusicVolume() const;
  void setEffectsVolume(float v);
  float getEffectsVolume() const;
  // The names preloaded and not unloaded, each once, in the order of its first preload.
  const std::vector<std::string>& getPreloaded() const;

  // Engine use: ages non-looped effects.
  void advance(double dt);
};

// The usual name games use for it.
using SimpleAudioEngine = AudioEngine;

}  // namespace eng
