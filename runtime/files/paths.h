// Paths and file tests.
//
// The system names files the DOS way: drive letters, backslashes, names in
// upper case. Here a drive letter stands for a directory (a setting; by
// default the installation directory), backslashes become slashes, and a name
// is made absolute against the current directory. An existing file or
// directory is found whatever the case of its name (the exact name first);
// a name that does not exist yet is written upper case. The full path is the
// host path that open(2) takes.
//
// Names that stations exchange (lock names, semaphore names, job paths kept
// in shared files) must not depend on where a machine mounts the
// installation: installation_relative gives them relative to the
// installation root (the network layer's lock names are made from it), and
// shared_path in the file server's form "SERVER/SYS:\DIR\NAME", which
// full_path reads back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/platform/fd.h"
#include "runtime/strings/vstore.h"

namespace zq {

struct PathsState {
  // What drive A..Z stands for; empty: the installation. No setting of the
  // installation names another directory for a drive, so every drive letter
  // stands for the installation directory.
  std::string drive_dir[26];
  int last_error = 0;             // DOS error code of the last failed test or rename
  // Filled by the screen layer: the message window for a missing file
  // (message 275 with the caller's message and the name).
  void (*missing_file_notice)(int message, std::string_view name) = nullptr;
  // Filled by the screen layer: prompt 201 with both names of a failed rename.
  void (*rename_failed_prompt)(std::string_view old_name, std::string_view new_name) = nullptr;
  // Filled by the job layer: the current job's directory (index -1) or entry
  // `index` of its directory table, ending in '/'.
  std::string (*job_directory)(int index) = nullptr;
  // The installation root once it was found to be a directory, exactly as
  // written, and its real path: every file name passes through them, so
  // they are looked up once instead of for each name.
  std::string root_found;
  std::string root_real_of, root_real;
};

PathsState& paths_state();
void paths_reset();

// The installation root as an absolute directory ending in '/'.
std::string installation_root();

// Names that stand for devices, not files: NUL and PRN (any case), and a
// name of five characters whose fifth is ':' ("LPT1:", "COM2:", "PRN :").
bool is_device_name(std::string_view name);

// Names compared and formed the way file names are: upper case of the code page.
std::string upper_name(std::string_view name);
bool same_name(std::string_view a, std::string_view b);

// ---- Text forms for C++ callers ----
// The absolute form of a name: drive letter and backslashes mapped, relative
// names put after the current directory, the name part upper-cased; nothing
// is looked up. Connection: the file server's connection for a name under
// the installation root (networking on), else 0.
std::string net_path_text(std::string_view name, int* connection = nullptr);
// net_path, "." and ".." resolved, existing components found whatever their
// case. The result is the host path.
std::string full_path_text(std::string_view name, int* connection = nullptr);
// The name that stations exchange for a file (lock names, semaphore names,
// job paths kept in shared files): made absolute and normal, the symbolic
// links of its directory resolved, and written relative to the installation
// root with '/' between the parts when it lies there (a name outside it stays
// absolute). The case is kept as written.
std::string installation_relative(std::string_view name);
// Whether a full path lies in the installation (below its root as
// configured, or below the root's real path): the part after the root in
// rest ("" for the root itself).
bool installation_part(std::string_view path, std::string* rest);
// The same name in the file server's form "SERVER/SYS:\DIR\NAME" (which
// full_path reads back), the name found or formed as full_path does it.
std::string shared_path(std::string_view name);
// True when full path `path` is `root` or lies below it (both full paths).
bool path_is_within(std::string_view path, std::string_view root);
std::string path_unc_text(std::string_view name);
bool file_exists_text(std::string_view name, int message = 0);
bool file_name_valid_text(std::string_view name);
[[nodiscard]] bool rename_text(std::string_view old_name, std::string_view new_name, int kind);
std::string qualify_path_text(std::string_view path, int directory_index);

// ---- Replacing a file whole ----
// A file that is rewritten whole (a tool's output, a saved text, a compiled
// file) is written beside itself under a new name in the same directory,
// synced, and renamed over the old one, and the directory is synced: readers
// and a station that dies midway see the old file or the new one, never a
// file cut short. This is the one rename that replaces an existing file; all
// others never do (rename_text). Paths here are host paths (full_path_text).
// The new file keeps the old one's permission bits; a file new to the
// directory is made group-writable, as the installation's files are. The
// directory is reached as install_open reaches files (install_open.h): a
// link on the way is refused (ELOOP); one in the file's own place is
// replaced, never followed.
class FileReplacement {
 public:
  // Creates the file beside path; error() is the errno when that failed.
  explicit FileReplacement(std::string path);
  // A replacement never committed leaves the old file and removes its own.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  int error() const { return error_; }
  // The new file's descriptor, for a writer of its own (-1 after a failure).
  int fd() const { return fd_.get(); }
  // Appends bytes to the new file: 0, or the errno of the failure (kept:
  // commit then fails with it too).
  [[nodiscard]] int write(std::string_view bytes);
  // Syncs the new file, renames it over the old one and syncs the directory:
  // 0, or the errno of the first step that failed (the old file stays when
  // it is one before the rename). Output that a run can make again (a
  // printed report) is renamed over unsynced: still whole, with no wait
  // for the disk.
  [[nodiscard]] int commit(bool synced = true);

 private:
  int fail(int err);
  std::string path_, name_, beside_;
  Fd dir_, fd_;
  int error_ = 0;
  bool committed_ = false;
};

// The whole file as bytes, through a FileReplacement: 0 or the errno.
[[nodiscard]] int replace_file(const std::string& path, std::string_view bytes);
// The same for output that a run can make again (commit unsynced).
[[nodiscard]] int replace_output_file(const std::string& path, std::string_view bytes);
// The bytes of a whole file (a host path, not followed when it is a link):
// false, with errno set, when it cannot be read.
[[nodiscard]] bool read_whole_file(const std::string& path, std::string& bytes);

// ---- The system's routines over string vectors (arguments consumed) ----
StringVector net_path(StringVector name, int* connection);
StringVector full_path(StringVector name, int* connection);
StringVector path_unc(StringVector name);
int file_exists(StringVector name, int message);
int file_name_valid(StringVector name);
[[nodiscard]] int Rename(StringVector old_name, StringVector new_name, int kind);
// Replaces the variable's path by its qualified form.
void qualify_path(StringVector* path, int directory_index);

}  // namespace zq
