#include "surgeries/Too_Surgery.h"

#include "app/globals.h"
#include "surgeries/placeholder_scene.h"

eng::Scene* Too_Surgery::createScene() { return surgery::placeholderScene<Too_Surgery>(); }

bool Too_Surgery::init() {
  return surgery::buildPlaceholder(this, nullptr, 0, &Coin_Too_Surgery, 51);
}
