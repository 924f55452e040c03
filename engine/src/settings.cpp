// The settings store. The game keeps its coins, hearts and play counts here, so a
// crash must never cost more than the writes since the last flush: the file is
// replaced atomically (a temporary file in the same folder, fsync, rename, fsync
// of the folder; a store thrown away after the run may skip the syncs, see
// writeUnsynced), and a file that cannot be read is moved aside for inspection instead of being
// overwritten by the next flush.
#include "eng/settings.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine_internal.h"
#include "eng/director.h"
#include "eng/log.h"
#include "eng/trace.h"
#include "json_object.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
constexpr const char* kFileName = "settings.json";
constexpr const char* kTag = "settings";

struct Store {
  std::string dir;  // "" until the host picks a folder: memory only
  std::map<std::string, UserDefault::Value> entries;
  bool dirty = false;
  // A flush asked for inside a frame, written when the frame ends.
  bool flushDue = false;
  // Why the last flush failed; "" once a flush succeeds.
  std::string writeError;
  // Sync the new file and its folder to the disk at every flush.
  bool syncToDisk = true;
};

Store& store() {
  static Store s;
  return s;
}

std::string filePathIn(const std::string& dir) {
  return dir.empty() ? std::string() : (fs::path(dir) / kFileName).string();
}

// Parses the store's JSON: an object whose values are integers in int range or
// booleans. Anything else means the file is not ours to trust.
bool parseEntries(const std::string& text, std::map<std::string, UserDefault::Value>& out,
                  std::string& why) {
  // The JSON reader takes a NUL for the end of the text and would pass what
  // follows it unread; the store never writes one, so it means a damaged file.
  if (size_t nul = text.find('\0'); nul != std::string::npos) {
    why = "holds a NUL byte at byte " + std::to_string(nul);
    return false;
  }
  nlohmann::json doc;
  if (!detail::parseJsonObject(text, doc, why)) return false;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const auto& v = it.value();
    if (v.is_boolean()) {
      out[it.key()] = v.get<bool>();
    } else if (v.is_number_integer()) {
      bool fits = v.is_number_unsigned()
                      ? v.get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max())
                      : (v.get<int64_t>() >= std::numeric_limits<int>::min() &&
                         v.get<int64_t>() <= std::numeric_limits<int>::max());
      if (!fits) {
        why = "value of \"" + it.key() + "\" out of range";
        return false;
      }
      out[it.key()] = static_cast<int>(v.get<int64_t>());
    } else {
      why = "value of \"" + it.key() + "\" is not an integer or a boolean";
      return false;
    }
  }
  return true;
}

// Renames a bad store to settings.json.corrupt-<n>, n the first unused number,
// so that earlier corrupt copies are kept too.
std::string moveAside(const std::string& path) {
  for (int n = 1; n < 100000; ++n) {
    std::string aside = path + ".corrupt-" + std::to_string(n);
    std::error_code ec;
    if (fs::exists(aside, ec) || ec) continue;
    fs::rename(path, aside, ec);
    return ec ? std::string() : aside;
  }
  return {};
}

// The store holds a few dozen keys; anything much bigger is not ours.
constexpr off_t kMaxFileSize = 8 << 20;

// Reads the store file: a regular file of a sane size, or `why` says what it is.
// Opened without blocking and checked on the open descriptor, so that a FIFO or
// a device in its place can neither hang start-up nor fill the memory.
bool readStoreFile(const std::string& path, std::string& text, std::string& why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot be opened (") + std::strerror(errno) + ")";
    return false;
  }
  struct stat st {};
  bool ok = false;
  if (::fstat(fd, &st) != 0) why = std::string("cannot be read (") + std::strerror(errno) + ")";
  else if (!S_ISREG(st.st_mode)) why = "is not a regular file";
  else if (st.st_size > kMaxFileSize)
    why = "is too big (" + std::to_string(st.st_size) + " bytes)";
  else ok = true;
  while (ok) {
    char buf[65536];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::string("cannot be read (") + std::strerror(errno) + ")";
      ok = false;
    } else if (n == 0) {
      break;
    } else if (text.size() + size_t(n) > size_t(kMaxFileSize)) {
      why = "is too big (it grew while read)";  // the size it had was a lie
      ok = false;
    } else {
      text.append(buf, size_t(n));
    }
  }
  ::close(fd);
  return ok;
}

void load(Store& s) {
  s.entries.clear();
  s.dirty = false;
  s.flushDue = false;
  if (s.dir.empty()) return;
  std::string path = filePathIn(s.dir);
  std::error_code ec;
  if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) return;  // first run

  std::string why, text;
  std::map<std::string, UserDefault::Value> parsed;
  if (readStoreFile(path, text, why) && parseEntries(text, parsed, why)) {
    s.entries = std::move(parsed);
    return;
  }
  std::string aside = moveAside(path);
  logLine(LogLevel::Warn, kTag,
          path + " " + why + "; starting empty" +
              (aside.empty() ? ", and it could not be moved aside" : ", kept as " + aside));
}

// A process killed inside a flush leaves its temporary file behind
// ("settings.json.tmp-<pid>"); the store's opening removes those whose writer
// is gone.
void removeStaleTempFiles(const std::string& dir) {
  const std::string prefix = std::string(kFileName) + ".tmp-";
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    pid_t pid = pid_t(std::stol(digits));
    if (pid != ::getpid() && (::kill(pid, 0) == 0 || errno != ESRCH)) continue;  // still writing
    std::error_code rmError;
    fs::remove(it->path(), rmError);
  }
}

bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

// The temporary file of this process's flushes.
std::string tempPathIn(const std::string& dir) {
  return filePathIn(dir) + ".tmp-" + std::to_string(::getpid());
}

// Replaces the store file so that a reader (or a crash) sees either the old file
// or the new one, never a mix.
bool writeAtomically(const std::string& dir, const std::string& data, std::string& why) {
  std::string path = filePathIn(dir);
  std::string tmp = tempPathIn(dir);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = "cannot create " + tmp + ": " + std::strerror(errno);
    return false;
  }
  bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
  if (!ok) why = "cannot write " + tmp + ": " + std::strerror(errno);
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = "cannot close " + tmp + ": " + std::strerror(errno);
  }
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    why = "cannot rename " + tmp + ": " + std::strerror(errno);
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // The rename itself lives in the folder; without this a power cut may undo it.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// The same replacement without the syncs. Then a flush costs what the file
// system spends on a new file and on freeing the old one (on ext4 a rename
// over a file also starts writing the new one out): instead the store keeps
// two files and swaps their names. The temporary file, holding the state
// before the last flush, is rewritten and exchanged with the store file in one
// step; where there is nothing to exchange with (the first flush) or the file
// system cannot (no RENAME_EXCHANGE), it is renamed into place.
bool writeUnsynced(const std::string& dir, const std::string& data, std::string& why) {
  std::string path = filePathIn(dir);
  std::string tmp = tempPathIn(dir);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = "cannot create " + tmp + ": " + std::strerror(errno);
    return false;
  }
  bool ok = writeAll(fd, data) && ::ftruncate(fd, off_t(data.size())) == 0;
  if (!ok) why = "cannot write " + tmp + ": " + std::strerror(errno);
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = "cannot close " + tmp + ": " + std::strerror(errno);
  }
  if (ok && ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0 &&
      ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    why = "cannot rename " + tmp + ": " + std::strerror(errno);
  }
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// Writes every entry to the store file now.
void write(Store& s) {
  s.flushDue = false;
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : s.entries) {
    if (auto* b = std::get_if<bool>(&value)) doc[key] = *b;
    else doc[key] = std::get<int>(value);
  }
  std::string why;
  const std::string text = doc.dump(2) + "\n";
  if (s.syncToDisk ? writeAtomically(s.dir, text, why) : writeUnsynced(s.dir, text, why)) {
    s.dirty = false;
    s.writeError.clear();
  } else {
    s.writeError = why;
    // Stay dirty: the next flush (or the clean exit) tries again.
    logLine(LogLevel::Warn, kTag, "flush failed: " + why);
  }
}

}  // namespace

UserDefault* UserDefault::getInstance() {
  static UserDefault instance;
  return &instance;
}

void UserDefault::setDataDirectory(const std::string& dir) {
  Store& s = store();
  if (!s.dir.empty()) ::unlink(tempPathIn(s.dir).c_str());
  s.dir = dir;
  s.writeError.clear();
  if (!dir.empty()) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) logLine(LogLevel::Warn, kTag, "cannot create data folder " + dir + ": " + ec.message());
    else removeStaleTempFiles(dir);
  }
  load(s);
}

const std::string& UserDefault::getDataDirectory() { return store().dir; }

void UserDefault::setSyncToDisk(bool sync) { store().syncToDisk = sync; }

std::string UserDefault::getFilePath() { return filePathIn(store().dir); }

int UserDefault::getIntegerForKey(const std::string& key, int def) {
  const auto& e = store().entries;
  auto it = e.find(key);
  if (it == e.end()) return def;
  if (auto* b = std::get_if<bool>(&it->second)) return *b ? 1 : 0;
  return std::get<int>(it->second);
}

void UserDefault::setIntegerForKey(const std::string& key, int value) {
  Store& s = store();
  s.entries[key] = value;
  s.dirty = true;
  trace("settings", "set " + key + " " + std::to_string(value));
}

bool UserDefault::getBoolForKey(const std::string& key, bool def) {
  const auto& e = store().entries;
  auto it = e.find(key);
  if (it == e.end()) return def;
  if (auto* i = std::get_if<int>(&it->second)) return *i != 0;
  return std::get<bool>(it->second);
}

void UserDefault::setBoolForKey(const std::string& key, bool value) {
  Store& s = store();
  s.entries[key] = value;
  s.dirty = true;
  trace("settings", "set " + key + (value ? " true" : " false"));
}

void UserDefault::flush() {
  Store& s = store();
  trace("settings", "flush");
  if (!s.dirty || s.dir.empty()) return;
  // Each write costs two syncs: inside a frame the flushes coalesce into one
  // write when the frame ends.
  if (Director::getInstance()->isInFrame()) {
    s.flushDue = true;
    return;
  }
  write(s);
}

namespace detail {
void flushSettingsDue() {
  Store& s = store();
  if (!s.flushDue) return;
  s.flushDue = false;
  if (s.dirty && !s.dir.empty()) write(s);
}
}  // namespace detail

const std::string& UserDefault::getWriteError() { return store().writeError; }

const std::map<std::string, UserDefault::Value>& UserDefault::entries() const {
  return store().entries;
}

void UserDefault::close() {
  Store& s = store();
  if (s.dirty) flush();
  // An unsynced store's previous state, kept for the next flush.
  if (!s.dir.empty() && !s.dirty) ::unlink(tempPathIn(s.dir).c_str());
}

void UserDefault::discardUnflushed() {
  // What a restarted process would see: the store as last flushed.
  load(store());
}

}  // namespace eng
