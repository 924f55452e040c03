// Node selectors for scripts: a path of segments separated by '/', each finding
// descendants (at any depth) of what the previous segment found, starting from
// the running scene:
//   coin_panal            the node's class (the game's own class or the engine's:
//                         Sprite, Label, Button ...)
//   "next.png"            the image file of a sprite or button, or a label's text
//                         (a bare segment with a '.' in it means the same)
//   @name                 the node's name
//   #12                   the node's tag
//   *                     any node
// A segment may end in [i] to keep only its i-th match (0-based, draw order).
// Example: coin_panal/"next.png", Brain_Surgery/thumb_1.png[0], @popup/#2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {
class Node;
}

struct SelectorSegment {
  enum class Kind { Class, Resource, Name, Tag, Any };
  Kind kind = Kind::Any;
  std::string text;
  int tag = 0;
  // -1: every match.
  int index = -1;
};

struct Selector {
  std::vector<SelectorSegment> segments;
  // As written, for messages.
  std::string source;
};

// False with `error` set when the text is not a selector.
bool parseSelector(const std::string& text, Selector& out, std::string& error);

// Matches under `root` (not root itself), in draw order, without duplicates.
std::vector<eng::Node*> findNodes(eng::Node* root, const Selector& sel);

// findNodes with its answers kept while nothing a search reads has changed (the
// root, and eng::Node::lookupGeneration: child lists, z-orders, tags, names,
// image files, label texts, destroyed nodes), so that a condition checked every
// frame walks the tree only in frames after such a change.
class NodeFinder {
 public:
  // Valid until the next call.
  const std::vector<eng::Node*>& find(eng::Node* root, const Selector& sel);
  // Searches that walked the tree so far.
  uint64_t walks() const { return walks_; }

 private:
  struct Kept {
    std::string source;
    std::vector<eng::Node*> nodes;
  };
  eng::Node* root_ = nullptr;
  uint64_t generation_ = 0;
  std::vector<Kept> kept_;
  uint64_t walks_ = 0;
};
