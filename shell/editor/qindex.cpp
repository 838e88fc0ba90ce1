// The question index of an edit buffer: for every question line its line
// number, record and mark mask, sorted by line number; the entry that
// governs a line is the last one whose line number is not above it.
// Entry 0 is an empty entry; a free entry has line number 0.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "runtime/core/bytes.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edmessages.h"
#include "shell/editor/linecursor.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr int kEntry = 6;

EditBuffer& cur() { return *edbuf_current(); }

using Entries = std::vector<QuestionIndexEntry>;

bool before(const QuestionIndexEntry& e, int line) { return e.line < line; }

// The first entry (after the empty entry 0) whose line is at or after line.
Entries::iterator first_at(Entries& v, int line) {
  return std::lower_bound(v.begin() + 1, v.end(), line, before);
}

void counted(EditBuffer& b) { b.qindex_count = static_cast<uint16_t>(b.qindex.size()); }

bool keeps_index(const EditBuffer& b) { return !(b.flags & kBufNoIndex) && b.qindex_holds == 0; }

// Kinds 2 and 5: n lines deleted from line on. The entries of the deleted
// lines go; the governing entry is the last one before them.
void deleted(EditBuffer& b, int line, int n) {
  Entries& v = b.qindex;
  auto from = first_at(v, line), to = first_at(v, line + n);
  for (auto it = to; it != v.end(); ++it) it->line = static_cast<uint16_t>(it->line - n);
  size_t governing = static_cast<size_t>(from - v.begin()) - 1;
  v.erase(from, to);
  counted(b);
  b.qindex_pos = static_cast<uint16_t>(governing);
  b.mask = v[governing].mask;
  qindex_sort();
}

// Entries at or after line move down by n.
void shifted(EditBuffer& b, int line, int n) {
  for (auto it = first_at(b.qindex, line); it != b.qindex.end(); ++it) it->line = static_cast<uint16_t>(it->line + n);
}

// Kind 3: the line's entry made, changed, or (record -1) taken out.
void changed(EditBuffer& b, int record, int line, std::string_view text) {
  Entries& v = b.qindex;
  auto at = first_at(v, line);
  bool found = at != v.end() && at->line == line;
  if (record == -1) {
    if (found) v.erase(at);
  } else {
    QuestionIndexEntry e{static_cast<uint16_t>(line), static_cast<uint16_t>(record), question_mask(text, b.width)};
    if (found) *at = e;
    else v.insert(at, e);
  }
  counted(b);
  qindex_locate();
}

}  // namespace

QuestionIndexEntry qindex_entry(const EditBuffer& b, int k) {
  if (k < 0 || static_cast<size_t>(k) >= b.qindex.size()) return {};
  return b.qindex[static_cast<size_t>(k)];
}

uint16_t question_mask(std::string_view text, int width) {
  std::string part = marked_slice(text, 1, 2 * width + 1);
  while (!part.empty() && part.back() == ' ') part.pop_back();
  std::string_view s = part;
  // Leading marks: the text from two bytes after its second mark byte.
  if (!s.empty() && s[0] == kMarkByte) {
    size_t second = s.find(kMarkByte, 1);
    s = second == std::string_view::npos || second + 2 > s.size() ? std::string_view() : s.substr(second + 2);
  }
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  uint16_t mask = 0;
  for (; i < s.size(); ++i) {
    const char* at = s[i] ? std::strchr(kMarkLetters, s[i]) : nullptr;
    if (at) mask = static_cast<uint16_t>(mask | 1u << (at - kMarkLetters));
  }
  return mask;
}

void qindex_update(int kind, int record, int line, std::string_view text) {
  EditBuffer& b = cur();
  if (!keeps_index(b)) return;
  switch (kind) {
    case 1:
      shifted(b, line, 1);
      if (record != -1) changed(b, record, line, text);
      else qindex_locate();
      break;
    case 2: deleted(b, line, 1); break;
    case 5: deleted(b, line, record); break;
    case 3: changed(b, record, line, text); break;
    case 4:
      shifted(b, line, record);
      qindex_locate();
      break;
    default: break;
  }
}

void qindex_sort() {
  EditBuffer& b = cur();
  auto by_line = [](const QuestionIndexEntry& x, const QuestionIndexEntry& y) { return x.line < y.line; };
  if (b.qindex.empty()) b.qindex.push_back({});
  // Free entries (line 0) go; the rest in line order (an index in order is left as it is).
  b.qindex.erase(std::remove_if(b.qindex.begin() + 1, b.qindex.end(), [](const QuestionIndexEntry& e) { return e.line == 0; }),
                 b.qindex.end());
  if (!std::is_sorted(b.qindex.begin() + 1, b.qindex.end(), by_line))
    std::stable_sort(b.qindex.begin() + 1, b.qindex.end(), by_line);
  counted(b);
  qindex_locate();
}

void qindex_locate() {
  EditBuffer& b = cur();
  uint16_t was = b.mask;
  auto after = std::upper_bound(b.qindex.begin() + 1, b.qindex.end(), static_cast<int>(b.line_number),
                                [](int line, const QuestionIndexEntry& e) { return line < e.line; });
  size_t k = static_cast<size_t>(after - b.qindex.begin()) - 1;
  b.qindex_pos = static_cast<uint16_t>(k);
  b.mask = b.qindex[k].mask;
  if (b.mask != was || line_cursor_state().field[11].empty()) field_mask_string(b.mask);
}

void qindex_hold() { ++cur().qindex_holds; }
void qindex_release() {
  EditBuffer& b = cur();
  if (b.qindex_holds > 0) --b.qindex_holds;
}

void qindex_save() {
  EditBuffer& b = cur();
  if (b.file_type != kFileQuestionnaire || b.qindex_count <= 1 || (b.flags & kBufReadOnly)) return;
  std::string kept_text = b.text;
  uint32_t kept_record = b.rec_number;
  EditFileHeader h = edbuf_header(b);
  if (h.index_record == 0) {
    uint32_t r = edbuf_new_record(0);
    if (r == 0) return;
    h = edbuf_header(b);
    h.index_record = static_cast<uint16_t>(r);
    edbuf_put_header(b, h);
  }
  edbuf_get(b, h.index_record);
  le_put_u16(b.rec, kLinkNext, b.qindex_count);
  b.text.assign(b.qindex.size() * kEntry, '\0');
  for (size_t k = 0; k < b.qindex.size(); ++k) {
    char* e = b.text.data() + k * kEntry;
    le_put_u16(e, 0, b.qindex[k].line);    // line number
    le_put_u16(e, 2, b.qindex[k].record);  // line record
    le_put_u16(e, 4, b.qindex[k].mask);    // mark mask
  }
  edbuf_write_line(h.index_record, 1);
  b.text = kept_text;
  edbuf_get(b, kept_record);
}

bool qindex_load() {
  EditBuffer& b = cur();
  EditFileHeader h = edbuf_header(b);
  if (h.index_record == 0) return true;
  // The raw bytes of the chain: an entry may end in zero bytes.
  std::string raw;
  uint32_t r = h.index_record;
  uint16_t count = 0;
  for (int n = 0; r != 0 && n < 0xD000 / kLineTextBytes + 2; ++n) {
    if (!edbuf_get(b, r)) break;
    if (n == 0) count = le_u16(b.rec, kLinkNext);
    raw.append(reinterpret_cast<const char*>(b.rec + kLineText), kLineTextBytes);
    r = le_u16(b.rec, kLinkCont);
  }
  if (count < 1 || raw.size() < static_cast<size_t>(count) * kEntry) return false;
  b.qindex.assign(count, QuestionIndexEntry{});
  for (size_t k = 0; k < count; ++k) {
    const char* e = raw.data() + k * kEntry;
    b.qindex[k] = {le_u16(e, 0), le_u16(e, 2), le_u16(e, 4)};
  }
  b.qindex[0] = {};
  qindex_sort();
  return true;
}

void qindex_rebuild() {
  EditBuffer& b = cur();
  CursorPlace kept = cursor_place(b);
  b.qindex.assign(1, QuestionIndexEntry{});
  b.qindex_count = 1;
  int window = edit_working_open();
  edbuf_top();
  for (;;) {
    if (!b.text.empty() && b.text[0] == 'Q') {
      if (edbuf_state().hooks.relayout_question) edbuf_state().hooks.relayout_question(b);
      qindex_update(3, b.record, b.line_number, b.text);
    }
    edit_progress(kPanelIndexProgress, b.line_number);
    if (edbuf_line_next() == 0) break;
  }
  cursor_place_restore(b, kept);
  edbuf_touch(&b, 1);
  edit_working_close(window);
  qindex_locate();
}

}  // namespace zq
