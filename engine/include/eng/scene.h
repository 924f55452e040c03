// Scenes and layers: full-window nodes whose position places their bottom-left
// corner while scale and rotation pivot about the anchor point (default centre).
#pragma once

#include "eng/node.h"

namespace eng {

class Scene : public Node {
 public:
  static Scene* create();
  bool init() override;
 protected:
  Scene() = default;
};

class Layer : public Node {
 public:
  static Layer* create();
  bool init() override;
 protected:
  Layer() = default;
};

// A layer filled with one colour (pop-up backdrops).
class LayerColor : public Layer {
 public:
  static LayerColor* create(const Color4B& color);
  static LayerColor* create(const Color4B& color, float width, float height);
  bool init(const Color4B& color, float width, float height);
 protected:
  LayerColor() = default;
};

}  // namespace eng
