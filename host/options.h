// The command line of `surgery`.
#pragma once

#include <string>
#include <vector>

struct Options {
  // The device's frame size in pixels.
  int frameWidth = 1024;
  int frameHeight = 768;
  // Where the settings store lives; "" picks the per-user data folder.
  std::string dataDir;
  // Empty the store before the game starts (scripted tests start from a new install).
  bool fresh = false;
  // Flushes replace the store's file atomically but skip the syncs to the disk:
  // a crash of the program keeps the old file or the new one, a power cut may
  // lose both. For scripted runs whose store is thrown away.
  bool volatileStore = false;
  // Seed of the C library's pseudo-random numbers (and the monkey's default).
  unsigned seed = 1;
  // "" runs the built-in default script; "-" reads standard input.
  std::string scriptPath;
  // "" prints the trace on standard output.
  std::string tracePath;
  bool quiet = false;
  // Pace frames to the wall clock instead of running them as fast as possible.
  bool realtime = false;
  // Level to start at (1..18), as if the script's first line were `level N`; 0: none.
  int level = 0;
  // The asset folder (images, size tables, particles, skeletons).
  std::string assetDir;
  // Show the game in a window of the frame size and play it with the mouse; plays
  // sound. Its script runs as fast as it can (until a `realtime` line); what
  // follows the script, the person playing, is paced to the clock.
  bool window = false;
  // Play effects and music whose files are in the asset folder; paces frames to
  // the clock.
  bool sound = false;
};

enum class OptionsResult { Run, Help, Error };

// Fills `out` from argv; on Error `error` says what was wrong.
OptionsResult parseOptions(const std::vector<std::string>& args, Options& out, std::string& error);

std::string usageText();

// $XDG_DATA_HOME/surgery, else ~/.local/share/surgery, else ./surgery-data.
std::string defaultDataDir();
