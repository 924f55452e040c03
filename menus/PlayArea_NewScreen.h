// The in-level level list, pushed over a paused surgery by the HUD: a three-column
// grid of the levels, least played first, and a close button back to the surgery.
#pragma once

#include <vector>

#include "eng/eng.h"
#include "menus/LevelStrip.h"

class PlayArea_NewScreen : public eng::Layer {
 public:
  static eng::Scene* createScene();
  static PlayArea_NewScreen* create() { return eng::makeRef<PlayArea_NewScreen>(); }
  bool init() override;

  void OnButtonClick(eng::Ref* sender, eng::ui::TouchEventType eventType);
  void CloseButton_OnButtonClick(eng::Ref* sender, eng::ui::TouchEventType eventType);
  void color_testScroll(eng::Ref* sender, eng::ui::ScrollEventType eventType);
  void menuCloseCallback(eng::Ref* sender);

  bool onTouchBegan(eng::Touch* touch, eng::Event* event);
  void onTouchMoved(eng::Touch* touch, eng::Event* event);
  void onTouchEnded(eng::Touch* touch, eng::Event* event);

  eng::ui::ScrollView* grid = nullptr;
  std::vector<levels::LevelButton> levelButtons;  // by level
  eng::Sprite* Scroll_Knob = nullptr;
  eng::Sprite* MoreGame_Btn = nullptr;
  eng::ui::Button* closeButton = nullptr;
  eng::Sprite* iconPlaceholder = nullptr;
  // A level has been started from the list.
  bool Level_Tapped = false;
  // The close button has been tapped.
  bool Closed = false;
  // One way out: a level start or the close button, once.
  bool wayOutTaken() const { return Level_Tapped || Closed; }

 private:
  eng::Vec2 touchPoint;
  eng::Sprite* scrollTrack = nullptr;
};
