// A real window on a real (virtual) display: run under xvfb-run with a 1280 x
// 1024 screen. `surgery --window` runs a script that reaches the main menu at
// full speed and dumps it; from its `realtime` line on it runs at the device's
// pace while the test acts on the window with xdotool, as a person would:
// clicking the play button, hiding and showing the window, resizing it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../spawn_signals.h"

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

// The script's start: the main menu at full speed, dumped, then the device's pace.
const char* const kToTheMenu = "until scene main_screen\nwait 1\ndump MENU\nrealtime\n";

// This process's environment with DISPLAY set to `display` (empty: as it is).
std::vector<std::string> environmentOn(const std::string& display) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (display.empty() || std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  return env;
}

// One `surgery --window` run in a folder of its own, its standard error in a
// file; on `display` when given, else on the test's.
class WindowRun {
 public:
  WindowRun(const std::string& name, const std::string& script, std::vector<std::string> extra = {},
            const std::string& display = "")
      : display_(display) {
    dir_ = fs::temp_directory_path() / ("window-test-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::vector<std::string> args = {SURGERY_BIN, "--window", "--fresh", "--data", (dir_ / "data").string(),
                                     "--trace", trace().string()};
    if (!script.empty()) {
      std::string text = std::regex_replace(script, std::regex("MENU"), menu().string());
      text = std::regex_replace(text, std::regex("LEVELS"), file("levels.json").string());
      std::ofstream(dir_ / "script.txt") << text;
      args.insert(args.end(), {"--script", (dir_ / "script.txt").string()});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environmentOn(display);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string err = file("stderr.txt").string();
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    DefaultTerminationSignals signals;
    started_ = std::chrono::steady_clock::now();
    spawned_ = posix_spawn(&pid_, SURGERY_BIN, &files, &signals.attributes, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&files);
  }
  ~WindowRun() {
    if (spawned_ && !done_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!testing::Test::HasFailure()) fs::remove_all(dir_, ec);
  }

  fs::path menu() const { return dir_ / "menu.json"; }
  fs::path trace() const { return dir_ / "trace.txt"; }
  fs::path file(const std::string& name) const { return dir_ / name; }
  std::string err() const { return readAll(file("stderr.txt")); }
  // The settings store as the run left it on the disk.
  std::string store() const { return readAll(file("data/settings.json")); }
  std::chrono::steady_clock::time_point started() const { return started_; }

  // Waits for a file the script dumps (written whole before the next frame).
  bool waitFor(const fs::path& p, std::chrono::seconds limit = 60s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(p) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(100ms);
    return fs::exists(p);
  }
  // Waits for a trace line with `text`.
  bool waitForTrace(const std::string& text, std::chrono::seconds limit = 60s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (readAll(trace()).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // The X window of the run.
  std::string window() const {
    return run(display_.empty() ? "xdotool search --sync --name '^Surgery$' | head -1"
                                : "DISPLAY=" + display_ + " xdotool search --sync --name '^Surgery$' | head -1");
  }
  // The exit status, or -1 when the run does not end within `limit`.
  int finish(std::chrono::seconds limit = 60s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (!done_ && std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) done_ = true;
      else std::this_thread::sleep_for(20ms);
    }
    if (!done_) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void signal(int sig) { kill(pid_, sig); }

 private:
  fs::path dir_;
  std::string display_;
  pid_t pid_ = 0;
  bool spawned_ = false, done_ = false;
  std::chrono::steady_clock::time_point started_;
};

// Window pixels of a design point in a window of w x h: the exact-fit canvas
// fills the window (design origin bottom left, window origin top left).
void toWindow(double x, double y, int w, int h, int& wx, int& wy) {
  wx = int(x * w / 1024.0);
  wy = int((768 - y) * h / 768.0);
}

void clickPlay(WindowRun& r, const std::string& window, int w, int h) {
  double box[4];
  ASSERT_TRUE(findBox(json::parse(readAll(r.menu()))["scenes"][0], "btn_mainScreen.png", box));
  int x = 0, y = 0;
  toWindow(box[0] + box[2] / 2, box[1] + box[3] / 2, w, h, x, y);
  std::string click = "xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
                      std::to_string(y) + " click 1";
  ASSERT_EQ(std::system(click.c_str()), 0) << click;
}

// The window's size as the display has it.
void windowSize(const std::string& window, int& w, int& h) {
  std::string geometry = run("xdotool getwindowgeometry " + window);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(geometry, m, std::regex("Geometry: (\\d+)x(\\d+)"))) << geometry;
  w = std::stoi(m[1]);
  h = std::stoi(m[2]);
}

class Window : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run"; }
};

// The menu arrives at full speed (8.5 game seconds of splash would take as many
// seconds paced), and a click on the play button opens the level select.
TEST_F(Window, ClickingPlayOnTheMainMenuOpensTheLevelSelect) {
  WindowRun r("play", std::string(kToTheMenu) +
                          "until scene LevelScreenScrollNew 60\n"
                          "dump LEVELS\n"
                          "quit\n",
              {"--frame", "1024x768"});
  ASSERT_TRUE(r.waitFor(r.menu())) << "the main menu never came up";
  EXPECT_LT(std::chrono::steady_clock::now() - r.started(), 8s)
      << "the script waited on the clock before its realtime line";
  std::string window = r.window();
  ASSERT_FALSE(window.empty()) << "no window named Surgery";
  clickPlay(r, window, 1024, 768);
  EXPECT_EQ(r.finish(), 0) << readAll(r.trace()).substr(0, 4000);
  EXPECT_NE(readAll(r.trace()).find("replace LevelScreenScrollNew"), std::string::npos)
      << "the trace shows no level select";
  EXPECT_NE(readAll(r.file("levels.json")).find("\"LevelScreenScrollNew\""), std::string::npos);
}

// Game time in a trace line "[   12.350] ...".
double stampOf(const std::string& trace, const std::string& text) {
  size_t at = trace.find(text);
  if (at == std::string::npos) return -1;
  size_t start = trace.rfind('[', at);
  return std::stod(trace.substr(start + 1, at - start));
}

// Hiding the window sends the game to the background: no game time passes
// until it is shown again, though more than half a second of the clock does.
TEST_F(Window, HidingTheWindowPausesTheGameUntilItIsShown) {
  WindowRun r("hide", std::string(kToTheMenu) +
                          "until trace \"comes back to the foreground\" 60\n"
                          "wait 0.1\n"
                          "quit\n");
  ASSERT_TRUE(r.waitFor(r.menu()));
  std::string window = r.window();
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(std::system(("xdotool windowunmap --sync " + window).c_str()), 0);
  ASSERT_TRUE(r.waitForTrace("goes to the background", 10s)) << readAll(r.trace());
  std::this_thread::sleep_for(600ms);
  ASSERT_EQ(std::system(("xdotool windowmap --sync " + window).c_str()), 0);
  EXPECT_EQ(r.finish(), 0);
  std::string trace = readAll(r.trace());
  double away = stampOf(trace, "window hidden: the game goes to the background");
  double back = stampOf(trace, "window shown: the game comes back to the foreground");
  ASSERT_GT(away, 0) << trace;
  ASSERT_GT(back, 0) << trace;
  EXPECT_LT(back - away, 0.1) << "game time ran on while the window was hidden";
  // Once each: the window's first showing is no return from the background.
  EXPECT_EQ(trace.find("goes to the background", trace.find("goes to the background") + 1), std::string::npos);
}

// A frame larger than the screen opens fitted to it (aspect kept); the window
// can be resized, the canvas stretches to it, and a click lands where drawn.
TEST_F(Window, ALargeFrameFitsTheScreenAndTheWindowResizes) {
  WindowRun r("resize", std::string(kToTheMenu) +
                            "until scene LevelScreenScrollNew 60\n"
                            "quit\n",
              {"--frame", "1920x1080"});
  ASSERT_TRUE(r.waitFor(r.menu()));
  std::string window = r.window();
  ASSERT_FALSE(window.empty());
  int w = 0, h = 0;
  windowSize(window, w, h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  std::string hints = run("xprop -id " + window + " WM_NORMAL_HINTS");
  EXPECT_EQ(hints.find("maximum size"), std::string::npos) << "the window cannot be resized:\n" << hints;
  ASSERT_EQ(std::system(("xdotool windowsize --sync " + window + " 800 600").c_str()), 0);
  windowSize(window, w, h);
  ASSERT_EQ(w, 800);
  ASSERT_EQ(h, 600);
  std::this_thread::sleep_for(200ms);
  clickPlay(r, window, w, h);
  EXPECT_EQ(r.finish(), 0) << readAll(r.trace()).substr(0, 4000);
  EXPECT_NE(readAll(r.trace()).find("replace LevelScreenScrollNew"), std::string::npos);
}

// --level with no script opens the window at that level's surgery; the trace
// shows it while the window is played, and a termination request ends the run.
TEST_F(Window, ALevelOptionOpensTheWindowAtThatLevel) {
  WindowRun r("level", "", {"--level", "5"});
  EXPECT_TRUE(r.waitForTrace("scene replace Hand_Surgery", 30s)) << readAll(r.trace());
  EXPECT_FALSE(r.window().empty());
  EXPECT_EQ(readAll(r.trace()).find("main_screen"), std::string::npos);
  r.signal(SIGTERM);
  EXPECT_EQ(r.finish(10s), 0);
}

// However heavy the scene, a termination request ends the run within a frame:
// level 9 with its burn effect replaced by tests/data/render/flood.plist, whose
// emission rate of 1e10 a second once made a single frame endless.
TEST_F(Window, AQuitRequestEndsARunWithinAFrame) {
  const fs::path source = SURGERY_SOURCE_DIR;
  const fs::path assets = fs::temp_directory_path() / ("window-quit-assets-" + std::to_string(::getpid()));
  fs::remove_all(assets);
  fs::copy(source / "assets", assets, fs::copy_options::recursive);
  fs::copy_file(source / "tests" / "data" / "render" / "flood.plist", assets / "blood_burn.plist");
  WindowRun r("quit", "until scene main_screen\nlevel 9\nwait 0.5\ndump LEVELS\nwait 3600\n",
              {"--frame", "640x480", "--assets", assets.string()});
  EXPECT_TRUE(r.waitFor(r.file("levels.json"))) << "level 9 never drew half a second";
  std::this_thread::sleep_for(500ms);
  r.signal(SIGTERM);
  EXPECT_EQ(r.finish(5s), 0) << "the run did not end 5 s after it was asked to";
  std::error_code ec;
  fs::remove_all(assets, ec);
}

// Destroyed from outside (xdotool windowclose destroys the window rather than
// asking it to close, as some window managers do), the window is closed: the
// run ends with exit 0 and the store's last flush, which keeps what the splash
// wrote without flushing. Shown, the window is lost in the middle of drawing;
// hidden, nothing draws and only the display's word tells of it.
TEST_F(Window, DestroyingTheWindowFromOutsideClosesIt) {
  for (bool hiddenFirst : {false, true}) {
    SCOPED_TRACE(hiddenFirst ? "hidden first" : "shown");
    WindowRun r(hiddenFirst ? "destroy-hidden" : "destroy-shown", kToTheMenu);
    ASSERT_TRUE(r.waitFor(r.menu()));
    std::string window = r.window();
    ASSERT_FALSE(window.empty());
    if (hiddenFirst) {
      ASSERT_EQ(std::system(("xdotool windowunmap --sync " + window).c_str()), 0);
      ASSERT_TRUE(r.waitForTrace("goes to the background", 10s)) << readAll(r.trace());
    }
    ASSERT_EQ(std::system(("xdotool windowclose " + window).c_str()), 0);
    EXPECT_EQ(r.finish(20s), 0) << readAll(r.trace()).substr(0, 4000);
    EXPECT_NE(readAll(r.trace()).find("window destroyed: the game leaves as on a close"), std::string::npos);
    json store = json::parse(readAll(r.file("data/settings.json")));
    EXPECT_EQ(store.value("FirstTimeRateUs", false), true) << "the last flush was not made:\n" << store.dump();
  }
}

// Runs below start at level 2 with no script: the level's start writes
// "LevelPlay2" to the store without flushing it, so the store on the disk after
// the run tells whether its end flushed the store.
const char* const kLevelStarted = "scene replace Liver_Surgery";
bool storeFlushed(const WindowRun& r) { return r.store().find("\"LevelPlay2\"") != std::string::npos; }

// Destroyed after resizes, the window is closed all the same: what X reports
// after the destruction about what went with it (the drawing's graphics
// context, a resize's coordinate translation) is part of the close. Those
// reports came in some runs only, so the close is repeated.
TEST_F(Window, DestroyingTheWindowAfterResizesClosesIt) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    WindowRun r("destroy-resized", "", {"--level", "2"});
    ASSERT_TRUE(r.waitForTrace(kLevelStarted, 30s)) << r.err();
    std::string window = r.window();
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(300ms);
    // The last resize is still being read when the window goes.
    ASSERT_EQ(std::system(("xdotool windowsize " + window + " 700 500; sleep 0.1; xdotool windowsize " + window +
                           " 900 650; sleep 0.1; xdotool windowsize " + window + " 600 450 windowclose " + window)
                              .c_str()),
              0);
    ASSERT_EQ(r.finish(20s), 0) << r.err();
    EXPECT_TRUE(storeFlushed(r)) << r.store();
  }
}

// SIGHUP (the terminal closed), SIGTERM and SIGINT end a window run as its
// close does: exit 0, the store flushed, the request in the trace.
TEST_F(Window, TerminationRequestsEndTheRunWithTheLastFlush) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    const std::string name = sig == SIGHUP ? "SIGHUP" : sig == SIGTERM ? "SIGTERM" : "SIGINT";
    SCOPED_TRACE(name);
    WindowRun r("signal", "", {"--level", "2"});
    ASSERT_TRUE(r.waitForTrace(kLevelStarted, 30s)) << r.err();
    ASSERT_FALSE(r.window().empty());
    r.signal(sig);
    EXPECT_EQ(r.finish(10s), 0) << r.err();
    EXPECT_TRUE(storeFlushed(r)) << r.store();
    EXPECT_NE(readAll(r.trace()).find(name + ": the game leaves as on a close"), std::string::npos);
  }
}

// A virtual display of the test's own, on a display number Xvfb finds free.
class OwnDisplay {
 public:
  OwnDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    spawned_ = posix_spawnp(&pid_, "Xvfb", &files, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&files);
    close(fds[1]);
    char c = 0;
    std::string number;
    while (spawned_ && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~OwnDisplay() { kill(); }
  const std::string& name() const { return name_; }
  // Ends the server at once, as a crash would.
  void kill() {
    if (!spawned_) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    spawned_ = false;
  }

 private:
  pid_t pid_ = 0;
  bool spawned_ = false;
  std::string name_;
};

// The X server killed under a window run: one line says so, the store is
// flushed, exit 1.
TEST_F(Window, LosingTheDisplayEndsTheRunWithTheLastFlush) {
  OwnDisplay x;
  ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";
  WindowRun r("lost", "", {"--level", "2"}, x.name());
  ASSERT_TRUE(r.waitForTrace(kLevelStarted, 30s)) << r.err();
  ASSERT_FALSE(r.window().empty());
  std::this_thread::sleep_for(300ms);
  x.kill();
  EXPECT_EQ(r.finish(20s), 1) << r.err();
  EXPECT_EQ(r.err(), "surgery: the X server of display " + x.name() +
                         " went away (the connection broke): the game leaves as on a close\n");
  EXPECT_TRUE(storeFlushed(r)) << r.store();
}

// The world box of the first node showing `resource` in a dump.
std::vector<double> boxIn(const fs::path& dump, const std::string& resource) {
  double box[4] = {0, 0, 0, 0};
  if (!findBox(json::parse(readAll(dump))["scenes"][0], resource, box)) return {};
  return {box[0], box[1], box[2], box[3]};
}

// Two notches of the wheel toward the user over the level select's list
// scroll it as far as a finger's drag up the list of a tenth of the window's
// height a notch does, run headless from the same moment.
TEST_F(Window, TheWheelScrollsTheLevelSelectAsADragWould) {
  const std::string toTheList =
      "until scene main_screen\ntap 331 256\nuntil scene LevelScreenScrollNew 2\nwait 2\n";
  const int pointerX = 500, pointerY = 400;  // window pixels, over the list
  // The drag, headless: from the pointer, 2 x 768 / 10 pixels up.
  const fs::path dir = fs::temp_directory_path() / ("window-wheel-drag-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const double x = pointerX, y0 = 768 - pointerY, y1 = y0 + 2 * 768 / 10;
  std::ofstream(dir / "drag.txt") << toTheList << "dump " << (dir / "before.json").string() << "\n"
                                  << "down " << x << " " << y0 << "\nmove " << x << " " << y1 << "\nup " << x
                                  << " " << y1 << "\nwait 1\ndump " << (dir / "after.json").string() << "\n";
  std::string headless = std::string(SURGERY_BIN) + " --fresh --quiet --store volatile --frame 1024x768 --data " +
                         (dir / "data").string() + " --script " + (dir / "drag.txt").string();
  ASSERT_EQ(std::system(headless.c_str()), 0) << headless;
  std::vector<double> start = boxIn(dir / "before.json", "New_Level_1.png");
  std::vector<double> dragged = boxIn(dir / "after.json", "New_Level_1.png");
  ASSERT_EQ(start.size(), 4u);
  ASSERT_EQ(dragged.size(), 4u);
  ASSERT_GT(dragged[1] - start[1], 100) << "the drag did not scroll the list";

  // The wheel, in the window, from the same moment; the run waits for the
  // first button to move, lets the list settle and dumps it.
  std::ostringstream wheelScript;
  wheelScript << toTheList << "dump MENU\nrealtime\nuntil not node \"New_Level_1.png\" world "
              << start[0] + start[2] / 2 << " " << start[1] + start[3] / 2 << " 0.5 30\nwait 1\ndump LEVELS\nquit\n";
  WindowRun r("wheel", wheelScript.str(), {"--frame", "1024x768"});
  ASSERT_TRUE(r.waitFor(r.menu())) << "the level select never came up";
  std::string window = r.window();
  ASSERT_FALSE(window.empty());
  std::string turn = "xdotool mousemove --window " + window + " " + std::to_string(pointerX) + " " +
                     std::to_string(pointerY) + " click 5 click 5";
  ASSERT_EQ(std::system(turn.c_str()), 0) << turn;
  EXPECT_EQ(r.finish(), 0) << readAll(r.trace()).substr(0, 4000);
  std::vector<double> wheeled = boxIn(r.file("levels.json"), "New_Level_1.png");
  ASSERT_EQ(wheeled.size(), 4u);
  EXPECT_NEAR(wheeled[1], dragged[1], 1.5) << "the wheel scrolled from " << start[1] << " to " << wheeled[1]
                                           << ", the drag to " << dragged[1];
  EXPECT_NEAR(wheeled[0], dragged[0], 0.5);
  std::error_code ec;
  if (!HasFailure()) fs::remove_all(dir, ec);
}

// A particle file asking for the most particles, each 5000 units wide, for
// level 9's burn: each frame would cover the window thousands of times over and
// stay inside drawing for minutes. What a frame's particles may cover is
// bounded, and a termination request cuts the frame short: the run ends within
// a second.
TEST_F(Window, ATerminationRequestIsObeyedWithinASecondOfAHeavyFrame) {
  const fs::path source = SURGERY_SOURCE_DIR;
  const fs::path assets = fs::temp_directory_path() / ("window-heavy-assets-" + std::to_string(::getpid()));
  fs::remove_all(assets);
  fs::copy(source / "assets", assets, fs::copy_options::recursive);
  std::ofstream(assets / "blood_burn.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
         "<key>maxParticles</key><integer>10000</integer>\n<key>duration</key><real>100</real>\n"
         "<key>particleLifespan</key><real>100</real>\n<key>emissionRate</key><real>1e10</real>\n"
         "<key>startParticleSize</key><real>5000</real>\n"
         "<key>startColorRed</key><real>1</real><key>startColorAlpha</key><real>0.5</real>\n"
         "<key>finishColorRed</key><real>1</real><key>finishColorAlpha</key><real>0.5</real>\n"
         "</dict></plist>\n";
  WindowRun r("heavy", "until scene main_screen\nlevel 9\nwait 0.5\ndump LEVELS\nwait 3600\n",
              {"--frame", "640x480", "--assets", assets.string()});
  EXPECT_TRUE(r.waitFor(r.file("levels.json"))) << "level 9 never drew half a second";
  std::this_thread::sleep_for(500ms);
  r.signal(SIGTERM);
  auto asked = std::chrono::steady_clock::now();
  // The frame that sees the request ends the run; what the process does after
  // its last flush (a sanitizer's leak check) is not the run's.
  EXPECT_TRUE(r.waitForTrace("SIGTERM: the game leaves as on a close", 5s));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s) << "the run did not end a second after it was asked to";
  EXPECT_EQ(r.finish(5s), 0);
  std::error_code ec;
  fs::remove_all(assets, ec);
}

}  // namespace

