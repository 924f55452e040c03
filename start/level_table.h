// The one mapping from level number to surgery scene, kept where the game is put
// together: it names every scene class, so nothing below the scenes includes it.
// The case conversation and the HUD reach it through services::surgeryScene
// (services/level_scene.h), which it defines; scripts through
// surgerySceneForLevel (start/entry.h).
#pragma once

#include <array>

namespace eng {
class Scene;
}

using SceneFactory = eng::Scene* (*)();

struct LevelRow {
  int level;
  SceneFactory factory;
  // The scene's class, for traces and tests.
  const char* sceneClass;
};

// Levels 1..18 in order.
extern const std::array<LevelRow, 18> kLevelTable;
