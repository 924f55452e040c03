/*
 * Shows the level select as a scrolling list and starts the level whose button is released. init
 * reads the stored play counts, lays the buttons out on fixed slots inside the scroll view and
 * lets the list glide to its top. After that, scroll events move the thumb through
 * color_testScroll, and button events go through OnButtonClick to the level start that the level
 * lists share.
 */
#include "menus/LevelScreenScrollNew.h"

#include "app/design.h"
#include "app/globals.h"
#include "app/screen_common.h"
#include "bridges/PMYNativeJNI.h"
#include "bridges/Promoly.h"

using namespace eng;

Scene* LevelScreenScrollNew::createScene() { return sceneWith<LevelScreenScrollNew>(); }

bool LevelScreenScrollNew::init() {
  if (!Layer::init()) return false;
  Size win = Director::getInstance()->getWinSize();

  Promoly::hideIconAd();
  Promoly::hideBannerAds();
  Promoly::hideRectangleBanner();
  Promoly::removePromolyRewardListener();

  // Has to come before the buttons are made: makeLevelButton decides from LevelValue whether the
  // badge shows.
  levels::readPlayCounts(MaxLevel);

  background = addSprite(this, "New_main_level_screen_bg.png", designPoint(512, 384));
  background->setScale(designScale());

  panel = addSprite(this, "New_main_level_screen_popup.png", designPoint(591, 332));
  panel->setScale(win.width / win.width * 1.3f, win.height / win.height);

  scrollTrack = addSprite(this, "LvlNew_Scroll.png", Vec2(designX(988) - 50, designY(258) + 100));
  scrollTrack->setScale(win.width / win.width, win.height / win.height);

  scrollThumb = addSprite(this, "LvlNew_btn.png", Vec2(designX(988) - 50, designY(462) + 100));
  scrollThumb->setScale(win.width / win.width, win.height / win.height);

  scrollView = ui::ScrollView::create();
  scrollView->setDirection(ui::ScrollDirection::VERTICAL);
  // The offsets, -80 across and -30 up, are added after the design conversion and so are not
  // scaled by it.
  scrollView->setPosition(Vec2(designX(770) - 60 + 40 - 60, designY(316) - 30));
  scrollView->setScale(win.width / win.width, win.height / win.height);
  scrollView->setContentSize(Size(847, 768));
  scrollView->setInnerContainerSize(Size(847, 1798));
  scrollView->setBounceEnabled(true);
  scrollView->setScrollBarEnabled(false);
  scrollView->addEventListener(
      [this](Ref* sender, ui::ScrollEventType type) { color_testScroll(sender, type); });
  scrollView->setAnchorPoint(Vec2(0.5f, 0.5f));

  // Three columns, six rows; slot k holds level k + 1 on this screen.
  float w = scrollView->getContentSize().width;
  // With the content width of 847 the columns stand at 103.5, 323.5 and 543.5, 220 apart; the rows
  // are 258 apart, counted from the bottom of the inner container. Level 5 is k = 4: column 1, row
  // 1, at (323.5, 1410).
  const float columns[3] = {w * 0.5f - 100 - 220, w * 0.5f - 100, w * 0.5f + 120};
  const float rows[6] = {1668, 1410, 1152, 894, 636, 378};
  for (int k = 0; k < 18; ++k) LevelSlot.push_back(Vec2(columns[k % 3], rows[k / 3]));

  // Each level takes the slot at level - 1, so MaxLevel must not exceed the 18 slots filled above.
  for (int level = 1; level <= MaxLevel; ++level) {
    levels::LevelButton lb = levels::makeLevelButton(
        level, [this](Ref* sender, ui::TouchEventType type) { OnButtonClick(sender, type); });
    lb.button->setScale(win.width / win.width, win.height / win.height);
    // Replaces the designScale() that makeLevelButton gave the badge.
    lb.badge->setScale(1.f, 1.f);
    scrollView->addChild(lb.button);
    lb.button->setPosition(LevelSlot[level - 1]);
    levelButtons.push_back(lb);
  }
  addChild(scrollView, 0);

  // The list opens on its last rows and then scrolls itself to the top.
  scrollView->setInnerContainerPosition(Vec2(scrollView->getInnerContainerPosition().x, 0));
  scrollView->runAction(Sequence::create(
      DelayTime::create(0.3f), CallFunc::create([this] { scrollView->scrollToTop(1.f, false); })));

  listenTouches(this, true);
  return true;
}

// Static, because AdCalls holds plain function pointers; the whole sequence is passed as a single
// call.
void LevelScreenScrollNew::levelStartAds() {
  PMYNativeJNI::hideNativeAds();
  Promoly::showBannerAdsTop();
  Promoly::showInterstitialAds();
  Promoly::hideIconAd();
  Promoly::hideRectangleBanner();
}

void LevelScreenScrollNew::OnButtonClick(Ref* sender, ui::TouchEventType eventType) {
  levels::onLevelButton(sender, eventType, Level_Tapped, {levelStartAds}, levels::CountAt::AfterAds);
}

void LevelScreenScrollNew::color_testScroll(Ref*, ui::ScrollEventType) {
  double p = scrollView->getScrolledPercentVertical();
  // The thumb sinks 4.2 units per percent scrolled: 50 percent gives 462 - 210 = 252 above
  // designY(100). The two tests below keep it between 55 and 461, so 0 percent ends at 461, and
  // 100 percent, which works out at 42, ends at 55.
  scrollThumb->setPositionY(static_cast<float>(designY(100) + 462 - 4.2 * p));
  if (scrollThumb->getPositionY() <= designY(100) + 54) scrollThumb->setPositionY(designY(100) + 55);
  if (scrollThumb->getPositionY() >= designY(100) + 462)
    scrollThumb->setPositionY(designY(100) + 461);
}

bool LevelScreenScrollNew::onTouchBegan(Touch* touch, Event*) {
  touchPoint = convertToNodeSpace(touch->getLocation());
  return true;
}

void LevelScreenScrollNew::onTouchMoved(Touch* touch, Event*) {
  touchPoint = convertToNodeSpace(touch->getLocation());
}

void LevelScreenScrollNew::onTouchEnded(Touch* touch, Event*) {
  touchPoint = convertToNodeSpace(touch->getLocation());
}
