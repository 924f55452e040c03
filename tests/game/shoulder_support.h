// The shoulder surgery under test: the scene opened on its own with a chosen coin
// balance and the level's moves as a player makes them, in order, so that a test
// can play up to any step and try something there.
#pragma once

#include <string>
#include <vector>

#include "services/coin_panal.h"
#include "surgeries/SoulderView.h"
#include "surgery_support.h"

namespace shoulder_test {

using eng::Vec2;
using surgery_test::SurgeryTest;

inline constexpr Vec2 kThumbSlot[3] = {{935, 404}, {935, 244}, {935, 84}};
inline Vec2 thumbAt(int n) { return kThumbSlot[(n - 1) % 3]; }
// Where the finger takes each tool or part to its target.
inline constexpr Vec2 kBottle{274, 150};
inline constexpr Vec2 kFilledSyringe{274, 372};
inline constexpr Vec2 kInjection{492, 506};
inline constexpr Vec2 kBowl{299, 150};
inline constexpr Vec2 kWetSwab{292, 342};
// The swab's tip (10 right of, 140 below the finger) on the antiseptic coat.
inline constexpr Vec2 kRubFinger{425, 630};
inline constexpr Vec2 kLine{438, 496};
inline constexpr Vec2 kWound{463, 505};
inline constexpr Vec2 kClamp{692, 565};
// The tweezer's tip (125 right of, 60 above the finger) on the cracked bone, the
// tray, the new bone and the open wound.
inline constexpr Vec2 kCrackBone{318, 398};
inline constexpr Vec2 kOverTray{456, 33};
inline constexpr Vec2 kNewBoneOnTray{442, 34};
inline constexpr Vec2 kIntoWound{303, 417};
inline constexpr Vec2 kTrayPlate[3] = {{}, {448, 45}, {506, 102}};
inline constexpr Vec2 kOnBone{443, 458};
inline constexpr Vec2 kTrayScrew[5] = {{}, {594, 105}, {675, 108}, {648, 50}, {721, 48}};
inline constexpr Vec2 kHole[5] = {{}, {384, 506}, {410, 474}, {475, 484}, {508, 513}};
// The screwdriver's tip (70 left of, 60 below the finger) on each hole.
inline Vec2 driveAt(int i) { return kHole[i] + Vec2(70, 60); }
inline constexpr Vec2 kFirstStitch{663, 597};
inline constexpr Vec2 kCut{439, 470};
// Over the patient but on no target of any tool.
inline constexpr Vec2 kOffTarget{700, 700};

class ShoulderTest : public SurgeryTest {
 protected:
  void open(int coins = 1500) {
    openLevel(view, SoulderView::createScene(), coins);
    hud = coin_Soulder_View;
  }

  int lock() const { return view->getTouchLock(); }
  int stepNo() const { return view->getStepNo(); }
  int code(int n) const { return view->thumbOf(n)->getOpacity(); }
  eng::Node* node(const std::string& name) const {
    eng::Node* n = view->getChildByName(name);
    EXPECT_NE(n, nullptr) << "no node " << name;
    return n;
  }
  int opacityOf(const std::string& name) const { return node(name)->getOpacity(); }

  std::string stateText() const override {
    return "touchLock " + std::to_string(lock()) + ", stepNo " + std::to_string(stepNo());
  }
  void waitFree(double seconds = 8) {
    waitFor([&] { return lock() == 0; }, seconds, "free touches");
  }
  void waitReady(int n, double seconds = 12) {
    waitFor([&] { return lock() == 0 && code(n) == 255; }, seconds, "thumb " + std::to_string(n) + " ready");
  }
  void waitStep(int s, double seconds = 8) {
    waitFor([&] { return lock() == 0 && stepNo() == s; }, seconds, "step " + std::to_string(s));
  }
  // Down at `from`, a pause for trays that come up, one move onto `to`, up there.
  void bring(Vec2 from, Vec2 to, double pause = 0.4) {
    down(from);
    stepSeconds(pause);
    move(to);
    up(to);
  }

  std::vector<Stage> stages() override {
    std::vector<Stage> s;
    s.push_back({"syringe: buy", [&] {
                   // The first page slides in over the first second.
                   stepSeconds(1.2);
                   tap(thumbAt(1));
                   waitReady(1, 4);
                 }});
    s.push_back({"syringe: fill", [&] { waitReady(1); bring(thumbAt(1), kBottle); }});
    s.push_back({"syringe: inject", [&] { waitStep(0, 4); bring(view->useToolOf(1)->getPosition(), kInjection, 0); }});
    s.push_back({"swab: dip", [&] { waitReady(2, 4); bring(thumbAt(2), kBowl); }});
    s.push_back({"swab: rub", [&] {
                   waitStep(3, 3);
                   // The wet swab waits at the bowl, or at its thumb after a let-go.
                   down(view->useToolOf(2)->getPosition());
                   for (int i = 0; i < 245; ++i) move(kRubFinger + Vec2(float(i % 2), 0));
                   up(kRubFinger);
                 }});
    s.push_back({"marker", [&] { waitReady(3, 3); bring(thumbAt(3), kLine, 0); }});
    s.push_back({"scalpel", [&] { waitReady(4, 9); bring(thumbAt(4), kLine, 0); }});
    s.push_back({"clamps", [&] { waitReady(5, 6); bring(thumbAt(5), kWound, 0); }});
    s.push_back({"opening taps", [&] {
                   for (int t = 6; t <= 8; ++t) {
                     waitStep(t, 3);
                     tap(kClamp);
                   }
                 }});
    s.push_back({"tweezer: cracked bone", [&] {
                   waitReady(6, 4);
                   down(thumbAt(6));
                   stepSeconds(0.4);
                   move(kCrackBone);
                   stepSeconds(0.6);
                   move(kOverTray);
                   up(kOverTray);
                 }});
    s.push_back({"tweezer: new bone", [&] {
                   waitStep(10, 6);
                   down(thumbAt(6));
                   stepSeconds(0.4);
                   move(kNewBoneOnTray);
                   stepSeconds(0.6);
                   move(kIntoWound);
                   up(kIntoWound);
                 }});
    s.push_back({"tray", [&] { waitReady(7, 8); tap(thumbAt(7)); }});
    s.push_back({"plates", [&] {
                   for (int j = 1; j <= 2; ++j) {
                     waitStep(14, 3);
                     bring(kTrayPlate[j], kOnBone, 0);
                   }
                 }});
    s.push_back({"screws", [&] {
                   for (int k = 1; k <= 4; ++k) {
                     waitStep(17, 3);
                     bring(kTrayScrew[k], kHole[k], 0);
                   }
                 }});
    s.push_back({"screwdriver", [&] {
                   waitStep(19, 3);
                   down(thumbAt(7));
                   for (int i = 1; i <= 4; ++i) {
                     move(driveAt(i));
                     stepSeconds(2.1);
                   }
                   up(driveAt(4));
                 }});
    s.push_back({"closing taps", [&] {
                   for (int t = 22; t <= 24; ++t) {
                     waitStep(t, 4);
                     tap(kClamp);
                   }
                 }});
    s.push_back({"needle", [&] { waitReady(8, 4); bring(thumbAt(8), kFirstStitch, 0); }});
    s.push_back({"closing tool: buy", [&] { waitReady(9, 10); tap(thumbAt(9)); waitFree(3); }});
    s.push_back({"closing tool", [&] { waitReady(9, 3); bring(thumbAt(9), kCut, 0); }});
    return s;
  }

  SoulderView* view = nullptr;
  coin_panal* hud = nullptr;
};

}  // namespace shoulder_test
