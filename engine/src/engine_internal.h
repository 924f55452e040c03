// Internal: what the engine's modules need from the director without going
// through its public face.
#pragma once

#include <cstdint>

namespace eng {

class ActionManager;
class Scheduler;
class EventDispatcher;

namespace detail {

ActionManager& actionManager();
Scheduler& scheduler();
EventDispatcher& eventDispatcher();
// Number of the frame now running, or of the last one run between frames.
uint64_t currentFrame();
// Writes the settings store if a flush was asked for during the frame now
// ending (settings.cpp).
void flushSettingsDue();

}  // namespace detail
}  // namespace eng
