// The skeleton loader and its pose over any ".json" (with a good atlas of two
// pages, one region rotated and one stripped): a skeleton it can hold, or an
// empty one and one log line; never a crash. Whatever loads is posed at a few
// times of each animation, on two tracks: every vertex drawn is finite and
// every index lies inside its piece.
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "eng/ref.h"
#include "eng/skeleton.h"
#include "fuzz_target.h"

namespace {

void checkPose(eng::SkeletonAnimation* sk) {
  const auto& pieces = sk->getPieces();
  const auto& v = sk->getVertices();
  const auto& uv = sk->getUVs();
  const auto& idx = sk->getIndices();
  if (uv.size() != v.size()) std::abort();
  for (float f : v)
    if (!std::isfinite(f)) std::abort();
  for (const auto& p : pieces) {
    if (p.slot < 0 || size_t(p.slot) >= sk->getSlots().size() || !p.page || !p.region) std::abort();
    if (size_t(p.firstVertex + p.vertexCount) * 2 > v.size()) std::abort();
    if (p.indexCount % 3 || size_t(p.firstIndex) + p.indexCount > idx.size()) std::abort();
    for (uint32_t i = 0; i < p.indexCount; ++i)
      if (idx[p.firstIndex + i] >= p.vertexCount) std::abort();
    if (!(p.a > 0 && p.a <= 1)) std::abort();
  }
  for (const auto& w : sk->getBoneWorlds())
    if (!std::isfinite(w.a) || !std::isfinite(w.b) || !std::isfinite(w.c) || !std::isfinite(w.d) ||
        !std::isfinite(w.x) || !std::isfinite(w.y))
      std::abort();
  if (sk->getDrawOrder().size() != sk->getSlots().size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quietLog();
  const std::filesystem::path dir = fuzz::scratchDir();
  const std::string atlas = (dir / "input.atlas").string();
  if (!std::filesystem::exists(atlas))
    std::ofstream(atlas) << "figure.png\nsize: 256,256\nbody\n  xy: 2, 2\n  size: 120, 200\n"
                            "clip\n  rotate: true\n  xy: 124, 2\n  size: 20, 40\n"
                            "part\n  xy: 150, 2\n  size: 8, 8\n  orig: 16, 16\n  offset: 4, 2\n"
                            "\nsecond.png\nsize: 32,32\nother\n  xy: 0, 0\n  size: 32, 32\n";
  const std::string json = (dir / "input.json").string();
  {
    std::ofstream out(json, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  eng::SkeletonAnimation* sk = eng::SkeletonAnimation::createWithJsonFile(json, atlas, 1.f);
  if (!sk) std::abort();
  if (!sk->isLoaded() && (!sk->getSlots().empty() || !sk->getPieces().empty())) std::abort();
  checkPose(sk);
  const auto& names = sk->getAnimationNames();
  for (size_t i = 0; i < names.size(); ++i) {
    float d = sk->getAnimationDuration(names[i]);
    if (!(d >= 0) || !std::isfinite(d)) std::abort();
    sk->setAnimation(0, names[i], true);
    sk->setAnimation(1, names[(i + 1) % names.size()], false);
    checkPose(sk);
    for (float dt : {d * 0.3f, 1.f / 60, d * 0.5f, d}) {
      sk->update(dt);
      checkPose(sk);
    }
  }
  eng::drainAutoreleasePool();
  return 0;
}
