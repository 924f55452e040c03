/*
 * Builds the title menu and turns touches and the back key into its actions. init hides the native
 * ad and the rectangle banner, places the sprites and starts their endless animations, then
 * registers for touches and keys. Each touch start is offered to the play button, then to the
 * more-games and sponsor buttons; play replaces this scene with the level screen.
 */
#include "menus/main_screen.h"

#include "app/design.h"
#include "app/screen_common.h"
#include "bridges/PMYNativeJNI.h"
#include "bridges/Promoly.h"
#include "menus/LevelScreenScrollNew.h"
#include "menus/MenuButtons.h"

using namespace eng;

Scene* main_screen::createScene() { return sceneWith<main_screen>(); }

bool main_screen::init() {
  if (!Layer::init()) return false;
  Size win = Director::getInstance()->getWinSize();

  PMYNativeJNI::hideNativeAds();
  Promoly::hideRectangleBanner();

  background = addSprite(this, "bg_mainScreen.png", designPoint(512, 384));
  background->setScale(designScale());

  // Parked far off screen until the SDK has an icon ad to float over it.
  icon = addSprite(this, "Ad_Icon.png", designPoint(999980.399345, 68222.800415), 50);
  icon->setScale(designScale());
  icon->runAction(pulseForever(1.05f, 1.0f));
  if (Promoly::isIconADLoaded()) {
    icon->setPosition(designPoint(80.999847, 87));
    // The 10 is added after designY, so the ad's offset from the placeholder does not grow with
    // the screen as the design coordinates do.
    Promoly::showIconAd(designX(80.999847), designY(87) + 10, 100, 100);
  } else {
    Promoly::hideIconAd();
  }

  // Grows out of nothing into its pulse as soon as the menu runs.
  channelButton = addSprite(this, "Common_Channel_Button.png", designPoint(512, 91), 12);
  channelButton->setScale(0.f, 0.f);
  channelButton->runAction(
      CallFunc::create([this] { channelButton->runAction(pulseForever(0.6f, 0.5f)); }));

  moreGamesButton = addSprite(this, "more-game-btn.png", designPoint(970, 80));
  // The longer side is measured against 1024 and the shorter against 768, so 1024 x 768 and 768 x
  // 1024 both give a scale of 1; a square screen uses 1024 for both.
  moreGamesButton->setScale(win.width / (win.width < win.height ? 768.f : 1024.f),
                            win.height / (win.width > win.height ? 768.f : 1024.f));
  moreGamesButton->runAction(pulseForever(1.1f, 1.0f));

  // The title is drawn in from its left edge, then breathes.
  title = ProgressTimer::create(Sprite::create("title_mainScreen.png"));
  title->setType(ProgressTimer::Type::BAR);
  title->setPosition(designPoint(126.656525, 533.504395));
  title->setMidpoint(Vec2(0.f, 1.f));
  // Only the width follows the percentage; the rate of 0 in y keeps the full height showing from
  // the start.
  title->setBarChangeRate(Vec2(1.f, 0.f));
  title->setPercentage(0);
  title->setAnchorPoint(Vec2(0.1f, 0.5f));
  addChild(title, 10);
  title->runAction(Sequence::create(DelayTime::create(0.5f), ProgressTo::create(2.f, 100)));
  // Runs beside the fill above and waits 0.5 + 2 = 2.5 s, so the fading begins as the fill ends.
  // RepeatForever has no end and cannot be a step of a Sequence, hence the callback that starts
  // it.
  title->runAction(Sequence::create(DelayTime::create(2.5f), CallFunc::create([this] {
                                      title->runAction(RepeatForever::create(Sequence::create(
                                          FadeTo::create(0.5f, 200), FadeTo::create(0.5f, 255))));
                                    })));

  playButton = addSprite(this, "btn_mainScreen.png", designPoint(331.610138, 256.000244));
  playButton->setScale(designScale());
  playButton->runAction(RepeatForever::create(
      Sequence::create(RotateTo::create(0.5f, 30), RotateTo::create(0.5f, 0))));

  doctor = SkeletonAnimation::createWithJsonFile("doctor.json", "doctor.atlas", 1.0f);
  doctor->setTimeScale(0.5f);
  doctor->setAnimation(1, "animation", true);
  doctor->setPosition(designPoint(766.080994, 0.00015));
  doctor->setAnchorPoint(Vec2(0.f, 1.f));
  addChild(doctor, 0);

  listenTouches(this, true);
  listenKeys(this);
  return true;
}

bool main_screen::onTouchBegan(Touch* touch, Event*) {
  touchPoint = convertToNodeSpace(touch->getLocation());
  Vec2 p = touchPoint;
  AudioEngine* audio = AudioEngine::getInstance();

  // Opacity is the lock here too: 253 fails this test and nothing sets it back, so one menu asks
  // for the level screen once.
  if (playButton->getBoundingBox().containsPoint(p) && playButton->getOpacity() == 255) {
    audio->playEffect("bring2.mp3");
    playButton->setOpacity(253);
    Director::getInstance()->replaceScene(LevelScreenScrollNew::createScene());
  }
  // The results are dropped and a play press does not return early, so a point inside two boxes
  // sets off both buttons.
  menus::pressMoreGames(moreGamesButton, p);
  menus::pressSponsorButton(channelButton, p);
  return true;
}

void main_screen::onTouchMoved(Touch*, Event*) {}

void main_screen::onTouchEnded(Touch*, Event*) {}

// Only the back key leaves the game: volume and other keys arrive here too.
void main_screen::onKeyReleased(KeyCode key, Event*) {
  if (key == KeyCode::KEY_BACK) Director::getInstance()->end();
}

void main_screen::menuCloseCallback(Ref*) { Director::getInstance()->end(); }
