// A real window on a real (virtual) display: run under xvfb-run. `surgery
// --window` runs a script that waits for the main menu and then for the level
// select; the test clicks the menu's play button with xdotool in between, as a
// person would, and the run must end with the level select open.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

std::string readAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool findBox(const json& n, const std::string& resource, double box[4]) {
  if (n["resource"] == resource) {
    for (int k = 0; k < 4; ++k) box[k] = n["box"][k];
    return true;
  }
  for (const json& c : n["children"])
    if (findBox(c, resource, box)) return true;
  return false;
}

// Output of a shell command, trimmed.
std::string run(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

TEST(Window, ClickingPlayOnTheMainMenuOpensTheLevelSelect) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  fs::path dir = fs::temp_directory_path() / ("window-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path script = dir / "play.txt", menu = dir / "menu.json", levels = dir / "levels.json",
           trace = dir / "trace.txt";
  std::ofstream(script) << "until scene main_screen\n"
                           "wait 1\n"
                           "dump " << menu.string() << "\n"
                           "until scene LevelScreenScrollNew 60\n"
                           "dump " << levels.string() << "\n"
                           "quit\n";
  std::vector<std::string> args = {SURGERY_BIN, "--window", "--fresh", "--frame", "1024x768",
                                   "--data", (dir / "data").string(), "--trace", trace.string(),
                                   "--script", script.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, SURGERY_BIN, nullptr, nullptr, argv.data(), environ), 0);

  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!fs::exists(menu) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(200ms);  // the dump is written whole before the next frame
  ASSERT_TRUE(fs::exists(menu)) << "the main menu never came up";

  double box[4];
  ASSERT_TRUE(findBox(json::parse(readAll(menu))["scenes"][0], "btn_mainScreen.png", box));
  // Design units (origin bottom left) to window pixels (origin top left): the
  // frame is the design size here.
  int x = int(box[0] + box[2] / 2), y = int(768 - (box[1] + box[3] / 2));
  std::string window = run("xdotool search --sync --name '^Surgery$' | head -1");
  ASSERT_FALSE(window.empty()) << "no window named Surgery";
  std::string click = "xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
                      std::to_string(y) + " click 1";
  ASSERT_EQ(std::system(click.c_str()), 0) << click;

  int status = -1;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    std::this_thread::sleep_for(50ms);
  }
  if (!WIFEXITED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the window run did not end";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << readAll(trace).substr(0, 4000);
  EXPECT_NE(readAll(trace).find("replace LevelScreenScrollNew"), std::string::npos)
      << "the trace shows no level select";
  ASSERT_TRUE(fs::exists(levels));
  EXPECT_NE(readAll(levels).find("\"LevelScreenScrollNew\""), std::string::npos);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
