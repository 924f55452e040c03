// The in-level HUD every surgery adds on top of its layer: the six-minute
// countdown, three hearts, the coin counter and its flying coins, the level
// buttons (level screen, more games, new game, next level), the out-of-lives
// pop-up and the rewarded-video pop-up. It never swallows a touch: the surgery
// below sees every touch the HUD sees.
#pragma once

#include <array>

#include "bridges/PromolyRewardListener.h"
#include "eng/eng.h"

class coin_panal : public eng::Layer, private PromolyRewardListener {
 public:
  static eng::Scene* createScene();
  static coin_panal* create();
  ~coin_panal() override;
  bool init() override;
  void onEnter() override;

  void onKeyReleased(eng::KeyCode code, eng::Event* event);
  virtual bool onTouchBegan(eng::Touch* touch, eng::Event* event);
  virtual void onTouchMoved(eng::Touch* touch, eng::Event* event);
  virtual void onTouchEnded(eng::Touch* touch, eng::Event* event);

  // The rewarded-video reports; the HUD is registered only on its refill path.
  void onRewardAdLoaded() override;
  void onRewardAdFailedToLoad() override;
  void onUserEarnedReward() override;

  // ---- countdown and level flow ----
  // The countdown tick, every second while TimerManage is false.
  void CounterStart(float dt);
  // Lets the back key through, 1.5 s after creation.
  void EnabledKeyBack();
  // Restarts the surgery of DC_Var without a conversation; the hearts stay as stored.
  void ToLevel(float dt);
  // Pushes the exit pop-up over the surgery.
  void Replace_Level();
  // The next level (18 wraps to 1) through the loading screen.
  void Replace_Next();
  void Replace_Back();
  // Brings Next_Btn from its parking place to (974, 610).
  void Enter_Next_Btn();
  void Exit_Next_Btn();

  // ---- coins ----
  // Spends coins: `count` (at most 50) coins fly from the coin panel to `to`
  // (surgery layer units), each taking passvaluegobel coins (10 when it is 0) as
  // it lands; the last lands (count + 1) x 0.15 s after the call.
  void Coin_Reduce(eng::Vec2 to, int count);
  // The level-end reward by the stored hearts: 5, 4 or 3 coins of 200 for 3, 2 or
  // 1 hearts. It also finishes the level (FinishLevel) if its last hit did not.
  void Money_Get();
  // The hit that finishes the level: the countdown stops for good, and a restart
  // or out-of-lives pop-up that a time-out queued before it no longer comes.
  void FinishLevel();
  void Coin_plusEND(eng::Vec2 from, int count);
  void Coin_plus(eng::Vec2 from, int count);
  void Coin_value_plus();
  void Coin_value_minus();
  void Coin_value_plusEND();
  // Re-reads the stored coins into Total_Coin and the counter, every 0.1 s.
  void CoinPrintMethod(float dt);
  void videoOnButtonClick(eng::Ref* sender, eng::ui::TouchEventType type);
  void EnergyGenerate(int value) { (void)value; }
  void Tap_Sound();
  void Start_Vocal();

  // Reward coins launched by Money_Get and not yet credited.
  int flyingRewardCoins() const { return Flying_Reward; }

  // ---- nodes ----
  std::array<eng::Sprite*, 4> Heart_Sprite{};  // 1..3
  eng::Sprite* Time_Panel = nullptr;
  eng::Sprite* Money_Panel = nullptr;
  std::array<eng::Sprite*, 4> Watch_Icon{};  // 1..3
  eng::Sprite* TimeUp_Flash = nullptr;
  eng::Sprite* NewGame_Btn = nullptr;
  eng::Sprite* Life_Blocker = nullptr;
  eng::Layer* Life_Popup = nullptr;
  eng::Sprite* Life_Panel = nullptr;
  eng::Sprite* Refill_Btn = nullptr;
  eng::Sprite* Levels_Btn = nullptr;
  // Out-of-lives pop-up: 0 closed, 1 open (its buttons answer), 2 a choice was taken.
  int Life_State = 0;
  int Sec_Count = 60;
  int Min_Count = 5;
  eng::Label* Colon_Label = nullptr;
  eng::Label* Min_Label = nullptr;
  eng::Label* Sec_Label = nullptr;
  eng::ParticleSystem* Laser_Particle = nullptr;
  eng::Label* Coin_Label = nullptr;
  static constexpr int kCoinPool = 50;
  std::array<eng::Sprite*, kCoinPool> Coin_Pool{};
  // Invisible; while it runs a delay the back key (2 s) and the video buttons (1 s)
  // are guarded.
  eng::Sprite* Key_Guard = nullptr;
  eng::Sprite* Level_Btn = nullptr;
  // Parked at (1474, 610) until the level end.
  eng::Sprite* Next_Btn = nullptr;
  eng::Sprite* MoreGame_Btn = nullptr;
  eng::Sprite* Previous_Btn = nullptr;
  eng::Vec2 Touch_Pos;
  // The rewarded-video pop-up; surgeries open it for a tool they cannot afford.
  eng::Layer* Video_Popup = nullptr;
  eng::ui::Button* Video_Blocker = nullptr;
  eng::Sprite* Video_Panel = nullptr;
  eng::ui::Button* Watch_Btn = nullptr;
  eng::ui::Button* Close_Btn = nullptr;
  int Video_Tag = 0;

 private:
  void TimeOut();
  void OpenVideoPopup();
  void CloseVideoPopup();
  void ShowHearts(int count);
  // Credits at once the reward coins still in the air and charges the spent
  // coins still in the air, so that leaving the scene mid-flight loses none of
  // the reward and pays the whole price.
  void CreditFlyingReward();
  bool IsOwnListener() const;

  eng::EventListenerKeyboard* keyListener = nullptr;
  int Flying_Reward = 0;
  // The refill's video pop-up was opened and neither closed nor rewarded: the
  // HUD is the reward listener whenever its level is on top.
  bool Awaits_Reward = false;
  // Set by FinishLevel; a finished level cannot time out.
  bool Level_Finished = false;
  // Spent coins launched by Coin_Reduce and not yet charged.
  int Flying_Spend = 0;
};
