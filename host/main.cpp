// `surgery`: the game's native library run headless (or in a window), the host
// playing the device and the Java side.
#include <string>
#include <vector>

#include "app/entry.h"
#include "bridges/PromolyCallbacks.h"
#include "host.h"
#include "window_output.h"

int main(int argc, char** argv) {
  GameHooks hooks;
  hooks.libraryEntry = &game_library_entry;
  hooks.globals = &sharedGlobalValues;
  hooks.sceneForLevel = &surgerySceneForLevel;
  hooks.rewardLoaded = &Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnRewardADLoaded;
  hooks.rewardFailed = &Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnRewardAdFailedToLoad;
  hooks.rewardEarned = &Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnUserEarnedReward;
  return runHost(std::vector<std::string>(argv + 1, argv + argc), hooks, nullptr, sdlOutput());
}
