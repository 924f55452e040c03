// Internal: the first check of every JSON file the engine reads (the settings
// store, skeletons): parsed without exceptions, and an object at the top.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace eng::detail {

// `doc` := the parsed text. False, with `why` saying so, when the text is not
// valid JSON or not a JSON object.
inline bool parseJsonObject(const std::string& text, nlohmann::json& doc, std::string& why) {
  doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    why = "not valid JSON";
    return false;
  }
  if (!doc.is_object()) {
    why = "not a JSON object";
    return false;
  }
  return true;
}

}  // namespace eng::detail
