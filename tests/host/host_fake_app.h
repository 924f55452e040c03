// A small stand-in for the game, so that the host can be tested without it: an
// application that launches like the game's, a home layer with a button, a
// label per recorded touch fact and a reward button, a pop-up pushed by the back
// key, per-level scenes, globals and the three reward exports.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "game_hooks.h"

namespace fake {

GameHooks hooks();

// What the fake reward exports saw, reset by every library entry.
struct ReportLog {
  // "loaded", "failed", "earned" in the order the exports were called.
  std::vector<std::string> calls;
  std::vector<std::thread::id> callThreads;
  // The same reports as the engine thread received them.
  std::vector<std::string> delivered;
  std::vector<std::thread::id> deliveredThreads;
};
ReportLog reportLog();

// Number of launches (applicationDidFinishLaunching) since the process started.
int launches();

// Runs the host over the fake game; returns the exit status.
int run(const std::vector<std::string>& args);

// A fresh folder under the test temp dir.
std::string tempDir(const std::string& name);
// Writes text to a file and returns its path.
std::string writeFile(const std::string& dir, const std::string& name, const std::string& text);
std::string readFile(const std::string& path);

}  // namespace fake
