// The hint layer: every pointing operation shows its pool sprite where asked and
// puts it back in the parking place, by itself or when hidden; the praise runs
// through its ten voices across scenes and drops a praise asked for too soon.
#include <functional>

#include "services/Hand_Indication.h"
#include "services/SoundAction.h"
#include "services_support.h"

namespace services_test {
namespace {

const eng::Vec2 kParked(10000, 10000);

class HintTest : public ServicesTest {
 protected:
  Hand_Indication* openHints() {
    eng::Scene* scene = eng::Scene::create();
    Hand_Indication* hints = Hand_Indication::create();
    scene->addChild(hints);
    director()->replaceScene(scene);
    step();
    return hints;
  }
  static bool parked(const eng::Node* s) {
    return s->getPosition() == kParked && s->getNumberOfRunningActions() == 0 &&
           (s->getOpacity() == 0 || !s->isVisible());
  }
};

struct Pointer {
  const char* name;
  // Starts a hint that shows at `pos` after 0.5 s; `repeat` cycles.
  std::function<void(Hand_Indication*, eng::Vec2 pos, int repeat)> show;
  std::function<eng::Sprite*(Hand_Indication*)> sprite;
  std::function<void(Hand_Indication*)> hide;
  float cycle;  // seconds of one repetition
};

const Pointer kPointers[] = {
    {"OneWayMove",
     [](Hand_Indication* h, eng::Vec2 p, int r) { h->OneWayMove(p, p + eng::Vec2(200, 0), 0, 0.5f, 1.f, r); },
     [](Hand_Indication* h) { return h->hintHand; }, [](Hand_Indication* h) { h->HideHand(); }, 1.5f},
    {"Round1Indi1", [](Hand_Indication* h, eng::Vec2 p, int r) { h->Round1Indi1(p, 0.5f, 1.f, r, 7, 7); },
     [](Hand_Indication* h) { return h->rings[7]; }, [](Hand_Indication* h) { h->HideRound1(7); }, 0.8f},
    {"Round1Indi1/all", [](Hand_Indication* h, eng::Vec2 p, int r) { h->Round1Indi1(p, 0.5f, 1.f, r, 3, 3); },
     [](Hand_Indication* h) { return h->rings[3]; }, [](Hand_Indication* h) { h->HideAllRound1(4); }, 0.8f},
    {"Arrow2Indi", [](Hand_Indication* h, eng::Vec2 p, int r) { h->Arrow2Indi(p, 0.5f, 0.5f, r, 15); },
     [](Hand_Indication* h) { return h->arrows[15]; }, [](Hand_Indication* h) { h->HideArrow2(15); }, 0.7f},
    {"Arrow2Indi/all", [](Hand_Indication* h, eng::Vec2 p, int r) { h->Arrow2Indi(p, 0.5f, 1.f, r, 2); },
     [](Hand_Indication* h) { return h->arrows[2]; }, [](Hand_Indication* h) { h->HideAllArrow2(5); }, 0.7f},
    {"Arrow1Indi", [](Hand_Indication* h, eng::Vec2 p, int r) { h->Arrow1Indi(p, 0.5f, 1.f, r); },
     [](Hand_Indication* h) { return h->bigArrow; }, [](Hand_Indication* h) { h->HideArrow1(); }, 0.4f},
};

TEST_F(HintTest, EachPointerShowsWhereAskedAndReturnsToItsParking) {
  const eng::Vec2 pos(300, 400);
  for (const Pointer& p : kPointers) {
    SCOPED_TRACE(p.name);
    Hand_Indication* hints = openHints();
    eng::Sprite* s = p.sprite(hints);
    ASSERT_TRUE(parked(s));

    // Until hidden: on screen through the delay and long after it.
    p.show(hints, pos, -1);
    step();
    EXPECT_EQ(s->getPosition(), pos);
    stepSeconds(0.5 + 10 * p.cycle + 0.05);
    EXPECT_LT(s->getPosition().x, 1024);
    EXPECT_TRUE(s->isVisible());
    EXPECT_GT(s->getNumberOfRunningActions(), 0u);
    p.hide(hints);
    EXPECT_TRUE(parked(s));

    // A counted hint parks itself when its cycles are over.
    p.show(hints, pos, 2);
    stepSeconds(0.5 + 0.1 + 2 * p.cycle + 0.1);
    EXPECT_TRUE(parked(s));
  }
}

TEST_F(HintTest, DragHintSlidesFromToolToTarget) {
  Hand_Indication* hints = openHints();
  hints->OneWayMove(eng::Vec2(100, 100), eng::Vec2(300, 500), 1, 1.f, 1.f, -1);
  stepSeconds(1.0 + 0.5 + 0.02);
  eng::Vec2 mid = hints->hintHand->getPosition();
  EXPECT_NEAR(mid.x, 200, 8);
  EXPECT_NEAR(mid.y, 300, 16);
  EXPECT_EQ(hints->hintHand->getOpacity(), 255);
  EXPECT_FLOAT_EQ(hints->hintHand->getRotation(), 1);
  stepSeconds(0.5);
  EXPECT_EQ(hints->hintHand->getPosition(), eng::Vec2(300, 500));
}

TEST_F(HintTest, IndexesOutsideThePoolsTouchNothing) {
  Hand_Indication* hints = openHints();
  hints->Round1Indi1(eng::Vec2(5, 5), 0, 1, -1, 20, 20);
  hints->Round1Indi1(eng::Vec2(5, 5), 0, 1, -1, 0, 0);
  hints->Arrow2Indi(eng::Vec2(5, 5), 0, 1, -1, 16);
  hints->Arrow2Indi(eng::Vec2(5, 5), 0, 1, -1, -1);
  hints->HideRound1(25);
  hints->HideArrow2(0);
  hints->HideAllRound1(40);
  hints->HideAllArrow2(99);
  step(10);
  for (int i = 1; i <= Hand_Indication::kRings; ++i) EXPECT_TRUE(parked(hints->rings[i])) << i;
  for (int i = 1; i <= Hand_Indication::kArrows; ++i) EXPECT_TRUE(parked(hints->arrows[i])) << i;
  EXPECT_EQ(hints->ring(20), nullptr);
  EXPECT_EQ(hints->arrow(0), nullptr);
}

TEST_F(HintTest, PraiseRunsOnAcrossScenesAndDropsOneWithinTheCoolDown) {
  Hand_Indication* hints = openHints();
  hints->Appriciation();
  EXPECT_EQ(played(), std::vector<std::string>{"amazing.mp3"});
  stepSeconds(1.0);
  hints->Appriciation();  // 1 s later: dropped, not queued
  stepSeconds(0.7);
  hints->Appriciation();
  EXPECT_EQ(played(), (std::vector<std::string>{"amazing.mp3", "awesome.mp3"}));

  // The next level's hint layer goes on with the next voice.
  hints = openHints();
  hints->Appriciation();
  EXPECT_EQ(app_cnt, 3);
  EXPECT_EQ(played().back(), "perfect.mp3");

  // After the tenth voice the first comes again.
  app_cnt = 9;
  stepSeconds(1.7);
  hints->Appriciation();
  stepSeconds(1.7);
  hints->Appriciation();
  std::vector<std::string> all = played();
  EXPECT_EQ(all[all.size() - 2], "excellent.mp3");
  EXPECT_EQ(all.back(), "amazing.mp3");
}

TEST_F(HintTest, BurstsPlayTheirSoundsAndPraiseAfterTheirDelay) {
  eng::TextureCache::getInstance()->setSearchPaths({TEST_DATA_DIR});
  Hand_Indication* hints = openHints();
  hints->Full_Screen_Particle(eng::Vec2(512, 768), 1.f, 0.01f, "burst.plist");
  ASSERT_NE(hints->fullScreenSlot, nullptr);
  EXPECT_FALSE(hints->fullScreenSlot->isActive());
  step(2);
  EXPECT_TRUE(hints->fullScreenSlot->isActive());
  EXPECT_EQ(played(), (std::vector<std::string>{"QM_Full_Screen.mp3", "amazing.mp3"}));
  stepSeconds(1.0);
  EXPECT_EQ(played().back(), "cheer.mp3");

  // A tool burst within the praise cool-down gets its sound but no praise.
  hints->Particle(eng::Vec2(100, 100), 0.5f, 0.1f, "burst.plist");
  stepSeconds(0.15);
  EXPECT_EQ(played().back(), "tool_complete.mp3");
  EXPECT_EQ(app_cnt, 1);
}

// ---------------------------------------------------------------- sound action

TEST_F(HintTest, SoundActionStopsItsOwnEffectAndCopiesStartFresh) {
  eng::Scene* scene = eng::Scene::create();
  eng::Node* a = eng::Node::create();
  eng::Node* b = eng::Node::create();
  scene->addChild(a);
  scene->addChild(b);
  show(scene);

  SoundAction* saw = SoundAction::create("saw.mp3", 0.5f);
  a->runAction(saw);
  unsigned first = saw->getID();
  ASSERT_NE(first, 0u);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectFile(first), "saw.mp3");

  for (bool reversed : {false, true}) {
    SoundAction* copy = reversed ? saw->reverse() : saw->clone();
    EXPECT_EQ(copy->getFileName(), "saw.mp3");
    EXPECT_FLOAT_EQ(copy->getDuration(), 0.5f);
    EXPECT_EQ(copy->getID(), 0u);
    b->runAction(copy);
    unsigned own = copy->getID();
    EXPECT_NE(own, first);
    step();
    // Dropped by its node: the sound goes with the action.
    b->stopAction(copy);
    step();
    EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(own), eng::EffectState::STOPPED);
    EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(first), eng::EffectState::PLAYING);
  }
  // Its time is up well before the sound would end by itself.
  stepSeconds(0.5);
  EXPECT_EQ(a->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(first), eng::EffectState::STOPPED);
  bool stoppedByAction = false;
  for (const TraceLine& l : lines) stoppedByAction |= l.text == "stop " + std::to_string(first);
  EXPECT_TRUE(stoppedByAction);
}

}  // namespace
}  // namespace services_test
