// Writes a picture as a PNG file so that a failure is reported and leaves no
// broken file. The PNG is made in memory, written to a temporary file beside the
// destination, flushed to the disk and then renamed into place: a full disk, a
// size limit or a write error leaves the destination as it was. A destination
// that is no regular file (a device such as /dev/full, or a FIFO, also through a
// link) cannot be renamed over and is written in place, its errors reported.
#pragma once

#include <string>

struct SDL_Surface;

namespace render {

// False with a message ("Couldn't open PATH: the folder DIR is read-only",
// "Couldn't write PATH: No space left on device", ...) when the file was not
// written.
bool savePngFile(SDL_Surface* picture, const std::string& path, std::string& error);

}  // namespace render
