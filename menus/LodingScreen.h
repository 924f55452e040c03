// The splash: title, a bar that fills while the SDK loads an interstitial, then
// the main menu.
#pragma once

#include "eng/eng.h"

class LodingScreen : public eng::Layer {
 public:
  static eng::Scene* createScene();
  static LodingScreen* create() { return eng::makeRef<LodingScreen>(); }
  bool init() override;

  void progress_done(float dt);
  void AdLoad(float dt);
  void progressbar_fill_start();
  void menuCloseCallback(eng::Ref* sender);

  bool onTouchBegan(eng::Touch* touch, eng::Event* event);

  int progressCount = 0;

 private:
  void leaveForMainMenu();

  eng::Size screenSize;
  float fitX = 1.f, fitY = 1.f;
  eng::Sprite* background = nullptr;
  eng::Sprite* title = nullptr;
  eng::Sprite* moreGamesButton = nullptr;
  eng::Sprite* playButton = nullptr;
  eng::ProgressTimer* progressBar = nullptr;
  // Set once the main menu is on its way: the play button and the full bar may
  // both ask for it in one frame, and only one may.
  bool leaving = false;
};
