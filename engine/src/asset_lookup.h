// Finds an asset file the game names: the particle and skeleton loaders share it.
// The game passes bare names ("Gen_Par.plist"); tests pass paths of their own.
#pragma once

#include <filesystem>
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

}  // namespace eng
