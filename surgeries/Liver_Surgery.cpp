#include "surgeries/Liver_Surgery.h"

#include "app/globals.h"
#include "surgeries/placeholder_scene.h"

eng::Scene* Liver_Surgery::createScene() { return surgery::placeholderScene<Liver_Surgery>(); }

bool Liver_Surgery::init() {
  return surgery::buildPlaceholder(this, &Hand_Liver_Surgery, 20, &Coin_Liver_Surgery, 51);
}
