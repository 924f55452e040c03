// The scene renderer: walks the running scene in draw order into a list of draw
// commands (so that global z can reorder them), each with a hash of what it
// shows and the pixels it may touch. Against the last draw's list that tells
// whether anything changed and where; only there is the target redrawn.
//
// The software renderer (snapshots, a window without a GPU) pays per pixel for
// blending and modulation, so an upright image is a plain copy: unblended when
// it is opaque or nothing but black lies under it, its tint and fade multiplied
// into a kept copy of the texture once they hold for two draws. Turned images,
// pies, particles and skeletons (render/src/skeleton_draw.h) are SDL geometry.
//
// Textures (images, placeholders, text) are made on first use and kept while
// they are used: a label's text while the label is drawn (re-rendered only when
// its text or look changes), the pictures within a budget of bytes, those
// least recently in a draw list let go first (picture_budget.h). A steady frame
// of an unchanged scene allocates nothing here.
#include "render/scene_renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "eng/director.h"
#include "eng/label.h"
#include "eng/log.h"
#include "eng/node.h"
#include "eng/particle.h"
#include "eng/scene.h"
#include "eng/skeleton.h"
#include "eng/sprite.h"
#include "eng/ui.h"
#include "asset_guard.h"
#include "clip.h"
#include "draw_hash.h"
#include "font_lookup.h"
#include "particles.h"
#include "picture_budget.h"
#include "png_file.h"
#include "sdl_libs.h"
#include "skeleton_draw.h"
#include "stop_request.h"

namespace render {

using eng::Affine;
using eng::Color3B;
using eng::Node;
using eng::Rect;
using eng::Vec2;

namespace {

// An output pixel coordinate as an int: far off the output (a huge drawn size)
// or not a number (a degenerate transform), it still converts without overflow.
int pixelInt(float v) { return v == v ? int(std::clamp(v, -1e8f, 1e8f)) : 0; }

// The most the particles of one draw may cover, in pictures: SDL's software
// renderer pays per covered pixel, and a particle file may ask for ten thousand
// particles each larger than the screen (every frame covering it thousands of
// times over). Real effects cover a fraction of it.
constexpr double kParticleCover = 8;

std::string baseName(const std::string& file) {
  size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

uint8_t mul(uint8_t a, uint8_t b) { return uint8_t((unsigned(a) * unsigned(b) + 127) / 255); }

SDL_Color modulate(Color3B c, Color3B tint, int alpha) {
  return SDL_Color{mul(c.r, tint.r), mul(c.g, tint.g), mul(c.b, tint.b),
                   uint8_t(std::clamp(alpha, 0, 255))};
}

// One code point of UTF-8 at s[i] (bytes consumed in n); malformed bytes stand
// for themselves, as the label counts them.
uint32_t decodeUtf8(const std::string& s, size_t i, size_t& n) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  n = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3
    : (b >= 0xF0 && b <= 0xF4) ? 4 : 1;
  if (i + n > s.size()) n = 1;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) n = 1;
  if (n == 1) return b;
  uint32_t cp = b & (0xFF >> (n + 1));
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

// A copy of an image with a tint and fade multiplied in, so that drawing it is a
// plain copy; made once a tint has been asked for in two draws.
struct Variant {
  uint64_t key64 = 0;  // r, g, b, a of the tint and fade; bit 32 set: of overBlack
  SDL_Texture* texture = nullptr;  // nullptr: asked for once so far
  uint64_t lastUsed = 0;           // draw number
};

struct Image {
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;  // texture pixels
  bool opaque = false;        // every pixel's alpha is 255: drawn without blending
  // A placeholder: made at `madeFor` output pixels per unit, and also composited
  // over black (opaque), for when nothing has been drawn under it yet.
  bool placeholder = false;
  float madeFor = 0;
  SDL_Texture* overBlack = nullptr;
  // The pixels (RGBA32) of texture and overBlack, kept for making variants.
  SDL_Surface* pixels = nullptr;
  SDL_Surface* blackPixels = nullptr;
  std::vector<Variant> variants;
  uint64_t lastUsed = 0;  // the last draw list that showed it (SceneRenderer::Impl::useNo)
};

// The bytes of an image's textures and pixels.
size_t bytesOf(const Image& img) {
  size_t pictures = (img.texture != nullptr) + (img.overBlack != nullptr) + (img.pixels != nullptr) +
                    (img.blackPixels != nullptr);
  for (const Variant& v : img.variants) pictures += v.texture != nullptr;
  return pictures * pictureBytes(img.width, img.height);
}

struct Font {
  std::string path;
  int index = 0;  // the face within the file
  int pixels = 0;
  bool bold = false;
  TTF_Font* font = nullptr;
};

// A label's font name as the game gives it, resolved once to a loaded font.
struct FontChoice {
  std::string name;
  int pixels;
  bool bold;
  int font;
};

// A label's text as last rendered, in white (its colours are vertex colours, so
// that a tint never re-renders the text).
struct LabelText {
  std::string text;
  int font = -1;
  int outline = 0;
  int wrap = 0;
  int align = 0;
  bool rendered = false;  // fill and edge made for this text
  Image fill, edge;
  // A typewritten label: its text set line by line (white, and the outline), and
  // for each character the columns of its line's image that show it.
  struct Line {
    Image fill, edge;
    int left = 0, top = 0;  // pixels from the text block's top left
  };
  struct Place {
    int line = -1;           // -1: shows nothing (a line break, a blank)
    int x0 = 0, x1 = 0;      // fill columns, x1 excluded
    int e0 = 0, e1 = 0;      // outline columns
  };
  bool laidOut = false;
  std::vector<Line> lines;
  std::vector<Place> places;
  int blockW = 0, blockH = 0;
  uint64_t lastDraw = 0;
};

// A placeholder's name set so that it fits inside the box: its size, its lines,
// and the text image (made when first drawn).
struct NameFit {
  int px = 0, ring = 1;
  std::vector<std::string> lines;
  int width = 0, height = 0, skip = 0;  // the block in pixels, the ring excluded
  int margin = 0;                       // from the box's top left edge
  bool made = false;
  Image text;
};

// The ways a name fits its box at one scale of the node (steps of a quarter of
// an octave, so that a pulsing button keeps its set), best first.
struct NameSet {
  int step = 0;
  eng::Size size;  // the box, in units
  std::vector<NameFit> fits;
};

enum class Kind { Image, Fill, Text, Glyph, Progress, Particles, Skeleton };

struct Command {
  Kind kind;
  const Node* node;
  Affine world;
  int clip;       // index into clips, -1: none
  float globalZ;
  int index;      // glyph number; a skeleton's handle in the skeleton drawer
  uint32_t order; // place in the walk, which global z only overrides
  uint64_t shows = 0;    // hash of everything it draws from
  SDL_Rect bounds{};     // output pixels it may touch
  // A placeholder's name, moved down clear of names drawn before it.
  NamePlace name{};
};

// What a command showed in the last draw, for finding what changed.
struct Shown {
  uint64_t shows;
  SDL_Rect bounds;
  bool operator<(const Shown& o) const {
    if (shows != o.shows) return shows < o.shows;
    if (bounds.x != o.bounds.x) return bounds.x < o.bounds.x;
    if (bounds.y != o.bounds.y) return bounds.y < o.bounds.y;
    if (bounds.w != o.bounds.w) return bounds.w < o.bounds.w;
    return bounds.h < o.bounds.h;
  }
  bool operator==(const Shown& o) const { return !(*this < o) && !(o < *this); }
};

void destroy(Image& img) {
  if (img.texture) SDL_DestroyTexture(img.texture);
  if (img.overBlack) SDL_DestroyTexture(img.overBlack);
  if (img.pixels) SDL_FreeSurface(img.pixels);
  if (img.blackPixels) SDL_FreeSurface(img.blackPixels);
  for (Variant& v : img.variants)
    if (v.texture) SDL_DestroyTexture(v.texture);
  img = Image();
}

void destroyText(LabelText& t) {
  destroy(t.fill);
  destroy(t.edge);
  for (LabelText::Line& line : t.lines) {
    destroy(line.fill);
    destroy(line.edge);
  }
  t.lines.clear();
}

// `s` (RGBA32) with each pixel's channels multiplied by `c`'s; a new surface.
SDL_Surface* tinted(SDL_Surface* s, SDL_Color c) {
  SDL_Surface* out = SDL_DuplicateSurface(s);
  if (!out) return nullptr;
  if (SDL_MUSTLOCK(out) && SDL_LockSurface(out) != 0) {
    SDL_FreeSurface(out);
    return nullptr;
  }
  const uint8_t m[4] = {c.r, c.g, c.b, c.a};
  for (int y = 0; y < out->h; ++y) {
    uint8_t* p = static_cast<uint8_t*>(out->pixels) + y * out->pitch;
    for (int x = 0; x < out->w * 4; ++x) p[x] = mul(p[x], m[x & 3]);
  }
  if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
  return out;
}

// Whether every pixel of `s` is fully opaque (a format without alpha is).
bool allOpaque(SDL_Surface* s) {
  if (SDL_HasColorKey(s)) return false;
  if (!s->format->Amask) return true;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
  bool opaque = true;
  for (int y = 0; y < s->h && opaque; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < s->w; ++x) {
      Uint32 p = 0;
      std::memcpy(&p, row + x * s->format->BytesPerPixel, std::min<size_t>(4, s->format->BytesPerPixel));
      if ((p & s->format->Amask) != s->format->Amask) {
        opaque = false;
        break;
      }
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  return opaque;
}

}  // namespace

// ---------------------------------------------------------------- colours

eng::Color3B placeholderColor(const std::string& file) {
  // A hue from the name; saturation and value kept in a band that stays
  // readable under black text and apart from the black background.
  uint64_t h = fnv1a(file);
  float hue = float(h % 360);
  float sat = 0.45f + float((h >> 12) % 40) / 100.f;
  float val = 0.70f + float((h >> 24) % 25) / 100.f;
  float c = val * sat;
  float x = c * (1 - std::fabs(std::fmod(hue / 60.f, 2.f) - 1));
  float m = val - c;
  float r = 0, g = 0, b = 0;
  switch (int(hue / 60.f)) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
  }
  auto ch = [m](float v) { return uint8_t(std::lround((v + m) * 255.f)); };
  return Color3B{ch(r), ch(g), ch(b)};
}

const char* fallbackFontPath(bool bold) { return bold ? RENDER_FALLBACK_BOLD_FONT : RENDER_FALLBACK_FONT; }

// ---------------------------------------------------------------- state

struct SceneRenderer::Impl : SkeletonHost {
  SDL_Renderer* target;
  LibraryUse libs;
  std::unordered_map<std::string, Image> images;
  // Placeholders' names by file, set for `namesFor` pixels per unit.
  std::unordered_map<std::string, std::vector<NameSet>> names;
  float namesFor = 0;
  std::vector<SDL_Rect> placedNames;  // output pixels of the names placed so far
  std::vector<Font> fonts;
  std::vector<FontChoice> fontChoices;
  std::unordered_map<const Node*, LabelText> labels;
  ParticleStore particles;
  SkeletonDrawer skeletons;
  std::vector<Command> commands;
  std::vector<SDL_Rect> clips;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  std::vector<SDL_Vertex> clippedVertices;  // a batch cut to the picture
  std::vector<int> clippedIndices;
  Affine view;       // design units -> output pixels
  float pixelsPerUnit = 1;
  uint64_t drawNo = 0;
  uint64_t useNo = 0;          // draw lists collected, each stamping the images it shows
  uint64_t roomMadeFor = 0;    // the draw list that last made room for its new images
  bool picturesMade = false;   // an image or variant was made since the budget was kept
  int drawCalls = 0;
  // Every quad as blended geometry, as this renderer first drew (benchmarks).
  bool geometryOnly = false;
  bool clearedBlack = false;  // this draw started from a target cleared to black
  std::array<SDL_Rect, 32> covered{};
  size_t coveredCount = 0;
  int outW = 0, outH = 0;  // output pixels
  int currentClip = -1;
  // The rectangle drawing is held to (a scroll view's, and the damage of a
  // partial draw), when `clipped`.
  bool clipped = false;
  SDL_Rect clipRect{};
  // A partial draw redraws only `damage`, where what is shown changed.
  bool partial = false;
  SDL_Rect damage{};  // the one being redrawn
  std::array<SDL_Rect, 8> damages{};
  size_t damageCount = 0;
  std::vector<Shown> shown, lastShownList;
  int lastW = -1, lastH = -1;
  Affine lastView{};
  // Draws go to this texture, kept between draws, then onto the target.
  bool useCanvas = false;
  SDL_Texture* canvas = nullptr;
  int canvasW = 0, canvasH = 0;
  bool clearPending = false;  // the target is to be cleared to black before drawing
  // The last draw list drawn, as a hash of what it shows.
  uint64_t lastShown = 0;
  bool drawnOnce = false;
  bool mustDraw = false;  // the target lost what was drawn on it
  uint64_t moving = 0;  // bumped by each moving particle system
  // Output pixels the particles of this draw have covered so far.
  double particleCover = 0;
  SDL_Texture* white = nullptr;  // 1x1, for untextured particles

  explicit Impl(SDL_Renderer* r) : target(r) {
    commands.reserve(1024);
    clips.reserve(16);
    vertices.reserve(4096);
    indices.reserve(6144);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
    if (s) {
      SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
      white = SDL_CreateTextureFromSurface(target, s);
      SDL_FreeSurface(s);
      if (white) SDL_SetTextureBlendMode(white, SDL_BLENDMODE_BLEND);
    }
  }

  ~Impl() {
    for (auto& [name, img] : images) destroy(img);
    releaseIdlePngs();
    forgetNames();
    for (auto& [node, t] : labels) destroyText(t);
    for (Font& f : fonts)
      if (f.font) TTF_CloseFont(f.font);
    if (white) SDL_DestroyTexture(white);
    if (canvas) SDL_DestroyTexture(canvas);
  }

  // ---- textures ----

  // A texture of `s`, filtered smoothly when drawn scaled.
  SDL_Texture* makeTexture(SDL_Surface* s, bool opaque) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(target, s);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
  }

  Image fromSurface(SDL_Surface* s) {
    Image img;
    if (!s) return img;
    img.pixels = s->format->format == SDL_PIXELFORMAT_RGBA32 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (img.pixels != s) SDL_FreeSurface(s);
    if (!img.pixels) return img;
    img.opaque = allOpaque(img.pixels);
    img.texture = makeTexture(img.pixels, img.opaque);
    img.width = img.pixels->w;
    img.height = img.pixels->h;
    return img;
  }

  // The texture of `img` (or its over-black form) with `color` multiplied in,
  // when the same tint has been asked for in an earlier draw; else nullptr, and
  // the caller modulates. Up to kVariants kept per image, the least recently
  // used given up first, so that a fade (a new alpha every frame) makes none.
  SDL_Texture* variant(Image& img, bool black, SDL_Color color) {
    constexpr size_t kVariants = 8, kAsked = 16;
    SDL_Surface* source = black ? img.blackPixels : img.pixels;
    if (!source) return nullptr;
    uint64_t key = uint64_t(color.r) | uint64_t(color.g) << 8 | uint64_t(color.b) << 16 |
                   uint64_t(color.a) << 24 | uint64_t(black) << 32;
    for (Variant& v : img.variants) {
      if (v.key64 != key) continue;
      if (!v.texture && v.lastUsed < drawNo) {
        size_t made = 0;
        Variant* oldest = nullptr;
        for (Variant& o : img.variants) {
          if (!o.texture) continue;
          ++made;
          if (!oldest || o.lastUsed < oldest->lastUsed) oldest = &o;
        }
        if (made >= kVariants && oldest) {
          SDL_DestroyTexture(oldest->texture);
          oldest->texture = nullptr;
        }
        if (SDL_Surface* t = tinted(source, color)) {
          v.texture = makeTexture(t, black || (img.opaque && color.a == 255));
          SDL_FreeSurface(t);
          picturesMade = true;
        }
      }
      v.lastUsed = drawNo;
      return v.texture;
    }
    if (img.variants.size() >= kAsked) {
      // Forget the longest unused one that was only asked for.
      auto it = std::min_element(img.variants.begin(), img.variants.end(), [](const Variant& a, const Variant& b) {
        return (a.texture != nullptr) != (b.texture != nullptr) ? a.texture == nullptr
                                                                 : a.lastUsed < b.lastUsed;
      });
      if (it->texture) return nullptr;
      *it = Variant{};
      it->key64 = key;
      it->lastUsed = drawNo;
      return nullptr;
    }
    Variant v;
    v.key64 = key;
    v.lastUsed = drawNo;
    img.variants.push_back(v);
    return nullptr;
  }

  int fontIndex(const std::string& name, int pixels, bool bold) {
    for (const FontChoice& c : fontChoices)
      if (c.pixels == pixels && c.bold == bold && c.name == name) return c.font;
    int font = openFont(name, pixels, bold);
    fontChoices.push_back({name, pixels, bold, font});
    return font;
  }

  int openFont(const std::string& name, int pixels, bool bold) {
    // A named face from the asset folder when it is there, else the installed
    // face of its family, else DejaVu.
    std::string path, notAFile;
    if (!name.empty()) path = assetFile(name, "render", &notAFile);
    if (!notAFile.empty() &&
        firstMention("font:" + eng::TextureCache::getInstance()->getAssetDirectory() + "/" + name))
      eng::logLine(eng::LogLevel::Warn, "render", "font " + name + " in the asset folder is " + notAFile +
                                                      ", not read");
    int index = 0;
    bool boldFace = false;
    if (path.empty() && !name.empty()) {
      InstalledFace face = installedFace(name, bold);
      path = face.path;
      index = face.index;
      boldFace = face.bold;
      // Said once for the name, whatever sizes and snapshots meet it.
      if (path.empty() && firstMention("no installed font:" + name))
        eng::logLine(eng::LogLevel::Warn, "render",
                     "font " + name + ": no installed face of the family " + face.family + ", using DejaVu");
    }
    bool fallback = path.empty();
    if (fallback) path = fallbackFontPath(bold);
    for (size_t i = 0; i < fonts.size(); ++i)
      if (fonts[i].pixels == pixels && fonts[i].bold == bold && fonts[i].path == path && fonts[i].index == index)
        return int(i);
    Font f{path, index, pixels, bold, TTF_OpenFontIndex(path.c_str(), pixels, index)};
    if (!f.font && !fallback) {
      // Said once for the file, whatever sizes and snapshots meet it.
      if (firstMention("unreadable font:" + path))
        eng::logLine(eng::LogLevel::Warn, "render", "unreadable font " + path + ", using DejaVu");
      f.path = fallbackFontPath(bold);
      f.index = 0;
      f.font = TTF_OpenFont(f.path.c_str(), pixels);
      fallback = true;
    }
    // The fallback has a bold face of its own, and so may an installed family;
    // any other named face is emboldened.
    if (f.font && bold && !fallback && !boldFace) TTF_SetFontStyle(f.font, TTF_STYLE_BOLD);
    fonts.push_back(f);
    return int(fonts.size() - 1);
  }

  // White text (and its outline when outline > 0), wrapped at `wrap` pixels.
  void renderText(int font, const char* text, int outline, int wrap, int align, Image& fill,
                  Image& edge) {
    TTF_Font* f = font >= 0 ? fonts[size_t(font)].font : nullptr;
    if (!f || !*text) return;
    const SDL_Color white{255, 255, 255, 255};
    TTF_SetFontWrappedAlign(f, align);
    fill = fromSurface(TTF_RenderUTF8_Blended_Wrapped(f, text, white, Uint32(wrap)));
    if (outline > 0) {
      TTF_SetFontOutline(f, outline);
      // The outline's box is the text's grown by the outline on each side; with no
      // wrap width the text breaks only at its line breaks, and so does the outline.
      Uint32 edgeWrap = wrap > 0 ? Uint32(wrap + 2 * outline) : 0;
      edge = fromSurface(TTF_RenderUTF8_Blended_Wrapped(f, text, white, edgeWrap));
      TTF_SetFontOutline(f, 0);
    }
  }

  // A placeholder stands for an image whose shape is unknown, so it lets what
  // it covers show: a translucent fill in the name's colour inside a solid
  // outline, made at the output's scale. Its file name is drawn over it along
  // its top edge (placeNames).
  Image placeholder(const std::string& file) {
    eng::Size size = eng::TextureCache::getInstance()->imageSize(file);
    int w = std::clamp(int(std::lround(size.width * pixelsPerUnit)), 1, 4096);
    int h = std::clamp(int(std::lround(size.height * pixelsPerUnit)), 1, 4096);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return {};
    Color3B c = placeholderColor(file);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, 255));
    int edge = std::min({std::max(1, int(std::lround(kPlaceholderEdge * pixelsPerUnit))), w / 4, h / 4});
    SDL_Rect inner{edge, edge, w - 2 * edge, h - 2 * edge};
    SDL_FillRect(s, &inner, SDL_MapRGBA(s->format, c.r, c.g, c.b, uint8_t(kPlaceholderFillAlpha)));
    Image img;
    img.placeholder = true;
    img.madeFor = pixelsPerUnit;
    // The same over black, for a placeholder drawn where nothing lies beneath.
    if (SDL_Surface* black = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32)) {
      SDL_FillRect(black, nullptr, SDL_MapRGBA(black->format, 0, 0, 0, 255));
      SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
      SDL_BlitSurface(s, nullptr, black, nullptr);
      img.overBlack = makeTexture(black, true);
      img.blackPixels = black;
    }
    Image made = fromSurface(s);
    img.texture = made.texture;
    img.pixels = made.pixels;
    img.width = made.width;
    img.height = made.height;
    return img;
  }

  Image& image(const std::string& file) {
    auto it = images.find(file);
    if (it != images.end()) {
      it->second.lastUsed = useNo;
      // Placeholders follow the output's scale (a window resized).
      if (!it->second.placeholder || it->second.madeFor == pixelsPerUnit) return it->second;
      destroy(it->second);
      it->second = placeholder(file);
      it->second.lastUsed = useNo;
      picturesMade = true;
      return it->second;
    }
    makeRoom();
    Image img;
    // Only a file whose header the engine read is decoded: one it refused (and
    // said why) is drawn as the placeholder of the size the image has without it.
    std::string path = assetFile(file, "render");
    if (!path.empty() && eng::TextureCache::getInstance()->sizeFile(file) == path)
      img = fromSurface(loadPng(path));
    if (!img.texture) img = placeholder(file);
    img.lastUsed = useNo;
    picturesMade = true;
    return images.emplace(file, img).first->second;
  }

  // The image file a command shows, or nullptr.
  static const std::string* shownFile(const Command& c) {
    if (c.kind == Kind::Image) {
      if (auto* s = dynamic_cast<const eng::Sprite*>(c.node)) return &s->getTextureFile();
      if (auto* b = dynamic_cast<const eng::ui::Button*>(c.node)) return &b->getCurrentImage();
    } else if (c.kind == Kind::Progress) {
      if (const eng::Sprite* s = static_cast<const eng::ProgressTimer*>(c.node)->getSprite())
        return &s->getTextureFile();
    }
    return nullptr;
  }

  // Before the first image a draw list makes, the images the list shows are
  // marked used and those it does not let go past the budget, so that a new
  // scene's pictures replace the last one's rather than join them.
  void makeRoom() {
    if (roomMadeFor == useNo) return;
    roomMadeFor = useNo;
    for (const Command& c : commands)
      if (const std::string* file = shownFile(c))
        if (auto it = images.find(*file); it != images.end()) it->second.lastUsed = useNo;
    keepWithinBudget();
  }

  // Lets go of the images (and their names) that the current draw list does
  // not show, least recently shown first, while all kept take more than
  // kPictureBudget; then of decoded files nothing holds any more.
  void keepWithinBudget() {
    picturesMade = false;
    size_t total = 0;
    for (const auto& [file, img] : images) total += bytesOf(img);
    for (const auto& [file, sets] : names)
      for (const NameSet& set : sets)
        for (const NameFit& fit : set.fits) total += bytesOf(fit.text);
    if (total <= kPictureBudget) return;
    dropLeastRecent(
        images, kPictureBudget, total, [this](const Image& img) { return img.lastUsed < useNo; },
        [](const Image& img) { return img.lastUsed; },
        [this](const std::string& file, Image& img) {
          size_t bytes = bytesOf(img);
          destroy(img);
          if (auto it = names.find(file); it != names.end()) {
            for (NameSet& set : it->second)
              for (NameFit& fit : set.fits) {
                bytes += bytesOf(fit.text);
                destroy(fit.text);
              }
            names.erase(it);
          }
          return bytes;
        });
    releaseIdlePngs();
  }

  // ---- placeholders' names ----
  //
  // A name is written in white ringed in black, readable over any colour, along
  // the top edge of its box (the middle is where badges and labels sit): a
  // tenth of the box's height, from 13 units (capitals 9 pixels high at 1024 x
  // 768) to 20. Too wide, it is set smaller, then without its extension, then
  // broken after its '_' and '-' onto more lines; a name that would cover one
  // drawn before it moves down a line at a time inside its box; one that fits
  // no way is left off (the fill and outline stay).

  static constexpr float kNameLargest = 20, kNameSmallest = 13;

  void forgetNames() {
    for (auto& [file, sets] : names)
      for (NameSet& set : sets)
        for (NameFit& fit : set.fits) destroy(fit.text);
    names.clear();
  }

  // The ways `file`'s name fits a box of `size` units at `scale`.
  void fitName(const std::string& file, eng::Size size, float scale, NameSet& set) {
    const float ppu = pixelsPerUnit * scale;
    int boxW = int(std::min(size.width * ppu, 1e6f)), boxH = int(std::min(size.height * ppu, 1e6f));
    int edge = std::min({std::max(1, int(std::lround(kPlaceholderEdge * ppu))), boxW / 4, boxH / 4});
    int margin = edge + std::max(1, int(std::lround(2 * ppu)));
    int roomW = boxW - 2 * margin, roomH = boxH - 2 * margin;
    if (roomW <= 0 || roomH <= 0) return;
    const std::string name = baseName(file);
    size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    float largest = std::clamp(std::min(size.width, size.height) * scale / 10.f, kNameSmallest, kNameLargest);
    constexpr size_t kFits = 6;
    for (int way = 0; way < 3 && set.fits.size() < kFits; ++way) {
      for (float units = largest; units >= kNameSmallest && set.fits.size() < kFits; units -= 1) {
        int px = std::max(1, int(std::lround(units * pixelsPerUnit * scale)));
        TTF_Font* f = fonts[size_t(fontIndex("", px, false))].font;
        if (!f) return;
        auto width = [f](const std::string& t) {
          int w = 0, h = 0;
          TTF_SizeUTF8(f, t.c_str(), &w, &h);
          return w;
        };
        NameFit fit;
        fit.px = px;
        fit.ring = std::max(1, px / 12);
        fit.skip = TTF_FontLineSkip(f);
        fit.margin = margin;
        if (way < 2) {
          fit.lines = {way == 0 ? name : stem};
          if (way == 1 && stem == name) break;
        } else {
          // Broken after each '_' and '-', as many parts a line as fit.
          std::string line;
          for (size_t from = 0; from < stem.size();) {
            size_t cut = stem.find_first_of("_-", from);
            cut = cut == std::string::npos ? stem.size() : cut + 1;
            std::string part = stem.substr(from, cut - from);
            from = cut;
            if (!line.empty() && width(line + part) > roomW) {
              fit.lines.push_back(line);
              line.clear();
            }
            line += part;
          }
          if (!line.empty()) fit.lines.push_back(line);
          if (fit.lines.size() < 2) break;
        }
        for (const std::string& l : fit.lines) fit.width = std::max(fit.width, width(l));
        fit.height = fit.skip * int(fit.lines.size() - 1) + TTF_FontHeight(f);
        if (fit.width <= roomW && fit.height <= roomH) set.fits.push_back(std::move(fit));
      }
    }
  }

  // The name set of `file` in a box of `size` at `scale`, made on first use.
  int nameSetFor(const std::string& file, eng::Size size, float scale, std::vector<NameSet>*& sets) {
    int step = int(std::lround(std::log2(scale) * 4));
    sets = &names[file];
    for (size_t i = 0; i < sets->size(); ++i)
      if ((*sets)[i].step == step && (*sets)[i].size == size) return int(i);
    NameSet set;
    set.step = step;
    set.size = size;
    fitName(file, size, std::exp2(float(step) / 4), set);
    sets->push_back(std::move(set));
    return int(sets->size() - 1);
  }

  // The image file, box and fade a command shows a placeholder's name for.
  bool namedImage(const Command& c, const std::string*& file, eng::Size& size) const {
    const Node* n = c.node;
    if (n->getOpacity() == 0) return false;
    if (c.kind == Kind::Image) {
      if (auto* s = dynamic_cast<const eng::Sprite*>(n)) file = &s->getTextureFile();
      else if (auto* b = dynamic_cast<const eng::ui::Button*>(n)) file = &b->getCurrentImage();
      else return false;
    } else if (c.kind == Kind::Progress) {
      auto* t = static_cast<const eng::ProgressTimer*>(n);
      if (!t->getSprite() || t->getPercentage() <= 0 || t->getSprite()->getOpacity() == 0) return false;
      file = &t->getSprite()->getTextureFile();
    } else {
      return false;
    }
    size = n->getContentSize();
    return !file->empty() && size.width > 0 && size.height > 0;
  }

  // Where a fit of a name lies in its node's box, in units (its ring included),
  // `down` pixels below the top.
  static Rect nameRect(const NameFit& fit, eng::Size size, float ppu, int down) {
    float unit = 1.f / ppu;
    float w = float(fit.width + 2 * fit.ring) * unit, h = float(fit.height + 2 * fit.ring) * unit;
    float left = float(fit.margin - fit.ring) * unit, top = size.height - float(fit.margin - fit.ring + down) * unit;
    return Rect(left, top - h, w, h);
  }

  SDL_Rect outputBox(const Affine& world, const Rect& r) const {
    SDL_FPoint p[4] = {toPixels(world, {r.getMinX(), r.getMinY()}), toPixels(world, {r.getMaxX(), r.getMinY()}),
                       toPixels(world, {r.getMinX(), r.getMaxY()}), toPixels(world, {r.getMaxX(), r.getMaxY()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const SDL_FPoint& q : p) {
      x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
    }
    SDL_Rect out{pixelInt(std::floor(x0)), pixelInt(std::floor(y0)), 0, 0};
    out.w = pixelInt(std::ceil(x1)) - out.x;
    out.h = pixelInt(std::ceil(y1)) - out.y;
    return out;
  }

  // Places the names of the placeholders in draw order, each clear of those
  // placed before it. A name that cannot be seen (off the output, clipped
  // away) is placed at the top and covers nothing.
  void placeNames() {
    if (namesFor != pixelsPerUnit) {
      forgetNames();
      namesFor = pixelsPerUnit;
    }
    placedNames.clear();
    for (Command& c : commands) {
      c.name = NamePlace{};
      if (c.kind == Kind::Skeleton) {
        skeletons.placeNames(c.index, *this, c.clip);
        continue;
      }
      const std::string* file = nullptr;
      eng::Size size;
      if (!namedImage(c, file, size) || !image(*file).placeholder) continue;
      c.name = placeName(*file, size, c.world, c.clip);
    }
  }

  // Where `file`'s name goes in a box of `size` units through `world`: its
  // first fit that is clear of the names placed so far, as far up as it can.
  NamePlace placeName(const std::string& file, eng::Size size, const Affine& world, int clip) override {
    NamePlace place;
    const SDL_Rect out{0, 0, outW, outH};
    float scale = std::sqrt(std::fabs(world.a * world.d - world.b * world.c));
    if (!(scale > 1e-3f && scale < 1e3f)) return place;
    std::vector<NameSet>* sets = nullptr;
    int set = nameSetFor(file, size, scale, sets);
    const NameSet& ns = (*sets)[size_t(set)];
    const float ppu = pixelsPerUnit * std::exp2(float(ns.step) / 4);
    for (size_t k = 0; k < ns.fits.size() && place.set < 0; ++k) {
      const NameFit& fit = ns.fits[k];
      int room = int(size.height * ppu) - 2 * fit.margin - fit.height;
      for (int line = 0; line * fit.skip <= room; ++line) {
        SDL_Rect r = outputBox(world, nameRect(fit, size, ppu, line * fit.skip));
        bool seen = SDL_IntersectRect(&r, &out, &r) &&
                    (clip < 0 || SDL_IntersectRect(&r, &clips[size_t(clip)], &r));
        bool clear = std::none_of(placedNames.begin(), placedNames.end(),
                                  [&r](const SDL_Rect& o) { return SDL_HasIntersection(&r, &o); });
        if (seen && !clear) continue;
        place = NamePlace{set, int(k), line};
        if (seen) placedNames.push_back(r);
        break;
      }
    }
    return place;
  }

  // The name of a placeholder over it, tinted and faded as its image.
  void drawName(const Command& c, SDL_Color color) {
    const std::string* file = nullptr;
    eng::Size size;
    if (c.name.set < 0 || !namedImage(c, file, size)) return;
    drawName(*file, size, c.world, c.name, color);
  }

  void drawName(const std::string& file, eng::Size size, const Affine& world, NamePlace place,
                SDL_Color color) override {
    auto it = names.find(file);
    if (place.set < 0 || it == names.end() || size_t(place.set) >= it->second.size()) return;
    NameSet& set = it->second[size_t(place.set)];
    if (size_t(place.fit) >= set.fits.size()) return;
    NameFit& fit = set.fits[size_t(place.fit)];
    if (!fit.made) {
      fit.made = true;
      fit.text = nameText(fit);
      picturesMade = true;
    }
    if (!fit.text.texture) return;
    const float ppu = pixelsPerUnit * std::exp2(float(set.step) / 4);
    drawQuad(fit.text, world, nameRect(fit, size, ppu, place.line * fit.skip), 0, 0, 1, 1, color);
  }

  // The lines of a fit in white ringed in black, on a clear picture.
  Image nameText(const NameFit& fit) {
    TTF_Font* f = fonts[size_t(fontIndex("", fit.px, false))].font;
    SDL_Surface* s = f ? SDL_CreateRGBSurfaceWithFormat(0, fit.width + 2 * fit.ring, fit.height + 2 * fit.ring, 32,
                                                        SDL_PIXELFORMAT_RGBA32)
                       : nullptr;
    if (!s) return {};
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    for (int pass = 0; pass < 2; ++pass) {
      TTF_SetFontOutline(f, pass == 0 ? fit.ring : 0);
      SDL_Color ink = pass == 0 ? SDL_Color{0, 0, 0, 255} : SDL_Color{255, 255, 255, 255};
      for (size_t i = 0; i < fit.lines.size(); ++i) {
        SDL_Surface* line = TTF_RenderUTF8_Blended(f, fit.lines[i].c_str(), ink);
        if (!line) continue;
        SDL_Rect at{pass == 0 ? 0 : fit.ring, (pass == 0 ? 0 : fit.ring) + int(i) * fit.skip, line->w, line->h};
        SDL_BlitSurface(line, nullptr, s, &at);
        SDL_FreeSurface(line);
      }
    }
    TTF_SetFontOutline(f, 0);
    return fromSurface(s);
  }

  // ---- geometry ----

  SDL_FPoint toPixels(const Affine& world, Vec2 local) const {
    Vec2 p = view.apply(world.apply(local));
    return SDL_FPoint{p.x, p.y};
  }

  void flush(SDL_Texture* texture) {
    if (indices.empty()) return;
    SDL_FRect box{vertices[0].position.x, vertices[0].position.y, 0, 0};
    float x1 = box.x, y1 = box.y;
    for (const SDL_Vertex& v : vertices) {
      box.x = std::min(box.x, v.position.x);
      box.y = std::min(box.y, v.position.y);
      x1 = std::max(x1, v.position.x);
      y1 = std::max(y1, v.position.y);
    }
    SDL_Rect bounds{pixelInt(std::floor(box.x)), pixelInt(std::floor(box.y)), 0, 0};
    bounds.w = pixelInt(std::ceil(x1)) - bounds.x;
    bounds.h = pixelInt(std::ceil(y1)) - bounds.y;
    if (!onOutput(bounds)) {
      vertices.clear();
      indices.clear();
      return;
    }
    cover(bounds);
    beforePixels(false, bounds);
    int texW = 0, texH = 0;
    if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &texW, &texH);
    if (texture && !withinSampler(vertices, indices, texW, texH)) {
      cutForSampler(vertices, indices, texW, texH, float(outW), float(outH), clippedVertices, clippedIndices);
      if (!clippedIndices.empty())
        SDL_RenderGeometry(target, texture, clippedVertices.data(), int(clippedVertices.size()),
                           clippedIndices.data(), int(clippedIndices.size()));
    } else if (withinReach(vertices, float(outW), float(outH))) {
      SDL_RenderGeometry(target, texture, vertices.data(), int(vertices.size()), indices.data(),
                         int(indices.size()));
    } else {
      clipToPicture(vertices, indices, float(outW), float(outH), clippedVertices, clippedIndices);
      if (!clippedIndices.empty())
        SDL_RenderGeometry(target, texture, clippedVertices.data(), int(clippedVertices.size()),
                           clippedIndices.data(), int(clippedIndices.size()));
    }
    ++drawCalls;
    vertices.clear();
    indices.clear();
  }

  // Geometry takes its colours from its vertices: the texture blends, unmodulated.
  static void plainGeometryTexture(SDL_Texture* t) {
    if (!t) return;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_SetTextureAlphaMod(t, 255);
  }

  // ---- for the skeleton drawer ----

  SDL_Texture* picture(const std::string& file, int& width, int& height) override {
    Image& img = image(file);
    if (!img.texture || img.placeholder) return nullptr;
    width = img.width;
    height = img.height;
    return img.texture;
  }
  std::vector<SDL_Vertex>& batchVertices() override { return vertices; }
  std::vector<int>& batchIndices() override { return indices; }
  // Untextured geometry blends as the target draws, which is put back after.
  bool drawBatch(SDL_Texture* texture, SDL_BlendMode mode) override {
    plainGeometryTexture(texture);
    SDL_BlendMode drawMode = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(target, &drawMode);
    if ((texture ? SDL_SetTextureBlendMode(texture, mode) : SDL_SetRenderDrawBlendMode(target, mode)) != 0)
      return false;
    flush(texture);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    else SDL_SetRenderDrawBlendMode(target, drawMode);
    return true;
  }
  const Affine& outputView() const override { return view; }

  // Clears the target before the first pixels of a draw, unless they are opaque
  // and cover the whole output anyway (a full-screen background).
  void beforePixels(bool opaque, const SDL_Rect& r) {
    if (!clearPending) return;
    clearPending = false;
    SDL_Rect area = partial ? damage : SDL_Rect{0, 0, outW, outH};
    if (opaque && (!clipped || partial) && r.x <= area.x && r.y <= area.y &&
        r.x + r.w >= area.x + area.w && r.y + r.h >= area.y + area.h)
      return;
    if (partial) {
      // Only the damage is redrawn: black under it, the rest kept.
      SDL_RenderSetClipRect(target, nullptr);
      SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(target, 0, 0, 0, 255);
      SDL_RenderFillRect(target, &damage);
      SDL_RenderSetClipRect(target, clipped ? &clipRect : nullptr);
      return;
    }
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    Uint8 cr = 0, cg = 0, cb = 0, ca = 0;
    SDL_GetRenderDrawBlendMode(target, &mode);
    SDL_GetRenderDrawColor(target, &cr, &cg, &cb, &ca);
    SDL_SetRenderDrawColor(target, 0, 0, 0, 255);
    SDL_RenderClear(target);
    SDL_SetRenderDrawColor(target, cr, cg, cb, ca);
    SDL_SetRenderDrawBlendMode(target, mode);
  }

  // Whether output pixels `r` meet the output and the current clip.
  bool onOutput(const SDL_Rect& r) const {
    if (geometryOnly) return true;
    SDL_Rect out{0, 0, outW, outH};
    if (!SDL_HasIntersection(&r, &out)) return false;
    return !clipped || SDL_HasIntersection(&r, &clipRect);
  }

  // What has been drawn so far in this draw, as a few boxes of output pixels
  // (the last one grows to hold all that do not fit).
  void cover(const SDL_Rect& box) {
    if (coveredCount < covered.size()) {
      covered[coveredCount++] = box;
      return;
    }
    SDL_Rect& last = covered.back();
    SDL_UnionRect(&last, &box, &last);
  }

  // Whether output pixels `r` still hold the clear colour, black, in this draw.
  bool overBlackOnly(const SDL_Rect& r) const {
    if (!clearedBlack) return false;
    for (size_t i = 0; i < coveredCount; ++i)
      if (SDL_HasIntersection(&r, &covered[i])) return false;
    return true;
  }

  // The local rectangle r of `world` in output pixels when it stays an upright
  // rectangle there (no turn; mirrored is reported in flipX and flipY).
  bool uprightRect(const Affine& world, const Rect& r, SDL_Rect& out, bool& flipX, bool& flipY) const {
    SDL_FPoint tl = toPixels(world, {r.getMinX(), r.getMaxY()});
    SDL_FPoint tr = toPixels(world, {r.getMaxX(), r.getMaxY()});
    SDL_FPoint bl = toPixels(world, {r.getMinX(), r.getMinY()});
    constexpr float kSkew = 1e-3f;
    if (std::fabs(tl.y - tr.y) > kSkew || std::fabs(tl.x - bl.x) > kSkew) return false;
    // A copy scales its whole source to its whole destination, and SDL's
    // software scaler stages that in memory: a rectangle reaching far off the
    // output is drawn as geometry instead, which is cut to the output first.
    auto reach = [&](float v, int extent) { return v >= -float(extent) && v <= 2.f * float(extent); };
    if (!reach(tl.x, outW) || !reach(tr.x, outW) || !reach(tl.y, outH) || !reach(bl.y, outH))
      return false;
    flipX = tr.x < tl.x;
    flipY = bl.y < tl.y;
    int x0 = int(std::lround(std::min(tl.x, tr.x))), x1 = int(std::lround(std::max(tl.x, tr.x)));
    int y0 = int(std::lround(std::min(tl.y, bl.y))), y1 = int(std::lround(std::max(tl.y, bl.y)));
    out = SDL_Rect{x0, y0, x1 - x0, y1 - y0};
    return true;
  }

  // Draws the local rectangle r showing the image's sub-rectangle (u0, v0) top
  // left .. (u1, v1) bottom right. An upright one is a copy: without blending
  // when the image is opaque (or over nothing but black) and unfaded, with the
  // tint and fade as the texture's colour and alpha; any other is geometry.
  void drawQuad(Image& img, const Affine& world, const Rect& r, float u0, float v0,
                float u1, float v1, SDL_Color color) {
    SDL_Rect dst;
    bool flipX = false, flipY = false;
    if (!geometryOnly && uprightRect(world, r, dst, flipX, flipY)) {
      if (dst.w <= 0 || dst.h <= 0) return;
      flipX ^= u1 < u0;
      flipY ^= v1 < v0;
      SDL_Rect src{int(std::lround(std::min(u0, u1) * float(img.width))),
                   int(std::lround(std::min(v0, v1) * float(img.height))), 0, 0};
      src.w = int(std::lround(std::max(u0, u1) * float(img.width))) - src.x;
      src.h = int(std::lround(std::max(v0, v1) * float(img.height))) - src.y;
      if (src.w <= 0 || src.h <= 0) return;
      // A pixel of rounding apart is no scale: copied one to one, not scaled.
      if (std::abs(dst.w - src.w) <= 1) dst.w = src.w;
      if (std::abs(dst.h - src.h) <= 1) dst.h = src.h;
      if (!onOutput(dst)) return;
      SDL_Texture* texture = img.texture;
      bool blend = !img.opaque || color.a < 255;
      bool black = img.overBlack && overBlackOnly(dst);
      if (black) {
        // Blended over black is the composite darkened by the fade.
        texture = img.overBlack;
        color = SDL_Color{mul(color.r, color.a), mul(color.g, color.a), mul(color.b, color.a), 255};
        blend = false;
      }
      if (color.r != 255 || color.g != 255 || color.b != 255 || color.a != 255) {
        if (SDL_Texture* v = variant(img, black, color)) {
          texture = v;
          color = SDL_Color{255, 255, 255, 255};
        }
      }
      SDL_SetTextureBlendMode(texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
      // Smoothed where the copy is scaled enough to show it; near its own size
      // (a pulsing button) the nearest texel looks the same, and the software
      // renderer's smoothing stages each blended copy in memory.
      auto near1 = [](int a, int b) { return 10 * std::abs(a - b) <= b; };
      SDL_SetTextureScaleMode(texture, near1(dst.w, src.w) && near1(dst.h, src.h) ? SDL_ScaleModeNearest
                                                                                : SDL_ScaleModeLinear);
      SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
      SDL_SetTextureAlphaMod(texture, color.a);
      beforePixels(!blend, dst);
      if (flipX || flipY)
        SDL_RenderCopyEx(target, texture, &src, &dst, 0, nullptr,
                         SDL_RendererFlip((flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0)));
      else
        SDL_RenderCopy(target, texture, &src, &dst);
      ++drawCalls;
      cover(dst);
      return;
    }
    plainGeometryTexture(img.texture);
    addQuad(world, r, u0, v0, u1, v1, color);
    flush(img.texture);
  }

  // A rectangle of one colour, blended only when it is see-through.
  void drawRect(const Affine& world, const Rect& r, SDL_Color color) {
    SDL_Rect dst;
    bool flipX = false, flipY = false;
    if (!geometryOnly && uprightRect(world, r, dst, flipX, flipY)) {
      if (dst.w <= 0 || dst.h <= 0 || !onOutput(dst)) return;
      SDL_SetRenderDrawBlendMode(target, color.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(target, color.r, color.g, color.b, color.a);
      beforePixels(color.a == 255, dst);
      SDL_RenderFillRect(target, &dst);
      ++drawCalls;
      cover(dst);
      return;
    }
    addQuad(world, r, 0, 0, 1, 1, color);
    flush(nullptr);
  }

  // Queues the local rectangle r (origin bottom left) showing the texture's
  // sub-rectangle (u0, v0) top left .. (u1, v1) bottom right.
  void addQuad(const Affine& world, const Rect& r, float u0, float v0, float u1, float v1,
               SDL_Color color) {
    int base = int(vertices.size());
    vertices.push_back({toPixels(world, {r.getMinX(), r.getMaxY()}), color, {u0, v0}});
    vertices.push_back({toPixels(world, {r.getMaxX(), r.getMaxY()}), color, {u1, v0}});
    vertices.push_back({toPixels(world, {r.getMaxX(), r.getMinY()}), color, {u1, v1}});
    vertices.push_back({toPixels(world, {r.getMinX(), r.getMinY()}), color, {u0, v1}});
    for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
  }

  // A part of an image that fills `size`, in normalised content coordinates (y
  // up), flipped as the sprite is.
  void drawPart(Image& img, const Affine& world, eng::Size size, Vec2 n0, Vec2 n1,
                bool flipX, bool flipY, SDL_Color color) {
    float u0 = n0.x, u1 = n1.x, v0 = 1 - n1.y, v1 = 1 - n0.y;
    if (flipX) {
      u0 = 1 - u0;
      u1 = 1 - u1;
    }
    if (flipY) {
      v0 = 1 - v0;
      v1 = 1 - v1;
    }
    drawQuad(img, world, Rect(n0.x * size.width, n0.y * size.height, (n1.x - n0.x) * size.width,
                              (n1.y - n0.y) * size.height),
             u0, v0, u1, v1, color);
  }

  void drawImage(const std::string& file, const Affine& world, eng::Size size, bool flipX,
                 bool flipY, SDL_Color color) {
    if (file.empty() || size.width <= 0 || size.height <= 0 || color.a == 0) return;
    Image& img = image(file);
    if (!img.texture) return;
    drawPart(img, world, size, {0, 0}, {1, 1}, flipX, flipY, color);
  }

  // ---- per kind ----

  void drawFill(const Command& c) {
    const Node* n = c.node;
    const Color3B& col = n->getColor();
    SDL_Color color{col.r, col.g, col.b, uint8_t(n->getOpacity())};
    if (color.a == 0) return;
    const eng::Size& s = n->getContentSize();
    drawRect(c.world, Rect(0, 0, s.width, s.height), color);
  }

  void drawSpriteLike(const Command& c) {
    const Node* n = c.node;
    SDL_Color color = modulate(Color3B::WHITE, n->getColor(), n->getOpacity());
    if (auto* s = dynamic_cast<const eng::Sprite*>(n)) {
      drawImage(s->getTextureFile(), c.world, s->getContentSize(), s->isFlippedX(), s->isFlippedY(),
                color);
    } else if (auto* b = dynamic_cast<const eng::ui::Button*>(n)) {
      drawImage(b->getCurrentImage(), c.world, b->getContentSize(), false, false, color);
    }
    if (color.a > 0) drawName(c, color);
  }

  void drawProgress(const Command& c) {
    auto* t = static_cast<const eng::ProgressTimer*>(c.node);
    const eng::Sprite* s = t->getSprite();
    if (!s || s->getTextureFile().empty()) return;
    float p = t->getPercentage() / 100.f;
    eng::Size size = t->getContentSize();
    SDL_Color color = modulate(s->getColor(), t->getColor(), t->getOpacity() * s->getOpacity() / 255);
    if (p <= 0 || color.a == 0 || size.width <= 0 || size.height <= 0) return;
    Image& img = image(s->getTextureFile());
    if (!img.texture) return;
    Vec2 m = t->getMidpoint();
    if (t->getType() == eng::ProgressTimer::Type::BAR) {
      // Each axis shows (1 - rate) + rate * p of the image, grown out of the midpoint.
      Vec2 r = t->getBarChangeRate();
      float sx = (1 - r.x) + r.x * p, sy = (1 - r.y) + r.y * p;
      float x0 = m.x * (1 - sx), y0 = m.y * (1 - sy);
      drawPart(img, c.world, size, {x0, y0}, {x0 + sx, y0 + sy}, s->isFlippedX(), s->isFlippedY(),
               color);
    } else if (p >= 1) {
      drawPart(img, c.world, size, {0, 0}, {1, 1}, s->isFlippedX(), s->isFlippedY(), color);
    } else {
      plainGeometryTexture(img.texture);
      addRadial(c.world, size, m, p, t->isReverseDirection(), s->isFlippedX(), s->isFlippedY(),
                color);
      flush(img.texture);
    }
    drawName(c, color);
  }

  // A pie of the image from twelve o'clock, clockwise (or not, reversed), p of a
  // turn, about the midpoint: a fan whose outer points are where the rays meet
  // the image's edge, with the corners in between.
  void addRadial(const Affine& world, eng::Size size, Vec2 m, float p, bool reverse, bool flipX,
                 bool flipY, SDL_Color color) {
    constexpr float kTurn = 6.28318530718f;
    float sweep = p * kTurn;
    float side = reverse ? -1.f : 1.f;
    auto edgePoint = [&](float a) {
      Vec2 d(side * std::sin(a), std::cos(a));
      float t = 1e9f;
      if (d.x > 1e-6f) t = std::min(t, (1 - m.x) / d.x);
      if (d.x < -1e-6f) t = std::min(t, -m.x / d.x);
      if (d.y > 1e-6f) t = std::min(t, (1 - m.y) / d.y);
      if (d.y < -1e-6f) t = std::min(t, -m.y / d.y);
      if (t > 1e8f) t = 0;
      return Vec2(m.x + d.x * t, m.y + d.y * t);
    };
    float angles[6];
    int count = 0;
    angles[count++] = 0;
    const Vec2 corners[4] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    float cornerAngles[4];
    for (int k = 0; k < 4; ++k) {
      float a = std::atan2(side * (corners[k].x - m.x), corners[k].y - m.y);
      cornerAngles[k] = a < 0 ? a + kTurn : a;
    }
    std::sort(cornerAngles, cornerAngles + 4);
    for (float a : cornerAngles)
      if (a > 0 && a < sweep) angles[count++] = a;
    angles[count++] = sweep;
    auto vertex = [&](Vec2 n) {
      float u = flipX ? 1 - n.x : n.x, v = flipY ? n.y : 1 - n.y;
      return SDL_Vertex{toPixels(world, {n.x * size.width, n.y * size.height}), color, {u, v}};
    };
    int centre = int(vertices.size());
    vertices.push_back(vertex(m));
    for (int k = 0; k < count; ++k) vertices.push_back(vertex(edgePoint(angles[k])));
    for (int k = 0; k + 1 < count; ++k) {
      indices.push_back(centre);
      indices.push_back(centre + 1 + k);
      indices.push_back(centre + 2 + k);
    }
  }

  int textPixels(float fontSize) const { return std::max(1, int(std::lround(fontSize * pixelsPerUnit))); }

  int outlinePixels(const eng::Label* l, int fontPx) const {
    if (!l->hasOutline()) return 0;
    int size = l->getOutlineSize();
    return size > 0 ? std::max(1, int(std::lround(float(size) * pixelsPerUnit)))
                    : std::max(1, fontPx / 16);
  }

  // Places a white text image (and its outline) at the local rectangle whose
  // bottom-left is `at`, in units.
  void drawTextImages(const Affine& world, Image& fill, Image& edge, Vec2 at,
                      SDL_Color color, SDL_Color edgeColor, int outline) {
    float unit = 1.f / pixelsPerUnit;
    if (edge.texture && edgeColor.a > 0) {
      float o = float(outline) * unit;
      drawQuad(edge, world, Rect(at.x - o, at.y - o, float(edge.width) * unit, float(edge.height) * unit),
               0, 0, 1, 1, edgeColor);
    }
    if (fill.texture && color.a > 0)
      drawQuad(fill, world, Rect(at.x, at.y, float(fill.width) * unit, float(fill.height) * unit), 0, 0,
               1, 1, color);
  }

  // How a label's text is set: its font and outline at the output's scale, its
  // wrap width and alignment.
  struct TextSetting {
    int px, font, outline, wrap, align;
  };

  TextSetting settingOf(const eng::Label* l) {
    TextSetting t;
    t.px = textPixels(l->getFontSize());
    t.font = fontIndex(l->getFontName(), t.px, l->isBold());
    t.outline = outlinePixels(l, t.px);
    const eng::Size& dims = l->getDimensions();
    t.wrap = dims.width > 0 ? std::max(1, int(dims.width * pixelsPerUnit)) : 0;
    auto h = l->getHorizontalAlignment();
    t.align = h == eng::TextHAlignment::CENTER ? TTF_WRAPPED_ALIGN_CENTER
              : h == eng::TextHAlignment::RIGHT ? TTF_WRAPPED_ALIGN_RIGHT
                                                : TTF_WRAPPED_ALIGN_LEFT;
    return t;
  }

  // The label's cached text, emptied when its text or setting changed.
  LabelText& labelText(const eng::Label* l, const TextSetting& s) {
    LabelText& t = labels[l];
    t.lastDraw = drawNo;
    if (t.text != l->getString() || t.font != s.font || t.outline != s.outline || t.wrap != s.wrap ||
        t.align != s.align) {
      destroyText(t);
      t.text = l->getString();
      t.font = s.font;
      t.outline = s.outline;
      t.wrap = s.wrap;
      t.align = s.align;
      t.rendered = false;
      t.laidOut = false;
    }
    return t;
  }

  // Where a text block of tw x th units sits in the label's box: as aligned in a
  // fixed box; a label that sizes itself from its text is centred on its box,
  // whose width only estimates the text's. Bottom left, in units.
  static Vec2 blockPlace(const eng::Label* l, float tw, float th) {
    eng::Size box = l->getContentSize();
    const eng::Size& dims = l->getDimensions();
    float x = (box.width - tw) * 0.5f, y = (box.height - th) * 0.5f;
    if (dims.width > 0) {
      auto h = l->getHorizontalAlignment();
      if (h == eng::TextHAlignment::LEFT) x = 0;
      else if (h == eng::TextHAlignment::RIGHT) x = box.width - tw;
    }
    if (dims.height > 0) {
      auto v = l->getVerticalAlignment();
      if (v == eng::TextVAlignment::TOP) y = box.height - th;
      else if (v == eng::TextVAlignment::BOTTOM) y = 0;
    }
    return {x, y};
  }

  // A label's text and outline colours as `shown` (the label, or one of its
  // glyph nodes) tints and fades them.
  void textColors(const eng::Label* l, const eng::Node* shown, SDL_Color& color, SDL_Color& edge) const {
    const eng::Color4B& tc = l->getTextColor();
    color = modulate({tc.r, tc.g, tc.b}, shown->getColor(), tc.a * shown->getOpacity() / 255);
    const eng::Color4B& oc = l->getOutlineColor();
    edge = SDL_Color{oc.r, oc.g, oc.b, uint8_t(oc.a * shown->getOpacity() / 255)};
  }

  void drawLabel(const Command& c) {
    auto* l = static_cast<const eng::Label*>(c.node);
    SDL_Color color, edgeColor;
    textColors(l, l, color, edgeColor);
    if (color.a == 0 && edgeColor.a == 0) return;
    TextSetting set = settingOf(l);
    LabelText& t = labelText(l, set);
    if (!t.rendered) {
      t.rendered = true;
      renderText(set.font, t.text.c_str(), set.outline, set.wrap, set.align, t.fill, t.edge);
    }
    if (!t.fill.texture) return;
    Vec2 at = blockPlace(l, float(t.fill.width) / pixelsPerUnit, float(t.fill.height) / pixelsPerUnit);
    drawTextImages(c.world, t.fill, t.edge, at, color, edgeColor, set.outline);
  }

  // Sets a typewritten label's text as a text label's is set: the font's own
  // advances and kerning, broken into lines at spaces where the wrap width is
  // passed (or at line breaks), each line aligned; then gives each character
  // the columns of its line that it covers.
  void layOutGlyphs(LabelText& t) {
    t.laidOut = true;
    t.places.clear();
    t.blockW = t.blockH = 0;
    TTF_Font* f = t.font >= 0 ? fonts[size_t(t.font)].font : nullptr;
    if (!f) return;
    const std::string& text = t.text;
    std::string part;
    auto width = [&](size_t from, size_t to) {
      if (to <= from) return 0;
      part.assign(text, from, to - from);
      int w = 0, h = 0;
      TTF_SizeUTF8(f, part.c_str(), &w, &h);
      return w;
    };
    // Byte offsets of the code points, and the lines as code point ranges.
    std::vector<size_t> starts;
    for (size_t i = 0, n = 0; i < text.size(); i += n) {
      decodeUtf8(text, i, n);
      starts.push_back(i);
    }
    starts.push_back(text.size());
    struct Span { size_t first, last; };  // last excluded
    std::vector<Span> spans;
    size_t first = 0, lastSpace = SIZE_MAX;
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
      char ch = text[starts[k]];
      if (ch == '\n') {
        spans.push_back({first, k});
        first = k + 1;
        lastSpace = SIZE_MAX;
        continue;
      }
      if (t.wrap > 0 && ch != ' ' && k > first && width(starts[first], starts[k + 1]) > t.wrap) {
        // Carry the word over to a new line, or break before this character.
        bool atSpace = lastSpace != SIZE_MAX && lastSpace > first;
        spans.push_back({first, atSpace ? lastSpace : k});
        first = atSpace ? lastSpace + 1 : k;
        lastSpace = SIZE_MAX;
      }
      if (ch == ' ') lastSpace = k;
    }
    spans.push_back({first, starts.size() - 1});
    int skip = TTF_FontLineSkip(f);
    t.places.assign(starts.size() - 1, LabelText::Place{});
    t.lines.resize(spans.size());
    for (size_t n = 0; n < spans.size(); ++n) {
      LabelText::Line& line = t.lines[n];
      part.assign(text, starts[spans[n].first], starts[spans[n].last] - starts[spans[n].first]);
      renderText(t.font, part.c_str(), t.outline, 0, TTF_WRAPPED_ALIGN_LEFT, line.fill, line.edge);
      line.top = int(n) * skip;
      t.blockW = std::max(t.blockW, line.fill.width);
    }
    t.blockH = int(spans.size()) * skip;
    for (size_t n = 0; n < spans.size(); ++n) {
      LabelText::Line& line = t.lines[n];
      line.left = t.align == TTF_WRAPPED_ALIGN_CENTER ? (t.blockW - line.fill.width) / 2
                  : t.align == TTF_WRAPPED_ALIGN_RIGHT ? t.blockW - line.fill.width
                                                       : 0;
      // Each character from its pen position to the next's; the line's first
      // and last take the overhangs at its ends.
      size_t a = spans[n].first, z = spans[n].last;
      for (size_t k = a; k < z; ++k) {
        LabelText::Place& p = t.places[k];
        p.line = int(n);
        p.x0 = k == a ? 0 : width(starts[a], starts[k]);
        p.x1 = k + 1 == z ? line.fill.width : width(starts[a], starts[k + 1]);
        p.e0 = k == a ? 0 : p.x0 + t.outline;
        p.e1 = k + 1 == z ? line.edge.width : p.x1 + t.outline;
      }
    }
  }

  // One character of a typewritten label, cut from its line where the label's
  // text sets it, in the colour and opacity of its glyph node (the typewriter
  // reveals a line by them).
  void drawGlyph(const Command& c) {
    auto* l = static_cast<const eng::Label*>(c.node);
    SDL_Color color, edgeColor;
    textColors(l, l->getLetters()[size_t(c.index)], color, edgeColor);
    if (color.a == 0 && edgeColor.a == 0) return;
    TextSetting set = settingOf(l);
    LabelText& t = labelText(l, set);
    if (!t.laidOut) layOutGlyphs(t);
    if (size_t(c.index) >= t.places.size()) return;
    const LabelText::Place& p = t.places[size_t(c.index)];
    if (p.line < 0 || p.x1 <= p.x0) return;
    LabelText::Line& line = t.lines[size_t(p.line)];
    if (!line.fill.texture) return;
    float unit = 1.f / pixelsPerUnit;
    Vec2 block = blockPlace(l, float(t.blockW) * unit, float(t.blockH) * unit);
    float x = block.x + float(line.left) * unit;
    float y = block.y + float(t.blockH - line.top - line.fill.height) * unit;
    if (line.edge.texture && edgeColor.a > 0 && p.e1 > p.e0) {
      float o = float(set.outline) * unit, w = float(line.edge.width);
      drawQuad(line.edge, c.world,
               Rect(x - o + float(p.e0) * unit, y - o, float(p.e1 - p.e0) * unit, float(line.edge.height) * unit),
               float(p.e0) / w, 0, float(p.e1) / w, 1, edgeColor);
    }
    if (color.a > 0) {
      float w = float(line.fill.width);
      drawQuad(line.fill, c.world,
               Rect(x + float(p.x0) * unit, y, float(p.x1 - p.x0) * unit, float(line.fill.height) * unit),
               float(p.x0) / w, 0, float(p.x1) / w, 1, color);
    }
  }

  void drawParticles(const Command& c) {
    auto* ps = static_cast<const eng::ParticleSystem*>(c.node);
    ParticleRun& run = particles.runFor(ps, drawNo, eng::Director::getInstance()->getTotalTime());
    if (run.live.empty()) return;
    // The texture when its file is there; else plain quads in the particles' colours
    // (a named placeholder per particle would hide the effect).
    if (!run.textureLooked) {
      run.textureLooked = true;
      run.textureFound = !assetFile(run.texture, "render").empty();
    }
    SDL_Texture* texture = run.textureFound ? image(run.texture).texture : white;
    // Output pixels a unit of a particle's side takes, and what one particle
    // can cover at most: the whole output.
    const float sidePixels = pixelsPerUnit * std::sqrt(std::fabs(c.world.a * c.world.d - c.world.b * c.world.c));
    const double output = double(outW) * double(outH);
    for (const Particle& p : run.live) {
      float half = p.size * 0.5f;
      if (half <= 0) continue;
      double side = 2.0 * double(half) * double(sidePixels);
      particleCover += side == side ? std::min(side * side, output) : output;
      if (particleCover > kParticleCover * output) {
        if (firstMention("particle cover:" + ps->getDescription()))
          eng::logLine(eng::LogLevel::Warn, "render",
                       "particle file " + ps->getDescription() + " covers more than " +
                           std::to_string(int(kParticleCover)) +
                           " times the picture in one draw: the rest of its particles are left out");
        break;
      }
      float rad = -p.rotation * 0.0174532925f;
      float cs = std::cos(rad), sn = std::sin(rad);
      Affine local{cs, sn, -sn, cs, p.pos.x, p.pos.y};
      SDL_Color col{channelByte(p.color[0]), channelByte(p.color[1]), channelByte(p.color[2]),
                    channelByte(p.color[3] * float(ps->getOpacity()) / 255.f)};
      addQuad(c.world * local, Rect(-half, -half, 2 * half, 2 * half), 0, 0, 1, 1, col);
    }
    plainGeometryTexture(texture);
    if (texture) SDL_SetTextureBlendMode(texture, run.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    flush(texture);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  }

  // ---- traversal ----

  int clipFor(const Node* n, const Affine& world, int parentClip) {
    eng::Size s = n->getContentSize();
    Vec2 p[4] = {view.apply(world.apply({0, 0})), view.apply(world.apply({s.width, 0})),
                 view.apply(world.apply({0, s.height})), view.apply(world.apply({s.width, s.height}))};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
      x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
    }
    SDL_Rect r{pixelInt(std::round(x0)), pixelInt(std::round(y0)), 0, 0};
    r.w = std::max(0, pixelInt(std::round(x1)) - r.x);
    r.h = std::max(0, pixelInt(std::round(y1)) - r.y);
    if (parentClip >= 0) {
      SDL_Rect both;
      if (!SDL_IntersectRect(&r, &clips[size_t(parentClip)], &both)) both = SDL_Rect{0, 0, 0, 0};
      r = both;
    }
    clips.push_back(r);
    return int(clips.size() - 1);
  }

  void emit(Kind k, const Node* n, const Affine& world, int clip, int index = 0) {
    commands.push_back(Command{k, n, world, clip, n->getGlobalZOrder(), index, uint32_t(commands.size())});
  }

  void addSelf(Node* n, const Affine& world, int clip) {
    if (auto* l = dynamic_cast<eng::Label*>(n)) {
      const auto& letters = l->getLetters();
      if (letters.empty()) {
        emit(Kind::Text, n, world, clip);
        return;
      }
      for (size_t i = 0; i < letters.size(); ++i)
        if (letters[i] && letters[i]->isVisible())
          emit(Kind::Glyph, n, world, clip, int(i));
    } else if (dynamic_cast<eng::Sprite*>(n) || dynamic_cast<eng::ui::Button*>(n)) {
      emit(Kind::Image, n, world, clip);
    } else if (dynamic_cast<eng::LayerColor*>(n)) {
      emit(Kind::Fill, n, world, clip);
    } else if (dynamic_cast<eng::ProgressTimer*>(n)) {
      emit(Kind::Progress, n, world, clip);
    } else if (auto* ps = dynamic_cast<eng::ParticleSystem*>(n)) {
      if (ps->isLoaded()) emit(Kind::Particles, n, world, clip);
    } else if (auto* sk = dynamic_cast<eng::SkeletonAnimation*>(n)) {
      int handle = sk->isLoaded() ? skeletons.add(*sk, *this, world) : -1;
      if (handle >= 0) emit(Kind::Skeleton, n, world, clip, handle);
    }
  }

  void visit(Node* n, const Affine& parentWorld, int clip) {
    if (!n->isVisible()) return;
    Affine world = parentWorld * n->getNodeToParentTransform();
    int childClip = clip;
    if (auto* sv = dynamic_cast<eng::ui::ScrollView*>(n); sv && sv->isClippingEnabled())
      childClip = clipFor(n, world, clip);
    const auto& kids = n->getChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) visit(kids[i], world, childClip);
    addSelf(n, world, clip);
    // A typewritten label's glyph nodes are drawn as its characters.
    bool glyphsDrawn = dynamic_cast<eng::Label*>(n) && !static_cast<eng::Label*>(n)->getLetters().empty();
    for (; i < kids.size(); ++i) {
      if (glyphsDrawn && dynamic_cast<eng::Sprite*>(kids[i]) &&
          static_cast<eng::Sprite*>(kids[i])->getTextureFile().empty())
        continue;
      visit(kids[i], world, childClip);
    }
  }

  // The commands in draw order: on (global z, walk order), stable without the
  // buffer a stable sort takes.
  void sortCommands() {
    bool anyGlobalZ = false;
    for (const Command& c : commands) anyGlobalZ |= c.globalZ != 0;
    if (anyGlobalZ)
      std::sort(commands.begin(), commands.end(), [](const Command& a, const Command& b) {
        return a.globalZ != b.globalZ ? a.globalZ < b.globalZ : a.order < b.order;
      });
  }

  void execute() {
    int& clip = currentClip;
    clip = -2;
    for (const Command& c : commands) {
      // The run is ending: what is left of a heavy frame is not drawn.
      if (stopRequested()) break;
      if (c.clip != clip) {
        clip = c.clip;
        clipped = clip >= 0 || partial;
        if (clip >= 0 && partial) {
          if (!SDL_IntersectRect(&clips[size_t(clip)], &damage, &clipRect)) clipRect = SDL_Rect{0, 0, 0, 0};
        } else {
          clipRect = clip >= 0 ? clips[size_t(clip)] : damage;
        }
        SDL_RenderSetClipRect(target, clipped ? &clipRect : nullptr);
      }
      // An empty clip is no clip to SDL: skip what it would hide.
      if (clipped && (clipRect.w == 0 || clipRect.h == 0)) continue;
      if (!geometryOnly && clipped && !SDL_HasIntersection(&c.bounds, &clipRect)) continue;
      switch (c.kind) {
        case Kind::Image: drawSpriteLike(c); break;
        case Kind::Fill: drawFill(c); break;
        case Kind::Text: drawLabel(c); break;
        case Kind::Glyph: drawGlyph(c); break;
        case Kind::Progress: drawProgress(c); break;
        case Kind::Particles: drawParticles(c); break;
        case Kind::Skeleton: skeletons.draw(c.index, *this, c.node->getColor(), c.node->getOpacity()); break;
      }
    }
    SDL_RenderSetClipRect(target, nullptr);
    clipped = false;
  }

  void setView() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(target, &w, &h);
    outW = w;
    outH = h;
    eng::GLView* glview = eng::Director::getInstance()->getOpenGLView();
    eng::Size frame = glview ? glview->getFrameSize() : eng::Size(float(w), float(h));
    auto toFrame = [&](Vec2 p) {
      return glview ? glview->designToFrame(p) : Vec2(p.x, frame.height - p.y);
    };
    // The view's mapping, stretched onto the output when it is not the frame's size.
    Vec2 o = toFrame({0, 0}), ex = toFrame({1, 0}) - o, ey = toFrame({0, 1}) - o;
    float sx = frame.width > 0 ? float(w) / frame.width : 1, sy = frame.height > 0 ? float(h) / frame.height : 1;
    view = Affine{ex.x * sx, ex.y * sy, ey.x * sx, ey.y * sy, o.x * sx, o.y * sy};
    pixelsPerUnit = std::sqrt(std::fabs(view.a * view.d - view.b * view.c));
    if (pixelsPerUnit <= 0) pixelsPerUnit = 1;
  }

  // ---- what a draw would show ----

  // Everything a command draws from, for telling whether a frame shows anything
  // new. A particle system that is emitting or has particles always does.
  void fingerprint(Hasher& h, const Command& c) {
    const Node* n = c.node;
    h.add(uint64_t(c.kind));
    h.add(uint64_t(reinterpret_cast<uintptr_t>(n)));
    h.add(c.world);
    if (c.clip >= 0) {
      const SDL_Rect& r = clips[size_t(c.clip)];
      h.add(r.x); h.add(r.y); h.add(r.w); h.add(r.h);
    }
    h.add(n->getColor());
    h.add(int(n->getOpacity()));
    h.add(n->getContentSize());
    switch (c.kind) {
      case Kind::Image:
        if (auto* s = dynamic_cast<const eng::Sprite*>(n)) {
          h.add(s->getTextureFile());
          h.add(s->isFlippedX());
          h.add(s->isFlippedY());
        } else if (auto* b = dynamic_cast<const eng::ui::Button*>(n)) {
          h.add(b->getCurrentImage());
        }
        break;
      case Kind::Fill: break;
      case Kind::Text:
      case Kind::Glyph: {
        auto* l = static_cast<const eng::Label*>(n);
        h.add(l->getString());
        h.add(l->getFontName());
        h.add(l->getFontSize());
        h.add(l->isBold());
        h.add(l->getTextColor());
        h.add(l->hasOutline());
        h.add(l->getOutlineColor());
        h.add(l->getOutlineSize());
        h.add(l->getDimensions());
        h.add(int(l->getHorizontalAlignment()));
        h.add(int(l->getVerticalAlignment()));
        if (c.kind == Kind::Glyph) {
          const eng::Sprite* g = l->getLetters()[size_t(c.index)];
          h.add(c.index);
          h.add(g->getColor());
          h.add(int(g->getOpacity()));
        }
        break;
      }
      case Kind::Progress: {
        auto* t = static_cast<const eng::ProgressTimer*>(n);
        h.add(t->getPercentage());
        h.add(int(t->getType()));
        h.add(t->getMidpoint());
        h.add(t->getBarChangeRate());
        h.add(t->isReverseDirection());
        if (const eng::Sprite* s = t->getSprite()) {
          h.add(s->getTextureFile());
          h.add(s->getColor());
          h.add(int(s->getOpacity()));
          h.add(s->isFlippedX());
          h.add(s->isFlippedY());
        }
        break;
      }
      case Kind::Particles: {
        auto* ps = static_cast<const eng::ParticleSystem*>(n);
        if (ps->isActive() || particles.hasLive(ps)) h.add(++moving);
        break;
      }
      case Kind::Skeleton: h.add(skeletons.shows(c.index)); break;
    }
  }

  // Builds the draw list of `root`; true when it differs from the last one drawn.
  bool collect(Node* root) {
    ++useNo;
    commands.clear();
    clips.clear();
    skeletons.clear();
    setView();
    if (root) visit(root, Affine{}, -1);
    sortCommands();
    placeNames();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(target, &w, &h);
    Hasher hash;
    hash.add(w);
    hash.add(h);
    hash.add(view);
    hash.add(uint64_t(commands.size()));
    shown.clear();
    for (Command& c : commands) {
      Hasher one;
      fingerprint(one, c);
      one.add(c.node->getLocalZOrder());
      one.add(c.name.set);
      one.add(c.name.fit);
      one.add(c.name.line);
      c.shows = one.h;
      c.bounds = boundsOf(c);
      hash.add(c.shows);
      shown.push_back({c.shows, c.bounds});
    }
    bool changed = !drawnOnce || hash.h != lastShown;
    lastShown = hash.h;
    return changed;
  }

  // Where the commands that appeared, vanished or changed since the last draw
  // lie, as one rectangle; false when all must be redrawn (the first draw, a
  // new output size or view).
  bool findDamage() {
    std::sort(shown.begin(), shown.end());
    bool whole = !drawnOnce || outW != lastW || outH != lastH ||
                 std::memcmp(&view, &lastView, sizeof view) != 0;
    SDL_Rect out{0, 0, outW, outH};
    damageCount = 0;
    // Rectangles that meet are merged; past the list's length all become one.
    auto add = [&](SDL_Rect r) {
      if (!SDL_IntersectRect(&r, &out, &r)) return;
      for (bool merged = true; merged;) {
        merged = false;
        for (size_t k = 0; k < damageCount; ++k) {
          if (!SDL_HasIntersection(&r, &damages[k])) continue;
          SDL_UnionRect(&r, &damages[k], &r);
          damages[k] = damages[--damageCount];
          merged = true;
          break;
        }
      }
      if (damageCount == damages.size()) {
        for (size_t k = 1; k < damageCount; ++k) SDL_UnionRect(&damages[0], &damages[k], &damages[0]);
        SDL_UnionRect(&damages[0], &r, &damages[0]);
        damageCount = 1;
        return;
      }
      damages[damageCount++] = r;
    };
    size_t i = 0, j = 0;
    while (i < shown.size() || j < lastShownList.size()) {
      if (j >= lastShownList.size() || (i < shown.size() && shown[i] < lastShownList[j])) {
        add(shown[i++].bounds);
      } else if (i >= shown.size() || lastShownList[j] < shown[i]) {
        add(lastShownList[j++].bounds);
      } else {
        ++i;
        ++j;
      }
    }
    lastShownList.swap(shown);
    lastW = outW;
    lastH = outH;
    lastView = view;
    if (whole || damageCount == 0) return false;
    // Much of the output changed: a whole draw costs no more.
    int64_t area = 0;
    for (size_t k = 0; k < damageCount; ++k) area += int64_t(damages[k].w) * damages[k].h;
    return area * 2 < int64_t(outW) * outH;
  }

  // The output pixels a command may touch: its box (a label's set text) through
  // its transform, grown by a pixel for smoothing, within its clip.
  SDL_Rect boundsOf(const Command& c) {
    const Node* n = c.node;
    Rect local(0, 0, n->getContentSize().width, n->getContentSize().height);
    float grow = 2;
    switch (c.kind) {
      case Kind::Text:
      case Kind::Glyph: {
        auto* l = static_cast<const eng::Label*>(n);
        TextSetting set = settingOf(l);
        LabelText& t = labelText(l, set);
        float tw = 0, th = 0;
        if (c.kind == Kind::Text) {
          if (!t.rendered) {
            t.rendered = true;
            renderText(set.font, t.text.c_str(), set.outline, set.wrap, set.align, t.fill, t.edge);
          }
          tw = float(t.fill.width);
          th = float(t.fill.height);
        } else {
          if (!t.laidOut) layOutGlyphs(t);
          tw = float(t.blockW);
          th = float(t.blockH);
        }
        tw /= pixelsPerUnit;
        th /= pixelsPerUnit;
        Vec2 at = blockPlace(l, tw, th);
        local = Rect(at.x, at.y, tw, th);
        grow += float(set.outline) * 2;
        break;
      }
      case Kind::Particles: return SDL_Rect{0, 0, outW, outH};
      case Kind::Skeleton: {
        SDL_Rect r = skeletons.bounds(c.index);
        if (c.clip >= 0 && !SDL_IntersectRect(&r, &clips[size_t(c.clip)], &r)) r = SDL_Rect{0, 0, 0, 0};
        return r;
      }
      default: break;
    }
    SDL_FPoint p[4] = {toPixels(c.world, {local.getMinX(), local.getMinY()}),
                       toPixels(c.world, {local.getMaxX(), local.getMinY()}),
                       toPixels(c.world, {local.getMinX(), local.getMaxY()}),
                       toPixels(c.world, {local.getMaxX(), local.getMaxY()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const SDL_FPoint& q : p) {
      x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
    }
    SDL_Rect r{pixelInt(std::floor(x0 - grow)), pixelInt(std::floor(y0 - grow)), 0, 0};
    r.w = pixelInt(std::ceil(x1 + grow)) - r.x;
    r.h = pixelInt(std::ceil(y1 + grow)) - r.y;
    if (c.clip >= 0 && !SDL_IntersectRect(&r, &clips[size_t(c.clip)], &r)) r = SDL_Rect{0, 0, 0, 0};
    return r;
  }

  void drawRoot(Node* root, bool cleared) {
    collect(root);
    findDamage();
    partial = false;
    drawCollected(cleared);
  }

  void drawCollected(bool cleared) {
    ++drawNo;
    drawCalls = 0;
    particleCover = 0;
    drawnOnce = true;
    clearedBlack = cleared && !geometryOnly;
    if (partial) {
      // Each damaged rectangle by itself: the commands outside it are skipped.
      for (size_t k = 0; k < damageCount; ++k) {
        damage = damages[k];
        coveredCount = 0;
        clearPending = true;
        execute();
        beforePixels(false, SDL_Rect{});
      }
    } else {
      coveredCount = 0;
      clearPending = cleared;
      execute();
      beforePixels(false, SDL_Rect{});  // nothing drawn: still cleared
    }
    // Forget what left the scene.
    for (auto it = labels.begin(); it != labels.end();) {
      if (it->second.lastDraw + 1 < drawNo) {
        destroyText(it->second);
        it = labels.erase(it);
      } else {
        ++it;
      }
    }
    particles.forgetUnseen(drawNo);
    if (picturesMade) keepWithinBudget();
  }
};

SceneRenderer::SceneRenderer(SDL_Renderer* target) : impl_(std::make_unique<Impl>(target)) {}

SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::draw() {
  Impl& m = *impl_;
  bool whole = m.mustDraw || m.geometryOnly;
  if (m.useCanvas) {
    // The canvas has the output's size; a new one starts empty.
    SDL_SetRenderTarget(m.target, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m.target, &w, &h);
    if (!m.canvas || w != m.canvasW || h != m.canvasH) {
      if (m.canvas) SDL_DestroyTexture(m.canvas);
      m.canvas = SDL_CreateTexture(m.target, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      m.canvasW = w;
      m.canvasH = h;
      whole = true;
    }
    if (m.canvas) SDL_SetRenderTarget(m.target, m.canvas);
  }
  bool changed = m.collect(eng::Director::getInstance()->getRunningScene());
  if (changed || whole) {
    m.partial = m.findDamage() && !whole;
    m.mustDraw = false;
    m.drawCollected(true);
    m.partial = false;
  }
  if (m.useCanvas && m.canvas) {
    SDL_SetRenderTarget(m.target, nullptr);
    if (changed || whole) {
      SDL_SetTextureBlendMode(m.canvas, SDL_BLENDMODE_NONE);
      SDL_RenderCopy(m.target, m.canvas, nullptr, nullptr);
    }
  }
  return changed || whole;
}

void SceneRenderer::invalidate() { impl_->mustDraw = true; }

void SceneRenderer::setCanvas(bool on) { impl_->useCanvas = on; }

void SceneRenderer::setGeometryOnly(bool on) { impl_->geometryOnly = on; }

void SceneRenderer::drawTree(Node* root) { impl_->drawRoot(root, false); }

int SceneRenderer::lastDrawCount() const { return impl_->drawCalls; }

bool writeSnapshot(const std::string& path, int width, int height, std::string& error) {
  LibraryUse libs;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    error = std::string("cannot make a ") + std::to_string(width) + "x" + std::to_string(height) +
            " picture: " + SDL_GetError();
    return false;
  }
  bool ok = false;
  if (SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface)) {
    {
      SceneRenderer renderer(r);
      renderer.draw();
      SDL_RenderPresent(r);
    }
    SDL_DestroyRenderer(r);
    ok = savePngFile(surface, path, error);
  } else {
    error = std::string("no software renderer: ") + SDL_GetError();
  }
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace render
