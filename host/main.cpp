// `surgery`: the game's native library run headless (or in a window), the host
// playing the device and the Java side.
#include <csignal>
#include <string>
#include <vector>

#include "real_game.h"
#include "host.h"
#include "drawing_module.h"
#include "end_request.h"

int main(int argc, char** argv) {
  // A write past the file-size limit (ulimit -f) fails with EFBIG, which each
  // writer (snapshot, dump, trace, store) reports and cleans up after, instead
  // of the signal ending the program with no word.
  std::signal(SIGXFSZ, SIG_IGN);
  // A termination request, headless or in a window, ends the run with the
  // settings store flushed rather than where it stands.
  catchEndRequests();
  return runHost(std::vector<std::string>(argv + 1, argv + argc), gameHooks(), nullptr, drawingModule());
}
