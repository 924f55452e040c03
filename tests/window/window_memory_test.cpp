// A window's memory over a long play: `surgery --window` playing every level at
// the device's pace (so that every level is drawn, frame after frame) peaks
// about as high as one playing the first three. What a draw needs is one
// scene's pictures; a window that kept every picture it ever drew would grow
// with each level it meets (some 550 MB for the eighteen, without art).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A window run of the first `levels` levels, a second of each at the device's
// pace, started in a folder of its own.
class PacedPlay {
 public:
  PacedPlay(const std::string& name, int levels) {
    dir_ = fs::temp_directory_path() / ("window-memory-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    {
      std::ofstream script(dir_ / "script.txt");
      script << "realtime\n";
      for (int n = 1; n <= levels; ++n) script << "level " << n << "\nwait 1\n";
      script << "quit\n";
    }
    std::vector<std::string> args = {SURGERY_BIN,   "--window", "--fresh", "--quiet", "--store", "volatile",
                                     "--data",      (dir_ / "data").string(), "--script",
                                     (dir_ / "script.txt").string()};
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(SURGERY_BIN, argv.data());
      ::_exit(127);
    }
  }
  ~PacedPlay() {
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Waits for the end; the exit status, -1 when killed by a signal.
  int finish() {
    int raw = 0;
    struct rusage usage {};
    if (pid_ <= 0 || ::wait4(pid_, &raw, 0, &usage) != pid_) return -1;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    peakKb_ = usage.ru_maxrss;
    return WIFEXITED(raw) ? status_ : -1;
  }
  long peakKb() const { return peakKb_; }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  int status_ = -1;
  long peakKb_ = 0;
};

TEST(WindowMemory, ALongPlayPeaksAsAShortOneDoes) {
  // Side by side: the short run ends while the long one plays on.
  PacedPlay all("all", 18), first("first", 3);
  ASSERT_EQ(first.finish(), 0);
  ASSERT_EQ(all.finish(), 0);
  std::printf("peak memory: %ld kB over 3 levels, %ld kB over 18\n", first.peakKb(), all.peakKb());
  // The sanitizers' allocator holds what is freed in quarantine for a while,
  // so their peak measures that; the runs above still check every free.
  if (kSanitized) return;
  EXPECT_LE(double(all.peakKb()), 1.10 * double(first.peakKb()))
      << "18 levels peak at " << all.peakKb() << " kB, 3 at " << first.peakKb() << " kB";
}

}  // namespace
