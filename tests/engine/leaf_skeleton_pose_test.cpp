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

namespace fs = std::filesystem;
using eng::SkeletonAnimation;
using nlohmann::json;

namespace {

enum class Form { V37, V38, V4 };

// Page 1 (64 x 64): "square" 16 x 16 at (0, 0); "turned", 8 x 4, stored turned
// at (16, 0) (so 4 wide and 8 tall there); "stripped", an original of 16 x 16
// whose 8 x 8 non-transparent part, 4 from its left and 2 from its bottom, is
// packed at (32, 0). Page 2 (32 x 32): "other", 16 x 16 at (8, 8).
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
filter:Linear,Linear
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
//   slot b: colour 0.5 s opaque black; attachment 0.75 s none, 1.25 s "turned";
//   draw order: 1 s slot a two places on, 1.25 s the setup order.
// Animation "lift": free translate (0, 5) from 0 s; "nudge": free translate (3, 0).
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
          {"attachment", {{{"time", 0.75}, {"name", nullptr}}, {{"time", 1.25}, {"name", "turned"}}}}}}}},
      {"drawOrder", {{{"time", 1}, {"offsets", {{{"slot", "a"}, {"offset", 2}}}}}, {{"time", 1.25}}}},
  };
  json lift = {{"bones", {{"free", {{"translate", {{{"time", 0}, {"x", 0}, {"y", 5}}}}}}}}};
  json nudge = {{"bones", {{"free", {{"translate", {{{"x", 3}}}}}}}}};
  const char* version = form == Form::V37 ? "3.7.94" : form == Form::V38 ? "3.8.99" : "4.1.24";
  return {{"skeleton", {{"spine", version}}}, {"bones", bones}, {"slots", slots}, {"skins", skins},
          {"animations", {{"move", move}, {"lift", lift}, {"nudge", nudge}}}};
}

constexpr float kTol = 1e-4f;
const float kDeg = float(M_PI / 180);

struct Files {
  fs::path dir;
  std::string json, atlas;
};

class SkeletonPose : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    eng::Director::reset();
    director_ = eng::Director::getInstance();
    scene_ = eng::Scene::create();
    director_->runWithScene(scene_);
    dir_ = fs::temp_directory_path() / ("skeleton-pose-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "fixture.json") << fixture(GetParam()).dump(1);
    std::ofstream(dir_ / "fixture.atlas") << (GetParam() == Form::V4 ? kAtlas4 : kAtlas3);
  }
  void TearDown() override {
    eng::Director::reset();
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
  void frame() { director_->mainLoop(1.f / 60); }

  eng::Director* director_ = nullptr;
  eng::Scene* scene_ = nullptr;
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
    if (sk->getSlots()[size_t(p.slot)].name == slot) return &p;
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
  // Indices count from the piece's first vertex.
  for (uint32_t i = 0; i < linked->indexCount; ++i)
    EXPECT_LT(sk->getIndices()[linked->firstIndex + i], linked->vertexCount);
}

INSTANTIATE_TEST_SUITE_P(Forms, SkeletonPose, ::testing::Values(Form::V37, Form::V38, Form::V4),
                         [](const auto& info) {
                           return info.param == Form::V37 ? "v37" : info.param == Form::V38 ? "v38" : "v4";
                         });

}  // namespace
