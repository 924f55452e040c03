// The program's `snapshot` command on a real level: one second into level 1 the
// picture has the patient's and the tool tray's placeholder colours where the
// dump of the same moment puts them. Run headless: a snapshot needs no display.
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
    eng::Color3B c = render::placeholderColor(file);
    // Points of its box that nothing drawn later covers, clear of its outline
    // and of the name across its middle.
    int checked = 0;
    for (double fy = 0.1; fy < 0.95; fy += 0.1) {
      for (double fx = 0.1; fx < 0.95; fx += 0.1) {
        double x = d.box.x + d.box.w * fx, y = d.box.y + d.box.h * fy;
        if (std::fabs(fy - 0.5) < 0.15) continue;
        bool covered = false;
        for (size_t k = at + 1; k < drawn.size(); ++k) covered |= drawn[k].box.contains(x, y);
        if (covered || x < 0 || x >= 1024 || y < 0 || y >= 768) continue;
        const uint8_t* p = static_cast<const uint8_t*>(shot->pixels) + int(768 - y) * shot->pitch +
                           int(x) * 4;
        int want[3] = {c.r * d.opacity / 255, c.g * d.opacity / 255, c.b * d.opacity / 255};
        // A thumb short of full opacity lets that share of what lies under it
        // (the room, the patient) through.
        int near = 4 + 255 - d.opacity;
        EXPECT_NEAR(p[0], want[0], near) << file << " at (" << x << ", " << y << ")";
        EXPECT_NEAR(p[1], want[1], near) << file << " at (" << x << ", " << y << ")";
        EXPECT_NEAR(p[2], want[2], near) << file << " at (" << x << ", " << y << ")";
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
