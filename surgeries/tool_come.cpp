/*
 * Provides the shared moves for scenes whose tools slide in from the side, are dragged to a target
 * and fly home again. openScene builds everything and starts listening last; after that each touch
 * is stored in touchPos before the scene's handler runs, and the steps read it from there. A step
 * that blocks touches takes touchLock first and then queues a timed release, while its animations
 * run on their own clocks chosen to end before it. homePos, set by pickTool, is where returnTool,
 * injectAtSite and strokeAlong send things back. buildThumbs must precede buildUseTools and any
 * use of toolLoop.
 */
#include "surgeries/tool_come.h"

#include "app/design.h"
#include "bridges/viewScale.h"
#include "eng/label.h"
#include "eng/sprite.h"
#include "eng/ui.h"
#include "services/Hand_Indication.h"

namespace surgery {

namespace {
// Where the tools in hand wait while they are not used.
constexpr eng::Vec2 kPark{2000, 2000};
// The UseTools' opacity while they are out of use.
constexpr int kUseToolRest = 250;

eng::Vec2 dp(eng::Vec2 p) { return designPoint(p.x, p.y); }
}  // namespace

ToolComeScene::~ToolComeScene() = default;

void ToolComeScene::touchmanage(float) { touchLock.set(kFree); }

// ---------------------------------------------------------------- construction
bool ToolComeScene::openScene(Hand_Indication** handGlobal, coin_panal*& coinGlobal,
                              const std::function<void(NodeBuilder&)>& buildNodes,
                              const std::function<void()>& named) {
  // Every failure returns before listenForTouches, so a partly built scene never receives a touch.
  if (!eng::Layer::init()) return false;
  NodeBuilder build(this);
  if (!makeServices(handGlobal, coinGlobal, 10, 10, build)) return false;
  buildNodes(build);
  // One test covers all that buildNodes made through the builder, so the naming call-back below
  // runs only after it has passed.
  if (!build.ok()) return false;
  if (named) named();
  viewScale(this);
  listenForTouches();
  return true;
}

void ToolComeScene::buildThumbs(NodeBuilder& build, std::span<const ComeTool> tools,
                                const std::string& thumbImage, const ComeRail& rail, int restCode,
                                int z) {
  rail_ = rail;
  const int count = static_cast<int>(tools.size());
  startTray(count, thumbImage);
  // One element more than there are tools, because loops are indexed by tool number: 4 tools need
  // 5 elements, with element 0 unused. holdLoops is given element addresses, which stay good only
  // while this array is kept.
  toolLoop = std::make_unique<LoopedSound[]>(tools.size() + 1);
  for (int n = 1; n <= count; ++n) {
    price[n] = tools[n - 1].price;
    // Three slots serve every page: tools 1 and 4 both use slot 0, and tool 5 uses slot 1. They
    // can share because all thumbs start off screen at offX and come in by page.
    buildThumb(build, n, {rail.offX, rail.slotY[(n - 1) % 3]}, z, restCode);
    holdLoops({&toolLoop[n]});
  }
}

void ToolComeScene::buildUseTools(NodeBuilder& build, const std::string& image, int z,
                                  bool hidden) {
  // toolCount() is set up by startTray, so buildThumbs has to run first. With `hidden` false a
  // tool stays visible and is out of sight only through its place at kPark.
  for (int n = 1; n <= toolCount(); ++n) {
    eng::Sprite* tool = buildUseTool(build, n, numbered(image, n), kPark, z);
    if (!tool) continue;
    tool->setOpacity(kUseToolRest);
    if (hidden) tool->setVisible(false);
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
  // The dial sits in a layer of its own, so the whole panel can be moved as one node. The three
  // positions given to buildRubDial are therefore relative to this layer, not to the scene.
  panel.layer->setPosition(dp(parked));
  addChild(panel.layer, z);
  NodeBuilder inPanel(panel.layer);
  // Assigns just the RubDial part of the panel, so the layer pointer set above survives.
  static_cast<RubDial&>(panel) = buildRubDial(inPanel, backPos, numberPos, signPos);
  if (panel.ring) panel.ring->setName("rubRing");
  if (panel.number) panel.number->setName("rubNumber");
  // The inner builder keeps its own result. Handing a null to the outer one carries the failure
  // over, so that the ok() test in openScene sees it.
  if (!inPanel.ok()) build.adopt<eng::Node>(nullptr);
}

void ToolComeScene::giveNames(std::span<const std::pair<eng::Node*, const char*>> names) {
  for (const auto& [node, name] : names) {
    if (node) node->setName(name);
  }
}

// ---------------------------------------------------------------- touches
void ToolComeScene::fingerDown(eng::Vec2 p) {
  touchPos = p;
  touchStart();
}

void ToolComeScene::fingerMoved(eng::Vec2 p) {
  touchPos = p;
  touchMove();
}

void ToolComeScene::fingerUp(eng::Vec2 p) {
  touchPos = p;
  touchEnd();
}

// ---------------------------------------------------------------- touch lock
void ToolComeScene::releaseTouchesAfter(float seconds) {
  // Ties the release to the lock held at this moment, so lockTouches has to come before this call.
  releaseLockAfter(touchLock.generation(), seconds, [this] { touchmanage(0); });
}

// ---------------------------------------------------------------- tray
void ToolComeScene::lightThumb(float delay, int n, std::function<void()> then, int code) {
  run(this, act::seq({act::delay(delay), act::call([this, n] { glowTo(n); }),
                      act::call([this, n, code, then = std::move(then)] {
                        pulseWithGlow(n);
                        if (toolThumb.at(n)) toolThumb[n]->setOpacity(code);
                        if (then) then();
                      })}));
}

void ToolComeScene::pageIn(std::initializer_list<PageSlide> page) {
  // The distance is relative: with offX at -100 and onX at 80, a page comes in by 180 and pageOut
  // takes it back by -180. A thumb ends on the rail only if it started from offX.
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
    // An uneased page moves at an even speed and without sound; easing and "woosh.mp3" come
    // together.
    eng::FiniteTimeAction* move = act::moveBy(seconds, designPoint(dx, 0));
    if (eased) move = act::spawn({act::backOut(move), act::sound("woosh.mp3")});
    run(toolThumb.at(slide.thumb), act::seq({act::delay(slide.delay), move}));
  }
}

// `to` is used as given, without design scaling, so callers pass layer coordinates. All parts end
// at the same point.
void ToolComeScene::slideEased(std::initializer_list<eng::Node*> parts, eng::Vec2 to) {
  for (eng::Node* part : parts) run(part, act::backInOut(act::moveTo(0.3f, to)));
}

void ToolComeScene::pickTool(int n, bool showTool, eng::Vec2 at) {
  playSound("button_touch.mp3");
  lockTouches(kInHand);
  toolNo = n;
  if (eng::Sprite* thumb = toolThumb.at(n)) {
    homePos = thumb->getPosition();
    thumb->setOpacity(ThumbInHand);
  }
  // homePos and the thumb's code are already set here, so a pick without its tool differs only in
  // that the thumb loses its light and the UseTool is left alone.
  if (!showTool) {
    unlightThumb(n);
    return;
  }
  takeFromThumb(n);
  if (eng::Sprite* tool = useTool.at(n)) {
    // Stopped before the position is set; a flight still running would pull the tool away from
    // `at` in the next frame.
    stopFlight(tool);
    tool->setVisible(true);
    tool->setPosition(at);
  }
}

void ToolComeScene::buyTool(int n, float busyFor) {
  playSound("button_touch.mp3");
  // The lock comes before the queued release, so touches return after `busyFor` unless a newer
  // lock has replaced this one.
  lockTouches(kBuying);
  if (hint) hint->HideAllArrow2(5);
  payForTool(n);
  releaseTouchesAfter(busyFor);
}

void ToolComeScene::returnTool(int n) {
  // The tool may be let go in the middle of a rub, with its loop still sounding.
  toolLoop[n].stop();
  if (toolThumb.at(n)) toolThumb[n]->setOpacity(ThumbReady);
  flyBack(useTool.at(n), homePos, 0.5f, "tool_back_to_place.mp3", true);
  // The 0.5 s matches the flight, so the glow and the thumb's picture return as the tool lands.
  // Touches follow at 0.6 s, when the thumb is whole again.
  run(this, act::seq({act::delay(0.5f), act::call([this, n] { glowTo(n); }), act::call([this, n] {
                        pulseWithGlow(n);
                        restoreThumb(n);
                      })}));
  releaseTouchesAfter(0.6f);
}

// A flight and nothing more: the thumb, glow, loop and touch lock stay as they are, and the tool
// goes to `target` instead of homePos.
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

void ToolComeScene::rubContact(int n, eng::Node* revealed, int opacityStep, bool countsOnPanel) {
  // Without `countsOnPanel` the dial is null, so the contact leaves the panel's ring where it is.
  // Nothing is returned, so the caller has to find out for itself when the rub is complete.
  eng::ProgressTimer* ring = countsOnPanel ? panel.ring : nullptr;
  rubOnce({.dial = ring, .sum = RubSum::Float, .label = panel.number, .layer = revealed, .opacityStep = opacityStep},
          toolLoop[n]);
}

void ToolComeScene::fillFromBottle(eng::Sprite* syringe, eng::Vec2 above,
                                   std::initializer_list<const char*> syringeFrames, eng::Node* bottle,
                                   std::initializer_list<const char*> bottleFrames, std::function<void()> then) {
  playSound("bubble_pop.mp3");
  playSound("injection_levels11.mp3");
  if (syringe) syringe->setPosition(above);
  // The jump ends where it starts, so the syringe hops 50 up and down on the spot. Its frames
  // begin at 0.5 s, together with those of the bottle, which keeps the two pictures in step.
  run(syringe, act::jumpTo(0.5f, above, 50));
  eng::FiniteTimeAction* fill = act::frames(syringeFrames, 0.5f);
  // An empty function cannot be called, so the call-back joins the sequence only when there is
  // one.
  run(syringe, then ? act::seq({act::delay(0.5f), fill, act::call(std::move(then))})
                    : act::seq({act::delay(0.5f), fill}));
  if (bottle) run(bottle, act::seq({act::delay(0.5f), act::frames(bottleFrames, 0.5f)}));
}

void ToolComeScene::fillInjectionFrom(eng::Node* bottle, eng::Vec2 above,
                                      std::initializer_list<const char*> syringeFrames,
                                      std::initializer_list<const char*> bottleFrames, std::function<void()> then) {
  if (hint) hint->HideAllArrow2(5);
  fillFromBottle(useTool.at(1), above, syringeFrames, bottle, bottleFrames, std::move(then));
  if (toolThumb.at(1)) toolThumb[1]->setOpacity(ThumbStage2);
  // Taken after the fill has been started. If `then` takes a newer lock before 2.1 s, the release
  // below no longer applies and the newer state stays.
  lockTouches(kRunning);
  releaseTouchesAfter(2.1f);
}

void ToolComeScene::dipSwabInBowl(eng::Vec2 up, eng::Vec2 down, const char* wetImage, const eng::Node* rubTarget,
                                  eng::Vec2 splashAt, eng::ParticleSystem** kept) {
  if (toolThumb.at(2)) toolThumb[2]->setOpacity(ThumbStage2);
  if (hint) hint->HideAllArrow2(5);
  eng::Sprite* swab = useTool.at(2);
  if (swab) swab->setPosition(up);
  // Down and up take 0.6 s and run twice, so the dip lasts 1.2 s. The splash at 1 s falls just
  // after the second low point at 0.9 s, the wet picture appears at 1.2 s with the swab back at
  // `up`, and touches return at 1.3 s.
  auto* once = static_cast<eng::ActionInterval*>(act::seq({act::moveTo(0.3f, down), act::moveTo(0.3f, up)}));
  run(swab, eng::Repeat::create(once, 2));
  after(this, 1.2f, [this, swab, wetImage, rubTarget] {
    if (swab) swab->setTexture(wetImage);
    if (hint && swab && rubTarget) {
      hint->OneWayMove(swab->getPosition() + designPoint(100, 0), rubTarget->getPosition(), 0, 0.5f, 1, -1);
    }
  });
  after(this, 1, [] { playSound("splash_on_water.mp3"); });
  // `kept` is written a second after this method has returned, so it must point to something that
  // lives on, such as a member of the scene, and not to a local variable.
  after(this, 1, [this, splashAt, kept] {
    eng::ParticleSystem* splash = addBurst(this, "yellowSplash.plist", {.at = splashAt, .z = 2});
    if (kept) *kept = splash;
  });
  lockTouches(kRunning);
  releaseTouchesAfter(1.3f);
}

void ToolComeScene::injectAtSite(eng::Node* site, std::initializer_list<const char*> frames,
                                 eng::Node* redDot, std::function<void()> then) {
  // The injection is played by `site`, a separate node, so the dragged tool is hidden while the
  // other stands in its place.
  if (useTool.at(1)) useTool[1]->setVisible(false);
  if (site) site->setVisible(true);
  eng::FiniteTimeAction* play = act::frames(frames, 0.5f);
  // homePos is read now, so a later pick does not change where this flight ends.
  eng::FiniteTimeAction* back = act::moveTo(0.5f, homePos);
  run(site, then ? act::seq({act::delay(0.5f), play, back, act::hide(), act::call(std::move(then))})
                 : act::seq({act::delay(0.5f), play, back, act::hide()}));
  run(redDot, act::seq({act::delay(1), act::fadeIn(1)}));
}

// Leaves the panel where it stands; sending it away is up to the caller.
void ToolComeScene::completeRub(int n) {
  if (panel.ring) panel.ring->setPercentage(100);
  if (panel.number) panel.number->setString("100");
  toolLoop[n].stop();
}

void ToolComeScene::strokeAlong(int n, eng::ProgressTimer* line, eng::Vec2 from, eng::Vec2 to, float pause,
                                const char* loopFile, float lineSeconds) {
  toolLoop[n].start(loopFile, false);
  eng::Sprite* tool = useTool.at(n);
  if (tool) tool->setPosition(from);
  run(line, act::progressTo(lineSeconds, 100));
  // The stroke always takes 3 s, while the line fills in `lineSeconds`, so the two match only when
  // the caller passes 3. The loop stops as the stroke ends; with a pause of 0.5 the tool is home
  // and hidden at 4 s. No lock is taken here.
  run(tool, act::seq({act::moveTo(3, to), act::call([this, n] { toolLoop[n].stop(); }), act::delay(pause),
                      act::moveTo(0.5f, homePos), act::hide()}));
}

void ToolComeScene::drawLine(int n, eng::ProgressTimer* line, float seconds,
                             std::function<void()> done) {
  // Resumes and names no file, so loop n must have been started earlier. It is stopped before
  // `done` runs, which lets `done` start it again.
  toolLoop[n].resume();
  run(line, act::seq({act::progressTo(seconds, 100), act::call([this, n, done = std::move(done)] {
                        toolLoop[n].stop();
                        if (done) done();
                      })}));
}

}  // namespace surgery
