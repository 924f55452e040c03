// A HUD running over an empty surgery layer, for the HUD and coin tests, while
// DC_Var names level 3: a restart opens that level's scene through the level
// table, and the test finds the new HUD in it.
#pragma once

#include "services/coin_panal.h"
#include "services/level_scene.h"
#include "services_support.h"

namespace services_test {

class HudTest : public ServicesTest {
 protected:
  static constexpr int kLevel = 3;

  coin_panal* openLevel(int hearts = 3, int coins = 1500) {
    store()->setIntegerForKey("TotalGameHeart", hearts);
    store()->setIntegerForKey("TotalGameCoin", coins);
    store()->flush();
    DC_Var = LEVELNO = kLevel;
    eng::Scene* scene = eng::Scene::create();
    eng::Layer* surgery = eng::Layer::create();
    scene->addChild(surgery);
    coin_panal* hud = coin_panal::create();
    surgery->addChild(hud, 10);
    director()->replaceScene(scene);
    step();
    return hud;
  }
  static std::string clock(const coin_panal* hud) {
    return hud->Min_Label->getString() + ":" + hud->Sec_Label->getString();
  }
  static int heartsShown(const coin_panal* hud) {
    int n = 0;
    for (int i = 1; i <= 3; ++i) n += hud->Heart_Sprite[i]->isVisible();
    return n;
  }
  // Runs the countdown to its end: the time-out comes on the 360th tick.
  static void runOutOfTime() { stepSeconds(360); }
  // The HUD now running (a restart brings a new one).
  static coin_panal* currentHud() {
    coin_panal* found = nullptr;
    if (eng::Scene* s = director()->getRunningScene())
      s->visitInDrawOrder([&found](eng::Node* n) {
        if (!found) found = dynamic_cast<coin_panal*>(n);
      });
    return found;
  }
};

}  // namespace services_test
