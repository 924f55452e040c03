// Bridge to the activity class "org/plumvale/cpp/AppActivity": rating prompt,
// app-open event, analytics, sponsor videos, the level query.
#pragma once

#include <string>

#include "eng/scene.h"

class AdSponsor : public eng::Layer {
 public:
  static eng::Scene* createScene();
  static AdSponsor* create() { return eng::makeRef<AdSponsor>(); }
  bool init() override { return eng::Layer::init(); }

  static void RateGame();
  static void AppOpenMethod();
  static void setFirebaseEvent(const std::string& text);
  static void showSponsorAds();
  static void showVideoSponsorAds();
  static std::string Show_Level_No(int level);
};
