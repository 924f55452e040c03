// How the engine's bookkeeping grows with the size of a scene: each operation
// done once per item over 1k, 4k and 16k items, reported as the cost per item
// (ns_per_item, the median of the runs: a run that another process on the
// machine slowed down does not move it). A cost that stays flat from 1k to 16k
// grows with the work only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "eng/eng.h"

namespace {

using namespace eng;
using Clock = std::chrono::steady_clock;
constexpr float kDt = 1.f / 60.f;

// A running scene of n plain nodes under one layer.
struct Crowd {
  Scene* scene = nullptr;
  Layer* layer = nullptr;
  std::vector<Node*> nodes;
  explicit Crowd(int n, bool run = true) {
    Director::reset();
    scene = Scene::create();
    layer = Layer::create();
    scene->addChild(layer);
    for (int i = 0; i < n; ++i) {
      Node* node = Node::create();
      layer->addChild(node);
      nodes.push_back(node);
    }
    if (run) {
      Director::getInstance()->runWithScene(scene);
      Director::getInstance()->mainLoop(kDt);
    }
  }
  ~Crowd() { Director::reset(); }
};

Action* longMove() { return MoveBy::create(1000.f, Vec2(1, 1)); }

// Times `op` (run once per benchmark iteration after `setup`), per item.
template <class Setup, class Op>
void perItem(benchmark::State& state, Setup setup, Op op) {
  const int n = int(state.range(0));
  std::vector<double> runs;
  for (auto _ : state) {
    auto ctx = setup(n);
    auto t0 = Clock::now();
    op(*ctx, n);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    runs.push_back(s);
    state.SetIterationTime(s);
  }
  std::sort(runs.begin(), runs.end());
  state.counters["ns_per_item"] = runs.empty() ? 0.0 : runs[runs.size() / 2] / n * 1e9;
}

void BM_RunAction(benchmark::State& state) {
  perItem(
      state, [](int n) { return std::make_unique<Crowd>(n); },
      [](Crowd& c, int) {
        for (Node* node : c.nodes) node->runAction(longMove());
      });
}

void BM_StopAction(benchmark::State& state) {
  struct Ctx : Crowd {
    std::vector<Action*> actions;
    explicit Ctx(int n) : Crowd(n) {
      for (Node* node : nodes) actions.push_back(node->runAction(longMove()));
      Director::getInstance()->mainLoop(kDt);
    }
  };
  perItem(
      state, [](int n) { return std::make_unique<Ctx>(n); },
      [](Ctx& c, int) {
        for (size_t i = 0; i < c.nodes.size(); ++i) c.nodes[i]->stopAction(c.actions[i]);
        Director::getInstance()->mainLoop(kDt);
      });
}

// A scene built off stage, each node already running an action, then entered.
void BM_EnterSceneWithActions(benchmark::State& state) {
  struct Ctx : Crowd {
    explicit Ctx(int n) : Crowd(n, false) {
      for (Node* node : nodes) node->runAction(longMove());
    }
  };
  perItem(
      state, [](int n) { return std::make_unique<Ctx>(n); },
      [](Ctx& c, int) {
        Director::getInstance()->runWithScene(c.scene);
        Director::getInstance()->mainLoop(kDt);
      });
}

// A running scene whose nodes each run an action and a schedule, replaced by an
// empty one.
void BM_SceneTeardown(benchmark::State& state) {
  struct Ctx : Crowd {
    explicit Ctx(int n) : Crowd(n) {
      for (Node* node : nodes) {
        node->runAction(longMove());
        node->schedule([](float) {}, "tick", 1.f);
      }
      Director::getInstance()->mainLoop(kDt);
    }
  };
  perItem(
      state, [](int n) { return std::make_unique<Ctx>(n); },
      [](Ctx& c, int) {
        Director::getInstance()->replaceScene(Scene::create());
        c.scene = nullptr;
        c.nodes.clear();
        Director::getInstance()->mainLoop(kDt);
      });
}

// Every node holds two timers; each is asked for, then the first unscheduled.
void BM_UnscheduleIsScheduled(benchmark::State& state) {
  struct Ctx : Crowd {
    explicit Ctx(int n) : Crowd(n) {
      for (Node* node : nodes) {
        node->schedule([](float) {}, "blink", 1.f);
        node->schedule([](float) {}, "pulse", 2.f);
      }
    }
  };
  perItem(
      state, [](int n) { return std::make_unique<Ctx>(n); },
      [](Ctx& c, int) {
        int found = 0;
        for (Node* node : c.nodes) found += node->isScheduled("pulse");
        for (Node* node : c.nodes) node->unschedule("blink");
        benchmark::DoNotOptimize(found);
      });
}

// Children added in falling z-order, the list read after every add.
void BM_AddChildrenFallingZ(benchmark::State& state) {
  struct Ctx : Crowd {
    std::vector<Node*> loose;
    explicit Ctx(int n) : Crowd(0) {
      for (int i = 0; i < n; ++i) {
        Node* node = Node::create();
        node->retain();
        loose.push_back(node);
      }
    }
    ~Ctx() {
      for (Node* node : loose) node->release();
    }
  };
  perItem(
      state, [](int n) { return std::make_unique<Ctx>(n); },
      [](Ctx& c, int n) {
        size_t seen = 0;
        for (int i = 0; i < n; ++i) {
          c.layer->addChild(c.loose[size_t(i)], n - i);
          seen += c.layer->getChildren().size();
        }
        benchmark::DoNotOptimize(seen);
      });
}

// Plain children of one parent removed one by one: in the order they were added,
// then in a scattered order (every item once, by a stride prime to n).
void removeChildren(benchmark::State& state, bool scattered) {
  perItem(
      state, [](int n) { return std::make_unique<Crowd>(n); },
      [scattered](Crowd& c, int n) {
        size_t stride = scattered ? 7919 : 1;
        for (size_t k = 0; k < size_t(n); ++k)
          c.nodes[k * stride % size_t(n)]->removeFromParent();
        benchmark::DoNotOptimize(c.layer->getChildrenCount());
      });
}
void BM_RemoveChildrenInOrder(benchmark::State& state) { removeChildren(state, false); }
void BM_RemoveChildrenScattered(benchmark::State& state) { removeChildren(state, true); }

// A touch listener added on each node of a running scene, one touch dispatched
// over them (so that their order is built; the front-most claims and swallows
// it and holds the claim), then each listener removed.
void BM_AddRemoveTouchListeners(benchmark::State& state) {
  struct Ctx : Crowd {
    std::vector<EventListenerTouchOneByOne*> listeners;
    Touch* touch = Touch::create(1, Vec2(-10, -10), Vec2(-10, 778));
    explicit Ctx(int n) : Crowd(n) {
      touch->retain();
      for (int i = 0; i < n; ++i) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(true);
        l->onTouchBegan = [](Touch*, Event*) { return true; };
        l->retain();
        listeners.push_back(l);
      }
    }
    ~Ctx() {
      for (auto* l : listeners) l->release();
      touch->release();
    }
  };
  perItem(
      state, [](int n) { return std::make_unique<Ctx>(n); },
      [](Ctx& c, int n) {
        auto* dispatcher = Director::getInstance()->getEventDispatcher();
        for (int i = 0; i < n; ++i)
          dispatcher->addEventListenerWithSceneGraphPriority(c.listeners[size_t(i)],
                                                             c.nodes[size_t(i)]);
        dispatcher->dispatchTouchBegan(c.touch);
        for (int i = 0; i < n; ++i) dispatcher->removeEventListener(c.listeners[size_t(i)]);
      });
}

#define GROWTH(fn) BENCHMARK(fn)->Arg(1000)->Arg(4000)->Arg(16000)->UseManualTime()->Iterations(15)
GROWTH(BM_RunAction);
GROWTH(BM_StopAction);
GROWTH(BM_EnterSceneWithActions);
GROWTH(BM_SceneTeardown);
GROWTH(BM_UnscheduleIsScheduled);
GROWTH(BM_AddChildrenFallingZ);
GROWTH(BM_RemoveChildrenInOrder);
GROWTH(BM_RemoveChildrenScattered);
GROWTH(BM_AddRemoveTouchListeners);

}  // namespace

BENCHMARK_MAIN();
