// The tool-come tray the neck scene is built on, in the shapes the later scenes
// use and the neck does not: a rail on the right edge, a rub that fills the rub
// panel, and a line drawn while the tool's loop plays. A small scene stands in
// for them: three thumbs (the third locked at 320), tool 1 rubs, tool 2 draws.
#include <gtest/gtest.h>

#include "menus_support.h"
#include "surgeries/tool_come.h"

namespace neck_test {
namespace {

using eng::Vec2;
using surgery::ToolComeScene;

// The touch handlers take turns through touchLock: kFree lets a touch start pick or buy, kInHand
// lets moves and the lift act on the tool held, and kRunning shuts all of them out.
class RailScene : public ToolComeScene {
 public:
  bool init() override {
    if (!eng::Layer::init()) return false;
    surgery::NodeBuilder build(this);
    static constexpr surgery::ComeTool kTools[] = {{"cotton", 0}, {"marker", 0}, {"syringe", 320}};
    buildThumbs(build, kTools, "Kidney_thumb_%d.png", {1435, 935}, surgery::ThumbRest);
    buildGlow(build, "GlowImage_Kideny.png");
    buildUseTools(build, "Kidney_UseTool_%d.png", 0, false);
    buildLocks(build);
    buildRubPanel(build, {0, -500}, {269, 88.5f}, {260.5f, 88.5f}, {296, 87.5f});
    line = build.bar("Kidney_marker_line_2.png", {478, 297}, {0, 1}, {0, 1}, 0, 0);
    layer = build.sprite("Kidney_apply_iodin.png", {493, 290});
    // Checked before layer is first dereferenced, so a failed build ends init instead of going on
    // with missing nodes.
    if (!build.ok()) return false;
    layer->setOpacity(0);
    listenForTouches();
    // Touches stay shut while the thumbs slide in; the release at 1.7 s falls together with the
    // lighting of thumb 1.
    touchLock.set(kInHand);
    pageIn({{1, 0}, {2, 0.3f}, {3, 0.6f}});
    lightThumb(1.7f, 1);
    releaseTouchesAfter(1.7f);
    return true;
  }

  void touchStart() override {
    if (touchLock.value() != kFree) return;
    for (int k = 1; k <= toolCount(); ++k) {
      // Only a thumb at exactly opacity 255 answers. One still waiting at 250, or already taken at
      // 254, is passed over.
      if (!surgery::boxContains(toolThumb[k], touchPos) || !surgery::thumbIs(toolThumb[k], 255)) continue;
      // A locked thumb ends the touch with the purchase, so the tap that buys never picks the tool
      // as well.
      if (isLocked(k)) return buyTool(k);
      pickTool(k, true, touchPos);
      toolLoop[k].start(k == 1 ? "cotton.mp3" : "Pen.mp3", true);
      holdTouch();
      return;
    }
  }
  void touchMove() override {
    if (touchLock.value() != kInHand) return;
    useTool[toolNo]->setPosition(touchPos);
    // Each move event that overlaps the layer counts as one contact, adding 2 to its opacity and
    // 0.4048 to the panel's percentage.
    if (toolNo == 1 && surgery::boxesMeet(useTool[1], layer)) rubContact(1, layer, 2, 0.4048f);
    if (toolNo == 2 && surgery::boxesMeet(useTool[2], line)) {
      // Locked before the drawing starts, so later moves over the line stop at the guard above and
      // cannot start it again.
      lockTouches(kRunning);
      drawLine(2, line, 3, [this] { ++linesDone; });
    }
  }
  void touchEnd() override {
    // Lifting the finger while the line draws does nothing, because the lock is then kRunning.
    if (touchLock.value() == kInHand && surgery::thumbIs(toolThumb[toolNo], 254)) returnTool(toolNo);
  }
  bool toolInHand() const override { return touchLock.value() == kInHand; }

  eng::ProgressTimer* line = nullptr;
  eng::Sprite* layer = nullptr;
  // Counts the end callbacks, so that a line finishing twice would show.
  int linesDone = 0;
  using ToolComeScene::panel;
  using ToolComeScene::toolLoop;
};

class ToolComeTray : public menus_test::MenusTest {
 protected:
  void SetUp() override {
    MenusTest::SetUp();
    makeView();
    // Stored before the scene is built, and enough for the 320 tool.
    store()->setIntegerForKey("TotalGameCoin", 1500);
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(eng::makeRef<RailScene>());
    rail = show<RailScene>(scene);
    ASSERT_NE(rail, nullptr);
  }
  // Sends one move in frame coordinates and runs a step, so each call is a separate contact for a
  // rub.
  void moveTo(Vec2 p, int id = 1) {
    Vec2 f = frameOf(p);
    director()->getOpenGLView()->handleTouchMoved(id, f.x, f.y);
    step();
  }
  RailScene* rail = nullptr;
};

TEST_F(ToolComeTray, APageComesInFromTheRightEdgeAndLightsItsFirstThumb) {
  EXPECT_EQ(rail->thumbOf(1)->getPosition(), Vec2(1435, 404));
  // 1.65 s and then 1.75 s bracket the moment at 1.7 s when the touches are freed.
  stepSeconds(1.65);
  EXPECT_EQ(rail->getTouchLock(), 1);
  EXPECT_EQ(rail->thumbOf(1)->getOpacity(), 250);
  stepSeconds(0.1);
  EXPECT_EQ(rail->getTouchLock(), 0);
  EXPECT_EQ(rail->thumbOf(1)->getOpacity(), 255);
  stepSeconds(1);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(rail->thumbOf(k)->getPosition().x, 935.f) << k;
  EXPECT_EQ(rail->thumbOf(2)->getPosition().y, 244.f);
  EXPECT_FALSE(rail->isLocked(1));
  EXPECT_TRUE(rail->isLocked(3));
  EXPECT_EQ(rail->thumbOf(3)->getChildByName("priceLabel3")->getDescription(), "320");
  EXPECT_EQ(rail->thumbOf(1)->getChildByName("priceLabel1")->getDescription(), " ");
}

TEST_F(ToolComeTray, ARubFillsThePanelAndItsReturnStopsOnlyItsOwnLoop) {
  stepSeconds(2.8);
  // A bystander: tool 2's sound must outlive the return of tool 1.
  rail->toolLoop[2].start("Pen.mp3", false);
  press({935, 404});
  ASSERT_EQ(rail->thumbOf(1)->getOpacity(), 254);
  // The x alternates between 493 and 494, so the finger really moves each time. Ten contacts give
  // opacity 10 * 2 = 20 and 10 * 0.4048 = 4.048 percent, shown as 4.
  for (int i = 0; i < 10; ++i) moveTo({493.f + float(i % 2), 290});
  EXPECT_EQ(rail->layer->getOpacity(), 20);
  EXPECT_NEAR(rail->panel.ring->getPercentage(), 4.048f, 1e-3);
  EXPECT_EQ(rail->panel.number->getString(), "4");
  // The id is kept because the engine is asked about this same sound again after the release.
  const unsigned cotton = rail->loopOf(1).id();
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(cotton), eng::EffectState::PLAYING);
  release({493, 290});
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(cotton), eng::EffectState::STOPPED);
  EXPECT_TRUE(rail->loopOf(2).playing());
  stepSeconds(0.55);
  EXPECT_EQ(rail->useToolOf(1)->getPosition(), Vec2(935, 404));
  EXPECT_FALSE(rail->useToolOf(1)->isVisible());
  stepSeconds(0.1);
  EXPECT_EQ(rail->getTouchLock(), 0);
}

TEST_F(ToolComeTray, ALineFillsInThreeSecondsWhileItsLoopPlays) {
  stepSeconds(2.8);
  // The scene lights only thumb 1, so thumb 2 is set to 255 by hand for touchStart to accept it.
  rail->thumbOf(2)->setOpacity(255);
  press({935, 244});
  moveTo({478, 297});
  const unsigned pen = rail->loopOf(2).id();
  // Half of the 3 s gives about 50 percent; the next wait brings the total to 3.1 s, just past the
  // end.
  stepSeconds(1.5);
  EXPECT_NEAR(rail->line->getPercentage(), 50, 2);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(pen), eng::EffectState::PLAYING);
  stepSeconds(1.6);
  EXPECT_EQ(rail->line->getPercentage(), 100);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(pen), eng::EffectState::STOPPED);
  EXPECT_EQ(rail->linesDone, 1);
}

}  // namespace
}  // namespace neck_test
