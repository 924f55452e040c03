// The host program as it was before its drawing moved into a module: the
// render library and SDL linked in, loaded at every start (start_bench's
// "before").
#include <string>
#include <vector>

#include "host.h"
#include "real_game.h"
#include "window_output.h"

int main(int argc, char** argv) {
  return runHost(std::vector<std::string>(argv + 1, argv + argc), gameHooks(), nullptr, sdlOutput());
}
