// A timed action that plays one sound effect while it runs: the effect starts
// with the action and is stopped when the action stops (its time is up, or its
// owner stops or drops it), so a sound can sit in a sequence with a fixed length.
#pragma once

#include <string>

#include "eng/action.h"

class SoundAction : public eng::ActionInterval {
 public:
  // Autoreleased; nullptr when the duration cannot be set.
  static SoundAction* create(const std::string& file, float duration);
  ~SoundAction() override;
  bool init(const std::string& file, float duration);

  // A fresh, unstarted action with the same file and duration.
  SoundAction* clone() const override;
  // A sound has no reverse: the same as clone.
  SoundAction* reverse() const override;
  void startWithTarget(eng::Node* target) override;
  void stop() override;

  const std::string& getFileName() const { return fileName; }
  // The effect started by the last start; 0 before any.
  unsigned getID() const { return soundId; }

 protected:
  SoundAction() = default;

 private:
  std::string fileName;
  unsigned soundId = 0;
  // Started and not yet stopped: a node that drops the action (stopAction,
  // stopAllActions) does not call stop(), so the effect is stopped when the
  // action goes.
  bool sounding = false;
};
