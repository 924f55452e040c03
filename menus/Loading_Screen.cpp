/*
 * Fills a progress bar on a timer, then opens the level in LEVELNO, unless a level is picked from
 * the strip first. The control runs through a chain of scheduled calls: progressbar_fill_start,
 * progress_done once per step, then Open_Level, about 11 seconds in all. The bar measures time
 * only; no loading is tied to it. Both roads end in the shared level start, and Level_Tapped lets
 * just one of them through.
 */
#include "menus/Loading_Screen.h"

#include <cstdio>

#include "app/design.h"
#include "app/globals.h"
#include "app/screen_common.h"
#include "bridges/AdSponsor.h"
#include "bridges/PMYNativeJNI.h"
#include "bridges/Promoly.h"
#include "menus/MenuButtons.h"

using namespace eng;

namespace {

// Slides up from below the screen after 0.5 s.
FiniteTimeAction* riseTo(Vec2 to) {
  // 0.7 s in all, the same delay after which init starts the filling, so the bar is in place
  // before it moves.
  return Sequence::create(DelayTime::create(0.5f),
                          EaseElasticInOut::create(MoveTo::create(0.2f, to), 0.3f));
}

}  // namespace

Scene* Loading_Screen::createScene() { return sceneWith<Loading_Screen>(); }

bool Loading_Screen::init() {
  if (!Layer::init()) return false;

  Promoly::hideIconAd();
  Promoly::hideBannerAds();
  Promoly::hideRectangleBanner();
  Promoly::showInterstitialAds();
  Promoly::removePromolyRewardListener();

  addSprite(this, "loading-screen-bg.png", designPoint(512, 384));

  Bar_Back = addSprite(this, "progress-bar-back.png", designPoint(512, -325));
  Bar_Back->setScale(0.55f);
  Bar_Back->runAction(riseTo(designPoint(512, 180)));

  Bar_Fill = ProgressTimer::create(Sprite::create("progress-bar-up.png"));
  Bar_Fill->setType(ProgressTimer::Type::BAR);
  // Midpoint x = 0 with a change rate in x only makes the bar grow from its left edge at full
  // height; at 30 percent the left 30 percent shows.
  Bar_Fill->setMidpoint(Vec2(0.f, 1.f));
  Bar_Fill->setBarChangeRate(Vec2(1.f, 0.f));
  Bar_Fill->setPercentage(0);
  Bar_Fill->setAnchorPoint(Vec2(0.f, 1.f));
  Bar_Fill->setPosition(0, 71);
  Bar_Back->addChild(Bar_Fill, 0);

  Percent_Label = Label::createWithTTF("0%", "arial.ttf", 40);
  Percent_Label->setPosition(designPoint(512, 280));
  Percent_Label->setScale(0.8f);
  Percent_Label->setTextColor(Color4B{255, 255, 255, 255});
  Percent_Label->enableBold();
  Percent_Label->enableOutline(Color4B{0, 0, 0, 255}, 5);
  addChild(Percent_Label, 0);

  Loading_Anim = addSprite(this, "loading-Ani-1.png", designPoint(530, -457));
  Loading_Anim->setScale(0.8f);
  // The frame loop never ends, so it cannot be a step of the sequence; a callback starts it as an
  // action of its own after the rise.
  Loading_Anim->runAction(Sequence::create(riseTo(designPoint(530, 124)), CallFunc::create([this] {
    Animation* frames = Animation::createWithFiles(
        {"loading-Ani-1.png", "loading-Ani-2.png", "loading-Ani-3.png", "loading-Ani-4.png"}, 0.3f);
    Loading_Anim->runAction(RepeatForever::create(Animate::create(frames)));
  })));

  strip = levels::buildStrip(
      this, levelButtons,
      [this](Ref* sender, ui::TouchEventType type) { OnButtonClick(sender, type); },
      [this](Ref* sender, ui::ScrollEventType type) { color_testScroll(sender, type); });

  MoreGame_Btn = addSprite(this, "more_games.png", designPoint(426, 60));

  Sponsor_Btn = addSprite(this, "Common_Channel_Button.png", designPoint(582, 56), 12);
  Sponsor_Btn->setScale(0.f);
  Sponsor_Btn->runAction(pulseForever(0.4f, 0.3f));

  scheduleOnce(&Loading_Screen::progressbar_fill_start, 0.7f);

  listenTouches(this, true);
  return true;
}

void Loading_Screen::progressbar_fill_start(float) {
  schedule(&Loading_Screen::progress_done, 0.1f);
}

void Loading_Screen::progress_done(float) {
  float percent = Bar_Fill->getPercentage();
  // First true on the tick that finds 51 percent. Rate_Asked keeps the later ticks from asking
  // again, and the filling goes on meanwhile.
  if (percent > 50 && RateUsManage && !Rate_Asked) {
    Rate_Asked = true;
    AdSponsor::RateGame();
  }
  if (percent < 100) {
    percent += 1;
    Bar_Fill->setPercentage(percent);
    // The longest text is "100%", four characters and the terminator. Smaller values are padded to
    // three places, so 5 gives two spaces and "5%".
    char text[16];
    std::snprintf(text, sizeof text, "%3.0f%%", static_cast<double>(percent));
    Percent_Label->setString(text);
  } else {
    // Reached one tick after the bar shows 100. Without the unschedule, each further tick would
    // come here and ask for Open_Level again.
    unschedule(&Loading_Screen::progress_done);
    scheduleOnce(&Loading_Screen::Open_Level, 0.5f);
  }
}

void Loading_Screen::Open_Level(float) {
  // A strip tap in this same frame has already started a level.
  if (Level_Tapped) return;
  // Set before the start, so that a level button released before the scene changes is ignored by
  // onLevelButton.
  Level_Tapped = true;
  // No interstitial on this road, and the sounds play on.
  levels::startLevel(LEVELNO, {PMYNativeJNI::hideNativeAds, Promoly::hideIconAd,
                               Promoly::hideRectangleBanner, Promoly::showBannerAdsTop});
}

void Loading_Screen::OnButtonClick(Ref* sender, ui::TouchEventType eventType) {
  // startLevel overwrites LEVELNO with the tapped level. The fill timer is not stopped here;
  // should Open_Level still come due, it finds Level_Tapped set and returns.
  levels::onLevelButton(sender, eventType, Level_Tapped,
                        {PMYNativeJNI::hideNativeAds, Promoly::showInterstitialAds,
                         Promoly::hideIconAd, Promoly::hideRectangleBanner,
                         Promoly::showBannerAdsTop});
}

void Loading_Screen::color_testScroll(Ref*, ui::ScrollEventType eventType) {
  scrolling = eventType == ui::ScrollEventType::SCROLLING;
}

bool Loading_Screen::onTouchBegan(Touch* touch, Event*) {
  touchPoint = convertToNodeSpace(touch->getLocation());
  // Both buttons hear every touch start.
  menus::pressSponsorButton(Sponsor_Btn, touchPoint);
  menus::pressMoreGames(MoreGame_Btn, touchPoint);
  return true;
}

void Loading_Screen::onTouchMoved(Touch* touch, Event*) {
  touchPoint = convertToNodeSpace(touch->getLocation());
}

void Loading_Screen::onTouchEnded(Touch* touch, Event*) {
  touchPoint = convertToNodeSpace(touch->getLocation());
}

void Loading_Screen::menuCloseCallback(Ref*) { Director::getInstance()->end(); }
