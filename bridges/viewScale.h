// Banner fitting: keeps a scene's layer out from under the top banner.
#pragma once

namespace eng {
class Node;
}

// Fits the layer at once and then every second for as long as it runs: restarts
// "bgm_final1.mp3" looped when no music plays, and while the layer's vertical
// scale is exactly 1 anchors it at its bottom centre and squeezes it by the
// banner's share of the frame height (a banner that would leave less than half
// of the frame is taken as none yet). Call once, while the scene is created.
void viewScale(eng::Node* node);

// One fitting attempt (the start-up's AppDelegate::GetBannerHeight).
void fitLayerToBanner(eng::Node* node);
