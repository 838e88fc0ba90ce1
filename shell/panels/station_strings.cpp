/*
 * Keeps the station strings in one static state, treats string 1 as a list of separated words, and
 * converts all eight strings to and from the bytes of a file of fixed-size records. Reading and
 * replacing a word share one search, and the expansion of panel text reads its words the same way.
 * Changed words stay in memory until station_strings_save is called. The hooks must be set first:
 * without them the setting counts as off and there is no file to read or write.
 */
#include "shell/panels/station_strings.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "runtime/core/bytes.h"
#include "runtime/files/paths.h"
#include "shell/panels/directive.h"
#include "shell/panels/field_kind.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

StationStringsState g_station;

// The order of the strings in the file.
constexpr int kFileOrder[kStationStrings] = {1, 2, 3, 4, 5, 6, 7, 0};
constexpr size_t kFirstChars = kStationRecord - 2;
// The largest length the two-byte count can hold; longer strings are cut so that count and data
// agree.
constexpr size_t kLongest = 0xFFFF;

bool enabled() { return g_station.hooks.enabled && g_station.hooks.enabled(); }

// Where word n begins in the list (npos when the list has fewer words).
size_t word_start(std::string_view list, int n) {
  if (n < 1) return std::string_view::npos;
  size_t at = 0;
  // In "A|B|C" word 3 starts at 4, past the separators at 1 and 3. A list ending in a separator
  // has an empty last word that starts at the list's end.
  for (int k = 1; k < n; ++k) {
    at = list.find(g_station.separator, at);
    if (at == std::string_view::npos) return at;
    ++at;
  }
  return at;
}

}  // namespace

StationStringsState& station_strings_state() { return g_station; }

void station_strings_reset() {
  StationStringsHooks hooks = g_station.hooks;
  g_station = StationStringsState{};
  g_station.hooks = hooks;
}

std::string panel_word(int n) {
  std::string_view list = g_station.strings[1];
  size_t at = word_start(list, n);
  if (at == std::string_view::npos) return {};
  // After the last word no separator is found; the count is then huge and substr stops at the end
  // of the list.
  return std::string(list.substr(at, list.find(g_station.separator, at) - at));
}

void panel_word_set(int n, std::string_view text) {
  if (!enabled()) return;
  std::string& list = g_station.strings[1];
  size_t at = word_start(list, n);
  if (at == std::string_view::npos) return;
  if (n == 1 && panels_state().frame.form_mode && panel_word_confirm(panel_word(1), std::string(text)) != 0) return;
  size_t end = list.find(g_station.separator, at);
  // The tail keeps its separator: "XY" for word 2 of "A|B|C" gives "A|XY|C".
  list = list.substr(0, at) + std::string(text) + (end == std::string::npos ? std::string() : list.substr(end));
}

std::string panel_words_expand(std::string_view text) {
  // The runner goes first, so references in its output are replaced too, while inserted words are
  // not scanned again.
  std::string t = g_station.hooks.run_sub ? g_station.hooks.run_sub(text) : std::string(text);
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    bool ref = t[i] == '{' && i + 2 < t.size() && (t[i + 1] == 'v' || t[i + 1] == 'V') &&
               std::isdigit(static_cast<unsigned char>(t[i + 2]));
    size_t close = ref ? t.find('}', i) : std::string::npos;
    // Only digits may stand between the v and the brace: "{v12}" is a reference, "{v1x}" is copied
    // as it stands.
    if (close == std::string::npos || t.find_first_not_of("0123456789", i + 2) != close) {
      out += t[i];
      continue;
    }
    out += panel_word(leading_number(std::string_view(t).substr(i + 2)));
    i = close;
  }
  return out;
}

int panel_word_confirm(std::string_view old_word, std::string new_word) {
  auto confirm = g_station.hooks.confirm;
  if (!confirm) return 0;
  int result = confirm(old_word, new_word);
  while (result != 0) {
    // The window starts with the refused word; cancelling it returns the last refusal.
    StrVar word(vec_copy(new_word));
    if (prompt_window(kPanelWordCorrect, {word}) == kPanelCancelled) break;
    new_word = std::string(word.view());
    result = confirm(old_word, new_word);
  }
  return result;
}

// A string of 300 characters fills three records, with 126, 128 and 46 characters; an empty one
// still takes one.
std::string station_strings_bytes(const std::string (&strings)[kStationStrings]) {
  std::string out;
  for (int index : kFileOrder) {
    std::string_view s = strings[index];
    s = s.substr(0, kLongest);
    std::string record(kStationRecord, '\0');
    le_put_u16(record.data(), 0, static_cast<uint16_t>(s.size()));
    size_t first = std::min(s.size(), kFirstChars);
    std::copy_n(s.data(), first, record.data() + 2);
    out += record;
    for (size_t at = first; at < s.size(); at += kStationRecord) {
      record.assign(kStationRecord, '\0');
      std::copy_n(s.data() + at, std::min<size_t>(kStationRecord, s.size() - at), record.data());
      out += record;
    }
  }
  return out;
}

bool station_strings_parse(std::string_view bytes, std::string (&strings)[kStationStrings]) {
  std::string read[kStationStrings];
  size_t at = 0;
  for (int index : kFileOrder) {
    if (at + kStationRecord > bytes.size()) return false;
    size_t length = le_u16(bytes.data(), at);
    // The characters take the rest of the first record and whole records after it.
    size_t records = 1 + (length > kFirstChars ? (length - kFirstChars + kStationRecord - 1) / kStationRecord : 0);
    if (at + records * kStationRecord > bytes.size()) return false;
    std::string s(bytes.substr(at + 2, std::min(length, kFirstChars)));
    for (size_t r = 1; r < records; ++r)
      s += bytes.substr(at + r * kStationRecord, std::min<size_t>(kStationRecord, length - s.size()));
    read[index] = std::move(s);
    at += records * kStationRecord;
  }
  // The caller's strings change only here, once all eight have been read whole.
  std::move(std::begin(read), std::end(read), std::begin(strings));
  return true;
}

int station_strings_save() {
  std::string name = g_station.hooks.file ? g_station.hooks.file() : std::string();
  if (name.empty()) return 0;
  return replace_file(full_path_text(name), station_strings_bytes(g_station.strings));
}

bool station_strings_load() {
  std::string name = g_station.hooks.file ? g_station.hooks.file() : std::string();
  if (name.empty()) return false;
  std::ifstream in(full_path_text(name), std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return station_strings_parse(bytes, g_station.strings);
}

}  // namespace zq
