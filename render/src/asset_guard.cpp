#include "asset_guard.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_set>

#include "eng/log.h"
#include "eng/sprite.h"

namespace render {

namespace fs = std::filesystem;

bool firstMention(const std::string& what) {
  static std::mutex lock;
  static std::unordered_set<std::string> said;
  std::lock_guard hold(lock);
  return said.insert(what).second;
}

bool outsideAssetFolder(const std::string& name) {
  fs::path given(name);
  if (given.is_absolute() || given.has_root_name() || given.has_root_directory()) return true;
  for (const fs::path& part : given)
    if (part == "..") return true;
  return false;
}

namespace {

std::string kindOf(fs::file_type t) {
  switch (t) {
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::socket:
      return "a socket";
    case fs::file_type::block:
    case fs::file_type::character:
      return "a device";
    default:
      return "not a file";
  }
}

}  // namespace

std::string assetFile(const std::string& name, const char* tag, std::string* notAFile) {
  if (name.empty()) return {};
  const std::string& folder = eng::TextureCache::getInstance()->getAssetDirectory();
  if (outsideAssetFolder(name)) {
    if (firstMention("outside:" + folder + "/" + name))
      eng::logLine(eng::LogLevel::Warn, tag, "refused asset name " + name + ": outside the asset folder");
    return {};
  }
  if (folder.empty()) return {};
  fs::path path = fs::path(folder) / name;
  std::error_code ec;
  fs::file_status link = fs::symlink_status(path, ec);
  if (!fs::exists(link)) return {};
  fs::file_status target = fs::status(path, ec);
  if (fs::is_regular_file(target)) return path.string();
  if (notAFile) {
    if (ec == std::errc::too_many_symbolic_link_levels)
      *notAFile = "a link that loops";
    else if (!fs::exists(target))
      *notAFile = "a link that leads nowhere";
    else
      *notAFile = kindOf(target.type());
  }
  return {};
}

bool affordableImage(long width, long height) {
  return width > 0 && height > 0 && width <= kLargestImageSide && height <= kLargestImageSide &&
         width * height <= kLargestImagePixels;
}

SDL_Surface* loadPng(const std::string& path) {
  // The signature and the header chunk, which comes first: its width and height
  // are what decoding will allocate.
  unsigned char head[24] = {};
  size_t got = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
  }
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto word = [&head](int at) {
    return (long(head[at]) << 24) | (long(head[at + 1]) << 16) | (long(head[at + 2]) << 8) |
           long(head[at + 3]);
  };
  if (got < sizeof head || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) {
    if (firstMention("notpng:" + path))
      eng::logLine(eng::LogLevel::Warn, "render", "cannot draw " + path + ": not a PNG");
    return nullptr;
  }
  long w = word(16), h = word(20);
  if (!affordableImage(w, h)) {
    if (firstMention("large:" + path))
      eng::logLine(eng::LogLevel::Warn, "render",
                   "refused " + path + ": " + std::to_string(w) + " x " + std::to_string(h) +
                       " pixels is more than an image may take (" + std::to_string(kLargestImageSide) +
                       " a side, " + std::to_string(kLargestImagePixels) + " in all)");
    return nullptr;
  }
  SDL_RWops* in = SDL_RWFromFile(path.c_str(), "rb");
  SDL_Surface* s = in ? IMG_LoadPNG_RW(in) : nullptr;
  if (in) SDL_RWclose(in);
  if (!s && firstMention("broken:" + path))
    eng::logLine(eng::LogLevel::Warn, "render", "cannot draw " + path + ": " + IMG_GetError());
  return s;
}

}  // namespace render
