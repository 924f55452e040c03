// The baseline of start_bench: the host program as it would be with no drawing
// at all, linking nothing of SDL and loading nothing on demand.
#include <string>
#include <vector>

#include "host.h"
#include "real_game.h"

int main(int argc, char** argv) {
  return runHost(std::vector<std::string>(argv + 1, argv + argc), gameHooks());
}
