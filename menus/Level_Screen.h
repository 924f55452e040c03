// A second, two-page level select of picture panels. No screen opens it.
#pragma once

#include <vector>

#include "eng/eng.h"

class Level_Screen : public eng::Layer {
 public:
  static eng::Scene* createScene();
  static Level_Screen* create() { return eng::makeRef<Level_Screen>(); }
  bool init() override;

  bool onTouchBegan(eng::Touch* touch, eng::Event* event);
  void onKeyReleased(eng::KeyCode key, eng::Event* event);
  void menuCloseCallback(eng::Ref* sender);

 private:
  void flipPage();

  eng::Sprite* backButton = nullptr;
  eng::Sprite* moreGames = nullptr;
  eng::Sprite* pageArrow = nullptr;
  eng::Sprite* Sponsor_Btn = nullptr;
  eng::Sprite* icon = nullptr;
  std::vector<eng::Sprite*> panels;  // by level
  std::vector<eng::Sprite*> titles;  // by level
  int page = 1;
  // A level's panel has been tapped.
  bool Level_Tapped = false;
  // The back button or the back key has been answered.
  bool Back_Tapped = false;
  // One way out: a level or back to the main screen, once.
  bool wayOutTaken() const { return Level_Tapped || Back_Tapped; }
};
