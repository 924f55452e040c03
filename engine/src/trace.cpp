// The event trace, stamped with the director's game time so that a replay of
// the same inputs prints the same lines.
#include "eng/trace.h"

#include <mutex>

#include "eng/director.h"

namespace eng {

namespace {

struct TraceState {
  std::recursive_mutex mutex;
  TraceSink sink;
};

TraceState& state() {
  static TraceState* s = new TraceState;
  return *s;
}

}  // namespace

void setTraceSink(TraceSink sink) {
  TraceState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.sink = std::move(sink);
}

bool traceEnabled() {
  TraceState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return bool(s.sink);
}

void trace(const std::string& category, const std::string& text) {
  TraceState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (!s.sink) return;
  s.sink(Director::getInstance()->getTotalTime(), category, text);
}

}  // namespace eng
