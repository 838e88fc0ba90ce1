// Opening a file below a directory without ever following a symbolic link:
// every directory on the way and the file itself are taken as they stand in
// their parent, so a link that another user put in the place of a file, or
// of a directory on its way, is refused instead of leading somewhere else.
// Only a regular file is opened: a device or a named pipe in a file's place
// is refused too (a pipe without a reader would stop the station).
//
// The installation's files are opened through the files layer's
// install_open, which is made of these.
#pragma once

#include <sys/types.h>

#include <string_view>

#include "runtime/platform/fd.h"

namespace zq {

// Opens `relative` (parts between '/', no absolute name, no "." or ".."
// part, no empty part) below the directory dir_fd with the open(2) flags and
// the mode for a new file. An empty Fd with errno set when it fails:
//   ELOOP  a symbolic link in the file's place or on its way,
//   EXDEV  a name that would lead outside dir_fd,
//   EINVAL a file that is not a regular file (a directory, a device, a pipe),
// or the errno of open(2).
Fd open_beneath(int dir_fd, std::string_view relative, int flags, mode_t mode = 0);

// The directory `relative` below dir_fd, reached the same way, opened for
// reading (to create, rename and sync names in it). "" is dir_fd itself.
Fd open_directory_beneath(int dir_fd, std::string_view relative);

// The last part of the name: the file below its directory.
std::string_view name_part(std::string_view path);
// The directory part without its last '/' ("/" for a name just below the
// root, "" for a name without a '/').
std::string_view directory_part_of(std::string_view path);

}  // namespace zq
