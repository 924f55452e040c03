// Keeps SDL_ttf initialised while any user holds one (it counts its own
// initialisations, so users may nest), and SDL_image's PNG loader for good
// (its shutdown is not counted, so it is never shut down).
#pragma once

#include <SDL_image.h>
#include <SDL_ttf.h>

namespace render {

struct LibraryUse {
  LibraryUse() {
    TTF_Init();
    IMG_Init(IMG_INIT_PNG);
  }
  ~LibraryUse() { TTF_Quit(); }
  LibraryUse(const LibraryUse&) = delete;
  LibraryUse& operator=(const LibraryUse&) = delete;
};

}  // namespace render
