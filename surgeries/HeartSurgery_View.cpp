#include "surgeries/HeartSurgery_View.h"

#include "app/globals.h"
#include "surgeries/placeholder_scene.h"

eng::Scene* HeartSurgery_View::createScene() { return surgery::placeholderScene<HeartSurgery_View>(); }

bool HeartSurgery_View::init() {
  return surgery::buildPlaceholder(this, nullptr, 0, &Coin_Heart_Surgery, 51);
}
