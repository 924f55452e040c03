// Particle simulation for drawing. The engine keeps a system's settings and
// whether it is emitting; the particles themselves exist only here, simulated in
// the system's own space from its property list (gravity or radial emitters,
// life, speed, angle, gravity, accelerations, start and end size, colour and
// spin) on the game time that passed between two draws. Each system has its own
// seeded generator: drawing never touches the game's random numbers.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "eng/base.h"

namespace eng {
class ParticleSystem;
}

namespace render {

struct Particle {
  eng::Vec2 pos, vel;
  float life = 0, age = 0;
  float size = 0, sizeStep = 0;
  float color[4] = {1, 1, 1, 1}, colorStep[4] = {0, 0, 0, 0};
  float rotation = 0, rotationStep = 0;
  // Radial emitters.
  float angle = 0, radius = 0, radiusStep = 0, spin = 0;
  float radialAccel = 0, tangentialAccel = 0;
};

struct EmitterSettings {
  int maxParticles = 0;
  bool radial = false;
  float life = 1, lifeVar = 0;
  float angle = 90, angleVar = 0;
  float speed = 0, speedVar = 0;
  eng::Vec2 gravity, sourceVar;
  float radialAccel = 0, radialAccelVar = 0, tangentialAccel = 0, tangentialAccelVar = 0;
  float startSize = 8, startSizeVar = 0, endSize = -1, endSizeVar = 0;
  float startColor[4] = {1, 1, 1, 1}, startColorVar[4] = {0, 0, 0, 0};
  float endColor[4] = {1, 1, 1, 0}, endColorVar[4] = {0, 0, 0, 0};
  float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
  float maxRadius = 0, maxRadiusVar = 0, minRadius = 0, spinPerSecond = 0, spinPerSecondVar = 0;
  float emissionRate = 0;
};

struct ParticleRun {
  EmitterSettings settings;
  std::string texture;
  bool textureLooked = false, textureFound = false;
  bool additive = false;
  std::vector<Particle> live;
  double lastTime = 0;
  float emitDebt = 0;
  uint64_t rng = 0;
  uint64_t lastDraw = 0;
};

// A colour channel of 0 .. 1 as 0 .. 255, clamped; NaN is 0.
inline uint8_t channelByte(float v) {
  return v > 0 ? (v < 1 ? uint8_t(v * 255.f) : uint8_t(255)) : uint8_t(0);
}

class ParticleStore {
 public:
  // The run of `system`, stepped to game time `now` (made, and brought forward
  // by the time the system has already emitted, on first sight).
  ParticleRun& runFor(const eng::ParticleSystem* system, uint64_t drawNo, double now);
  // Whether `system` had particles alive at its last draw.
  bool hasLive(const eng::ParticleSystem* system) const;
  // Drops the runs of systems not drawn in draw `drawNo`.
  void forgetUnseen(uint64_t drawNo);

 private:
  std::unordered_map<const eng::ParticleSystem*, ParticleRun> runs_;
  uint64_t made_ = 0;
};

}  // namespace render
