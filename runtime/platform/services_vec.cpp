// The small platform services over string vectors.
#include "runtime/platform/lists.h"

namespace zq {

int marker_find(StringVector text, char c) { return marker_find_text(vec_take(text), c); }

}  // namespace zq
