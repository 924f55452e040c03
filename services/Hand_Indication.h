// The tutorial hint layer of the surgery scenes: a fixed pool of pointing sprites
// (two hands, 19 pulsing rings, one large and 15 small arrows), three particle
// slots and the spoken praise, all made once and parked at (10000, 10000) when
// not in use. Points are in the surgery layer's units, used as given. Pool
// indexes are 1-based; an index outside a pool does nothing.
#pragma once

#include <array>
#include <string>

#include "eng/eng.h"

class Hand_Indication : public eng::Layer {
 public:
  static eng::Scene* createScene();
  static Hand_Indication* create();
  ~Hand_Indication() override;
  bool init() override;

  static constexpr int kRings = 19;
  static constexpr int kArrows = 15;

  // `repeat` is taken as an unsigned count: -1 runs until the matching Hide.
  // Drag hint: the hand slides from `from` to `to` (1 s), fades (0.5 s), returns.
  void OneWayMove(eng::Vec2 from, eng::Vec2 to, int rotation, float delay, float scale, int repeat);
  void HideHand();
  // Ring `index` pulses between scale and scale + 0.1 (0.8 s a pulse); `extra` is
  // not read.
  void Round1Indi1(eng::Vec2 pos, float delay, float scale, int repeat, int index, int extra);
  void HideRound1(int index);
  void HideAllRound1(int count);
  // Small arrow `index` bounces in place (0.7 s jumps of height 10).
  void Arrow2Indi(eng::Vec2 pos, float delay, float scale, int repeat, int index);
  void HideArrow2(int index);
  void HideAllArrow2(int count);
  // The large arrow bounces in place (0.4 s jumps of height 10).
  void Arrow1Indi(eng::Vec2 pos, float delay, float scale, int repeat);
  void HideArrow1();
  // A burst that ends a tool step: after `delay` the system starts with
  // "tool_complete.mp3" and a praise. Particle1 uses a slot of its own.
  void Particle(eng::Vec2 pos, float scale, float delay, const std::string& plist);
  void Particle1(eng::Vec2 pos, float scale, float delay, const std::string& plist);
  // The level-end confetti: "QM_Full_Screen.mp3" and a praise after `delay`,
  // "cheer.mp3" 1 s later.
  void Full_Screen_Particle(eng::Vec2 pos, float scale, float delay, const std::string& plist);
  // The next of the ten praise voices, at most one per 1.6 s; a request within
  // the cool-down is dropped.
  void Appriciation();

  // Hints no scene uses.
  void TowWayMove(eng::Vec2 from, eng::Vec2 to, int rotation, float delay, float scale, int repeat);
  void TwoMove(eng::Vec2 a, eng::Vec2 b, eng::Vec2 c, int rotation, float delay, float scale,
               int repeat);
  void Blink(eng::Vec2 pos, int rotation, float delay, float scale, int repeat);
  void TapEffect(eng::Vec2 pos, float delay, float scale, int repeat, int rotation);
  void OneWayMove_Blink(eng::Vec2 from, eng::Vec2 to, int rotation, float delay, float scale,
                        int repeat);
  void OneWayMove_MoveTool(eng::Vec2 from, eng::Vec2 to, int rotation, float delay, float scale,
                           int repeat);
  void OneWayMove_Rotate(eng::Vec2 from, eng::Vec2 to, int rotation, float delay, float scale,
                         int repeat);

  // The pool sprite of a 1-based index, nullptr outside the pool.
  eng::Sprite* ring(int index) const;
  eng::Sprite* arrow(int index) const;

  // Its running delay is the praise cool-down.
  eng::Sprite* praiseTimer = nullptr;
  eng::Sprite* hintHand = nullptr;
  eng::Sprite* toolHand = nullptr;
  std::array<eng::Sprite*, kRings + 1> rings{};    // 1..19
  eng::Sprite* bigArrow = nullptr;
  std::array<eng::Sprite*, kArrows + 1> arrows{};  // 1..15
  eng::ParticleSystem* particleSlot = nullptr;
  eng::ParticleSystem* fullScreenSlot = nullptr;
  eng::ParticleSystem* particle1Slot = nullptr;

 private:
  eng::ParticleSystem* makeBurst(eng::Vec2 pos, float scale, const std::string& plist);
  // Starts what `slot` holds when it runs, with `sound` and a praise voice.
  eng::CallFunc* startBurst(eng::ParticleSystem* const& slot, const char* sound);
};

// The praise voice of app_cnt 1..10.
const char* praiseVoice(int number);
