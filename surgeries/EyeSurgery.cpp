#include "surgeries/EyeSurgery.h"

#include "app/globals.h"
#include "surgeries/placeholder_scene.h"

eng::Scene* EyeSurgery::createScene() { return surgery::placeholderScene<EyeSurgery>(); }

bool EyeSurgery::init() {
  return surgery::buildPlaceholder(this, &Hand_Eye_View, 10, &coin_Eye_View, 10);
}
