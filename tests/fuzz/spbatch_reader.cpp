// Fuzzes SPBATCH's command-file reader and the tests of a Select: the input
// is a command file. Every statement read is tested against an empty record
// and its time ranges are read again; no exception may leave either, and
// every fault names its line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/errors.h"
#include "sample/modules/spbatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zq::errors_state().throw_for_tests = true;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  static const std::vector<std::string> names = {"#list", "#substatus", "#subsample", "#group", "#group2", "#operator",
                                                 "#field6", "#comment", "#attributes", "#appointment", "#quota",
                                                 "#timekey", "#time2", "#count", "#field14", "#parm", "#field16",
                                                 "#word168", "#field18"};
  std::vector<std::string> faults;
  std::vector<zq::BatchStatement> st = zq::spbatch_read(text, names, faults);
  for (const std::string& f : faults)
    if (f.rfind("line ", 0) != 0) __builtin_trap();
  for (const zq::BatchStatement& s : st)
    for (const zq::BatchLine& l : s.lines) {
      zq::spbatch_number_in(l.value, 7);
      std::string why;
      zq::spbatch_time_in(l.value, 1721000000, &why);
    }
  return 0;
}
