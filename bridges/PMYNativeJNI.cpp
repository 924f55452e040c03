/*
 * Shows and hides native ads through two Java methods without arguments or results, so the caller
 * gets no outcome back.
 */
#include "bridges/PMYNativeJNI.h"

#include "app/screen_common.h"
#include "bridges/JavaCall.h"

namespace {
constexpr const char* kNativeAds = "org/plumvale/cpp/PromolyNative";
}

eng::Scene* PMYNativeJNI::createScene() { return sceneWith<PMYNativeJNI>(); }

void PMYNativeJNI::showNativeAds() { bridge::callStatic(kNativeAds, "showNativeAds", "()V"); }

void PMYNativeJNI::hideNativeAds() { bridge::callStatic(kNativeAds, "hideNativeAds", "()V"); }
