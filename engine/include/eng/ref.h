// Reference counting with an end-of-frame autorelease pool.
// An object made by a factory starts with one reference owned by the pool: it is
// released at the end of the frame unless something (a parent node, the
// director, a RefPtr) retained it meanwhile.
#pragma once

#include <cassert>
#include <cstdint>
#include <new>
#include <utility>

namespace eng {

class Ref {
 public:
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  virtual ~Ref();

  // Inline: composites and the frame loop take and drop references often.
  void retain() {
    assert(refCount_ > 0 && "retain on a freed object");
    ++refCount_;
  }
  // Deletes the object when the count reaches zero.
  void release() {
    assert(refCount_ > 0 && "release on a freed object");
    if (--refCount_ == 0) delete this;
  }
  // Hands one reference to the current frame's pool; returns this.
  Ref* autorelease();
  unsigned getReferenceCount() const { return refCount_; }

  // Objects alive right now (every class derived from Ref); tests use it to prove
  // that scenes are freed.
  static int64_t liveObjects();

  // Nodes and actions come and go by the thousand and are freed in any order:
  // they are kept in per-size free lists carved from large blocks, so that a
  // release costs a push and a creation a pop, instead of the heap's merging of
  // neighbouring free chunks. Blocks start on a cache line.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, std::align_val_t align);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept;
  static void operator delete(void* p, std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept;

 protected:
  Ref();

 private:
  unsigned refCount_ = 1;
};

// Releases every object handed to autorelease() since the last drain. The director
// calls it at the end of each frame; tests and the host may call it directly.
void drainAutoreleasePool();

// Builds T with its default constructor, runs T::init(args...), and hands it to the
// pool. Yields nullptr (and frees the object) when init fails.
template <class T, class... Args>
T* makeRef(Args&&... args) {
  T* obj = new (std::nothrow) T();
  if (!obj) return nullptr;
  if (!obj->init(std::forward<Args>(args)...)) {
    delete obj;
    return nullptr;
  }
  obj->autorelease();
  return obj;
}

// Holder that retains what it points to.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(T* p) : p_(p) { if (p_) p_->retain(); }  // NOLINT(google-explicit-constructor)
  RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
  RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  RefPtr& operator=(RefPtr o) noexcept { std::swap(p_, o.p_); return *this; }
  ~RefPtr() { if (p_) p_->release(); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { RefPtr().swap(*this); }
  void swap(RefPtr& o) noexcept { std::swap(p_, o.p_); }

 private:
  T* p_ = nullptr;
};

}  // namespace eng
