// What the host does with a bad command line, an unreadable script and files it
// cannot write: a clear line, a non-zero exit, and nothing lost silently; and a
// long run that stays within the memory of a short one.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "eng/settings.h"
#include "eng/scene.h"
#include "host.h"
#include "host_fake_app.h"
#include "script.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status;
  std::string err;
};

Outcome host(const std::vector<std::string>& args, const GameHooks& hooks = fake::hooks()) {
  testing::internal::CaptureStderr();
  int status = ::runHost(args, hooks);
  return {status, testing::internal::GetCapturedStderr()};
}

// Every one is refused before the game starts, with exit status 2 and one line
// that says why; a bad option or value points to --help rather than printing
// the whole usage.
TEST(HostFailures, BadCommandLinesAndUnreadableScriptsStopBeforeTheFirstFrame) {
  const std::string dir = fake::tempDir("badline");
  const std::string script = fake::writeFile(dir, "s.txt", "frames 1\n");
  const std::string aFile = fake::writeFile(dir, "plain.txt", "x");
  struct Case {
    std::vector<std::string> args;
    std::string message;
    bool badOption = false;  // the options' syntax: "see --help" follows
    bool closeStdin = false;
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option '--bogus'", true},
      {{"--frame"}, "--frame needs a value", true},
      {{"--data", ""}, "--data needs a value, not an empty text", true},
      {{"--script", ""}, "--script needs a value, not an empty text", true},
      {{"--assets", ""}, "--assets needs a value, not an empty text", true},
      {{"--trace", ""}, "--trace needs a value, not an empty text", true},
      {{"--frame", " 5x5"}, "--frame wants WIDTHxHEIGHT", true},
      {{"--frame", "+5x+5"}, "--frame wants WIDTHxHEIGHT", true},
      {{"--frame", "0x10x5"}, "--frame wants WIDTHxHEIGHT", true},
      {{"--seed", "0x10"}, "--seed wants a number", true},
      {{"--seed", " 7"}, "--seed wants a number", true},
      {{"--store", "fast"}, "--store wants durable or volatile, not 'fast'", true},
      {{"--store", ""}, "--store needs a value, not an empty text", true},
      // A forgotten value: the next option is not taken for it.
      {{"--data", "--script", script}, "--data needs a value, not the option '--script'", true},
      {{"--trace", "--quiet"}, "--trace needs a value, not the option '--quiet'", true},
      {{"--script", "-h"}, "--script needs a value, not the option '-h'", true},
      {{"--assets", dir + "/no-such-folder"}, "--assets folder " + shownToken(dir + "/no-such-folder") + " does not exist"},
      {{"--data", aFile}, "--data folder " + shownToken(aFile) + " cannot be created"},
      {{"--data", aFile + "/under"}, "--data folder " + shownToken(aFile + "/under") + " cannot be created"},
      {{"--script", dir}, "cannot read script " + dir + ": it is a folder"},
      {{"--script", dir + "/missing.txt"}, "cannot read script " + dir + "/missing.txt"},
      {{"--script", "/dev/zero"}, "script /dev/zero is longer than 16 MiB"},
      {{"--script", "-"}, "cannot read the script from standard input", false, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--quiet", "--data", dir, "--script", script};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.message);
    int before = fake::launches();
    int savedStdin = -1;
    if (c.closeStdin) {
      savedStdin = ::dup(0);
      ::close(0);
    }
    Outcome o = host(args);
    if (c.closeStdin) {
      ::dup2(savedStdin, 0);
      ::close(savedStdin);
    }
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << "more than the one line:\n" << o.err;
    EXPECT_EQ(o.err.find("usage"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("; see --help\n") != std::string::npos, c.badOption) << o.err;
    EXPECT_EQ(fake::launches(), before);
  }
}

// The test's stand-in for a disk that fails in the middle of a run: `level 1`
// takes the data folder away, `level 2` gives it back; each then flushes as the
// game does after a coin write.
std::string g_dataDir;

void flushNow() {
  auto* store = eng::UserDefault::getInstance();
  store->setIntegerForKey("Coins", store->getIntegerForKey("Coins") + 1);
  store->flush();
}

eng::Scene* diskLevel(int n) {
  std::error_code ec;
  if (n == 1) {
    fs::remove_all(g_dataDir, ec);
    fake::writeFile(fs::path(g_dataDir).parent_path().string(), fs::path(g_dataDir).filename().string(),
                    "not a folder");
  } else if (n == 2) {
    fs::remove(g_dataDir, ec);
    fs::create_directories(g_dataDir, ec);
  }
  flushNow();
  return eng::Scene::create();
}

int countOf(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// A failing store is said once on standard error even when quiet, its recovery
// once, and a store still failing at the end makes the run fail.
TEST(HostFailures, AStoreThatCannotBeSavedIsSaidAndFailsTheRun) {
  g_dataDir = fake::tempDir("disk") + "/store";
  const std::string script = fake::writeFile(fs::path(g_dataDir).parent_path().string(), "s.txt",
                                             "level 1\nlevel 3\nlevel 3\n"  // three failed flushes
                                             "level 2\nlevel 3\n"           // saved again
                                             "level 1\n");                  // failing at the end
  GameHooks hooks = fake::hooks();
  hooks.sceneForLevel = &diskLevel;
  Outcome o = host({"--quiet", "--fresh", "--data", g_dataDir, "--script", script}, hooks);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(countOf(o.err, "cannot save the settings store"), 2) << o.err;
  EXPECT_EQ(countOf(o.err, "the settings store is saved again"), 1) << o.err;
  EXPECT_NE(o.err.find("the settings store could not be saved"), std::string::npos) << o.err;
  EXPECT_LT(o.err.find("saved again"), o.err.rfind("cannot save the settings store")) << o.err;

  // Ending with the folder back: exit 0, and the store has every write.
  fs::remove(g_dataDir);
  const std::string good = fake::writeFile(fs::path(g_dataDir).parent_path().string(), "good.txt",
                                           "level 1\nlevel 2\n");
  o = host({"--quiet", "--fresh", "--data", g_dataDir, "--script", good}, hooks);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(countOf(o.err, "cannot save the settings store"), 1) << o.err;
  EXPECT_EQ(countOf(o.err, "saved again"), 1) << o.err;
  eng::UserDefault::setDataDirectory(g_dataDir);
  EXPECT_EQ(eng::UserDefault::getInstance()->getIntegerForKey("Coins"), 2);
  eng::UserDefault::setDataDirectory("");
}

// Dumps and traces that hit a full disk, or the file-size limit (ulimit -f,
// whose signal would end the program unsaid), fail the run (exit 1), on
// standard output as in files.
TEST(HostFailures, DumpsAndTracesThatCannotBeWrittenFailTheRun) {
  if (!fs::exists(SURGERY_BIN)) GTEST_SKIP() << SURGERY_BIN << " not built";
  const std::string dir = fake::tempDir("full");
  const std::string frames = fake::writeFile(dir, "frames.txt", "frames 2\n");
  const std::string dump = fake::writeFile(dir, "dump.txt", "frames 2\ndump\n");
  const std::string dumpFile = fake::writeFile(dir, "dumpfile.txt", "frames 2\ndump /dev/full\n");
  const std::string dumpLimited = fake::writeFile(dir, "dumplimited.txt", "frames 2\ndump " + dir + "/d.json\n");
  const std::string base = std::string(SURGERY_BIN) + " --fresh --data " + dir + "/data ";
  struct Case {
    std::string command, message;
  };
  const std::vector<Case> cases = {
      {base + "--quiet --script " + dump + " >/dev/full", "dump could not write to standard output"},
      {base + "--quiet --script " + dumpFile, "dump could not write /dev/full"},
      {base + "--script " + frames + " >/dev/full", "cannot write the trace to standard output"},
      {base + "--script " + frames + " --trace /dev/full", "cannot write the trace to /dev/full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    int raw = std::system((c.command + " 2>" + dir + "/err.txt").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    std::string err = fake::readFile(dir + "/err.txt");
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  // Room for 1 KiB a file, less than a dump or a trace takes (the store fits).
  // The program's standard error is a pipe (popen's), which the limit does not
  // cover.
  const std::string noRoom = "bash -c 'ulimit -f 1; exec " + base;
  const std::vector<Case> limited = {
      {noRoom + "--quiet --script " + dumpLimited + " 2>&1'",
       "dump could not write " + dir + "/d.json\n  expected: a written file\n  found:    File too large"},
      {noRoom + "--quiet --script " + dump + " 2>&1 >" + dir + "/out.txt'", "dump could not write to standard output"},
      {noRoom + "--script " + frames + " --trace " + dir + "/trace.txt 2>&1'",
       "cannot write the trace to " + dir + "/trace.txt"},
      {noRoom + "--script " + frames + " 2>&1 >" + dir + "/out.txt'", "cannot write the trace to standard output"},
  };
  for (const Case& c : limited) {
    SCOPED_TRACE(c.command);
    std::FILE* p = ::popen(c.command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string said;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) said.append(buf, n);
    int raw = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
    EXPECT_EQ(WEXITSTATUS(raw), 1) << said;
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
  }
}

}  // namespace

namespace {

// Heap in use at each `java-callback earned` of the script.
std::vector<size_t> g_heapSamples;
void sampleHeap(void*, void*) { g_heapSamples.push_back(::mallinfo2().uordblks); }

// A long run keeps nothing per trace line or Java call that no condition of its
// script can read: 100 minutes of the fake game's once-a-second Java question
// leave the heap where it was.
TEST(HostFailures, ALongRunHoldsNoMoreThanItsConditionsRead) {
  const std::string dir = fake::tempDir("long");
  struct Case {
    const char* name;
    std::string script;
  };
  const std::vector<Case> cases = {
      {"no condition", ""},
      {"conditions before a mark", "expect java isLoadinterstitialAd\nexpect trace isLoadinterstitialAd\nmark\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = fake::writeFile(
        dir, "s.txt",
        "wait 10\n" + c.script + "java-callback earned\nwait 6000\njava-callback earned\n"
        "expect not java RewardVideoAD\n");
    GameHooks hooks = fake::hooks();
    hooks.rewardEarned = &sampleHeap;
    g_heapSamples.clear();
    Outcome o = host({"--quiet", "--fresh", "--data", dir + "/data", "--script", script}, hooks);
    EXPECT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(g_heapSamples.size(), 2u);
    const long grown = long(g_heapSamples[1]) - long(g_heapSamples[0]);
    EXPECT_LT(grown, 256 * 1024) << grown << " bytes more after 6000 Java calls";
  }
}

}  // namespace

namespace {

struct Ran {
  int status;       // the exit status, or 128 + the signal that ended it
  std::string err;  // what it said on its standard error
  long peakKiB;     // its peak memory (resident set)
};

// Runs the program with `args`; a `fileLimit` in bytes caps the size of every
// file it writes, with the limit's signal ignored so that a write past it fails
// (EFBIG) as a full disk's would.
Ran runProgram(const std::vector<std::string>& args, long fileLimit = 0) {
  // Made before the fork: the child calls nothing that allocates.
  std::vector<char*> argv = {const_cast<char*>(SURGERY_BIN)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {-1, "no pipe", 0};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    if (fileLimit > 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit {rlim_t(fileLimit), rlim_t(fileLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execv(SURGERY_BIN, argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  Ran r{-1, {}, 0};
  char buf[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    r.err.append(buf, size_t(n));
  }
  ::close(pipeFds[0]);
  int raw = 0;
  struct rusage use {};
  ::wait4(pid, &raw, 0, &use);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.peakKiB = use.ru_maxrss;
  return r;
}

// A dump that cannot be written whole (here: past a 4 KiB file-size limit, as a
// full disk) fails the run and leaves the earlier dump of that name as it was,
// and no temporary file beside it.
TEST(HostFailures, ADumpThatCannotBeWrittenKeepsTheEarlierFileWhole) {
  if (!fs::exists(SURGERY_BIN)) GTEST_SKIP() << SURGERY_BIN << " not built";
  const std::string dir = fake::tempDir("dumpkept");
  const fs::path out = fs::path(dir) / "out";
  fs::create_directories(out);
  const std::string dump = (out / "d.json").string();
  // The main menu's dump is some 20 KiB: past the limit.
  const std::string script = fake::writeFile(dir, "s.txt", "until scene main_screen\ndump " + dump + "\n");
  const std::vector<std::string> args = {"--fresh", "--quiet", "--store", "volatile", "--data", dir + "/data",
                                         "--script", script};
  constexpr long kLimit = 4096;
  Ran first = runProgram(args);
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string earlier = fake::readFile(dump);
  ASSERT_GT(earlier.size(), size_t(kLimit));
  // The same dump again, at a later moment, so that a torn file would differ.
  fake::writeFile(dir, "s.txt", "until scene main_screen\nwait 1\ndump " + dump + "\n");

  Ran limited = runProgram(args, kLimit);
  EXPECT_EQ(limited.status, 1) << limited.err;
  EXPECT_NE(limited.err.find("line 3: dump could not write " + dump + "; the earlier file is kept whole\n"),
            std::string::npos)
      << limited.err;
  EXPECT_NE(limited.err.find("found:    File too large"), std::string::npos) << limited.err;
  const std::string after = fake::readFile(dump);
  EXPECT_TRUE(after == earlier) << "the earlier dump of " << earlier.size() << " bytes was changed, to "
                                << after.size() << " bytes";
  for (const auto& e : fs::directory_iterator(out)) EXPECT_EQ(e.path(), fs::path(dump)) << "left: " << e.path();

  // With room, the later dump replaces it.
  Ran again = runProgram(args);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(fake::readFile(dump), earlier);
}

}  // namespace

namespace {

// A long play stays bounded: thousands of starts of the foot level (whose start
// preloads eleven effects) peak where one start does, with a script as long (the
// script's commands are held for the whole run). The sanitizers keep freed
// memory aside, so there a peak says nothing.
TEST(HostFailures, ThousandsOfLevelStartsPeakWhereOneStartDoes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "peak memory under the address sanitizer";
#endif
  if (!fs::exists(SURGERY_BIN)) GTEST_SKIP() << SURGERY_BIN << " not built";
  const std::string dir = fake::tempDir("starts");
  constexpr int kStarts = 3000;
  std::string many, one = "level 13\nwait 0.1\n";
  for (int i = 0; i < kStarts; ++i) many += "level 13\nwait 0.1\n";
  for (int i = 1; i < 2 * kStarts - 1; ++i) one += "frames 0\n";
  auto run = [&](const std::string& text) {
    const std::string script = fake::writeFile(dir, "s.txt", text);
    return runProgram({"--fresh", "--quiet", "--store", "volatile", "--data", dir + "/data", "--script", script});
  };
  Ran short_ = run(one), long_ = run(many);
  ASSERT_EQ(short_.status, 0) << short_.err;
  ASSERT_EQ(long_.status, 0) << long_.err;
  EXPECT_LT(long_.peakKiB, short_.peakKiB + 1024) << "one start: " << short_.peakKiB << " KiB";
}

// Lines and options refused before the first frame (exit 2) with one line that
// names what is wrong with them: a time-out that is no finite number, numbers
// too near 0 for a double, an asset "folder" that is a file, and a long path
// cut as every token of a message is.
TEST(HostFailures, RefusedInputsSayWhatIsWrongInOneLine) {
  if (!fs::exists(SURGERY_BIN)) GTEST_SKIP() << SURGERY_BIN << " not built";
  const std::string dir = fake::tempDir("words");
  const std::string aFile = fake::writeFile(dir, "plain.txt", "x");
  const std::string longPath = dir + "/" + std::string(5000, 'd');
  struct Case {
    std::string script;  // "" runs the default script
    std::vector<std::string> args;
    std::string line;  // all it says, "S" standing for the script's path
  };
  const std::vector<Case> cases = {
      {"until scene main_screen inf", {}, "S: line 1: time-out 'inf' is not a finite number"},
      {"until scene main_screen -Infinity", {}, "S: line 1: time-out '-Infinity' is not a finite number"},
      {"until scene main_screen 0x10", {}, "S: line 1: time-out '0x10' is not a number"},
      {"until scene main_screen 1e-400", {}, "S: line 1: time-out '1e-400' is out of range (too near 0 to be held)"},
      {"wait inf", {}, "S: line 1: seconds 'inf' is not a finite number"},
      {"wait 1e-320", {}, "S: line 1: seconds '1e-320' is out of range (too near 0 to be held)"},
      {"wait 1e-400", {}, "S: line 1: seconds '1e-400' is out of range (too near 0 to be held)"},
      {"tap 5e-324 5", {}, "S: line 1: x '5e-324' is out of range (too near 0 to be held)"},
      {"expect node Sprite position 1 1e999", {}, "S: line 1: y '1e999' is out of range (too large)"},
      {"", {"--assets", aFile}, "surgery: --assets folder " + shownToken(aFile) + " is not a folder"},
      {"", {"--assets", dir + "/none"}, "surgery: --assets folder " + shownToken(dir + "/none") + " does not exist"},
      {"", {"--data", longPath},
       "surgery: --data folder " + shownToken(longPath) + " cannot be created: File name too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script + " " + (c.args.empty() ? "" : c.args[0]));
    std::vector<std::string> args = {"--quiet", "--data", dir + "/data"};
    std::string script;
    if (!c.script.empty()) {
      script = fake::writeFile(dir, "s.txt", c.script + "\n");
      args.insert(args.end(), {"--script", script});
    }
    args.insert(args.end(), c.args.begin(), c.args.end());
    Ran r = runProgram(args);
    std::string want = c.line;
    if (want.rfind("S: ", 0) == 0) want = script + want.substr(1);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, want + "\n");
  }
  EXPECT_LT(shownToken(longPath).size(), 90u);
}

}  // namespace
