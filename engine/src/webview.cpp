// The web view shows nothing here; the game only uses it to turn a design-unit
// rectangle into the frame pixels that the advertising SDK expects.

#include "eng/webview.h"

#include <new>

#include "eng/director.h"
#include "autorelease.h"

namespace eng {

WebView* WebView::create() {
  return detail::initOrRelease(new (std::nothrow) WebView());
}

// Centred on its position, like the other widgets.
bool WebView::init() {
  if (!Node::init()) return false;
  setAnchorPoint(Vec2(0.5f, 0.5f));
  return true;
}

Rect WebView::getFrameRect() const {
  const Size& s = getContentSize();
  Rect box = getNodeToWorldTransform().applyRect(Rect(0, 0, s.width, s.height));
  Director* director = Director::getInstance();
  GLView* view = director->getOpenGLView();
  if (!view) {
    // No surface yet: frame pixels are design units.
    float h = director->getWinSize().height;
    return Rect(box.getMinX(), h - box.getMaxY(), box.size.width, box.size.height);
  }
  Vec2 topLeft = view->designToFrame(Vec2(box.getMinX(), box.getMaxY()));
  return Rect(topLeft.x, topLeft.y, box.size.width * view->getScaleX(),
              box.size.height * view->getScaleY());
}

}  // namespace eng
