// What the host needs of the game, passed in by main.cpp. The host library itself
// names no game symbol, so that its tests can run it over a small stand-in
// application instead of the whole game.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace eng {
class Scene;
}

// The JNI shape of the SDK's three rewarded-video exports: (environment, calling
// object), both unused by the game.
using JniReport = void (*)(void* env, void* thiz);

struct GameHooks {
  // The library entry the platform glue calls on load; creates the application.
  void (*libraryEntry)(void* env) = nullptr;
  // The game's shared globals by name, for dumps and `global` checks.
  std::vector<std::pair<std::string, double>> (*globals)() = nullptr;
  // A level started as the game starts it, its surgery scene returned for the
  // `level` command to run (nullptr outside 1..18).
  eng::Scene* (*sceneForLevel)(int level) = nullptr;
  // The SDK's reports: a video loaded, failed to load, reward earned.
  JniReport rewardLoaded = nullptr;
  JniReport rewardFailed = nullptr;
  JniReport rewardEarned = nullptr;
};
