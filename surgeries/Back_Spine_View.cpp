#include "surgeries/Back_Spine_View.h"

#include "app/globals.h"
#include "surgeries/placeholder_scene.h"

eng::Scene* Back_Spine_View::createScene() { return surgery::placeholderScene<Back_Spine_View>(); }

bool Back_Spine_View::init() {
  return surgery::buildPlaceholder(this, &Hand_Back_Spine_View, 10, &coin_Back_Spine_View, 10);
}
