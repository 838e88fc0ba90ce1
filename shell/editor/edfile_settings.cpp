// The settings-file form of an edit buffer: one line per setting, written
// back as the file's 128-byte setting records.
//
// Line: the kind letter ('B' flag, 'L' number, 'S' text), the setting number
// from the second character, and the value from the column of field 11:
// flags "True" or "False", numbers in decimal (a number from 32 to 127 of a
// setting that holds a character shows as that character in quotes), texts
// as stored. The store numbers settings 1 to 319 (records 2 to 320).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/core/bytes.h"
#include "shell/core/settings.h"
#include "shell/editor/edfile.h"
#include "shell/editor/edfile_detail.h"
#include "shell/input/linefields.h"

namespace zq::edfile_detail {

namespace {

constexpr int kSettingRecords = kSettings;     // records 2 .. 320: settings 1 .. 319
constexpr int kOldMoved = 201, kOldMovedTo = 20;
constexpr int kOldClearedFirst = 200, kOldClearedLast = 249;

bool holds_character(int n) {
  return (n >= 151 && n <= 155) || (n >= 162 && n <= 175) || n == 186;
}

// The line of setting n from its record; empty when it defines nothing.
std::string line_of(int n, const unsigned char* rec, int value_col) {
  int kind = le_u16(rec, 0);
  std::string value;
  char letter;
  if (kind == kSetFlag) {
    letter = 'B';
    value = le_u32(rec, 2) ? "True" : "False";
  } else if (kind == kSetNumber) {
    letter = 'L';
    int32_t v = le_i32(rec, 2);
    value = holds_character(n) && v >= 32 && v <= 127 ? std::string{'\'', static_cast<char>(v), '\''} : std::to_string(v);
  } else if (kind == kSetText) {
    letter = 'S';
    const char* t = reinterpret_cast<const char*>(rec + 2);
    value.assign(t, strnlen(t, kSettingTextMax));
  } else {
    return {};
  }
  std::string line = letter + std::to_string(n);
  if (static_cast<int>(line.size()) < value_col) line.append(static_cast<size_t>(value_col) - line.size(), ' ');
  else line += ' ';
  return line + value;
}

// The record a line stands for (kind and value); false for a line that
// names no setting the store holds.
bool record_of(std::string_view line, int value_col, int& n, unsigned char* rec) {
  if (line.size() < 2) return false;
  n = std::atoi(std::string(line.substr(1, 6)).c_str());
  if (n <= 0 || n >= kSettings) return false;
  std::string_view value = static_cast<int>(line.size()) > value_col ? line.substr(static_cast<size_t>(value_col)) : std::string_view();
  std::memset(rec, 0, kSettingRecord);
  switch (line[0]) {
    case 'B':
      le_put_u16(rec, 0, kSetFlag);
      le_put_u32(rec, 2, !value.empty() && (value[0] == 'T' || value[0] == 't') ? 1 : 0);
      return true;
    case 'L': {
      le_put_u16(rec, 0, kSetNumber);
      int32_t v = value.size() >= 2 && value[0] == '\''
                      ? static_cast<unsigned char>(value[1])
                      : static_cast<int32_t>(std::strtol(std::string(value).c_str(), nullptr, 10));
      le_put_i32(rec, 2, v);
      return true;
    }
    case 'S': {
      le_put_u16(rec, 0, kSetText);
      size_t end = value.find_last_not_of(' ');
      std::string_view t = end == std::string_view::npos ? std::string_view() : value.substr(0, end + 1);
      // An empty text copies nothing (its view may have no data at all).
      if (!t.empty()) std::memcpy(rec + 2, t.data(), std::min<size_t>(t.size(), kSettingTextMax));
      return true;
    }
    default: return false;
  }
}

int value_column(const EditBuffer& b) { return field_col_w(kLastField, b.width); }

}  // namespace

std::vector<std::string> settings_lines(const EditBuffer& b, std::string_view file) {
  std::vector<std::string> lines;
  size_t records = file.size() / kSettingRecord;
  bool older = records >= 1 && static_cast<unsigned char>(file[11]) == 0;
  for (int n = 1; n < kSettingRecords; ++n) {
    // An older file's setting 201 is setting 20, and 200 to 249 are empty:
    // the store's numbering, taken here without writing the file.
    int from = older && n == kOldMovedTo ? kOldMoved : n;
    if (older && n >= kOldClearedFirst && n <= kOldClearedLast) continue;
    if (static_cast<size_t>(from + 1) > records) continue;
    const unsigned char* rec = reinterpret_cast<const unsigned char*>(file.data()) + static_cast<size_t>(from) * kSettingRecord;
    std::string line = line_of(n, rec, value_column(b));
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

std::string settings_image(const EditBuffer& b, const std::vector<std::string>& lines, std::string_view old_file) {
  size_t size = std::max<size_t>(old_file.size() / kSettingRecord, kSettingRecords) * kSettingRecord;
  std::string out(size, '\0');
  std::memcpy(out.data(), old_file.data(), std::min(old_file.size() / kSettingRecord * kSettingRecord, size));
  // Records 2 to 320 are the lines'; anything after them stays as it was.
  std::memset(out.data(), 0, kSettingRecords * static_cast<size_t>(kSettingRecord));
  std::memcpy(out.data(), "\xFFZQC", 4);  // signature
  out[9] = kFileSettings;                  // file type
  out[11] = 1;                             // numbering version
  for (const std::string& line : lines) {
    int n = 0;
    unsigned char rec[kSettingRecord];
    if (record_of(line, value_column(b), n, rec))
      std::memcpy(out.data() + static_cast<size_t>(n) * kSettingRecord, rec, kSettingRecord);
  }
  return out;
}

}  // namespace zq::edfile_detail
