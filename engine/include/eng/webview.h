// A web view placeholder: headless it shows nothing; its box converts to frame
// pixels for the icon advertisement.
#pragma once

#include "eng/node.h"

namespace eng {

class WebView : public Node {
 public:
  static WebView* create();
  bool init() override;
  // The view's world box in frame pixels, origin top left (x, y, width, height).
  Rect getFrameRect() const;
 protected:
  WebView() = default;
};

}  // namespace eng
