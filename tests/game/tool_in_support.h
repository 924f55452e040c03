// What the eye and toe level tests share on top of the surgery fixture: the
// level's stages replayed from the start by name each time, so that a test can
// reach a step, try something there and play a named stage again. Stages named
// "again: ..." are played only when a test asks for them by name.
#pragma once

#include <string>

#include "surgery_support.h"

namespace tool_in_test {

class ReplayTest : public surgery_test::SurgeryTest {
 protected:
  // Plays every stage from `from` (the first when empty) up to `name`, not
  // including it (to the end when empty).
  void playUntil(const std::string& name, const std::string& from = "") {
    bool playing = from.empty();
    for (const Stage& stage : stages()) {
      if (stage.name == name) return;
      if (stage.name == from) playing = true;
      if (!playing || stage.name.starts_with("again:")) continue;
      stage.play();
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "the level broke at stage \"" << stage.name << "\"";
        return;
      }
    }
    if (!name.empty()) ADD_FAILURE() << "no stage named " << name;
  }
  // Plays the stage `name` once more, wherever the level stands.
  void playStage(const std::string& name) {
    for (const Stage& stage : stages()) {
      if (stage.name == name) return stage.play();
    }
    ADD_FAILURE() << "no stage named " << name;
  }
};

}  // namespace tool_in_test
