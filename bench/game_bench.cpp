// The whole game as fast as it runs: one process plays every level script
// (tests/scripts/*_level<N>.txt) from a fresh store, one after another, and
// reports game seconds played per wall-clock second. It reports; a failed check
// is printed but does not change the figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/entry.h"
#include "bridges/PromolyCallbacks.h"
#include "host.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::path(SCRIPT_DIR);
  std::vector<fs::path> scripts;
  const std::regex level(".*_level[0-9]+\\.txt");
  for (const auto& e : fs::directory_iterator(dir))
    if (std::regex_match(e.path().filename().string(), level)) scripts.push_back(e.path());
  std::sort(scripts.begin(), scripts.end());

  GameHooks hooks;
  hooks.libraryEntry = &game_library_entry;
  hooks.globals = &sharedGlobalValues;
  hooks.sceneForLevel = &surgerySceneForLevel;
  hooks.rewardLoaded = &Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnRewardADLoaded;
  hooks.rewardFailed = &Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnRewardAdFailedToLoad;
  hooks.rewardEarned = &Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnUserEarnedReward;

  fs::path data = fs::temp_directory_path() / ("game_bench-" + std::to_string(::getpid()));
  uint64_t frames = 0;
  int failed = 0;
  double wall = 0;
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
  std::error_code ec;
  fs::remove_all(data, ec);
  double game = double(frames) / 60.0;
  std::printf("%zu scripts, %d failed: %.1f game s in %.3f wall s = %.0f game s per wall s\n",
              scripts.size(), failed, game, wall, wall > 0 ? game / wall : 0.0);
  return 0;
}
