// Shared set-up for the engine core tests: a clean director per test, frame
// helpers, and a check that every object made during the test is freed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "eng/director.h"
#include "eng/node.h"
#include "eng/ref.h"
#include "eng/scene.h"

namespace coretest {

inline constexpr float kFrame = 1.f / 60.f;

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director::reset();
    baseline_ = eng::Ref::liveObjects();
  }
  void TearDown() override {
    eng::Director::reset();
    EXPECT_EQ(eng::Ref::liveObjects(), baseline_) << "objects leaked by the test";
  }

  eng::Director* director() { return eng::Director::getInstance(); }

  void tick(int frames = 1, float dt = kFrame) {
    for (int i = 0; i < frames; ++i) director()->mainLoop(dt);
  }

  // A scene holding `layer` (or a plain layer), running after one frame.
  eng::Layer* runLayer(eng::Layer* layer = nullptr) {
    if (!layer) layer = eng::Layer::create();
    auto* scene = eng::Scene::create();
    scene->addChild(layer);
    director()->runWithScene(scene);
    tick();
    return layer;
  }

  double now() { return director()->getTotalTime(); }

  int64_t baseline_ = 0;
};

// A node that reports its lifecycle calls.
class ProbeNode : public eng::Node {
 public:
  static ProbeNode* create(std::vector<std::string>* log, std::string name) {
    auto* n = eng::makeRef<ProbeNode>();
    n->log_ = log;
    n->setName(std::move(name));
    return n;
  }
  void onEnter() override {
    if (log_) log_->push_back("enter " + getName());
    Node::onEnter();
  }
  void onExit() override {
    if (log_) log_->push_back("exit " + getName());
    Node::onExit();
  }
 private:
  std::vector<std::string>* log_ = nullptr;
};

}  // namespace coretest
