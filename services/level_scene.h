// The surgery scene of a level, as the case conversation opens it and the HUD
// restarts the level being played. The services do not know the scene classes:
// the level table that names them belongs to where the game is put together
// (start/level_table.cpp), which defines this function, so the conversation and
// the HUD always agree with it on which scene a level is.
#pragma once

namespace eng {
class Scene;
}

namespace services {

// A new scene of the level's surgery, or nullptr for a level outside 1..18.
eng::Scene* surgeryScene(int level);

}  // namespace services
