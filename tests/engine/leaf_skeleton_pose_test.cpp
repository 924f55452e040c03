// Skeleton poses worked out by hand: a small skeleton written by the test in
// the older (3.7, 3.8) and the newer (4.x) forms of the format, with its atlas
// in both forms, posed at several animation times. Every form must give the
// same bones, slots and triangles.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "eng/director.h"
#include "eng/log.h"
#include "eng/scene.h"
#include "eng/skeleton.h"
#include "skeleton_fixture.h"

namespace fs = std::filesystem;
using eng::SkeletonAnimation;
using nlohmann::json;

namespace {

enum class Form { V37, V38, V4 };

// Page 1 (64 x 64): "square" 16 x 16 at (0, 0); "turned", 8 x 4, stored turned
// at (16, 0) (so 4 wide and 8 tall there); "stripped", an original of 16 x 16
// whose 8 x 8 non-transparent part, 4 from its left and 2 from its bottom, is
// packed at (32, 0). Page 2 (32 x 32): "other", 16 x 16 at (8, 8). The newer
// form puts no blank line before page 2: its picture's name starts it.
const char* kAtlas3 = R"(
fixture.png
size: 64,64
format: RGBA8888
filter: Linear,Linear
repeat: none
square
  rotate: false
  xy: 0, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
turned
  rotate: true
  xy: 16, 0
  size: 8, 4
  orig: 8, 4
  offset: 0, 0
  index: -1
stripped
  rotate: false
  xy: 32, 0
  size: 8, 8
  orig: 16, 16
  offset: 4, 2
  index: -1

second.png
size: 32,32
format: RGBA8888
filter: Linear,Linear
repeat: none
other
  rotate: false
  xy: 8, 8
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
)";

const char* kAtlas4 = R"(fixture.png
size:64,64
filter:Linear,Linear
pma:true
square
bounds:0,0,16,16
turned
bounds:16,0,8,4
rotate:90
stripped
bounds:32,0,8,8
offsets:4,2,16,16
second.png
size:32,32
other
bounds:8,8,16,16
)";

// Bones: "root" turned 90; "arm" at (10, 0) of the root; "hand" at (5, 0) of the
// arm, scaled 2 along its x; "free" at (0, 20) of the root.
// Slots, in order: "a" (arm, region "square"), "b" (root, the turned region,
// colour 80ff00ff), "c" (root, the stripped region, coloured ff000080, added),
// "skin" (root, a weighted mesh), "linked" (hand, a linked mesh on page 2).
//
// Animation "move" (lasts 2 s):
//   arm translate: 0 s (0, 0) stepped, 1 s (10, 0), 2 s (20, 0);
//   hand rotate: 0 s 0 with a Bézier through (1/3, 1) and (2/3, 1) of the
//     interval and the change, 1 s 80 (its times run evenly, so half way in
//     time is half way along the curve: 3/8 + 3/8 + 1/8 = 0.875 of the change);
//   free rotate: 0 s 170, 1 s -170 (the shorter way is through 180);
//   slot a: colour 0 s white, 1 s transparent black;
//   slot b: colour 0.5 s opaque black; attachment 0.75 s none, 1.25 s "box" (a
//     bounding box: shown, but it draws nothing);
//   draw order: 1 s slot a two places on, 1.25 s the setup order.
// Animation "lift": free translate (0, 5) from 0 s; "nudge": free translate (3, 0).
// Animation "sway": free translate 0 s (0, 0) with the same Bézier on both
// values, 1 s (8, 16); slot c's alpha from 1 at 0 s to 0 at 1 s (4.x: an alpha
// timeline; before 4.0: a colour one, white throughout).
json fixture(Form form) {
  const bool v4 = form == Form::V4;
  json bones = json::array({
      {{"name", "root"}, {"rotation", 90}},
      {{"name", "arm"}, {"parent", "root"}, {"x", 10}},
      {{"name", "hand"}, {"parent", "arm"}, {"x", 5}, {"scaleX", 2}},
      {{"name", "free"}, {"parent", "root"}, {"y", 20}},
  });
  json slots = json::array({
      {{"name", "a"}, {"bone", "arm"}, {"attachment", "square"}},
      {{"name", "b"}, {"bone", "root"}, {"attachment", "turned"}, {"color", "80ff00ff"}},
      {{"name", "c"}, {"bone", "root"}, {"attachment", "stripped"}, {"blend", "additive"}},
      {{"name", "skin"}, {"bone", "root"}, {"attachment", "skin"}},
      {{"name", "linked"}, {"bone", "hand"}, {"attachment", "copy"}},
  });
  json attachments = {
      {"a", {{"square", {{"width", 16}, {"height", 16}}}}},
      {"b", {{"turned", {{"width", 8}, {"height", 4}}}, {"box", {{"type", "boundingbox"}}}}},
      {"c", {{"stripped", {{"width", 16}, {"height", 16}, {"color", "ff000080"}}}}},
      // Vertex 0 on the arm's origin; vertex 1 half on the arm's (2, 0), half
      // on the hand's (2, 0); vertex 2 on the root's (0, 4).
      {"skin",
       {{"skin",
         {{"type", "mesh"}, {"path", "square"}, {"uvs", {0, 0, 1, 0, 1, 1}}, {"triangles", {0, 1, 2}},
          {"vertices", {1, 1, 0, 0, 1, 2, 1, 2, 0, 0.5, 2, 2, 0, 0.5, 1, 0, 0, 4, 1}},
          {"hull", 3}}}}},
      {"linked",
       {{"plain",
         {{"type", "mesh"}, {"path", "square"}, {"uvs", {0, 0, 1, 0, 1, 1, 0, 1}},
          {"triangles", {0, 1, 2, 2, 3, 0}}, {"vertices", {0, 0, 4, 0, 4, 4, 0, 4}}, {"hull", 4}}},
        {"copy", {{"type", "linkedmesh"}, {"parent", "plain"}, {"path", "other"}}}}},
  };
  json skins = form == Form::V37 ? json{{"default", attachments}}
                                 : json::array({{{"name", "default"}, {"attachments", attachments}}});
  auto angle = [&](double t, double a) { return json{{"time", t}, {v4 ? "value" : "angle", a}}; };
  json bezierKey = angle(0, 0);
  if (form == Form::V37) bezierKey["curve"] = {1.0 / 3, 1, 2.0 / 3, 1};
  if (form == Form::V38) bezierKey.update({{"curve", 1.0 / 3}, {"c2", 1}, {"c3", 2.0 / 3}, {"c4", 1}});
  if (v4) bezierKey["curve"] = {1.0 / 3, 80, 2.0 / 3, 80};  // seconds and degrees
  json stepped = {{"x", 0}, {"y", 0}, {"curve", "stepped"}};
  if (!v4) stepped["time"] = 0;  // absent in 4.x: 0
  const char* colour = v4 ? "rgba" : "color";
  json move = {
      {"bones",
       {{"arm", {{"translate", {stepped, {{"time", 1}, {"x", 10}}, {{"time", 2}, {"x", 20}, {"y", 0}}}}}},
        {"hand", {{"rotate", {bezierKey, angle(1, 80)}}}},
        {"free", {{"rotate", {angle(0, 170), angle(1, -170)}}}}}},
      {"slots",
       {{"a", {{colour, {{{"time", 0}, {"color", "ffffffff"}}, {{"time", 1}, {"color", "00000000"}}}}}},
        {"b",
         {{colour, {{{"time", 0.5}, {"color", "000000ff"}}}},
          {"attachment", {{{"time", 0.75}, {"name", nullptr}}, {{"time", 1.25}, {"name", "box"}}}}}}}},
      {"drawOrder", {{{"time", 1}, {"offsets", {{{"slot", "a"}, {"offset", 2}}}}}, {{"time", 1.25}}}},
  };
  json lift = {{"bones", {{"free", {{"translate", {{{"time", 0}, {"x", 0}, {"y", 5}}}}}}}}};
  json nudge = {{"bones", {{"free", {{"translate", {{{"x", 3}}}}}}}}};
  json swayKey = {{"time", 0}, {"x", 0}, {"y", 0}};
  if (form == Form::V37) swayKey["curve"] = {1.0 / 3, 1, 2.0 / 3, 1};
  if (form == Form::V38) swayKey.update({{"curve", 1.0 / 3}, {"c2", 1}, {"c3", 2.0 / 3}, {"c4", 1}});
  if (v4) swayKey["curve"] = {1.0 / 3, 8, 2.0 / 3, 8, 1.0 / 3, 16, 2.0 / 3, 16};  // per value
  json fade = v4 ? json{{"alpha", {{{"time", 0}, {"value", 1}}, {{"time", 1}, {"value", 0}}}}}
                 : json{{"color", {{{"time", 0}, {"color", "ffffffff"}}, {{"time", 1}, {"color", "ffffff00"}}}}};
  json sway = {{"bones", {{"free", {{"translate", {swayKey, {{"time", 1}, {"x", 8}, {"y", 16}}}}}}}},
               {"slots", {{"c", fade}}}};
  const char* version = form == Form::V37 ? "3.7.94" : form == Form::V38 ? "3.8.99" : "4.1.24";
  return {{"skeleton", {{"spine", version}}}, {"bones", bones}, {"slots", slots}, {"skins", skins},
          {"animations", {{"move", move}, {"lift", lift}, {"nudge", nudge}, {"sway", sway}}}};
}

constexpr float kTol = 1e-4f;
const float kDeg = float(M_PI / 180);

class SkeletonPose : public skeletontest::RunningScene<::testing::TestWithParam<Form>> {
 protected:
  void SetUp() override {
    RunningScene::SetUp();
    dir_ = fs::temp_directory_path() / ("skeleton-pose-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "fixture.json") << fixture(GetParam()).dump(1);
    std::ofstream(dir_ / "fixture.atlas") << (GetParam() == Form::V4 ? kAtlas4 : kAtlas3);
  }
  void TearDown() override {
    RunningScene::TearDown();
    fs::remove_all(dir_);
  }
  SkeletonAnimation* load(float scale = 1.f) {
    auto* sk = SkeletonAnimation::createWithJsonFile((dir_ / "fixture.json").string(),
                                                     (dir_ / "fixture.atlas").string(), scale);
    EXPECT_TRUE(sk && sk->isLoaded());
    return sk;
  }
  // Plays `animation` on track 0 and steps it to `seconds` in one update.
  SkeletonAnimation* at(const std::string& animation, float seconds) {
    SkeletonAnimation* sk = load();
    sk->setAnimation(0, animation, false);
    sk->update(seconds);
    return sk;
  }
  fs::path dir_;
};

void expectWorld(const SkeletonAnimation* sk, const char* bone, eng::SkeletonBoneWorld want) {
  SCOPED_TRACE(bone);
  const eng::SkeletonBoneWorld* w = sk->findBoneWorld(bone);
  ASSERT_NE(w, nullptr);
  EXPECT_NEAR(w->a, want.a, kTol);
  EXPECT_NEAR(w->b, want.b, kTol);
  EXPECT_NEAR(w->c, want.c, kTol);
  EXPECT_NEAR(w->d, want.d, kTol);
  EXPECT_NEAR(w->x, want.x, kTol);
  EXPECT_NEAR(w->y, want.y, kTol);
}

const eng::SkeletonPiece* pieceOf(SkeletonAnimation* sk, const std::string& slot) {
  for (const auto& p : sk->getPieces())
    if (std::as_const(*sk).getSlots()[size_t(p.slot)].name == slot) return &p;
  return nullptr;
}

// The piece's vertices (x, y pairs) and uvs.
std::vector<float> vertsOf(SkeletonAnimation* sk, const eng::SkeletonPiece& p) {
  const auto& v = sk->getVertices();
  return {v.begin() + 2 * p.firstVertex, v.begin() + 2 * (p.firstVertex + p.vertexCount)};
}
std::vector<float> uvsOf(SkeletonAnimation* sk, const eng::SkeletonPiece& p) {
  const auto& v = sk->getUVs();
  return {v.begin() + 2 * p.firstVertex, v.begin() + 2 * (p.firstVertex + p.vertexCount)};
}

void expectNear(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], kTol) << "at " << i;
}

TEST_P(SkeletonPose, SetupBonesComposeParentFirst) {
  SkeletonAnimation* sk = load();
  EXPECT_EQ(sk->getBoneNames(), (std::vector<std::string>{"root", "arm", "hand", "free"}));
  // Root turned 90: x axis (0, 1), y axis (-1, 0).
  expectWorld(sk, "root", {0, -1, 1, 0, 0, 0});
  // The arm's (10, 0) in the root's frame lands at (0, 10).
  expectWorld(sk, "arm", {0, -1, 1, 0, 0, 10});
  // The hand's (5, 0) in the arm's frame: (0, 15); its x axis doubled.
  expectWorld(sk, "hand", {0, -1, 2, 0, 0, 15});
  // The free bone's (0, 20): the root's y axis is (-1, 0), so (-20, 0).
  expectWorld(sk, "free", {0, -1, 1, 0, -20, 0});

  // The load scale multiplies positions, not the axes.
  SkeletonAnimation* half = load(0.5f);
  expectWorld(half, "hand", {0, -1, 2, 0, 0, 7.5f});
  // and the attachments' sizes: the square is 8 x 8 about the arm's (0, 5), its
  // bottom-left (-4, -4) lands at (4, 1).
  const eng::SkeletonPiece* a = pieceOf(half, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(half->getVertices()[2 * a->firstVertex], 4, kTol);
  EXPECT_NEAR(half->getVertices()[2 * a->firstVertex + 1], 1, kTol);
}

TEST_P(SkeletonPose, RegionsAreQuadsThroughTheirBoneWithTheirAtlasPlace) {
  SkeletonAnimation* sk = load();
  const auto& pieces = sk->getPieces();
  ASSERT_EQ(pieces.size(), 5u);  // every slot shows something
  std::vector<std::string> order;
  for (const auto& p : pieces) order.push_back(sk->getSlots()[size_t(p.slot)].name);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "skin", "linked"}));

  // "a": the 16 x 16 square centred on the arm; the arm takes (u, v) to
  // (-v, u + 10): bottom-left (-8, -8) -> (8, 2), top-right (8, 8) -> (-8, 18).
  const eng::SkeletonPiece* a = pieceOf(sk, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(*a->page, "fixture.png");
  EXPECT_EQ(*a->region, "square");
  EXPECT_EQ(a->pageWidth, 64);
  EXPECT_EQ(a->regionWidth, 16);
  EXPECT_EQ(a->indexCount, 6u);
  expectNear(vertsOf(sk, *a), {8, 2, 8, 18, -8, 18, -8, 2});
  // The picture's bottom-left is the page's (0, 16), v counting down.
  expectNear(uvsOf(sk, *a), {0, 0.25f, 0.25f, 0.25f, 0.25f, 0, 0, 0});

  // "b": stored turned a quarter counter-clockwise, the picture's top-left is
  // the stored rectangle's bottom-left (16, 8), its top-right (16, 0), its
  // bottom-right (20, 0), its bottom-left (20, 8).
  const eng::SkeletonPiece* b = pieceOf(sk, "b");
  ASSERT_NE(b, nullptr);
  expectNear(uvsOf(sk, *b), {20 / 64.f, 8 / 64.f, 20 / 64.f, 0, 16 / 64.f, 0, 16 / 64.f, 8 / 64.f});
  // Its 8 x 4 quad about the root's origin: (-4, -2) -> (2, -4), (4, 2) -> (-2, 4).
  expectNear(vertsOf(sk, *b), {2, -4, 2, 4, -2, 4, -2, -4});
  EXPECT_NEAR(b->r, 128 / 255.f, kTol);
  EXPECT_NEAR(b->b, 0, kTol);

  // "c": only the stripped part, at its place in the 16 x 16 original: x from
  // -8 + 4 to 4, y from -8 + 2 to 2; through the root: (-4, -6) -> (6, -4),
  // (4, 2) -> (-2, 4). Its uvs cover just the packed 8 x 8 at (32, 0).
  const eng::SkeletonPiece* c = pieceOf(sk, "c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->regionWidth, 16);
  expectNear(vertsOf(sk, *c), {6, -4, 6, 4, -2, 4, -2, -4});
  expectNear(uvsOf(sk, *c), {0.5f, 0.125f, 0.625f, 0.125f, 0.625f, 0, 0.5f, 0});
  EXPECT_EQ(c->blend, eng::SkeletonBlend::Additive);
  // Slot colour white times the attachment's ff000080.
  EXPECT_NEAR(c->r, 1, kTol);
  EXPECT_NEAR(c->g, 0, kTol);
  EXPECT_NEAR(c->a, 128 / 255.f, kTol);
  EXPECT_EQ(a->blend, eng::SkeletonBlend::Normal);
}

TEST_P(SkeletonPose, MeshesWeightedAndLinked) {
  SkeletonAnimation* sk = load();
  // Weighted: vertex 0 is the arm's origin (0, 10); vertex 1 is half the arm's
  // (2, 0) = (0, 12) and half the hand's (2, 0) = (0, 15 + 4) = (0, 19), so
  // (0, 15.5); vertex 2 is the root's (0, 4) = (-4, 0).
  const eng::SkeletonPiece* skin = pieceOf(sk, "skin");
  ASSERT_NE(skin, nullptr);
  expectNear(vertsOf(sk, *skin), {0, 10, 0, 15.5f, -4, 0});
  expectNear(uvsOf(sk, *skin), {0, 0, 0.25f, 0, 0.25f, 0.25f});
  ASSERT_EQ(skin->indexCount, 3u);
  EXPECT_EQ(sk->getIndices()[skin->firstIndex + 1], 1);

  // Linked: the parent mesh's square (0, 0)..(4, 4) on the hand, which takes
  // (u, v) to (-v, 2u + 15); its uvs run over "other" on page 2, (8, 8)..(24, 24)
  // of 32.
  const eng::SkeletonPiece* linked = pieceOf(sk, "linked");
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(*linked->page, "second.png");
  EXPECT_EQ(*linked->region, "other");
  expectNear(vertsOf(sk, *linked), {0, 15, 0, 23, -4, 23, -4, 15});
  expectNear(uvsOf(sk, *linked), {0.25f, 0.25f, 0.75f, 0.25f, 0.75f, 0.75f, 0.25f, 0.75f});
  EXPECT_EQ(linked->indexCount, 6u);
  // Indices count from each piece's first vertex.
  for (const auto& p : sk->getPieces())
    for (uint32_t i = 0; i < p.indexCount; ++i) EXPECT_LT(sk->getIndices()[p.firstIndex + i], p.vertexCount);
}

// The world of a bone turned `deg` in all from the node, x axis scaled `sx`.
eng::SkeletonBoneWorld turned(float deg, float sx, float x, float y) {
  const float r = deg * kDeg;
  return {sx * std::cos(r), -std::sin(r), sx * std::sin(r), std::cos(r), x, y};
}

TEST_P(SkeletonPose, AnimationPosesAtItsTimes) {
  struct Case {
    float time;
    float armY;       // the arm's (10 + move, 0) through the root: (0, 10 + move)
    float handTurn;   // hand's rotation: 90 from the root plus the Bézier's value
    float freeTurn;   // 90 + 170 .. -170 the shorter way
    float aColour;    // slot a, all four channels
    float bRed;       // slot b: setup 128/255 before its first key, black after
    const char* bAttachment;
    std::vector<int> order;
  };
  const float setupRed = 128 / 255.f;
  const std::vector<Case> cases = {
      // At 0 every timeline is at its first key (b's colour not yet).
      {0.f, 10, 90, 90 + 170, 1, setupRed, "turned", {0, 1, 2, 3, 4}},
      // Stepped: the arm holds its first key; the hand is 0.875 of 80 = 70 in;
      // half way from 170 to -170 the short way is 180; a is half way to clear.
      {0.5f, 10, 90 + 70, 90 + 180, 0.5f, 0, "turned", {0, 1, 2, 3, 4}},
      // a moved two places on: b, c, a, skin, linked; b shows nothing.
      {1.f, 20, 90 + 80, 90 - 170, 0, 0, "", {1, 2, 0, 3, 4}},
      // Half way from 10 to 20; the setup order again; b shows the box.
      {1.5f, 25, 90 + 80, 90 - 170, 0, 0, "box", {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    SkeletonAnimation* sk = at("move", c.time);
    expectWorld(sk, "arm", turned(90, 1, 0, c.armY));
    expectWorld(sk, "hand", turned(c.handTurn, 2, 0, c.armY + 5));
    expectWorld(sk, "free", turned(c.freeTurn, 1, -20, 0));
    const eng::SkeletonSlot* a = sk->findSlot("a");
    EXPECT_NEAR(a->r, c.aColour, kTol);
    EXPECT_NEAR(a->g, c.aColour, kTol);
    EXPECT_NEAR(a->a, c.aColour, kTol);
    const eng::SkeletonSlot* b = sk->findSlot("b");
    EXPECT_NEAR(b->r, c.bRed, kTol);
    EXPECT_NEAR(b->a, 1, kTol);
    EXPECT_EQ(b->attachment, c.bAttachment);
    EXPECT_EQ(sk->getDrawOrder(), c.order);
    // The pieces follow: a clear slot, an empty one and a box are left out.
    std::vector<int> drawn;
    for (const auto& p : sk->getPieces()) drawn.push_back(p.slot);
    std::vector<int> want;
    for (int s : c.order)
      if (!((s == 0 && c.aColour == 0) || (s == 1 && std::string(c.bAttachment) != "turned"))) want.push_back(s);
    EXPECT_EQ(drawn, want);
  }
}

TEST_P(SkeletonPose, ABezierOfTwoValuesAndAnAlphaKey) {
  // Half way in time is 0.875 of the way along each value: (7, 14) on the free
  // bone's (0, 20), through the root: (-34, 7). Slot c is half clear, still white.
  SkeletonAnimation* sk = at("sway", 0.5f);
  expectWorld(sk, "free", turned(90, 1, -34, 7));
  EXPECT_NEAR(sk->findSlot("c")->a, 0.5f, kTol);
  EXPECT_NEAR(sk->findSlot("c")->g, 1, kTol);
}

TEST_P(SkeletonPose, AWeightedVertexFollowsItsBones) {
  SkeletonAnimation* sk = at("move", 1.f);
  // Vertex 1 is half the arm's (2, 0) and half the hand's: the arm stands at
  // (0, 20) turned 90, so (0, 22); the hand at (0, 25) turned 170 with x
  // doubled, so (4 cos 170, 25 + 4 sin 170).
  const eng::SkeletonPiece* skin = pieceOf(sk, "skin");
  ASSERT_NE(skin, nullptr);
  const std::vector<float> v = vertsOf(sk, *skin);
  EXPECT_NEAR(v[2], 2 * std::cos(170 * kDeg), kTol);
  EXPECT_NEAR(v[3], (22 + 25 + 4 * std::sin(170 * kDeg)) / 2, kTol);
}

TEST_P(SkeletonPose, LoopingAndTheTimeScaleDriveThePose) {
  SkeletonAnimation* sk = load();
  scene_->addChild(sk);
  sk->setTimeScale(0.5f);
  ASSERT_TRUE(sk->setAnimation(0, "move", true));
  for (int i = 0; i < 180; ++i) frame();  // 3 s at half speed: 1.5 s in
  expectWorld(sk, "arm", turned(90, 1, 0, 25));
  EXPECT_NEAR(sk->findSlot("b")->r, 0, kTol);  // past b's first colour key
  EXPECT_EQ(sk->findSlot("b")->attachment, "box");
  for (int i = 0; i < 90; ++i) frame();  // 2.25 s: the second time round, 0.25 s in
  EXPECT_TRUE(sk->getTrack(0)->complete);
  const eng::SkeletonBoneWorld* arm = sk->findBoneWorld("arm");
  EXPECT_NEAR(arm->y, 10, 1e-3);
  // Before b's first keys again: its setup colour and attachment.
  EXPECT_NEAR(sk->findSlot("b")->r, 128 / 255.f, kTol);
  EXPECT_EQ(sk->findSlot("b")->attachment, "turned");
  EXPECT_EQ(sk->getDrawOrder(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_P(SkeletonPose, ALaterTrackWritesOverAnEarlierOne) {
  struct Case {
    const char* first;
    const char* second;
    float x, y;  // the free bone: (0, 20) plus the move, through the root
  };
  for (const Case& c : {Case{"nudge", "lift", -25, 0}, Case{"lift", "nudge", -20, 3}}) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    SkeletonAnimation* sk = load();
    sk->setAnimation(0, c.first, true);
    sk->setAnimation(1, c.second, true);
    sk->update(0.1f);
    expectWorld(sk, "free", turned(90, 1, c.x, c.y));
  }
  // Timelines of different things from two tracks both apply.
  SkeletonAnimation* sk = load();
  sk->setAnimation(0, "move", false);
  sk->setAnimation(1, "lift", false);
  sk->update(0.5f);
  expectWorld(sk, "free", turned(90 + 180, 1, -25, 0));
}

TEST_P(SkeletonPose, TheGamesSlotColourAndAttachmentHoldUntilATimelineWritesThem) {
  SkeletonAnimation* sk = load();
  scene_->addChild(sk);
  sk->setAnimation(0, "move", true);
  sk->findSlot("c")->a = 0;    // no timeline of c: hidden for good
  sk->findSlot("a")->a = 0.2f;  // a's colour timeline writes it at the next frame
  for (int i = 0; i < 30; ++i) frame();  // 0.5 s
  EXPECT_FLOAT_EQ(sk->findSlot("c")->a, 0.f);
  EXPECT_EQ(pieceOf(sk, "c"), nullptr);
  EXPECT_NEAR(sk->findSlot("a")->a, 0.5f, 1e-3);
  sk->findSlot("c")->a = 1;
  frame();
  ASSERT_NE(pieceOf(sk, "c"), nullptr);
  EXPECT_NEAR(pieceOf(sk, "c")->a, 128 / 255.f, kTol);
  // Changed between two frames, a colour shows in the pieces read at once.
  sk->findSlot("c")->a = 0;
  EXPECT_EQ(pieceOf(sk, "c"), nullptr);
  sk->getSlots()[2].a = 1;
  ASSERT_EQ(sk->getSlots()[2].name, "c");
  EXPECT_NE(pieceOf(sk, "c"), nullptr);
  // An attachment the game names holds the same way.
  sk->findSlot("c")->attachment = "";
  frame();
  EXPECT_EQ(pieceOf(sk, "c"), nullptr);
  sk->findSlot("c")->attachment = "stripped";
  frame();
  EXPECT_NE(pieceOf(sk, "c"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Forms, SkeletonPose, ::testing::Values(Form::V37, Form::V38, Form::V4),
                         [](const auto& info) {
                           return info.param == Form::V37 ? "v37" : info.param == Form::V38 ? "v38" : "v4";
                         });

// Hostile files: each is refused with a line that says why, and leaves an empty
// skeleton that still runs as a node.
class HostileSkeletons : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director::reset();
    dir_ = fs::temp_directory_path() / ("skeleton-hostile-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "good.atlas") << kAtlas3;
  }
  void TearDown() override {
    eng::Director::reset();
    fs::remove_all(dir_);
  }
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

// A chain of `n` bones, each at (1, 0) of the one before and scaled `scale`,
// with a slot showing "square" on the last.
std::string chain(size_t n, double scale) {
  std::string s = R"({"bones": [{"name": "b0"})";
  for (size_t i = 1; i < n; ++i)
    s += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "b)" + std::to_string(i - 1) +
         R"(", "x": 1, "scaleX": )" + std::to_string(scale) + "}";
  s += R"(], "slots": [{"name": "s", "bone": "b)" + std::to_string(n - 1) + R"(", "attachment": "square"}],
          "skins": {"default": {"s": {"square": {"width": 16, "height": 16}}}}})";
  return s;
}

std::string withBones(const std::string& bones, const std::string& rest = "") {
  return R"({"bones": )" + bones + rest + "}";
}

std::string withMesh(const std::string& mesh) {
  return R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "m"}],
             "skins": {"default": {"s": {"m": )" + mesh + "}}}}";
  // (each mesh below draws the atlas's "square")
}

TEST_F(HostileSkeletons, AreRefusedWithAReason) {
  std::string manyVertices = R"({"type": "mesh", "path": "square", "triangles": [0, 1, 2], "uvs": [)";
  std::string manyXY;
  for (int i = 0; i < 70000; ++i) manyVertices += (i ? ",0,0" : "0,0"), manyXY += (i ? ",1,1" : "1,1");
  manyVertices += R"(], "vertices": [)" + manyXY + "]}";
  const std::string anim = R"(, "slots": [{"name": "s", "bone": "root"}, {"name": "t", "bone": "root"}],
                               "animations": {"a": )";
  struct Case {
    std::string name, json, why;
  };
  const std::vector<Case> cases = {
      {"chain", chain(100000, 1), "more than 10000 bones"},
      {"child-first", withBones(R"([{"name": "root"}, {"name": "a", "parent": "b"}, {"name": "b", "parent": "a"}])"),
       "bone \"a\" names a parent that does not come before it"},
      {"own-parent", withBones(R"([{"name": "root", "parent": "root"}])"), "names a parent that does not come before it"},
      {"unknown-parent", withBones(R"([{"name": "root"}, {"name": "a", "parent": "nobody"}])"), "does not come before it"},
      {"twice", withBones(R"([{"name": "root"}, {"name": "root"}])"), "two bones named \"root\""},
      {"huge", withBones(R"([{"name": "root", "x": 1e300}])"), "bone \"root\" has a \"x\" out of range"},
      {"past-float", withBones(R"([{"name": "root", "scaleX": 1e39}])"), "out of range"},
      {"past-double", withBones(R"([{"name": "root", "x": 1e400}])"), "not valid JSON"},
      {"nan", withBones(R"([{"name": "root", "y": NaN}])"), "not valid JSON"},
      {"huge-uv", withMesh(R"({"type": "mesh", "path": "square", "uvs": [0, 1e30], "triangles": [], "vertices": [0, 0]})"),
       "has a uv out of range"},
      {"not-a-number", withBones(R"([{"name": "root", "rotation": "90"}])"), "not a number"},
      {"weight-bone", withMesh(R"({"type": "mesh", "path": "square", "uvs": [0, 0], "triangles": [], "vertices": [1, 7, 0, 0, 1]})"),
       "weights a bone past the bones"},
      {"weight-count", withMesh(R"({"type": "mesh", "path": "square", "uvs": [0, 0], "triangles": [], "vertices": [400000, 0, 0, 0, 1]})"),
       "weighted vertices that do not add up"},
      {"triangle", withMesh(R"({"type": "mesh", "path": "square", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 3], "vertices": [0, 0, 1, 0, 1, 1]})"),
       "a triangle corner past its vertices"},
      {"triangle-negative", withMesh(R"({"type": "mesh", "path": "square", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, -1], "vertices": [0, 0, 1, 0, 1, 1]})"),
       "a triangle corner past its vertices"},
      {"mesh-size", withMesh(manyVertices), "more than 65535 vertices"},
      {"draw-order", withBones(R"([{"name": "root"}])", anim + R"({"drawOrder": [{"offsets": [{"slot": "t", "offset": 1}]}]}})"),
       "moves a slot out of place"},
      {"draw-offset", withBones(R"([{"name": "root"}])", anim + R"({"drawOrder": [{"offsets": [{"slot": "t", "offset": 1e9}]}]}})"),
       "has an offset out of range"},
      {"keys-order", withBones(R"([{"name": "root"}])", R"(, "animations": {"a": {"bones": {"root": {"rotate": [{"time": 1}, {"time": 0.5}]}}}})"),
       "has keys out of order"},
      {"curve", withBones(R"([{"name": "root"}])", R"(, "skeleton": {"spine": "4.2.1"}, "animations": {"a": {"bones": {"root": {"translate": [{"curve": [0, 0, 1, 1]}, {"time": 1}]}}}})"),
       "a curve with too few numbers"},
      {"unknown-bone", withBones(R"([{"name": "root"}])", R"(, "animations": {"a": {"bones": {"arm": {"rotate": []}}}})"),
       "names an unknown bone \"arm\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::LogCapture cap;
    auto* sk = SkeletonAnimation::createWithJsonFile(write(c.name + ".json", c.json), (dir_ / "good.atlas").string());
    ASSERT_NE(sk, nullptr);
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_NE(cap.lines()[0].text.find(c.why), std::string::npos) << cap.lines()[0].text;
    EXPECT_FALSE(sk->isLoaded());
    EXPECT_TRUE(sk->getPieces().empty());
    EXPECT_TRUE(sk->getBoneWorlds().empty());
    sk->update(0.1f);
  }
}

TEST_F(HostileSkeletons, LinkedMeshChainsResolveOnceAndCyclesDrawNothing) {
  // 5000 linked meshes in one slot, each the child of the next, the last a
  // mesh: every one draws the mesh's square. Then two that name each other.
  std::string links;
  const int n = 5000;
  for (int i = 0; i < n; ++i)
    links += R"("l)" + std::to_string(i) + R"(": {"type": "linkedmesh", "path": "square", "parent": "l)" +
             std::to_string(i + 1) + R"("}, )";
  const std::string json = R"({"bones": [{"name": "root"}],
    "slots": [{"name": "s", "bone": "root", "attachment": "l0"}, {"name": "t", "bone": "root", "attachment": "a"}],
    "skins": {"default": {"s": {)" + links + R"("l)" + std::to_string(n) + R"(": {"type": "mesh", "path": "square",
        "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2], "vertices": [0, 0, 1, 0, 1, 1]}},
      "t": {"a": {"type": "linkedmesh", "path": "square", "parent": "b"},
            "b": {"type": "linkedmesh", "path": "square", "parent": "a"}}}}})";
  eng::LogCapture cap;
  auto* sk = SkeletonAnimation::createWithJsonFile(write("links.json", json), (dir_ / "good.atlas").string());
  ASSERT_TRUE(sk->isLoaded());
  EXPECT_EQ(cap.count("linked meshes without a parent mesh"), 1);
  ASSERT_EQ(sk->getPieces().size(), 1u);  // s; t's cycle draws nothing
  EXPECT_EQ(sk->getPieces()[0].vertexCount, 3u);

  std::string many = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                         "skins": {"default": {"s": {)";
  for (int i = 0; i < 70000; ++i) many += (i ? R"(, "a)" : R"("a)") + std::to_string(i) + R"(": {})";
  eng::LogCapture cap2;
  auto* big = SkeletonAnimation::createWithJsonFile(write("many.json", many + "}}}}"), (dir_ / "good.atlas").string());
  EXPECT_FALSE(big->isLoaded());
  EXPECT_EQ(cap2.count("more than 65536 attachments"), 1);
}

TEST_F(HostileSkeletons, AtlasesOutOfShapeAreRefused) {
  const std::string json = write("one.json", chain(1, 1));
  struct Case {
    std::string name, atlas, why;
  };
  const std::vector<Case> cases = {
      {"outside", "p.png\nsize: 8,8\nsquare\n  xy: 4, 4\n  size: 16, 16\n", "atlas region square lies outside its page"},
      {"page-size", "p.png\nsize: 99999999,8\nsquare\n  xy: 0, 0\n  size: 1, 1\n", "atlas page p.png has a bad size"},
      {"no-size", "p.png\nformat: RGBA8888\nsquare\n  xy: 0, 0\n", "atlas page p.png has no size"},
      {"numbers", "p.png\nsize: 8,8\nsquare\n  xy: 0, x\n", "atlas region square has a bad setting"},
      {"turn", "p.png\nsize: 8,8\nsquare\n  bounds: 0,0,1,1\n  rotate: 45\n", "atlas region square has a bad setting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::LogCapture cap;
    auto* sk = SkeletonAnimation::createWithJsonFile(json, write(c.name + ".atlas", c.atlas));
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_NE(cap.lines()[0].text.find(c.why), std::string::npos) << cap.lines()[0].text;
    EXPECT_FALSE(sk->isLoaded());
  }
}

TEST_F(HostileSkeletons, APosePastTheRangeOfFloatsDrawsNoNaN) {
  // Each bone of the chain multiplies the x axis by 1000: past 1e38 within
  // thirteen bones. Loaded, but the last bone collapses and its region is not
  // drawn; one line says so, once.
  eng::LogCapture cap;
  auto* sk = SkeletonAnimation::createWithJsonFile(write("wide.json", chain(10000, 1000)),
                                                   (dir_ / "good.atlas").string());
  ASSERT_TRUE(sk->isLoaded());
  for (int i = 0; i < 3; ++i) sk->update(1.f / 60);
  EXPECT_EQ(cap.count("left the range of numbers"), 1);
  for (const auto& w : sk->getBoneWorlds())
    ASSERT_TRUE(std::isfinite(w.a) && std::isfinite(w.b) && std::isfinite(w.x) && std::isfinite(w.y));
  for (float v : sk->getVertices()) ASSERT_TRUE(std::isfinite(v));

  // A short chain stays in range and is drawn.
  auto* fine = SkeletonAnimation::createWithJsonFile(write("short.json", chain(3, 1000)),
                                                     (dir_ / "good.atlas").string());
  EXPECT_EQ(fine->getPieces().size(), 1u);
}

TEST_F(HostileSkeletons, WhatIsLeftOutIsSaidOnceAndTheRestWorks) {
  const std::string json = R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 3}],
    "ik": [{"name": "reach", "bones": ["arm"], "target": "root"}],
    "slots": [{"name": "s", "bone": "arm", "attachment": "square"}],
    "skins": {"default": {"s": {"square": {"width": 16, "height": 16}, "gone": {"width": 2, "height": 2}}}},
    "animations": {"a": {"deform": {}, "events": [{"time": 0.5, "name": "e"}],
                         "slots": {"s": {"attachment": [{"time": 0.25, "name": "gone"}]}}}}})";
  eng::LogCapture cap;
  auto* sk = SkeletonAnimation::createWithJsonFile(write("extra.json", json), (dir_ / "good.atlas").string());
  ASSERT_TRUE(sk->isLoaded());
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].text,
            "skeleton " + (dir_ / "extra.json").string() +
                ": left out: ik constraints; deform timelines; events; attachments whose region is not in "
                "the atlas (gone)");
  EXPECT_FLOAT_EQ(sk->getAnimationDuration("a"), 0.5f);
  sk->setAnimation(0, "a", false);
  sk->update(0.3f);
  EXPECT_EQ(sk->findSlot("s")->attachment, "gone");  // shown, though it draws nothing
  EXPECT_TRUE(sk->getPieces().empty());
  EXPECT_NEAR(sk->findBoneWorld("arm")->x, 3, kTol);
}

}  // namespace
