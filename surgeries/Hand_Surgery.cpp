#include "surgeries/Hand_Surgery.h"

#include "app/globals.h"
#include "surgeries/placeholder_scene.h"

eng::Scene* Hand_Surgery::createScene() { return surgery::placeholderScene<Hand_Surgery>(); }

bool Hand_Surgery::init() {
  return surgery::buildPlaceholder(this, &Hand_Hand_Surgery, 10, &coin_Hand_Surgery, 10);
}
