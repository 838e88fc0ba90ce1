// The layout table reader.
#include "shell/editor/layout.h"

#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/files/msgfile.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/strings/nocase.h"
#include "shell/core/jobs.h"
#include "shell/editor/edmessages.h"

namespace zq {

namespace {

// Loads the index of the layout table into memory and answers lookups by entry number, file type,
// line character or help number. Loading leaves the file's channel open, because texts are read
// only when first asked for and check rules are split only after that; a bit per entry records
// what is already there. The state is shared by all functions here, and references or views they
// return into it last only until the table is loaded again, freed or reset.
LayoutTableState g_layout;
const std::string kEmpty;

constexpr int kSystemPath = 7;

std::string table_path() {
  if (!g_layout.path.empty()) return g_layout.path;
  std::string dir = job_state().data_path[kSystemPath];
  if (dir.empty()) dir = rt_config().config_dir;
  // The file name is appended as it is, so the directory has to end with its own separator.
  return dir + kLayoutFileName;
}

void build_derived() {
  for (auto& s : g_layout.line_starts) s.clear();
  for (auto& s : g_layout.section_start) s = 0;
  // Until the first section entry, layout starts count for type 0. A section entry with a type of
  // 5 or more leaves type alone, so starts after it still go to the section before.
  int type = 0;
  for (size_t i = 0; i < g_layout.entries.size(); ++i) {
    const LayoutEntry& e = g_layout.entries[i];
    if (e.kind == kLayoutStart && e.second == 0) g_layout.line_starts[type] += static_cast<char>(e.first);
    if (e.kind == kLayoutSection && e.first < kLayoutTypes) {
      type = e.first;
      // Stores the entry after the section's own, which also keeps 0 free to mean no section: a
      // section entry at index 12 gives 13.
      g_layout.section_start[type] = static_cast<uint16_t>(i + 1);
    }
  }
}

std::vector<std::string> current_variants() {
  std::vector<std::string> names;
  // With no names, the default body of each text is chosen.
  if (!g_layout.variants) return names;
  const MessageState& m = msg_state();
  for (int k = 0; k < m.variants_used && k < kMsgVariants; ++k) names.emplace_back(vec_view(m.variants[k].name));
  return names;
}

const std::string& text_of(int i, bool b) {
  if (i < 0 || static_cast<size_t>(i) >= g_layout.entries.size() || !g_layout.channel) return kEmpty;
  size_t k = static_cast<size_t>(i);
  uint8_t bit = b ? 2 : 1;
  std::string& slot = b ? g_layout.text_b[k] : g_layout.text_a[k];
  if (!(g_layout.loaded[k] & bit)) {
    uint32_t offset = b ? g_layout.entries[k].text_b : g_layout.entries[k].text_a;
    std::string raw = offset ? vec_take(msg_read_text(offset, g_layout.channel, true)) : std::string();
    // The variant is chosen once, at the first read. Changing the variants later does not alter
    // texts already held; that takes a reload.
    slot = layout_select_variant(raw, current_variants());
    g_layout.loaded[k] |= bit;
  }
  return slot;
}

// Where the body of a variant text begins: after a condition between '?',
// a help reference between '!', a '~' and a backquote.
size_t body_start(std::string_view t) {
  size_t at = 0;
  if (!t.empty() && t[0] == '?') {
    // Without a closing '?' the whole text counts as prefix and the body is empty.
    size_t q = t.find('?', 1);
    at = q == std::string_view::npos ? t.size() : q + 1;
  }
  if (at < t.size() && t[at] == '!') {
    // The search skips one character after the opening '!', so "!!" does not close at once. In
    // "?a?!12!~Name" the condition ends at 3, the reference at 7 and the '~' at 8, where the body
    // begins.
    size_t q = t.find('!', at + 2);
    at = q == std::string_view::npos ? t.size() : q + 1;
  }
  if (at < t.size() && t[at] == '~') ++at;
  if (at < t.size() && t[at] == '`') ++at;
  return at;
}

}  // namespace

LayoutTableState& layout_state() { return g_layout; }

void layout_reset() {
  // The channel must be closed before the state is replaced, or its number would be lost. Unlike
  // freeing alone, the reset also clears the path and the variants switch.
  spec_keywords_free();
  g_layout = LayoutTableState{};
}

std::string layout_select_variant(std::string_view text, const std::vector<std::string>& names) {
  if (text.find("\n&") == std::string_view::npos) return std::string(text);
  size_t start = body_start(text);
  std::string prefix(text.substr(0, start));
  std::string_view body = text.substr(start);
  // The order of names decides, not the order in the text: the first name with a matching marker
  // wins. "~Day\n&X\nTag" gives "~Tag" for the name X and "~Day" when no name matches.
  for (const std::string& name : names) {
    for (size_t at = body.find("\n&"); at != std::string_view::npos; at = body.find("\n&", at + 1)) {
      size_t eol = body.find('\n', at + 2);
      std::string_view marker = body.substr(at + 2, eol == std::string_view::npos ? std::string_view::npos : eol - at - 2);
      // A marker on the last line, with no line break after it, has no body and is passed over.
      if (!equal_nocase(marker, name) || eol == std::string_view::npos) continue;
      std::string_view rest = body.substr(eol + 1);
      return prefix + std::string(rest.substr(0, rest.find("\n&")));
    }
  }
  return prefix + std::string(body.substr(0, body.find("\n&")));
}

std::vector<std::string> rule_directives(std::string_view rule) {
  std::vector<std::string> out;
  // Anything before the first '{' is dropped, and a rule without one gives an empty list: "{Q{>5"
  // yields "{Q" and "{>5".
  for (size_t at = rule.find('{'); at != std::string_view::npos;) {
    size_t next = rule.find('{', at + 1);
    out.emplace_back(rule.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    at = next;
  }
  return out;
}

const std::vector<std::string>& layout_rules(int i) {
  static const std::vector<std::string> kNone;
  if (i < 0 || static_cast<size_t>(i) >= g_layout.rules.size()) return kNone;
  size_t k = static_cast<size_t>(i);
  if (!(g_layout.loaded[k] & 4)) {
    // Fetching the rule text sets its own bit in loaded; bit 4 is added only afterwards, so an
    // entry whose rule is empty is not split again either.
    g_layout.rules[k] = rule_directives(spec_keyword_name(i));
    g_layout.loaded[k] |= 4;
  }
  return g_layout.rules[k];
}

void spec_keywords_load() {
  // Closes the channel of a table loaded before, which the open below would otherwise overwrite.
  spec_keywords_free();
  int window = edit_working_open();
  g_layout.channel = OPEN(vec_copy(table_path()), 'B', 0);
  IndexedFileHeader h = indexed_file_header(g_layout.channel, kLayoutEntrySize);
  std::string raw(h.index_size, '\0');
  size_t got = channel_read_at(g_layout.channel, h.index_offset, raw.data(), raw.size());
  // Counts the entries from the bytes really read, so a short index gives fewer entries and an
  // incomplete last one is dropped.
  size_t n = got / kLayoutEntrySize;
  g_layout.entries.assign(n, LayoutEntry{});
  for (size_t k = 0; k < n; ++k) {
    const char* p = raw.data() + k * kLayoutEntrySize;
    LayoutEntry& e = g_layout.entries[k];
    e.first = static_cast<uint8_t>(p[0]);   // first value
    e.second = static_cast<uint8_t>(p[1]);  // second value
    e.kind = static_cast<uint8_t>(p[2]);    // kind
    e.text_a = le_u32(p, 3);                // text A
    e.text_b = le_u32(p, 7);                // text B
  }
  // These arrays run parallel to entries. The text lookup checks an index against entries alone,
  // so each must have the same length.
  g_layout.text_a.assign(n, std::string());
  g_layout.text_b.assign(n, std::string());
  g_layout.loaded.assign(n, 0);
  g_layout.rules.assign(n, {});
  build_derived();
  edit_working_close(window);
}

void spec_keywords_free() {
  if (g_layout.channel) CLOSE(g_layout.channel);
  // Zero marks the table as not loaded, and a second call then closes nothing. The path and
  // variants switch are kept, so a reload uses the same settings.
  g_layout.channel = 0;
  g_layout.entries.clear();
  g_layout.text_a.clear();
  g_layout.text_b.clear();
  g_layout.loaded.clear();
  g_layout.rules.clear();
  for (auto& s : g_layout.line_starts) s.clear();
  for (auto& s : g_layout.section_start) s = 0;
}

void spec_keywords_reload() { spec_keywords_load(); }
bool spec_keywords_loaded() { return g_layout.channel != 0; }

int layout_count() { return static_cast<int>(g_layout.entries.size()); }

const LayoutEntry& layout_entry(int i) {
  // Stands in for an index out of range; its kind 0 matches no layout kind, so searches pass over
  // it.
  static const LayoutEntry none;
  if (i < 0 || static_cast<size_t>(i) >= g_layout.entries.size()) return none;
  return g_layout.entries[static_cast<size_t>(i)];
}

const std::string& layout_text_a(int i) { return text_of(i, false); }
const std::string& spec_keyword_name(int i) { return text_of(i, true); }

int layout_section_start(int file_type) {
  return file_type >= 0 && file_type < kLayoutTypes ? g_layout.section_start[file_type] : 0;
}

int layout_section_end(int start) {
  // The end is exclusive and is the index of the next section's own entry. With starts 13 and 41
  // in a table of 60 entries, start 13 ends at 40 and start 41 at 60.
  int end = layout_count();
  for (uint16_t s : g_layout.section_start)
    if (s > start && s - 1 < end) end = s - 1;
  return end;
}

std::string_view layout_line_starts(int file_type) {
  return file_type >= 0 && file_type < kLayoutTypes ? std::string_view(g_layout.line_starts[file_type]) : std::string_view();
}

int layout_find(int file_type, char c) {
  int start = layout_section_start(file_type);
  if (start == 0) return -1;
  int end = layout_section_end(start);
  for (int i = start; i < end; ++i) {
    const LayoutEntry& e = layout_entry(i);
    // The cast lets characters above 127 match the unsigned byte of the table. Entries with a
    // label are skipped, since they do not start a layout.
    if (e.kind == kLayoutStart && e.second == 0 && e.first == static_cast<uint8_t>(c)) return i;
  }
  return -1;
}

int layout_help(int number) {
  // Searches the whole table, not one section, and the first match wins.
  for (int i = 0; i < layout_count(); ++i)
    if (layout_entry(i).kind == kLayoutHelp && layout_entry(i).first == number) return i;
  return -1;
}

}  // namespace zq
