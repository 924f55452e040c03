/*
 * Shows the level buttons in a scrolling grid and leaves it either by starting a level or by
 * popping back. init pauses the sound effects, places the buttons by play count and sets up the
 * icon ad; from then on touch and scroll callbacks drive the screen. Level_Tapped and Closed are
 * shared by the two ways out, so taking one shuts the other.
 */
#include "menus/PlayArea_NewScreen.h"

#include "app/design.h"
#include "app/globals.h"
#include "app/screen_common.h"
#include "bridges/PMYNativeJNI.h"
#include "bridges/Promoly.h"

using namespace eng;

namespace {

// Cell -> slot: the least-played level sits top left, the next top right, the
// third in the middle of the second row; slots 0..8 zigzag down, 9..17 back up.
constexpr int kGridSlots[6][3] = {
    {0, 17, 1}, {16, 2, 15}, {3, 14, 4}, {13, 5, 12}, {6, 11, 7}, {10, 8, 9},
};
// Heights from the top row down, 258 apart, in a container 1678 high: the top row lies 130 below
// the upper edge.
constexpr float kGridRows[6] = {1548, 1290, 1032, 774, 516, 258};
// Offsets from the middle of the view: at a width of 787 the middle is 393.5, so the columns stand
// at 153.5, 373.5 and 593.5.
constexpr float kGridColumns[3] = {-240, -20, 200};

}  // namespace

Scene* PlayArea_NewScreen::createScene() { return sceneWith<PlayArea_NewScreen>(); }

bool PlayArea_NewScreen::init() {
  if (!Layer::init()) return false;

  // The surgery beneath stays paused while the list is shown, its sounds too.
  AudioEngine::getInstance()->pauseAllEffects();
  Promoly::hideBannerAds();
  Promoly::removePromolyRewardListener();
  levels::readPlayCounts(MaxLevel);

  addSprite(this, "New_main_level_screen_bg.png", designPoint(512, 384));
  Sprite* panel = addSprite(this, "New_main_level_screen_popup.png", designPoint(591, 384));
  panel->setScale(1.3f, 1.01f);
  scrollTrack = addSprite(this, "LvlNew_Scroll.png", designPoint(949, 358));
  Scroll_Knob = addSprite(this, "LvlNew_btn.png", designPoint(949, 562));
  MoreGame_Btn = addSprite(this, "New_more-game-btn.png", designPoint(60, 711));

  grid = ui::ScrollView::create();
  grid->setDirection(ui::ScrollDirection::VERTICAL);
  grid->setAnchorPoint(Vec2(0.5f, 0.5f));
  grid->setContentSize(Size(787, 680));
  grid->setInnerContainerSize(Size(567, 1678));
  grid->setBounceEnabled(true);
  grid->setScrollBarEnabled(false);
  grid->setPosition(designPoint(612, 384));
  grid->addEventListener(
      [this](Ref* sender, ui::ScrollEventType type) { color_testScroll(sender, type); });

  // Turns the cell table round into slot -> position: row 0, column 1 holds 17, so slots[17]
  // becomes (373.5, 1548). MaxLevel may not exceed the 18 slots, or the lookups below would read
  // past the end.
  std::vector<Vec2> slots(18);
  float mid = grid->getContentSize().width / 2;
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 3; ++col)
      slots[kGridSlots[row][col]] = Vec2(mid + kGridColumns[col], kGridRows[row]);

  for (int level = 1; level <= MaxLevel; ++level) {
    levels::LevelButton lb = levels::makeLevelButton(
        level, [this](Ref* sender, ui::TouchEventType type) { OnButtonClick(sender, type); });
    grid->addChild(lb.button);
    lb.button->setPosition(slots[level - 1]);
    levelButtons.push_back(lb);
  }
  addChild(grid, 0);
  std::vector<int> order = levels::leastPlayedOrder(MaxLevel);
  // order holds level numbers counted from 1: if it starts with 5, levelButtons[4] moves to slot 0
  // at (153.5, 1548). The vector itself stays in level order.
  for (size_t k = 0; k < order.size(); ++k) levelButtons[order[k] - 1].button->setPosition(slots[k]);

  closeButton = ui::Button::create("New_clouse_button.png", "New_clouse_button.png");
  closeButton->setPosition(designPoint(969, 715));
  closeButton->addTouchEventListener(
      [this](Ref* sender, ui::TouchEventType type) { CloseButton_OnButtonClick(sender, type); });
  addChild(closeButton, 0);

  iconPlaceholder = addSprite(this, "Ad_Icon.png", designPoint(2000, 2000), 10);
  iconPlaceholder->runAction(pulseForever(0.9f, 1.0f));
  if (Promoly::isIconADLoaded()) {
    iconPlaceholder->setPosition(designPoint(82, 102));
    StoreiconadX = 82;
    StoreiconadY = 112;
    Vec2 at = designPoint(StoreiconadX, StoreiconadY);
    Promoly::showIconAd(at.x, at.y, 100, 100);
  } else {
    Promoly::hideIconAd();
  }

  listenTouches(this, true);
  return true;
}

void PlayArea_NewScreen::OnButtonClick(Ref* sender, ui::TouchEventType eventType) {
  // onLevelButton is given Level_Tapped but not Closed, so a level touch that follows the close
  // tap has to be stopped here.
  if (Closed) return;
  levels::onLevelButton(sender, eventType, Level_Tapped,
                        {PMYNativeJNI::hideNativeAds, Promoly::showBannerAdsTop,
                         Promoly::showInterstitialAds, Promoly::hideIconAd,
                         Promoly::hideRectangleBanner},
                        levels::CountAt::AfterAds);
}

void PlayArea_NewScreen::CloseButton_OnButtonClick(Ref*, ui::TouchEventType eventType) {
  if (eventType != ui::TouchEventType::ENDED || wayOutTaken()) return;
  // Set before the pop, so a further tap fails the check above; a second popScene would remove the
  // surgery too.
  Closed = true;
  // Brings back only what the list paused, not a loop the surgery paused itself.
  AudioEngine::getInstance()->resumeAllEffects();
  Director::getInstance()->popScene();
  Promoly::showBannerAdsTop();
  Promoly::hideIconAd();
}

void PlayArea_NewScreen::color_testScroll(Ref*, ui::ScrollEventType) {
  // The knob drops 4.2 per percent: 0 gives 562, 50 gives 352, 100 gives 142. The limits then turn
  // 562 into 561 and 142 into 155, where it stays from about 97.2 percent on.
  float y = 562 - 4.2f * grid->getScrolledPercentVertical();
  if (y <= 154) y = 155;
  if (y >= 562) y = 561;
  Scroll_Knob->setPositionY(y);
}

bool PlayArea_NewScreen::onTouchBegan(Touch* touch, Event*) {
  touchPoint = convertToNodeSpace(touch->getLocation());
  if (MoreGame_Btn->getBoundingBox().containsPoint(touchPoint) &&
      MoreGame_Btn->getNumberOfRunningActions() == 0)
    Promoly::showMoreApps();
  return true;
}

void PlayArea_NewScreen::onTouchMoved(Touch* touch, Event*) {
  touchPoint = convertToNodeSpace(touch->getLocation());
}

void PlayArea_NewScreen::onTouchEnded(Touch* touch, Event*) {
  touchPoint = convertToNodeSpace(touch->getLocation());
}

void PlayArea_NewScreen::menuCloseCallback(Ref*) { Director::getInstance()->end(); }
