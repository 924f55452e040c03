// Scenes and layers fill the window; their position places the bottom-left
// corner while scale and rotation pivot about the centre, which is what lets the
// game squeeze a whole layer under a banner about its bottom edge.
#include "eng/scene.h"

#include <new>

#include "autorelease.h"
#include "eng/director.h"

namespace eng {

namespace {

void fillWindow(Node* n) {
  n->setContentSize(Director::getInstance()->getWinSize());
  n->setIgnoreAnchorPointForPosition(true);
  n->setAnchorPoint(Vec2(0.5f, 0.5f));
}

}  // namespace

Scene* Scene::create() { return detail::initOrRelease(new (std::nothrow) Scene()); }

bool Scene::init() {
  if (!Node::init()) return false;
  fillWindow(this);
  return true;
}

Layer* Layer::create() { return detail::initOrRelease(new (std::nothrow) Layer()); }

bool Layer::init() {
  if (!Node::init()) return false;
  fillWindow(this);
  return true;
}

LayerColor* LayerColor::create(const Color4B& color) {
  Size win = Director::getInstance()->getWinSize();
  return create(color, win.width, win.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
  return detail::initOrRelease(new (std::nothrow) LayerColor(), color, width, height);
}

bool LayerColor::init(const Color4B& color, float width, float height) {
  if (!Layer::init()) return false;
  setContentSize(Size(width, height));
  setColor(Color3B{color.r, color.g, color.b});
  setOpacity(color.a);
  return true;
}

}  // namespace eng
