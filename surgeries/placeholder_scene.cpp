/*
 * Initialises the layer, then creates the optional hint layer and the HUD, storing each through
 * its out-pointer before testing it, so a failed creation leaves null there.
 */
#include "surgeries/placeholder_scene.h"

#include "bridges/viewScale.h"
#include "services/Hand_Indication.h"
#include "services/coin_panal.h"

namespace surgery {

bool buildPlaceholder(eng::Layer* layer, Hand_Indication** hand, int handZ, coin_panal** hud,
                      int hudZ) {
  if (!layer->eng::Layer::init()) return false;
  if (hand) {
    *hand = Hand_Indication::create();
    if (!*hand) return false;
    layer->addChild(*hand, handZ);
  }
  *hud = coin_panal::create();
  if (!*hud) return false;
  layer->addChild(*hud, hudZ);
  viewScale(layer);
  return true;
}

}  // namespace surgery
