// The `surgery` program as a person starts it: options that start at a level,
// a trace that can be followed while the run goes on, what a headless run loads,
// and how a run that asks for what this machine lacks (a display, a sound card)
// says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "../spawn_signals.h"
#include "host_fake_app.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The environment of this process with `set` (NAME=VALUE) added and `unset` removed.
std::vector<std::string> environment(const std::vector<std::string>& set,
                                     const std::vector<std::string>& unset) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const std::string& u : unset) drop |= name == u;
    for (const std::string& s : set) drop |= name == s.substr(0, s.find('='));
    if (!drop) env.push_back(entry);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

// One run of the program, its standard output and error in files of `dir`.
class Program {
 public:
  Program(const std::string& dir, std::vector<std::string> args, const std::vector<std::string>& set = {},
          const std::vector<std::string>& unset = {}, const std::string& binary = SURGERY_BIN)
      : out_(dir + "/stdout.txt"), err_(dir + "/stderr.txt") {
    args.insert(args.begin(), binary);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment(set, unset);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    DefaultTerminationSignals signals;
    spawned_ = posix_spawn(&pid_, binary.c_str(), &files, &signals.attributes, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&files);
  }
  ~Program() {
    if (running()) {
      ::kill(pid_, SIGKILL);
      finish(10s);
    }
  }

  bool running() {
    if (!spawned_ || done_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      done_ = true;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return !done_;
  }
  // The exit status, or -1 when the run has not ended within `limit`.
  int finish(std::chrono::milliseconds limit = 60s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    return done_ ? status_ : -1;
  }
  void signal(int sig) {
    if (running()) ::kill(pid_, sig);
  }
  std::string out() const { return fake::readFile(out_); }
  std::string err() const { return fake::readFile(err_); }

 private:
  std::string out_, err_;
  pid_t pid_ = 0;
  bool spawned_ = false, done_ = false;
  int status_ = -1;
};

// The box of the first node in the dump showing `resource`.
bool findBox(const nlohmann::json& n, const std::string& resource, double box[4]) {
  if (n.is_object() && n.value("resource", "") == resource && n.contains("box")) {
    for (int k = 0; k < 4; ++k) box[k] = n["box"][k];
    return true;
  }
  if (n.is_object() || n.is_array())
    for (const auto& child : n)
      if (findBox(child, resource, box)) return true;
  return false;
}

int lineCount(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

class SurgeryProgram : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(SURGERY_BIN)) GTEST_SKIP() << SURGERY_BIN << " not built";
    dir_ = fake::tempDir("program");
  }
  // The usual options of a scripted run from a fresh store.
  std::vector<std::string> scripted(const std::string& text, std::vector<std::string> extra = {}) {
    std::string name = "script" + std::to_string(++scripts_) + ".txt";
    std::vector<std::string> args = {"--fresh", "--data", dir_ + "/data", "--script",
                                     fake::writeFile(dir_, name, text)};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  std::string dir_;
  int scripts_ = 0;
};

// --level N is a first script line `level N`: the same trace, the level's
// surgery running after it. With no script it is that line alone.
TEST_F(SurgeryProgram, StartingAtALevelIsAFirstLineLevelN) {
  struct Case {
    int level;
    const char* scene;
  };
  for (Case c : {Case{1, "Brain_Surgery"}, Case{9, "lungs_Surgery"}, Case{18, "KidneyView"}}) {
    SCOPED_TRACE(c.level);
    const std::string rest = "wait 1.5\nexpect scene " + std::string(c.scene) + "\n";
    std::string traces[2];
    for (int way = 0; way < 2; ++way) {
      std::string trace = dir_ + "/trace" + std::to_string(way) + ".txt";
      std::vector<std::string> args =
          way == 0 ? scripted(rest, {"--level", std::to_string(c.level)})
                   : scripted("level " + std::to_string(c.level) + "\n" + rest);
      args.insert(args.end(), {"--trace", trace});
      Program p(dir_, args);
      ASSERT_EQ(p.finish(), 0) << p.err();
      traces[way] = fake::readFile(trace);
    }
    EXPECT_NE(traces[0].find("scene replace " + std::string(c.scene)), std::string::npos) << traces[0];
    EXPECT_EQ(traces[0], traces[1]);
  }
  // No script: the level alone, one frame.
  Program p(dir_, {"--fresh", "--data", dir_ + "/data", "--level", "5"});
  ASSERT_EQ(p.finish(), 0) << p.err();
  EXPECT_NE(p.out().find("scene replace Hand_Surgery"), std::string::npos) << p.out();
  EXPECT_EQ(p.out().find("main_screen"), std::string::npos) << "the default script ran";
}

TEST_F(SurgeryProgram, ALevelOutsideOneToEighteenIsABadCommandLine) {
  for (const char* bad : {"0", "19", "-1", "two", "1.5"}) {
    SCOPED_TRACE(bad);
    Program p(dir_, {"--quiet", "--data", dir_ + "/data", "--level", bad});
    EXPECT_EQ(p.finish(), 2);
    EXPECT_NE(p.err().find("--level wants a level from 1 to 18"), std::string::npos) << p.err();
  }
}

// A frame count a run cannot count, or a touch past any reach of the canvas
// (where the game's sums of it would overflow to NaN), is refused when the
// script is read: exit 2 and the line named, before the first frame.
TEST_F(SurgeryProgram, NumbersPastTheirRangeAreRefusedBeforeTheFirstFrame) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"frames 9223372036854775807", "line 2: frame count '9223372036854775807' is more than"},
      {"move 1e39 1e39", "line 2: x '1e39' is out of range"},
      {"drag 512 384 1e300 384", "line 2: x '1e300' is out of range"},
      {"tap 512 -3e38", "line 2: y '-3e38' is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string trace = dir_ + "/numbers.txt";
    std::vector<std::string> args = scripted("frames 1\n" + std::string(c.line) + "\n", {"--trace", trace});
    Program p(dir_, args);
    EXPECT_EQ(p.finish(), 2) << p.err();
    EXPECT_NE(p.err().find(c.message), std::string::npos) << p.err();
    EXPECT_EQ(fake::readFile(trace), "") << "frames ran";
  }
}

TEST_F(SurgeryProgram, HelpNamesTheLevelOptionAndTheWindowsKeys) {
  Program p(dir_, {"--help"});
  ASSERT_EQ(p.finish(), 0);
  for (const char* text : {"--level N", "mouse button 1 is the finger", "Escape, Backspace",
                           "minimising or hiding the window", "resized", "closing or destroying it leaves the game",
                           "the wheel"})
    EXPECT_NE(p.out().find(text), std::string::npos) << text << "\n" << p.out();
}

// A run paced to the clock writes each trace line as it happens, in a file as in
// a redirected standard output: the line of a script's java command is there
// while the run is still waiting, a second of the clock after it.
TEST_F(SurgeryProgram, APacedRunsTraceCanBeFollowedAsItGoes) {
  const std::string script = "wait 0.1\njava interstitial NO\nwait 1.5\n";
  const std::string trace = dir_ + "/live.txt";
  // Both ways at once: --trace FILE, and standard output (a file here).
  fs::create_directories(dir_ + "/stdout");
  Program toFile(dir_, scripted(script, {"--realtime", "--trace", trace}));
  Program toStdout(dir_ + "/stdout", scripted(script, {"--realtime", "--data", dir_ + "/stdout/data"}));
  const std::string line = "java interstitial = \"NO\"";
  // Seen while the run still goes on: found, and the program running after the read.
  bool seen[2] = {false, false};
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!(seen[0] && seen[1]) && (toFile.running() || toStdout.running()) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    seen[0] = seen[0] || (fake::readFile(trace).find(line) != std::string::npos && toFile.running());
    seen[1] = seen[1] || (toStdout.out().find(line) != std::string::npos && toStdout.running());
  }
  EXPECT_TRUE(seen[0]) << "--trace FILE: the line was not written while the run went on";
  EXPECT_TRUE(seen[1]) << "standard output: the line was not written while the run went on";
  EXPECT_EQ(toFile.finish(), 0) << toFile.err();
  EXPECT_EQ(toStdout.finish(), 0) << toStdout.err();
}

// An --assets folder of images alone keeps the project's size table; a folder
// with its own sizes/ is used as it stands.
TEST_F(SurgeryProgram, AnAssetFolderWithoutASizeTableKeepsTheProjects) {
  struct Case {
    const char* what;
    const char* ownTable;  // the folder's sizes/menus.txt, or nullptr for none
    const char* box;       // the main menu's play button as the dump has it
  };
  for (Case c : {Case{"images alone", nullptr, "230,120"},
                 Case{"its own table", "btn_mainScreen.png 100 50\n", "100,50"}}) {
    SCOPED_TRACE(c.what);
    std::string assets = fake::tempDir("assets");
    if (c.ownTable) {
      fs::create_directories(assets + "/sizes");
      fake::writeFile(assets + "/sizes", "menus.txt", c.ownTable);
    }
    std::string dump = dir_ + "/menu.json";
    Program p(dir_, scripted("until scene main_screen\ndump " + dump + "\n", {"--quiet", "--assets", assets}));
    ASSERT_EQ(p.finish(), 0) << p.err();
    double box[4] = {0, 0, 0, 0};
    ASSERT_TRUE(findBox(nlohmann::json::parse(fake::readFile(dump)), "btn_mainScreen.png", box));
    EXPECT_EQ(std::to_string(int(box[2])) + "," + std::to_string(int(box[3])), c.box);
  }
}

// The first node in the dump made from `resource`.
const nlohmann::json* findNode(const nlohmann::json& n, const std::string& resource) {
  if (n.is_object() && n.value("resource", "") == resource) return &n;
  if (n.is_object() || n.is_array())
    for (const auto& child : n)
      if (const nlohmann::json* found = findNode(child, resource)) return found;
  return nullptr;
}

// A dump shows a skeleton's slots in its file's order, each with what it shows
// and its alpha: the heart as the level starts, its twelve parts hidden until
// their steps.
TEST_F(SurgeryProgram, ADumpShowsASkeletonsSlotsWithTheirAlpha) {
  std::string dump = dir_ + "/heart.json";
  Program p(dir_, scripted("level 15\nwait 0.5\ndump " + dump + "\n", {"--quiet"}));
  ASSERT_EQ(p.finish(), 0) << p.err();
  const nlohmann::json state = nlohmann::json::parse(fake::readFile(dump));
  const nlohmann::json* heart = findNode(state, "heart.json");
  ASSERT_NE(heart, nullptr);
  ASSERT_TRUE(heart->contains("slots")) << heart->dump();
  const nlohmann::json file = nlohmann::json::parse(fake::readFile(std::string(SURGERY_ASSET_DIR) + "/heart.json"));
  std::vector<std::string> fileOrder, dumped, shown;
  for (const auto& slot : file["slots"]) fileOrder.push_back(slot["name"]);
  for (const auto& slot : (*heart)["slots"]) {
    dumped.push_back(slot["name"]);
    EXPECT_EQ(slot["attachment"], slot["name"] == "body" ? "heart" : slot["name"]);
    if (slot["alpha"] == 1) shown.push_back(slot["name"]);
    else EXPECT_EQ(slot["alpha"], 0) << slot;
  }
  EXPECT_EQ(dumped, fileOrder);
  EXPECT_EQ(shown, (std::vector<std::string>{"body", "blue-nerve", "red-nerve"}));
}

// Which shared libraries a run loaded, as the dynamic loader reports them.
bool loadsSdl(const std::string& loaderLog) { return loaderLog.find("libSDL2") != std::string::npos; }

// A headless run loads nothing of SDL; a run that draws or plays does, when it
// needs it.
TEST_F(SurgeryProgram, OnlyARunThatDrawsOrPlaysLoadsSdl) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool sdl;
  };
  const std::string shot = dir_ + "/shot.png";
  std::vector<Case> cases = {
      {"--help", {"--help"}, false},
      {"the default script", {"--quiet", "--fresh", "--data", dir_ + "/data"}, false},
      {"a script", scripted("wait 1\ndump " + dir_ + "/d.json\n", {"--quiet"}), false},
      {"a script with a snapshot", scripted("wait 0.1\nsnapshot " + shot + "\n", {"--quiet"}), true},
      {"--sound", scripted("frames 2\n", {"--quiet", "--sound"}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Program p(dir_, c.args, {"LD_DEBUG=libs", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(p.finish(), 0) << p.err().substr(p.err().size() > 3000 ? p.err().size() - 3000 : 0);
    EXPECT_NE(p.err().find("calling init"), std::string::npos) << "no loader report";
    EXPECT_EQ(loadsSdl(p.err()), c.sdl);
  }
  EXPECT_TRUE(fs::exists(shot));
}

// The program without its drawing module beside it: a headless run is as
// before, a run that draws says what is missing and exits 2.
TEST_F(SurgeryProgram, WithoutItsDrawingModuleOnlyHeadlessRunsRun) {
  const std::string alone = dir_ + "/alone/surgery";
  fs::create_directories(dir_ + "/alone");
  fs::copy_file(SURGERY_BIN, alone);
  fs::permissions(alone, fs::perms::owner_all);
  struct Case {
    const char* what;
    std::string script;
    int status;
  };
  for (const Case& c : {Case{"headless", "wait 0.5\n", 0},
                        Case{"a snapshot", "snapshot " + dir_ + "/x.png\n", 2}}) {
    SCOPED_TRACE(c.what);
    Program p(dir_, scripted(c.script, {"--quiet"}), {}, {}, alone);
    EXPECT_EQ(p.finish(), c.status) << p.err();
    if (c.status == 2) {
      EXPECT_EQ(lineCount(p.err()), 1) << p.err();
      EXPECT_NE(p.err().find("surgery: cannot load the drawing module"), std::string::npos) << p.err();
    }
  }
}

// No sound card (ALSA asked for a card that does not exist): one line in the
// game's words, none of ALSA's own, and the run plays on.
TEST_F(SurgeryProgram, NoSoundCardIsOneLine) {
  Program p(dir_, scripted("wait 0.2\n", {"--quiet", "--sound"}),
            {"SDL_AUDIODRIVER=alsa", "ALSA_CARD=surgery_test_no_such_card"});
  ASSERT_EQ(p.finish(), 0) << p.err();
  EXPECT_EQ(p.err().find("ALSA lib"), std::string::npos) << p.err();
  EXPECT_EQ(lineCount(p.err()), 1) << p.err();
  EXPECT_NE(p.err().find("surgery: no sound card to play on"), std::string::npos) << p.err();
}

// A run that plays sound without a window ends on a termination request, as
// any program does, within a second.
TEST_F(SurgeryProgram, ASoundRunEndsOnATerminationRequest) {
  Program p(dir_, scripted("wait 0.2\ndump " + dir_ + "/started.json\nwait 3600\n",
                           {"--quiet", "--sound", "--realtime"}),
            {"SDL_AUDIODRIVER=dummy"});
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!fs::exists(dir_ + "/started.json") && p.running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(fs::exists(dir_ + "/started.json")) << p.err();
  p.signal(SIGTERM);
  EXPECT_NE(p.finish(1s), -1) << "still running a second after SIGTERM";
}

// SIGHUP (the terminal closed), SIGTERM and SIGINT end a headless run, paced
// to the clock or not, as a window's close ends a window run: exit 0 and the
// store flushed, which keeps "LevelPlay2", written unflushed when level 2
// starts.
TEST_F(SurgeryProgram, AHeadlessRunEndsOnATerminationRequestWithTheLastFlush) {
  struct Case {
    int signal;
    const char* name;
    bool paced;
  };
  for (Case c : {Case{SIGHUP, "SIGHUP", true}, Case{SIGTERM, "SIGTERM", true}, Case{SIGINT, "SIGINT", true},
                 Case{SIGTERM, "SIGTERM", false}}) {
    SCOPED_TRACE(std::string(c.name) + (c.paced ? ", paced" : ", at full speed"));
    const std::string started = dir_ + "/started.json", trace = dir_ + "/trace.txt";
    fs::remove(started);
    std::vector<std::string> extra = {"--trace", trace};
    if (c.paced) extra.push_back("--realtime");
    Program p(dir_, scripted("level 2\nwait 0.2\ndump " + started + "\nwait 1000000\n", extra));
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!fs::exists(started) && p.running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(started)) << p.err();
    p.signal(c.signal);
    EXPECT_EQ(p.finish(5s), 0) << p.err();
    EXPECT_NE(fake::readFile(dir_ + "/data/settings.json").find("\"LevelPlay2\""), std::string::npos)
        << "the store was not flushed";
    EXPECT_NE(fake::readFile(trace).find(std::string(c.name) + ": the game leaves as on a close"),
              std::string::npos);
  }
}

// --window where there is no display: one line, exit 2, nothing left running.
TEST_F(SurgeryProgram, AWindowWithNoDisplayIsOneLineAndExitTwo) {
  Program p(dir_, scripted("wait 0.2\n", {"--quiet", "--window"}), {"SDL_AUDIODRIVER=dummy"},
            {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  EXPECT_EQ(p.finish(20s), 2) << p.err();
  EXPECT_EQ(lineCount(p.err()), 1) << p.err();
  EXPECT_NE(p.err().find("--window needs a display"), std::string::npos) << p.err();
}

}  // namespace
