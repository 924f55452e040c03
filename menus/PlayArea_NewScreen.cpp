#include "menus/PlayArea_NewScreen.h"

#include "app/design.h"
#include "app/globals.h"
#include "bridges/PMYNativeJNI.h"
#include "bridges/Promoly.h"

using namespace eng;

namespace {

// Cell -> slot: the least-played level sits top left, the next top right, the
// third in the middle of the second row; slots 0..8 zigzag down, 9..17 back up.
constexpr int kGridSlots[6][3] = {
    {0, 17, 1}, {16, 2, 15}, {3, 14, 4}, {13, 5, 12}, {6, 11, 7}, {10, 8, 9},
};
constexpr float kGridRows[6] = {1548, 1290, 1032, 774, 516, 258};
constexpr float kGridColumns[3] = {-240, -20, 200};

}  // namespace

Scene* PlayArea_NewScreen::createScene() {
  Scene* scene = Scene::create();
  if (PlayArea_NewScreen* layer = create()) scene->addChild(layer);
  return scene;
}

bool PlayArea_NewScreen::init() {
  if (!Layer::init()) return false;

  // The surgery beneath stays paused while the list is shown, its sounds too.
  AudioEngine::getInstance()->pauseAllEffects();
  Promoly::hideBannerAds();
  Promoly::removePromolyRewardListener();
  levels::readPlayCounts(MaxLevel);

  Sprite* background = Sprite::create("New_main_level_screen_bg.png");
  background->setPosition(designPoint(512, 384));
  addChild(background, 0);

  Sprite* panel = Sprite::create("New_main_level_screen_popup.png");
  panel->setPosition(designPoint(591, 384));
  panel->setScale(1.3f, 1.01f);
  addChild(panel, 0);

  scrollTrack = Sprite::create("LvlNew_Scroll.png");
  scrollTrack->setPosition(designPoint(949, 358));
  addChild(scrollTrack, 0);

  Scroll_Knob = Sprite::create("LvlNew_btn.png");
  Scroll_Knob->setPosition(designPoint(949, 562));
  addChild(Scroll_Knob, 0);

  MoreGame_Btn = Sprite::create("New_more-game-btn.png");
  MoreGame_Btn->setPosition(designPoint(60, 711));
  addChild(MoreGame_Btn, 0);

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
  for (size_t k = 0; k < order.size(); ++k) levelButtons[order[k] - 1].button->setPosition(slots[k]);

  closeButton = ui::Button::create("New_clouse_button.png", "New_clouse_button.png");
  closeButton->setPosition(designPoint(969, 715));
  closeButton->addTouchEventListener(
      [this](Ref* sender, ui::TouchEventType type) { CloseButton_OnButtonClick(sender, type); });
  addChild(closeButton, 0);

  iconPlaceholder = Sprite::create("Ad_Icon.png");
  iconPlaceholder->setPosition(designPoint(2000, 2000));
  addChild(iconPlaceholder, 10);
  iconPlaceholder->runAction(RepeatForever::create(
      Sequence::create(ScaleTo::create(0.5f, 0.9f), ScaleTo::create(0.5f, 1.0f))));
  if (Promoly::isIconADLoaded()) {
    iconPlaceholder->setPosition(designPoint(82, 102));
    StoreiconadX = 82;
    StoreiconadY = 112;
    Vec2 at = designPoint(StoreiconadX, StoreiconadY);
    Promoly::showIconAd(at.x, at.y, 100, 100);
  } else {
    Promoly::hideIconAd();
  }

  EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
  listener->setSwallowTouches(true);
  listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
  listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
  listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                        this);
  return true;
}

void PlayArea_NewScreen::OnButtonClick(Ref* sender, ui::TouchEventType eventType) {
  if (eventType != ui::TouchEventType::ENDED || Level_Tapped) return;
  int level = static_cast<Node*>(sender)->getTag();
  Level_Tapped = true;
  // Also the surgery's sounds that the list paused: that surgery is left for good.
  AudioEngine::getInstance()->stopAllEffects();
  LEVELNO = level;
  DC_Var = level;
  PMYNativeJNI::hideNativeAds();
  Promoly::showBannerAdsTop();
  Promoly::showInterstitialAds();
  Promoly::hideIconAd();
  Promoly::hideRectangleBanner();
  levels::countStart(level);
  levels::openConversation();
}

void PlayArea_NewScreen::CloseButton_OnButtonClick(Ref*, ui::TouchEventType eventType) {
  if (eventType != ui::TouchEventType::ENDED || Level_Tapped) return;
  Level_Tapped = true;
  // Brings back only what the list paused, not a loop the surgery paused itself.
  AudioEngine::getInstance()->resumeAllEffects();
  Director::getInstance()->popScene();
  Promoly::showBannerAdsTop();
  Promoly::hideIconAd();
}

void PlayArea_NewScreen::color_testScroll(Ref*, ui::ScrollEventType) {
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
