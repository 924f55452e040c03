// The whole host program: command line, start-up as the Android glue does it,
// the script, and a clean exit. main.cpp passes in the game; tests pass a small
// stand-in application.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game_hooks.h"

// args excludes the program name. Returns the exit status: 0 success, 1 a failed
// check, 2 a bad command line or script (nothing has run then).
// `framesRun`, when given, receives the number of frames the script ran.
int runHost(const std::vector<std::string>& args, const GameHooks& hooks,
            uint64_t* framesRun = nullptr);

// The script run when none is given: start-up, splash, main menu, level select,
// the first level's conversation and a few seconds of its surgery.
const std::string& defaultScript();
