#include "surgeries/Foot_Surgery.h"

#include "app/globals.h"
#include "surgeries/placeholder_scene.h"

eng::Scene* Foot_Surgery::createScene() { return surgery::placeholderScene<Foot_Surgery>(); }

bool Foot_Surgery::init() {
  return surgery::buildPlaceholder(this, nullptr, 0, &Coin_Foot_Surgery, 51);
}
