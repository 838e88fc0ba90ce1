// zqkeys: builds the system variables file ZQ$SYS.VAR (the names of the
// logical keys) from its readable source.
//
//   zqkeys -o OUTPUT SOURCE
//
// Source: one key a line, "<code> <NAME>": the logical key code (513 to
// 2047) and its name as written after "K_" (letters, digits and "_").
// Lines beginning with "##" and empty lines are comments. Codes and names
// are each given once.
//
// Output: 16-bit little-endian words: one block of tag 0 and the count of
// keys, then per key its code, the name's length and the name's bytes.
#include "tools/source_text.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/bytes.h"

namespace {

using zq::tools::fail;

bool name_ok(const std::string& n) {
  if (n.empty() || n.size() > 40) return false;
  for (char c : n)
    if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  zq::tools::ToolArgs args = zq::tools::one_source_args(argc, argv, "zqkeys");
  std::vector<std::pair<int, std::string>> keys;
  std::set<int> codes;
  std::set<std::string> names;
  zq::tools::each_source_line(args.source, [&](const std::string& line, const std::string& where) {
    char* end = nullptr;
    long code = std::strtol(line.c_str(), &end, 10);
    std::string name = end;
    size_t a = name.find_first_not_of(' '), b = name.find_last_not_of(' ');
    name = a == std::string::npos ? "" : name.substr(a, b - a + 1);
    if (end == line.c_str() || code < 513 || code > 2047) fail(where, "a logical key code runs from 513 to 2047");
    if (!name_ok(name)) fail(where, "a key name is upper-case letters, digits and _: " + name);
    if (!codes.insert(static_cast<int>(code)).second) fail(where, "code given twice");
    if (!names.insert(name).second) fail(where, "name given twice: " + name);
    keys.emplace_back(static_cast<int>(code), name);
  });
  std::string out;
  zq::le_append_u16(out, 0);
  zq::le_append_u16(out, static_cast<uint16_t>(keys.size()));
  for (const auto& [code, name] : keys) {
    zq::le_append_u16(out, static_cast<uint16_t>(code));
    zq::le_append_u16(out, static_cast<uint16_t>(name.size()));
    out += name;
  }
  zq::tools::write_output(args.output, out);
  return 0;
}
