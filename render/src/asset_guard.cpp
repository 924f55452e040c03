#include "asset_guard.h"

#include <SDL.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "eng/log.h"
#include "eng/sprite.h"
#include "picture_budget.h"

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

namespace {

// libpng's messages go to the log, not to standard error: an error ends the
// decoding (libpng jumps back to its setjmp) and is said by the caller, each
// warning is said once per file and text. What comes before the image's rows
// (the header, side chunks) the engine's header read has already said.
struct PngContext {
  const std::string* path;
  char error[200];
  SDL_Surface* surface;
  bool interlaced;
  bool done;  // the last row is in
};

void pngError(png_structp png, png_const_charp message) {
  auto* c = static_cast<PngContext*>(png_get_error_ptr(png));
  std::snprintf(c->error, sizeof c->error, "%s", message ? message : "broken data");
  png_longjmp(png, 1);
}

void pngWarning(png_structp png, png_const_charp message) {
  auto* c = static_cast<PngContext*>(png_get_error_ptr(png));
  if (!c->surface) return;
  std::string text = message ? message : "";
  if (firstMention("pngwarning:" + *c->path + ":" + text))
    eng::logLine(eng::LogLevel::Warn, "render", "image " + *c->path + ": " + text);
}

// The header is in: any colour type and depth to 8-bit RGBA, into a surface of
// the size it declares.
void pngInfo(png_structp png, png_infop info) {
  auto* c = static_cast<PngContext*>(png_get_progressive_ptr(png));
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  c->interlaced = png_set_interlace_handling(png) > 1;
  png_read_update_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (!affordableImage(long(w), long(h)) || png_get_rowbytes(png, info) != size_t(w) * 4)
    png_error(png, "unexpected size or layout");
  c->surface = SDL_CreateRGBSurfaceWithFormat(0, int(w), int(h), 32, SDL_PIXELFORMAT_RGBA32);
  if (!c->surface) png_error(png, "out of memory");
}

void pngRow(png_structp png, png_bytep row, png_uint_32 y, int pass) {
  auto* c = static_cast<PngContext*>(png_get_progressive_ptr(png));
  if (!c->surface || y >= png_uint_32(c->surface->h)) return;
  if (row)
    png_progressive_combine_row(png, static_cast<png_bytep>(c->surface->pixels) + size_t(y) * size_t(c->surface->pitch),
                                row);
  if (y + 1 == png_uint_32(c->surface->h) && (!c->interlaced || pass == 6)) c->done = true;
}

void pngEnd(png_structp png, png_infop) { static_cast<PngContext*>(png_get_progressive_ptr(png))->done = true; }

// The image's rows, as RGBA32, and nothing after them: the file is given to
// libpng a block at a time until its last row is in, so the data past the rows
// is never inflated, and a file whose data inflates far beyond what its
// header's size takes (a decompression bomb) costs no more than its rows and a
// block. Kept free of C++ objects with destructors: libpng reports errors by
// longjmp, which would skip them.
SDL_Surface* decodeRows(std::FILE* f, PngContext& context) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, pngError, pngWarning);
  if (!png) return nullptr;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  if (setjmp(png_jmpbuf(png))) {
    if (context.surface) SDL_FreeSurface(context.surface);
    context.surface = nullptr;
    png_destroy_read_struct(&png, &info, nullptr);
    return nullptr;
  }
  png_set_user_limits(png, kLargestImageSide, kLargestImageSide);
  // Text, colour profiles and other side chunks: a few MiB at most.
  png_set_chunk_malloc_max(png, 8u << 20);
  png_set_progressive_read_fn(png, &context, pngInfo, pngRow, pngEnd);
  png_byte block[4096];
  while (!context.done) {
    size_t n = std::fread(block, 1, sizeof block, f);
    if (n == 0) png_error(png, "the data ends before the last row");
    png_process_data(png, info, block, n);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return context.surface;
}

// A file is decoded once while some renderer (a window, a snapshot) holds its
// surface, and kept a while after, within kIdleDecodedBudget, for the next to
// ask; a file that could not be decoded is not tried again. The surfaces are
// shared by their reference count, this store holding one.
struct Decoded {
  SDL_Surface* surface = nullptr;  // nullptr: could not be decoded
  uint64_t lastAsked = 0;
};

struct DecodedFiles {
  std::unordered_map<std::string, Decoded> files;
  uint64_t asks = 0;
};

DecodedFiles& decoded() {
  static auto* store = new DecodedFiles();
  return *store;
}

// Held by the store alone.
bool idle(const Decoded& d) { return d.surface && d.surface->refcount == 1; }

}  // namespace

SDL_Surface* loadPng(const std::string& path) {
  DecodedFiles& store = decoded();
  ++store.asks;
  if (auto it = store.files.find(path); it != store.files.end()) {
    it->second.lastAsked = store.asks;
    if (it->second.surface) ++it->second.surface->refcount;
    return it->second.surface;
  }
  SDL_Surface* s = decodePng(path);
  store.files.emplace(path, Decoded{s, store.asks});
  if (s) ++s->refcount;
  releaseIdlePngs();
  return s;
}

void releaseIdlePngs() {
  DecodedFiles& store = decoded();
  size_t idleBytes = 0;
  for (const auto& [path, d] : store.files)
    if (idle(d)) idleBytes += pictureBytes(d.surface->w, d.surface->h);
  dropLeastRecent(
      store.files, kIdleDecodedBudget, idleBytes, idle, [](const Decoded& d) { return d.lastAsked; },
      [](const std::string&, Decoded& d) {
        size_t bytes = pictureBytes(d.surface->w, d.surface->h);
        SDL_FreeSurface(d.surface);
        return bytes;
      });
}

SDL_Surface* decodePng(const std::string& path) {
  // The signature and the header chunk, which comes first: its width and height
  // are what decoding will allocate.
  unsigned char head[24] = {};
  size_t got = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f) got = std::fread(head, 1, sizeof head, f);
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto word = [&head](int at) {
    return (long(head[at]) << 24) | (long(head[at + 1]) << 16) | (long(head[at + 2]) << 8) |
           long(head[at + 3]);
  };
  if (got < sizeof head || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) {
    if (f) std::fclose(f);
    if (firstMention("notpng:" + path))
      eng::logLine(eng::LogLevel::Warn, "render", "cannot draw " + path + ": not a PNG");
    return nullptr;
  }
  long w = word(16), h = word(20);
  if (!affordableImage(w, h)) {
    std::fclose(f);
    if (firstMention("large:" + path))
      eng::logLine(eng::LogLevel::Warn, "render",
                   "refused " + path + ": " + std::to_string(w) + " x " + std::to_string(h) +
                       " pixels is more than an image may take (" + std::to_string(kLargestImageSide) +
                       " a side, " + std::to_string(kLargestImagePixels) + " in all)");
    return nullptr;
  }
  std::rewind(f);
  PngContext context{&path, {}, nullptr, false, false};
  SDL_Surface* s = decodeRows(f, context);
  std::fclose(f);
  if (!s && firstMention("broken:" + path))
    eng::logLine(eng::LogLevel::Warn, "render",
                 "cannot draw " + path + ": " + (context.error[0] ? context.error : "broken data"));
  return s;
}

}  // namespace render
