// The log: levelled, tagged lines. Sinks (the host's trace, a test's capture)
// receive every line; with no sink lines go to standard error.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

enum class LogLevel { Debug, Info, Warn, Error };

using LogSink = std::function<void(LogLevel, const std::string& tag, const std::string& text)>;

void logLine(LogLevel level, const std::string& tag, const std::string& text);
// printf-style, tag "game".
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Returns an id for removeLogSink.
int addLogSink(LogSink sink);
void removeLogSink(int id);

// Records the lines logged while it lives (tests).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  struct Line {
    LogLevel level;
    std::string tag, text;
  };
  const std::vector<Line>& lines() const { return lines_; }
  // Lines whose text contains `needle`.
  int count(const std::string& needle) const;
 private:
  int id_;
  std::vector<Line> lines_;
};

}  // namespace eng
