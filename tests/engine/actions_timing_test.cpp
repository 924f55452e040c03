// When an action completes and what it leaves behind. The game's step logic
// waits on exact values (a thumb's opacity is its state, a tool must stand on its
// target) and on call-backs that land on a known frame.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "actions_fixture.h"

using namespace eng;
using actions_test::ActionTest;
using actions_test::kFrame;
using actions_test::runToEnd;

namespace {

TEST_F(ActionTest, OneSecondMoveReachesItsTargetOnTheSixtiethFrameAndNotBefore) {
  Node* n = addNode();
  n->setPosition(0.1f, 0.7f);
  const Vec2 target(300.3f, -20.7f);
  n->runAction(MoveTo::create(1.f, target));
  frames(59);
  EXPECT_NE(n->getPosition(), target);
  EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
  frames(1);
  EXPECT_EQ(n->getPosition(), target);
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, DelayCallBackRunsOnTheFirstFrameWhoseTimeReachesTheDelay) {
  struct Case {
    float delay, dt;
    int frame;  // frames after the one that started it
  };
  const Case cases[] = {{1.f, kFrame, 60}, {0.1f, kFrame, 6},  {1.5f, kFrame, 90},
                        {2.f, kFrame, 120}, {0.5f, 1.f / 30, 15}, {0.3f, 0.25f, 2},
                        // 25 steps of 0.04f add up to a hair under 1 s
                        {1.f, 0.04f, 25}};
  for (const Case& c : cases) {
    frames(7);  // start mid-run, not at time zero
    Node* n = addNode();
    int ranOn = -1;
    uint64_t start = director()->getTotalFrames();
    n->runAction(Sequence::create(DelayTime::create(c.delay), CallFunc::create([&] {
      ranOn = int(director()->getTotalFrames() - start);
    })));
    frames(c.frame + 5, c.dt);
    EXPECT_EQ(ranOn, c.frame) << "delay " << c.delay << " dt " << c.dt;
  }
}

TEST_F(ActionTest, CallBackOnlySequenceRunsOnTheNextFrameNotInsideRunAction) {
  Node* n = addNode();
  std::vector<int> order;
  n->runAction(Sequence::create(CallFunc::create([&] { order.push_back(1); }),
                                CallFunc::create([&] { order.push_back(2); }),
                                CallFunc::create([&] { order.push_back(3); })));
  EXPECT_TRUE(order.empty());
  frames(1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  frames(3);
  EXPECT_EQ(order.size(), 3u);
}

TEST_F(ActionTest, ZeroLengthIntervalsFinishOnTheirFirstFrame) {
  Node* n = addNode();
  n->runAction(Sequence::create(RotateTo::create(0.f, 50.f), MoveTo::create(0.f, Vec2(236, 547)),
                                DelayTime::create(0.f), FadeTo::create(0.f, 254)));
  frames(1);
  EXPECT_EQ(n->getRotation(), 50.f);
  EXPECT_EQ(n->getPosition(), Vec2(236, 547));
  EXPECT_EQ(n->getOpacity(), 254);
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

// Uneven steps whose float sum misses the duration by a hair.
TEST(ActionEndValue, EveryLeafActionEndsOnItsExactValue) {
  struct Case {
    std::string name;
    std::function<Action*()> make;
    std::function<void(Node*)> check;
  };
  // Far from the targets, so that start + (end - start) misses the end in float.
  const Vec2 p0(1400.3f, 3.3f);
  const float sx0 = 0.3f, sy0 = 0.7f, rot0 = 33.3f;
  const Color3B c0{10, 200, 30};
  const std::vector<Case> cases = {
      {"move to", [] { return MoveTo::create(1.f, Vec2(0.1f, -0.7f)); },
       [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(0.1f, -0.7f)); }},
      {"move by", [] { return MoveBy::create(1.f, Vec2(0.2f, -0.3f)); },
       [&](Node* n) { EXPECT_EQ(n->getPosition(), p0 + Vec2(0.2f, -0.3f)); }},
      {"jump to", [] { return JumpTo::create(1.f, Vec2(0.3f, -0.7f), 100.f, 1); },
       [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(0.3f, -0.7f)); }},
      {"jump in place", [] { return JumpBy::create(0.7f, Vec2(), 10.f, 1); },
       [&](Node* n) { EXPECT_EQ(n->getPosition(), p0); }},
      {"scale to", [] { return ScaleTo::create(1.f, 0.55f, 1.1f); },
       [](Node* n) {
         EXPECT_EQ(n->getScaleX(), 0.55f);
         EXPECT_EQ(n->getScaleY(), 1.1f);
       }},
      {"scale by", [] { return ScaleBy::create(1.f, 2.f, 0.5f); },
       [&](Node* n) {
         EXPECT_EQ(n->getScaleX(), sx0 * 2.f);
         EXPECT_EQ(n->getScaleY(), sy0 * 0.5f);
       }},
      {"rotate by", [] { return RotateBy::create(1.f, -5.f); },
       [&](Node* n) { EXPECT_EQ(n->getRotation(), rot0 - 5.f); }},
      {"rotate to", [] { return RotateTo::create(1.f, -90.f); },
       [](Node* n) { EXPECT_EQ(n->getRotation(), -90.f); }},
      {"fade to", [] { return FadeTo::create(1.f, 253); },
       [](Node* n) { EXPECT_EQ(n->getOpacity(), 253); }},
      {"fade in", [] { return FadeIn::create(1.f); },
       [](Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
      {"fade out", [] { return FadeOut::create(1.f); },
       [](Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
      {"tint to", [] { return TintTo::create(1.f, 255, 0, 128); },
       [](Node* n) { EXPECT_EQ(n->getColor(), (Color3B{255, 0, 128})); }},
      {"tint by, clamped", [] { return TintBy::create(1.f, 100, -50, -100); },
       [](Node* n) { EXPECT_EQ(n->getColor(), (Color3B{110, 150, 0})); }},
      {"place", [] { return Place::create(Vec2(10000, 10000)); },
       [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(10000, 10000)); }},
      {"hide", [] { return Hide::create(); }, [](Node* n) { EXPECT_FALSE(n->isVisible()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<Node> n(Node::create());
    n->setPosition(p0);
    n->setScale(sx0, sy0);
    n->setRotation(rot0);
    n->setOpacity(77);
    n->setColor(c0);
    RefPtr<Action> a(c.make());
    runToEnd(a.get(), n.get(), 0.1429f);
    c.check(n.get());
  }
  drainAutoreleasePool();
}

TEST(ActionEndValue, OpacityStatesAreReadBackExactlyAndFadesClampOutOfRangeTargets) {
  RefPtr<Node> n(Node::create());
  for (int state : {255, 254, 253, 252, 251, 250, 249, 240, 0}) {
    RefPtr<Action> a(FadeTo::create(0.f, state));
    runToEnd(a.get(), n.get(), kFrame);
    EXPECT_EQ(n->getOpacity(), state);
  }
  RefPtr<Action> over(FadeTo::create(0.5f, 300));
  runToEnd(over.get(), n.get(), kFrame);
  EXPECT_EQ(n->getOpacity(), 255);
  RefPtr<Action> under(FadeTo::create(0.5f, -20));
  runToEnd(under.get(), n.get(), kFrame);
  EXPECT_EQ(n->getOpacity(), 0);
  drainAutoreleasePool();
}

TEST(ActionEndValue, FadeMidwayIsTheRoundedBlend) {
  RefPtr<Node> n(Node::create());
  n->setOpacity(0);
  RefPtr<Action> a(FadeIn::create(1.f));
  a->startWithTarget(n.get());
  a->step(0.5f);
  EXPECT_EQ(n->getOpacity(), 128);
  a->step(0.25f);
  EXPECT_EQ(n->getOpacity(), 191);
  drainAutoreleasePool();
}

// The clamp screw: each tap runs a rotate-to 720 and must turn it once around.
TEST_F(ActionTest, RotateToSevenTwentyTurnsOneFullTurnOnEveryRun) {
  for (float start : {0.f, 360.f, -360.f, 720.f, 30.f, -30.f, 200.f}) {
    SCOPED_TRACE(start);
    Node* n = addNode();
    n->setRotation(start);
    for (int run = 0; run < 3; ++run) {
      const float before = n->getRotation();
      n->runAction(RotateTo::create(2.f, 720.f));
      frames(1);
      const float first = n->getRotation();
      float last = first;
      bool clockwise = true;
      for (int f = 1; f < 120; ++f) {
        frames(1);
        clockwise = clockwise && n->getRotation() > last;
        last = n->getRotation();
      }
      EXPECT_TRUE(clockwise) << "run " << run;
      EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
      EXPECT_EQ(n->getRotation(), 360.f) << "run " << run;
      if (run > 0 || std::fmod(before, 360.f) == 0.f) {
        // From a whole turn: 0 to 360, 3 degrees a frame.
        EXPECT_FLOAT_EQ(first, 3.f) << "run " << run;
      }
    }
  }
}

TEST(RotateTo, TakesTheShortWayRoundForSmallDifferences) {
  struct Case {
    float start, dst, end;
  };
  // end = reduced start + difference brought within one turn
  for (Case c : {Case{350.f, 10.f, 370.f}, Case{10.f, 350.f, -10.f}, Case{-90.f, 0.f, 0.f},
                 Case{0.f, -90.f, -90.f}, Case{450.f, 0.f, 0.f}, Case{0.f, 180.f, 180.f}}) {
    RefPtr<Node> n(Node::create());
    n->setRotation(c.start);
    RefPtr<Action> a(RotateTo::create(0.5f, c.dst));
    runToEnd(a.get(), n.get(), kFrame);
    EXPECT_EQ(n->getRotation(), c.end) << c.start << " -> " << c.dst;
  }
  drainAutoreleasePool();
}

TEST(JumpBy, RisesToItsHeightHalfWayThroughEachJump) {
  RefPtr<Node> n(Node::create());
  n->setPosition(100, 50);
  RefPtr<Action> a(JumpBy::create(1.f, Vec2(0, 0), 10.f, 2));
  a->startWithTarget(n.get());
  a->step(0.25f);
  EXPECT_FLOAT_EQ(n->getPositionY(), 60.f);
  a->step(0.25f);
  EXPECT_FLOAT_EQ(n->getPositionY(), 50.f);
  a->step(0.25f);
  EXPECT_FLOAT_EQ(n->getPositionY(), 60.f);
  drainAutoreleasePool();
}

// Each node finds its own actions and timers among everyone's, in the order they
// were started, while others' stay untouched; stopped actions can run again.
TEST_F(ActionTest, EachNodeFindsItsOwnActionsAndTimersInStartOrder) {
  Node* a = addNode();
  Node* b = addNode();
  auto tagged = [](int tag, Vec2 by = Vec2(60, 0)) {
    Action* act = MoveBy::create(1.f, by);
    act->setTag(tag);
    return act;
  };
  Action* b1 = b->runAction(tagged(5));
  Action* a1 = a->runAction(tagged(5));
  Action* a2 = a->runAction(tagged(5));
  Action* a3 = a->runAction(tagged(7, Vec2(0, 60)));
  RefPtr<Action> keepA3(a3);  // run again after it is stopped
  a->runAction(a2);  // already running: ignored
  EXPECT_EQ(a->getNumberOfRunningActions(), 3u);
  EXPECT_EQ(a->getActionByTag(5), a1);
  EXPECT_EQ(b->getActionByTag(5), b1);
  EXPECT_EQ(a->getActionByTag(9), nullptr);

  a->stopActionByTag(5);
  EXPECT_EQ(a->getActionByTag(5), a2);
  EXPECT_EQ(b->getActionByTag(5), b1);
  a->stopAction(a3);
  EXPECT_EQ(a->getNumberOfRunningActions(), 1u);
  EXPECT_EQ(a->getActionByTag(7), nullptr);
  frames(30);
  EXPECT_NEAR(a->getPositionX(), 30.f, 0.01f);
  EXPECT_NEAR(b->getPositionX(), 30.f, 0.01f);

  // A stopped action runs again from where its node is now.
  a->runAction(a3);
  EXPECT_EQ(a->getActionByTag(7), a3);
  frames(30);
  // Stepped after the older move, so its whole position (from (30, 0)) wins.
  EXPECT_NEAR(a->getPositionX(), 30.f, 0.01f);
  EXPECT_NEAR(a->getPositionY(), 30.f, 0.01f);

  // An action that stops its own node's actions from a call-back, mid-step.
  Node* c = addNode();
  c->runAction(tagged(1));
  c->runAction(Sequence::create(DelayTime::create(0.25f), CallFunc::create([c] { c->stopAllActions(); }),
                                MoveBy::create(1.f, Vec2(0, 60))));
  frames(30);
  EXPECT_EQ(c->getNumberOfRunningActions(), 0u);
  EXPECT_NEAR(c->getPositionX(), 15.f, 0.5f);
  EXPECT_NEAR(c->getPositionY(), 0.f, 0.01f);

  // Timers with one key on two nodes: unscheduling one leaves the other.
  int runsA = 0, runsB = 0;
  a->schedule([&](float) { ++runsA; }, "k");
  b->schedule([&](float) { ++runsB; }, "k");
  b->schedule([](float) {}, "other");
  frames(2);
  a->unschedule("k");
  EXPECT_FALSE(a->isScheduled("k"));
  EXPECT_TRUE(b->isScheduled("k"));
  EXPECT_TRUE(b->isScheduled("other"));
  frames(3);
  EXPECT_EQ(runsA, 2);
  EXPECT_EQ(runsB, 5);
  b->unscheduleAllCallbacks();
  EXPECT_FALSE(b->isScheduled("k"));
  EXPECT_FALSE(b->isScheduled("other"));
  frames(1);
  EXPECT_EQ(runsB, 5);

  // A node that goes with its actions and timers leaves nothing behind.
  const int64_t before = Ref::liveObjects();
  Node* d = addNode();
  d->runAction(RepeatForever::create(MoveBy::create(0.5f, Vec2(1, 1))));
  d->schedule([](float) {}, "tick", 0.1f);
  frames(2);
  d->removeFromParent();
  frames(1);
  EXPECT_EQ(Ref::liveObjects(), before);
}

}  // namespace
