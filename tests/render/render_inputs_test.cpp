// What the drawing layer reads from outside (image headers, the size table,
// particle files, font and sound files, names inside them) and where it writes
// a snapshot: each bad input is drawn around with a bounded cost and said once,
// and a snapshot that cannot be written is reported and leaves no broken file.
// The fixtures are in tests/data/render/.
//
// Scenes that once hung or crashed the renderer are drawn in a child process
// with a time limit, so that a regression fails its case instead of the run.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "eng/eng.h"
#include "render/scene_renderer.h"
#include "render/sound.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

const fs::path kData = fs::path(TEST_DATA_DIR) / "render";
constexpr int kFrameW = 400, kFrameH = 300;
constexpr float kDesignW = 200, kDesignH = 150;
// Longest a case may draw for; the mended cases take well under a second.
constexpr unsigned kSecondsToDraw = 30;

struct Rgb {
  int r, g, b;
};
bool near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}
const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlack{0, 0, 0};

// Inside a placeholder's outline: its colour, translucent over black.
Rgb placeholderFill(const char* file) {
  Color3B c = render::placeholderColor(file);
  int a = render::kPlaceholderFillAlpha;
  return {c.r * a / 255, c.g * a / 255, c.b * a / 255};
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int occurrences(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); !needle.empty() && at != std::string::npos;
       at = text.find(needle, at + 1))
    ++n;
  return n;
}

// A folder of its own holding the asset folder, so that "../" from the assets
// has somewhere to lead.
struct Folder {
  fs::path root, assets;
  explicit Folder(const std::string& name) {
    root = fs::temp_directory_path() / ("render-inputs-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(root);
    assets = root / "assets";
    fs::create_directories(assets / "sizes");
    fs::copy_file(kData / "outside_green.png", root / "outside_green.png");
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void put(const char* fixture, const fs::path& as) const { fs::copy_file(kData / fixture, assets / as); }
};

struct Probe {
  Vec2 at;  // design units
  Rgb want;
};

// ---------------------------------------------------------------- drawn scenes

struct DrawCase {
  const char* name;
  // Puts the fixture files into the asset folder and the scene's nodes into the
  // layer; returns the probes.
  std::function<std::vector<Probe>(const Folder&, Layer*)> build;
  // A line the renderer must say exactly once over two snapshots ("" for none).
  const char* said;
};

ParticleSystem* emitterAtCentre(const Folder& f, Layer* l, const char* fixture) {
  f.put(fixture, "effect.plist");
  ParticleSystem* p = ParticleSystem::create("effect.plist");
  p->setPosition(100, 75);
  l->addChild(p);
  return p;
}

// Red squares of 20 units where the emitter stands, nothing beyond.
const std::vector<Probe> kRedDots = {{{104, 71}, kRed}, {{96, 79}, kRed}, {{115, 75}, kBlack}};

const std::vector<DrawCase> kDrawCases = {
    {"image whose header declares 34000 pixels a side",
     [](const Folder& f, Layer* l) {
       f.put("huge_header.png", "huge.png");
       // Refused, as the size tables refuse such a side: the image is unknown
       // and its placeholder takes the default size of 64.
       Sprite* s = Sprite::create("huge.png");
       s->setPosition(100, 75);
       l->addChild(s);
       return std::vector<Probe>{{{75, 55}, placeholderFill("huge.png")}, {{140, 75}, kBlack}, {{100, 120}, kBlack}};
     },
     "its header says 34000 x 34000 pixels, more than 8192 a side"},
    {"size-table line of 34000 pixels a side",
     [](const Folder& f, Layer* l) {
       f.put("huge_sizes.txt", "sizes/huge.txt");
       // Refused, the image is unknown and takes the default size of 64.
       Sprite* s = Sprite::create("Loding_Screen_Landscape_Bg.png");
       s->setPosition(100, 75);
       l->addChild(s);
       return std::vector<Probe>{
           {{75, 55}, placeholderFill("Loding_Screen_Landscape_Bg.png")}, {{140, 75}, kBlack}, {{100, 120}, kBlack}};
     },
     "Loding_Screen_Landscape_Bg.png is larger than 8192 pixels a side, refused"},
    {"image drawn 80000 units wide and turned",
     [](const Folder& f, Layer* l) {
       f.put("outside_green.png", "green.png");
       Sprite* s = Sprite::create("green.png");
       s->setPosition(100, 75);
       s->setScale(2000);
       s->setRotation(10);
       l->addChild(s);
       return std::vector<Probe>{{{5, 5}, kGreen}, {{100, 75}, kGreen}, {{195, 145}, kGreen}};
     },
     ""},
    {"image drawn 4e9 units wide, upright and faded",
     [](const Folder& f, Layer* l) {
       f.put("outside_green.png", "green.png");
       Sprite* s = Sprite::create("green.png");
       s->setPosition(100, 75);
       s->setScale(1e8f);
       s->setOpacity(128);
       l->addChild(s);
       Rgb half{0, 128, 0};
       return std::vector<Probe>{{{5, 5}, half}, {{100, 75}, half}, {{195, 145}, half}};
     },
     ""},
    {"particles at an emission rate of 1e10",
     [](const Folder& f, Layer* l) {
       emitterAtCentre(f, l, "flood.plist");
       return kRedDots;
     },
     ""},
    {"particles that live a picosecond",
     [](const Folder& f, Layer* l) {
       emitterAtCentre(f, l, "instant_life.plist");
       return kRedDots;
     },
     ""},
    {"particle count of 2147483647",
     [](const Folder& f, Layer* l) {
       emitterAtCentre(f, l, "huge_count.plist");
       return kRedDots;
     },
     ""},
    {"particle colour and variance beyond a float",
     [](const Folder& f, Layer* l) {
       // Refused, red takes its usual start of 1.
       emitterAtCentre(f, l, "colour_overflow.plist");
       return kRedDots;
     },
     "particle file effect.plist: startColorRed, startColorVarianceRed out of range"},
    {"particle texture named by an absolute path",
     [](const Folder& f, Layer* l) {
       // Refused, the particles are plain quads of their colour.
       emitterAtCentre(f, l, "texture_absolute.plist");
       return kRedDots;
     },
     "refused asset name /etc/passwd: outside the asset folder"},
    {"particle texture named above the asset folder",
     [](const Folder& f, Layer* l) {
       // The green image there would turn the red particles black.
       emitterAtCentre(f, l, "texture_parent.plist");
       return kRedDots;
     },
     "refused asset name ../outside_green.png: outside the asset folder"},
};

class Drawn : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    Director::reset();
    TextureCache::getInstance()->setAssetDirectory(folder_.assets.string());
    GLView::setDefaultFrameSize(kFrameW, kFrameH);
    GLView* view = GLView::create("inputs");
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

  // In the child: two renderers (as two snapshots or a snapshot and a window
  // make), each drawing three frames as a window does, one draw after each;
  // the last picture and the log are left for the parent to check.
  [[noreturn]] void drawAndLeave() {
    alarm(kSecondsToDraw);
    Director* d = Director::getInstance();
    d->runWithScene(scene_);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kFrameW, kFrameH, 32, SDL_PIXELFORMAT_RGBA32);
    for (int renderers = 0; renderers < 2; ++renderers) {
      SDL_Renderer* target = SDL_CreateSoftwareRenderer(surface);
      {
        render::SceneRenderer renderer(target);
        for (int i = 0; i < 3; ++i) {
          d->mainLoop(1.f / 60);
          renderer.draw();
        }
      }
      SDL_RenderPresent(target);
      SDL_DestroyRenderer(target);
    }
    bool saved = IMG_SavePNG(surface, picture().c_str()) == 0;
    std::ofstream out(folder_.root / "log.txt");
    for (const auto& line : log_.lines()) out << line.text << "\n";
    out.close();
    std::_Exit(saved && out ? 0 : 3);
  }

  fs::path picture() const { return folder_.root / "shot.png"; }

  static Rgb pixel(SDL_Surface* s, Vec2 design) {
    Vec2 f = Director::getInstance()->getOpenGLView()->designToFrame(design);
    int x = std::clamp(int(f.x), 0, s->w - 1), y = std::clamp(int(f.y), 0, s->h - 1);
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2]};
  }

  Folder folder_{"drawn"};
  LogCapture log_;  // from before the scene is built: the size table is read then
  Scene* scene_ = nullptr;
  Layer* layer_ = nullptr;
};

TEST_P(Drawn, DrawsAroundTheBadInputInTimeAndSaysItOnce) {
  const DrawCase& c = kDrawCases[GetParam()];
  std::vector<Probe> probes = c.build(folder_, layer_);
  EXPECT_EXIT(drawAndLeave(), ::testing::ExitedWithCode(0), "") << c.name;
  SDL_Surface* raw = IMG_Load(picture().c_str());
  ASSERT_NE(raw, nullptr) << c.name << ": no snapshot";
  SDL_Surface* shot = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  for (const Probe& p : probes) {
    Rgb got = pixel(shot, p.at);
    EXPECT_TRUE(near(got, p.want)) << c.name << " at (" << p.at.x << ", " << p.at.y << "): want " << p.want.r
                                   << "," << p.want.g << "," << p.want.b << " got " << got.r << "," << got.g
                                   << "," << got.b;
  }
  SDL_FreeSurface(shot);
  if (*c.said) {
    std::string log = readAll(folder_.root / "log.txt");
    EXPECT_EQ(occurrences(log, c.said), 1) << c.name << ": the log was\n" << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Drawn, ::testing::Range<size_t>(0, kDrawCases.size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string n = kDrawCases[info.param].name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// ---------------------------------------------------------------- fonts

// A label's font that cannot be used (nor an installed face of its family)
// falls back to DejaVu (the text is still drawn) and says so once for the file,
// over two sizes and two snapshots.
struct FontCase {
  const char* name;
  std::function<void(const Folder&)> make;  // makes the font file in the asset folder
  const char* font;                         // the label's font name
  const char* said;
};

const std::vector<FontCase> kFontCases = {
    {"a folder", [](const Folder& f) { fs::create_directory(f.assets / "face.ttf"); }, "face.ttf",
     "font face.ttf in the asset folder is a folder, not read"},
    {"a link that loops", [](const Folder& f) { fs::create_symlink("face.ttf", f.assets / "face.ttf"); },
     "face.ttf", "font face.ttf in the asset folder is a link that loops, not read"},
    {"a FIFO", [](const Folder& f) { ASSERT_EQ(::mkfifo((f.assets / "face.ttf").c_str(), 0644), 0); },
     "face.ttf", "font face.ttf in the asset folder is a FIFO, not read"},
    {"a corrupt file", [](const Folder& f) { f.put("corrupt.ttf", "face.ttf"); }, "face.ttf",
     "unreadable font "},
    {"a name above the asset folder", [](const Folder&) {}, "../outside_green.png",
     "refused asset name ../outside_green.png: outside the asset folder"},
    {"a family nothing installed is of", [](const Folder&) {}, "Nonesuch-Regular.ttf",
     "font Nonesuch-Regular.ttf: no installed face of the family Nonesuch, using DejaVu"},
};

class Fonts : public Drawn {};

// A snapshot (RGBA32) of `text` in yellow, set in `font` at 20 and 30 units,
// with the asset folder of `folder`; taken twice, as two snapshots of a run
// meet the font.
SDL_Surface* shootText(const Folder& folder, const char* font, const char* text) {
  TextureCache::getInstance()->setAssetDirectory(folder.assets.string());
  Director::reset();
  GLView* view = GLView::create("fonts");
  Director::getInstance()->setOpenGLView(view);
  view->setDesignResolutionSize(kDesignW, kDesignH, ResolutionPolicy::EXACT_FIT);
  Scene* scene = Scene::create();
  for (float size : {20.f, 30.f}) {
    Label* label = Label::createWithTTF(text, font, size);
    label->setTextColor(Color4B{255, 255, 0, 255});
    label->setPosition(100, size == 20 ? 40 : 100);
    scene->addChild(label);
  }
  Director::getInstance()->runWithScene(scene);
  Director::getInstance()->mainLoop(1.f / 60);
  fs::path shot = folder.root / "shot.png";
  std::string error;
  for (int i = 0; i < 2; ++i)
    if (!render::writeSnapshot(shot.string(), kFrameW, kFrameH, error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
  SDL_Surface* raw = IMG_Load(shot.c_str());
  if (!raw) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  return rgba;
}

// The yellow pixels of `shot`, and the width of the columns they span.
int yellowPixels(SDL_Surface* shot, int* span = nullptr) {
  int yellow = 0, x0 = shot->w, x1 = 0;
  for (int y = 0; y < shot->h; ++y)
    for (int x = 0; x < shot->w; ++x) {
      const uint8_t* p = static_cast<const uint8_t*>(shot->pixels) + y * shot->pitch + x * 4;
      if (p[0] < 250 || p[1] < 250 || p[2] > 5) continue;
      ++yellow;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x + 1);
    }
  if (span) *span = std::max(0, x1 - x0);
  return yellow;
}

TEST_F(Fonts, AnUnusableFontIsSaidOncePerFileAndTheTextStillDrawn) {
  for (const FontCase& c : kFontCases) {
    SCOPED_TRACE(c.name);
    Folder folder(std::string("font-") + std::to_string(&c - kFontCases.data()));
    c.make(folder);
    LogCapture log;
    SDL_Surface* shot = shootText(folder, c.font, "Hello");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(log.count(c.said), 1);
    // DejaVu drew the text: yellow pixels in the picture.
    EXPECT_GT(yellowPixels(shot), 40);
    SDL_FreeSurface(shot);
  }
}

// A font the asset folder lacks is the installed face of its family (Bebas
// Neue for "Bebas-Regular.ttf", much narrower than DejaVu); a file of that
// name in the asset folder is used before it, here a copy of DejaVu.
TEST_F(Fonts, TheAssetFolderFaceComesBeforeTheInstalledFamily) {
  struct Width {
    const char* name;
    bool dejaVuInAssets;
    const char* font;
    int span = 0;
  };
  Width widths[] = {{"installed", false, "Bebas-Regular.ttf"},
                    {"in the asset folder", true, "Bebas-Regular.ttf"},
                    {"DejaVu for want of any", false, "Nonesuch-Regular.ttf"}};
  for (Width& w : widths) {
    SCOPED_TRACE(w.name);
    Folder folder(std::string("face-") + std::to_string(&w - widths));
    if (w.dejaVuInAssets) fs::copy_file(render::fallbackFontPath(false), folder.assets / w.font);
    SDL_Surface* shot = shootText(folder, w.font, "100%");
    ASSERT_NE(shot, nullptr);
    EXPECT_GT(yellowPixels(shot, &w.span), 40);
    SDL_FreeSurface(shot);
  }
  EXPECT_NEAR(widths[1].span, widths[2].span, 1) << "the asset folder's file is not the face drawn";
  EXPECT_LT(widths[0].span * 10, widths[2].span * 7) << "the installed Bebas is not narrower than DejaVu";
}

// ---------------------------------------------------------------- sounds

// A sound named outside the asset folder is refused with one line and stays
// silent, though the file is there.
TEST(SoundNames, OutsideTheAssetFolderAreRefusedWithOneLine) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Folder folder("sound");
  fs::copy_file(kData / "outside_beep.wav", folder.root / "beep.wav");
  TextureCache::getInstance()->setAssetDirectory(folder.assets.string());
  AudioEngine::reset();
  {
    render::SoundPlayer player;
    std::string error;
    ASSERT_TRUE(player.open(error)) << error;
    for (std::string name : {(folder.root / "beep.wav").string(), std::string("../beep.wav")}) {
      SCOPED_TRACE(name);
      LogCapture log;
      unsigned id = AudioEngine::getInstance()->playEffect(name);
      player.update();
      EXPECT_EQ(player.channelOf(id), -1);
      EXPECT_EQ(log.count("refused asset name " + name + ": outside the asset folder"), 1);
      EXPECT_EQ(log.count("no sound file"), 0) << "one line for a refused name";
    }
  }
  AudioEngine::reset();
  TextureCache::getInstance()->setAssetDirectory(SURGERY_ASSET_DIR);
}

// ---------------------------------------------------------------- snapshots

// The program's snapshot command where the file cannot be written: the run
// fails (exit 1) with the reason, and no broken file is left, nor a temporary
// one; a file already there stays as it was. "Room" is the largest file the
// run may write (a stand-in for the free space of a disk).
struct WriteCase {
  const char* name;
  // Makes the destination's surroundings; returns the path to snapshot to.
  std::function<fs::path(const fs::path& dir)> make;
  int roomKiB;  // 0: no limit
  const char* reason;
  bool leavesNoFile;
};

const std::vector<WriteCase> kWriteCases = {
    {"a link to /dev/full",
     [](const fs::path& d) {
       fs::create_symlink("/dev/full", d / "full.png");
       return d / "full.png";
     },
     0, "Couldn't write ", false},
    {"12 KiB of room", [](const fs::path& d) { return d / "shot.png"; }, 12, "Couldn't write ", true},
    {"hardly any room", [](const fs::path& d) { return d / "shot.png"; }, 1, "Couldn't write ", true},
    {"no room over an older snapshot",
     [](const fs::path& d) {
       std::ofstream(d / "shot.png") << "the older snapshot";
       return d / "shot.png";
     },
     12, "Couldn't write ", false},
    {"a folder",
     [](const fs::path& d) {
       fs::create_directory(d / "shot.png");
       return d / "shot.png";
     },
     0, ": it is a folder", false},
    {"no such folder", [](const fs::path& d) { return d / "missing" / "shot.png"; }, 0, ": no such folder ",
     true},
    // sysfs refuses new files to everyone, root too.
    {"a read-only folder", [](const fs::path&) { return fs::path("/sys/surgery-shot.png"); }, 0,
     "Couldn't open /sys/surgery-shot.png: the folder /sys is read-only", true},
};

TEST(SnapshotFile, AFailedWriteIsReportedAndLeavesNoBrokenFile) {
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.name);
    Folder folder(std::string("write-") + std::to_string(&c - kWriteCases.data()));
    fs::path out = folder.root / "out";
    fs::create_directories(out);
    fs::path path = c.make(out);
    std::string before = fs::is_regular_file(path) ? readAll(path) : "";
    fs::path script = folder.root / "shot.txt";
    // The first level: a picture of some 20 KiB.
    std::ofstream(script) << "until scene main_screen\nlevel 1\nwait 1\nsnapshot " << path.string() << "\n";
    // The program itself must not die of the limit's signal: the shell leaves
    // it as it comes.
    std::string limit = c.roomKiB ? "ulimit -f " + std::to_string(c.roomKiB) + "; " : "";
    std::string cmd = "bash -c \"" + limit + "exec " + SURGERY_BIN + " --fresh --quiet --data " +
                      (folder.root / "data").string() + " --script " + script.string() + "\" 2>&1";
    std::string said;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) said.append(buf, n);
    int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << cmd << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1) << said;
    EXPECT_NE(said.find("snapshot " + path.string() + " was not written"), std::string::npos) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    if (c.leavesNoFile) {
      EXPECT_FALSE(fs::exists(path)) << "a broken snapshot was left";
    }
    if (!before.empty()) {
      EXPECT_EQ(readAll(path), before) << "the older snapshot was changed";
    }
    // Nothing else in the folder: no temporary file left behind.
    for (const auto& e : fs::directory_iterator(out))
      EXPECT_EQ(e.path(), path) << "left in the folder: " << e.path();
  }
  // And where there is room, the same run writes its picture.
  Folder folder("write-ok");
  fs::path script = folder.root / "shot.txt", path = folder.root / "shot.png";
  std::ofstream(script) << "until scene main_screen\nlevel 1\nwait 1\nsnapshot " << path.string() << "\n";
  std::string cmd = std::string(SURGERY_BIN) + " --fresh --quiet --data " + (folder.root / "data").string() +
                    " --script " + script.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  SDL_Surface* shot = IMG_Load(path.c_str());
  ASSERT_NE(shot, nullptr) << IMG_GetError();
  EXPECT_EQ(shot->w, 1024);
  SDL_FreeSurface(shot);
}

}  // namespace
