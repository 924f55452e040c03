// The program's `snapshot` command on a real level: one second into level 1 the
// picture has the patient's and the tool tray's placeholder colours where the
// dump of the same moment puts them, over what lies beneath them; level 15's
// heart shows its new vessels as they go in. Run headless: a snapshot needs no
// display.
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
#include <nlohmann/json.hpp>
#include <sstream>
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
  Box clip;  // what the scroll views around it let show
};

Box intersect(const Box& a, const Box& b) {
  double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  double x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

// Visible nodes that show an image, in draw order (the dump lists children in
// draw order; the scenes here put nothing below z 0).
void collect(const json& n, bool visible, std::vector<Drawn>& out, Box clip = {0, 0, 1024, 768}) {
  visible = visible && n["visible"].get<bool>();
  if (!visible) return;
  const auto& b = n["box"];
  Box box{b[0], b[1], b[2], b[3]};
  if (!n["resource"].get<std::string>().empty() && n["opacity"].get<int>() > 0)
    out.push_back({n["resource"], box, n["opacity"], clip});
  if (n["class"] == "ScrollView") clip = intersect(clip, box);
  for (const json& c : n["children"]) collect(c, visible, out, clip);
}

// Runs the program on `lines` from a fresh store; the picture (RGBA32, design
// y up at row 768 - y) and the dump of the moment it was taken.
struct Shot {
  SDL_Surface* picture = nullptr;
  json dump;
  ~Shot() {
    if (picture) SDL_FreeSurface(picture);
  }
};

void shoot(const std::string& name, const std::string& lines, Shot& out) {
  fs::path dir = fs::temp_directory_path() / ("level-snapshot-" + std::to_string(::getpid()) + "-" + name);
  fs::create_directories(dir);
  fs::path script = dir / "shot.txt", picture = dir / "shot.png", dump = dir / "shot.json";
  std::ofstream(script) << lines << "dump " << dump.string() << "\n"
                        << "snapshot " << picture.string() << "\n";
  std::string cmd = std::string(SURGERY_BIN) + " --fresh --quiet --frame 1024x768 --data " +
                    (dir / "data").string() + " --script " + script.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  out.dump = json::parse(std::ifstream(dump));
  SDL_Surface* raw = IMG_Load(picture.c_str());
  ASSERT_NE(raw, nullptr) << IMG_GetError();
  out.picture = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST(LevelSnapshot, PatientAndTrayShowTheirPlaceholderColours) {
  Shot picture;
  shoot("level1", "until scene main_screen\nlevel 1\nwait 1\n", picture);
  ASSERT_NE(picture.picture, nullptr);
  SDL_Surface* shot = picture.picture;
  std::vector<Drawn> drawn;
  collect(picture.dump["scenes"][0], true, drawn);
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
}

// Every level button a player sees says which level it starts: the name of its
// picture ("New_Level_7.png") is written along its top edge, where its
// never-played badge does not reach. Checked on the three kinds of level list.
struct ListCase {
  const char* name;
  const char* script;
};

const ListCase kLists[] = {
    {"level_select", "until scene main_screen\ntap 331 256\nuntil scene LevelScreenScrollNew 2\nwait 2\n"},
    {"exit_popup_strip", "until scene main_screen\nlevel 3\nwait 2\nkey back\nuntil scene Exit_PopUp_Ad_View 2\nwait 1\n"},
    {"in_level_list", "until scene main_screen\nlevel 3\nwait 2.5\ntap 60 710\nuntil scene PlayArea_NewScreen 2\nwait 1\n"},
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class LevelButtons : public ::testing::TestWithParam<ListCase> {};

TEST_P(LevelButtons, ShowWhichLevelEachStarts) {
  Shot shot;
  shoot(GetParam().name, GetParam().script, shot);
  ASSERT_NE(shot.picture, nullptr);
  std::vector<Drawn> drawn;
  collect(shot.dump["scenes"][0], true, drawn);
  // The white ink of each button's top strip, as a mask over the strip.
  std::vector<std::pair<std::string, std::vector<bool>>> inks;
  for (size_t at = 0; at < drawn.size(); ++at) {
    const Drawn& d = drawn[at];
    if (d.resource.rfind("New_Level_", 0) != 0) continue;
    Box strip{d.box.x + 2, d.box.y + d.box.h - 26, std::min(d.box.w - 4, 180.0), 24};
    // Only buttons whose whole strip is in view and under nothing drawn later.
    Box seen = intersect(strip, d.clip);
    if (seen.w < strip.w || seen.h < strip.h) continue;
    bool covered = false;
    for (size_t k = at + 1; k < drawn.size(); ++k) {
      Box both = intersect(strip, drawn[k].box);
      covered |= both.w > 0 && both.h > 0;
    }
    if (covered) continue;
    std::vector<bool> mask;
    int ink = 0;
    for (int y = int(strip.y); y < int(strip.y + strip.h); ++y)
      for (int x = int(strip.x); x < int(strip.x + strip.w); ++x) {
        const uint8_t* p = static_cast<const uint8_t*>(shot.picture->pixels) +
                           (767 - y) * shot.picture->pitch + x * 4;
        bool white = p[0] > 200 && p[1] > 200 && p[2] > 200;
        mask.push_back(white);
        ink += white;
      }
    EXPECT_GT(ink, 60) << d.resource << ": its name is not written where it shows";
    inks.emplace_back(d.resource, std::move(mask));
  }
  ASSERT_GE(inks.size(), 3u) << "too few buttons in full view to compare";
  for (size_t i = 0; i < inks.size(); ++i)
    for (size_t j = i + 1; j < inks.size(); ++j) {
      size_t differ = 0;
      for (size_t k = 0; k < std::min(inks[i].second.size(), inks[j].second.size()); ++k)
        differ += inks[i].second[k] != inks[j].second[k];
      EXPECT_GT(differ, 20u) << inks[i].first << " and " << inks[j].first << " read the same";
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, LevelButtons, ::testing::ValuesIn(kLists),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// ---- the faces the labels name

// RGB of the picture at design point (x, y).
const uint8_t* pixelAt(SDL_Surface* s, int x, int y) {
  x = std::clamp(x, 0, s->w - 1);
  y = std::clamp(767 - y, 0, s->h - 1);
  return static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
}

const Drawn* find(const std::vector<Drawn>& drawn, const std::string& resource) {
  for (const Drawn& d : drawn)
    if (d.resource == resource) return &d;
  return nullptr;
}

// The runs of columns of `box` (design units) that hold a pixel `ink` picks:
// the letters as a reader tells them apart. First and last column of each.
std::vector<std::pair<int, int>> inkRuns(SDL_Surface* s, const Box& box,
                                         const std::function<bool(const uint8_t*)>& ink) {
  std::vector<std::pair<int, int>> runs;
  bool inRun = false;
  for (int x = int(box.x); x < int(box.x + box.w); ++x) {
    bool inked = false;
    for (int y = int(box.y); y < int(box.y + box.h) && !inked; ++y) inked = ink(pixelAt(s, x, y));
    if (inked && !inRun) runs.push_back({x, x});
    if (inked) runs.back().second = x;
    inRun = inked;
  }
  return runs;
}

// The brain's progress label and its sign, at a full ring, are set in the
// narrow face they name: three digits and a "%" that touches none of them (in
// a face as wide as DejaVu the sign covered the last digit: "10%"). And the
// HUD's counters in theirs stay inside their panels.
TEST(LevelSnapshot, LabelsSetInTheFacesTheyNameFitWhereTheGameLaysThemOut) {
  // The brain's level script up to the full ring.
  std::ifstream in(fs::path(TEST_DATA_DIR) / ".." / "scripts" / "brain_level1.txt");
  std::stringstream upTo;
  for (std::string line; std::getline(in, line);) {
    upTo << line << "\n";
    if (line == "expect node Brain_Surgery/@progressLabel text 100") break;
  }
  ASSERT_NE(upTo.str().find("text 100"), std::string::npos) << "the brain's script no longer fills the ring";
  Shot shot;
  shoot("progress", upTo.str(), shot);
  ASSERT_NE(shot.picture, nullptr);
  std::vector<Drawn> drawn;
  collect(shot.dump["scenes"][0], true, drawn);

  const Drawn* number = find(drawn, "100");
  const Drawn* sign = find(drawn, "%");
  ASSERT_TRUE(number && sign) << "no progress label reading 100 and its sign";
  // The digits are white under the dial's translucent pictures: far brighter
  // than what lies around them (the dial's colours, the text's black outline).
  double x0 = std::min(number->box.x, sign->box.x) - 20, x1 = std::max(number->box.x + number->box.w, sign->box.x + sign->box.w) + 20;
  double y0 = std::min(number->box.y, sign->box.y) - 6, y1 = std::max(number->box.y + number->box.h, sign->box.y + sign->box.h) + 6;
  Box dial{x0, y0, x1 - x0, y1 - y0};
  const uint8_t* under = pixelAt(shot.picture, int(x0) + 2, int(y0) + 2);
  int background = under[0] + under[1] + under[2];
  // The dial's own name may be written over the digits' top, in plain white
  // and grey; the digits take the dial's hue.
  auto bright = [background](const uint8_t* p) {
    return p[0] + p[1] + p[2] > background + 90 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 25;
  };
  std::vector<std::pair<int, int>> runs = inkRuns(shot.picture, dial, bright);
  std::string seen;
  for (auto& r : runs) seen += " " + std::to_string(r.first) + ".." + std::to_string(r.second);
  ASSERT_EQ(runs.size(), 4u) << "three digits and a sign, apart; ink at columns" << seen;
  double signAt = sign->box.x + sign->box.w / 2;
  EXPECT_TRUE(runs[3].first <= signAt && signAt <= runs[3].second) << "the last run is not the sign's; ink at columns" << seen;
  EXPECT_GT(runs[3].first, runs[2].second + 1) << "the sign touches the last digit";

  // Every HUD label in a panel's row: its ink, in the HUD's colour, stays in
  // the panel.
  for (const char* file : {"money-panel.png", "time-panel.png"}) {
    const Drawn* panel = find(drawn, file);
    ASSERT_NE(panel, nullptr) << file;
    int labels = 0;
    for (const Drawn& d : drawn) {
      double cx = d.box.x + d.box.w / 2, cy = d.box.y + d.box.h / 2;
      if (&d == panel || d.resource.find(".png") != std::string::npos || !panel->box.contains(cx, cy)) continue;
      ++labels;
      Box around{d.box.x - 60, d.box.y - 15, d.box.w + 120, d.box.h + 30};
      auto hud = [](const uint8_t* p) {
        return std::abs(p[0] - 204) < 30 && std::abs(p[1] - 246) < 30 && std::abs(p[2] - 250) < 30;
      };
      std::vector<std::pair<int, int>> letters = inkRuns(shot.picture, around, hud);
      ASSERT_FALSE(letters.empty()) << "label " << d.resource << " in " << file << " shows no ink";
      EXPECT_GE(letters.front().first, panel->box.x) << "label " << d.resource << " leaves " << file;
      EXPECT_LE(letters.back().second, panel->box.x + panel->box.w) << "label " << d.resource << " leaves " << file;
    }
    EXPECT_GT(labels, 0) << "no label in " << file;
  }
}

// ---- placeholders' names

// Whether the picture's pixel at design (x, y) is a name's white ink, seen
// through a fade or a picture drawn over it.
bool whiteInk(SDL_Surface* s, int x, int y) {
  const uint8_t* p = pixelAt(s, x, y);
  return std::min({p[0], p[1], p[2]}) > 150;
}

struct NameScene {
  const char* name;
  const char* script;
  std::vector<const char*> mustRead;  // small buttons whose names a player must read
};

const NameScene kNameScenes[] = {
    {"conversation",
     "until scene main_screen\ntap 331 256\nuntil scene LevelScreenScrollNew 2\nwait 2\ntap 370 540\n"
     "until scene Doctor_Conversation 5\nwait 2\n",
     {}},
    {"exit_popup", "until scene main_screen\nlevel 3\nwait 2\nkey back\nuntil scene Exit_PopUp_Ad_View 2\nwait 1\n",
     {"New_yes-btn.png", "New_no-btn.png"}},
};

void PrintTo(const NameScene& c, std::ostream* os) { *os << c.name; }

class PlaceholderNames : public ::testing::TestWithParam<NameScene> {};

// Two pictures that share their top left corner (the conversation's two
// backgrounds, the exit pop-up's shade and the screen under it) show their
// names one under the other, apart, not written over each other; and the
// pop-up's yes and no, small buttons, have names a player can read: capitals
// at least 9 pixels high.
TEST_P(PlaceholderNames, ReadApartAndLargeEnough) {
  Shot shot;
  shoot(std::string("names-") + GetParam().name, GetParam().script, shot);
  ASSERT_NE(shot.picture, nullptr);
  std::vector<Drawn> drawn;
  collect(shot.dump["scenes"][0], true, drawn);

  int pairs = 0;
  for (size_t i = 0; i < drawn.size(); ++i)
    for (size_t j = i + 1; j < drawn.size(); ++j) {
      const Box &a = drawn[i].box, &b = drawn[j].box;
      double left = a.x, top = a.y + a.h;
      if (drawn[i].resource.find(".png") == std::string::npos || drawn[j].resource.find(".png") == std::string::npos ||
          std::abs(b.x - left) > 2 || std::abs(b.y + b.h - top) > 2 || left < 0 || top > 768 || left > 900 ||
          drawn[i].resource == drawn[j].resource)
        continue;
      ++pairs;
      // The rows of white ink along the shared corner, in bands.
      int bands = 0;
      bool inBand = false;
      for (int y = int(top) - 1; y > int(top) - 90 && y >= 0; --y) {
        bool inked = false;
        for (int x = int(left) + 1; x < int(left) + 120 && !inked; ++x) inked = whiteInk(shot.picture, x, y);
        bands += inked && !inBand;
        inBand = inked;
      }
      EXPECT_GE(bands, 2) << drawn[i].resource << " and " << drawn[j].resource
                          << " share a corner but their names do not lie apart";
    }
  EXPECT_GT(pairs, 0) << "no pictures share a corner here";

  for (const char* file : GetParam().mustRead) {
    const Drawn* d = find(drawn, file);
    ASSERT_NE(d, nullptr) << file;
    // The name's first letter (a capital): its columns, then its rows.
    Box strip{d->box.x + 2, d->box.y + d->box.h - 40, d->box.w - 4, 38};
    std::vector<std::pair<int, int>> letters =
        inkRuns(shot.picture, strip, [](const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; });
    ASSERT_FALSE(letters.empty()) << file << ": no name written";
    int high = -1, low = 1 << 20;
    for (int y = int(strip.y); y < int(strip.y + strip.h); ++y)
      for (int x = letters[0].first; x <= letters[0].second; ++x)
        if (whiteInk(shot.picture, x, y)) {
          high = std::max(high, y);
          low = std::min(low, y);
        }
    EXPECT_GE(high - low + 1, 9) << file << ": its name's first letter is " << high - low + 1 << " pixels high";
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, PlaceholderNames, ::testing::ValuesIn(kNameScenes),
                         [](const ::testing::TestParamInfo<NameScene>& info) { return std::string(info.param.name); });

// ---- the heart's skeleton

// Level 15 played to its new vessels, a snapshot before each goes in and one
// after the second: where a new vessel lies on the heart, its placeholder's
// fill lands over what was there the moment before, and the other vessel's
// place does not change with it.
TEST(LevelSnapshot, EachNewVesselShowsOnTheHeartAsItGoesIn) {
  std::ifstream in(fs::path(TEST_DATA_DIR) / ".." / "scripts" / "heart_level15.txt");
  std::stringstream script;
  const std::string risen = "until node HeartSurgery_View/@newVessel2 position 788 72 4";
  for (std::string line; std::getline(in, line);) {
    script << line << "\n";
    if (line == risen) break;
  }
  ASSERT_NE(script.str().find(risen), std::string::npos) << "the heart's script no longer brings the new vessels";
  fs::path dir = fs::temp_directory_path() / ("level-snapshot-" + std::to_string(::getpid()) + "-heart");
  fs::create_directories(dir);
  const fs::path shots[3] = {dir / "before.png", dir / "one.png", dir / "both.png"};
  script << "wait 0.2\nsnapshot " << shots[0].string() << "\n"
         << "drag 900 118 529 282 1\nwait 0.1\nsnapshot " << shots[1].string() << "\n"
         << "wait 0.6\ndrag 740 72 580 254 1\nwait 0.1\nsnapshot " << shots[2].string() << "\n";
  std::ofstream(dir / "heart.txt") << script.str();
  std::string cmd = std::string(SURGERY_BIN) + " --fresh --quiet --store volatile --frame 1024x768 --data " +
                    (dir / "data").string() + " --script " + (dir / "heart.txt").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  SDL_Surface* picture[3] = {};
  for (int i = 0; i < 3; ++i) {
    SDL_Surface* raw = IMG_Load(shots[i].c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    picture[i] = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
  }
  // Inside each vessel, clear of its outline, its name and the incision's bar;
  // the heartbeat moves it by a few units at most.
  struct Vessel {
    const char* region;
    int x, y;
    int shownIn;  // the first snapshot that has it
  };
  for (const Vessel v : {Vessel{"new-nerve-2", 540, 262, 1}, Vessel{"new-nerve-1", 585, 234, 2}}) {
    const eng::Color3B c = render::placeholderColor(v.region);
    const double a = render::kPlaceholderFillAlpha / 255.0;
    for (int i = 1; i < 3; ++i) {
      const uint8_t* was = pixelAt(picture[i - 1], v.x, v.y);
      const uint8_t* now = pixelAt(picture[i], v.x, v.y);
      const double fill[3] = {double(c.r), double(c.g), double(c.b)};
      for (int k = 0; k < 3; ++k) {
        const double want = i == v.shownIn ? fill[k] * a + was[k] * (1 - a) : was[k];
        EXPECT_NEAR(now[k], want, 4) << v.region << " in snapshot " << i << ", channel " << k;
      }
    }
  }
  for (SDL_Surface* s : picture) SDL_FreeSurface(s);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
