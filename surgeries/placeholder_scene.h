// The smallest surgery scene: the layer with its hint layer (where the scene has
// one) and its HUD at the scene's z-orders, stored in the scene's globals, and
// the banner fitting. A level whose operation is not built yet opens as this, so
// the level flow (conversation, countdown, hearts, next level) runs through it.
#pragma once

#include "eng/ref.h"
#include "eng/scene.h"

class Hand_Indication;
class coin_panal;

namespace surgery {

// Builds the layer's body: when `hand` is given, a hint layer at z `handZ`
// stored in *hand; then a HUD at z `hudZ` stored in *hud; then viewScale.
// False when the layer or one of its parts cannot be made.
bool buildPlaceholder(eng::Layer* layer, Hand_Indication** hand, int handZ, coin_panal** hud,
                      int hudZ);

// A new scene holding one initialised T (empty when T's initialisation fails).
template <class T>
eng::Scene* placeholderScene() {
  eng::Scene* scene = eng::Scene::create();
  if (T* layer = eng::makeRef<T>()) scene->addChild(layer);
  return scene;
}

}  // namespace surgery
