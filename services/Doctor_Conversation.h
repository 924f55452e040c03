// The case conversation before every surgery: the doctor and the nurse slide in,
// the patient of level DC_Var is shown, two or three lines are typed letter by
// letter with their recorded voices, and the surgery of that level opens through
// the level table with three fresh hearts. A skip button ends the talk early.
#pragma once

#include <array>
#include <string>

#include "eng/eng.h"

class Doctor_Conversation : public eng::Layer {
 public:
  static eng::Scene* createScene();
  static Doctor_Conversation* create();
  ~Doctor_Conversation() override;
  bool init() override;

  bool onTouchBegan(eng::Touch* touch, eng::Event* event);
  void onTouchMoved(eng::Touch* touch, eng::Event* event);
  void onTouchEnded(eng::Touch* touch, eng::Event* event);
  void onKeyReleased(eng::KeyCode code, eng::Event* event);

  // The conversation is never a reward listener; these answer nothing.
  virtual void onRewardAdLoaded() {}
  virtual void onRewardAdFailedToLoad() {}
  virtual void onUserEarnedReward() {}

  // Loads the level's lines, 1 s after creation.
  void textpanelcall(float dt);
  // Starts the next line with its voice.
  void Enter_Text_panel(float dt);
  // The typewriter tick, every 0.08 s while a line is typed.
  void type(float dt);
  // Ends the talk (after the last line or on skip).
  void hidestory();
  // Stores three hearts and opens the surgery of DC_Var, 1 s after hidestory.
  void ToLevel(float dt);
  void ToolBack_Sound(float dt);

  // Kept from the scene's family of screens; nothing here uses them.
  void touchmanage(float dt);
  void ToolCome(int stage) { (void)stage; }
  void ToolOut(int stage) { (void)stage; }
  void progressbar_Come(float dt) { (void)dt; }
  void progressbar_go(float dt) { (void)dt; }

  eng::Vec2 touchPos;
  eng::Sprite* background = nullptr;
  eng::Sprite* popupBack = nullptr;
  eng::SkeletonAnimation* doctorAnim = nullptr;
  eng::SkeletonAnimation* nurseAnim = nullptr;
  // Opacity 255 while the skip button answers, 254 once it cannot.
  eng::Sprite* skipButton = nullptr;
  eng::Sprite* textPanel = nullptr;
  eng::Sprite* patientPicture = nullptr;
  // Indexed 1..3; entry 0 is unused.
  std::array<eng::Label*, 4> lineLabels{};
  std::array<std::string, 4> lineTexts;
  int lineCount = 0;
  // The line being typed, 1-based; 0 before the first.
  int lineNo = 0;
  // Index of the next character of the current line to reveal.
  int letterNo = 0;
  int storyOver = 0;

 private:
  bool touchFlag = false;
};

namespace services {

// One line of a case: its text as typed.
struct CaseTalk {
  int lineCount;
  // Entries 1..lineCount; entry 0 and unused entries are empty.
  std::array<const char*, 4> lines;
  // printf pattern of the voice files, formatted with the line number.
  const char* voicePattern;
};

// The case of a level 1..18, nullptr outside.
const CaseTalk* caseTalk(int level);

}  // namespace services
