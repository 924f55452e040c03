#include "clip.h"

#include <cmath>

namespace render {

namespace {

bool finite(const SDL_Vertex& v) {
  return std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.tex_coord.x) &&
         std::isfinite(v.tex_coord.y);
}

Uint8 mix(Uint8 a, Uint8 b, float t) {
  return Uint8(std::lround(float(a) + (float(b) - float(a)) * t));
}

SDL_Vertex between(const SDL_Vertex& a, const SDL_Vertex& b, float t) {
  SDL_Vertex v;
  v.position = {a.position.x + (b.position.x - a.position.x) * t, a.position.y + (b.position.y - a.position.y) * t};
  v.tex_coord = {a.tex_coord.x + (b.tex_coord.x - a.tex_coord.x) * t,
                 a.tex_coord.y + (b.tex_coord.y - a.tex_coord.y) * t};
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
    float da = side(a), db = side(b);
    if (da >= 0) out[m++] = a;
    if ((da >= 0) != (db >= 0)) out[m++] = between(a, b, da / (da - db));
  }
  return m;
}

}  // namespace

bool withinReach(const std::vector<SDL_Vertex>& vertices, float width, float height) {
  for (const SDL_Vertex& v : vertices) {
    // Written so that NaN fails too.
    if (!(v.position.x >= -width && v.position.x <= 2 * width && v.position.y >= -height &&
          v.position.y <= 2 * height && finite(v)))
      return false;
  }
  return true;
}

void clipToPicture(const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices,
                   float width, float height, std::vector<SDL_Vertex>& out,
                   std::vector<int>& outIndices) {
  out.clear();
  outIndices.clear();
  // A pixel of margin keeps the cut edges themselves out of sight.
  const float x0 = -1, y0 = -1, x1 = width + 1, y1 = height + 1;
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    // A triangle cut by four lines has at most seven corners.
    SDL_Vertex a[8], b[8];
    int n = 3;
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
      int i = indices[t + size_t(k)];
      if (i < 0 || size_t(i) >= vertices.size() || !finite(vertices[size_t(i)])) ok = false;
      else a[k] = vertices[size_t(i)];
    }
    if (!ok) continue;
    n = keep(a, n, b, [x0](const SDL_Vertex& v) { return v.position.x - x0; });
    n = keep(b, n, a, [x1](const SDL_Vertex& v) { return x1 - v.position.x; });
    n = keep(a, n, b, [y0](const SDL_Vertex& v) { return v.position.y - y0; });
    n = keep(b, n, a, [y1](const SDL_Vertex& v) { return y1 - v.position.y; });
    if (n < 3) continue;
    // Corners met far out may overflow where the cut is made.
    for (int k = 0; k < n; ++k) ok = ok && finite(a[k]);
    if (!ok) continue;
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
