// The coin shop a surgery's own pop-up would push. Nothing in the game reaches it
// (those pop-ups never open); it keeps its coin count in step with the store and
// its rewarded-video pop-up answers like the HUD's.
#pragma once

#include <array>

#include "bridges/PromolyRewardListener.h"
#include "eng/eng.h"

class PurchaseScene : public eng::Layer, private PromolyRewardListener {
 public:
  static eng::Scene* createScene();
  static PurchaseScene* create();
  ~PurchaseScene() override;
  bool init() override;

  virtual bool onTouchBegan(eng::Touch* touch, eng::Event* event);
  virtual void onTouchMoved(eng::Touch* touch, eng::Event* event);
  virtual void onTouchEnded(eng::Touch* touch, eng::Event* event);
  void onKeyReleased(eng::KeyCode code, eng::Event* event);
  void onRewardAdLoaded() override {}
  void onRewardAdFailedToLoad() override {}
  void onUserEarnedReward() override;

  void CoinLabelPrint(float dt);
  // The price of item 1..32 as (coins per flying coin, total); other items leave it.
  void store_value(int item);
  void Coin_Reduce(eng::Vec2 to, int count);
  void videoadopen();
  void videoOnButtonClick(eng::Ref* sender, eng::ui::TouchEventType type);
  void nextmove() {}
  void progressbar_Come(float dt) { (void)dt; }
  void progressbar_go(float dt) { (void)dt; }
  void ToolCome(int stage) { (void)stage; }
  void ToolOut(int stage) { (void)stage; }

  int coinCount = 0;
  int pricePerCoin = 0;
  int priceTotal = 0;
  eng::Vec2 touchPos;
  eng::Layer* Video_Popup = nullptr;
  eng::ui::Button* Watch_Btn = nullptr;
  eng::ui::Button* Close_Btn = nullptr;
  std::array<eng::Sprite*, 50> Coin_Pool{};
  int Video_Tag = 0;

 private:
  void closeVideoPopup();
  eng::Sprite* videoGuard = nullptr;
};
