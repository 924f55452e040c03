// The shape every fuzz target shares: libFuzzer's entry point, and a quiet log
// (a loader that rejects its input says so in one line, millions of times).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "eng/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// Sends the log nowhere, once per process.
inline void quietLog() {
  static const int sink = eng::addLogSink([](eng::LogLevel, const std::string&, const std::string&) {});
  (void)sink;
}

// A folder of this process's own for the files a loader reads by name.
inline const std::filesystem::path& scratchDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path p = std::filesystem::temp_directory_path() /
                              ("surgery-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return dir;
}

}  // namespace fuzz
