/*
 * Asks whether to leave the surgery underneath and carries out the answer. init lays the pop-up
 * out in design units of 1024 by 768 and hangs the touch handlers on its buttons: yes clears the
 * covered scenes and opens the level select, no pops back to the surgery, and the strip starts
 * another level. These handlers share Answered and Level_Tapped, so the first way out taken shuts
 * the others.
 */
#include "menus/Exit_PopUp_Ad_View.h"

#include "app/design.h"
#include "app/globals.h"
#include "app/screen_common.h"
#include "bridges/Promoly.h"
#include "menus/LevelScreenScrollNew.h"

using namespace eng;

Scene* Exit_PopUp_Ad_View::scene() { return sceneWith<Exit_PopUp_Ad_View>(); }

bool Exit_PopUp_Ad_View::init() {
  if (!Layer::init()) return false;
  winSize = Director::getInstance()->getWinSize();
  // One factor per axis, so the layout stretches with the window. At 2048 by 1152, fx is 2 and fy
  // is 1.5, and at(392, 248) gives (784, 372).
  const float fx = winSize.width / 1024, fy = winSize.height / 768;
  auto at = [fx, fy](float x, float y) { return Vec2(x * fx, y * fy); };

  // The rectangle banner is not touched here; yes, no and a level start each hide it on the way
  // out.
  Promoly::hideIconAd();
  Promoly::hideBannerAds();
  Promoly::removePromolyRewardListener();

  auto button = [this](const char* image, Vec2 pos) {
    ui::Button* b = ui::Button::create(image, image);
    b->setPosition(pos);
    addChild(b, 0);
    return b;
  };
  Bg_Btn = button("loading-screen-bg.png", at(512, 384));
  // Takes the touches that miss the pop-up's own buttons, and does nothing with them.
  Dim_Btn = button("BA_Exit_black_screen.png", at(512, 384));
  Dim_Btn->addTouchEventListener([](Ref*, ui::TouchEventType) {});

  Popup_Panel = addSprite(this, "BA_New_exit-popup.png", at(512, 100));
  Popup_Panel->setScale(0.8f);

  Yes_Btn = button("New_yes-btn.png", at(392, 248));
  Yes_Btn->addTouchEventListener(
      [this](Ref* sender, ui::TouchEventType type) { Yes_touchEvent(sender, type); });
  No_Btn = button("New_no-btn.png", at(512, 248));
  No_Btn->addTouchEventListener(
      [this](Ref* sender, ui::TouchEventType type) { No_touchEvent(sender, type); });
  MoreGame_Btn = button("New_more-game-btn.png", at(632, 248));
  MoreGame_Btn->addTouchEventListener(
      [this](Ref* sender, ui::TouchEventType type) { More_touchEvent(sender, type); });

  strip = levels::buildStrip(
      this, levelButtons,
      [this](Ref* sender, ui::TouchEventType type) { OnButtonClick(sender, type); },
      [this](Ref* sender, ui::ScrollEventType type) { color_testScroll(sender, type); });

  listenTouches(this, false);
  return true;
}

void Exit_PopUp_Ad_View::Yes_touchEvent(Ref*, ui::TouchEventType type) {
  if (type != ui::TouchEventType::BEGAN || wayOutTaken()) return;
  Answered = true;
  AudioEngine* audio = AudioEngine::getInstance();
  // Stopped before the resume below; the other way round, the surgery's paused sounds would start
  // up again first.
  audio->stopAllEffects();
  Promoly::hideRectangleBanner();
  Promoly::showInterstitialAds();
  Promoly::hideIconAd();
  audio->resumeAllEffects();
  audio->resumeBackgroundMusic();
  // The abandoned surgery goes with the pop-up.
  levels::replaceReleasingCovered(LevelScreenScrollNew::createScene());
}

void Exit_PopUp_Ad_View::No_touchEvent(Ref*, ui::TouchEventType type) {
  if (type != ui::TouchEventType::BEGAN || wayOutTaken()) return;
  Answered = true;
  AudioEngine* audio = AudioEngine::getInstance();
  // Only what a pause-all paused comes back, never a loop the surgery paused itself.
  audio->resumeAllEffects();
  audio->resumeBackgroundMusic();
  Promoly::hideIconAd();
  Promoly::hideRectangleBanner();
  Promoly::showBannerAdsTop();
  Director::getInstance()->popScene();
  // Scene changes are queued, so the pop-up and its nodes still exist after popScene. Until the
  // change is made, these six are kept far outside the screen. The strip stays where it is, but
  // OnButtonClick ignores it once Answered is set.
  const Vec2 away(10000, 10000);
  for (Node* n : {static_cast<Node*>(Bg_Btn), static_cast<Node*>(Dim_Btn),
                  static_cast<Node*>(Yes_Btn), static_cast<Node*>(No_Btn),
                  static_cast<Node*>(MoreGame_Btn), static_cast<Node*>(Popup_Panel)})
    n->setPosition(away);
}

void Exit_PopUp_Ad_View::More_touchEvent(Ref*, ui::TouchEventType type) {
  // Not a way out: neither flag is read or set, so the question stays open and the button can be
  // pressed again.
  if (type != ui::TouchEventType::BEGAN) return;
  Promoly::showMoreApps();
}

void Exit_PopUp_Ad_View::OnButtonClick(Ref* sender, ui::TouchEventType eventType) {
  // Yes and no act on the press, a level button on the release. A finger already down on a level
  // when another presses yes would otherwise start that level on lifting. Level_Tapped needs no
  // test here, since onLevelButton checks and sets it.
  if (Answered) return;
  levels::onLevelButton(sender, eventType, Level_Tapped,
                        {Promoly::showInterstitialAds, Promoly::hideIconAd,
                         Promoly::hideRectangleBanner, Promoly::showBannerAdsTop});
}

void Exit_PopUp_Ad_View::color_testScroll(Ref*, ui::ScrollEventType eventType) {
  scrolling = eventType == ui::ScrollEventType::SCROLLING;
}

bool Exit_PopUp_Ad_View::onTouchBegan(Touch* touch, Event*) {
  touchPoint = touch->getLocation();
  return true;
}

void Exit_PopUp_Ad_View::onTouchMoved(Touch* touch, Event*) { touchPoint = touch->getLocation(); }

void Exit_PopUp_Ad_View::onTouchEnded(Touch* touch, Event*) { touchPoint = touch->getLocation(); }

void Exit_PopUp_Ad_View::menuCloseCallback(Ref*) { Director::getInstance()->end(); }

void Exit_PopUp_Ad_View::bg_METHOD() {}
