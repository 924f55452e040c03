/*
 * Moves the tools, hints, progress ring and praise effects of a surgery scene by starting timed
 * actions on nodes the caller owns. The timed helpers return at once; what follows happens later
 * in delays and call-backs, so nodes captured there must still exist when these fire. Nothing is
 * remembered between calls here: the rub's dial, the praise seed and the ring's pointers are
 * passed in by reference and updated in place. buildProgressRing has to fill the ring's pointers
 * before a rub can show on them, and hideProgressRing ends that rub.
 */
#include "surgeries/tool_state.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "eng/label.h"
#include "eng/particle.h"
#include "eng/sprite.h"
#include "eng/ui.h"

namespace surgery::tool_state {

eng::FiniteTimeAction* slideIn(eng::Vec2 to) { return act::backOut(act::moveTo(1.f, to)); }

eng::FiniteTimeAction* forever(eng::FiniteTimeAction* a) {
  // The cast is unchecked, so `a` has to be an interval action, such as a sequence, and not an
  // instant one.
  return eng::RepeatForever::create(static_cast<eng::ActionInterval*>(a));
}

void showNode(eng::Node* n, bool v) {
  if (n) n->setVisible(v);
}

void place(eng::Node* n, eng::Vec2 p) {
  if (n) n->setPosition(p);
}

// A missing node reads as (0, 0), the same as a node standing at the origin.
eng::Vec2 posOf(const eng::Node* n) { return n ? n->getPosition() : eng::Vec2(); }

bool rectMeets(const eng::Node* n, eng::Rect r) { return n && n->getBoundingBox().intersectsRect(r); }

bool probeAtMeets(eng::Sprite* probe, eng::Vec2 at, eng::Rect rect) {
  if (!probe) return false;
  // The test really moves the probe, and it stays at `at` whether or not the boxes meet.
  probe->setPosition(at);
  return rectMeets(probe, rect);
}

void pulsePlateAndGlow(eng::Node* plate, eng::Node* glow) {
  pulseForever(plate, 0.5f, 0.9f, 1.f);
  pulseForever(glow, 0.5f, 0.9f, 1.f);
}

void takeInHand(eng::Node* thumb, eng::Node* tool, eng::Vec2 at, eng::Node* glow, eng::Node* plate) {
  showNode(thumb, false);
  place(tool, at);
  showNode(tool, true);
  showNode(glow, false);
  if (plate) plate->stopAllActions();
}

void flyHome(eng::Node* tool, eng::Vec2 home, eng::Node* thumb, eng::Node* glow, std::function<void()> landed) {
  run(tool, act::seq({act::backOut(act::moveTo(0.5f, home)), act::hide(),
                      act::call([glow, landed = std::move(landed)] {
                        showNode(glow, true);
                        if (landed) landed();
                      })}));
  // The delay equals the flight time, so the thumb returns just as the tool vanishes.
  run(thumb, act::seq({act::delay(0.5f), act::show()}));
}

// Optional steps are left out of the sequence: a `wait` of 0.5 runs `then` at 1.5 s, a `wait` of 0
// at 1 s.
void glideHome(eng::Node* tool, eng::Vec2 to, float wait, std::function<void()> then) {
  std::vector<eng::FiniteTimeAction*> steps;
  if (wait > 0) steps.push_back(act::delay(wait));
  steps.push_back(act::moveTo(1.f, to));
  steps.push_back(act::hide());
  if (then) steps.push_back(act::call(std::move(then)));
  run(tool, eng::Sequence::create(steps));
}

void leaveRail(std::span<eng::Sprite* const> plates, std::span<eng::Sprite* const> thumbs,
               std::initializer_list<int> out, int last, float delay, eng::Vec2 (*offPos)(int slot),
               std::function<void()> then) {
  for (std::size_t s = 1; s <= plates.size(); ++s) {
    run(plates[s - 1], act::seq({act::delay(delay), act::moveTo(1.f, offPos(int(s)))}));
  }
  // Plates are indexed from 0 but thumbs by their own number, so thumb 5 is thumbs[5] and leaves
  // from slot (5 - 1) % 3 + 1 = 2. The span must reach past the highest number used.
  for (int n : out) run(thumbs[n], act::seq({act::delay(delay), act::moveTo(1.f, offPos(slotOf(n)))}));
  run(thumbs[last], act::seq({act::delay(delay), act::show(), act::moveTo(1.f, offPos(slotOf(last))),
                              act::call(std::move(then))}));
}

void drawAlong(eng::Node* marker, eng::ProgressTimer* line, eng::Vec2 from, eng::Vec2 to) {
  place(marker, from);
  playSound("marker.mp3");
  run(marker, act::moveTo(1.75f, to));
  run(line, act::progressTo(1.75f, 100));
}

void cutAlong(eng::Node* host, eng::Node* blade, eng::ProgressTimer* line, eng::Vec2 from, eng::Vec2 to,
              LoopedSound& loop) {
  place(blade, from);
  loop.start("Pen.mp3", false);
  run(blade, act::moveTo(2.f, to));
  run(line, act::progressTo(2.f, 100));
  // `loop` is captured by reference and must outlive the 2 s cut.
  after(host, 2.f, [&loop] { loop.stop(); });
}

void sewStitches(eng::Node* needle, std::span<const float[3]> path, std::span<eng::Sprite* const> stitches) {
  std::vector<eng::FiniteTimeAction*> moves;
  for (const auto& s : path) {
    moves.push_back(s[2] == 1 ? act::rotateTo(0, s[0]) : act::moveTo(0.1f, dp(s[0], s[1])));
  }
  run(needle, eng::Sequence::create(moves));
  for (std::size_t k = 0; k < stitches.size(); ++k) {
    run(stitches[k], act::seq({act::delay(0.2f * float(k + 1)), act::show()}));
  }
}

void buildProgressRing(NodeBuilder& build, eng::Vec2 at, const ProgressRing& panel) {
  panel.back = build.sprite("progress-bar-down-part.png", at, 0.f);
  // Without a back there is nothing to hold the others, so `ring` and `label` keep whatever the
  // caller had in them.
  if (!panel.back) return;
  panel.back->setName("progressBack");
  eng::Sprite* ringImage = eng::Sprite::create("progress-bar-up-part.png");
  panel.ring = ringImage ? build.adopt(eng::ProgressTimer::create(ringImage))
                         : build.adopt<eng::ProgressTimer>(nullptr);
  if (eng::ProgressTimer* ring = panel.ring) {
    ring->setType(eng::ProgressTimer::Type::RADIAL);
    ring->setMidpoint({0.5f, 0.5f});
    ring->setRotation(360);
    ring->setPercentage(0);
    ring->setPosition({72.739624f, 72.400162f});
    ring->setName("progressRing");
    // As children, ring and label use the back's coordinates and inherit its scale, so they stay
    // unseen while it is 0.
    panel.back->addChild(ring, 20);
  }
  panel.label = build.adopt(eng::Label::createWithSystemFont("0", "Bebas-Regular.ttf", 40));
  if (eng::Label* label = panel.label) {
    label->setTextColor({255, 255, 255, 255});
    label->enableOutline({0, 0, 0, 255});
    label->enableBold();
    label->setPosition({72.739624f, 73.600189f});
    label->setName("progressLabel");
    panel.back->addChild(label, 0);
  }
}

namespace {
template <class T>
int rubIodine(eng::Sprite* probe, T& dial, eng::ProgressTimer* ring, eng::Label* label, eng::Node* layer) {
  // The delay does nothing but mark the probe as busy: contacts at 0, 0.3 and 0.7 s sound at 0 and
  // 0.7 s. Any other action on the probe mutes the sound too, while the dial still rises.
  if (probe && probe->getNumberOfRunningActions() == 0) {
    playSound("towel.mp3");
    run(probe, act::delay(0.65f));
  }
  dial = std::min(T(100), static_cast<T>(double(dial) + kRubStep));
  if (ring) ring->setPercentage(static_cast<float>(dial));
  layer->setOpacity(layer->getOpacity() + 1);
  // Truncated, not rounded: 99.9 shows as 99, and 100 appears only once the dial is full.
  const int percent = static_cast<int>(dial);
  if (label) label->setString(std::to_string(percent));
  return percent;
}
}  // namespace

int rubIodineContact(eng::Sprite* probe, float& dial, eng::ProgressTimer* ring, eng::Label* label, eng::Node* layer) {
  return rubIodine(probe, dial, ring, label, layer);
}

// A separate overload is needed because a float reference cannot bind to a double dial.
int rubIodineContact(eng::Sprite* probe, double& dial, eng::ProgressTimer* ring, eng::Label* label,
                     eng::Node* layer) {
  return rubIodine(probe, dial, ring, label, layer);
}

// All three nodes end at scale 0, so showing the panel again means scaling each one up, not just
// the back. The ring empties after it has shrunk, so the drop isn't seen; the caller's dial is
// untouched.
void hideProgressRing(const ProgressRing& panel) {
  eng::ProgressTimer* ring = panel.ring;
  run(panel.back, act::seq({act::delay(0.6f), act::scaleTo(0, 0)}));
  run(ring, act::seq({act::delay(0.6f), act::scaleTo(0, 0), act::call([ring] {
                        if (ring) ring->setPercentage(0);
                      })}));
  run(panel.label, act::seq({act::delay(0.6f), act::scaleTo(0, 0)}));
}

void hintSlide(eng::Sprite* hand, eng::Vec2 from, eng::Vec2 to) {
  if (!hand) return;
  // Ends an earlier hint's loop, so repeated calls restart the hand instead of stacking motions.
  hand->stopAllActions();
  hand->setPosition(from);
  // The endless loop is started from a call-back because it has no finite length to take a place
  // in a sequence. One round lasts 1.6 s, and the trip back is made hidden.
  run(hand, act::seq({act::delay(1), act::call([hand, from, to] {
                        run(hand, forever(act::seq({act::show(), act::moveTo(1.f, to), act::delay(0.5f),
                                                    act::hide(), act::moveTo(0.1f, from)})));
                      })}));
}

void hintJump(eng::Sprite* hand, eng::Vec2 at) {
  if (!hand) return;
  hand->stopAllActions();
  hand->setPosition(at);
  run(hand, act::seq({act::delay(0.1f), act::call([hand] {
                        run(hand, forever(act::seq({act::show(), act::scaleTo(0.5f, 0.5f),
                                                    act::scaleTo(0.5f, 1.f)})));
                      })}));
}

void arrowJump(eng::Sprite* arrow, eng::Vec2 at) {
  if (!arrow) return;
  arrow->setPosition(at);
  run(arrow, act::seq({act::delay(0.1f), act::call([arrow, at] {
                         // The jump's target is where the arrow already stands, so it rises 20,
                         // lands on the same spot and never drifts.
                         run(arrow, forever(act::seq({act::show(), eng::JumpTo::create(0.5f, at, 20, 1)})));
                       })}));
}

void parkHint(eng::Sprite* hint, eng::Vec2 park, float z, float scale) {
  if (!hint) return;
  hint->setGlobalZOrder(z);
  hint->setScale(scale);
  // A hint still waiting or looping would otherwise show itself again after being hidden.
  hint->stopAllActions();
  hint->setVisible(false);
  hint->setPosition(park);
}

eng::ParticleSystem* praise(eng::Node* parent, eng::Vec2 at, unsigned& seed, int* file) {
  static constexpr const char* kFiles[4] = {"jums.plist", "toolEndParticle2.plist", "startBlink.plist",
                                            "Blue_.plist"};
  struct Praise {
    int file;
    const char* voice;
  };
  static constexpr Praise kPraise[11] = {
      {0, "you_have_got_skills.mp3"}, {1, "excellent.mp3"}, {2, "excellent.mp3"},
      {3, "wonderful.mp3"},           {0, "great.mp3"},     {1, "fantastic.mp3"},
      {2, "welldone.mp3"},            {3, "amazing.mp3"},   {2, "you_are_very_telented.mp3"},
      {1, "awesome.mp3"},             {0, "perfect.mp3"}};
  playSound("magical_stars.mp3");
  seed = seed * 1103515245u + 12345u;
  // The high bits are used because the low bits of such a generator repeat quickly. A seed of 1
  // becomes 1103527590, which shifts to 16838, and 16838 % 11 = 8 picks "startBlink.plist".
  const Praise& p = kPraise[(seed >> 16) % 11];
  // Set before the burst is made, so the caller gets the picture even when the result is null.
  if (file) *file = p.file;
  eng::ParticleSystem* made = burst(parent, kFiles[p.file], at);
  playSound(p.voice);
  return made;
}

eng::ParticleSystem* burst(eng::Node* parent, const char* plist, eng::Vec2 at) {
  return addBurst(parent, plist, {.at = at});
}

}  // namespace surgery::tool_state
