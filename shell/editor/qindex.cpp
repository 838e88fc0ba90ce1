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

std::vector<QuestionIndexEntry> entries_of(const EditBuffer& b) {
  std::vector<QuestionIndexEntry> v(b.qindex_count);
  for (int k = 0; k < b.qindex_count; ++k) v[static_cast<size_t>(k)] = qindex_entry(b, k);
  return v;
}

void store(EditBuffer& b, const std::vector<QuestionIndexEntry>& v) {
  b.qindex.assign(v.size() * kEntry, '\0');
  for (size_t k = 0; k < v.size(); ++k) {
    char* e = b.qindex.data() + k * kEntry;
    le_put_u16(e, 0, v[k].line);    // line number
    le_put_u16(e, 2, v[k].record);  // line record
    le_put_u16(e, 4, v[k].mask);    // mark mask
  }
  b.qindex_count = static_cast<uint16_t>(v.size());
}

bool keeps_index(const EditBuffer& b) { return !(b.flags & kBufNoIndex) && b.qindex_holds == 0; }

// Kinds 2 and 5: n lines deleted from line on.
void deleted(EditBuffer& b, int line, int n) {
  std::vector<QuestionIndexEntry> v = entries_of(b);
  int before = 0;
  for (size_t k = 1; k < v.size(); ++k) {
    if (v[k].line == 0) continue;
    if (v[k].line >= line && v[k].line < line + n) v[k].line = 0;
    else if (v[k].line >= line + n) v[k].line = static_cast<uint16_t>(v[k].line - n);
    else if (v[k].line >= v[static_cast<size_t>(before)].line) before = static_cast<int>(k);
  }
  store(b, v);
  b.qindex_pos = static_cast<uint16_t>(before);
  b.mask = v[static_cast<size_t>(before)].mask;
  qindex_sort();
}

void shifted(EditBuffer& b, int line, int n) {
  std::vector<QuestionIndexEntry> v = entries_of(b);
  for (size_t k = 1; k < v.size(); ++k)
    if (v[k].line != 0 && v[k].line >= line) v[k].line = static_cast<uint16_t>(v[k].line + n);
  store(b, v);
}

void changed(EditBuffer& b, int record, int line, std::string_view text) {
  std::vector<QuestionIndexEntry> v = entries_of(b);
  size_t at = 0;
  for (size_t k = 1; k < v.size() && at == 0; ++k)
    if (v[k].line == line) at = k;
  if (record == -1) {
    if (at) v[at].line = 0;
  } else {
    for (size_t k = 1; k < v.size() && at == 0; ++k)
      if (v[k].line == 0) at = k;
    if (at == 0) {
      v.push_back({});
      at = v.size() - 1;
    }
    v[at] = {static_cast<uint16_t>(line), static_cast<uint16_t>(record), question_mask(text, b.width)};
  }
  store(b, v);
  qindex_sort();
}

}  // namespace

QuestionIndexEntry qindex_entry(const EditBuffer& b, int k) {
  if (k < 0 || static_cast<size_t>(k + 1) * kEntry > b.qindex.size()) return {};
  const char* e = b.qindex.data() + k * kEntry;
  return {le_u16(e, 0), le_u16(e, 2), le_u16(e, 4)};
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
  std::vector<QuestionIndexEntry> v = entries_of(b);
  if (v.size() > 1) {
    std::stable_sort(v.begin() + 1, v.end(),
                     [](const QuestionIndexEntry& x, const QuestionIndexEntry& y) { return x.line < y.line; });
    store(b, v);
  }
  qindex_locate();
}

void qindex_locate() {
  EditBuffer& b = cur();
  uint16_t was = b.mask;
  int k = 0;
  while (k + 1 < b.qindex_count && qindex_entry(b, k + 1).line <= b.line_number) ++k;
  b.qindex_pos = static_cast<uint16_t>(k);
  b.mask = qindex_entry(b, k).mask;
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
  b.text = b.qindex.substr(0, static_cast<size_t>(b.qindex_count) * kEntry);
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
  b.qindex = raw.substr(0, static_cast<size_t>(count) * kEntry);
  b.qindex_count = count;
  return true;
}

void qindex_rebuild() {
  EditBuffer& b = cur();
  CursorPlace kept = cursor_place(b);
  b.qindex.assign(kEntry, '\0');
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
