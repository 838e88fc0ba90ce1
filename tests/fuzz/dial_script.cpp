// Fuzzes the dial script reader: any bytes read as a script give sections
// of commands with at most ten arguments each, numbered within the text's
// lines, and faults that name the script and a line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "comms/dialer/dialer_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> words = {"SEND", "WAIT",      "DIAL", "EXPECT", "LINE",    "RECEIVE", "RUN",
                                                 "RESPONSE", "PLAY", "EXPECTSEQ", "CALL", "RECORD", "WAITFOR", "IF"};
  static const std::vector<std::string> sections = {"[SETUP]",  "[DIAL]", "[HANGUP]", "[LOGOFF]",
                                                    "[RECORD]", "[PLAY]", "[SEARCH]"};
  std::string_view text(reinterpret_cast<const char*>(data), size);
  zq::Script s = zq::script_read("F.DIA", text, "JOB", words, sections);
  int lines = 1;
  for (char c : text) lines += c == '\n';
  for (const zq::ScriptSection& sec : s.sections)
    for (const zq::ScriptCommand& c : sec.commands)
      if (c.args.size() > 10 || c.command < 0 || c.command > 14 || c.line < 1 || c.line > lines) __builtin_trap();
  for (const std::string& f : s.faults)
    if (f.rfind("F.DIA line ", 0) != 0) __builtin_trap();
  return 0;
}
