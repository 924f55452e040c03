// What the tests of the scenes that keep a state per tool (ear, lungs) share:
// the fixture's rub, the price a thumb shows, and test names made from stage
// names.
#pragma once

#include <cctype>
#include <string>

#include "eng/label.h"
#include "surgery_support.h"

namespace tool_state_test {

using eng::Vec2;

class ToolStateTest : public surgery_test::SurgeryTest {
 protected:
  // A finger whose moves stay on one point (a pixel apart) `n` times.
  void rubAt(Vec2 p, int n) {
    for (int i = 0; i < n; ++i) move(p + Vec2(float(i % 2), 0));
  }
};

// The text of the price label on a thumb ("" when it has none).
inline std::string label(const eng::Node* thumb) {
  for (eng::Node* child : thumb->getChildren()) {
    if (auto* l = dynamic_cast<eng::Label*>(child)) return l->getString();
  }
  return "";
}

// A parameterised test's name from its case's stage: all but letters and digits
// become '_'.
struct StageName {
  template <class Info>
  std::string operator()(const Info& info) const {
    std::string name;
    for (char ch : std::string(info.param.stage)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
  }
};

}  // namespace tool_state_test
