// The settings store's loading over any file: it loads the values or keeps the
// file aside and starts empty, and never crashes or keeps a value of a type the
// store does not hold.
#include <cstdlib>
#include <fstream>

#include "eng/settings.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  fuzz::quietLog();
  const fs::path dir = fuzz::scratchDir() / "store";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  {
    std::ofstream out(dir / "settings.json", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  eng::UserDefault::setDataDirectory(dir.string());
  const bool keptAside = fs::exists(dir / "settings.json.corrupt-1");
  const auto& entries = eng::UserDefault::getInstance()->entries();
  if (keptAside && !entries.empty()) std::abort();  // a rejected file loads nothing
  if (!keptAside && !fs::exists(dir / "settings.json")) std::abort();  // nor is a good one moved
  eng::UserDefault::setDataDirectory("");
  return 0;
}
