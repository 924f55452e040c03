// Engine frame costs: one frame of a busy scene, one touch over it, and the heap
// allocations of a steady frame (counted by replacing the global operator new;
// the target is none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "eng/eng.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

}  // namespace

// GCC cannot see that these deletes pair with the mallocs above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace eng;

constexpr int kNodes = 1000;
constexpr int kActions = 500;
constexpr int kSchedules = 100;
constexpr int kListeners = 100;
constexpr float kDt = 1.f / 60.f;

struct BusyScene {
  Layer* layer = nullptr;
  std::vector<Node*> nodes;
  uint64_t scheduleRuns = 0;
  int touchesClaimed = 0;

  BusyScene() {
    Director::reset();
    GLView* view = GLView::create("bench");
    Director::getInstance()->setOpenGLView(view);
    view->setDesignResolutionSize(1024, 768, ResolutionPolicy::EXACT_FIT);
    Scene* scene = Scene::create();
    layer = Layer::create();
    scene->addChild(layer);
    // Ten panels of a hundred nodes each, the panels spread over the canvas.
    for (int p = 0; p < kNodes / 100; ++p) {
      Node* panel = Node::create();
      panel->setPosition(float(p % 5) * 200.f, float(p / 5) * 380.f);
      panel->setContentSize(Size(200, 380));
      layer->addChild(panel, p % 3);
      for (int i = 0; i < 100 - (p == 0 ? 10 : 0); ++i) {
        Node* n = Node::create();
        n->setContentSize(Size(30, 30));
        n->setAnchorPoint(Vec2(0.5f, 0.5f));
        n->setPosition(float(i % 10) * 20.f, float(i / 10) * 38.f);
        panel->addChild(n, i % 4);
        nodes.push_back(n);
      }
      nodes.push_back(panel);
    }
    for (int i = 0; i < kActions; ++i) {
      Node* n = nodes[size_t(i) * 2 % nodes.size()];
      n->runAction(RepeatForever::create(Sequence::create(
          MoveBy::create(0.5f + float(i % 7) * 0.1f, Vec2(5, 3)), RotateBy::create(0.3f, 45.f),
          MoveBy::create(0.5f, Vec2(-5, -3)))));
    }
    for (int i = 0; i < kSchedules; ++i) {
      Node* n = nodes[size_t(i) * 7 % nodes.size()];
      n->schedule([this](float) { ++scheduleRuns; }, "tick" + std::to_string(i),
                  i % 2 ? 0.f : 0.1f);
    }
    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    for (int i = 0; i < kListeners; ++i) {
      Node* n = nodes[size_t(i) * 9 % nodes.size()];
      auto* l = EventListenerTouchOneByOne::create();
      l->setSwallowTouches(true);
      l->onTouchBegan = [this, n](Touch* t, Event*) {
        bool hit = n->getBoundingBox().containsPoint(n->getParent()->convertToNodeSpace(t->getLocation()));
        touchesClaimed += hit;
        return hit;
      };
      l->onTouchEnded = [](Touch*, Event*) {};
      dispatcher->addEventListenerWithSceneGraphPriority(l, n);
    }
    Director::getInstance()->runWithScene(scene);
    for (int i = 0; i < 120; ++i) Director::getInstance()->mainLoop(kDt);  // warm up
  }
  ~BusyScene() { Director::reset(); }
};

void BM_Frame(benchmark::State& state) {
  BusyScene scene;
  for (auto _ : state) Director::getInstance()->mainLoop(kDt);
  state.counters["schedule_runs"] = double(scene.scheduleRuns);
}
BENCHMARK(BM_Frame);

void BM_TouchOverTree(benchmark::State& state) {
  BusyScene scene;
  auto* dispatcher = Director::getInstance()->getEventDispatcher();
  Touch* touch = Touch::create(1, Vec2(10, 10), Vec2(10, 758));
  touch->retain();
  // A point under no listener's node, so every listener is asked.
  for (auto _ : state) {
    touch->init(1, Vec2(-100, -100), Vec2(-100, 868));
    dispatcher->dispatchTouchBegan(touch);
    dispatcher->dispatchTouchEnded(touch);
  }
  touch->release();
  state.counters["claimed"] = double(scene.touchesClaimed);
}
BENCHMARK(BM_TouchOverTree);

void BM_TouchThroughView(benchmark::State& state) {
  BusyScene scene;
  GLView* view = Director::getInstance()->getOpenGLView();
  // Begin and end of one finger, queued in frame pixels and dispatched by a frame.
  for (auto _ : state) {
    view->handleTouchBegan(1, 500, 400);
    view->handleTouchEnded(1, 500, 400);
    Director::getInstance()->mainLoop(kDt);
  }
  state.counters["claimed"] = double(scene.touchesClaimed);
}
BENCHMARK(BM_TouchThroughView);

void BM_SteadyFrameAllocations(benchmark::State& state) {
  BusyScene scene;
  uint64_t frames = 0, allocations = 0;
  for (auto _ : state) {
    uint64_t before = g_allocations.load(std::memory_order_relaxed);
    Director::getInstance()->mainLoop(kDt);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = double(allocations) / double(frames ? frames : 1);
  state.counters["allocs_total"] = double(allocations);
}
BENCHMARK(BM_SteadyFrameAllocations);

}  // namespace

BENCHMARK_MAIN();
