// The liver surgery under test: the scene opened on its own with a chosen coin
// balance, touches sent as frame pixels through the GL view, and the level's
// moves as a player makes them, in order, so that a test can play up to any
// step and try something there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/coin_panal.h"
#include "surgeries/Liver_Surgery.h"
#include "thumb_chain_support.h"

namespace liver_test {

using eng::Vec2;

// Where the tools and pieces lie when the player reaches for them.
inline constexpr Vec2 kThumbSlot[3] = {{935, 404}, {935, 244}, {935, 84}};
inline Vec2 thumbAt(int n) { return kThumbSlot[(n - 1) % 3]; }
inline constexpr Vec2 kIntroItem{127.1f, 207.6f};
inline constexpr Vec2 kSyringeAtBottle{780.5f, 380.5f};
inline constexpr Vec2 kSwabInBowl{776.5f, 282.5f};
inline constexpr Vec2 kClamp1{528.23f, 306.8f};
inline constexpr Vec2 kSkinOnTray{656.07f, 89.09f};
inline constexpr Vec2 kWound{309.18f, 302.4f};
// Finger points that put each step's probe (or piece) on its target.
inline constexpr Vec2 kIntroDrop{473.63f, 229.2f};
inline constexpr Vec2 kFillFinger{775.21f, 384.8f};
inline constexpr Vec2 kInjectFinger{448.85f, 525.2f};
inline constexpr Vec2 kDipFinger{782, 388};
inline constexpr Vec2 kRubFinger{311.83f, 253.8f};  // the rub's first spot
inline constexpr Vec2 kLaserFinger{454.18f, 362.4f};
inline constexpr Vec2 kSoapFinger{353.28f, 244.8f};
inline constexpr Vec2 kOffTarget{700, 150};

class LiverTest : public surgery_test::ThumbChainTest {
 public:
  // Opens the level with `coins` stored and three hearts.
  void open(int coins = 1500) {
    openChain(liver, Liver_Surgery::createScene(), coins);
    hud = Coin_Liver_Surgery;
  }

  int state() const { return liver->getTouchState(); }

  // ---- the level's moves, in play order ----
  std::vector<Stage> stages() override {
    std::vector<Stage> s;
    auto add = [&s](std::string name, std::function<void()> play) { s.push_back({std::move(name), std::move(play)}); };
    add("intro", [&] {
      waitState(Liver_Surgery::IntroWait, 2);
      carry(kIntroItem, kIntroDrop);
      waitReady(1, 12);
    });
    add("syringe: buy", [&] { waitReady(1); tap(thumbAt(1)); waitState(0, 3); });
    add("syringe: fill", [&] { waitReady(1); carry(thumbAt(1), kFillFinger); waitState(3); });
    add("syringe: inject", [&] { carry(kSyringeAtBottle, kInjectFinger); });
    add("iodine: dip", [&] { waitReady(2); carry(thumbAt(2), kDipFinger); waitState(3); });
    add("iodine: rub", [&] {
      down(kSwabInBowl);
      rubAt(kRubFinger, 97);
      up(kRubFinger);
    });
    add("marker", [&] { waitReady(3); carry(thumbAt(3), {252.51f, 420.6f}); });
    add("scalpel", [&] { waitReady(4); carry(thumbAt(4), {252.59f, 423.2f}); });
    add("clamps", [&] { waitReady(5); carry(thumbAt(5), {339.83f, 345.6f}); });
    add("opening taps", [&] {
      for (int s0 : {Liver_Surgery::OpenTap1, Liver_Surgery::OpenTap2, Liver_Surgery::OpenTap3}) {
        waitState(s0, 3);
        tap(kClamp1);
      }
    });
    add("x-ray: buy", [&] { waitReady(6); tap(thumbAt(6)); waitState(0, 3); });
    add("x-ray", [&] { waitReady(6); carry(thumbAt(6), {356.96f, 342}); });
    add("second cutter", [&] { waitReady(7, 9); carry(thumbAt(7), {395.92f, 474.8f}); });
    add("suction", [&] { waitReady(8); carry(thumbAt(8), {357.72f, 250.8f}); });
    add("gel: buy", [&] { waitReady(9); tap(thumbAt(9)); waitState(0, 3); });
    add("gel", [&] { waitReady(9); carry(thumbAt(9), {480.92f, 450.8f}); });
    add("laser", [&] {
      waitReady(10);
      down(thumbAt(10));
      rubAt(kLaserFinger, 41);
      up(kLaserFinger);
    });
    add("soap", [&] {
      waitReady(11);
      down(thumbAt(11));
      rubAt(kSoapFinger, 97);
      up(kSoapFinger);
    });
    add("new skin", [&] { waitState(Liver_Surgery::WaitNewSkin, 4); carry(kSkinOnTray, kWound); });
    add("laser again", [&] {
      waitState(Liver_Surgery::WaitLaserAgain, 4);
      down(thumbAt(10));
      rubAt(kLaserFinger, 41);
      up(kLaserFinger);
    });
    add("closing taps", [&] {
      for (int s0 : {Liver_Surgery::CloseTap1, Liver_Surgery::CloseTap2, Liver_Surgery::CloseTap3}) {
        waitState(s0, 3);
        tap(kClamp1);
      }
    });
    add("needle", [&] { waitReady(12); carry(thumbAt(12), {97.34f, 318.6f}); });
    return s;
  }

  Liver_Surgery* liver = nullptr;
};

}  // namespace liver_test
