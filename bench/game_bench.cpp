// The whole game as fast as it runs: one process plays every level script
// (tests/scripts/*_level<N>.txt) from a fresh store, one after another, and
// reports game seconds played per wall-clock second, and per second of the
// process's own processor time (the wall figure also holds the store's syncs,
// which the disk decides). It reports; a failed check is printed but does not
// change the figure.
//   game_bench [--data DIR] [SCRIPT_DIR]    DIR holds the store (default: a
//                                           fresh folder in the temp folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "real_game.h"
#include "host.h"

namespace fs = std::filesystem;

namespace {

double processorSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = SCRIPT_DIR;
  fs::path data = fs::temp_directory_path() / ("game_bench-" + std::to_string(::getpid()));
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--data" && i + 1 < argc)
      data = fs::path(argv[++i]) / ("game_bench-" + std::to_string(::getpid()));
    else
      dir = a;
  }
  std::vector<fs::path> scripts;
  const std::regex level(".*_level[0-9]+\\.txt");
  for (const auto& e : fs::directory_iterator(dir))
    if (std::regex_match(e.path().filename().string(), level)) scripts.push_back(e.path());
  std::sort(scripts.begin(), scripts.end());

  const GameHooks hooks = gameHooks();

  uint64_t frames = 0;
  int failed = 0;
  double wall = 0;
  const double cpu0 = processorSeconds();
  for (const fs::path& script : scripts) {
    std::vector<std::string> args = {"--fresh", "--quiet", "--data", data.string(), "--script",
                                     script.string()};
    uint64_t ran = 0;
    auto t0 = std::chrono::steady_clock::now();
    int status = runHost(args, hooks, &ran);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    wall += s;
    frames += ran;
    if (status != 0) ++failed;
    std::printf("%-24s %8.1f game s %8.3f wall s %s\n", script.filename().c_str(),
                double(ran) / 60.0, s, status == 0 ? "" : "(failed)");
  }
  const double cpu = processorSeconds() - cpu0;
  std::error_code ec;
  fs::remove_all(data, ec);
  double game = double(frames) / 60.0;
  std::printf("%zu scripts, %d failed: %.1f game s in %.3f wall s = %.0f game s per wall s\n",
              scripts.size(), failed, game, wall, wall > 0 ? game / wall : 0.0);
  std::printf("processor time %.3f s = %.0f game s per processor s (store in %s)\n", cpu,
              cpu > 0 ? game / cpu : 0.0, data.parent_path().c_str());
  return 0;
}
