// The two sprite buttons that several menus carry: the sponsor-video button and
// the more-games button. A menu's touch start offers its point to each in turn.
#pragma once

#include "eng/base.h"
#include "eng/sprite.h"

namespace menus {

// While fully opaque, a press asks the activity for a sponsor video with
// "chat.mp3"; the button then sits at opacity 254 for 1 s, so a double tap asks
// once. True when the press was taken.
bool pressSponsorButton(eng::Sprite* button, eng::Vec2 p);
// A press inside opens the more-apps page with "button_touch123k.mp3". True when
// the point was inside.
bool pressMoreGames(const eng::Node* button, eng::Vec2 p);

}  // namespace menus
