// zqsrf: builds a settings file (DEFAULT.SRF) from the settings catalogue,
// and the header of the settings' named constants.
//
//   zqsrf -o OUTPUT [-n HEADER] SOURCE
//
// Source: one setting a line, "<number> <type> <Name> <value> <meaning>",
// fields separated by blanks:
//   number   1 to 319, each at most once;
//   type     flag (value 0 or 1), number (a signed 32-bit decimal) or text
//            (the value between double quotes, at most 126 bytes; \xHH
//            writes the byte HH, \\ a backslash);
//   Name     a capital letter, then letters and digits, each name once;
//            "Name[k]" makes the settings of one name an array (one type,
//            k running from 0 without gaps);
//   range    for a number setting, optionally "[low..high]" after the
//            value: the values it may take, checked where they are typed;
//   meaning  the rest of the line, not empty.
// Lines beginning with "##" and empty lines are comments. Text settings are
// numbered below 256, and there are at most 64 of them (the store's text
// slots, which the four settings files share).
//
// Output: random file of 128-byte records. Record 1 is the header (0xFF
// "ZQC", byte 9 = 4, byte 11 = 1); record n + 1 holds setting n for n = 1 to
// 320: bytes 0-1 the type (1 flag, 2 number, 3 text), bytes 2-5 the flag or
// number (little-endian), or bytes 2-127 the text filled with zero bytes.
//
// Header: per name a constant typed by the setting's kind
// (FlagSetting, NumberSetting, TextSetting) holding its number, and the
// table kSettingNames of every setting (number, type, name, and a number
// setting's range when it has one).
#include "tools/source_text.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/bytes.h"

namespace {

using zq::tools::fail;

constexpr int kRecord = 128;
constexpr int kSettings = 320;
constexpr int kTextMax = 126;
// Text settings are numbered below 256 (the store has a slot for every
// setting, so their count has no limit of its own).
constexpr int kTextNumbers = 256;

struct Setting {
  int number = 0;
  int type = 0;       // 1 flag, 2 number, 3 text
  std::string name;   // without the index
  int index = -1;     // the index of an array element, else -1
  std::string range;  // "low, high" of a number setting that has a range, else empty
  std::string meaning;
  std::string record;
};

const char* const kTypeNames[] = {"", "flag", "number", "text"};
const char* const kKinds[] = {"", "FlagSetting", "NumberSetting", "TextSetting"};
const char* const kTypeEnums[] = {"", "kSetFlag", "kSetNumber", "kSetText"};

bool parse_long(const std::string& s, long long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  *out = std::strtoll(s.c_str(), &end, 10);
  return *end == 0;
}

// The next blank-separated word of the line from at; at moves past it.
std::string next_word(const std::string& line, size_t& at) {
  size_t a = line.find_first_not_of(' ', at);
  if (a == std::string::npos) a = line.size();
  size_t e = line.find(' ', a);
  if (e == std::string::npos) e = line.size();
  at = e;
  return line.substr(a, e - a);
}

// A quoted text from at (the opening quote); at moves past the closing one.
std::string quoted_text(const std::string& line, size_t& at, const std::string& where) {
  at = line.find_first_not_of(' ', at);
  if (at == std::string::npos || line[at] != '"') fail(where, "a text value is written between double quotes");
  std::string out;
  for (size_t i = at + 1; i < line.size(); ++i) {
    if (line[i] == '"') {
      at = i + 1;
      return out;
    }
    out += line[i] == '\\' ? zq::tools::escape_at(line, i, where) : line[i];
  }
  fail(where, "a text value lacks its closing double quote");
}

// "Name" or "Name[k]".
void parse_name(const std::string& word, Setting& s, const std::string& where) {
  size_t bracket = word.find('[');
  s.name = word.substr(0, bracket);
  bool ok = !s.name.empty() && std::isupper(static_cast<unsigned char>(s.name[0]));
  for (char c : s.name) ok = ok && std::isalnum(static_cast<unsigned char>(c));
  if (bracket != std::string::npos) {
    long long k = -1;
    ok = ok && word.back() == ']' && parse_long(word.substr(bracket + 1, word.size() - bracket - 2), &k) && k >= 0;
    s.index = static_cast<int>(k);
  }
  if (!ok) fail(where, "a name is a capital letter, then letters and digits, and may end in [index]: " + word);
}

// A number setting's "[low..high]" after its value, as "low, high" (empty
// when there is none); the value itself must lie in it.
std::string range_after(const std::string& line, size_t& at, long long value, const std::string& where) {
  size_t from = line.find_first_not_of(' ', at);
  if (from == std::string::npos || line[from] != '[') return {};
  size_t to = line.find(']', from), dots = line.find("..", from);
  long long low = 0, high = 0;
  if (to == std::string::npos || dots == std::string::npos || dots > to ||
      !parse_long(line.substr(from + 1, dots - from - 1), &low) || !parse_long(line.substr(dots + 2, to - dots - 2), &high) ||
      low > high || low < INT32_MIN || high > INT32_MAX)
    fail(where, "a range is [low..high], low not above high: " + line.substr(from));
  if (value < low || value > high) fail(where, "the value lies outside its range");
  at = to + 1;
  return std::to_string(low) + ", " + std::to_string(high);
}

void make_record(Setting& s, const std::string& line, size_t& at, const std::string& where) {
  s.record.assign(kRecord, '\0');
  s.record[0] = static_cast<char>(s.type);
  if (s.type == 3) {
    std::string t = quoted_text(line, at, where);
    if (t.size() > kTextMax) fail(where, "a text setting holds at most 126 bytes");
    std::memcpy(s.record.data() + 2, t.data(), t.size());
    return;
  }
  std::string value = next_word(line, at);
  long long v = 0;
  if (!parse_long(value, &v)) fail(where, std::string("the value of a ") + kTypeNames[s.type] + " must be a number: " + value);
  if (s.type == 1 && v != 0 && v != 1) fail(where, "a flag is 0 or 1");
  if (s.type == 2 && (v < INT32_MIN || v > INT32_MAX)) fail(where, "a number setting is a signed 32-bit number");
  zq::le_put_i32(s.record.data(), 2, static_cast<int32_t>(v));
  if (s.type == 2) s.range = range_after(line, at, v, where);
}

Setting parse_line(const std::string& line, const std::string& where) {
  Setting s;
  size_t at = 0;
  std::string num = next_word(line, at), type = next_word(line, at);
  long long n = 0;
  if (!parse_long(num, &n) || n < 1 || n >= kSettings) fail(where, "setting number must be 1 to 319: " + num);
  s.number = static_cast<int>(n);
  for (int t = 1; t <= 3; ++t)
    if (type == kTypeNames[t]) s.type = t;
  if (s.type == 0) fail(where, "the type must be flag, number or text: " + type);
  parse_name(next_word(line, at), s, where);
  make_record(s, line, at, where);
  size_t m = line.find_first_not_of(' ', at);
  if (m == std::string::npos) fail(where, "setting " + num + " has no meaning written after its value");
  s.meaning = line.substr(m);
  return s;
}

// The elements of each array have one type and the indexes 0 to n - 1.
void check_arrays(const std::vector<Setting>& all, const std::string& source) {
  std::map<std::string, std::vector<const Setting*>> arrays;
  for (const Setting& s : all)
    if (s.index >= 0) arrays[s.name].push_back(&s);
  for (const auto& [name, elements] : arrays) {
    std::vector<bool> seen(elements.size());
    for (const Setting* e : elements) {
      if (e->type != elements[0]->type) fail(source, name + ": the settings of an array have one type");
      if (static_cast<size_t>(e->index) >= seen.size() || seen[static_cast<size_t>(e->index)])
        fail(source, name + ": an array's indexes run from 0 without gaps, each once");
      seen[static_cast<size_t>(e->index)] = true;
    }
  }
}

void check_texts(const std::vector<Setting>& all, const std::string& source) {
  for (const Setting& s : all)
    if (s.type == 3 && s.number >= kTextNumbers)
      fail(source, "setting " + std::to_string(s.number) + " is a text: text settings are numbered below 256");
}

std::string settings_file(const std::vector<Setting>& all) {
  std::vector<const Setting*> by_number(kSettings + 1);
  for (const Setting& s : all) by_number[static_cast<size_t>(s.number)] = &s;
  std::string out(kRecord, '\0');
  std::memcpy(out.data(), "\xFFZQC", 4);
  out[9] = 4;
  out[11] = 1;
  for (int n = 1; n <= kSettings; ++n) {
    const Setting* s = by_number[static_cast<size_t>(n)];
    out += s ? s->record : std::string(kRecord, '\0');
  }
  return out;
}

std::string header(const std::vector<Setting>& all) {
  std::string h =
      "// The named settings, written by tools/zqsrf from data/settings/DEFAULT.txt:\n"
      "// change that file, not this one. Included by shell/core/setting_names.h.\n\n";
  std::map<std::string, std::vector<const Setting*>> arrays;
  for (const Setting& s : all) {
    if (s.index >= 0) {
      auto& elements = arrays[s.name];
      if (elements.size() <= static_cast<size_t>(s.index)) elements.resize(static_cast<size_t>(s.index) + 1);
      elements[static_cast<size_t>(s.index)] = &s;
      continue;
    }
    h += "// " + s.meaning + "\ninline constexpr " + kKinds[s.type] + " kSetting" + s.name + "{" +
         std::to_string(s.number) + "};\n";
  }
  for (const auto& [name, elements] : arrays) {
    h += "// " + elements[0]->meaning + "\ninline constexpr " + kKinds[elements[0]->type] + " kSetting" + name +
         "[] = {";
    for (size_t i = 0; i < elements.size(); ++i)
      h += std::string(i ? ", " : "") + kKinds[elements[0]->type] + "{" + std::to_string(elements[i]->number) + "}";
    h += "};\n";
  }
  h += "\n// Every setting of the catalogue.\ninline constexpr SettingName kSettingNames[] = {\n";
  for (const Setting& s : all) {
    std::string name = s.index >= 0 ? s.name + "[" + std::to_string(s.index) + "]" : s.name;
    h += "    {" + std::to_string(s.number) + ", " + kTypeEnums[s.type] + ", \"" + name + "\"" +
         (s.range.empty() ? "" : ", " + s.range) + "},\n";
  }
  return h + "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  zq::tools::ToolArgs args = zq::tools::one_source_args(argc, argv, "zqsrf", true);
  std::vector<Setting> all;
  std::map<int, std::string> numbers;
  std::map<std::string, std::string> names;
  zq::tools::each_source_line(args.source, [&](const std::string& line, const std::string& where) {
    Setting s = parse_line(line, where);
    if (!numbers.emplace(s.number, where).second) fail(where, "setting " + std::to_string(s.number) + " is given twice");
    std::string full = s.index >= 0 ? s.name + "[" + std::to_string(s.index) + "]" : s.name;
    if (!names.emplace(full, where).second) fail(where, "the name " + full + " is given twice");
    all.push_back(s);
  });
  for (const Setting& s : all)
    if ((s.index >= 0 && names.count(s.name)) || (s.index < 0 && names.count(s.name + "[0]")))
      fail(args.source, "the name " + s.name + " is both an array and a single setting");
  check_arrays(all, args.source);
  check_texts(all, args.source);
  zq::tools::write_output(args.output, settings_file(all));
  if (!args.names.empty()) zq::tools::write_output(args.names, header(all));
  return 0;
}
