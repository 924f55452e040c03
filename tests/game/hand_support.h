// The hand surgery under test: the scene opened on its own with a chosen coin
// balance, touches sent as frame pixels through the GL view, and the level's
// moves as a player makes them, in order, so that a test can play up to any step
// and try something there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "surgery_support.h"
#include "services/coin_panal.h"
#include "surgeries/Hand_Surgery.h"

namespace hand_test {

using eng::Vec2;

inline constexpr Vec2 kThumbSlot[3] = {{89, 404}, {89, 244}, {89, 84}};
inline Vec2 thumbAt(int n) { return kThumbSlot[(n - 1) % 3]; }
// Where the finger takes each tool or part to its target.
inline constexpr Vec2 kBottle{302, 200};
inline constexpr Vec2 kFilledSyringe{297, 518};
inline constexpr Vec2 kRing{713, 323};
inline constexpr Vec2 kBowl{324, 288};
inline constexpr Vec2 kSoakedSwab{333, 360};
// The swab's tip rubs the antiseptic from here (it is 100 left, 110 below).
inline constexpr Vec2 kRubFinger{760, 458};
inline constexpr Vec2 kLine{597, 362};
inline constexpr Vec2 kOpenTap1{577, 316};
inline constexpr Vec2 kOpenTap2{549, 266};
// The tweezers' tip on the fragment, over the trays, on the rod's shadow.
inline constexpr Vec2 kFragment{626, 486};
inline constexpr Vec2 kOverTray{855, 232};
inline constexpr Vec2 kRodPlace{606, 510};
inline constexpr Vec2 kTrayCentre{781, 93};
inline constexpr Vec2 kPlatePlace{505, 376};
inline constexpr Vec2 kTrayScrew[3] = {{0, 0}, {761, 93}, {820, 93}};
inline constexpr Vec2 kHole[3] = {{0, 0}, {469, 427}, {561, 376}};
// The screwdriver's tip (30 left, 120 below the finger) on each hole.
inline constexpr Vec2 kDriveFinger[3] = {{0, 0}, {499, 547}, {591, 496}};
inline constexpr Vec2 kCloseTap1{531, 237};
inline constexpr Vec2 kCloseTap2{559, 273};
inline constexpr Vec2 kCut{535, 412};
inline constexpr Vec2 kBandagePlace{518, 387};
// Over the patient but on no target of any tool.
inline constexpr Vec2 kOffTarget{300, 640};

class HandTest : public surgery_test::SurgeryTest {
 protected:
  // Opens the level with `coins` stored and three hearts.
  void open(int coins = 1500) {
    openLevel(hand, Hand_Surgery::createScene(), coins);
    hud = coin_Hand_Surgery;
  }

  int lock() const { return hand->getTouchLock(); }
  int code(int n) const { return hand->thumbOf(n)->getOpacity(); }
  eng::Node* node(const std::string& name) const {
    eng::Node* n = hand->getChildByName(name);
    EXPECT_NE(n, nullptr) << "no node " << name;
    return n;
  }
  int opacityOf(const std::string& name) const { return node(name)->getOpacity(); }
  Vec2 placeOf(const eng::Node* n) const { return n->getPosition(); }

  // Down at `from`, a pause for trays that come up, one move onto `to`, up there.
  void carry(Vec2 from, Vec2 to, double pause = 0.4) {
    down(from);
    stepSeconds(pause);
    move(to);
    up(to);
  }

  std::string stateText() const override {
    return "touchLock " + std::to_string(lock()) + ", screwStep " + std::to_string(hand->getScrewStep()) +
           ", clampMode " + std::to_string(hand->getClampMode());
  }
  void waitFree(double seconds = 8) {
    waitFor([&] { return lock() == 0; }, seconds, "free touches");
  }
  void waitCode(int n, int c, double seconds = 12) {
    waitFor([&] { return code(n) == c; }, seconds,
            "thumb " + std::to_string(n) + " at " + std::to_string(c));
  }
  void waitReady(int n, double seconds = 12) {
    waitFor([&] { return lock() == 0 && code(n) == 255; }, seconds, "thumb " + std::to_string(n) + " ready");
  }
  // Plays to the tweezers' first pass; finger `id` takes them and lays their
  // jaws on the fragment, which they grip for 0.5 s (thumb 6 at 253).
  void gripFragment(int id) {
    open();
    playUntil("tweezers: fragment");
    waitReady(6);
    down(thumbAt(6), id);
    stepSeconds(0.4);
    move(kFragment, id);
  }

  // ---- the level's moves, in play order ----
  std::vector<Stage> stages() override {
    std::vector<Stage> s;
    s.push_back({"syringe: buy", [&] { waitReady(1); tap(thumbAt(1)); waitFree(3); }});
    s.push_back({"syringe: fill", [&] { waitReady(1); carry(thumbAt(1), kBottle); }});
    s.push_back({"syringe: inject", [&] {
                   waitFor([&] { return lock() == 0 && hand->useToolOf(1)->getOpacity() == 255; }, 3, "filled");
                   carry(kFilledSyringe, kRing, 0);
                 }});
    s.push_back({"swab: soak", [&] { waitReady(2, 4); carry(thumbAt(2), kBowl); }});
    s.push_back({"swab: rub", [&] {
                   waitFor([&] { return lock() == 0 && hand->useToolOf(2)->getOpacity() == 255; }, 3, "soaked");
                   down(kSoakedSwab);
                   for (int i = 0; i < 245; ++i) move(kRubFinger + Vec2(float(i % 2), 0));
                   up(kRubFinger);
                 }});
    s.push_back({"marker", [&] { waitReady(3, 3); carry(thumbAt(3), kLine, 0); }});
    s.push_back({"scalpel", [&] { waitReady(4, 9); carry(thumbAt(4), kLine, 0); }});
    s.push_back({"clamp", [&] { waitReady(5, 6); carry(thumbAt(5), kLine, 0); }});
    s.push_back({"clamp: opening taps", [&] {
                   stepSeconds(0.6);
                   tap(kOpenTap1);
                   stepSeconds(1.2);
                   tap(kOpenTap2);
                 }});
    s.push_back({"tweezers: fragment", [&] {
                   waitReady(6, 3);
                   down(thumbAt(6));
                   stepSeconds(0.4);
                   move(kFragment);
                   stepSeconds(0.6);
                   move(kOverTray);
                   up(kOverTray);
                 }});
    s.push_back({"tweezers: rod", [&] {
                   waitFor([&] { return code(6) == 250 && hand->getTweezerPass() == 1; }, 5, "rod pass");
                   stepSeconds(0.6);
                   down(thumbAt(6));
                   stepSeconds(0.4);
                   move(kOverTray);
                   stepSeconds(0.6);
                   move(kRodPlace);
                   up(kRodPlace);
                 }});
    s.push_back({"tweezers: new bone", [&] {
                   waitFor([&] { return code(6) == 246; }, 6, "bone pass");
                   stepSeconds(0.6);
                   down(thumbAt(6));
                   stepSeconds(0.4);
                   move(kOverTray);
                   stepSeconds(0.6);
                   move(kRodPlace);
                   up(kRodPlace);
                 }});
    s.push_back({"plate", [&] {
                   waitReady(7, 10);
                   tap(thumbAt(7));
                   waitFree(2);
                   carry(kTrayCentre, kPlatePlace, 0);
                 }});
    s.push_back({"screws", [&] {
                   waitFor([&] { return hand->getScrewStep() == 17 && lock() == 0; }, 3, "screws");
                   stepSeconds(0.3);
                   carry(kTrayScrew[1], kHole[1], 0);
                   waitFree(1);
                   carry(kTrayScrew[2], kHole[2], 0);
                 }});
    s.push_back({"screwdriver", [&] {
                   waitCode(7, 250, 2);
                   waitFree(1);
                   carry(thumbAt(7), kDriveFinger[1], 0);
                   waitFor([&] { return hand->getScrewStep() == 19; }, 3, "screwdriver back");
                   carry(thumbAt(7), kDriveFinger[2], 0);
                 }});
    s.push_back({"clamp: closing taps", [&] {
                   waitFor([&] { return hand->getClampMode() == 7; }, 3, "clampMode 7");
                   tap(kCloseTap1);
                   stepSeconds(0.2);
                   tap(kCloseTap2);
                 }});
    s.push_back({"needle", [&] { waitReady(8, 4); carry(thumbAt(8), kCut, 0); }});
    s.push_back({"bandage: buy", [&] { waitReady(9, 11); tap(thumbAt(9)); waitFree(1); }});
    s.push_back({"bandage", [&] { waitReady(9, 2); carry(thumbAt(9), kBandagePlace, 0); }});
    return s;
  }

  // Plays the stages from `from` (the first one for "") up to, not including,
  // `until` (to the end for "").
  void playStages(const std::string& from, const std::string& until) {
    bool playing = from.empty();
    for (const Stage& stage : stages()) {
      if (stage.name == from) playing = true;
      if (stage.name == until) return;
      if (!playing) continue;
      stage.play();
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "the level broke at stage \"" << stage.name << "\"";
        return;
      }
    }
    if (!until.empty()) ADD_FAILURE() << "no stage named " << until;
  }
  // Plays every stage before `name` (all of them for "").
  void playUntil(const std::string& name) { playStages("", name); }

  Hand_Surgery* hand = nullptr;
  coin_panal* hud = nullptr;
};

}  // namespace hand_test
