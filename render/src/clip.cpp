#include "clip.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

bool finite(const SDL_Vertex& v) {
  return std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.tex_coord.x) &&
         std::isfinite(v.tex_coord.y);
}

Uint8 mix(Uint8 a, Uint8 b, double t) { return Uint8(std::lround(double(a) + (double(b) - double(a)) * t)); }

float mix(float a, float b, double t) { return float(double(a) + (double(b) - double(a)) * t); }

// In double: a corner met far out (a sprite a billion pixels wide) is still
// placed to the pixel where the cut is made.
SDL_Vertex mixed(const SDL_Vertex& a, const SDL_Vertex& b, double t) {
  SDL_Vertex v;
  v.position = {mix(a.position.x, b.position.x, t), mix(a.position.y, b.position.y, t)};
  v.tex_coord = {mix(a.tex_coord.x, b.tex_coord.x, t), mix(a.tex_coord.y, b.tex_coord.y, t)};
  v.color = {mix(a.color.r, b.color.r, t), mix(a.color.g, b.color.g, t), mix(a.color.b, b.color.b, t),
             mix(a.color.a, b.color.a, t)};
  return v;
}

bool before(const SDL_Vertex& a, const SDL_Vertex& b) {
  if (a.position.x != b.position.x) return a.position.x < b.position.x;
  if (a.position.y != b.position.y) return a.position.y < b.position.y;
  if (a.tex_coord.x != b.tex_coord.x) return a.tex_coord.x < b.tex_coord.x;
  return a.tex_coord.y < b.tex_coord.y;
}

// Where edge a-b meets the line on which side() is 0 (da and db its values at
// the ends). Worked out from the same end whichever way the edge is walked, so
// that the two triangles sharing an edge are cut at the same point, to the bit,
// and no pixel along the cut is drawn twice or left out.
SDL_Vertex between(const SDL_Vertex& a, double da, const SDL_Vertex& b, double db) {
  if (before(b, a)) return mixed(b, a, db / (db - da));
  return mixed(a, b, da / (da - db));
}

// One step of Sutherland-Hodgman: keeps the part of polygon `in` where
// side(v) >= 0 (side is linear in the position).
template <typename Side>
int keep(const SDL_Vertex* in, int n, SDL_Vertex* out, Side side) {
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const SDL_Vertex& a = in[i];
    const SDL_Vertex& b = in[(i + 1) % n];
    double da = side(a), db = side(b);
    if (da >= 0) out[m++] = a;
    if ((da >= 0) != (db >= 0)) out[m++] = between(a, da, b, db);
  }
  return m;
}

}  // namespace

bool withinReach(SDL_FPoint p, float width, float height) {
  // Written so that NaN fails too.
  return p.x >= -width && p.x <= 2 * width && p.y >= -height && p.y <= 2 * height;
}

bool withinReach(const std::vector<SDL_Vertex>& vertices, float width, float height) {
  for (const SDL_Vertex& v : vertices)
    if (!withinReach(v.position, width, height) || !finite(v)) return false;
  return true;
}

namespace {

struct Box {
  double x0, y0, x1, y1;
};

// The part of triangle `t` of `indices` inside `box`, fanned into triangles
// appended to `out` and `outIndices`; nothing for a triangle with a bad index
// or a coordinate that is not finite.
void clipTriangle(const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices, size_t t,
                  const Box& box, std::vector<SDL_Vertex>& out, std::vector<int>& outIndices) {
  // A triangle cut by four lines has at most seven corners.
  SDL_Vertex a[8], b[8];
  int n = 3;
  for (int k = 0; k < 3; ++k) {
    int i = indices[t + size_t(k)];
    if (i < 0 || size_t(i) >= vertices.size() || !finite(vertices[size_t(i)])) return;
    a[k] = vertices[size_t(i)];
  }
  n = keep(a, n, b, [&box](const SDL_Vertex& v) { return double(v.position.x) - box.x0; });
  n = keep(b, n, a, [&box](const SDL_Vertex& v) { return box.x1 - double(v.position.x); });
  n = keep(a, n, b, [&box](const SDL_Vertex& v) { return double(v.position.y) - box.y0; });
  n = keep(b, n, a, [&box](const SDL_Vertex& v) { return box.y1 - double(v.position.y); });
  if (n < 3) return;
  int base = int(out.size());
  for (int k = 0; k < n; ++k) out.push_back(a[k]);
  for (int k = 1; k + 1 < n; ++k) {
    outIndices.push_back(base);
    outIndices.push_back(base + k);
    outIndices.push_back(base + k + 1);
  }
}

// A pixel of margin keeps the cut edges themselves out of sight.
Box pictureBox(float width, float height) { return {-1, -1, double(width) + 1, double(height) + 1}; }

// Twice a triangle's area in pixels (its bounding box's, which is no smaller).
double doubleArea(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
  double x0 = std::min({a.position.x, b.position.x, c.position.x});
  double x1 = std::max({a.position.x, b.position.x, c.position.x});
  double y0 = std::min({a.position.y, b.position.y, c.position.y});
  double y1 = std::max({a.position.y, b.position.y, c.position.y});
  return (x1 - x0) * (y1 - y0);
}

// The largest texel coordinate any vertex names, on either axis.
double largestTexel(const std::vector<SDL_Vertex>& vertices, int textureW, int textureH) {
  double most = 0;
  for (const SDL_Vertex& v : vertices)
    most = std::max({most, std::fabs(double(v.tex_coord.x)) * textureW, std::fabs(double(v.tex_coord.y)) * textureH});
  return most;
}

}  // namespace

void clipToPicture(const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices, float width,
                   float height, std::vector<SDL_Vertex>& out, std::vector<int>& outIndices) {
  out.clear();
  outIndices.clear();
  const Box box = pictureBox(width, height);
  for (size_t t = 0; t + 2 < indices.size(); t += 3) clipTriangle(vertices, indices, t, box, out, outIndices);
}

bool withinSampler(const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices, int textureW,
                   int textureH) {
  const double texel = largestTexel(vertices, textureW, textureH);
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    int i = indices[t], j = indices[t + 1], k = indices[t + 2];
    if (i < 0 || j < 0 || k < 0 || size_t(std::max({i, j, k})) >= vertices.size()) return false;
    // Written so that NaN fails too.
    if (!(doubleArea(vertices[size_t(i)], vertices[size_t(j)], vertices[size_t(k)]) * texel <= kSamplerLoad))
      return false;
  }
  return true;
}

void cutForSampler(const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices, int textureW,
                   int textureH, float width, float height, std::vector<SDL_Vertex>& out,
                   std::vector<int>& outIndices) {
  out.clear();
  outIndices.clear();
  // Square cells of side s, s * s * texel within the load; a triangle inside a
  // cell has at most half its area. The same grid for the whole batch, so that
  // triangles that share an edge are cut at the same points.
  const double texel = std::max(1.0, largestTexel(vertices, textureW, textureH));
  const double side = std::max(8.0, std::floor(std::sqrt(kSamplerLoad / texel)));
  const Box picture = pictureBox(width, height);
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    double x0 = picture.x1, y0 = picture.y1, x1 = picture.x0, y1 = picture.y0;
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
      int i = indices[t + size_t(k)];
      if (i < 0 || size_t(i) >= vertices.size() || !finite(vertices[size_t(i)])) {
        ok = false;
        break;
      }
      const SDL_FPoint& p = vertices[size_t(i)].position;
      x0 = std::min(x0, double(p.x));
      x1 = std::max(x1, double(p.x));
      y0 = std::min(y0, double(p.y));
      y1 = std::max(y1, double(p.y));
    }
    if (!ok) continue;
    // The cells the triangle's box meets, within the picture.
    x0 = std::max(x0, picture.x0);
    y0 = std::max(y0, picture.y0);
    x1 = std::min(x1, picture.x1);
    y1 = std::min(y1, picture.y1);
    if (x0 >= x1 || y0 >= y1) continue;
    for (double cy = std::floor(y0 / side) * side; cy < y1; cy += side)
      for (double cx = std::floor(x0 / side) * side; cx < x1; cx += side) {
        Box cell{std::max(cx, picture.x0), std::max(cy, picture.y0), std::min(cx + side, picture.x1),
                 std::min(cy + side, picture.y1)};
        clipTriangle(vertices, indices, t, cell, out, outIndices);
      }
  }
}

}  // namespace render
