// The size tables stand in for the real images, so an image has one size: a
// name given two sizes by two tables would make one scene's boxes depend on
// which table happens to load last.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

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
