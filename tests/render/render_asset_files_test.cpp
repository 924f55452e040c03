// The program given asset files of a real size and hostile ones, each made here
// at run time in an --assets folder of its own: pictures as large as the image
// guards accept are drawn, a particle file that would cover the screen
// thousands of times a frame is drawn at a bounded cost, a PNG whose data
// inflates far past its header's size costs no more than its rows, asset files
// of any size are refused past their cap with one line, what libpng says
// goes to the log, never to standard error past --quiet, a header past the
// size tables' limit is refused, and a broken file is said once.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A picture of one colour.
constexpr uint8_t kArt[4] = {20, 200, 40, 255};

struct Outcome {
  int status = -1;     // exit status; -1 when ended by a signal
  std::string said;    // standard output and error
  double seconds = 0;  // wall clock
  long peakKb = 0;     // the program's peak resident memory (maxrss)
};

// An --assets folder, a --data folder and a script in a folder of this test's own.
class AssetRun {
 public:
  explicit AssetRun(const std::string& name) {
    root_ = fs::temp_directory_path() / ("asset-files-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(assets());
  }
  ~AssetRun() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path assets() const { return root_ / "assets"; }
  fs::path file(const std::string& name) const { return root_ / name; }

  // The program on `script`, killed after `limitSeconds`; `options` are added.
  Outcome run(const std::string& script, int limitSeconds, const std::string& options = "--quiet") const {
    std::ofstream(file("script.txt")) << script;
    std::string cmd = "timeout -s KILL " + std::to_string(limitSeconds) + " " + SURGERY_BIN +
                      " --fresh --store volatile " + options + " --data " + file("data").string() +
                      " --assets " + assets().string() + " --script " + file("script.txt").string() + " 2>&1";
    Outcome r;
    auto start = std::chrono::steady_clock::now();
    // The shell and timeout wait for the program, so the usage wait4 gives for
    // the shell holds the program's peak.
    int out[2];
    if (::pipe(out) != 0) return r;
    pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) r.said.append(buf, size_t(n));
    ::close(out[0]);
    int raw = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &raw, 0, &usage) != pid) return r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.status = WIFEXITED(raw) && WEXITSTATUS(raw) != 128 + SIGKILL ? WEXITSTATUS(raw) : -1;
    r.peakKb = usage.ru_maxrss;
    return r;
  }

 private:
  fs::path root_;
};

void writePicture(const fs::path& path, int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(s, nullptr);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, kArt[0], kArt[1], kArt[2], kArt[3]));
  ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
  SDL_FreeSurface(s);
}

// The share of the picture's pixels in kArt's colour.
double artShare(const fs::path& picture) {
  SDL_Surface* raw = IMG_Load(picture.c_str());
  if (!raw) return -1;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  long art = 0;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      art += std::abs(p[0] - kArt[0]) <= 2 && std::abs(p[1] - kArt[1]) <= 2 && std::abs(p[2] - kArt[2]) <= 2;
    }
  double share = double(art) / double(s->w * s->h);
  SDL_FreeSurface(s);
  return share;
}

// One PNG chunk: length, type, data, CRC (made wrong when asked).
std::string chunk(const char* type, const std::string& data, bool badCrc = false) {
  auto be = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  std::string body = std::string(type, 4) + data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
  return be(uint32_t(data.size())) + body + be(uint32_t(crc) ^ (badCrc ? 1u : 0u));
}

std::string header(uint32_t w, uint32_t h) {
  std::string d;
  for (uint32_t v : {w, h})
    for (int k = 3; k >= 0; --k) d += char(v >> (8 * k));
  d += std::string{8, 6, 0, 0, 0};  // 8 bits a channel, RGBA, not interlaced
  return "\x89PNG\r\n\x1a\n" + chunk("IHDR", d);
}

// Level 1 with its first tool thumb in the picture, a second in: the thumb
// pulses, so it is drawn as geometry.
const char* kLevelShot = "until scene main_screen\nlevel 1\nwait 2\nsnapshot ";

// ---------------------------------------------------------------- large art

struct LargeCase {
  const char* name;
  std::function<void(const AssetRun&)> make;
  bool art;  // the picture itself is drawn (not a placeholder of its size)
};

const std::vector<LargeCase> kLarge = {
    {"png_4096_square", [](const AssetRun& r) { writePicture(r.assets() / "Thumb1vek.png", 4096, 4096); }, true},
    // The most pixels an image may have, the widest side it may have.
    {"png_8192_by_2048", [](const AssetRun& r) { writePicture(r.assets() / "Thumb1vek.png", 8192, 2048); }, true},
    {"png_2048_by_8192", [](const AssetRun& r) { writePicture(r.assets() / "Thumb1vek.png", 2048, 8192); }, true},
    {"size_line_3000_square",
     [](const AssetRun& r) {
       fs::create_directories(r.assets() / "sizes");
       std::ofstream(r.assets() / "sizes" / "large.txt") << "Thumb1vek.png 3000 3000\n";
     },
     false},
    {"size_line_8192_square",
     [](const AssetRun& r) {
       fs::create_directories(r.assets() / "sizes");
       std::ofstream(r.assets() / "sizes" / "large.txt") << "Thumb1vek.png 8192 8192\n";
     },
     false},
};

class LargeArt : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LargeArt, IsDrawnWithoutACrash) {
  const LargeCase& c = GetParam();
  AssetRun r(c.name);
  c.make(r);
  Outcome run = r.run(std::string(kLevelShot) + r.file("shot.png").string() + "\n", 120);
  ASSERT_EQ(run.status, 0) << run.said;
  double share = artShare(r.file("shot.png"));
  ASSERT_GE(share, 0) << "no snapshot";
  // The thumb, larger than the screen, covers all but the HUD drawn over it.
  if (c.art) {
    EXPECT_GT(share, 0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, LargeArt, ::testing::ValuesIn(kLarge),
                         [](const ::testing::TestParamInfo<LargeCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- particles

// The most particles, each 5000 units wide, living on: a frame would cover the
// picture thousands of times. The brain's first step (the syringe bought and
// injected) starts its burst, which is drawn bounded: two snapshots in seconds.
TEST(ParticleCost, AFrameOfScreenSizedParticlesIsBounded) {
  AssetRun r("particles");
  std::ofstream(r.assets() / "Gen_Par.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
         "<key>maxParticles</key><integer>10000</integer>\n<key>duration</key><real>100</real>\n"
         "<key>particleLifespan</key><real>100</real>\n<key>emissionRate</key><real>1e10</real>\n"
         "<key>startParticleSize</key><real>5000</real>\n"
         "<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>0</real>\n"
         "<key>startColorBlue</key><real>0</real><key>startColorAlpha</key><real>0.5</real>\n"
         "<key>finishColorRed</key><real>1</real><key>finishColorGreen</key><real>0</real>\n"
         "<key>finishColorBlue</key><real>0</real><key>finishColorAlpha</key><real>0.5</real>\n"
         "</dict></plist>\n";
  const std::string shot = r.file("shot.png").string();
  Outcome run = r.run("level 1\nuntil node Brain_Surgery/@toolThumb1 opacity 255 3\ntap 89 404\nwait 2\n"
                  "down 89 404\nmove 282 388\nup 282 388\nwait 2.5\ndown 280.5 380.5\nmove 669 520\n"
                  "up 669 520\nuntil trace tool_complete 5\nwait 2\nsnapshot " + shot + "\nwait 0.5\nsnapshot " +
                      shot + "\n",
                  60, "");
  ASSERT_EQ(run.status, 0) << run.said.substr(0, 4000);
  EXPECT_LT(run.seconds, 30);
  const std::string line = "particle file Gen_Par.plist covers more than 8 times the picture in one draw";
  size_t at = run.said.find(line);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(run.said.find(line, at + 1), std::string::npos) << "said more than once";
  // The burst is drawn: red over the level.
  SDL_Surface* raw = IMG_Load(shot.c_str());
  ASSERT_NE(raw, nullptr);
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  const uint8_t* mid = static_cast<const uint8_t*>(s->pixels) + (s->h / 2) * s->pitch + (s->w / 2) * 4;
  EXPECT_GE(mid[0], 250);
  EXPECT_LE(mid[1], 10);
  SDL_FreeSurface(s);
}

// ---------------------------------------------------------------- PNG data

// A thumb whose header says 16 x 16 but whose data inflates to 4 GiB of zeros
// (a 4 MiB file): only the 16 rows are inflated, once for the run, though five
// snapshots draw it. Inflating it all takes some ten seconds a time.
TEST(PngData, PastTheHeadersSizeIsNeverInflated) {
  AssetRun r("bomb");
  {
    std::string idat;
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 9), Z_OK);
    std::vector<unsigned char> zeros(1 << 20, 0), out(1 << 16);
    auto pump = [&](int flush) {
      do {
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        deflate(&z, flush);
        idat.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
      } while (z.avail_out == 0);
    };
    // One MiB of zeros, flushed to a byte boundary after the stream's header and
    // a first MiB: that piece of the stream repeated is a stream of as many MiB.
    for (int k = 0; k < 2; ++k) {
      z.next_in = zeros.data();
      z.avail_in = uInt(zeros.size());
      pump(Z_FULL_FLUSH);
    }
    std::string first = idat;
    idat.clear();
    z.next_in = zeros.data();
    z.avail_in = uInt(zeros.size());
    pump(Z_FULL_FLUSH);
    std::string data = first;
    for (int k = 2; k < 4 * 1024; ++k) data += idat;
    // The stream's end (its checksum, of the three MiB given, is wrong): a reader
    // that goes on past the rows inflates all of it to get there.
    idat.clear();
    pump(Z_FINISH);
    deflateEnd(&z);
    data += idat;
    std::ofstream(r.assets() / "Thumb1vek.png", std::ios::binary)
        << header(16, 16) << chunk("IDAT", data) << chunk("IEND", "");
  }
  std::string script = "until scene main_screen\nlevel 1\nwait 2\n";
  for (int k = 0; k < 5; ++k) script += "snapshot " + r.file("shot" + std::to_string(k) + ".png").string() + "\n";
  Outcome run = r.run(script, 120);
  ASSERT_EQ(run.status, 0) << run.said;
  EXPECT_LT(run.seconds, 20);
}

// A thumb with a side chunk whose checksum is wrong: libpng's warning is a line
// of the log, in the trace, and standard error has nothing of libpng's, headless
// (the header read for the image's size) or drawing it.
TEST(PngData, LibpngsWordsGoToTheLog) {
  AssetRun r("warning");
  std::string rows;
  for (int y = 0; y < 16; ++y) {
    rows += '\0';
    for (int x = 0; x < 16; ++x) rows += std::string(reinterpret_cast<const char*>(kArt), 4);
  }
  std::vector<unsigned char> packed(compressBound(uLong(rows.size())));
  uLongf size = uLongf(packed.size());
  ASSERT_EQ(compress(packed.data(), &size, reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size())), Z_OK);
  std::ofstream(r.assets() / "Thumb1vek.png", std::ios::binary)
      << header(16, 16) << chunk("tEXt", std::string("Comment\0hello", 13), true)
      << chunk("IDAT", std::string(reinterpret_cast<char*>(packed.data()), size)) << chunk("IEND", "");
  for (bool draws : {false, true}) {
    SCOPED_TRACE(draws ? "a snapshot" : "headless");
    std::string script = "until scene main_screen\nlevel 1\nwait 2\n";
    if (draws) script += "snapshot " + r.file("shot.png").string() + "\n";
    Outcome quiet = r.run(script, 60);
    EXPECT_EQ(quiet.status, 0) << quiet.said;
    EXPECT_EQ(quiet.said, "") << "--quiet, yet said";
    Outcome traced = r.run(script, 60, "--trace " + r.file("trace.txt").string());
    EXPECT_EQ(traced.status, 0) << traced.said;
    EXPECT_EQ(traced.said.find("libpng"), std::string::npos) << traced.said;
    std::ifstream in(r.file("trace.txt"));
    std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(trace.find("Thumb1vek.png: tEXt: CRC error"), std::string::npos) << trace.substr(0, 3000);
  }
}

// ---------------------------------------------------------------- PNG headers

// The size and box the first node showing `resource` has in a dump.
nlohmann::json dumpedNode(const fs::path& dump, const std::string& resource) {
  std::ifstream in(dump);
  nlohmann::json d = nlohmann::json::parse(in, nullptr, false);
  std::function<nlohmann::json(const nlohmann::json&)> find = [&](const nlohmann::json& n) -> nlohmann::json {
    if (n.is_object() && n.value("resource", "") == resource) return {{"size", n["size"]}, {"box", n["box"]}};
    if (n.is_object() && n.contains("children"))
      for (const auto& c : n["children"])
        if (auto got = find(c); !got.is_null()) return got;
    return nullptr;
  };
  if (d.is_object() && d.contains("scenes"))
    for (const auto& sc : d["scenes"])
      if (auto got = find(sc); !got.is_null()) return got;
  return nullptr;
}

// Lines of `said` holding `text`.
std::vector<std::string> linesWith(const std::string& said, const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(said);
  for (std::string line; std::getline(in, line);)
    if (line.find(text) != std::string::npos) lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

// The main menu's button as a 69-byte PNG whose header says 100000 x 100000:
// refused with one line, headless and drawn, the button keeps the size it has
// without the file, and drawing it costs what drawing the menu costs.
TEST(PngHeader, ASidePastTheSizeTablesLimitIsRefused) {
  AssetRun r("huge-header");
  const std::string script = "until scene main_screen\nwait 1\ndump DUMP\nsnapshot SHOT\n";
  auto play = [&](const std::string& name) {
    std::string s = std::regex_replace(script, std::regex("DUMP"), r.file(name + ".json").string());
    return r.run(std::regex_replace(s, std::regex("SHOT"), r.file(name + ".png").string()), 60, "");
  };
  Outcome without = play("without");
  ASSERT_EQ(without.status, 0) << without.said.substr(0, 4000);
  const nlohmann::json plain = dumpedNode(r.file("without.json"), "btn_mainScreen.png");
  ASSERT_FALSE(plain.is_null());

  std::ofstream(r.assets() / "btn_mainScreen.png", std::ios::binary)
      << header(100000, 100000) << chunk("IDAT", std::string("\x78\xda\x63\x60\x60\x60\x00\x00\x00\x04\x00\x01", 12))
      << chunk("IEND", "");
  ASSERT_EQ(fs::file_size(r.assets() / "btn_mainScreen.png"), 69u);
  Outcome with = play("with");
  ASSERT_EQ(with.status, 0) << with.said.substr(0, 4000);
  EXPECT_EQ(dumpedNode(r.file("with.json"), "btn_mainScreen.png"), plain);
  std::vector<std::string> said = linesWith(with.said, "btn_mainScreen.png");
  ASSERT_EQ(said.size(), 1u) << joined(said);
  EXPECT_NE(said[0].find("100000 x 100000"), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("8192"), std::string::npos) << said[0];
  // No picture of the header's size, nor of the largest a placeholder may be
  // (4096 x 4096 pixels, 64 MiB each), is made.
  EXPECT_LT(with.peakKb, without.peakKb + 32 * 1024) << with.peakKb << " kB against " << without.peakKb;
}

// A PNG that fails in its header is said in one line, by the header read, both
// headless and drawn: the drawing layer decodes only what the header read took.
TEST(PngHeader, ABrokenFileIsSaidOnce) {
  std::string ihdr = header(16, 16);
  std::string badDepth = header(16, 16);
  badDepth[8 + 8 + 8] = 7;  // bit depth 7, the checksum made again
  badDepth = badDepth.substr(0, 8) + chunk("IHDR", badDepth.substr(16, 13));
  const std::vector<std::pair<const char*, std::string>> kBroken = {
      {"cut_in_its_header", ihdr.substr(0, 20)},
      {"bit_depth_7", badDepth + chunk("IEND", "")},
  };
  for (const auto& [name, bytes] : kBroken) {
    for (bool draws : {false, true}) {
      SCOPED_TRACE(std::string(name) + (draws ? ", drawn" : ", headless"));
      AssetRun r(std::string("broken-") + name);
      std::ofstream(r.assets() / "Thumb1vek.png", std::ios::binary) << bytes;
      std::string script = "until scene main_screen\nlevel 1\nwait 2\n";
      if (draws) script += "snapshot " + r.file("shot.png").string() + "\nwait 0.5\nsnapshot " +
                           r.file("shot.png").string() + "\n";
      Outcome run = r.run(script, 60, "");
      ASSERT_EQ(run.status, 0) << run.said.substr(0, 4000);
      std::vector<std::string> said = linesWith(run.said, "Thumb1vek.png");
      EXPECT_EQ(said.size(), 1u) << joined(said);
    }
  }
}

// ---------------------------------------------------------------- file sizes

// Asset files far larger than any real one (sparse, so they cost no disk) are
// refused before they are read, with one line each, and the run goes on as
// without them: the level's particle system is empty, the menu's doctor an
// empty skeleton, the size table not used.
TEST(AssetFileSizes, PastEachKindsCapAreRefusedWithOneLine) {
  AssetRun r("sizes");
  auto sparse = [&](const fs::path& p, uintmax_t bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    fs::resize_file(p, bytes);
  };
  constexpr uintmax_t kHuge = uintmax_t(2) << 30;
  sparse(r.assets() / "CreamVarakh_Particle.plist", kHuge);
  sparse(r.assets() / "sizes" / "huge.txt", kHuge);
  // The menu doctor's atlas is small; its skeleton is not.
  std::ofstream(r.assets() / "doctor.atlas") << "doctor.png\nsize: 64,64\n";
  sparse(r.assets() / "doctor.json", kHuge);
  Outcome run = r.run("until scene main_screen\nwait 1\nlevel 1\nwait 1\n", 60, "");
  ASSERT_EQ(run.status, 0) << run.said.substr(0, 4000);
  EXPECT_LT(run.seconds, 20);
  for (const std::string& line : std::vector<std::string>{
           "particle file CreamVarakh_Particle.plist: larger than 4 MiB",
        "skeleton doctor.json: larger than 16 MiB",
        "size table " + (r.assets() / "sizes" / "huge.txt").string() + ": larger than 4 MiB, not read"}) {
    size_t at = run.said.find(line);
    EXPECT_NE(at, std::string::npos) << line << "\n" << run.said.substr(0, 4000);
    if (at != std::string::npos) {
      EXPECT_EQ(run.said.find(line, at + 1), std::string::npos) << line;
    }
  }
}

}  // namespace
