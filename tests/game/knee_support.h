// The knee surgery under test: the scene opened on its own with a chosen coin
// balance, touches sent as frame pixels through the GL view, and the level's
// moves as a player makes them, in order, so that a test can play up to any step
// and try something there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "surgery_support.h"
#include "services/coin_panal.h"
#include "surgeries/Knee_Surgery.h"

namespace knee_test {

using eng::Vec2;

inline constexpr Vec2 kThumbSlot[3] = {{923, 561}, {923, 384}, {923, 213}};
inline Vec2 thumbAt(int n) { return kThumbSlot[(n - 1) % 3]; }
// Where the finger puts each tool on its target.
inline constexpr Vec2 kOverBowl{235, 250};
inline constexpr Vec2 kWetCotton{226, 388};
// The cotton's tip (10 right of, 140 below the finger) on the iodine coat.
inline constexpr Vec2 kRubFinger{584, 431};
inline constexpr Vec2 kIncisionTop{409, 520};
// The cleaner's nozzle on pool 1 and on pool 2.
inline constexpr Vec2 kPool[3] = {{}, {350, 550}, {599, 256}};
inline constexpr Vec2 kOnCut{700, 300};
// The retractor's first piece after each tap (the opening taps from kTapAt[0],
// the closing ones from kTapAt[3]).
inline constexpr Vec2 kTapAt[6] = {{512, 189}, {497, 176}, {444, 142},
                                   {396, 96},  {439, 146}, {491, 181}};
inline constexpr Vec2 kBone[4] = {{}, {538, 384}, {603, 261}, {699, 373}};
// The gun's muzzle (272 right of, 24 above the finger) on spot 1, 2, 3.
inline constexpr Vec2 kSpot[4] = {{}, {253, 403}, {331, 237}, {414, 340}};
inline constexpr Vec2 kPlateOnTray[4] = {{}, {107, 129}, {223, 69}, {340, 128}};
inline constexpr Vec2 kPlateMark[4] = {{}, {525, 427}, {603, 261}, {686, 364}};
inline constexpr Vec2 kTray{219, 121};
inline constexpr Vec2 kFirstStitch{425, 512};
// Over the patient but on no target of any tool.
inline constexpr Vec2 kOffTarget{800, 650};

class KneeTest : public surgery_test::SurgeryTest {
 protected:
  // Opens the level with `coins` stored and three hearts.
  void open(int coins = 1500) {
    openLevel(knee, Knee_Surgery::createScene(), coins);
    hud = coin_Knee_Surgery;
  }

  int code(int n) const { return knee->thumbOf(n)->getOpacity(); }
  eng::Node* node(const std::string& name) const { return knee->getChildByName(name); }
  Vec2 placeOf(const std::string& name) const { return node(name)->getPosition(); }

  std::string stateText() const override { return "touchLock " + std::to_string(knee->getTouchLock()); }
  void waitReady(int n, double seconds = 10) {
    waitFor([&] { return code(n) == 255; }, seconds, "thumb " + std::to_string(n) + " ready");
  }
  void waitRetractor(int s, double seconds = 3) {
    waitFor([&] { return knee->getRetractorStep() == s; }, seconds, "retractorStep " + std::to_string(s));
  }

  // ---- the level's moves, in play order ----
  std::vector<Stage> stages() override {
    std::vector<Stage> s;
    s.push_back({"cotton: dip", [&] {
                   waitReady(1);
                   // The bowl rises under the cotton in 0.3 s.
                   down(thumbAt(1));
                   stepSeconds(0.4);
                   move(kOverBowl);
                   up(kOverBowl);
                   stepSeconds(1.3);
                 }});
    s.push_back({"cotton: rub", [&] {
                   down(kWetCotton);
                   for (int i = 0; i < 245; ++i) move(kRubFinger + Vec2(float(i % 2), 0));
                   up(kRubFinger);
                 }});
    s.push_back({"marker", [&] { waitReady(2); carry(thumbAt(2), kIncisionTop); }});
    s.push_back({"scalpel", [&] { waitReady(3); carry(thumbAt(3), kIncisionTop); }});
    for (int k = 1; k <= 2; ++k) {
      s.push_back({"cleaner: pool " + std::to_string(k), [&, k] {
                     waitReady(4);
                     carry(thumbAt(4), kPool[k]);
                   }});
    }
    s.push_back({"retractor", [&] { waitReady(5); carry(thumbAt(5), kOnCut); }});
    s.push_back({"retractor: opening taps", [&] {
                   for (int i = 0; i < 3; ++i) {
                     waitRetractor(2 + 2 * i);
                     tap(kTapAt[i]);
                   }
                 }});
    s.push_back({"drill: buy", [&] {
                   waitReady(6);
                   tap(thumbAt(6));
                   stepSeconds(2.1);
                 }});
    for (int b : {2, 3, 1}) {
      s.push_back({"drill: bone " + std::to_string(b), [&, b] {
                     waitReady(6);
                     carry(thumbAt(6), kBone[b]);
                   }});
    }
    s.push_back({"cement: buy", [&] {
                   waitReady(7, 12);
                   // Lit as its page starts to come in: wait for it to stand.
                   stepSeconds(1.2);
                   tap(thumbAt(7));
                   stepSeconds(2.1);
                 }});
    for (int k = 1; k <= 3; ++k) {
      s.push_back({"cement: spot " + std::to_string(k), [&, k] {
                     waitReady(7);
                     carry(thumbAt(7), kSpot[k]);
                   }});
    }
    s.push_back({"plates: tray", [&] {
                   waitReady(8);
                   tap(thumbAt(8));
                   stepSeconds(1.1);
                 }});
    for (int k = 1; k <= 3; ++k) {
      s.push_back({"plate " + std::to_string(k), [&, k] { carry(kPlateOnTray[k], kPlateMark[k]); }});
    }
    s.push_back({"retractor: closing taps", [&] {
                   for (int i = 3; i < 6; ++i) {
                     waitRetractor(9 + 2 * (i - 3));
                     tap(kTapAt[i]);
                   }
                 }});
    s.push_back({"retractor: onto the tray", [&] {
                   waitRetractor(15);
                   stepSeconds(1.1);
                   carry(kTapAt[0], kTray);
                 }});
    s.push_back({"needle", [&] {
                   waitReady(9);
                   carry(thumbAt(9), kFirstStitch);
                 }});
    return s;
  }

  // Plays every stage before `name` (all of them for "").
  void playUntil(const std::string& name) { play("", name); }
  // Plays the stages from `from` (the first for "") up to, not including, `until`.
  void play(const std::string& from, const std::string& until) {
    bool started = from.empty();
    for (const Stage& stage : stages()) {
      started = started || stage.name == from;
      if (!started) continue;
      if (stage.name == until) return;
      stage.play();
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "the level broke at stage \"" << stage.name << "\"";
        return;
      }
    }
    if (!until.empty()) ADD_FAILURE() << "no stage named " << until << " after " << from;
  }

  Knee_Surgery* knee = nullptr;
  coin_panal* hud = nullptr;
};

}  // namespace knee_test
