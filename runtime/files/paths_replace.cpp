// Files replaced whole: written beside, synced, renamed over.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "runtime/files/paths.h"

namespace zq {

namespace {

constexpr int kBesideTries = 100;
constexpr mode_t kNewFileMode = 0664;

std::string directory_part(const std::string& path) {
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// A name beside path that no other writer uses: the process and a count
// after the file's own name, hidden (a leading '.') from directory lists.
std::string beside_name(const std::string& path, int attempt) {
  size_t cut = path.rfind('/');
  std::string dir = cut == std::string::npos ? "" : path.substr(0, cut + 1);
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  return dir + "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".new";
}

// The rename is durable only once the directory that holds it is synced.
int sync_directory(const std::string& path) {
  Fd dir = fd_open(directory_part(path), O_RDONLY | O_DIRECTORY);
  if (!dir) return errno;
  return fsync(dir.get()) == 0 || errno == EINVAL ? 0 : errno;
}

}  // namespace

FileReplacement::FileReplacement(std::string path) : path_(std::move(path)) {
  struct stat old;
  bool keep_mode = lstat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  for (int attempt = 0; attempt < kBesideTries && !fd_; ++attempt) {
    beside_ = beside_name(path_, attempt);
    fd_ = fd_open(beside_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, kNewFileMode);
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
  if (!committed_ && !beside_.empty()) unlink(beside_.c_str());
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

int FileReplacement::commit() {
  if (error_) return error_;
  if (fsync(fd_.get()) != 0) return fail(errno);
  if (!fd_.close()) return fail(errno);
  if (rename(beside_.c_str(), path_.c_str()) != 0) return fail(errno);
  committed_ = true;
  return sync_directory(path_);
}

int replace_file(const std::string& path, std::string_view bytes) {
  FileReplacement file(path);
  int err = file.write(bytes);
  return err ? err : file.commit();
}

bool read_whole_file(const std::string& path, std::string& bytes) {
  Fd fd = fd_open(path, O_RDONLY | O_NOFOLLOW);
  if (!fd) return false;
  bytes.clear();
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    bytes.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace zq
