// The script reader over any bytes: it accepts or names the first bad line, and
// never crashes, hangs or accepts a time the frame counter cannot hold.
#include <cstdlib>

#include "fuzz_target.h"
#include "script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quietLog();
  Script script;
  std::string error = parseScript(std::string(reinterpret_cast<const char*>(data), size), script);
  if (!error.empty()) {
    if (error.rfind("line ", 0) != 0) std::abort();  // every message names its line
    return 0;
  }
  for (const Command& c : script.commands) {
    const auto n = c.numbers();
    if (c.op == Command::Op::Wait || c.op == Command::Op::Monkey)
      if (n.empty() || !fitsFrameCounter(n[0])) std::abort();
    if (c.op == Command::Op::Drag && (n.size() != 5 || !fitsFrameCounter(n[4]))) std::abort();
    if (c.op == Command::Op::Until && !fitsFrameCounter(c.timeout())) std::abort();
  }
  return 0;
}
