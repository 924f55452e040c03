// Sound effects: the game keeps effect ids to stop or resume looped sounds later,
// and pauses everything under a pop-up. Stale ids must never name a new sound, and
// resuming after a pop-up must bring back exactly what the pop-up silenced.
#include <gtest/gtest.h>

#include <set>

#include "eng/audio.h"
#include "eng/director.h"
#include "eng/scene.h"
#include "eng/trace.h"

using eng::AudioEngine;
using eng::EffectState;

namespace {

class Audio : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioEngine::reset();
    audio_ = AudioEngine::getInstance();
  }
  void TearDown() override { AudioEngine::reset(); }
  AudioEngine* audio_ = nullptr;
};

TEST_F(Audio, IdsAreNeverReusedEvenAfterStopsAndAReset) {
  std::set<unsigned> seen;
  unsigned last = 0;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 5; ++i) {
      unsigned id = audio_->playEffect("Laser.mp3", i % 2 == 0);
      EXPECT_GT(id, last);
      EXPECT_TRUE(seen.insert(id).second);
      last = id;
      if (i % 2) audio_->stopEffect(id);
    }
    audio_->stopAllEffects();
    AudioEngine::reset();
  }
  // An id kept from before the reset names nothing now.
  EXPECT_EQ(audio_->getEffectState(last), EffectState::NONE);
}

TEST_F(Audio, ResumeAllBringsBackExactlyWhatPauseAllSilenced) {
  unsigned playing = audio_->playEffect("Laser.mp3", true);
  unsigned pausedByGame = audio_->playEffect("drill 2.mp3", true);
  unsigned stoppedLater = audio_->playEffect("watchAlarm.mp3", true);
  unsigned pausedLater = audio_->playEffect("rubbing_cream.mp3", true);
  unsigned resumedLater = audio_->playEffect("Pen.mp3", true);
  unsigned ended = audio_->playEffect("bubble_pop.mp3");
  audio_->stopEffect(ended);
  audio_->pauseEffect(pausedByGame);

  audio_->pauseAllEffects();  // a pop-up opens
  for (unsigned id : {playing, pausedByGame, stoppedLater, pausedLater, resumedLater})
    EXPECT_EQ(audio_->getEffectState(id), EffectState::PAUSED) << id;
  // While the pop-up is open the game changes some of them itself.
  audio_->stopEffect(stoppedLater);
  audio_->pauseEffect(pausedLater);
  audio_->resumeEffect(resumedLater);
  audio_->pauseAllEffects();  // a second pause-all forgets nothing
  unsigned newDuringPopup = audio_->playEffect("close_popup.mp3", true);

  audio_->resumeAllEffects();  // it closes
  EXPECT_EQ(audio_->getEffectState(playing), EffectState::PLAYING);
  EXPECT_EQ(audio_->getEffectState(resumedLater), EffectState::PLAYING);
  EXPECT_EQ(audio_->getEffectState(pausedByGame), EffectState::PAUSED);
  EXPECT_EQ(audio_->getEffectState(pausedLater), EffectState::PAUSED);
  EXPECT_EQ(audio_->getEffectState(stoppedLater), EffectState::STOPPED);
  EXPECT_EQ(audio_->getEffectState(ended), EffectState::STOPPED);
  EXPECT_EQ(audio_->getEffectState(newDuringPopup), EffectState::PLAYING);

  // And a later resume-all does not pick up what the game paused on its own.
  audio_->resumeAllEffects();
  EXPECT_EQ(audio_->getEffectState(pausedByGame), EffectState::PAUSED);
  EXPECT_EQ(audio_->liveEffects(),
            (std::vector<unsigned>{playing, pausedByGame, pausedLater, resumedLater,
                                   newDuringPopup}));
}

TEST_F(Audio, OneShotEffectsEndAfterTheirNominalLengthOfPlayingTime) {
  unsigned once = audio_->playEffect("tool_complete.mp3");
  unsigned looped = audio_->playEffect("Laser.mp3", true);
  unsigned paused = audio_->playEffect("woosh.mp3");
  audio_->pauseEffect(paused);
  EXPECT_EQ(audio_->getEffectFile(once), "tool_complete.mp3");

  for (int i = 0; i < 59; ++i) audio_->advance(1.0 / 60);
  EXPECT_EQ(audio_->getEffectState(once), EffectState::PLAYING);
  audio_->advance(1.0 / 60);  // 60 frames of 1/60 s make the second
  EXPECT_EQ(audio_->getEffectState(once), EffectState::STOPPED);
  EXPECT_EQ(audio_->getEffectState(looped), EffectState::PLAYING);
  // Paused time does not count.
  EXPECT_EQ(audio_->getEffectState(paused), EffectState::PAUSED);
  audio_->resumeEffect(paused);
  audio_->advance(0.5);
  EXPECT_EQ(audio_->getEffectState(paused), EffectState::PLAYING);
  audio_->advance(0.5);
  EXPECT_EQ(audio_->getEffectState(paused), EffectState::STOPPED);
  EXPECT_EQ(audio_->liveEffects(), std::vector<unsigned>{looped});
}

TEST_F(Audio, TheFrameLoopAgesEffects) {
  eng::Director::reset();
  auto* d = eng::Director::getInstance();
  d->runWithScene(eng::Scene::create());
  unsigned id = audio_->playEffect("tool_complete.mp3");
  for (int i = 0; i < 61 && audio_->getEffectState(id) == EffectState::PLAYING; ++i)
    d->mainLoop(1.f / 60);
  EXPECT_EQ(audio_->getEffectState(id), EffectState::STOPPED);
  eng::Director::reset();
}

TEST_F(Audio, BackgroundMusicStatesAndVolumes) {
  EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
  audio_->resumeBackgroundMusic();  // nothing to resume
  EXPECT_FALSE(audio_->isBackgroundMusicPlaying());

  audio_->playBackgroundMusic("bgm_final1.mp3", true);
  EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
  EXPECT_EQ(audio_->getBackgroundMusicFile(), "bgm_final1.mp3");
  audio_->pauseBackgroundMusic();
  EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
  audio_->resumeBackgroundMusic();
  EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
  audio_->stopBackgroundMusic();
  audio_->resumeBackgroundMusic();  // a stopped track stays stopped
  EXPECT_FALSE(audio_->isBackgroundMusicPlaying());

  audio_->setBackgroundMusicVolume(0.3f);
  EXPECT_FLOAT_EQ(audio_->getBackgroundMusicVolume(), 0.3f);
  audio_->setEffectsVolume(1.7f);
  EXPECT_FLOAT_EQ(audio_->getEffectsVolume(), 1.f);
  audio_->setBackgroundMusicVolume(-1.f);
  EXPECT_FLOAT_EQ(audio_->getBackgroundMusicVolume(), 0.f);
}

TEST_F(Audio, CallsAreTracedInShortStableLines) {
  std::vector<std::string> lines;
  eng::setTraceSink([&](double, const std::string& cat, const std::string& text) {
    if (cat == "audio") lines.push_back(text);
  });
  audio_->preloadEffect("Pen.mp3");
  unsigned a = audio_->playEffect("Laser.mp3", true);
  unsigned b = audio_->playEffect("Ouch.mp3", false, 1.f, 0.f, 0.5f);
  audio_->pauseEffect(a);
  audio_->stopEffect(b);
  audio_->playBackgroundMusic("bgm_final1.mp3", true);
  eng::setTraceSink(nullptr);
  const std::string sa = std::to_string(a), sb = std::to_string(b);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "preload Pen.mp3", "play " + sa + " Laser.mp3 loop",
                       "play " + sb + " Ouch.mp3 pitch 1 pan 0 gain 0.5", "pause " + sa,
                       "stop " + sb, "music play bgm_final1.mp3 loop"}));
  EXPECT_EQ(audio_->getPreloaded(), std::vector<std::string>{"Pen.mp3"});
}

}  // namespace

namespace {

// A level start preloads its effects again each time it runs: a name preloaded
// again is the same effect, so the list stays as long as the names are many,
// however often they come, while every call still shows in the trace.
TEST_F(Audio, APreloadedNameIsOneEntryHoweverOftenItIsPreloaded) {
  int traced = 0;
  eng::setTraceSink([&](double, const std::string& cat, const std::string& text) {
    if (cat == "audio" && text.rfind("preload ", 0) == 0) ++traced;
  });
  for (int start = 0; start < 1000; ++start)
    for (const char* file : {"Pen.mp3", "drop2.mp3", "Pen.mp3", "oh_no.mp3"}) audio_->preloadEffect(file);
  EXPECT_EQ(traced, 4000);
  EXPECT_EQ(audio_->getPreloaded(), (std::vector<std::string>{"Pen.mp3", "drop2.mp3", "oh_no.mp3"}));
  // Unloaded, a name goes; preloaded again it comes back at the end, once.
  audio_->unloadEffect("Pen.mp3");
  audio_->preloadEffect("Pen.mp3");
  audio_->preloadEffect("Pen.mp3");
  eng::setTraceSink(nullptr);
  EXPECT_EQ(audio_->getPreloaded(), (std::vector<std::string>{"drop2.mp3", "oh_no.mp3", "Pen.mp3"}));
}

}  // namespace
