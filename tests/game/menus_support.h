// The menu tests' fixture: the shared game-test base with the library's start-up,
// Java call order and drags on top.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "start/AppDelegate.h"
#include "start/entry.h"
#include "app/globals.h"
#include "eng/eng.h"
#include "game_fixture.h"

namespace menus_test {

using game_test::kActivity;
using game_test::kNative;
using game_test::kSdk;
using game_test::resetGlobals;

class MenusTest : public game_test::GameTest {
 protected:
  MenusTest() : GameTest("menus_tests") {}

  // The rectangle of the last icon-ad call (left, top, width, height).
  std::vector<int> lastIconRect() const {
    std::vector<eng::JavaCall> calls = callsOf("showIconAd");
    std::vector<int> rect;
    if (calls.empty()) return rect;
    for (const eng::JavaValue& a : calls.back().args) rect.push_back(std::get<int>(a));
    return rect;
  }
  // Method names of the calls since `from`, in order, queries left out.
  std::vector<std::string> commandsSince(size_t from) const {
    std::vector<std::string> out;
    auto all = java()->calls();
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].signature == "()V" || all[i].signature == "(IIII)V") out.push_back(all[i].methodName);
    return out;
  }

  // The library's start-up as the device glue runs it, on a frame of w x h pixels.
  void startApp(float w = 1024, float h = 768) {
    eng::GLView::setDefaultFrameSize(w, h);
    game_library_entry(nullptr);
    eng::Application* app = eng::Application::getInstance();
    app->initGLContextAttrs();
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    step();
  }

  void drag(eng::Vec2 from, eng::Vec2 to, int id = 1, int moves = 10) {
    press(from, id);
    auto* view = director()->getOpenGLView();
    for (int i = 1; i <= moves; ++i) {
      eng::Vec2 f = frameOf(from + (to - from) * (float(i) / moves));
      view->handleTouchMoved(id, f.x, f.y);
      step();
    }
    release(to, id);
  }
};

// A stand-in for a running surgery: a layer with a one-second tick, so that a
// test can see it pause beneath a pushed screen.
class FakeSurgery : public eng::Layer {
 public:
  static eng::Scene* createScene() {
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(eng::makeRef<FakeSurgery>());
    return scene;
  }
  bool init() override {
    if (!eng::Layer::init()) return false;
    schedule([this](float) { ++ticks; }, "tick", 1.f);
    return true;
  }
  int ticks = 0;
};

}  // namespace menus_test
