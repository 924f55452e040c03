// Storage of reference-counted objects: whatever their size and alignment, and
// in whatever order they are freed and made again, no two live objects share a
// byte and each starts where its type needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "eng/node.h"
#include "eng/ref.h"

using namespace eng;

namespace {

// A node carrying Extra bytes of its own, filled with a pattern unique to it.
template <size_t Extra, size_t Align = 64>
class alignas(Align) Padded : public Node {
 public:
  bool init(uint8_t seed) {
    seed_ = seed;
    std::memset(bytes_, seed, Extra);
    return Node::init();
  }
  bool intact() const {
    for (size_t i = 0; i < Extra; ++i)
      if (bytes_[i] != seed_) return false;
    return true;
  }

 private:
  uint8_t seed_ = 0;
  uint8_t bytes_[Extra];
};

struct Kind {
  const char* name;
  size_t size;
  size_t align;
  Node* (*make)(uint8_t seed);
  bool (*intact)(const Node*);
};

template <class T>
Kind kindOf(const char* name) {
  return {name, sizeof(T), alignof(T),
          [](uint8_t seed) -> Node* {
            T* n = makeRef<T>(seed);
            n->retain();
            return n;
          },
          [](const Node* n) { return static_cast<const T*>(n)->intact(); }};
}

TEST(RefStorage, ObjectsOfEverySizeKeepTheirOwnBytesAndAlignment) {
  // Around the sizes a node and its subclasses have, either side of the largest
  // size kept in lists, a whole scene's size, and a stricter alignment.
  const std::vector<Kind> kinds = {
      kindOf<Padded<1>>("just above a node"),
      kindOf<Padded<63>>("a node and a line less a byte"),
      kindOf<Padded<200>>("a sprite's size"),
      kindOf<Padded<1024 - sizeof(Node) - 1>>("just under the largest kept"),
      kindOf<Padded<1024 - sizeof(Node) + 1>>("just over the largest kept"),
      kindOf<Padded<6000>>("a scene's size"),
      kindOf<Padded<100, 128>>("aligned to 128"),
  };
  const int64_t liveBefore = Ref::liveObjects();
  struct Made {
    const Kind* kind;
    Node* node;
  };
  std::vector<Made> made;
  uint8_t seed = 1;
  auto makeRound = [&] {
    for (int i = 0; i < 150; ++i)
      for (const Kind& k : kinds) {
        made.push_back({&k, k.make(seed)});
        seed = uint8_t(seed % 250 + 1);
      }
  };
  auto check = [&] {
    for (const Made& m : made) {
      SCOPED_TRACE(m.kind->name);
      const auto at = reinterpret_cast<uintptr_t>(m.node);
      ASSERT_EQ(at % m.kind->align, 0u);
      ASSERT_TRUE(m.kind->intact(m.node));
    }
  };

  makeRound();
  drainAutoreleasePool();
  check();
  // Every other object freed, in a scattered order, then as many made again into
  // the freed places.
  std::vector<Made> kept;
  for (size_t i = 0; i < made.size(); ++i) {
    size_t j = i * 7919 % made.size();
    if (j % 2)
      made[j].node->release();
    else
      kept.push_back(made[j]);
  }
  made = kept;
  makeRound();
  drainAutoreleasePool();
  check();

  for (const Made& m : made) m.node->release();
  EXPECT_EQ(Ref::liveObjects(), liveBefore);
}

}  // namespace
