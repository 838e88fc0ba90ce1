// The string-vector form of sem_open, apart so that code over plain texts
// needs nothing of the string store.
#include "runtime/net/semaphores.h"
#include "runtime/strings/vstore.h"

namespace zq {

uint32_t sem_open_vec(StringVector name) { return sem_open(vec_take(name)); }

}  // namespace zq
