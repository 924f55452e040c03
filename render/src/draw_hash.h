// Hashes of what a draw shows, so that a frame that shows nothing new is not
// drawn again and only what changed is redrawn: the scene renderer's commands
// and the skeleton drawer's pieces hash the same way.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "eng/base.h"

namespace render {

inline uint64_t fnv1a(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

struct Hasher {
  uint64_t h = 1469598103934665603ull;
  void add(uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 1099511628211ull;
  }
  void add(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    add(uint64_t(bits));
  }
  void add(int v) { add(uint64_t(uint32_t(v))); }
  void add(bool v) { add(uint64_t(v)); }
  void add(const std::string& s) { add(fnv1a(s)); }
  void add(eng::Color3B c) { add(uint64_t(c.r) | uint64_t(c.g) << 8 | uint64_t(c.b) << 16); }
  void add(const eng::Color4B& c) {
    add(uint64_t(c.r) | uint64_t(c.g) << 8 | uint64_t(c.b) << 16 | uint64_t(c.a) << 24);
  }
  void add(eng::Vec2 v) { add(v.x); add(v.y); }
  void add(eng::Size s) { add(s.width); add(s.height); }
  void add(const eng::Affine& m) {
    for (float f : {m.a, m.b, m.c, m.d, m.tx, m.ty}) add(f);
  }
};

}  // namespace render
