// A text file that a station edits while others may save it too (WINSET's
// window settings, INCDEF's include definitions): read under the path lock
// of the file, with what was there kept, and saved under the same lock
// only after comparing it with what is there now, so that a file another
// station saved meanwhile is written over only when the user says so. The
// file is written beside and replaced whole.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zq {

struct GuardedFile {
  std::string path;
  bool existed = false;  // the file was there when it was read
  std::string before;    // its bytes then
};

// Reads the bytes of source (often path itself) under the path lock of
// f.path and keeps what f.path held: false, errno set, when source cannot
// be read.
bool guarded_read(GuardedFile& f, const std::string& source, std::string& bytes);

enum class GuardedSave { kWritten, kKept, kFailed };
// Writes bytes over f.path under its path lock, held from the second
// reading to the replacement. When the file is no longer what was read,
// overwrite is asked, still under the lock: false keeps the other
// station's file. kFailed sets err to the errno.
GuardedSave guarded_save(const GuardedFile& f, std::string_view bytes, const std::function<bool()>& overwrite, int& err);

}  // namespace zq
