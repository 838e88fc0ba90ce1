// Fuzzes the sample-record filter: the input's first four bytes are the
// record's time stamp (0: a record never called), the bytes up to the next
// zero byte the record's text, the rest a filter. No exception may leave
// the filter but the run-time error of a value list that is not closed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "casedata/answers/codechars.h"
#include "casedata/filter/filter.h"
#include "runtime/core/error_numbers.h"
#include "runtime/core/errors.h"

namespace {
int32_t fixed_word(const void*, int qn) { return qn * 7; }
void log_error(const void*, int, int) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  zq::errors_state().throw_for_tests = true;
  uint32_t stamp = 0;
  std::memcpy(&stamp, data, 4);
  std::string_view in(reinterpret_cast<const char*>(data) + 4, size - 4);
  size_t zero = in.find('\0');
  std::string_view text = zero == std::string_view::npos ? in : in.substr(0, zero);
  std::string_view filter = zero == std::string_view::npos ? std::string_view{} : in.substr(zero + 1);
  if (filter.size() > 4000) filter = filter.substr(0, 4000);
  zq::FilterOps ops;
  const char chars[] = ",&~!@$>=<%;#`_";
  for (int n = zq::kFilterOpFirst; n <= zq::kFilterOpLast; ++n) zq::filter_op_set(ops, n, chars[n - zq::kFilterOpFirst]);
  zq::filter_ops_use(ops);
  zq::SmsRecordFacts record{.record = nullptr, .fixed_word = fixed_word, .stamp = stamp, .log_error = log_error};
  try {
    zq::sms_filter_match(filter, text, record);
    zq::filter_state().special_as_numbers = true;
    zq::sms_filter_match(filter, text, record);
  } catch (const zq::RunTimeError& e) {
    if (e.number != zq::kErrValueListNotClosed) __builtin_trap();
  }
  zq::filter_reset();
  zq::code_chars_reset();
  return 0;
}
