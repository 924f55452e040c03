#include "surgeries/SoulderView.h"

#include "app/globals.h"
#include "surgeries/placeholder_scene.h"

eng::Scene* SoulderView::createScene() { return surgery::placeholderScene<SoulderView>(); }

bool SoulderView::init() {
  return surgery::buildPlaceholder(this, &Hand_Soulder_View, 10, &coin_Soulder_View, 10);
}
