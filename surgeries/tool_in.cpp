/*
 * Builds the tray on the left rail, slides its thumbs, and gives the deriving scene its touch
 * routing, timed steps and hint loops. buildThumbs must run before buildUseTools, because it
 * stores the tool picture and starts the tray with the number of tools. A touch is saved in
 * touchPos and then handed to the scene's touchStart, touchMove or touchEnd. Steps written through
 * take() advance a generation, which makes call-backs still waiting from afterUnlessRetaken drop
 * out. The hint hand, arrow and ring loop until their actions are stopped.
 */
#include "surgeries/tool_in.h"

#include <cstdlib>

#include "app/design.h"
#include "eng/label.h"
#include "eng/particle.h"
#include "eng/ui.h"
#include "eng/sprite.h"
#include "services/Hand_Indication.h"
#include "services/coin_panal.h"

namespace surgery {

namespace {
eng::Vec2 dp(eng::Vec2 p) { return designPoint(p.x, p.y); }
}  // namespace

ToolInScene::~ToolInScene() = default;

// ---------------------------------------------------------------- construction
void ToolInScene::buildThumbs(NodeBuilder& build, const InTray& tray, float parkedX) {
  useToolImage_ = tray.useToolImage ? tray.useToolImage : "";
  const int count = static_cast<int>(tray.prices.size());
  startTray(count, tray.thumbImage, tray.blankImage);
  for (int n = 1; n <= count; ++n) {
    // The tray's tables are indexed by tool number from 1, the scene's price list from 0.
    prices[n] = tray.prices[n - 1];
    buildThumb(build, n, railSlot(n, parkedX), 0, tray.startOpacity);
  }
}

void ToolInScene::buildUseTools(NodeBuilder& build) {
  for (int n = 1; n <= toolCount(); ++n) {
    if (eng::Sprite* tool = buildUseTool(build, n, numbered(useToolImage_, n), {0, 0})) tool->setVisible(false);
  }
}

PercentPanel ToolInScene::buildPercentPanel(NodeBuilder& build, const PercentPanelLook& look) {
  PercentPanel panel;
  panel.layer = build.adopt(eng::Layer::create());
  if (!panel.layer) return panel;
  panel.layer->setName("progressPanel");
  panel.layer->setPosition(look.parkedAt);
  addChild(panel.layer, 10);
  panel.back = build.sprite("progress-bar-down-part.png", look.barAt, 1.f, 20, panel.layer);
  eng::Sprite* front = eng::Sprite::create("progress-bar-up-part.png");
  panel.ring = build.adopt(front ? eng::ProgressTimer::create(front) : nullptr);
  if (panel.ring) {
    panel.ring->setType(eng::ProgressTimer::Type::RADIAL);
    panel.ring->setMidpoint({0.5f, 0.5f});
    panel.ring->setRotation(360);
    panel.ring->setPercentage(0);
    panel.ring->setPosition(dp(look.ringAt));
    panel.ring->setScale(designScale());
    panel.ring->setName(look.ringName);
    panel.layer->addChild(panel.ring, 20);
  }
  // Label places are used as given, while the bar and ring places are design units. The labels get
  // no z-order of their own, where the bar and ring take 20.
  auto label = [&](const char* text, float size, eng::Vec2 at, std::optional<float> scale) {
    eng::Label* made = build.adopt(eng::Label::createWithSystemFont(text, "Bebas-Regular.ttf", size));
    if (!made) return made;
    made->setPosition(at);
    if (scale) made->setScale(*scale * designScale());
    made->setTextColor({255, 255, 255, 255});
    made->enableOutline({0, 0, 0, 255}, -1);
    made->enableBold();
    panel.layer->addChild(made);
    return made;
  };
  panel.percent = label(look.percentText, 40, look.percentAt, look.percentScale);
  panel.sign = label("%", 35, look.signAt, look.signScale);
  if (panel.percent) panel.percent->setName("percentLabel");
  return panel;
}

// ---------------------------------------------------------------- touches
void ToolInScene::fingerDown(eng::Vec2 p) {
  // Read before touchStart, which may itself put a tool in the hand. A second finger landing while
  // another one drags finds true here and so cannot take the tool over.
  const bool heldByAFinger = holdsTool();
  touchPos = p;
  touchStart(touchPos);
  // This touch took a tool into the hand, or finds one there that no finger holds.
  if (toolInHand() && !heldByAFinger) holdTouch();
}

void ToolInScene::fingerMoved(eng::Vec2 p) {
  touchPos = p;
  touchMove(touchPos);
}

void ToolInScene::fingerUp(eng::Vec2 p) {
  touchPos = p;
  touchEnd(touchPos);
}

// ---------------------------------------------------------------- tray
void ToolInScene::slideIn(int n, float delay) {
  // The move is relative: a parked thumb goes from -411 to 89, and a second call would carry it on
  // to 589.
  run(toolThumbs.at(n),
      act::seq({act::delay(delay), act::spawn({act::sound("woosh.mp3"),
                                               act::backOut(act::moveBy(1.f, designPoint(kRailSlide, 0)))})}));
}

void ToolInScene::slideOut(std::initializer_list<int> thumbs, float delay) {
  for (int n : thumbs) {
    eng::Sprite* thumb = toolThumbs[n];
    // The target is fixed at the call, not after the delay: a thumb resting at 89 goes to -411.
    // Calling this while the thumb is still sliding in would aim at some place other than the
    // parked one.
    run(thumb, act::seq({act::delay(delay), act::moveTo(0.5f, thumb->getPosition() + eng::Vec2(-kRailSlide, 0))}));
  }
}

int ToolInScene::thumbAt(eng::Vec2 p) const {
  for (int n = 1; n <= toolCount(); ++n) {
    if (boxContains(toolThumbs[n], p)) return n;
  }
  return 0;
}

// ---------------------------------------------------------------- stepNo
void ToolInScene::take(int step) {
  // Assigning stepNo directly leaves pending call-backs alive; going through here cancels them,
  // even when the step keeps its value.
  stepNo = step;
  stepGeneration.advance();
}

void ToolInScene::afterUnlessRetaken(eng::Node* host, float seconds, std::function<void()> fn) {
  // The qualifier is needed, as the member of the same name hides the free function. retakes() is
  // virtual, so a scene can have another counter do the cancelling.
  surgery::afterUnlessRetaken(host, retakes(), seconds, std::move(fn));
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

eng::ParticleSystem* ToolInScene::cheerLevelEnd(eng::Vec2 at) {
  // Missing confetti does not hold back the sound, the reward or the next button.
  eng::ParticleSystem* burst = levelEndBurst(at, 1.5f);
  if (burst) burst->setGlobalZOrder(1);
  playSound("cheer.mp3");
  if (hud) {
    hud->Money_Get();
    hud->Enter_Next_Btn();
  }
  return burst;
}

// ---------------------------------------------------------------- praise
// ---------------------------------------------------------------- own hints
void handLoop(eng::Node* hand, eng::Vec2 from, eng::Vec2 to) {
  if (!hand) return;
  hand->stopAllActions();
  hand->setLocalZOrder(2000);
  hand->setPosition(from);
  // One round lasts 1.5 s: shown for 1.3 s, then hidden for 0.2 s while the hand returns, so the
  // way back is never seen.
  auto* once = act::seq({act::show(), act::moveTo(1.3f, to), act::hide(), act::delay(0.1f), act::moveTo(0.1f, from)});
  run(hand, eng::RepeatForever::create(static_cast<eng::ActionInterval*>(once)));
}

void arrowJump(eng::Node* arrow, eng::Vec2 at, float pause) {
  // The first jump also brings the arrow from wherever it stands to `at`. Since show comes after
  // the jump, a hidden arrow appears only after 1 s.
  auto* once = act::seq({eng::JumpTo::create(1.f, at, 10, 2), act::show(), act::delay(pause)});
  run(arrow, eng::RepeatForever::create(static_cast<eng::ActionInterval*>(once)));
}

void ToolInScene::splashInBowl(eng::Vec2 at, float scale, eng::ParticleSystem** kept) {
  after(this, 1.f, [] { playSound("splash_on_water.mp3"); });
  after(this, 1.f, [this, at, scale, kept] {
    eng::ParticleSystem* splash = eng::ParticleSystem::create("yellowSplash.plist");
    // Written a second after the call, so `kept` must still point to live storage then. It
    // receives null when the splash fails, and a later take() does not cancel this.
    if (kept) *kept = splash;
    if (!splash) return;
    splash->setPosition(at);
    splash->setScale(scale * designScale());
    splash->setVisible(true);
    addChild(splash, 2);
  });
}

// ---------------------------------------------------------------- small pieces
void stopAndHide(eng::Node* node) {
  if (!node) return;
  // Hiding alone would not last: the hand, arrow and ring loops each contain a show that would
  // bring the node back on the next round.
  node->stopAllActions();
  node->setVisible(false);
}

void turnForever(eng::Node* ring) {
  ring->stopAllActions();
  auto* once = act::seq({act::show(), act::rotateBy(4.f, 360)});
  run(ring, eng::RepeatForever::create(static_cast<eng::ActionInterval*>(once)));
}

// ---------------------------------------------------------------- praise
unsigned systemRandom() { return static_cast<unsigned>(std::rand()); }

void playRandomPraise() {
  // The remainder 0 to 9 is shifted to 1 to 10, so 27 picks voice 8. A null voice plays nothing.
  if (const char* voice = praiseVoice(static_cast<int>(systemRandom() % 10) + 1)) playSound(voice);
}

}  // namespace surgery
