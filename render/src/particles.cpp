#include "particles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "asset_guard.h"
#include "eng/log.h"
#include "eng/particle.h"

namespace render {
namespace {

constexpr float kDegrees = 0.0174532925f;
// Steps of a system brought forward on first sight, as the game's frames are.
constexpr float kStep = 1.f / 60.f;
// A longer gap between two draws (a stalled window) is simulated as this much.
constexpr double kLongestStep = 0.1;

// The most particles one system simulates here, whatever its file asks for.
constexpr int kMostParticles = 10000;
// A system first seen late is brought forward by at most this much game time,
// so that a long life cannot make one draw long.
constexpr double kLongestCatchUp = 10;

bool fitsFloat(double v) { return std::fabs(v) <= double(std::numeric_limits<float>::max()); }

// A number of the property list, or `fallback` when the key is absent, empty,
// not a number, or beyond a float (which the engine's loader refuses in its own
// settings too).
float number(const std::map<std::string, std::string>& props, const char* key, float fallback) {
  auto it = props.find(key);
  if (it == props.end() || it->second.empty()) return fallback;
  char* end = nullptr;
  double v = std::strtod(it->second.c_str(), &end);
  return end == it->second.c_str() || !fitsFloat(v) ? fallback : float(v);
}

// The particle count as a whole number in 0 .. kMostParticles.
int particleCount(const std::map<std::string, std::string>& props) {
  auto it = props.find("maxParticles");
  if (it == props.end() || it->second.empty()) return 0;
  double v = std::strtod(it->second.c_str(), nullptr);
  return std::isnan(v) ? 0 : int(std::clamp(v, 0.0, double(kMostParticles)));
}

// The keys whose values are numbers beyond a float, for the log.
std::string outOfRange(const std::map<std::string, std::string>& props) {
  std::string keys;
  for (const auto& [key, text] : props) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    bool whole = end != text.c_str() &&
                 text.find_first_not_of(" \t\r\n", size_t(end - text.c_str())) == std::string::npos;
    if (whole && !fitsFloat(v) && key != "maxParticles" && key != "duration")
      keys += (keys.empty() ? "" : ", ") + key;
  }
  return keys;
}

EmitterSettings readSettings(const std::map<std::string, std::string>& p) {
  EmitterSettings s;
  s.maxParticles = particleCount(p);
  s.radial = number(p, "emitterType", 0) == 1;
  s.life = std::max(0.f, number(p, "particleLifespan", 1));
  s.lifeVar = number(p, "particleLifespanVariance", 0);
  s.angle = number(p, "angle", 90);
  s.angleVar = number(p, "angleVariance", 0);
  s.speed = number(p, "speed", 0);
  s.speedVar = number(p, "speedVariance", 0);
  s.gravity = {number(p, "gravityx", 0), number(p, "gravityy", 0)};
  s.sourceVar = {number(p, "sourcePositionVariancex", 0), number(p, "sourcePositionVariancey", 0)};
  s.radialAccel = number(p, "radialAcceleration", 0);
  s.radialAccelVar = number(p, "radialAccelVariance", 0);
  s.tangentialAccel = number(p, "tangentialAcceleration", 0);
  s.tangentialAccelVar = number(p, "tangentialAccelVariance", 0);
  s.startSize = number(p, "startParticleSize", 8);
  s.startSizeVar = number(p, "startParticleSizeVariance", 0);
  s.endSize = number(p, "finishParticleSize", -1);
  s.endSizeVar = number(p, "finishParticleSizeVariance", 0);
  const char* channels[4] = {"Red", "Green", "Blue", "Alpha"};
  for (int k = 0; k < 4; ++k) {
    std::string c = channels[k];
    s.startColor[k] = number(p, ("startColor" + c).c_str(), 1);
    s.startColorVar[k] = number(p, ("startColorVariance" + c).c_str(), 0);
    s.endColor[k] = number(p, ("finishColor" + c).c_str(), k == 3 ? 0 : 1);
    s.endColorVar[k] = number(p, ("finishColorVariance" + c).c_str(), 0);
  }
  s.startSpin = number(p, "rotationStart", 0);
  s.startSpinVar = number(p, "rotationStartVariance", 0);
  s.endSpin = number(p, "rotationEnd", 0);
  s.endSpinVar = number(p, "rotationEndVariance", 0);
  s.maxRadius = number(p, "maxRadius", 0);
  s.maxRadiusVar = number(p, "maxRadiusVariance", 0);
  s.minRadius = number(p, "minRadius", 0);
  s.spinPerSecond = number(p, "rotatePerSecond", 0);
  s.spinPerSecondVar = number(p, "rotatePerSecondVariance", 0);
  s.emissionRate = number(p, "emissionRate", 0);
  return s;
}

// 0 .. 1; NaN, which variances of opposite infinities make, is 0.
float unitClamp(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

// splitmix64, as the host's monkey: the same sequence everywhere.
float random11(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return float(z >> 40) / float(1 << 23) - 1.f;
}

void emitOne(ParticleRun& run) {
  const EmitterSettings& s = run.settings;
  uint64_t& r = run.rng;
  Particle p;
  p.life = std::max(0.f, s.life + s.lifeVar * random11(r));
  if (p.life <= 0) return;
  p.pos = {s.sourceVar.x * random11(r), s.sourceVar.y * random11(r)};
  p.size = std::max(0.f, s.startSize + s.startSizeVar * random11(r));
  float end = s.endSize < 0 ? p.size : std::max(0.f, s.endSize + s.endSizeVar * random11(r));
  p.sizeStep = (end - p.size) / p.life;
  for (int k = 0; k < 4; ++k) {
    float a = unitClamp(s.startColor[k] + s.startColorVar[k] * random11(r));
    float b = unitClamp(s.endColor[k] + s.endColorVar[k] * random11(r));
    p.color[k] = a;
    p.colorStep[k] = (b - a) / p.life;
  }
  p.rotation = s.startSpin + s.startSpinVar * random11(r);
  p.rotationStep = (s.endSpin + s.endSpinVar * random11(r) - p.rotation) / p.life;
  float angle = (s.angle + s.angleVar * random11(r)) * kDegrees;
  if (s.radial) {
    p.angle = angle;
    p.radius = s.maxRadius + s.maxRadiusVar * random11(r);
    p.radiusStep = (s.minRadius - p.radius) / p.life;
    p.spin = (s.spinPerSecond + s.spinPerSecondVar * random11(r)) * kDegrees;
    p.pos = {std::cos(p.angle) * p.radius, std::sin(p.angle) * p.radius};
  } else {
    float speed = s.speed + s.speedVar * random11(r);
    p.vel = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.radialAccel = s.radialAccel + s.radialAccelVar * random11(r);
    p.tangentialAccel = s.tangentialAccel + s.tangentialAccelVar * random11(r);
  }
  run.live.push_back(p);
}

void step(ParticleRun& run, float dt, bool emitting) {
  const EmitterSettings& s = run.settings;
  // Age and move what lives; erase in place so the storage stays.
  auto out = run.live.begin();
  for (Particle& p : run.live) {
    p.age += dt;
    if (p.age >= p.life) continue;
    if (s.radial) {
      p.angle += p.spin * dt;
      p.radius = std::max(0.f, p.radius + p.radiusStep * dt);
      p.pos = {std::cos(p.angle) * p.radius, std::sin(p.angle) * p.radius};
    } else {
      eng::Vec2 out1 = p.pos;
      float len = out1.length();
      eng::Vec2 radial = len > 0 ? out1 * (1.f / len) : eng::Vec2();
      eng::Vec2 tangential(-radial.y, radial.x);
      eng::Vec2 accel = s.gravity + radial * p.radialAccel + tangential * p.tangentialAccel;
      p.vel += accel * dt;
      p.pos += p.vel * dt;
    }
    p.size = std::max(0.f, p.size + p.sizeStep * dt);
    for (int k = 0; k < 4; ++k) p.color[k] += p.colorStep[k] * dt;
    p.rotation += p.rotationStep * dt;
    *out++ = p;
  }
  run.live.erase(out, run.live.end());

  if (!emitting) {
    run.emitDebt = 0;
    return;
  }
  double rate = s.emissionRate > 0 ? double(s.emissionRate)
                                    : (s.life > 0 ? double(s.maxParticles) / double(s.life) : 0);
  // Whole particles are emitted, the fraction carries to the next step. What is
  // due is at most what the system holds: a full system drops what it cannot
  // take rather than banking it, so no rate or life makes a step long.
  double due = double(run.emitDebt) + rate * double(dt);
  if (!(due < double(s.maxParticles))) due = double(s.maxParticles);  // NaN too
  int whole = int(due);
  run.emitDebt = float(due - whole);
  int room = s.maxParticles - int(run.live.size());
  for (int i = std::min(whole, room); i > 0; --i) emitOne(run);
}

}  // namespace

ParticleRun& ParticleStore::runFor(const eng::ParticleSystem* system, uint64_t drawNo, double now) {
  auto it = runs_.find(system);
  if (it == runs_.end()) {
    ParticleRun run;
    const auto& props = system->getProperties();
    run.settings = readSettings(props);
    if (std::string refused = outOfRange(props);
        !refused.empty() && firstMention("particle settings:" + system->getDescription()))
      eng::logLine(eng::LogLevel::Warn, "render",
                   "particle file " + system->getDescription() + ": " + refused +
                       " out of range, drawn with the usual value");
    if (auto t = props.find("textureFileName"); t != props.end()) run.texture = t->second;
    auto additive = props.find("blendAdditive");
    run.additive = number(props, "blendFuncDestination", 771) == 1 ||
                   (additive != props.end() && additive->second == "true");
    run.live.reserve(size_t(run.settings.maxParticles));
    run.rng = std::hash<std::string>()(system->getDescription()) + ++made_;
    run.lastTime = now;
    // A system first seen after it started shows what it has emitted so far.
    if (system->isActive()) {
      double longestLife = double(run.settings.life) + double(run.settings.lifeVar);
      double behind = std::min({system->getElapsed(), longestLife, kLongestCatchUp});
      for (double t = 0; t + kStep * 0.5 < behind; t += kStep) step(run, kStep, true);
    }
    it = runs_.emplace(system, std::move(run)).first;
  }
  ParticleRun& run = it->second;
  double dt = std::clamp(now - run.lastTime, 0.0, kLongestStep);
  run.lastTime = now;
  if (dt > 0) step(run, float(dt), system->isActive());
  run.lastDraw = drawNo;
  return run;
}

bool ParticleStore::hasLive(const eng::ParticleSystem* system) const {
  auto it = runs_.find(system);
  return it != runs_.end() && !it->second.live.empty();
}

void ParticleStore::forgetUnseen(uint64_t drawNo) {
  for (auto it = runs_.begin(); it != runs_.end();)
    it = it->second.lastDraw == drawNo ? std::next(it) : runs_.erase(it);
}

}  // namespace render
