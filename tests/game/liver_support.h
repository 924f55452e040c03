// The liver surgery under test: the scene opened on its own with a chosen coin
// balance, touches sent as frame pixels through the GL view, and the level's
// moves as a player makes them, in order, so that a test can play up to any
// step and try something there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "eng/audio.h"
#include "menus_support.h"
#include "services/coin_panal.h"
#include "surgeries/Liver_Surgery.h"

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

class LiverTest : public menus_test::MenusTest {
 public:
  void SetUp() override {
    MenusTest::SetUp();
    makeView();
  }

  // Opens the level with `coins` stored and three hearts.
  void open(int coins = 1500) {
    store()->setIntegerForKey("TotalGameCoin", coins);
    store()->setIntegerForKey("TotalGameHeart", 3);
    store()->flush();
    liver = show<Liver_Surgery>(Liver_Surgery::createScene());
    ASSERT_NE(liver, nullptr);
    hud = Coin_Liver_Surgery;
  }

  int state() const { return liver->getTouchState(); }
  int code(int n) const { return liver->thumbOf(n)->getOpacity(); }
  int coins() { return store()->getIntegerForKey("TotalGameCoin"); }
  eng::Node* node(const std::string& name) const { return liver->getChildByName(name); }
  int opacityOf(const std::string& name) const { return node(name)->getOpacity(); }

  // The state of the one live effect of `file` (NONE when there is none).
  static eng::EffectState effect(const std::string& file) {
    auto* audio = eng::AudioEngine::getInstance();
    for (unsigned id : audio->liveEffects())
      if (audio->getEffectFile(id) == file) return audio->getEffectState(id);
    return eng::EffectState::NONE;
  }

  void down(Vec2 p, int id = 1) {
    Vec2 f = frameOf(p);
    director()->getOpenGLView()->handleTouchBegan(id, f.x, f.y);
    step();
  }
  void move(Vec2 p, int id = 1) {
    Vec2 f = frameOf(p);
    director()->getOpenGLView()->handleTouchMoved(id, f.x, f.y);
    step();
  }
  void up(Vec2 p, int id = 1) {
    Vec2 f = frameOf(p);
    director()->getOpenGLView()->handleTouchEnded(id, f.x, f.y);
    step();
  }
  // Down at `from`, one move onto `to`, up there: the probe is tested at `to` only.
  void carry(Vec2 from, Vec2 to, int id = 1) {
    down(from, id);
    move(to, id);
    up(to, id);
  }
  // `moves` moves about `at`, each a few units from the last.
  void rubAt(Vec2 at, int moves, int id = 1) {
    for (int i = 0; i < moves; ++i) move(at + Vec2(float(i % 2) * 10.f, 0), id);
  }

  // Runs frames until `done` holds; fails the test after `seconds`.
  void waitFor(const std::function<bool()>& done, double seconds, const std::string& what) {
    for (int i = 0; i < int(seconds * 60) + 2; ++i) {
      if (done()) return;
      step();
    }
    ADD_FAILURE() << "timed out waiting for " << what << " (touchState " << state() << ")";
  }
  void waitState(int s, double seconds = 8) {
    waitFor([&] { return state() == s; }, seconds, "touchState " + std::to_string(s));
  }
  void waitReady(int n, double seconds = 8) {
    waitFor([&] { return state() == 0 && code(n) == 255; }, seconds, "thumb " + std::to_string(n) + " ready");
  }

  // ---- the level's moves, in play order ----
  struct Stage {
    std::string name;
    std::function<void()> play;
  };

  std::vector<Stage> stages() {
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

  // Plays on from the last stage played up to, not including, `name` (to the end
  // for "").
  void playUntil(const std::string& name) {
    const std::vector<Stage> all = stages();
    for (; next_ < all.size(); ++next_) {
      if (all[next_].name == name) return;
      all[next_].play();
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "the level broke at stage \"" << all[next_].name << "\"";
        next_ = all.size();
        return;
      }
    }
    if (!name.empty()) ADD_FAILURE() << "no stage named " << name << " ahead";
  }
  // Plays on up to `name` and then that stage.
  void playStage(const std::string& name) {
    playUntil(name);
    const std::vector<Stage> all = stages();
    if (next_ < all.size()) all[next_++].play();
  }

  Liver_Surgery* liver = nullptr;
  coin_panal* hud = nullptr;

 private:
  size_t next_ = 0;
};

}  // namespace liver_test
