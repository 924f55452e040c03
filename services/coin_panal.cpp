/*
 * Runs a level's display: the countdown that costs a heart, the coin counter, the navigation
 * buttons and the out-of-lives and video pop-ups. CounterStart ticks once a second and calls
 * TimeOut at zero, which restarts the level or opens the out-of-lives pop-up; a paid refill or a
 * video reward there leads to ToLevel. Hearts and coins are kept in UserDefault, and Total_Coin is
 * reloaded from it every 0.1 s, so a coin change has to be written to the store to last. Coins in
 * flight are counted in Flying_Reward and Flying_Spend and settled when the level is left.
 */
#include "services/coin_panal.h"

#include <algorithm>
#include <cstdio>

#include "app/design.h"
#include "app/globals.h"
#include "app/screen_common.h"
#include "bridges/Promoly.h"
#include "menus/Exit_PopUp_Ad_View.h"
#include "menus/LevelScreenScrollNew.h"
#include "menus/LevelStrip.h"
#include "menus/Loading_Screen.h"
#include "menus/PlayArea_NewScreen.h"
#include "services/level_scene.h"
#include "services/services_common.h"

using namespace eng;
using services::playOnce;

namespace {

const Color3B kHudLabelColour{204, 246, 250};
// The next button waits 500 units to the right of its shown place, outside a design area centred
// on (512, 384), until Enter_Next_Btn brings it in.
const Vec2 kNextParked{1474, 610};
const Vec2 kNextShown{974, 610};
const Vec2 kCoinPanelTarget{260, 716.5f};
constexpr int kRewardPerCoin = 200;
constexpr int kWatchBonus = 1000;
// Below this the refill is offered through a video, although it costs 100.
constexpr int kRefillThreshold = 200;

UserDefault* store() { return UserDefault::getInstance(); }

int storedHearts() { return store()->getIntegerForKey("TotalGameHeart"); }
int storedCoins() { return store()->getIntegerForKey("TotalGameCoin"); }

// A null label is skipped. The format must take exactly one int, and text beyond 23 characters is
// cut off.
void setNumber(Label* label, const char* format, int value) {
  if (!label) return;
  char text[24];
  std::snprintf(text, sizeof text, format, value);
  label->setString(text);
}

void paint(Label* label, Color3B colour) {
  label->setColor(colour);
  label->setTextColor(Color4B{colour.r, colour.g, colour.b, 255});
}

// The tap answer of the HUD's buttons: up to 1.1 and back, 0.2 s each.
FiniteTimeAction* bounce() {
  return Sequence::create(EaseBackOut::create(ScaleTo::create(0.2f, 1.1f)),
                          EaseBackOut::create(ScaleTo::create(0.2f, 1.0f)));
}

// A HUD sprite at a design point, at the design scale.
Sprite* hudSprite(Node* parent, const std::string& file, Vec2 pos, int z = 0) {
  Sprite* s = addSprite(parent, file, designPoint(pos.x, pos.y), z);
  s->setScale(designScale());
  return s;
}

// A label in the HUD's own style (the countdown's font, colour and bold): the
// countdown's three labels and the coin counter.
Label* addHudLabel(Node* parent, const std::string& text, float size, Vec2 pos, int z) {
  Label* label = Label::createWithSystemFont(text, "Arial Rounded Bold.ttf", size);
  paint(label, kHudLabelColour);
  label->enableBold();
  label->setPosition(designPoint(pos.x, pos.y));
  parent->addChild(label, z);
  return label;
}

}  // namespace

Scene* coin_panal::createScene() { return sceneWith<coin_panal>(); }

coin_panal* coin_panal::create() { return makeRef<coin_panal>(); }

coin_panal::~coin_panal() {
  // A report arriving after this HUD is gone must find no listener.
  if (IsOwnListener()) Promoly::removePromolyRewardListener();
  // However the scene was left, the reward still in the air is kept, and a
  // purchase still in the air is paid in full.
  if (Flying_Reward > 0 || Flying_Spend > 0) CreditFlyingReward();
}

// True only while the global registration points at this HUD. The destructor asks this first, so
// that it does not remove a listener another screen has set.
bool coin_panal::IsOwnListener() const {
  return promolyRewardListener == static_cast<const PromolyRewardListener*>(this);
}

bool coin_panal::init() {
  if (!Layer::init()) return false;

  // A pause left behind by a scene that was left with its video pop-up open
  // would freeze this level's countdown and buttons.
  TimerManage = false;

  // Starting from 5 and 60, the clock runs 360 unpaused ticks: 60 bring the seconds to 0 with
  // Min_Count still 5, and each of the five lower minutes takes 60 more, one to roll over to 59
  // and 59 to reach 0.
  Sec_Count = 60;
  Min_Count = 5;

  // Never seen at scale 0: this sprite serves as a timer. While an action runs on it, the back key
  // is ignored.
  Key_Guard = Sprite::create("next-btn.png");
  Key_Guard->setScale(0.f);
  addChild(Key_Guard, 0);

  Previous_Btn = hudSprite(this, "previous-btn.png", {6000, 704});
  Next_Btn = hudSprite(this, "next-btn.png", kNextParked);
  Level_Btn = hudSprite(this, "level-screen-btn.png", {974, 710});
  MoreGame_Btn = hudSprite(this, "more-game-btn.png", {884, 710});
  NewGame_Btn = hudSprite(this, "New_game_burron.png", {60, 710});

  // Slot 0 is a filler, so hearts and watch icons are numbered 1..3 and TimeOut can use the heart
  // count directly as the index of the last heart shown.
  const Vec2 heartPos[4] = {{}, {661, 727.5f}, {721, 727.5f}, {781, 727.5f}};
  for (int i = 1; i <= 3; ++i) {
    Heart_Sprite[i] = hudSprite(this, "Heart1.png", {1200, 2000});
    Heart_Sprite[i]->setVisible(false);
    Heart_Sprite[i]->setPosition(designPoint(heartPos[i].x, heartPos[i].y));
  }
  ShowHearts(storedHearts());

  Time_Panel = hudSprite(this, "time-panel.png", {512, 731});
  const Vec2 watchPos[4] = {{}, {458.5f, 731.5f}, {459, 737}, {452.5f, 732}};
  for (int i = 1; i <= 3; ++i) {
    char file[24];
    std::snprintf(file, sizeof file, "watch-round%d.png", i);
    Watch_Icon[i] = hudSprite(this, file, {1200, 2000});
    Watch_Icon[i]->setPosition(designPoint(watchPos[i].x, watchPos[i].y));
  }
  Money_Panel = hudSprite(this, "money-panel.png", {300, 731}, 105);

  Min_Label = addHudLabel(this, "06", 25, {514.5f, 729.5f}, 0);
  Colon_Label = addHudLabel(this, ":", 20, {538, 730}, 0);
  Sec_Label = addHudLabel(this, "00", 25, {560.5f, 729.5f}, 0);
  setNumber(Min_Label, "0%d", Min_Count);
  setNumber(Sec_Label, "%d", Sec_Count);

  Coin_Label = addHudLabel(this, "3000", 28, {330, 732}, 105);
  setNumber(Coin_Label, "%d", Total_Coin);

  for (Sprite*& coin : Coin_Pool) {
    coin = hudSprite(this, "money_icon_2.png", {10000, 10000}, 105);
    coin->setVisible(false);
  }

  Life_Blocker = hudSprite(this, "Transparent_Bgvideonew.png", {512, 384}, 101);
  Life_Blocker->setVisible(false);
  Life_Popup = Layer::create();
  // With the layer at (0, 0) and an open scale of 1, its children share the HUD's coordinates.
  // onTouchBegan relies on this when it tests the pop-up's buttons against a point in the HUD's
  // own space.
  Life_Popup->setPosition(0, 0);
  Life_Popup->setScale(0.f);
  addChild(Life_Popup, 101);
  Life_Panel = hudSprite(Life_Popup, "popuup19393vek2.png", {512, 384}, 101);
  Refill_Btn = hudSprite(Life_Popup, "money_button_19283vek2.png", {413.75f, 178.8f}, 101);
  Levels_Btn = hudSprite(Life_Popup, "level_buttonvek.png", {604.85f, 177.6f}, 101);

  TimeUp_Flash = hudSprite(this, "29ovek22.png", {512, 384}, 110);
  TimeUp_Flash->setOpacity(0);

  services::VideoPopup video = services::addVideoPopup(
      this, [this](Ref* sender, ui::TouchEventType type) { videoOnButtonClick(sender, type); });
  Video_Popup = video.layer;
  Video_Blocker = video.blocker;
  Video_Panel = video.panel;
  Watch_Btn = video.watch;
  Close_Btn = video.close;

  listenTouches(this, false);
  keyListener = listenKeys(this);
  // The back key stays off for the first 1.5 s of the level, until EnabledKeyBack turns it on.
  keyListener->setEnabled(false);

  scheduleOnce([this](float) { EnabledKeyBack(); }, 1.5f, "EnabledKeyBack");
  schedule(&coin_panal::CounterStart, 1.0f);
  schedule(&coin_panal::CoinPrintMethod, 0.1f);
  return true;
}

void coin_panal::ShowHearts(int count) {
  // The store may hold any number; only three hearts exist.
  int n = std::clamp(count, 0, 3);
  for (int i = 1; i <= 3; ++i) Heart_Sprite[i]->setVisible(i <= n);
}

void coin_panal::EnabledKeyBack() {
  if (keyListener) keyListener->setEnabled(true);
}

// ---------------------------------------------------------------- countdown

void coin_panal::CounterStart(float) {
  // A paused tick changes nothing, so the countdown goes on from the same second afterwards.
  if (TimerManage) return;
  int old = Sec_Count;
  Sec_Count = old - 1;
  if (old > 0) {
    setNumber(Sec_Label, "%d", Sec_Count);
    // With minutes left there is nothing more to check; the alarm at 10 and the timeout at 0
    // belong to the last minute alone.
    if (Min_Count != 0) return;
  } else {
    // The seconds label keeps its 0 on the tick that rolls a minute over.
    Sec_Count = 59;
    --Min_Count;
    setNumber(Min_Label, "0%d", Min_Count);
    if (Min_Count == -1) {
      // The line above has just written "0-1" for minute -1, so both labels are set to zeros. This
      // is the tick after TimeOut was called, and the countdown ends itself here.
      Min_Label->setString("00");
      Sec_Label->setString("00");
      unschedule(&coin_panal::CounterStart);
      return;
    }
    if (Min_Count != 0) return;
  }
  if (Sec_Count == 10) {
    playOnce("watchAlarm.mp3");
    paint(Sec_Label, Color3B::RED);
  }
  if (Sec_Count == 0) TimeOut();
}

// Takes one heart and picks the outcome from the count before the loss, h. With h = 3 the store
// gets 2, heart 3 beats and vanishes, and the level restarts; with h = 1 the store gets 0 and the
// out-of-lives pop-up opens. With h = 0 no heart is animated, and the first heart's place only
// positions the blast.
void coin_panal::TimeOut() {
  int h = std::clamp(storedHearts(), 0, 3);
  store()->setIntegerForKey("TotalGameHeart", std::max(h - 1, 0));

  Sprite* heart = h >= 1 ? Heart_Sprite[h] : nullptr;
  if (heart)
    heart->runAction(Sequence::create(ScaleTo::create(0.5f, 0.8f), ScaleTo::create(0.5f, 1.0f),
                                      ScaleTo::create(0.5f, 0.8f), ScaleTo::create(0.5f, 1.0f),
                                      Hide::create()));
  playOnce("A_heart_beat.mp3");
  Vec2 blastAt = (heart ? heart : Heart_Sprite[1])->getPosition();
  // The 2 s match the heart's four 0.5 s beats, so the blast goes off as the heart hides.
  runAction(Sequence::create(DelayTime::create(2.f), CallFunc::create([this, blastAt] {
                               playOnce("XLC_31719_MNBlast.mp3");
                               Laser_Particle = ParticleSystem::create("laser_red.plist");
                               if (!Laser_Particle) return;
                               Laser_Particle->setPosition(blastAt);
                               Laser_Particle->setScale(1.f);
                               Laser_Particle->setVisible(true);
                               addChild(Laser_Particle, 2);
                             })));
  paint(Sec_Label, kHudLabelColour);

  if (h - 1 >= 1) {
    // The flash reaches full opacity at 3 + 1 = 4 s, just when the restart below is due, so the
    // scene changes behind it.
    TimeUp_Flash->runAction(Sequence::create(DelayTime::create(3.f), FadeTo::create(1.f, 255),
                                             FadeTo::create(1.f, 0)));
    // A level finished in the seconds after 0:00 is not thrown back into.
    runAction(Sequence::create(DelayTime::create(4.f), CallFunc::create([this] {
                                 if (Level_Finished) return;
                                 scheduleOnce([this](float dt) {
                                   if (!Level_Finished) ToLevel(dt);
                                 }, 0.01f, "timeOutRestart");
                               })));
    return;
  }
  CoinGetVar = storedCoins();
  runAction(Sequence::create(DelayTime::create(3.f), CallFunc::create([this] {
                               if (Level_Finished) return;
                               playOnce("open_the_popup.mp3");
                               Life_Blocker->setVisible(true);
                               Life_Popup->runAction(ScaleTo::create(1.f, 1.f));
                               // Life_State 1 means the pop-up's buttons answer, 2 that a choice
                               // has been taken, and 0 that the pop-up takes no taps.
                               Life_State = 1;
                             })));
}

// ---------------------------------------------------------------- level flow

void coin_panal::ToLevel(float) {
  // Settled before the next scene is built, so that it starts from the full total; the destructor
  // would come too late for that. If surgeryScene returns null, the current level stays.
  CreditFlyingReward();
  if (Scene* surgery = services::surgeryScene(DC_Var)) levels::replaceReleasingCovered(surgery);
}

void coin_panal::Replace_Level() { Director::getInstance()->pushScene(Exit_PopUp_Ad_View::scene()); }

void coin_panal::Replace_Next() {
  CreditFlyingReward();
  // Levels run 1..18 and wrap: 17 leads to 18, and 18 back to 1.
  LEVELNO = LEVELNO == 18 ? 1 : LEVELNO + 1;
  levels::replaceReleasingCovered(Loading_Screen::createScene());
  Next_Btn->setOpacity(254);
}

void coin_panal::Replace_Back() {}

void coin_panal::Enter_Next_Btn() { Next_Btn->setPosition(designPoint(kNextShown.x, kNextShown.y)); }

void coin_panal::Exit_Next_Btn() {
  // Stopping the actions also cancels a tap still bouncing, whose callback would otherwise call
  // Replace_Next after the button has gone.
  Next_Btn->stopAllActions();
  Next_Btn->setScale(0.f);
  Next_Btn->setPosition(10000, 10000);
}

// ---------------------------------------------------------------- input

bool coin_panal::onTouchBegan(Touch* touch, Event*) {
  Touch_Pos = convertToNodeSpace(touch->getLocation());
  const Vec2 p = Touch_Pos;

  if (Life_State == 1) {
    if (Levels_Btn->getBoundingBox().containsPoint(p)) {
      // Set before the animation so that neither pop-up button answers again in the 1.4 s until
      // the scene is replaced: 0.4 s of bounce and 1 s for the pop-up to shrink.
      Life_State = 2;
      playOnce("tapbutton.mp3");
      Levels_Btn->runAction(Sequence::create(
          bounce(), CallFunc::create([this] {
            playOnce("close_popup.mp3");
            Life_Popup->runAction(ScaleTo::create(1.f, 0.f));
          }),
          DelayTime::create(1.f), CallFunc::create([] {
            levels::replaceReleasingCovered(LevelScreenScrollNew::createScene());
          })));
      return true;
    }
    if (Refill_Btn->getBoundingBox().containsPoint(p)) {
      CoinGetVar = storedCoins();
      if (Total_Coin < kRefillThreshold) {
        Promoly::setPromolyRewardListener(this);
        // Remembers that a refill is owed for the video, so onEnter can register this HUD again
        // after another screen has covered it.
        Awaits_Reward = true;
        OpenVideoPopup();
      } else {
        playOnce("tapbutton.mp3");
        // Zero makes Coin_value_minus charge its default of 10 a coin, so the ten coins sent below
        // cost 100. A price left over from an earlier purchase would change the cost of the
        // refill.
        passvaluegobel = 0;
        Life_State = 2;
        ShowHearts(3);
        Refill_Btn->runAction(Sequence::create(
            bounce(), CallFunc::create([this] { Coin_Reduce(Refill_Btn->getPosition(), 10); }),
            DelayTime::create(3.f), CallFunc::create([this] {
              // ToLevel runs later from the scheduler, never inside this call, so the three hearts
              // are in the store before the level restarts. Coins still flying by then are charged
              // by ToLevel.
              scheduleOnce(&coin_panal::ToLevel, 0.01f);
              store()->setIntegerForKey("TotalGameHeart", 3);
              store()->flush();
            })));
      }
    }
  }

  // While the game is paused, the HUD's own buttons do not answer; the pop-up's buttons above are
  // handled before this test.
  if (TimerManage) return true;

  // A button that is still bouncing does not count as free, so a double tap cannot start its
  // action twice. The more-games button has no animation and is tested by its box alone.
  auto free = [&p](Node* button) {
    return button->getBoundingBox().containsPoint(p) && button->getNumberOfRunningActions() == 0;
  };
  if (free(Level_Btn)) {
    playOnce("tapbutton.mp3");
    Level_Btn->runAction(Sequence::create(bounce(), CallFunc::create([this] { Replace_Level(); })));
  } else if (free(NewGame_Btn)) {
    playOnce("tapbutton.mp3");
    Director::getInstance()->pushScene(PlayArea_NewScreen::createScene());
  } else if (free(Previous_Btn)) {
    playOnce("tapbutton.mp3");
    Previous_Btn->runAction(
        Sequence::create(bounce(), CallFunc::create([this] { Replace_Back(); })));
  } else if (free(Next_Btn)) {
    playOnce("tapbutton.mp3");
    Next_Btn->runAction(Sequence::create(bounce(), CallFunc::create([this] { Replace_Next(); })));
  } else if (MoreGame_Btn->getBoundingBox().containsPoint(p)) {
    playOnce("tapbutton.mp3");
    Promoly::showMoreApps();
  }
  return true;
}

void coin_panal::onTouchMoved(Touch* touch, Event*) {
  Touch_Pos = convertToNodeSpace(touch->getLocation());
}

void coin_panal::onTouchEnded(Touch* touch, Event*) {
  Touch_Pos = convertToNodeSpace(touch->getLocation());
}

void coin_panal::onKeyReleased(KeyCode code, Event*) {
  if (code != KeyCode::KEY_BACK) return;
  // After a back press has opened the exit pop-up, further presses are dropped while the 2 s delay
  // runs on Key_Guard.
  if (Key_Guard->getNumberOfRunningActions() > 0) return;
  Director::getInstance()->pushScene(Exit_PopUp_Ad_View::scene());
  Key_Guard->runAction(DelayTime::create(2.f));
}

// ---------------------------------------------------------------- coins

void coin_panal::Coin_Reduce(Vec2 to, int count) {
  const Vec2 start(Money_Panel->getPositionX() - 84, designY(744));
  // Flying_Spend grows by what flyCoins returns and drops by one at each landing, so it holds the
  // number of coins not yet charged. The landing callback and CreditFlyingReward both lower it
  // before charging, which keeps a coin from being paid twice.
  Flying_Spend += services::flyCoins(Coin_Pool, count, start, to, 0.15f, [this] {
    // Already charged when the scene was left mid-flight.
    if (Flying_Spend <= 0) return;
    --Flying_Spend;
    Coin_value_minus();
  });
}

void coin_panal::FinishLevel() {
  // The level is over: the countdown must not take a heart or restart it now.
  Level_Finished = true;
  // This stops only the ticks. The delayed steps of a TimeOut already under way keep running, and
  // they look at Level_Finished before they restart the level or open the pop-up.
  unschedule(&coin_panal::CounterStart);
}

void coin_panal::Money_Get() {
  FinishLevel();
  const Vec2 centre = designPoint(512, 384);
  // The reward depends on the hearts left, at 200 a coin: 3 hearts give 5 x 200 = 1000, 2 give 800
  // and 1 gives 600. Any other stored count pays nothing.
  switch (storedHearts()) {
    case 3: Coin_plusEND(centre, 5); break;
    case 2: Coin_plusEND(centre, 4); break;
    case 1: Coin_plusEND(centre, 3); break;
    default: break;
  }
}

void coin_panal::Coin_plusEND(Vec2 from, int count) {
  const Vec2 target = designPoint(kCoinPanelTarget.x, kCoinPanelTarget.y);
  Flying_Reward += services::flyCoins(Coin_Pool, count, from, target, 0.5f, [this] {
    // Already credited when the scene was left mid-flight.
    if (Flying_Reward <= 0) return;
    --Flying_Reward;
    Coin_value_plus();
  });
}

void coin_panal::Coin_plus(Vec2 from, int count) { Coin_plusEND(from, count); }

// Pays at once for the coins that have not landed: with 2 of 5 reward coins in the air, 400 is
// added. Both counters end at 0, so late landings and a second call, such as the destructor's
// after ToLevel, change nothing.
void coin_panal::CreditFlyingReward() {
  while (Flying_Reward > 0) {
    --Flying_Reward;
    Coin_value_plus();
  }
  while (Flying_Spend > 0) {
    --Flying_Spend;
    Coin_value_minus();
  }
}

void coin_panal::Coin_value_plus() {
  Total_Coin = services::addCoins(Total_Coin, kRewardPerCoin);
  setNumber(Coin_Label, "%d", Total_Coin);
  store()->setIntegerForKey("TotalGameCoin", Total_Coin);
  store()->flush();
}

void coin_panal::Coin_value_minus() {
  // passvaluegobel is the price of one flying coin, and 0 stands for the default of 10. It is read
  // at the landing, so it must keep its value until the last coin is down.
  Total_Coin = services::addCoins(Total_Coin, -(passvaluegobel != 0 ? passvaluegobel : 10));
  setNumber(Coin_Label, "%d", Total_Coin);
  store()->setIntegerForKey("TotalGameCoin", Total_Coin);
  store()->flush();
  eng::log("Total_Coin---%d", Total_Coin);
}

// Leaves the label alone; CoinPrintMethod shows the new total at its next 0.1 s refresh.
void coin_panal::Coin_value_plusEND() {
  Total_Coin = services::addCoins(Total_Coin, 10);
  store()->setIntegerForKey("TotalGameCoin", Total_Coin);
  store()->flush();
}

void coin_panal::CoinPrintMethod(float) {
  // The store overrides the global here, so a change made to Total_Coin alone is lost within 0.1
  // s.
  Total_Coin = storedCoins();
  setNumber(Coin_Label, "%d", Total_Coin);
}

void coin_panal::Tap_Sound() { playOnce("tapbutton.mp3"); }

void coin_panal::Start_Vocal() { playOnce(""); }

// ---------------------------------------------------------------- rewarded video

void coin_panal::OpenVideoPopup() { services::openVideoPopup(Video_Popup); }

void coin_panal::CloseVideoPopup() { services::closeVideoPopup(Video_Popup); }

void coin_panal::videoOnButtonClick(Ref* sender, ui::TouchEventType type) {
  // One guard with the back key: a video button within 2 s of it is ignored too.
  if (!services::takeVideoButton(sender, type, Video_Tag, Key_Guard)) return;
  if (Video_Tag == 1) {
    // Takes the out-of-lives buttons out of use while the video is on its way;
    // onRewardAdFailedToLoad gives them back if that pop-up is still up. The listener stays
    // registered, because the coins paid here are separate from the heart refill, which waits for
    // onUserEarnedReward.
    Life_State = 0;
    TimerManage = false;
    CloseVideoPopup();
    // Given before, and whatever, the video does.
    Total_Coin = services::addCoins(storedCoins(), kWatchBonus);
    setNumber(Coin_Label, "%d", Total_Coin);
    store()->setIntegerForKey("TotalGameCoin", Total_Coin);
    store()->flush();
    Promoly::showRewardAds();
  } else if (Video_Tag == 2) {
    playOnce("button_sound.mp3");
    TimerManage = false;
    // Closing gives up the refill. Without this, onEnter would register the HUD again for a video
    // the player turned down. Life_State is left as it is, so an open out-of-lives pop-up goes on
    // answering.
    Awaits_Reward = false;
    Promoly::removePromolyRewardListener();
    CloseVideoPopup();
  }
}

void coin_panal::onRewardAdLoaded() {}

void coin_panal::onRewardAdFailedToLoad() {
  // The watch button took the out-of-lives pop-up's buttons away for the video;
  // with no video coming they must answer again.
  if (Life_State == 0 && Life_Blocker->isVisible()) Life_State = 1;
}

void coin_panal::onUserEarnedReward() {
  TimerManage = false;
  CloseVideoPopup();
  // The refill is free here: after the 0.4 s bounce 3 hearts are stored and the level restarts,
  // with no coins taken. The hearts are shown full at once, ahead of the store.
  Refill_Btn->runAction(Sequence::create(bounce(), CallFunc::create([this] {
                                           scheduleOnce(&coin_panal::ToLevel, 0.01f);
                                           store()->setIntegerForKey("TotalGameHeart", 3);
                                           store()->flush();
                                         })));
  CoinGetVar = storedCoins();
  ShowHearts(3);
  // Cleared together with the registration, so that onEnter does not listen again for a reward
  // already used.
  Awaits_Reward = false;
  Promoly::removePromolyRewardListener();
}

void coin_panal::onEnter() {
  Layer::onEnter();
  // A screen pushed over the level (the exit pop-up, the level list) clears the
  // registration when it is made; the refill's video is still this HUD's to
  // answer once the level is back on top.
  if (Awaits_Reward) Promoly::setPromolyRewardListener(this);
}
