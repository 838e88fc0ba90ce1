// Replacing a file as a whole through the path layer's one replace
// primitive (written beside, synced, renamed over), so that a crash leaves
// either the old file or the new one, never a file cut short; the old file
// may be kept as a backup first.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/files/paths.h"
#include "runtime/platform/fd.h"
#include "shell/editor/edfile_detail.h"

namespace zq::edfile_detail {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The old file under the backup name (an older backup goes first); a link,
// so that the file itself stays in place until the new one replaces it.
bool keep_backup(const std::string& path, const std::string& backup) {
  if (backup.empty() || !exists(path)) return true;
  if (exists(backup) && unlink(backup.c_str()) != 0) return false;
  if (link(path.c_str(), backup.c_str()) == 0) return true;
  std::string bytes;
  return read_whole_file(path, bytes) && replace_with_bytes(backup, bytes, {});
}

}  // namespace

std::string unused_name(const std::string& name) {
  for (int k = 1; k < 1000; ++k) {
    std::string candidate = name + "." + std::to_string(k);
    if (!exists(candidate)) return candidate;
  }
  return {};
}

bool replace_with_bytes(const std::string& path, std::string_view bytes, const std::string& backup) {
  return keep_backup(path, backup) && replace_file(path, bytes) == 0;
}

}  // namespace zq::edfile_detail
