// What the tool-come scene tests share beyond their own scene's support.
#pragma once

#include <string>

#include "eng/label.h"
#include "eng/node.h"

namespace tool_come_test {

// The price a thumb shows: the text of its first label, "" when it has none.
inline std::string label(const eng::Node* thumb) {
  for (eng::Node* child : thumb->getChildren()) {
    if (auto* l = dynamic_cast<eng::Label*>(child)) return l->getString();
  }
  return "";
}

}  // namespace tool_come_test
