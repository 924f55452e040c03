// Drawing costs on the game's busiest scene: the level whose scene has the most
// nodes one second in (particle systems count too; the levels' particle files
// are not in the asset folder here, so none of them emits). The same frame is
// timed headless and then with the software renderer drawing it at 1024 x 768
// after it, and the heap allocations of each are counted (operator new
// replaced): drawing must add none to the headless frame.
//
// Beside it, the draw alone of the main menu and of level 8 one second in, each
// drawn the default way and the way this renderer first drew (every quad as
// blended geometry), in the same run: the ratio of the two is the gain.
//
// Skeletons: the heart level's frame drawn with its skeletons beside the same
// frame with them hidden; and the pieces of the busiest skeleton there (its
// pages made here, so that every piece is textured) drawn by the renderer
// beside the plain way, one SDL_RenderGeometry call per piece with vertex
// arrays allocated for it, with the ratio of the two.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "real_game.h"
#include "eng/eng.h"
#include "java_side.h"
#include "options.h"
#include "render/scene_renderer.h"
#include "runner.h"
#include "script.h"
#include "trace.h"

#include "alloc_count.h"
#include "pair_timing.h"


namespace {

namespace fs = std::filesystem;

// Twenty seconds of game time: the level stays the same scene (its countdown
// is six minutes).
constexpr int kFrames = 1200;

size_t countNodes(const eng::Node* n) {
  size_t count = 1;
  for (const eng::Node* c : n->getChildren()) count += countNodes(c);
  return count;
}

size_t countParticleSystems(eng::Node* n) {
  size_t count = 0;
  n->visitInDrawOrder([&count](eng::Node* m) {
    auto* ps = dynamic_cast<eng::ParticleSystem*>(m);
    count += ps && ps->isLoaded();
  });
  return count;
}

// The game started as the host starts it, from a fresh store, then taken to a
// level and one second into it.
struct Game {
  GameHooks hooks = gameHooks();
  Trace trace{nullptr};
  JavaSide java{hooks};
  Options options;
  std::unique_ptr<Runner> runner;
  fs::path data = fs::temp_directory_path() / ("render_bench-" + std::to_string(::getpid()));

  explicit Game(int level)
      : Game("until scene main_screen\nlevel " + std::to_string(level) + "\nwait 1\n") {}
  explicit Game(const std::string& text) {
    trace.install();
    java.install();
    eng::UserDefault::setDataDirectory(data.string());
    std::error_code ec;
    fs::remove(eng::UserDefault::getFilePath(), ec);
    eng::UserDefault::setDataDirectory(data.string());
    hooks.libraryEntry(nullptr);
    eng::Application* app = eng::Application::getInstance();
    app->initGLContextAttrs();
    eng::GLView::setDefaultFrameSize(1024, 768);
    app->applicationDidFinishLaunching();
    runner = std::make_unique<Runner>(hooks, java, trace, options);
    Script script;
    parseScript(text, script);
    runner->run(script);
  }
  ~Game() {
    runner.reset();
    eng::UserDefault::getInstance()->close();
    eng::Director::reset();
    java.uninstall();
    trace.uninstall();
    eng::AudioEngine::reset();
    std::error_code ec;
    fs::remove_all(data, ec);
  }
  eng::Scene* scene() const { return eng::Director::getInstance()->getRunningScene(); }
};

// The level with the most nodes one second in.
int busiestLevel(size_t& nodes) {
  static int level = 0;
  static size_t most = 0;
  if (level == 0) {
    for (int n = 1; n <= 18; ++n) {
      Game g(n);
      size_t count = g.scene() ? countNodes(g.scene()) + countParticleSystems(g.scene()) : 0;
      if (count > most) {
        most = count;
        level = n;
      }
    }
  }
  nodes = most;
  return level;
}

struct Canvas {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* target = SDL_CreateSoftwareRenderer(surface);
  std::unique_ptr<render::SceneRenderer> renderer = std::make_unique<render::SceneRenderer>(target);
  ~Canvas() {
    renderer.reset();
    SDL_DestroyRenderer(target);
    SDL_FreeSurface(surface);
  }
};

double perFrame(uint64_t count, uint64_t frames) { return double(count) / double(frames ? frames : 1); }

void report(benchmark::State& state, int level, size_t nodes, double allocsPerFrame) {
  state.counters["level"] = level;
  state.counters["nodes"] = double(nodes);
  state.counters["allocs_per_frame"] = allocsPerFrame;
}

// One unchanging moment drawn in full at every iteration, after a first draw
// that makes the textures: the heap allocations and draw calls per draw.
struct WholeDraws {
  double allocs = 0, drawCalls = 0;
};
WholeDraws drawWhole(benchmark::State& state, Canvas& canvas) {
  canvas.renderer->draw();
  uint64_t allocs = 0, frames = 0;
  int draws = 0;
  for (auto _ : state) {
    uint64_t before = g_allocations.load(std::memory_order_relaxed);
    canvas.renderer->invalidate();
    canvas.renderer->draw();
    allocs += g_allocations.load(std::memory_order_relaxed) - before;
    draws += canvas.renderer->lastDrawCount();
    ++frames;
  }
  return {perFrame(allocs, frames), perFrame(uint64_t(draws), frames)};
}

void BM_BusiestLevelFrameHeadless(benchmark::State& state) {
  size_t nodes = 0;
  int level = busiestLevel(nodes);
  Game game(level);
  uint64_t allocs = 0, frames = 0;
  for (auto _ : state) {
    uint64_t before = g_allocations.load(std::memory_order_relaxed);
    game.runner->frame();
    allocs += g_allocations.load(std::memory_order_relaxed) - before;
    ++frames;
  }
  report(state, level, nodes, perFrame(allocs, frames));
}
BENCHMARK(BM_BusiestLevelFrameHeadless)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

// The headless frame's allocations are counted apart from the draw's.
void BM_BusiestLevelFrameDrawn(benchmark::State& state) {
  size_t nodes = 0;
  int level = busiestLevel(nodes);
  Game game(level);
  Canvas canvas;
  uint64_t frameAllocs = 0, drawAllocs = 0, frames = 0;
  int draws = 0;
  for (auto _ : state) {
    uint64_t a = g_allocations.load(std::memory_order_relaxed);
    game.runner->frame();
    uint64_t b = g_allocations.load(std::memory_order_relaxed);
    canvas.renderer->draw();
    drawAllocs += g_allocations.load(std::memory_order_relaxed) - b;
    frameAllocs += b - a;
    draws += canvas.renderer->lastDrawCount();
    ++frames;
  }
  report(state, level, nodes, perFrame(frameAllocs, frames));
  state.counters["draw_allocs_per_frame"] = double(drawAllocs) / double(frames ? frames : 1);
  state.counters["draw_calls"] = double(draws) / double(frames ? frames : 1);
}
BENCHMARK(BM_BusiestLevelFrameDrawn)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

// The draw alone, of one unchanging moment.
void BM_BusiestLevelDrawOnly(benchmark::State& state) {
  size_t nodes = 0;
  int level = busiestLevel(nodes);
  Game game(level);
  Canvas canvas;
  WholeDraws drawn = drawWhole(state, canvas);
  report(state, level, nodes, drawn.allocs);
}
BENCHMARK(BM_BusiestLevelDrawOnly)->Unit(benchmark::kMicrosecond);

// One unchanging moment drawn in full every time, the default way (arg 0) or
// every quad as blended geometry (arg 1, the baseline).
void drawOnly(benchmark::State& state, const std::string& script) {
  Game game(script);
  Canvas canvas;
  canvas.renderer->setGeometryOnly(state.range(0) == 1);
  WholeDraws drawn = drawWhole(state, canvas);
  state.counters["draw_calls"] = drawn.drawCalls;
  state.counters["allocs_per_frame"] = drawn.allocs;
  state.SetLabel(state.range(0) == 1 ? "baseline: blended geometry" : "default");
}

void BM_MainMenuDraw(benchmark::State& state) { drawOnly(state, "until scene main_screen\nwait 1\n"); }
BENCHMARK(BM_MainMenuDraw)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_Level8Draw(benchmark::State& state) {
  drawOnly(state, "until scene main_screen\nlevel 8\nwait 1\n");
}
BENCHMARK(BM_Level8Draw)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The main menu as it runs (its buttons pulse and turn, its title is revealed
// as a pie), frame by frame: by default only what moved is redrawn (arg 0),
// beside whole frames drawn the default way (arg 2) and every quad as blended
// geometry in whole frames (arg 1, the baseline).
void BM_MainMenuRunning(benchmark::State& state) {
  Game game("until scene main_screen\nwait 1\n");
  Canvas canvas;
  canvas.renderer->setGeometryOnly(state.range(0) == 1);
  canvas.renderer->draw();
  for (auto _ : state) {
    game.runner->frame();
    if (state.range(0) == 2) canvas.renderer->invalidate();
    canvas.renderer->draw();
  }
  state.SetLabel(state.range(0) == 1   ? "baseline: blended geometry, whole frames"
                 : state.range(0) == 2 ? "default, whole frames"
                                       : "default");
}
BENCHMARK(BM_MainMenuRunning)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMicrosecond);

// The draw of an idle frame: nothing has changed, so nothing is drawn.
void BM_MainMenuIdleDraw(benchmark::State& state) {
  Game game("until scene main_screen\nwait 1\n");
  Canvas canvas;
  canvas.renderer->draw();
  int drawn = 0;
  for (auto _ : state) drawn += canvas.renderer->draw();
  state.counters["drawn"] = drawn;
}
BENCHMARK(BM_MainMenuIdleDraw)->Unit(benchmark::kMicrosecond);

// ---- skeletons

constexpr int kHeartLevel = 15;

std::vector<eng::SkeletonAnimation*> skeletonsIn(eng::Node* root) {
  std::vector<eng::SkeletonAnimation*> out;
  root->visitInDrawOrder([&out](eng::Node* n) {
    if (auto* s = dynamic_cast<eng::SkeletonAnimation*>(n); s && s->isLoaded()) out.push_back(s);
  });
  return out;
}

size_t triangles(eng::SkeletonAnimation* s) {
  size_t count = 0;
  for (const eng::SkeletonPiece& p : s->getPieces()) count += p.indexCount / 3;
  return count;
}

// Every slot of a skeleton shown, and the skeleton at its full width (the
// heart opens from none): what the level shows at its busiest.
void showAll(eng::SkeletonAnimation* s) {
  for (eng::SkeletonSlot& slot : s->getSlots()) slot.a = 1;
  s->setScaleX(s->getScaleY());
  s->update(0);
}

// The heart level's frame one second in, its skeletons opened with every slot
// shown, drawn whole (arg 0) beside the same frame with them hidden (arg 1).
void BM_HeartLevelDraw(benchmark::State& state) {
  Game game(kHeartLevel);
  std::vector<eng::SkeletonAnimation*> skeletons = skeletonsIn(game.scene());
  size_t pieces = 0, tris = 0;
  for (eng::SkeletonAnimation* s : skeletons) {
    showAll(s);
    pieces += s->getPieces().size();
    tris += triangles(s);
    if (state.range(0) == 1) s->setVisible(false);
  }
  Canvas canvas;
  WholeDraws drawn = drawWhole(state, canvas);
  state.counters["skeletons"] = double(skeletons.size());
  state.counters["pieces"] = double(pieces);
  state.counters["triangles"] = double(tris);
  state.counters["allocs_per_frame"] = drawn.allocs;
  state.counters["draw_calls"] = drawn.drawCalls;
  state.SetLabel(state.range(0) == 1 ? "skeletons hidden" : "skeletons shown");
}
BENCHMARK(BM_HeartLevelDraw)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The busiest skeleton of the heart level copied into a folder of its own with
// a picture for each page (solid, the page's size), posed part way into its
// animation at the centre of the design.
struct TexturedSkeleton {
  fs::path dir = fs::temp_directory_path() / ("render_bench-skeleton-" + std::to_string(::getpid()));
  std::string assets = eng::TextureCache::getInstance()->getAssetDirectory();
  eng::Scene* scene = nullptr;
  eng::SkeletonAnimation* skeleton = nullptr;

  explicit TexturedSkeleton(eng::SkeletonAnimation* busiest) {
    fs::create_directories(dir);
    std::error_code ec;
    for (const std::string& file : {busiest->getDescription(), busiest->getAtlasFile()}) {
      fs::create_directories((dir / file).parent_path(), ec);
      fs::copy_file(fs::path(assets) / file, dir / file, fs::copy_options::overwrite_existing, ec);
    }
    fs::path atlasDir = fs::path(busiest->getAtlasFile()).parent_path();
    for (const eng::SkeletonPiece& p : busiest->getPieces()) {
      fs::path page = dir / atlasDir / *p.page;
      if (fs::exists(page, ec)) continue;
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, p.pageWidth), std::max(1, p.pageHeight), 32,
                                                      SDL_PIXELFORMAT_RGBA32);
      SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 90, 80, 255));
      IMG_SavePNG(s, page.c_str());
      SDL_FreeSurface(s);
    }
    eng::TextureCache::getInstance()->setAssetDirectory(dir.string());
    scene = eng::Scene::create();
    scene->retain();
    skeleton = eng::SkeletonAnimation::createWithJsonFile(busiest->getDescription(), busiest->getAtlasFile(),
                                                          busiest->getSkeletonScale());
    eng::Size design = eng::Director::getInstance()->getOpenGLView()->getDesignResolutionSize();
    skeleton->setPosition(design.width / 2, design.height / 2);
    scene->addChild(skeleton);
    const std::vector<std::string>& names = skeleton->getAnimationNames();
    if (!names.empty()) skeleton->setAnimation(0, names.front(), true);
    for (eng::SkeletonSlot& slot : skeleton->getSlots()) slot.a = 1;
    skeleton->update(0.3f);
  }
  ~TexturedSkeleton() {
    scene->release();
    eng::TextureCache::getInstance()->setAssetDirectory(assets);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// The busiest skeleton's pieces drawn by the renderer, which batches them from
// storage it keeps, beside the plain way: for each piece its vertices
// transformed into arrays allocated for it and one SDL_RenderGeometry call with
// its page. Blocks of draws of each, side by side (bench/pair_timing.h):
// "ratio" is ours over the plain way's.
void BM_SkeletonPieces(benchmark::State& state) {
  Game game(kHeartLevel);
  eng::SkeletonAnimation* busiest = nullptr;
  for (eng::SkeletonAnimation* s : skeletonsIn(game.scene())) {
    showAll(s);
    if (!busiest || s->getVertices().size() > busiest->getVertices().size()) busiest = s;
  }
  if (!busiest || busiest->getPieces().empty()) {
    state.SkipWithError("the heart level has no skeleton with pieces in this asset folder");
    return;
  }
  TexturedSkeleton fixture(busiest);
  eng::SkeletonAnimation* s = fixture.skeleton;
  Canvas canvas;
  // The plain way's pages, loaded once.
  std::vector<std::pair<const std::string*, SDL_Texture*>> pages;
  fs::path atlasDir = fixture.dir / fs::path(s->getAtlasFile()).parent_path();
  for (const eng::SkeletonPiece& p : s->getPieces()) {
    bool known = false;
    for (auto& page : pages) known |= *page.first == *p.page;
    if (!known) pages.push_back({p.page, IMG_LoadTexture(canvas.target, (atlasDir / *p.page).c_str())});
  }
  eng::GLView* view = eng::Director::getInstance()->getOpenGLView();
  const eng::Affine world = s->getNodeToWorldTransform();
  auto drawPlain = [&] {
    const std::vector<float>& xy = s->getVertices();
    const std::vector<float>& uv = s->getUVs();
    const std::vector<uint16_t>& ix = s->getIndices();
    for (const eng::SkeletonPiece& p : s->getPieces()) {
      SDL_Texture* texture = nullptr;
      for (auto& page : pages)
        if (*page.first == *p.page) texture = page.second;
      std::vector<SDL_Vertex> vertices(p.vertexCount);
      std::vector<int> indices(p.indexCount);
      SDL_Color color{uint8_t(p.r * 255), uint8_t(p.g * 255), uint8_t(p.b * 255), uint8_t(p.a * 255)};
      for (uint32_t k = 0; k < p.vertexCount; ++k) {
        size_t at = 2 * (size_t(p.firstVertex) + k);
        eng::Vec2 f = view->designToFrame(world.apply({xy[at], xy[at + 1]}));
        vertices[k] = SDL_Vertex{{f.x, f.y}, color, {uv[at], uv[at + 1]}};
      }
      for (uint32_t k = 0; k < p.indexCount; ++k) indices[k] = ix[p.firstIndex + k];
      if (texture)
        SDL_SetTextureBlendMode(texture, p.blend == eng::SkeletonBlend::Additive   ? SDL_BLENDMODE_ADD
                                         : p.blend == eng::SkeletonBlend::Multiply ? SDL_BLENDMODE_MUL
                                                                                    : SDL_BLENDMODE_BLEND);
      SDL_RenderGeometry(canvas.target, texture, vertices.data(), int(vertices.size()), indices.data(),
                         int(indices.size()));
    }
  };
  constexpr int kBlock = 4;
  canvas.renderer->drawTree(fixture.scene);  // textures made
  uint64_t allocs = 0, draws = 0;
  pairUp(
      state,
      [&] {
        uint64_t before = g_allocations.load(std::memory_order_relaxed);
        for (int k = 0; k < kBlock; ++k) canvas.renderer->drawTree(fixture.scene);
        allocs += g_allocations.load(std::memory_order_relaxed) - before;
        draws += kBlock;
      },
      [&] {
        for (int k = 0; k < kBlock; ++k) drawPlain();
      },
      kBlock);
  for (auto& page : pages)
    if (page.second) SDL_DestroyTexture(page.second);
  state.counters["pieces"] = double(s->getPieces().size());
  state.counters["triangles"] = double(triangles(s));
  state.counters["draw_calls"] = canvas.renderer->lastDrawCount();
  state.counters["allocs_per_draw"] = perFrame(allocs, draws);
  state.SetLabel("ours beside one geometry call per piece, arrays allocated");
}
BENCHMARK(BM_SkeletonPieces)->Unit(benchmark::kMicrosecond)->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
