#include "surgeries/Knee_Surgery.h"

#include "app/globals.h"
#include "surgeries/placeholder_scene.h"

eng::Scene* Knee_Surgery::createScene() { return surgery::placeholderScene<Knee_Surgery>(); }

bool Knee_Surgery::init() {
  return surgery::buildPlaceholder(this, &Hand_Knee_Surgery, 10, &coin_Knee_Surgery, 10);
}
