// The skeleton loader over any ".json" (with a good atlas): slots and animations
// it can hold, or an empty skeleton and one log line; never a crash.
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "eng/ref.h"
#include "eng/skeleton.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quietLog();
  const std::filesystem::path dir = fuzz::scratchDir();
  const std::string atlas = (dir / "input.atlas").string();
  if (!std::filesystem::exists(atlas)) std::ofstream(atlas) << "figure.png\nsize: 64,64\nbody\n";
  const std::string json = (dir / "input.json").string();
  {
    std::ofstream out(json, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  eng::SkeletonAnimation* sk = eng::SkeletonAnimation::createWithJsonFile(json, atlas, 1.f);
  if (!sk) std::abort();
  for (const std::string& name : sk->getAnimationNames()) {
    float d = sk->getAnimationDuration(name);
    if (!(d >= 0) || !std::isfinite(d)) std::abort();
    sk->setAnimation(0, name, true);
    sk->update(1.f / 60);
  }
  if (!sk->isLoaded() && !sk->getSlots().empty()) std::abort();
  eng::drainAutoreleasePool();
  return 0;
}
