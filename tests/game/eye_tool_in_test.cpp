// The hint hand and arrow that the tool-in scenes without a hint layer (toe,
// foot, heart) run on their own sprites, shared with the eye's tray helpers.
#include "menus_support.h"
#include "surgeries/tool_in.h"

namespace eye_test {
namespace {

using eng::Vec2;

class ToolInHintTest : public menus_test::MenusTest {
 protected:
  void SetUp() override {
    MenusTest::SetUp();
    makeView();
    eng::Scene* scene = eng::Scene::create();
    layer = eng::Layer::create();
    scene->addChild(layer);
    hand = eng::Sprite::create("hand.png");
    arrow = eng::Sprite::create("arrow.png");
    for (eng::Sprite* s : {hand, arrow}) {
      s->setVisible(false);
      layer->addChild(s);
    }
    director()->runWithScene(scene);
    step();
  }
  eng::Layer* layer = nullptr;
  eng::Sprite* hand = nullptr;
  eng::Sprite* arrow = nullptr;
};

TEST_F(ToolInHintTest, TheHandDragsFromStartToEndForEverAndARequestRestartsIt) {
  surgery::handLoop(hand, {100, 100}, {360, 100});
  EXPECT_EQ(hand->getLocalZOrder(), 2000);
  EXPECT_EQ(hand->getPosition(), Vec2(100, 100));
  stepSeconds(0.65);
  EXPECT_TRUE(hand->isVisible());
  EXPECT_NEAR(hand->getPositionX(), 230, 3);
  stepSeconds(0.7);  // at the end: hidden, then back to the start after 0.1 s and 0.1 s
  EXPECT_FALSE(hand->isVisible());
  stepSeconds(0.2);
  EXPECT_TRUE(hand->isVisible()) << "the loop starts again";
  EXPECT_LT(hand->getPositionX(), 130);
  // A new request stops the old loop and starts from its own point.
  surgery::handLoop(hand, {500, 500}, {500, 500});
  EXPECT_EQ(hand->getNumberOfRunningActions(), 1u);
  stepSeconds(1.0);
  EXPECT_EQ(hand->getPosition(), Vec2(500, 500));
}

TEST_F(ToolInHintTest, TheArrowJumpsTwiceASecondOnItsSpotAndIsShown) {
  arrow->setPosition(86, 514);  // where the scenes make it, above thumb 1
  surgery::arrowJump(arrow, {86, 514}, 0.01f);
  stepSeconds(0.25);
  EXPECT_NEAR(arrow->getPositionY(), 524, 1) << "the top of the first jump";
  EXPECT_FALSE(arrow->isVisible());
  stepSeconds(0.77);
  EXPECT_TRUE(arrow->isVisible());
  EXPECT_NEAR(arrow->getPositionY(), 514, 1.5);
  EXPECT_FLOAT_EQ(arrow->getPositionX(), 86);
}

}  // namespace
}  // namespace eye_test
