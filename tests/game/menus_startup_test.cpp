// Start-up: engine configuration, first-run defaults, the preload list, music.
#include <climits>
#include <cstring>
#include <variant>

#include "menus_support.h"

namespace menus_test {
namespace {

using MenusStartupTest = MenusTest;

TEST_F(MenusStartupTest, ConfiguresTheEngineAndRunsTheSplash) {
  // The capture has to exist before startApp, or the entry line would be missed.
  eng::LogCapture log;
  // The frame size differs from the 1024 x 768 canvas in both directions, so a mix-up of device
  // size and design size can't pass unnoticed below.
  startApp(1920, 1080);

  int entryLines = 0;
  for (auto& l : log.lines())
    if (l.tag == "main" && l.level == eng::LogLevel::Debug) ++entryLines;
  EXPECT_EQ(entryLines, 1);

  const eng::GLContextAttrs& gl = eng::GLView::getGLContextAttrs();
  EXPECT_EQ(std::vector<int>({gl.redBits, gl.greenBits, gl.blueBits, gl.alphaBits, gl.depthBits,
                              gl.stencilBits, gl.multisamplingCount}),
            std::vector<int>({8, 8, 8, 8, 24, 8, 0}));

  eng::GLView* view = director()->getOpenGLView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->getViewName(), "wardmodel");
  EXPECT_EQ(view->getDesignResolutionSize(), eng::Size(1024, 768));
  EXPECT_EQ(director()->getWinSize(), eng::Size(1024, 768));
  // The device's own frame, before the canvas was set.
  EXPECT_EQ(ResolutionSize, eng::Size(1920, 1080));
  // This height comes from the device frame, 1080, and not from the canvas, which would give 768.
  EXPECT_EQ(Device_Resosultion_Height, 1080.f);
  EXPECT_FLOAT_EQ(float(director()->getAnimationInterval()), 1.0f / 60);

  EXPECT_EQ(runningLayerClass(), "LodingScreen");
  eng::AudioEngine* audio = eng::AudioEngine::getInstance();
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  EXPECT_EQ(audio->getBackgroundMusicFile(), "bgm_final1.mp3");
  EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.3f);
  EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.0f);
}

TEST_F(MenusStartupTest, PreloadsFiftyEightEffectsInOrder) {
  std::vector<std::string> loaded;  // the preload calls, as the trace has them
  // The sink holds a reference to the local list, so it is removed right after startApp, before
  // the list goes out of scope. It keeps audio lines that start with "preload " and cuts those 8
  // characters: "preload Pen.mp3" becomes "Pen.mp3".
  eng::setTraceSink([&](double, const std::string& cat, const std::string& text) {
    if (cat == "audio" && text.rfind("preload ", 0) == 0) loaded.push_back(text.substr(8));
  });
  startApp();
  eng::setTraceSink(nullptr);
  // Fatal on purpose: the checks below index up to 57 and would read past the end of a shorter
  // list.
  ASSERT_EQ(loaded.size(), 58u);
  EXPECT_EQ(loaded.front(), "bgm_final1.mp3");
  EXPECT_EQ(loaded[46], "drill 2.mp3");
  // The start-up asks for Pen.mp3 twice in a row, which makes 58 calls for 57 different files.
  EXPECT_EQ(loaded[56], "Pen.mp3");
  EXPECT_EQ(loaded[57], "Pen.mp3");
  // The start-up's list, written out here and not read from the code's table.
  const char* const expected[58] = {
      "bgm_final1.mp3",   "marker.mp3",        "x_ray_scan.mp3",          "clock_timer.mp3",
      "A_heart_beat.mp3", "Liver_Infection.mp3", "BackSpine_1.mp3",       "BackSpine_2.mp3",
      "Brain_1.mp3",      "Brain_2.mp3",       "Ear_1.mp3",               "Ear_2.mp3",
      "Ear_3.mp3",        "Eye_1.mp3",         "Eye_2.mp3",               "Finger_1.mp3",
      "Finger_2.mp3",     "Foot_1.mp3",        "Foot_2.mp3",              "Hand_1.mp3",
      "Hand_2.mp3",       "Hand_3.mp3",        "Heart_1.mp3",             "Heart_2.mp3",
      "Kidney_1.mp3",     "Kidney_2.mp3",      "Knee_1.mp3",              "Knee_2.mp3",
      "Liver_1.mp3",      "Liver_2.mp3",       "Lungs_1.mp3",             "Lungs_2.mp3",
      "Neck_1.mp3",       "Neck_2.mp3",        "Neck_3.mp3",              "Ribs_1.mp3",
      "Ribs_2.mp3",       "Shoulder_1.mp3",    "Shoulder_2.mp3",          "Skin_1.mp3",
      "Skin_2.mp3",       "Thigh_1.mp3",       "Thigh_2.mp3",             "Toe_1.mp3",
      "Toe_2.mp3",        "Toe_3.mp3",         "drill 2.mp3",             "Laser.mp3",
      "cutter_1.mp3",     "injection_levels.mp3", "injection_levels 2.mp3", "cheer.mp3",
      "Claping.mp3",      "RW_9_laser_sound.mp3", "P031_wash_machine.mp3", "watchAlarm.mp3",
      "Pen.mp3",          "Pen.mp3",
  };
  for (size_t i = 0; i < loaded.size(); ++i) EXPECT_EQ(loaded[i], expected[i]) << i;
  // The engine holds the 57 files once each, in the order of their first preload.
  EXPECT_EQ(eng::AudioEngine::getInstance()->getPreloaded(),
            std::vector<std::string>(std::begin(expected), std::end(expected) - 1));
}

struct StoreCase {
  const char* name;
  int firatcheck, coins, hearts;          // stored before the launch (-1: missing)
  // The first two are what the store must hold after the launch; wantCoinGetVar is the coin count
  // in the running game's global.
  int wantCoins, wantHearts, wantCoinGetVar;
};

class MenusStartupStoreTest : public MenusTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(MenusStartupStoreTest, FirstRunDefaultsAreWrittenAndFlushedOnlyOnce) {
  const StoreCase& c = GetParam();
  // A value of -1 leaves the key out altogether instead of storing -1, so a missing key and a
  // stored number stay different cases.
  if (c.firatcheck >= 0) store()->setIntegerForKey("firatcheck", c.firatcheck);
  if (c.coins >= 0) store()->setIntegerForKey("TotalGameCoin", c.coins);
  if (c.hearts >= 0) store()->setIntegerForKey("TotalGameHeart", c.hearts);
  // Flushed so that the launch finds these values as saved data, as if an earlier run had left
  // them.
  store()->flush();

  startApp();
  // Read before unflushed data is dropped, because this checks the value in memory and the reads
  // below check what was saved.
  EXPECT_EQ(CoinGetVar, c.wantCoinGetVar);

  // What survives a killed process is what was flushed.
  store()->discardUnflushed();
  eng::UserDefault::setDataDirectory(dataDir.string());
  EXPECT_EQ(store()->getIntegerForKey("firatcheck"), 1);
  EXPECT_EQ(store()->getIntegerForKey("TotalGameCoin"), c.wantCoins);
  EXPECT_EQ(store()->getIntegerForKey("TotalGameHeart"), c.wantHearts);
}

// With the flag set, 40 coins and 2 hearts are kept; with the flag missing, 40 and 1 are
// overwritten by 1500 and 3. The names become part of the test names, so they have to be unique
// and use just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Stores, MenusStartupStoreTest,
    ::testing::Values(StoreCase{"fresh", -1, -1, -1, 1500, 3, 1500},
                      StoreCase{"forty_coins", 1, 40, 2, 40, 2, 40},
                      // The first-run test looks at "firatcheck" alone.
                      StoreCase{"flag_lost", -1, 40, 1, 1500, 3, 1500}),
    [](const auto& info) { return std::string(info.param.name); });

// Stored values the game cannot count with load clamped, each with one log
// line, and are saved so.
TEST_F(MenusStartupTest, OutOfRangeStoredCoinsAndHeartsLoadClamped) {
  // Coins are held at 0 or more and hearts between 0 and 3, so -5 coins load as 0 and 7 hearts as
  // 3. A stored bool becomes the number 1 or 0; it counts as a wrong value even when that number
  // is in range.
  const struct {
    const char* key;
    std::variant<int, bool> stored;
    int want;
  } cases[] = {
      {"TotalGameCoin", -5, 0},         {"TotalGameCoin", INT_MIN, 0},
      {"TotalGameCoin", true, 1},       {"TotalGameHeart", 7, 3},
      {"TotalGameHeart", -1, 0},        {"TotalGameHeart", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.want));
    eng::Director::reset();
    // Without this flag the launch would take the store for a first run and write 1500 and 3 over
    // the value under test.
    store()->setIntegerForKey("firatcheck", 1);
    // Both keys first get good values and then one is spoiled, so exactly one correction is due in
    // each round.
    store()->setIntegerForKey("TotalGameCoin", 700);
    store()->setIntegerForKey("TotalGameHeart", 2);
    if (const int* i = std::get_if<int>(&c.stored)) store()->setIntegerForKey(c.key, *i);
    else store()->setBoolForKey(c.key, std::get<bool>(c.stored));
    store()->flush();
    // Created anew in each round, so the counts below cover one launch.
    eng::LogCapture log;
    startApp();
    EXPECT_EQ(log.count(std::string("stored ") + c.key), 1);
    // Together with the line above this shows that the untouched key was not reported.
    EXPECT_EQ(log.count("stored "), 1);
    store()->discardUnflushed();
    EXPECT_EQ(store()->getIntegerForKey(c.key), c.want);
    // The number alone would not reveal a bool left in the store, so the type of the saved entry
    // is checked too.
    EXPECT_TRUE(std::holds_alternative<int>(store()->entries().at(c.key)));
    // In the heart rounds this is the untouched 700; in the coin rounds it is the clamped value,
    // so the global and the store agree.
    EXPECT_EQ(CoinGetVar, store()->getIntegerForKey("TotalGameCoin"));
  }
}

TEST_F(MenusStartupTest, BackgroundAndForegroundOnlyStopAndStartTheFrameLoop) {
  startApp();
  eng::Application* app = eng::Application::getInstance();
  eng::AudioEngine* audio = eng::AudioEngine::getInstance();
  app->applicationDidEnterBackground();
  EXPECT_FALSE(director()->isAnimating());
  // Going to the background stops the frames but leaves the music playing.
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  uint64_t frames = director()->getTotalFrames();
  // Ten steps while stopped must add no frame. After the return one step adds exactly one, so the
  // missed frames are not made up.
  step(10);
  EXPECT_EQ(director()->getTotalFrames(), frames);
  app->applicationWillEnterForeground();
  EXPECT_TRUE(director()->isAnimating());
  step();
  EXPECT_EQ(director()->getTotalFrames(), frames + 1);
}

TEST_F(MenusStartupTest, SharedGlobalValuesAreSortedAndCarryTheStartValues) {
  startApp(1920, 1080);
  auto values = sharedGlobalValues();
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end(),
                             [](auto& a, auto& b) { return a.first < b.first; }));
  // A missing name is reported without ending the test, because gtest's fatal assertions can't be
  // used in a function that returns a value. The -1.0 matches none of the values expected below,
  // so the comparison fails as well.
  auto valueOf = [&](const std::string& name) {
    for (auto& [n, v] : values)
      if (n == name) return v;
    ADD_FAILURE() << "no global " << name;
    return -1.0;
  };
  EXPECT_EQ(valueOf("DC_Var"), 1);
  EXPECT_EQ(valueOf("LEVELNO"), 0);
  EXPECT_EQ(valueOf("MaxLevel"), 18);
  // The store is empty at this launch, so the coins are the first-run 1500. The height below
  // follows from the frame passed to startApp.
  EXPECT_EQ(valueOf("CoinGetVar"), 1500);
  EXPECT_EQ(valueOf("Device_Resosultion_Height"), 1080);
  EXPECT_EQ(valueOf("Coin_Brain_Surgery"), 0);
  EXPECT_EQ(valueOf("Hand_Kindney_View"), 0);
}

}  // namespace
}  // namespace menus_test
