// The path routines over string vectors.
#include "runtime/files/paths.h"

namespace zq {

// The argument is consumed by vec_take before the path is formed; the result is a separate vector
// built from the finished text.
StringVector net_path(StringVector name, int* connection) {
  return vec_copy(net_path_text(vec_take(name), connection));
}

StringVector full_path(StringVector name, int* connection) {
  return vec_copy(full_path_text(vec_take(name), connection));
}

StringVector path_unc(StringVector name) { return vec_copy(path_unc_text(vec_take(name))); }

int file_exists(StringVector name, int message) { return file_exists_text(vec_take(name), message); }

int file_name_valid(StringVector name) { return file_name_valid_text(vec_take(name)); }

int Rename(StringVector old_name, StringVector new_name, int kind) {
  // Both vectors are consumed before the rename starts, so they are gone even when kind 1 turns a
  // failure into a run-time error.
  std::string from = vec_take(old_name), to = vec_take(new_name);
  return rename_text(from, to, kind);
}

void qualify_path(StringVector* path, int directory_index) {
  // The variable is only viewed here; q holds its own text, so assigning over the variable
  // afterwards is sound.
  std::string q = qualify_path_text(vec_view(*path), directory_index);
  cat_assign(path, {vec_copy(q)});
}

}  // namespace zq
