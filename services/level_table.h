// The one mapping from level number to surgery scene. The case conversation opens
// a level through it and the HUD restarts the level being played through it, so
// both always agree on which scene a level is.
#pragma once

#include <array>

namespace eng {
class Scene;
}

namespace services {

using SceneFactory = eng::Scene* (*)();

struct LevelRow {
  int level;
  SceneFactory factory;
  // The scene's class, for traces and tests.
  const char* sceneClass;
};

// Levels 1..18 in order.
extern const std::array<LevelRow, 18> kLevelTable;

// A new scene of the level's surgery, or nullptr for a level outside 1..18.
eng::Scene* surgeryScene(int level);

}  // namespace services
