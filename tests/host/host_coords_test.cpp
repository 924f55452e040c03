// Script coordinates are design units; the engine receives frame pixels with
// the origin top left, and the game must see the design point again.
#include <gtest/gtest.h>

#include "eng/eng.h"
#include "host_fake_app.h"
#include "java_side.h"
#include "options.h"
#include "runner.h"
#include "trace.h"

namespace {

struct Frame {
  float w, h;
};

class HostCoords : public testing::TestWithParam<Frame> {
 protected:
  void TearDown() override { eng::Director::reset(); }
};

TEST_P(HostCoords, DesignToFrameAndBack) {
  Frame f = GetParam();
  eng::GLView::setDefaultFrameSize(f.w, f.h);
  eng::GLView* view = eng::GLView::create("test");
  view->setDesignResolutionSize(1024, 768, eng::ResolutionPolicy::EXACT_FIT);
  eng::Director::getInstance()->setOpenGLView(view);

  GameHooks hooks;
  JavaSide java(hooks);
  Trace trace(nullptr);
  Options options;
  options.frameWidth = int(f.w);
  options.frameHeight = int(f.h);
  Runner runner(hooks, java, trace, options);

  const float sx = f.w / 1024, sy = f.h / 768;
  const eng::Vec2 points[] = {{0, 0}, {1024, 768}, {512, 384}, {974, 610}, {331.5f, 256.25f}, {-10, 800}};
  for (eng::Vec2 p : points) {
    eng::Vec2 px = runner.toFrame(p);
    EXPECT_NEAR(px.x, p.x * sx, 1e-3) << p.x << "," << p.y;
    EXPECT_NEAR(px.y, f.h - p.y * sy, 1e-3) << p.x << "," << p.y;
    eng::Vec2 back = view->frameToDesign(px);
    EXPECT_NEAR(back.x, p.x, 1e-3);
    EXPECT_NEAR(back.y, p.y, 1e-3);
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, HostCoords, testing::Values(Frame{1024, 768}, Frame{1920, 1080}),
                         [](const auto& info) {
                           return std::to_string(static_cast<int>(info.param.w)) + "x" +
                                  std::to_string(static_cast<int>(info.param.h));
                         });

// Through the whole path: a scripted tap on a 1920 x 1080 device reaches the
// game's listener at the design point, having come in as frame pixels.
TEST(HostCoordsEndToEnd, ATapArrivesAtItsDesignPoint) {
  std::string dir = fake::tempDir("e2e");
  std::string script = fake::writeFile(dir, "s.txt",
                                       "frames 1\n"
                                       "tap 300 400\n"
                                       "expect node @touch text 300,400\n"
                                       "expect node @view text 562.5,517.5\n"
                                       "drag 100 100 700 500 0.5\n"
                                       "expect node @moves text 30\n"
                                       "expect node @last text 700,500\n");
  testing::internal::CaptureStderr();
  int status = fake::run({"--quiet", "--fresh", "--data", dir, "--frame", "1920x1080", "--script", script});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0) << err;
}

}  // namespace
