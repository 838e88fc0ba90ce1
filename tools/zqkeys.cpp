// zqkeys: builds the system variables file ZQ$SYS.VAR (the names of the
// logical keys) from the logical-key catalogue, and the header of the keys'
// named constants.
//
//   zqkeys -o OUTPUT [-n HEADER] SOURCE
//
// Source: one key a line, "<code> <NAME> <meaning>": the logical key code
// (513 to 2047), its name as written after "K_" (upper-case letters, digits
// and "_", beginning with a letter) and what the key does (the rest of the
// line, not empty). Lines beginning with "##" and empty lines are comments.
// Codes and names are each given once.
//
// Output: 16-bit little-endian words: one block of tag 0 and the count of
// keys, then per key its code, the name's length and the name's bytes.
//
// Header: per key "inline constexpr int kKey<Name> = <code>;", Name the key
// name in mixed case without its "_" (LINE_START: kKeyLineStart).
#include "tools/source_text.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/bytes.h"

namespace {

using zq::tools::fail;

struct Key {
  int code;
  std::string name, meaning;
};

bool name_ok(const std::string& n) {
  if (n.empty() || n.size() > 40 || !std::isupper(static_cast<unsigned char>(n[0]))) return false;
  for (char c : n)
    if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// LINE_START: LineStart.
std::string constant_name(const std::string& name) {
  std::string out;
  bool word_start = true;
  for (char c : name) {
    if (c == '_') {
      word_start = true;
      continue;
    }
    out += word_start ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    word_start = false;
  }
  return "kKey" + out;
}

Key parse_line(const std::string& line, const std::string& where) {
  char* end = nullptr;
  long code = std::strtol(line.c_str(), &end, 10);
  if (end == line.c_str() || code < 513 || code > 2047) fail(where, "a logical key code runs from 513 to 2047");
  std::string rest = end;
  size_t a = rest.find_first_not_of(' ');
  size_t e = a == std::string::npos ? std::string::npos : rest.find(' ', a);
  std::string name = a == std::string::npos ? "" : rest.substr(a, e == std::string::npos ? std::string::npos : e - a);
  size_t m = e == std::string::npos ? std::string::npos : rest.find_first_not_of(' ', e);
  if (!name_ok(name)) fail(where, "a key name is upper-case letters, digits and _, a letter first: " + name);
  if (m == std::string::npos) fail(where, "key " + name + " has no meaning written after its name");
  return {static_cast<int>(code), name, rest.substr(m)};
}

std::string names_file(const std::vector<Key>& keys) {
  std::string out;
  zq::le_append_u16(out, 0);
  zq::le_append_u16(out, static_cast<uint16_t>(keys.size()));
  for (const Key& k : keys) {
    zq::le_append_u16(out, static_cast<uint16_t>(k.code));
    zq::le_append_u16(out, static_cast<uint16_t>(k.name.size()));
    out += k.name;
  }
  return out;
}

std::string header(const std::vector<Key>& keys) {
  std::string h =
      "// The named logical keys, written by tools/zqkeys from data/keys/ZQSYSVAR.txt:\n"
      "// change that file, not this one. Included by shell/input/keys.h.\n\n";
  for (const Key& k : keys)
    h += "// K_" + k.name + ": " + k.meaning + "\ninline constexpr int " + constant_name(k.name) + " = " +
         std::to_string(k.code) + ";\n";
  h += "\n// Every logical key of the catalogue.\ninline constexpr LogicalKeyName kLogicalKeyNames[] = {\n";
  for (const Key& k : keys) h += "    {" + std::to_string(k.code) + ", \"" + k.name + "\"},\n";
  return h + "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  zq::tools::ToolArgs args = zq::tools::one_source_args(argc, argv, "zqkeys", true);
  std::vector<Key> keys;
  std::set<int> codes;
  std::set<std::string> names, constants;
  zq::tools::each_source_line(args.source, [&](const std::string& line, const std::string& where) {
    Key k = parse_line(line, where);
    if (!codes.insert(k.code).second) fail(where, "code given twice");
    if (!names.insert(k.name).second) fail(where, "name given twice: " + k.name);
    if (!constants.insert(constant_name(k.name)).second) fail(where, "two names make the one constant " + constant_name(k.name));
    keys.push_back(k);
  });
  zq::tools::write_output(args.output, names_file(keys));
  if (!args.names.empty()) zq::tools::write_output(args.names, header(keys));
  return 0;
}
