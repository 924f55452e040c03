// The action manager steps a composite's running leaf directly between the
// composite's boundaries. Whatever it does, every frame must leave the node, the
// clocks and the end exactly where stepping the whole composite would: here each
// timeline runs twice, once through runAction and once stepped by hand with the
// same frame times, and the two nodes are compared bit for bit after every frame.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "action_manager.h"
#include "actions_fixture.h"

namespace actions_test {
namespace {

using namespace eng;

// One timeline: the action and, for the clocks, composites inside it.
struct Built {
  Action* top;
  std::vector<ActionInterval*> inner;
};

struct Case {
  const char* name;
  std::function<Built()> build;
};

ActionInterval* interval(Action* a) { return static_cast<ActionInterval*>(a); }

// A motion of the game's own making on top of an engine one: its update, not
// the one it derives from, must run.
class DriftBy : public MoveBy {
 public:
  static DriftBy* create(float d, const Vec2& delta) { return makeRef<DriftBy>(d, delta); }
  void update(float t) override {
    MoveBy::update(t);
    if (Node* n = getTarget()) n->setRotation(t * 30.f);
  }
};

// And an easing with a curve of its own over an engine easing.
class SteppedSineInOut : public EaseSineInOut {
 public:
  static SteppedSineInOut* create(ActionInterval* inner) {
    return makeRef<SteppedSineInOut>(inner);
  }
  bool init(ActionInterval* inner) { return initWithAction(inner); }
 protected:
  float ease(float t) const override { return float(int(t * 4.f)) / 4.f; }
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"repeat for ever of a sequence of motions",
       [] {
         auto* seq = Sequence::create(MoveBy::create(0.7f, Vec2(5, 3)), RotateBy::create(0.3f, 45.f),
                                      MoveBy::create(0.5f, Vec2(-5, -3)));
         return Built{RepeatForever::create(seq), {seq}};
       }},
      {"sequence with a wait, a move-to and a scale",
       [] {
         return Built{Sequence::create(MoveBy::create(0.25f, Vec2(10, 0)), DelayTime::create(0.1f),
                                       MoveTo::create(0.4f, Vec2(3, 7)), ScaleTo::create(0.33f, 2.f)),
                      {}};
       }},
      {"counted repeat of there and back",
       [] {
         auto* seq = Sequence::create(MoveBy::create(0.2f, Vec2(1, 2)), MoveBy::create(0.3f, Vec2(-1, -2)));
         auto* rep = Repeat::create(seq, 5);
         return Built{rep, {rep, seq}};
       }},
      {"spawn whose short child ends first",
       [] {
         return Built{Spawn::create(MoveBy::create(1.f, Vec2(9, 9)), RotateBy::create(0.3f, 90.f)), {}};
       }},
      {"sequence of a spawn and a repeat",
       [] {
         auto* sp = Spawn::create(MoveBy::create(0.4f, Vec2(2, 0)), DelayTime::create(0.1f));
         auto* rep = Repeat::create(RotateBy::create(0.15f, 30.f), 3);
         auto* seq = Sequence::create(sp, rep, ScaleBy::create(0.2f, 1.5f));
         return Built{seq, {seq, sp, rep}};
       }},
      {"eased repeat for ever",
       [] {
         return Built{RepeatForever::create(EaseSineInOut::create(MoveBy::create(0.5f, Vec2(5, 3)))), {}};
       }},
      {"sequences inside a sequence",
       [] {
         auto* a = Sequence::create(MoveBy::create(0.1f, Vec2(1, 0)), MoveBy::create(0.27f, Vec2(0, 1)));
         auto* b = Sequence::create(RotateBy::create(0.2f, 10.f), ScaleBy::create(0.31f, 0.5f));
         auto* seq = Sequence::create(a, b);
         return Built{seq, {seq, a, b}};
       }},
      {"nesting deeper than the shortcut keeps",
       [] {
         auto* d = Sequence::create(MoveBy::create(0.13f, Vec2(1, 1)), MoveBy::create(0.21f, Vec2(-1, 0)));
         auto* c = Repeat::create(d, 2);
         auto* b = Sequence::create(DelayTime::create(0.05f), c);
         auto* a = Repeat::create(b, 3);
         return Built{RepeatForever::create(a), {a, b, c, d}};
       }},
      {"life-long repeat of a move",
       [] {
         auto* rep = Repeat::create(MoveBy::create(0.35f, Vec2(2, 1)), 4294967295u);
         return Built{rep, {rep}};
       }},
      {"plain move",
       [] { return Built{MoveBy::create(1.3f, Vec2(4, -4)), {}}; }},
      {"every motion the frame sets by name, with their own clocks",
       [] {
         std::vector<ActionInterval*> leaves = {
             MoveTo::create(0.3f, Vec2(12, -3)), RotateTo::create(0.2f, 290.f),
             ScaleTo::create(0.25f, 1.5f, 0.5f), ScaleBy::create(0.2f, 2.f),
             FadeOut::create(0.15f), FadeIn::create(0.1f), FadeTo::create(0.2f, 77),
             RotateBy::create(0.3f, -45.f), MoveBy::create(0.35f, Vec2(-2, 5)),
             TintTo::create(0.2f, 10, 200, 30)};
         auto* seq = Sequence::create(std::vector<FiniteTimeAction*>(leaves.begin(), leaves.end()));
         leaves.push_back(seq);
         return Built{RepeatForever::create(seq), leaves};
       }},
      {"every curve the frame sets by name, and ones it leaves to the easing",
       [] {
         std::vector<ActionInterval*> eases = {
             EaseSineIn::create(MoveBy::create(0.3f, Vec2(4, 0))),
             EaseSineOut::create(ScaleTo::create(0.2f, 2.f)),
             EaseSineInOut::create(MoveBy::create(0.25f, Vec2(0, 4))),
             EaseBackIn::create(RotateBy::create(0.2f, 60.f)),
             EaseBackOut::create(MoveTo::create(0.3f, Vec2(1, 1))),
             EaseBackInOut::create(FadeTo::create(0.2f, 30)),
             EaseBounceOut::create(MoveBy::create(0.4f, Vec2(-3, -3))),
             EaseElasticInOut::create(MoveBy::create(0.3f, Vec2(2, 2))),
             EaseIn::create(ScaleBy::create(0.2f, 0.5f), 3.f),
             EaseSineInOut::create(TintTo::create(0.2f, 90, 10, 250)),
             EaseBounceOut::create(EaseSineIn::create(RotateBy::create(0.2f, 15.f)))};
         auto* seq = Sequence::create(std::vector<FiniteTimeAction*>(eases.begin(), eases.end()));
         eases.push_back(seq);
         return Built{RepeatForever::create(seq), eases};
       }},
      {"the game's own motion and curve over engine ones",
       [] {
         auto* drift = DriftBy::create(0.4f, Vec2(3, 1));
         auto* stepped = SteppedSineInOut::create(MoveBy::create(0.3f, Vec2(-3, -1)));
         auto* seq = Sequence::create(drift, stepped);
         return Built{RepeatForever::create(seq), {drift, stepped, seq}};
       }},
      {"three levels that each offset their child's time",
       [] {
         auto* move = MoveBy::create(0.13f, Vec2(1, 2));
         auto* inner = Sequence::create(DelayTime::create(0.05f), move, RotateBy::create(0.07f, 9.f));
         auto* rep = Repeat::create(inner, 3);
         auto* seq = Sequence::create(MoveBy::create(0.1f, Vec2(-1, 0)), rep);
         return Built{RepeatForever::create(seq), {seq, rep, inner, move}};
       }},
      {"halves, for boundaries taken a hair early",
       [] {
         auto* first = MoveBy::create(0.25f, Vec2(3, 0));
         auto* second = MoveBy::create(0.25f, Vec2(0, 3));
         auto* seq = Sequence::create(first, second);
         return Built{RepeatForever::create(seq), {seq, first, second}};
       }},
      {"a spawn's lone child inside a repeat",
       [] {
         auto* move = MoveBy::create(0.45f, Vec2(2, -2));
         auto* sp = Spawn::create(move, DelayTime::create(0.1f));
         auto* rep = Repeat::create(sp, 4);
         return Built{rep, {rep, sp, move}};
       }},
  };
  return all;
}

// Frame lengths: the steady beat and an uneven one.
const std::vector<std::pair<const char*, std::vector<float>>>& beats() {
  static const std::vector<std::pair<const char*, std::vector<float>>> all = {
      {"steady", {kFrame}},
      {"uneven", {kFrame, 1.f / 30.f, 0.007f, 0.05f, 1.f / 120.f, 0.0f, 0.1f}},
      // Onto the boundaries of the tenths and the twentieths, and a hair short.
      {"on the boundaries", {0.05f}},
      {"just short of the boundaries", {0.05f - 1.2e-5f, 0.05f + 1.2e-5f}},
      // A boundary taken within the tolerance of its time, so that the next
      // child (and the next repetition) starts a hair below zero, then a frame
      // that adds nothing.
      {"a hair early, then no time", {0.25f - 4e-6f, 0.f}},
      // Several boundaries inside one frame.
      {"long frames", {0.45f, kFrame}},
  };
  return all;
}

using ManagerShortcut = ActionTest;

// Each case with its clocks read every frame and, since reading them writes
// them back, once more with only the nodes looked at.
TEST_F(ManagerShortcut, EveryFrameLeavesWhatTheFullStepWouldHave) {
  for (const Case& c : cases()) {
    for (const auto& [beatName, beat] : beats()) {
     for (bool readClocks : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + ", " + beatName + (readClocks ? ", clocks read" : ""));
      Node* ours = addNode();
      Node* theirs = addNode();
      Built run = c.build();
      Built byHand = c.build();
      byHand.top->retain();
      ours->runAction(run.top);
      byHand.top->startWithTarget(theirs);
      bool handDone = false;
      const int frameCount = 400;
      for (int f = 0; f < frameCount; ++f) {
        float dt = beat[size_t(f) % beat.size()];
        director()->mainLoop(dt);
        if (!handDone) {
          byHand.top->step(dt);
          if (byHand.top->isDone()) {
            byHand.top->stop();
            handDone = true;
          }
        }
        ASSERT_EQ(ours->getPosition().x, theirs->getPosition().x) << "frame " << f;
        ASSERT_EQ(ours->getPosition().y, theirs->getPosition().y) << "frame " << f;
        ASSERT_EQ(ours->getRotation(), theirs->getRotation()) << "frame " << f;
        ASSERT_EQ(ours->getScaleX(), theirs->getScaleX()) << "frame " << f;
        ASSERT_EQ(ours->getScaleY(), theirs->getScaleY()) << "frame " << f;
        ASSERT_EQ(ours->getOpacity(), theirs->getOpacity()) << "frame " << f;
        ASSERT_EQ(ours->getColor().g, theirs->getColor().g) << "frame " << f;
        ASSERT_EQ(ours->getNumberOfRunningActions(), handDone ? 0u : 1u) << "frame " << f;
        if (handDone || !readClocks) continue;
        // The clocks of the composites, read while they run.
        ASSERT_EQ(interval(run.top)->getElapsed(), interval(byHand.top)->getElapsed()) << "frame " << f;
        ASSERT_EQ(run.top->isDone(), byHand.top->isDone()) << "frame " << f;
        for (size_t k = 0; k < run.inner.size(); ++k) {
          ASSERT_EQ(run.inner[k]->getElapsed(), byHand.inner[k]->getElapsed())
              << "frame " << f << ", composite " << k;
          ASSERT_EQ(run.inner[k]->isDone(), byHand.inner[k]->isDone())
              << "frame " << f << ", composite " << k;
        }
      }
      byHand.top->release();
      ours->removeFromParent();
      theirs->removeFromParent();
     }
    }
  }
}

// Stopped between boundaries, a composite's clocks are those of its last frame.
TEST_F(ManagerShortcut, AStoppedCompositeKeepsTheClocksOfItsLastFrame) {
  Node* n = addNode();
  auto* seq = Sequence::create(MoveBy::create(1.f, Vec2(6, 0)), MoveBy::create(1.f, Vec2(0, 6)));
  auto* forever = RepeatForever::create(seq);
  forever->retain();
  n->runAction(forever);
  frames(20);
  n->stopAction(forever);
  frames(5);
  EXPECT_DOUBLE_EQ(forever->getElapsed(), 20.0 * kFrame);
  EXPECT_DOUBLE_EQ(seq->getElapsed(), 20.0 * kFrame);
  EXPECT_FLOAT_EQ(n->getPosition().x, 6.f * 20.f / 60.f);
  forever->release();
}


// A node that runs game code whenever it is moved, as a widget that lays out its
// children might: the shortcut's last hop calls into it.
class Hooked : public Node {
 public:
  static Hooked* create() { return makeRef<Hooked>(); }
  void setPosition(const Vec2& p) override {
    Node::setPosition(p);
    if (onMove) onMove(this);
  }
  std::function<void(Hooked*)> onMove;
};

// A move that notices being freed while its own update runs.
class Watched : public MoveBy {
 public:
  static Watched* create(float d, const Vec2& delta) { return makeRef<Watched>(d, delta); }
  ~Watched() override {
    if (inUpdate_) ++freedInUpdate;
  }
  void update(float t) override {
    inUpdate_ = true;
    MoveBy::update(t);
    inUpdate_ = false;
  }
  static inline int freedInUpdate = 0;
 private:
  bool inUpdate_ = false;
};

// What the node's code does on the n-th move: each is run on a looping sequence
// past its first boundary, so that the shortcut is the one calling.
struct Meddling {
  const char* name;
  std::function<void(Hooked*, Action* running)> act;
  // Actions left on the node afterwards.
  unsigned left;
};

TEST_F(ManagerShortcut, GameCodeInsideTheHopLeavesTheManagerSound) {
  const std::vector<Meddling> cases = {
      {"stops every action of its node", [](Hooked* n, Action*) { n->stopAllActions(); }, 0},
      {"stops the running one", [](Hooked* n, Action* a) { n->stopAction(a); }, 0},
      {"starts more, so that the entries move",
       [](Hooked* n, Action*) {
         for (int k = 0; k < 300; ++k) n->runAction(DelayTime::create(100.f));
       },
       301},
      {"leaves the scene", [](Hooked* n, Action*) { n->removeFromParent(); }, 0},
  };
  for (const Meddling& c : cases) {
    SCOPED_TRACE(c.name);
    Watched::freedInUpdate = 0;
    Hooked* n = Hooked::create();
    n->retain();
    scene_->addChild(n);
    auto* move = Watched::create(0.5f, Vec2(10, 0));
    auto* forever = RepeatForever::create(Sequence::create(MoveBy::create(0.1f, Vec2(0, 1)), move));
    n->runAction(forever);
    frames(12);  // into the move, which the shortcut now sets
    int moves = 0;
    n->onMove = [&](Hooked* node) {
      if (++moves == 3) c.act(node, forever);
    };
    frames(5);
    EXPECT_EQ(Watched::freedInUpdate, 0);
    EXPECT_EQ(n->getNumberOfRunningActions(), c.left);
    n->onMove = nullptr;
    frames(3);
    n->stopAllActions();
    n->removeFromParent();
    n->release();
  }
}

// Clocks read from inside the hop are those the full step would have shown at
// the same moment: both nodes read them each time they are moved.
TEST_F(ManagerShortcut, ClocksReadInsideTheHopAreCurrent) {
  auto build = [] {
    auto* move = MoveBy::create(0.4f, Vec2(8, 0));
    auto* seq = Sequence::create(RotateBy::create(0.2f, 30.f), move);
    return std::pair{RepeatForever::create(seq), move};
  };
  using Seen = std::vector<std::pair<double, double>>;
  Seen oursSeen, theirsSeen;
  auto watch = [this](Seen& seen, ActionInterval* top, ActionInterval* leaf) {
    auto* n = Hooked::create();
    scene_->addChild(n);
    n->onMove = [&seen, top, leaf](Hooked*) { seen.emplace_back(top->getElapsed(), leaf->getElapsed()); };
    return n;
  };
  auto [ours, oursMove] = build();
  auto [theirs, theirsMove] = build();
  theirs->retain();
  Hooked* oursNode = watch(oursSeen, ours, oursMove);
  Hooked* theirsNode = watch(theirsSeen, theirs, theirsMove);
  oursNode->runAction(ours);
  theirs->startWithTarget(theirsNode);
  size_t reads = 0;
  for (int f = 0; f < 90; ++f) {
    oursSeen.clear();
    theirsSeen.clear();
    director()->mainLoop(kFrame);
    theirs->step(kFrame);
    ASSERT_EQ(oursSeen, theirsSeen) << "frame " << f;
    reads += oursSeen.size();
  }
  // Moved on every frame but the rotations' (twelve of each 36).
  EXPECT_GE(reads, 50u);
  oursNode->onMove = nullptr;
  theirsNode->onMove = nullptr;
  theirs->stop();
  theirs->release();
}


// The one limit on the top's clock stands for every check of the way down: below
// it they all hold (the shortcut is never late), and it lies within a few
// doubles of the first time one fails (so it is not needlessly early either).
TEST(ShortcutLimit, StandsForEveryCheckOfThePath) {
  using Kind = ActionPath::Kind;
  struct Level {
    double offset, threshold;
    Kind kind;
  };
  struct PathCase {
    const char* name;
    bool forever;
    double top;
    std::vector<Level> levels;
    double leaf;
  };
  const double eps = kTimeEpsilon;
  const std::vector<PathCase> cases = {
      {"a plain interval", false, 1.3 - eps, {}, 1.3 - eps},
      {"a repeat for ever's second child", true, 1.5 - eps, {{0.7, 1.0 - eps, Kind::Sequence}},
       0.3 - eps},
      {"a life-long repeat deep into its count", false, 1.5e9,
       {{0.35 * 123456789.0, 0.35 * 123456790.0 - eps, Kind::Repeat}}, 0.35 - eps},
      {"a spawn's child inside a sequence", false, 2.0 - eps,
       {{0.25, 1.25 - eps, Kind::Sequence}, {0.0, 0.75 - eps, Kind::Spawn}}, 0.6 - eps},
      {"three offsets", true, 0.71 - eps,
       {{0.1, 0.7 - eps, Kind::Sequence}, {0.2, 0.6 - eps, Kind::Repeat},
        {0.05, 0.25 - eps, Kind::Sequence}},
       0.13 - eps},
      // Here the sum of the offsets and the leaf's threshold rounds up past the
      // time at which the leaf's check first fails.
      {"offsets whose sum rounds up", true, 100.0,
       {{0.8323549306655462, 100.0, Kind::Sequence}, {0.5453770038258688, 100.0, Kind::Repeat},
        {0.5705446293870352, 100.0, Kind::Sequence}},
       0.9049776265730977},
      {"a level's own check comes first", false, 5.0,
       {{0.5, 0.9 - eps, Kind::Sequence}}, 3.0},
  };
  auto holds = [](const PathCase& c, double t) {
    if (!(t < c.top)) return false;
    double s = c.forever ? std::max(0.0, t) : t;
    for (const Level& l : c.levels) {
      if (!(s < l.threshold)) return false;
      if (l.kind != Kind::Spawn) s = std::max(0.0, s - l.offset);
    }
    return s < c.leaf;
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    ActionPath path;
    path.forever = c.forever;
    path.topThreshold = c.top;
    for (const Level& l : c.levels) ASSERT_TRUE(path.push(nullptr, l.offset, l.threshold, l.kind));
    path.leafThreshold = c.leaf;
    const double limit = ActionManager::shortcutLimit(path);
    ASSERT_GT(limit, 0.0);
    const double inf = std::numeric_limits<double>::infinity();
    // Below: every check holds, down to well under the limit.
    double t = std::nextafter(limit, -inf);
    for (int k = 0; k < 64; ++k, t = std::nextafter(t, -inf)) ASSERT_TRUE(holds(c, t)) << k;
    ASSERT_TRUE(holds(c, limit * 0.999));
    // Above: a check fails within a few doubles.
    double late = limit;
    for (int k = 0; k < 8; ++k) late = std::nextafter(late, inf);
    EXPECT_FALSE(holds(c, late));
  }
}

}  // namespace
}  // namespace actions_test
