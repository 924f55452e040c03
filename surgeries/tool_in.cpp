#include "surgeries/tool_in.h"

#include <cstdio>
#include <cstdlib>

#include "app/design.h"
#include "eng/director.h"
#include "eng/label.h"
#include "eng/particle.h"
#include "eng/sprite.h"
#include "services/Hand_Indication.h"
#include "services/coin_panal.h"

namespace surgery {

namespace {
// Lock flags are never seen: only their visibility is read.
constexpr eng::Vec2 kLockFlagPark{-2000, 0};
// A price tag on a locked thumb, in the thumb's space; tags of free tools stay out.
constexpr eng::Vec2 kPriceTagSpot{86, 132};
constexpr eng::Vec2 kPriceTagPark{2000, 2000};
constexpr eng::Color4B kPriceColour{240, 248, 252, 255};

std::string withNumber(const std::string& format, int n) {
  char text[128];
  std::snprintf(text, sizeof text, format.c_str(), n);
  return text;
}

eng::Vec2 dp(eng::Vec2 p) { return designPoint(p.x, p.y); }
}  // namespace

ToolInScene::~ToolInScene() = default;

bool ToolInScene::isLocked(int n) const { return lockFlags.at(n) && lockFlags.at(n)->isVisible(); }

// ---------------------------------------------------------------- construction
void ToolInScene::buildThumbs(NodeBuilder& build, const InTray& tray, float parkedX) {
  thumbImage_ = tray.thumbImage;
  blankImage_ = tray.blankImage;
  useToolImage_ = tray.useToolImage ? tray.useToolImage : "";
  const int count = static_cast<int>(tray.prices.size());
  toolThumbs.assign(count + 1, nullptr);
  useTools.assign(count + 1, nullptr);
  lockFlags.assign(count + 1, nullptr);
  priceTags.assign(count + 1, nullptr);
  priceLabels.assign(count + 1, nullptr);
  prices.assign(count + 1, 0);
  for (int n = 1; n <= count; ++n) {
    prices[n] = tray.prices[n - 1];
    eng::Sprite* thumb = build.sprite(thumbImageOf(n), railSlot(n, parkedX));
    toolThumbs[n] = thumb;
    if (!thumb) continue;
    thumb->setName("toolThumb" + std::to_string(n));
    thumb->setOpacity(tray.startOpacity);
  }
}

void ToolInScene::buildLocks(NodeBuilder& build) {
  const int count = toolCount();
  for (int n = 1; n <= count; ++n) {
    lockFlags[n] = build.sprite("CloseNormal.png", kLockFlagPark);
    if (lockFlags[n]) lockFlags[n]->setVisible(false);
  }
  for (int n = 1; n <= count; ++n) {
    if (prices[n] > 0 && lockFlags[n]) lockFlags[n]->setVisible(true);
  }
  for (int n = 1; n <= count; ++n) {
    if (!toolThumbs[n]) continue;
    priceTags[n] = build.sprite("PRize_Tag_walrusbay.png", kPriceTagPark, 1.f, 0, toolThumbs[n]);
    if (priceTags[n] && prices[n] > 0) priceTags[n]->setPosition(dp(kPriceTagSpot));
  }
  for (int n = 1; n <= count; ++n) {
    if (!priceTags[n]) continue;
    // One price drives the label, the coin test and the charge.
    const std::string text = prices[n] > 0 ? std::to_string(prices[n]) : " ";
    eng::Label* label = build.label(text, "Bebas-Regular.ttf", 25, {0, 0}, 0, toolThumbs[n]);
    priceLabels[n] = label;
    if (!label) continue;
    label->setTextColor(kPriceColour);
    label->enableBold();
    label->setPosition(priceTags[n]->getPosition() + designPoint(-15, 5));
  }
}

void ToolInScene::buildUseTools(NodeBuilder& build) {
  for (int n = 1; n <= toolCount(); ++n) {
    eng::Sprite* tool = build.sprite(withNumber(useToolImage_, n), {0, 0});
    useTools[n] = tool;
    if (!tool) continue;
    tool->setName("useTool" + std::to_string(n));
    tool->setVisible(false);
  }
}

void ToolInScene::buildGlow(NodeBuilder& build, const std::string& image) {
  thumbGlow = build.sprite(image, kGlowPark);
  if (thumbGlow) thumbGlow->setName("thumbGlow");
}

void ToolInScene::listenForTouches(bool swallow) {
  auto* touches = eng::EventListenerTouchOneByOne::create();
  touches->setSwallowTouches(swallow);
  touches->onTouchBegan = [this](eng::Touch* touch, eng::Event*) {
    const bool heldBefore = toolInHand();
    touchPos = convertToNodeSpace(touch->getLocation());
    touchStart(touchPos);
    // This touch took a tool into the hand, or finds one there that no finger holds.
    if (toolInHand() && (!heldBefore || !holder_.active())) holder_.grab(touch);
    return true;
  };
  touches->onTouchMoved = [this](eng::Touch* touch, eng::Event*) {
    if (!holder_.isHolder(touch)) return;
    touchPos = convertToNodeSpace(touch->getLocation());
    touchMove(touchPos);
  };
  auto ended = [this](eng::Touch* touch, eng::Event*) {
    if (!holder_.isHolder(touch)) return;
    holder_.drop();
    touchPos = convertToNodeSpace(touch->getLocation());
    touchEnd(touchPos);
  };
  touches->onTouchEnded = ended;
  touches->onTouchCancelled = ended;
  auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
  dispatcher->addEventListenerWithSceneGraphPriority(touches, this);
  auto* keys = eng::EventListenerKeyboard::create();
  keys->onKeyReleased = [](eng::KeyCode, eng::Event*) {};
  dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
}

void ToolInScene::holdLoops(std::initializer_list<LoopedSound*> loops) {
  loops_.assign(loops.begin(), loops.end());
}

void ToolInScene::onEnter() {
  eng::Layer::onEnter();
  for (LoopedSound* loop : loops_) loop->unsilence();
}

void ToolInScene::onExit() {
  // A tool's loop must not go on under a pop-up or into the next scene.
  for (LoopedSound* loop : loops_) loop->silence();
  eng::Layer::onExit();
}

// ---------------------------------------------------------------- tray
std::string ToolInScene::thumbImageOf(int n) const { return withNumber(thumbImage_, n); }

void ToolInScene::slideIn(int n, float delay) {
  run(toolThumbs.at(n),
      act::seq({act::delay(delay), act::spawn({act::sound("woosh.mp3"),
                                               act::backOut(act::moveBy(1.f, designPoint(kRailSlide, 0)))})}));
}

void ToolInScene::glowOn(int n, float low) {
  eng::Sprite* thumb = toolThumbs.at(n);
  if (!thumb || !thumbGlow) return;
  thumbGlow->setPosition(thumb->getPosition());
  thumbGlow->setVisible(true);
  pulseForever(thumbGlow, 0.5f, low, 1.f);
  pulseForever(thumb, 0.5f, low, 1.f);
}

void ToolInScene::settleThumb(int n) {
  eng::Sprite* thumb = toolThumbs.at(n);
  if (!thumb) return;
  thumb->stopAllActions();
  thumb->setScale(designScale());
}

void ToolInScene::restoreThumb(int n) {
  if (n >= 1 && n <= toolCount() && toolThumbs[n]) toolThumbs[n]->setTexture(thumbImageOf(n));
}

void ToolInScene::takeFromThumb(int n) {
  eng::Sprite* thumb = toolThumbs.at(n);
  if (thumb) thumb->stopAllActions();
  if (thumbGlow) {
    thumbGlow->stopAllActions();
    thumbGlow->setPosition(kGlowPark);
  }
  if (thumb) thumb->setTexture(blankImage_);
}

int ToolInScene::thumbAt(eng::Vec2 p) const {
  for (int n = 1; n <= toolCount(); ++n) {
    if (boxContains(toolThumbs[n], p)) return n;
  }
  return 0;
}

PurchaseOutcome ToolInScene::buyTool(int n) {
  return buyLockedTool(this, hud, {toolThumbs.at(n), lockFlags.at(n), priceTags.at(n), priceLabels.at(n), prices.at(n)});
}

// ---------------------------------------------------------------- level end
eng::ParticleSystem* ToolInScene::levelEndBurst(eng::Vec2 at, float scale) {
  eng::ParticleSystem* burst = eng::ParticleSystem::create("paperparticletoystall.plist");
  if (!burst) return nullptr;
  burst->setScale(scale * designScale());
  burst->setDuration(1.5f);
  burst->setPosition(dp(at));
  addChild(burst);
  return burst;
}

void ToolInScene::payAndShowNext() {
  if (!hud) return;
  hud->Enter_Next_Btn();
  hud->Money_Get();
}

// ---------------------------------------------------------------- own hints
void handLoop(eng::Node* hand, eng::Vec2 from, eng::Vec2 to) {
  if (!hand) return;
  hand->stopAllActions();
  hand->setLocalZOrder(2000);
  hand->setPosition(from);
  auto* once = act::seq({act::show(), act::moveTo(1.3f, to), act::hide(), act::delay(0.1f), act::moveTo(0.1f, from)});
  run(hand, eng::RepeatForever::create(static_cast<eng::ActionInterval*>(once)));
}

void arrowJump(eng::Node* arrow, eng::Vec2 at, float pause) {
  auto* once = act::seq({eng::JumpTo::create(1.f, at, 10, 2), act::show(), act::delay(pause)});
  run(arrow, eng::RepeatForever::create(static_cast<eng::ActionInterval*>(once)));
}

// ---------------------------------------------------------------- praise
unsigned systemRandom() { return static_cast<unsigned>(std::rand()); }

void playRandomPraise() {
  if (const char* voice = praiseVoice(static_cast<int>(systemRandom() % 10) + 1)) playSound(voice);
}

}  // namespace surgery
