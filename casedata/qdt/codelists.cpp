// The directory of the open code lists: made once, as one run of records,
// under the header's lock.
#include "casedata/qdt/qdt_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/net/semaphores.h"

namespace zq {

using namespace qdt_detail;

uint32_t qdt_code_list_directory(QdtHandle& h, uint32_t records) {
  if (h.channel <= 0 || records == 0 || h.length <= kQdtCodeListSlots) return 0;
  Transaction t(-1);
  header_lock(h, true);
  header_read(h);
  uint32_t first = le_u32(h.header.data(), kQdtAtCodeLists);
  if (first == 0) {
    first = std::max<uint32_t>(next_record(h), 2);
    set_next_record(h, first + records);
    for (uint32_t k = 0; k < records; ++k) {
      Record rec(static_cast<size_t>(h.length), 0);
      le_put_u16(rec.data(), kAtKind, kQdtCodeListDirectory);
      le_put_u32(rec.data(), kAtLink, k + 1 < records ? first + k + 1 : 0);
      le_put_u32(rec.data(), kAtBack, k > 0 ? first + k - 1 : 0);
      put(h, first + k, rec);
    }
    le_put_u32(h.header.data(), kQdtAtCodeLists, first);
    header_write(h);
  }
  header_unlock(h);
  return first;
}

}  // namespace zq
