// Bridge to the native-ad class "org/plumvale/cpp/PromolyNative".
#pragma once

#include "eng/scene.h"

// Showing and hiding are static and need no layer instance; init adds nothing to the base layer's
// own.
class PMYNativeJNI : public eng::Layer {
 public:
  static eng::Scene* createScene();
  static PMYNativeJNI* create() { return eng::makeRef<PMYNativeJNI>(); }
  bool init() override { return eng::Layer::init(); }

  static void showNativeAds();
  static void hideNativeAds();
};
