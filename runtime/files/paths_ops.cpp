// File tests, name checks and renames.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/files/doserr.h"
#include "runtime/files/paths.h"

namespace zq {

namespace {

constexpr size_t kMaxNameLength = 255;  // the longest name one directory entry holds

std::string_view file_part(std::string_view name) {
  size_t cut = name.find_last_of("\\/:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

std::string_view directory_of(std::string_view full) {
  size_t cut = full.rfind('/');
  return cut == 0 ? std::string_view("/") : full.substr(0, cut);
}

// The characters a new file name may hold.
bool allowed_in_name(unsigned char c) {
  if (c == '#' || c == '$' || c == '%' || c == '&') return true;
  if (c < '-' || c == '/' || c == '`' || c == '|') return false;
  return !(c >= ';' && c <= '?') && !(c >= '[' && c <= '^');
}

// Renames without ever replacing an existing file. Where the file system
// cannot refuse a replacement itself, a hard link does (it fails when the new
// name exists) and the old name is then removed.
int rename_noreplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  if (unlink(from.c_str()) != 0) {
    int e = errno;
    unlink(to.c_str());
    return e;
  }
  return 0;
}

}  // namespace

bool file_exists_text(std::string_view name, int message) {
  std::string full = full_path_text(name);
  struct stat st;
  bool plain = false;
  if (stat(full.c_str(), &st) != 0) {
    paths_state().last_error = dos_error_code(errno);
  } else {
    // Directories, devices and hidden files (a leading '.') are not plain files.
    plain = S_ISREG(st.st_mode) && file_part(full).substr(0, 1) != ".";
    paths_state().last_error = plain ? 0 : 2;
  }
  if (!plain && message && paths_state().missing_file_notice)
    paths_state().missing_file_notice(message, name);
  return plain;
}

bool file_name_valid_text(std::string_view name) {
  if (name.find_first_of("?*") != std::string_view::npos) return false;
  std::string full = full_path_text(name);
  struct stat st;
  if (stat(full.c_str(), &st) == 0) return S_ISREG(st.st_mode);
  std::string_view part = file_part(name);
  if (part.empty() || part.size() > kMaxNameLength) return false;
  for (char c : part)
    if (!allowed_in_name(static_cast<unsigned char>(c))) return false;
  std::string dir(directory_of(full));
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool rename_text(std::string_view old_name, std::string_view new_name, int kind) {
  std::string from = full_path_text(old_name), to = full_path_text(new_name);
  trace_printf(1, "\nRename (%s, %s) ", from.c_str(), to.c_str());
  int err = rename_noreplace(from, to);
  int ok = err == 0;
  paths_state().last_error = dos_error_code(err);
  trace_printf(1, "%w = %d", ok);
  if (ok) return true;
  if (kind == 1) fatal_error(kErrRename, from, to, paths_state().last_error);
  if (kind == 2 && paths_state().rename_failed_prompt)
    paths_state().rename_failed_prompt(from, to);
  return false;
}

std::string qualify_path_text(std::string_view path, int directory_index) {
  if (path.find_first_of(":\\/") != std::string_view::npos) return full_path_text(path);
  std::string dir = paths_state().job_directory ? paths_state().job_directory(directory_index) : "";
  return dir + std::string(path);
}

}  // namespace zq
