// The SDK's rewarded-video reports, exported under the names the Java class
// com.sdk.promoly.PromolyRewardedAdmob binds its native methods to. They may run
// on any thread: LockManage is set at once, the listener is reached on the
// engine thread (at the start of the next frame). The two arguments (JNI
// environment, calling class) are unused.
#pragma once

extern "C" {
void Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnRewardADLoaded(void* env, void* thiz);
void Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnRewardAdFailedToLoad(void* env, void* thiz);
void Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnUserEarnedReward(void* env, void* thiz);
}
