// The whole game as fast as it runs: one process plays every level script
// (tests/scripts/*_level<N>.txt) from a fresh store, one after another, and
// reports game seconds played per wall-clock second, and per second of the
// process's own processor time, all of it and in user mode alone (the wall
// figure and the system time also hold the store's writes and syncs, which the
// kernel and the disk decide). The scripts are played twice, side by side: with
// the durable store (the default, each flush synced to the disk) and with
// `--store volatile` (the same atomic writes without the syncs). It reports; a
// failed check is printed but does not change the figure.
//   game_bench [--data DIR] [--store durable|volatile] [SCRIPT_DIR]
//     DIR holds the store (default: a fresh folder in the temp folder); --store
//     plays one of the two only.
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

struct Processor {
  double user = 0, system = 0;
};

Processor processorSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return {seconds(u.ru_utime), seconds(u.ru_stime)};
}

}  // namespace

namespace {

struct Pass {
  const char* store;
  uint64_t frames = 0;
  int failed = 0;
  double wall = 0, cpu = 0, user = 0;
  std::vector<double> walls;
  std::vector<uint64_t> ran;
};

void play(Pass& pass, const std::vector<fs::path>& scripts, const fs::path& data,
          const GameHooks& hooks) {
  const Processor cpu0 = processorSeconds();
  for (const fs::path& script : scripts) {
    std::vector<std::string> args = {"--fresh", "--quiet", "--store", pass.store, "--data",
                                     data.string(), "--script", script.string()};
    uint64_t ran = 0;
    auto t0 = std::chrono::steady_clock::now();
    int status = runHost(args, hooks, &ran);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    pass.wall += s;
    pass.walls.push_back(s);
    pass.ran.push_back(ran);
    pass.frames += ran;
    if (status != 0) {
      ++pass.failed;
      std::printf("%s failed with the %s store\n", script.filename().c_str(), pass.store);
    }
  }
  const Processor cpu1 = processorSeconds();
  pass.user = cpu1.user - cpu0.user;
  pass.cpu = pass.user + cpu1.system - cpu0.system;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = SCRIPT_DIR;
  fs::path data = fs::temp_directory_path() / ("game_bench-" + std::to_string(::getpid()));
  std::vector<Pass> passes(2);
  passes[0].store = "durable";
  passes[1].store = "volatile";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) {
      data = fs::path(argv[++i]) / ("game_bench-" + std::to_string(::getpid()));
    } else if (a == "--store" && i + 1 < argc) {
      std::string store = argv[++i];
      std::erase_if(passes, [&](const Pass& p) { return store != p.store; });
    } else {
      dir = a;
    }
  }
  std::vector<fs::path> scripts;
  const std::regex level(".*_level[0-9]+\\.txt");
  for (const auto& e : fs::directory_iterator(dir))
    if (std::regex_match(e.path().filename().string(), level)) scripts.push_back(e.path());
  std::sort(scripts.begin(), scripts.end());

  const GameHooks hooks = gameHooks();
  for (Pass& pass : passes) play(pass, scripts, data, hooks);
  std::error_code ec;
  fs::remove_all(data, ec);

  std::printf("%-24s %8s  wall s:", "", "game s");
  for (const Pass& p : passes) std::printf(" %9s", p.store);
  std::printf("\n");
  for (size_t i = 0; i < scripts.size(); ++i) {
    std::printf("%-24s %8.1f         ", scripts[i].filename().c_str(),
                double(passes.front().ran[i]) / 60.0);
    for (const Pass& p : passes) std::printf(" %9.3f", p.walls[i]);
    std::printf("\n");
  }
  for (const Pass& p : passes) {
    double game = double(p.frames) / 60.0;
    std::printf("%s store: %zu scripts, %d failed: %.1f game s in %.3f wall s = %.0f game s per "
                "wall s; processor %.3f s = %.0f game s per processor s; in user mode %.3f s = "
                "%.0f game s per user processor s\n",
                p.store, scripts.size(), p.failed, game, p.wall, p.wall > 0 ? game / p.wall : 0.0,
                p.cpu, p.cpu > 0 ? game / p.cpu : 0.0, p.user, p.user > 0 ? game / p.user : 0.0);
  }
  if (passes.size() == 2 && passes[0].wall > 0 && passes[1].wall > 0)
    std::printf("volatile / durable: %.2f x the wall time, %.2f x the processor time (store in %s)\n",
                passes[1].wall / passes[0].wall, passes[0].cpu > 0 ? passes[1].cpu / passes[0].cpu : 0.0,
                data.parent_path().c_str());
  return 0;
}
