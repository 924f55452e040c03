#include "services/PurchaseScene.h"

#include <algorithm>

#include "app/design.h"
#include "app/globals.h"
#include "bridges/Promoly.h"

using namespace eng;

namespace {

const Vec2 kVideoParked{2000, 2000};

void playOnce(const std::string& file) {
  AudioEngine::getInstance()->playEffect(file, false, 1.f, 0.f, 1.f);
}

struct Price {
  int perCoin, total;
};

// Items 1..32; the shop's second half repeats the first at the same prices.
Price priceOf(int item) {
  switch (item) {
    case 1: case 18: return {8, 80};
    case 2: case 19: return {7, 70};
    case 3: case 20: return {25, 250};
    case 4: case 21: return {10, 100};
    case 5: case 22: return {15, 150};
    case 6: case 23: return {20, 200};
    case 7: case 24: return {80, 800};
    case 8: case 25: return {9, 90};
    case 9: case 10: case 11: case 26: return {75, 750};
    case 12: case 13: case 14: case 27: case 28: case 29: return {50, 500};
    case 15: case 16: case 17: case 30: case 31: case 32: return {32, 320};
    default: return {0, 0};
  }
}

}  // namespace

Scene* PurchaseScene::createScene() {
  Scene* scene = Scene::create();
  if (PurchaseScene* layer = create()) scene->addChild(layer);
  return scene;
}

PurchaseScene* PurchaseScene::create() { return makeRef<PurchaseScene>(); }

PurchaseScene::~PurchaseScene() {
  if (promolyRewardListener == static_cast<PromolyRewardListener*>(this))
    Promoly::removePromolyRewardListener();
}

bool PurchaseScene::init() {
  if (!Layer::init()) return false;
  coinCount = UserDefault::getInstance()->getIntegerForKey("TotalGameCoin");

  videoGuard = Sprite::create("next-btn.png");
  videoGuard->setScale(0.f);
  addChild(videoGuard, 0);

  Video_Popup = Layer::create();
  Video_Popup->setPosition(kVideoParked);
  addChild(Video_Popup, 1000);
  ui::Button* blocker = ui::Button::create("Transparent_Bgvideonew.png");
  blocker->setPosition(designPoint(512, 384));
  blocker->setPressedActionEnabled(false);
  Video_Popup->addChild(blocker);
  Size win = Director::getInstance()->getWinSize();
  Sprite* panel = Sprite::create("popupvideonew.png");
  panel->setPosition(win.width / 2, win.height / 2);
  Video_Popup->addChild(panel);
  auto onButton = [this](Ref* sender, ui::TouchEventType type) { videoOnButtonClick(sender, type); };
  Watch_Btn = ui::Button::create("watch-btnvideonew.png");
  Watch_Btn->setPosition(designPoint(529, 185));
  Watch_Btn->setTag(1);
  Watch_Btn->addTouchEventListener(onButton);
  Video_Popup->addChild(Watch_Btn);
  Watch_Btn->runAction(RepeatForever::create(
      Sequence::create(ScaleTo::create(0.5f, 0.9f), ScaleTo::create(0.5f, 1.0f))));
  Close_Btn = ui::Button::create("close-btnvideonew.png");
  Close_Btn->setPosition(designPoint(795, 565));
  Close_Btn->setTag(2);
  Close_Btn->addTouchEventListener(onButton);
  Video_Popup->addChild(Close_Btn);

  for (Sprite*& coin : Coin_Pool) {
    coin = Sprite::create("money_icon_2.png");
    coin->setPosition(10000, 10000);
    coin->setVisible(false);
    addChild(coin, 100);
  }

  auto* touch = EventListenerTouchOneByOne::create();
  touch->setSwallowTouches(true);
  touch->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
  touch->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
  touch->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
  auto* keys = EventListenerKeyboard::create();
  keys->onKeyReleased = [this](KeyCode code, Event* e) { onKeyReleased(code, e); };
  EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
  dispatcher->addEventListenerWithSceneGraphPriority(touch, this);
  dispatcher->addEventListenerWithSceneGraphPriority(keys, this);

  schedule(&PurchaseScene::CoinLabelPrint, 0.1f);
  return true;
}

bool PurchaseScene::onTouchBegan(Touch* touch, Event*) {
  touchPos = convertToNodeSpace(touch->getLocation());
  return true;
}

void PurchaseScene::onTouchMoved(Touch* touch, Event*) {
  touchPos = convertToNodeSpace(touch->getLocation());
}

void PurchaseScene::onTouchEnded(Touch* touch, Event*) {
  touchPos = convertToNodeSpace(touch->getLocation());
}

void PurchaseScene::onKeyReleased(KeyCode, Event*) {}

void PurchaseScene::CoinLabelPrint(float) {
  coinCount = UserDefault::getInstance()->getIntegerForKey("TotalGameCoin");
}

void PurchaseScene::store_value(int item) {
  Price p = priceOf(item);
  if (p.total == 0) return;
  pricePerCoin = p.perCoin;
  priceTotal = p.total;
}

void PurchaseScene::Coin_Reduce(Vec2 to, int count) {
  for (int i = 0; i < std::min(count, static_cast<int>(Coin_Pool.size())); ++i) {
    Sprite* coin = Coin_Pool[i];
    coin->setPosition(designPoint(112, 738));
    coin->setVisible(false);
    coin->runAction(Sequence::create(
        DelayTime::create((i + 1) * 0.15f), Show::create(),
        Spawn::create(MoveTo::create(0.15f, to),
                      CallFunc::create([] { playOnce("paper_recycle-01k.mp3"); })),
        CallFunc::create([this] {
          coinCount -= pricePerCoin;
          UserDefault::getInstance()->setIntegerForKey("TotalGameCoin", coinCount);
          UserDefault::getInstance()->flush();
          eng::log("coin---%d", coinCount);
        }),
        Hide::create()));
  }
}

void PurchaseScene::videoadopen() {
  Video_Popup->runAction(Sequence::create(
      Place::create(Vec2(0, 0)),
      Spawn::create(ScaleTo::create(0.5f, 1.f),
                    CallFunc::create([] { playOnce("pop_up_open.mp3"); }))));
}

void PurchaseScene::closeVideoPopup() {
  Video_Popup->runAction(Sequence::create(ScaleTo::create(0.3f, 0.f), Place::create(kVideoParked)));
}

void PurchaseScene::videoOnButtonClick(Ref* sender, ui::TouchEventType type) {
  if (type != ui::TouchEventType::ENDED) return;
  Video_Tag = static_cast<Node*>(sender)->getTag();
  if (videoGuard->getNumberOfRunningActions() > 0) return;
  videoGuard->runAction(DelayTime::create(1.f));
  if (Video_Tag == 1) {
    closeVideoPopup();
    Promoly::setPromolyRewardListener(this);
    Promoly::showRewardAds();
  } else if (Video_Tag == 2) {
    playOnce("button_sound.mp3");
    Promoly::removePromolyRewardListener();
    closeVideoPopup();
  }
}

void PurchaseScene::onUserEarnedReward() {
  closeVideoPopup();
  coinCount += 1000;
  UserDefault::getInstance()->setIntegerForKey("TotalGameCoin", coinCount);
  Total_Coin = coinCount;
  Promoly::removePromolyRewardListener();
}
