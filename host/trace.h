// The host's trace: every engine event (scene changes, sounds, settings writes
// and flushes, Java calls, the game's log lines) as one line stamped with the
// game time, "[   12.350] scene replace Brain_Surgery". Lines are printed unless
// quiet and always kept, so that scripts can wait for them.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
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

  // Lines since the last mark (or since install), as printed without the stamp.
  bool containsSinceMark(const std::string& needle) const;
  std::vector<std::string> linesSinceMark() const;
  void mark();
  // Every line since install, with stamps (tests compare whole runs).
  std::vector<std::string> allLines() const;

 private:
  void add(double gameTime, const std::string& category, const std::string& text);

  std::FILE* out_;
  mutable std::mutex mutex_;
  std::vector<std::string> stamped_;
  std::vector<std::string> plain_;
  size_t markAt_ = 0;
  int logSink_ = 0;
  bool installed_ = false;
};
