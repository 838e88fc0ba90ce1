/*
 * Compares whole contents between read and save, since the lock is not held while the user edits.
 */
#include "shell/modules/guarded_file.h"

#include "runtime/files/paths.h"
#include "runtime/net/locks.h"

namespace zq {

// A missing f.path still succeeds, with before empty.
bool guarded_read(GuardedFile& f, const std::string& source, std::string& bytes) {
  RecordLock lock = RecordLock::path(f.path);
  if (!read_whole_file(source, bytes)) return false;
  f.existed = read_whole_file(f.path, f.before);
  if (!f.existed) f.before.clear();
  return true;
}

// Existence is compared too: a file created empty since the read matches before, yet overwrite is
// asked.
GuardedSave guarded_save(const GuardedFile& f, std::string_view bytes, const std::function<bool()>& overwrite, int& err) {
  RecordLock lock = RecordLock::path(f.path);
  std::string now;
  bool exists = read_whole_file(f.path, now);
  if ((exists != f.existed || (exists && now != f.before)) && !overwrite()) return GuardedSave::kKept;
  err = replace_file(f.path, bytes);
  return err == 0 ? GuardedSave::kWritten : GuardedSave::kFailed;
}

}  // namespace zq
