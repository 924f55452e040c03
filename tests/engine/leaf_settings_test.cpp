// The settings store holds the player's coins, hearts and play counts: what was
// flushed must survive a restart, what was not must not half-survive, and a bad
// file must never be silently overwritten.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "eng/director.h"
#include "eng/log.h"
#include "eng/node.h"
#include "eng/scene.h"
#include "eng/settings.h"
#include "eng/trace.h"

namespace fs = std::filesystem;
using eng::UserDefault;

// The syncs this program asked for: this fsync stands in for the C library's
// (the engine is linked into the program) and passes each call on.
int g_syncs = 0;
extern "C" int fsync(int fd) {
  ++g_syncs;
  return int(::syscall(SYS_fsync, fd));
}

namespace {

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

int settingsLines(const eng::LogCapture& cap) {
  int n = 0;
  for (const auto& l : cap.lines()) n += l.tag == "settings";
  return n;
}

class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("leaf-settings-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(dir_);
    UserDefault::setDataDirectory(dir_.string());
    ud_ = UserDefault::getInstance();
  }
  void TearDown() override {
    UserDefault::setDataDirectory("");
    fs::remove_all(dir_);
  }
  // What a restarted process finds in the folder.
  void restart() { UserDefault::setDataDirectory(dir_.string()); }
  fs::path file() const { return dir_ / "settings.json"; }

  fs::path dir_;
  UserDefault* ud_ = nullptr;
};

TEST_F(SettingsStore, FlushedValuesSurviveARestartWithTheirTypes) {
  EXPECT_EQ(ud_->getIntegerForKey("TotalGameCoin"), 0);
  EXPECT_FALSE(ud_->getBoolForKey("FirstTimeRateUs"));
  EXPECT_EQ(UserDefault::getFilePath(), file().string());

  ud_->setIntegerForKey("TotalGameCoin", 1500);
  ud_->setIntegerForKey("LevelPlay3", -2);
  ud_->setBoolForKey("FirstTimeRateUs", true);
  ud_->flush();
  restart();

  EXPECT_EQ(ud_->getIntegerForKey("TotalGameCoin"), 1500);
  EXPECT_EQ(ud_->getIntegerForKey("LevelPlay3"), -2);
  EXPECT_TRUE(ud_->getBoolForKey("FirstTimeRateUs"));
  EXPECT_EQ(ud_->getIntegerForKey("TotalGameHeart"), 0);
  EXPECT_TRUE(std::holds_alternative<bool>(ud_->entries().at("FirstTimeRateUs")));

  auto doc = nlohmann::json::parse(readAll(file()));
  EXPECT_EQ(doc, nlohmann::json::parse(
                     R"({"FirstTimeRateUs": true, "LevelPlay3": -2, "TotalGameCoin": 1500})"));
  // The write went through a temporary file that is gone now.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsStore, UnflushedWritesAreLostWhenKilledAndKeptOnCleanExit) {
  ud_->setIntegerForKey("TotalGameCoin", 1500);
  ud_->flush();
  ud_->setIntegerForKey("TotalGameCoin", 1400);
  ud_->setBoolForKey("firatcheck", true);
  EXPECT_EQ(ud_->getIntegerForKey("TotalGameCoin"), 1400);

  ud_->discardUnflushed();  // killed
  EXPECT_EQ(ud_->getIntegerForKey("TotalGameCoin"), 1500);
  EXPECT_FALSE(ud_->getBoolForKey("firatcheck"));

  ud_->setIntegerForKey("TotalGameCoin", 1300);
  ud_->close();  // clean exit
  restart();
  EXPECT_EQ(ud_->getIntegerForKey("TotalGameCoin"), 1300);
}

// Flushes inside a frame (the coin count-down, a purchase) are written once, when
// the frame ends: the file is the same file until then, and holds the last
// values after.
TEST_F(SettingsStore, FlushesInsideAFrameAreWrittenOnceWhenTheFrameEnds) {
  ud_->setIntegerForKey("TotalGameCoin", 1500);
  ud_->flush();
  struct stat st{};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  const ino_t firstInode = st.st_ino;

  eng::Director::reset();
  eng::Scene* scene = eng::Scene::create();
  std::vector<ino_t> seenInFrame;
  std::vector<std::string> textInFrame;
  scene->scheduleOnce(
      [&](float) {
        for (int coins : {1400, 1300, 1200}) {
          ud_->setIntegerForKey("TotalGameCoin", coins);
          ud_->flush();
          struct stat now{};
          ::stat(file().c_str(), &now);
          seenInFrame.push_back(now.st_ino);
          textInFrame.push_back(readAll(file()));
        }
      },
      0.f, "pay");
  eng::Director::getInstance()->runWithScene(scene);
  for (int i = 0; i < 3; ++i) eng::Director::getInstance()->mainLoop(1.f / 60.f);

  ASSERT_EQ(seenInFrame.size(), 3u);
  for (size_t i = 0; i < seenInFrame.size(); ++i) {
    EXPECT_EQ(seenInFrame[i], firstInode) << "flush " << i << " wrote inside the frame";
    EXPECT_EQ(nlohmann::json::parse(textInFrame[i])["TotalGameCoin"], 1500);
  }
  EXPECT_EQ(nlohmann::json::parse(readAll(file()))["TotalGameCoin"], 1200);
  // Nothing left to write: a later frame does not touch the file.
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  const ino_t written = st.st_ino;
  EXPECT_NE(written, firstInode);
  eng::Director::getInstance()->mainLoop(1.f / 60.f);
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, written);
  ud_->discardUnflushed();  // killed after the frame: the last flush is kept
  EXPECT_EQ(ud_->getIntegerForKey("TotalGameCoin"), 1200);
  eng::Director::reset();
}

// A durable store (the default) syncs the new file and its folder at every
// flush; a volatile one skips both syncs and still replaces the file whole:
// another file takes the store's name in one step.
TEST_F(SettingsStore, AVolatileStoreReplacesTheFileWithoutSyncing) {
  struct Case {
    const char* what;
    bool setVolatile;
    int syncsPerFlush;
  };
  const Case cases[] = {{"durable by default", false, 2}, {"volatile", true, 0}};
  struct Restore {
    ~Restore() { UserDefault::setSyncToDisk(true); }
  } restore;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.setVolatile) UserDefault::setSyncToDisk(false);
    int coins = 1500;
    for (int flush = 0; flush < 3; ++flush) {
      struct stat before {};
      const bool existed = ::stat(file().c_str(), &before) == 0;
      const int syncs = g_syncs;
      ud_->setIntegerForKey("TotalGameCoin", --coins);
      ud_->flush();
      EXPECT_EQ(g_syncs - syncs, c.syncsPerFlush);
      struct stat after {};
      ASSERT_EQ(::stat(file().c_str(), &after), 0);
      // A new file took the old one's name: the old one was never rewritten.
      if (existed) {
        EXPECT_NE(after.st_ino, before.st_ino);
      }
      EXPECT_EQ(nlohmann::json::parse(readAll(file()))["TotalGameCoin"], coins);
    }
    // The clean exit leaves the store file alone in its folder.
    ud_->close();
    for (const auto& e : fs::directory_iterator(dir_))
      EXPECT_EQ(e.path().filename(), "settings.json") << "left behind: " << e.path();
    restart();
    EXPECT_EQ(ud_->getIntegerForKey("TotalGameCoin"), coins);
  }
}

TEST_F(SettingsStore, MovingToAnotherFolderDropsWritesNotFlushed) {
  ud_->setIntegerForKey("TotalGameCoin", 99);
  fs::path other = dir_ / "other";
  UserDefault::setDataDirectory(other.string());
  EXPECT_EQ(ud_->getIntegerForKey("TotalGameCoin"), 0);
  restart();
  EXPECT_EQ(ud_->getIntegerForKey("TotalGameCoin"), 0);
}

TEST_F(SettingsStore, CorruptFileLoadsEmptyWithOneLogLineAndIsKeptAside) {
  const std::vector<std::string> bad = {
      "{\"TotalGameCoin\": 15",           // cut off mid-write
      "",                                 // empty
      "[1, 2, 3]",                        // not an object
      "{\"TotalGameCoin\": \"1500\"}",    // a text value
      "{\"TotalGameCoin\": 1.5}",         // not an integer
      "{\"TotalGameCoin\": 99999999999}",  // beyond int
      // Valid JSON, then a NUL and garbage: a JSON reader stops at the NUL.
      readAll(fs::path(TEST_DATA_DIR) / "settings_nul_tail.json"),
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    writeAll(file(), bad[i]);
    {
      eng::LogCapture cap;
      restart();
      EXPECT_EQ(settingsLines(cap), 1);
    }
    EXPECT_TRUE(ud_->entries().empty());
    EXPECT_EQ(ud_->getIntegerForKey("TotalGameCoin"), 0);
    EXPECT_FALSE(fs::exists(file()));
    ASSERT_TRUE(fs::exists(dir_ / "settings.json.corrupt-1"));
    EXPECT_EQ(readAll(dir_ / "settings.json.corrupt-1"), bad[i]);

    // Saving afterwards writes a fresh store and leaves the bad copy alone.
    ud_->setIntegerForKey("TotalGameCoin", 7);
    ud_->flush();
    restart();
    EXPECT_EQ(ud_->getIntegerForKey("TotalGameCoin"), 7);
    EXPECT_EQ(readAll(dir_ / "settings.json.corrupt-1"), bad[i]);
  }
}

// Something other than a file in the store's place must neither hang start-up
// (a FIFO) nor fill the memory (a device, a huge file): it is treated as corrupt.
TEST_F(SettingsStore, AStoreThatIsNotASaneRegularFileIsKeptAside) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Case> cases = {
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"dangling link", [](const fs::path& p) { fs::create_symlink("nowhere.json", p); }},
      {"huge file", [](const fs::path& p) {
         writeAll(p, "{}");
         fs::resize_file(p, 64u << 20);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make(file());
    {
      eng::LogCapture cap;
      restart();
      EXPECT_EQ(settingsLines(cap), 1);
    }
    EXPECT_TRUE(ud_->entries().empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(file())));
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir_ / "settings.json.corrupt-1")));
    ud_->setIntegerForKey("TotalGameCoin", 7);
    ud_->flush();
    restart();
    EXPECT_EQ(ud_->getIntegerForKey("TotalGameCoin"), 7);
  }
}

// A kill inside a flush leaves its temporary file; the next opening of the store
// removes it, and keeps the file of a writer that still runs.
TEST_F(SettingsStore, TempFilesOfDeadWritersGoWhenTheStoreOpens) {
  ud_->setIntegerForKey("TotalGameCoin", 5);
  ud_->flush();
  const fs::path dead = dir_ / "settings.json.tmp-999999999";
  const fs::path own = dir_ / ("settings.json.tmp-" + std::to_string(::getpid()));
  const fs::path live = dir_ / "settings.json.tmp-1";  // init never goes away
  const fs::path other = dir_ / "settings.json.tmp-notes";
  for (const auto& p : {dead, own, live, other}) writeAll(p, "{\"TotalGameCoin\": 1");
  restart();
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_FALSE(fs::exists(own));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_EQ(ud_->getIntegerForKey("TotalGameCoin"), 5);
}

TEST_F(SettingsStore, ASecondCorruptFileDoesNotReplaceTheFirstCopy) {
  writeAll(file(), "first {");
  restart();
  writeAll(file(), "second {");
  restart();
  EXPECT_EQ(readAll(dir_ / "settings.json.corrupt-1"), "first {");
  EXPECT_EQ(readAll(dir_ / "settings.json.corrupt-2"), "second {");
}

TEST_F(SettingsStore, EveryWriteAndFlushIsTraced) {
  std::vector<std::string> lines;
  eng::setTraceSink([&](double, const std::string& cat, const std::string& text) {
    if (cat == "settings") lines.push_back(text);
  });
  ud_->setIntegerForKey("TotalGameCoin", 1500);
  ud_->setBoolForKey("firatcheck", true);
  ud_->flush();
  eng::setTraceSink(nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"set TotalGameCoin 1500", "set firatcheck true",
                                             "flush"}));
}

}  // namespace
