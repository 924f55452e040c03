// Scene changes: deferred to the end of the frame, pushed scenes paused and
// resumed where they stopped, and every replaced or popped scene freed.
#include <functional>
#include <utility>

#include "core_fixture.h"
#include "eng/action.h"
#include "eng/event.h"
#include "eng/trace.h"

using namespace eng;
using coretest::CoreTest;
using coretest::kFrame;

namespace {

// Differs from PopupLayer only in class name, and that is what the tests rely on. A scene from
// createScene() is a plain Scene, yet the expected traces name it by this layer, as in "run
// NurseLayer", so renaming either class breaks the expected strings.
class NurseLayer : public Layer {
 public:
  static Scene* createScene() {
    auto* scene = Scene::create();
    scene->addChild(makeRef<NurseLayer>());
    return scene;
  }
};

class PopupLayer : public Layer {
 public:
  static Scene* createScene() {
    auto* scene = Scene::create();
    scene->addChild(makeRef<PopupLayer>());
    return scene;
  }
};

// The cast is unchecked: it holds only for scenes whose first child is a Layer, as both
// createScene() functions build them. A bare Scene::create() has no child 0 to return.
Layer* layerOf(Scene* s) { return static_cast<Layer*>(s->getChildren().at(0)); }

class SceneTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The sink captures this fixture, so TearDown takes it out again before the fixture goes.
    // Categories other than "scene" are dropped, which lets the tests compare the whole list
    // exactly.
    setTraceSink([this](double t, const std::string& cat, const std::string& text) {
      // Turns seconds into a frame number at 60 frames a second. The added 0.5 rounds to nearest:
      // frame 31 is at about 0.51667 s, and a product of 30.9999 would otherwise be cut to 30.
      if (cat == "scene") traces.push_back(std::to_string(int(t * 60 + 0.5)) + " " + text);
    });
  }
  void TearDown() override {
    setTraceSink(nullptr);
    CoreTest::TearDown();
  }
  std::vector<std::string> traces;  // "<frame> <text>"
};

TEST_F(SceneTest, RunWithSceneOutsideAFrameTakesEffectAtTheEndOfTheNextFrame) {
  Scene* scene = NurseLayer::createScene();
  director()->runWithScene(scene);
  EXPECT_EQ(director()->getRunningScene(), nullptr);
  EXPECT_FALSE(scene->isRunning());
  tick();
  EXPECT_EQ(director()->getRunningScene(), scene);
  EXPECT_TRUE(layerOf(scene)->isRunning());
  EXPECT_EQ(traces, (std::vector<std::string>{"1 run NurseLayer"}));
}

// The scene starts in frame 1, so tick(30) covers frames 2 to 31 and the 0.5 s delay, 30 frames,
// runs out in the last of them. That is the 31 in the expected trace.
TEST_F(SceneTest, ReplacingLayerStaysValidUntilItsCallbackReturns) {
  Scene* first = NurseLayer::createScene();
  director()->runWithScene(first);
  tick();
  Layer* layer = layerOf(first);
  Node* child = Node::create();
  layer->addChild(child);
  bool stillRunning = false;
  int laterRuns = 0;
  // The layer's own action asks for the layer's scene to be replaced, so the layer, the action and
  // this callback must all outlive the call. The callback records what it sees in stillRunning,
  // checked after the tick.
  layer->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] {
    director()->replaceScene(PopupLayer::createScene());
    // Still the running scene, its nodes still usable.
    child->setPosition(5, 5);
    child->runAction(MoveBy::create(0.1f, Vec2(1, 1)));
    stillRunning = director()->getRunningScene() == first && child->isRunning();
  })));
  // Pending work of the replaced scene never runs.
  layer->runAction(Sequence::create(DelayTime::create(1.f), CallFunc::create([&] { ++laterRuns; })));
  layer->scheduleOnce([&](float) { ++laterRuns; }, 0.75f, "later");
  tick(30);
  EXPECT_TRUE(stillRunning);
  ASSERT_NE(director()->getRunningScene(), first);
  EXPECT_EQ(director()->getRunningScene()->getChildren().at(0)->getClassName(), "PopupLayer");
  // Without the replacement the two pending callbacks would fall due 45 and 60 frames after they
  // were set, well inside these 120 frames, so a count of zero means they were dropped and not
  // merely late.
  tick(120);
  EXPECT_EQ(laterRuns, 0);
  EXPECT_EQ(traces, (std::vector<std::string>{"1 run NurseLayer", "31 replace PopupLayer"}));
}

TEST_F(SceneTest, ReplacedAndPoppedScenesAreFreed) {
  const int64_t empty = Ref::liveObjects();
  director()->runWithScene(Scene::create());
  tick();
  const int64_t oneScene = Ref::liveObjects();
  // An empty running scene costs exactly one live object. Every later comparison with oneScene
  // depends on this, because each change below also ends with a single empty scene.
  EXPECT_EQ(oneScene, empty + 1);

  // A scene with some nodes, actions, schedules and a listener.
  auto build = [] {
    Scene* s = NurseLayer::createScene();
    Layer* l = layerOf(s);
    for (int i = 0; i < 10; ++i) {
      Node* n = Node::create();
      // Repeats without end, so it can't finish by itself before the count is taken: only the
      // scene's removal can let go of it.
      n->runAction(RepeatForever::create(MoveBy::create(1.f, Vec2(1, 0))));
      n->schedule([](float) {}, "tick", 0.1f);
      l->addChild(n);
    }
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, l);
    return s;
  };

  director()->replaceScene(build());
  // The change is applied at the end of the first frame, which leaves nine for the new scene's
  // actions and 0.1 s schedules to run before it is replaced.
  tick(10);
  EXPECT_GT(Ref::liveObjects(), oneScene);
  director()->replaceScene(Scene::create());
  tick();
  EXPECT_EQ(Ref::liveObjects(), oneScene);

  director()->pushScene(build());
  tick(10);
  director()->popScene();
  tick();
  EXPECT_EQ(Ref::liveObjects(), oneScene);
  EXPECT_EQ(director()->getSceneStack().size(), 1u);
}

// The mover covers 60 units in 60 frames, one a frame. It moves 30 in frames 2 to 31 and one more
// in frame 32, at whose end the push is applied, so it stops at 31. The pop is applied at the end
// of frame 153; 28 more frames bring it to 59 and the next to 60.
TEST_F(SceneTest, PushedOverSceneIsPausedAndResumesWhereItStopped) {
  Scene* below = NurseLayer::createScene();
  director()->runWithScene(below);
  tick();
  Layer* layer = layerOf(below);
  Node* mover = Node::create();
  layer->addChild(mover);
  mover->runAction(MoveBy::create(1.f, Vec2(60, 0)));
  int scheduleRuns = 0, touches = 0, keys = 0;
  // An interval of 0 runs the callback once every frame, so scheduleRuns counts the frames the
  // layer was active.
  layer->schedule([&](float) { ++scheduleRuns; }, "every", 0.f);
  auto* touch = EventListenerTouchOneByOne::create();
  // The comma expression counts the touch and then returns true to claim it.
  touch->onTouchBegan = [&](Touch*, Event*) { return ++touches, true; };
  auto* key = EventListenerKeyboard::create();
  key->onKeyReleased = [&](KeyCode, Event*) { ++keys; };
  auto* dispatcher = director()->getEventDispatcher();
  dispatcher->addEventListenerWithSceneGraphPriority(touch, layer);
  dispatcher->addEventListenerWithSceneGraphPriority(key, layer);

  tick(30);  // half way
  EXPECT_EQ(scheduleRuns, 30);
  director()->pushScene(PopupLayer::createScene());
  tick();  // the push is applied at the end of this frame
  const float stoppedAt = mover->getPositionX();
  EXPECT_NEAR(stoppedAt, 31, 1e-3);
  const int runsAtPush = scheduleRuns;

  GLView* view = GLView::create("test");
  director()->setOpenGLView(view);
  view->handleTouchBegan(1, 100, 100);
  view->handleTouchEnded(1, 100, 100);
  view->handleKey(KeyCode::KEY_BACK, true);
  view->handleKey(KeyCode::KEY_BACK, false);
  tick(120);
  // Compared exactly, unlike the position checks with a tolerance: a paused action must not take
  // even a tiny step.
  EXPECT_EQ(mover->getPositionX(), stoppedAt);
  EXPECT_EQ(scheduleRuns, runsAtPush);
  EXPECT_EQ(touches, 0);
  EXPECT_EQ(keys, 0);

  director()->popScene();
  tick();  // applied at the end of this frame
  EXPECT_EQ(director()->getRunningScene(), below);
  tick(28);
  EXPECT_NEAR(mover->getPositionX(), 59, 1e-3);
  EXPECT_EQ(mover->getNumberOfRunningActions(), 1u);
  tick();
  EXPECT_EQ(mover->getPositionX(), 60);
  EXPECT_EQ(scheduleRuns, runsAtPush + 29);
  view->handleTouchBegan(1, 100, 100);
  // A release with no press before it is enough, since the listener only handles onKeyReleased.
  view->handleKey(KeyCode::KEY_BACK, false);
  tick();
  EXPECT_EQ(touches, 1);
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(traces, (std::vector<std::string>{"1 run NurseLayer", "32 push PopupLayer",
                                               "153 pop NurseLayer"}));
}

TEST_F(SceneTest, ReplaceFromAPushedSceneReplacesOnlyThatScene) {
  Scene* root = NurseLayer::createScene();
  director()->runWithScene(root);
  tick();
  director()->pushScene(PopupLayer::createScene());
  tick();
  Scene* third = Scene::create();
  director()->replaceScene(third);
  tick();
  ASSERT_EQ(director()->getSceneStack().size(), 2u);
  EXPECT_EQ(director()->getSceneStack()[0], root);
  EXPECT_EQ(director()->getRunningScene(), third);
  EXPECT_FALSE(root->isRunning());
  director()->popScene();
  tick();
  EXPECT_EQ(director()->getRunningScene(), root);
  EXPECT_TRUE(layerOf(root)->isRunning());
  // A pop is traced with the name of the scene returned to, not of the one removed. The four ticks
  // apply run, push, replace and pop in turn, hence frame 4 here and "3 replace Scene" at index 2.
  EXPECT_EQ(traces.back(), "4 pop NurseLayer");
  EXPECT_EQ(traces[2], "3 replace Scene");
}

TEST_F(SceneTest, PopToRootAndPoppingTheLastSceneEnds) {
  Scene* root = NurseLayer::createScene();
  director()->runWithScene(root);
  tick();
  director()->pushScene(PopupLayer::createScene());
  // Both pushes are asked for before one tick and both must take effect: the second does not
  // overwrite the first, so the stack holds three scenes.
  director()->pushScene(Scene::create());
  tick();
  EXPECT_EQ(director()->getSceneStack().size(), 3u);
  director()->popToRootScene();
  tick();
  EXPECT_EQ(director()->getSceneStack().size(), 1u);
  EXPECT_EQ(director()->getRunningScene(), root);
  EXPECT_FALSE(director()->isEnded());
  // With only the root left, this pop empties the stack, and that is what ends the director.
  director()->popScene();
  tick();
  EXPECT_TRUE(director()->isEnded());
}

TEST_F(CoreTest, LifecycleReachesEveryNodeOfTheScene) {
  std::vector<std::string> log;
  auto* scene = Scene::create();
  auto* a = coretest::ProbeNode::create(&log, "a");
  a->addChild(coretest::ProbeNode::create(&log, "a1"));
  scene->addChild(a);
  director()->runWithScene(scene);
  tick();
  EXPECT_EQ(log, (std::vector<std::string>{"enter a", "enter a1"}));
  // Added to a running parent: entered at once.
  a->addChild(coretest::ProbeNode::create(&log, "a2"));
  EXPECT_EQ(log.back(), "enter a2");
  log.clear();
  director()->replaceScene(Scene::create());
  tick();
  // A parent is told before its children on exit as well as on enter, and siblings in the order
  // they were added.
  EXPECT_EQ(log, (std::vector<std::string>{"exit a", "exit a1", "exit a2"}));
}

// While a parent takes all its children out, the first child's onExit asks for
// removals of its own: of itself again, of a sibling not yet told, and the same
// after a newcomer joined the parent (whose slot may be the one the set-aside
// child last held). Each removal of a child already out is nothing: every child
// is told once, is released once, and the newcomer stays.
TEST_F(CoreTest, RemovalsFromAnExitWhileAllChildrenAreTakenOut) {
  struct Leaving : Node {
    std::function<void()> onLeave;
    int exits = 0;
    void onExit() override {
      Node::onExit();
      ++exits;
      // The callback is moved out before it is called, so if its removals lead back into this
      // onExit it does not run a second time.
      if (auto f = std::exchange(onLeave, nullptr)) f();
    }
  };
  struct Case {
    const char* what;
    bool newcomer;
    int leaving;  // which of the three children asks to leave (0: the first itself)
  };
  const Case cases[] = {
      {"the first child itself", false, 0},
      {"a sibling not yet told", false, 2},
      {"a newcomer, then the first child itself", true, 0},
      {"a newcomer, then a sibling not yet told", true, 1},
  };
  Layer* layer = runLayer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node* parent = Node::create();
    // The parent joins the running layer before it gets children, so each child is entered when
    // added and has an exit to count.
    layer->addChild(parent);
    // These references keep the children alive after the parent lets go, so their exits, parent
    // and count can still be read.
    std::vector<RefPtr<Leaving>> kids;
    for (int i = 0; i < 3; ++i) {
      kids.emplace_back(makeRef<Leaving>());
      parent->addChild(kids.back().get());
    }
    RefPtr<Node> newcomer = Node::create();
    kids[0]->onLeave = [&] {
      if (c.newcomer) parent->addChild(newcomer.get());
      kids[size_t(c.leaving)]->removeFromParent();
    };
    parent->removeAllChildren();
    // The pool may still hold references from creating the nodes; draining it first leaves only
    // the test's and the parent's in the counts below.
    drainAutoreleasePool();
    for (auto& k : kids) {
      EXPECT_EQ(k->exits, 1);
      EXPECT_EQ(k->getParent(), nullptr);
      EXPECT_EQ(k->getReferenceCount(), 1u);  // ours only
    }
    if (c.newcomer) {
      EXPECT_EQ(std::vector<Node*>(parent->getChildren()), std::vector<Node*>{newcomer.get()});
      EXPECT_EQ(newcomer->getParent(), parent);
      // One reference is the test's RefPtr, the other the parent's.
      EXPECT_EQ(newcomer->getReferenceCount(), 2u);
    } else {
      EXPECT_EQ(parent->getChildrenCount(), 0u);
    }
    parent->removeFromParent();
  }
}

TEST_F(CoreTest, LayersFillTheWindowAndTheViewDecidesIt) {
  EXPECT_EQ(director()->getWinSize(), Size(1024, 768));
  GLView::setDefaultFrameSize(1920, 1080);
  GLView* view = GLView::create("surgery");
  director()->setOpenGLView(view);
  EXPECT_EQ(director()->getWinSize(), Size(1920, 1080));  // no design size yet
  // EXACT_FIT scales each axis by itself: 1920 / 1024 = 1.875 and 1080 / 768 = 1.40625. Nothing is
  // cropped, so the visible size equals the design size.
  view->setDesignResolutionSize(1024, 768, ResolutionPolicy::EXACT_FIT);
  EXPECT_EQ(director()->getWinSize(), Size(1024, 768));
  EXPECT_EQ(director()->getVisibleSize(), Size(1024, 768));
  EXPECT_FLOAT_EQ(view->getScaleX(), 1.875f);
  EXPECT_FLOAT_EQ(view->getScaleY(), 1.40625f);
  Layer* layer = Layer::create();
  EXPECT_EQ(layer->getContentSize(), Size(1024, 768));
  EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
  EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
  auto* color = LayerColor::create(Color4B{0, 0, 0, 180});
  EXPECT_EQ(color->getContentSize(), Size(1024, 768));
  EXPECT_EQ(color->getOpacity(), 180);
}

}  // namespace
