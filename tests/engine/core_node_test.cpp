#include <cctype>
// Node geometry and tree: boxes through anchor, scale and rotation; spaces;
// draw order; identity.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "core_fixture.h"

using namespace eng;
using coretest::CoreTest;

namespace game_like {
class Brain_Surgery : public Layer {};
}  // namespace game_like

namespace {

struct BoxCase {
  const char* what;
  Vec2 anchor;
  float scaleX, scaleY, rotation;
  Rect box;
};

class BoundingBox : public CoreTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoundingBox, ContentRectThroughTheTransformInParentSpace) {
  const BoxCase c = GetParam();
  Node* n = Node::create();
  n->setContentSize(Size(100, 50));
  n->setPosition(200, 300);
  n->setAnchorPoint(c.anchor);
  n->setScale(c.scaleX, c.scaleY);
  n->setRotation(c.rotation);
  // A child never widens the box.
  Node* child = Node::create();
  child->setContentSize(Size(1000, 1000));
  child->setPosition(-500, -500);
  n->addChild(child);
  Rect b = n->getBoundingBox();
  EXPECT_NEAR(b.origin.x, c.box.origin.x, 1e-3) << c.what;
  EXPECT_NEAR(b.origin.y, c.box.origin.y, 1e-3) << c.what;
  EXPECT_NEAR(b.size.width, c.box.size.width, 1e-3) << c.what;
  EXPECT_NEAR(b.size.height, c.box.size.height, 1e-3) << c.what;
}

const float kDiag = 75 * std::sqrt(2.f);  // (100 + 50) / sqrt(2)

INSTANTIATE_TEST_SUITE_P(
    Core, BoundingBox,
    ::testing::Values(
        BoxCase{"centred", {0.5f, 0.5f}, 1, 1, 0, {150, 275, 100, 50}},
        BoxCase{"bottom left", {0, 0}, 1, 1, 0, {200, 300, 100, 50}},
        BoxCase{"top right", {1, 1}, 1, 1, 0, {100, 250, 100, 50}},
        BoxCase{"scaled about the anchor", {0.5f, 0.5f}, 2, 2, 0, {100, 250, 200, 100}},
        BoxCase{"scaled about a corner", {0, 0}, 2, 0.5f, 0, {200, 300, 200, 25}},
        BoxCase{"mirrored", {0.5f, 0.5f}, -1, 1, 0, {150, 275, 100, 50}},
        BoxCase{"quarter turn", {0.5f, 0.5f}, 1, 1, 90, {175, 250, 50, 100}},
        // Clockwise: the right edge swings down.
        BoxCase{"quarter turn about a corner", {0, 0}, 1, 1, 90, {200, 200, 50, 100}},
        BoxCase{"anticlockwise", {0, 0}, 1, 1, -90, {150, 300, 50, 100}},
        BoxCase{"eighth turn", {0.5f, 0.5f}, 1, 1, 45, {200 - kDiag / 2, 300 - kDiag / 2, kDiag, kDiag}},
        BoxCase{"half turn", {0, 0}, 1, 1, 180, {100, 250, 100, 50}},
        BoxCase{"scale zero", {0.5f, 0.5f}, 0, 0, 0, {200, 300, 0, 0}},
        BoxCase{"scale zero off centre", {0, 1}, 0, 0, 30, {200, 300, 0, 0}}),
    [](const auto& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST_F(CoreTest, LayerPositionPlacesTheCornerButScaleAndRotationPivotOnTheAnchor) {
  Layer* layer = Layer::create();
  EXPECT_EQ(layer->getBoundingBox(), Rect(0, 0, 1024, 768));
  layer->setPosition(10, 20);
  EXPECT_EQ(layer->getBoundingBox(), Rect(10, 20, 1024, 768));
  layer->setPosition(0, 0);
  layer->setScale(0.5f);
  EXPECT_EQ(layer->getBoundingBox(), Rect(256, 192, 512, 384));
  layer->setScale(1);
  layer->setRotation(180);
  EXPECT_EQ(layer->getBoundingBox(), Rect(0, 0, 1024, 768));
  EXPECT_EQ(layer->convertToWorldSpace(Vec2(0, 0)), Vec2(1024, 768));
}

TEST_F(CoreTest, PointAndBoxTestsIncludeEdges) {
  Node* tray = Node::create();
  tray->setContentSize(Size(100, 100));
  tray->setPosition(0, 0);
  Node* tool = Node::create();  // scale 0: a zero box at its position
  tool->setContentSize(Size(40, 40));
  tool->setAnchorPoint(Vec2(0.5f, 0.5f));
  tool->setScale(0);
  const Rect box = tray->getBoundingBox();
  struct Case {
    Vec2 at;
    bool meets;
  } cases[] = {{{50, 50}, true}, {{100, 100}, true}, {{0, 37}, true},
               {{100.01f, 50}, false}, {{-0.01f, 0}, false}, {{50, 101}, false}};
  for (const Case& c : cases) {
    tool->setPosition(c.at);
    EXPECT_EQ(box.containsPoint(c.at), c.meets) << c.at.x << "," << c.at.y;
    EXPECT_EQ(box.intersectsRect(tool->getBoundingBox()), c.meets) << c.at.x << "," << c.at.y;
    EXPECT_EQ(tool->getBoundingBox().size, Size(0, 0));
  }
}

TEST_F(CoreTest, ConversionsUndoEveryParentTransform) {
  Node* root = Node::create();
  root->setPosition(100, 50);
  root->setScale(2);
  Node* mid = Node::create();
  mid->setRotation(90);
  mid->setPosition(10, 0);
  root->addChild(mid);
  Node* leaf = Node::create();
  leaf->setContentSize(Size(20, 10));
  leaf->setAnchorPoint(Vec2(0.5f, 0.5f));
  leaf->setPosition(5, 0);
  mid->addChild(leaf);
  // leaf's anchor: in mid (5,0) -> clockwise 90 -> (0,-5) + (10,0) = (10,-5) in
  // root -> x2 + (100,50) = (120, 40) in the world.
  Vec2 w = leaf->convertToWorldSpaceAR(Vec2());
  EXPECT_NEAR(w.x, 120, 1e-4);
  EXPECT_NEAR(w.y, 40, 1e-4);
  Vec2 back = leaf->convertToNodeSpace(w);
  EXPECT_NEAR(back.x, 10, 1e-4);
  EXPECT_NEAR(back.y, 5, 1e-4);
  for (Vec2 p : {Vec2(0, 0), Vec2(3, -7), Vec2(400, 250)}) {
    Vec2 q = leaf->convertToWorldSpace(leaf->convertToNodeSpace(p));
    EXPECT_NEAR(q.x, p.x, 1e-3);
    EXPECT_NEAR(q.y, p.y, 1e-3);
  }
  // A cached transform follows a change of the node itself.
  mid->setRotation(0);
  w = leaf->convertToWorldSpaceAR(Vec2());
  EXPECT_NEAR(w.x, 130, 1e-4);
  EXPECT_NEAR(w.y, 50, 1e-4);
}

TEST_F(CoreTest, ChildrenAreOrderedByZThenArrival) {
  Node* parent = Node::create();
  auto add = [&](const char* name, int z) {
    Node* n = Node::create();
    n->setName(name);
    parent->addChild(n, z);
    return n;
  };
  add("a", 0);
  Node* b = add("b", -1);
  add("c", 0);
  add("d", 3);
  auto names = [&] {
    std::string s;
    for (Node* n : parent->getChildren()) s += n->getName();
    return s;
  };
  EXPECT_EQ(names(), "bacd");
  b->setLocalZOrder(0);  // goes last among its new equals
  EXPECT_EQ(names(), "acbd");
  EXPECT_EQ(parent->getChildByName("c")->getLocalZOrder(), 0);
  parent->addChild(Node::create(), 0, 42);
  EXPECT_NE(parent->getChildByTag(42), nullptr);
  parent->removeChildByTag(42);
  EXPECT_EQ(parent->getChildByTag(42), nullptr);
  EXPECT_EQ(parent->getChildrenCount(), 4u);

  // Children below z 0 are drawn before their parent.
  add("n", -2);
  std::string visited;
  parent->setName("P");
  parent->visitInDrawOrder([&](Node* n) { visited += n->getName(); });
  EXPECT_EQ(visited, "nPacbd");
}

TEST_F(CoreTest, ANodeHasOneParent) {
  Node* a = Node::create();
  Node* b = Node::create();
  Node* child = Node::create();
  a->addChild(child);
  b->addChild(child);
  EXPECT_EQ(child->getParent(), a);
  EXPECT_EQ(b->getChildrenCount(), 0u);
}

TEST_F(CoreTest, OpacityIsClampedAndReadBackExactly) {
  Node* n = Node::create();
  for (auto [set, read] : {std::pair{254, 254}, {250, 250}, {0, 0}, {300, 255}, {-5, 0}, {256, 255}}) {
    n->setOpacity(set);
    EXPECT_EQ(n->getOpacity(), read) << set;
  }
}

TEST_F(CoreTest, ClassNameIsTheDynamicTypeWithoutNamespaces) {
  Layer* layer = makeRef<game_like::Brain_Surgery>();
  EXPECT_EQ(layer->getClassName(), "Brain_Surgery");
  EXPECT_EQ(Node::create()->getClassName(), "Node");
  EXPECT_EQ(Scene::create()->getClassName(), "Scene");
}

}  // namespace

namespace {

// The child list against a plain model (sorted on z, then arrival) through a
// long deterministic mix of adds at either end and in the middle, removals from
// either end and the middle, reorders and reads. A reference to the list taken
// at the start must see every change; a copy must not.
TEST_F(CoreTest, ChildListKeepsDrawOrderThroughAnyMixOfAddsAndRemovals) {
  Node* parent = Node::create();
  const NodeList& live = parent->getChildren();
  struct Kept {
    Node* node;
    int z;
    uint64_t arrival;
  };
  std::vector<Kept> model;
  uint64_t arrivals = 0;
  uint32_t seed = 12345;
  auto next = [&](uint32_t bound) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % bound;
  };
  auto expected = [&] {
    std::vector<Kept> sorted = model;
    std::sort(sorted.begin(), sorted.end(), [](const Kept& a, const Kept& b) {
      return a.z != b.z ? a.z < b.z : a.arrival < b.arrival;
    });
    std::vector<Node*> out;
    for (const Kept& k : sorted) out.push_back(k.node);
    return out;
  };
  std::vector<Node*> snapshot;
  NodeList copy;
  for (int step = 0; step < 6000; ++step) {
    uint32_t op = next(10);
    if (op < 5 || model.size() < 3) {
      // Falling, rising, equal or anywhere-between z.
      int z = op == 0 ? -step : op == 1 ? step : op == 2 ? 0 : int(next(40)) - 20;
      Node* n = Node::create();
      parent->addChild(n, z);
      model.push_back({n, z, ++arrivals});
    } else if (op < 8) {
      // A child from the front, the back or anywhere.
      std::vector<Node*> order = expected();
      size_t at = op == 5 ? 0 : op == 6 ? order.size() - 1 : next(uint32_t(order.size()));
      Node* gone = order[at];
      model.erase(std::find_if(model.begin(), model.end(), [&](const Kept& k) { return k.node == gone; }));
      gone->removeFromParent();
    } else if (op == 8) {
      size_t at = next(uint32_t(model.size()));
      int z = int(next(40)) - 20;
      model[at].node->setLocalZOrder(z);
      if (model[at].z != z) model[at].arrival = ++arrivals;
      model[at].z = z;
      parent->getChildren();  // a reorder shows from the next read on
    }
    ASSERT_EQ(parent->getChildrenCount(), model.size()) << "step " << step;
    if (next(4) != 0) continue;  // most changes are not read at once
    std::vector<Node*> want = expected();
    ASSERT_EQ(std::vector<Node*>(parent->getChildren()), want) << "step " << step;
    ASSERT_EQ(std::vector<Node*>(live.begin(), live.end()), want) << "step " << step;
    ASSERT_EQ(live.size(), want.size());
    if (!want.empty()) {
      ASSERT_EQ(live.front(), want.front());
      ASSERT_EQ(live.back(), want.back());
      ASSERT_EQ(live.at(want.size() / 2), want[want.size() / 2]);
    }
    if (step >= 3000 && snapshot.empty()) {
      copy = live;
      snapshot = want;
    }
  }
  EXPECT_EQ(std::vector<Node*>(copy), snapshot);
  EXPECT_THROW(live.at(live.size()), std::out_of_range);
  // Every child removed from the middle outwards leaves the list empty and
  // usable at both ends again.
  while (!model.empty()) {
    std::vector<Node*> order = expected();
    Node* gone = order[order.size() / 2];
    model.erase(std::find_if(model.begin(), model.end(), [&](const Kept& k) { return k.node == gone; }));
    parent->removeChild(gone);
  }
  EXPECT_TRUE(live.empty());
  Node* low = Node::create();
  Node* high = Node::create();
  parent->addChild(high, 5);
  parent->addChild(low, -5);
  EXPECT_EQ(std::vector<Node*>(live), (std::vector<Node*>{low, high}));

  // Blanks next to an end, then that end removed, then additions at both ends
  // before any read.
  parent->removeAllChildren();
  std::vector<Node*> n;
  for (int i = 0; i < 7; ++i) {
    n.push_back(Node::create());
    parent->addChild(n.back(), 10);
  }
  parent->removeChild(n[1]);
  parent->removeChild(n[2]);
  parent->removeChild(n[0]);
  parent->removeChild(n[5]);
  parent->removeChild(n[4]);
  parent->removeChild(n[6]);
  Node* first = Node::create();
  Node* last = Node::create();
  parent->addChild(first, 0);
  parent->addChild(last, 20);
  EXPECT_EQ(std::vector<Node*>(live), (std::vector<Node*>{first, n[3], last}));
}

}  // namespace

namespace {

// ---- cached transforms: every change that moves a node's world shows in it ----

// The world transform from scratch: each node's local transform, as a node set
// up afresh with its properties has it (so that nothing cached in the node
// itself is read), multiplied down from the root as the renderer does.
Affine worldFromScratch(const Node* n) {
  Node* fresh = Node::create();
  fresh->setPosition(n->getPosition());
  fresh->setAnchorPoint(n->getAnchorPoint());
  fresh->setContentSize(n->getContentSize());
  fresh->setScale(n->getScaleX(), n->getScaleY());
  fresh->setRotation(n->getRotation());
  fresh->setIgnoreAnchorPointForPosition(n->isIgnoreAnchorPointForPosition());
  const Affine local = fresh->getNodeToParentTransform();
  return n->getParent() ? worldFromScratch(n->getParent()) * local : local;
}

void expectSameAffine(const Affine& got, const Affine& want, const std::string& what) {
  // Bit for bit: the cache must give what a recomputation gives.
  EXPECT_EQ(got.a, want.a) << what;
  EXPECT_EQ(got.b, want.b) << what;
  EXPECT_EQ(got.c, want.c) << what;
  EXPECT_EQ(got.d, want.d) << what;
  EXPECT_EQ(got.tx, want.tx) << what;
  EXPECT_EQ(got.ty, want.ty) << what;
}

// root -> mid -> leaf -> tip, and a second tree other -> otherKid. Each node is
// held by the test as well, so that a case may detach or destroy parts.
struct WorldTree {
  Node* root = Node::create();
  Node* mid = Node::create();
  Node* leaf = Node::create();
  Node* tip = Node::create();
  Node* other = Node::create();
  Node* otherKid = Node::create();

  WorldTree() {
    root->setPosition(100, 50);
    root->setScale(2);
    mid->setPosition(10, 0);
    mid->setRotation(30);
    mid->setContentSize(Size(40, 20));
    mid->setAnchorPoint(Vec2(0.5f, 0.5f));
    leaf->setPosition(5, 7);
    leaf->setScale(0.5f, 3);
    tip->setPosition(-3, 2);
    other->setPosition(-40, 300);
    other->setRotation(-15);
    otherKid->setPosition(1, 1);
    root->addChild(mid);
    mid->addChild(leaf);
    leaf->addChild(tip);
    other->addChild(otherKid);
    for (Node* n : all()) n->retain();
  }
  ~WorldTree() {
    for (Node* n : all())
      if (n) n->release();
  }
  std::vector<Node*> all() const { return {root, mid, leaf, tip, other, otherKid}; }
};

struct WorldCase {
  const char* what;
  void (*change)(WorldTree&);
};

const WorldCase kWorldCases[] = {
    {"root moved", [](WorldTree& t) { t.root->setPosition(-7, 12); }},
    {"root moved twice", [](WorldTree& t) {
       t.root->setPosition(-7, 12);
       t.root->setPosition(3, 4);
     }},
    {"root rotated", [](WorldTree& t) { t.root->setRotation(45); }},
    {"root scaled", [](WorldTree& t) { t.root->setScale(1.5f, -1); }},
    {"mid's anchor moved", [](WorldTree& t) { t.mid->setAnchorPoint(Vec2(1, 0)); }},
    {"mid's content resized", [](WorldTree& t) { t.mid->setContentSize(Size(7, 90)); }},
    {"mid ignores its anchor for its position",
     [](WorldTree& t) { t.mid->setIgnoreAnchorPointForPosition(true); }},
    {"mid ignores its anchor, then moves", [](WorldTree& t) {
       t.mid->setIgnoreAnchorPointForPosition(true);
       t.mid->getNodeToWorldTransform();
       t.mid->setPosition(20, 30);
     }},
    {"leaf moved", [](WorldTree& t) { t.leaf->setPositionX(-9); }},
    {"root moved after mid was asked again", [](WorldTree& t) {
       t.root->setPosition(1, 2);
       t.mid->getNodeToWorldTransform();
       t.root->setPosition(5, 6);
     }},
    {"mid moved, tip asked, root moved", [](WorldTree& t) {
       t.mid->setPosition(0, 0);
       t.tip->getNodeToWorldTransform();
       t.root->setRotation(90);
     }},
    {"leaf moved to the other tree", [](WorldTree& t) {
       t.mid->removeChild(t.leaf, false);
       t.other->addChild(t.leaf);
     }},
    {"mid moved to the other tree's child", [](WorldTree& t) {
       t.root->removeChild(t.mid, false);
       t.otherKid->addChild(t.mid);
     }},
    {"leaf taken out of the tree", [](WorldTree& t) { t.leaf->removeFromParentAndCleanup(false); }},
    {"mid's children all taken out", [](WorldTree& t) { t.mid->removeAllChildren(); }},
    {"mid destroyed under leaf", [](WorldTree& t) {
       t.root->removeChild(t.mid, false);
       t.tip->getNodeToWorldTransform();  // filled in under mid
       drainAutoreleasePool();
       Node* mid = t.mid;
       t.mid = nullptr;
       mid->release();
     }},
    {"a detached node asked, then added under leaf", [](WorldTree& t) {
       t.otherKid->removeFromParentAndCleanup(false);
       t.otherKid->getNodeToWorldTransform();
       t.tip->addChild(t.otherKid);
     }},
    {"the other tree put under tip", [](WorldTree& t) { t.tip->addChild(t.other); }},
    {"a sibling's z changed", [](WorldTree& t) {
       Node* sibling = Node::create();
       t.mid->addChild(sibling, 5);
       t.leaf->setLocalZOrder(9);
       t.mid->getChildren();
     }},
};

// Which nodes have their world transform asked for before the change: none,
// every node, or only the deepest (so that the nodes above are filled in on its
// behalf).
enum class Warm { None, All, DeepestOnly };

TEST_F(CoreTest, WorldTransformFollowsEveryChangeOnTheWayToTheRoot) {
  for (const WorldCase& c : kWorldCases) {
    for (Warm warm : {Warm::None, Warm::All, Warm::DeepestOnly}) {
      const std::string what = std::string(c.what) + (warm == Warm::None ? ", nothing asked before"
                                                      : warm == Warm::All
                                                          ? ", every node asked before"
                                                          : ", only tip and otherKid asked before");
      {
        WorldTree t;
        if (warm == Warm::All) {
          for (Node* n : t.all()) n->getNodeToWorldTransform();
        } else if (warm == Warm::DeepestOnly) {
          t.tip->getNodeToWorldTransform();
          t.otherKid->getNodeToWorldTransform();
        }
        // A reference taken before the change sees the new value.
        const Affine& tipWorld = t.tip->getNodeToWorldTransform();
        c.change(t);
        // Every world asked for before any reference is worked out (which would
        // bring the local transforms up to date first), deepest first, so that a
        // stale parent is not refreshed on the way.
        const std::vector<Node*> order = {t.tip, t.otherKid, t.leaf, t.mid, t.other, t.root};
        std::vector<Affine> got;
        Vec2 p = t.tip->convertToWorldSpace(Vec2(3, 4));
        for (Node* n : order) got.push_back(n ? n->getNodeToWorldTransform() : Affine{});
        for (size_t k = 0; k < order.size(); ++k)
          if (order[k]) expectSameAffine(got[k], worldFromScratch(order[k]), what);
        expectSameAffine(tipWorld, worldFromScratch(t.tip), what + " (kept reference)");
        // And the conversions read the same cache.
        Vec2 want = worldFromScratch(t.tip).apply(Vec2(3, 4));
        EXPECT_EQ(p, want) << what;
      }
      drainAutoreleasePool();
    }
  }
}

// A node that only moved takes a shortcut to its transform; it must land on the
// floats a node set up afresh with the same properties gets.
TEST_F(CoreTest, AMovedNodesTransformIsTheOneItWouldGetAfresh) {
  struct Setup {
    Vec2 anchor;
    Size size;
    float scaleX, scaleY, rotation;
    bool ignoreAnchor;
  };
  const Setup setups[] = {
      {{0, 0}, {0, 0}, 1, 1, 0, false},
      {{0.5f, 0.5f}, {30, 30}, 1, 1, 0, false},
      {{0.3f, 0.9f}, {33.3f, 71.7f}, 1.7f, -0.3f, 37.5f, false},
      {{0.5f, 0.5f}, {1024, 768}, 0.9f, 0.9f, -123.4f, true},
      {{1, 0}, {12.5f, 3}, 3, 3, 270, false},
  };
  const Vec2 moves[] = {{0, 0}, {0.1f, 0.2f}, {-517.25f, 3.3e-3f}, {1e6f, -1e6f}, {77.7f, 88.8f}};
  auto setUp = [](Node* n, const Setup& s) {
    n->setAnchorPoint(s.anchor);
    n->setContentSize(s.size);
    n->setScale(s.scaleX, s.scaleY);
    n->setRotation(s.rotation);
    n->setIgnoreAnchorPointForPosition(s.ignoreAnchor);
  };
  for (const Setup& s : setups) {
    Node* moved = Node::create();
    setUp(moved, s);
    moved->setPosition(5, 5);
    moved->getNodeToParentTransform();
    for (Vec2 m : moves) {
      moved->setPosition(m);
      Node* fresh = Node::create();
      fresh->setPosition(m);
      setUp(fresh, s);
      expectSameAffine(moved->getNodeToParentTransform(), fresh->getNodeToParentTransform(),
                       "rotation " + std::to_string(s.rotation) + " at " + std::to_string(m.x));
    }
    // Then a change other than the position, and a move again.
    moved->setAnchorPoint(Vec2(0.25f, 0.75f));
    moved->setPosition(9, -9);
    Node* fresh = Node::create();
    Setup t = s;
    t.anchor = Vec2(0.25f, 0.75f);
    fresh->setPosition(9, -9);
    setUp(fresh, t);
    expectSameAffine(moved->getNodeToParentTransform(), fresh->getNodeToParentTransform(),
                     "after a new anchor, rotation " + std::to_string(s.rotation));
  }
}

}  // namespace
