// Skeletons: the heart scene hides and shows parts of its skeleton through slot
// colours and logs the slots in the file's order; the conversation plays named
// animations with a time scale. A bad file must give a harmless empty skeleton.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "eng/director.h"
#include "eng/log.h"
#include "eng/scene.h"
#include "eng/skeleton.h"
#include "skeleton_fixture.h"

namespace fs = std::filesystem;
using eng::SkeletonAnimation;

namespace {

const std::string kData = TEST_DATA_DIR;
const std::string kJson = kData + "/figure.json";
const std::string kAtlas = kData + "/figure.atlas";

int skeletonLines(const eng::LogCapture& cap) {
  int n = 0;
  for (const auto& l : cap.lines()) n += l.tag == "skeleton";
  return n;
}

using Skeletons = skeletontest::RunningScene<>;

TEST_F(Skeletons, SlotsComeInFileOrderWithBonesAttachmentsAndColours) {
  auto* sk = SkeletonAnimation::createWithJsonFile(kJson, kAtlas, 0.5f);
  ASSERT_NE(sk, nullptr);
  ASSERT_TRUE(sk->isLoaded());
  EXPECT_FLOAT_EQ(sk->getSkeletonScale(), 0.5f);

  auto& slots = sk->getSlots();
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(slots[0].name, "body");
  EXPECT_EQ(slots[1].name, "clip-1");
  EXPECT_EQ(slots[2].name, "clip-2");
  EXPECT_EQ(slots[0].bone, "torso");
  EXPECT_EQ(slots[2].bone, "root");
  EXPECT_EQ(slots[1].attachment, "clip");
  // "ff800040"; a slot without a colour is opaque white.
  EXPECT_FLOAT_EQ(slots[1].r, 1.f);
  EXPECT_FLOAT_EQ(slots[1].g, 128.f / 255);
  EXPECT_FLOAT_EQ(slots[1].b, 0.f);
  EXPECT_FLOAT_EQ(slots[1].a, 64.f / 255);
  EXPECT_FLOAT_EQ(slots[0].a, 1.f);

  eng::SkeletonSlot* clip = sk->findSlot("clip-2");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name, "clip-2");
  clip->a = 0;  // hide it, as the heart scene does
  EXPECT_FLOAT_EQ(sk->findSlot("clip-2")->a, 0.f);
  EXPECT_FLOAT_EQ(sk->getSlots()[2].a, 0.f);
  EXPECT_EQ(sk->findSlot("clip-3"), nullptr);
  EXPECT_EQ(sk->findSlot("Clip-2"), nullptr);
}

TEST_F(Skeletons, AnimationsLastUntilTheirLastKey) {
  auto* sk = SkeletonAnimation::createWithJsonFile(kJson, kAtlas);
  EXPECT_EQ(sk->getAnimationNames(), (std::vector<std::string>{"animation", "idle"}));
  EXPECT_FLOAT_EQ(sk->getAnimationDuration("animation"), 1.25f);
  EXPECT_FLOAT_EQ(sk->getAnimationDuration("idle"), 0.4f);
}

TEST_F(Skeletons, AnUnknownAnimationChangesNothing) {
  auto* sk = SkeletonAnimation::createWithJsonFile(kJson, kAtlas);
  ASSERT_TRUE(sk->setAnimation(1, "animation", true));
  eng::LogCapture cap;
  EXPECT_FALSE(sk->setAnimation(1, "nurse_breathing", false));
  EXPECT_FALSE(sk->setAnimation(-1, "idle", false));
  EXPECT_EQ(skeletonLines(cap), 2);
  const eng::SkeletonTrack* t = sk->getTrack(1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->animation, "animation");
  EXPECT_TRUE(t->loop);
  EXPECT_EQ(sk->getTrack(0)->animation, "");  // never set
  EXPECT_EQ(sk->getTrack(2), nullptr);
}

TEST_F(Skeletons, TracksAdvanceWithTheTimeScaleWhileRunning) {
  auto* sk = SkeletonAnimation::createWithJsonFile(kJson, kAtlas);
  sk->setTimeScale(0.5f);
  sk->setAnimation(0, "idle", false);       // 0.4 s: done after 0.8 s
  sk->setAnimation(1, "animation", true);   // 1.25 s: first loop after 2.5 s
  scene_->addChild(sk);

  for (int i = 0; i < 47; ++i) frame();
  EXPECT_FALSE(sk->getTrack(0)->complete);
  EXPECT_NEAR(sk->getTrack(0)->time, 47 / 60.0 * 0.5, 1e-4);
  frame();  // 48 frames = 0.8 s
  EXPECT_TRUE(sk->getTrack(0)->complete);
  EXPECT_FLOAT_EQ(float(sk->getTrack(0)->time), 0.4f);

  for (int i = 48; i < 150; ++i) frame();  // 2.5 s
  EXPECT_TRUE(sk->getTrack(1)->complete);
  EXPECT_NEAR(sk->getTrack(1)->time, 0.0, 1e-4);
  for (int i = 0; i < 60; ++i) frame();  // one more second: 0.5 s into the next loop
  EXPECT_NEAR(sk->getTrack(1)->time, 0.5, 1e-4);
  EXPECT_FLOAT_EQ(float(sk->getTrack(0)->time), 0.4f);  // a finished one stays at its end

  // Setting it again starts it over.
  ASSERT_TRUE(sk->setAnimation(0, "idle", true));
  EXPECT_EQ(sk->getTrack(0)->time, 0.0);
  EXPECT_FALSE(sk->getTrack(0)->complete);
}

TEST_F(Skeletons, BadFilesGiveAnEmptySkeletonAndOneLogLine) {
  fs::path tmp = fs::temp_directory_path() / ("leaf-skeleton-" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(tmp / name) << text;
    return (tmp / name).string();
  };
  struct Case {
    std::string json, atlas;
  };
  const std::vector<Case> cases = {
      {kData + "/broken.json", kAtlas},  // not valid JSON
      {kData + "/missing.json", kAtlas},
      {kJson, kData + "/missing.atlas"},
      {kJson, write("settings.atlas", "size: 2,2\nbody\n")},
      {write("list.json", "[1, 2]"), kAtlas},
      {write("nobones.json", R"({"slots": []})"), kAtlas},
      {write("orphan.json", R"({"bones": [{"name": "root"}],
                                "slots": [{"name": "s", "bone": "arm"}]})"),
       kAtlas},
      {write("colour.json", R"({"bones": [{"name": "root"}],
                                "slots": [{"name": "s", "bone": "root", "color": "red"}]})"),
       kAtlas},
      {write("anim.json", R"({"bones": [{"name": "root"}], "animations": {"a": 3}})"), kAtlas},
      {write("forever.json", R"({"bones": [{"name": "root"}],
                                 "animations": {"a": {"t": [{"time": 1e300}]}}})"),
       kAtlas},
      // Nested deeper than any call stack: the walk must not recurse.
      {write("deep.json", R"({"bones": [{"name": "root"}], "animations": {"a": {"t": )" +
                              std::string(200000, '[') + std::string(200000, ']') + "}}}"),
       kAtlas},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json + " + " + c.atlas);
    eng::LogCapture cap;
    auto* sk = SkeletonAnimation::createWithJsonFile(c.json, c.atlas, 1.f);
    ASSERT_NE(sk, nullptr);
    EXPECT_EQ(skeletonLines(cap), 1);
    EXPECT_FALSE(sk->isLoaded());
    EXPECT_TRUE(sk->getSlots().empty());
    EXPECT_TRUE(sk->getAnimationNames().empty());
    EXPECT_EQ(sk->findSlot("body"), nullptr);
    EXPECT_FALSE(sk->setAnimation(0, "animation", true));
    // Still a node: placed, moved and run like the real one.
    sk->setPosition(1394, -50);
    scene_->addChild(sk);
    frame();
    sk->removeFromParent();
  }
  fs::remove_all(tmp);
}

}  // namespace
