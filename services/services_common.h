// What the services repeat: the one way they play a sound effect, the
// rewarded-video pop-up that the HUD and the coin shop both carry, the guard on
// its two buttons, and the coin flights between a panel and a point.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "eng/base.h"
#include "eng/scene.h"
#include "eng/sprite.h"
#include "eng/ui.h"

namespace services {

// Once, unlooped, at pitch 1, pan 0 and gain 1; the effect id is not kept.
void playOnce(const std::string& file);

// ---------------------------------------------------------------- coins
// The most coins a balance holds: a reward on top of it is not paid.
constexpr int kMaxCoins = 2147483647;
// balance + delta, kept within 0..kMaxCoins instead of wrapping.
int addCoins(int balance, long long delta);

// ---------------------------------------------------------------- video pop-up
// The rewarded-video pop-up: a touch blocker over the whole design canvas, the
// panel at the window centre, the pulsing watch button (tag 1) and the close
// button (tag 2). Its nodes live as long as its parent.
struct VideoPopup {
  eng::Layer* layer = nullptr;
  eng::ui::Button* blocker = nullptr;
  eng::Sprite* panel = nullptr;
  eng::ui::Button* watch = nullptr;
  eng::ui::Button* close = nullptr;
};
// Adds the pop-up to `parent` at z 1000, parked at (2000, 2000); both buttons
// report to `onButton`.
VideoPopup addVideoPopup(eng::Node* parent, eng::ui::Widget::TouchCallback onButton);
// To (0, 0), then grows to full size over 0.5 s while "pop_up_open.mp3" plays.
void openVideoPopup(eng::Node* popup);
// Shrinks to nothing over 0.3 s, then back to its parking place.
void closeVideoPopup(eng::Node* popup);
// A video button's touch event: `tag` := the sender's tag on any release. The
// release counts only while `guard` runs no action, and a counted one gives the
// guard a 1 s delay, so the buttons answer once a second at most.
bool takeVideoButton(eng::Ref* sender, eng::ui::TouchEventType type, int& tag, eng::Node* guard);

// ---------------------------------------------------------------- coin flights
// Sends the first `count` coins of `pool` (no more than it holds) from `from` to
// `to`: coin i waits hidden (i + 1) x 0.15 s, shows, flies for `flightTime`
// seconds while "paper_recycle-01k.mp3" plays, calls `onArrive` and hides.
// Returns the number of coins sent. Positions are in the coins' parent's units.
int flyCoins(std::span<eng::Sprite* const> pool, int count, eng::Vec2 from, eng::Vec2 to,
             float flightTime, const std::function<void()>& onArrive);

}  // namespace services
