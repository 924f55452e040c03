// Puts every shared global back to its load-time value, and clears the scene
// pointers, which dangle once the engine is reset.
#pragma once

#include <initializer_list>

#include "app/globals.h"

namespace game_test {

// Overwrites the shared globals in place; the fixture calls it from both SetUp and TearDown, after
// the engine reset, so no test starts with the coins, level or scene pointers another left behind.
inline void resetGlobals() {
  DC_Var = 1;
  LEVELNO = 0;
  MaxLevel = 18;
  for (int& v : LevelValue) v = 0;
  Total_Coin = CoinGetVar = passvaluegobel = 0;
  TimerManage = RateUsManage = false;
  LockManage = false;
  app_cnt = 0;
  StoreiconadX = StoreiconadY = 0;
  ResolutionSize = eng::Size();
  // makeView() sets this again to the frame height, so it has to run after this reset.
  Device_Resosultion_Height = 0;
  promolyRewardListener = nullptr;
  // The list holds the addresses of the globals, so the loop nulls the pointers themselves, not
  // copies; nothing is deleted here.
  for (Hand_Indication** h : {&Hand_Back_Spine_View, &Hand_Brain_Surgery, &Hand_Eye_View, &Hand_Finger_Surgery,
                              &Hand_Hand_Surgery, &Hand_Kindney_View, &Hand_Knee_Surgery, &Hand_Liver_Surgery,
                              &Hand_Neck_Surgery_View_View, &Hand_Ribs_Surgery, &Hand_Skin_Surgery,
                              &Hand_Soulder_View, &Hand_Thigh_View})
    *h = nullptr;
  for (coin_panal** c : {&coin_Back_Spine_View, &coin_Eye_View, &coin_Hand_Surgery, &coin_Kidney_View,
                         &coin_Knee_Surgery, &coin_Neck_Surgery_View_View, &coin_Ribs_Surgery, &coin_Soulder_View,
                         &coin_Thigh_View, &Coin_Brain_Surgery, &Coin_Finger_Surgery, &Coin_Foot_Surgery,
                         &Coin_Heart_Surgery, &Coin_Liver_Surgery, &Coin_Skin_Surgery, &Coin_Too_Surgery,
                         &Coin_ear_Surgery, &Coin_lungs_Surgery})
    *c = nullptr;
}

}  // namespace game_test
