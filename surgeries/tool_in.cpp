#include "surgeries/tool_in.h"

#include <cstdlib>

#include "app/design.h"
#include "eng/particle.h"
#include "eng/sprite.h"
#include "services/Hand_Indication.h"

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
    prices[n] = tray.prices[n - 1];
    buildThumb(build, n, railSlot(n, parkedX), 0, tray.startOpacity);
  }
}

void ToolInScene::buildUseTools(NodeBuilder& build) {
  for (int n = 1; n <= toolCount(); ++n) {
    if (eng::Sprite* tool = buildUseTool(build, n, numbered(useToolImage_, n), {0, 0})) tool->setVisible(false);
  }
}

// ---------------------------------------------------------------- touches
void ToolInScene::fingerDown(eng::Touch* touch, eng::Vec2 p) {
  const bool heldBefore = toolInHand();
  touchPos = p;
  touchStart(touchPos);
  // This touch took a tool into the hand, or finds one there that no finger holds.
  if (toolInHand() && (!heldBefore || !holder.active())) holder.grab(touch);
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
  run(toolThumbs.at(n),
      act::seq({act::delay(delay), act::spawn({act::sound("woosh.mp3"),
                                               act::backOut(act::moveBy(1.f, designPoint(kRailSlide, 0)))})}));
}

int ToolInScene::thumbAt(eng::Vec2 p) const {
  for (int n = 1; n <= toolCount(); ++n) {
    if (boxContains(toolThumbs[n], p)) return n;
  }
  return 0;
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
