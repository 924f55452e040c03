#include "surgeries/Ribs_Surgery.h"

#include "app/globals.h"
#include "surgeries/placeholder_scene.h"

eng::Scene* Ribs_Surgery::createScene() { return surgery::placeholderScene<Ribs_Surgery>(); }

bool Ribs_Surgery::init() {
  return surgery::buildPlaceholder(this, &Hand_Ribs_Surgery, 10, &coin_Ribs_Surgery, 10);
}
