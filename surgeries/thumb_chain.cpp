#include "surgeries/thumb_chain.h"

#include <cstdio>

#include "app/design.h"
#include "app/globals.h"
#include "bridges/Promoly.h"
#include "eng/director.h"
#include "eng/label.h"
#include "eng/settings.h"
#include "eng/sprite.h"
#include "eng/ui.h"
#include "services/Hand_Indication.h"
#include "services/PurchaseScene.h"
#include "services/coin_panal.h"

namespace surgery {

namespace {
// Where the glow waits while a tool is in hand, and where a used probe or mark goes.
constexpr eng::Vec2 kGlowPark{2000, 2000};
constexpr eng::Vec2 kProbePark{2000, 2000};
constexpr eng::Vec2 kUsedMarkPark{-2000, -2000};
// Lock flags are never seen: only their visibility is read.
constexpr eng::Vec2 kLockFlagPark{-2000, 0};
// Families of nodes are made here before their own place is set.
constexpr eng::Vec2 kBuildPark{1200, 2000};
// A price tag on a locked thumb, in the thumb's space; tags of free tools stay out.
constexpr eng::Vec2 kPriceTagSpot{86, 132};
constexpr eng::Vec2 kPriceTagPark{2000, 2000};
constexpr eng::Color4B kPriceColour{240, 248, 252, 255};
// The rub's ring completes anywhere in this band (it rises by exactly 1).
constexpr float kRubDoneFrom = 97.f;
constexpr float kRubDoneTo = 99.f;

std::string withNumber(const std::string& format, int n) {
  char text[128];
  std::snprintf(text, sizeof text, format.c_str(), n);
  return text;
}

eng::Vec2 dp(eng::Vec2 p) { return designPoint(p.x, p.y); }
}  // namespace

ThumbChainScene::~ThumbChainScene() = default;

void ThumbChainScene::touchmanage(float) { touchState.set(kFree); }

void ThumbChainScene::moneyReset(float) {
  Total_Coin = eng::UserDefault::getInstance()->getIntegerForKey("TotalGameCoin", 0);
  if (hud && hud->Coin_Label) hud->Coin_Label->setString(std::to_string(Total_Coin));
}

bool ThumbChainScene::isLocked(int n) const {
  return lockFlag.at(n) && lockFlag.at(n)->isVisible();
}

// ---------------------------------------------------------------- construction
bool ThumbChainScene::makeServices(Hand_Indication*& handGlobal, coin_panal*& coinGlobal,
                                   int hintZ, int hudZ, NodeBuilder& build) {
  hint = build.adopt(Hand_Indication::create());
  handGlobal = hint;
  if (hint) addChild(hint, hintZ);
  hud = build.adopt(coin_panal::create());
  coinGlobal = hud;
  if (hud) addChild(hud, hudZ);
  Promoly::hideIconAd();
  return hint && hud;
}

void ThumbChainScene::buildTray(NodeBuilder& build, std::span<const TrayTool> tools,
                                const std::string& thumbImage, const ThumbRail& rail,
                                int glowZ) {
  rail_ = rail;
  thumbImage_ = thumbImage;
  const int count = static_cast<int>(tools.size());
  toolThumb.assign(count + 1, nullptr);
  useTool.assign(count + 1, nullptr);
  lockFlag.assign(count + 1, nullptr);
  priceTag.assign(count + 1, nullptr);
  priceLabel.assign(count + 1, nullptr);
  price.assign(count + 1, 0);

  for (int n = 1; n <= count; ++n) {
    lockFlag[n] = build.sprite("CloseNormal.png", kLockFlagPark);
    if (lockFlag[n]) lockFlag[n]->setVisible(false);
  }
  thumbGlow = build.sprite("button_glowvek.png", kGlowPark, 1.f, glowZ);
  if (thumbGlow) thumbGlow->setName("thumbGlow");

  for (int n = 1; n <= count; ++n) {
    const TrayTool& tool = tools[n - 1];
    price[n] = tool.price;
    eng::Sprite* thumb = build.sprite(thumbImageOf(n), kBuildPark, 1.f, tool.thumbZ);
    toolThumb[n] = thumb;
    if (!thumb) continue;
    thumb->setName("toolThumb" + std::to_string(n));
    thumb->setOpacity(ThumbUnlit);
    thumb->setPosition(dp({rail.parkedX, kSlotY[(n - 1) % 3]}));
  }
  for (int n = 1; n <= count; ++n) {
    if (price[n] > 0 && lockFlag[n]) lockFlag[n]->setVisible(true);
  }
  for (int n = 1; n <= count; ++n) {
    if (!toolThumb[n]) continue;
    priceTag[n] = build.sprite("PRize_Tag_walrusbay.png", kPriceTagPark, 1.f, 0, toolThumb[n]);
    if (priceTag[n] && price[n] > 0) priceTag[n]->setPosition(dp(kPriceTagSpot));
  }
  for (int n = 1; n <= count; ++n) {
    if (!priceTag[n]) continue;
    // One price drives the label, the coin test and the charge.
    const std::string text = price[n] > 0 ? std::to_string(price[n]) : " ";
    eng::Label* label = build.label(text, "Bebas-Regular.ttf", 25, {0, 0}, 0, toolThumb[n]);
    priceLabel[n] = label;
    if (!label) continue;
    label->setTextColor(kPriceColour);
    label->enableBold();
    label->setPosition(priceTag[n]->getPosition() + designPoint(-15, 5));
  }
}

eng::Sprite* ThumbChainScene::addUseTool(NodeBuilder& build, int n, const std::string& image,
                                         eng::Vec2 pos, int z) {
  eng::Sprite* tool = build.sprite(image, kBuildPark, 1.f, z);
  useTool.at(n) = tool;
  if (tool) {
    tool->setName("useTool" + std::to_string(n));
    tool->setVisible(false);
    tool->setPosition(dp(pos));
  }
  return tool;
}

void ThumbChainScene::buildProbe(NodeBuilder& build, eng::Vec2 pos) {
  tipProbe = build.sprite("CloseNormal.png", pos, 1.f, 30);
  if (!tipProbe) return;
  tipProbe->setName("tipProbe");
  tipProbe->setScale(3 * designScale(), 6 * designScale());
  tipProbe->setVisible(false);
}

void ThumbChainScene::buildMarks(NodeBuilder& build, std::initializer_list<eng::Vec2> places,
                                 float scale) {
  targetMark.assign(1, nullptr);
  for (eng::Vec2 place : places) {
    eng::Sprite* mark = build.sprite("CloseNormal.png", kBuildPark, scale);
    if (mark) {
      mark->setName("targetMark" + std::to_string(targetMark.size()));
      mark->setVisible(false);
      mark->setPosition(dp(place));
    }
    targetMark.push_back(mark);
  }
}

void ThumbChainScene::buildProgressPanel(NodeBuilder& build, eng::Vec2 backPos,
                                         eng::Vec2 numberPos, eng::Vec2 percentPos) {
  panel.progressBack = build.sprite("progres_back.png", backPos, 1.f, 20);
  panel.progressRing = build.radial("progres_up.png", backPos, 0.f, 20);
  panel.progressLabel = build.label("0", "Bebas-Regular.ttf", 40, numberPos);
  panel.percentLabel = build.label("%", "Bebas-Regular.ttf", 35, percentPos);
  for (eng::Label* label : {panel.progressLabel, panel.percentLabel}) {
    if (!label) continue;
    label->setTextColor({255, 255, 255, 255});
    label->enableOutline({0, 0, 0, 255}, -1);
    label->enableBold();
    label->setVisible(false);
  }
  if (panel.progressRing) panel.progressRing->setName("progressRing");
  if (panel.progressLabel) panel.progressLabel->setName("progressLabel");
}

void ThumbChainScene::listenForTouches() {
  auto* touches = eng::EventListenerTouchOneByOne::create();
  touches->setSwallowTouches(false);
  touches->onTouchBegan = [this](eng::Touch* touch, eng::Event*) {
    const unsigned before = touchState.generation();
    touchStart(convertToNodeSpace(touch->getLocation()));
    // The finger that took something into the hand is the one that may drag it.
    if (touchState.generation() != before) holder_.grab(touch);
    return true;
  };
  touches->onTouchMoved = [this](eng::Touch* touch, eng::Event*) {
    if (!holder_.isHolder(touch)) return;
    touchMove(convertToNodeSpace(touch->getLocation()));
  };
  touches->onTouchEnded = [this](eng::Touch* touch, eng::Event*) {
    if (!holder_.isHolder(touch)) return;
    holder_.drop();
    touchEnd(convertToNodeSpace(touch->getLocation()));
  };
  // A touch the system takes away lets go of what it held, as a release does;
  // otherwise the tool would stay in a hand that no finger can move.
  touches->onTouchCancelled = touches->onTouchEnded;
  auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
  dispatcher->addEventListenerWithSceneGraphPriority(touches, this);
  auto* keys = eng::EventListenerKeyboard::create();
  keys->onKeyReleased = [](eng::KeyCode, eng::Event*) {};
  dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
}

void ThumbChainScene::holdLoops(std::initializer_list<LoopedSound*> loops) {
  loops_.assign(loops.begin(), loops.end());
}

void ThumbChainScene::onEnter() {
  eng::Layer::onEnter();
  for (LoopedSound* loop : loops_) loop->unsilence();
}

void ThumbChainScene::onExit() {
  // A tool's loop must not go on under a pop-up or into the next scene.
  for (LoopedSound* loop : loops_) loop->silence();
  eng::Layer::onExit();
}

// ---------------------------------------------------------------- touch lock
void ThumbChainScene::releaseTouchesAfter(float seconds) {
  const unsigned generation = touchState.generation();
  scheduleOnce(
      [this, generation](float dt) {
        if (touchState.generation() == generation) touchmanage(dt);
      },
      seconds, "touchmanage");
}

// ---------------------------------------------------------------- tray
std::string ThumbChainScene::thumbImageOf(int n) const { return withNumber(thumbImage_, n); }

void ThumbChainScene::restoreThumb(int n) {
  if (toolThumb.at(n)) toolThumb[n]->setTexture(thumbImageOf(n));
}

void ThumbChainScene::glowOn(int n) {
  eng::Sprite* thumb = toolThumb.at(n);
  if (!thumb || !thumbGlow) return;
  thumbGlow->setPosition(thumb->getPosition());
  thumbGlow->setVisible(true);
  pulseForever(thumbGlow, 0.5f, 0.9f, 1.f);
  pulseForever(thumb, 0.5f, 0.9f, 1.f);
}

void ThumbChainScene::lightThumb(int n) {
  glowOn(n);
  if (toolThumb.at(n)) toolThumb[n]->setOpacity(ThumbReady);
}

void ThumbChainScene::lightThumbAt(float seconds, int n) {
  after(this, seconds, [this, n] { lightThumb(n); });
}

void ThumbChainScene::slidePage(float seconds, int first, int last, bool in) {
  const float dx = in ? rail_.slideIn : -rail_.slideIn;
  const bool backIn = !in && rail_.leaveBackIn;
  after(this, seconds, [this, first, last, dx, backIn] {
    for (int k = first; k <= last; ++k) {
      auto* move = act::moveBy(1.f, designPoint(dx, 0));
      run(toolThumb.at(k),
          act::seq({act::delay((k - 1) * 0.3f),
                    act::spawn({act::sound("woosh.mp3"), backIn ? act::backIn(move) : act::backOut(move)})}));
    }
  });
}

int ThumbChainScene::readyThumbAt(eng::Vec2 p) const {
  for (int n = 1; n <= toolCount(); ++n) {
    if (boxContains(toolThumb[n], p) && thumbIs(toolThumb[n], ThumbReady)) return n;
  }
  return 0;
}

void ThumbChainScene::takeFromThumb(int n) {
  eng::Sprite* thumb = toolThumb.at(n);
  if (thumb) thumb->stopAllActions();
  if (thumbGlow) {
    thumbGlow->stopAllActions();
    thumbGlow->setPosition(kGlowPark);
  }
  if (thumb) thumb->setTexture("neckthumbbutton.png");
  if (useTool.at(n)) useTool[n]->setVisible(true);
}

void ThumbChainScene::pickTool(int n) {
  playSound("button_touch.mp3");
  touchState.take(kInHand);
  toolNo = n;
  if (hint) hint->HideHand();
  if (toolThumb.at(n)) homePos = toolThumb[n]->getPosition();
  takeFromThumb(n);
  if (toolThumb[n]) toolThumb[n]->setOpacity(ThumbInHand);
}

void ThumbChainScene::buyTool(int n) {
  playSound("button_touch.mp3");
  touchState.take(kBuying);
  if (hint) hint->HideAllArrow2(5);
  buyLockedTool(this, hud, {toolThumb.at(n), lockFlag.at(n), priceTag.at(n), priceLabel.at(n), price.at(n)});
  releaseTouchesAfter(2.0f);
}

void ThumbChainScene::returnTool(int n) {
  if (toolThumb.at(n)) toolThumb[n]->setOpacity(ThumbReady);
  flyBack(useTool.at(n), homePos, 0.5f, "tool_back_to_place.mp3", true);
  after(this, 0.5f, [this, n] {
    glowOn(n);
    restoreThumb(n);
  });
  releaseTouchesAfter(0.6f);
}

void ThumbChainScene::putBackForTap(int n, int waitState) {
  touchState.take(waitState);
  eng::Sprite* thumb = toolThumb.at(n);
  if (!thumb) return;
  thumb->setOpacity(ThumbStage2);
  flyBack(useTool.at(n), thumb->getPosition(), 0.5f, "tool_back_to_place.mp3", true);
  after(this, 0.5f, [this, n] {
    glowOn(n);
    restoreThumb(n);
  });
}

// ---------------------------------------------------------------- steps
bool ThumbChainScene::probeMeets(eng::Node* held, eng::Vec2 p, eng::Vec2 offset, float probeScale,
                                 eng::Node* target) {
  if (held) held->setPosition(p);
  if (!tipProbe) return false;
  tipProbe->setPosition(p + designPoint(offset.x, offset.y));
  if (probeScale > 0) tipProbe->setScale(probeScale * designScale());
  return boxesMeet(tipProbe, target);
}

int ThumbChainScene::probeMeetsMark(eng::Node* held, eng::Vec2 p, eng::Vec2 offset,
                                    float probeScale, int first, int last) {
  probeMeets(held, p, offset, probeScale, nullptr);
  return markMetBy(tipProbe, first, last);
}

int ThumbChainScene::markMetBy(const eng::Node* box, int first, int last) const {
  for (int i = first; i <= last; ++i) {
    if (boxesMeet(box, targetMark.at(i))) return i;
  }
  return 0;
}

void ThumbChainScene::repeatToolTail(int n, bool last, float glowAt, float readyAt) {
  if (last) return;
  after(this, glowAt, [this, n] { glowOn(n); });
  after(this, readyAt, [this, n] {
    touchState.set(kFree);
    if (toolThumb.at(n)) toolThumb[n]->setOpacity(ThumbReady);
  });
}

void ThumbChainScene::parkProbe() {
  if (tipProbe) tipProbe->setPosition(kProbePark);
}

void ThumbChainScene::retireMark(int i) {
  if (targetMark.at(i)) targetMark[i]->setPosition(kUsedMarkPark);
}

void ThumbChainScene::placeMark(int i, eng::Vec2 pos, float scale) {
  eng::Sprite* mark = targetMark.at(i);
  if (!mark) return;
  mark->setPosition(dp(pos));
  if (scale > 0) mark->setScale(scale * designScale());
}

bool ThumbChainScene::rubContact(eng::Node* revealed, int opacityStep, LoopedSound& loop) {
  eng::ProgressTimer* ring = panel.progressRing;
  if (!ring) return false;
  const float before = ring->getPercentage();
  if (panel.progressLabel) {
    panel.progressLabel->setString(std::to_string(static_cast<unsigned>(before)));
  }
  if (revealed) revealed->setOpacity(revealed->getOpacity() + opacityStep);
  loop.resume();
  ring->setPercentage(before + 1);
  const float now = ring->getPercentage();
  return now >= kRubDoneFrom && now <= kRubDoneTo;
}

void ThumbChainScene::finishRub() {
  if (panel.progressLabel) panel.progressLabel->setString("100");
  if (panel.progressRing) panel.progressRing->setPercentage(100);
  const eng::Vec2 down = designPoint(0, -500);
  const eng::Vec2 up = designPoint(0, 500);
  run(panel.progressBack, act::backIn(act::moveBy(1.f, down)));
  run(panel.progressRing, act::backIn(act::moveBy(1.f, down)));
  for (eng::Label* label : {panel.progressLabel, panel.percentLabel}) {
    run(label, act::seq({act::backIn(act::moveBy(1.f, down)), act::hide(),
                         act::backIn(act::moveBy(1.f, up))}));
  }
}

void ThumbChainScene::raiseProgressPanel(float delay, float seconds, eng::Vec2 backPos,
                                         eng::Vec2 numberPos, eng::Vec2 percentPos) {
  const std::pair<eng::Node*, eng::Vec2> moves[] = {
      {panel.progressBack, backPos},
      {panel.progressRing, backPos},
      {panel.progressLabel, numberPos},
      {panel.percentLabel, percentPos},
  };
  for (const auto& [node, to] : moves) {
    run(node, act::seq({act::delay(delay), act::moveTo(seconds, dp(to))}));
  }
}

// ---------------------------------------------------------------- level end
void ThumbChainScene::showNextAndPay() {
  if (!hud) return;
  if (hud->Next_Btn) hud->Next_Btn->setPosition(designPoint(1024, 710) - eng::Vec2(50, 100));
  hud->Money_Get();
}

// ---------------------------------------------------------------- the scene's own pop-up
void ThumbChainScene::touchScenePopup(eng::Layer* popup, eng::Node* close, eng::Node* shop,
                                      eng::Vec2 p) {
  if (!popup) return;
  const eng::Vec2 inPopup = popup->convertToNodeSpace(convertToWorldSpace(p));
  if (boxContains(close, inPopup)) {
    TimerManage = false;
    touchState.take(kInHand);
    playSound("button_touch.mp3");
    run(popup, act::spawn({act::scaleTo(0.5f, 0), act::sound("close_popup.mp3")}));
    releaseTouchesAfter(0.5f);
  } else if (boxContains(shop, inPopup)) {
    touchState.take(kInHand);
    playSound("button_touch.mp3");
    popup->setScale(0);
    releaseTouchesAfter(0.5f);
    if (eng::Scene* coinShop = PurchaseScene::createScene()) eng::Director::getInstance()->pushScene(coinShop);
  }
}

}  // namespace surgery
