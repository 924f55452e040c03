// The finger surgery under test: the scene opened on its own with a chosen coin
// balance, and the level's moves as a player makes them, in order, so that a
// test can play up to any step and try something there.
#pragma once

#include <string>
#include <vector>

#include "services/coin_panal.h"
#include "surgeries/Finger_Surgery.h"
#include "thumb_chain_support.h"

namespace finger_test {

using eng::Vec2;
using surgery_test::kLeftRailSlot;

inline Vec2 thumbAt(int n) { return kLeftRailSlot[(n - 1) % 3]; }
// Where the pieces lie when the player reaches for them.
inline constexpr Vec2 kSyringeAtBottle{280.5f, 380.5f};
inline constexpr Vec2 kForcepsInBowl{276.5f, 282.5f};
inline constexpr Vec2 kClampOnCut{558.057f, 390.144f};
inline constexpr Vec2 kPlateOnTray{406.069f, 89.088f};
inline constexpr Vec2 kScrewOnTray[3] = {{}, {353.103f, 102.4f}, {447.52f, 94.208f}};
inline constexpr Vec2 kWound{548.078f, 400.384f};
// Finger points that put each step's probe (or piece) on its target.
inline constexpr Vec2 kFillFinger{282, 388};
inline constexpr Vec2 kInjectFinger{555.754f, 633.696f};
inline constexpr Vec2 kRubFinger{607.394f, 352.728f};  // the rub's first spot
inline constexpr Vec2 kRubSpot2Finger{645.008f, 263.64f};  // and its second
inline constexpr Vec2 kMarkerFinger{601.421f, 513.992f};
inline constexpr Vec2 kBladeFinger{636.421f, 518.992f};
inline constexpr Vec2 kClampFinger{561.895f, 391.168f};
inline constexpr Vec2 kDrillFinger[3] = {{}, {518.204f, 582.912f}, {654.84f, 522.496f}};
inline constexpr Vec2 kPlateFinger{552.684f, 394.24f};
inline constexpr Vec2 kScrewFinger[3] = {{}, {488.204f, 422.912f}, {624.84f, 367.616f}};
// The screwdriver's finger for each screw once it sits in its hole.
inline constexpr Vec2 kScrewdriverFinger[3] = {{}, {503.972f, 668.752f}, {636.769f, 604.24f}};
inline constexpr Vec2 kNeedleFinger{460.654f, 597.728f};
inline constexpr Vec2 kOffTarget{700, 150};

class FingerTest : public surgery_test::ThumbChainTest {
 public:
  using FS = Finger_Surgery;

  // Opens the level with `coins` stored and three hearts.
  void open(int coins = 1500) {
    openChain(finger, Finger_Surgery::createScene(), coins);
    hud = Coin_Finger_Surgery;
  }

  int state() const { return finger->getTouchState(); }

  // ---- the level's moves, in play order ----
  std::vector<Stage> stages() override {
    std::vector<Stage> s;
    auto add = [&s](std::string name, std::function<void()> play) { s.push_back({std::move(name), std::move(play)}); };
    add("syringe: buy", [&] { waitReady(1, 3); tap(thumbAt(1)); waitState(0, 3); });
    add("syringe: fill", [&] { waitReady(1); carry(thumbAt(1), kFillFinger); waitState(FS::WaitTap, 3); });
    add("syringe: inject", [&] { carry(kSyringeAtBottle, kInjectFinger); });
    add("forceps: dip", [&] { waitReady(2); carry(thumbAt(2), kFillFinger); waitState(FS::WaitTap, 4); });
    add("forceps: rub", [&] {
      down(kForcepsInBowl);
      rubAt(kRubFinger, 97);
      up(kRubFinger);
    });
    add("marker", [&] { waitReady(3); carry(thumbAt(3), kMarkerFinger); });
    add("blade", [&] { waitReady(4); carry(thumbAt(4), kBladeFinger); });
    add("clamp", [&] { waitReady(5); carry(thumbAt(5), kClampFinger); });
    add("opening tap", [&] { waitState(FS::ClampSet, 2); tap(kClampOnCut); });
    add("drill: hole 1", [&] { waitReady(6); carry(thumbAt(6), kDrillFinger[1]); });
    add("drill: hole 2", [&] { waitReady(6); carry(thumbAt(6), kDrillFinger[2]); });
    add("plate", [&] { waitState(FS::WaitPlate, 8); carry(kPlateOnTray, kPlateFinger); });
    add("screw 1", [&] { waitState(FS::WaitScrew, 4); carry(kScrewOnTray[1], kScrewFinger[1]); });
    add("screw 2", [&] { waitState(FS::WaitScrew, 2); carry(kScrewOnTray[2], kScrewFinger[2]); });
    add("screwdriver: buy", [&] { waitReady(7, 3); tap(thumbAt(7)); waitState(0, 3); });
    add("screwdriver: screw 1", [&] { waitReady(7); carry(thumbAt(7), kScrewdriverFinger[1]); });
    add("screwdriver: screw 2", [&] { waitReady(7, 4); carry(thumbAt(7), kScrewdriverFinger[2]); });
    add("closing tap", [&] { waitState(FS::WaitClosing, 4); tap(kWound); });
    add("needle", [&] { waitReady(8, 3); carry(thumbAt(8), kNeedleFinger); });
    return s;
  }

  Finger_Surgery* finger = nullptr;
};

}  // namespace finger_test
