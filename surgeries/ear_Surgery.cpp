#include "surgeries/ear_Surgery.h"

#include "app/globals.h"
#include "surgeries/placeholder_scene.h"

eng::Scene* ear_Surgery::createScene() { return surgery::placeholderScene<ear_Surgery>(); }

bool ear_Surgery::init() {
  return surgery::buildPlaceholder(this, nullptr, 0, &Coin_ear_Surgery, 10);
}
