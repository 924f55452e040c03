// Between two surgeries: a bar fills for about ten seconds, then the case
// conversation of LEVELNO opens; the strip starts any level at once.
#pragma once

#include <vector>

#include "eng/eng.h"
#include "menus/LevelStrip.h"

class Loading_Screen : public eng::Layer {
 public:
  static eng::Scene* createScene();
  static Loading_Screen* create() { return eng::makeRef<Loading_Screen>(); }
  bool init() override;

  void progressbar_fill_start(float dt);
  void progress_done(float dt);
  void Open_Level(float dt);
  void OnButtonClick(eng::Ref* sender, eng::ui::TouchEventType eventType);
  void color_testScroll(eng::Ref* sender, eng::ui::ScrollEventType eventType);
  void menuCloseCallback(eng::Ref* sender);

  bool onTouchBegan(eng::Touch* touch, eng::Event* event);
  void onTouchMoved(eng::Touch* touch, eng::Event* event);
  void onTouchEnded(eng::Touch* touch, eng::Event* event);

  eng::ui::ScrollView* strip = nullptr;
  std::vector<levels::LevelButton> levelButtons;  // by level
  eng::Sprite* Bar_Back = nullptr;
  eng::ProgressTimer* Bar_Fill = nullptr;
  eng::Label* Percent_Label = nullptr;
  eng::Sprite* Loading_Anim = nullptr;
  eng::Sprite* MoreGame_Btn = nullptr;
  eng::Sprite* Sponsor_Btn = nullptr;
  // One level start per visit, whether from the strip or the full bar.
  bool Level_Tapped = false;
  bool Rate_Asked = false;

 private:
  eng::Vec2 touchPoint;
  bool scrolling = false;
};
