// A window run ends when it is asked to quit (SDL turns SIGTERM into a quit
// event, read between frames), however heavy the scene: here level 9 with its
// burn effect replaced by tests/data/render/flood.plist, whose emission rate of
// 1e10 a second once made each frame endless.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kSource = fs::path(__FILE__).parent_path().parent_path().parent_path();

TEST(Window, AQuitRequestEndsARunWithinAFrame) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  fs::path dir = fs::temp_directory_path() / ("window-quit-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(kSource / "assets", dir / "assets", fs::copy_options::recursive);
  fs::copy_file(kSource / "tests" / "data" / "render" / "flood.plist", dir / "assets" / "blood_burn.plist");
  fs::path script = dir / "burn.txt", up = dir / "up.json";
  std::ofstream(script) << "until scene main_screen\n"
                           "level 9\n"
                           "wait 0.5\n"
                           "dump "
                        << up.string()
                        << "\n"
                           "wait 3600\n";
  std::vector<std::string> args = {SURGERY_BIN, "--window",
                                   "--fresh",   "--quiet",
                                   "--frame",   "640x480",
                                   "--assets",  (dir / "assets").string(),
                                   "--data",    (dir / "data").string(),
                                   "--script",  script.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, SURGERY_BIN, nullptr, nullptr, argv.data(), environ), 0);

  // Half a second of the level drawn, with the effect on screen.
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!fs::exists(up) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  bool levelUp = fs::exists(up);
  std::this_thread::sleep_for(500ms);
  kill(pid, SIGTERM);
  auto asked = std::chrono::steady_clock::now();
  int status = -1;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < asked + 5s) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(20ms);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(levelUp) << "level 9 never drew half a second";
  ASSERT_TRUE(ended) << "the run went on 5 s after it was asked to quit";
  EXPECT_TRUE(WIFEXITED(status)) << "ended by a signal, not by the quit request";
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
