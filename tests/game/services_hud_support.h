// A surgery running with its HUD, for the HUD and coin tests: level 3's scene,
// whose HUD the level table's restart opens again.
#pragma once

#include "services/coin_panal.h"
#include "services/level_table.h"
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
    director()->replaceScene(services::surgeryScene(kLevel));
    step();
    return coin_Neck_Surgery_View_View;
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
  static coin_panal* currentHud() { return coin_Neck_Surgery_View_View; }
};

}  // namespace services_test
