/*
 * Forwards game requests to static methods of one Java activity class through bridge::callStatic
 * and callForString, keeping no state. Each signature string must match the Java method's
 * parameters and return type, or the lookup finds nothing.
 */
#include "bridges/AdSponsor.h"

#include "app/screen_common.h"
#include "bridges/JavaCall.h"

namespace {
constexpr const char* kActivity = "org/plumvale/cpp/AppActivity";
}

eng::Scene* AdSponsor::createScene() { return sceneWith<AdSponsor>(); }

void AdSponsor::RateGame() { bridge::callStatic(kActivity, "Review_Popup", "()V"); }

void AdSponsor::AppOpenMethod() { bridge::callStatic(kActivity, "AppOpenMethod", "()V"); }

void AdSponsor::setFirebaseEvent(const std::string& text) {
  bridge::callStatic(kActivity, "firebaseEvent", "(Ljava/lang/String;)V", {text});
}

void AdSponsor::showSponsorAds() { bridge::callStatic(kActivity, "showSponsorAdsMethod", "()V"); }

void AdSponsor::showVideoSponsorAds() {
  bridge::callStatic(kActivity, "showVideoSponsorAdsMethod", "()V");
}

std::string AdSponsor::Show_Level_No(int level) {
  // The signature pairs an int argument with a String result; a failed lookup gives "".
  return bridge::callForString(kActivity, "Show_Level_call", "(I)Ljava/lang/String;", {level});
}
