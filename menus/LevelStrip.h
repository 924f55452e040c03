// What the level lists share: the level button with its never-played badge, the
// stored play counts, the least-played-first order and the level start.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "eng/scene.h"
#include "eng/sprite.h"
#include "eng/ui.h"

namespace levels {

// "LevelPlay<level>".
std::string playKey(int level);
// LevelValue[1..count] := the stored play counts.
void readPlayCounts(int count);
// Levels 1..count by play count ascending, equal counts in level order.
std::vector<int> leastPlayedOrder(int count);
// Stores the level's count + 1 (not flushed) and mirrors it in LevelValue.
void countStart(int level);

struct LevelButton {
  eng::ui::Button* button = nullptr;
  eng::Sprite* badge = nullptr;
};
// "New_Level_<level>.png" tagged with its level, with the animated badge at its
// centre, hidden once the level has been started. The button reports to onTouch.
LevelButton makeLevelButton(int level, eng::ui::Widget::TouchCallback onTouch);

// A screen's advertising calls on a level start, in that screen's own order.
using AdCalls = std::initializer_list<void (*)()>;
// Whether a screen counts the start before or after its advertising calls.
enum class CountAt { BeforeAds, AfterAds };

// The level start every list shares: LEVELNO and DC_Var name the level, the start
// is counted, the screen's advertising calls are made and the level's
// conversation replaces the screen.
void startLevel(int level, AdCalls ads, CountAt count = CountAt::BeforeAds);
// A level button's touch event: on release, and only while no level has been
// started from this screen (`tapped`), stops every sound effect and starts the
// button's level. Presses, moves and cancelled touches do nothing.
void onLevelButton(eng::Ref* sender, eng::ui::TouchEventType type, bool& tapped, AdCalls ads,
                   CountAt count = CountAt::BeforeAds);

// Replaces the running scene. A screen pushed over a surgery, or pushed in the
// same frame, first releases the scenes it covers, so that leaving for another
// level never leaves a paused surgery on the stack.
void replaceReleasingCovered(eng::Scene* scene);
// The case conversation of DC_Var, through replaceReleasingCovered.
void openConversation();

// The horizontal strip of the loading screen and the exit pop-up: the scroll view
// at (512, 500) and the 18 buttons least played first. `buttons` receives them
// by level (index level - 1).
eng::ui::ScrollView* buildStrip(eng::Node* screen, std::vector<LevelButton>& buttons,
                                eng::ui::Widget::TouchCallback onTouch,
                                eng::ui::ScrollView::EventCallback onScroll);

}  // namespace levels
