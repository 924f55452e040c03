// Particle systems: the game stops a new burst, starts it after a delay, sets its
// emission time, and leaves auto-removing bursts to clean up after themselves. A
// bad file must give a harmless empty system.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "eng/director.h"
#include "eng/log.h"
#include "eng/particle.h"
#include "eng/scene.h"
#include "eng/sprite.h"

namespace fs = std::filesystem;
using eng::ParticleSystem;

namespace {

// Every file name below is built on this folder, which the build passes in as the macro
// TEST_DATA_DIR.
const std::string kData = TEST_DATA_DIR;

// Adds one for each captured line tagged "particle". The comparison yields 0 or 1, so lines from
// other parts of the engine leave the sum alone.
int particleLines(const eng::LogCapture& cap) {
  int n = 0;
  for (const auto& l : cap.lines()) n += l.tag == "particle";
  return n;
}

// Gives each test a freshly reset director running a scene with one layer. Tests hang their
// systems on layer_ and move time only through frame().
class Particles : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director::reset();
    director_ = eng::Director::getInstance();
    auto* scene = eng::Scene::create();
    layer_ = eng::Layer::create();
    scene->addChild(layer_);
    director_->runWithScene(scene);
    frame();
  }
  void TearDown() override { eng::Director::reset(); }
  // The fixed step lets a duration be read as a frame count: 0.5 s is 30 frames.
  void frame() { director_->mainLoop(1.f / 60); }
  // Frames until the system goes inactive (at most `limit`).
  int framesUntilInactive(ParticleSystem* ps, int limit) {
    int n = 0;
    // Activity is checked before each frame, so a system that is already inactive gives 0. A
    // result equal to the limit does not by itself show that the system stopped.
    while (ps->isActive() && n < limit) {
      frame();
      ++n;
    }
    return n;
  }

  eng::Director* director_ = nullptr;
  eng::Layer* layer_ = nullptr;
};

TEST_F(Particles, ReadsTheEmitterSettingsOfAPropertyList) {
  auto* ps = ParticleSystem::create(kData + "/burst.plist");
  ASSERT_NE(ps, nullptr);
  EXPECT_TRUE(ps->isLoaded());
  EXPECT_TRUE(ps->isActive());
  EXPECT_EQ(ps->getTotalParticles(), 120);
  EXPECT_FLOAT_EQ(ps->getDuration(), 0.5f);
  // The property map is compared as text even for flags and numbers, while the getters above give
  // typed values.
  EXPECT_EQ(ps->getProperties().at("textureFileName"), "spark.png");
  EXPECT_EQ(ps->getProperties().at("blendAdditive"), "true");
  EXPECT_EQ(ps->getProperties().at("particleLifespan"), "0.8");
  // The file places the emitter until the game moves it.
  EXPECT_EQ(ps->getPosition(), eng::Vec2(160, 240));
  EXPECT_EQ(ps->getDescription(), kData + "/burst.plist");
}

TEST_F(Particles, BareNamesAreFoundOnTheSearchPath) {
  auto* cache = eng::TextureCache::getInstance();
  auto saved = cache->getSearchPaths();
  cache->setSearchPaths({kData});
  auto* ps = ParticleSystem::create("burst.plist");
  // The cache is shared through getInstance(), so the saved paths go back as soon as create() has
  // run. Otherwise the change would carry over into later tests.
  cache->setSearchPaths(saved);
  EXPECT_TRUE(ps->isLoaded());
}

TEST_F(Particles, BadFilesGiveAnEmptyInactiveSystemAndOneLogLine) {
  // The process id keeps runs going on at the same time out of each other's folder.
  fs::path tmp = fs::temp_directory_path() / ("leaf-particle-" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  auto write = [&](const std::string& name, const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before its path is returned.
    std::ofstream(tmp / name) << text;
    return (tmp / name).string();
  };
  // Leaves the dict and plist elements open. Each text built on it must add its own keys and both
  // closing tags.
  const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
  std::vector<std::string> files = {
      kData + "/broken.plist",  // not well-formed
      kData + "/missing.plist",
      write("empty.plist", ""),
      write("noplist.plist", "<dict><key>maxParticles</key><integer>5</integer></dict>"),
      write("nocount.plist", head + "<key>duration</key><real>1</real></dict></plist>"),
      write("badreal.plist", head + "<key>maxParticles</key><real>many</real></dict></plist>"),
      write("badspeed.plist", head + "<key>maxParticles</key><integer>5</integer>"
                              "<key>speed</key><real>fast</real></dict></plist>"),
      write("dangling.plist", head + "<key>maxParticles</key></dict></plist>"),
      write("valuefirst.plist", head + "<real>1</real><key>x</key></dict></plist>"),
  };
  // Numbers the emitter cannot hold: the count is an int, the rest are floats.
  const std::vector<std::pair<std::string, std::string>> outOfRange = {
      {"maxParticles", "1e300"}, {"maxParticles", "nan"}, {"maxParticles", "inf"},
      {"maxParticles", "3000000000"}, {"maxParticles", "-1"}, {"duration", "1e300"},
      {"duration", "-inf"}, {"sourcePositionx", "1e39"}, {"sourcePositiony", "nan"},
  };
  for (size_t i = 0; i < outOfRange.size(); ++i) {
    // Starts from four good values and spoils one, so a refusal can only come from that one. For i
    // = 3 the count becomes 3000000000, past the int limit of 2147483647, while the duration stays
    // 1.
    std::map<std::string, std::string> keys = {{"maxParticles", "5"}, {"duration", "1"},
                                               {"sourcePositionx", "1"}, {"sourcePositiony", "2"}};
    keys[outOfRange[i].first] = outOfRange[i].second;
    std::string text = head;
    for (const auto& [k, v] : keys) text += "<key>" + k + "</key><real>" + v + "</real>";
    // The index goes into the name because the same key appears in several cases, and a name built
    // from the key would overwrite earlier files.
    files.push_back(write("range" + std::to_string(i) + ".plist", text + "</dict></plist>"));
  }
  for (const auto& file : files) {
    SCOPED_TRACE(file);
    // A new capture for each file, so the expected single line belongs to this file alone.
    eng::LogCapture cap;
    auto* ps = ParticleSystem::create(file);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(particleLines(cap), 1);
    EXPECT_FALSE(ps->isLoaded());
    EXPECT_FALSE(ps->isActive());
    EXPECT_EQ(ps->getTotalParticles(), 0);
    EXPECT_TRUE(ps->getProperties().empty());
    // The game goes on using it as a node.
    ps->setPosition(10, 20);
    ps->setScale(0.5f);
    // A reset must not bring an empty system to life, although it restarts a loaded one.
    ps->resetSystem();
    EXPECT_FALSE(ps->isActive());
    layer_->addChild(ps, 10);
    frame();
    EXPECT_EQ(ps->getParent(), layer_);
    ps->removeFromParent();
  }
  fs::remove_all(tmp);
}

TEST_F(Particles, EmitsForItsDurationOfRunningTime) {
  struct Case {
    float setDuration;  // 0: keep the file's 0.5 s
    int frames;
  };
  // Frames are seconds times 60: 0.5 gives 30, 1 gives 60 and 0.2 gives 12. The limit of 100 lies
  // above them all, so a system that never stops fails the comparison.
  for (Case c : {Case{0, 30}, Case{1.f, 60}, Case{0.2f, 12}}) {
    SCOPED_TRACE(c.frames);
    // The test's own reference keeps the system usable while it has no parent.
    eng::RefPtr<ParticleSystem> ps(ParticleSystem::create(kData + "/burst.plist"));
    if (c.setDuration > 0) ps->setDuration(c.setDuration);
    for (int i = 0; i < 5; ++i) frame();  // not in a scene yet: time does not count
    layer_->addChild(ps.get());
    EXPECT_EQ(framesUntilInactive(ps.get(), 100), c.frames);
    EXPECT_EQ(ps->getParent(), layer_);  // no auto-remove asked for
    ps->removeFromParent();
  }

  auto* endless = ParticleSystem::create(kData + "/burst.plist");
  endless->setDuration(ParticleSystem::kDurationInfinity);
  layer_->addChild(endless);
  // Reaching the limit is the expected result here: 300 frames are 5 s, ten times the duration in
  // the file.
  EXPECT_EQ(framesUntilInactive(endless, 300), 300);
  endless->stopSystem();
  EXPECT_FALSE(endless->isActive());
}

TEST_F(Particles, AStoppedBurstWaitsForItsResetAndThenRunsItsFullDuration) {
  auto* ps = ParticleSystem::create(kData + "/burst.plist");
  ps->stopSystem();
  layer_->addChild(ps);
  // 40 frames outlast the 30 of the burst. If time ran on while stopped, the count after the reset
  // would fall short of 30.
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_FALSE(ps->isActive());
  ps->resetSystem();
  EXPECT_TRUE(ps->isActive());
  EXPECT_EQ(framesUntilInactive(ps, 100), 30);
}

TEST_F(Particles, AutoRemoveTakesTheSystemOutOfItsParentOnceDone) {
  eng::RefPtr<ParticleSystem> timed(ParticleSystem::create(kData + "/burst.plist"));
  timed->setAutoRemoveOnFinish(true);
  eng::RefPtr<ParticleSystem> stopped(ParticleSystem::create(kData + "/burst.plist"));
  // With no end of its own, this system can finish only through stopSystem(), so it checks
  // auto-removal after a stop while the other checks it after the time runs out.
  stopped->setDuration(ParticleSystem::kDurationInfinity);
  stopped->setAutoRemoveOnFinish(true);
  layer_->addChild(timed.get());
  layer_->addChild(stopped.get());

  EXPECT_EQ(framesUntilInactive(timed.get(), 100), 30);
  // A few spare frames, so the test does not depend on removal happening in the very frame the
  // system goes inactive.
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(timed->getParent(), nullptr);
  EXPECT_EQ(stopped->getParent(), layer_);

  stopped->stopSystem();
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(stopped->getParent(), nullptr);
  EXPECT_EQ(layer_->getChildrenCount(), 0u);
  // Nothing else holds them: the scene let go.
  EXPECT_EQ(timed->getReferenceCount(), 1u);
  // The one reference left is the RefPtr in this test.
  EXPECT_EQ(stopped->getReferenceCount(), 1u);
}

}  // namespace
