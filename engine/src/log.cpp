// The log. Lines may come from the SDK's threads as well as the engine thread,
// so the sink list is guarded; a sink may log again (recursive lock).
#include "eng/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

#include "eng/trace.h"

namespace eng {

namespace {

struct Sinks {
  std::recursive_mutex mutex;
  std::vector<std::pair<int, LogSink>> list;
  int nextId = 1;
};

Sinks& sinks() {
  static Sinks* s = new Sinks;  // outlives static destructors that still log
  return *s;
}

const char* levelName(LogLevel l) {
  switch (l) {
    case LogLevel::Debug: return "D";
    case LogLevel::Info: return "I";
    case LogLevel::Warn: return "W";
    case LogLevel::Error: return "E";
  }
  return "?";
}

}  // namespace

void logLine(LogLevel level, const std::string& tag, const std::string& text) {
  Sinks& s = sinks();
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.list.empty()) {
      std::fprintf(stderr, "%s/%s: %s\n", levelName(level), tag.c_str(), text.c_str());
    } else {
      // Index loop: a sink may add or remove sinks.
      for (size_t i = 0; i < s.list.size(); ++i) {
        LogSink sink = s.list[i].second;
        sink(level, tag, text);
      }
    }
  }
  if (traceEnabled()) trace("log", tag + ": " + text);
}

void log(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  if (size_t(n) < sizeof buf) {
    logLine(LogLevel::Info, "game", buf);
    return;
  }
  std::string big(size_t(n) + 1, '\0');
  va_start(ap, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  va_end(ap);
  big.resize(size_t(n));
  logLine(LogLevel::Info, "game", big);
}

int addLogSink(LogSink sink) {
  Sinks& s = sinks();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  int id = s.nextId++;
  s.list.emplace_back(id, std::move(sink));
  return id;
}

void removeLogSink(int id) {
  Sinks& s = sinks();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  for (size_t i = 0; i < s.list.size(); ++i)
    if (s.list[i].first == id) {
      s.list.erase(s.list.begin() + long(i));
      return;
    }
}

LogCapture::LogCapture() {
  id_ = addLogSink([this](LogLevel level, const std::string& tag, const std::string& text) {
    lines_.push_back({level, tag, text});
  });
}

LogCapture::~LogCapture() { removeLogSink(id_); }

int LogCapture::count(const std::string& needle) const {
  int n = 0;
  for (const Line& l : lines_)
    if (l.text.find(needle) != std::string::npos) ++n;
  return n;
}

}  // namespace eng
