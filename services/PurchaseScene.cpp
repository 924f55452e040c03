/*
 * Keeps a layer's coin count in step with the stored "TotalGameCoin", charges for items as coins
 * fly off, and pays coins for a rewarded video. init builds the pop-up and the coin pool, then a
 * 0.1 s poll reloads coinCount from the store. A price has to be picked with store_value before
 * Coin_Reduce, which charges pricePerCoin for a landed coin. The video path starts in
 * videoOnButtonClick, which registers this layer as the reward listener, and ends in
 * onUserEarnedReward, which pays and unregisters.
 */
#include "services/PurchaseScene.h"

#include "app/design.h"
#include "app/globals.h"
#include "app/screen_common.h"
#include "bridges/Promoly.h"
#include "services/services_common.h"

using namespace eng;
using services::playOnce;

namespace {

struct Price {
  int perCoin, total;
};

// Items 1..32; the shop's second half repeats the first at the same prices.
Price priceOf(int item) {
  // Each total is ten times its per-coin price, so ten landed coins pay for an item in full: item
  // 3 takes 10 x 25 = 250. Keep that ratio when changing a price.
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

Scene* PurchaseScene::createScene() { return sceneWith<PurchaseScene>(); }

PurchaseScene* PurchaseScene::create() { return makeRef<PurchaseScene>(); }

PurchaseScene::~PurchaseScene() {
  // Another screen may have registered itself since, and its registration must survive this layer,
  // so the listener is removed only while it is still this one.
  if (promolyRewardListener == static_cast<PromolyRewardListener*>(this))
    Promoly::removePromolyRewardListener();
}

bool PurchaseScene::init() {
  if (!Layer::init()) return false;
  coinCount = UserDefault::getInstance()->getIntegerForKey("TotalGameCoin");

  videoGuard = Sprite::create("next-btn.png");
  videoGuard->setScale(0.f);
  addChild(videoGuard, 0);

  services::VideoPopup video = services::addVideoPopup(
      this, [this](Ref* sender, ui::TouchEventType type) { videoOnButtonClick(sender, type); });
  Video_Popup = video.layer;
  Watch_Btn = video.watch;
  Close_Btn = video.close;

  for (Sprite*& coin : Coin_Pool) {
    coin = addSprite(this, "money_icon_2.png", Vec2(10000, 10000), 100);
    coin->setVisible(false);
  }

  listenTouches(this, true);
  listenKeys(this);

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
  // A zero total marks an item outside the table; the price picked before it stays in force.
  if (p.total == 0) return;
  pricePerCoin = p.perCoin;
  priceTotal = p.total;
}

void PurchaseScene::Coin_Reduce(Vec2 to, int count) {
  // The price is read when a coin lands, not when it leaves, so store_value must not be called for
  // another item while coins are in the air.
  services::flyCoins(Coin_Pool, count, designPoint(112, 738), to, 0.15f, [this] {
    coinCount = services::addCoins(coinCount, -pricePerCoin);
    UserDefault::getInstance()->setIntegerForKey("TotalGameCoin", coinCount);
    UserDefault::getInstance()->flush();
    eng::log("coin---%d", coinCount);
  });
}

void PurchaseScene::videoadopen() { services::openVideoPopup(Video_Popup); }

void PurchaseScene::closeVideoPopup() { services::closeVideoPopup(Video_Popup); }

void PurchaseScene::videoOnButtonClick(Ref* sender, ui::TouchEventType type) {
  if (!services::takeVideoButton(sender, type, Video_Tag, videoGuard)) return;
  if (Video_Tag == 1) {
    closeVideoPopup();
    // Registered before the ad is shown, so that a reward reported at once already finds this
    // layer.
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
  coinCount = services::addCoins(coinCount, 1000);
  UserDefault::getInstance()->setIntegerForKey("TotalGameCoin", coinCount);
  // The global total is set along with this layer's own count, as other screens read it.
  Total_Coin = coinCount;
  Promoly::removePromolyRewardListener();
}
