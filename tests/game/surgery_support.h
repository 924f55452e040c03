// What the surgery scene tests share: a scene opened on its own with a chosen
// coin balance, touches sent as frame pixels through the GL view one phase a
// frame, waits that fail the test with the scene's state when they time out, and
// the level's moves as named stages that a test plays on through, up to the step
// it tries something at.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "menus_support.h"
#include "services/coin_panal.h"

namespace surgery_test {

using eng::Vec2;

// The slots of a rail at the left edge, top to bottom; thumb n stands in slot
// (n - 1) mod 3 once its page is in.
inline constexpr Vec2 kLeftRailSlot[3] = {{89, 404}, {89, 244}, {89, 84}};

class SurgeryTest : public menus_test::MenusTest {
 public:
  void SetUp() override {
    MenusTest::SetUp();
    makeView();
  }

  // Stores `coins` and three hearts, runs `scene` and sets `layer` to its layer.
  template <class T>
  void openLevel(T*& layer, eng::Scene* scene, int coins) {
    store()->setIntegerForKey("TotalGameCoin", coins);
    store()->setIntegerForKey("TotalGameHeart", 3);
    store()->flush();
    layer = show<T>(scene);
    ASSERT_NE(layer, nullptr);
  }

  int coins() { return store()->getIntegerForKey("TotalGameCoin"); }
  // How many live effects play `file`.
  static int effectsOf(const std::string& file) {
    auto* audio = eng::AudioEngine::getInstance();
    int n = 0;
    for (unsigned id : audio->liveEffects()) n += audio->getEffectFile(id) == file;
    return n;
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

  // Runs frames until `done` holds; fails the test after `seconds`, saying what
  // it waited for and the scene's state.
  void waitFor(const std::function<bool()>& done, double seconds, const std::string& what) {
    for (int i = 0; i < int(seconds * 60) + 2; ++i) {
      if (done()) return;
      step();
    }
    ADD_FAILURE() << "timed out waiting for " << what << " (" << stateText() << ")";
  }

  // One of the level's moves as a player makes it.
  struct Stage {
    std::string name;
    std::function<void()> play;
  };
  // The level's moves, in play order.
  virtual std::vector<Stage> stages() { return {}; }

  // Plays on from the last stage played up to, not including, `name` (to the end
  // for ""). A stage that fails the test stops the play there.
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
  // Plays the hit that finishes the level (`lastHit`) with two seconds left on
  // `hud`'s countdown: the countdown stops at that hit, so the level end, which
  // comes `endShow` seconds later, loses no heart and restarts nothing; the
  // reward for three hearts is paid.
  void finishTwoSecondsBeforeZero(coin_panal* hud, const std::function<void()>& lastHit, double endShow) {
    waitFor([&] { return hud->Min_Count == 0 && hud->Sec_Count == 2; }, 360, "00:2 on the countdown");
    eng::Scene* scene = director()->getRunningScene();
    const int before = coins();
    lastHit();
    stepSeconds(endShow + 2);
    EXPECT_EQ(director()->getRunningScene(), scene);
    EXPECT_EQ(depth(), 1u);
    EXPECT_EQ(store()->getIntegerForKey("TotalGameHeart"), 3);
    EXPECT_EQ(coins(), before + 1000);
    EXPECT_EQ(hud->Min_Label->getString() + ":" + hud->Sec_Label->getString(), "00:2");
  }

  // Play starts again from the first stage (a test that opens the level anew).
  void resetStages() { next_ = 0; }
  // The test makes stage `name` itself: play goes on after it.
  void skipStage(const std::string& name) {
    playUntil(name);
    ++next_;
  }

 protected:
  // The scene's lock and step as a waitFor failure reports them.
  virtual std::string stateText() const = 0;

 private:
  size_t next_ = 0;
};

}  // namespace surgery_test
