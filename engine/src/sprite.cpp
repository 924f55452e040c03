// Sprites and the image-size lookup behind them.
// Headless, nothing is decoded: a texture is its file name and its pixel size,
// and the size is all the game can observe (it decides every bounding box and so
// every hit test). The size comes from the PNG header when the image is on disk,
// else from the size tables that the project ships, so that levels play the same
// on a machine without the game's art.

#include "eng/sprite.h"

#include <png.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string_view>
#include <unordered_map>

#include "asset_lookup.h"
#include "eng/log.h"
#include "autorelease.h"

#ifndef ENG_DEFAULT_ASSET_DIR
#define ENG_DEFAULT_ASSET_DIR "assets"
#endif

namespace eng {

namespace fs = std::filesystem;

namespace {

enum class PngResult { Ok, NotPng, Broken };

// What libpng says while reading a header goes to the log, not to standard
// error, and is kept for the caller: an error ends the read (libpng jumps back
// to its setjmp) and is the reason of the file's one line; the warnings before
// it (a bad bit depth, a side past the limit) are the details of that line, or
// lines of their own when the header is read.
struct PngSays {
  char error[200];
  char warnings[400];  // "; "-separated
};

void pngError(png_structp png, png_const_charp message) {
  auto* says = static_cast<PngSays*>(png_get_error_ptr(png));
  std::snprintf(says->error, sizeof says->error, "%s", message ? message : "");
  png_longjmp(png, 1);
}

void pngWarning(png_structp png, png_const_charp message) {
  auto* says = static_cast<PngSays*>(png_get_error_ptr(png));
  size_t used = std::strlen(says->warnings);
  std::snprintf(says->warnings + used, sizeof says->warnings - used, "%s%s", used ? "; " : "",
                message ? message : "");
}

// Reads only the header chunk. Kept free of C++ objects with destructors:
// libpng reports errors by longjmp, which would skip them.
PngResult readPngSize(const char* path, unsigned& width, unsigned& height, PngSays& says) {
  FILE* fp = std::fopen(path, "rb");
  if (!fp) return PngResult::Broken;
  png_byte sig[8];
  if (std::fread(sig, 1, sizeof sig, fp) != sizeof sig || png_sig_cmp(sig, 0, sizeof sig) != 0) {
    std::fclose(fp);
    return PngResult::NotPng;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &says, pngError, pngWarning);
  if (!png) {
    std::fclose(fp);
    return PngResult::Broken;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::fclose(fp);
    return PngResult::Broken;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(fp);
    return PngResult::Broken;
  }
  png_init_io(png, fp);
  png_set_sig_bytes(png, sizeof sig);
  // Every side a PNG can declare is read, so that the size check below says
  // the size, whatever it is.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(fp);
  return PngResult::Ok;
}

constexpr std::string_view kBlanks = " \t\r\n";

std::string_view trim(std::string_view s) {
  size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(kBlanks);
  return s.substr(b, e - b + 1);
}

// A non-negative decimal number filling the whole field (a leading '+' allowed).
bool parseSize(std::string_view field, float& out) {
  const bool plus = !field.empty() && field.front() == '+';
  if (plus) field.remove_prefix(1);
  if (field.empty() || (plus && field.front() == '-')) return false;
  float v = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
  if (ec != std::errc() || end != field.data() + field.size() || v < 0 || !std::isfinite(v))
    return false;
  out = v;
  return true;
}

struct CacheEntry {
  Size size;
  bool known = false;
  std::string file;  // the file whose header gave the size, else ""
};

struct TextureState {
  std::string assetDir = ENG_DEFAULT_ASSET_DIR;
  std::vector<std::string> searchPaths;
  std::unordered_map<std::string, Size> table;
  bool tablesLoaded = false;
  std::unordered_map<std::string, CacheEntry> cache;
};

TextureState& state() {
  static TextureState s;
  return s;
}

// The asset folder's own tables come first, so that tables loaded explicitly
// later override them.
void ensureTablesLoaded() {
  TextureState& st = state();
  if (st.tablesLoaded) return;
  st.tablesLoaded = true;
  std::error_code ec;
  fs::path dir = fs::path(st.assetDir) / "sizes";
  if (!fs::is_directory(dir, ec)) return;
  std::vector<fs::path> tables;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file(ec) && entry.path().extension() == ".txt") tables.push_back(entry.path());
  }
  std::sort(tables.begin(), tables.end());
  for (const auto& t : tables) TextureCache::getInstance()->loadSizeTable(t.string());
}

CacheEntry lookUp(const std::string& file) {
  TextureState& st = state();
  std::string path = findAssetFile(file);
  if (!path.empty()) {
    unsigned w = 0, h = 0;
    PngSays says{};
    PngResult r = readPngSize(path.c_str(), w, h, says);
    if (r == PngResult::Ok) {
      if (says.warnings[0]) logLine(LogLevel::Warn, "texture", "image " + path + ": " + says.warnings);
      // As large as the size tables allow; a larger header is a broken or hostile
      // file, and the image keeps the size it has without it.
      if (float(w) <= TextureCache::kLargestTableSide && float(h) <= TextureCache::kLargestTableSide)
        return {Size(float(w), float(h)), true, path};
      logLine(LogLevel::Warn, "texture",
              "refused image " + path + ": its header says " + std::to_string(w) + " x " + std::to_string(h) +
                  " pixels, more than " + std::to_string(int(TextureCache::kLargestTableSide)) + " a side");
    } else {
      std::string why = says.error;
      if (says.warnings[0]) why += why.empty() ? says.warnings : std::string(" (") + says.warnings + ")";
      logLine(LogLevel::Warn, "texture",
              "unreadable image " + path + (r == PngResult::NotPng ? " (not a PNG)" : "") +
                  (why.empty() ? std::string() : ": " + why));
    }
  }
  ensureTablesLoaded();
  auto it = st.table.find(file);
  if (it != st.table.end()) return {it->second, true, {}};
  // Once per name: the answer is cached with the entry, so the line comes again
  // only after the cache is emptied.
  logLine(LogLevel::Warn, "texture",
          "no size for image " + file + " (no file, no line in a size table): drawn at " +
              std::to_string(int(TextureCache::kDefaultSize.width)) + " x " +
              std::to_string(int(TextureCache::kDefaultSize.height)));
  return {TextureCache::kDefaultSize, false, {}};
}

const CacheEntry& entryFor(const std::string& file) {
  TextureState& st = state();
  auto it = st.cache.find(file);
  if (it != st.cache.end()) return it->second;
  return st.cache.emplace(file, lookUp(file)).first->second;
}

}  // namespace

// ---------------------------------------------------------------- TextureCache

TextureCache* TextureCache::getInstance() {
  static TextureCache instance;
  return &instance;
}

void TextureCache::setAssetDirectory(const std::string& dir) {
  TextureState& st = state();
  st.assetDir = dir;
  st.table.clear();
  st.tablesLoaded = false;
  st.cache.clear();
}

const std::string& TextureCache::getAssetDirectory() const { return state().assetDir; }

void TextureCache::setSearchPaths(const std::vector<std::string>& dirs) {
  state().searchPaths = dirs;
  state().cache.clear();
}

const std::vector<std::string>& TextureCache::getSearchPaths() const { return state().searchPaths; }

bool TextureCache::loadSizeTable(const std::string& path) {
  ensureTablesLoaded();
  std::string text, why;
  if (!readAssetFile(path, kLargestSizeTable, text, why)) {
    logLine(LogLevel::Warn, "texture", "size table " + path + ": " + why + ", not read");
    return false;
  }
  TextureState& st = state();
  std::string_view rest = text;
  int lineNo = 0;
  while (!rest.empty()) {
    ++lineNo;
    const size_t eol = rest.find('\n');
    std::string_view t = trim(rest.substr(0, eol));
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    if (t.empty() || t[0] == '#') continue;
    // Names may hold spaces, so the size is the last two fields and the name is
    // everything before them.
    size_t hPos = t.find_last_of(" \t");
    size_t wEnd = hPos == std::string_view::npos ? hPos : t.find_last_not_of(" \t", hPos);
    size_t wPos = wEnd == std::string_view::npos ? wEnd : t.find_last_of(" \t", wEnd);
    std::string_view name = wPos == std::string_view::npos ? std::string_view() : trim(t.substr(0, wPos));
    float w = 0, h = 0;
    bool ok = !name.empty() && parseSize(t.substr(wPos + 1, wEnd - wPos), w) &&
              parseSize(t.substr(hPos + 1), h);
    if (!ok) {
      logLine(LogLevel::Warn, "texture",
              path + ":" + std::to_string(lineNo) + ": expected \"name width height\"");
      continue;
    }
    if (w > kLargestTableSide || h > kLargestTableSide) {
      logLine(LogLevel::Warn, "texture",
              path + ":" + std::to_string(lineNo) + ": " + std::string(name) +
                  " is larger than " + std::to_string(int(kLargestTableSide)) +
                  " pixels a side, refused");
      continue;
    }
    std::string key(name);
    if (!st.cache.empty()) st.cache.erase(key);
    st.table.insert_or_assign(std::move(key), Size(w, h));
  }
  return true;
}

Size TextureCache::imageSize(const std::string& file) { return entryFor(file).size; }

bool TextureCache::isKnown(const std::string& file) { return entryFor(file).known; }

const std::string& TextureCache::sizeFile(const std::string& file) { return entryFor(file).file; }

std::string TextureCache::fullPathForFile(const std::string& name) const {
  return findAssetFile(name);
}

// Forgets every size looked up, so that a missing image is reported again.
void TextureCache::clear() { state().cache.clear(); }

// ---------------------------------------------------------------- Sprite

Sprite* Sprite::create() {
  return detail::initOrRelease(new (std::nothrow) Sprite());
}

Sprite* Sprite::create(const std::string& file) {
  return detail::initOrRelease(new (std::nothrow) Sprite(), file);
}

bool Sprite::init() {
  if (!Node::init()) return false;
  setAnchorPoint(Vec2(0.5f, 0.5f));
  return true;
}

// A sprite needs an image name. An image found nowhere still makes a sprite, of
// the default size, so that a scene whose art is missing here still plays.
bool Sprite::init(const std::string& file) {
  if (file.empty() || !init()) return false;
  setTexture(file);
  return true;
}

void Sprite::setTexture(const std::string& file) {
  if (file != file_) noteLookupChange();
  file_ = file;
  setContentSize(file.empty() ? Size() : TextureCache::getInstance()->imageSize(file));
}

}  // namespace eng
