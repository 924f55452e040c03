/*
 * Offers the eighteen levels as picture panels on two pages that lie over each other. Opacity
 * tells the pages apart: init makes the second one transparent, flipPage cross-fades them, and
 * onTouchBegan accepts only a fully opaque panel. The sprites have no handlers of their own; that
 * one method tests the touch against their boxes. Once a level or the way back is chosen,
 * wayOutTaken makes both touches and keys do nothing more.
 */
#include "menus/Level_Screen.h"

#include "app/design.h"
#include "app/globals.h"
#include "app/screen_common.h"
#include "bridges/Promoly.h"
#include "bridges/viewScale.h"
#include "menus/MenuButtons.h"
#include "menus/main_screen.h"
#include "services/Doctor_Conversation.h"

using namespace eng;

namespace {

// Levels 1..10 on the first page (five columns), 11..18 on the second (four),
// two rows each; a title sits under its panel.
Vec2 panelPosition(int level) {
  // Each row is centred on x = 512. Level 7 has index 6 of five per row: left is 160, so it stands
  // at (336, 230). Level 14 has index 3 of four per row: left is 248, so it stands at (776, 470).
  bool first = level <= 10;
  int index = first ? level - 1 : level - 11;
  int perRow = first ? 5 : 4;
  float pitch = 176;
  float left = 512 - pitch * (perRow - 1) / 2.f;
  return designPoint(left + pitch * (index % perRow), index < perRow ? 470 : 230);
}

}  // namespace

Scene* Level_Screen::createScene() { return sceneWith<Level_Screen>(); }

bool Level_Screen::init() {
  if (!Layer::init()) return false;

  addSprite(this, "bg_mainScreen.png", designPoint(512, 384));
  addSprite(this, "page_levelScreen.png", designPoint(512, 384));

  backButton = addSprite(this, "level-screen-btn.png", designPoint(55, 712));

  moreGames = addSprite(this, "more-game-btn.png", designPoint(155, 712));
  moreGames->runAction(pulseForever(1.1f, 1.0f));

  for (int level = 1; level <= 18; ++level) {
    Sprite* panel = Sprite::create("panel_Level_" + std::to_string(level) + ".png");
    panel->setPosition(panelPosition(level));
    panel->setTag(level);
    Sprite* title = Sprite::create("SURGERY_" + std::to_string(level) + ".png");
    title->setPosition(panelPosition(level) + Vec2(0, -95));
    if (level > 10) {
      panel->setOpacity(0);
      title->setOpacity(0);
    }
    addChild(panel, 0);
    addChild(title, 0);
    panels.push_back(panel);
    titles.push_back(title);
  }

  pageArrow = addSprite(this, "next-btnLevel.png", designPoint(956, 712));

  Sponsor_Btn = addSprite(this, "Common_Channel_Button.png", designPoint(512, 80), 12);
  Sponsor_Btn->setScale(0.f);
  Sponsor_Btn->runAction(pulseForever(0.6f, 0.5f));

  if (Promoly::isIconADLoaded()) {
    icon = addSprite(this, "Ad_Icon.png", designPoint(81, 87), 50);
    icon->runAction(pulseForever(1.05f, 1.0f));
    // As a float, so that the quotient below keeps its fraction. A banner a tenth of the device
    // height moves the icon ad from 97 to 87.3.
    float banner = static_cast<float>(Promoly::getBannerHeight());
    Promoly::showIconAd(81, 97 * (1 - banner / Device_Resosultion_Height), 100, 100);
    StoreiconadX = 80.99985f;
    StoreiconadY = 97;
  } else {
    Promoly::hideIconAd();
  }

  viewScale(this);

  listenTouches(this, false);
  listenKeys(this);
  return true;
}

bool Level_Screen::onTouchBegan(Touch* touch, Event*) {
  if (wayOutTaken()) return true;
  // The children's bounding boxes are in the layer's own coordinates, so the touch is converted to
  // them first.
  Vec2 p = convertToNodeSpace(touch->getLocation());
  AudioEngine* audio = AudioEngine::getInstance();

  // These two calls do not end the handling; the same touch goes on to the tests below, where the
  // first hit wins.
  menus::pressSponsorButton(Sponsor_Btn, p);
  menus::pressMoreGames(moreGames, p);
  if (backButton->getBoundingBox().containsPoint(p)) {
    audio->playEffect("button_touch123k.mp3");
    Back_Tapped = true;
    Director::getInstance()->replaceScene(main_screen::createScene());
    return true;
  }
  if (pageArrow->isVisible() && pageArrow->getBoundingBox().containsPoint(p)) {
    audio->playEffect("button_touch_Wood.mp3");
    flipPage();
    return true;
  }
  for (Sprite* panel : panels) {
    // Passes over the hidden page, at opacity 0, and panels still in the middle of a fade.
    if (panel->getOpacity() != 255 || !panel->getBoundingBox().containsPoint(p)) continue;
    panel->setOpacity(254);
    Promoly::hideIconAd();
    Promoly::showInterstitialAds();
    Promoly::showBannerAdsTop();
    audio->playEffect("button_touch123k.mp3");
    // Set before the conversation scene is created, as DC_Var tells it which case to show.
    DC_Var = LEVELNO = panel->getTag();
    Level_Tapped = true;
    Director::getInstance()->replaceScene(Doctor_Conversation::createScene());
    break;
  }
  return true;
}

void Level_Screen::flipPage() {
  pageArrow->setFlippedX(!pageArrow->isFlippedX());
  pageArrow->setVisible(false);
  // The arrow is back after 0.5 s, just as the fades end (0.3 s wait plus 0.2 s fade). While it is
  // hidden onTouchBegan ignores it, so two flips cannot overlap.
  pageArrow->runAction(Sequence::create(DelayTime::create(0.5f), Show::create()));
  int shown = page;
  page = page == 1 ? 2 : 1;
  for (int level = 1; level <= 18; ++level) {
    // True for the page being left. With page 1 shown, level 3 fades out and level 12 fades in;
    // with page 2 shown, it is the reverse.
    bool onShownPage = (level <= 10) == (shown == 1);
    for (Sprite* s : {panels[level - 1], titles[level - 1]}) {
      FiniteTimeAction* fade = onShownPage ? static_cast<FiniteTimeAction*>(FadeOut::create(0.2f))
                                           : static_cast<FiniteTimeAction*>(FadeIn::create(0.2f));
      s->runAction(Sequence::create(DelayTime::create(0.3f), fade));
    }
  }
}

// The key code is not looked at: any key release that reaches the layer leads back to the main
// screen.
void Level_Screen::onKeyReleased(KeyCode, Event*) {
  if (wayOutTaken()) return;
  Back_Tapped = true;
  Director::getInstance()->replaceScene(main_screen::createScene());
}

void Level_Screen::menuCloseCallback(Ref*) { Director::getInstance()->end(); }
