// Loads the drawing module, surgery_render.so beside the program, the first
// time a run asks for a window, sound or a snapshot. Until then the program has
// loaded no SDL library, so a headless run starts as a program without drawing
// would. The module stays loaded to the end of the process: its output, and
// the threads SDL starts, live until then.
#include "drawing_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "window_output.h"

#ifndef SURGERY_DRAWING_MODULE
#define SURGERY_DRAWING_MODULE "surgery_render.so"
#endif

namespace {

// The module's path: the folder of the running program, wherever it was
// started from.
std::string modulePath() {
  char exe[4096];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir = n > 0 ? std::string(exe, size_t(n)) : std::string();
  size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
  return dir + "/" SURGERY_DRAWING_MODULE;
}

}  // namespace

OutputFactory drawingModule() {
  return [](const Options& o, std::string& error) -> std::unique_ptr<Output> {
    static OpenOutputFn open = nullptr;
    if (!open) {
      const std::string path = modulePath();
      void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!module) {
        error = std::string("cannot load the drawing module: ") + ::dlerror();
        return nullptr;
      }
      open = reinterpret_cast<OpenOutputFn>(::dlsym(module, kOpenOutputSymbol));
      if (!open) {
        error = path + " is not this program's drawing module (no " + kOpenOutputSymbol + ")";
        return nullptr;
      }
    }
    return std::unique_ptr<Output>(open(&o, &error));
  };
}
