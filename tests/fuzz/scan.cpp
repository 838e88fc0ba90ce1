// Fuzzes the number scanner and the text-to-number reader. The first byte
// picks the scanning mode and the limit; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/errors.h"
#include "runtime/core/heap.h"
#include "runtime/strings/convert.h"
#include "runtime/strings/scan.h"
#include "runtime/strings/vstore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  zq::errors_state().throw_for_tests = true;
  zq::ScanState& st = zq::scan_state();
  st.filter_mode = data[0] % 3;
  st.filter_terminator = ':';
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (text.size() > 60000) text = text.substr(0, 60000);
  zq::ScanStep step = zq::scan_number(text);
  if (step.used > text.size()) __builtin_trap();
  // Walk the whole text with the cursor forms.
  zq::StringVector var = 0;
  zq::cat_assign(&var, {zq::vec_borrow(text)});
  zq::ScanCursor c;
  for (int guard = 0; c.position <= text.size() && guard < 100000; ++guard) {
    uint16_t before = c.position;
    zq::vec_scan_number(var, c);
    if (c.position <= before) __builtin_trap();  // the cursor always moves on
  }
  zq::ScanCursor limited;
  limited.limit = data[0];
  zq::vec_scan_number_n(var, limited);
  for (char letter : std::string_view("XOUILFD")) {
    zq::NumberResult r;
    zq::number_read_text(letter, text, r);
    zq::vec_take(zq::vstr_of_number(letter == 'X' ? 'E' : letter, zq::NumberArg(r.d)));
  }
  zq::strfree({&var});
  zq::scan_reset();
  zq::strings_reset();
  zq::heaps_reset();
  return 0;
}
