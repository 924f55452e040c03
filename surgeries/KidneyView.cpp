#include "surgeries/KidneyView.h"

#include "app/globals.h"
#include "surgeries/placeholder_scene.h"

eng::Scene* KidneyView::createScene() { return surgery::placeholderScene<KidneyView>(); }

bool KidneyView::init() {
  return surgery::buildPlaceholder(this, &Hand_Kindney_View, 10, &coin_Kidney_View, 10);
}
