// What a person sees one second into the main menu and into every level, read
// from the program's own `snapshot` beside the `dump` of the same moment: the
// room's picture fills the canvas (little of it is left black) and the patient
// lies on it at the size of a patient, its colour showing over the room where
// nothing is drawn over it. Only "dark or not" and "differs from the room" are
// read from the pixels, so the checks hold whatever fill and outline a
// placeholder is drawn with.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kW = 1024, kH = 768;

struct Box {
  double x, y, w, h;
  bool contains(double px, double py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

struct Drawn {
  std::string resource;
  Box box;
};

// Visible images in draw order (the dump lists children in draw order).
void collect(const json& n, bool visible, std::vector<Drawn>& out) {
  visible = visible && n["visible"].get<bool>() && n["opacity"].get<int>() > 0;
  if (!visible) return;
  const auto& b = n["box"];
  if (!n["resource"].get<std::string>().empty()) out.push_back({n["resource"], {b[0], b[1], b[2], b[3]}});
  for (const json& c : n["children"]) collect(c, visible, out);
}

struct Rgb {
  int r, g, b;
  bool operator<(const Rgb& o) const { return r != o.r ? r < o.r : g != o.g ? g < o.g : b < o.b; }
  int distance(const Rgb& o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
};

class Picture {
 public:
  explicit Picture(const fs::path& file) {
    if (SDL_Surface* raw = IMG_Load(file.c_str())) {
      surface_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(raw);
    }
  }
  ~Picture() { SDL_FreeSurface(surface_); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  bool ok() const { return surface_ && surface_->w == kW && surface_->h == kH; }
  // (x, y) in design units, origin bottom left.
  Rgb at(double x, double y) const {
    int px = std::clamp(int(x), 0, kW - 1), py = std::clamp(int(kH - 1 - y), 0, kH - 1);
    const uint8_t* p = static_cast<const uint8_t*>(surface_->pixels) + py * surface_->pitch + px * 4;
    return {p[0], p[1], p[2]};
  }
  // Share of the canvas whose pixels are all but black.
  double darkShare() const {
    long dark = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t* p = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
        if (std::max({p[0], p[1], p[2]}) < 24) ++dark;
      }
    return double(dark) / (double(kW) * kH);
  }

 private:
  SDL_Surface* surface_ = nullptr;
};

struct Case {
  const char* name;
  int level;  // 0: the main menu
  const char* room;
  const char* patient;  // "" where the room's picture shows the patient
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"main_menu", 0, "bg_mainScreen.png", ""},
    {"brain", 1, "brain_surgery_bgvek.png", "boddyvek.png"},
    // the patient's arm lies over him until the opening story has played
    {"liver", 2, "bg50vek.png", "handvek2.png"},
    {"neck", 3, "neck_surgery_background.png", "neckview_boddy.png"},
    {"skin", 4, "bgvek.png", "handvek.png"},
    {"hand", 5, "bg_Pelka.png", "hand_Pelka.png"},
    {"knee", 6, "bg_kneeS.png", ""},
    {"eye", 7, "bg_EyeSurgery.png", ""},
    {"thigh", 8, "bg_thigh.png", ""},
    {"lungs", 9, "bg_lungs.png", ""},
    {"toe", 10, "bg.png", "toe.png"},
    {"ribs", 11, "background_ribs.png", ""},
    {"shoulder", 12, "soulder_bg.png", ""},
    {"foot", 13, "bgs.png", "foot.png"},
    {"backspine", 14, "BackSpine_bg.png", ""},
    {"heart", 15, "bgsss.png", ""},
    {"finger", 16, "bg50vek.png", "fingervek.png"},
    // the face is a picture of the canvas' size over the room
    {"ear", 17, "bg_ears.png", ""},
    {"kidney", 18, "Kidney_bg.png", "Kidney_bg_body.png"},
};

class SceneSnapshot : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("scene-snapshot-" + std::string(GetParam().name) + "-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

const Drawn* find(const std::vector<Drawn>& drawn, const std::string& file, size_t* at) {
  for (size_t k = 0; k < drawn.size(); ++k)
    if (drawn[k].resource == file) {
      *at = k;
      return &drawn[k];
    }
  return nullptr;
}

bool coveredAfter(const std::vector<Drawn>& drawn, size_t at, double x, double y) {
  for (size_t k = at + 1; k < drawn.size(); ++k)
    if (drawn[k].box.contains(x, y)) return true;
  return false;
}

TEST_P(SceneSnapshot, RoomFillsTheCanvasAndThePatientLiesOnIt) {
  const Case& c = GetParam();
  const fs::path script = dir_ / "shot.txt", shot = dir_ / "shot.png", dump = dir_ / "shot.json";
  {
    std::ofstream out(script);
    out << "until scene main_screen\n";
    if (c.level) out << "level " << c.level << "\n";
    out << "wait 1\ndump " << dump.string() << "\nsnapshot " << shot.string() << "\n";
  }
  const std::string cmd = std::string(SURGERY_BIN) + " --fresh --quiet --frame 1024x768 --data " +
                          (dir_ / "data").string() + " --script " + script.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::vector<Drawn> drawn;
  collect(json::parse(std::ifstream(dump))["scenes"][0], true, drawn);
  Picture picture(shot);
  ASSERT_TRUE(picture.ok()) << IMG_GetError();

  // The room: its box is the canvas, and at most a tenth of the canvas is dark.
  size_t roomAt = 0;
  const Drawn* room = find(drawn, c.room, &roomAt);
  ASSERT_NE(room, nullptr) << c.room << " is not drawn";
  EXPECT_LE(room->box.x, 0);
  EXPECT_LE(room->box.y, 0);
  EXPECT_GE(room->box.x + room->box.w, kW);
  EXPECT_GE(room->box.y + room->box.h, kH);
  EXPECT_LE(picture.darkShare(), 0.1);
  if (!*c.patient) return;

  // The patient: on the canvas, wider and taller than a third of it but not
  // filling it, so that the room shows round it.
  size_t patientAt = 0;
  const Drawn* patient = find(drawn, c.patient, &patientAt);
  ASSERT_NE(patient, nullptr) << c.patient << " is not drawn";
  const Box& p = patient->box;
  EXPECT_GE(p.w, kW / 3.0);
  EXPECT_GE(p.h, kH / 3.0);
  EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.w <= kW && p.y + p.h <= kH)
      << "(" << p.x << ", " << p.y << ", " << p.w << ", " << p.h << ")";
  EXPECT_LT(p.w * p.h, 0.9 * kW * kH);

  // The room's own colour, where nothing is drawn over it (the most common
  // colour there: a placeholder's name or outline may cross a few points).
  std::map<Rgb, int> roomColours;
  int roomPoints = 0;
  for (int y = 4; y < kH; y += 16)
    for (int x = 4; x < kW; x += 16)
      if (!coveredAfter(drawn, roomAt, x, y)) ++roomColours[picture.at(x, y)], ++roomPoints;
  ASSERT_GT(roomPoints, 20) << "too little of the room is uncovered to read its colour";
  Rgb roomColour{};
  int most = 0;
  for (const auto& [colour, n] : roomColours)
    if (n > most) most = n, roomColour = colour;

  // Where nothing lies over the patient, it differs from the room.
  int points = 0, differ = 0;
  for (double fy = 0.05; fy < 1; fy += 0.05)
    for (double fx = 0.05; fx < 1; fx += 0.05) {
      const double x = p.x + p.w * fx, y = p.y + p.h * fy;
      if (coveredAfter(drawn, patientAt, x, y)) continue;
      ++points;
      differ += picture.at(x, y).distance(roomColour) > 24;
    }
  ASSERT_GT(points, 20) << "too little of the patient is uncovered to check";
  EXPECT_GE(differ, points * 9 / 10) << differ << " of " << points << " points differ from the room";
}

INSTANTIATE_TEST_SUITE_P(OneSecondIn, SceneSnapshot, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
