/*
 * Turns the posed triangles of skeletons into SDL vertex batches in output pixels, in two stages.
 * Adding a skeleton stores an entry with its transforms and pixel bounds, plus one look per piece
 * telling whether its page is present and where its name box lies. Name placement, hashing and
 * drawing then find both through the handle. Looks match pieces by index, so the piece list must
 * stay the same from adding to drawing. Drawing fills buffers owned by the host and flushes them
 * when page or blend changes or a placeholder comes between.
 */
#include "skeleton_draw.h"

#include <algorithm>
#include <cmath>

#include "asset_guard.h"
#include "draw_hash.h"
#include "eng/log.h"
#include "eng/skeleton.h"
#include "render/scene_renderer.h"

namespace render {

using eng::Affine;
using eng::SkeletonAnimation;
using eng::SkeletonPiece;
using eng::Vec2;

namespace {

// An output pixel coordinate as an int, whatever the float.
int pixelInt(float v) { return v == v ? int(std::clamp(v, -1e8f, 1e8f)) : 0; }

bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A 0..1 channel (anything else clamped, not a number as 0) times a byte.
uint8_t channel(float v, int byte) {
  // NaN is caught first because std::clamp would let it through and rounding it gives no defined
  // number. A half rounds up: 0.5 times 255 is 127.5 and becomes 128.
  float c = v == v ? std::clamp(v, 0.f, 1.f) : 0.f;
  return uint8_t(std::lround(c * float(std::clamp(byte, 0, 255))));
}

// Screen: the picture's colour lightens what is under it by its complement.
const SDL_BlendMode kScreen =
    SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR, SDL_BLENDOPERATION_ADD,
                               SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);

// Which corner of its uv box each of a quad's four vertices shows (bit 0: the
// right half of the page, bit 1: the lower half); false unless they are the
// four corners, as a region's are, and the quad is a parallelogram (a mesh of
// four vertices that is one is drawn the same as a region).
bool quadCorners(const float* xy, const float* uv, int corner[4]) {
  float u0 = uv[0], u1 = uv[0], v0 = uv[1], v1 = uv[1];
  for (int k = 1; k < 4; ++k) {
    u0 = std::min(u0, uv[2 * k]);
    u1 = std::max(u1, uv[2 * k]);
    v0 = std::min(v0, uv[2 * k + 1]);
    v1 = std::max(v1, uv[2 * k + 1]);
  }
  // Negated so that a NaN from the first vertex fails too. A box without width or height has no
  // middle to sort the corners by.
  if (!(u1 > u0 && v1 > v0)) return false;
  const float um = (u0 + u1) / 2, vm = (v0 + v1) / 2;
  int seen = 0;
  for (int k = 0; k < 4; ++k) {
    // With u running from 0.2 to 0.6 the middle is 0.4, so a vertex at u 0.6 in the upper half
    // gets corner 1.
    int c = (uv[2 * k] > um ? 1 : 0) | (uv[2 * k + 1] > vm ? 2 : 0);
    corner[c] = k;
    seen |= 1 << c;
  }
  // All four bits must be set: two vertices in one quarter leave another without a vertex, and its
  // entry in `corner` unwritten.
  if (seen != 15) return false;
  auto at = [xy, corner](int c) { return Vec2(xy[2 * corner[c]], xy[2 * corner[c] + 1]); };
  // The diagonals of a parallelogram share their midpoint, so opposite corners have equal sums.
  // The tolerance grows with the quad: sides of 100 and 50 allow about 0.15 units.
  Vec2 skew = at(0) + at(3) - at(1) - at(2);
  float size = (at(1) - at(0)).length() + (at(2) - at(0)).length();
  return skew.length() <= 1e-3f * size + 1e-4f;
}

}  // namespace

SkeletonDrawer::SkeletonDrawer() {
  entries_.reserve(16);
  looks_.reserve(256);
  path_.reserve(256);
}

// Handles given out before this are void. The pages looked up and the screen fallback are kept, as
// they hold beyond one draw list.
void SkeletonDrawer::clear() {
  entries_.clear();
  looks_.clear();
}

// Also leaves the resolved path in `path_`, which the callers hand to the host straight
// afterwards. Page "b.png" of atlas "x/y/a.atlas" becomes "x/y/b.png"; an atlas name without a
// slash adds no folder.
const SkeletonDrawer::Page& SkeletonDrawer::page(const SkeletonAnimation& skeleton, const std::string& file) {
  // The atlas names its pages from its own folder.
  const std::string& atlas = skeleton.getAtlasFile();
  size_t slash = atlas.find_last_of('/');
  path_.assign(atlas, 0, slash == std::string::npos ? 0 : slash + 1);
  path_ += file;
  auto it = pages_.find(path_);
  if (it != pages_.end()) return it->second;
  Page p;
  p.found = !assetFile(path_, "render").empty();
  if (!p.found && firstMention("skeleton page:" + path_))
    eng::logLine(eng::LogLevel::Warn, "render",
                 "skeleton page " + path_ + " (atlas " + atlas + ") is not in the asset folder: its regions are "
                 "drawn as placeholders");
  // Missing pages are remembered as well, so the asset folder is asked once per path. References
  // into an unordered_map survive later insertions.
  return pages_.emplace(path_, p).first->second;
}

int SkeletonDrawer::add(SkeletonAnimation& skeleton, SkeletonHost& host, const Affine& world) {
  const std::vector<SkeletonPiece>& pieces = skeleton.getPieces();
  if (pieces.empty()) return -1;
  const std::vector<float>& xy = skeleton.getVertices();
  const std::vector<float>& uv = skeleton.getUVs();
  // The looks of this skeleton start at the present end of `looks_`. The loop below pushes exactly
  // one per piece, even for a malformed one, which keeps index i the same in both lists.
  Entry e{&skeleton, world, host.outputView() * world, uint32_t(looks_.size()), uint32_t(pieces.size()), SDL_Rect{}};
  // Starts inside out so that the first finite point sets all four sides. If none comes, the box
  // stays inverted and the bounds stay an empty rectangle.
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  auto reach = [&](Vec2 node) {
    Vec2 p = e.toOutput.apply(node);
    if (!finite(p)) return;
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  };
  const std::string* lastPage = nullptr;
  bool lastFound = false;
  const float scale = skeleton.getSkeletonScale();
  for (const SkeletonPiece& piece : pieces) {
    Look look{};
    size_t first = piece.firstVertex, count = piece.vertexCount;
    // A piece reaching past either array counts as having no vertices, so nothing below reads its
    // coordinates.
    if (first + count > xy.size() / 2 || first + count > uv.size() / 2) count = 0;
    const float* v = xy.data() + 2 * first;
    for (size_t k = 0; k < count; ++k) reach({v[2 * k], v[2 * k + 1]});
    // Pages are compared by pointer: a run of pieces sharing one page string costs one lookup.
    if (piece.page && piece.page != lastPage) {
      lastPage = piece.page;
      int w = 0, h = 0;
      // The order matters: `page` fills `path_` before the host reads it. A file that exists but
      // yields no picture also makes a placeholder.
      lastFound = page(skeleton, *piece.page).found && host.picture(path_, w, h);
    }
    look.placeholder = !piece.page || !lastFound;
    // The name's box: a region's own size, lying as the region does; a mesh's
    // region size centred on its triangles.
    eng::Size box(float(piece.regionWidth) * scale, float(piece.regionHeight) * scale);
    int corner[4];
    if (count == 4 && quadCorners(v, uv.data() + 2 * first, corner)) {
      // Page corners: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
      // A region stored turned in the page shows its sides swapped there.
      float pw = (uv[2 * (first + corner[1])] - uv[2 * (first + corner[0])]) * float(piece.pageWidth);
      float ph = (uv[2 * (first + corner[2]) + 1] - uv[2 * (first + corner[0]) + 1]) * float(piece.pageHeight);
      float rw = float(piece.regionWidth), rh = float(piece.regionHeight);
      // Compares the page span with the region's size both ways round. A 100 by 40 region spanning
      // 40 by 100 texels differs by 0 when swapped and by 120 when not, so it is turned; a square
      // one ties and counts as upright.
      bool turned = std::fabs(pw - rh) + std::fabs(ph - rw) < std::fabs(pw - rw) + std::fabs(ph - rh);
      int bl = turned ? corner[3] : corner[2], br = turned ? corner[1] : corner[3], tl = turned ? corner[2] : corner[0];
      Vec2 pbl(v[2 * bl], v[2 * bl + 1]), pbr(v[2 * br], v[2 * br + 1]), ptl(v[2 * tl], v[2 * tl + 1]);
      // Without a region size the box takes the lengths of the quad's own sides.
      if (!(box.width > 0 && box.height > 0)) box = eng::Size((pbr - pbl).length(), (ptl - pbl).length());
      // The frame takes box units to node space: the origin lands on the bottom left corner,
      // (width, 0) on the bottom right and (0, height) on the top left, so it carries any
      // rotation, flip or shear of the region.
      if (box.width > 0 && box.height > 0)
        look.frame = Affine{(pbr.x - pbl.x) / box.width, (pbr.y - pbl.y) / box.width, (ptl.x - pbl.x) / box.height,
                            (ptl.y - pbl.y) / box.height, pbl.x, pbl.y};
    } else {
      float mx0 = INFINITY, my0 = INFINITY, mx1 = -INFINITY, my1 = -INFINITY;
      for (size_t k = 0; k < count; ++k) {
        if (!finite({v[2 * k], v[2 * k + 1]})) continue;
        mx0 = std::min(mx0, v[2 * k]);
        mx1 = std::max(mx1, v[2 * k]);
        my0 = std::min(my0, v[2 * k + 1]);
        my1 = std::max(my1, v[2 * k + 1]);
      }
      if (mx1 >= mx0 && my1 >= my0 && box.width > 0 && box.height > 0) {
        // Only a shift, with no rotation. Triangles from x 10 to 50 and a box 20 wide give (10 +
        // 50 - 20) / 2 = 20, so the box covers 20 to 40.
        look.frame = Affine{1, 0, 0, 1, (mx0 + mx1 - box.width) / 2, (my0 + my1 - box.height) / 2};
      } else {
        // An empty box is the mark for "no name": the steps that need a box test for a positive
        // size.
        box = eng::Size();
      }
    }
    // One overflowing or NaN term would spoil each point taken through the frame, so the box is
    // emptied instead.
    if (!(std::isfinite(look.frame.a) && std::isfinite(look.frame.b) && std::isfinite(look.frame.c) &&
          std::isfinite(look.frame.d) && std::isfinite(look.frame.tx) && std::isfinite(look.frame.ty) &&
          std::isfinite(box.width) && std::isfinite(box.height)))
      box = eng::Size();
    look.box = box;
    // A mesh's name box may reach past its triangles.
    if (look.placeholder && box.width > 0 && box.height > 0)
      for (Vec2 c : {Vec2(0, 0), Vec2(box.width, 0), Vec2(0, box.height), Vec2(box.width, box.height)})
        reach(look.frame.apply(c));
    looks_.push_back(look);
  }
  if (x1 >= x0 && y1 >= y0) {
    // Grown by a pixel or two for smoothing.
    e.bounds.x = pixelInt(std::floor(x0 - 2));
    e.bounds.y = pixelInt(std::floor(y0 - 2));
    // Sizes are taken between the rounded edges. For x from 10.4 to 20.2 the left edge is 8, the
    // right 23 and the width 15. The clamp in `pixelInt` keeps this difference within an int.
    e.bounds.w = pixelInt(std::ceil(x1 + 2)) - e.bounds.x;
    e.bounds.h = pixelInt(std::ceil(y1 + 2)) - e.bounds.y;
  }
  entries_.push_back(e);
  return int(entries_.size() - 1);
}

void SkeletonDrawer::placeNames(int handle, SkeletonHost& host, int clip) {
  const Entry& e = entries_[size_t(handle)];
  const std::vector<SkeletonPiece>& pieces = e.node->getPieces();
  for (uint32_t i = 0; i < e.pieceCount; ++i) {
    Look& look = looks_[e.firstPiece + i];
    // Reset first, so a piece skipped below keeps set -1 and no place from an earlier call
    // lingers.
    look.name = NamePlace{};
    const SkeletonPiece& piece = pieces[i];
    // A piece with no alpha reserves no room among the names.
    if (!look.placeholder || !piece.region || piece.a <= 0 || !(look.box.width > 0 && look.box.height > 0)) continue;
    // Box units go through the node's space to design units, which is what the host expects here;
    // `toOutput` would already be in pixels.
    look.name = host.placeName(*piece.region, look.box, e.world * look.frame, clip);
  }
}

// The entry's transforms, and the tint and opacity given to `draw`, do not enter the hash, so a
// skeleton that only moved hashes the same.
uint64_t SkeletonDrawer::shows(int handle) const {
  const Entry& e = entries_[size_t(handle)];
  const std::vector<SkeletonPiece>& pieces = e.node->getPieces();
  const std::vector<float>& xy = e.node->getVertices();
  const std::vector<float>& uv = e.node->getUVs();
  Hasher h;
  for (uint32_t i = 0; i < e.pieceCount; ++i) {
    const SkeletonPiece& p = pieces[i];
    const Look& look = looks_[e.firstPiece + i];
    // Page and region count by address, not by their text.
    h.add(uint64_t(reinterpret_cast<uintptr_t>(p.page)));
    h.add(uint64_t(reinterpret_cast<uintptr_t>(p.region)));
    h.add(uint64_t(p.blend) | uint64_t(look.placeholder) << 8);
    for (float f : {p.r, p.g, p.b, p.a}) h.add(f);
    h.add(uint64_t(p.vertexCount) | uint64_t(p.indexCount) << 32);
    size_t first = p.firstVertex, count = p.vertexCount;
    if (first + count <= xy.size() / 2 && first + count <= uv.size() / 2)
      for (size_t k = 2 * first; k < 2 * (first + count); ++k) {
        h.add(xy[k]);
        h.add(uv[k]);
      }
    // The cast to 32 bits comes first so that a set of -1 fills only the low half and leaves the
    // fit above it intact.
    h.add(uint64_t(uint32_t(look.name.set)) | uint64_t(uint32_t(look.name.fit)) << 32);
    h.add(uint64_t(uint32_t(look.name.line)));
  }
  return h.h;
}

// A blend outside the three named cases is drawn as ordinary alpha blending.
SDL_BlendMode SkeletonDrawer::blendMode(int blend) const {
  switch (eng::SkeletonBlend(blend)) {
    case eng::SkeletonBlend::Additive: return SDL_BLENDMODE_ADD;
    case eng::SkeletonBlend::Multiply: return SDL_BLENDMODE_MUL;
    case eng::SkeletonBlend::Screen: return screenFallback_ ? SDL_BLENDMODE_ADD : kScreen;
    default: return SDL_BLENDMODE_BLEND;
  }
}

// Leaves both buffers empty whatever happens, so the next batch starts clean. False means the
// triangles were dropped.
bool SkeletonDrawer::flush(SkeletonHost& host, SDL_Texture* texture, SDL_BlendMode mode) {
  // Vertices can be waiting without indices when each triangle of a piece was left out; they must
  // go too.
  if (host.batchIndices().empty()) {
    host.batchVertices().clear();
    return true;
  }
  if (host.drawBatch(texture, mode)) return true;
  if (mode == kScreen) {
    // The software renderer blends only in SDL's own modes.
    screenFallback_ = true;
    if (firstMention("skeleton screen blend"))
      eng::logLine(eng::LogLevel::Info, "render",
                   "this renderer has no screen blend: skeleton slots that screen are drawn additive");
    if (host.drawBatch(texture, SDL_BLENDMODE_ADD)) return true;
  }
  // A refused batch is still in the buffers, and would otherwise be drawn with the next page's
  // texture.
  host.batchVertices().clear();
  host.batchIndices().clear();
  return false;
}

void SkeletonDrawer::draw(int handle, SkeletonHost& host, eng::Color3B tint, int opacity) {
  const Entry& e = entries_[size_t(handle)];
  SkeletonAnimation& s = *e.node;
  const std::vector<SkeletonPiece>& pieces = s.getPieces();
  const std::vector<float>& xy = s.getVertices();
  const std::vector<float>& uv = s.getUVs();
  const std::vector<uint16_t>& indices = s.getIndices();
  std::vector<SDL_Vertex>& out = host.batchVertices();
  std::vector<int>& outIndices = host.batchIndices();
  out.clear();
  outIndices.clear();
  // The open batch: its page and blend.
  const std::string* batchPage = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  for (uint32_t i = 0; i < e.pieceCount; ++i) {
    const SkeletonPiece& p = pieces[i];
    const Look& look = looks_[e.firstPiece + i];
    SDL_Color color{channel(p.r, tint.r), channel(p.g, tint.g), channel(p.b, tint.b), channel(p.a, opacity)};
    // Tested after rounding, so a faint piece whose alpha comes to less than half a step is
    // skipped as well.
    if (color.a == 0) continue;
    SDL_BlendMode pieceMode = blendMode(int(p.blend));
    size_t first = p.firstVertex, count = p.vertexCount;
    // The helpers below index the arrays without checking ranges themselves, so a piece must pass
    // here first.
    if (first + count > xy.size() / 2 || first + count > uv.size() / 2 ||
        size_t(p.firstIndex) + p.indexCount > indices.size())
      continue;
    // A null texture means no batch is open, as at the start or after a placeholder, and forces a
    // new one even for the same page.
    if (!look.placeholder && (p.page != batchPage || pieceMode != mode || !texture)) {
      // The waiting triangles belong to the old texture and blend, so they are drawn before either
      // variable changes.
      flush(host, texture, mode);
      int w = 0, h = 0;
      // Looked up again rather than kept from the walk: the cache may have let
      // a picture go since.
      batchPage = p.page;
      mode = pieceMode;
      texture = page(s, *p.page).found ? host.picture(path_, w, h) : nullptr;
    }
    // A picture that was there when the skeleton was added but is gone now falls back to a
    // placeholder. It had no name placed, so it shows none.
    bool placeholder = look.placeholder || !texture;
    if (placeholder) {
      // Pieces gathered so far lie beneath the placeholder and must reach the target before it.
      flush(host, texture, mode);
      batchPage = nullptr;
      texture = nullptr;
      drawPlaceholder(e, i, look, color, pieceMode, host);
      continue;
    }
    appendPiece(e, p, color, false, host);
  }
  flush(host, texture, mode);
}

void SkeletonDrawer::appendPiece(const Entry& e, const SkeletonPiece& p, SDL_Color color, bool untextured,
                                 SkeletonHost& host) {
  const std::vector<float>& xy = e.node->getVertices();
  const std::vector<float>& uv = e.node->getUVs();
  const std::vector<uint16_t>& indices = e.node->getIndices();
  std::vector<SDL_Vertex>& out = host.batchVertices();
  std::vector<int>& outIndices = host.batchIndices();
  // Piece indices count from the piece's own first vertex. With 8 vertices already in the batch,
  // its index 2 becomes 10.
  const int base = int(out.size());
  const float* v = xy.data() + 2 * size_t(p.firstVertex);
  const float* t = uv.data() + 2 * size_t(p.firstVertex);
  usable_.resize(p.vertexCount);
  for (uint32_t k = 0; k < p.vertexCount; ++k) {
    Vec2 at = e.toOutput.apply({v[2 * k], v[2 * k + 1]});
    SDL_FPoint tex = untextured ? SDL_FPoint{0, 0} : SDL_FPoint{t[2 * k], t[2 * k + 1]};
    usable_[k] = finite(at) && std::isfinite(tex.x) && std::isfinite(tex.y);
    // The bad vertex still takes its slot, since leaving it out would shift the numbers of those
    // after it.
    if (!usable_[k]) at = Vec2(0, 0);
    out.push_back(SDL_Vertex{{at.x, at.y}, color, tex});
  }
  // A triangle with a corner past the piece's vertices or not a number is left out.
  const uint16_t* tri = indices.data() + p.firstIndex;
  // One or two leftover indices are ignored: of 7, the first 6 make two triangles.
  for (uint32_t k = 0; k + 2 < p.indexCount; k += 3) {
    uint16_t a = tri[k], b = tri[k + 1], c = tri[k + 2];
    if (a >= p.vertexCount || b >= p.vertexCount || c >= p.vertexCount) continue;
    if (!usable_[a] || !usable_[b] || !usable_[c]) continue;
    outIndices.push_back(base + a);
    outIndices.push_back(base + b);
    outIndices.push_back(base + c);
  }
}

// Expects an empty batch, and draws its own before returning.
void SkeletonDrawer::drawPlaceholder(const Entry& e, uint32_t piece, const Look& look, SDL_Color color,
                                     SDL_BlendMode mode, SkeletonHost& host) {
  const SkeletonPiece& p = e.node->getPieces()[piece];
  static const std::string kNoName;
  eng::Color3B c = placeholderColor(p.region ? *p.region : kNoName);
  SDL_Color fill{uint8_t(c.r * color.r / 255), uint8_t(c.g * color.g / 255), uint8_t(c.b * color.b / 255),
                 uint8_t(kPlaceholderFillAlpha * color.a / 255)};
  const float w = look.box.width, h = look.box.height;
  int corner[4];
  const size_t first = 2 * size_t(p.firstVertex);
  // Only the yes or no matters here; the corner order is already worked into the frame.
  bool region = p.vertexCount == 4 && quadCorners(e.node->getVertices().data() + first,
                                                  e.node->getUVs().data() + first, corner) && w > 0 && h > 0;
  if (region) {
    // The fill inside the outline, then the outline: four strips.
    std::vector<SDL_Vertex>& out = host.batchVertices();
    std::vector<int>& outIndices = host.batchIndices();
    const Affine at = e.toOutput * look.frame;
    // At most a quarter of the shorter side, so a box 8 units high has edges of 2 or less and at
    // least half its height left for the fill.
    const float edge = std::min({kPlaceholderEdge, w / 4, h / 4});
    SDL_Color solid{fill.r, fill.g, fill.b, color.a};
    auto quad = [&](float x0, float y0, float x1, float y1, SDL_Color col) {
      int base = int(out.size());
      for (Vec2 q : {Vec2(x0, y0), Vec2(x1, y0), Vec2(x1, y1), Vec2(x0, y1)}) {
        Vec2 o = at.apply(q);
        out.push_back(SDL_Vertex{{o.x, o.y}, col, {0, 0}});
      }
      for (int k : {0, 1, 2, 0, 2, 3}) outIndices.push_back(base + k);
    };
    // The five quads meet without overlapping, so no pixel inside gets the translucent colour
    // blended twice. The side strips stop short of the top and bottom ones for that reason.
    quad(edge, edge, w - edge, h - edge, fill);
    quad(0, 0, w, edge, solid);
    quad(0, h - edge, w, h, solid);
    quad(0, edge, edge, h - edge, solid);
    quad(w - edge, edge, w, h - edge, solid);
  } else {
    appendPiece(e, p, fill, true, host);
  }
  // Drawn before the name, so that the name lies on top.
  flush(host, nullptr, mode);
  if (look.name.set >= 0 && p.region)
    host.drawName(*p.region, look.box, e.world * look.frame, look.name, color);
}

}  // namespace render
