// Geometry cut to the picture before SDL sees it. SDL's software renderer spends
// memory and time in proportion to a triangle's extent, not to what of it is
// visible (a sprite scaled or sized to 34000 units took 4.6 GB and crashed it),
// and it takes coordinates that are not finite as they come. So a batch that
// reaches far beyond the picture, or holds a coordinate that is not finite, is
// cut to the picture first: the cost of a draw is then bounded by the picture's
// size whatever the scene asks for.
#pragma once

#include <SDL.h>

#include <vector>

namespace render {

// True when every vertex is finite and within the picture of width x height
// pixels grown by its own size on each side (what SDL draws at no unusual cost).
bool withinReach(const std::vector<SDL_Vertex>& vertices, float width, float height);
bool withinReach(SDL_FPoint p, float width, float height);

// The parts of the triangles `indices` of `vertices` inside the picture, as new
// triangles in `out` and `outIndices` (cleared first). Texture coordinates and
// colours are interpolated as SDL does across a triangle, so what is drawn does
// not change. Triangles with a coordinate that is not finite are dropped.
void clipToPicture(const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices, float width,
                   float height, std::vector<SDL_Vertex>& out, std::vector<int>& outIndices);

// SDL's software renderer samples a texture for a triangle through sums that
// overflow, and crash it, once twice the triangle's area in pixels times the
// largest texel coordinate it reads passes about 2^29: a 4096 x 4096 picture
// drawn turned across a quarter of a 1024 x 768 output is enough (an upright
// quad is a copy to SDL, and safe). A quarter of that is what a triangle may ask.
constexpr double kSamplerLoad = double(1 << 27);

// True when no triangle of the batch asks more of the sampler than
// kSamplerLoad, for a texture of textureW x textureH texels.
bool withinSampler(const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices, int textureW,
                   int textureH);

// The batch cut to the picture and along a grid of square cells small enough
// that no piece asks more than kSamplerLoad; drawn, it shows what the batch
// would. The grid is the same for every triangle, so that shared edges are cut
// at the same points.
void cutForSampler(const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices, int textureW,
                   int textureH, float width, float height, std::vector<SDL_Vertex>& out,
                   std::vector<int>& outIndices);

}  // namespace render
