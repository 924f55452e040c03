// What the tool-come scenes that keep a state per tool (ear, lungs) share beyond
// ToolComeScene: the small node helpers their steps are written with, the rub's
// percentage ring, the hint hand and arrow, and the praise and end effects.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>

#include "app/design.h"
#include "eng/action.h"
#include "eng/base.h"
#include "surgeries/surgery_common.h"

namespace eng {
class Label;
class Node;
class ParticleSystem;
class ProgressTimer;
class Sprite;
}  // namespace eng

namespace surgery::tool_state {

inline eng::Vec2 dp(float x, float y) { return designPoint(x, y); }
inline eng::Vec2 dp(eng::Vec2 p) { return designPoint(p.x, p.y); }
// Thumb n stands in slot 1..3.
inline int slotOf(int n) { return (n - 1) % 3 + 1; }
// A thumb or plate arriving on the rail: 1 s with back-out easing.
eng::FiniteTimeAction* slideIn(eng::Vec2 to);
eng::FiniteTimeAction* forever(eng::FiniteTimeAction* a);
// The setters below leave a node that could not be made alone.
void showNode(eng::Node* n, bool v);
void place(eng::Node* n, eng::Vec2 p);
eng::Vec2 posOf(const eng::Node* n);
bool rectMeets(const eng::Node* n, eng::Rect r);

// The probe at `at`; true when its box meets `rect` (false without a probe).
bool probeAtMeets(eng::Sprite* probe, eng::Vec2 at, eng::Rect rect);

// A slot's plate and the glow pulse together, for ever.
void pulsePlateAndGlow(eng::Node* plate, eng::Node* glow);
// A tool taken into the hand at `at`: its thumb hides, the tool shows there,
// the glow hides and the slot's plate stops pulsing.
void takeInHand(eng::Node* thumb, eng::Node* tool, eng::Vec2 at, eng::Node* glow, eng::Node* plate);
// A tool released off target flies to `home` in 0.5 s with back-out easing and
// hides; then the glow shows and `landed` runs. Its thumb shows again at 0.5 s.
void flyHome(eng::Node* tool, eng::Vec2 home, eng::Node* thumb, eng::Node* glow, std::function<void()> landed);
// A finished tool glides to `to` in 1 s after `wait` and hides; then `then`.
void glideHome(eng::Node* tool, eng::Vec2 to, float wait, std::function<void()> then = {});
// A page leaves the rail after `delay`, each move 1 s: the three plates, the
// thumbs `out` (numbers into `thumbs`), and `last`, shown again, which then runs
// `then`. `offPos` is where a slot stands off the rail.
void leaveRail(std::span<eng::Sprite* const> plates, std::span<eng::Sprite* const> thumbs,
               std::initializer_list<int> out, int last, float delay, eng::Vec2 (*offPos)(int slot),
               std::function<void()> then);
// The marker draws its line: "marker.mp3", the marker from `from` to `to` while
// `line` fills, both over 1.75 s.
void drawAlong(eng::Node* marker, eng::ProgressTimer* line, eng::Vec2 from, eng::Vec2 to);
// The blade cuts its line: `loop` plays "Pen.mp3" while the blade goes from
// `from` to `to` and `line` fills, both over 2 s; the loop stops there.
void cutAlong(eng::Node* host, eng::Node* blade, eng::ProgressTimer* line, eng::Vec2 from, eng::Vec2 to,
              LoopedSound& loop);
// The needle sews by itself: each row of `path` is {x, y, 0}, a move there in
// 0.1 s, or {angle, 0, 1}, a turn at once; stitch k shows at 0.2 s * (k + 1).
void sewStitches(eng::Node* needle, std::span<const float[3]> path, std::span<eng::Sprite* const> stitches);

// The rub's percentage ring: its back at `at` (scale 0 until the rub), the
// radial ring and the number on it.
struct ProgressRing {
  eng::Sprite*& back;
  eng::ProgressTimer*& ring;
  eng::Label*& label;
};
void buildProgressRing(NodeBuilder& build, eng::Vec2 at, const ProgressRing& panel);
// The ring shrinks away after 0.6 s and starts again from 0.
void hideProgressRing(const ProgressRing& panel);
// One contact of the iodine swab with its layer: "towel.mp3" unless the probe's
// 0.65 s pause after the last one still runs, `dial` up by the rub step in the
// scene's own precision and capped at 100, shown on the ring and its number, and
// `layer` one step more opaque. Returns the whole percent now shown.
int rubIodineContact(eng::Sprite* probe, float& dial, eng::ProgressTimer* ring, eng::Label* label, eng::Node* layer);
int rubIodineContact(eng::Sprite* probe, double& dial, eng::ProgressTimer* ring, eng::Label* label, eng::Node* layer);

// The hint hand waits 1 s, then moves from `from` to `to` over and over.
void hintSlide(eng::Sprite* hand, eng::Vec2 from, eng::Vec2 to);
// The hint hand pulses at `at` from 0.1 s on.
void hintJump(eng::Sprite* hand, eng::Vec2 at);
// The hint arrow jumps on `at` from 0.1 s on.
void arrowJump(eng::Sprite* arrow, eng::Vec2 at);
// A hint put away: hidden and parked off screen at global z `z` and `scale`.
void parkHint(eng::Sprite* hint, eng::Vec2 park, float z, float scale);

// The praise of a finished step: "magical_stars.mp3", a burst at `at` and a
// voice, both drawn from `seed` (a scene-owned sequence, so the same play praises
// the same way every time). The burst is null when it could not be made;
// `file` gets its picture, in the order "jums", "toolEndParticle2",
// "startBlink", "Blue_".
eng::ParticleSystem* praise(eng::Node* parent, eng::Vec2 at, unsigned& seed, int* file = nullptr);
// A one-off effect `plist` at `at` in design scale; null when it could not be made.
eng::ParticleSystem* burst(eng::Node* parent, const char* plist, eng::Vec2 at);

}  // namespace surgery::tool_state
