/*
 * Each press function tests the point first and returns false without side effects when it misses.
 */
#include "menus/MenuButtons.h"

#include "bridges/AdSponsor.h"
#include "bridges/Promoly.h"
#include "eng/action.h"
#include "eng/audio.h"

namespace menus {

bool pressSponsorButton(eng::Sprite* button, eng::Vec2 p) {
  if (!button->getBoundingBox().containsPoint(p) || button->getOpacity() != 255) return false;
  // Opacity doubles as the lock: at 254 the test above fails, until the zero-length fade after the
  // delay restores 255.
  button->setOpacity(254);
  eng::AudioEngine::getInstance()->playEffect("chat.mp3");
  AdSponsor::showVideoSponsorAds();
  button->runAction(
      eng::Sequence::create(eng::DelayTime::create(1.f), eng::FadeTo::create(0.f, 255)));
  return true;
}

bool pressMoreGames(const eng::Node* button, eng::Vec2 p) {
  if (!button->getBoundingBox().containsPoint(p)) return false;
  eng::AudioEngine::getInstance()->playEffect("button_touch123k.mp3");
  Promoly::showMoreApps();
  return true;
}

}  // namespace menus
