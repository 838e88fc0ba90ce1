// CVTEXT's lines in the buffer: made before the cursor, rewritten, deleted,
// with the fields filled at the buffer's number width.
#include <algorithm>

#include "shell/editor/edbuf.h"
#include "shell/input/linefields.h"
#include "spec/tools/cvtext_detail.h"
#include "spec/tools/cvtext_lines.h"

namespace zq::cvtext_detail {

namespace {

// Builds lines field by field and places them in the current buffer. kind_line and put_field
// prepare the text, and produce inserts it at the cursor; the other calls visit a line by its
// record and bring the cursor back afterwards. Run remembers lines by record, so a rewrite that
// changes a record must correct every copy of it. Record 0 stands for no line throughout.
constexpr size_t kMostTildeLines = 4000;

// Odd fields hold numbers at the buffer's width and even ones a single character. Field 11, the
// text that runs to the line's end, is handled apart by the callers.
size_t field_width(int k, int w) { return k % 2 ? static_cast<size_t>(w) : 1; }

// Every remembered record that was `from` is `to` now.
void moved(uint32_t from, uint32_t to) {
  // Every place in Run that keeps a record has to be listed here; one left out would go on
  // pointing at the line's former record.
  Run& r = run();
  for (QuestionMade& q : r.questions)
    if (q.record == from) q.record = to;
  for (uint32_t& t : r.tilde_lines)
    if (t == from) t = to;
  for (PendingJump& j : r.jumps)
    if (j.after == from) j.after = to;
  if (r.last_record == from) r.last_record = to;
  if (r.result.first_record == static_cast<int>(from)) r.result.first_record = static_cast<int>(to);
}

}  // namespace

std::string kind_line(char kind) {
  std::string line(1, kind);
  line.resize(static_cast<size_t>(field_col_w(11, run().width)), ' ');
  return line;
}

void put_field(std::string& line, int k, std::string_view value) {
  int w = run().width;
  size_t col = static_cast<size_t>(field_col_w(k, w));
  if (k == 11) {
    // Padding up to the column and then cutting there drops all the old text, however long, before
    // the new is added.
    line.resize(std::max(line.size(), col), ' ');
    line.resize(col);
    line += value;
    return;
  }
  size_t width = field_width(k, w);
  if (line.size() < col + width) line.resize(col + width, ' ');
  // A value too long is cut: "1234" at width 3 leaves "123". A shorter one covers only its own
  // length, and the rest of the field keeps what it held.
  line.replace(col, std::min(width, value.size()), value.substr(0, width));
}

std::string get_field(const std::string& line, int k) {
  int w = run().width;
  size_t col = static_cast<size_t>(field_col_w(k, w));
  // A line that ends before the field is not an error; the field counts as empty.
  if (col >= line.size()) return {};
  std::string v = k == 11 ? line.substr(col) : line.substr(col, field_width(k, w));
  while (!v.empty() && v.back() == ' ') v.pop_back();
  v.erase(0, v.find_first_not_of(' ') == std::string::npos ? v.size() : v.find_first_not_of(' '));
  return v;
}

// Gives 0 when no line was made: there is no buffer, the question is suppressed, or the insertion
// failed. Only the last of these sets full.
uint32_t produce(const std::string& text) {
  Run& r = run();
  EditBuffer* b = edbuf_current();
  if (!b || r.suppress) return 0;
  if (!edbuf_insert(text)) {
    r.full = true;
    return 0;
  }
  // Taken before edbuf_line_next moves off the new line. That step puts the cursor back behind it,
  // so lines made one after another keep their order.
  uint32_t record = b->record;
  edbuf_line_next();
  ++r.result.lines;
  r.last_record = record;
  if (r.result.first_record == 0) r.result.first_record = static_cast<int>(record);
  if (text.find('~') != std::string::npos) {
    if (r.tilde_lines.size() < kMostTildeLines) r.tilde_lines.push_back(record);
    else r.tilde_full = true;
  }
  if (r.show_output) r.show_output(text);
  return record;
}

uint32_t produce_after(uint32_t after, const std::string& text) {
  EditBuffer* b = edbuf_current();
  if (!b || after == 0) return produce(text);
  CursorPlace p = cursor_place(*b);
  edbuf_seek(after, 1);
  // Insertion goes before the cursor's line, so the cursor is moved to the line that follows
  // `after`. If none follows, nothing is inserted and 0 comes back.
  uint32_t next = edbuf_line_next();
  uint32_t record = 0;
  if (next != 0 && edbuf_insert(text)) {
    record = b->record;
    ++run().result.lines;
  }
  cursor_place_restore(*b, p);
  if (record && run().show_output) run().show_output(text);
  return record;
}

std::string line_at(uint32_t record) {
  EditBuffer* b = edbuf_current();
  if (!b || record == 0) return {};
  CursorPlace p = cursor_place(*b);
  edbuf_seek(record, 1);
  // Copied into a string of its own before the cursor goes back to its place.
  std::string text(edbuf_text());
  cursor_place_restore(*b, p);
  return text;
}

uint32_t rewrite(uint32_t record, const std::string& text) {
  EditBuffer* b = edbuf_current();
  if (!b || record == 0) return record;
  CursorPlace p = cursor_place(*b);
  edbuf_seek(record, 1);
  uint32_t now = record;
  // The replacement may leave the line under another record, so callers must go on with the one
  // returned. If it fails, the old record is returned.
  if (edbuf_replace(text)) now = b->record;
  cursor_place_restore(*b, p);
  if (now != record) moved(record, now);
  return now;
}

void delete_line(uint32_t record) {
  EditBuffer* b = edbuf_current();
  if (!b || record == 0) return;
  // With the cursor on the line itself there is no place to come back to, so it is unlinked
  // directly without saving and restoring the cursor.
  if (record == b->record) {
    edbuf_line_unlink();
    return;
  }
  CursorPlace p = cursor_place(*b);
  edbuf_seek(record, 1);
  edbuf_line_unlink();
  cursor_place_restore(*b, p);
}

}  // namespace zq::cvtext_detail
