// The size tables stand in for the real images, so an image has one size: a
// name given two sizes by two tables would make one scene's boxes depend on
// which table happens to load last. And every picture a level draws has a size
// of its own: a picture the tables miss is drawn as a small default square,
// which on screen hides the scene (a background or a patient the size of a
// thumb).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "eng/log.h"
#include "host.h"
#include "real_game.h"

namespace {

TEST(AssetSizes, EveryImageHasOneSizeAcrossTheTables) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(SURGERY_ASSET_DIR) / "sizes";
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  struct Seen {
    std::string table;
    std::string size;
  };
  std::map<std::string, Seen> seen;
  int entries = 0;
  for (const auto& file : fs::directory_iterator(dir)) {
    if (file.path().extension() != ".txt") continue;
    std::ifstream in(file.path());
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      // Names may hold blanks: the size is the last two fields.
      const auto h = line.find_last_of(' ');
      const auto w = line.find_last_of(' ', h - 1);
      ASSERT_NE(w, std::string::npos) << file.path() << ": " << line;
      const std::string name = line.substr(0, w);
      const std::string size = line.substr(w + 1);
      ++entries;
      auto [it, fresh] = seen.try_emplace(name, Seen{file.path().filename().string(), size});
      EXPECT_TRUE(fresh || it->second.size == size)
          << name << " is " << it->second.size << " in " << it->second.table << " but " << size
          << " in " << file.path().filename().string();
    }
  }
  EXPECT_GT(entries, 0);
}

}  // namespace

// Each level script plays its level to the reward, so every picture its steps
// bring up is looked up.

namespace {

namespace fs = std::filesystem;

// Plays `script` from a fresh store of its own; returns the host's exit status
// and collects the pictures reported as having no size.
int playCollectingUnsized(const fs::path& script, const std::string& assetDir,
                          std::vector<std::string>& unsized) {
  const fs::path data = fs::temp_directory_path() /
                        ("sizes-" + script.stem().string() + "-" + std::to_string(::getpid()));
  std::vector<std::string> args = {"--fresh", "--quiet", "--data", data.string(), "--script",
                                   script.string()};
  if (!assetDir.empty()) args.insert(args.end(), {"--assets", assetDir});
  eng::LogCapture log;
  const int status = runHost(args, gameHooks());
  const std::regex noSize("no size for image (.+) \\(.*");
  for (const auto& line : log.lines()) {
    std::smatch m;
    if (line.tag == "texture" && std::regex_match(line.text, m, noSize)) unsized.push_back(m[1]);
  }
  std::error_code ec;
  fs::remove_all(data, ec);
  return status;
}

std::vector<std::string> levelScripts() {
  std::vector<std::string> names;
  const std::regex level(".*_level[0-9]+\\.txt");
  for (const auto& e : fs::directory_iterator(SCRIPT_DIR))
    if (std::regex_match(e.path().filename().string(), level))
      names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class LevelPictures : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelPictures, EveryPictureTheLevelDrawsHasASize) {
  std::vector<std::string> unsized;
  const fs::path script = fs::path(SCRIPT_DIR) / (GetParam() + ".txt");
  ASSERT_EQ(playCollectingUnsized(script, "", unsized), 0) << script;
  std::string list;
  for (const auto& name : unsized) list += " " + name;
  EXPECT_TRUE(unsized.empty()) << unsized.size() << " pictures without a size:" << list;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelPictures, ::testing::ValuesIn(levelScripts()),
                         [](const auto& info) { return info.param; });

// The check above sees a missing line: an asset folder whose tables lack the
// brain's background reports that picture, once, and nothing else.
TEST(LevelPicturesCheck, ATableWithoutALineReportsThatPictureOnce) {
  const fs::path assets =
      fs::temp_directory_path() / ("sizes-assets-" + std::to_string(::getpid()));
  fs::remove_all(assets);
  fs::create_directories(assets / "sizes");
  const std::string dropped = "brain_surgery_bgvek.png";
  int droppedLines = 0;
  for (const auto& table : fs::directory_iterator(fs::path(SURGERY_ASSET_DIR) / "sizes")) {
    if (table.path().extension() != ".txt") continue;
    std::ifstream in(table.path());
    std::ofstream out(assets / "sizes" / table.path().filename());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(dropped + " ", 0) == 0) {
        ++droppedLines;
        continue;
      }
      out << line << "\n";
    }
  }
  ASSERT_EQ(droppedLines, 1);
  std::vector<std::string> unsized;
  EXPECT_EQ(playCollectingUnsized(fs::path(SCRIPT_DIR) / "brain_level1.txt", assets.string(),
                                  unsized),
            0);
  EXPECT_EQ(unsized, std::vector<std::string>{dropped});
  std::error_code ec;
  fs::remove_all(assets, ec);
}

}  // namespace
