#include "bridges/viewScale.h"

#include <string>

#include "app/globals.h"
#include "bridges/Promoly.h"
#include "eng/action.h"
#include "eng/audio.h"
#include "eng/log.h"
#include "eng/node.h"

void fitLayerToBanner(eng::Node* node) {
  eng::AudioEngine* audio = eng::AudioEngine::getInstance();
  if (!audio->isBackgroundMusicPlaying()) audio->playBackgroundMusic("bgm_final1.mp3", true);

  // A vertical scale of exactly 1 is the only memory: the layer is not fitted yet.
  if (node->getScaleY() != 1.0f) return;
  node->setAnchorPoint(eng::Vec2(0.5f, 0.f));
  int h = Promoly::getBannerHeight();
  // No banner yet: 1 - 0 / height leaves the scale at 1 for the next try.
  if (h == 0) return;
  // A banner that leaves less than half of the frame is no banner answer: it
  // would flatten (or, at the frame's height and over it, mirror) the layer and
  // put the HUD and the tray out of reach. Taken as no height yet, said once for
  // the layer and that answer, and asked again at the next second.
  const float frame = Device_Resosultion_Height;
  if (static_cast<float>(h) > frame / 2) {
    static const eng::Node* saidFor = nullptr;
    static int saidHeight = 0;
    if (saidFor != node || saidHeight != h) {
      saidFor = node;
      saidHeight = h;
      eng::logLine(eng::LogLevel::Warn, "game",
                   "banner height " + std::to_string(h) + " leaves less than half of the frame height " +
                       std::to_string(static_cast<int>(frame)) + "; the layer is left unfitted");
    }
    return;
  }
  node->setScaleY(1.0f - static_cast<float>(h) / frame);
}

void viewScale(eng::Node* node) {
  fitLayerToBanner(node);
  // The node's own action: it starts when the scene runs and ends with the node.
  node->runAction(eng::RepeatForever::create(eng::Sequence::create(
      eng::DelayTime::create(1.f), eng::CallFunc::create([node] { fitLayerToBanner(node); }))));
}
