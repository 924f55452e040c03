#include "surgeries/Neck_Surgery_View.h"

#include "app/globals.h"
#include "surgeries/placeholder_scene.h"

eng::Scene* Neck_Surgery_View::createScene() { return surgery::placeholderScene<Neck_Surgery_View>(); }

bool Neck_Surgery_View::init() {
  return surgery::buildPlaceholder(this, &Hand_Neck_Surgery_View_View, 10, &coin_Neck_Surgery_View_View, 10);
}
