// Mirrors the engine's audio state into SDL_mixer. Effects are found by id: the
// engine numbers them from 1 for the whole run and never reuses a number, so
// every effect started since the last update is the ids from the last one seen
// on, even one started and stopped within a frame (that one is not heard).
#include "render/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "eng/audio.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "asset_guard.h"

namespace render {
namespace {

struct Playing {
  unsigned id;
  int channel;
  bool paused;
};

int mixerVolume(float v) { return int(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME)); }

// ALSA's library prints each failure of its own on standard error ("ALSA lib
// confmisc.c:..."), about ten lines when there is no sound card; the player
// says it once instead. SDL loads ALSA's library itself, by the same name, so
// the handler set here is the one SDL's ALSA sees while the device is opened.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

void alsaQuiet(const char*, int, const char*, int, const char*, ...) {}

class AlsaMessagesOff {
 public:
  AlsaMessagesOff() {
    lib_ = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (lib_) set_ = reinterpret_cast<AlsaSetErrorHandler>(::dlsym(lib_, "snd_lib_error_set_handler"));
    if (set_) set_(&alsaQuiet);
  }
  // ALSA's own messages come back for what follows (a device lost while playing).
  ~AlsaMessagesOff() {
    if (set_) set_(nullptr);
    if (lib_) ::dlclose(lib_);
  }
  AlsaMessagesOff(const AlsaMessagesOff&) = delete;
  AlsaMessagesOff& operator=(const AlsaMessagesOff&) = delete;

 private:
  void* lib_ = nullptr;
  AlsaSetErrorHandler set_ = nullptr;
};

}  // namespace

struct SoundPlayer::Impl {
  bool audioUp = false, mixerUp = false;
  std::unordered_map<std::string, Mix_Chunk*> chunks;   // nullptr: no file
  std::unordered_map<std::string, Mix_Music*> tracks;   // nullptr: no file
  std::vector<Playing> playing;
  unsigned nextId = 1;
  std::string musicFile;  // the track given to the mixer, "" when none
  float effectsVolume = -1;

  ~Impl() {
    if (mixerUp) {
      Mix_HaltChannel(-1);
      Mix_HaltMusic();
      for (auto& [file, c] : chunks)
        if (c) Mix_FreeChunk(c);
      for (auto& [file, m] : tracks)
        if (m) Mix_FreeMusic(m);
      Mix_CloseAudio();
      Mix_Quit();
    }
    if (audioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  std::string pathOf(const std::string& file, const char* what) {
    std::string path = assetFile(file, "sound");
    // A refused name has had its line already.
    if (path.empty() && !outsideAssetFolder(file))
      eng::logLine(eng::LogLevel::Warn, "sound", std::string("no ") + what + " file " + file + ": silent");
    return path;
  }

  Mix_Chunk* chunk(const std::string& file) {
    auto it = chunks.find(file);
    if (it != chunks.end()) return it->second;
    Mix_Chunk* c = nullptr;
    std::string path = pathOf(file, "sound");
    if (!path.empty() && !(c = Mix_LoadWAV(path.c_str())))
      eng::logLine(eng::LogLevel::Warn, "sound", "cannot play " + path + ": " + Mix_GetError());
    chunks.emplace(file, c);
    return c;
  }

  Mix_Music* track(const std::string& file) {
    auto it = tracks.find(file);
    if (it != tracks.end()) return it->second;
    Mix_Music* m = nullptr;
    std::string path = pathOf(file, "music");
    if (!path.empty() && !(m = Mix_LoadMUS(path.c_str())))
      eng::logLine(eng::LogLevel::Warn, "sound", "cannot play " + path + ": " + Mix_GetError());
    tracks.emplace(file, m);
    return m;
  }

  void start(eng::AudioEngine* audio, unsigned id) {
    eng::EffectState st = audio->getEffectState(id);
    if (st != eng::EffectState::PLAYING && st != eng::EffectState::PAUSED) return;
    Mix_Chunk* c = chunk(audio->getEffectFile(id));
    if (!c) return;
    int ch = Mix_PlayChannel(-1, c, audio->isEffectLooping(id) ? -1 : 0);
    if (ch < 0) {
      // Every channel busy: make room, as a device's player would.
      Mix_AllocateChannels(Mix_AllocateChannels(-1) * 2);
      ch = Mix_PlayChannel(-1, c, audio->isEffectLooping(id) ? -1 : 0);
      if (ch < 0) return;
    }
    Mix_Volume(ch, mixerVolume(audio->getEffectsVolume()));
    bool paused = st == eng::EffectState::PAUSED;
    if (paused) Mix_Pause(ch);
    playing.push_back({id, ch, paused});
  }

  void updateEffects(eng::AudioEngine* audio) {
    // Channels that finished on their own are free for the mixer to reuse.
    playing.erase(std::remove_if(playing.begin(), playing.end(),
                                 [](const Playing& p) { return !Mix_Playing(p.channel); }),
                  playing.end());
    float volume = audio->getEffectsVolume();
    bool volumeChanged = volume != effectsVolume;
    effectsVolume = volume;
    for (auto it = playing.begin(); it != playing.end();) {
      eng::EffectState st = audio->getEffectState(it->id);
      if (st == eng::EffectState::PLAYING || st == eng::EffectState::PAUSED) {
        bool pause = st == eng::EffectState::PAUSED;
        if (pause && !it->paused) Mix_Pause(it->channel);
        if (!pause && it->paused) Mix_Resume(it->channel);
        it->paused = pause;
        if (volumeChanged) Mix_Volume(it->channel, mixerVolume(volume));
        ++it;
        continue;
      }
      if (!audio->hasEffectRunOut(it->id)) Mix_HaltChannel(it->channel);
      it = playing.erase(it);
    }
    // New effects, in the order they were played.
    while (audio->getEffectState(nextId) != eng::EffectState::NONE) start(audio, nextId++);
    for (unsigned id : audio->liveEffects()) {
      // Numbers below the engine's first after a reset are gone for good.
      if (id < nextId) continue;
      for (; nextId <= id; ++nextId) start(audio, nextId);
    }
  }

  void updateMusic(eng::AudioEngine* audio) {
    Mix_VolumeMusic(mixerVolume(audio->getBackgroundMusicVolume()));
    if (!audio->isBackgroundMusicLoaded()) {
      if (!musicFile.empty()) Mix_HaltMusic();
      musicFile.clear();
      return;
    }
    const std::string& file = audio->getBackgroundMusicFile();
    if (file != musicFile) {
      Mix_HaltMusic();
      musicFile = file;
      if (Mix_Music* m = track(file)) Mix_PlayMusic(m, audio->isBackgroundMusicLooping() ? -1 : 1);
    }
    if (!Mix_PlayingMusic()) return;
    bool playingNow = audio->isBackgroundMusicPlaying();
    if (playingNow && Mix_PausedMusic()) Mix_ResumeMusic();
    if (!playingNow && !Mix_PausedMusic()) Mix_PauseMusic();
  }
};

SoundPlayer::SoundPlayer() : impl_(std::make_unique<Impl>()) {}

SoundPlayer::~SoundPlayer() = default;

bool SoundPlayer::open(std::string& error) {
  AlsaMessagesOff quiet;
  // SDL would turn SIGTERM and SIGINT into quit events, which a run without a
  // window never reads: they keep their usual effect. (A window, opened first,
  // catches them itself.)
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no audio device: ") + SDL_GetError();
    return false;
  }
  impl_->audioUp = true;
  Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    error = std::string("no audio device: ") + Mix_GetError();
    Mix_Quit();
    return false;
  }
  impl_->mixerUp = true;
  Mix_AllocateChannels(32);
  return true;
}

void SoundPlayer::update() {
  if (!impl_->mixerUp) return;
  eng::AudioEngine* audio = eng::AudioEngine::getInstance();
  impl_->updateEffects(audio);
  impl_->updateMusic(audio);
}

int SoundPlayer::channelOf(unsigned id) const {
  for (const Playing& p : impl_->playing)
    if (p.id == id) return p.channel;
  return -1;
}

}  // namespace render
