#include "surgeries/Finger_Surgery.h"

#include "app/globals.h"
#include "surgeries/placeholder_scene.h"

eng::Scene* Finger_Surgery::createScene() { return surgery::placeholderScene<Finger_Surgery>(); }

bool Finger_Surgery::init() {
  return surgery::buildPlaceholder(this, &Hand_Finger_Surgery, 20, &Coin_Finger_Surgery, 51);
}
