// `surgery`: the game's native library run headless (or in a window), the host
// playing the device and the Java side.
#include <string>
#include <vector>

#include "real_game.h"
#include "host.h"
#include "drawing_module.h"

int main(int argc, char** argv) {
  return runHost(std::vector<std::string>(argv + 1, argv + argc), gameHooks(), nullptr, drawingModule());
}
