// Banner fitting: a scene's layer squeezed once under the top banner.
#include "bridges/viewScale.h"
#include "menus_support.h"

namespace menus_test {
namespace {

class MenusBannerTest : public MenusTest {
 protected:
  // A running scene whose layer called viewScale while it was built.
  eng::Layer* fittedLayer(float presetScaleY = 1.f) {
    eng::Scene* scene = eng::Scene::create();
    eng::Layer* layer = eng::Layer::create();
    layer->setScaleY(presetScaleY);
    scene->addChild(layer);
    viewScale(layer);
    director()->runWithScene(scene);
    step();
    return layer;
  }
};

TEST_F(MenusBannerTest, ABannerKnownAtOnceSqueezesTheLayerOnceAboutItsBottom) {
  makeView(1920, 1080);
  answer("bannerHeight", "150");
  eng::Layer* layer = fittedLayer();
  EXPECT_FLOAT_EQ(layer->getScaleY(), 1.f - 150.f / 1080.f);
  EXPECT_FLOAT_EQ(layer->getScaleX(), 1.f);
  EXPECT_EQ(layer->getAnchorPoint(), eng::Vec2(0.5f, 0.f));
  // The bottom edge stays, the top comes down under the banner.
  eng::Rect box = layer->getBoundingBox();
  EXPECT_FLOAT_EQ(box.getMinY(), 0.f);
  EXPECT_NEAR(box.getMaxY(), 768.f * (1.f - 150.f / 1080.f), 1e-3);

  // Fitted: the SDK is not asked again, and a taller banner changes nothing.
  int asked = countOf("bannerHeight");
  answer("bannerHeight", "300");
  stepSeconds(3.5);
  EXPECT_EQ(countOf("bannerHeight"), asked);
  EXPECT_FLOAT_EQ(layer->getScaleY(), 1.f - 150.f / 1080.f);
}

TEST_F(MenusBannerTest, ALateBannerIsFittedAtTheFirstSecondAfterItAppears) {
  makeView(1280, 720);
  eng::Layer* layer = fittedLayer();
  int asked = countOf("bannerHeight");
  EXPECT_GE(asked, 1);
  stepSeconds(2.5);
  EXPECT_FLOAT_EQ(layer->getScaleY(), 1.f);
  // Once a second while unfitted.
  EXPECT_EQ(countOf("bannerHeight"), asked + 2);
  answer("bannerHeight", "120");
  stepSeconds(0.4);
  EXPECT_FLOAT_EQ(layer->getScaleY(), 1.f);
  stepSeconds(0.2);
  EXPECT_FLOAT_EQ(layer->getScaleY(), 1.f - 120.f / 720.f);
}

TEST_F(MenusBannerTest, ABannerAsTallAsTheFrameOrTallerLeavesTheLayerWholeAndReachable) {
  for (const char* height : {"1080", "1081", "5000"}) {
    SCOPED_TRACE(height);
    makeView(1920, 1080);
    answer("bannerHeight", height);
    eng::Layer* layer = fittedLayer();
    stepSeconds(2.5);
    // No room is left under such a banner: the layer keeps its full height, on
    // screen, and the SDK is asked again every second.
    EXPECT_FLOAT_EQ(layer->getScaleY(), 1.f);
    EXPECT_GT(layer->getBoundingBox().getMaxY(), 700.f);
    // A banner that leaves room is fitted at the next second.
    answer("bannerHeight", "150");
    stepSeconds(1.1);
    EXPECT_FLOAT_EQ(layer->getScaleY(), 1.f - 150.f / 1080.f);
    eng::Director::reset();
  }
}

TEST_F(MenusBannerTest, StoppedMusicComesBackWithinASecond) {
  makeView();
  fittedLayer();
  eng::AudioEngine* audio = eng::AudioEngine::getInstance();
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  audio->stopBackgroundMusic();
  stepSeconds(1.1);
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  EXPECT_EQ(audio->getBackgroundMusicFile(), "bgm_final1.mp3");
}

TEST_F(MenusBannerTest, ALayerAlreadyScaledIsNeverFitted) {
  makeView(1920, 1080);
  answer("bannerHeight", "150");
  eng::Layer* layer = fittedLayer(0.9f);
  stepSeconds(2);
  EXPECT_FLOAT_EQ(layer->getScaleY(), 0.9f);
  EXPECT_EQ(countOf("bannerHeight"), 0);
}

}  // namespace
}  // namespace menus_test
