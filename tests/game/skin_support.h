// The skin surgery under test: the scene opened on its own with a chosen coin
// balance, touches sent as frame pixels through the GL view, and the level's
// moves as a player makes them, in order, so that a test can play up to any
// step and try something there.
#pragma once

#include <string>
#include <vector>

#include "eng/label.h"
#include "eng/ui.h"
#include "services/coin_panal.h"
#include "surgeries/Skin_Surgery.h"
#include "thumb_chain_support.h"

namespace skin_test {

using eng::Vec2;

// Where the tools and pieces lie when the player reaches for them.
inline constexpr Vec2 kThumbSlot[3] = {{935, 404}, {935, 244}, {935, 84}};
inline Vec2 thumbAt(int n) { return kThumbSlot[(n - 1) % 3]; }
inline constexpr Vec2 kWetSwab{739.98f, 282.62f};
inline constexpr Vec2 kBandageOnTray{570.34f, 109.57f};
// Finger points that put each step's probe (or tool, or bandage) on its target.
inline constexpr Vec2 kDipFinger{736.91f, 359.44f};     // tip 170 below, over the bottle
inline constexpr Vec2 kIodineFinger{335.66f, 219.61f};  // tip on the rub's first spot
inline constexpr Vec2 kIodineSpot2Finger{450.80f, 250.33f};  // and on its second
inline constexpr Vec2 kBlister{303.21f, 325.63f};
inline constexpr Vec2 kCleanFinger{354.08f, 186.84f};   // tip on the cleaning's first spot
inline constexpr Vec2 kPartFinger[3] = {{189.25f, 376.24f}, {333.56f, 360.88f}, {375.78f, 445.87f}};
inline constexpr Vec2 kCreamFinger{372.86f, 402.98f};   // tip on the cream layer's centre
inline constexpr Vec2 kBandageDrop{299.37f, 315.39f};
inline constexpr Vec2 kPlasterFinger{297.83f, 317.44f};
// Where no step's probe meets anything.
inline constexpr Vec2 kOffTarget{600, 650};

class SkinTest : public surgery_test::ThumbChainTest {
 public:
  void open(int coins = 1500) {
    openChain(skin, Skin_Surgery::createScene(), coins);
    hud = Coin_Skin_Surgery;
  }

  int touchState() const { return skin->getTouchState(); }
  // The ProgressPanel's ring (percent) and number.
  float ring() const { return static_cast<eng::ProgressTimer*>(node("progressRing"))->getPercentage(); }
  std::string percentText() const { return static_cast<eng::Label*>(node("progressLabel"))->getString(); }

  // ---- the level's moves, in play order ----
  std::vector<Stage> stages() override {
    std::vector<Stage> s;
    auto add = [&s](std::string name, std::function<void()> play) { s.push_back({std::move(name), std::move(play)}); };
    add("swab: dip", [&] { waitReady(1, 3); carry(thumbAt(1), kDipFinger); waitState(Skin_Surgery::WaitSwabTap, 4); });
    add("swab: rub", [&] {
      down(kWetSwab);
      rubAt(kIodineFinger, 97);
      up(kIodineFinger);
    });
    add("scissors", [&] { waitReady(2, 3); carry(thumbAt(2), kBlister); });
    add("cleaning", [&] {
      waitReady(3, 4);
      down(thumbAt(3));
      rubAt(kCleanFinger, 97);
      up(kCleanFinger);
    });
    for (int i = 0; i < 3; ++i) {
      add("tweezers " + std::to_string(i + 1), [&, i] { waitReady(4, 6); carry(thumbAt(4), kPartFinger[i]); });
    }
    add("cream: buy", [&] { waitReady(5, 5); tap(thumbAt(5)); waitState(0, 3); });
    add("cream", [&] {
      waitReady(5);
      down(thumbAt(5));
      rubAt(kCreamFinger, 242);
      up(kCreamFinger);
    });
    add("bandage", [&] { waitState(Skin_Surgery::BandageWaits, 3); carry(kBandageOnTray, kBandageDrop); });
    add("plaster: buy", [&] { waitReady(6, 2); tap(thumbAt(6)); waitState(0, 3); });
    add("plaster", [&] { waitReady(6); carry(thumbAt(6), kPlasterFinger); });
    return s;
  }

  // The next stage is `name`, played by the test itself: it is passed over.
  void playedByHand(const std::string& name) { skipStage(name); }

  Skin_Surgery* skin = nullptr;
};

}  // namespace skin_test
