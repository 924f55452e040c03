// Shared set-up for the action tests: a running scene driven frame by frame
// through the director, as the game is, and a way to step one action by hand.
#pragma once

#include <gtest/gtest.h>

#include "eng/action.h"
#include "eng/director.h"
#include "eng/node.h"
#include "eng/scene.h"

namespace actions_test {

inline constexpr float kFrame = 1.f / 60.f;

class ActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director::reset();
    scene_ = eng::Scene::create();
    director()->runWithScene(scene_);
    director()->mainLoop(kFrame);  // the scene enters at the end of this frame
    ASSERT_EQ(director()->getRunningScene(), scene_);
  }
  void TearDown() override { eng::Director::reset(); }

  static eng::Director* director() { return eng::Director::getInstance(); }
  eng::Node* addNode() {
    eng::Node* n = eng::Node::create();
    scene_->addChild(n);
    return n;
  }
  void frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) director()->mainLoop(dt);
  }
  double now() const { return director()->getTotalTime(); }

  eng::Scene* scene_ = nullptr;
};

// Starts `a` on `target` and steps it by hand until it is done (or `limit`
// steps), as the action manager would; returns the number of steps taken.
inline int runToEnd(eng::Action* a, eng::Node* target, float dt, int limit = 100000) {
  a->startWithTarget(target);
  int steps = 0;
  while (steps < limit) {
    a->step(dt);
    ++steps;
    if (a->isDone()) break;
  }
  a->stop();
  return steps;
}

}  // namespace actions_test
