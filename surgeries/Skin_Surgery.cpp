#include "surgeries/Skin_Surgery.h"

#include "app/globals.h"
#include "surgeries/placeholder_scene.h"

eng::Scene* Skin_Surgery::createScene() { return surgery::placeholderScene<Skin_Surgery>(); }

bool Skin_Surgery::init() {
  return surgery::buildPlaceholder(this, &Hand_Skin_Surgery, 20, &Coin_Skin_Surgery, 51);
}
