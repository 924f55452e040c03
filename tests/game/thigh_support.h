// The thigh surgery under test: the level's moves as a player makes them, in
// order, so that a test can play up to any step and try something there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/coin_panal.h"
#include "surgeries/Thigh_View.h"
#include "surgery_support.h"

namespace thigh_test {

using eng::Vec2;

// The right rail: thumb n stands in slot (n - 1) mod 3 once its page is in.
inline Vec2 thumbAt(int n) {
  constexpr float y[3] = {500, 325, 150};
  return {925, y[(n - 1) % 3]};
}
// Where the finger takes each tool or piece to its target.
inline constexpr Vec2 kBottle{100, 200};
inline constexpr Vec2 kSyringeAside{100, 300};
inline constexpr Vec2 kSiteFinger{621, 533};  // the tip 173 left and 100 below
inline constexpr Vec2 kSyringeOnThigh{622, 528};
inline constexpr Vec2 kSwab{100, 333};
inline constexpr Vec2 kRubFinger{563, 254};  // the tip on the stain
inline constexpr Vec2 kMarkerFinger{132, 630};
inline constexpr Vec2 kScalpelFinger{206, 315};
inline constexpr Vec2 kClampsFinger{448, 433};
// clamp_1 after each of the taps: set, open 1, open 2, open 3 (closing: back).
inline constexpr Vec2 kClamp1[4] = {{450, 374}, {455, 385}, {469, 402}, {478, 450}};
inline constexpr Vec2 kPlateOnDish{260, 75};
inline constexpr Vec2 kPlateZone{475, 355};
inline constexpr Vec2 kHole[13] = {{},         {208, 441}, {235, 431}, {262, 421}, {384, 386},
                                   {412, 376}, {527, 340}, {552, 333}, {581, 324}, {676, 323},
                                   {713, 311}, {659, 268}, {693, 252}};
inline Vec2 dishScrew(int k) {
  constexpr float x[6] = {366, 318, 268, 221, 175, 126};
  return {x[(k - 1) % 6], k <= 6 ? 136.f : 40.f};
}
// The finger that puts the driver's tip on each group's first screw.
inline constexpr Vec2 kGroupFinger[4] = {{752, 432}, {621, 448}, {452, 502}, {300, 546}};
inline constexpr Vec2 kNeedleTarget{122, 480};
// Over the patient but on no target of any tool.
inline constexpr Vec2 kOffTarget{800, 650};

class ThighTest : public surgery_test::SurgeryTest {
 protected:
  void open(int coins = 1500) {
    openLevel(thigh, Thigh_View::createScene(), coins);
    hud = coin_Thigh_View;
  }

  int lock() const { return thigh->getTouchLock(); }
  int stepNo() const { return thigh->getStepNo(); }
  int code(int n) const { return thigh->thumbOf(n)->getOpacity(); }
  eng::Node* node(const std::string& name) const { return thigh->getChildByName(name); }
  std::string stateText() const override {
    return "touchLock " + std::to_string(lock()) + ", stepNo " + std::to_string(stepNo());
  }

  void waitStep(int s, double seconds = 8) {
    waitFor([&] { return stepNo() == s && lock() == 0; }, seconds, "stepNo " + std::to_string(s));
  }
  // Touches free at step s with thumb n shown and the glow on it.
  void waitThumb(int n, int s, double seconds = 8) {
    waitFor(
        [&] {
          const eng::Node* t = thigh->thumbOf(n);
          return stepNo() == s && lock() == 0 && t->isVisible() &&
                 node("thumbGlow")->getPosition() == t->getPosition();
        },
        seconds, "thumb " + std::to_string(n) + " at stepNo " + std::to_string(s));
  }

  // ---- the level's moves, in play order ----
  std::vector<Stage> stages() override {
    std::vector<Stage> s;
    s.push_back({"syringe: buy", [&] {
                   waitFor([&] { return code(1) == 255 && lock() == 0; }, 3, "thumb 1 lit");
                   tap(thumbAt(1));
                   waitStep(0, 3);
                 }});
    s.push_back({"syringe: into the bottle", [&] {
                   waitThumb(1, 0);
                   down(thumbAt(1));
                   stepSeconds(0.4);
                   move(kBottle);
                   up(kBottle);
                 }});
    s.push_back({"syringe: to the site", [&] {
                   waitStep(3);
                   down(kSyringeAside);
                   move(kSiteFinger);
                   up(kSiteFinger);
                 }});
    s.push_back({"injection", [&] { waitStep(5); tap(kSyringeOnThigh); }});
    s.push_back({"swab: into the bottle", [&] {
                   waitThumb(2, 6);
                   down(thumbAt(2));
                   stepSeconds(0.4);
                   move(kBottle);
                   up(kBottle);
                 }});
    s.push_back({"swab: rub", [&] {
                   waitStep(8);
                   down(kSwab);
                   for (int i = 0; i < 245; ++i) move(kRubFinger + Vec2(float(i % 2), 0));
                   up(kRubFinger);
                 }});
    s.push_back({"marker", [&] { waitThumb(3, 10); carry(thumbAt(3), kMarkerFinger); }});
    s.push_back({"scalpel", [&] { waitThumb(4, 12, 10); carry(thumbAt(4), kScalpelFinger); }});
    s.push_back({"clamps", [&] { waitThumb(5, 14, 10); carry(thumbAt(5), kClampsFinger); }});
    s.push_back({"opening taps", [&] {
                   for (int i = 0; i < 3; ++i) {
                     waitStep(16 + i);
                     tap(kClamp1[i]);
                   }
                 }});
    s.push_back({"plate", [&] { waitStep(19); carry(kPlateOnDish, kPlateZone); }});
    for (int k = 1; k <= 12; ++k) {
      s.push_back({"screw " + std::to_string(k), [&, k] {
                     waitStep(21);
                     carry(dishScrew(k), kHole[k]);
                   }});
    }
    s.push_back({"screwdriver: buy", [&] { waitThumb(6, 23); tap(thumbAt(6)); waitStep(23, 3); }});
    for (int g = 1; g <= 4; ++g) {
      s.push_back({"group " + std::to_string(g), [&, g] {
                     waitThumb(6, 23);
                     carry(thumbAt(6), kGroupFinger[g - 1]);
                   }});
    }
    s.push_back({"closing taps", [&] {
                   for (int i = 0; i < 4; ++i) {
                     waitStep(25 + i);
                     tap(kClamp1[3 - i]);
                   }
                 }});
    s.push_back({"needle", [&] { waitThumb(7, 29); carry(thumbAt(7), kNeedleTarget); }});
    return s;
  }

  Thigh_View* thigh = nullptr;
  coin_panal* hud = nullptr;
};

}  // namespace thigh_test
