#include "png_file.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace render {

namespace fs = std::filesystem;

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
  if (b.at + n > b.bytes.size()) b.bytes.resize(b.at + n);
  std::memcpy(b.bytes.data() + b.at, data, n);
  b.at += n;
  return count;
}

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
  bool ok = IMG_SavePNG_RW(picture, rw, 1) == 0;
  if (!ok) why = IMG_GetError();
  png = std::move(buffer.bytes);
  return ok;
}

bool writeAll(int fd, const std::vector<unsigned char>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

// Why a file cannot be made in `folder`, in the words of the error.
std::string whyNotMade(int err, const fs::path& folder) {
  switch (err) {
    case ENOENT:
      return "no such folder " + folder.string();
    case ENOTDIR:
      return folder.string() + " is not a folder";
    case EACCES:
    case EPERM:
    case EROFS:
      return "the folder " + folder.string() + " is read-only";
    default:
      return std::strerror(err);
  }
}

}  // namespace

bool savePngFile(SDL_Surface* picture, const std::string& path, std::string& error) {
  const std::string cannotOpen = "Couldn't open " + path + ": ";
  const std::string cannotWrite = "Couldn't write " + path + ": ";
  std::error_code ec;
  fs::path dest(path);
  // A link is followed, so that the link itself stays.
  fs::file_status status = fs::status(dest, ec);
  if (fs::is_symlink(fs::symlink_status(dest, ec)) && fs::exists(status)) dest = fs::canonical(dest, ec);
  if (fs::is_directory(status)) {
    error = cannotOpen + "it is a folder";
    return false;
  }
  std::vector<unsigned char> png;
  std::string why;
  if (!encode(picture, png, why)) {
    error = "cannot make the PNG for " + path + ": " + why;
    return false;
  }

  if (fs::exists(status) && !fs::is_regular_file(status)) {
    int fd = ::open(dest.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
      error = cannotOpen + std::strerror(errno);
      return false;
    }
    bool ok = writeAll(fd, png);
    int err = errno;
    if (::close(fd) != 0 && ok) ok = false, err = errno;
    if (!ok) error = cannotWrite + std::strerror(err);
    return ok;
  }

  if (fs::exists(status) && ::access(dest.c_str(), W_OK) != 0) {
    error = cannotOpen + (errno == EROFS ? "the folder " + dest.parent_path().string() + " is read-only"
                                         : std::string("it is read-only"));
    return false;
  }
  fs::path folder = dest.has_parent_path() ? dest.parent_path() : fs::path(".");
  static std::atomic<unsigned> made{0};
  fs::path temp = folder / ("." + dest.filename().string() + ".part-" + std::to_string(::getpid()) + "-" +
                            std::to_string(made++));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = cannotOpen + whyNotMade(errno, folder);
    return false;
  }
  // Written, flushed to the disk (a full disk may show only there) and closed
  // before the destination changes.
  bool ok = writeAll(fd, png) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) ok = false, err = errno;
  if (ok && ::rename(temp.c_str(), dest.c_str()) != 0) ok = false, err = errno;
  if (!ok) {
    ::unlink(temp.c_str());
    error = cannotWrite + std::strerror(err);
  }
  return ok;
}

}  // namespace render
