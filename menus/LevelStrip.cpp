#include "menus/LevelStrip.h"

#include <algorithm>

#include "app/design.h"
#include "app/globals.h"
#include "eng/action.h"
#include "eng/audio.h"
#include "eng/director.h"
#include "eng/settings.h"
#include "services/Doctor_Conversation.h"

namespace levels {

std::string playKey(int level) { return "LevelPlay" + std::to_string(level); }

void readPlayCounts(int count) {
  eng::UserDefault* store = eng::UserDefault::getInstance();
  for (int level = 1; level <= count; ++level)
    LevelValue[level] = store->getIntegerForKey(playKey(level));
}

std::vector<int> leastPlayedOrder(int count) {
  std::vector<int> order;
  for (int level = 1; level <= count; ++level) order.push_back(level);
  std::stable_sort(order.begin(), order.end(),
                   [](int a, int b) { return LevelValue[a] < LevelValue[b]; });
  return order;
}

void countStart(int level) {
  eng::UserDefault* store = eng::UserDefault::getInstance();
  store->setIntegerForKey(playKey(level), store->getIntegerForKey(playKey(level)) + 1);
  LevelValue[level] = store->getIntegerForKey(playKey(level));
}

LevelButton makeLevelButton(int level, eng::ui::Widget::TouchCallback onTouch) {
  LevelButton lb;
  lb.button = eng::ui::Button::create("New_Level_" + std::to_string(level) + ".png", "", "");
  lb.button->setTag(level);
  lb.button->addTouchEventListener(std::move(onTouch));

  lb.badge = eng::Sprite::create("BA_tag_ani_1.png");
  eng::Size size = lb.button->getContentSize();
  lb.badge->setPosition(size.width / 2, size.height / 2);
  lb.badge->setScale(designScale());
  lb.button->addChild(lb.badge);
  // Marks the levels never started; it animates whether shown or not.
  lb.badge->setVisible(LevelValue[level] < 1);
  eng::Animation* frames = eng::Animation::createWithFiles(
      {"BA_tag_ani_1.png", "BA_tag_ani_2.png", "BA_tag_ani_3.png", "BA_tag_ani_4.png"}, 0.16f);
  lb.badge->runAction(eng::Repeat::create(eng::Animate::create(frames), 4294967295u));
  return lb;
}

void replaceReleasingCovered(eng::Scene* scene) {
  eng::Director* director = eng::Director::getInstance();
  // A screen pushed over a paused surgery: the surgery goes too, or every level
  // left this way would stay on the stack for the rest of the run. The pop is
  // queued even on a stack of one, since a push asked for earlier in the same
  // frame (the back key) is applied first.
  director->popToRootScene();
  director->replaceScene(scene);
}

void openConversation() { replaceReleasingCovered(Doctor_Conversation::createScene()); }

void startLevel(int level, AdCalls ads, CountAt count) {
  LEVELNO = level;
  DC_Var = level;
  if (count == CountAt::BeforeAds) countStart(level);
  for (void (*call)() : ads) call();
  if (count == CountAt::AfterAds) countStart(level);
  openConversation();
}

void onLevelButton(eng::Ref* sender, eng::ui::TouchEventType type, bool& tapped, AdCalls ads,
                   CountAt count) {
  if (type != eng::ui::TouchEventType::ENDED || tapped) return;
  tapped = true;
  int level = static_cast<eng::Node*>(sender)->getTag();
  // Also the sounds a pushed list paused: the surgery beneath is left for good.
  eng::AudioEngine::getInstance()->stopAllEffects();
  startLevel(level, ads, count);
}

eng::ui::ScrollView* buildStrip(eng::Node* screen, std::vector<LevelButton>& buttons,
                                eng::ui::Widget::TouchCallback onTouch,
                                eng::ui::ScrollView::EventCallback onScroll) {
  constexpr int kLevels = 18;
  readPlayCounts(MaxLevel);

  eng::ui::ScrollView* strip = eng::ui::ScrollView::create();
  strip->setDirection(eng::ui::ScrollDirection::HORIZONTAL);
  strip->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
  strip->setPosition(designPoint(512, 500));
  strip->setScale(designScale());
  strip->setContentSize(eng::Size(1024, 300));
  strip->setInnerContainerSize(eng::Size(4700, 320));
  strip->setBounceEnabled(true);
  strip->setScrollBarEnabled(false);
  strip->addEventListener(std::move(onScroll));

  buttons.clear();
  for (int level = 1; level <= kLevels; ++level) {
    LevelButton lb = makeLevelButton(level, onTouch);
    lb.button->setScale(1.0f, 0.9f);
    strip->addChild(lb.button);
    buttons.push_back(lb);
  }
  screen->addChild(strip);

  std::vector<int> order = leastPlayedOrder(kLevels);
  for (int k = 0; k < kLevels; ++k)
    buttons[order[k] - 1].button->setPosition(designX(200 + 250 * k), 185);
  return strip;
}

}  // namespace levels
