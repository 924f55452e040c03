#include "bridges/PromolyCallbacks.h"

#include "app/globals.h"
#include "bridges/PromolyRewardListener.h"
#include "eng/director.h"

namespace {

// The listener changes nodes and the settings store, and the registration is
// read and changed on the engine thread only; so whatever thread the SDK reports
// on, the test and the call happen there.
void deliver(void (PromolyRewardListener::*report)()) {
  eng::Director::getInstance()->postToEngineThread([report] {
    if (promolyRewardListener) (promolyRewardListener->*report)();
  });
}

}  // namespace

extern "C" {

void Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnRewardADLoaded(void*, void*) {
  LockManage.store(true);
  deliver(&PromolyRewardListener::onRewardAdLoaded);
}

void Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnRewardAdFailedToLoad(void*, void*) {
  deliver(&PromolyRewardListener::onRewardAdFailedToLoad);
}

void Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnUserEarnedReward(void*, void*) {
  deliver(&PromolyRewardListener::onUserEarnedReward);
}

}  // extern "C"
