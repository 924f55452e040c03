/*
 * Ties one sound effect to the life of a timed action. startWithTarget plays the file and keeps
 * its id; stop, or the destructor if stop was never called, ends that effect, and the sounding
 * flag prevents ending it twice.
 */
#include "services/SoundAction.h"

#include <new>

#include "eng/audio.h"

SoundAction* SoundAction::create(const std::string& file, float duration) {
  SoundAction* action = new (std::nothrow) SoundAction();
  if (!action) return nullptr;
  if (!action->init(file, duration)) {
    delete action;
    return nullptr;
  }
  action->autorelease();
  return action;
}

SoundAction::~SoundAction() {
  if (sounding) eng::AudioEngine::getInstance()->stopEffect(soundId);
}

bool SoundAction::init(const std::string& file, float duration) {
  if (!initWithDuration(duration)) return false;
  // getFileName returns a reference to this very string, so init may be handed its own member;
  // that needs no copy.
  if (&file != &fileName) fileName = file;
  return true;
}

SoundAction* SoundAction::clone() const { return create(getFileName(), getDuration()); }

SoundAction* SoundAction::reverse() const { return clone(); }

void SoundAction::startWithTarget(eng::Node* target) {
  ActionInterval::startWithTarget(target);
  soundId = eng::AudioEngine::getInstance()->playEffect(fileName, false, 1.f, 0.f, 1.f);
  sounding = true;
}

void SoundAction::stop() {
  ActionInterval::stop();
  // Only this action's own effect: a copy started elsewhere keeps playing.
  if (sounding) eng::AudioEngine::getInstance()->stopEffect(soundId);
  sounding = false;
}
