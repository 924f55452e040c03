/*
 * Gives the services their shared coin arithmetic, sound call, rewarded-video pop-up and coin
 * flights. The pop-up is built parked outside the canvas; opening and closing it only run actions
 * on its layer, and its buttons' touches go through a guard node. No state is kept here: the tag,
 * the guard and the coin pool all belong to the caller.
 */
#include "services/services_common.h"

#include <algorithm>

#include "app/design.h"
#include "app/screen_common.h"
#include "eng/action.h"
#include "eng/audio.h"
#include "eng/director.h"

using namespace eng;

namespace services {

namespace {

const Vec2 kVideoParked{2000, 2000};

}  // namespace

void playOnce(const std::string& file) {
  AudioEngine::getInstance()->playEffect(file, false, 1.f, 0.f, 1.f);
}

int addCoins(int balance, long long delta) {
  // The sum is made in 64 bits, so an int-sized delta cannot wrap before the clamp: 2147483000 +
  // 1000 gives 2147483647, and 100 - 250 gives 0.
  return int(std::clamp<long long>(balance + delta, 0, kMaxCoins));
}

VideoPopup addVideoPopup(Node* parent, ui::Widget::TouchCallback onButton) {
  VideoPopup v;
  v.layer = Layer::create();
  v.layer->setScale(1.f);
  v.layer->setPosition(kVideoParked);
  parent->addChild(v.layer, 1000);
  v.blocker = ui::Button::create("Transparent_Bgvideonew.png");
  v.blocker->setPosition(designPoint(512, 384));
  v.blocker->setPressedActionEnabled(false);
  v.layer->addChild(v.blocker);
  Size win = Director::getInstance()->getWinSize();
  v.panel = addSprite(v.layer, "popupvideonew.png", Vec2(win.width / 2, win.height / 2));
  v.watch = ui::Button::create("watch-btnvideonew.png");
  v.watch->setPosition(designPoint(529, 185));
  v.watch->setTag(1);
  v.watch->addTouchEventListener(onButton);
  v.layer->addChild(v.watch);
  v.watch->runAction(pulseForever(0.9f, 1.0f));
  v.close = ui::Button::create("close-btnvideonew.png");
  v.close->setPosition(designPoint(795, 565));
  v.close->setTag(2);
  v.close->addTouchEventListener(std::move(onButton));
  v.layer->addChild(v.close);
  return v;
}

void openVideoPopup(Node* popup) {
  popup->runAction(Sequence::create(
      Place::create(Vec2(0, 0)),
      Spawn::create(ScaleTo::create(0.5f, 1.f),
                    CallFunc::create([] { playOnce("pop_up_open.mp3"); }))));
}

void closeVideoPopup(Node* popup) {
  // The layer is parked only after the shrink, or it would vanish at once. It stays at scale 0,
  // from which the next opening grows.
  popup->runAction(Sequence::create(ScaleTo::create(0.3f, 0.f), Place::create(kVideoParked)));
}

bool takeVideoButton(Ref* sender, ui::TouchEventType type, int& tag, Node* guard) {
  if (type != ui::TouchEventType::ENDED) return false;
  // Written before the guard is checked, so a refused release changes it too; act on the tag only
  // when the result is true.
  tag = static_cast<Node*>(sender)->getTag();
  if (guard->getNumberOfRunningActions() > 0) return false;
  guard->runAction(DelayTime::create(1.f));
  return true;
}

int flyCoins(std::span<Sprite* const> pool, int count, Vec2 from, Vec2 to, float flightTime,
             const std::function<void()>& onArrive) {
  const int sent = std::clamp(count, 0, static_cast<int>(pool.size()));
  for (int i = 0; i < sent; ++i) {
    Sprite* coin = pool[i];
    coin->setPosition(from);
    coin->setVisible(false);
    // With a 0.5 s flight, coin 2 shows at 0.45 s and lands at 0.95 s.
    coin->runAction(Sequence::create(
        DelayTime::create((i + 1) * 0.15f), Show::create(),
        Spawn::create(MoveTo::create(flightTime, to),
                      CallFunc::create([] { playOnce("paper_recycle-01k.mp3"); })),
        CallFunc::create(onArrive), Hide::create()));
  }
  return sent;
}

}  // namespace services
