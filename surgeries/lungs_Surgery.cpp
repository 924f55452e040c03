#include "surgeries/lungs_Surgery.h"

#include "app/globals.h"
#include "surgeries/placeholder_scene.h"

eng::Scene* lungs_Surgery::createScene() { return surgery::placeholderScene<lungs_Surgery>(); }

bool lungs_Surgery::init() {
  return surgery::buildPlaceholder(this, nullptr, 0, &Coin_lungs_Surgery, 10);
}
