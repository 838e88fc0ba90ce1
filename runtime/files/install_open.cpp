/*
 * install_open sorts paths with installation_part: one inside is opened relative to a descriptor
 * of the installation root, one outside is refused with EXDEV unless the flags claim a fresh file.
 * A failure travels as an empty Fd plus errno, which the text functions turn into words, so errno
 * must be read before another call can change it.
 */
#include "runtime/files/install_open.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/files/doserr.h"
#include "runtime/files/paths.h"
#include "runtime/platform/beneath.h"

namespace zq {

namespace {

Fd root_directory() {
  int fd;
  // A signal can interrupt the open, so EINTR alone is retried; another error stays in errno for
  // the caller.
  do {
    fd = ::open(installation_root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return Fd(fd);
}

// Both bits must be set, since O_CREAT alone would also open a file that already exists.
bool claims_fresh_file(int flags) { return (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL); }

}  // namespace

Fd install_open(std::string_view path, int flags, mode_t mode) {
  std::string rest;
  if (!installation_part(path, &rest)) {
    if (!claims_fresh_file(flags)) {
      errno = EXDEV;
      return Fd();
    }
    return fd_open(std::string(path), flags | O_NOFOLLOW, mode);
  }
  Fd root = root_directory();
  if (!root) return root;
  return open_beneath(root.get(), rest, flags, mode);
}

Fd install_open_or_fail(std::string_view path, int flags, mode_t mode) {
  Fd fd = install_open(path, flags, mode);
  if (!fd) fatal_error(kErrOpen, path, install_open_error_text(errno));
  return fd;
}

Fd install_open_directory(std::string_view path) {
  std::string dir(directory_part_of(path));
  // An empty directory part stands for the current directory; open(2) fails with ENOENT on an
  // empty path.
  if (dir.empty()) dir = ".";
  std::string rest;
  if (!installation_part(dir, &rest)) return fd_open(dir, O_RDONLY | O_DIRECTORY);
  Fd root = root_directory();
  if (!root) return root;
  return open_directory_beneath(root.get(), rest);
}

std::string install_open_error_text(int err) {
  return install_open_refused(err) ? install_open_reason(err) : "Open Failure (" + system_error_text(err) + ")";
}

bool install_open_refused(int err) { return err == ELOOP || err == EXDEV || err == EINVAL; }

std::string install_open_reason(int err) {
  switch (err) {
    case ELOOP:
      return "a symbolic link stands in its place or on its way (files of the installation are never "
             "written through a link)";
    case EXDEV: return "it lies outside the installation " + installation_root();
    case EINVAL: return "it is not a plain file";
    default: return system_error_text(err);
  }
}

}  // namespace zq
