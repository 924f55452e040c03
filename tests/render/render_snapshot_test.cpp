// Snapshots of small fixture scenes, read back from the PNG and checked pixel by
// pixel at known points. The view is 200 x 150 design units on a 400 x 300
// frame, so every point also goes through the view's scale and y flip.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "eng/eng.h"
#include "render/scene_renderer.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

constexpr int kFrameW = 400, kFrameH = 300;
constexpr float kDesignW = 200, kDesignH = 150;

struct Rgb {
  int r, g, b;
};

Rgb rgbOf(Color3B c) { return {c.r, c.g, c.b}; }
const Rgb kBlack{0, 0, 0};

// `c` at alpha (0..255) over `under`.
Rgb over(Rgb c, int alpha, Rgb under) {
  auto mix = [alpha](int a, int b) { return (a * alpha + b * (255 - alpha)) / 255; };
  return {mix(c.r, under.r), mix(c.g, under.g), mix(c.b, under.b)};
}

// What the inside of `file`'s placeholder shows, drawn at `opacity` over `under`.
Rgb placeholderOver(const char* file, Rgb under = kBlack, int opacity = 255) {
  return over(rgbOf(render::placeholderColor(file)), render::kPlaceholderFillAlpha * opacity / 255,
              under);
}

// The fixture asset folder: a size table for the placeholders and one real PNG
// in four colours (top left red, top right green, bottom left blue, bottom
// right white), written here.
struct Assets {
  fs::path dir;
  Assets() {
    dir = fs::temp_directory_path() / ("render-assets-" + std::to_string(::getpid()));
    fs::create_directories(dir / "sizes");
    std::ofstream(dir / "sizes" / "fixture.txt") << "box.png 60 40\n"
                                                    "square.png 40 40\n"
                                                    "bar.png 100 40\n"
                                                    "row.png 60 30\n"
                                                    "under.png 50 50\n"
                                                    "over.png 50 50\n"
                                                    "ring.png 40 40\n";
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 40, 32, SDL_PIXELFORMAT_RGBA32);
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
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

struct Probe {
  Vec2 at;  // design units
  Rgb want;
  const char* what;
};

struct Case {
  const char* name;
  // Fills the scene's layer; returns the probes.
  std::function<std::vector<Probe>(Layer*)> build;
};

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
       return std::vector<Probe>{{{100 + 21.86f, 75 + 5.86f}, c, "near the turned corner"},
                                 {{100 + 18, 75 + 18}, kBlack, "the unturned corner"}};
     }},
    {"real PNG drawn upright",
     [](Layer* l) {
       sprite(l, "quads.png", 100, 75);  // 80..120 x 55..95
       return std::vector<Probe>{{{90, 85}, {255, 0, 0}, "top left"},
                                 {{110, 85}, {0, 255, 0}, "top right"},
                                 {{90, 65}, {0, 0, 255}, "bottom left"},
                                 {{110, 65}, {255, 255, 255}, "bottom right"}};
     }},
    {"real PNG turned a quarter clockwise",
     [](Layer* l) {
       sprite(l, "quads.png", 100, 75)->setRotation(90);
       return std::vector<Probe>{{{110, 85}, {255, 0, 0}, "red now top right"},
                                 {{110, 65}, {0, 255, 0}, "green now bottom right"},
                                 {{90, 85}, {0, 0, 255}, "blue now top left"}};
     }},
    {"tint",
     [](Layer* l) {
       sprite(l, "quads.png", 100, 75)->setColor(Color3B{255, 128, 0});
       return std::vector<Probe>{{{110, 65}, {255, 128, 0}, "white tinted orange"},
                                 {{110, 85}, {0, 128, 0}, "green keeps its share"}};
     }},
    {"progress bar at 30 %",
     [](Layer* l) {
       ProgressTimer* t = ProgressTimer::create(Sprite::create("bar.png"));  // 50..150 x 55..95
       t->setType(ProgressTimer::Type::BAR);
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
       list->setInnerContainerSize(Size(60, 120));
       // Rows from the top of the inner container down; the view shows its top.
       for (int i = 0; i < 4; ++i) {
         Sprite* row = Sprite::create("row.png");
         row->setAnchorPoint(Vec2(0, 0));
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
       return std::vector<Probe>{{{104, 71}, {255, 0, 0}, "inside a particle"},
                                 {{115, 75}, kBlack, "beyond the particles' size"}};
     }},
    {"colour layer",
     [](Layer* l) {
       l->addChild(LayerColor::create(Color4B{0, 0, 255, 255}, 50, 30));  // 0..50 x 0..30
       return std::vector<Probe>{{{25, 15}, {0, 0, 255}, "inside"}, {{60, 15}, kBlack, "outside"}};
     }},
};

class Snapshot : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    Director::reset();
    TextureCache::getInstance()->setAssetDirectory(assets_.dir.string());
    GLView::setDefaultFrameSize(kFrameW, kFrameH);
    GLView* view = GLView::create("snapshot");
    Director::getInstance()->setOpenGLView(view);
    view->setDesignResolutionSize(kDesignW, kDesignH, ResolutionPolicy::EXACT_FIT);
    scene_ = Scene::create();
    layer_ = Layer::create();
    scene_->addChild(layer_);
  }
  void TearDown() override {
    Director::reset();
    TextureCache::getInstance()->setAssetDirectory(SURGERY_ASSET_DIR);
  }

  // Runs a few frames so the scene is on (and emitters have emitted), snapshots
  // it and reads the PNG back.
  SDL_Surface* shoot() {
    Director::getInstance()->runWithScene(scene_);
    for (int i = 0; i < 3; ++i) Director::getInstance()->mainLoop(1.f / 60);
    std::string path = (assets_.dir / "shot.png").string(), error;
    EXPECT_TRUE(render::writeSnapshot(path, kFrameW, kFrameH, error)) << error;
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    return rgba;
  }

  static Rgb pixel(SDL_Surface* s, Vec2 design) {
    Vec2 f = Director::getInstance()->getOpenGLView()->designToFrame(design);
    int x = std::clamp(int(f.x), 0, s->w - 1), y = std::clamp(int(f.y), 0, s->h - 1);
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2]};
  }

  static Assets assets_;
  Scene* scene_ = nullptr;
  Layer* layer_ = nullptr;
};

Assets Snapshot::assets_;

TEST_P(Snapshot, ShowsTheSceneAsLaidOut) {
  const Case& c = kCases[GetParam()];
  std::vector<Probe> probes = c.build(layer_);
  SDL_Surface* shot = shoot();
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->w, kFrameW);
  EXPECT_EQ(shot->h, kFrameH);
  for (const Probe& p : probes) {
    Rgb got = pixel(shot, p.at);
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
      bool nearBox = x > box.getMinX() - 8 && x < box.getMaxX() + 8 && y > box.getMinY() - 4 &&
                     y < box.getMaxY() + 4;
      if (lit && !nearBox) ++strayPixels;
      if (box.containsPoint({x, y}) && got.r >= 250 && got.g >= 250 && got.b <= 5) ++textPixels;
    }
  }
  EXPECT_GT(textPixels, 40) << "the text colour inside the label's box";
  EXPECT_EQ(strayPixels, 0) << "pixels drawn away from the label";
  SDL_FreeSurface(shot);
}

}  // namespace
