/*
 * Gives the surgery scenes their shared helpers for sounds, hit tests, actions, purchases and node
 * building, and a base layer that runs the tool tray and its touches. The touch listener passes a
 * finger to the scene's fingerDown, fingerMoved and fingerUp, while the holder remembers which
 * touch carries the tool. Locks freed after a delay go through releaseNow, which parks a release
 * in waitingRelease_ while a tool is in hand; the next handled touch or let-go then settles it.
 * The tray's vectors are indexed by tool number, so startTray has to run before anything is built
 * into them, and prices have to be set before the locks are built.
 */
#include "surgeries/surgery_common.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/design.h"
#include "app/globals.h"
#include "eng/audio.h"
#include "eng/director.h"
#include "eng/label.h"
#include "eng/particle.h"
#include "eng/settings.h"
#include "eng/sprite.h"
#include "eng/ui.h"
#include "services/Hand_Indication.h"
#include "services/coin_panal.h"

namespace surgery {

// ---------------------------------------------------------------- stale call-backs
void afterUnlessRetaken(eng::Node* host, const Generation& generation, float seconds,
                        std::function<void()> fn) {
  // The value is copied now and compared when the delay ends: if it is 3 here and 4 by then, fn is
  // dropped. The generation itself is captured by reference, so it has to outlive the delay.
  const unsigned scheduled = generation.value();
  after(host, seconds, [&generation, scheduled, fn = std::move(fn)] {
    if (generation.value() == scheduled) fn();
  });
}

// ---------------------------------------------------------------- looped sounds
void LoopedSound::start(const std::string& file, bool paused) {
  // Without this stop the old id would be overwritten and its loop could no longer be paused or
  // stopped.
  stop();
  auto* audio = eng::AudioEngine::getInstance();
  id_ = audio->playEffect(file, true, 1.f, 0.f, 1.f);
  // A loop started paused keeps its id and stays quiet until resume(), which rubOnce calls on each
  // rub.
  if (paused) audio->pauseEffect(id_);
}

void LoopedSound::pause() {
  if (id_) eng::AudioEngine::getInstance()->pauseEffect(id_);
}

void LoopedSound::resume() {
  if (id_) eng::AudioEngine::getInstance()->resumeEffect(id_);
}

void LoopedSound::stop() {
  // An id of 0 means that no loop is held. Clearing silenced_ as well keeps a later unsilence()
  // from acting on a loop that has been stopped.
  if (id_) eng::AudioEngine::getInstance()->stopEffect(id_);
  id_ = 0;
  silenced_ = false;
}

bool LoopedSound::playing() const {
  // The engine is asked for the state because a paused loop still has its id.
  return id_ && eng::AudioEngine::getInstance()->getEffectState(id_) == eng::EffectState::PLAYING;
}

void LoopedSound::silence() {
  // Only a loop that is sounding gets marked. One the scene had paused itself stays unmarked, so
  // unsilence() does not start it, and a second silence() changes nothing.
  if (!playing()) return;
  pause();
  silenced_ = true;
}

void LoopedSound::unsilence() {
  if (!silenced_) return;
  silenced_ = false;
  resume();
}

// ---------------------------------------------------------------- rubs
bool rubOnce(const Rub& rub, LoopedSound& loop) {
  if (rub.dial) {
    const float now = rub.dial->getPercentage();
    // Both sums end up as a float. The second adds in double precision and rounds once at the end,
    // so after many rubs the two can show slightly different percentages.
    rub.dial->setPercentage(rub.sum == RubSum::Float ? now + kRubStepFloat
                                                     : static_cast<float>(static_cast<double>(now) + kRubStep));
  }
  if (rub.layer) rub.layer->setOpacity(rub.layer->getOpacity() + rub.opacityStep);
  loop.resume();
  // The cast cuts the fraction off: 41.9 is shown as 41.
  if (rub.label && rub.dial) rub.label->setString(std::to_string(static_cast<int>(rub.dial->getPercentage())));
  // With no layer there is no opacity to measure, so the rub never reports its end and the caller
  // has to judge it by other means, such as the dial.
  if (!rub.layer) return false;
  const int opacity = rub.layer->getOpacity();
  // The step's sign sets the direction of the test. With a step of 5 and doneAt 250 the rub ends
  // at 250 or more; with -5 and doneAt 10 it ends at 10 or less. A step of 0 counts as rising.
  return rub.opacityStep >= 0 ? opacity >= rub.doneAt : opacity <= rub.doneAt;
}

// ---------------------------------------------------------------- hit tests
bool boxesMeet(const eng::Node* a, const eng::Node* b) {
  // A null node meets nothing, so callers may pass nodes that could not be built.
  return a && b && a->getBoundingBox().intersectsRect(b->getBoundingBox());
}

bool boxContains(const eng::Node* node, eng::Vec2 point) {
  return node && node->getBoundingBox().containsPoint(point);
}

int firstMarkMet(const eng::Node* probe, std::span<eng::Node* const> marks) {
  // When the probe overlaps several marks the lowest index wins; an empty span gives -1.
  for (size_t i = 0; i < marks.size(); ++i) {
    if (boxesMeet(probe, marks[i])) return static_cast<int>(i);
  }
  return -1;
}

// ---------------------------------------------------------------- actions
namespace act {
eng::FiniteTimeAction* delay(float seconds) { return eng::DelayTime::create(seconds); }
eng::FiniteTimeAction* call(std::function<void()> fn) { return eng::CallFunc::create(std::move(fn)); }
eng::FiniteTimeAction* sound(const std::string& file) {
  // The name is captured by value because the sound starts only when the action reaches this step,
  // which is also when playSound tests whether it must stay quiet.
  return eng::CallFunc::create([file] { playSound(file); });
}
eng::FiniteTimeAction* show() { return eng::Show::create(); }
eng::FiniteTimeAction* hide() { return eng::Hide::create(); }
eng::FiniteTimeAction* place(eng::Vec2 to) { return eng::Place::create(to); }
eng::FiniteTimeAction* moveTo(float seconds, eng::Vec2 to) { return eng::MoveTo::create(seconds, to); }
eng::FiniteTimeAction* moveBy(float seconds, eng::Vec2 by) { return eng::MoveBy::create(seconds, by); }
eng::FiniteTimeAction* jumpTo(float seconds, eng::Vec2 to, float height) {
  return eng::JumpTo::create(seconds, to, height, 1);
}
eng::FiniteTimeAction* rotateTo(float seconds, float degrees) {
  return eng::RotateTo::create(seconds, degrees);
}
eng::FiniteTimeAction* rotateBy(float seconds, float degrees) {
  return eng::RotateBy::create(seconds, degrees);
}
eng::FiniteTimeAction* scaleTo(float seconds, float scale) {
  // Scales are given in design units, so 1 returns a node to the size NodeBuilder gives it at
  // scale 1. The moves above take their points unchanged, so those have to be converted
  // beforehand.
  return eng::ScaleTo::create(seconds, scale * designScale());
}
eng::FiniteTimeAction* fadeTo(float seconds, int opacity) { return eng::FadeTo::create(seconds, opacity); }
eng::FiniteTimeAction* fadeIn(float seconds) { return eng::FadeIn::create(seconds); }
eng::FiniteTimeAction* fadeOut(float seconds) { return eng::FadeOut::create(seconds); }
eng::FiniteTimeAction* progressTo(float seconds, float percent) {
  return eng::ProgressTo::create(seconds, percent);
}

namespace {
// The cast is unchecked, so the easing helpers may be given only actions with a duration, such as
// moveTo or a sequence of moves, not instant ones such as hide or call.
eng::ActionInterval* interval(eng::FiniteTimeAction* a) { return static_cast<eng::ActionInterval*>(a); }
}  // namespace

eng::FiniteTimeAction* backIn(eng::FiniteTimeAction* a) { return eng::EaseBackIn::create(interval(a)); }
eng::FiniteTimeAction* backOut(eng::FiniteTimeAction* a) { return eng::EaseBackOut::create(interval(a)); }
eng::FiniteTimeAction* backInOut(eng::FiniteTimeAction* a) {
  return eng::EaseBackInOut::create(interval(a));
}

eng::Action* framesForever(std::initializer_list<const char*> files, float perFrame) {
  std::vector<std::string> names(files.begin(), files.end());
  auto* animation = eng::Animation::createWithFiles(names, perFrame);
  // One pass lasts the number of files times perFrame: four files at 0.1 s take 0.4 s. The result
  // is a plain Action, since an endless action cannot be a step of a sequence.
  return eng::RepeatForever::create(eng::Animate::create(animation));
}

eng::FiniteTimeAction* frames(std::initializer_list<const char*> files, float perFrame) {
  std::vector<std::string> names(files.begin(), files.end());
  return eng::Animate::create(eng::Animation::createWithFiles(names, perFrame));
}

eng::FiniteTimeAction* seq(std::initializer_list<eng::FiniteTimeAction*> actions) {
  return eng::Sequence::create(std::vector<eng::FiniteTimeAction*>(actions));
}
eng::FiniteTimeAction* spawn(std::initializer_list<eng::FiniteTimeAction*> actions) {
  return eng::Spawn::create(std::vector<eng::FiniteTimeAction*>(actions));
}
}  // namespace act

void run(eng::Node* node, eng::Action* action) {
  // A null node drops the action, which lets callers animate optional nodes without testing them
  // first.
  if (node && action) node->runAction(action);
}

void after(eng::Node* host, float seconds, std::function<void()> fn) {
  // The delay is an action of the host: stopping all the host's actions cancels fn, and while the
  // host is paused the delay stands still.
  run(host, act::seq({act::delay(seconds), act::call(std::move(fn))}));
}

void pulseForever(eng::Node* node, float seconds, float a, float b) {
  // Each half takes the given seconds, so 0.5 makes a pulse of one second. It runs until the
  // node's actions are stopped, as unlightThumb and settleThumb do for a thumb.
  auto* once = act::seq({act::scaleTo(seconds, a), act::scaleTo(seconds, b)});
  run(node, eng::RepeatForever::create(static_cast<eng::ActionInterval*>(once)));
}

namespace {
// Above 0 while a scene lets go of a tool because another scene covers it: what
// the let-go plays would be heard over that scene, so it plays nothing.
int quietLetGoDepth = 0;
}  // namespace

unsigned playSound(const std::string& file) {
  // The test is made when the sound is due. A sound step in an action started during a quiet
  // let-go is therefore heard if the action runs it later, and loops begun by LoopedSound::start
  // do not pass through here.
  if (quietLetGoDepth > 0) return 0;
  return eng::AudioEngine::getInstance()->playEffect(file, false, 1.f, 0.f, 1.f);
}

std::string numbered(const std::string& format, int n) {
  // The format needs one integer conversion: "tool%d.png" with 3 gives "tool3.png". Text beyond
  // 127 characters is cut off.
  char text[128];
  std::snprintf(text, sizeof text, format.c_str(), n);
  return text;
}

eng::ParticleSystem* addBurst(eng::Node* parent, const std::string& plist, const BurstLook& look) {
  eng::ParticleSystem* made = eng::ParticleSystem::create(plist);
  // A failed load adds nothing, so the caller has to expect null.
  if (!made) return nullptr;
  if (look.at) made->setPosition(*look.at);
  made->setScale(look.scale * designScale());
  // Without a value here the duration from the plist stands; likewise, without look.at the
  // position is left as loaded.
  if (look.seconds) made->setDuration(*look.seconds);
  parent->addChild(made, look.z);
  return made;
}

// ---------------------------------------------------------------- purchase
void offerVideo(coin_panal* hud) {
  TimerManage = true;
  if (!hud) return;
  // The pop-up sits at the HUD's origin; its own buttons clear TimerManage again.
  run(hud->Video_Popup,
      act::seq({act::place({0, 0}), act::spawn({act::scaleTo(0.5f, 1.f), act::sound("pop_up_open.mp3")})}));
}

PurchaseOutcome buyLockedTool(eng::Node* host, coin_panal* hud, const LockedTool& tool) {
  // The price is split into ten flying coins and the balance is tested against the ten shares
  // together. At 50 a coin, 499 coins lead to the video offer and 500 buy the tool. The global is
  // set in both cases.
  passvaluegobel = coinsPerFlyingCoin(tool.price);
  const int coins = eng::UserDefault::getInstance()->getIntegerForKey("TotalGameCoin", 0);
  if (coins < passvaluegobel * 10) {
    offerVideo(hud);
    return PurchaseOutcome::VideoOffered;
  }
  // Hiding the lock flag is what unlocks the tool, because isLocked reads only its visibility. The
  // tag and its label go with it.
  for (eng::Node* n : {tool.lockFlag, tool.priceTag, tool.priceLabel}) {
    if (n) n->setVisible(false);
  }
  eng::Node* thumb = tool.thumb;
  // The coins leave a moment later, from wherever the thumb is by then, so Bought is returned
  // before Coin_Reduce has run.
  after(host, 0.01f, [hud, thumb] {
    if (hud && thumb) hud->Coin_Reduce(thumb->getPosition(), 10);
  });
  return PurchaseOutcome::Bought;
}

// ---------------------------------------------------------------- flights
void flyBack(eng::Node* tool, eng::Vec2 home, float seconds, const std::string& sound,
             bool hideAtEnd) {
  // The sound is spawned beside the flight so that both start together; the hide, when asked for,
  // waits until the flight and the sound step are done.
  eng::FiniteTimeAction* flight = act::backInOut(act::moveTo(seconds, home));
  if (!sound.empty()) flight = act::spawn({flight, act::sound(sound)});
  run(tool, hideAtEnd ? act::seq({flight, act::hide()}) : flight);
}

eng::FiniteTimeAction* homeFlight(eng::Vec2 thumbPos) {
  // The flight is returned without being run, so a caller can add steps that follow the landing.
  return act::seq({act::backIn(act::moveTo(1.f, thumbPos)), act::hide()});
}

// ---------------------------------------------------------------- building
eng::Node* NodeBuilder::add(eng::Node* node, int z, eng::Node* parent, bool required) {
  // A missing node does not stop the build: a required one turns ok_ false, and nothing here turns
  // it back, so one test after the whole build is enough. A null parent means the builder's own
  // parent.
  if (!node) {
    if (required) ok_ = false;
    return nullptr;
  }
  (parent ? parent : parent_)->addChild(node, z);
  return node;
}

eng::Sprite* NodeBuilder::sprite(const std::string& file, eng::Vec2 pos, float scale, int z,
                                 eng::Node* parent) {
  eng::Sprite* s = eng::Sprite::create(file);
  if (s) {
    s->setPosition(designPoint(pos.x, pos.y));
    s->setScale(scale * designScale());
  }
  return static_cast<eng::Sprite*>(add(s, z, parent));
}

eng::ProgressTimer* NodeBuilder::radial(const std::string& file, eng::Vec2 pos, float percent,
                                        int z) {
  eng::Sprite* image = eng::Sprite::create(file);
  // A missing image leaves the timer null, and add() then records the failure, as it does for a
  // sprite.
  eng::ProgressTimer* t = image ? eng::ProgressTimer::create(image) : nullptr;
  if (t) {
    t->setType(eng::ProgressTimer::Type::RADIAL);
    t->setMidpoint({0.5f, 0.5f});
    t->setRotation(360);
    t->setPercentage(percent);
    t->setPosition(designPoint(pos.x, pos.y));
    t->setScale(designScale());
  }
  return static_cast<eng::ProgressTimer*>(add(t, z, nullptr));
}

eng::ProgressTimer* NodeBuilder::bar(const std::string& file, eng::Vec2 pos, eng::Vec2 midpoint,
                                     eng::Vec2 rate, float percent, float rotation, int z) {
  eng::Sprite* image = eng::Sprite::create(file);
  eng::ProgressTimer* t = image ? eng::ProgressTimer::create(image) : nullptr;
  if (t) {
    t->setType(eng::ProgressTimer::Type::BAR);
    // The midpoint is the point from which the bar grows and the rate says along which axes.
    // Midpoint {0, 0.5} with rate {1, 0} fills from left to right at full height.
    t->setMidpoint(midpoint);
    t->setBarChangeRate(rate);
    t->setRotation(rotation);
    t->setPercentage(percent);
    t->setPosition(designPoint(pos.x, pos.y));
    t->setScale(designScale());
  }
  return static_cast<eng::ProgressTimer*>(add(t, z, nullptr));
}

eng::Label* NodeBuilder::label(const std::string& text, const std::string& font, float size,
                               eng::Vec2 pos, int z, eng::Node* parent) {
  eng::Label* l = eng::Label::createWithTTF(text, font, size);
  if (l) {
    l->setPosition(designPoint(pos.x, pos.y));
    l->setScale(designScale());
  }
  return static_cast<eng::Label*>(add(l, z, parent));
}

eng::ParticleSystem* NodeBuilder::particle(const std::string& file, eng::Vec2 pos, float scale,
                                           int z) {
  eng::ParticleSystem* p = eng::ParticleSystem::create(file);
  if (p) {
    p->setPosition(designPoint(pos.x, pos.y));
    p->setScale(scale * designScale());
  }
  // Particles are the one kind built as not required: a missing effect leaves ok_ as it was and
  // the member null, so each use has to allow for null.
  return static_cast<eng::ParticleSystem*>(add(p, z, nullptr, false));
}

RubDial buildRubDial(NodeBuilder& build, eng::Vec2 backPos, eng::Vec2 numberPos, eng::Vec2 signPos) {
  RubDial dial;
  // The back and the ring share one place and z 20. Nodes of equal z are drawn in the order they
  // were added, so the back has to come first or it would cover the ring.
  dial.back = build.sprite("progres_back.png", backPos, 1.f, 20);
  dial.ring = build.radial("progres_up.png", backPos, 0.f, 20);
  dial.number = build.label("0", "Bebas-Regular.ttf", 40, numberPos);
  dial.sign = build.label("%", "Bebas-Regular.ttf", 35, signPos);
  for (eng::Label* label : {dial.number, dial.sign}) {
    if (!label) continue;
    label->setTextColor({255, 255, 255, 255});
    label->enableOutline({0, 0, 0, 255}, -1);
    label->enableBold();
  }
  return dial;
}

// ---------------------------------------------------------------- the scene layer
namespace {
// Where the glow waits while no thumb is lit or a tool is in hand.
constexpr eng::Vec2 kGlowPark{2000, 2000};
// Lock flags are never seen: only their visibility is read.
constexpr eng::Vec2 kLockFlagPark{-2000, 0};
// A price tag on a locked thumb, in the thumb's space; tags of free tools stay out.
constexpr eng::Vec2 kPriceTagSpot{86, 132};
constexpr eng::Vec2 kPriceTagPark{2000, 2000};
constexpr eng::Color4B kPriceColour{240, 248, 252, 255};
}  // namespace

SurgeryScene::~SurgeryScene() = default;

void SurgeryScene::moneyReset(float) {
  // The balance is read from the saved settings each time, so the label catches up with coins
  // changed elsewhere. A missing entry counts as 0.
  Total_Coin = eng::UserDefault::getInstance()->getIntegerForKey("TotalGameCoin", 0);
  if (hud && hud->Coin_Label) hud->Coin_Label->setString(std::to_string(Total_Coin));
}

// The flag's visibility is the lock itself. A tool without a flag counts as free, and at() throws
// for a number outside the tray.
bool SurgeryScene::isLocked(int n) const { return lockFlag.at(n) && lockFlag.at(n)->isVisible(); }

// ---- construction
bool SurgeryScene::makeServices(Hand_Indication** handGlobal, coin_panal*& coinGlobal, int hintZ,
                                int hudZ, NodeBuilder& build) {
  // A scene without hints passes null here: hint stays null and the return value does not ask for
  // it. The globals are written even when a creation fails, so they never keep a pointer from an
  // earlier scene.
  if (handGlobal) {
    hint = build.adopt(Hand_Indication::create());
    *handGlobal = hint;
    if (hint) addChild(hint, hintZ);
  }
  hud = build.adopt(coin_panal::create());
  coinGlobal = hud;
  if (hud) addChild(hud, hudZ);
  return (!handGlobal || hint) && hud;
}

void SurgeryScene::startTray(int count, const std::string& thumbImage,
                             const std::string& blankImage) {
  thumbImage_ = thumbImage;
  blankImage_ = blankImage;
  // One extra entry lets tool n sit at index n, with index 0 left empty. Prices are reset as well,
  // so a scene has to fill them in after this call.
  toolThumb.assign(count + 1, nullptr);
  useTool.assign(count + 1, nullptr);
  lockFlag.assign(count + 1, nullptr);
  priceTag.assign(count + 1, nullptr);
  priceLabel.assign(count + 1, nullptr);
  price.assign(count + 1, 0);
}

eng::Sprite* SurgeryScene::buildThumb(NodeBuilder& build, int n, eng::Vec2 at, int z, int code) {
  eng::Sprite* thumb = build.sprite(thumbImageOf(n), at, 1.f, z);
  toolThumb.at(n) = thumb;
  if (!thumb) return nullptr;
  thumb->setName("toolThumb" + std::to_string(n));
  // The code is kept as the thumb's opacity, the same property that lightThumb sets to ThumbReady,
  // so fading a thumb would also change its code.
  thumb->setOpacity(code);
  return thumb;
}

void SurgeryScene::buildGlow(NodeBuilder& build, const std::string& image, int z) {
  thumbGlow = build.sprite(image, kGlowPark, 1.f, z);
  if (thumbGlow) thumbGlow->setName("thumbGlow");
}

eng::Sprite* SurgeryScene::buildUseTool(NodeBuilder& build, int n, const std::string& image,
                                        eng::Vec2 at, int z) {
  eng::Sprite* tool = build.sprite(image, at, 1.f, z);
  useTool.at(n) = tool;
  if (tool) tool->setName("useTool" + std::to_string(n));
  return tool;
}

void SurgeryScene::buildLockFlags(NodeBuilder& build) {
  for (int n = 1; n <= toolCount(); ++n) {
    lockFlag[n] = build.sprite("CloseNormal.png", kLockFlagPark);
    if (!lockFlag[n]) continue;
    lockFlag[n]->setName("lockFlag" + std::to_string(n));
    // Each tool starts unlocked; buildPriceTags shows the flags of those with a price.
    lockFlag[n]->setVisible(false);
  }
}

void SurgeryScene::buildPriceTags(NodeBuilder& build, int taggedThumbs) {
  const int count = toolCount();
  // Locks cover the whole tray even when fewer thumbs get tags: with ten tools, eight tagged and a
  // price on tool 9, that tool is locked but shows no price.
  for (int n = 1; n <= count; ++n) {
    if (price[n] > 0 && lockFlag[n]) lockFlag[n]->setVisible(true);
  }
  // Zero or less means that each thumb gets a tag, and a larger number is capped at the tray's
  // size.
  const int tagged = taggedThumbs > 0 ? std::min(taggedThumbs, count) : count;
  for (int n = 1; n <= tagged; ++n) {
    if (!toolThumb[n]) continue;
    priceTag[n] = build.sprite("PRize_Tag_walrusbay.png", kPriceTagPark, 1.f, 0, toolThumb[n]);
    if (priceTag[n] && price[n] > 0) priceTag[n]->setPosition(designPoint(kPriceTagSpot.x, kPriceTagSpot.y));
  }
  for (int n = 1; n <= tagged; ++n) {
    // A label takes its place from its tag, so without a tag none is made.
    if (!priceTag[n]) continue;
    // One price drives the label, the coin test and the charge.
    const std::string text = price[n] > 0 ? std::to_string(price[n]) : " ";
    eng::Label* label = build.label(text, "Bebas-Regular.ttf", 25, {0, 0}, 0, toolThumb[n]);
    priceLabel[n] = label;
    if (!label) continue;
    label->setName("priceLabel" + std::to_string(n));
    label->setTextColor(kPriceColour);
    label->enableBold();
    // The offset is measured from the tag, so the label of a free tool is parked out of sight
    // along with it.
    label->setPosition(priceTag[n]->getPosition() + designPoint(-15, 5));
  }
}

void SurgeryScene::buildLocks(NodeBuilder& build, int taggedThumbs) {
  // The flags have to exist before buildPriceTags can show those of the priced tools.
  buildLockFlags(build);
  buildPriceTags(build, taggedThumbs);
}

// ---- touches
void SurgeryScene::listenForTouches(bool swallow) {
  auto* touches = eng::EventListenerTouchOneByOne::create();
  touches->setSwallowTouches(swallow);
  touches->onTouchBegan = [this](eng::Touch* touch, eng::Event*) {
    const eng::Vec2 p = convertToNodeSpace(touch->getLocation());
    // Set only while fingerDown runs, so that holdTouch, called from inside it, knows which touch
    // to grab. At other times holdTouch does nothing.
    starting_ = touch;
    // The count before and after the handler tells releaseWaiting whether this touch scheduled a
    // release of its own.
    const unsigned scheduledBefore = releasesScheduled_;
    fingerDown(p);
    starting_ = nullptr;
    if (holder.isHolder(touch)) {
      heldAt_ = p;
      releaseWaiting(scheduledBefore);
    }
    // Each touch is claimed, even one that took nothing: only then do its moves arrive here, where
    // it may still take over a tool that waits for a finger.
    return true;
  };
  touches->onTouchMoved = [this](eng::Touch* touch, eng::Event*) {
    if (!holder.isHolder(touch)) {
      // A tool follows only its own finger: a tool left loaded goes to
      // whichever finger moves next once the finger that held it has lifted.
      // While that finger rests, through a grip or a drive that empties its
      // hand for a moment, the tool is still its own.
      if (holder.active() || !waitsForAnyFinger()) return;
      holder.grab(touch);
    }
    heldAt_ = convertToNodeSpace(touch->getLocation());
    const unsigned scheduledBefore = releasesScheduled_;
    fingerMoved(heldAt_);
    // A hit takes the tool out of the hand: a release that waited for it is due.
    releaseWaiting(scheduledBefore);
  };
  touches->onTouchEnded = [this](eng::Touch* touch, eng::Event*) {
    if (holder.isHolder(touch)) letGo(convertToNodeSpace(touch->getLocation()));
  };
  // A touch the system cancels counts as a lift, otherwise the tool would stay bound to a finger
  // that is gone.
  touches->onTouchCancelled = touches->onTouchEnded;
  auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
  dispatcher->addEventListenerWithSceneGraphPriority(touches, this);
  auto* keys = eng::EventListenerKeyboard::create();
  keys->onKeyReleased = [](eng::KeyCode, eng::Event*) {};
  dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
}

void SurgeryScene::holdTouch() {
  if (starting_) holder.grab(starting_);
}

// Both halves are needed: a tool left loaded with no finger on it does not hold back a release,
// and neither does a finger with nothing in hand.
bool SurgeryScene::holdsTool() const { return holder.active() && toolInHand(); }

void SurgeryScene::releaseWaiting(unsigned scheduledBefore) {
  if (!waitingRelease_.release || holdsTool()) return;
  // The release is moved out and the slot emptied before it runs, because running it may put a new
  // one in the slot, which clearing afterwards would lose.
  WaitingRelease waiting = std::move(waitingRelease_);
  waitingRelease_ = {};
  // The touch just handled scheduled a release of its own: that one stands.
  if (releasesScheduled_ != scheduledBefore) return;
  releaseNow(*waiting.generation, waiting.scheduled, std::move(waiting.release));
}

void SurgeryScene::letGo(eng::Vec2 p) {
  // The holder is dropped before fingerUp so that holdsTool is already false: a release that falls
  // due at the let-go can then run at once instead of waiting again.
  holder.drop();
  const unsigned scheduledBefore = releasesScheduled_;
  fingerUp(p);
  releaseWaiting(scheduledBefore);
}

void SurgeryScene::releaseLockAfter(const Generation& generation, float seconds,
                                    std::function<void()> release, bool replace) {
  // Counted when scheduled, not when run: if the count goes from 4 to 5 during a touch, a release
  // that was already waiting is discarded.
  ++releasesScheduled_;
  const unsigned scheduled = generation.value();
  if (replace) {
    // A later release replaces one still pending, also one that waits for a let-go.
    waitingRelease_ = {};
    // The shared key lets a new schedule replace the pending one. The other branch uses separate
    // actions, so several of those can be pending together.
    scheduleOnce([this, &generation, scheduled, release = std::move(release)](
                     float) mutable { releaseNow(generation, scheduled, std::move(release)); },
                 seconds, "touchmanage");
  } else {
    after(this, seconds, [this, &generation, scheduled, release = std::move(release)]() mutable {
      releaseNow(generation, scheduled, std::move(release));
    });
  }
}

void SurgeryScene::releaseNow(const Generation& generation, unsigned scheduled,
                              std::function<void()> release) {
  // The tool was taken again since the release was scheduled, so this release is stale and must
  // not free the newer lock.
  if (generation.value() != scheduled) return;
  if (holdsTool()) {
    // Never the lock of a tool in hand: it waits for the finger to let go.
    waitingRelease_ = {&generation, scheduled, std::move(release)};
    return;
  }
  release();
}

// ---- looped sounds
void SurgeryScene::holdLoops(std::initializer_list<LoopedSound*> loops) {
  // Only pointers are kept, so the loops have to live as long as the scene uses them. Repeated
  // calls add to the list.
  loops_.insert(loops_.end(), loops.begin(), loops.end());
}

void SurgeryScene::onEnter() {
  eng::Layer::onEnter();
  // Only loops that onExit silenced start again; those the scene had paused or stopped stay as
  // they were.
  for (LoopedSound* loop : loops_) loop->unsilence();
}

void SurgeryScene::onExit() {
  // A finger on a tool cannot lift it while another scene runs (its end goes
  // to that scene): the tool is let go here, where the finger last was, and
  // silently, as the scene that covers this one is what is heard now. The
  // flight home is the scene's own and runs when the scene runs again.
  // A finger with nothing in hand is only forgotten.
  if (holdsTool() || (holder.active() && waitsForAnyFinger())) {
    // A depth rather than a flag, raised just around the call, so sounds are muted only while the
    // let-go itself is running.
    ++quietLetGoDepth;
    letGo(heldAt_);
    --quietLetGoDepth;
  }
  holder.drop();
  // A tool's loop must not go on under a pop-up or into the next scene.
  for (LoopedSound* loop : loops_) loop->silence();
  eng::Layer::onExit();
}

// ---- tray
std::string SurgeryScene::thumbImageOf(int n) const { return numbered(thumbImage_, n); }

void SurgeryScene::restoreThumb(int n) {
  // A number outside the tray is ignored here, whereas the helpers that use at() throw for it.
  if (n >= 1 && n <= toolCount() && toolThumb[n]) toolThumb[n]->setTexture(thumbImageOf(n));
}

void SurgeryScene::glowTo(int n) {
  if (thumbGlow && toolThumb.at(n)) thumbGlow->setPosition(toolThumb[n]->getPosition());
}

void SurgeryScene::pulseWithGlow(int n, float low) {
  // Both pulses start together with the same times and scales, which keeps the glow in step with
  // its thumb.
  pulseForever(thumbGlow, 0.5f, low, 1.f);
  pulseForever(toolThumb.at(n), 0.5f, low, 1.f);
}

void SurgeryScene::glowOn(int n, float low) {
  if (!thumbGlow || !toolThumb.at(n)) return;
  glowTo(n);
  thumbGlow->setVisible(true);
  pulseWithGlow(n, low);
}

void SurgeryScene::lightThumb(int n) {
  glowOn(n);
  // The code is set even when there is no glow image, so the thumb becomes ready without it.
  if (toolThumb.at(n)) toolThumb[n]->setOpacity(ThumbReady);
}

void SurgeryScene::glowBackAt(float seconds, int n) {
  // The delay lets a tool finish its flight home before its picture and the glow return to the
  // thumb.
  after(this, seconds, [this, n] {
    glowOn(n);
    restoreThumb(n);
  });
}

void SurgeryScene::unlightThumb(int n) {
  // The pulse can stop at any size and the scale is left there; settleThumb is the one that also
  // restores it.
  if (toolThumb.at(n)) toolThumb[n]->stopAllActions();
  if (thumbGlow) {
    thumbGlow->stopAllActions();
    thumbGlow->setPosition(kGlowPark);
  }
}

void SurgeryScene::settleThumb(int n) {
  eng::Sprite* thumb = toolThumb.at(n);
  if (!thumb) return;
  thumb->stopAllActions();
  thumb->setScale(designScale());
}

void SurgeryScene::stopFlight(eng::Node* taken) {
  // A tool caught on its way home would otherwise keep moving against the finger and be hidden
  // when the flight ended.
  if (taken) taken->stopAllActions();
}

void SurgeryScene::takeFromThumb(int n) {
  // unlightThumb looks the thumb up with at(), so a bad number throws there before the unchecked
  // index below is reached. The blank picture stays until restoreThumb puts the numbered one back.
  unlightThumb(n);
  if (toolThumb[n]) toolThumb[n]->setTexture(blankImage_);
}

PurchaseOutcome SurgeryScene::payForTool(int n) {
  // The lookups are checked, so n has to be a tool of the tray, but the entries may be null:
  // buyLockedTool skips a missing flag, tag, label or thumb.
  return buyLockedTool(this, hud, {toolThumb.at(n), lockFlag.at(n), priceTag.at(n), priceLabel.at(n), price.at(n)});
}

// ---- level end
void SurgeryScene::levelWon() {
  if (hud) hud->FinishLevel();
}

void SurgeryScene::levelEndConfetti() {
  if (hint) hint->Full_Screen_Particle(designPoint(512, 768), 1, 0.01f, "paperparticle.plist");
}

eng::ParticleSystem* SurgeryScene::praiseBurst(const std::string& plist, float scale, int z,
                                               std::optional<eng::Vec2> at) {
  // The burst emits for half a second whatever its plist says, and is null when the plist cannot
  // be loaded.
  return addBurst(this, plist, {.at = at, .scale = scale, .seconds = 0.5f, .z = z});
}

void SurgeryScene::showNextAndPay() {
  if (!hud) return;
  if (hud->Next_Btn) hud->Next_Btn->setPosition(designPoint(974, 610));
  hud->Money_Get();
}

}  // namespace surgery
