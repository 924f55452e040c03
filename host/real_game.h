// The real game's entry points, for the programs that run it (the host program and
// the benchmarks). The host library itself never names a game symbol: its tests
// run a fake application through the same hooks.
#pragma once

#include "start/entry.h"
#include "bridges/PromolyCallbacks.h"
#include "game_hooks.h"

inline GameHooks gameHooks() {
  GameHooks hooks;
  hooks.libraryEntry = &game_library_entry;
  hooks.globals = &sharedGlobalValues;
  hooks.sceneForLevel = &startLevelDirectly;
  hooks.rewardLoaded = &Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnRewardADLoaded;
  hooks.rewardFailed = &Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnRewardAdFailedToLoad;
  hooks.rewardEarned = &Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnUserEarnedReward;
  return hooks;
}
