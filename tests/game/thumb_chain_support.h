// What the thumb-chain scene tests (brain, liver, skin, finger) share beyond
// SurgeryTest: the scene's one touchState and its thumbs' opacity codes, the
// waits on them, its named pieces, its looped effects and the rub moves.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "app/globals.h"
#include "eng/audio.h"
#include "eng/director.h"
#include "eng/scene.h"
#include "eng/ui.h"
#include "services/coin_panal.h"
#include "surgeries/thumb_chain.h"
#include "surgery_support.h"

namespace surgery_test {

// A priced tool, the stage it is bought at and its price.
struct PurchaseCase {
  int tool;
  const char* stage;
  int price;
};

// "tool<N>_exact" or "tool<N>_oneShort", for a purchase with the coins short by 0 or 1.
inline std::string purchaseName(const ::testing::TestParamInfo<std::tuple<PurchaseCase, int>>& info) {
  return "tool" + std::to_string(std::get<0>(info.param).tool) +
         (std::get<1>(info.param) == 0 ? "_exact" : "_oneShort");
}

// A tool or piece let go off target at some step, for a scene's test class T.
template <class T>
struct ReleaseCase {
  const char* name;
  const char* stage;  // played up to, not including
  // Takes the tool or piece and lets it go off target.
  std::function<void(T&)> drop;
  int stateAfter;
  int thumb;  // 0: no thumb is checked
  int codeAfter;
  // Tries the step again after the roll-back; it must reach its target.
  std::function<void(T&)> retry;
  int stateOnHit;
};

template <class T>
void PrintTo(const ReleaseCase<T>& c, std::ostream* os) {
  *os << c.name;
}

// A tool or piece let go off target and taken again while it flies home, for a
// scene's test class T.
template <class T>
struct RetakeCase {
  const char* name;
  const char* stage;  // skipped: the test makes that step itself
  int waits;          // the touchState in which it waits to be taken
  Vec2 takenAt;       // where it lies then
  int inHand;         // the touchState once it is taken
  std::function<eng::Node*(T&)> piece;
  // Where the touch that takes it again goes: its thumb, or (when null) where
  // the piece is in its flight.
  std::function<Vec2(T&)> retakeAt;
  // Makes the step with the piece in hand; it must reach its target.
  std::function<void(T&)> finish;
  int stateAfter;
};

template <class T>
void PrintTo(const RetakeCase<T>& c, std::ostream* os) {
  *os << c.name;
}

class ThumbChainTest : public SurgeryTest {
 public:
  int code(int n) const { return chain_->thumbOf(n)->getOpacity(); }
  eng::Node* node(const std::string& name) const { return chain_->getChildByName(name); }
  int opacityOf(const std::string& name) const { return node(name)->getOpacity(); }

  // The state of the one live effect of `file` (NONE when there is none).
  static eng::EffectState effect(const std::string& file) {
    auto* audio = eng::AudioEngine::getInstance();
    for (unsigned id : audio->liveEffects())
      if (audio->getEffectFile(id) == file) return audio->getEffectState(id);
    return eng::EffectState::NONE;
  }

  // `moves` moves about `at`, each a few units from the last.
  void rubAt(Vec2 at, int moves, int id = 1) {
    for (int i = 0; i < moves; ++i) move(at + Vec2(float(i % 2) * 10.f, 0), id);
  }

  // With spot `other` laid over spot 1, one rub move at `finger` (the probe on
  // spot 1) covers both and counts on both: the ring rises by 2.
  void expectRubCountsOnBothSpots(Vec2 finger, int other) {
    node("targetMark" + std::to_string(other))->setPosition(node("targetMark1")->getPosition());
    const float before = ringPercent();
    move(finger);
    EXPECT_FLOAT_EQ(ringPercent(), before + 2);
    move(finger + Vec2(10, 0));
    EXPECT_FLOAT_EQ(ringPercent(), before + 4);
  }
  float ringPercent() const { return static_cast<const eng::ProgressTimer*>(node("progressRing"))->getPercentage(); }

  void waitState(int s, double seconds = 8) {
    waitFor([&] { return chainState() == s; }, seconds, "touchState " + std::to_string(s));
  }
  void waitReady(int n, double seconds = 8) {
    waitFor([&] { return chainState() == 0 && code(n) == 255; }, seconds, "thumb " + std::to_string(n) + " ready");
  }

  // Follows a tap on locked tool `tool` with `price - shortBy` coins stored:
  // with the whole price the tool is bought at once and the coins are gone 2 s
  // later; one coin short, the video offer comes and the coins stay. 2 s pass.
  void expectPurchaseSettles(int tool, int price, int shortBy) {
    if (shortBy == 0) {
      EXPECT_FALSE(chain_->isLocked(tool));
      EXPECT_FALSE(TimerManage);
      stepSeconds(2.0);
      EXPECT_EQ(coins(), 0);
    } else {
      EXPECT_TRUE(chain_->isLocked(tool));
      EXPECT_TRUE(TimerManage);
      stepSeconds(0.6);
      EXPECT_EQ(hud->Video_Popup->getPosition(), Vec2(0, 0));
      EXPECT_FLOAT_EQ(hud->Video_Popup->getScale(), 1);
      stepSeconds(1.4);
      EXPECT_EQ(coins(), price - 1);
    }
  }

  // The looped effect `file` of the tool in hand, playing now: a scene pushed
  // over the level lets the tool go as a lifted finger would, so the loop falls
  // silent there, stays silent when the scene is popped and is gone once the
  // level is left.
  void expectHeldLoopEndsUnderAPushedScene(const std::string& file) {
    EXPECT_EQ(effect(file), eng::EffectState::PLAYING);
    director()->pushScene(eng::Scene::create());
    step();
    EXPECT_NE(effect(file), eng::EffectState::PLAYING);
    director()->popScene();
    step();
    EXPECT_NE(effect(file), eng::EffectState::PLAYING);
    director()->replaceScene(eng::Scene::create());
    step(2);
    EXPECT_EQ(effect(file), eng::EffectState::NONE);
  }

  // Plays `c` on this test, a T: the held thing goes back (touchState and the
  // thumb rolled back) and the step tried again 0.7 s later reaches its target.
  template <class T>
  void expectRollBackAndRetry(const ReleaseCase<T>& c) {
    T& t = static_cast<T&>(*this);
    t.open();
    t.playUntil(c.stage);
    c.drop(t);
    EXPECT_EQ(t.state(), c.stateAfter);
    if (c.thumb) {
      EXPECT_EQ(code(c.thumb), c.codeAfter);
    }
    stepSeconds(0.7);
    c.retry(t);
    EXPECT_EQ(t.state(), c.stateOnHit);
  }

  // Plays `c` on this test, a T: let go off target at `c.waits`, the piece is
  // taken again in the very next frame, in its flight home. The take stops the
  // flight: the piece stays shown in the hand past the flight's end, and the
  // step is made with it.
  template <class T>
  void expectTakenAgainInItsFlight(const RetakeCase<T>& c) {
    T& t = static_cast<T&>(*this);
    t.open();
    t.resetStages();
    t.skipStage(c.stage);
    t.waitState(c.waits);
    carry(c.takenAt, {700, 150});
    ASSERT_EQ(t.state(), c.waits);
    eng::Node* piece = c.piece(t);
    step();
    ASSERT_GT(piece->getNumberOfRunningActions(), 0) << "it should still fly home";
    down(c.retakeAt ? c.retakeAt(t) : piece->getPosition());
    EXPECT_EQ(t.state(), c.inHand) << "taken while it flew home";
    EXPECT_EQ(piece->getNumberOfRunningActions(), 0) << "its flight goes on in the hand";
    step(40);
    EXPECT_TRUE(piece->isVisible());
    c.finish(t);
    EXPECT_EQ(t.state(), c.stateAfter);
  }

  // The level's HUD.
  coin_panal* hud = nullptr;

 protected:
  // openLevel, and the scene remembered for the waits and look-ups above.
  template <class T>
  void openChain(T*& layer, eng::Scene* scene, int coins) {
    openLevel(layer, scene, coins);
    chain_ = layer;
  }

  std::string stateText() const override { return "touchState " + std::to_string(chainState()); }

 private:
  int chainState() const { return chain_->getTouchState(); }

  surgery::ThumbChainScene* chain_ = nullptr;
};

}  // namespace surgery_test
