// The brain surgery under test: the level's moves as a player makes them, in
// order, so that a test can play up to any step and try something there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/coin_panal.h"
#include "surgeries/Brain_Surgery.h"
#include "thumb_chain_support.h"

namespace brain_test {

using eng::Vec2;

// Where the tools and pieces lie when the player reaches for them.
inline Vec2 thumbAt(int n) { return surgery_test::kLeftRailSlot[(n - 1) % 3]; }
// Finger points that put each step's probe on its target.
inline constexpr Vec2 kSprayFinger[5] = {{958.39f, 514.8f}, {534.73f, 556.8f}, {645.61f, 406.8f},
                                         {778.11f, 544.8f}, {816.87f, 350.4f}};
inline constexpr Vec2 kLaserFinger[5] = {{903.24f, 510.2f}, {521.94f, 573.8f}, {645.44f, 425},
                                         {768.03f, 565.4f}, {813.1f, 362.6f}};
inline constexpr Vec2 kScrewOnTray[5] = {{}, {297.46f, 46.8f}, {357.86f, 123.6f}, {417.35f, 48}, {479.55f, 116.4f}};
inline constexpr Vec2 kHole[5] = {{}, {319.1f, 511.2f}, {700.39f, 625.2f}, {951.89f, 343.2f}, {528.23f, 295.2f}};
// Screw k goes into hole kScrewHole[k]; the screwdriver's finger stands at the
// hole plus (15, 110).
inline constexpr int kScrewHole[5] = {0, 1, 4, 3, 2};
inline constexpr Vec2 kOnTray{407.44f, 91.2f};  // the plate, then the stitch patch
inline constexpr Vec2 kOffTarget{700, 150};

class BrainTest : public surgery_test::ThumbChainTest {
 public:
  // Opens the level with `coins` stored and three hearts.
  void open(int coins = 1500) {
    openChain(brain, Brain_Surgery::createScene(), coins);
    hud = Coin_Brain_Surgery;
  }

  int state() const { return brain->getTouchState(); }

  // ---- the level's moves, in play order ----
  // One rub move after another with the swab's tip on the first spot.
  void rub(int moves, int id = 1) {
    for (int i = 0; i < moves; ++i) move(Vec2(545.f + float(i % 2) * 10.f, 391.5f), id);
  }
  // One rub move after another with the tip on the second spot, then the third.
  void rubSpotsTwoAndThree(int moves, int id = 1) {
    for (int i = 0; i < moves; ++i) move(i % 2 ? Vec2(810.5f, 380.5f) : Vec2(674.5f, 254), id);
  }

  std::vector<Stage> stages() override {
    std::vector<Stage> s;
    s.push_back({"syringe: buy", [&] { waitReady(1); tap(thumbAt(1)); waitState(0, 3); }});
    s.push_back({"syringe: fill", [&] { waitReady(1); carry(thumbAt(1), {282, 388}); waitState(3); }});
    s.push_back({"syringe: inject", [&] { carry({280.5f, 380.5f}, {669, 520}); }});
    s.push_back({"iodine: dip", [&] { waitReady(2); carry(thumbAt(2), {282, 388}); waitState(3); }});
    s.push_back({"iodine: rub", [&] {
                   down({276.5f, 282.5f});
                   rub(97);
                   up({550, 391.5f});
                 }});
    s.push_back({"marker: line", [&] { waitReady(3); carry(thumbAt(3), {568.7f, 488.8f}); waitState(3); }});
    s.push_back({"marker: taps", [&] {
                   tap({874.37f, 382.8f});
                   waitState(5);
                   tap({274.03f, 180});
                 }});
    s.push_back({"scalpel: cut", [&] { waitReady(4); carry(thumbAt(4), {568.7f, 488.8f}); waitState(3); }});
    s.push_back({"scalpel: taps", [&] {
                   tap({822.08f, 390});
                   waitState(5);
                   tap({317.3f, 163.2f});
                 }});
    s.push_back({"lifter: lift", [&] { waitReady(5); carry(thumbAt(5), {867.04f, 502.8f}); waitState(3); }});
    s.push_back({"lifter: lay", [&] { carry({381.3f, 507.6f}, {289.24f, 232.8f}); }});
    s.push_back({"saw: cut", [&] { waitReady(6); carry(thumbAt(6), {613.77f, 455.2f}); waitState(3); }});
    s.push_back({"saw: taps", [&] {
                   tap({815.77f, 99.6f});
                   waitState(5);
                   tap({171.27f, 228});
                   waitState(7);
                 }});
    s.push_back({"bone piece", [&] { tap({571.49f, 411.6f}); }});
    for (int i = 0; i < 5; ++i) {
      s.push_back({"spray " + std::to_string(i + 1), [&, i] { waitReady(7); carry(thumbAt(7), kSprayFinger[i]); }});
    }
    s.push_back({"laser: buy", [&] { waitReady(8); tap(thumbAt(8)); waitState(0, 3); }});
    for (int i = 0; i < 5; ++i) {
      s.push_back({"laser " + std::to_string(i + 1), [&, i] { waitReady(8); carry(thumbAt(8), kLaserFinger[i]); }});
    }
    s.push_back({"plate", [&] { waitState(300, 8); carry(kOnTray, {599.44f, 445.2f}); }});
    for (int k = 1; k <= 4; ++k) {
      s.push_back({"screw " + std::to_string(k), [&, k] {
                     waitState(303, 5);
                     carry(kScrewOnTray[k], kHole[kScrewHole[k]]);
                   }});
    }
    s.push_back({"screwdriver: buy", [&] { waitReady(9); tap(thumbAt(9)); waitState(0, 3); }});
    for (int k = 1; k <= 4; ++k) {
      s.push_back({"screwdriver " + std::to_string(k), [&, k] {
                     waitReady(9);
                     carry(thumbAt(9), kHole[kScrewHole[k]] + Vec2(15, 110));
                   }});
    }
    s.push_back({"stitch patch", [&] { waitState(600, 8); carry(kOnTray, {621.97f, 447.6f}); }});
    s.push_back({"needle: stitch", [&] { waitReady(10); carry(thumbAt(10), {538.7f, 688.8f}); waitState(3); }});
    s.push_back({"needle: taps", [&] {
                   tap({894.2f, 241.2f});
                   waitState(5);
                   tap({201.01f, 400.8f});
                 }});
    s.push_back({"plaster", [&] { waitReady(11); carry(thumbAt(11), {592.23f, 471.6f}); }});
    return s;
  }

  Brain_Surgery* brain = nullptr;
};

}  // namespace brain_test
