// Running scripts end to end over the fake game: exit status, what a failed
// check prints, input commands, the application callbacks, the monkey.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "host_fake_app.h"

// The syncs this program asked for: this fsync stands in for the C library's
// (the host and engine are linked into the program) and passes each call on.
namespace {
int g_syncs = 0;
}
extern "C" int fsync(int fd) {
  ++g_syncs;
  return int(::syscall(SYS_fsync, fd));
}

namespace {

struct Outcome {
  int status;
  std::string err;
};

Outcome runScript(const std::string& text, std::vector<std::string> extra = {}) {
  std::string dir = fake::tempDir("run");
  std::string script = fake::writeFile(dir, "s.txt", text);
  std::vector<std::string> args = {"--quiet", "--fresh", "--data", dir, "--script", script};
  args.insert(args.end(), extra.begin(), extra.end());
  testing::internal::CaptureStderr();
  int status = fake::run(args);
  return {status, testing::internal::GetCapturedStderr()};
}

TEST(HostRun, PassingChecksExitZero) {
  Outcome o = runScript(
      "until scene HomeLayer 1\n"
      "expect stack 1\n"
      "expect node fake_button.png position 200 200\n"
      "expect node fake_button.png visible\n"
      "expect node fake_button.png onscreen\n"
      "expect node #7 text reward.png\n"
      "expect node @panel/Label count 5\n"
      "expect node close.png absent\n"
      "expect node parked.png hidden\n"
      "expect node parked.png offscreen\n"
      "expect node parked.png exists\n"
      "expect node @touch world 900 700\n"
      "expect node fake_button.png scale 1\n"
      "expect node fake_button.png actions 0\n"
      "expect music fake_music.mp3\n"
      "expect effect reward.mp3 stopped\n"
      "tap 600 200\n"
      "expect effect reward.mp3 playing\n"
      "wait 1.1\n"
      "expect effect reward.mp3 stopped\n"
      "expect java-args isLoadinterstitialAd \"\"\n"
      "expect global Touches 1\n"
      "expect setting Nothing 0\n"
      "expect not ended\n"
      "tap 200 200\n"
      "expect scene SecondLayer\n"
      "expect global Touches 2\n");
  EXPECT_EQ(o.status, 0) << o.err;
}

TEST(HostRun, AFailedExpectationSaysWhatItFoundAndExitsOne) {
  Outcome o = runScript(
      "frames 1\n"
      "expect scene Brain_Surgery\n"
      "expect node fake_button.png opacity 200\n"
      "expect stack 1\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("line 2: expect failed: scene Brain_Surgery\n"
                       "  expected: scene Brain_Surgery\n"
                       "  found:    scene HomeLayer"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("line 3: expect failed"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("found:    opacity 255"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("line 4"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("2 checks failed"), std::string::npos) << o.err;
}

TEST(HostRun, AnUntilThatTimesOutStopsTheScript) {
  Outcome o = runScript(
      "until scene SecondLayer 0.5\n"
      "expect scene NeverChecked\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("line 1: until timed out after 0.5 s: scene SecondLayer"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("found:    scene HomeLayer"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("NeverChecked"), std::string::npos) << o.err;
}

TEST(HostRun, KeysBackgroundAndQuit) {
  Outcome o = runScript(
      "frames 2\n"
      "key back\n"
      "expect stack 2\n"
      "expect scene PopupLayer\n"
      "tap 512 384\n"
      "expect stack 1\n"
      "expect global Time 0.1\n"  // 6 frames so far
      "background\n"
      "wait 2\n"
      "expect global Time 0.1\n"
      "foreground\n"
      "wait 1\n"
      "expect global Time 1.1\n"
      "quit\n"
      "expect stack 99\n");
  EXPECT_EQ(o.status, 0) << o.err;
}

TEST(HostRun, OnceTheGameEndsOnlyChecksRun) {
  Outcome o = runScript(
      "frames 1\n"
      "key menu\n"
      "expect ended\n"
      "tap 200 200\n"
      "until scene SecondLayer\n"
      "expect scene HomeLayer\n");
  EXPECT_EQ(o.status, 0) << o.err;
}

TEST(HostRun, LevelOpensALevelSceneDirectly) {
  Outcome o = runScript(
      "frames 1\n"
      "level 3\n"
      "expect scene LevelLayer\n"
      "expect node \"level 3\" exists\n"
      "expect stack 1\n");
  EXPECT_EQ(o.status, 0) << o.err;
}

// `--store volatile` writes the store whole but without syncing it, for that
// run only: the next run without it syncs again.
TEST(HostRun, AVolatileStoreSkipsTheSyncsOfItsRunOnly) {
  struct Case {
    std::vector<std::string> args;
    bool syncs;
  };
  const Case cases[] = {
      {{}, true}, {{"--store", "volatile"}, false}, {{}, true}, {{"--store", "durable"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "default" : c.args[1]);
    std::string dir = fake::tempDir("store");
    std::string script = fake::writeFile(dir, "s.txt", "java-callback earned\nframes 2\n");
    std::vector<std::string> args = {"--quiet", "--fresh", "--data", dir, "--script", script};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const int before = g_syncs;
    EXPECT_EQ(fake::run(args), 0);
    EXPECT_EQ(g_syncs > before, c.syncs) << g_syncs - before << " syncs";
    // Written all the same: the clean exit saved the reward's count.
    EXPECT_NE(fake::readFile(dir + "/settings.json").find("\"Reward_earned\": 1"), std::string::npos);
  }
}

TEST(HostRun, TheMonkeyReplaysItsSeed) {
  std::string dir = fake::tempDir("monkey");
  auto traceOf = [&](const std::string& name, const std::string& script) {
    std::string path = fake::writeFile(dir, name + ".txt", script);
    std::string trace = (std::filesystem::path(dir) / (name + ".trace")).string();
    testing::internal::CaptureStderr();
    int status = fake::run({"--fresh", "--data", dir, "--trace", trace, "--script", path});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << err;
    EXPECT_NE(err.find("seed"), std::string::npos) << err;
    // Effect ids run on across the runs of one process: compare without them.
    static const std::regex ids("audio (play|end) [0-9]+");
    return std::regex_replace(fake::readFile(trace), ids, "audio $1 #");
  };
  std::string a = traceOf("a", "monkey 60 42\n");
  std::string b = traceOf("b", "monkey 60 42\n");
  std::string c = traceOf("c", "monkey 60 43\n");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // It plays: taps, drags and the back key, which pushes the pop-up; taps find
  // the buttons that lead to the second scene and back home.
  for (const char* what : {"monkey tap", "monkey drag", "monkey key back", "scene push PopupLayer",
                           "scene replace SecondLayer", "scene replace HomeLayer"})
    EXPECT_NE(a.find(what), std::string::npos) << what;
  std::string quiet = traceOf("d", "monkey 60 42 nokeys\n");
  EXPECT_EQ(quiet.find("monkey key back"), std::string::npos);
}

// Frames run as fast as they can until a `realtime` line; from there each takes
// at least 1/60 s of the clock.
TEST(HostRun, ARealtimeLinePacesTheFramesAfterIt) {
  struct Case {
    const char* script;
    double atLeast, below;  // wall seconds
  };
  for (Case c : {Case{"frames 120\n", 0, 1.0}, Case{"frames 120\nrealtime\nframes 45\n", 0.7, 10}}) {
    SCOPED_TRACE(c.script);
    auto t0 = std::chrono::steady_clock::now();
    Outcome o = runScript(c.script);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_GE(seconds, c.atLeast);
    EXPECT_LT(seconds, c.below);
  }
}

// The real program, when it has been built: a failed expectation makes it exit 1.
TEST(HostRun, TheSurgeryProgramExitsNonZeroOnAFailedExpectation) {
  if (!std::filesystem::exists(SURGERY_BIN)) GTEST_SKIP() << SURGERY_BIN << " not built";
  std::string dir = fake::tempDir("bin");
  std::string script = fake::writeFile(dir, "s.txt", "frames 2\nexpect scene NoSuchScene\nexpect stack 1\n");
  std::string cmd = std::string(SURGERY_BIN) + " --quiet --fresh --data " + dir + " --script " + script +
                    " 2>" + dir + "/err.txt";
  int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_NE(fake::readFile(dir + "/err.txt").find("expected: scene NoSuchScene"), std::string::npos);
}

}  // namespace
