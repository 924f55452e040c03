// The renderer's particle simulation over any particle file: loaded by the
// engine, then run for 240 frames (four seconds of game time) and drawn with the
// software renderer (no display) after every fourth, so that it steps a
// fifteenth of a second at a time. Each draw must end, and nothing the file says
// may crash the renderer or make an undefined conversion. The asset folder is
// the scratch folder, with two images a file may name as its texture: "dot.png",
// 8 x 8, and "huge.png", whose header declares 34000 x 34000 pixels.
//
// The picture is the game's 1024 x 768 canvas at 16 x 12 pixels: SDL's software
// renderer spends some 27 ns a covered pixel, and a file may ask for 10000
// particles that each cover the whole picture; so small, such a file still runs
// in a few seconds, under libFuzzer's limit of ten.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <fstream>

#include "eng/eng.h"
#include "fuzz_target.h"
#include "render/scene_renderer.h"

namespace {

constexpr int kWidth = 16, kHeight = 12;
constexpr int kFrames = 240, kFramesPerDraw = 4;

struct Picture {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* target = nullptr;
  Picture() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) std::abort();
    target = SDL_CreateSoftwareRenderer(surface);
    if (!target) std::abort();
    SDL_Surface* dot = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(dot, nullptr, SDL_MapRGBA(dot->format, 255, 255, 255, 200));
    IMG_SavePNG(dot, (fuzz::scratchDir() / "dot.png").c_str());
    SDL_FreeSurface(dot);
    // Signature, header chunk, an empty data chunk, the end (as tests/data/render/huge_header.png).
    static const unsigned char huge[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x84, 0xd0, 0x00, 0x00, 0x84, 0xd0, 0x08, 0x06, 0x00, 0x00, 0x00, 0xcd, 0xc5, 0x67, 0x88, 0x00,
        0x00, 0x00, 0x08, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0x48, 0x06,
        0x89, 0xd2, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    std::ofstream(fuzz::scratchDir() / "huge.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(huge), sizeof huge);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quietLog();
  static Picture picture;
  {
    std::ofstream out(fuzz::scratchDir() / "effect.plist", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  eng::Director::reset();
  eng::TextureCache::getInstance()->setAssetDirectory(fuzz::scratchDir().string());
  eng::GLView::setDefaultFrameSize(kWidth, kHeight);
  eng::GLView* view = eng::GLView::create("fuzz");
  eng::Director* director = eng::Director::getInstance();
  director->setOpenGLView(view);
  view->setDesignResolutionSize(1024, 768, eng::ResolutionPolicy::EXACT_FIT);
  eng::Scene* scene = eng::Scene::create();
  eng::ParticleSystem* ps = eng::ParticleSystem::create("effect.plist");
  if (!ps) std::abort();
  ps->setPosition(512, 384);
  scene->addChild(ps);
  director->runWithScene(scene);
  {
    render::SceneRenderer renderer(picture.target);
    for (int i = 0; i < kFrames; ++i) {
      director->mainLoop(1.f / 60);
      if (i % kFramesPerDraw == kFramesPerDraw - 1) renderer.draw();
    }
  }
  eng::Director::reset();
  return 0;
}
