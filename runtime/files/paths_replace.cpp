// Files replaced whole: written beside, synced, renamed over.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "runtime/files/install_open.h"
#include "runtime/files/paths.h"
#include "runtime/platform/beneath.h"

namespace zq {

namespace {

constexpr int kBesideTries = 100;
constexpr mode_t kNewFileMode = 0664;

// A name beside the file's that no other writer uses: the process and a
// count after the file's own name, hidden (a leading '.') from directory lists.
std::string beside_name(std::string_view name, int attempt) {
  return "." + std::string(name) + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".new";
}

}  // namespace

// The directory is opened once, as install_open would reach it (below the
// installation's root without links), and every name is made, renamed and
// synced in it: a link put in the place of a directory on the way after the
// start changes nothing. A link in the file's own place is replaced, never
// followed.
FileReplacement::FileReplacement(std::string path) : path_(std::move(path)), name_(name_part(path_)) {
  dir_ = install_open_directory(path_);
  if (!dir_) {
    fail(errno);
    return;
  }
  struct stat old;
  bool keep_mode = fstatat(dir_.get(), name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
  for (int attempt = 0; attempt < kBesideTries && !fd_; ++attempt) {
    beside_ = beside_name(name_, attempt);
    fd_ = Fd(openat(dir_.get(), beside_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode));
    if (!fd_ && errno != EEXIST) break;
  }
  if (!fd_) {
    fail(errno);
    beside_.clear();
    return;
  }
  if (keep_mode && fchmod(fd_.get(), old.st_mode & 07777) != 0) fail(errno);
}

FileReplacement::~FileReplacement() {
  if (!committed_ && !beside_.empty()) unlinkat(dir_.get(), beside_.c_str(), 0);
}

int FileReplacement::fail(int err) {
  if (error_ == 0) error_ = err ? err : EIO;
  return error_;
}

int FileReplacement::write(std::string_view bytes) {
  if (error_) return error_;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// The rename is durable only once the directory that holds it is synced.
int FileReplacement::commit(bool synced) {
  if (error_) return error_;
  if (synced && fsync(fd_.get()) != 0) return fail(errno);
  if (!fd_.close()) return fail(errno);
  if (renameat(dir_.get(), beside_.c_str(), dir_.get(), name_.c_str()) != 0) return fail(errno);
  committed_ = true;
  return !synced || fsync(dir_.get()) == 0 || errno == EINVAL ? 0 : errno;
}

namespace {

int replace_whole(const std::string& path, std::string_view bytes, bool synced) {
  FileReplacement file(path);
  int err = file.write(bytes);
  return err ? err : file.commit(synced);
}

}  // namespace

int replace_file(const std::string& path, std::string_view bytes) { return replace_whole(path, bytes, true); }

int replace_output_file(const std::string& path, std::string_view bytes) { return replace_whole(path, bytes, false); }

bool read_whole_file(const std::string& path, std::string& bytes) {
  Fd fd = fd_open(path, O_RDONLY | O_NOFOLLOW);
  if (!fd) return false;
  // Read straight into the string, sized for the whole file at once (a
  // byte more, so that the read that finds the end needs no growing); a
  // file that grows meanwhile is read to its end all the same.
  struct stat st;
  size_t room = fstat(fd.get(), &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 8192;
  bytes.assign(room, '\0');
  size_t have = 0;
  for (;;) {
    if (have == bytes.size()) bytes.resize(bytes.size() * 2);
    ssize_t n = ::read(fd.get(), bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  bytes.resize(have);
  return true;
}

}  // namespace zq
