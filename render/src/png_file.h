// Writes a picture as a PNG file so that a failure is reported and leaves no
// broken file: the PNG is made in memory and replaces the destination as a whole
// (eng/file.h), so a full disk, a size limit or a write error leaves it as it was.
#pragma once

#include <string>

struct SDL_Surface;

namespace render {

// False with a message ("Couldn't open PATH: the folder DIR is read-only",
// "Couldn't write PATH: No space left on device", ...) when the file was not
// written.
bool savePngFile(SDL_Surface* picture, const std::string& path, std::string& error);

}  // namespace render
