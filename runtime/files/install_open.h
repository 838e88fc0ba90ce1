// The one way the program opens a file of the installation for writing.
//
// Stations of several users share the installation directory, so any of
// them may put a symbolic link where a file of another station's is
// expected, or a name in a shared file that leads out of the installation.
// Every file written in the installation (case data, sample, journals,
// settings, compiled files, listings, registers, logs, work files, station
// files) is opened here: below the installation's root, part by part, never
// through a link, and only when it is a regular file. A name outside the
// installation is refused, except for a fresh file that the caller creates
// and claims (O_CREAT | O_EXCL: no link can stand in its place), such as a
// temporary file in the station's own temporary directory or a file the
// user names to take data elsewhere.
//
// Callers: open with install_open instead of open(2) whenever the file is
// written (O_WRONLY or O_RDWR); on failure report the file's name with
// install_open_reason(errno). A file replaced whole goes through
// FileReplacement (paths.h), which uses install_open_directory.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "runtime/platform/fd.h"

namespace zq {

// Opens the file (a host path, as full_path_text gives it) with the open(2)
// flags and the mode for a new file. An empty Fd with errno set when it
// fails: ELOOP for a symbolic link in its place or on its way below the
// root, EXDEV for a name outside the installation, EINVAL for a file that is
// not a regular file, or the errno of open(2).
Fd install_open(std::string_view path, int flags, mode_t mode = 0664);

// The same; a failure is run-time error 76, naming the file and why
// (install_open_error_text).
Fd install_open_or_fail(std::string_view path, int flags, mode_t mode = 0664);

// The directory that holds the file, opened for reading in the same way
// (below the root, without links) for a caller that makes, renames and
// syncs names in it; outside the installation the directory as named.
Fd install_open_directory(std::string_view path);

// The reason of a failure of install_open (its errno) in words, for a
// message that names the file: what was refused and why, or what the system
// says.
std::string install_open_reason(int err);
// The reason as run-time error 76 gives it: a refusal in words, a failure
// of the system as "Open Failure (its text)".
std::string install_open_error_text(int err);
// True when err is one of install_open's own refusals (ELOOP, EXDEV,
// EINVAL), not a failure of the system.
bool install_open_refused(int err);

}  // namespace zq
