// Shared set-up for the skeleton tests: a clean director running an empty
// scene (after its first frame), stepped a frame at a time.
#pragma once

#include <gtest/gtest.h>

#include "eng/director.h"
#include "eng/scene.h"

namespace skeletontest {

template <class Base = ::testing::Test>
class RunningScene : public Base {
 protected:
  void SetUp() override {
    eng::Director::reset();
    director_ = eng::Director::getInstance();
    scene_ = eng::Scene::create();
    director_->runWithScene(scene_);
    frame();  // the scene starts running
  }
  void TearDown() override { eng::Director::reset(); }
  void frame() { director_->mainLoop(1.f / 60); }

  eng::Director* director_ = nullptr;
  eng::Scene* scene_ = nullptr;
};

}  // namespace skeletontest
