// The audio engine, headless: nothing is heard, but every effect keeps the state a
// player would hear (playing, paused, stopped), non-looped effects run out after a
// nominal length of game time, and every call goes to the trace so that a run can
// be checked for the sounds it made and when.
#include "eng/audio.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "eng/action.h"
#include "eng/trace.h"

namespace eng {
namespace {

struct Effect {
  std::string file;
  bool loop = false;
  EffectState state = EffectState::PLAYING;
  double elapsed = 0;  // game time spent playing
  // Paused by pauseAllEffects (and so due back on resumeAllEffects), as opposed
  // to paused by the game itself.
  bool pausedByAll = false;
  bool ranOut = false;
};

struct AudioState {
  // Ids count from 1 for the whole run: reset() does not rewind them, so an id
  // the game kept from before can never name a new sound.
  unsigned nextId = 1;
  std::vector<Effect> effects;  // effects[i] has id idBase + i
  unsigned idBase = 1;          // id of effects[0]
  std::vector<unsigned> live;   // playing or paused, in play order
  // One entry per name, in the order of its first preload: a name preloaded
  // again is the same effect. A game names a few dozen, so a look along the
  // list costs less than a set beside it.
  std::vector<std::string> preloaded;
  std::string musicFile;
  bool musicLoaded = false;  // a track is set (playing or paused)
  bool musicPlaying = false;
  bool musicLoop = false;
  float musicVolume = 1.f;
  float effectsVolume = 1.f;
};

AudioState& state() {
  static AudioState s;
  return s;
}

Effect* find(unsigned id) {
  AudioState& s = state();
  if (id < s.idBase || id - s.idBase >= s.effects.size()) return nullptr;
  return &s.effects[id - s.idBase];
}

void dropLive(unsigned id) {
  auto& live = state().live;
  live.erase(std::remove(live.begin(), live.end(), id), live.end());
}

std::string num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(v));
  return buf;
}

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

}  // namespace

AudioEngine* AudioEngine::getInstance() {
  static AudioEngine instance;
  return &instance;
}

void AudioEngine::reset() {
  AudioState& s = state();
  unsigned next = s.nextId;
  s = AudioState();
  s.nextId = next;
  s.idBase = next;
}

void AudioEngine::preloadEffect(const std::string& file) {
  auto& p = state().preloaded;
  if (std::find(p.begin(), p.end(), file) == p.end()) p.push_back(file);
  trace("audio", "preload " + file);
}

void AudioEngine::unloadEffect(const std::string& file) {
  auto& p = state().preloaded;
  p.erase(std::remove(p.begin(), p.end(), file), p.end());
  trace("audio", "unload " + file);
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                 float gain) {
  AudioState& s = state();
  unsigned id = s.nextId++;
  Effect e;
  e.file = file;
  e.loop = loop;
  s.effects.push_back(std::move(e));
  s.live.push_back(id);
  std::string text = "play " + std::to_string(id) + " " + file;
  if (loop) text += " loop";
  if (pitch != 1.f || pan != 0.f || gain != 1.f)
    text += " pitch " + num(pitch) + " pan " + num(pan) + " gain " + num(gain);
  trace("audio", text);
  return id;
}

void AudioEngine::stopEffect(unsigned id) {
  trace("audio", "stop " + std::to_string(id));
  Effect* e = find(id);
  if (!e || e->state == EffectState::STOPPED) return;
  e->state = EffectState::STOPPED;
  e->pausedByAll = false;
  dropLive(id);
}

void AudioEngine::pauseEffect(unsigned id) {
  trace("audio", "pause " + std::to_string(id));
  Effect* e = find(id);
  if (!e) return;
  // The game's own pause wins over a pending resume-all: it wants this one quiet.
  if (e->state == EffectState::PLAYING || e->state == EffectState::PAUSED) {
    e->state = EffectState::PAUSED;
    e->pausedByAll = false;
  }
}

void AudioEngine::resumeEffect(unsigned id) {
  trace("audio", "resume " + std::to_string(id));
  Effect* e = find(id);
  if (!e || e->state != EffectState::PAUSED) return;
  e->state = EffectState::PLAYING;
  e->pausedByAll = false;
}

void AudioEngine::stopAllEffects() {
  trace("audio", "stop all");
  AudioState& s = state();
  for (unsigned id : s.live) {
    Effect* e = find(id);
    e->state = EffectState::STOPPED;
    e->pausedByAll = false;
  }
  s.live.clear();
}

void AudioEngine::pauseAllEffects() {
  trace("audio", "pause all");
  for (unsigned id : state().live) {
    Effect* e = find(id);
    if (e->state == EffectState::PLAYING) {
      e->state = EffectState::PAUSED;
      e->pausedByAll = true;
    }
  }
}

void AudioEngine::resumeAllEffects() {
  trace("audio", "resume all");
  for (unsigned id : state().live) {
    Effect* e = find(id);
    if (e->state == EffectState::PAUSED && e->pausedByAll) {
      e->state = EffectState::PLAYING;
      e->pausedByAll = false;
    }
  }
}

EffectState AudioEngine::getEffectState(unsigned id) const {
  const Effect* e = find(id);
  return e ? e->state : EffectState::NONE;
}

const std::string& AudioEngine::getEffectFile(unsigned id) const {
  static const std::string none;
  const Effect* e = find(id);
  return e ? e->file : none;
}

bool AudioEngine::isEffectLooping(unsigned id) const {
  const Effect* e = find(id);
  return e && e->loop;
}

bool AudioEngine::hasEffectRunOut(unsigned id) const {
  const Effect* e = find(id);
  return e && e->ranOut;
}

std::vector<unsigned> AudioEngine::liveEffects() const { return state().live; }

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
  AudioState& s = state();
  s.musicFile = file;
  s.musicLoaded = true;
  s.musicPlaying = true;
  s.musicLoop = loop;
  trace("audio", "music play " + file + (loop ? " loop" : ""));
}

void AudioEngine::stopBackgroundMusic(bool releaseData) {
  AudioState& s = state();
  s.musicLoaded = false;
  s.musicPlaying = false;
  if (releaseData) s.musicFile.clear();
  trace("audio", releaseData ? "music stop release" : "music stop");
}

void AudioEngine::pauseBackgroundMusic() {
  AudioState& s = state();
  if (s.musicLoaded) s.musicPlaying = false;
  trace("audio", "music pause");
}

void AudioEngine::resumeBackgroundMusic() {
  AudioState& s = state();
  if (s.musicLoaded) s.musicPlaying = true;
  trace("audio", "music resume");
}

// A paused track is not playing: the banner fitting restarts music only when
// this is false, as the device's player reports it.
bool AudioEngine::isBackgroundMusicPlaying() const { return state().musicPlaying; }

bool AudioEngine::isBackgroundMusicLoaded() const { return state().musicLoaded; }

bool AudioEngine::isBackgroundMusicLooping() const { return state().musicLoop; }

const std::string& AudioEngine::getBackgroundMusicFile() const { return state().musicFile; }

void AudioEngine::setBackgroundMusicVolume(float v) {
  state().musicVolume = clamp01(v);
  trace("audio", "music volume " + num(state().musicVolume));
}

float AudioEngine::getBackgroundMusicVolume() const { return state().musicVolume; }

void AudioEngine::setEffectsVolume(float v) {
  state().effectsVolume = clamp01(v);
  trace("audio", "effects volume " + num(state().effectsVolume));
}

float AudioEngine::getEffectsVolume() const { return state().effectsVolume; }

const std::vector<std::string>& AudioEngine::getPreloaded() const { return state().preloaded; }

void AudioEngine::advance(double dt) {
  AudioState& s = state();
  // Erasing in place keeps the live list's storage: no allocation per frame.
  auto out = s.live.begin();
  for (unsigned id : s.live) {
    Effect* e = find(id);
    if (e->state == EffectState::PLAYING && !e->loop) {
      e->elapsed += dt;
      if (e->elapsed >= kNominalEffectSeconds - kTimeEpsilon) {
        e->state = EffectState::STOPPED;
        e->pausedByAll = false;
        e->ranOut = true;
        trace("audio", "end " + std::to_string(id));
        continue;
      }
    }
    *out++ = id;
  }
  s.live.erase(out, s.live.end());
}

}  // namespace eng
