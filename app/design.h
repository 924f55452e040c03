// The 1024 x 768 design canvas. Scenes place every node through designPoint,
// evaluated at each use against the engine's current window size; after start-up
// the window is the design resolution, so both helpers are the identity.
#pragma once

#include "eng/base.h"
#include "eng/director.h"

// A design position scaled to the window. The quotient is single precision; the
// product is formed in double so that fractional constants (80.999847) round once.
inline eng::Vec2 designPoint(double x, double y) {
  eng::Size win = eng::Director::getInstance()->getWinSize();
  float qx = win.width / (win.width < win.height ? 768.f : 1024.f);
  float qy = win.height / (win.width > win.height ? 768.f : 1024.f);
  return {static_cast<float>(static_cast<double>(qx) * x),
          static_cast<float>(static_cast<double>(qy) * y)};
}

// The design x or y alone, where a scene converts one coordinate.
inline float designX(double x) { return designPoint(x, 0).x; }
inline float designY(double y) { return designPoint(0, y).y; }

// Uniform scale of the window against itself (always 1.0 at run time).
inline float designScale() {
  eng::Size win = eng::Director::getInstance()->getWinSize();
  return (win.width / win.width + win.height / win.height) * 0.5f;
}
