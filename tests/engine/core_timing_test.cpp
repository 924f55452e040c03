// Frame order and time: when actions and schedules first run, how long a delay
// lasts, and what runs before what inside one frame.
#include <atomic>
#include <thread>

#include "core_fixture.h"
#include "eng/action.h"
#include "eng/trace.h"

using namespace eng;
using coretest::CoreTest;
using coretest::kFrame;

namespace {

// Frames after the start frame at which something first happened.
struct DelayCase {
  // Times are in seconds. The expected frame is the first whole number of dt steps whose sum
  // reaches delay, but at least 1: 0.25 s in 0.1 s frames gives 0.3 at frame 3, and a delay of 0
  // still waits for frame 1.
  float delay;
  float dt;
  int frames;  // expected frame count after the start
};

class DelayTiming : public CoreTest, public ::testing::WithParamInterface<DelayCase> {};

// The callbacks hold frame by reference and read the loop's number while mainLoop runs, so 0 would
// mean a call made inside runAction or scheduleOnce, and -1 no call at all.
TEST_P(DelayTiming, DelayedCallbackRunsOnFirstFrameAtOrPastItsTime) {
  const DelayCase c = GetParam();
  Layer* layer = runLayer();
  int actionFrame = -1, scheduleFrame = -1, frame = 0;
  layer->runAction(Sequence::create(DelayTime::create(c.delay),
                                    CallFunc::create([&] { actionFrame = frame; })));
  layer->scheduleOnce([&](float) { scheduleFrame = frame; }, c.delay, "once");
  // The five frames past the expected one let a late callback record its real number, and a second
  // run would overwrite the right one.
  for (frame = 1; frame <= c.frames + 5; ++frame) director()->mainLoop(c.dt);
  EXPECT_EQ(actionFrame, c.frames);
  EXPECT_EQ(scheduleFrame, c.frames);
}

INSTANTIATE_TEST_SUITE_P(Core, DelayTiming,
                         ::testing::Values(DelayCase{1.f, kFrame, 60}, DelayCase{0.5f, 1.f / 30, 15},
                                           DelayCase{0.1f, kFrame, 6}, DelayCase{0.25f, 0.1f, 3},
                                           DelayCase{2.f, kFrame, 120}, DelayCase{0.f, kFrame, 1}),
                         [](const auto& info) {
                           const DelayCase& c = info.param;
                           return "delay" + std::to_string(static_cast<int>(c.delay * 1000)) + "ms_frame" +
                                  std::to_string(static_cast<int>(c.dt * 1000 + 0.5f)) + "ms";
                         });

TEST_F(CoreTest, ActionCallbacksRunBeforeSchedulesDueInTheSameFrame) {
  Layer* layer = runLayer();
  std::vector<std::string> order;
  // Scheduled first, but actions step before schedules.
  layer->scheduleOnce([&](float) { order.push_back("schedule"); }, 0.5f, "s");
  layer->runAction(
      Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { order.push_back("action"); })));
  tick(29);
  EXPECT_TRUE(order.empty());
  tick();
  EXPECT_EQ(order, (std::vector<std::string>{"action", "schedule"}));
}

TEST_F(CoreTest, CallbacksDueInOneFrameRunInStartOrder) {
  Layer* layer = runLayer();
  Node* other = Node::create();
  layer->addChild(other);
  std::vector<std::string> order;
  // a: 0.5 s from frame 0; b: 0.4 s from frame 6 on another node; c: 0.5 s from
  // frame 0 on the layer, started after a. All three are due at frame 30.
  layer->runAction(
      Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { order.push_back("a"); })));
  layer->runAction(
      Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { order.push_back("c"); })));
  tick(6);
  other->runAction(
      Sequence::create(DelayTime::create(0.4f), CallFunc::create([&] { order.push_back("b"); })));
  tick(23);
  EXPECT_TRUE(order.empty());
  tick();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "b"}));
}

// Callbacks take no time of their own, so one step runs both, finishes the sequence and drops the
// action in the same frame.
TEST_F(CoreTest, CallbackOnlySequenceRunsOnTheNextFrameNotInsideRunAction) {
  Layer* layer = runLayer();
  int calls = 0;
  layer->runAction(Sequence::create(CallFunc::create([&] { ++calls; }), CallFunc::create([&] { ++calls; })));
  EXPECT_EQ(calls, 0);
  tick();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(layer->getNumberOfRunningActions(), 0u);
}

TEST_F(CoreTest, ActionStartedDuringAFrameCountsFromThatFrame) {
  Layer* layer = runLayer();
  int startFrame = -1, doneFrame = -1, frame = 0;
  // Started from a schedule at frame 10: first stepped at frame 11, done 1 s
  // after frame 10.
  layer->scheduleOnce(
      [&](float) {
        // The delay is ten frames less 1e-4 s. That is still well past frame 9 at 0.15 s, and
        // rounding in the summed frame times cannot put the run off to frame 11.
        startFrame = frame;
        layer->runAction(Sequence::create(DelayTime::create(1.f),
                                          CallFunc::create([&] { doneFrame = frame; })));
      },
      10 * kFrame - 1e-4f, "start");
  for (frame = 1; frame <= 100; ++frame) tick();
  EXPECT_EQ(startFrame, 10);
  EXPECT_EQ(doneFrame, 70);
}

TEST_F(CoreTest, WorkStartedFromATouchCountsFromTheTouchFrame) {
  // Touches are dispatched before the actions step, in the same frame.
  Layer* layer = runLayer();
  int frame = 0, touchFrame = -1, actionFrame = -1, scheduleFrame = -1;
  auto* listener = EventListenerTouchOneByOne::create();
  // Both pieces of work start while frame 5 is being handled and last 30 frames, so both are due
  // at 35. If frame 5's own time counted, they would run at 34.
  listener->onTouchBegan = [&](Touch*, Event*) {
    touchFrame = frame;
    layer->runAction(Sequence::create(DelayTime::create(0.5f),
                                      CallFunc::create([&] { actionFrame = frame; })));
    layer->scheduleOnce([&](float) { scheduleFrame = frame; }, 0.5f, "after-touch");
    return true;
  };
  director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);
  GLView* view = GLView::create("test");
  director()->setOpenGLView(view);
  for (frame = 1; frame <= 60; ++frame) {
    if (frame == 5) view->handleTouchBegan(1, 10, 10);
    tick();
  }
  EXPECT_EQ(touchFrame, 5);
  EXPECT_EQ(actionFrame, 35);
  EXPECT_EQ(scheduleFrame, 35);
}

TEST_F(CoreTest, MoveEndsExactlyOnItsValue) {
  Layer* layer = runLayer();
  Node* n = Node::create();
  layer->addChild(n);
  n->setPosition(10, 20);
  n->runAction(MoveBy::create(1.f, Vec2(100, -7.3f)));
  tick(59);
  EXPECT_NE(n->getPosition(), Vec2(110, 12.7f));
  EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
  tick();
  // The y is written as the float difference 20 - 7.3f, start plus offset, since a literal 12.7f
  // could round to another float.
  EXPECT_EQ(n->getPosition(), Vec2(110, 20 - 7.3f));
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

// ---------------------------------------------------------------- schedules

struct ScheduleCase {
  float interval;
  // Runs after the first one, so 0 means a single run and 5 gives six entries in times.
  unsigned repeat;
  float delay;
  std::vector<double> times;  // game times of the runs
};

class ScheduleTimes : public CoreTest, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(ScheduleTimes, RunsRepeatPlusOneTimesFirstAfterTheDelay) {
  const ScheduleCase c = GetParam();
  Layer* layer = runLayer();
  const double start = now();
  std::vector<double> times;
  layer->schedule([&](float) { times.push_back(now() - start); }, "k", c.interval, c.repeat, c.delay);
  // Five seconds go well past the last expected run, at 2.25 s, so a run too many shows up in the
  // size check.
  tick(60 * 5);
  ASSERT_EQ(times.size(), c.times.size());
  // The tolerance is far below one frame, so a run one frame early or late fails.
  for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], c.times[i], 1e-4) << "run " << i;
  EXPECT_FALSE(layer->isScheduled("k"));
}

INSTANTIATE_TEST_SUITE_P(
    Core, ScheduleTimes,
    ::testing::Values(ScheduleCase{1.f, 1, 1.f, {1, 2}},
                      ScheduleCase{0.25f, 5, 1.f, {1, 1.25, 1.5, 1.75, 2, 2.25}},
                      ScheduleCase{0.5f, 0, 1.f, {1}},
                      // No delay: the first run waits one interval.
                      ScheduleCase{0.5f, 2, 0.f, {0.5, 1, 1.5}},
                      // Interval 0: every frame.
                      ScheduleCase{0.f, 2, 0.f, {kFrame, 2 * kFrame, 3 * kFrame}},
                      ScheduleCase{0.f, 1, 0.5f, {0.5, 0.5 + kFrame}}),
    [](const auto& info) {
      const ScheduleCase& c = info.param;
      return "every" + std::to_string(static_cast<int>(c.interval * 1000)) + "ms_repeat" + std::to_string(c.repeat) +
             "_after" + std::to_string(static_cast<int>(c.delay * 1000)) + "ms";
    });

TEST_F(CoreTest, ScheduleCatchesUpWhenAFrameSpansSeveralIntervals) {
  Layer* layer = runLayer();
  int runs = 0;
  layer->schedule([&](float) { ++runs; }, "k", 0.1f, kRepeatForever, 0.f);
  // 0.35 s holds the due times 0.1, 0.2 and 0.3, so one frame makes three runs and leaves 0.05 s
  // over. The next 0.05 s completes the fourth interval at 0.4, which works only if that remainder
  // is kept.
  tick(1, 0.35f);
  EXPECT_EQ(runs, 3);
  tick(1, 0.05f);
  EXPECT_EQ(runs, 4);
}

TEST_F(CoreTest, ReschedulingAPendingKeyReplacesItAndTheNewDelayWins) {
  Layer* layer = runLayer();
  std::vector<double> runs;
  const double start = now();
  auto fn = [&](float) { runs.push_back(now() - start); };
  layer->scheduleOnce(fn, 1.f, "k");
  tick(30);
  layer->scheduleOnce(fn, 1.f, "k");  // later
  // The first timer was due at 1.0 s and its replacement, set at 0.5 s, at 1.5 s. Running on to
  // 2.5 s would show a survivor of the first.
  tick(120);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NEAR(runs[0], 1.5, 1e-4);

  runs.clear();
  const double start2 = now();
  layer->scheduleOnce([&](float) { runs.push_back(now() - start2); }, 1.f, "k");
  tick(30);
  // Set at 0.5 s with a 0.2 s delay, this is due at 0.7 s; keeping the pending timer would give
  // 1.0 s instead.
  layer->scheduleOnce([&](float) { runs.push_back(now() - start2); }, 0.2f, "k");  // sooner
  tick(120);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NEAR(runs[0], 0.7, 1e-4);
}

TEST_F(CoreTest, MemberFunctionSchedulesShareAKey) {
  struct Counter : Layer {
    int runs = 0;
    void touchmanage(float) { ++runs; }
  };
  auto* layer = makeRef<Counter>();
  runLayer(layer);
  layer->scheduleOnce(&Counter::touchmanage, 0.5f);
  layer->scheduleOnce(&Counter::touchmanage, 0.5f);
  EXPECT_TRUE(layer->isScheduled(&Counter::touchmanage));
  tick(60);
  EXPECT_EQ(layer->runs, 1);
  layer->schedule(&Counter::touchmanage, 0.1f);
  // Six frames make one 0.1 s interval, which brings runs from 1 to 2. The 60 frames after
  // unschedule would add ten more if the member function pointer did not find the timer.
  tick(6);
  layer->unschedule(&Counter::touchmanage);
  tick(60);
  EXPECT_EQ(layer->runs, 2);
}

TEST_F(CoreTest, CallbackMayUnscheduleOrRescheduleItself) {
  Layer* layer = runLayer();
  int runs = 0;
  layer->schedule(
      [&](float) {
        if (++runs == 3) layer->unschedule("self");
      },
      "self", 0.f);
  tick(10);
  EXPECT_EQ(runs, 3);

  // Rescheduling from inside: the old timer never runs again, the new one runs once.
  int again = 0;
  // A std::function rather than auto, because the lambda has to name itself to reschedule. It
  // captures fn by reference, so fn must stay alive while a timer can still call it.
  std::function<void(float)> fn = [&](float) {
    if (++again == 1) layer->scheduleOnce(fn, 0.5f, "re");
  };
  layer->schedule(fn, "re", 0.1f, 10, 0.f);
  // The first run comes at frame 6 (0.1 s) and sets a new timer due 30 frames later, at frame 36.
  // The old one, with ten repeats left, would otherwise run again at frame 12.
  tick(6);
  EXPECT_EQ(again, 1);
  tick(29);
  EXPECT_EQ(again, 1);
  tick(1);
  EXPECT_EQ(again, 2);
  tick(120);
  EXPECT_EQ(again, 2);
}

TEST_F(CoreTest, ScheduleUpdateRunsEveryFrameAfterActions) {
  struct Updater : Layer {
    // update reads this without a null check, so it has to be set before scheduleUpdate lets the
    // first frame call it.
    std::vector<std::string>* order = nullptr;
    void update(float dt) override {
      EXPECT_FLOAT_EQ(dt, kFrame);
      order->push_back("update");
    }
  };
  std::vector<std::string> order;
  auto* layer = makeRef<Updater>();
  layer->order = &order;
  runLayer(layer);
  layer->scheduleUpdate();
  layer->runAction(CallFunc::create([&] { order.push_back("action"); }));
  tick();
  EXPECT_EQ(order, (std::vector<std::string>{"action", "update"}));
  tick(2);
  EXPECT_EQ(order.size(), 4u);
  layer->unscheduleUpdate();
  size_t n = std::count(order.begin(), order.end(), "update");
  tick(3);
  EXPECT_EQ(size_t(std::count(order.begin(), order.end(), "update")), n);
}

TEST_F(CoreTest, WorkOnNodesBuiltBeforeTheSceneRunsStartsCountingOnEnter) {
  auto* scene = Scene::create();
  auto* layer = Layer::create();
  scene->addChild(layer);
  int actionFrame = -1, scheduleFrame = -1, frame = 0;
  layer->runAction(
      Sequence::create(DelayTime::create(1.f), CallFunc::create([&] { actionFrame = frame; })));
  layer->scheduleOnce([&](float) { scheduleFrame = frame; }, 1.f, "k");
  director()->runWithScene(scene);
  // Frames before the scene is running do not count (the scene itself is only
  // applied at the end of frame 1).
  for (frame = 1; frame <= 100; ++frame) tick();
  EXPECT_EQ(actionFrame, 61);
  EXPECT_EQ(scheduleFrame, 61);

  // A node built during a frame and added later waits for its own onEnter.
  Node* late = Node::create();
  late->retain();
  int lateFrame = -1;
  late->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { lateFrame = frame; })));
  for (int i = 0; i < 20; ++i, ++frame) tick();
  layer->addChild(late);
  late->release();
  // The loop leaves frame one past the last tick: after frames 101 to 120 it is 121, so added is
  // 120 and the callback is due at 150. Counting the waiting frames would bring it forward to 130.
  const int added = frame - 1;
  for (int i = 0; i < 60; ++i, ++frame) tick();
  EXPECT_EQ(lateFrame, added + 30);
}

TEST_F(CoreTest, RemovalWithCleanupStopsActionsAndSchedulesOfTheWholeSubtree) {
  Layer* layer = runLayer();
  Node* parent = Node::create();
  Node* child = Node::create();
  parent->addChild(child);
  layer->addChild(parent);
  int runs = 0;
  child->runAction(RepeatForever::create(
      Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++runs; }))));
  child->schedule([&](float) { ++runs; }, "k", 0.f);
  // Keeps the parent, and with it the child, alive after removal, so the child can still be
  // queried. The checks come before any tick, so the stop must happen inside removeFromParent.
  parent->retain();
  parent->removeFromParent();
  EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
  EXPECT_FALSE(child->isScheduled("k"));
  tick(30);
  EXPECT_EQ(runs, 0);
  parent->release();

  // Without cleanup the work is held, and goes on when the node is back.
  Node* kept = Node::create();
  layer->addChild(kept);
  kept->retain();
  kept->runAction(MoveBy::create(1.f, Vec2(60, 0)));
  tick(30);
  kept->removeFromParentAndCleanup(false);
  // The move is half done at x = 30 after 30 frames. These 30 frames off the tree must not advance
  // it, and the last 30 finish it at exactly 60.
  tick(30);
  EXPECT_NEAR(kept->getPositionX(), 30, 1e-3);
  layer->addChild(kept);
  kept->release();
  tick(30);
  EXPECT_EQ(kept->getPositionX(), 60);
}

TEST_F(CoreTest, RemoveSelfDuringItsOwnStepIsSafe) {
  Layer* layer = runLayer();
  Node* n = Node::create();
  layer->addChild(n);
  int after = 0;
  // Removal at frame 6 must also stop the node's other action, due at frame 12, so after stays 0
  // through 20 frames.
  n->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create()));
  n->runAction(Sequence::create(DelayTime::create(0.2f), CallFunc::create([&] { ++after; })));
  // Taken with the node and its actions still alive, so a lower count at the end shows that the
  // removal freed objects rather than just detaching the node.
  const int64_t before = Ref::liveObjects();
  tick(20);
  EXPECT_EQ(layer->getChildrenCount(), 0u);
  EXPECT_EQ(after, 0);
  EXPECT_LT(Ref::liveObjects(), before);
}

TEST_F(CoreTest, PostedWorkFromAnotherThreadRunsAtTheStartOfTheNextFrame) {
  Layer* layer = runLayer();
  std::vector<int> seen;
  std::atomic<int> posted{0};
  const auto engineThread = std::this_thread::get_id();
  bool onEngineThread = true;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) {
      // i is copied because the work runs after this loop has ended. The other captures are locals
      // of the test, which outlive the tick that runs the work.
      Director::getInstance()->postToEngineThread([&, i] {
        onEngineThread = onEngineThread && std::this_thread::get_id() == engineThread;
        seen.push_back(i);
      });
      ++posted;
    }
  });
  worker.join();
  EXPECT_EQ(posted.load(), 100);
  EXPECT_TRUE(seen.empty());
  // Posted work runs before the frame's actions.
  bool actionSawAll = false;
  layer->runAction(CallFunc::create([&] { actionSawAll = seen.size() == 100; }));
  tick();
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_TRUE(onEngineThread);
  EXPECT_TRUE(actionSawAll);
}

TEST_F(CoreTest, StoppedLoopDoesNothingAndTimeComesOnlyFromFrames) {
  Layer* layer = runLayer();
  int runs = 0;
  layer->schedule([&](float) { ++runs; }, "k", 0.f);
  director()->stopAnimation();
  const double t = now();
  const uint64_t frames = director()->getTotalFrames();
  tick(10);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(now(), t);
  EXPECT_EQ(director()->getTotalFrames(), frames);
  director()->startAnimation();
  director()->setAnimationInterval(0.25);
  // Called without a time, mainLoop steps by the animation interval set just above, so one call
  // advances the game by 0.25 s however long the call really takes.
  director()->mainLoop();
  EXPECT_EQ(runs, 1);
  EXPECT_DOUBLE_EQ(now(), t + 0.25);
}

TEST_F(CoreTest, TraceLinesCarryTheGameTime) {
  std::vector<std::pair<double, std::string>> lines;
  setTraceSink([&](double t, const std::string& cat, const std::string& text) {
    lines.emplace_back(t, cat + " " + text);
  });
  tick(30);
  trace("audio", "play x.mp3");
  // The sink writes to a local of this test, so it has to be taken out before lines goes away.
  setTraceSink(nullptr);
  trace("audio", "dropped");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0].first, 0.5, 1e-6);
  EXPECT_EQ(lines[0].second, "audio play x.mp3");
}

}  // namespace
