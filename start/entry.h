// The library's entry points as the platform glue sees them.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Called when the library is loaded (the VM environment pointer is unused): logs
// one line and creates the application object (eng::Application::getInstance()).
extern "C" void game_library_entry(void* env);

// Name and value of every shared global, for dumps and scripts (ints, floats and
// bools as numbers; pointers as 1 when set, 0 when null). Sorted by name.
std::vector<std::pair<std::string, double>> sharedGlobalValues();

namespace eng {
class Scene;
}

// The surgery scene of a level (1..18) from the level table, nullptr outside it.
eng::Scene* surgerySceneForLevel(int level);

// A level (1..18) started as a tap on the level select starts it, with the case
// conversation skipped: every effect stopped, LEVELNO and DC_Var set to it, the
// select's advertising calls, the start counted, and the three hearts the
// conversation leaves the surgery with. Returns the level's surgery scene for the
// caller to run; outside 1..18 nullptr, and nothing is changed. The time-out's
// and the refill's restarts, the next button and the level lists then go on
// from this level as after a real start. Scripts use it to open a level directly.
eng::Scene* startLevelDirectly(int level);
