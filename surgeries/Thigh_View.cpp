#include "surgeries/Thigh_View.h"

#include "app/globals.h"
#include "surgeries/placeholder_scene.h"

eng::Scene* Thigh_View::createScene() { return surgery::placeholderScene<Thigh_View>(); }

bool Thigh_View::init() {
  return surgery::buildPlaceholder(this, &Hand_Thigh_View, 10, &coin_Thigh_View, 10);
}
