// Reference counting and the end-of-frame autorelease pool.
// The pool keeps its storage between frames so that a frame which creates
// nothing touches the heap not at all.
#include "eng/ref.h"

#include <atomic>
#include <cassert>
#include <vector>

namespace eng {

namespace {

std::atomic<int64_t> g_live{0};

struct Pool {
  std::vector<Ref*> pending;
  // Swapped with `pending` while draining, so that objects autoreleased by a
  // destructor land in the next round instead of the list being walked.
  std::vector<Ref*> draining;
};

Pool& pool() {
  static Pool p;
  return p;
}

}  // namespace

Ref::Ref() { g_live.fetch_add(1, std::memory_order_relaxed); }

Ref::~Ref() { g_live.fetch_sub(1, std::memory_order_relaxed); }

Ref* Ref::autorelease() {
  pool().pending.push_back(this);
  return this;
}

int64_t Ref::liveObjects() { return g_live.load(std::memory_order_relaxed); }

void drainAutoreleasePool() {
  Pool& p = pool();
  while (!p.pending.empty()) {
    p.draining.swap(p.pending);
    for (Ref* r : p.draining) r->release();
    p.draining.clear();
  }
}

}  // namespace eng
