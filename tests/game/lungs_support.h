// The lungs surgery under test: the level's moves as a player makes them, in
// order, so that a test can play up to any step and try something there. The
// scene keeps one state per tool; the waits read those states.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/coin_panal.h"
#include "surgeries/lungs_Surgery.h"
#include "tool_state_support.h"

namespace lungs_test {

using eng::Vec2;
using T = lungs_Surgery;

// The icons share three places, and tool numbers start at 1: tools 1, 4, 7 and 10 use the first,
// while tool 8 gives (8 - 1) % 3 = 1, the second. The point alone does not tell which tool it
// takes, so the stages wait for a tool's state first.
inline constexpr Vec2 kSlot[3] = {{84, 493}, {84, 322}, {84, 157}};
inline Vec2 iconAt(int n) { return kSlot[(n - 1) % 3]; }
// The finger goes to a spot plus the tool's tip offset: the laser reaches the first spot from (626
// + 115, 398 + 2) = (741, 400).
inline constexpr Vec2 kSpots[5] = {{626, 398}, {667, 324}, {613, 225}, {441, 236}, {429, 402}};
// Where the finger puts each tool's tip on its target.
inline constexpr Vec2 kOnBottle{332, 412};
inline constexpr Vec2 kSyringeOnBottle{332, 308};
inline constexpr Vec2 kAtSite{801, 552};
inline constexpr Vec2 kOnIodine{326, 339};
inline constexpr Vec2 kSwabDipped{322, 282};
inline constexpr Vec2 kRub{628, 226};
inline constexpr Vec2 kMarkerStart{648, 638};
inline constexpr Vec2 kScalpelStart{701, 611};
inline constexpr Vec2 kTrayClamp{857, 68};
inline constexpr Vec2 kWound{513, 392};
inline constexpr Vec2 kHandle{740, 188};
inline constexpr Vec2 kClampJaw{541, 328};
inline constexpr Vec2 kOverClampTray{770, 96};
inline constexpr Vec2 kNeedleTarget{518, 535};
inline constexpr Vec2 kNeedleWaits{400, 519};
inline constexpr Vec2 kLaserTip{115, 2};
inline constexpr Vec2 kBovieTip{133, 97};
inline constexpr Vec2 kCreamTip{132, 91};
// Over the patient but on no target of any tool.
inline constexpr Vec2 kOffTarget{250, 650};

class LungsTest : public tool_state_test::ToolStateTest {
 protected:
  // The default 1500 coins cover all three locked tools (500 + 100 + 80 = 680), so the whole level
  // can be played. A test of a purchase passes its own balance.
  void open(int coins = 1500) {
    openLevel(lungs, lungs_Surgery::createScene(), coins);
    hud = Coin_lungs_Surgery;
  }

  int st(T::Tool t) const { return lungs->state(t); }
  eng::Node* node(const std::string& name) const { return lungs->getChildByName(name); }
  std::string stateText() const override {
    std::string s = "states";
    for (int t = 0; t < T::kToolStates; ++t) s += " " + std::to_string(lungs->state(T::Tool(t)));
    return s;
  }
  // Waits for exactly v, not for v or later. For most tools a ready state n is followed by n + 1
  // in the hand and n + 2 on the flight home, so the syringe goes 1, 2, 3 when dropped but reaches
  // 4 when set on the bottle.
  void waitState(T::Tool t, int v, double seconds = 8) {
    waitFor([&] { return st(t) == v; }, seconds, "tool state " + std::to_string(t) + " = " + std::to_string(v));
  }
  // The pause outlasts the purchase. Until it ends the tool cannot be taken, though its state
  // already reads ready, so waiting for the state would not be enough.
  void buy(int n) {
    tap(iconAt(n));
    stepSeconds(1.05);
  }
  // One press serves all five spots, with the twenty hits each needs, 100 in all. The finger lifts
  // only after the last spot, so the tool never flies home in between.
  void spotStep(int tool, Vec2 tip) {
    down(iconAt(tool));
    for (Vec2 s : kSpots) rubAt(s + tip, 20);
    up(kSpots[4] + tip);
  }

  // ---- the level's moves, in play order ----
  std::vector<Stage> stages() override {
    // The lambdas run after this function has returned. They may capture by reference because they
    // use only the fixture's members, not the local list.
    std::vector<Stage> s;
    s.push_back({"injection: buy", [&] { waitState(T::Injection, 1); buy(1); }});
    // No wait is needed here: the syringe stayed in state 1 through the purchase, and buy() has
    // already waited it out.
    s.push_back({"injection: bottle", [&] { down(iconAt(1)); move(kOnBottle); up(kOnBottle); }});
    s.push_back({"injection: fill", [&] { waitState(T::Injection, 4); tap(kSyringeOnBottle); }});
    s.push_back({"injection: give", [&] {
                   waitState(T::Injection, 6);
                   down(kSyringeOnBottle);
                   move(kAtSite);
                   up(kAtSite);
                 }});
    s.push_back({"iodine: dip", [&] { waitState(T::Iodine, 1); carry(iconAt(2), kOnIodine); }});
    s.push_back({"iodine: rub", [&] {
                   waitState(T::Iodine, 4);
                   stepSeconds(0.4);
                   down(kSwabDipped);
                   rubAt(kRub, 248);
                   up(kRub);
                 }});
    s.push_back({"marker", [&] { waitState(T::Marker, 1); carry(iconAt(3), kMarkerStart); }});
    s.push_back({"scalpel", [&] { waitState(T::Scalpel, 1); carry(iconAt(4), kScalpelStart); }});
    s.push_back({"clamp icon", [&] { waitState(T::ClampIcon, 1); tap(iconAt(5)); }});
    s.push_back({"clamp: place", [&] { waitState(T::Clamp, 1); carry(kTrayClamp, kWound); }});
    // A tap while the clamp turns is ignored. The tap moves the state to 2 at once, so the next
    // wait holds until the turn is over.
    s.push_back({"clamp: open", [&] {
                   for (int i = 0; i < 3; ++i) {
                     waitState(T::ClampOpen, 1);
                     tap(kHandle);
                   }
                 }});
    s.push_back({"laser", [&] { waitState(T::Laser, 1); spotStep(6, kLaserTip); }});
    s.push_back({"bovie: buy", [&] { waitState(T::Bovie, 1); buy(7); }});
    s.push_back({"bovie", [&] { spotStep(7, kBovieTip); }});
    s.push_back({"cream: buy", [&] { waitState(T::Cream, 1); buy(8); }});
    // One touch finishes a cream spot, so each spot gets its own carry, and the wait lets the tool
    // come back before the next.
    s.push_back({"cream", [&] {
                   for (Vec2 spot : kSpots) {
                     waitState(T::Cream, 1);
                     carry(iconAt(8), spot + kCreamTip);
                   }
                 }});
    s.push_back({"uv light", [&] {
                   for (Vec2 spot : kSpots) {
                     waitState(T::UvLight, 1);
                     carry(iconAt(9), spot - Vec2(0, 20));
                   }
                 }});
    s.push_back({"clamp: close", [&] {
                   for (int i = 0; i < 3; ++i) {
                     waitState(T::ClampClose, 1);
                     tap(kHandle);
                   }
                 }});
    s.push_back({"clamp: lift", [&] { waitState(T::ClampRemove, 1); carry(kClampJaw, kOverClampTray); }});
    s.push_back({"needle", [&] { waitState(T::Needle, 1); carry(iconAt(10), kNeedleTarget); }});
    s.push_back({"stitch", [&] { waitState(T::Needle, 3); tap(kNeedleWaits); }});
    return s;
  }

  // Set by open(). The helpers above read lungs without a null check, so open() must come before
  // any of them.
  lungs_Surgery* lungs = nullptr;
  coin_panal* hud = nullptr;
};

}  // namespace lungs_test
