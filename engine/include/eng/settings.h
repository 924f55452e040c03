// The persistent key-value settings store: integer and boolean keys, one file in
// a data folder that the host chooses. Missing keys read 0 / false. flush()
// writes atomically (temporary file, fsync, rename; the syncs can be turned off
// for a store that is thrown away): at once between frames, and
// when the frame ends for flushes asked for inside one, so that a frame writes
// the store once however often it flushes; a corrupt or unreadable file
// loads as empty with one log line and is moved aside, never overwritten.
// Unflushed writes are lost if the process dies; a clean exit flushes them.
#pragma once

#include <map>
#include <string>
#include <variant>

namespace eng {

class UserDefault {
 public:
  static UserDefault* getInstance();
  // Points the store at a folder (created if missing) and loads it. Writes not
  // yet flushed to the previous folder are dropped. Until a folder is set (or
  // after setting ""), the store lives in memory only and flush writes nothing.
  static void setDataDirectory(const std::string& dir);
  static const std::string& getDataDirectory();
  // True (the default): every flush syncs the new file and its folder to the
  // disk. False: the same atomic replacement without the syncs, for runs whose
  // store is thrown away; a crash of the program still leaves the old file or
  // the new one, a power cut may lose both.
  static void setSyncToDisk(bool sync);
  // The store's file inside the data folder.
  static std::string getFilePath();

  int getIntegerForKey(const std::string& key, int def = 0);
  void setIntegerForKey(const std::string& key, int value);
  bool getBoolForKey(const std::string& key, bool def = false);
  void setBoolForKey(const std::string& key, bool value);
  void flush();
  // Why the last flush failed (the file keeps what was flushed before, the
  // writes stay pending); "" when the last flush succeeded or none failed.
  static const std::string& getWriteError();
  // Every key and its value, sorted by key (for dumps).
  using Value = std::variant<int, bool>;
  const std::map<std::string, Value>& entries() const;
  // Flushes pending writes (the clean-exit path).
  void close();
  // Forgets everything in memory without writing (a killed process).
  void discardUnflushed();
};

}  // namespace eng
