// The print routine over string vectors.
#include "runtime/net/print.h"

namespace zq {

void print_raw(int channel, StringVector text) { print_raw_text(channel, vec_take(text)); }

}  // namespace zq
