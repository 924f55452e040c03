// Skeletons drawn from files the test writes: a page of solid colour regions,
// its atlas and a skeleton (3.8 form) whose slots show the regions side by side
// and a mesh weighted to two bones; the same skeleton in the 4.x form over a
// page that is not in the asset folder; and skeletons whose numbers are out of
// range. Snapshots are read back and checked pixel by pixel where each region
// must be and must not be. As in the other snapshot tests, the view is 200 x
// 150 design units on a 400 x 300 frame.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "eng/eng.h"
#include "render/scene_renderer.h"
#include "render/snapshot_view.h"

namespace fs = std::filesystem;
using namespace eng;
using namespace snapshot;

namespace {

// The page's regions: name, place and size in pixels (the attachments are
// drawn at the same size in units), colour.
struct Region {
  const char* name;
  int x, y, w, h;
  Rgb color;
};
const Region kRegions[] = {
    {"red", 0, 0, 20, 20, {255, 0, 0}},      {"blue10", 20, 0, 10, 10, {0, 0, 255}},
    {"green", 30, 0, 20, 20, {0, 255, 0}},   {"white", 50, 0, 20, 20, {255, 255, 255}},
    {"grey", 70, 0, 20, 20, {64, 64, 64}},   {"bluebar", 90, 0, 30, 10, {0, 0, 255}},
    {"mesh", 0, 20, 40, 20, {255, 255, 0}},  {"wide", 0, 40, 100, 30, {255, 0, 255}},
};
constexpr int kPageW = 128, kPageH = 80;

// Slots in draw order, each showing one region at (x, y) of its bone: the
// skeleton's origin stands at the design centre (100, 75).
const char* kSkeleton = R"({
  "skeleton": {"spine": "%VERSION%", "width": 200, "height": 150},
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "x": 70, "y": 30, "rotation": 90},
    {"name": "left", "parent": "root", "x": -40, "y": -65},
    {"name": "right", "parent": "root", "x": 0, "y": -65, "scaleY": 2}
  ],
  "slots": [
    {"name": "red", "bone": "root", "attachment": "red"},
    {"name": "cover", "bone": "root", "attachment": "blue10"},
    {"name": "hidden", "bone": "root", "color": "ffffff00", "attachment": "green"},
    {"name": "tinted", "bone": "root", "color": "ff8000ff", "attachment": "white"},
    {"name": "under", "bone": "root", "attachment": "grey"},
    {"name": "glow", "bone": "root", "attachment": "grey", "blend": "additive"},
    {"name": "turned", "bone": "arm", "attachment": "bluebar"},
    {"name": "under2", "bone": "root", "attachment": "grey"},
    {"name": "shine", "bone": "root", "attachment": "grey", "blend": "screen"},
    {"name": "under3", "bone": "root", "attachment": "white"},
    {"name": "mult", "bone": "root", "attachment": "grey", "blend": "multiply"},
    {"name": "wide", "bone": "root", "attachment": "wide"},
    {"name": "skin", "bone": "root", "attachment": "mesh"}
  ],
  "skins": [{"name": "default", "attachments": {
    "red": {"red": {"x": -70, "y": 50, "width": 20, "height": 20}},
    "cover": {"blue10": {"x": -70, "y": 50, "width": 10, "height": 10}},
    "hidden": {"green": {"x": -40, "y": 50, "width": 20, "height": 20}},
    "tinted": {"white": {"x": -10, "y": 50, "width": 20, "height": 20}},
    "under": {"grey": {"x": 30, "y": 50, "width": 20, "height": 20}},
    "glow": {"grey": {"x": 40, "y": 50, "width": 20, "height": 20}},
    "turned": {"bluebar": {"x": 10, "width": 30, "height": 10}},
    "under2": {"grey": {"x": 30, "y": 20, "width": 20, "height": 20}},
    "shine": {"grey": {"x": 40, "y": 20, "width": 20, "height": 20}},
    "under3": {"white": {"x": -10, "y": 20, "width": 20, "height": 20}},
    "mult": {"grey": {"x": 0, "y": 20, "width": 20, "height": 20}},
    "wide": {"wide": {"x": -40, "y": -10, "width": 100, "height": 30}},
    "skin": {"mesh": {"type": "mesh", "width": 40, "height": 20, "hull": 4,
      "uvs": [0, 1, 1, 1, 1, 0, 0, 0],
      "triangles": [0, 1, 2, 0, 2, 3],
      "vertices": [1, 2, 0, 0, 1,
                   1, 3, 0, 0, 1,
                   2, 2, 40, 10, 0.5, 3, 0, 10, 0.5,
                   1, 2, 0, 10, 1]}}
  }}],
  "animations": {"animation": {}}
})";

// Numbers the file may hold that take drawing far past the picture: bones
// scaled a million times over three generations carry a region wider than any
// picture, turned (it covers the whole output); another lies a million units
// away; the red region is sound and drawn last.
const char* kHugeSkeleton = R"({
  "skeleton": {"spine": "3.8.99"},
  "bones": [
    {"name": "root"},
    {"name": "s1", "parent": "root", "scaleX": 1e6, "scaleY": 1e6},
    {"name": "s2", "parent": "s1", "scaleX": 1e6, "scaleY": 1e6},
    {"name": "s3", "parent": "s2", "scaleX": 1e6, "scaleY": 1e6},
    {"name": "far", "parent": "root", "x": 1e6, "y": -1e6, "rotation": 1e6}
  ],
  "slots": [
    {"name": "far", "bone": "far", "attachment": "white"},
    {"name": "giant", "bone": "s3", "attachment": "wide"},
    {"name": "red", "bone": "root", "attachment": "red"}
  ],
  "skins": [{"name": "default", "attachments": {
    "far": {"white": {"width": 1e6, "height": 1e6}},
    "giant": {"wide": {"width": 1e6, "height": 1e6, "rotation": 45}},
    "red": {"red": {"x": -70, "y": 50, "width": 20, "height": 20}}
  }}]
})";

// A mesh whose triangle names a vertex it does not have and whose weight names
// a bone that does not exist.
const char* kBrokenSkeleton = R"({
  "skeleton": {"spine": "3.8.99"},
  "bones": [{"name": "root"}],
  "slots": [
    {"name": "skin", "bone": "root", "attachment": "mesh"},
    {"name": "red", "bone": "root", "attachment": "red"}
  ],
  "skins": [{"name": "default", "attachments": {
    "skin": {"mesh": {"type": "mesh", "width": 40, "height": 20, "hull": 3,
      "uvs": [0, 1, 1, 1, 1, 0],
      "triangles": [0, 1, 99, 0, 1, 2],
      "vertices": [1, 40, 0, 0, 1, 1, 0, 10, 0, 1, 1, 0, 0, 10, 1]}},
    "red": {"red": {"x": -70, "y": 50, "width": 20, "height": 20}}
  }}]
})";

std::string skeletonText(const char* version) {
  std::string s = kSkeleton;
  s.replace(s.find("%VERSION%"), 9, version);
  return s;
}

// The atlas of a page named `page`: the 3.x text (a blank line first, xy and
// size) or the 4.x text (bounds).
std::string atlasText(const std::string& page, bool four) {
  std::string s = four ? "" : "\n";
  s += page + "\nsize: " + std::to_string(kPageW) + "," + std::to_string(kPageH) +
       "\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
  for (const Region& r : kRegions) {
    s += std::string(r.name) + "\n";
    if (four) {
      s += "bounds: " + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
           std::to_string(r.h) + "\n";
    } else {
      s += "  rotate: false\n  xy: " + std::to_string(r.x) + ", " + std::to_string(r.y) + "\n  size: " +
           std::to_string(r.w) + ", " + std::to_string(r.h) + "\n  orig: " + std::to_string(r.w) + ", " +
           std::to_string(r.h) + "\n  offset: 0, 0\n  index: -1\n";
    }
  }
  return s;
}

// The asset folder: the page, "colours" (3.8, its page here) and "absent"
// (4.1, its page missing).
struct Assets {
  fs::path dir;
  Assets() {
    dir = fs::temp_directory_path() / ("render-skeleton-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kPageW, kPageH, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    for (const Region& r : kRegions) {
      SDL_Rect box{r.x, r.y, r.w, r.h};
      SDL_FillRect(s, &box, SDL_MapRGBA(s->format, uint8_t(r.color.r), uint8_t(r.color.g), uint8_t(r.color.b), 255));
    }
    IMG_SavePNG(s, (dir / "colours.png").c_str());
    SDL_FreeSurface(s);
    write("colours.json", skeletonText("3.8.99"));
    write("colours.atlas", atlasText("colours.png", false));
    write("absent.json", skeletonText("4.1.24"));
    write("absent.atlas", atlasText("absent.png", true));
    write("huge.atlas", atlasText("colours.png", false));
    write("huge.json", kHugeSkeleton);
    write("broken.atlas", atlasText("colours.png", false));
    write("broken.json", kBrokenSkeleton);
  }
  ~Assets() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
};

struct Probe {
  Vec2 at;  // in the skeleton's units, from its origin
  Rgb want;
  const char* what;
};

constexpr Vec2 kOrigin(100, 75);

class SkeletonDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    setUpView(assets_.dir.string(), "skeleton");
    scene_ = Scene::create();
  }
  void TearDown() override {
    if (shot_) SDL_FreeSurface(shot_);
    tearDownView();
  }

  SkeletonAnimation* skeleton(const char* name) {
    SkeletonAnimation* s =
        SkeletonAnimation::createWithJsonFile(std::string(name) + ".json", std::string(name) + ".atlas", 1.f);
    s->setPosition(kOrigin);
    scene_->addChild(s);
    return s;
  }

  // Runs a frame so that the scene is on, snapshots it and reads it back.
  void shoot() {
    Director::getInstance()->runWithScene(scene_);
    Director::getInstance()->mainLoop(1.f / 60);
    shot_ = snapshotOf((assets_.dir / "shot.png").string());
    ASSERT_NE(shot_, nullptr);
  }

  Rgb pixel(Vec2 design) const { return snapshot::pixel(shot_, design); }

  // Each probe, at a point of the skeleton through `toDesign`.
  void check(const std::vector<Probe>& probes, const std::function<Vec2(Vec2)>& toDesign,
             int tolerance = 3) const {
    for (const Probe& p : probes) {
      Rgb got = pixel(toDesign(p.at));
      EXPECT_TRUE(near(got, p.want, tolerance)) << p.what << " at (" << p.at.x << ", " << p.at.y << "): want " << p.want.r << ","
                         << p.want.g << "," << p.want.b << " got " << got.r << "," << got.g << "," << got.b;
    }
  }
  void check(const std::vector<Probe>& probes) const {
    check(probes, [](Vec2 p) { return p + kOrigin; });
  }

  static Assets assets_;
  Scene* scene_ = nullptr;
  SDL_Surface* shot_ = nullptr;
};

Assets SkeletonDraw::assets_;

const Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0}, kGrey{64, 64, 64};

// Where the weighted mesh must and must not be. Its top right vertex is held
// half by each bone, (0, -50); bound to the stretched bone alone it would be
// at (0, -45), to the other alone at (0, -55).
const std::vector<Probe> kMeshProbes = {
    {{-30, -60}, kYellow, "the mesh, bottom left"},
    {{-2, -52}, kYellow, "the mesh under its weighted corner"},
    {{-2, -47.5f}, kBlack, "above the weighted corner"},
    {{-20, -68}, kBlack, "below the mesh"},
};

TEST_F(SkeletonDraw, RegionsAndAWeightedMeshWhereTheyMustBe) {
  skeleton("colours");
  shoot();
  std::vector<Probe> probes = {
      {{-77, 43}, kRed, "red region, bottom left"},
      {{-62, 58}, kRed, "red region, top right"},
      {{-58, 50}, kBlack, "right of the red region"},
      {{-70, 50}, kBlue, "the slot after it drawn over it"},
      {{-40, 50}, kBlack, "a slot of alpha 0"},
      {{-10, 50}, {255, 128, 0}, "white region in its slot's orange"},
      {{25, 50}, kGrey, "grey alone"},
      {{35, 50}, {128, 128, 128}, "grey with grey added"},
      {{45, 50}, kGrey, "added grey over black"},
      {{70, 48}, kBlue, "the bar along its bone, turned upright"},
      {{70, 28}, kBlue, "the bar near its bone's start"},
      {{82, 30}, kBlack, "where the bar would lie unturned"},
      {{-15, 20}, {255, 255, 255}, "white under the multiplied grey"},
      {{-5, 20}, kGrey, "grey multiplying white"},
      {{5, 20}, kBlack, "grey multiplying black"},
      {{-80, -20}, {255, 0, 255}, "the wide region"},
  };
  probes.insert(probes.end(), kMeshProbes.begin(), kMeshProbes.end());
  check(probes);
  // Screen lightens at least as much as the brighter of the two, whether the
  // target has it or draws it additive.
  Rgb screened = pixel(kOrigin + Vec2(35, 20));
  EXPECT_GT(screened.r, 100) << "grey screened over grey";
  EXPECT_LE(screened.r, 130) << "grey screened over grey";
}

// The node's own colour, opacity, scale and turn apply as to any node.
TEST_F(SkeletonDraw, NodeColourOpacityAndTransform) {
  SkeletonAnimation* s = skeleton("colours");
  s->setColor(Color3B{128, 255, 255});
  s->setOpacity(128);
  s->setScale(0.5f);
  s->setRotation(90);  // clockwise
  shoot();
  // A point (x, y) of the skeleton, halved and turned a quarter clockwise.
  check({{{-77, 43}, {64, 0, 0}, "red region, tinted and faded"},
         {{-10, 50}, {64, 64, 0}, "orange region, tinted and faded"},
         {{-77, -43}, kBlack, "where the red region would be unturned"}},
        [](Vec2 p) { return kOrigin + Vec2(p.y, -p.x) * 0.5f; }, 4);
}

// The game hides parts of a skeleton through a slot's alpha; what it shows is
// then drawn again.
TEST_F(SkeletonDraw, ASlotFadedByTheGameDrawsNothing) {
  SkeletonAnimation* s = skeleton("colours");
  ASSERT_NE(s->findSlot("red"), nullptr);
  s->findSlot("red")->a = 0;
  s->findSlot("skin")->a = 0;
  shoot();
  check({{{-77, 43}, kBlack, "the faded red region"},
         {{-70, 50}, kBlue, "the region over it"},
         {{-30, -60}, kBlack, "the faded mesh"}});
}

// A page missing from the asset folder: each region is a placeholder of its
// size (the translucent fill in its name's colour, the solid outline), a mesh
// its triangles in the fill; the wide region has room for its name.
TEST_F(SkeletonDraw, AMissingPageDrawsPlaceholdersOfTheRegionsSizes) {
  LogCapture log;
  skeleton("absent");
  shoot();
  auto fill = [](const char* name) {
    return over(rgbOf(render::placeholderColor(name)), render::kPlaceholderFillAlpha, kBlack);
  };
  const float e = render::kPlaceholderEdge;
  std::vector<Probe> probes = {
      {{-77, 43}, fill("red"), "red's fill, bottom left"},
      {{-63, 43}, fill("red"), "red's fill, bottom right"},
      {{-80 + e / 2, 52}, rgbOf(render::placeholderColor("red")), "red's outline, left"},
      {{-60 + e / 2 - e, 52}, rgbOf(render::placeholderColor("red")), "red's outline, right"},
      {{-58, 43}, kBlack, "right of the red region"},
      {{-70, 38}, kBlack, "below the red region"},
      {{-40, 50}, kBlack, "a slot of alpha 0"},
      {{-30, -60}, fill("mesh"), "the mesh's fill"},
      {{-2, -52}, fill("mesh"), "the mesh under its weighted corner"},
      {{-2, -47.5f}, kBlack, "above the weighted corner"},
      {{-80, -22}, fill("wide"), "the wide region's fill"},
      {{12, -22}, kBlack, "right of the wide region"},
  };
  check(probes);
  // The wide region's name along its top edge: white text ringed in black.
  int white = 0;
  for (float y = -10; y < 5; y += 0.5f)
    for (float x = -90; x < 10; x += 0.5f) {
      Rgb p = pixel(kOrigin + Vec2(x, y));
      white += p.r > 230 && p.g > 230 && p.b > 230;
    }
  EXPECT_GT(white, 20) << "pixels of the name \"wide\" in its box";
  bool told = false;
  for (const LogCapture::Line& l : log.lines()) told |= l.text.find("absent.png") != std::string::npos;
  EXPECT_TRUE(told) << "a log line names the missing page";
}

// A long region name on a missing page, in the same draw at two load scales:
// it fits the full-size box on one line, while the half-size box, as tall as a
// line but narrower than it, has no way to fit it and shows none (a name set
// for the other box would run out past its side).
TEST_F(SkeletonDraw, PlaceholderNamesFitEachLoadScalesBoxes) {
  assets_.write("names.atlas", "missing.png\nsize: 256,64\nleft-arm-of-the-doctor\nbounds: 0,0,180,60\n");
  assets_.write("names.json", R"({"skeleton": {"spine": "4.1.24"}, "bones": [{"name": "root"}],
    "slots": [{"name": "arm", "bone": "root", "attachment": "left-arm-of-the-doctor"}],
    "skins": [{"name": "default", "attachments": {"arm": {"left-arm-of-the-doctor": {"width": 180, "height": 60}}}}]})");
  SkeletonAnimation* full = SkeletonAnimation::createWithJsonFile("names.json", "names.atlas", 1.f);
  full->setPosition(100, 110);  // its box: 10..190 x 80..140
  scene_->addChild(full);
  SkeletonAnimation* half = SkeletonAnimation::createWithJsonFile("names.json", "names.atlas", 0.5f);
  half->setPosition(55, 35);  // its box: 10..100 x 20..50
  scene_->addChild(half);
  shoot();
  auto whiteIn = [this](float x0, float y0, float x1, float y1) {
    int white = 0;
    for (float y = y0; y < y1; y += 0.5f)
      for (float x = x0; x < x1; x += 0.5f) {
        Rgb p = pixel(Vec2(x, y));
        white += p.r > 230 && p.g > 230 && p.b > 230;
      }
    return white;
  };
  EXPECT_GT(whiteIn(10, 80, 190, 140), 100) << "the name in the full-size box";
  EXPECT_EQ(whiteIn(10, 20, 200, 50), 0) << "a name in or beside the half-size box";
}

// A skeleton moving frame after frame is drawn at each, and the partial draws
// (only where it moved) add up to a whole draw of the last frame.
TEST_F(SkeletonDraw, AMovingSkeletonRedrawsWhereItMoved) {
  SkeletonAnimation* s = skeleton("colours");
  Director::getInstance()->runWithScene(scene_);
  // It moves for 12 frames, its wide region half faded from the 6th; the last
  // two frames show nothing new.
  FrameByFrame run = drawFrameByFrame(14, [&](int frame) {
    if (frame < 12) s->setPosition(kOrigin + Vec2(float(frame), float(frame) / 2));
    if (frame == 6) s->findSlot("wide")->a = 0.5f;
  });
  EXPECT_EQ(run.drawn, 12) << "draws of a skeleton that moved, and none once it stood still";
  EXPECT_EQ(run.differ, 0) << "pixels where the partial draws and the whole draw disagree";
}

// Numbers out of range, in the node's transform or in the file, draw without a
// crash or a hang; what can be drawn still is.
struct Hostile {
  const char* name;
  const char* file;
  std::function<void(SkeletonAnimation*)> spoil;
  bool stillDrawn;  // the red region still where it belongs
};

const std::vector<Hostile> kHostile = {
    {"scale not a number", "colours",
     [](SkeletonAnimation* s) { s->setScale(std::numeric_limits<float>::quiet_NaN()); }, false},
    {"scale huge", "colours", [](SkeletonAnimation* s) { s->setScale(1e30f); }, false},
    {"scale enormous along one axis", "colours", [](SkeletonAnimation* s) { s->setScaleX(1e12f); }, false},
    {"position huge", "colours", [](SkeletonAnimation* s) { s->setPosition(Vec2(3e38f, -3e38f)); }, false},
    {"numbers in the file far past the picture", "huge", [](SkeletonAnimation*) {}, true},
    {"indices past the vertices and bones", "broken", [](SkeletonAnimation*) {}, false},
};

class HostileSkeleton : public SkeletonDraw, public ::testing::WithParamInterface<size_t> {};

TEST_P(HostileSkeleton, DrawsWithoutACrash) {
  const Hostile& h = kHostile[GetParam()];
  SkeletonAnimation* s = skeleton(h.file);
  h.spoil(s);
  shoot();
  if (h.stillDrawn) check({{{-77, 43}, kRed, "red region"}});
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileSkeleton, ::testing::Range<size_t>(0, kHostile.size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string n = kHostile[info.param].name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
