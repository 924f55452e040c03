/*
 * Encodes a surface to PNG through SDL stream callbacks that share one Buffer, reached through the
 * stream's data1 pointer. Only once encoding succeeds do the bytes go to eng::replaceFile. A
 * failure of either step returns false with a message that names the path.
 */
#include "png_file.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstring>
#include <vector>

#include "eng/file.h"

namespace render {

namespace {

// An SDL stream that grows a byte buffer, for the PNG encoder.
struct Buffer {
  std::vector<unsigned char> bytes;
  size_t at = 0;
};

Buffer& bufferOf(SDL_RWops* rw) { return *static_cast<Buffer*>(rw->hidden.unknown.data1); }

Sint64 SDLCALL bufferSize(SDL_RWops* rw) { return Sint64(bufferOf(rw).bytes.size()); }

Sint64 SDLCALL bufferSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  Buffer& b = bufferOf(rw);
  Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? Sint64(b.at) : Sint64(b.bytes.size());
  if (base + offset < 0) return SDL_SetError("seek before the start");
  b.at = size_t(base + offset);
  return Sint64(b.at);
}

size_t SDLCALL bufferRead(SDL_RWops*, void*, size_t, size_t) { return 0; }

size_t SDLCALL bufferWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  Buffer& b = bufferOf(rw);
  size_t n = size * count;
  // With 10 bytes held and at = 4, writing 3 keeps the size and writing 8 makes it 12; a gap left
  // by a seek past the end becomes zeros.
  if (b.at + n > b.bytes.size()) b.bytes.resize(b.at + n);
  std::memcpy(b.bytes.data() + b.at, data, n);
  b.at += n;
  return count;
}

// Frees only the stream: encode owns the Buffer and still takes its bytes after the close.
int SDLCALL bufferClose(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

bool encode(SDL_Surface* picture, std::vector<unsigned char>& png, std::string& why) {
  Buffer buffer;
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) {
    why = SDL_GetError();
    return false;
  }
  rw->size = bufferSize;
  rw->seek = bufferSeek;
  rw->read = bufferRead;
  rw->write = bufferWrite;
  rw->close = bufferClose;
  rw->hidden.unknown.data1 = &buffer;
  // The 1 makes SDL_image close the stream through bufferClose, so rw is gone after this call.
  bool ok = IMG_SavePNG_RW(picture, rw, 1) == 0;
  if (!ok) why = IMG_GetError();
  png = std::move(buffer.bytes);
  return ok;
}

}  // namespace

bool savePngFile(SDL_Surface* picture, const std::string& path, std::string& error) {
  std::vector<unsigned char> png;
  std::string why;
  if (!encode(picture, png, why)) {
    error = "cannot make the PNG for " + path + ": " + why;
    return false;
  }
  eng::FileWriteError failure;
  if (eng::replaceFile(path, {reinterpret_cast<const char*>(png.data()), png.size()}, failure)) return true;
  error = (failure.opening ? "Couldn't open " : "Couldn't write ") + path + ": " + failure.why;
  return false;
}

}  // namespace render
