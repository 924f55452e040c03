// Banner fitting: a scene's layer squeezed once under the top banner.
#include <string>

#include "bridges/viewScale.h"
#include "eng/log.h"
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

// A banner that leaves less than half of the frame (down to one row of it, or
// none) is no banner answer.
struct TallBanner {
  float frameHeight;
  const char* height;
};

void PrintTo(const TallBanner& b, std::ostream* os) { *os << "banner " << b.height << " on frame " << b.frameHeight; }

class MenusTallBannerTest : public MenusBannerTest, public ::testing::WithParamInterface<TallBanner> {};

TEST_P(MenusTallBannerTest, LeavesTheLayerWholeAndReachableAndIsSaidOnce) {
  const TallBanner b = GetParam();
  makeView(b.frameHeight * 16 / 9, b.frameHeight);
  answer("bannerHeight", b.height);
  eng::LogCapture log;
  eng::Layer* layer = fittedLayer();
  const int asked = countOf("bannerHeight");
  stepSeconds(2.5);
  // The layer keeps its full height, on screen, and the SDK is asked again
  // every second; the log says so once, not at every second.
  EXPECT_FLOAT_EQ(layer->getScaleY(), 1.f);
  EXPECT_GT(layer->getBoundingBox().getMaxY(), 700.f);
  EXPECT_EQ(countOf("bannerHeight"), asked + 2);
  EXPECT_EQ(log.count(std::string("banner height ") + b.height + " leaves less than half"), 1);
  // A banner that leaves room is fitted at the next second.
  answer("bannerHeight", "150");
  stepSeconds(1.1);
  EXPECT_FLOAT_EQ(layer->getScaleY(), 1.f - 150.f / b.frameHeight);
}

INSTANTIATE_TEST_SUITE_P(Heights, MenusTallBannerTest,
                         ::testing::Values(TallBanner{768, "385"}, TallBanner{768, "767"}, TallBanner{1080, "541"},
                                           TallBanner{1080, "1080"}, TallBanner{1080, "1081"},
                                           TallBanner{1080, "5000"}),
                         [](const auto& info) {
                           return "Frame" + std::to_string(int(info.param.frameHeight)) + "Banner" +
                                  info.param.height;
                         });

// Half of the frame is still room: the layer is fitted to half its height.
TEST_F(MenusBannerTest, ABannerOfHalfTheFrameIsFitted) {
  makeView(1024, 768);
  answer("bannerHeight", "384");
  eng::LogCapture log;
  eng::Layer* layer = fittedLayer();
  EXPECT_FLOAT_EQ(layer->getScaleY(), 0.5f);
  EXPECT_EQ(log.count("banner height"), 0);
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
