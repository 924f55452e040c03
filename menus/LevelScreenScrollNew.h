// The level select: eighteen level buttons, three to a row, in a vertical list.
#pragma once

#include <vector>

#include "eng/eng.h"
#include "menus/LevelStrip.h"

class LevelScreenScrollNew : public eng::Layer {
 public:
  static eng::Scene* createScene();
  static LevelScreenScrollNew* create() { return eng::makeRef<LevelScreenScrollNew>(); }
  bool init() override;

  void OnButtonClick(eng::Ref* sender, eng::ui::TouchEventType eventType);
  // The advertising calls of a level start from this screen, in its order; the
  // start is counted after them.
  static void levelStartAds();
  void color_testScroll(eng::Ref* sender, eng::ui::ScrollEventType eventType);

  bool onTouchBegan(eng::Touch* touch, eng::Event* event);
  void onTouchMoved(eng::Touch* touch, eng::Event* event);
  void onTouchEnded(eng::Touch* touch, eng::Event* event);

  eng::ui::ScrollView* scrollView = nullptr;
  eng::Sprite* scrollThumb = nullptr;
  std::vector<levels::LevelButton> levelButtons;  // by level
  bool Level_Tapped = false;

 private:
  eng::Vec2 touchPoint;
  eng::Sprite* background = nullptr;
  eng::Sprite* panel = nullptr;
  eng::Sprite* scrollTrack = nullptr;
  std::vector<eng::Vec2> LevelSlot;
};
