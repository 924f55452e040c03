/*
 * Turns selector text into segments and runs them against a node tree. Parsing splits the text at
 * slashes and classifies each piece, stopping with a message at the first bad one. Searching
 * starts with the root as the only current node and, segment by segment, replaces that set with
 * the matching descendants. The finder keeps answers by selector source text until the root or the
 * engine's lookup generation changes.
 */
#include "selector.h"

#include <algorithm>
#include <cctype>

#include "eng/node.h"
#include "script.h"

namespace {

// Splits on '/' outside double quotes.
bool splitSegments(const std::string& text, std::vector<std::string>& out, std::string& error) {
  std::string cur;
  bool inQuotes = false;
  for (char c : text) {
    // The quotes stay in the piece, because parseSegment needs them to tell quoted text from the
    // other kinds.
    if (c == '"') inQuotes = !inQuotes;
    if (c == '/' && !inQuotes) {
      out.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  if (inQuotes) {
    error = "unclosed quote in selector " + shownToken(text);
    return false;
  }
  // Pushed even when empty, so a trailing slash or an empty text is refused by parseSegment. A
  // parsed selector therefore has at least one segment.
  out.push_back(cur);
  return true;
}

bool isIdentifier(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    // isalnum is undefined for negative values, which a plain char can hold for non-ASCII bytes.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

bool parseSegment(std::string seg, SelectorSegment& out, std::string& error) {
  if (seg.empty()) {
    error = "empty segment";
    return false;
  }
  // A trailing [i], outside any quotes.
  if (seg.back() == ']') {
    auto open = seg.rfind('[');
    auto lastQuote = seg.rfind('"');
    if (open == std::string::npos || (lastQuote != std::string::npos && lastQuote > open)) {
      error = "']' without '[' in " + shownToken(seg);
      return false;
    }
    long i = 0;
    // For thumb_1.png[0], open is 11 and the size 14, so one character, "0", is taken from
    // position 12.
    if (!parseLong(seg.substr(open + 1, seg.size() - open - 2), i) || i < 0) {
      error = "index in " + shownToken(seg) + " is not a number from 0 up";
      return false;
    }
    out.index = int(i);
    seg.resize(open);
    if (seg.empty()) {
      error = "an index needs something to pick from";
      return false;
    }
  }
  // Quotes are tested before the special characters, so "*" or "#12" in quotes is matched as text,
  // not as any node or a tag.
  if (seg.front() == '"') {
    if (seg.size() < 2 || seg.back() != '"') {
      error = "badly quoted segment " + shownToken(seg);
      return false;
    }
    out.kind = SelectorSegment::Kind::Resource;
    out.text = seg.substr(1, seg.size() - 2);
  } else if (seg == "*") {
    out.kind = SelectorSegment::Kind::Any;
  } else if (seg.front() == '@') {
    out.kind = SelectorSegment::Kind::Name;
    out.text = seg.substr(1);
    if (out.text.empty()) {
      error = "'@' needs a name";
      return false;
    }
  } else if (seg.front() == '#') {
    long tag = 0;
    if (!parseLong(seg.substr(1), tag)) {
      error = shownToken(seg) + ": a tag is a whole number";
      return false;
    }
    out.kind = SelectorSegment::Kind::Tag;
    out.tag = int(tag);
  } else if (seg.find('.') != std::string::npos) {
    out.kind = SelectorSegment::Kind::Resource;
    out.text = seg;
  } else if (isIdentifier(seg)) {
    out.kind = SelectorSegment::Kind::Class;
    out.text = seg;
  } else {
    error = shownToken(seg) + " is neither a class name, \"image or text\", @name nor #tag";
    return false;
  }
  return true;
}

bool matches(const eng::Node* n, const SelectorSegment& s) {
  switch (s.kind) {
    case SelectorSegment::Kind::Class: return n->getClassName() == s.text;
    case SelectorSegment::Kind::Resource: return n->getDescription() == s.text;
    case SelectorSegment::Kind::Name: return n->getName() == s.text;
    case SelectorSegment::Kind::Tag: return n->getTag() == s.tag;
    case SelectorSegment::Kind::Any: return true;
  }
  return false;
}

// `unique`: out cannot already hold a match (one root so far), so the
// duplicate check, linear in what was found, is skipped.
void collect(eng::Node* n, const SelectorSegment& s, std::vector<eng::Node*>& out, bool unique) {
  // A match goes in before its own descendants, and the search goes on below it, so nested matches
  // are found too.
  for (eng::Node* child : n->getChildren()) {
    if (matches(child, s) && (unique || std::find(out.begin(), out.end(), child) == out.end()))
      out.push_back(child);
    collect(child, s, out, unique);
  }
}

}  // namespace

bool parseSelector(const std::string& text, Selector& out, std::string& error) {
  // On failure out keeps the source and the segments read so far, so use it only after true.
  out = Selector{};
  out.source = text;
  std::vector<std::string> parts;
  if (!splitSegments(text, parts, error)) return false;
  for (const std::string& p : parts) {
    SelectorSegment seg;
    std::string why;
    if (!parseSegment(p, seg, why)) {
      error = "bad selector " + shownToken(text) + ": " + why;
      return false;
    }
    out.segments.push_back(seg);
  }
  return true;
}

std::vector<eng::Node*> findNodes(eng::Node* root, const Selector& sel) {
  std::vector<eng::Node*> current;
  if (!root) return current;
  current.push_back(root);
  for (const SelectorSegment& seg : sel.segments) {
    std::vector<eng::Node*> next;
    // When one current node is an ancestor of another, both reach the same descendants, hence the
    // duplicate check for more than one.
    for (eng::Node* n : current) collect(n, seg, next, current.size() == 1);
    // The index counts over the matches of all current nodes together: with two sibling panels
    // holding one sprite each, [1] picks the second panel's sprite. An index past the end gives no
    // match.
    if (seg.index >= 0) {
      if (size_t(seg.index) < next.size())
        next = {next[size_t(seg.index)]};
      else
        next.clear();
    }
    current = std::move(next);
    if (current.empty()) break;
  }
  return current;
}

const std::vector<eng::Node*>& NodeFinder::find(eng::Node* root, const Selector& sel) {
  const uint64_t generation = eng::Node::lookupGeneration();
  if (root != root_ || generation != generation_) {
    root_ = root;
    generation_ = generation;
    kept_.clear();
  }
  // A script names a few dozen selectors: a linear look-up is enough.
  for (const Kept& k : kept_)
    if (k.source == sel.source) return k.nodes;
  // The reference returned points into kept_, which a later call may clear or reallocate.
  ++walks_;
  kept_.push_back({sel.source, findNodes(root, sel)});
  return kept_.back().nodes;
}
