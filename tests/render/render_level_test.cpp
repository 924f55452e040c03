// The program's `snapshot` command on a real level: one second into level 1 the
// picture has the patient's and the tool tray's placeholder colours where the
// dump of the same moment puts them, over what lies beneath them. Run headless:
// a snapshot needs no display.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "render/scene_renderer.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Box {
  double x, y, w, h;
  bool contains(double px, double py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
  // Near its outline, or in the strip along its top where its name is written.
  bool nearMarks(double px, double py) const {
    return contains(px, py) && (px < x + 4 || px > x + w - 4 || py < y + 4 || py > y + h - 28);
  }
};

struct Drawn {
  std::string resource;
  Box box;
  int opacity;
};

// Visible nodes that show an image, in draw order (the dump lists children in
// draw order; the level puts nothing below z 0 here).
void collect(const json& n, bool visible, std::vector<Drawn>& out) {
  visible = visible && n["visible"].get<bool>();
  if (!visible) return;
  const auto& b = n["box"];
  if (!n["resource"].get<std::string>().empty() && n["opacity"].get<int>() > 0)
    out.push_back({n["resource"], {b[0], b[1], b[2], b[3]}, n["opacity"]});
  for (const json& c : n["children"]) collect(c, visible, out);
}

TEST(LevelSnapshot, PatientAndTrayShowTheirPlaceholderColours) {
  fs::path dir = fs::temp_directory_path() / ("level-snapshot-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path script = dir / "shot.txt", picture = dir / "level1.png", dump = dir / "level1.json";
  std::ofstream(script) << "until scene main_screen\n"
                           "level 1\n"
                           "wait 1\n"
                           "dump " << dump.string() << "\n"
                           "snapshot " << picture.string() << "\n";
  std::string cmd = std::string(SURGERY_BIN) + " --fresh --quiet --frame 1024x768 --data " +
                    (dir / "data").string() + " --script " + script.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  std::vector<Drawn> drawn;
  collect(json::parse(std::ifstream(dump))["scenes"][0], true, drawn);
  SDL_Surface* raw = IMG_Load(picture.c_str());
  ASSERT_NE(raw, nullptr) << IMG_GetError();
  SDL_Surface* shot = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  ASSERT_EQ(shot->w, 1024);
  ASSERT_EQ(shot->h, 768);

  // The patient, and the three tool thumbs the tray shows first.
  for (const char* file : {"boddyvek.png", "Thumb1vek.png", "Thumb2vek.png", "Thumb3vek.png"}) {
    size_t at = 0;
    while (at < drawn.size() && drawn[at].resource != file) ++at;
    ASSERT_LT(at, drawn.size()) << file << " is not drawn";
    const Drawn& d = drawn[at];
    // Points of its box that nothing drawn later covers, clear of the outlines
    // and names of it and of what lies beneath; there each placeholder beneath,
    // then it, shows through its translucent fill.
    int checked = 0;
    for (double fy = 0.1; fy < 0.95; fy += 0.1) {
      for (double fx = 0.1; fx < 0.95; fx += 0.1) {
        double x = d.box.x + d.box.w * fx, y = d.box.y + d.box.h * fy;
        bool covered = false, marked = false;
        for (size_t k = at + 1; k < drawn.size(); ++k) covered |= drawn[k].box.contains(x, y);
        for (size_t k = 0; k <= at; ++k) marked |= drawn[k].box.nearMarks(x, y);
        if (covered || marked || x < 0 || x >= 1024 || y < 0 || y >= 768) continue;
        const uint8_t* p = static_cast<const uint8_t*>(shot->pixels) + int(768 - y) * shot->pitch +
                           int(x) * 4;
        double want[3] = {0, 0, 0};
        for (size_t k = 0; k <= at; ++k) {
          if (!drawn[k].box.contains(x, y)) continue;
          eng::Color3B ck = render::placeholderColor(drawn[k].resource);
          double a = render::kPlaceholderFillAlpha * drawn[k].opacity / (255.0 * 255.0);
          want[0] = ck.r * a + want[0] * (1 - a);
          want[1] = ck.g * a + want[1] * (1 - a);
          want[2] = ck.b * a + want[2] * (1 - a);
        }
        EXPECT_NEAR(p[0], want[0], 4) << file << " at (" << x << ", " << y << ")";
        EXPECT_NEAR(p[1], want[1], 4) << file << " at (" << x << ", " << y << ")";
        EXPECT_NEAR(p[2], want[2], 4) << file << " at (" << x << ", " << y << ")";
        ++checked;
      }
    }
    EXPECT_GT(checked, 4) << file << ": too little of it is uncovered to check";
  }
  SDL_FreeSurface(shot);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
