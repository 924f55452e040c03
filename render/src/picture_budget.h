// What the drawing layer keeps between draws is bounded in bytes. A long play
// meets every picture of the game (the size tables hold some 1,000, a gigabyte
// of pixels with their textures and tinted copies), while a draw needs only its
// scene's. Past a budget the pictures least recently used are let go, as an
// engine's texture cache drops the textures a new scene no longer draws; those
// the current draw uses always stay, so no draw waits on its own pictures.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace render {

// The bytes of pictures (decoded pixels, textures, placeholders and their
// copies) a renderer keeps: past it, those its current draw list does not show
// are let go; those it shows stay, whatever they take (a scene of the game
// takes 20 to 65 MiB of placeholders at 1024 x 768).
constexpr size_t kPictureBudget = size_t(16) << 20;

// The bytes of decoded PNGs kept that no renderer holds, for the next renderer
// to ask for (a snapshot's, made and ended each time); a window holds what its
// scene shows itself.
constexpr size_t kIdleDecodedBudget = size_t(8) << 20;

// The bytes of a picture of w x h pixels, 4 a pixel.
inline size_t pictureBytes(int w, int h) { return w > 0 && h > 0 ? size_t(w) * size_t(h) * 4 : 0; }

// Erases from `map` the entries `mayGo(value)` allows, least recently used
// (`lastUse(value)`, a count that grows) first, while `total` is above
// `budget`; `release(key, value)` frees an entry's pictures and returns their
// bytes, which leave `total`. A search of the map per entry let go: it runs
// when a scene's pictures replace another's, not in a steady frame.
template <class Map, class MayGo, class LastUse, class Release>
void dropLeastRecent(Map& map, size_t budget, size_t& total, MayGo mayGo, LastUse lastUse, Release release) {
  while (total > budget) {
    auto oldest = map.end();
    for (auto it = map.begin(); it != map.end(); ++it)
      if (mayGo(it->second) && (oldest == map.end() || lastUse(it->second) < lastUse(oldest->second))) oldest = it;
    if (oldest == map.end()) return;
    total -= std::min(total, release(oldest->first, oldest->second));
    map.erase(oldest);
  }
}

}  // namespace render
