#include "menus/LodingScreen.h"

#include "app/globals.h"
#include "app/screen_common.h"
#include "bridges/AdSponsor.h"
#include "bridges/Promoly.h"
#include "menus/main_screen.h"

using namespace eng;

Scene* LodingScreen::createScene() { return sceneWith<LodingScreen>(); }

bool LodingScreen::init() {
  if (!Layer::init()) return false;

  screenSize = Director::getInstance()->getWinSize();
  fitX = screenSize.width * (1.f / 1024);
  fitY = screenSize.height / 768;
  Size win = screenSize;

  background = addSprite(this, "Loding_Screen_Landscape_Bg.png",
                         Vec2(screenSize.width / 2, screenSize.height / 2));
  background->setScale(fitX, fitY);

  // The portrait is revealed from its bottom edge upwards as the bar fills.
  if (Sprite* picture = Sprite::create("Loading_Screen_Portrait_Pic.png")) {
    progressBar = ProgressTimer::create(picture);
    progressBar->setType(ProgressTimer::Type::BAR);
    progressBar->setAnchorPoint(Vec2(0.f, 0.5f));
    progressBar->setMidpoint(Vec2(1.f, 0.f));
    progressBar->setBarChangeRate(Vec2(0.f, 1.f));
    progressBar->setPercentage(0);
    progressBar->setPosition(fitX * 1, fitY * 319);
    progressBar->setScale(win.width / win.width, win.height / win.height);
    progressBar->setVisible(false);
    addChild(progressBar, 0);
  }

  // The title flips open, shut and open again; then the bar starts.
  title = addSprite(this, "Loading_Screen_Portrait_Tittle.png", Vec2(fitX * 763, fitY * 446));
  title->setScale(0, fitY);
  title->runAction(Sequence::create(DelayTime::create(1.f), ScaleTo::create(0.5f, fitX, fitY),
                                    ScaleTo::create(0.5f, 0, fitY),
                                    ScaleTo::create(0.5f, fitX, fitY),
                                    CallFunc::create([this] { progressbar_fill_start(); })));

  // Both buttons hang below the bottom edge: only their tops can be touched.
  moreGamesButton =
      addSprite(this, "Loading_Screen_More_Games_Button.png", Vec2(fitX * 900, fitY * -120));
  moreGamesButton->setScale(fitX, fitY);
  moreGamesButton->runAction(pulseForever((fitX + fitY) * 1.02f * 0.5f, (fitX + fitY) * 0.5f));

  playButton = addSprite(this, "Loading_Screen_play_button.png", Vec2(fitX * 674, fitY * -200));
  playButton->setScale(fitX, fitY);

  listenTouches(this, false);
  return true;
}

void LodingScreen::progressbar_fill_start() {
  schedule(&LodingScreen::progress_done, 0.6f);
  schedule(&LodingScreen::AdLoad, 1.f);
}

bool LodingScreen::onTouchBegan(Touch* touch, Event*) {
  if (leaving) return true;
  Vec2 p = touch->getLocation();
  // One tap, one outcome: the play button wins over the more-games button.
  if (playButton->getBoundingBox().containsPoint(p)) {
    AudioEngine::getInstance()->playEffect("fix_success.mp3");
    leaveForMainMenu();
  } else if (moreGamesButton->getBoundingBox().containsPoint(p)) {
    AudioEngine::getInstance()->playEffect("fix_success.mp3");
    Promoly::showMoreApps();
  }
  return true;
}

void LodingScreen::progress_done(float) {
  // The play button may have asked for the menu earlier in this frame.
  if (leaving) return;
  if (progressBar) progressBar->setVisible(true);
  ++progressCount;
  if (progressBar) progressBar->setPercentage(static_cast<float>(progressCount));
  if (progressCount < 100) return;

  unschedule(&LodingScreen::AdLoad);
  unschedule(&LodingScreen::progress_done);
  AdSponsor::AppOpenMethod();
  // A rating may be asked from the second completed splash on.
  UserDefault* store = UserDefault::getInstance();
  if (store->getBoolForKey("FirstTimeRateUs"))
    RateUsManage = true;
  else
    store->setBoolForKey("FirstTimeRateUs", true);
  leaveForMainMenu();
}

void LodingScreen::AdLoad(float) {
  if (!Promoly::isInterstitalADLoaded()) return;
  unschedule(&LodingScreen::AdLoad);
  unschedule(&LodingScreen::progress_done);
  schedule(&LodingScreen::progress_done, 0.05f);
}

void LodingScreen::leaveForMainMenu() {
  leaving = true;
  Director::getInstance()->replaceScene(main_screen::createScene());
}

void LodingScreen::menuCloseCallback(Ref*) { Director::getInstance()->end(); }
