// The title menu: play, more games, the channel (sponsor video) button and the
// icon ad. The back key ends the program.
#pragma once

#include "eng/eng.h"

class main_screen : public eng::Layer {
 public:
  static eng::Scene* createScene();
  static main_screen* create() { return eng::makeRef<main_screen>(); }
  bool init() override;

  bool onTouchBegan(eng::Touch* touch, eng::Event* event);
  void onTouchMoved(eng::Touch* touch, eng::Event* event);
  void onTouchEnded(eng::Touch* touch, eng::Event* event);
  void onKeyReleased(eng::KeyCode key, eng::Event* event);
  void menuCloseCallback(eng::Ref* sender);

 private:
  eng::Vec2 touchPoint;
  eng::Sprite* background = nullptr;
  eng::Sprite* icon = nullptr;
  // Opacity 255: can be pressed; 254 for the 1 s after a press.
  eng::Sprite* channelButton = nullptr;
  eng::Sprite* moreGamesButton = nullptr;
  // Opacity 255: can be pressed; 253 once pressed.
  eng::Sprite* playButton = nullptr;
  eng::ProgressTimer* title = nullptr;
  eng::SkeletonAnimation* doctor = nullptr;
};
