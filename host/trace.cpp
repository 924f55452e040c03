/*
 * Receives the engine's trace lines, prints them to an optional stream and records which watched
 * texts have appeared. Lines are not stored, so a text must be watched before the line that should
 * satisfy it arrives. The installed callbacks hold a pointer to this object, and the destructor
 * removes them.
 */
#include "trace.h"

#include "eng/log.h"
#include "eng/trace.h"

Trace::Trace(std::FILE* out) : out_(out) {}

Trace::~Trace() { uninstall(); }

std::string Trace::format(double gameTime, const std::string& category, const std::string& text) {
  char stamp[32];
  // A time of 1.5 gives "[    1.500] ", which keeps the columns aligned.
  std::snprintf(stamp, sizeof stamp, "[%9.3f] ", gameTime);
  return stamp + category + " " + text;
}

void Trace::install() {
  // A second pass would add another log sink and lose the id needed to remove the first.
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
  // Lines may come from the Java side's threads as well as the engine thread.
  std::lock_guard lock(mutex_);
  if (out_) {
    std::string line = format(gameTime, category, text);
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
  }
  if (watched_.empty()) return;
  // The time stamp is left out, so a watched text can match the category and text but not the
  // time.
  const std::string plain = category + " " + text;
  for (auto& [needle, seen] : watched_)
    if (!seen && plain.find(needle) != std::string::npos) seen = true;
}

void Trace::watch(const std::string& needle) {
  std::lock_guard lock(mutex_);
  for (const auto& w : watched_)
    if (w.first == needle) return;
  // Starts unseen whatever passed earlier; watching a known text again keeps its flag.
  watched_.emplace_back(needle, false);
}

bool Trace::containsSinceMark(const std::string& needle) const {
  std::lock_guard lock(mutex_);
  for (const auto& [text, seen] : watched_)
    if (text == needle) return seen;
  // A text that was not watched reads as not seen.
  return false;
}

void Trace::mark() {
  std::lock_guard lock(mutex_);
  for (auto& w : watched_) w.second = false;
}

void Trace::flush() {
  std::lock_guard lock(mutex_);
  if (out_) std::fflush(out_);
}
