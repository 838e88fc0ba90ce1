#include "shell/modules/macro_text.h"

#include "runtime/core/bytes.h"
#include "shell/input/dbcs.h"
#include "shell/input/keycodes.h"
#include "shell/input/keys.h"

namespace zq {

namespace {

constexpr uint16_t kNoKey = 0xFFFF;  // a record -1: no key, left out of the text

// The keys a token reads back as.
std::vector<uint16_t> keys_of(const std::string& token) {
  size_t pos = 0;
  KeySequence s = key_sequence_parse(token, pos, true, true);
  if (!s.error.empty()) return {};
  return s.keys;
}

// The interview's time or loop record at keys[at] with its text records
// (two bytes to a record, up to the record whose second byte is 0) as its
// bracketed form; used records in n. "" when the records do not end.
std::string text_record_token(const std::vector<uint16_t>& keys, size_t at, size_t& n) {
  std::string text;
  for (size_t i = at + 1; i < keys.size(); ++i) {
    uint8_t low = keys[i] & 0xFF, high = keys[i] >> 8;
    if (low != 0) text += static_cast<char>(low);
    if (high == 0) {
      n = i + 1 - at;
      return (keys[at] == kKeyQtime ? "[K_QTIME " : "[K_QLOOP ") + text + "]";
    }
    if (low == 0) return "";  // a byte after the end: no text form gives it back
    text += static_cast<char>(high);
  }
  return "";
}

// The token of the records from keys[at]: the form a person reads when it
// reads back as exactly those records, else the code's number. n is the
// number of records it stands for.
std::string token_at(const std::vector<uint16_t>& keys, size_t at, size_t& n) {
  uint16_t k = keys[at];
  n = 1;
  std::string token;
  if (k == kKeyQuestion && at + 1 < keys.size()) {
    token = "[K_QUESTION " + std::to_string(keys[at + 1]) + "]";
    n = 2;
  } else if (k == kKeyQtime || k == kKeyQloop) {
    token = text_record_token(keys, at, n);
  } else {
    token = key_name_text(k);
  }
  std::vector<uint16_t> back = keys_of(token);
  if (!token.empty() && back.size() == n && std::equal(back.begin(), back.end(), keys.begin() + static_cast<std::ptrdiff_t>(at)))
    return token;
  n = 1;
  return "[#" + std::to_string(k) + "]";
}

// In double-byte mode: a record that is a lead byte, with the byte of the
// record after it when that can be its trail byte (n 2: the two bytes, one
// character as it was typed), else its number (n 1), so that the compile
// never joins it with the text after it. Empty for any other record.
std::string double_byte_at(const std::vector<uint16_t>& keys, size_t at, size_t& n) {
  uint16_t k = keys[at];
  if (k >= 256 || !dbcs_lead(static_cast<unsigned char>(k))) return "";
  constexpr uint16_t kFirstTrail = 0x40;
  if (at + 1 < keys.size() && keys[at + 1] >= kFirstTrail && keys[at + 1] < 256 && keys[at + 1] != 0x7F) {
    n = 2;
    return {static_cast<char>(k), static_cast<char>(keys[at + 1])};
  }
  n = 1;
  return "[#" + std::to_string(k) + "]";
}

// A line ends with its last key: a blank there is written "\ ", which an
// editor that drops trailing blanks keeps.
void end_line(std::string& out, std::string& line) {
  if (!line.empty() && line.back() == ' ') line.insert(line.size() - 1, "\\");
  out += line;
  out += '\n';
  line.clear();
}

bool has_control_character(std::string_view line) {
  for (char c : line)
    if (static_cast<unsigned char>(c) < 32) return true;
  return false;
}

}  // namespace

std::string macro_text_form(const std::vector<uint16_t>& keys, MacroLineShown shown) {
  std::string out, line;
  bool ended = false;  // the last record was an Enter
  int lines = 0;
  auto end_this_line = [&] {
    end_line(out, line);
    if (shown) shown(++lines);
  };
  for (size_t at = 0; at < keys.size();) {
    if (keys[at] == kNoKey) {
      ++at;
      continue;
    }
    if (keys[at] == kKeyEnter) {
      end_this_line();
      ended = true;
      ++at;
      continue;
    }
    size_t n = 1;
    std::string character = double_byte_at(keys, at, n);
    line += character.empty() ? token_at(keys, at, n) : character;
    at += n;
    ended = false;
  }
  if (!line.empty() || ended) end_this_line();
  return out;
}

MacroCompiled macro_text_compile(std::string_view text, MacroLineShown shown) {
  MacroCompiled r;
  int number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (++number > 1) r.keys.push_back(kKeyEnter);
    if (shown) shown(number);
    if (has_control_character(line)) {
      r.errors.push_back({number, "A control character: not a line of keys", ""});
      continue;
    }
    size_t pos = 0;
    KeySequence s = key_sequence_parse(line, pos, true, true);
    if (!s.error.empty()) r.errors.push_back({number, s.error, s.name});
    r.keys.insert(r.keys.end(), s.keys.begin(), s.keys.end());
  }
  if (!r.errors.empty()) r.keys.clear();
  return r;
}

std::string keystroke_file_bytes(const std::vector<uint16_t>& keys) {
  std::string bytes;
  for (uint16_t k : keys) le_append_u16(bytes, k);
  return bytes;
}

}  // namespace zq
