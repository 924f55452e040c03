// The particle loader over any file: an emitter it can hold, or an empty system
// and one log line; never a crash or an undefined conversion.
#include <cstdlib>
#include <fstream>

#include "eng/particle.h"
#include "eng/ref.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quietLog();
  const std::string path = (fuzz::scratchDir() / "input.plist").string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  eng::ParticleSystem* ps = eng::ParticleSystem::create(path);
  if (!ps) std::abort();
  if (ps->isLoaded() ? ps->getTotalParticles() < 0 : ps->isActive()) std::abort();
  ps->resetSystem();
  eng::drainAutoreleasePool();
  return 0;
}
