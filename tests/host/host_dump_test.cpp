// Dumps: the same script gives byte-identical dumps, and a dump shows the
// scene stack top first with every node, the settings and the globals.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "dump.h"
#include "eng/settings.h"
#include "host_fake_app.h"

namespace {

TEST(HostDump, TwoRunsOfOneScriptGiveTheSameDump) {
  std::string dir = fake::tempDir("dump");
  auto dumpOf = [&](const std::string& name) {
    std::string out = (std::filesystem::path(dir) / (name + ".json")).string();
    std::string script = fake::writeFile(dir, name + ".txt",
                                         "wait 1.5\n"
                                         "drag 100 100 500 300 0.3\n"
                                         "key back\n"
                                         "wait 0.5\n"
                                         "dump " + out + "\n");
    testing::internal::CaptureStderr();
    int status = fake::run({"--quiet", "--fresh", "--data", dir + "/" + name, "--script", script});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << err;
    return fake::readFile(out);
  };
  std::string a = dumpOf("a"), b = dumpOf("b");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);

  nlohmann::ordered_json j = nlohmann::ordered_json::parse(a);
  ASSERT_EQ(j["scenes"].size(), 2u);
  // Top first: the pushed pop-up, then the home scene beneath.
  EXPECT_EQ(j["scenes"][0]["children"][0]["class"], "PopupLayer");
  const auto& home = j["scenes"][1]["children"][0];
  EXPECT_EQ(home["class"], "HomeLayer");
  const auto& button = home["children"][0];
  EXPECT_EQ(button["class"], "Sprite");
  EXPECT_EQ(button["resource"], "fake_button.png");
  EXPECT_EQ(button["position"], nlohmann::ordered_json({200, 200}));
  EXPECT_EQ(button["box"], nlohmann::ordered_json({168, 168, 64, 64}));
  EXPECT_EQ(button["opacity"], 255);
  EXPECT_EQ(button["visible"], true);
  std::vector<std::string> keys;
  for (auto it = button.begin(); it != button.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"class", "resource", "tag", "name", "position", "anchor",
                                            "size", "scale", "rotation", "opacity", "visible", "z",
                                            "box", "actions", "children"}));
  EXPECT_EQ(j["globals"]["Touches"], 1);
  EXPECT_TRUE(j["settings"].is_object());
}

// A dump costs in proportion to the store: eight times the keys take about eight
// times as long (a little more once the store outgrows the caches), never sixty-four.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

TEST(HostDump, ADumpOfABigStoreTakesTimeInProportionToIt) {
  auto* store = eng::UserDefault::getInstance();
  eng::UserDefault::setDataDirectory("");
  GameHooks hooks = fake::hooks();
  auto timeOf = [&](int keys) {
    eng::UserDefault::setDataDirectory("");
    for (int k = 0; k < keys; ++k) store->setIntegerForKey("LevelPlay" + std::to_string(k), k);
    double best = 1e9;
    for (int run = 0; run < 7; ++run) {  // the best of several: a busy machine only adds
      // This thread's processor time: other work on a shared machine does not
      // count in it, as it would on the wall clock.
      const double start = threadSeconds();
      nlohmann::ordered_json j = dumpState(hooks);
      const double took = threadSeconds() - start;
      EXPECT_EQ(j["settings"].size(), size_t(keys));
      best = std::min(best, took);
    }
    return best;
  };
  const double small = timeOf(10000), big = timeOf(80000);
  EXPECT_LT(big, 32 * small) << small << " s for 10000 keys, " << big << " s for 80000";
  eng::UserDefault::setDataDirectory("");
}

}  // namespace
