// Level 9: the lungs surgery. Until its operation is built the level opens as the
// smallest surgery scene: its HUD over an empty layer.
#pragma once

#include "eng/scene.h"

class lungs_Surgery : public eng::Layer {
 public:
  // The level table's factory: a new scene holding one initialised layer.
  static eng::Scene* createScene();
  bool init() override;
};
