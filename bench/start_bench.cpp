// What a headless start costs: `surgery --help` and a one-frame scripted run,
// each started many times, alternating between three programs built from the
// same host: `surgery` (drawing in a module loaded on demand), a baseline that
// never links SDL, and the program as it was with SDL linked in. Reports the
// median wall time of a start and the peak resident memory, and each program's
// ratio to the baseline (goal: surgery at most 1.5 x on both).
//   start_bench [RUNS]     starts per program and command (default 40)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Start {
  double ms;
  long peakKiB;
};

// Runs `program args`, output to /dev/null; its wall time and peak RSS.
Start startOnce(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "start_bench: cannot start %s\n", program.c_str());
    std::exit(1);
  }
  int status = 0;
  rusage use{};
  ::wait4(pid, &status, 0, &use);
  auto t1 = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&files);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "start_bench: %s failed (status %d)\n", program.c_str(), status);
    std::exit(1);
  }
  return {std::chrono::duration<double, std::milli>(t1 - t0).count(), use.ru_maxrss};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  const fs::path dir = fs::temp_directory_path() / ("start_bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string script = (dir / "one_frame.txt").string();
  std::ofstream(script) << "frames 1\n";

  struct Program {
    const char* name;
    std::string path;
  };
  const std::vector<Program> programs = {
      {"no SDL (baseline)", HEADLESS_HOST_BIN}, {"surgery", SURGERY_BIN}, {"SDL linked (before)", LINKED_HOST_BIN}};
  struct Command {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Command> commands = {
      {"--help", {"--help"}},
      {"one frame", {"--quiet", "--fresh", "--data", (dir / "data").string(), "--script", script}},
  };

  std::printf("%-10s %-20s %10s %10s %8s %8s\n", "command", "program", "median ms", "peak KiB", "time x",
              "RSS x");
  bool within = true;
  for (const Command& c : commands) {
    std::vector<std::vector<double>> ms(programs.size());
    std::vector<long> peak(programs.size(), 0);
    // Alternating, so that a busy moment of the machine falls on all three alike.
    for (size_t p = 0; p < programs.size(); ++p) startOnce(programs[p].path, c.args);  // warm the cache
    for (int r = 0; r < runs; ++r)
      for (size_t p = 0; p < programs.size(); ++p) {
        Start s = startOnce(programs[p].path, c.args);
        ms[p].push_back(s.ms);
        peak[p] = std::max(peak[p], s.peakKiB);
      }
    const double baseMs = median(ms[0]);
    for (size_t p = 0; p < programs.size(); ++p) {
      double timeRatio = median(ms[p]) / baseMs, rssRatio = double(peak[p]) / double(peak[0]);
      std::printf("%-10s %-20s %10.2f %10ld %8.2f %8.2f\n", c.name, programs[p].name, median(ms[p]), peak[p],
                  timeRatio, rssRatio);
      if (p == 1 && (timeRatio > 1.5 || rssRatio > 1.5)) within = false;
    }
  }
  std::printf("surgery %s 1.5 x the baseline in start time and peak RSS\n", within ? "within" : "NOT within");
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
