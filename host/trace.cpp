#include "trace.h"

#include "eng/log.h"
#include "eng/trace.h"

Trace::Trace(std::FILE* out) : out_(out) {}

Trace::~Trace() { uninstall(); }

std::string Trace::format(double gameTime, const std::string& category, const std::string& text) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%9.3f] ", gameTime);
  return stamp + category + " " + text;
}

void Trace::install() {
  if (installed_) return;
  installed_ = true;
  eng::setTraceSink([this](double t, const std::string& category, const std::string& text) {
    add(t, category, text);
  });
  // The engine copies every log line into the trace itself; this sink keeps
  // them off standard error, except errors when nothing is printed.
  logSink_ = eng::addLogSink([this](eng::LogLevel level, const std::string& tag, const std::string& text) {
    if (!out_ && level == eng::LogLevel::Error)
      std::fprintf(stderr, "E/%s: %s\n", tag.c_str(), text.c_str());
  });
}

void Trace::uninstall() {
  if (!installed_) return;
  installed_ = false;
  eng::setTraceSink(nullptr);
  eng::removeLogSink(logSink_);
  if (out_) std::fflush(out_);
}

void Trace::add(double gameTime, const std::string& category, const std::string& text) {
  std::string line = format(gameTime, category, text);
  // Lines may come from the Java side's threads as well as the engine thread.
  std::lock_guard lock(mutex_);
  if (out_) {
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
  }
  stamped_.push_back(std::move(line));
  plain_.push_back(category + " " + text);
}

bool Trace::containsSinceMark(const std::string& needle) const {
  std::lock_guard lock(mutex_);
  for (size_t i = markAt_; i < plain_.size(); ++i)
    if (plain_[i].find(needle) != std::string::npos) return true;
  return false;
}

std::vector<std::string> Trace::linesSinceMark() const {
  std::lock_guard lock(mutex_);
  return {plain_.begin() + long(markAt_), plain_.end()};
}

void Trace::mark() {
  std::lock_guard lock(mutex_);
  markAt_ = plain_.size();
}

std::vector<std::string> Trace::allLines() const {
  std::lock_guard lock(mutex_);
  return stamped_;
}
