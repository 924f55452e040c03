// A JSON snapshot of what the game shows and stores: the scene stack top first,
// each scene as a tree of nodes (a skeleton with its slots), then the settings store and the shared
// globals. Keys come in a fixed order and numbers are rounded to 1/10000, so two
// dumps of the same state are byte for byte equal and diff well.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "game_hooks.h"

namespace eng {
class Node;
}

nlohmann::ordered_json dumpNode(eng::Node* node);
nlohmann::ordered_json dumpState(const GameHooks& hooks);
// The node's own content box in design units (world space).
struct DumpBox {
  float x, y, w, h;
};
DumpBox worldBox(const eng::Node* node);
