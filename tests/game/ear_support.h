// The ear surgery under test: the level's moves as a player makes them, in
// order, so that a test can play up to any step and try something there. The
// scene keeps one state per tool; the waits read those states.
#pragma once

#include <string>
#include <vector>

#include "services/coin_panal.h"
#include "surgeries/ear_Surgery.h"
#include "tool_state_support.h"

namespace ear_test {

using eng::Vec2;
using T = ear_Surgery;

// Three thumbs share the screen at a time, so tools 1, 4, 7 and 10 all sit at the first slot. Tool
// 8 gives (8 - 1) % 3 = 1, which is (940, 322). Tools count from 1; a 0 would index before the
// array.
inline constexpr Vec2 kSlot[3] = {{940, 493}, {940, 322}, {940, 157}};
inline Vec2 thumbAt(int n) { return kSlot[(n - 1) % 3]; }
// Where the finger puts each tool so that its tip meets the target.
inline constexpr Vec2 kOnBottle{635, 432};
// Serves twice: the tap that fills the syringe lands here, and the drag to the ring starts here,
// since the syringe has left its thumb by then.
inline constexpr Vec2 kSyringeOnBottle{632, 358};
inline constexpr Vec2 kAtRing{536, 474};
inline constexpr Vec2 kOnBowl{626, 339};
inline constexpr Vec2 kSwabDipped{622, 282};
inline constexpr Vec2 kRub{504, 223};
inline constexpr Vec2 kMarkerStart{434, 601};
inline constexpr Vec2 kBladeStart{484, 583};
inline constexpr Vec2 kOnCut{376, 320};
inline constexpr Vec2 kClamp{378, 204};
inline constexpr Vec2 kDrill{196, 250};
inline constexpr Vec2 kCameraSpot{167, 129};
inline constexpr Vec2 kCamera{154, 108};
inline constexpr Vec2 kDirt[3] = {{267, 149}, {284, 396}, {480, 176}};
inline constexpr Vec2 kDirtTray{62, 13};
inline constexpr Vec2 kLaser[2] = {{824, 404}, {789, 485}};
// Each cream point lies (17, 89) from the laser point of the same index, the difference between
// the two tools' grips; a change to one pair needs the same shift in the other.
inline constexpr Vec2 kCream[2] = {{841, 493}, {806, 574}};
inline constexpr Vec2 kGlue{216, 328};
inline constexpr Vec2 kClampTray{203, 99};
inline constexpr Vec2 kNeedleSpot{314, 520};
inline constexpr Vec2 kNeedleWaits{246, 542};
// Over the patient but on no target of any tool.
inline constexpr Vec2 kOffTarget{700, 650};

class EarTest : public tool_state_test::ToolStateTest {
 protected:
  void open(int coins = 1500) {
    openLevel(ear, ear_Surgery::createScene(), coins);
    hud = Coin_ear_Surgery;
  }

  int st(int tool) const { return ear->state(tool); }
  eng::Node* node(const std::string& name) const { return ear->getChildByName(name); }
  std::string stateText() const override {
    std::string s = "states";
    // The clamp's removal has a state number of its own, apart from tool 5 that sets the clamp, so
    // the loop runs up to it.
    for (int t = 1; t <= T::kClampRemoval; ++t) s += " " + std::to_string(ear->state(t));
    return s;
  }
  // Waits for exactly v, not for "v or later": a state that has already moved on times out, and
  // the message names the tool and the state.
  void waitState(int tool, int v, double seconds = 8) {
    waitFor([&] { return st(tool) == v; }, seconds,
            "tool " + std::to_string(tool) + " state " + std::to_string(v));
  }
  // The tap only pays. The pause lets the purchase settle before the next stage presses the same
  // thumb; "injection: bottle" has no wait of its own and relies on it.
  void buy(int n) {
    tap(thumbAt(n));
    stepSeconds(1.05);
  }
  // Each tap waits until the state is back at the awaited value. Nothing is awaited after the
  // third tap, so the next stage's own wait covers its outcome.
  void clampTaps(int tool, int awaited) {
    for (int i = 0; i < 3; ++i) {
      waitState(tool, awaited, 2);
      tap(kClamp);
    }
  }

  // ---- the level's moves, in play order ----
  std::vector<Stage> stages() override {
    // Building the list plays nothing. The lambdas use only members, so they may run after this
    // method returns, but open() must have set the scene by then.
    std::vector<Stage> s;
    s.push_back({"injection: buy", [&] { waitState(1, 1); buy(1); }});
    s.push_back({"injection: bottle", [&] { down(thumbAt(1)); move(kOnBottle); up(kOnBottle); }});
    s.push_back({"injection: fill", [&] { waitState(1, 4); tap(kSyringeOnBottle); }});
    s.push_back({"injection: give", [&] { waitState(1, 6); carry(kSyringeOnBottle, kAtRing); }});
    s.push_back({"swab: dip", [&] { waitState(2, 1); carry(thumbAt(2), kOnBowl); }});
    s.push_back({"swab: rub", [&] {
                   waitState(2, 4);
                   // One touch is held through the whole rub, starting where the dipped swab waits
                   // rather than at its thumb.
                   down(kSwabDipped);
                   rubAt(kRub, 248);
                   up(kRub);
                 }});
    s.push_back({"marker", [&] { waitState(3, 1); carry(thumbAt(3), kMarkerStart); }});
    s.push_back({"blade", [&] { waitState(4, 1); carry(thumbAt(4), kBladeStart); }});
    s.push_back({"clamp: set", [&] { waitState(5, 1); carry(thumbAt(5), kOnCut); }});
    s.push_back({"clamp: open", [&] { clampTaps(5, 3); }});
    s.push_back({"drill", [&] {
                   waitState(6, 1);
                   down(thumbAt(6));
                   rubAt(kDrill, 250);
                   up(kDrill);
                 }});
    s.push_back({"camera: set", [&] { waitState(7, 1); carry(thumbAt(7), kCameraSpot); }});
    s.push_back({"camera: tap", [&] { tap(kCamera); }});
    s.push_back({"tweezer", [&] {
                   // Every piece needs a fresh pick from the thumb, and the finger stays down from
                   // the piece to the tray, as lifting between them would be a release short of
                   // the tray.
                   for (Vec2 piece : kDirt) {
                     waitState(8, 1);
                     down(thumbAt(8));
                     move(piece);
                     move(kDirtTray);
                     up(kDirtTray);
                   }
                 }});
    s.push_back({"laser", [&] {
                   waitState(9, 1);
                   down(thumbAt(9));
                   // Unlike the cream, which is picked anew for each spot, the laser treats both
                   // spots in a single hold and is let go at the last.
                   for (Vec2 p : kLaser) rubAt(p, 20);
                   up(kLaser[1]);
                 }});
    s.push_back({"cream: buy", [&] { waitState(10, 1); buy(10); }});
    s.push_back({"cream", [&] {
                   for (Vec2 spot : kCream) {
                     // State 1 is also what the purchase waited for, so on the first round this
                     // cannot tell bought from unbought; on the second it waits for the cream to
                     // be ready again.
                     waitState(10, 1);
                     carry(thumbAt(10), spot);
                   }
                 }});
    s.push_back({"glue", [&] { waitState(11, 1); carry(thumbAt(11), kGlue); }});
    s.push_back({"clamp: close", [&] { clampTaps(T::kClampRemoval, 1); }});
    s.push_back({"clamp: to the tray", [&] {
                   waitState(T::kClampRemoval, 3);
                   carry(kClamp, kClampTray);
                 }});
    s.push_back({"needle", [&] { waitState(12, 1); carry(thumbAt(12), kNeedleSpot); }});
    s.push_back({"needle: sew", [&] { tap(kNeedleWaits); }});
    return s;
  }

  // Null until open() runs; the helpers above read it unchecked.
  ear_Surgery* ear = nullptr;
  coin_panal* hud = nullptr;
};

}  // namespace ear_test
