// The question on leaving a surgery, pushed over it by the HUD: yes to the level
// select, no back to the surgery, more games, or another level from the strip.
#pragma once

#include <vector>

#include "eng/eng.h"
#include "menus/LevelStrip.h"

class Exit_PopUp_Ad_View : public eng::Layer {
 public:
  static eng::Scene* scene();
  static eng::Scene* createScene() { return scene(); }
  static Exit_PopUp_Ad_View* create() { return eng::makeRef<Exit_PopUp_Ad_View>(); }
  bool init() override;

  void Yes_touchEvent(eng::Ref* sender, eng::ui::TouchEventType type);
  void No_touchEvent(eng::Ref* sender, eng::ui::TouchEventType type);
  void More_touchEvent(eng::Ref* sender, eng::ui::TouchEventType type);
  void OnButtonClick(eng::Ref* sender, eng::ui::TouchEventType eventType);
  void color_testScroll(eng::Ref* sender, eng::ui::ScrollEventType eventType);
  void menuCloseCallback(eng::Ref* sender);
  void bg_METHOD();

  bool onTouchBegan(eng::Touch* touch, eng::Event* event);
  void onTouchMoved(eng::Touch* touch, eng::Event* event);
  void onTouchEnded(eng::Touch* touch, eng::Event* event);

  eng::ui::Button* Bg_Btn = nullptr;
  eng::ui::Button* Dim_Btn = nullptr;
  eng::Sprite* Popup_Panel = nullptr;
  eng::ui::Button* Yes_Btn = nullptr;
  eng::ui::Button* No_Btn = nullptr;
  eng::ui::Button* MoreGame_Btn = nullptr;
  eng::ui::ScrollView* strip = nullptr;
  std::vector<levels::LevelButton> levelButtons;  // by level
  // A level has been started from the strip.
  bool Level_Tapped = false;
  // Yes or no has been answered.
  bool Answered = false;
  // One way out per pop-up: yes, no or a level start, whichever comes first.
  bool wayOutTaken() const { return Level_Tapped || Answered; }

 private:
  eng::Size winSize;
  eng::Vec2 touchPoint;
  bool scrolling = false;
};
