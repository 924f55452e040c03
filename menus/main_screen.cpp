#include "menus/main_screen.h"

#include "app/design.h"
#include "bridges/AdSponsor.h"
#include "bridges/PMYNativeJNI.h"
#include "bridges/Promoly.h"
#include "menus/LevelScreenScrollNew.h"

using namespace eng;

namespace {

ActionInterval* pulse(float a, float b) {
  return RepeatForever::create(
      Sequence::create(ScaleTo::create(0.5f, a), ScaleTo::create(0.5f, b)));
}

}  // namespace

Scene* main_screen::createScene() {
  Scene* scene = Scene::create();
  if (main_screen* layer = create()) scene->addChild(layer);
  return scene;
}

bool main_screen::init() {
  if (!Layer::init()) return false;
  Size win = Director::getInstance()->getWinSize();

  PMYNativeJNI::hideNativeAds();
  Promoly::hideRectangleBanner();

  background = Sprite::create("bg_mainScreen.png");
  background->setPosition(designPoint(512, 384));
  background->setScale(designScale());
  addChild(background, 0);

  // Parked far off screen until the SDK has an icon ad to float over it.
  icon = Sprite::create("Ad_Icon.png");
  icon->setPosition(designPoint(999980.399345, 68222.800415));
  icon->setScale(designScale());
  addChild(icon, 50);
  icon->runAction(pulse(1.05f, 1.0f));
  if (Promoly::isIconADLoaded()) {
    icon->setPosition(designPoint(80.999847, 87));
    Promoly::showIconAd(designX(80.999847), designY(87) + 10, 100, 100);
  } else {
    Promoly::hideIconAd();
  }

  // Grows out of nothing into its pulse as soon as the menu runs.
  channelButton = Sprite::create("Common_Channel_Button.png");
  channelButton->setPosition(designPoint(512, 91));
  channelButton->setScale(0.f, 0.f);
  addChild(channelButton, 12);
  channelButton->runAction(
      CallFunc::create([this] { channelButton->runAction(pulse(0.6f, 0.5f)); }));

  moreGamesButton = Sprite::create("more-game-btn.png");
  moreGamesButton->setPosition(designPoint(970, 80));
  moreGamesButton->setScale(win.width / (win.width < win.height ? 768.f : 1024.f),
                            win.height / (win.width > win.height ? 768.f : 1024.f));
  addChild(moreGamesButton, 0);
  moreGamesButton->runAction(pulse(1.1f, 1.0f));

  // The title is drawn in from its left edge, then breathes.
  title = ProgressTimer::create(Sprite::create("title_mainScreen.png"));
  title->setType(ProgressTimer::Type::BAR);
  title->setPosition(designPoint(126.656525, 533.504395));
  title->setMidpoint(Vec2(0.f, 1.f));
  title->setBarChangeRate(Vec2(1.f, 0.f));
  title->setPercentage(0);
  title->setAnchorPoint(Vec2(0.1f, 0.5f));
  addChild(title, 10);
  title->runAction(Sequence::create(DelayTime::create(0.5f), ProgressTo::create(2.f, 100)));
  title->runAction(Sequence::create(DelayTime::create(2.5f), CallFunc::create([this] {
                                      title->runAction(RepeatForever::create(Sequence::create(
                                          FadeTo::create(0.5f, 200), FadeTo::create(0.5f, 255))));
                                    })));

  playButton = Sprite::create("btn_mainScreen.png");
  playButton->setPosition(designPoint(331.610138, 256.000244));
  playButton->setScale(designScale());
  addChild(playButton, 0);
  playButton->runAction(RepeatForever::create(
      Sequence::create(RotateTo::create(0.5f, 30), RotateTo::create(0.5f, 0))));

  doctor = SkeletonAnimation::createWithJsonFile("doctor.json", "doctor.atlas", 1.0f);
  doctor->setTimeScale(0.5f);
  doctor->setAnimation(1, "animation", true);
  doctor->setPosition(designPoint(766.080994, 0.00015));
  doctor->setAnchorPoint(Vec2(0.f, 1.f));
  addChild(doctor, 0);

  EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
  EventListenerTouchOneByOne* touches = EventListenerTouchOneByOne::create();
  touches->setSwallowTouches(true);
  touches->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
  touches->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
  touches->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
  dispatcher->addEventListenerWithSceneGraphPriority(touches, this);
  EventListenerKeyboard* keys = EventListenerKeyboard::create();
  keys->onKeyReleased = [this](KeyCode k, Event* e) { onKeyReleased(k, e); };
  dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
  return true;
}

bool main_screen::onTouchBegan(Touch* touch, Event*) {
  touchPoint = convertToNodeSpace(touch->getLocation());
  Vec2 p = touchPoint;
  AudioEngine* audio = AudioEngine::getInstance();

  if (playButton->getBoundingBox().containsPoint(p) && playButton->getOpacity() == 255) {
    audio->playEffect("bring2.mp3");
    playButton->setOpacity(253);
    Director::getInstance()->replaceScene(LevelScreenScrollNew::createScene());
  }
  if (moreGamesButton->getBoundingBox().containsPoint(p)) {
    audio->playEffect("button_touch123k.mp3");
    Promoly::showMoreApps();
  }
  // 254 for a second after a press, so a double tap asks for one video.
  if (channelButton->getBoundingBox().containsPoint(p) && channelButton->getOpacity() == 255) {
    channelButton->setOpacity(254);
    audio->playEffect("chat.mp3");
    AdSponsor::showVideoSponsorAds();
    channelButton->runAction(Sequence::create(DelayTime::create(1.f), FadeTo::create(0.f, 255)));
  }
  return true;
}

void main_screen::onTouchMoved(Touch*, Event*) {}

void main_screen::onTouchEnded(Touch*, Event*) {}

// Only the back key leaves the game: volume and other keys arrive here too.
void main_screen::onKeyReleased(KeyCode key, Event*) {
  if (key == KeyCode::KEY_BACK) Director::getInstance()->end();
}

void main_screen::menuCloseCallback(Ref*) { Director::getInstance()->end(); }
