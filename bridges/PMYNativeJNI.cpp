#include "bridges/PMYNativeJNI.h"

#include "bridges/JavaCall.h"

namespace {
constexpr const char* kNativeAds = "org/plumvale/cpp/PromolyNative";
}

eng::Scene* PMYNativeJNI::createScene() {
  eng::Scene* scene = eng::Scene::create();
  if (PMYNativeJNI* layer = create()) scene->addChild(layer);
  return scene;
}

void PMYNativeJNI::showNativeAds() { bridge::callStatic(kNativeAds, "showNativeAds", "()V"); }

void PMYNativeJNI::hideNativeAds() { bridge::callStatic(kNativeAds, "hideNativeAds", "()V"); }
