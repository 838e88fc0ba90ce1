#include "runtime/platform/beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace zq {

namespace {

int open_at(int dir_fd, const char* name, int flags, mode_t mode) {
  int fd;
  do {
    fd = openat(dir_fd, name, flags | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Closes fd and fails with err.
Fd refuse(Fd fd, int err) {
  fd.reset();
  errno = err;
  return Fd();
}

bool plain_part(std::string_view part) { return !part.empty() && part != "." && part != ".."; }

// One directory below dir_fd, as it stands there (a link is refused).
Fd step_into(int dir_fd, std::string_view part) {
  Fd next(open_at(dir_fd, std::string(part).c_str(), O_PATH, 0));
  if (!next) return next;
  struct stat st {};
  if (fstat(next.get(), &st) != 0) return refuse(std::move(next), errno);
  if (S_ISLNK(st.st_mode)) return refuse(std::move(next), ELOOP);
  if (!S_ISDIR(st.st_mode)) return refuse(std::move(next), ENOTDIR);
  return next;
}

// The directory that holds the last part of relative (dir_fd itself when
// there is no '/'), walked part by part; `owned` keeps it open.
int walk_to_parent(int dir_fd, std::string_view relative, Fd& owned) {
  int dir = dir_fd;
  for (;;) {
    size_t slash = relative.find('/');
    if (slash == std::string_view::npos) return dir;
    std::string_view part = relative.substr(0, slash);
    if (!plain_part(part)) {
      errno = EXDEV;
      return -1;
    }
    Fd next = step_into(dir, part);
    if (!next) return -1;
    owned = std::move(next);
    dir = owned.get();
    relative.remove_prefix(slash + 1);
  }
}

}  // namespace

std::string_view name_part(std::string_view path) {
  size_t cut = path.rfind('/');
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view directory_part_of(std::string_view path) {
  size_t cut = path.rfind('/');
  if (cut == std::string_view::npos) return {};
  return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

Fd open_beneath(int dir_fd, std::string_view relative, int flags, mode_t mode) {
  std::string_view name = name_part(relative);
  if (relative.empty() || relative.front() == '/' || !plain_part(name)) return refuse(Fd(), EXDEV);
  Fd parent_owner;
  int parent = walk_to_parent(dir_fd, relative, parent_owner);
  if (parent < 0) return Fd();
  // Without waiting: a named pipe in the file's place is refused below
  // rather than waited on.
  Fd fd(open_at(parent, std::string(name).c_str(), flags | O_NONBLOCK, mode));
  if (!fd) {
    if (errno == ENXIO) errno = EINVAL;  // a pipe or socket without a reader
    return fd;
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return refuse(std::move(fd), errno);
  if (!S_ISREG(st.st_mode)) return refuse(std::move(fd), EINVAL);
  if (!(flags & O_NONBLOCK)) {
    int fl = fcntl(fd.get(), F_GETFL);
    if (fl < 0 || fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK) != 0) return refuse(std::move(fd), errno);
  }
  return fd;
}

Fd open_directory_beneath(int dir_fd, std::string_view relative) {
  if (!relative.empty() && relative.back() == '/') relative.remove_suffix(1);
  if (relative.empty()) return Fd(open_at(dir_fd, ".", O_RDONLY | O_DIRECTORY, 0));
  if (relative.front() == '/' || !plain_part(name_part(relative))) return refuse(Fd(), EXDEV);
  Fd parent_owner;
  int parent = walk_to_parent(dir_fd, relative, parent_owner);
  if (parent < 0) return Fd();
  // Reached as it stands (a link is ELOOP), then opened for reading through
  // what was reached, not by its name again.
  Fd dir = step_into(parent, name_part(relative));
  if (!dir) return dir;
  return Fd(open_at(dir.get(), ".", O_RDONLY | O_DIRECTORY, 0));
}

}  // namespace zq
