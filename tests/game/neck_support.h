// The neck surgery under test: the level's moves as a player makes them, in
// order, so that a test can play up to any step and try something there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/coin_panal.h"
#include "surgeries/Neck_Surgery_View.h"
#include "surgery_support.h"

namespace neck_test {

using eng::Vec2;

inline Vec2 thumbAt(int n) { return surgery_test::kLeftRailSlot[(n - 1) % 3]; }
// Where the finger puts each tool or piece on its target.
inline constexpr Vec2 kStrip2{538, 418};
inline constexpr Vec2 kStrip1{585, 372};
inline constexpr Vec2 kOverTray{820, 120};
inline constexpr Vec2 kWound{555, 362};
inline constexpr Vec2 kBonePiece{555, 352};
inline constexpr Vec2 kGel{589, 375};
inline constexpr Vec2 kTrayBone{814, 69};
inline constexpr Vec2 kBonePlace{551, 372};
inline constexpr Vec2 kCut{556, 351};
// The clamp's screw at its three places (it moves 75 a tap).
inline constexpr Vec2 kScrew[3] = {{632, 152}, {707, 152}, {782, 152}};
// Over the patient but on no target of any tool.
inline constexpr Vec2 kOffTarget{300, 600};
// A finger on the cotton's thumb line whose tip rubs the blood.
inline constexpr Vec2 kRubFinger{690, 280};

class NeckTest : public surgery_test::SurgeryTest {
 protected:
  // Opens the level with `coins` stored and three hearts.
  void open(int coins = 1500) {
    openLevel(neck, Neck_Surgery_View::createScene(), coins);
    hud = coin_Neck_Surgery_View_View;
  }

  int lock() const { return neck->getTouchLock(); }
  int stepNo() const { return neck->getStepNo(); }
  int code(int n) const { return neck->thumbOf(n)->getOpacity(); }
  eng::Node* node(const std::string& name) const { return neck->getChildByName(name); }
  std::string stateText() const override {
    return "touchLock " + std::to_string(lock()) + ", stepNo " + std::to_string(stepNo());
  }

  void waitFree(double seconds = 8) {
    waitFor([&] { return lock() == 0; }, seconds, "free touches");
  }
  void waitReady(int n, double seconds = 8) {
    waitFor([&] { return lock() == 0 && code(n) == 255; }, seconds, "thumb " + std::to_string(n) + " ready");
  }
  void waitStep(int s, double seconds = 8) {
    waitFor([&] { return stepNo() == s && lock() == 0; }, seconds, "stepNo " + std::to_string(s));
  }

  // ---- the level's moves, in play order ----
  std::vector<Stage> stages() override {
    std::vector<Stage> s;
    s.push_back({"magnet: buy", [&] { waitReady(1); tap(thumbAt(1)); waitFree(3); }});
    for (int i = 0; i < 2; ++i) {
      s.push_back({"magnet: strip " + std::to_string(i + 1), [&, i] {
                     waitReady(1);
                     down(thumbAt(1));
                     move(i == 0 ? kStrip2 : kStrip1);
                     stepSeconds(2.1);
                     move(kOverTray);
                     up(kOverTray);
                   }});
    }
    s.push_back({"sample: buy", [&] { waitReady(2); tap(thumbAt(2)); waitFree(3); }});
    s.push_back({"sample", [&] { waitReady(2); tap(thumbAt(2)); }});
    s.push_back({"cotton", [&] {
                   waitReady(3, 16);
                   down(thumbAt(3));
                   for (int i = 0; i < 245; ++i) move(kRubFinger + Vec2(float(i % 2), 0));
                   up(kRubFinger);
                 }});
    s.push_back({"clamp", [&] { waitReady(4); carry(thumbAt(4), kWound); }});
    s.push_back({"clamp: opening taps", [&] {
                   waitStep(6);
                   tap(kScrew[0]);
                   waitStep(7);
                   tap(kScrew[1]);
                 }});
    for (int i = 0; i < 2; ++i) {
      s.push_back({"forceps: piece " + std::to_string(i + 1), [&] {
                     waitReady(5);
                     carry(thumbAt(5), kBonePiece);
                     waitStep(12);
                     carry(kBonePiece, kOverTray);
                   }});
    }
    s.push_back({"gel: buy", [&] { waitReady(6); tap(thumbAt(6)); waitFree(3); }});
    s.push_back({"gel", [&] { waitReady(6); carry(thumbAt(6), kGel); }});
    s.push_back({"new bone", [&] { waitStep(16); carry(kTrayBone, kBonePlace); }});
    s.push_back({"clamp: closing taps", [&] {
                   waitStep(18);
                   tap(kScrew[2]);
                   waitStep(19);
                   tap(kScrew[1]);
                 }});
    s.push_back({"needle", [&] { waitReady(7, 10); carry(thumbAt(7), kCut); }});
    s.push_back({"last tool", [&] { waitReady(8, 10); carry(thumbAt(8), kCut); }});
    return s;
  }

  Neck_Surgery_View* neck = nullptr;
  coin_panal* hud = nullptr;
};

}  // namespace neck_test
