/*
 * Points the player at a spot with hands, rings and arrows, and plays particle bursts with a sound
 * and a praise voice. init makes a fixed pool of sprites and parks them far away; a gesture call
 * places one and gives it a delayed action sequence, and the Hide calls stop it and park it again.
 * Apart from Blink, the gestures do not stop what a sprite is already doing, so a busy one has to
 * be hidden first or two sequences drive it at once. Bursts run as actions of the layer itself and
 * end in Appriciation, which spaces out the voices.
 */
#include "services/Hand_Indication.h"

#include "app/globals.h"
#include "app/screen_common.h"
#include "services/services_common.h"

using namespace eng;
using services::playOnce;

namespace {

const Vec2 kParked{10000, 10000};
// Seconds during which a further praise is dropped, not queued.
constexpr float kPraiseCoolDown = 1.6f;

// Played in this order. The bound in praiseVoice and the wrap in Appriciation both repeat the size
// 10, so a longer list needs all three changed.
const char* const kPraiseVoices[10] = {
    "amazing.mp3",   "awesome.mp3",   "perfect.mp3",
    "fantastic.mp3", "great.mp3",     "welldone.mp3",
    "wonderful.mp3", "you_are_very_telented.mp3", "you_have_got_skills.mp3",
    "excellent.mp3",
};

// The scenes pass -1 for "until hidden": the count is read as unsigned.
unsigned times(int repeat) { return static_cast<unsigned>(repeat); }

// A fade of no length, so that the opacity changes when the sequence gets to this step and not
// when the sequence is built.
FiniteTimeAction* fadeNow(int opacity) { return FadeTo::create(0.f, opacity); }
FiniteTimeAction* park() { return Place::create(kParked); }

// Stops a pooled sprite and puts it away.
void parkSprite(Sprite* s, int opacity) {
  // Null is let through so that ring() and arrow() results can be passed on unchecked.
  if (!s) return;
  // Stopped first, since a move still running would carry the sprite away from the parking spot
  // again.
  s->stopAllActions();
  s->setOpacity(opacity);
  s->setPosition(kParked);
}
// Puts a sprite away by its visible flag and leaves the opacity alone, to match the Show and Hide
// steps of the arrow sequences.
void parkHidden(Sprite* s) {
  if (!s) return;
  s->stopAllActions();
  s->setVisible(false);
  s->setPosition(kParked);
}

// A pointing sprite's at-once settings.
void setUp(Sprite* s, Vec2 pos, int rotation, float scale) {
  // Applied at once, before any delay. The scale matters most: init leaves the hands at scale 0,
  // so without it they would not be seen.
  s->setPosition(pos);
  s->setRotation(static_cast<float>(rotation));
  s->setScale(scale);
}

// The hand gestures' common frame: set up at `from`, then after `delay` the
// `loop` runs `repeat` times, and the hand ends transparent and parked.
void loopThenPark(Sprite* hand, Vec2 from, int rotation, float scale, float delay,
                  FiniteTimeAction* loop, int repeat) {
  // The hand is placed before the delay but normally stays transparent until the loop raises its
  // opacity. With repeat -1 the loop count becomes 4294967295, so the closing fade and parking are
  // in practice never reached and HideHand has to end the gesture.
  setUp(hand, from, rotation, scale);
  hand->runAction(Sequence::create(DelayTime::create(delay), Repeat::create(loop, times(repeat)),
                                   fadeNow(0), park()));
}

// One stroke from `from` to `to`: shown at `opacity`, 1 s there, faded out in
// 0.5 s, back to the start.
FiniteTimeAction* stroke(Vec2 from, Vec2 to, int opacity) {
  // MoveTo starts from wherever the sprite is, so each round must put it back at `from`, or the
  // second would not move at all. The jump back comes after the fade and is not seen. A round
  // takes 1.5 s, so three take 4.5 s after the delay.
  return Sequence::create(fadeNow(opacity), MoveTo::create(1.f, to), FadeTo::create(0.5f, 0),
                          Place::create(from));
}

}  // namespace

// Numbers run from 1 to 10: 1 gives amazing.mp3, 10 gives excellent.mp3, and 0 or 11 gives
// nullptr.
const char* praiseVoice(int number) {
  if (number < 1 || number > 10) return nullptr;
  return kPraiseVoices[number - 1];
}

Scene* Hand_Indication::createScene() { return sceneWith<Hand_Indication>(); }

Hand_Indication* Hand_Indication::create() { return makeRef<Hand_Indication>(); }

Hand_Indication::~Hand_Indication() = default;

bool Hand_Indication::init() {
  if (!Layer::init()) return false;

  praiseTimer = Sprite::create("Hand_Indication.png");
  // Never seen: this sprite only carries the cool-down action that Appriciation looks for.
  praiseTimer->setScale(0.f);
  addChild(praiseTimer, 0);

  hintHand = Sprite::create("Hand_Indication.png");
  hintHand->setScale(0.f, 0.f);
  addChild(hintHand, 0);
  // With this anchor a position given to the hand means a point near the top of its picture, not
  // the centre. toolHand keeps the default anchor, so the same coordinates place it differently.
  hintHand->setAnchorPoint(Vec2(0.5f, 0.9f));
  hintHand->setPosition(kParked);
  hintHand->setOpacity(0);

  toolHand = Sprite::create("Hand_Indication.png");
  toolHand->setScale(0.f, 0.f);
  addChild(toolHand, 0);
  toolHand->setPosition(kParked);
  toolHand->setOpacity(0);

  for (int i = 1; i <= kRings; ++i) {
    Sprite* r = Sprite::create("Round_indication.png");
    r->setScale(0.f);
    addChild(r, 0);
    r->setPosition(kParked);
    r->setOpacity(0);
    rings[i] = r;
  }

  bigArrow = Sprite::create("arow.png");
  bigArrow->setScale(1.f);
  addChild(bigArrow, 0);
  bigArrow->setPosition(kParked);
  bigArrow->setVisible(false);
  bigArrow->setAnchorPoint(Vec2(0.5f, 0.9f));

  for (int i = 1; i <= kArrows; ++i) {
    Sprite* a = Sprite::create("arow.png");
    a->setScale(1.f);
    addChild(a, 0);
    a->setPosition(kParked);
    a->setVisible(false);
    // Anchored at the bottom edge, so these arrows stand on the given position, while bigArrow is
    // held near its top.
    a->setAnchorPoint(Vec2(0.5f, 0.f));
    arrows[i] = a;
  }
  return true;
}

// Slots count from 1. Any other index gives null, which Round1Indi1 and parkSprite take as nothing
// to do.
Sprite* Hand_Indication::ring(int index) const {
  return index >= 1 && index <= kRings ? rings[index] : nullptr;
}

Sprite* Hand_Indication::arrow(int index) const {
  return index >= 1 && index <= kArrows ? arrows[index] : nullptr;
}

// ---------------------------------------------------------------- hands

void Hand_Indication::OneWayMove(Vec2 from, Vec2 to, int rotation, float delay, float scale,
                                 int repeat) {
  loopThenPark(hintHand, from, rotation, scale, delay, stroke(from, to, 255), repeat);
}

void Hand_Indication::HideHand() {
  parkSprite(hintHand, 0);
  parkSprite(toolHand, 0);
}

void Hand_Indication::TowWayMove(Vec2 from, Vec2 to, int rotation, float delay, float scale,
                                 int repeat) {
  // Does not use loopThenPark because the hand is shown once, before the loop, and then goes back
  // and forth without fading. One round takes 2 s and ends at `from`, ready for the next.
  setUp(hintHand, from, rotation, scale);
  hintHand->runAction(Sequence::create(
      DelayTime::create(delay), fadeNow(255),
      Repeat::create(Sequence::create(MoveTo::create(1.f, to), MoveTo::create(1.f, from)),
                     times(repeat)),
      fadeNow(0), park()));
}

void Hand_Indication::TwoMove(Vec2 a, Vec2 b, Vec2 c, int rotation, float delay, float scale,
                              int repeat) {
  // Each round goes from a over b to c, fades and returns to a unseen, in 2.5 s.
  loopThenPark(hintHand, a, rotation, scale, delay,
               Sequence::create(fadeNow(255), MoveTo::create(1.f, b), MoveTo::create(1.f, c),
                                FadeTo::create(0.5f, 0), Place::create(a)),
               repeat);
}

void Hand_Indication::Blink(Vec2 pos, int rotation, float delay, float scale, int repeat) {
  // The loop has no step that resets the position or hides the hand, so a movement still running
  // is ended first.
  hintHand->stopAllActions();
  loopThenPark(hintHand, pos, rotation, scale, delay,
               Sequence::create(FadeTo::create(1.f, 255), FadeTo::create(1.f, 100)), repeat);
}

// Here `rotation` comes last, after `repeat`, unlike in the other hand gestures; both are int, so
// swapping them compiles. No fade or parking follows the loop: the hand stays at `pos` until
// HideHand.
void Hand_Indication::TapEffect(Vec2 pos, float delay, float scale, int repeat, int rotation) {
  hintHand->setPosition(pos);
  hintHand->setOpacity(0);
  hintHand->setRotation(static_cast<float>(rotation));
  // The scale is not set beforehand; the first ScaleTo starts from the current one. At scale 1
  // each tap shrinks to 0.9 and grows back to 1, in 0.6 s.
  hintHand->runAction(Sequence::create(
      DelayTime::create(delay), fadeNow(255),
      Repeat::create(
          Sequence::create(ScaleTo::create(0.3f, scale - 0.1f), ScaleTo::create(0.3f, scale)),
          times(repeat))));
}

void Hand_Indication::OneWayMove_Blink(Vec2 from, Vec2 to, int rotation, float delay, float scale,
                                       int repeat) {
  // The stroke of OneWayMove, but with toolHand and at opacity 150, so it can run beside a
  // hintHand gesture.
  loopThenPark(toolHand, from, rotation, scale, delay, stroke(from, to, 150), repeat);
}

void Hand_Indication::OneWayMove_MoveTool(Vec2 from, Vec2 to, int rotation, float delay,
                                          float scale, int repeat) {
  // The first step of a round turns the hand to 0 degrees, so `rotation` holds only through the
  // delay. The four shakes of 10 cancel out, leaving the hand at `to`; a round takes 2.3 s.
  loopThenPark(
      toolHand, from, rotation, scale, delay,
      Sequence::create(RotateTo::create(0.f, 0.f), fadeNow(150), MoveTo::create(1.f, to),
                       MoveBy::create(0.2f, Vec2(10, 0)), MoveBy::create(0.2f, Vec2(-10, 0)),
                       MoveBy::create(0.2f, Vec2(10, 0)), MoveBy::create(0.2f, Vec2(-10, 0)),
                       FadeTo::create(0.5f, 0), Place::create(from)),
      repeat);
}

void Hand_Indication::OneWayMove_Rotate(Vec2 from, Vec2 to, int rotation, float delay, float scale,
                                        int repeat) {
  // Three swings of 5 degrees and back, 1.2 s in all, which add up to no turn.
  FiniteTimeAction* wiggle = Repeat::create(
      Sequence::create(RotateBy::create(0.2f, 5.f), RotateBy::create(0.2f, -5.f)), 3);
  loopThenPark(toolHand, from, rotation, scale, delay,
               Sequence::create(RotateTo::create(0.f, 0.f), fadeNow(150), MoveTo::create(1.f, to),
                                wiggle, FadeTo::create(0.5f, 0), Place::create(from)),
               repeat);
}

// ---------------------------------------------------------------- rings and arrows

void Hand_Indication::Round1Indi1(Vec2 pos, float delay, float scale, int repeat, int index,
                                  int extra) {
  (void)extra;
  Sprite* r = ring(index);
  if (!r) return;
  // Needed each time, as init leaves the rings at scale 0. At scale 1 the ring then pulses between
  // 1 and 1.1, 0.8 s per pulse.
  r->setScale(scale);
  r->setPosition(pos);
  r->runAction(Sequence::create(
      DelayTime::create(delay), FadeTo::create(0.1f, 255),
      Repeat::create(
          Sequence::create(ScaleTo::create(0.4f, scale + 0.1f), ScaleTo::create(0.4f, scale)),
          times(repeat)),
      fadeNow(0), park()));
}

void Hand_Indication::HideRound1(int index) { parkSprite(ring(index), 0); }

void Hand_Indication::HideAllRound1(int count) {
  // A count above kRings is cut to the pool, and 0 or less hides nothing.
  for (int i = 1; i <= count && i <= kRings; ++i) parkSprite(rings[i], 0);
}

void Hand_Indication::Arrow2Indi(Vec2 pos, float delay, float scale, int repeat, int index) {
  Sprite* a = arrow(index);
  if (!a) return;
  // HideArrow2 puts an arrow away by opacity and HideAllArrow2 by the visible flag, so both are
  // restored: the opacity here, the flag by Show.
  a->setOpacity(255);
  a->setScale(scale);
  a->setPosition(pos);
  a->runAction(Sequence::create(
      DelayTime::create(delay), Show::create(),
      Repeat::create(JumpBy::create(0.7f, Vec2(0, 0), 10.f, 1), times(repeat)), Hide::create(),
      park()));
}

void Hand_Indication::HideArrow2(int index) { parkSprite(arrow(index), 0); }

void Hand_Indication::HideAllArrow2(int count) {
  for (int i = 1; i <= count && i <= kArrows; ++i) parkHidden(arrows[i]);
}

void Hand_Indication::Arrow1Indi(Vec2 pos, float delay, float scale, int repeat) {
  bigArrow->setScale(scale);
  bigArrow->setPosition(pos);
  // The jump has no displacement, only a height of 10, so the arrow lands where it started however
  // often it repeats.
  bigArrow->runAction(Sequence::create(
      DelayTime::create(delay), Show::create(),
      Repeat::create(JumpBy::create(0.4f, Vec2(0, 0), 10.f, 1), times(repeat)), Hide::create(),
      park()));
}

void Hand_Indication::HideArrow1() { parkHidden(bigArrow); }

// ---------------------------------------------------------------- particles and praise

ParticleSystem* Hand_Indication::makeBurst(Vec2 pos, float scale, const std::string& plist) {
  ParticleSystem* ps = ParticleSystem::create(plist);
  // The slot then holds null; startBurst skips the particles but still plays the sound and the
  // praise.
  if (!ps) return nullptr;
  ps->setScale(scale);
  ps->setPosition(pos);
  // Kept from emitting during the delay; resetSystem in startBurst sets it going.
  ps->stopSystem();
  addChild(ps, 0);
  return ps;
}

// Each slot is read when the delay is over, so of two bursts asked for within the
// delay only the newer one starts; the older stays stopped in the layer.
CallFunc* Hand_Indication::startBurst(ParticleSystem* const& slot, const char* sound) {
  // The callback runs after the caller has returned, so `slot` has to refer to a member of the
  // layer, never to a local variable.
  return CallFunc::create([this, &slot, sound] {
    if (slot) slot->resetSystem();
    playOnce(sound);
    Appriciation();
  });
}

void Hand_Indication::Particle(Vec2 pos, float scale, float delay, const std::string& plist) {
  particleSlot = makeBurst(pos, scale, plist);
  runAction(Sequence::create(DelayTime::create(delay),
                             startBurst(particleSlot, "tool_complete.mp3")));
}

// Works as Particle does but with a slot of its own, so one burst of each kind can wait at the
// same time.
void Hand_Indication::Particle1(Vec2 pos, float scale, float delay, const std::string& plist) {
  particle1Slot = makeBurst(pos, scale, plist);
  runAction(Sequence::create(DelayTime::create(delay),
                             startBurst(particle1Slot, "tool_complete.mp3")));
}

void Hand_Indication::Full_Screen_Particle(Vec2 pos, float scale, float delay,
                                           const std::string& plist) {
  // With a delay of 0.5 s the burst and its sound start at 0.5 s and the cheer follows at 1.5 s.
  fullScreenSlot = makeBurst(pos, scale, plist);
  runAction(Sequence::create(DelayTime::create(delay),
                             startBurst(fullScreenSlot, "QM_Full_Screen.mp3"),
                             DelayTime::create(1.f),
                             CallFunc::create([] { playOnce("cheer.mp3"); })));
}

void Hand_Indication::Appriciation() {
  // After voice 10 the count goes to 0 and the increment below makes it 1, so the list starts
  // over.
  if (app_cnt >= 10) app_cnt = 0;
  // The delay action is the cool-down: while it runs, a call plays nothing and uses up no voice.
  if (praiseTimer->getNumberOfRunningActions() > 0) return;
  ++app_cnt;
  praiseTimer->runAction(DelayTime::create(kPraiseCoolDown));
  if (const char* voice = praiseVoice(app_cnt)) playOnce(voice);
}
