// The action manager steps a composite's running leaf directly between the
// composite's boundaries. Whatever it does, every frame must leave the node, the
// clocks and the end exactly where stepping the whole composite would: here each
// timeline runs twice, once through runAction and once stepped by hand with the
// same frame times, and the two nodes are compared bit for bit after every frame.
#include <functional>
#include <string>
#include <vector>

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
  };
  return all;
}

// Frame lengths: the steady beat and an uneven one.
const std::vector<std::pair<const char*, std::vector<float>>>& beats() {
  static const std::vector<std::pair<const char*, std::vector<float>>> all = {
      {"steady", {kFrame}},
      {"uneven", {kFrame, 1.f / 30.f, 0.007f, 0.05f, 1.f / 120.f, 0.0f, 0.1f}},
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

}  // namespace
}  // namespace actions_test
