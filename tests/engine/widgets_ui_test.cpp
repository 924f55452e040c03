// Buttons, scroll views, progress timers and the web view, driven through the
// real input path: touches arrive in frame pixels at the GL view and are
// dispatched by the director's frame loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "eng/director.h"
#include "eng/event.h"
#include "eng/scene.h"
#include "eng/sprite.h"
#include "eng/ui.h"
#include "eng/webview.h"

namespace fs = std::filesystem;
using namespace eng;
using ui::Button;
using ui::ScrollEventType;
using ui::ScrollView;
using ui::TouchEventType;

namespace {

// Every frame advances game time by this much, so the frame counts in the tests are durations: 18
// frames are 0.3 s and 60 frames are 1 s.
constexpr float kDt = 1.f / 60.f;

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Director::reset();
    savedAssets_ = TextureCache::getInstance()->getAssetDirectory();
    dir_ = fs::temp_directory_path() /
           ("widgets_ui_" + std::string(
                                ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The images exist only as lines in this size table. That is enough here, since the tests need
    // sizes and names but no pixels.
    fs::create_directories(dir_ / "sizes");
    std::ofstream(dir_ / "sizes" / "ui.txt") << "btn.png 100 50\n"
                                                "btn down.png 100 50\n"
                                                "btn off.png 100 50\n"
                                                "bar.png 200 20\n";
    TextureCache::getInstance()->setAssetDirectory(dir_.string());

    // A frame twice the design size, so that a wrong conversion shows.
    view_ = GLView::create("test");
    view_->setFrameSize(2048, 1536);
    view_->setDesignResolutionSize(1024, 768, ResolutionPolicy::EXACT_FIT);
    Director::getInstance()->setOpenGLView(view_);
    scene_ = Scene::create();
    Director::getInstance()->runWithScene(scene_);
    // Runs one frame so that the scene is in place before a test adds nodes or sends touches.
    frame();
  }
  void TearDown() override {
    Director::reset();
    TextureCache::getInstance()->setAssetDirectory(savedAssets_);
    fs::remove_all(dir_);
  }

  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) Director::getInstance()->mainLoop(kDt);
  }
  // Touch phases at design points; each is dispatched by the next frame.
  void down(Vec2 p, int id = 1) {
    // Tests think in design units while the view takes frame pixels: with the fixture's frame, x
    // 300 goes in as 600. The id must be the same in down, move and up for them to count as one
    // finger.
    Vec2 f = view_->designToFrame(p);
    view_->handleTouchBegan(id, f.x, f.y);
    frame();
  }
  void move(Vec2 p, int id = 1) {
    Vec2 f = view_->designToFrame(p);
    view_->handleTouchMoved(id, f.x, f.y);
    frame();
  }
  void up(Vec2 p, int id = 1) {
    Vec2 f = view_->designToFrame(p);
    view_->handleTouchEnded(id, f.x, f.y);
    frame();
  }

  // A button at (300, 200): its box spans x 250..350, y 175..225.
  Button* addButton(Node* parent, Vec2 pos = {300, 200}) {
    Button* b = Button::create("btn.png", "btn down.png", "btn off.png");
    EXPECT_NE(b, nullptr);
    b->setPosition(pos);
    b->addTouchEventListener([this](Ref*, TouchEventType t) { events_.push_back(t); });
    parent->addChild(b);
    return b;
  }

  fs::path dir_;
  std::string savedAssets_;
  GLView* view_ = nullptr;
  Scene* scene_ = nullptr;
  // Phases heard by the buttons made with addButton, in order of arrival. Nothing empties it
  // between touches, so a test that checks several touches apart clears it first.
  std::vector<TouchEventType> events_;
};

using Events = std::vector<TouchEventType>;
constexpr auto B = TouchEventType::BEGAN;
constexpr auto M = TouchEventType::MOVED;
constexpr auto E = TouchEventType::ENDED;
constexpr auto C = TouchEventType::CANCELED;

TEST_F(UiTest, ButtonReportsBeganMovedEndedAndCancelled) {
  struct Case {
    const char* name;
    Vec2 press;
    std::vector<Vec2> moves;
    Vec2 release;
    Events expected;
  };
  // "edges count" presses one corner of the box and releases at the opposite one, so the border
  // belongs to the button. "out and back in" shows that only the place of release decides between
  // ENDED and CANCELED. "pressed beside it" starts one unit to the left: a touch not claimed at
  // the press stays unheard, even when released on the button.
  const Case cases[] = {
      {"tap", {300, 200}, {}, {300, 200}, {B, E}},
      {"edges count", {250, 175}, {}, {350, 225}, {B, E}},
      {"released outside", {300, 200}, {{500, 500}}, {500, 500}, {B, M, C}},
      {"out and back in", {300, 200}, {{500, 500}, {310, 205}}, {310, 205}, {B, M, M, E}},
      {"pressed beside it", {249, 200}, {}, {300, 200}, {}},
  };
  addButton(scene_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    down(c.press);
    for (Vec2 m : c.moves) move(m);
    up(c.release);
    EXPECT_EQ(events_, c.expected);
  }

  // A touch the platform cancels is cancelled for the button too.
  events_.clear();
  down({300, 200});
  Vec2 f = view_->designToFrame({300, 200});
  view_->handleTouchCancelled(1, f.x, f.y);
  frame();
  EXPECT_EQ(events_, (Events{B, C}));
}

TEST_F(UiTest, OnlyEnabledTouchableVisibleButtonsClaimTouches) {
  struct Case {
    const char* name;
    std::function<void(Button*, Node*)> setUp;
    bool claims;
  };
  // The last case sets the limit of the rule: a button with opacity 0 still claims touches, while
  // a hidden one, or one with a hidden parent, does not.
  const Case cases[] = {
      {"enabled", [](Button*, Node*) {}, true},
      {"disabled", [](Button* b, Node*) { b->setEnabled(false); }, false},
      {"touch disabled", [](Button* b, Node*) { b->setTouchEnabled(false); }, false},
      {"hidden", [](Button* b, Node*) { b->setVisible(false); }, false},
      {"hidden parent", [](Button*, Node* p) { p->setVisible(false); }, false},
      {"transparent", [](Button* b, Node*) { b->setOpacity(0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own layer and button, so a flag set by one case cannot reach the next.
    Layer* layer = Layer::create();
    scene_->addChild(layer);
    Button* b = addButton(layer);
    c.setUp(b, layer);
    events_.clear();
    down({300, 200});
    up({300, 200});
    EXPECT_EQ(events_, (c.claims ? Events{B, E} : Events{}));
    // Without this the old button would stay at the same place and could claim the next case's
    // touch.
    layer->removeFromParent();
  }
}

TEST_F(UiTest, ButtonUnderAScaledParentIsHitWhereItIsShown) {
  Layer* layer = Layer::create();
  layer->setScale(1.f, 0.5f);  // pivots about the layer's centre (512, 384)
  scene_->addChild(layer);
  addButton(layer);  // shown at y 292 ± 12.5
  // The layer's scale moves the button's centre to 384 + (200 - 384) x 0.5 = 292, so its box spans
  // y 279.5..304.5. The unscaled place at y 200 must miss, and y 290 below must hit.
  down({300, 200});
  up({300, 200});
  EXPECT_TRUE(events_.empty());
  down({300, 290});
  up({300, 290});
  EXPECT_EQ(events_, (Events{B, E}));
}

TEST_F(UiTest, ButtonZoomsAndShowsItsPressedImageWhileHeld) {
  Button* b = addButton(scene_);
  // Unequal scales show that the zoom multiplies each axis by 1.1 on its own: 1 becomes 1.1 and
  // 0.9 becomes 0.99. A zoom that set both axes to one value would fail.
  b->setScale(1.f, 0.9f);
  b->setPressedActionEnabled(true);
  EXPECT_EQ(b->getCurrentImage(), "btn.png");

  down({300, 200});
  EXPECT_TRUE(b->isHighlighted());
  EXPECT_FLOAT_EQ(b->getScaleX(), 1.1f);
  EXPECT_FLOAT_EQ(b->getScaleY(), 0.99f);
  EXPECT_EQ(b->getCurrentImage(), "btn down.png");
  move({600, 600});  // off the button: back to normal until it comes back
  EXPECT_FLOAT_EQ(b->getScaleY(), 0.9f);
  EXPECT_EQ(b->getCurrentImage(), "btn.png");
  move({300, 200});
  EXPECT_FLOAT_EQ(b->getScaleY(), 0.99f);
  up({300, 200});
  // These comparisons are exact, unlike those above: the release must bring back the very scale
  // set before the press, with no rounding left over from the zoom.
  EXPECT_EQ(b->getScaleX(), 1.f);
  EXPECT_EQ(b->getScaleY(), 0.9f);
  EXPECT_EQ(b->getCurrentImage(), "btn.png");

  // Without the pressed action the scale stays; the image still changes.
  b->setPressedActionEnabled(false);
  down({300, 200});
  EXPECT_EQ(b->getScaleY(), 0.9f);
  EXPECT_EQ(b->getCurrentImage(), "btn down.png");
  up({300, 200});

  b->setEnabled(false);
  EXPECT_EQ(b->getCurrentImage(), "btn off.png");
  EXPECT_EQ(b->getContentSize(), Size(100, 50));
}

TEST_F(UiTest, ButtonSwallowsTheTouchItClaims) {
  Layer* layer = Layer::create();
  scene_->addChild(layer);
  int layerBegan = 0;
  auto* listener = EventListenerTouchOneByOne::create();
  // Returning true claims the touch for the layer, so the counter rises once for each press that
  // gets past the button.
  listener->onTouchBegan = [&](Touch*, Event*) { ++layerBegan; return true; };
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                        layer);
  Button* b = addButton(layer);

  down({300, 200});
  up({300, 200});
  EXPECT_EQ(layerBegan, 0);
  down({600, 600});  // not on the button: the layer has it
  up({600, 600});
  EXPECT_EQ(layerBegan, 1);

  // With swallowing off, one press reaches both: the counter goes from 1 to 2 and the button still
  // records BEGAN and ENDED.
  b->setSwallowTouches(false);
  down({300, 200});
  up({300, 200});
  EXPECT_EQ(layerBegan, 2);
  EXPECT_EQ(events_, (Events{B, E, B, E}));
}

TEST_F(UiTest, RemovedButtonHearsNothingAndIsFreed) {
  // Objects still waiting in the pool would be counted in "before" and be gone by the end, which
  // would upset the comparison.
  drainAutoreleasePool();
  int64_t before = Ref::liveObjects();
  Button* b = addButton(scene_);
  b->setTitleText("Play");
  EXPECT_EQ(b->getTitleText(), "Play");
  // The callback removes its own button in the middle of the touch.
  b->addTouchEventListener([this](Ref* sender, TouchEventType t) {
    events_.push_back(t);
    static_cast<Node*>(sender)->removeFromParent();
  });
  down({300, 200});
  up({300, 200});
  // The button goes away during BEGAN, so the release that follows must not reach it.
  EXPECT_EQ(events_, (Events{B}));
  frame();
  EXPECT_EQ(Ref::liveObjects(), before);
}

// ---------------------------------------------------------------- scroll view

class ScrollTest : public UiTest {
 protected:
  // A vertical view of 400 x 300 at (100, 100) over 900 units of content; it
  // starts at the top, so content y 600..900 shows.
  void SetUp() override {
    // The base fixture comes first, as it makes the scene and the size table that the view and its
    // button rely on.
    UiTest::SetUp();
    sv_ = ScrollView::create();
    sv_->setDirection(ui::ScrollDirection::VERTICAL);
    sv_->setContentSize(Size(400, 300));
    sv_->setInnerContainerSize(Size(400, 900));
    // The inner container starts at y 300 - 900 = -600, so a content point shows at (100 + x, 100
    // - 600 + y). The button placed at content (200, 850) therefore appears at (300, 350).
    sv_->setPosition(100, 100);
    // Without bounce the content stops at its limits, -600 and 0. The bounce test switches it on
    // for itself.
    sv_->setBounceEnabled(false);
    sv_->addEventListener([this](Ref*, ScrollEventType t) { scrolls_.push_back(t); });
    // Shown at (300, 350): box x 250..350, y 325..375.
    button_ = addButton(sv_, {200, 850});
    scene_->addChild(sv_);
    frame();
  }
  float innerY() const { return sv_->getInnerContainerPosition().y; }
  int count(ScrollEventType t) const { return int(std::count(scrolls_.begin(), scrolls_.end(), t)); }

  ScrollView* sv_ = nullptr;
  Button* button_ = nullptr;
  std::vector<ScrollEventType> scrolls_;
};

TEST_F(ScrollTest, ChildrenGoIntoTheInnerContainerWhichStartsAtTheTop) {
  EXPECT_EQ(button_->getParent(), sv_->getInnerContainer());
  EXPECT_EQ(sv_->getInnerContainerSize(), Size(400, 900));
  EXPECT_FLOAT_EQ(innerY(), -600.f);
  EXPECT_FLOAT_EQ(sv_->getScrolledPercentVertical(), 0.f);
  EXPECT_TRUE(sv_->isClippingEnabled());

  // Never smaller than the view, on either axis.
  sv_->setContentSize(Size(787, 680));
  // Only the width is too small here, so 567 is raised to 787 while 1678 stays.
  sv_->setInnerContainerSize(Size(567, 1678));
  EXPECT_EQ(sv_->getInnerContainerSize(), Size(787, 1678));
  sv_->setInnerContainerSize(Size(10, 10));
  EXPECT_EQ(sv_->getInnerContainerSize(), Size(787, 680));
  // The content is now exactly as high as the view, so there is no distance to scroll, and the
  // percentage must be 0 rather than the result of a division by zero.
  EXPECT_FLOAT_EQ(sv_->getScrolledPercentVertical(), 0.f);
}

TEST_F(ScrollTest, ScrolledPercentRunsFromTopToBottom) {
  struct Case {
    float y;
    float percent;
  };
  // The percentage is (y + 600) / 600 x 100, so -300 gives 50. The last two cases lie beyond the
  // limits, 60 before the top and 30 past the bottom: a position set directly is not clamped, even
  // with bounce off, and neither is its percentage.
  const Case cases[] = {{-600, 0}, {-300, 50}, {0, 100}, {-660, -10}, {30, 105}};
  for (const Case& c : cases) {
    sv_->setInnerContainerPosition(Vec2(0, c.y));
    EXPECT_FLOAT_EQ(sv_->getScrolledPercentVertical(), c.percent) << c.y;
  }

  ScrollView* strip = ScrollView::create();
  strip->setDirection(ui::ScrollDirection::HORIZONTAL);
  strip->setContentSize(Size(1024, 300));
  strip->setInnerContainerSize(Size(4700, 320));
  EXPECT_FLOAT_EQ(strip->getScrolledPercentHorizontal(), 0.f);
  // Horizontally the container moves the other way: x 0 is 0 %, and x 1024 - 4700 = -3676, where
  // the right edges meet, is 100 %.
  strip->setInnerContainerPosition(Vec2(1024 - 4700, -20));
  EXPECT_FLOAT_EQ(strip->getScrolledPercentHorizontal(), 100.f);
}

TEST_F(ScrollTest, ShortMoveOnAChildButtonIsStillATap) {
  down({300, 350});
  // The button hears the move, but 4 units are too few for the view to take the touch over, so the
  // content stays and the release is a normal ENDED.
  move({300, 354});  // within the few units of slack
  up({300, 354});
  EXPECT_EQ(events_, (Events{B, M, E}));
  EXPECT_FLOAT_EQ(innerY(), -600.f);
}

TEST_F(ScrollTest, DragStartedOnAButtonCancelsItAndScrolls) {
  down({300, 350});
  // Ten units exceed the slack. The button hears MOVED before the view takes over and cancels it,
  // and the content moves by the full 10, from -600 to -590, with no slack taken off.
  move({300, 360});
  // Taken over: cancelled once, and the content caught up with the finger.
  EXPECT_EQ(events_, (Events{B, M, C}));
  EXPECT_FALSE(button_->isHighlighted());
  EXPECT_FLOAT_EQ(innerY(), -590.f);
  move({300, 400});
  // Moving back by 20 takes the content back too: from the press at y 350 to 380 is 30 in all,
  // hence -570.
  move({300, 380});
  EXPECT_FLOAT_EQ(innerY(), -570.f);
  up({300, 380});
  EXPECT_EQ(events_, (Events{B, M, C}));
  EXPECT_EQ(count(ScrollEventType::SCROLLING_BEGAN), 1);
  EXPECT_EQ(count(ScrollEventType::SCROLLING_ENDED), 1);
  // One event for each of the three moves at least; the exact number is left open.
  EXPECT_GE(count(ScrollEventType::SCROLLING), 3);
  // The content has moved 30 of the 600 units it can scroll, which is 5 %.
  EXPECT_NEAR(sv_->getScrolledPercentVertical(), 5.f, 1e-4);

  // The button moved with the content (now at y 380 ± 25); where the view
  // clips it (above y 400) it cannot be touched.
  events_.clear();
  // The button now spans y 355..405 and the view ends at 400, so 398 lies in both, while 402 lies
  // on the button but outside the view.
  down({300, 398});
  up({300, 398});
  EXPECT_EQ(events_, (Events{B, E}));
  events_.clear();
  down({300, 402});
  up({300, 402});
  EXPECT_TRUE(events_.empty());
}

TEST_F(ScrollTest, HorizontalWiggleDoesNotCancelAVerticalListsButton) {
  down({300, 350});
  // The finger goes 40 across but only 2 up. Only the distance along the scroll direction counts
  // towards a takeover, and x 340 is still on the button, so the tap completes.
  move({340, 352});
  up({340, 352});
  EXPECT_EQ(events_, (Events{B, M, E}));
  EXPECT_FLOAT_EQ(innerY(), -600.f);
}

TEST_F(ScrollTest, DragIsClampedWithoutBounce) {
  down({150, 150});  // on the view, not on a button
  move({150, 250});
  EXPECT_FLOAT_EQ(innerY(), -500.f);
  // The finger is 850 above the press, which would put the content at 250; it is held at 0, the
  // bottom limit.
  move({150, 1000});
  EXPECT_FLOAT_EQ(innerY(), 0.f);
  EXPECT_FLOAT_EQ(sv_->getScrolledPercentVertical(), 100.f);
  EXPECT_GE(count(ScrollEventType::SCROLL_TO_BOTTOM), 1);
  move({150, -1000});
  EXPECT_FLOAT_EQ(innerY(), -600.f);
  EXPECT_GE(count(ScrollEventType::SCROLL_TO_TOP), 1);
  up({150, -1000});
  EXPECT_TRUE(events_.empty());
}

TEST_F(ScrollTest, BouncedContentSpringsBackAfterRelease) {
  sv_->setBounceEnabled(true);
  down({150, 150});
  move({150, 850});  // 600 to the bottom limit, then 100 more held back to 50
  EXPECT_FLOAT_EQ(innerY(), 50.f);
  EXPECT_GT(sv_->getScrolledPercentVertical(), 100.f);
  // up() runs a frame of its own, which delivers the release. The spring back takes the 18 frames
  // after that one: 17 leave the content short of its place and the next ends it.
  up({150, 850});
  EXPECT_EQ(count(ScrollEventType::BOUNCE_BOTTOM), 1);
  frame(17);
  EXPECT_GT(innerY(), 0.f);
  frame(1);  // 0.3 s after the release
  // Compared exactly: the last step must land on the limit itself and not merely close to it.
  EXPECT_EQ(innerY(), 0.f);
  EXPECT_EQ(count(ScrollEventType::AUTOSCROLL_ENDED), 1);
}

TEST_F(ScrollTest, ScrollToTopTakesItsTimeInGameTime) {
  sv_->setInnerContainerPosition(Vec2(0, 0));  // the list shows its bottom first
  ASSERT_FLOAT_EQ(sv_->getScrolledPercentVertical(), 100.f);
  // Started from a callback 0.3 s in, as the level list does.
  double started = 0;
  // The scroll starts in the middle of a frame. That frame must not count as its first step, or
  // the halfway and end checks below would be one frame off.
  sv_->scheduleOnce([&](float) {
    started = Director::getInstance()->getTotalTime();
    sv_->scrollToTop(1.f, false);
  }, 0.3f, "start");
  while (started == 0) frame();
  // Drops what was recorded while waiting for the callback, so the counts below belong to this
  // scroll alone.
  scrolls_.clear();
  // 30 of 60 frames; the scroll is started with false as its second argument and moves evenly, so
  // half the time is half the way.
  frame(30);
  EXPECT_NEAR(sv_->getScrolledPercentVertical(), 50.f, 0.01);
  frame(29);
  EXPECT_GT(sv_->getScrolledPercentVertical(), 0.f);
  EXPECT_EQ(count(ScrollEventType::AUTOSCROLL_ENDED), 0);
  frame();
  EXPECT_NEAR(Director::getInstance()->getTotalTime(), started + 1.0, 1e-4);
  EXPECT_EQ(innerY(), -600.f);
  EXPECT_EQ(sv_->getScrolledPercentVertical(), 0.f);
  EXPECT_EQ(count(ScrollEventType::AUTOSCROLL_ENDED), 1);
  EXPECT_EQ(count(ScrollEventType::SCROLL_TO_TOP), 1);
  // One event for each of the 60 frames, the last one included. The ten frames further down must
  // add none, which shows that the scroll has really ended.
  EXPECT_EQ(count(ScrollEventType::SCROLLING), 60);
  frame(10);
  EXPECT_EQ(count(ScrollEventType::SCROLLING), 60);
}

TEST_F(ScrollTest, ScrollToTopWaitsWhileItsSceneIsCovered) {
  sv_->setInnerContainerPosition(Vec2(0, 0));
  sv_->scrollToTop(1.f, true);
  frame(30);
  Director::getInstance()->pushScene(Scene::create());
  frame();  // the push applies at the end of this frame
  float halfway = innerY();
  EXPECT_LT(halfway, 0.f);
  EXPECT_GT(halfway, -600.f);
  // Two seconds, more than the scroll needed in all, so any progress under the covering scene
  // would show.
  frame(120);
  EXPECT_EQ(innerY(), halfway);
  Director::getInstance()->popScene();
  // The pop, like the push, applies at the end of its frame, so the scroll does not move in this
  // one. The 28 frames and the single one after it are the 29 still owed.
  frame();
  frame(28);
  EXPECT_GT(innerY(), -600.f);
  frame();  // 29 frames left after the 31 before the push
  EXPECT_EQ(innerY(), -600.f);
}

TEST_F(ScrollTest, AFingerOnTheListStopsAnAutomaticScroll) {
  sv_->setInnerContainerPosition(Vec2(0, 0));
  sv_->scrollToTop(1.f, false);
  frame(30);
  // Pressing without moving is enough to stop the scroll. Half a second of it was left, so the 60
  // frames below would have finished it.
  down({150, 150});
  float held = innerY();
  frame(60);
  EXPECT_EQ(innerY(), held);
  up({150, 150});
}

// ---------------------------------------------------------------- progress timer

TEST_F(UiTest, ProgressTimerClampsItsPercentageAndKeepsTheWholeSpriteAsItsBox) {
  drainAutoreleasePool();
  int64_t before = Ref::liveObjects();
  {
    // The timer is never added to the scene, so this reference is what keeps it alive across the
    // frame below. The inner block ends it before the live objects are counted.
    RefPtr<ProgressTimer> bar = ProgressTimer::create(Sprite::create("bar.png"));
    ASSERT_TRUE(bar);
    frame();  // the sprite is not in the tree; the timer keeps it
    ASSERT_NE(bar->getSprite(), nullptr);
    EXPECT_EQ(bar->getDescription(), "bar.png");
    bar->setType(ProgressTimer::Type::BAR);
    bar->setMidpoint(Vec2(0, 1));
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setAnchorPoint(Vec2(0, 0.5f));
    bar->setPosition(10, 300);
    EXPECT_EQ(bar->getContentSize(), Size(200, 20));

    struct Case {
      float set, read;
    };
    // Values outside 0..100 are held at the nearer end. The box is checked each time because it
    // must not shrink with the percentage: anchored at its left middle on (10, 300), 200 x 20
    // always starts at (10, 290).
    for (Case c : {Case{-5, 0}, Case{0, 0}, Case{42.5f, 42.5f}, Case{100, 100}, Case{150, 100}}) {
      bar->setPercentage(c.set);
      EXPECT_EQ(bar->getPercentage(), c.read) << c.set;
      EXPECT_EQ(bar->getBoundingBox(), Rect(10, 290, 200, 20)) << c.set;
    }
  }
  frame();
  EXPECT_EQ(Ref::liveObjects(), before);
}

// ---------------------------------------------------------------- web view

TEST_F(UiTest, WebViewRectIsInFramePixelsFromTheTopLeft) {
  // The two axes now scale differently, x by 1920 / 1024 = 1.875 and y by 1080 / 768 = 1.40625, so
  // a factor used on the wrong axis shows.
  view_->setFrameSize(1920, 1080);
  struct Case {
    Vec2 pos;
    Size size;
    int left, top, width, height;
  };
  // In the first case the box is centred on its position, so its left edge is (80.999847 - 50) x
  // 1.875 = 58.12. Its top is measured downwards: (768 - 147) x 1.40625 = 873.28. The casts below
  // cut the fractions off, so 187.5 reads as 187 and 140.625 as 140.
  const Case cases[] = {
      {{80.999847f, 97}, {100, 100}, 58, 873, 187, 140},
      {{0, 0}, {0, 0}, 0, 1080, 0, 0},
      {{512, 384}, {1024, 768}, 0, 0, 1920, 1080},
  };
  for (const Case& c : cases) {
    WebView* w = WebView::create();
    ASSERT_NE(w, nullptr);
    w->setPosition(c.pos);
    w->setContentSize(c.size);
    Rect r = w->getFrameRect();
    EXPECT_EQ(int(r.origin.x), c.left);
    EXPECT_EQ(int(r.origin.y), c.top);
    EXPECT_EQ(int(r.size.width), c.width);
    EXPECT_EQ(int(r.size.height), c.height);
  }

  // Inside a layer squeezed to 90 % of its height about its bottom centre.
  Layer* layer = Layer::create();
  layer->setAnchorPoint(Vec2(0.5f, 0));
  layer->setScale(1.f, 0.9f);
  scene_->addChild(layer);
  WebView* w = WebView::create();
  w->setPosition(512, 384);
  w->setContentSize(Size(1024, 768));
  layer->addChild(w);
  // The layer keeps its bottom edge and its top drops to 768 x 0.9 = 691.2. The gap above is 76.8
  // x 1.40625 = 108 pixels, and the view is 691.2 x 1.40625 = 972 high.
  Rect r = w->getFrameRect();
  EXPECT_NEAR(r.origin.y, 108.f, 1e-3);
  EXPECT_NEAR(r.size.height, 972.f, 1e-3);
}

}  // namespace
