// Writing a whole file so that a failure leaves no broken one: the bytes go to a
// temporary file beside the destination, are flushed to the disk and only then
// renamed over it. A full disk, a file-size limit or a write error leaves the
// destination as it was (the earlier file whole, or none). A destination that is
// no regular file (a device such as /dev/full, or a FIFO, also through a link)
// cannot be renamed over and is written in place, its errors reported. Used by
// the programs around the engine for what they are asked to save (dumps,
// snapshots); the game itself writes only through the settings store.
#pragma once

#include <string>
#include <string_view>

namespace eng {

// Why a file was not written.
struct FileWriteError {
  // True when writing could not even start (a folder, no such folder, a
  // read-only one); false when the writing itself failed.
  bool opening = false;
  // In the system's words: "the folder DIR is read-only", "File too large", ...
  std::string why;
};

// Writes `bytes` as the file `path`; false with the reason when it was not written.
bool replaceFile(const std::string& path, std::string_view bytes, FileWriteError& error);

}  // namespace eng
