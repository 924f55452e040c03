// The event trace: one line per engine event (scene changes, sounds, settings
// writes, Java calls), stamped with the game time. The host prints it; tests read
// it. With no sink, events are dropped.
#pragma once

#include <functional>
#include <string>

namespace eng {

// category: "scene", "audio", "settings", "java", "log".
using TraceSink = std::function<void(double gameTime, const std::string& category,
                                     const std::string& text)>;
void setTraceSink(TraceSink sink);
void trace(const std::string& category, const std::string& text);
bool traceEnabled();

}  // namespace eng
