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
// Scripts use it to open a level directly.
eng::Scene* surgerySceneForLevel(int level);
