// Reference counting and the end-of-frame autorelease pool.
// The pool keeps its storage between frames so that a frame which creates
// nothing touches the heap not at all.
#include "eng/ref.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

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

// ---- storage of Ref objects
// Sizes up to kLargestKept bytes are kept, in classes of kGrain bytes; a class's
// free blocks are chained through their first word. Blocks come from slabs that
// are never given back (a scene's worth of nodes is made again by the next
// scene). Larger objects (whole scenes) and stricter alignments go to the heap.
// Each thread keeps its own lists, so a block freed on another thread than the
// one that made it simply joins that thread's lists. Under AddressSanitizer
// every object goes to the heap, where a use after free is caught.
constexpr size_t kGrain = 64;
constexpr size_t kLargestKept = 1024;
constexpr size_t kClasses = kLargestKept / kGrain;
constexpr size_t kSlabBytes = 64 * 1024;
// A thread's first kPlainSlabs slabs (1 MiB) come from the heap one by one;
// later ones are cut from chunks of kChunkBytes, aligned to their size, which
// the system is asked to back with large pages. A scene of many thousands of
// nodes reached in any order (removals, lookups) then needs one address
// translation per 2 MiB instead of one per 4 KiB page, while a small program
// pays no large page at all.
constexpr size_t kPlainSlabs = 16;
constexpr size_t kChunkBytes = 2 * 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif

struct FreeBlock {
  FreeBlock* next;
};

// Zero-initialised and trivially destructible: no guard on a thread's first use.
struct FreeLists {
  FreeBlock* head[kClasses];
  // The rest of the current chunk: [chunkNext, chunkEnd).
  char* chunkNext;
  char* chunkEnd;
  size_t slabsTaken;
};
thread_local FreeLists t_free;

char* newSlab() {
  FreeLists& t = t_free;
  if (t.slabsTaken++ < kPlainSlabs)
    return static_cast<char*>(::operator new(kSlabBytes, std::align_val_t(kGrain)));
  if (t.chunkNext == t.chunkEnd) {
    t.chunkNext = static_cast<char*>(::operator new(kChunkBytes, std::align_val_t(kChunkBytes)));
    t.chunkEnd = t.chunkNext + kChunkBytes;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only a hint: where large pages are off, the chunk is plain pages.
    madvise(t.chunkNext, kChunkBytes, MADV_HUGEPAGE);
#endif
  }
  char* slab = t.chunkNext;
  t.chunkNext += kSlabBytes;
  return slab;
}

bool kept(size_t size, size_t align) { return kKeepBlocks && size <= kLargestKept && align <= kGrain; }

size_t classOf(size_t size) { return size == 0 ? 0 : (size - 1) / kGrain; }

void* takeBlock(size_t size) {
  const size_t cls = classOf(size);
  FreeBlock*& head = t_free.head[cls];
  if (FreeBlock* b = head) {
    head = b->next;
    return b;
  }
  // A new slab: block 0 is handed out, the rest are chained in address order.
  const size_t block = (cls + 1) * kGrain;
  const size_t count = kSlabBytes / block;
  static_assert(kLargestKept * 8 <= kSlabBytes, "a slab holds at least eight blocks");
  char* slab = newSlab();
  for (size_t i = count - 1; i >= 1; --i) {
    auto* b = reinterpret_cast<FreeBlock*>(slab + i * block);
    b->next = head;
    head = b;
  }
  return slab;
}

void giveBlock(void* p, size_t size) {
  auto* b = static_cast<FreeBlock*>(p);
  FreeBlock*& head = t_free.head[classOf(size)];
  b->next = head;
  head = b;
}

void* allocate(size_t size, size_t align) {
  if (kept(size, align)) return takeBlock(size);
  return ::operator new(size, std::align_val_t(std::max(align, kGrain)));
}

void deallocate(void* p, size_t size, size_t align) noexcept {
  if (!p) return;
  if (kept(size, align))
    giveBlock(p, size);
  else
    ::operator delete(p, std::align_val_t(std::max(align, kGrain)));
}

}  // namespace

void* Ref::operator new(std::size_t size) { return allocate(size, alignof(std::max_align_t)); }

void* Ref::operator new(std::size_t size, std::align_val_t align) {
  return allocate(size, size_t(align));
}

void* Ref::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size, alignof(std::max_align_t));
  } catch (...) {
    return nullptr;
  }
}

void* Ref::operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return allocate(size, size_t(align));
  } catch (...) {
    return nullptr;
  }
}

void Ref::operator delete(void* p, std::size_t size) noexcept {
  deallocate(p, size, alignof(std::max_align_t));
}

void Ref::operator delete(void* p, std::size_t size, std::align_val_t align) noexcept {
  deallocate(p, size, size_t(align));
}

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
