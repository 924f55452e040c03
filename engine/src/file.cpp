// Whole-file replacement through a temporary file renamed into place (see eng/file.h).
#include "eng/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace eng {

namespace fs = std::filesystem;

namespace {

// write() may take fewer bytes than asked, so the loop resumes at done: 10 bytes taken as 6 and
// then 4 need two rounds. Empty input succeeds without a write.
bool writeAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, and the callers build their error text from it.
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

// Returns false so that a caller can fill in the error and fail in one statement. opening is true
// for failures before any byte is written.
bool failed(FileWriteError& error, bool opening, std::string why) {
  error.opening = opening;
  error.why = std::move(why);
  return false;
}

}  // namespace

bool replaceFile(const std::string& path, std::string_view bytes, FileWriteError& error) {
  std::error_code ec;
  fs::path dest(path);
  // A link is followed, so that the link itself stays.
  fs::file_status status = fs::status(dest, ec);
  if (fs::is_symlink(fs::symlink_status(dest, ec)) && fs::exists(status)) dest = fs::canonical(dest, ec);
  if (fs::is_directory(status)) return failed(error, true, "it is a folder");

  // A device or pipe is written in place, since a rename would put a regular file where it stood.
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    int fd = ::open(dest.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return failed(error, true, std::strerror(errno));
    bool ok = writeAll(fd, bytes);
    // Saved at once, because close() may overwrite errno.
    int err = errno;
    if (::close(fd) != 0 && ok) ok = false, err = errno;
    return ok || failed(error, false, std::strerror(err));
  }

  // A rename asks for write permission on the folder, not the file, so a read-only file would
  // otherwise be replaced.
  if (fs::exists(status) && ::access(dest.c_str(), W_OK) != 0)
    return failed(error, true,
                  errno == EROFS ? "the folder " + dest.parent_path().string() + " is read-only"
                                 : std::string("it is read-only"));
  // The temporary file shares the destination's folder because rename cannot cross filesystems. A
  // bare name has no parent path and uses ".".
  fs::path folder = dest.has_parent_path() ? dest.parent_path() : fs::path(".");
  static std::atomic<unsigned> made{0};
  // For a.txt, the first call in process 42 gives .a.txt.part-42-0; the counter keeps concurrent
  // calls apart.
  fs::path temp = folder / ("." + dest.filename().string() + ".part-" + std::to_string(::getpid()) + "-" +
                            std::to_string(made++));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return failed(error, true, whyNotMade(errno, folder));
  // Written, flushed to the disk (a full disk may show only there) and closed
  // before the destination changes.
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) ok = false, err = errno;
  // Readers see either the old contents or the new, never a part.
  if (ok && ::rename(temp.c_str(), dest.c_str()) != 0) ok = false, err = errno;
  if (!ok) {
    ::unlink(temp.c_str());
    return failed(error, false, std::strerror(err));
  }
  return true;
}

}  // namespace eng
