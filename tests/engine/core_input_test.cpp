// Touch and key input through the real path: frame pixels queued on the view,
// converted and dispatched in the next frame.
#include "core_fixture.h"
#include "eng/event.h"

using namespace eng;
using coretest::CoreTest;

namespace {

// Runs the touch and key tests on a 1024 by 768 design with one running layer. Touches are queued
// on the view and reach the listeners in a tick, where the call-backs write to a shared log that
// the tests compare in full, so both a missing call and an extra one show.
class InputTest : public CoreTest {
 protected:
  void SetUp() override {
    // Has to come first: it resets the director and takes the live-object baseline, so the objects
    // made below are counted when TearDown looks for leaks.
    CoreTest::SetUp();
    view = GLView::create("test");
    director()->setOpenGLView(view);
    view->setDesignResolutionSize(1024, 768, ResolutionPolicy::EXACT_FIT);
    layer = runLayer();
  }

  // A node covering `box` (layer space) whose listener claims touches inside
  // it and records every phase as "<name>:<phase>".
  EventListenerTouchOneByOne* target(const std::string& name, Rect box, bool swallow = true,
                                     Node* parent = nullptr, int z = 0) {
    // A plain node has its anchor at the bottom left, so placing it at the box's origin makes its
    // bounding box equal to `box`.
    Node* n = Node::create();
    n->setPosition(box.origin);
    n->setContentSize(box.size);
    (parent ? parent : layer)->addChild(n, z);
    return listen(name, n, swallow);
  }

  // Can be called more than once for a node, to hang several listeners on it. A declined began is
  // logged as "-no", so the log shows the order of asking even for listeners that do not claim.
  EventListenerTouchOneByOne* listen(const std::string& name, Node* n, bool swallow) {
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(swallow);
    l->onTouchBegan = [=, this](Touch* t, Event*) {
      // The bounding box is in the parent's space, so the touch is converted into that space
      // first. This keeps the test right for nodes nested in a moved parent.
      bool inside = n->getBoundingBox().containsPoint(n->getParent()->convertToNodeSpace(t->getLocation()));
      log.push_back(name + ":began" + (inside ? "" : "-no"));
      return inside;
    };
    l->onTouchMoved = [=, this](Touch*, Event*) { log.push_back(name + ":moved"); };
    l->onTouchEnded = [=, this](Touch*, Event*) { log.push_back(name + ":ended"); };
    l->onTouchCancelled = [=, this](Touch*, Event*) { log.push_back(name + ":cancelled"); };
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, n);
    return l;
  }

  // Design point -> frame pixels for the current view.
  void tap(Vec2 design, int id = 1) {
    // Both phases are queued before the one tick, so when this returns the log holds the whole
    // touch, began and ended.
    Vec2 f = view->designToFrame(design);
    view->handleTouchBegan(id, f.x, f.y);
    view->handleTouchEnded(id, f.x, f.y);
    tick();
  }

  GLView* view = nullptr;
  Layer* layer = nullptr;
  // Call-backs append here through `this`. A test that taps more than once clears it in between,
  // so that each comparison covers one step.
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// The point (50, 50) is outside "front", which starts at 100. "front" is still asked first, being
// added later, but having declined it hears neither the move nor the end.
TEST_F(InputTest, BeganClaimsAndOnlyClaimersSeeTheRestOfTheTouch) {
  target("back", Rect(0, 0, 200, 200), false);
  target("front", Rect(100, 100, 200, 200), false);
  Vec2 f = view->designToFrame(Vec2(50, 50));  // only inside "back"
  view->handleTouchBegan(1, f.x, f.y);
  view->handleTouchMoved(1, f.x + 5, f.y);
  view->handleTouchEnded(1, f.x + 5, f.y);
  tick();
  EXPECT_EQ(log, (Log{"front:began-no", "back:began", "back:moved", "back:ended"}));
}

TEST_F(InputTest, SwallowingClaimerHidesTheTouchFromListenersBehind) {
  // The boxes overlap from 100 to 200 on both axes, so (150, 150) is inside both and only
  // swallowing can keep "back" from hearing the touch.
  target("back", Rect(0, 0, 200, 200), true);
  auto* front = target("front", Rect(100, 100, 200, 200), true);
  tap(Vec2(150, 150));
  EXPECT_EQ(log, (Log{"front:began", "front:ended"}));
  log.clear();
  // Not swallowing: both claim, both see the end.
  front->setSwallowTouches(false);
  tap(Vec2(150, 150));
  EXPECT_EQ(log, (Log{"front:began", "back:began", "front:ended", "back:ended"}));
}

TEST_F(InputTest, SceneGraphPriorityFollowsDrawOrder) {
  // Added in this order, but z-order and nesting decide what is in front.
  Node* holder = Node::create();
  // The expected order is z 10 first, then the holder's subtree at z 5, then the z 0 nodes with
  // the later one in front. Inside the subtree a child at z 0 is in front of the holder and one at
  // z -1 is behind it.
  layer->addChild(holder, 5);
  target("high-z", Rect(0, 0, 100, 100), false, nullptr, 10);
  target("plain", Rect(0, 0, 100, 100), false);
  target("child", Rect(0, 0, 100, 100), false, holder);
  target("under-holder", Rect(0, 0, 100, 100), false, holder, -1);
  // The holder has no content size, so (50, 50) misses its empty box. It logs "began-no", which
  // still shows its place between its two children.
  listen("holder", holder, false);
  target("plain-later", Rect(0, 0, 100, 100), false);
  tap(Vec2(50, 50));
  EXPECT_EQ(log, (Log{"high-z:began", "child:began", "holder:began-no", "under-holder:began",
                      "plain-later:began", "plain:began", "high-z:ended", "child:ended",
                      "under-holder:ended", "plain-later:ended", "plain:ended"}));
  // Reordering the tree changes the order at once.
  log.clear();
  // With z 20 the holder passes "high-z" at 10 and takes its subtree along: child, holder and
  // under-holder fill the first three entries, which leaves "high-z" at index 3.
  holder->setLocalZOrder(20);
  layer->getChildren();  // draw order as the renderer would see it
  tap(Vec2(50, 50));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "child:began");
  EXPECT_EQ(log[3], "high-z:began");
}

TEST_F(InputTest, ListenersOfOneNodeGoInTheOrderTheyWereAdded) {
  // Two nodes, the second in front; their listeners added interleaved.
  Node* back = Node::create();
  back->setContentSize(Size(100, 100));
  layer->addChild(back);
  Node* front = Node::create();
  front->setContentSize(Size(100, 100));
  layer->addChild(front);
  // Between nodes the later one goes first, but on one node the earlier listener does. The
  // interleaved adding tells this apart from a plain order of registration, forwards or backwards.
  listen("back1", back, false);
  listen("front1", front, false);
  listen("back2", back, false);
  listen("front2", front, false);
  listen("back3", back, false);
  tap(Vec2(50, 50));
  EXPECT_EQ(log, (Log{"front1:began", "front2:began", "back1:began", "back2:began", "back3:began",
                      "front1:ended", "front2:ended", "back1:ended", "back2:ended",
                      "back3:ended"}));
}

TEST_F(InputTest, FixedPrioritiesGoBeforeOrAfterTheSceneGraph) {
  auto* dispatcher = director()->getEventDispatcher();
  target("graph", Rect(0, 0, 100, 100), false);
  // Added out of order on purpose. Negative priorities run before the scene graph and positive
  // ones after it, each group from low to high: -7, -3, graph, 1, 5.
  for (int p : {5, -3, 1, -7}) {
    auto* l = EventListenerTouchOneByOne::create();
    std::string name = "fixed" + std::to_string(p);
    // The name is captured by copy because it is gone by the time the tick calls this. Returning
    // false makes no claim, so the fixed listeners have no ended entry.
    l->onTouchBegan = [this, name](Touch*, Event*) { log.push_back(name); return false; };
    dispatcher->addEventListenerWithFixedPriority(l, p);
  }
  tap(Vec2(50, 50));
  EXPECT_EQ(log, (Log{"fixed-7", "fixed-3", "graph:began", "fixed1", "fixed5", "graph:ended"}));
}

TEST_F(InputTest, ListenersOfNodesNotRunningOrPausedAreSkipped) {
  target("back", Rect(0, 0, 100, 100), false);
  auto* front = target("front", Rect(0, 0, 100, 100), false);
  Node* frontNode = front->getSceneGraphNode();
  // Removal drops the parent's hold on the node, so the test keeps its own until the layer has
  // taken the node back.
  frontNode->retain();
  frontNode->removeFromParentAndCleanup(false);  // listener kept, node not running
  tap(Vec2(50, 50));
  EXPECT_EQ(log, (Log{"back:began", "back:ended"}));
  layer->addChild(frontNode);
  frontNode->release();
  log.clear();
  frontNode->pause();
  tap(Vec2(50, 50));
  EXPECT_EQ(log, (Log{"back:began", "back:ended"}));
  log.clear();
  frontNode->resume();
  // Unlike pausing, which goes through the node, this switches off the one listener while its node
  // is running.
  front->setEnabled(false);
  tap(Vec2(50, 50));
  EXPECT_EQ(log, (Log{"back:began", "back:ended"}));
  log.clear();
  front->setEnabled(true);
  tap(Vec2(50, 50));
  EXPECT_EQ(log.front(), "front:began");
}

// Listeners removed from the middle, a node's listeners torn down with it, a
// subtree paused, ties of fixed priority, and newcomers afterwards: the order is
// still front-most first, ties in the order of registration, and each removal
// or pause reaches only its own listeners.
TEST_F(InputTest, ListenersComingAndGoingKeepTheOrderAndTouchOnlyTheirOwn) {
  auto* dispatcher = director()->getEventDispatcher();
  Node* holder = Node::create();
  layer->addChild(holder);
  std::vector<EventListenerTouchOneByOne*> t;
  // t0 to t3 sit directly on the layer and t4 and t5 under the holder, so pausing the holder's
  // subtree can be told apart from removing single listeners.
  for (int i = 0; i < 6; ++i)
    t.push_back(target("t" + std::to_string(i), Rect(0, 0, 100, 100), false, i >= 4 ? holder : nullptr));
  auto* second = listen("t2b", t[2]->getSceneGraphNode(), false);
  for (const char* name : {"fixA", "fixB"}) {
    auto* l = EventListenerTouchOneByOne::create();
    std::string n = name;
    l->onTouchBegan = [this, n](Touch*, Event*) { log.push_back(n); return false; };
    dispatcher->addEventListenerWithFixedPriority(l, 3);
  }
  dispatcher->removeEventListener(t[1]);
  t[2]->getSceneGraphNode()->removeFromParent();  // t2 and t2b go with their node
  EXPECT_FALSE(second->getSceneGraphNode());
  // The holder has no listener of its own here. The flag carries the pause down to the children,
  // where t4 and t5 are.
  dispatcher->pauseEventListenersForTarget(holder, true);  // t4, t5
  target("t6", Rect(0, 0, 100, 100), false);
  tap(Vec2(50, 50));
  EXPECT_EQ(log, (Log{"t6:began", "t3:began", "t0:began", "fixA", "fixB", "t6:ended", "t3:ended",
                      "t0:ended"}));
  log.clear();
  dispatcher->resumeEventListenersForTarget(holder, true);
  // A claimer removed while it holds the touch hears nothing more of it.
  Vec2 f = view->designToFrame(Vec2(50, 50));
  // The began is delivered in a tick of its own, so that t3 already holds the touch when it is
  // removed. Its began is therefore logged but its ended is not.
  view->handleTouchBegan(1, f.x, f.y);
  tick();
  dispatcher->removeEventListener(t[3]);
  view->handleTouchEnded(1, f.x, f.y);
  tick();
  // The holder came first, so its children are behind t0.
  EXPECT_EQ(log, (Log{"t6:began", "t3:began", "t0:began", "t5:began", "t4:began", "fixA", "fixB",
                      "t6:ended", "t0:ended", "t5:ended", "t4:ended"}));
  // Three on one node, the middle one removed: pausing the node still reaches
  // the other two.
  log.clear();
  Node* n0 = t[0]->getSceneGraphNode();
  auto* b = listen("t0b", n0, false);
  listen("t0c", n0, false);
  dispatcher->removeEventListener(b);
  // No flag is needed this time, as t0 and t0c are both on the node itself. With t3 removed
  // earlier, only t6, t5 and t4 are left to claim.
  dispatcher->pauseEventListenersForTarget(n0);
  tap(Vec2(50, 50));
  EXPECT_EQ(log, (Log{"t6:began", "t5:began", "t4:began", "fixA", "fixB", "t6:ended", "t5:ended",
                      "t4:ended"}));
}

TEST_F(InputTest, FingersAreTrackedByTouchId) {
  target("left", Rect(0, 0, 100, 100));
  target("right", Rect(500, 0, 100, 100));
  Vec2 l = view->designToFrame(Vec2(50, 50)), r = view->designToFrame(Vec2(550, 50));
  // The two fingers' events are interleaved in one frame and must be handled in the order queued.
  // "right" swallows finger 2, so "left" is never asked about it, and finger 1 ending does not
  // disturb finger 2's claim.
  view->handleTouchBegan(1, l.x, l.y);
  view->handleTouchBegan(2, r.x, r.y);
  view->handleTouchMoved(2, r.x, r.y - 10);
  view->handleTouchEnded(1, l.x, l.y);
  view->handleTouchMoved(2, r.x, r.y - 20);
  view->handleTouchEnded(2, r.x, r.y - 20);
  tick();
  // "right" is in front, so it hears (and declines) the left finger first.
  EXPECT_EQ(log, (Log{"right:began-no", "left:began", "right:began", "right:moved", "left:ended",
                      "right:moved", "right:ended"}));
}

TEST_F(InputTest, RemovalDuringDispatchIsSafeAndTakesEffectAtOnce) {
  auto* dispatcher = director()->getEventDispatcher();
  auto* back = target("back", Rect(0, 0, 100, 100), false);
  Node* backNode = back->getSceneGraphNode();
  auto* front = target("front", Rect(0, 0, 100, 100), false);
  // The front listener removes itself and frees the node behind it.
  front->onTouchBegan = [&, front](Touch*, Event*) {
    log.push_back("front:began");
    // The call-back goes on running after its own listener is removed, so the dispatcher has to
    // keep the listener alive until the call returns.
    dispatcher->removeEventListener(front);
    backNode->removeFromParent();
    return true;
  };
  tap(Vec2(50, 50));
  EXPECT_EQ(log, (Log{"front:began"}));  // its claim went with it; "back" is gone
  log.clear();
  tap(Vec2(50, 50));
  EXPECT_TRUE(log.empty());
}

TEST_F(InputTest, CancelTouchForEndsTheClaim) {
  auto* button = target("button", Rect(0, 0, 100, 100), false);
  Touch* held = nullptr;
  // At z -1 the scroller is behind the button, so the button hears the first move before the
  // scroller takes the touch from it.
  auto* scroller = target("scroller", Rect(0, 0, 400, 400), false, nullptr, -1);
  scroller->onTouchMoved = [&](Touch* t, Event*) {
    log.push_back("scroller:moved");
    // Cancels on the first move only. That move logs button, scroller, then the button's cancel,
    // and the second move and the end reach the scroller alone.
    if (!held) {
      held = t;
      director()->getEventDispatcher()->cancelTouchFor(button, t);
    }
  };
  Vec2 f = view->designToFrame(Vec2(50, 50));
  view->handleTouchBegan(1, f.x, f.y);
  view->handleTouchMoved(1, f.x, f.y + 30);
  view->handleTouchMoved(1, f.x, f.y + 60);
  view->handleTouchEnded(1, f.x, f.y + 60);
  tick();
  EXPECT_EQ(log, (Log{"button:began", "scroller:began", "button:moved", "scroller:moved",
                      "button:cancelled", "scroller:moved", "scroller:ended"}));
}

TEST_F(InputTest, KeyListenersHearPressAndRelease) {
  std::vector<std::string> keys;
  auto* l = EventListenerKeyboard::create();
  l->onKeyPressed = [&](KeyCode k, Event*) { keys.push_back("down" + std::to_string(int(k))); };
  l->onKeyReleased = [&](KeyCode k, Event*) { keys.push_back("up" + std::to_string(int(k))); };
  director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, layer);
  view->handleKey(KeyCode::KEY_BACK, true);
  // The escape key is expected to arrive as the back key, which is why both entries below carry
  // the code of KEY_BACK.
  view->handleKey(KeyCode::KEY_ESCAPE, false);
  EXPECT_TRUE(keys.empty());  // queued until the next frame
  tick();
  const std::string back = std::to_string(int(KeyCode::KEY_BACK));
  EXPECT_EQ(keys, (std::vector<std::string>{"down" + back, "up" + back}));
}

// The frame point is in pixels from the top left, the design point in units from the bottom left,
// so y is flipped as well as scaled.
struct ConversionCase {
  Size frame;
  Vec2 framePoint, design;
};

class TouchConversion : public CoreTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(TouchConversion, FramePixelsTopLeftBecomeDesignUnitsBottomLeft) {
  const ConversionCase c = GetParam();
  // Set before the view is created, so that the view starts out with this case's frame size.
  GLView::setDefaultFrameSize(c.frame.width, c.frame.height);
  GLView* view = GLView::create("test");
  director()->setOpenGLView(view);
  view->setDesignResolutionSize(1024, 768, ResolutionPolicy::EXACT_FIT);
  Layer* layer = runLayer();
  // No case expects (-1, -1), so a listener that was never called fails the checks below.
  Vec2 got(-1, -1), inView(-1, -1);
  auto* l = EventListenerTouchOneByOne::create();
  l->onTouchBegan = [&](Touch* t, Event*) {
    got = t->getLocation();
    inView = t->getLocationInView();
    return false;
  };
  director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, layer);
  view->handleTouchBegan(3, c.framePoint.x, c.framePoint.y);
  tick();
  EXPECT_NEAR(got.x, c.design.x, 1e-3);
  EXPECT_NEAR(got.y, c.design.y, 1e-3);
  // Compared exactly, since the location in the view is the raw frame point with no conversion
  // applied.
  EXPECT_EQ(inView, c.framePoint);
  Vec2 back = view->designToFrame(got);
  EXPECT_NEAR(back.x, c.framePoint.x, 1e-3);
  EXPECT_NEAR(back.y, c.framePoint.y, 1e-3);
}

// For (192, 108) in a 1920 by 1080 frame, x is 192 * 1024 / 1920 = 102.4 and y is (1080 - 108) *
// 768 / 1080 = 691.2.
INSTANTIATE_TEST_SUITE_P(
    Core, TouchConversion,
    ::testing::Values(ConversionCase{{1024, 768}, {0, 0}, {0, 768}},
                      ConversionCase{{1024, 768}, {1024, 768}, {1024, 0}},
                      ConversionCase{{1024, 768}, {100, 200}, {100, 568}},
                      ConversionCase{{1920, 1080}, {960, 540}, {512, 384}},
                      ConversionCase{{1920, 1080}, {0, 0}, {0, 768}},
                      ConversionCase{{1920, 1080}, {192, 108}, {102.4f, 691.2f}},
                      ConversionCase{{1920, 1080}, {1920, 1080}, {1024, 0}}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores and must be unique, so the sizes
      // and points are cut to whole numbers, as in frame1920x1080_at_192_108.
      const ConversionCase& c = info.param;
      auto n = [](float v) { return std::to_string(static_cast<int>(v)); };
      return "frame" + n(c.frame.width) + "x" + n(c.frame.height) + "_at_" + n(c.framePoint.x) + "_" +
             n(c.framePoint.y);
    });

TEST_F(CoreTest, TouchReachesAChildOfALayerSqueezedUnderABanner) {
  GLView::setDefaultFrameSize(1920, 1080);
  GLView* view = GLView::create("test");
  director()->setOpenGLView(view);
  view->setDesignResolutionSize(1024, 768, ResolutionPolicy::EXACT_FIT);
  Layer* layer = runLayer();
  // The whole layer shrinks vertically about its bottom edge.
  layer->setAnchorPoint(Vec2(0.5f, 0.f));
  // With the anchor on the bottom edge, heights shrink towards 0: the button's centre goes from
  // 700 to 700 * 0.8 = 560 on screen.
  layer->setScaleY(0.8f);
  Node* button = Node::create();
  button->setContentSize(Size(100, 100));
  button->setAnchorPoint(Vec2(0.5f, 0.5f));
  button->setPosition(512, 700);  // its top reaches 750 in layer space
  layer->addChild(button);
  EXPECT_EQ(layer->getBoundingBox(), Rect(0, 0, 1024, 768 * 0.8f));

  std::vector<Vec2> hits;
  auto* l = EventListenerTouchOneByOne::create();
  l->onTouchBegan = [&](Touch* t, Event*) {
    // Undoes the layer's scale. The first touch at 560 becomes 560 / 0.8 = 700, inside the
    // button's 650 to 750, while the second at 700 becomes 875 and misses.
    Vec2 p = layer->convertToNodeSpace(t->getLocation());
    if (button->getBoundingBox().containsPoint(p)) hits.push_back(p);
    return false;
  };
  director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, button);
  // Design (512, 560) is the button's centre on screen: frame y = 1080 - 560 * 1.40625.
  view->handleTouchBegan(1, 960, 1080 - 560 * 1.40625f);
  // Design (512, 700) is inside the button's layer-space box but outside it on screen.
  view->handleTouchBegan(2, 960, 1080 - 700 * 1.40625f);
  tick();
  // An assertion that stops the test, because the lines below read the first hit and must not run
  // on an empty list.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(hits[0].x, 512, 1e-3);
  EXPECT_NEAR(hits[0].y, 700, 1e-2);
  Vec2 world = button->convertToWorldSpaceAR(Vec2());
  EXPECT_NEAR(world.y, 560, 1e-3);
  EXPECT_NEAR(button->convertToNodeSpaceAR(Vec2(512, 560)).y, 0, 1e-3);
}

}  // namespace
