// The host's trace: every engine event (scene changes, sounds, settings writes
// and flushes, Java calls, the game's log lines) as one line stamped with the
// game time, "[   12.350] scene replace Brain_Surgery". Lines are printed unless
// quiet, and never kept: for the texts that the script's `trace` conditions look
// for, only whether each has appeared since the last mark is remembered, so a
// run of any length holds as much as its script names.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class Trace {
 public:
  // out: where lines are printed (nullptr: nowhere). Not owned.
  explicit Trace(std::FILE* out);
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // Becomes the engine's trace sink and a log sink; uninstall undoes both.
  void install();
  void uninstall();

  // Formats one line as printed.
  static std::string format(double gameTime, const std::string& category, const std::string& text);

  // A text that a `trace` condition looks for (watching it twice is harmless).
  void watch(const std::string& needle);
  // Whether a line containing the watched text, as printed without the stamp,
  // appeared since the last mark (or since install); false for a text not watched.
  bool containsSinceMark(const std::string& needle) const;
  void mark();
  // Writes out the lines printed so far (a no-op when there are none).
  void flush();

 private:
  void add(double gameTime, const std::string& category, const std::string& text);

  std::FILE* out_;
  mutable std::mutex mutex_;
  // Each watched text, and whether it has appeared since the last mark.
  std::vector<std::pair<std::string, bool>> watched_;
  int logSink_ = 0;
  bool installed_ = false;
};
