// Internal: the tail of every engine create(). The class allocates the object
// itself (its constructor may be protected); this initialises it and hands it to
// the autorelease pool, or frees it when the allocation or the init failed.
#pragma once

#include <new>
#include <utility>

namespace eng::detail {

// `obj` (from new (std::nothrow), so possibly null) initialised with `args`:
// autoreleased on success, nullptr otherwise.
template <class T, class... A>
T* initOrRelease(T* obj, A&&... args) {
  if (!obj) return nullptr;
  if (!obj->init(std::forward<A>(args)...)) {
    // Its one reference is the creator's: releasing it frees the object, through
    // a destructor that only the class hierarchy may call.
    obj->release();
    return nullptr;
  }
  obj->autorelease();
  return obj;
}

}  // namespace eng::detail
