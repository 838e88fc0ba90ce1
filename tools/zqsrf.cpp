// zqsrf: builds a settings file (DEFAULT.SRF) from its readable source.
//
//   zqsrf -o OUTPUT SOURCE
//
// Source: one setting a line, "<number> <type> <value>", the type one of
// flag (value 0 or 1), number (a signed 32-bit decimal) or text (the rest
// of the line after one blank, at most 126 bytes; \xHH writes the byte HH,
// \\ a backslash). Lines beginning with "##" and empty lines are comments.
// Numbers run from 1 to 319, each at most once.
//
// Output: random file of 128-byte records. Record 1 is the header (0xFF
// "ZQC", byte 9 = 4, byte 11 = 1); record n + 1 holds setting n for n = 1 to
// 320: bytes 0-1 the type (1 flag, 2 number, 3 text), bytes 2-5 the flag or
// number (little-endian), or bytes 2-127 the text filled with zero bytes.
#include "tools/source_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/bytes.h"

namespace {

using zq::tools::fail;

constexpr int kRecord = 128;
constexpr int kSettings = 320;
constexpr int kTextMax = 126;

std::string unescape(const std::string& s, const std::string& where) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) out += s[i] == '\\' ? zq::tools::escape_at(s, i, where) : s[i];
  return out;
}

bool parse_long(const std::string& s, long long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  *out = std::strtoll(s.c_str(), &end, 10);
  return *end == 0;
}

// One source line into its record.
void parse_line(const std::string& line, const std::string& where, std::vector<std::string>& records) {
  // "<number> <type>" and, after one blank, the value.
  size_t i = line.find_first_not_of(' ');
  size_t e = line.find(' ', i);
  std::string num = line.substr(i, e - i);
  i = e == std::string::npos ? line.size() : line.find_first_not_of(' ', e);
  if (i == std::string::npos) i = line.size();
  e = line.find(' ', i);
  std::string type = line.substr(i, e == std::string::npos ? std::string::npos : e - i);
  std::string value = e == std::string::npos ? "" : line.substr(e + 1);
  long long n = 0;
  if (!parse_long(num, &n) || n < 1 || n >= kSettings) fail(where, "setting number must be 1 to 319: " + num);
  std::string& rec = records[static_cast<size_t>(n)];
  if (!rec.empty()) fail(where, "setting " + num + " is given twice");
  rec.assign(kRecord, '\0');
  if (type == "text") {
    std::string t = unescape(value, where);
    if (t.size() > kTextMax) fail(where, "a text setting holds at most 126 bytes");
    rec[0] = 3;
    std::memcpy(rec.data() + 2, t.data(), t.size());
    return;
  }
  long long v = 0;
  if (!parse_long(value, &v)) fail(where, "the value of a " + type + " must be a number: " + value);
  if (type == "flag") {
    if (v != 0 && v != 1) fail(where, "a flag is 0 or 1");
    rec[0] = 1;
  } else if (type == "number") {
    if (v < INT32_MIN || v > INT32_MAX) fail(where, "a number setting is a signed 32-bit number");
    rec[0] = 2;
  } else {
    fail(where, "the type must be flag, number or text: " + type);
  }
  zq::le_put_i32(rec.data(), 2, static_cast<int32_t>(v));
}

}  // namespace

int main(int argc, char** argv) {
  zq::tools::ToolArgs args = zq::tools::one_source_args(argc, argv, "zqsrf");
  std::vector<std::string> records(kSettings + 1);
  zq::tools::each_source_line(args.source, [&](const std::string& line, const std::string& where) {
    parse_line(line, where, records);
  });
  std::string out(kRecord, '\0');
  std::memcpy(out.data(), "\xFFZQC", 4);
  out[9] = 4;
  out[11] = 1;
  for (int n = 1; n <= kSettings; ++n)
    out += n < kSettings && !records[static_cast<size_t>(n)].empty() ? records[static_cast<size_t>(n)] : std::string(kRecord, '\0');
  zq::tools::write_output(args.output, out);
  return 0;
}
