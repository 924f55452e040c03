// Particle systems read from ".plist" property lists. Headless nothing is drawn:
// a system keeps its emitter settings, emits for `duration` seconds of game time
// (-1: forever) and then is inactive; with auto-remove it leaves its parent once
// inactive. A missing or malformed file gives an empty system (no emitter
// settings, inactive at once) and one log line.
#pragma once

#include <map>
#include <string>

#include "eng/node.h"

namespace eng {

class ParticleSystem : public Node {
 public:
  static constexpr float kDurationInfinity = -1.f;
  static ParticleSystem* create(const std::string& plistFile);
  bool init(const std::string& plistFile);
  const std::string& getDescription() const override { return file_; }

  // True when the file was read and parsed.
  bool isLoaded() const { return loaded_; }
  // Raw property-list values by key (numbers and strings as text).
  const std::map<std::string, std::string>& getProperties() const { return props_; }
  int getTotalParticles() const { return totalParticles_; }

  void setDuration(float d) { duration_ = d; }
  float getDuration() const { return duration_; }
  bool isActive() const { return active_; }
  // Seconds of game time emitted so far; counted for a finite duration only.
  double getElapsed() const { return elapsed_; }
  void stopSystem();
  void resetSystem();
  void setAutoRemoveOnFinish(bool r) { autoRemove_ = r; }
  bool isAutoRemoveOnFinish() const { return autoRemove_; }
  void onEnter() override;
  void update(float dt) override;

 protected:
  ParticleSystem() = default;
 private:
  std::string file_;
  bool loaded_ = false;
  std::map<std::string, std::string> props_;
  int totalParticles_ = 0;
  float duration_ = kDurationInfinity;
  double elapsed_ = 0;
  bool active_ = false;
  bool autoRemove_ = false;
};

// The engine's usual name for the drawable system.
using ParticleSystemQuad = ParticleSystem;

}  // namespace eng
