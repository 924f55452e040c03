// Snapshots of small fixture scenes, read back from the PNG and checked pixel by
// pixel at known points. The view is 200 x 150 design units on a 400 x 300
// frame, so every point also goes through the view's scale and y flip.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "eng/eng.h"
#include "render/scene_renderer.h"
#include "render/snapshot_view.h"

namespace fs = std::filesystem;
using namespace eng;
using namespace snapshot;

namespace {

// What the inside of `file`'s placeholder shows, drawn at `opacity` over `under`.
Rgb placeholderOver(const char* file, Rgb under = kBlack, int opacity = 255) {
  // The opacity scales the fill's alpha before blending, so 128 leaves about half of it. The
  // multiplication comes first because opacity is an int: opacity / 255 alone would be 0 for every
  // value below 255.
  return over(rgbOf(render::placeholderColor(file)), render::kPlaceholderFillAlpha * opacity / 255,
              under);
}

// The fixture asset folder: a size table for the placeholders and one real PNG
// in four colours (top left red, top right green, bottom left blue, bottom
// right white), written here.
struct Assets {
  // The process id in the name keeps two test runs on one machine out of each other's folder.
  fs::path dir;
  Assets() {
    dir = fs::temp_directory_path() / ("render-assets-" + std::to_string(::getpid()));
    fs::create_directories(dir / "sizes");
    // Each line is a name, a width and a height in design units, and the boxes noted beside the
    // cases follow from them: box.png, 60 x 40 and centred at (50, 50), covers 20..80 x 30..70.
    // The stream is a temporary, so the file is flushed and closed when the statement ends.
    std::ofstream(dir / "sizes" / "fixture.txt") << "box.png 60 40\n"
                                                    "square.png 40 40\n"
                                                    "bar.png 100 40\n"
                                                    "row.png 60 30\n"
                                                    "under.png 50 50\n"
                                                    "over.png 50 50\n"
                                                    "ring.png 40 40\n"
                                                    "dial.png 60 60\n"
                                                    "dimmer.png 200 150\n"
                                                    "patient.png 60 60\n";
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 40, 32, SDL_PIXELFORMAT_RGBA32);
    // Surface coordinates run downwards, so the third rectangle, at y 20, is the bottom left
    // quarter, although the scenes count y upwards.
    SDL_Rect q[4] = {{0, 0, 20, 20}, {20, 0, 20, 20}, {0, 20, 20, 20}, {20, 20, 20, 20}};
    SDL_FillRect(s, &q[0], SDL_MapRGBA(s->format, 255, 0, 0, 255));
    SDL_FillRect(s, &q[1], SDL_MapRGBA(s->format, 0, 255, 0, 255));
    SDL_FillRect(s, &q[2], SDL_MapRGBA(s->format, 0, 0, 255, 255));
    SDL_FillRect(s, &q[3], SDL_MapRGBA(s->format, 255, 255, 255, 255));
    IMG_SavePNG(s, (dir / "quads.png").c_str());
    // An emitter that keeps red squares of 20 units where it stands.
    std::ofstream(dir / "dots.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
           "<key>maxParticles</key><integer>600</integer>\n"
           "<key>duration</key><real>5</real>\n"
           "<key>particleLifespan</key><real>2</real>\n"
           "<key>speed</key><real>0</real>\n"
           "<key>startParticleSize</key><real>20</real>\n"
           "<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>0</real>\n"
           "<key>startColorBlue</key><real>0</real><key>startColorAlpha</key><real>1</real>\n"
           "<key>finishColorRed</key><real>1</real><key>finishColorGreen</key><real>0</real>\n"
           "<key>finishColorBlue</key><real>0</real><key>finishColorAlpha</key><real>1</real>\n"
           "</dict></plist>\n";
    SDL_FreeSurface(s);
  }
  ~Assets() {
    // The overload that takes an error code is used because a throw from a destructor would end
    // the program; a folder that can't be removed is simply left behind.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// One point to sample and the colour expected there. The text goes into the failure message, since
// one case checks several points.
struct Probe {
  Vec2 at;  // design units
  Rgb want;
  const char* what;
};

// The table holds functions and not nodes because it is built during static initialisation, before
// a fixture has set up a view. A case's nodes come into being only when its test calls build.
struct Case {
  const char* name;
  // Fills the scene's layer; returns the probes.
  std::function<std::vector<Probe>(Layer*)> build;
};

// Places the sprite by its centre and returns it, so that a case can go on to turn, tint or fade
// it. With equal z, the order of the calls decides what lies on top.
Sprite* sprite(Layer* layer, const char* file, float x, float y, int z = 0) {
  Sprite* s = Sprite::create(file);
  s->setPosition(x, y);
  layer->addChild(s, z);
  return s;
}

// Points low in a placeholder keep clear of the name written along its top
// edge and of its outline.
const std::vector<Case> kCases = {
    {"placeholder at its box with its opacity",
     [](Layer* l) {
       Sprite* s = sprite(l, "box.png", 50, 50);  // box 20..80 x 30..70
       s->setOpacity(128);
       Rgb c = placeholderOver("box.png", kBlack, 128);
       // The lower points stand 5 units above the bottom edge at 30. The outer ones are 3 units
       // past the right edge at 80 and the top edge at 70, so a box slightly too large or out of
       // place shows up.
       return std::vector<Probe>{{{25, 35}, c, "inside, bottom left"},
                                 {{75, 35}, c, "inside, bottom right"},
                                 {{83, 35}, kBlack, "right of the box"},
                                 {{50, 73}, kBlack, "above the box"}};
     }},
    {"rotated sprite's corner",
     [](Layer* l) {
       Sprite* s = sprite(l, "square.png", 100, 75);
       s->setRotation(30);  // clockwise
       // The top-right corner (20, 20) from the centre turns to (27.3, 7.3);
       // a point 80 % of the way there is inside, while (18, 18), inside
       // the unturned square, is now outside.
       Rgb c = placeholderOver("square.png");
       // Turned back by 30 degrees, (18, 18) is about (6.6, 24.6), past the square's half side of
       // 20. A sprite drawn unturned fails there, and one turned the wrong way fails at the first
       // point.
       return std::vector<Probe>{{{100 + 21.86f, 75 + 5.86f}, c, "near the turned corner"},
                                 {{100 + 18, 75 + 18}, kBlack, "the unturned corner"}};
     }},
    {"real PNG drawn upright",
     [](Layer* l) {
       sprite(l, "quads.png", 100, 75);  // 80..120 x 55..95
       // Each point is the middle of a 20 unit quarter. Drawn upside down, the picture would show
       // blue at the top left; mirrored, it would show green there.
       return std::vector<Probe>{{{90, 85}, {255, 0, 0}, "top left"},
                                 {{110, 85}, {0, 255, 0}, "top right"},
                                 {{90, 65}, {0, 0, 255}, "bottom left"},
                                 {{110, 65}, {255, 255, 255}, "bottom right"}};
     }},
    {"real PNG turned a quarter clockwise",
     [](Layer* l) {
       sprite(l, "quads.png", 100, 75)->setRotation(90);
       // A quarter clockwise takes an offset (x, y) from the centre to (y, -x), so red goes from
       // (-10, 10) to (10, 10). Turned the other way, green would be at the top left, where blue
       // is expected.
       return std::vector<Probe>{{{110, 85}, {255, 0, 0}, "red now top right"},
                                 {{110, 65}, {0, 255, 0}, "green now bottom right"},
                                 {{90, 85}, {0, 0, 255}, "blue now top left"}};
     }},
    {"tint",
     [](Layer* l) {
       // A tint multiplies channel by channel: white becomes the tint itself, while green (0, 255,
       // 0) keeps 128 of its 255 and gains no red.
       sprite(l, "quads.png", 100, 75)->setColor(Color3B{255, 128, 0});
       return std::vector<Probe>{{{110, 65}, {255, 128, 0}, "white tinted orange"},
                                 {{110, 85}, {0, 128, 0}, "green keeps its share"}};
     }},
    {"progress bar at 30 %",
     [](Layer* l) {
       ProgressTimer* t = ProgressTimer::create(Sprite::create("bar.png"));  // 50..150 x 55..95
       t->setType(ProgressTimer::Type::BAR);
       // The midpoint at x 0 pins the left edge and the change rate of (1, 0) lets only the width
       // vary. At 30 % the 100 unit bar therefore ends at 50 + 30 = 80, between the points at 75
       // and 85.
       t->setMidpoint(Vec2(0, 0.5f));
       t->setBarChangeRate(Vec2(1, 0));
       t->setPercentage(30);
       t->setPosition(100, 75);
       l->addChild(t);
       Rgb c = placeholderOver("bar.png");
       return std::vector<Probe>{{{55, 60}, c, "start of the bar"},
                                 {{75, 60}, c, "a quarter along"},
                                 {{85, 60}, kBlack, "35 % along"},
                                 {{140, 60}, kBlack, "near the end"}};
     }},
    {"radial timer at 25 %",
     [](Layer* l) {
       ProgressTimer* t = ProgressTimer::create(Sprite::create("ring.png"));  // 80..120 x 55..95
       t->setType(ProgressTimer::Type::RADIAL);
       // The sweep starts at twelve o'clock and runs clockwise, so a quarter of it fills just the
       // top right. A sweep the other way would light the top left point instead.
       t->setPercentage(25);
       t->setPosition(100, 75);
       l->addChild(t);
       Rgb c = placeholderOver("ring.png");
       return std::vector<Probe>{{{114, 89}, c, "top right quarter"},
                                 {{86, 89}, kBlack, "top left quarter"},
                                 {{114, 61}, kBlack, "bottom right quarter"}};
     }},
    {"clipped scroll list",
     [](Layer* l) {
       auto* list = ui::ScrollView::create();
       list->setContentSize(Size(60, 40));  // 70..130 x 50..90
       list->setPosition(Vec2(70, 50));
       // The inner container is three times as tall as the view, and with its top showing, its
       // heights 80..120 fall on the design's 50..90. A row at inner height h therefore stands at
       // h - 30 in the design.
       list->setInnerContainerSize(Size(60, 120));
       // Rows from the top of the inner container down; the view shows its top.
       for (int i = 0; i < 4; ++i) {
         Sprite* row = Sprite::create("row.png");
         row->setAnchorPoint(Vec2(0, 0));
         // With the anchor at the bottom left, the rows start at 90, 60, 30 and 0, which is 60,
         // 30, 0 and -30 in the design. The second row covers 30..60 and is cut at 50, which is
         // why it is sampled at both 55 and 45.
         row->setPosition(0, 120 - 30 * float(i + 1));
         list->addChild(row);
       }
       l->addChild(list);
       Rgb c = placeholderOver("row.png");
       return std::vector<Probe>{{{80, 85}, c, "first row, inside the view"},
                                 {{80, 55}, c, "second row, inside the view"},
                                 {{80, 45}, kBlack, "second row, below the view"},
                                 {{80, 20}, kBlack, "third row, below the view"}};
     }},
    {"z-order of two overlapping sprites",
     [](Layer* l) {
       // This sprite covers x 65..115 and the other 85..135, so x 100 lies in both and 130 only in
       // the second. Drawn in the order they were added, the two translucent fills would blend the
       // other way round and give a different colour in the overlap.
       sprite(l, "over.png", 90, 75, 1);  // added first, but above
       sprite(l, "under.png", 110, 75, 0);
       Rgb under = placeholderOver("under.png");
       return std::vector<Probe>{{{100, 60}, placeholderOver("over.png", under), "the overlap"},
                                 {{130, 60}, under, "under's own part"}};
     }},
    {"particles from their settings",
     [](Layer* l) {
       ParticleSystem* p = ParticleSystem::create("dots.plist");
       p->setPosition(100, 75);
       l->addChild(p);
       // Particles that don't move stay centred on (100, 75) and reach 10 units to each side. The
       // first point is 4 units off the centre both ways, the second 5 units beyond the edge.
       return std::vector<Probe>{{{104, 71}, {255, 0, 0}, "inside a particle"},
                                 {{115, 75}, kBlack, "beyond the particles' size"}};
     }},
    {"colour layer",
     [](Layer* l) {
       l->addChild(LayerColor::create(Color4B{0, 0, 255, 255}, 50, 30));  // 0..50 x 0..30
       return std::vector<Probe>{{{25, 15}, {0, 0, 255}, "inside"}, {{60, 15}, kBlack, "outside"}};
     }},
};

// Serves both the table driven tests and the single ones. A TEST_F has no parameter, so it must
// not call GetParam. The derived fixtures inherit the size_t parameter, but each uses it as an
// index into its own table and so needs its own instantiation.
class Snapshot : public ::testing::TestWithParam<size_t> {
 protected:
  // The layer is already in the scene when a test body starts, so the tables' build functions need
  // nothing but the layer.
  void SetUp() override {
    setUpView(assets_.dir.string(), "snapshot");
    scene_ = Scene::create();
    layer_ = Layer::create();
    scene_->addChild(layer_);
  }
  void TearDown() override { tearDownView(); }

  // Runs a few frames so the scene is on (and emitters have emitted), snapshots
  // it and reads the PNG back.
  SDL_Surface* shoot() {
    // Nodes must be in the layer before this is called. Three frames advance the scene by 0.05
    // seconds. The caller frees the surface, after checking it for null, and each call writes to
    // the same shot.png.
    Director::getInstance()->runWithScene(scene_);
    for (int i = 0; i < 3; ++i) Director::getInstance()->mainLoop(1.f / 60);
    return snapshotOf((assets_.dir / "shot.png").string());
  }

  // Static, so the files are written once for the whole run and shared with the derived fixtures.
  // A test that adds a file of its own should give it a new name, as it stays there for the tests
  // that follow.
  static Assets assets_;
  Scene* scene_ = nullptr;
  Layer* layer_ = nullptr;
};

Assets Snapshot::assets_;

TEST_P(Snapshot, ShowsTheSceneAsLaidOut) {
  const Case& c = kCases[GetParam()];
  std::vector<Probe> probes = c.build(layer_);
  SDL_Surface* shot = shoot();
  // An ASSERT, as the lines below read through the pointer. The probes use EXPECT, so one wrong
  // point doesn't hide the others or skip freeing the surface.
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->w, kFrameW);
  EXPECT_EQ(shot->h, kFrameH);
  for (const Probe& p : probes) {
    Rgb got = pixel(shot, p.at);
    // Three steps of slack per channel absorb the rounding of blending in 8 bits.
    bool close = std::abs(got.r - p.want.r) <= 3 && std::abs(got.g - p.want.g) <= 3 &&
                 std::abs(got.b - p.want.b) <= 3;
    EXPECT_TRUE(close) << c.name << ", " << p.what << " at (" << p.at.x << ", " << p.at.y
                       << "): want " << p.want.r << "," << p.want.g << "," << p.want.b << " got "
                       << got.r << "," << got.g << "," << got.b;
  }
  SDL_FreeSurface(shot);
}

INSTANTIATE_TEST_SUITE_P(Cases, Snapshot, ::testing::Range<size_t>(0, kCases.size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           // GoogleTest accepts only letters, digits and underscores here, so
                           // "tint" stays as it is and "progress bar at 30 %" becomes
                           // "progress_bar_at_30__". The results must also be unique: two case
                           // names that differ only in spaces or punctuation would clash.
                           std::string n = kCases[info.param].name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// A label draws its text inside its box: some pixels there are the text colour,
// and nothing is drawn well outside it.
TEST_F(Snapshot, LabelDrawsItsTextInItsBox) {
  Label* label = Label::createWithTTF("Hello", "missing-font.ttf", 20);
  label->setTextColor(Color4B{255, 255, 0, 255});
  label->setPosition(100, 75);
  layer_->addChild(label);
  SDL_Surface* shot = shoot();
  ASSERT_NE(shot, nullptr);
  Rect box = label->getBoundingBox();
  int textPixels = 0, strayPixels = 0;
  // Every frame pixel, at its centre.
  for (float y = 0.25f; y < kDesignH; y += 0.5f) {
    for (float x = 0.25f; x < kDesignW; x += 0.5f) {
      Rgb got = pixel(shot, {x, y});
      bool lit = got.r + got.g + got.b > 0;
      // Ink may hang a little over the box. Lit pixels in this margin count neither as text nor as
      // stray.
      bool nearBox = x > box.getMinX() - 8 && x < box.getMaxX() + 8 && y > box.getMinY() - 4 &&
                     y < box.getMaxY() + 4;
      if (lit && !nearBox) ++strayPixels;
      // Only pixels close to the full text colour count, which leaves out the dimmer, smoothed
      // edges of the glyphs. A stray pixel, by contrast, is one with any light at all.
      if (box.containsPoint({x, y}) && got.r >= 250 && got.g >= 250 && got.b <= 5) ++textPixels;
    }
  }
  EXPECT_GT(textPixels, 40) << "the text colour inside the label's box";
  EXPECT_EQ(strayPixels, 0) << "pixels drawn away from the label";
  SDL_FreeSurface(shot);
}

// ---- what a player must be able to read, checked from the pixels

// Frame pixels (x right, y down) of a design rectangle.
struct PixelBox {
  int x0, y0, x1, y1;  // x1, y1 excluded
};

// The y axis flips, so the top left pixel comes from the smallest x and the largest y. Rounding
// outwards keeps pixels that are only partly covered: 90..110.2 x 70..80 becomes columns 180 to
// 221 and rows 140 to 160, the ends excluded.
PixelBox pixelsOf(Rect r) {
  GLView* view = Director::getInstance()->getOpenGLView();
  Vec2 a = view->designToFrame({r.getMinX(), r.getMaxY()}), b = view->designToFrame({r.getMaxX(), r.getMinY()});
  return {int(std::floor(a.x)), int(std::floor(a.y)), int(std::ceil(b.x)), int(std::ceil(b.y))};
}

// The bounding box of the pixels of `box` for which `pick` holds; empty (x1 <=
// x0) when none does.
PixelBox inkBox(SDL_Surface* s, PixelBox box, const std::function<bool(Rgb)>& pick) {
  // Starts inside out, with the near edges at the far side and the far edges at the near side. The
  // first hit then sets all four, and with no hit the box stays empty. The given box isn't clipped
  // to the surface here.
  PixelBox out{box.x1, box.y1, box.x0, box.y0};
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x)
      if (pick(at(s, x, y))) {
        out.x0 = std::min(out.x0, x);
        out.y0 = std::min(out.y0, y);
        out.x1 = std::max(out.x1, x + 1);
        out.y1 = std::max(out.y1, y + 1);
      }
  return out;
}

// The gaps, in pixels, between the runs of inked columns of `box`: the spaces
// between letters (and words) as a reader sees them.
std::vector<int> columnGaps(SDL_Surface* s, PixelBox box) {
  std::vector<int> gaps;
  // Keeps the margin before the first letter from counting as a gap. The margin after the last one
  // is counted but never stored, because no inked column follows it. Columns "..##.#...#." give
  // the gaps 1 and 3.
  int gap = -1;  // -1 before the first inked column
  for (int x = box.x0; x < box.x1; ++x) {
    bool inked = false;
    for (int y = box.y0; y < box.y1 && !inked; ++y) {
      Rgb p = at(s, x, y);
      inked = std::max({p.r, p.g, p.b}) > 100;  // the same for white and blue ink
    }
    if (inked) {
      // Between two neighbouring inked columns the count is still 0, so a letter's own width adds
      // no entries.
      if (gap > 0) gaps.push_back(gap);
      gap = 0;
    } else if (gap >= 0) {
      ++gap;
    }
  }
  return gaps;
}

// Works in two stages because the picture doesn't exist while the scene is being built. The check
// that build returns runs after build has ended, so it must hold what it needs by value, not by
// reference to build's locals.
struct ReadCase {
  const char* name;
  // Fills the scene's layer; returns the check of the picture.
  std::function<std::function<void(SDL_Surface*)>(Layer*)> build;
};

const std::vector<ReadCase> kReadCases = {
    {"a dial's percentage shows through its ring",
     [](Layer* l) -> std::function<void(SDL_Surface*)> {
       // The number is added before the ring at the same z, so the ring is drawn over it. At 100
       // percent the ring covers the digits completely, and they can be seen only because its fill
       // is translucent.
       Label* number = Label::createWithTTF("58", "missing-font.ttf", 24);
       number->setPosition(100, 75);
       l->addChild(number);
       ProgressTimer* ring = ProgressTimer::create(Sprite::create("dial.png"));  // 70..130 x 45..105
       ring->setType(ProgressTimer::Type::RADIAL);
       ring->setPercentage(100);
       ring->setPosition(100, 75);
       l->addChild(ring);
       Rect box = number->getBoundingBox();
       return [box](SDL_Surface* shot) {
         // The ring over black beside the digits; the white digits seen through
         // it are brighter than that.
         PixelBox b = pixelsOf(box);
         // Ten pixels are 5 units left of the digits' box, still inside the ring, and two rows
         // above the box's bottom edge. This sample is the reference for the digits, so it is
         // itself checked against the expected fill first.
         Rgb ring = at(shot, b.x0 - 10, b.y1 - 2);
         EXPECT_TRUE(near(ring, placeholderOver("dial.png"), 4)) << "the ring beside the digits";
         int showing = 0;
         for (int y = b.y0; y < b.y1; ++y)
           for (int x = b.x0; x < b.x1; ++x) {
             Rgb p = at(shot, x, y);
             // Compares sums of the three channels. A pixel must exceed the ring's own sum by more
             // than 150, so small variations in the fill don't count as digits.
             showing += p.r + p.g + p.b > ring.r + ring.g + ring.b + 150;
           }
         EXPECT_GT(showing, 60) << "pixels of the digits seen through the ring";
       };
     }},
    {"a dimmer lets the paused level show",
     [](Layer* l) -> std::function<void(SDL_Surface*)> {
       sprite(l, "patient.png", 100, 75);  // 70..130 x 45..105
       sprite(l, "dimmer.png", 100, 75, 5);  // the whole canvas
       return [](SDL_Surface* shot) {
         // Built from the bottom up, as the renderer draws: the patient's fill over black, then
         // the dimmer's fill over that result.
         Rgb dimmed = placeholderOver("dimmer.png", placeholderOver("patient.png"));
         Rgb alone = placeholderOver("dimmer.png");
         // Placeholder colours come from the file names, so renaming a fixture could bring these
         // two close together, and the checks below would then pass with the patient invisible. A
         // failed ASSERT leaves only this lambda, so the test still frees the picture.
         ASSERT_FALSE(near(dimmed, alone, 10)) << "the fixture's colours must tell the two apart";
         GLView* view = Director::getInstance()->getOpenGLView();
         for (Vec2 p : {Vec2(80, 55), Vec2(120, 55), Vec2(100, 80)}) {
           Vec2 f = view->designToFrame(p);
           Rgb got = at(shot, int(f.x), int(f.y));
           EXPECT_TRUE(near(got, dimmed, 4)) << "the patient under the dimmer at (" << p.x << ", " << p.y
                                             << "): got " << got.r << "," << got.g << "," << got.b;
         }
         Vec2 f = view->designToFrame({30, 30});
         EXPECT_TRUE(near(at(shot, int(f.x), int(f.y)), alone, 4)) << "the dimmer away from the patient";
       };
     }},
    {"an outline rings its glyphs",
     [](Layer* l) -> std::function<void(SDL_Surface*)> {
       // On a blue ground both the white glyphs and the black outline stand out. On the usual
       // black, the outline couldn't be told from the background.
       l->addChild(LayerColor::create(Color4B{0, 0, 160, 255}, kDesignW, kDesignH));
       Label* percent = Label::createWithTTF(" 54%", "missing-font.ttf", 30);
       percent->enableBold();
       percent->enableOutline(Color4B{0, 0, 0, 255}, 2);
       percent->setPosition(100, 75);
       l->addChild(percent);
       return [](SDL_Surface* shot) {
         PixelBox all{0, 0, kFrameW, kFrameH};
         // Both boxes are measured over the whole frame and from the ink alone, so the leading
         // space in the text doesn't widen them.
         PixelBox white = inkBox(shot, all, [](Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; });
         PixelBox black = inkBox(shot, all, [](Rgb p) { return p.r + p.g + p.b < 30; });
         ASSERT_GT(white.x1 - white.x0, 40) << "the text is drawn";
         // Two units of outline are four pixels on this frame, on each side.
         int grow = 4 + 3;
         // Three pixels of the allowance are slack for smoothed edges. Sideways, the black must
         // reach at least as far as the white and at most 7 pixels further; above and below, only
         // the upper limit is checked.
         EXPECT_LE(black.x0, white.x0) << "outline left of the text";
         EXPECT_GE(black.x1, white.x1) << "outline right of the text";
         EXPECT_GE(black.x0, white.x0 - grow) << "outline hugging the text on the left";
         EXPECT_LE(black.x1, white.x1 + grow) << "outline hugging the text on the right";
         EXPECT_GE(black.y0, white.y0 - grow) << "outline no taller than the text, above";
         EXPECT_LE(black.y1, white.y1 + grow) << "outline no taller than the text, below";
       };
     }},
    {"typewritten letters keep the font's spacing",
     [](Layer* l) -> std::function<void(SDL_Surface*)> {
       const char* line = "Hello doctor, this man's ill";
       Label* plain = Label::createWithTTF(line, "missing-font.ttf", 12);
       plain->setPosition(100, 110);
       l->addChild(plain);
       Label* typed = Label::createWithTTF(line, "missing-font.ttf", 12);
       typed->setPosition(100, 40);
       l->addChild(typed);
       for (int i = 0; i < typed->getStringLength(); ++i) {
         Sprite* glyph = typed->getLetter(i);
         // Some positions may have no glyph sprite, and those are skipped.
         if (!glyph) continue;
         glyph->setColor(Color3B::BLUE);  // as the typewriter reveals a letter
         glyph->setOpacity(255);
       }
       // Set after the glyphs were coloured: the label's own text colour must not override the
       // blue given to its letters, which the last check of this case looks for.
       typed->setTextColor(Color4B{255, 255, 255, 255});
       Rect a = plain->getBoundingBox(), b = typed->getBoundingBox();
       return [a, b](SDL_Surface* shot) {
         // Takes the full width of the frame, so letters that have drifted out of the label's box
         // are still measured. The two lines are 70 units apart, 140 pixels, so the 6 extra rows
         // on each side don't reach the other line.
         auto wide = [](Rect r) {
           PixelBox p = pixelsOf(r);
           return PixelBox{0, p.y0 - 6, kFrameW, p.y1 + 6};
         };
         std::vector<int> set = columnGaps(shot, wide(a)), typed = columnGaps(shot, wide(b));
         // If the letters ran together there would be hardly any gaps, and comparing the two lists
         // would prove little. The equal sizes are asserted next because the loop indexes both
         // lists with one counter.
         ASSERT_GT(set.size(), 10u) << "the set line has its letters apart";
         ASSERT_EQ(typed.size(), set.size()) << "as many gaps between the typed letters as the set";
         for (size_t i = 0; i < set.size(); ++i)
           EXPECT_NEAR(typed[i], set[i], 1) << "gap " << i << " between the letters";
         // Demands low red and green as well as high blue, since white ink is high in blue too.
         PixelBox inked = inkBox(shot, wide(b), [](Rgb p) { return p.b > 200 && p.r < 60 && p.g < 60; });
         EXPECT_GT(inked.x1 - inked.x0, 100) << "the typed letters in their glyphs' blue";
       };
     }},
};

class Readable : public Snapshot {};

TEST_P(Readable, FromThePixels) {
  const ReadCase& c = kReadCases[GetParam()];
  std::function<void(SDL_Surface*)> check = c.build(layer_);
  SDL_Surface* shot = shoot();
  ASSERT_NE(shot, nullptr);
  // The checks are shared lambdas whose messages don't name the case, so the trace adds it to each
  // failure.
  SCOPED_TRACE(c.name);
  check(shot);
  SDL_FreeSurface(shot);
}

INSTANTIATE_TEST_SUITE_P(Cases, Readable, ::testing::Range<size_t>(0, kReadCases.size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string n = kReadCases[info.param].name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// ---- a frame is drawn only when what it shows has changed

struct Change {
  // One change to make between two draws and whether the second draw should happen. Both nodes are
  // passed to each function, which uses whichever it needs.
  const char* name;
  std::function<void(Sprite*, Label*)> make;  // nullptr: nothing changes
  bool drawn;
};

// The entries depend on the scene the test starts from: a box.png sprite at (60, 60) and a label
// reading "05:59". That is why setting "05:59" again expects no draw, and a new entry must really
// differ from that state to expect one.
const std::vector<Change> kChanges = {
    {"nothing", nullptr, false},
    {"a sprite moved", [](Sprite* s, Label*) { s->setPosition(s->getPosition() + Vec2(1, 0)); }, true},
    {"a sprite faded", [](Sprite* s, Label*) { s->setOpacity(200); }, true},
    {"a sprite tinted", [](Sprite* s, Label*) { s->setColor(Color3B{255, 0, 0}); }, true},
    {"a sprite's picture changed", [](Sprite* s, Label*) { s->setTexture("square.png"); }, true},
    {"a sprite hidden", [](Sprite* s, Label*) { s->setVisible(false); }, true},
    {"a label's text changed", [](Sprite*, Label* l) { l->setString("05:58"); }, true},
    {"the same text set again", [](Sprite*, Label* l) { l->setString("05:59"); }, false},
    {"a label's colour changed", [](Sprite*, Label* l) { l->setTextColor(Color4B{255, 0, 0, 255}); }, true},
    {"a node added", [](Sprite* s, Label*) { s->getParent()->addChild(Sprite::create("row.png")); }, true},
};

class DrawOnChange : public Snapshot {};

TEST_P(DrawOnChange, DrawsWhenWhatItShowsChanged) {
  const Change& c = kChanges[GetParam()];
  Sprite* s = sprite(layer_, "box.png", 60, 60);
  Label* l = Label::createWithTTF("05:59", "missing-font.ttf", 20);
  l->setPosition(140, 100);
  layer_->addChild(l);
  Director::getInstance()->runWithScene(scene_);
  // One frame puts the scene on before the renderer looks at it, so the unchanged frame that
  // follows is compared with a settled scene.
  Director::getInstance()->mainLoop(1.f / 60);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kFrameW, kFrameH, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* target = SDL_CreateSoftwareRenderer(surface);
  {
    // The inner block ends the scene renderer's life before its target is destroyed. SDL frees a
    // renderer's textures along with it, so the scene renderer must not outlive the target. The
    // surface goes last, as the target draws into it.
    render::SceneRenderer renderer(target);
    EXPECT_TRUE(renderer.draw()) << "the first draw";
    Director::getInstance()->mainLoop(1.f / 60);
    EXPECT_FALSE(renderer.draw()) << "an unchanged frame";
    // The "nothing" entry holds an empty function, and calling that would throw.
    if (c.make) c.make(s, l);
    Director::getInstance()->mainLoop(1.f / 60);
    EXPECT_EQ(renderer.draw(), c.drawn) << c.name;
    EXPECT_FALSE(renderer.draw()) << c.name << ", then nothing more";
    // Nothing in the scene has changed here, so the draw that follows can only come from the
    // invalidation.
    renderer.invalidate();
    EXPECT_TRUE(renderer.draw()) << "after the target was lost";
  }
  SDL_DestroyRenderer(target);
  SDL_FreeSurface(surface);
}

// Particles live only in the renderer: an emitting system changes every frame.
TEST_F(Snapshot, EmittingParticlesAreDrawnEveryFrame) {
  ParticleSystem* p = ParticleSystem::create("dots.plist");
  p->setPosition(100, 75);
  layer_->addChild(p);
  Director::getInstance()->runWithScene(scene_);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kFrameW, kFrameH, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* target = SDL_CreateSoftwareRenderer(surface);
  {
    render::SceneRenderer renderer(target);
    // Any renderer draws its first frame, so the proof lies in the later ones. Five frames take
    // less than a tenth of a second, well within the emitter's 5 seconds. The particles neither
    // move nor change colour, so these draws can't depend on a visible difference.
    for (int frame = 0; frame < 5; ++frame) {
      Director::getInstance()->mainLoop(1.f / 60);
      EXPECT_TRUE(renderer.draw()) << "frame " << frame;
    }
  }
  SDL_DestroyRenderer(target);
  SDL_FreeSurface(surface);
}

INSTANTIATE_TEST_SUITE_P(Changes, DrawOnChange, ::testing::Range<size_t>(0, kChanges.size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string n = kChanges[info.param].name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// One renderer drawing scenes in turn whose pictures together are past what it
// keeps (two scenes of twelve canvas-sized placeholders, 23 MiB each, and a
// tinted PNG) lets go of the scene it left and makes its pictures again when
// it comes back: every visit shows what a fresh renderer draws of that scene.
TEST_F(Snapshot, PicturesLetGoAreMadeAgainAlike) {
  const fs::path table = assets_.dir / "walls.txt";
  {
    // The block closes the stream, so the table is complete on disk before it is loaded.
    std::ofstream out(table);
    for (int k = 0; k < 24; ++k) out << "wall" << k << ".png 200 150\n";
  }
  ASSERT_TRUE(TextureCache::getInstance()->loadSizeTable(table.string()));
  Scene* scenes[2];
  for (int k = 0; k < 2; ++k) {
    scenes[k] = Scene::create();
    // The test goes back to a scene after it has been replaced, so it needs a hold of its own on
    // each. The releases at the end balance these.
    scenes[k]->retain();
    for (int i = 0; i < 12; ++i) {
      // Numbers 0 to 11 go to the first scene and 12 to 23 to the second. With distinct names the
      // walls can't share one picture, which is what fills the renderer's store.
      Sprite* wall = Sprite::create("wall" + std::to_string(12 * k + i) + ".png");
      wall->setPosition(100 + 4 * i, 75 - 3 * i);
      scenes[k]->addChild(wall);
    }
    Sprite* art = Sprite::create("quads.png");
    art->setPosition(60 + 80 * k, 70);
    art->setColor(Color3B{255, 128, 0});
    scenes[k]->addChild(art);
  }
  auto canvas = [] { return SDL_CreateRGBSurfaceWithFormat(0, kFrameW, kFrameH, 32, SDL_PIXELFORMAT_RGBA32); };
  SDL_Surface* kept = canvas();
  SDL_Surface* fresh = canvas();
  SDL_Renderer* keptTarget = SDL_CreateSoftwareRenderer(kept);
  Director::getInstance()->runWithScene(scenes[0]);
  {
    render::SceneRenderer renderer(keptTarget);
    for (int visit = 0; visit < 4; ++visit) {
      SCOPED_TRACE("visit " + std::to_string(visit));
      // The visits go 0, 1, 0, 1, so each scene is shown once new and once after the other has
      // displaced it.
      Director::getInstance()->replaceScene(scenes[visit % 2]);
      // Drawn whole three times, so that the tint is a kept copy by the last.
      for (int frame = 0; frame < 3; ++frame) {
        Director::getInstance()->mainLoop(1.f / 60);
        // Without this, the second and third frames of a visit would draw nothing, as the scene
        // stands still.
        renderer.invalidate();
        renderer.draw();
      }
      SDL_Renderer* freshTarget = SDL_CreateSoftwareRenderer(fresh);
      {
        // Draws the same moment as the kept renderer, because no main loop runs in between. It has
        // its own block for the same reason as above: it must be gone before its target.
        render::SceneRenderer first(freshTarget);
        first.draw();
      }
      SDL_DestroyRenderer(freshTarget);
      int differ = 0;
      for (int y = 0; y < kFrameH; ++y)
        for (int x = 0; x < kFrameW; ++x) differ += !near(at(kept, x, y), at(fresh, x, y), 8);
      EXPECT_EQ(differ, 0) << "pixels where the kept renderer and a fresh one disagree";
      // Guards against two blank pictures agreeing. Frame pixel (10, 290) is design point (5, 5),
      // which the first wall of either scene covers.
      EXPECT_FALSE(near(at(kept, 10, 290), kBlack, 8)) << "the walls are drawn";
    }
  }
  SDL_DestroyRenderer(keptTarget);
  SDL_FreeSurface(kept);
  SDL_FreeSurface(fresh);
  for (Scene* s : scenes) s->release();
}

// A target drawn on frame after frame, each draw redrawing only where the
// scene changed, ends up as one whole draw of the last frame: pulsing,
// turning, moving, fading and retitled nodes over a background, and a node
// that vanishes.
TEST_F(Snapshot, PartialDrawsAddUpToAWholeDraw) {
  // The background fills the canvas, so wherever a node moves away or shrinks, the partial draw
  // has to restore the background and not merely clear to black.
  sprite(layer_, "dimmer.png", 100, 75);
  Sprite* pulse = sprite(layer_, "box.png", 50, 40);
  pulse->runAction(ScaleTo::create(0.5f, 1.2f));
  Sprite* turn = sprite(layer_, "square.png", 150, 40);
  turn->runAction(RotateBy::create(0.5f, 90));
  Sprite* slide = sprite(layer_, "row.png", 30, 110);
  slide->runAction(MoveBy::create(0.5f, Vec2(60, 10)));
  Sprite* fade = sprite(layer_, "over.png", 160, 110);
  fade->runAction(FadeTo::create(0.5f, 60));
  Sprite* gone = sprite(layer_, "under.png", 100, 75);
  Label* count = Label::createWithTTF("0", "missing-font.ttf", 20);
  count->setPosition(100, 130);
  layer_->addChild(count);
  Director::getInstance()->runWithScene(scene_);

  FrameByFrame run = drawFrameByFrame(40, [&](int frame) {
    // Integer division changes the text only on every fourth frame, at 4, 8 and so on up to 36. On
    // the frames between, the same string is set again, which must not cause a draw by itself.
    count->setString(std::to_string(frame / 4));
    // Hidden halfway, with later frames still to come: the area it leaves must be repainted from
    // what lies beneath, or its remains would show up in the final comparison.
    if (frame == 20) gone->setVisible(false);
  });
  EXPECT_LT(run.drawn, 40) << "frames after the actions ended show nothing new";
  EXPECT_LE(run.differ, 0) << "pixels where the partial draws and the whole draw disagree";
}

}  // namespace
