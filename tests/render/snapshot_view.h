// What the snapshot tests share: the view they draw in, 200 x 150 design units
// on a 400 x 300 frame (so that every point also goes through the view's scale
// and y flip), and a snapshot of the running scene read back pixel by pixel.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "eng/eng.h"
#include "render/scene_renderer.h"

namespace snapshot {

constexpr int kFrameW = 400, kFrameH = 300;
constexpr float kDesignW = 200, kDesignH = 150;

struct Rgb {
  int r, g, b;
};
inline Rgb rgbOf(eng::Color3B c) { return {c.r, c.g, c.b}; }
inline constexpr Rgb kBlack{0, 0, 0};

// `c` at alpha (0..255) over `under`.
inline Rgb over(Rgb c, int alpha, Rgb under) {
  auto mix = [alpha](int a, int b) { return (a * alpha + b * (255 - alpha)) / 255; };
  return {mix(c.r, under.r), mix(c.g, under.g), mix(c.b, under.b)};
}

inline bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// A fresh director with the view above, its images read from `assets`.
inline void setUpView(const std::string& assets, const char* title) {
  eng::Director::reset();
  eng::TextureCache::getInstance()->setAssetDirectory(assets);
  eng::GLView::setDefaultFrameSize(kFrameW, kFrameH);
  eng::GLView* view = eng::GLView::create(title);
  eng::Director::getInstance()->setOpenGLView(view);
  view->setDesignResolutionSize(kDesignW, kDesignH, eng::ResolutionPolicy::EXACT_FIT);
}

// The director gone and the game's own asset folder back.
inline void tearDownView() {
  eng::Director::reset();
  eng::TextureCache::getInstance()->setAssetDirectory(SURGERY_ASSET_DIR);
}

// The running scene snapshotted into `path`, read back as RGBA32 (the caller
// frees it); nullptr, with a failure, when that cannot be done.
// SNAPSHOT_KEEP=FILE.png keeps the picture instead, to be looked at.
inline SDL_Surface* snapshotOf(std::string path) {
  std::string error;
  if (const char* keep = std::getenv("SNAPSHOT_KEEP")) path = keep;
  EXPECT_TRUE(render::writeSnapshot(path, kFrameW, kFrameH, error)) << error;
  SDL_Surface* raw = IMG_Load(path.c_str());
  EXPECT_NE(raw, nullptr) << path << ": " << IMG_GetError();
  if (!raw) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  return rgba;
}

// A frame pixel (x right, y down), clamped into the picture.
inline Rgb at(SDL_Surface* s, int x, int y) {
  x = std::clamp(x, 0, s->w - 1);
  y = std::clamp(y, 0, s->h - 1);
  const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
  return {p[0], p[1], p[2]};
}

// The pixel at a point of the design.
inline Rgb pixel(SDL_Surface* s, eng::Vec2 design) {
  eng::Vec2 f = eng::Director::getInstance()->getOpenGLView()->designToFrame(design);
  return at(s, int(f.x), int(f.y));
}

// A target kept by one renderer from draw to draw, each draw redrawing only
// where the scene changed: `frames` frames, each `step(frame)` then a frame of
// the game then a draw. How many draws drew, and how many pixels then differ
// (by more than `tolerance`) from one whole draw of the last frame.
struct FrameByFrame {
  int drawn = 0, differ = 0;
};
inline FrameByFrame drawFrameByFrame(int frames, const std::function<void(int)>& step, int tolerance = 8) {
  auto frame = [] { return SDL_CreateRGBSurfaceWithFormat(0, kFrameW, kFrameH, 32, SDL_PIXELFORMAT_RGBA32); };
  FrameByFrame out;
  SDL_Surface* kept = frame();
  SDL_Renderer* keptTarget = SDL_CreateSoftwareRenderer(kept);
  {
    render::SceneRenderer renderer(keptTarget);
    for (int n = 0; n < frames; ++n) {
      step(n);
      eng::Director::getInstance()->mainLoop(1.f / 60);
      out.drawn += renderer.draw();
    }
  }
  SDL_Surface* whole = frame();
  SDL_Renderer* wholeTarget = SDL_CreateSoftwareRenderer(whole);
  {
    render::SceneRenderer renderer(wholeTarget);
    renderer.draw();
  }
  for (int y = 0; y < kFrameH; ++y)
    for (int x = 0; x < kFrameW; ++x) out.differ += !near(at(kept, x, y), at(whole, x, y), tolerance);
  SDL_DestroyRenderer(keptTarget);
  SDL_DestroyRenderer(wholeTarget);
  SDL_FreeSurface(kept);
  SDL_FreeSurface(whole);
  return out;
}

}  // namespace snapshot
