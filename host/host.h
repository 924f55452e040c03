// The whole host program: command line, start-up as the Android glue does it,
// the script, and a clean exit. main.cpp passes in the game; tests pass a small
// stand-in application.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game_hooks.h"
#include "output.h"

// args excludes the program name. Returns the exit status: 0 success, 1 a failed
// check or a store, dump or trace that could not be written, 2 a bad command
// line or script (nothing has run then), or a window or sound that cannot be
// opened. `framesRun`, when given, receives the number of frames the script ran.
// `output` makes what draws and plays (none: headless).
int runHost(const std::vector<std::string>& args, const GameHooks& hooks,
            uint64_t* framesRun = nullptr, const OutputFactory& output = {});

// The script run when none is given: start-up, splash, main menu, level select,
// the first level's conversation and a few seconds of its surgery.
const std::string& defaultScript();
