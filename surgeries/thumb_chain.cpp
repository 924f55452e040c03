/*
 * Carries out the shared steps of an operation played with a tray of tools: it builds the tray,
 * turns touches into picks, purchases and hits, and queues the timed animations that follow. A
 * touch enters at fingerDown, the scene's own handlers choose the step, and delayed call-backs
 * then move touchState on or free it. That gate is lock and sub-step in one, so a step that takes
 * a state does so before it queues the release. Tools, thumbs and marks are numbered from 1, which
 * leaves 0 to mean none. buildTray has to run before addUseTools, which counts against
 * toolCount().
 */
#include "surgeries/thumb_chain.h"

#include <algorithm>

#include "app/design.h"
#include "app/globals.h"
#include "bridges/Promoly.h"
#include "eng/audio.h"
#include "eng/director.h"
#include "eng/label.h"
#include "eng/particle.h"
#include "eng/sprite.h"
#include "eng/ui.h"
#include "services/Hand_Indication.h"
#include "services/PurchaseScene.h"

namespace surgery {

namespace {
// Where a used probe or mark goes.
constexpr eng::Vec2 kProbePark{2000, 2000};
// The opposite corner from kProbePark, so a parked probe and a used mark cannot overlap. Both
// parks are set as they stand, without dp().
constexpr eng::Vec2 kUsedMarkPark{-2000, -2000};
// The marks are made here before their own place is set.
constexpr eng::Vec2 kBuildPark{1200, 2000};
// The rub's ring completes anywhere in this band (it rises by exactly 1).
constexpr float kRubDoneFrom = 97.f;
// From 0, the 97th contact brings the ring to 97 and completes the rub. A ring already at 100 lies
// above the band, so a finished rub cannot complete a second time.
constexpr float kRubDoneTo = 99.f;

eng::Vec2 dp(eng::Vec2 p) { return designPoint(p.x, p.y); }
}  // namespace

ThumbChainScene::~ThumbChainScene() = default;

// Frees touches whatever state is held. The test for a newer lock belongs to releaseTouchesAfter,
// so a direct call skips it.
void ThumbChainScene::touchmanage(float) { touchState.set(kFree); }

void ThumbChainScene::ToolCome_Sound(float) { playSound("tool_aayu.mp3"); }
void ThumbChainScene::ToolBack_Sound(float) { playSound("Pachhu_gayu.mp3"); }

// ---------------------------------------------------------------- construction
bool ThumbChainScene::openServices(Hand_Indication*& handGlobal, coin_panal*& coinGlobal,
                                   NodeBuilder& build) {
  const bool made = makeServices(&handGlobal, coinGlobal, 20, 51, build);
  // Stands before the test of `made`, so the icon advertisement is hidden even when the services
  // fail.
  Promoly::hideIconAd();
  if (!made) return false;
  auto* audio = eng::AudioEngine::getInstance();
  for (const char* effect : {"cheer.mp3", "Claping.mp3", "Marbles1.mp3"}) audio->preloadEffect(effect);
  return true;
}

void ThumbChainScene::buildTray(NodeBuilder& build, std::span<const TrayTool> tools,
                                const std::string& thumbImage, const ThumbRail& rail,
                                int glowZ) {
  // Kept because slidePageNow reads the slide distance and the easing long after construction.
  rail_ = rail;
  const int count = static_cast<int>(tools.size());
  startTray(count, thumbImage);
  buildLockFlags(build);
  buildGlow(build, "button_glowvek.png", glowZ);
  for (int n = 1; n <= count; ++n) {
    // The span counts from 0 and the tables from 1: tool 1 is tools[0]. startTray has to come
    // first, as this loop indexes the tables by tool number.
    price[n] = tools[n - 1].price;
    buildThumb(build, n, {rail.parkedX, thumbSlotY(n)}, tools[n - 1].thumbZ, ThumbUnlit);
  }
  buildPriceTags(build);
}

eng::Sprite* ThumbChainScene::addUseTool(NodeBuilder& build, int n, const std::string& image,
                                         eng::Vec2 pos, int z) {
  eng::Sprite* tool = buildUseTool(build, n, image, pos, z);
  if (tool) tool->setVisible(false);
  return tool;
}

void ThumbChainScene::addUseTools(NodeBuilder& build, std::span<const UseToolSpot> spots,
                                  const std::string& image) {
  // The shorter of the two counts wins: with 6 tools and 4 spots this call builds tools 1 to 4,
  // and spots beyond the last tool are ignored.
  const int count = std::min(toolCount(), static_cast<int>(spots.size()));
  for (int n = 1; n <= count; ++n) {
    const UseToolSpot& spot = spots[n - 1];
    eng::Sprite* tool = addUseTool(build, n, numbered(image, n), spot.pos, spot.z);
    if (!tool) continue;
    tool->setRotation(spot.rotation);
    tool->setScale(spot.scale * designScale());
    tool->setAnchorPoint(spot.anchor);
  }
}

void ThumbChainScene::buildProbe(NodeBuilder& build, eng::Vec2 pos) {
  tipProbe = build.sprite("CloseNormal.png", pos, 1.f, 30);
  if (!tipProbe) return;
  tipProbe->setName("tipProbe");
  // Twice as high as wide until a probeMeets call passes a probeScale above 0. That call replaces
  // both factors with one, and the new size stays for later calls that pass 0.
  tipProbe->setScale(3 * designScale(), 6 * designScale());
  tipProbe->setVisible(false);
}

void ThumbChainScene::buildMarks(NodeBuilder& build, std::initializer_list<eng::Vec2> places,
                                 float scale) {
  // Element 0 is a placeholder that makes the first mark number 1. The size before each push is
  // therefore the number of the mark being made, which is what its name uses.
  targetMark.assign(1, nullptr);
  for (eng::Vec2 place : places) {
    eng::Sprite* mark = build.sprite("CloseNormal.png", kBuildPark, scale);
    if (mark) {
      mark->setName("targetMark" + std::to_string(targetMark.size()));
      mark->setVisible(false);
      mark->setPosition(dp(place));
    }
    // A mark that could not be made is pushed as null, so the marks after it keep their numbers.
    targetMark.push_back(mark);
  }
}

void ThumbChainScene::buildProgressPanel(NodeBuilder& build, eng::Vec2 backPos,
                                         eng::Vec2 numberPos, eng::Vec2 percentPos) {
  // Only the two labels are hidden below. The back picture and the ring stay visible, so it is
  // `backPos` that keeps them out of view until a rub.
  const RubDial dial = buildRubDial(build, backPos, numberPos, percentPos);
  panel = {dial.back, dial.ring, dial.number, dial.sign};
  for (eng::Label* label : {panel.progressLabel, panel.percentLabel}) {
    if (label) label->setVisible(false);
  }
  if (panel.progressRing) panel.progressRing->setName("progressRing");
  if (panel.progressLabel) panel.progressLabel->setName("progressLabel");
}

// ---------------------------------------------------------------- touches
void ThumbChainScene::fingerDown(eng::Vec2 p) {
  // The generation is compared rather than the state, because a step may take the same state
  // again: going from 1 to 1 is still a new hold, which the values alone would not show.
  const unsigned before = touchState.generation().value();
  touchStart(p);
  // The finger that took something into the hand is the one that may drag it;
  // a purchase takes nothing into the hand.
  if (touchState.generation().value() != before && touchState.value() != kBuying) holdTouch();
}

// ---------------------------------------------------------------- touch lock
void ThumbChainScene::releaseTouchesAfter(float seconds) {
  // Uses the generation current at this call, so a lock must be taken before its release is
  // queued. If a purchase queues its release for 2 s and another lock is taken at 1.5 s, the timer
  // at 2 s leaves that newer lock alone.
  releaseLockAfter(touchState.generation(), seconds, [this] { touchmanage(0); });
}

// ---------------------------------------------------------------- tray
void ThumbChainScene::lightThumbAt(float seconds, int n) {
  after(this, seconds, [this, n] { lightThumb(n); });
}

void ThumbChainScene::slidePage(float seconds, int first, int last, bool in) {
  after(this, seconds, [this, first, last, in] { slidePageNow(first, last, in); });
}

// Delays go by tool number, not by place in the page. Thumbs 1 to 3 start at 0, 0.3 and 0.6 s,
// thumbs 4 to 6 at 0.9, 1.2 and 1.5 s, so a page leaving and the next one arriving can be started
// together and still follow one another. The moves are relative, so a page must leave once for
// each time it arrives or its thumbs drift off the rail.
void ThumbChainScene::slidePageNow(int first, int last, bool in) {
  const float dx = in ? rail_.slideIn : -rail_.slideIn;
  const bool backIn = !in && rail_.leaveBackIn;
  for (int k = first; k <= last; ++k) {
    auto* move = act::moveBy(1.f, designPoint(dx, 0));
    run(toolThumb.at(k),
        act::seq({act::delay((k - 1) * 0.3f),
                  act::spawn({act::sound("woosh.mp3"), backIn ? act::backIn(move) : act::backOut(move)})}));
  }
}

void ThumbChainScene::openFirstThumb(float seconds, eng::Vec2 arrow) {
  lightThumbAt(seconds, 1);
  after(this, seconds, [this, arrow] {
    if (hint) hint->Arrow2Indi(dp(arrow), 0.1f, 1.0f, -1, 1);
  });
  releaseTouchesAfter(seconds);
  schedule(&ThumbChainScene::moneyReset, 0.1f);
}

int ThumbChainScene::readyThumbAt(eng::Vec2 p) const {
  for (int n = 1; n <= toolCount(); ++n) {
    if (boxContains(toolThumb[n], p) && thumbIs(toolThumb[n], ThumbReady)) return n;
  }
  return 0;
}

void ThumbChainScene::takeFromThumb(int n) {
  SurgeryScene::takeFromThumb(n);
  // A flight home that is still running would go on moving the tool against the finger.
  stopFlight(useTool.at(n));
  if (useTool[n]) useTool[n]->setVisible(true);
}

// A thumb's opacity doubles as its state code, so setting ThumbInHand also stops readyThumbAt from
// answering for this thumb. When the thumb is missing, homePos keeps its earlier value.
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
  // Taken before the release is queued below, so that the 2 s timer belongs to this purchase and
  // not to the state before it.
  touchState.take(kBuying);
  if (hint) hint->HideAllArrow2(5);
  payForTool(n);
  releaseTouchesAfter(2.0f);
}

void ThumbChainScene::buyOrPick(int n) {
  if (isLocked(n)) {
    buyTool(n);
  } else {
    pickTool(n);
    // Comes after pickTool, so an override finds the tool already out of its thumb and may replace
    // state 1 with its own.
    pickExtras(n);
  }
}

// Takes no new state: the one held during the drag stays until the release at 0.6 s. That is 0.1 s
// after the flight lands and the glow returns, so the next pick meets a tool at rest.
void ThumbChainScene::returnTool(int n) {
  if (toolThumb.at(n)) toolThumb[n]->setOpacity(ThumbReady);
  flyBack(useTool.at(n), homePos, 0.5f, "tool_back_to_place.mp3", true);
  glowBackAt(0.5f, n);
  releaseTouchesAfter(0.6f);
}

void ThumbChainScene::putBackForTap(int n, int waitState) {
  touchState.take(waitState);
  eng::Sprite* thumb = toolThumb.at(n);
  if (!thumb) return;
  thumb->setOpacity(ThumbStage2);
  // Flies to the thumb rather than to homePos, because retakeFilled may have changed homePos to
  // the place beside the bottle. No release is queued, so `waitState` holds until the tap.
  flyBack(useTool.at(n), thumb->getPosition(), 0.5f, "tool_back_to_place.mp3", true);
  glowBackAt(0.5f, n);
}

void ThumbChainScene::tapForSecondPhase(int n, int state) {
  // The wait state applies as soon as putBackForTap is called, so the tap can come during the 0.5
  // s flight, which must then end here.
  stopFlight(useTool.at(n));
  if (toolThumb.at(n)) toolThumb[n]->setOpacity(ThumbStage3);
  touchState.take(state);
  if (hint) hint->HideHand();
  playSound("button_touch.mp3");
}

// ---------------------------------------------------------------- steps
bool ThumbChainScene::probeMeets(eng::Node* held, eng::Vec2 p, eng::Vec2 offset, float probeScale,
                                 eng::Node* target) {
  // Done before the probe is tested for null, so the held tool follows the finger even without a
  // probe.
  if (held) held->setPosition(p);
  if (!tipProbe) return false;
  tipProbe->setPosition(p + designPoint(offset.x, offset.y));
  if (probeScale > 0) tipProbe->setScale(probeScale * designScale());
  return boxesMeet(tipProbe, target);
}

int ThumbChainScene::probeMeetsMark(eng::Node* held, eng::Vec2 p, eng::Vec2 offset,
                                    float probeScale, int first, int last) {
  // Called for its moves alone; with no target its result says nothing. The probe is placed once
  // and all the marks are then tested against that one position.
  probeMeets(held, p, offset, probeScale, nullptr);
  return markMetBy(tipProbe, first, last);
}

// The lowest number wins: when marks 2 and 3 both overlap the box, the answer is 2. `last` must
// not pass the highest mark, since at() throws beyond the end.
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
    // Set directly, without a generation, so it frees touches whatever state is held at `readyAt`.
    touchState.set(kFree);
    if (toolThumb.at(n)) toolThumb[n]->setOpacity(ThumbReady);
  });
}

void ThumbChainScene::hitStart(int state, int thumb, int code) {
  touchState.take(state);
  if (thumb && toolThumb.at(thumb)) toolThumb[thumb]->setOpacity(code);
  playSound("pop_up_open.mp3");
  parkProbe();
}

void ThumbChainScene::parkProbe() {
  if (tipProbe) tipProbe->setPosition(kProbePark);
}

void ThumbChainScene::retireMark(int i) {
  // Moved rather than hidden: the marks are invisible from the start and are tested by their
  // boxes, so only distance stops further hits.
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
  // Without a ring nothing is counted, so no contact can complete the rub.
  if (!ring) return false;
  const float before = ring->getPercentage();
  if (panel.progressLabel) {
    panel.progressLabel->setString(std::to_string(static_cast<unsigned>(before)));
  }
  if (revealed) revealed->setOpacity(revealed->getOpacity() + opacityStep);
  loop.resume();
  ring->setPercentage(before + 1);
  // Worked through at 96: the label shows 96, the ring goes to 97 and the result is true.
  // finishRub then writes the 100 that the label never reaches by counting.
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
  // The labels go down 500, hide after 1 s and rise 500 unseen, so they end where they began. The
  // back picture and the ring stay 500 lower. showPanelAt relies on this: it moves only those two
  // and merely shows the labels.
  for (eng::Label* label : {panel.progressLabel, panel.percentLabel}) {
    run(label, act::seq({act::backIn(act::moveBy(1.f, down)), act::hide(),
                         act::backIn(act::moveBy(1.f, up))}));
  }
}

void ThumbChainScene::endStainRub(int n, eng::Node* stain, eng::Node* dot, int state,
                                  LoopedSound& loop) {
  finishRub();
  // The contacts of the rub may have left any opacity here, so the fade is given a full start.
  if (stain) stain->setOpacity(255);
  run(stain, act::fadeOut(1.f));
  run(dot, act::fadeOut(1.f));
  if (hint) hint->HideArrow2(1);
  touchState.take(state);
  loop.stop();
  parkProbe();
  if (toolThumb.at(n)) run(useTool.at(n), homeFlight(toolThumb[n]->getPosition()));
}

void ThumbChainScene::splashAt(eng::Vec2 at) {
  playSound("splash_on_water.mp3");
  // A splash that cannot be made is left out; the dip goes on without it.
  splashParticle = eng::ParticleSystem::create("yellowSplash.plist");
  if (splashParticle) {
    splashParticle->setPosition(dp(at));
    splashParticle->setScale(designScale());
    splashParticle->setVisible(true);
    // The layer owns the splash from here on; splashParticle merely points at the latest one.
    addChild(splashParticle, 2);
  }
}

// All times count from this call, and no lock is taken here. The state the caller holds has to
// keep touches out until `waitState` is set at 3.1 s, just after the arrow appears.
void ThumbChainScene::wetToolTail(int n, eng::Vec2 splash, eng::Vec2 arrow, int waitState) {
  after(this, 1.f, [this, n, splash] {
    if (useTool.at(n)) useTool[n]->setTexture("iodin_scissor_2vek.png");
    splashAt(splash);
  });
  after(this, 2.f, [this, n] {
    if (!useTool.at(n)) return;
    useTool[n]->setLocalZOrder(4);
    useTool[n]->setRotation(0);
  });
  after(this, 3.f, [this, arrow] {
    if (hint) hint->Arrow2Indi(dp(arrow), 0.1f, 1.0f, -1, 1);
  });
  after(this, 3.1f, [this, waitState] { touchState.set(waitState); });
}

void ThumbChainScene::retakeFilled(int n, std::initializer_list<eng::Node*> bottle) {
  playSound("oh_no_Short.mp3");
  if (useTool.at(n)) useTool[n]->setLocalZOrder(2);
  sinkAway(bottle);
  takeFromThumb(n);
  // Read after takeFromThumb has stopped any flight, so this is a resting place and not a point
  // along the way. A later returnTool brings the tool back here instead of to its thumb.
  if (useTool[n]) homePos = useTool[n]->getPosition();
}

void ThumbChainScene::retakeForRub(int n, std::initializer_list<eng::Node*> bowl,
                                   eng::Vec2 backPos, eng::Vec2 numberPos, eng::Vec2 percentPos,
                                   LoopedSound& rubLoop) {
  takeFromThumb(n);
  useTool[n]->setLocalZOrder(2);
  // The bowl is down after 0.5 s, which is when the panel starts to rise and the second sound
  // plays; the panel arrives at 1 s.
  for (eng::Node* node : bowl) run(node, act::moveBy(0.5f, designPoint(0, -500)));
  scheduleOnce(&ThumbChainScene::ToolBack_Sound, 0.1f);
  scheduleOnce(&ThumbChainScene::ToolCome_Sound, 0.5f);
  raiseProgressPanelShown(0.5f, 0.5f, backPos, numberPos, percentPos);
  rubLoop.start("rubbing_soap.mp3", true);
}

void ThumbChainScene::bringUp(std::initializer_list<eng::Node*> nodes, eng::Vec2 to,
                              eng::Vec2 arrow) {
  for (eng::Node* node : nodes) run(node, act::moveTo(0.5f, dp(to)));
  if (hint) hint->Arrow2Indi(dp(arrow), 0.1f, 1.0f, -1, 1);
}

void ThumbChainScene::bringDown(std::initializer_list<eng::Node*> nodes, eng::Vec2 to,
                                eng::Vec2 arrow) {
  // The delay equals the time of the move, so the arrow appears when the parts have arrived.
  after(this, 0.5f, [this, arrow] {
    if (hint) hint->Arrow2Indi(dp(arrow), 0.1f, 1.0f, -1, 1);
  });
  for (eng::Node* node : nodes) run(node, act::moveTo(0.5f, dp(to)));
}

void ThumbChainScene::showPanelAt(eng::Vec2 backPos) {
  for (eng::Node* node : {static_cast<eng::Node*>(panel.progressBack), static_cast<eng::Node*>(panel.progressRing)}) {
    if (node) node->setPosition(dp(backPos));
  }
  for (eng::Label* label : {panel.progressLabel, panel.percentLabel}) {
    if (label) label->setVisible(true);
  }
}

void ThumbChainScene::sinkAway(std::initializer_list<eng::Node*> nodes) {
  for (eng::Node* node : nodes) {
    // The sound is part of the action of a single node, so sinking three parts starts it three
    // times.
    run(node, act::spawn({act::sound("woosh.mp3"), act::backIn(act::moveBy(1.f, designPoint(0, -500)))}));
  }
}

void ThumbChainScene::raiseProgressPanel(float delay, float seconds, eng::Vec2 backPos,
                                         eng::Vec2 numberPos, eng::Vec2 percentPos) {
  // The ring shares the back picture's point, so the two stay centred on each other. The moves are
  // absolute, so the panel lands in the same place wherever finishRub left it.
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

void ThumbChainScene::raiseProgressPanelShown(float delay, float seconds, eng::Vec2 backPos,
                                              eng::Vec2 numberPos, eng::Vec2 percentPos) {
  raiseProgressPanel(delay, seconds, backPos, numberPos, percentPos);
  for (eng::Label* label : {panel.progressLabel, panel.percentLabel}) {
    if (label) label->setVisible(true);
  }
}

// ---------------------------------------------------------------- level end
// ---------------------------------------------------------------- the scene's own pop-up
void ThumbChainScene::touchScenePopup(eng::Layer* popup, eng::Node* close, eng::Node* shop,
                                      eng::Vec2 p) {
  if (!popup) return;
  // The buttons' boxes are in the pop-up's own space, so the point goes from layer to world and
  // from there into the pop-up.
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
    // Queued before the shop is made, so touches come free again even when createScene returns
    // null and nothing is pushed.
    releaseTouchesAfter(0.5f);
    if (eng::Scene* coinShop = PurchaseScene::createScene()) eng::Director::getInstance()->pushScene(coinShop);
  }
}

}  // namespace surgery
