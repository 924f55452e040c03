// Finds an asset file the game names: the particle and skeleton loaders share it.
// The game passes bare names ("Gen_Par.plist"); tests pass paths of their own.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "eng/sprite.h"

namespace eng {

// The first existing file among: the name itself when it is absolute, the asset
// folder, the image search paths, then the name relative to the working folder.
// "" when none exists.
inline std::string findAssetFile(const std::string& name) {
  namespace fs = std::filesystem;
  if (name.empty()) return {};
  std::error_code ec;
  auto isFile = [&ec](const fs::path& p) { return fs::is_regular_file(p, ec); };
  fs::path given(name);
  if (given.is_absolute()) return isFile(given) ? name : std::string();
  TextureCache* cache = TextureCache::getInstance();
  const std::string& assets = cache->getAssetDirectory();
  if (!assets.empty() && isFile(fs::path(assets) / given)) return (fs::path(assets) / given).string();
  for (const auto& dir : cache->getSearchPaths())
    if (isFile(fs::path(dir) / given)) return (fs::path(dir) / given).string();
  return isFile(given) ? name : std::string();
}

// The most an asset file of each kind may hold. Real ones are kilobytes; past
// this a file is a wrong one (or hostile), refused with one log line before it
// is read, as the store and scripts are. A particle file may carry its texture.
constexpr size_t kLargestParticleFile = 4u << 20;
constexpr size_t kLargestSkeletonFile = 16u << 20;  // the skeleton and its atlas
constexpr size_t kLargestSizeTable = 4u << 20;

// The whole of the file at `path` when it holds at most `cap` bytes; else false
// with `why` ("cannot be read", "larger than 4 MiB"). Never reads more than
// `cap` bytes and a block.
inline bool readAssetFile(const std::string& path, size_t cap, std::string& out, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  out.clear();
  if (!in) {
    why = "cannot be read";
    return false;
  }
  char block[65536];
  while (in) {
    in.read(block, sizeof block);
    out.append(block, size_t(in.gcount()));
    if (out.size() > cap) {
      out.clear();
      why = "larger than " + std::to_string(cap >> 20) + " MiB";
      return false;
    }
  }
  if (in.bad()) {
    why = "cannot be read";
    return false;
  }
  return true;
}

}  // namespace eng
