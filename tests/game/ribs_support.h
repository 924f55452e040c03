// The ribs surgery under test: the level's moves as a player makes them, in
// order, so that a test can play up to any step and try something there.
#pragma once

#include <string>
#include <vector>

#include "services/coin_panal.h"
#include "surgeries/Ribs_Surgery.h"
#include "surgery_support.h"

namespace ribs_test {

using eng::Vec2;

// Thumbs three apart share a place on the rail: 1, 4, 7 and 10 are at y 450, 2, 5, 8 and 11 at
// 275, 3, 6 and 9 at 100. For n = 8, (8 - 1) % 3 = 1 picks 275. Thumbs count from 1; n = 0 would
// index kY at -1.
inline Vec2 thumbAt(int n) {
  static constexpr float kY[3] = {450, 275, 100};
  return {90, kY[(n - 1) % 3]};
}
// Where the finger puts each tool or piece on its target.
inline constexpr Vec2 kOnBottle{275, 150};
inline constexpr Vec2 kFilledSyringe{275, 335};
inline constexpr Vec2 kSite{683, 198};
inline constexpr Vec2 kSyringeOnSite{685, 192};
inline constexpr Vec2 kOnIodine{324, 150};
inline constexpr Vec2 kWetSwab{324, 333};
inline constexpr Vec2 kRubFinger{830, 110};
inline constexpr Vec2 kMarkerStart{796, 637};
inline constexpr Vec2 kScalpelStart{840, 612};
inline constexpr Vec2 kMark{697, 530};
inline constexpr Vec2 kClamp{690, 490};
inline constexpr Vec2 kSprayFinger{911, 27};
inline constexpr Vec2 kGrabPiece{865, 312};
inline constexpr Vec2 kPieceOnTray{457, 201};
inline constexpr Vec2 kCutterFinger{902, 108};
inline constexpr Vec2 kGrabNewBone{542, 201};
inline constexpr Vec2 kNewBoneOnSpot{869, 311};
// Entry 0 is a filler in this and the next three arrays, so that a stage can index them with the
// same k, from 1, that stands in its name.
inline constexpr Vec2 kTrayPlate[3] = {{}, {350, 75}, {290, 75}};
inline constexpr Vec2 kPlateSlot[3] = {{}, {775, 212}, {834, 164}};
inline constexpr Vec2 kTrayScrew[5] = {{}, {260, 75}, {320, 75}, {380, 75}, {440, 75}};
inline constexpr Vec2 kHole[5] = {{}, {769, 217}, {784, 236}, {829, 167}, {841, 189}};
inline constexpr Vec2 kDriverPair1{809, 322};
inline constexpr Vec2 kDriverPair2{869, 272};
inline constexpr Vec2 kTray{390, 75};
inline constexpr Vec2 kWound{750, 275};
// Over the patient but on no target of any tool.
inline constexpr Vec2 kOffTarget{500, 650};

// Call open() before anything else: ribs and hud are null until then, and the stage lambdas follow
// ribs when they are played, not when the list is built.
class RibsTest : public surgery_test::SurgeryTest {
 protected:
  void open(int coins = 1500) {
    openLevel(ribs, Ribs_Surgery::createScene(), coins);
    // Read after openLevel, because opening the scene is what sets this global.
    hud = coin_Ribs_Surgery;
  }

  int lock() const { return ribs->getTouchLock(); }
  int stepNo() const { return ribs->getStepNo(); }
  eng::Node* node(const std::string& name) const { return ribs->getChildByName(name); }
  std::string stateText() const override {
    return "touchLock " + std::to_string(lock()) + ", stepNo " + std::to_string(stepNo());
  }
  void waitStep(int s, double seconds = 8) {
    // Both must hold in the same frame: the step number alone does not tell that touches are free
    // for the next gesture.
    waitFor([&] { return stepNo() == s && lock() == 0; }, seconds, "stepNo " + std::to_string(s) + " free");
  }
  // Thumb n lit on the rail and touches free at `step`.
  void waitLit(int n, int step, double seconds = 8) {
    // Since thumbs share places, the step and the lock are not enough: this thumb must itself be
    // fully opaque and have arrived at its place before a finger goes down there.
    waitFor([&] { return stepNo() == step && lock() == 0 && ribs->thumbOf(n)->getOpacity() == 255 &&
                         ribs->thumbOf(n)->getPosition() == thumbAt(n); },
            seconds, "thumb " + std::to_string(n) + " lit at stepNo " + std::to_string(step));
  }
  // A finger down at `from`, `count` moves alternating between `at` and one
  // unit right of it, up there.
  void rubAt(Vec2 from, Vec2 at, int count) {
    down(from);
    // The one-unit swing makes each move differ from the one before it, so no move repeats the
    // finger's last position. With count 245 the last i is 244, which ends back on `at`, where the
    // finger is lifted.
    for (int i = 0; i < count; ++i) move(at + Vec2(float(i % 2), 0));
    up(at);
  }

  // The list is in playing order, and a stage relies on the ones before it having been played. The
  // lambdas use members and their own locals, not `s`, so they stay valid once this returns.
  std::vector<Stage> stages() override {
    std::vector<Stage> s;
    // Buying leaves the step at 0, so the same step is awaited before and after the tap.
    s.push_back({"syringe: buy", [&] { waitStep(0, 3); tap(thumbAt(1)); waitStep(0, 3); }});
    s.push_back({"syringe: fill", [&] {
                   // No wait here: the buying stage has already ended with step 0 free.
                   down(thumbAt(1));
                   stepSeconds(0.4);
                   move(kOnBottle);
                   up(kOnBottle);
                 }});
    s.push_back({"syringe: inject", [&] {
                   waitStep(3, 3);
                   carry(kFilledSyringe, kSite);
                   // The carried syringe has to be in place, at step 5, before the tap that
                   // injects.
                   waitStep(5, 2);
                   tap(kSyringeOnSite);
                 }});
    s.push_back({"swab: dip", [&] {
                   waitStep(6, 4);
                   down(thumbAt(2));
                   stepSeconds(0.4);
                   move(kOnIodine);
                   up(kOnIodine);
                 }});
    s.push_back({"swab: rub", [&] { waitStep(8, 3); rubAt(kWetSwab, kRubFinger, 245); }});
    s.push_back({"marker", [&] { waitStep(10, 3); carry(thumbAt(3), kMarkerStart); }});
    s.push_back({"scalpel", [&] { waitLit(4, 12, 8); carry(thumbAt(4), kScalpelStart); }});
    s.push_back({"clamp", [&] { waitStep(14, 7); carry(thumbAt(5), kMark); }});
    s.push_back({"clamp: opening taps", [&] {
                   for (int st : {16, 17, 18}) {
                     // One tap per step; waiting before each keeps a tap from coming before the
                     // level is ready for it.
                     waitStep(st, 2);
                     tap(kClamp);
                   }
                 }});
    s.push_back({"spray", [&] { waitStep(19, 3); rubAt(thumbAt(6), kSprayFinger, 241); }});
    s.push_back({"tweezers: piece", [&] {
                   waitLit(7, 21, 5);
                   down(thumbAt(7));
                   stepSeconds(1.1);
                   // The finger stays down over both moves: the first reaches the piece, the
                   // second takes it to the tray in the same touch.
                   move(kGrabPiece);
                   move(kPieceOnTray);
                   up(kPieceOnTray);
                 }});
    s.push_back({"cutter", [&] { waitLit(8, 24, 4); rubAt(thumbAt(8), kCutterFinger, 245); }});
    s.push_back({"tweezers: new bone", [&] {
                   waitStep(26, 4);
                   stepSeconds(1);
                   // Thumb 7 again, the tweezers that took the old piece out.
                   down(thumbAt(7));
                   move(kGrabNewBone);
                   move(kNewBoneOnSpot);
                   up(kNewBoneOnSpot);
                 }});
    for (int k = 1; k <= 2; ++k) {
      // k is captured by copy because the loop is over before the stage is played. Both plates
      // wait for step 29, so the first one must not advance the step.
      s.push_back({"plate " + std::to_string(k), [&, k] { waitStep(29, 3); carry(kTrayPlate[k], kPlateSlot[k]); }});
    }
    for (int k = 1; k <= 4; ++k) {
      s.push_back({"screw " + std::to_string(k), [&, k] {
                     // The screws wait on the screw state, not on a step number.
                     waitFor([&] { return ribs->getScrewState() == 2 && lock() == 0; }, 4, "a screw to take");
                     carry(kTrayScrew[k], kHole[k]);
                   }});
    }
    s.push_back({"screwdriver: buy", [&] { waitStep(31, 4); tap(thumbAt(9)); waitStep(31, 3); }});
    // Step 31 covers the purchase and both pairs, so the order of the stages alone decides which
    // pair is next.
    s.push_back({"screwdriver: pair 1", [&] { waitStep(31, 4); carry(thumbAt(9), kDriverPair1); }});
    s.push_back({"screwdriver: pair 2", [&] { waitStep(31, 4); carry(thumbAt(9), kDriverPair2); }});
    s.push_back({"clamp: closing taps", [&] {
                   for (int st : {33, 34, 35}) {
                     waitStep(st, 5);
                     tap(kClamp);
                   }
                 }});
    s.push_back({"clamp: to the tray", [&] {
                   waitStep(36, 2);
                   stepSeconds(1.1);
                   carry(kClamp, kTray);
                 }});
    s.push_back({"needle", [&] { waitLit(10, 38, 5); carry(thumbAt(10), kMark); }});
    // The last stage returns as soon as the finger is up; a test that needs the end of the level
    // has to wait for it.
    s.push_back({"bandage", [&] { waitLit(11, 43, 14); carry(thumbAt(11), kWound); }});
    return s;
  }

  Ribs_Surgery* ribs = nullptr;
  coin_panal* hud = nullptr;
};

}  // namespace ribs_test
