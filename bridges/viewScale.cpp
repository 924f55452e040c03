#include "bridges/viewScale.h"

#include "app/globals.h"
#include "bridges/Promoly.h"
#include "eng/action.h"
#include "eng/audio.h"
#include "eng/node.h"

void fitLayerToBanner(eng::Node* node) {
  eng::AudioEngine* audio = eng::AudioEngine::getInstance();
  if (!audio->isBackgroundMusicPlaying()) audio->playBackgroundMusic("bgm_final1.mp3", true);

  // A vertical scale of exactly 1 is the only memory: the layer is not fitted yet.
  if (node->getScaleY() != 1.0f) return;
  node->setAnchorPoint(eng::Vec2(0.5f, 0.f));
  int h = Promoly::getBannerHeight();
  // No banner yet: 1 - 0 / height leaves the scale at 1 for the next try. A
  // banner as tall as the frame or taller would flatten or mirror the layer and
  // put the HUD out of reach, so it is taken as no usable height either.
  if (h == 0 || static_cast<float>(h) >= Device_Resosultion_Height) return;
  node->setScaleY(1.0f - static_cast<float>(h) / Device_Resosultion_Height);
}

void viewScale(eng::Node* node) {
  fitLayerToBanner(node);
  // The node's own action: it starts when the scene runs and ends with the node.
  node->runAction(eng::RepeatForever::create(eng::Sequence::create(
      eng::DelayTime::create(1.f), eng::CallFunc::create([node] { fitLayerToBanner(node); }))));
}
