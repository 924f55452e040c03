// What the advertising SDK reports about a rewarded video, delivered on the
// engine thread to the one registered listener (Promoly::setPromolyRewardListener).
#pragma once

class PromolyRewardListener {
 public:
  virtual void onRewardAdLoaded() = 0;
  virtual void onRewardAdFailedToLoad() = 0;
  virtual void onUserEarnedReward() = 0;

 protected:
  // Not deleted through this interface: the implementers are engine nodes, which
  // unregister themselves before they go.
  ~PromolyRewardListener() = default;
};
