// Engine frame costs: one frame of a busy scene, one touch over it, and the heap
// allocations of a steady frame (counted by replacing the global operator new;
// the target is none). Beside them, the same frame in a naive scene graph and
// the action step beside a tween library's step, timed in alternating blocks in
// one benchmark so that the noise of a shared machine falls on both sides; the
// figure to read is the median of the per-pair ratios (engine / other).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <tweeny/tweeny.h>

#include "eng/eng.h"

#include "alloc_count.h"
#include "pair_timing.h"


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

// ---------------------------------------------------------------- side by side

// The busy scene again, as a plain, competent scene graph without caches would
// hold it: a recursive tree with children owned in vectors of unique_ptr,
// actions as virtual objects in a per-node vector, each knowing its length as a
// field and a sequence where each of its parts starts, worked out once; their
// time in double, as the engine keeps an action's. Schedules are std::function.
// In a drawn frame every world matrix is recomputed as it goes, in float as the
// engine stores its transforms, with one sincosf for each turned node. It does
// the engine's work (the same tree, actions, schedules and world matrices) the
// first way that comes to mind and wastes none of it, so that a ratio says what
// the engine's caches and layout buy over such a graph rather than what a slow
// baseline costs. Where it is built, see PairScenes.
namespace naive {

struct Matrix {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Matrix operator*(const Matrix& m) const {
    return {a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d, b * m.c + d * m.d,
            a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
  }
};

struct Node;

struct Action {
  explicit Action(double seconds) : duration(seconds) {}
  virtual ~Action() = default;
  virtual void start(Node& n) = 0;
  // Brings the action to `seconds` after its start.
  virtual void at(Node& n, double seconds) = 0;
  double duration;  // seconds
};

struct Node {
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  float anchorX = 0, anchorY = 0, width = 0, height = 0;
  int z = 0;
  Matrix world;
  std::vector<std::unique_ptr<Node>> children;
  struct Running {
    std::unique_ptr<Action> action;
    double elapsed = 0;
    bool forever = false;
  };
  std::vector<Running> actions;
  struct Timer {
    std::function<void(float)> fn;
    float interval = 0, elapsed = 0;
  };
  std::vector<Timer> timers;

  Node* add(std::unique_ptr<Node> child, int zOrder) {
    child->z = zOrder;
    auto at = std::upper_bound(children.begin(), children.end(), zOrder,
                               [](int z, const std::unique_ptr<Node>& c) { return z < c->z; });
    return children.insert(at, std::move(child))->get();
  }

  // One frame of this subtree: actions, then timers, then (when `world` is set)
  // the world matrix.
  void visit(const Matrix& parent, float dt, bool world, float& sink) {
    for (Running& r : actions) {
      r.elapsed += dt;
      const double d = r.action->duration;
      while (r.forever && d > 0 && r.elapsed >= d) {
        r.action->at(*this, d);
        r.action->start(*this);
        r.elapsed -= d;
      }
      r.action->at(*this, r.elapsed);
    }
    for (Timer& t : timers) {
      t.elapsed += dt;
      if (t.interval <= 0) {
        t.fn(t.elapsed);
        t.elapsed = 0;
      } else {
        while (t.elapsed >= t.interval) {
          t.elapsed -= t.interval;
          t.fn(t.interval);
        }
      }
    }
    if (world) {
      float c = 1, s = 0;
      if (rotation != 0) sincosf(rotation * (3.14159265f / 180.f), &s, &c);
      Matrix local{c * scaleX, -s * scaleX, s * scaleY, c * scaleY, 0, 0};
      float ax = anchorX * width, ay = anchorY * height;
      local.tx = x - (local.a * ax + local.c * ay);
      local.ty = y - (local.b * ax + local.d * ay);
      this->world = parent * local;
      sink += this->world.tx;
    }
    for (auto& child : children) child->visit(this->world, dt, world, sink);
  }
};

struct MoveBy : Action {
  float dx, dy, sx = 0, sy = 0;
  MoveBy(double d, float dx, float dy) : Action(d), dx(dx), dy(dy) {}
  void start(Node& n) override { sx = n.x, sy = n.y; }
  void at(Node& n, double s) override {
    float t = float(std::min(1.0, s / duration));
    n.x = sx + dx * t;
    n.y = sy + dy * t;
  }
};

struct RotateBy : Action {
  float delta, from = 0;
  RotateBy(double d, float delta) : Action(d), delta(delta) {}
  void start(Node& n) override { from = n.rotation; }
  void at(Node& n, double s) override {
    n.rotation = from + delta * float(std::min(1.0, s / duration));
  }
};

struct Sequence : Action {
  std::vector<std::unique_ptr<Action>> parts;
  // Where each part starts, from the sequence's start.
  std::vector<double> begins;
  size_t current = 0;
  explicit Sequence(std::vector<std::unique_ptr<Action>> p) : Action(0), parts(std::move(p)) {
    for (auto& a : parts) {
      begins.push_back(duration);
      duration += a->duration;
    }
  }
  void start(Node& n) override {
    current = 0;
    parts[0]->start(n);
  }
  void at(Node& n, double s) override {
    while (current + 1 < parts.size() && s >= begins[current + 1]) {
      parts[current]->at(n, parts[current]->duration);
      parts[++current]->start(n);
    }
    parts[current]->at(n, s - begins[current]);
  }
};

struct Scene {
  Node root;
  uint64_t scheduleRuns = 0;

  Scene() {
    std::vector<Node*> nodes;
    Node* layer = root.add(std::make_unique<Node>(), 0);
    for (int p = 0; p < kNodes / 100; ++p) {
      auto panelOwned = std::make_unique<Node>();
      panelOwned->x = float(p % 5) * 200.f;
      panelOwned->y = float(p / 5) * 380.f;
      panelOwned->width = 200, panelOwned->height = 380;
      Node* panel = layer->add(std::move(panelOwned), p % 3);
      for (int i = 0; i < 100 - (p == 0 ? 10 : 0); ++i) {
        auto n = std::make_unique<Node>();
        n->width = n->height = 30;
        n->anchorX = n->anchorY = 0.5f;
        n->x = float(i % 10) * 20.f;
        n->y = float(i / 10) * 38.f;
        nodes.push_back(panel->add(std::move(n), i % 4));
      }
      nodes.push_back(panel);
    }
    for (int i = 0; i < kActions; ++i) {
      Node* n = nodes[size_t(i) * 2 % nodes.size()];
      std::vector<std::unique_ptr<Action>> parts;
      parts.push_back(std::make_unique<MoveBy>(0.5 + (i % 7) * 0.1, 5.f, 3.f));
      parts.push_back(std::make_unique<RotateBy>(0.3, 45.f));
      parts.push_back(std::make_unique<MoveBy>(0.5, -5.f, -3.f));
      auto seq = std::make_unique<Sequence>(std::move(parts));
      seq->start(*n);
      n->actions.push_back({std::move(seq), 0.0, true});
    }
    for (int i = 0; i < kSchedules; ++i) {
      Node* n = nodes[size_t(i) * 7 % nodes.size()];
      n->timers.push_back({[this](float) { ++scheduleRuns; }, i % 2 ? 0.f : 0.1f, 0.f});
    }
  }
  float sink = 0;
  void frame(float dt, bool world) { root.visit(Matrix{}, dt, world, sink); }
};

}  // namespace naive

constexpr int kFramesPerBlock = 20;

// The two scenes the three pairs below step: the naive graph, then the busy
// scene, each built on memory nothing has been freed from yet, as it would be in
// a program of its own. So they are built once, by the first pair, and the pairs
// run before the other benchmarks (see the registrations). Built after the busy
// scene and its warm-up frames, the naive graph's nodes would land in the gaps
// those left; built again for each pair, both would land on the blocks the last
// pair freed. The graph as it is reads the same within the noise either way (a
// heavier one read up to half as slow again built late), so this only keeps the
// figures from resting on what ran before. Should another benchmark
// have reset the director meanwhile, they are built again, wherever that lands.
struct PairScenes {
  naive::Scene other;
  std::unique_ptr<BusyScene> scene;
  Node* root = nullptr;
  PairScenes() { build(); }
  void build() {
    scene.reset();  // its teardown resets the director
    scene = std::make_unique<BusyScene>();
    root = Director::getInstance()->getRunningScene();
    for (int i = 0; i < 120; ++i) other.frame(kDt, false);
  }
  // Both sides warmed up for frames of one kind.
  static PairScenes& forFrames(bool world) {
    static PairScenes s;
    if (Director::getInstance()->getRunningScene() != s.root) s.build();
    for (int i = 0; i < kFramesPerBlock; ++i) {
      Director::getInstance()->mainLoop(kDt);
      s.other.frame(kDt, world);
    }
    return s;
  }
};

// The busy scene's frame beside the naive graph's, neither computing a world
// transform: actions and schedules only.
void BM_FrameVsNaiveGraph(benchmark::State& state) {
  PairScenes& s = PairScenes::forFrames(false);
  naive::Scene& other = s.other;
  const uint64_t runsBefore = s.scene->scheduleRuns, naiveRunsBefore = other.scheduleRuns;
  pairUp(
      state,
      [] {
        for (int i = 0; i < kFramesPerBlock; ++i) Director::getInstance()->mainLoop(kDt);
      },
      [&other] {
        for (int i = 0; i < kFramesPerBlock; ++i) other.frame(kDt, false);
      },
      kFramesPerBlock);
  state.counters["naive_schedule_runs"] = double(other.scheduleRuns - naiveRunsBefore);
  state.counters["schedule_runs"] = double(s.scene->scheduleRuns - runsBefore);
}

// Every node's world transform through the engine's public calls, in draw
// order. Argument 0 multiplies down the tree as the renderer does (the parent's
// world times getNodeToParentTransform); 1 asks each node for
// getNodeToWorldTransform.
float g_worldSink = 0;
void worldPass(Node* n, const Affine& parentWorld, bool asked) {
  Affine world = asked ? n->getNodeToWorldTransform() : parentWorld * n->getNodeToParentTransform();
  g_worldSink += world.tx;
  for (Node* child : n->getChildren()) worldPass(child, world, asked);
}

// A drawn frame: the frame and then a world pass, beside the naive graph's
// frame with its world matrices.
void BM_DrawnFrameVsNaiveGraph(benchmark::State& state) {
  const bool asked = state.range(0) != 0;
  PairScenes& s = PairScenes::forFrames(true);
  naive::Scene& other = s.other;
  Node* root = s.root;
  pairUp(
      state,
      [root, asked] {
        for (int i = 0; i < kFramesPerBlock; ++i) {
          Director::getInstance()->mainLoop(kDt);
          worldPass(root, Affine{}, asked);
        }
      },
      [&other] {
        for (int i = 0; i < kFramesPerBlock; ++i) other.frame(kDt, true);
      },
      kFramesPerBlock);
  benchmark::DoNotOptimize(g_worldSink);
  benchmark::DoNotOptimize(other.sink);
}

// The pairs first, on memory nothing has used yet (see PairScenes), then the
// frame, the touches and the allocation count, which build scenes of their own.
BENCHMARK(BM_FrameVsNaiveGraph)->Iterations(400);
BENCHMARK(BM_DrawnFrameVsNaiveGraph)->Arg(0)->Arg(1)->Iterations(400);
BENCHMARK(BM_Frame);
BENCHMARK(BM_TouchOverTree);
BENCHMARK(BM_TouchThroughView);
BENCHMARK(BM_SteadyFrameAllocations);

// N nodes each moving for ever (a looping move of half a second, eased in and
// out on a sine): the engine's action step against tweeny stepping N looping
// tweens of the same motion on the same curve and setting each result on a node
// of its own, so both sides write the same state. Costs are per running action
// (per tween) and step.
void BM_ActionStepVsTweeny(benchmark::State& state) {
  const int n = int(state.range(0));
  Director::reset();
  Scene* s = Scene::create();
  std::vector<Node*> ours, theirs;
  for (int i = 0; i < n; ++i) {
    Node* a = Node::create();
    a->setPosition(float(i % 100), float(i / 100));
    s->addChild(a);
    a->runAction(RepeatForever::create(EaseSineInOut::create(MoveBy::create(0.5f, Vec2(5, 3)))));
    ours.push_back(a);
    Node* b = Node::create();
    b->setPosition(float(i % 100), float(i / 100));
    s->addChild(b);
    theirs.push_back(b);
  }
  Director::getInstance()->runWithScene(s);
  Director::getInstance()->mainLoop(kDt);
  using Tween = tweeny::tween<float, float>;
  std::vector<Tween> tweens;
  tweens.reserve(size_t(n));
  for (Node* b : theirs) {
    Vec2 p = b->getPosition();
    tweens.push_back(tweeny::from(p.x, p.y).to(p.x + 5.f, p.y + 3.f).during(500).via(
        tweeny::easing::sinusoidalInOut, tweeny::easing::sinusoidalInOut));
  }
  constexpr int kStepMs = 16;
  constexpr int kSteps = 10;
  pairUp(
      state,
      [] {
        for (int i = 0; i < kSteps; ++i) Director::getInstance()->mainLoop(kDt);
      },
      [&] {
        for (int k = 0; k < kSteps; ++k)
          for (size_t i = 0; i < tweens.size(); ++i) {
            Tween& t = tweens[i];
            if (t.progress() >= 1.f) t.seek(0.f, true);
            auto v = t.step(kStepMs, true);
            theirs[i]->setPosition(std::get<0>(v), std::get<1>(v));
          }
      },
      double(kSteps) * n);
  Director::reset();
}
BENCHMARK(BM_ActionStepVsTweeny)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
