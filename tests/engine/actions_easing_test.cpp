// Easing curves: tool thumbs slide in with back-out and must overshoot, the
// loading bar drops in with elastic in-out; every eased action still has to end
// on its exact target.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "actions_fixture.h"

using namespace eng;
using actions_test::runToEnd;

namespace {

// One row of the curve table: a label for failure traces, the curve as a function of progress from
// 0 to 1, and its expected value at 0.5. Curves that take a second parameter have it bound by a
// lambda, so every row can be called the same way.
struct Curve {
  std::string name;
  std::function<float(float)> f;
  float atHalf;
};

const std::vector<Curve>& curves() {
  // Half-way values follow from the formulas: back in gives 0.25 * (2.70158 * 0.5 - 1.70158) =
  // -0.0876975, and back out is one minus that. The in-out curves are symmetric about the middle,
  // hence 0.5.
  static const std::vector<Curve> all = {
      {"back in", easing::backIn, -0.0876975f},
      {"back out", easing::backOut, 1.0876975f},
      {"back in-out", easing::backInOut, 0.5f},
      {"elastic in-out 0.3", [](float t) { return easing::elasticInOut(t, 0.3f); }, 0.5f},
      {"elastic in-out 0.45", [](float t) { return easing::elasticInOut(t, 0.45f); }, 0.5f},
      {"sine in", easing::sineIn, 0.29289322f},
      {"sine out", easing::sineOut, 0.70710677f},
      {"sine in-out", easing::sineInOut, 0.5f},
      {"bounce out", easing::bounceOut, 0.765625f},
  };
  return all;
}

TEST(Easing, CurvesHitTheirEndsExactlyAndKnownValuesHalfWay) {
  for (const Curve& c : curves()) {
    SCOPED_TRACE(c.name);
    // The ends are compared without tolerance, because an eased action can only land exactly on
    // its target if the curve returns exactly 0 and 1 there.
    EXPECT_EQ(c.f(0.f), 0.f);
    EXPECT_EQ(c.f(1.f), 1.f);
    EXPECT_NEAR(c.f(0.5f), c.atHalf, 1e-6f);
  }
}

TEST(Easing, BackCurvesOvershootAndElasticSwingsPastBothEnds) {
  auto extremes = [](const std::function<float(float)>& f) {
    // Samples the 999 inner points in steps of 0.001. Starting from 0 and 1 means a curve that
    // stays in range reports exactly that pair, and anything outside it is real overshoot.
    float lo = 0.f, hi = 1.f;
    for (int i = 1; i < 1000; ++i) {
      float v = f(float(i) / 1000.f);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    return std::pair(lo, hi);
  };
  // The textbook overshoot of s = 1.70158 is 10 %.
  EXPECT_NEAR(extremes(easing::backOut).second, 1.1f, 1e-3f);
  EXPECT_NEAR(extremes(easing::backIn).first, -0.1f, 1e-3f);
  auto inOut = extremes(easing::backInOut);
  EXPECT_NEAR(inOut.first, -0.1f, 1e-3f);
  EXPECT_NEAR(inOut.second, 1.1f, 1e-3f);
  auto elastic = extremes([](float t) { return easing::elasticInOut(t, 0.3f); });
  EXPECT_NEAR(elastic.first, -0.1865f, 5e-3f);
  EXPECT_NEAR(elastic.second, 1.1865f, 5e-3f);
  // Sine and bounce-out stay inside 0..1.
  for (auto* f : {easing::sineIn, easing::sineOut, easing::sineInOut, easing::bounceOut}) {
    auto e = extremes(f);
    EXPECT_GE(e.first, 0.f);
    EXPECT_LE(e.second, 1.f);
  }
}

// Checks the rate as an exponent at a quarter of the time: in 2 gives 0.25^2 = 0.0625, out 2 gives
// 1 - 0.75^2 = 0.4375, and in-out 2 gives half of 0.5^2 = 0.125.
TEST(Easing, RateCurvesFollowTheirPower) {
  RefPtr<Node> n(Node::create());
  struct Case {
    std::string name;
    std::function<ActionInterval*(ActionInterval*)> wrap;
    float atQuarter;
  };
  const Case cases[] = {
      {"in 2", [](ActionInterval* a) { return EaseIn::create(a, 2.f); }, 0.0625f},
      {"out 2", [](ActionInterval* a) { return EaseOut::create(a, 2.f); }, 0.4375f},
      {"in-out 2", [](ActionInterval* a) { return EaseInOut::create(a, 2.f); }, 0.125f},
      {"in 3", [](ActionInterval* a) { return EaseIn::create(a, 3.f); }, 0.015625f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The node is shared by all cases and MoveBy is relative, so without this reset the second
    // case would start from 100.
    n->setPosition(0, 0);
    RefPtr<Action> a(c.wrap(MoveBy::create(1.f, Vec2(100, 0))));
    a->startWithTarget(n.get());
    a->step(0.25f);
    EXPECT_NEAR(n->getPositionX(), 100.f * c.atQuarter, 1e-3f);
    while (!a->isDone()) a->step(0.25f);
    EXPECT_EQ(n->getPositionX(), 100.f);
  }
  drainAutoreleasePool();
}

// A tool thumb: 500 units in 1 s with back-out, past the slot and back onto it.
TEST(Easing, BackOutSlideOvershootsItsSlotAndEndsOnIt) {
  RefPtr<Node> thumb(Node::create());
  thumb->setPosition(1400, 404);
  const Vec2 slot(900, 404);
  RefPtr<Action> slide(EaseBackOut::create(MoveTo::create(1.f, slot)));
  slide->startWithTarget(thumb.get());
  // The thumb travels towards smaller x, so the furthest point is the minimum.
  float furthest = 1400;
  for (int i = 0; i < 60; ++i) {
    slide->step(1.f / 60);
    furthest = std::min(furthest, thumb->getPositionX());
  }
  EXPECT_TRUE(slide->isDone());
  EXPECT_NEAR(furthest, 900.f - 50.f, 0.5f);  // 10 % of the way past
  EXPECT_EQ(thumb->getPosition(), slot);
  drainAutoreleasePool();
}

TEST(Easing, ElasticDropEndsOnItsTarget) {
  RefPtr<Node> bar(Node::create());
  bar->setPosition(512, -325);
  RefPtr<Action> drop(Sequence::create(
      DelayTime::create(0.5f), EaseElasticInOut::create(MoveTo::create(0.2f, Vec2(512, 180)), 0.3f)));
  int steps = runToEnd(drop.get(), bar.get(), 1.f / 60);
  // 0.5 s of delay plus 0.2 s of motion is 0.7 s, or 42 steps at 60 per second; any other count
  // means the sequence ended early or late.
  EXPECT_EQ(steps, 42);
  EXPECT_EQ(bar->getPosition(), Vec2(512, 180));
  drainAutoreleasePool();
}

// The reverse of curve f must be 1 - f(1 - t) on the opposite motion, which retraces the path:
// from 100, x at time t is 100 * f(1 - t). For sine in at 0.3 that is 100 - 100 * 0.454 = 54.6.
TEST(Easing, ReverseMirrorsTheCurveOnTheReversedAction) {
  RefPtr<Node> n(Node::create());
  struct Case {
    std::string name;
    std::function<ActionEase*(ActionInterval*)> wrap;
    std::function<float(float)> mirrored;  // curve expected of the reverse
  };
  const Case cases[] = {
      {"back in", [](ActionInterval* a) { return EaseBackIn::create(a); }, easing::backOut},
      {"back out", [](ActionInterval* a) { return EaseBackOut::create(a); }, easing::backIn},
      {"sine in", [](ActionInterval* a) { return EaseSineIn::create(a); }, easing::sineOut},
      {"bounce out", [](ActionInterval* a) { return EaseBounceOut::create(a); },
       [](float t) { return 1.f - easing::bounceOut(1.f - t); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<ActionEase> fwd(c.wrap(MoveBy::create(1.f, Vec2(100, 0))));
    RefPtr<ActionInterval> back(fwd->reverse());
    ASSERT_TRUE(back);
    n->setPosition(100, 0);
    back->startWithTarget(n.get());
    back->step(0.3f);
    EXPECT_NEAR(n->getPositionX(), 100.f - 100.f * c.mirrored(0.3f), 1e-3f);
    // Reversing twice must restore the original curve and direction, so the result is compared
    // with a fresh forward action on its own node.
    RefPtr<ActionInterval> twice(back->reverse());
    ASSERT_TRUE(twice);
    n->setPosition(0, 0);
    twice->startWithTarget(n.get());
    twice->step(0.3f);
    RefPtr<ActionEase> plain(c.wrap(MoveBy::create(1.f, Vec2(100, 0))));
    RefPtr<Node> m(Node::create());
    plain->startWithTarget(m.get());
    plain->step(0.3f);
    EXPECT_NEAR(n->getPositionX(), m->getPositionX(), 1e-3f);
  }
  // MoveTo holds a destination but no offset to negate, so it has no reverse, and the easing
  // around it must return null too.
  EXPECT_EQ(EaseBackOut::create(MoveTo::create(1.f, Vec2()))->reverse(), nullptr);
  drainAutoreleasePool();
}

}  // namespace
