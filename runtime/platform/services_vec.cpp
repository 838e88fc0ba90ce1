// The small platform services over string vectors.
#include "runtime/platform/lists.h"
#include "runtime/platform/tempname.h"

namespace zq {

StringVector temp_name(StringVector prefix, StringVector suffix) {
  std::string p = vec_take(prefix), s = vec_take(suffix);
  return vec_copy(temp_name_text(p, s));
}

int temp_open(StringVector prefix, StringVector suffix, char mode, int record_length) {
  std::string p = vec_take(prefix), s = vec_take(suffix);
  return temp_open_text(p, s, mode, record_length);
}

int marker_find(StringVector text, char c) { return marker_find_text(vec_take(text), c); }

}  // namespace zq
