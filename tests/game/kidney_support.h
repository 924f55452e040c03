// The kidney surgery under test: the level's moves as a player makes them, in
// order, so that a test can play up to any step and try something there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/coin_panal.h"
#include "surgeries/KidneyView.h"
#include "surgery_support.h"

namespace kidney_test {

using eng::Vec2;

// The pages share one column of three slots, so thumbs 1, 4 and 7 are all touched at y 404; for n
// = 8, (8 - 1) % 3 = 1 gives 244. n starts at 1, as 0 would index before the array.
inline Vec2 thumbAt(int n) {
  constexpr float y[3] = {404, 244, 84};
  return {935, y[(n - 1) % 3]};
}
// Where the finger puts each tool on its target.
inline constexpr Vec2 kBottle{674, 200};
inline constexpr Vec2 kSyringeDown{676, 504};
inline constexpr Vec2 kRedDot{501, 306};
inline constexpr Vec2 kBowl{699, 150};
inline constexpr Vec2 kWetCotton{696, 295};
// The cotton's tip (10 right of, 140 below the finger) on the iodine coat.
inline constexpr Vec2 kRubFinger{483, 430};
// Both the marker and the blade are carried here.
inline constexpr Vec2 kLine{478, 297};
inline constexpr Vec2 kWound{480, 310};
inline constexpr Vec2 kClampPart1{540, 100};
// The fingers whose tool tips meet injury, spot and stone 1, 2, 3.
inline constexpr Vec2 kLaserFinger[4] = {{}, {666, 52}, {683, 414}, {568, 402}};
// Each entry is the laser finger of the same index moved by (-80, 100), as {666, 52} gives {586,
// 152}. Index 0 is a filler in all three arrays, so that loops can run from 1 to 3.
inline constexpr Vec2 kCreamFinger[4] = {{}, {586, 152}, {603, 514}, {488, 502}};
inline constexpr Vec2 kForcepsFinger[4] = {{}, {656, 172}, {684, 122}, {696, 71}};
inline constexpr Vec2 kKidneyCut{611, 315};
inline constexpr Vec2 kSkinStitch1{435, 511};
// Over the patient but on no target of any tool.
inline constexpr Vec2 kOffTarget{250, 650};

class KidneyTest : public surgery_test::SurgeryTest {
 protected:
  // Opens the level with `coins` stored and three hearts.
  void open(int coins = 1500) {
    openLevel(kidney, KidneyView::createScene(), coins);
    // Taken anew on every open, after the scene has been created.
    hud = coin_Kidney_View;
  }

  // 0 means touches are free; a running sequence or a tool in hand keeps it above 0.
  int lock() const { return kidney->getTouchLock(); }
  int stepNo() const { return kidney->getStepNo(); }
  // A thumb's opacity doubles as its state: 250 not lit yet, 255 ready, 254 in hand, and lower
  // values as its tool's work advances.
  int code(int n) const { return kidney->thumbOf(n)->getOpacity(); }
  eng::Node* node(const std::string& name) const { return kidney->getChildByName(name); }
  // The name must belong to a direct child of the view, since the result is used without a null
  // check.
  Vec2 placeOf(const std::string& name) const { return node(name)->getPosition(); }
  std::string stateText() const override {
    return "touchLock " + std::to_string(lock()) + ", stepNo " + std::to_string(stepNo());
  }

  void waitReady(int n, double seconds = 10) {
    // Neither condition is enough alone: a bought thumb is lit while touches are still held, and
    // page 2's touches are free while thumb 4 is still at 250.
    waitFor([&] { return lock() == 0 && code(n) == 255; }, seconds, "thumb " + std::to_string(n) + " ready");
  }
  void waitStep(int s, double seconds = 8) {
    // The step number can be reached before its sequence ends: after the fill it is already 0
    // while the lock is still 2.
    waitFor([&] { return stepNo() == s && lock() == 0; }, seconds, "stepNo " + std::to_string(s));
  }
  void rub(int moves) {
    // Shifting x by one unit makes each move a real change of place. The finger must already be
    // down with the cotton in hand.
    for (int i = 0; i < moves; ++i) move(kRubFinger + Vec2(float(i % 2), 0));
  }

  // ---- the level's moves, in play order ----
  std::vector<Stage> stages() override {
    // The lambdas run after this function has returned, so they may use the fixture's members but
    // no local declared here.
    std::vector<Stage> s;
    s.push_back({"syringe: buy", [&] { waitReady(1); tap(thumbAt(1)); stepSeconds(2.1); }});
    s.push_back({"syringe: fill", [&] {
                   waitReady(1);
                   down(thumbAt(1));
                   stepSeconds(0.4);
                   move(kBottle);
                   up(kBottle);
                 }});
    s.push_back({"syringe: inject", [&] {
                   waitStep(0);
                   down(kSyringeDown);
                   move(kRedDot);
                   up(kRedDot);
                 }});
    s.push_back({"cotton: dip", [&] {
                   waitReady(2);
                   down(thumbAt(2));
                   stepSeconds(0.4);
                   move(kBowl);
                   up(kBowl);
                 }});
    s.push_back({"cotton: rub", [&] {
                   waitStep(3);
                   down(kWetCotton);
                   // The rub ends on exactly the 245th counted move; after 244 the panel still
                   // shows 98.
                   rub(245);
                   up(kRubFinger);
                 }});
    s.push_back({"marker", [&] { waitReady(3); carry(thumbAt(3), kLine); }});
    s.push_back({"blade", [&] { waitReady(4, 12); carry(thumbAt(4), kLine); }});
    s.push_back({"clamp", [&] { waitReady(5, 8); carry(thumbAt(5), kWound); }});
    s.push_back({"clamp: opening taps", [&] {
                   // Each tap moves the scene on by one step, so each is sent only once its own
                   // step has come and touches are free.
                   for (int st = 6; st <= 8; ++st) {
                     waitStep(st);
                     tap(kClampPart1);
                   }
                 }});
    s.push_back({"laser", [&] {
                   waitReady(6);
                   down(thumbAt(6));
                   for (int i = 1; i <= 3; ++i) {
                     move(kLaserFinger[i]);
                     // After a hit the laser pauses at code 253; 1.1 s later it is back at 254 and
                     // can burn the next injury, with the finger down throughout.
                     stepSeconds(1.1);
                   }
                   up(kLaserFinger[3]);
                 }});
    s.push_back({"cream", [&] {
                   // Unlike the laser and the forceps, the cream is let go after each spot and
                   // picked up again from its thumb.
                   for (int i = 1; i <= 3; ++i) {
                     waitReady(7, 10);
                     carry(thumbAt(7), kCreamFinger[i]);
                   }
                 }});
    s.push_back({"forceps", [&] {
                   waitReady(8);
                   down(thumbAt(8));
                   for (int i = 1; i <= 3; ++i) {
                     move(kForcepsFinger[i]);
                     stepSeconds(1.8);
                   }
                   up(kForcepsFinger[3]);
                 }});
    s.push_back({"needle: kidney", [&] { waitReady(9); carry(thumbAt(9), kKidneyCut); }});
    s.push_back({"clamp: closing taps", [&] {
                   for (int st = 10; st <= 12; ++st) {
                     waitStep(st);
                     tap(kClampPart1);
                   }
                 }});
    s.push_back({"needle: skin", [&] {
                   waitStep(13);
                   down(thumbAt(9));
                   // Reaching the first stitch takes step 14 to 15, and the release leaves it
                   // there.
                   move(kSkinStitch1);
                   up(kSkinStitch1);
                 }});
    return s;
  }

  // Null until open() has run, so the helpers above need an opened level.
  KidneyView* kidney = nullptr;
  coin_panal* hud = nullptr;
};

}  // namespace kidney_test
