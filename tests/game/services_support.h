// The services tests' fixture: the shared game-test base on a 1024 x 768 surface,
// with every sound and scene change recorded from the engine's trace.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "eng/eng.h"
#include "game_fixture.h"

namespace services_test {

using game_test::kSdk;
using game_test::resetGlobals;

struct TraceLine {
  double time;
  std::string category, text;
};

class ServicesTest : public game_test::GameTest {
 protected:
  ServicesTest() : GameTest("services_tests") {}

  void SetUp() override {
    GameTest::SetUp();
    eng::setTraceSink([this](double t, const std::string& cat, const std::string& text) {
      lines.push_back({t, cat, text});
    });
    makeView(1024, 768);
  }

  void TearDown() override {
    GameTest::TearDown();
    eng::setTraceSink(nullptr);
  }

  // Effect files played since `from` (an index into `lines`), in order.
  std::vector<std::string> played(size_t from = 0) const {
    std::vector<std::string> out;
    for (size_t i = from; i < lines.size(); ++i) {
      const TraceLine& l = lines[i];
      if (l.category != "audio" || l.text.rfind("play ", 0) != 0) continue;
      std::string rest = l.text.substr(5);
      rest = rest.substr(rest.find(' ') + 1);
      if (auto sp = rest.find(' '); sp != std::string::npos) rest = rest.substr(0, sp);
      out.push_back(rest);
    }
    return out;
  }
  int timesPlayed(const std::string& file, size_t from = 0) const {
    int n = 0;
    for (auto& f : played(from)) n += f == file;
    return n;
  }
  // The id of the last effect of `file` played, 0 if none.
  unsigned lastEffectOf(const std::string& file) const {
    unsigned found = 0;
    for (const TraceLine& l : lines) {
      if (l.category != "audio" || l.text.rfind("play ", 0) != 0) continue;
      std::string rest = l.text.substr(5);
      unsigned id = unsigned(std::stoul(rest.substr(0, rest.find(' '))));
      rest = rest.substr(rest.find(' ') + 1);
      if (rest.substr(0, rest.find(' ')) == file) found = id;
    }
    return found;
  }

  // Reads the store back from its file: what a restart of the game would find.
  int storedOnDisk(const std::string& key) {
    eng::UserDefault::setDataDirectory(dataDir.string());
    return store()->getIntegerForKey(key);
  }

  std::vector<TraceLine> lines;
};

}  // namespace services_test
