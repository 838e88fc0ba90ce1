// The check of a work file before it is used: a header of ours, links that
// stay inside the file, no loops, and a line count that agrees with the
// lines. A file that fails is refused with the reason, and left as it is.
#include <cstring>
#include <vector>

#include "runtime/core/bytes.h"
#include "shell/editor/edfile_detail.h"

namespace zq::edfile_detail {

namespace {

// The lines of the reasons message.
constexpr int kReasonHeader = 1, kReasonPastEnd = 2, kReasonLoop = 3, kReasonCount = 4;
constexpr int kMaxChain = 64995 / kLineTextBytes + 1;

}  // namespace

int check_work_file(EditBuffer& b, int expected_type) {
  uint32_t records = edbuf_record_count(b);
  if (records < 2 || !edbuf_get(b, 1) || std::memcmp(b.rec, "\xFFZQC", 4) != 0) return kReasonHeader;
  EditFileHeader h = header_decode(b.rec);
  if (h.file_type != expected_type) return kReasonHeader;
  std::vector<uint8_t> seen(records + 1, 0);
  auto inside = [&](uint32_t r) { return r >= 2 && r <= records; };
  uint32_t r = h.first_line, count = 0;
  for (;;) {
    if (!inside(r)) return kReasonPastEnd;
    if (seen[r]) return kReasonLoop;
    seen[r] = 1;
    if (++count > records) return kReasonLoop;
    edbuf_get(b, r);
    uint32_t next = le_u16(b.rec, kLinkNext);
    // The continuation chain stays inside the file and ends.
    uint32_t c = le_u16(b.rec, kLinkCont);
    for (int n = 0; c != 0; ++n) {
      if (!inside(c)) return kReasonPastEnd;
      if (n > kMaxChain || seen[c]) return kReasonLoop;
      seen[c] = 2;
      edbuf_get(b, c);
      c = le_u16(b.rec, kLinkCont);
    }
    if (next == 0) break;
    r = next;
  }
  if (count != h.lines) return kReasonCount;
  return 0;
}

}  // namespace zq::edfile_detail
