// The application object the engine drives: configures the engine, preloads the
// sound effects, writes the first-run defaults, runs the splash and starts the
// music.
#pragma once

#include "eng/director.h"

namespace eng {
class Node;
}

class AppDelegate : private eng::Application {
 public:
  AppDelegate();
  ~AppDelegate() override;

  void initGLContextAttrs() override;
  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;

  // One banner-fitting attempt on a scene's layer (see viewScale).
  static void GetBannerHeight(eng::Node* node);
};

// The 58 preload calls of the start-up, in order.
extern const char* const kPreloadedEffects[58];
