#include "surgeries/tool_come.h"

#include <cstdio>

#include "app/design.h"
#include "eng/director.h"
#include "eng/label.h"
#include "eng/sprite.h"
#include "eng/ui.h"
#include "services/Hand_Indication.h"
#include "services/coin_panal.h"

namespace surgery {

namespace {
// Where the glow and the tools in hand wait while they are not used.
constexpr eng::Vec2 kPark{2000, 2000};
// Lock flags are never seen: only their visibility is read.
constexpr eng::Vec2 kLockFlagPark{-2000, 0};
// A price tag on a locked thumb, in the thumb's space; tags of free tools stay out.
constexpr eng::Vec2 kPriceTagSpot{86, 132};
constexpr eng::Color4B kPriceColour{240, 248, 252, 255};
// The UseTools' opacity while they are out of use.
constexpr int kUseToolRest = 250;

std::string withNumber(const std::string& format, int n) {
  char text[128];
  std::snprintf(text, sizeof text, format.c_str(), n);
  return text;
}

eng::Vec2 dp(eng::Vec2 p) { return designPoint(p.x, p.y); }
}  // namespace

ToolComeScene::~ToolComeScene() = default;

void ToolComeScene::touchmanage(float) { touchLock.set(kFree); }

bool ToolComeScene::isLocked(int n) const {
  return lockFlag.at(n) && lockFlag.at(n)->isVisible();
}

// ---------------------------------------------------------------- construction
bool ToolComeScene::makeServices(Hand_Indication** handGlobal, coin_panal*& coinGlobal, int hintZ,
                                 int hudZ, NodeBuilder& build) {
  if (handGlobal) {
    hint = build.adopt(Hand_Indication::create());
    *handGlobal = hint;
    if (hint) addChild(hint, hintZ);
  }
  hud = build.adopt(coin_panal::create());
  coinGlobal = hud;
  if (hud) addChild(hud, hudZ);
  return build.ok();
}

void ToolComeScene::buildThumbs(NodeBuilder& build, std::span<const ComeTool> tools,
                                const std::string& thumbImage, const ComeRail& rail, int restCode,
                                int z) {
  rail_ = rail;
  thumbImage_ = thumbImage;
  const int count = static_cast<int>(tools.size());
  toolThumb.assign(count + 1, nullptr);
  useTool.assign(count + 1, nullptr);
  lockFlag.assign(count + 1, nullptr);
  priceTag.assign(count + 1, nullptr);
  priceLabel.assign(count + 1, nullptr);
  price.assign(count + 1, 0);
  toolLoop = std::make_unique<LoopedSound[]>(count + 1);
  for (int n = 1; n <= count; ++n) {
    price[n] = tools[n - 1].price;
    eng::Sprite* thumb = build.sprite(thumbImageOf(n), {rail.offX, rail.slotY[(n - 1) % 3]}, 1.f, z);
    toolThumb[n] = thumb;
    if (!thumb) continue;
    thumb->setName("toolThumb" + std::to_string(n));
    thumb->setOpacity(restCode);
  }
}

void ToolComeScene::buildGlow(NodeBuilder& build, const std::string& image, int z) {
  thumbGlow = build.sprite(image, kPark, 1.f, z);
  if (thumbGlow) thumbGlow->setName("thumbGlow");
}

void ToolComeScene::buildUseTools(NodeBuilder& build, const std::string& image, int z,
                                  bool hidden) {
  for (int n = 1; n <= toolCount(); ++n) {
    eng::Sprite* tool = build.sprite(withNumber(image, n), kPark, 1.f, z);
    useTool[n] = tool;
    if (!tool) continue;
    tool->setName("useTool" + std::to_string(n));
    tool->setOpacity(kUseToolRest);
    if (hidden) tool->setVisible(false);
  }
}

void ToolComeScene::buildLocks(NodeBuilder& build) {
  const int count = toolCount();
  for (int n = 1; n <= count; ++n) {
    lockFlag[n] = build.sprite("CloseNormal.png", kLockFlagPark);
    if (!lockFlag[n]) continue;
    lockFlag[n]->setName("lockFlag" + std::to_string(n));
    lockFlag[n]->setVisible(false);
  }
  for (int n = 1; n <= count; ++n) {
    if (price[n] > 0 && lockFlag[n]) lockFlag[n]->setVisible(true);
  }
  for (int n = 1; n <= count; ++n) {
    if (!toolThumb[n]) continue;
    priceTag[n] = build.sprite("PRize_Tag_walrusbay.png", kPark, 1.f, 0, toolThumb[n]);
    if (priceTag[n] && price[n] > 0) priceTag[n]->setPosition(dp(kPriceTagSpot));
  }
  for (int n = 1; n <= count; ++n) {
    if (!priceTag[n]) continue;
    // One price drives the label, the coin test and the charge.
    const std::string text = price[n] > 0 ? std::to_string(price[n]) : " ";
    eng::Label* label = build.label(text, "Bebas-Regular.ttf", 25, {0, 0}, 0, toolThumb[n]);
    priceLabel[n] = label;
    if (!label) continue;
    label->setName("priceLabel" + std::to_string(n));
    label->setTextColor(kPriceColour);
    label->enableBold();
    label->setPosition(priceTag[n]->getPosition() + designPoint(-15, 5));
  }
}

void ToolComeScene::buildProbe(NodeBuilder& build, eng::Vec2 pos, float scale, int z) {
  tipProbe = build.sprite("CloseNormal.png", pos, scale, z);
  if (!tipProbe) return;
  tipProbe->setName("tipProbe");
  tipProbe->setVisible(false);
}

void ToolComeScene::buildRubPanel(NodeBuilder& build, eng::Vec2 parked, eng::Vec2 backPos,
                                  eng::Vec2 numberPos, eng::Vec2 signPos, int z) {
  panel.layer = build.adopt(eng::Layer::create());
  if (!panel.layer) return;
  panel.layer->setPosition(dp(parked));
  addChild(panel.layer, z);
  NodeBuilder inPanel(panel.layer);
  panel.back = inPanel.sprite("progres_back.png", backPos, 1.f, 20);
  panel.ring = inPanel.radial("progres_up.png", backPos, 0.f, 20);
  panel.number = inPanel.label("0", "Bebas-Regular.ttf", 40, numberPos);
  panel.sign = inPanel.label("%", "Bebas-Regular.ttf", 35, signPos);
  for (eng::Label* label : {panel.number, panel.sign}) {
    if (!label) continue;
    label->setTextColor({255, 255, 255, 255});
    label->enableOutline({0, 0, 0, 255}, -1);
    label->enableBold();
  }
  if (panel.ring) panel.ring->setName("rubRing");
  if (panel.number) panel.number->setName("rubNumber");
  if (!inPanel.ok()) build.adopt<eng::Node>(nullptr);
}

void ToolComeScene::listenForTouches() {
  auto* touches = eng::EventListenerTouchOneByOne::create();
  touches->setSwallowTouches(true);
  touches->onTouchBegan = [this](eng::Touch* touch, eng::Event*) {
    touchPos = convertToNodeSpace(touch->getLocation());
    starting_ = touch;
    touchStart();
    starting_ = nullptr;
    // Every touch is claimed, also while touches are locked, so that its moves
    // and its end reach the scene.
    return true;
  };
  touches->onTouchMoved = [this](eng::Touch* touch, eng::Event*) {
    if (!holder_.isHolder(touch)) {
      // A tool in hand follows only its own finger.
      if (holder_.active() || !waitsForAnyFinger()) return;
      holder_.grab(touch);
    }
    touchPos = convertToNodeSpace(touch->getLocation());
    touchMove();
  };
  touches->onTouchEnded = [this](eng::Touch* touch, eng::Event*) { dispatchEnd(touch); };
  // A cancelled finger lets go of its tool as a lifted one does; else the tool
  // would stay in a hand that no longer exists.
  touches->onTouchCancelled = [this](eng::Touch* touch, eng::Event*) { dispatchEnd(touch); };
  auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
  dispatcher->addEventListenerWithSceneGraphPriority(touches, this);
  auto* keys = eng::EventListenerKeyboard::create();
  keys->onKeyReleased = [](eng::KeyCode, eng::Event*) {};
  dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
}

void ToolComeScene::dispatchEnd(eng::Touch* touch) {
  if (!holder_.isHolder(touch)) return;
  holder_.drop();
  touchPos = convertToNodeSpace(touch->getLocation());
  touchEnd();
}

void ToolComeScene::holdTouch() {
  if (starting_) holder_.grab(starting_);
}

void ToolComeScene::holdLoops(std::initializer_list<LoopedSound*> loops) {
  loops_.assign(loops.begin(), loops.end());
}

void ToolComeScene::onEnter() {
  eng::Layer::onEnter();
  for (int n = 1; n <= toolCount(); ++n) toolLoop[n].unsilence();
  for (LoopedSound* loop : loops_) loop->unsilence();
}

void ToolComeScene::onExit() {
  // A finger on a tool cannot lift it while another scene runs: the tool is let
  // go here, as if the finger had been lifted where it last was.
  if (holder_.active()) {
    holder_.drop();
    touchEnd();
  }
  // No tool's loop goes on under a pop-up or into the next scene.
  for (int n = 1; n <= toolCount(); ++n) toolLoop[n].silence();
  for (LoopedSound* loop : loops_) loop->silence();
  eng::Layer::onExit();
}

// ---------------------------------------------------------------- touch lock
void ToolComeScene::releaseTouchesAfter(float seconds) {
  const unsigned generation = touchLock.generation();
  scheduleOnce(
      [this, generation](float dt) {
        if (touchLock.generation() == generation) touchmanage(dt);
      },
      seconds, "touchmanage");
}

// ---------------------------------------------------------------- tray
std::string ToolComeScene::thumbImageOf(int n) const { return withNumber(thumbImage_, n); }

void ToolComeScene::restoreThumb(int n) {
  if (toolThumb.at(n)) toolThumb[n]->setTexture(thumbImageOf(n));
}

void ToolComeScene::glowTo(int n) {
  if (thumbGlow && toolThumb.at(n)) thumbGlow->setPosition(toolThumb[n]->getPosition());
}

void ToolComeScene::pulseWithGlow(int n) {
  pulseForever(thumbGlow, 0.5f, 0.9f, 1.f);
  pulseForever(toolThumb.at(n), 0.5f, 0.9f, 1.f);
}

void ToolComeScene::lightThumb(float delay, int n, std::function<void()> then, int code) {
  run(this, act::seq({act::delay(delay), act::call([this, n] { glowTo(n); }),
                      act::call([this, n, code, then = std::move(then)] {
                        pulseWithGlow(n);
                        if (toolThumb.at(n)) toolThumb[n]->setOpacity(code);
                        if (then) then();
                      })}));
}

void ToolComeScene::pageIn(std::initializer_list<PageSlide> page) {
  const float dx = rail_.onX - rail_.offX;
  for (const PageSlide& slide : page) {
    run(toolThumb.at(slide.thumb),
        act::seq({act::delay(slide.delay),
                  act::spawn({act::backOut(act::moveBy(1.f, designPoint(dx, 0))), act::sound("woosh.mp3")})}));
  }
}

void ToolComeScene::pageOut(std::initializer_list<PageSlide> page, float seconds, bool eased) {
  const float dx = rail_.offX - rail_.onX;
  for (const PageSlide& slide : page) {
    eng::FiniteTimeAction* move = act::moveBy(seconds, designPoint(dx, 0));
    if (eased) move = act::spawn({act::backOut(move), act::sound("woosh.mp3")});
    run(toolThumb.at(slide.thumb), act::seq({act::delay(slide.delay), move}));
  }
}

void ToolComeScene::pickTool(int n, bool showTool, eng::Vec2 at) {
  playSound("button_touch.mp3");
  lockTouches(kInHand);
  toolNo = n;
  eng::Sprite* thumb = toolThumb.at(n);
  if (thumb) {
    homePos = thumb->getPosition();
    thumb->setOpacity(ThumbInHand);
    thumb->stopAllActions();
  }
  if (thumbGlow) {
    thumbGlow->stopAllActions();
    thumbGlow->setPosition(kPark);
  }
  if (!showTool) return;
  if (thumb) thumb->setTexture("neckthumbbutton.png");
  if (eng::Sprite* tool = useTool.at(n)) {
    tool->setVisible(true);
    tool->setPosition(at);
  }
}

void ToolComeScene::buyTool(int n, float busyFor) {
  playSound("button_touch.mp3");
  lockTouches(kBuying);
  if (hint) hint->HideAllArrow2(5);
  buyLockedTool(this, hud, {toolThumb.at(n), lockFlag.at(n), priceTag.at(n), priceLabel.at(n), price.at(n)});
  releaseTouchesAfter(busyFor);
}

void ToolComeScene::returnTool(int n) {
  toolLoop[n].stop();
  if (toolThumb.at(n)) toolThumb[n]->setOpacity(ThumbReady);
  flyBack(useTool.at(n), homePos, 0.5f, "tool_back_to_place.mp3", true);
  run(this, act::seq({act::delay(0.5f), act::call([this, n] { glowTo(n); }), act::call([this, n] {
                        pulseWithGlow(n);
                        restoreThumb(n);
                      })}));
  releaseTouchesAfter(0.6f);
}

void ToolComeScene::homeTool(int n, eng::Vec2 target) {
  flyBack(useTool.at(n), target, 0.5f, "tool_back_to_place.mp3", true);
}

void ToolComeScene::carryBack(eng::Node* node, eng::Vec2 to) {
  flyBack(node, to, 0.5f, "tool_back_to_place.mp3", false);
}

// ---------------------------------------------------------------- steps
bool ToolComeScene::probeMeets(eng::Vec2 offset, const eng::Node* target) {
  if (!tipProbe) return false;
  tipProbe->setPosition(touchPos + designPoint(offset.x, offset.y));
  return boxesMeet(tipProbe, target);
}

void ToolComeScene::rubContact(int n, eng::Node* revealed, int opacityStep, float percent) {
  if (revealed) revealed->setOpacity(revealed->getOpacity() + opacityStep);
  toolLoop[n].resume();
  if (!panel.ring || percent <= 0) return;
  panel.ring->setPercentage(panel.ring->getPercentage() + percent);
  if (panel.number) {
    panel.number->setString(std::to_string(static_cast<int>(panel.ring->getPercentage())));
  }
}

void ToolComeScene::drawLine(int n, eng::ProgressTimer* line, float seconds,
                             std::function<void()> done) {
  toolLoop[n].resume();
  run(line, act::seq({act::progressTo(seconds, 100), act::call([this, n, done = std::move(done)] {
                        toolLoop[n].stop();
                        if (done) done();
                      })}));
}

// ---------------------------------------------------------------- level end
void ToolComeScene::showNextAndPay() {
  if (!hud) return;
  if (hud->Next_Btn) hud->Next_Btn->setPosition(designPoint(974, 610));
  hud->Money_Get();
}

}  // namespace surgery
