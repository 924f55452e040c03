// The sound player on SDL's dummy audio driver, with short WAVs written here
// into a test asset folder: what the game does to an effect or the music
// through the engine reaches the mixer.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "eng/audio.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "render/sound.h"

namespace fs = std::filesystem;
using eng::AudioEngine;

namespace {

// A mono 16-bit WAV of a 440 Hz tone.
void writeWav(const fs::path& path, double seconds) {
  const uint32_t rate = 22050, samples = uint32_t(seconds * rate), bytes = samples * 2;
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  for (uint32_t i = 0; i < samples; ++i)
    u16(uint16_t(int16_t(8000 * std::sin(6.2831853 * 440.0 * i / rate))));
}

class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dir_ = fs::temp_directory_path() / ("sound-assets-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    writeWav(dir_ / "beep.wav", 3);
    writeWav(dir_ / "tune.wav", 3);
    eng::TextureCache::getInstance()->setAssetDirectory(dir_.string());
    AudioEngine::reset();
    std::string error;
    ASSERT_TRUE(player_.open(error)) << error;
  }
  void TearDown() override {
    AudioEngine::reset();
    eng::TextureCache::getInstance()->setAssetDirectory(SURGERY_ASSET_DIR);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  AudioEngine* audio() { return AudioEngine::getInstance(); }

  fs::path dir_;
  render::SoundPlayer player_;
};

TEST_F(Sound, PlayPauseResumeAndStopReachTheMixer) {
  unsigned id = audio()->playEffect("beep.wav", true);
  player_.update();
  int ch = player_.channelOf(id);
  ASSERT_GE(ch, 0) << "the effect got no channel";
  EXPECT_TRUE(Mix_Playing(ch));
  EXPECT_FALSE(Mix_Paused(ch));
  EXPECT_EQ(Mix_Volume(ch, -1), MIX_MAX_VOLUME);

  audio()->pauseEffect(id);
  player_.update();
  EXPECT_TRUE(Mix_Paused(ch));

  audio()->resumeEffect(id);
  audio()->setEffectsVolume(0.5f);
  player_.update();
  EXPECT_FALSE(Mix_Paused(ch));
  EXPECT_EQ(Mix_Volume(ch, -1), MIX_MAX_VOLUME / 2);

  audio()->pauseAllEffects();
  player_.update();
  EXPECT_TRUE(Mix_Paused(ch));
  audio()->resumeAllEffects();
  player_.update();
  EXPECT_FALSE(Mix_Paused(ch));

  audio()->stopEffect(id);
  player_.update();
  EXPECT_FALSE(Mix_Playing(ch));
  EXPECT_EQ(player_.channelOf(id), -1);
}

// An effect paused as soon as it is played starts paused; a second effect gets
// a channel of its own; stopping all silences both.
TEST_F(Sound, EffectsStartedTogetherAndStoppedTogether) {
  unsigned a = audio()->playEffect("beep.wav");
  unsigned b = audio()->playEffect("beep.wav", true);
  audio()->pauseEffect(b);
  player_.update();
  int ca = player_.channelOf(a), cb = player_.channelOf(b);
  ASSERT_GE(ca, 0);
  ASSERT_GE(cb, 0);
  EXPECT_NE(ca, cb);
  EXPECT_FALSE(Mix_Paused(ca));
  EXPECT_TRUE(Mix_Paused(cb));
  audio()->stopAllEffects();
  player_.update();
  EXPECT_EQ(Mix_Playing(-1), 0);
}

// The engine ends a non-looped effect after its nominal second; the real sound,
// longer, plays on rather than being cut.
TEST_F(Sound, AnEffectThatRunsOutInTheEngineIsLetFinish) {
  unsigned id = audio()->playEffect("beep.wav");
  player_.update();
  int ch = player_.channelOf(id);
  ASSERT_GE(ch, 0);
  audio()->advance(AudioEngine::kNominalEffectSeconds);
  ASSERT_EQ(audio()->getEffectState(id), eng::EffectState::STOPPED);
  player_.update();
  EXPECT_TRUE(Mix_Playing(ch));
}

TEST_F(Sound, AMissingFileIsOneLogLineAndSilence) {
  eng::LogCapture log;
  unsigned first = audio()->playEffect("nowhere.mp3");
  player_.update();
  unsigned second = audio()->playEffect("nowhere.mp3");
  player_.update();
  EXPECT_EQ(player_.channelOf(first), -1);
  EXPECT_EQ(player_.channelOf(second), -1);
  EXPECT_EQ(Mix_Playing(-1), 0);
  EXPECT_EQ(log.count("nowhere.mp3"), 1);
}

TEST_F(Sound, MusicPlaysPausesResumesAndStops) {
  audio()->playBackgroundMusic("tune.wav", true);
  audio()->setBackgroundMusicVolume(0.25f);
  player_.update();
  EXPECT_TRUE(Mix_PlayingMusic());
  EXPECT_FALSE(Mix_PausedMusic());
  EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 4);
  audio()->pauseBackgroundMusic();
  player_.update();
  EXPECT_TRUE(Mix_PausedMusic());
  audio()->resumeBackgroundMusic();
  player_.update();
  EXPECT_FALSE(Mix_PausedMusic());
  audio()->stopBackgroundMusic();
  player_.update();
  EXPECT_FALSE(Mix_PlayingMusic());
}

}  // namespace
