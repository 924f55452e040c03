#include "clip.h"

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
SDL_Vertex between(const SDL_Vertex& a, const SDL_Vertex& b, double t) {
  SDL_Vertex v;
  v.position = {mix(a.position.x, b.position.x, t), mix(a.position.y, b.position.y, t)};
  v.tex_coord = {mix(a.tex_coord.x, b.tex_coord.x, t), mix(a.tex_coord.y, b.tex_coord.y, t)};
  v.color = {mix(a.color.r, b.color.r, t), mix(a.color.g, b.color.g, t), mix(a.color.b, b.color.b, t),
             mix(a.color.a, b.color.a, t)};
  return v;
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
    if ((da >= 0) != (db >= 0)) out[m++] = between(a, b, da / (da - db));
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

void clipToPicture(const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices, float width,
                   float height, std::vector<SDL_Vertex>& out, std::vector<int>& outIndices) {
  out.clear();
  outIndices.clear();
  // A pixel of margin keeps the cut edges themselves out of sight.
  const double x0 = -1, y0 = -1, x1 = double(width) + 1, y1 = double(height) + 1;
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    // A triangle cut by four lines has at most seven corners.
    SDL_Vertex a[8], b[8];
    int n = 3;
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
      int i = indices[t + size_t(k)];
      if (i < 0 || size_t(i) >= vertices.size() || !finite(vertices[size_t(i)]))
        ok = false;
      else
        a[k] = vertices[size_t(i)];
    }
    if (!ok) continue;
    n = keep(a, n, b, [x0](const SDL_Vertex& v) { return double(v.position.x) - x0; });
    n = keep(b, n, a, [x1](const SDL_Vertex& v) { return x1 - double(v.position.x); });
    n = keep(a, n, b, [y0](const SDL_Vertex& v) { return double(v.position.y) - y0; });
    n = keep(b, n, a, [y1](const SDL_Vertex& v) { return y1 - double(v.position.y); });
    if (n < 3) continue;
    int base = int(out.size());
    for (int k = 0; k < n; ++k) out.push_back(a[k]);
    for (int k = 1; k + 1 < n; ++k) {
      outIndices.push_back(base);
      outIndices.push_back(base + k);
      outIndices.push_back(base + k + 1);
    }
  }
}

}  // namespace render
