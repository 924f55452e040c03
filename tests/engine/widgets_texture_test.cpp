// Image sizes (PNG header, size tables, default) and sprites whose box follows
// their image.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "eng/director.h"
#include "eng/log.h"
#include "eng/scene.h"
#include "eng/sprite.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// Writes a real (tiny, grey) PNG of the given size.
void writePng(const fs::path& path, unsigned w, unsigned h) {
  // A failed ASSERT returns from this helper only, so the calling test carries on and its own size
  // checks then fail as well.
  FILE* fp = std::fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a write error by jumping back to this setjmp with a value other than 0. The
  // assertion then fails and returns, so no libpng call that can fail may come before it.
  ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
  png_init_io(png, fp);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Grey at 8 bits without alpha takes one byte a pixel, so w bytes make a full row. The picture
  // is uniform, and the same row is written h times.
  std::vector<png_byte> row(w, 128);
  for (unsigned y = 0; y < h; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(fp);
}

void writeText(const fs::path& path, const std::string& text) {
  // An ofstream does not create folders, so the parent has to exist first. The stream is a
  // temporary that closes at the end of its statement, which puts the text on disk before the
  // caller loads it.
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

class TextureTest : public ::testing::Test {
 protected:
  // The texture cache is a singleton that outlives each test, so its asset directory and search
  // paths are saved here and put back in TearDown. The folder name holds the test's name, which
  // keeps the tests of one run apart, and remove_all clears what an interrupted run may have left.
  void SetUp() override {
    Director::reset();
    saved_ = TextureCache::getInstance()->getAssetDirectory();
    savedPaths_ = TextureCache::getInstance()->getSearchPaths();
    dir_ = fs::temp_directory_path() /
           ("widgets_tex_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    TextureCache::getInstance()->setAssetDirectory(saved_);
    TextureCache::getInstance()->setSearchPaths(savedPaths_);
    Director::reset();
    fs::remove_all(dir_);
  }
  TextureCache* cache() { return TextureCache::getInstance(); }
  fs::path dir_;
  std::string saved_;
  std::vector<std::string> savedPaths_;
};

TEST_F(TextureTest, SizeComesFromThePngHeaderBeforeTheTable) {
  // Both images have unequal sides, so a swap of width and height would show.
  writePng(dir_ / "thumb.png", 37, 21);
  fs::create_directories(dir_ / "more");
  writePng(dir_ / "more" / "deep.png", 5, 300);
  // The table disagrees: a real file wins.
  writeText(dir_ / "sizes" / "game.txt", "thumb.png 999 999\n");
  cache()->setAssetDirectory(dir_.string());
  // deep.png lies in neither the asset folder itself nor the table, so its size can only be found
  // through this search path.
  cache()->setSearchPaths({(dir_ / "more").string()});

  LogCapture log;
  EXPECT_EQ(cache()->imageSize("thumb.png"), Size(37, 21));
  EXPECT_EQ(cache()->imageSize("deep.png"), Size(5, 300));
  EXPECT_TRUE(cache()->isKnown("thumb.png"));
  Sprite* s = Sprite::create("thumb.png");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getContentSize(), Size(37, 21));
  EXPECT_EQ(s->getDescription(), "thumb.png");
  EXPECT_EQ(log.lines().size(), 0u);
}

TEST_F(TextureTest, BrokenImageFileFallsBackToTheTableWithALogLine) {
  writeText(dir_ / "fake.png", "this is not a png");
  writeText(dir_ / "sizes" / "game.txt", "fake.png 40 30\n");
  cache()->setAssetDirectory(dir_.string());
  LogCapture log;
  EXPECT_EQ(cache()->imageSize("fake.png"), Size(40, 30));
  // The second lookup must give the same size without logging again; the count below covers both.
  EXPECT_EQ(cache()->imageSize("fake.png"), Size(40, 30));
  EXPECT_EQ(log.count("fake.png"), 1);
}

TEST_F(TextureTest, SizeTablesTakeNamesWithSpacesAndLoadInNameOrder) {
  writeText(dir_ / "sizes" / "a_first.txt",
            "# name width height\n"
            "\n"
            "Arial Rounded Bold.png 120 48\n"
            "  padded name.png\t 10\t20  \r\n"
            "plain.png 1 2\n"
            "broken line.png 12\n"
            "negative.png -3 4\n"
            "suffixed.png 12px 4\n"
            "endless.png inf 4\n"
            "overflowing.png 1e50 4\n"
            "signed.png +5 6.25\n"
            "last line.png 3 4");
  // This name sorts after a_first.txt, so 300.5 x 200 must replace the 1 x 2 given there.
  writeText(dir_ / "sizes" / "b_second.txt", "plain.png 300.5 200\n");
  // Not a .txt file, so it must not be read. Its name sorts last, so 7 x 7 would win if it were.
  writeText(dir_ / "sizes" / "notes.md", "plain.png 7 7\n");
  cache()->setAssetDirectory(dir_.string());

  LogCapture log;
  struct Case {
    const char* name;
    Size size;
    bool known;
  };
  // The size and the known flag are checked together, as the default size alone would not prove
  // that a line was rejected. The last case is the tail of a name with spaces: only the whole name
  // may match.
  const Case cases[] = {
      {"Arial Rounded Bold.png", {120, 48}, true},
      {"padded name.png", {10, 20}, true},
      {"plain.png", {300.5f, 200}, true},  // the later table overrides
      {"broken line.png", TextureCache::kDefaultSize, false},
      {"negative.png", TextureCache::kDefaultSize, false},
      {"suffixed.png", TextureCache::kDefaultSize, false},
      {"endless.png", TextureCache::kDefaultSize, false},
      {"overflowing.png", TextureCache::kDefaultSize, false},
      {"signed.png", {5, 6.25f}, true},
      {"last line.png", {3, 4}, true},  // no newline at the end of the file
      {"Rounded Bold.png", TextureCache::kDefaultSize, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cache()->imageSize(c.name), c.size);
    EXPECT_EQ(cache()->isKnown(c.name), c.known);
  }
  // Each malformed line says where it is.
  for (int line : {6, 7, 8, 9, 10}) EXPECT_EQ(log.count("a_first.txt:" + std::to_string(line)), 1) << line;
  EXPECT_EQ(log.count("a_first.txt:11"), 0);

  // A table loaded later overrides the asset folder's, even for a size already
  // looked up.
  writeText(dir_ / "extra.txt", "plain.png 8 9\n");
  EXPECT_TRUE(cache()->loadSizeTable((dir_ / "extra.txt").string()));
  EXPECT_EQ(cache()->imageSize("plain.png"), Size(8, 9));
  EXPECT_FALSE(cache()->loadSizeTable((dir_ / "missing.txt").string()));
}

TEST_F(TextureTest, MissingImageGetsTheDefaultSizeAndOneLogLine) {
  cache()->setAssetDirectory(dir_.string());
  LogCapture log;
  Sprite* a = Sprite::create("nowhere.png");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->getContentSize(), TextureCache::kDefaultSize);
  EXPECT_EQ(cache()->imageSize("nowhere.png"), TextureCache::kDefaultSize);
  // Asks again for a name already reported as missing, which must not add a log line.
  Sprite::create("nowhere.png");
  EXPECT_FALSE(cache()->isKnown("nowhere.png"));
  // A second missing name gets a line of its own, so the silence after the first report holds per
  // name and not for the whole cache.
  Sprite::create("elsewhere.png");

  EXPECT_EQ(log.count("nowhere.png"), 1);
  EXPECT_EQ(log.count("elsewhere.png"), 1);
  // One line for each of the two names and nothing else. ASSERT is needed because the checks below
  // index into the lines.
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0].level, LogLevel::Warn);
  EXPECT_EQ(log.lines()[0].tag, "texture");
  EXPECT_EQ(Sprite::create(""), nullptr);
}

TEST_F(TextureTest, TextureSwapMakesTheBoxFollowTheNewImage) {
  writeText(dir_ / "sizes" / "game.txt", "small.png 20 10\nwide.png 100 40\n");
  cache()->setAssetDirectory(dir_.string());
  Sprite* s = Sprite::create("small.png");
  ASSERT_NE(s, nullptr);
  s->setPosition(200, 100);
  s->setScale(2.f);
  // The position is the centre of the sprite: 20 x 10 at scale 2 gives 40 x 20, so the box starts
  // at (200 - 20, 100 - 10).
  EXPECT_EQ(s->getBoundingBox(), Rect(180, 90, 40, 20));

  s->setTexture("wide.png");
  EXPECT_EQ(s->getTextureFile(), "wide.png");
  EXPECT_EQ(s->getDescription(), "wide.png");
  EXPECT_EQ(s->getContentSize(), Size(100, 40));
  // Position and scale survive the swap and only the content size changes: 100 x 40 at scale 2 is
  // 200 x 80, which starts at (100, 60).
  EXPECT_EQ(s->getBoundingBox(), Rect(100, 60, 200, 80));

  // A point inside the wide image only: hit after the swap, missed after swapping back.
  EXPECT_TRUE(s->getBoundingBox().containsPoint(Vec2(110, 70)));
  s->setTexture("small.png");
  // The small box spans x 180..220 again, so x 110 lies outside it.
  EXPECT_FALSE(s->getBoundingBox().containsPoint(Vec2(110, 70)));

  s->setFlippedX(true);
  EXPECT_TRUE(s->isFlippedX());
  // Flipping mirrors the picture only; the content size must not turn negative or change.
  EXPECT_EQ(s->getContentSize(), Size(20, 10));
}

}  // namespace
