// Sequences, spawns and repeats: the game writes every behaviour over time as
// one of these, ending in call-backs that unlock the next step. Their timing,
// the order of call-backs within one frame and their memory are what matter.
#include <cmath>
#include <string>
#include <vector>

#include "actions_fixture.h"

using namespace eng;
using actions_test::ActionTest;
using actions_test::kFrame;
using actions_test::runToEnd;

namespace {

constexpr unsigned kForLife = 4294967295u;

TEST(Sequence, LeftoverTimeOfAFinishedChildFlowsIntoTheNext) {
  RefPtr<Node> n(Node::create());
  std::vector<std::string> log;
  RefPtr<Action> seq(Sequence::create(
      DelayTime::create(0.5f), CallFunc::create([&] { log.push_back("a"); }),
      DelayTime::create(0.25f), CallFunc::create([&] { log.push_back("b"); }),
      MoveBy::create(1.f, Vec2(100, 0)), CallFunc::create([&] { log.push_back("c"); })));
  seq->startWithTarget(n.get());
  seq->step(1.f);  // one long frame: both call-backs due, and 0.25 s into the move
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  EXPECT_FLOAT_EQ(n->getPositionX(), 25.f);
  EXPECT_FALSE(seq->isDone());
  seq->step(0.75f);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(n->getPositionX(), 100.f);
  EXPECT_TRUE(seq->isDone());
  drainAutoreleasePool();
}

TEST(Sequence, EachChildStartsFromWhereTheOneBeforeLeftIt) {
  RefPtr<Node> n(Node::create());
  RefPtr<Action> seq(Sequence::create(MoveTo::create(0.5f, Vec2(100, 100)),
                                      MoveBy::create(0.5f, Vec2(10, -10)),
                                      ScaleTo::create(0.2f, 2.f), MoveBy::create(0.3f, Vec2(0, 5))));
  n->setPosition(-50, 0);
  EXPECT_EQ(runToEnd(seq.get(), n.get(), 0.1f), 15);
  EXPECT_EQ(n->getPosition(), Vec2(110, 95));
  EXPECT_EQ(n->getScale(), 2.f);
  drainAutoreleasePool();
}

TEST_F(ActionTest, CallBacksDueInOneFrameRunInTheOrderTheirActionsStarted) {
  Node* a = addNode();
  Node* b = addNode();
  std::vector<std::string> log;
  auto after = [&](float d, std::string tag) {
    return Sequence::create(DelayTime::create(d), CallFunc::create([&log, tag] { log.push_back(tag); }));
  };
  b->runAction(after(0.5f, "b1"));
  a->runAction(after(0.5f, "a1"));
  b->runAction(after(0.49f, "b2"));  // also due on frame 30
  a->runAction(Spawn::create(DelayTime::create(0.5f), CallFunc::create([&] { log.push_back("a-spawn"); })));
  frames(29);
  EXPECT_EQ(log, (std::vector<std::string>{"a-spawn"}));  // on the spawn's first frame
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a-spawn", "b1", "a1", "b2"}));
}

// A call-back that drops its node (the parent held the last reference) or stops
// its actions: what was due in that frame completes the frame, nothing after it
// runs, and nothing touches a freed node (ASan).
TEST_F(ActionTest, ACallBackMayRemoveOrStopItsOwnNode) {
  int sameFrame = 0, later = 0;
  Node* dropped = addNode();
  dropped->runAction(Sequence::create(
      DelayTime::create(0.1f), CallFunc::create([dropped] { dropped->removeFromParent(); }),
      CallFunc::create([&] { ++sameFrame; }), MoveBy::create(0.5f, Vec2(5, 0)),
      CallFunc::create([&] { ++later; })));
  Node* removed = addNode();
  removed->setTag(7);
  removed->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(),
                                      CallFunc::create([&] { ++sameFrame; }),
                                      DelayTime::create(0.1f), CallFunc::create([&] { ++later; })));
  Node* stopped = addNode();
  stopped->runAction(Sequence::create(CallFunc::create([stopped] { stopped->stopAllActions(); }),
                                      CallFunc::create([&] { ++sameFrame; }),
                                      MoveBy::create(1.f, Vec2(5, 0)),
                                      CallFunc::create([&] { ++later; })));
  frames(90);
  EXPECT_EQ(sameFrame, 3);
  EXPECT_EQ(later, 0);
  EXPECT_EQ(scene_->getChildByTag(7), nullptr);
  EXPECT_EQ(scene_->getChildrenCount(), 1u);
  EXPECT_EQ(stopped->getNumberOfRunningActions(), 0u);
  EXPECT_LT(stopped->getPositionX(), 0.1f);
}

// An owner that stops a composite from one of its call-backs (as a timed sound
// is stopped by its owner): nothing more of it runs, in this step or later.
TEST(Composite, StoppedFromItsOwnCallBackItRunsNothingMore) {
  RefPtr<Node> n(Node::create());
  int after = 0;
  Action* running = nullptr;
  auto stopIt = [&] { running->stop(); };
  auto more = [&] { ++after; };
  RefPtr<Action> seq(Sequence::create(CallFunc::create(stopIt), CallFunc::create(more)));
  RefPtr<Action> sp(Spawn::create(CallFunc::create(stopIt), CallFunc::create(more),
                                  MoveBy::create(1.f, Vec2(5, 0))));
  RefPtr<Action> rep(Repeat::create(
      Sequence::create(DelayTime::create(0.1f), CallFunc::create(stopIt), CallFunc::create(more)), 5));
  for (Action* a : {seq.get(), sp.get(), rep.get()}) {
    running = a;
    a->startWithTarget(n.get());
    for (int i = 0; i < 10; ++i) a->step(0.25f);
  }
  EXPECT_EQ(after, 0);
  EXPECT_EQ(n->getPositionX(), 0.f);
  drainAutoreleasePool();
}

TEST(Spawn, RunsItsChildrenTogetherForAsLongAsTheLongest) {
  RefPtr<Node> n(Node::create());
  int calls = 0;
  RefPtr<Spawn> sp(Spawn::create(MoveBy::create(0.5f, Vec2(50, 0)), RotateTo::create(1.f, -90.f),
                                 CallFunc::create([&] { ++calls; })));
  EXPECT_FLOAT_EQ(sp->getDuration(), 1.f);
  sp->startWithTarget(n.get());
  EXPECT_EQ(calls, 0);
  sp->step(0.25f);
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(n->getPositionX(), 25.f);
  EXPECT_FLOAT_EQ(n->getRotation(), -22.5f);
  sp->step(0.5f);
  EXPECT_EQ(n->getPositionX(), 50.f);  // the short child ended on its value and stays
  EXPECT_FALSE(sp->isDone());
  sp->step(0.25f);
  EXPECT_EQ(n->getRotation(), -90.f);
  EXPECT_TRUE(sp->isDone());
  EXPECT_EQ(calls, 1);
  drainAutoreleasePool();
}

// The needle's stitch: a spawn whose call-back starts another action.
TEST_F(ActionTest, SequenceOfSpawnsKeepsTheStitchTimeline) {
  Node* needle = addNode();
  needle->setPosition(100, 100);
  std::vector<double> stitchedAt;
  std::vector<FiniteTimeAction*> steps;
  for (int i = 0; i < 3; ++i) {
    steps.push_back(Spawn::create(RotateTo::create(0.5f, -90.f), MoveBy::create(0.5f, Vec2(50, 0)),
                                  CallFunc::create([&] { stitchedAt.push_back(now()); })));
    steps.push_back(Spawn::create(RotateTo::create(0.2f, 0.f), MoveBy::create(0.2f, Vec2(-50, 70))));
  }
  double start = now();
  needle->runAction(Sequence::create(steps));
  frames(126);
  ASSERT_EQ(stitchedAt.size(), 3u);
  // The first spawn starts on the first frame; each later one on the frame the
  // one before it ends.
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(stitchedAt[i] - start, i == 0 ? kFrame : 0.7 * i, 1e-4) << i;
  EXPECT_EQ(needle->getPosition(), Vec2(100, 310));
  EXPECT_EQ(needle->getRotation(), 0.f);
  EXPECT_EQ(needle->getNumberOfRunningActions(), 0u);
}

TEST(Repeat, RunsItsCountAndThenWhatFollows) {
  for (unsigned times : {0u, 1u, 2u, 5u}) {
    SCOPED_TRACE(times);
    RefPtr<Node> n(Node::create());
    int pulses = 0, ended = 0;
    RefPtr<Action> a(Sequence::create(
        Repeat::create(Sequence::create(MoveBy::create(0.4f, Vec2(10, 0)),
                                        CallFunc::create([&] { ++pulses; })),
                       times),
        CallFunc::create([&] { ++ended; })));
    int steps = runToEnd(a.get(), n.get(), 0.1f);
    EXPECT_EQ(pulses, int(times));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(steps, times == 0 ? 1 : int(4 * times));
    EXPECT_FLOAT_EQ(n->getPositionX(), 10.f * float(times));
  }
  drainAutoreleasePool();
}

// A hint: delay, then a 1.5 s cycle "for ever", then a park that never comes.
TEST_F(ActionTest, RepeatForTheLifeOfTheNodeNeverFinishesAndKeepsItsBeat) {
  Node* hand = addNode();
  int cycles = 0;
  bool parked = false;
  hand->runAction(Sequence::create(
      DelayTime::create(2.f),
      Repeat::create(Sequence::create(FadeTo::create(0.f, 255), MoveTo::create(1.f, Vec2(300, 300)),
                                      FadeTo::create(0.5f, 0), Place::create(Vec2(100, 100)),
                                      CallFunc::create([&] { ++cycles; })),
                     kForLife),
      FadeTo::create(0.f, 0), CallFunc::create([&] { parked = true; })));
  // An hour of play at 60 frames a second.
  const int hour = 60 * 60 * 60;
  frames(hour);
  EXPECT_EQ(cycles, (3600 - 2) * 2 / 3);  // 1.5 s a cycle after the 2 s delay
  EXPECT_FALSE(parked);
  EXPECT_EQ(hand->getNumberOfRunningActions(), 1u);
  // Still on the beat: the next cycle ends at 3600.5 s, 30 frames on, and the
  // one after it begins in that same frame with its instant fade.
  int before = cycles;
  frames(29);
  EXPECT_EQ(cycles, before);
  EXPECT_LT(hand->getOpacity(), 20);  // fading out
  frames(1);
  EXPECT_EQ(cycles, before + 1);
  EXPECT_EQ(hand->getOpacity(), 255);
  EXPECT_NEAR(hand->getPositionX(), 100.f, 0.1f);
}

// Boundaries of a life-long repeat come from its count: after days of play a
// 0.7 s beat still falls where k * 0.7 s says, step after step.
TEST(Repeat, LifeLongCountKeepsExactBoundariesOverDays) {
  RefPtr<Node> n(Node::create());
  int64_t count = 0;
  const float beat = 0.7f;
  RefPtr<Repeat> r(Repeat::create(
      Sequence::create(DelayTime::create(beat), CallFunc::create([&] { ++count; })), kForLife));
  r->startWithTarget(n.get());
  double t = 0;
  int wrong = 0;
  const float dt = 99.37f;
  for (int i = 0; i < 2000; ++i) {  // more than two days in long uneven steps
    r->step(dt);
    t += double(dt);
    if (count != int64_t(std::floor((t + kTimeEpsilon) / double(beat)))) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(r->isDone());
  drainAutoreleasePool();
}

TEST(RepeatForever, RestartsItsActionOnTheBeat) {
  RefPtr<Node> n(Node::create());
  int count = 0;
  RefPtr<Action> r(RepeatForever::create(
      Sequence::create(DelayTime::create(1.f), CallFunc::create([&] { ++count; }))));
  r->startWithTarget(n.get());
  for (int i = 0; i < 60 * 100; ++i) {
    r->step(kFrame);
    if (i % 60 == 58) {
      EXPECT_EQ(count, i / 60) << i;
    }
  }
  EXPECT_EQ(count, 100);
  EXPECT_FALSE(r->isDone());
  drainAutoreleasePool();
}

TEST(Composite, EasedAndRepeatedSequencesStillEndOnTheirValues) {
  RefPtr<Node> n(Node::create());
  RefPtr<Action> eased(EaseBackOut::create(
      Sequence::create(MoveBy::create(0.5f, Vec2(100, 0)), MoveBy::create(0.5f, Vec2(0, 100)))));
  runToEnd(eased.get(), n.get(), 0.07f);
  EXPECT_EQ(n->getPosition(), Vec2(100, 100));

  RefPtr<Node> m(Node::create());
  RefPtr<Action> pulse(EaseInOut::create(
      Repeat::create(Sequence::create(ScaleTo::create(0.4f, 1.1f), ScaleTo::create(0.4f, 1.f)), 3),
      2.f));
  runToEnd(pulse.get(), m.get(), 0.03f);
  EXPECT_EQ(m->getScale(), 1.f);
  drainAutoreleasePool();
}

TEST(Composite, CloneIsAFreshCopyThatDoesNotShareState) {
  RefPtr<Node> a(Node::create()), b(Node::create());
  int calls = 0;
  RefPtr<Sequence> seq(Sequence::create(MoveBy::create(1.f, Vec2(10, 0)),
                                        CallFunc::create([&] { ++calls; })));
  seq->startWithTarget(a.get());
  seq->step(0.5f);
  RefPtr<Sequence> copy(seq->clone());
  EXPECT_FLOAT_EQ(copy->getDuration(), 1.f);
  runToEnd(copy.get(), b.get(), 0.25f);
  EXPECT_EQ(b->getPosition(), Vec2(10, 0));
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(a->getPositionX(), 5.f);  // the original is where it was
  seq->step(0.5f);
  EXPECT_EQ(a->getPosition(), Vec2(10, 0));
  EXPECT_EQ(calls, 2);
  drainAutoreleasePool();
}

TEST(Composite, ReverseRetracesTheMotion) {
  RefPtr<Node> n(Node::create());
  n->setPosition(5, 5);
  RefPtr<Sequence> out(Sequence::create(MoveBy::create(1.f, Vec2(75, 0)), DelayTime::create(0.5f),
                                        JumpBy::create(0.5f, Vec2(0, 20), 10.f, 1),
                                        ScaleBy::create(0.5f, 2.f), RotateBy::create(0.5f, 30.f)));
  RefPtr<Sequence> back(out->reverse());
  ASSERT_TRUE(back);
  EXPECT_FLOAT_EQ(back->getDuration(), out->getDuration());
  runToEnd(out.get(), n.get(), kFrame);
  EXPECT_EQ(n->getPosition(), Vec2(80, 25));
  // Backwards: the rotation is undone first, the move last.
  back->startWithTarget(n.get());
  back->step(0.5f);
  EXPECT_FLOAT_EQ(n->getRotation(), 0.f);
  EXPECT_FLOAT_EQ(n->getScale(), 2.f);
  while (!back->isDone()) back->step(kFrame);
  back->stop();
  EXPECT_FLOAT_EQ(n->getPositionX(), 5.f);
  EXPECT_FLOAT_EQ(n->getPositionY(), 5.f);
  EXPECT_FLOAT_EQ(n->getScale(), 1.f);

  // Absolute motions have no reverse, and neither has a sequence holding one.
  RefPtr<Sequence> withTo(Sequence::create(MoveBy::create(1.f, Vec2(1, 1)), MoveTo::create(1.f, Vec2())));
  EXPECT_EQ(withTo->reverse(), nullptr);
  drainAutoreleasePool();
}

TEST(Composite, ReversedSpawnEndsItsShortChildrenWithIt) {
  RefPtr<Node> n(Node::create());
  RefPtr<Spawn> sp(Spawn::create(MoveBy::create(1.f, Vec2(100, 0)), RotateBy::create(0.25f, 90.f)));
  RefPtr<Spawn> back(sp->reverse());
  ASSERT_TRUE(back);
  EXPECT_FLOAT_EQ(back->getDuration(), 1.f);
  n->setRotation(90.f);
  n->setPosition(100, 0);
  back->startWithTarget(n.get());
  back->step(0.5f);
  EXPECT_FLOAT_EQ(n->getRotation(), 90.f);  // waits while the long one runs
  EXPECT_FLOAT_EQ(n->getPositionX(), 50.f);
  back->step(0.5f);
  EXPECT_FLOAT_EQ(n->getRotation(), 0.f);
  EXPECT_FLOAT_EQ(n->getPositionX(), 0.f);
  drainAutoreleasePool();
}

TEST(ReverseTime, PlaysItsActionBackwards) {
  RefPtr<Node> n(Node::create());
  n->setPosition(0, 0);
  RefPtr<ReverseTime> r(ReverseTime::create(MoveBy::create(1.f, Vec2(40, 0))));
  r->startWithTarget(n.get());
  r->step(0.25f);
  EXPECT_FLOAT_EQ(n->getPositionX(), 30.f);
  while (!r->isDone()) r->step(0.25f);
  EXPECT_EQ(n->getPositionX(), 0.f);
  drainAutoreleasePool();
}

TEST_F(ActionTest, CompositesFreeTheirChildrenWhenDoneOrStopped) {
  frames(2);
  const int64_t base = Ref::liveObjects();
  {
    Node* n = addNode();
    n->runAction(Sequence::create(
        Spawn::create(MoveBy::create(0.2f, Vec2(1, 0)), FadeOut::create(0.1f)),
        Repeat::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([] {})), 3),
        EaseBackOut::create(MoveTo::create(0.1f, Vec2(3, 3)))));
    n->runAction(RepeatForever::create(RotateBy::create(1.f, 360.f)));
    n->runAction(ReverseTime::create(Sequence::create(DelayTime::create(5.f), Hide::create())));
    frames(40);
    n->removeFromParent();
  }
  frames(1);
  EXPECT_EQ(Ref::liveObjects(), base);
}

}  // namespace
