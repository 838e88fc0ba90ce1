// The renumbering command: the mode asked (a questionnaire's questions in
// the block or in the whole file, the codes of each question, the numbers
// of a range shifted), its values asked on the prompt line, and the lines
// walked and stored. Question numbers are mapped through every line of the
// file and of the files it includes (written again when they change), and
// a mapping that would give two questions one number (or a number wider
// than the lines' fields) is refused before anything changes.
#include <algorithm>
#include <cstdlib>
#include <map>

#include "shell/core/forms.h"
#include "shell/core/settings.h"
#include "shell/editor/edfile.h"
#include "shell/editor/editor_detail.h"
#include "shell/editor/linecursor.h"
#include "shell/editor/renumber.h"
#include "shell/editor/renumber_detail.h"
#include "shell/editor/renumber_files.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"

namespace zq::editor_detail {

namespace {

constexpr uint16_t kKeptMarks = 0x844;   // F, E and T: the question keeps its number
constexpr int kSettingTerminator = 172;

bool ask_number(int label, int& out, bool sign) {
  std::string text;
  if (!prompt_line(text, label, false)) return false;
  std::string_view s = renumber_detail::trim(text);
  bool neg = sign && !s.empty() && (s[0] == '-' || s[0] == '+');
  std::string_view digits = neg ? s.substr(1) : s;
  if (digits.empty() || digits.size() > 5 || renumber_detail::digits_end(digits, 0) != digits.size()) {
    alarm();
    return false;
  }
  out = std::atoi(std::string(digits).c_str()) * (neg && s[0] == '-' ? -1 : 1);
  return true;
}

RenumberForm line_form(const EditBuffer& b) {
  RenumberForm f;
  f.width = b.width;
  int32_t term = setting_number(kSettingTerminator);
  f.terminator = term > 0 && term < 256 ? static_cast<char>(term) : ';';
  f.separator = static_cast<char>(current_separator());
  return f;
}

// The lines from..to (line numbers) of the current buffer, each given to
// f(line number) as the current line; the cursor is left on the last.
template <class F>
void walk_lines(int from, int to, F f) {
  EditBuffer& b = buf();
  go_to_line(from);
  while (b.line_number <= to && !at_end_line(b)) {
    if (!f(static_cast<int>(b.line_number))) return;
    if (b.line_number == to || edbuf_line_next() == 0) return;
  }
}

// Modes 1 and 4: the mapping from the question index, checked against the
// numbers of the questions outside the block and those of the included
// files (each named by the line that includes it).
bool build_mapping(EditBuffer& b, int from, int to, int s, const std::map<int, int>& included, RenumberMap& m) {
  std::map<int, int> owner;   // new number -> the line of its question
  int most = b.width >= 4 ? 9999 : 999;
  for (size_t k = 1; k < b.qindex.size(); ++k) {
    const QuestionIndexEntry& q = b.qindex[k];
    if (q.line == 0) continue;
    int n = renumber_detail::field_number(edbuf_line_text(b, q.record), 1, b.width);
    if (n < 0) continue;
    int now = n;
    if (q.line >= from && q.line <= to) {
      if ((q.mask & kKeptMarks) == kKeptMarks) {
        s = n + 1;
      } else {
        now = s++;
        m.pairs.emplace_back(n, now);
      }
    }
    if (now > most) {
      int32_t number = now, width = b.width;
      form_window(kPanelEditorRenumberWide, {number, width});
      return false;
    }
    auto [at, fresh] = owner.emplace(now, q.line);
    auto elsewhere = now != n ? included.find(now) : included.end();
    if (!fresh || elsewhere != included.end()) {
      int32_t number = now, first = fresh ? elsewhere->second : at->second, second = q.line;
      form_window(kPanelEditorRenumberTwice, {number, first, second});
      return false;
    }
  }
  return true;
}

void store_if_changed(EditBuffer& b, const std::string& text) {
  if (text != b.text) store_line(text, false);
}

// The question numbers of the included files, each with the line of the
// edited file that leads to it.
std::map<int, int> included_questions(const std::vector<IncludedFile>& files) {
  std::map<int, int> out;
  for (const IncludedFile& f : files)
    for (const std::string& line : f.lines)
      if (!line.empty() && line[0] == 'Q') {
        int n = renumber_detail::field_number(line, 1, f.width);
        if (n >= 0) out.emplace(n, f.include_line);
      }
  return out;
}

// The references of the included files mapped; a file is written again
// only when a line of it changed.
void renumber_included(const std::vector<IncludedFile>& files, const RenumberMap& m, RenumberForm f) {
  for (const IncludedFile& file : files) {
    f.width = file.width;
    std::vector<std::string> lines;
    bool changed = false;
    for (const std::string& line : file.lines) {
      lines.push_back(renumber_references(line, m, f, false));
      changed = changed || lines.back() != line;
    }
    if (changed) included_file_write(file, lines);
  }
}

void renumber_questions(EditBuffer& b, int from, int to) {
  int s = 0;
  if (!ask_number(1, s, false)) return;
  qindex_rebuild();
  std::vector<IncludedFile> files = included_files(edbuf_lines(b), b.file_name);
  RenumberMap m;
  if (!build_mapping(b, from, to, s, included_questions(files), m)) return;
  RenumberForm f = line_form(b);
  // Every line of the file: references to a renumbered question stand
  // outside the block too, and in the files it includes.
  walk_lines(1, 0xFFFF, [&](int line) {
    store_if_changed(b, renumber_references(b.text, m, f, line >= from && line <= to));
    return true;
  });
  renumber_included(files, m, f);
}

void renumber_codes_asked(EditBuffer& b, int from, int to) {
  std::string text;
  if (!prompt_line(text, 2, false)) return;
  std::string_view s = renumber_detail::trim(text);
  if (s.empty() || renumber_detail::digits_end(s, 0) != s.size() || s.size() > 5) {
    alarm();
    return;
  }
  CodeCounter c;
  c.first = s[0] == '0' ? 0 : 1;
  c.next = renumber_detail::number_at(s, 0);
  walk_lines(from, to, [&](int) {
    store_if_changed(b, renumber_codes(b.text, c, b.width));
    return true;
  });
}

bool ask_range(ShiftRange& r) {
  std::string text;
  if (!prompt_line(text, 3, false)) return false;
  std::string_view s = renumber_detail::trim(text);
  size_t slash = s.find('/');
  std::string_view a = renumber_detail::trim(s.substr(0, slash));
  std::string_view z = slash == std::string_view::npos ? a : renumber_detail::trim(s.substr(slash + 1));
  auto number = [](std::string_view d) {
    return !d.empty() && d.size() <= 5 && renumber_detail::digits_end(d, 0) == d.size() ? renumber_detail::number_at(d, 0) : -1;
  };
  r.low = number(a);
  r.high = number(z);
  if (r.low < 0 || r.high < r.low) {
    alarm();
    return false;
  }
  if (!ask_number(4, r.offset, true) || !prompt_line(r.fields, 5, false)) return false;
  if (!shift_fields_valid(r.fields) || r.low + r.offset < 0) {
    alarm();
    return false;
  }
  return true;
}

// The line on screen with one number marked: its row in the window.
void show_hit(EditBuffer& b, const ShiftHit& h, int row) {
  if (row < 0 || row > text_height() - 2) {
    b.row = 0;
    redraw_window();
  } else {
    b.row = static_cast<uint16_t>(row);
  }
  int col = display_width(std::string_view(b.text).substr(0, h.at));
  draw_line_marked(b, col, col + display_width(std::string_view(b.text).substr(h.at, h.length)) - 1);
}

void shift_numbers(EditBuffer& b, int from, int to) {
  ShiftRange r;
  if (!ask_range(r)) return;
  int confirm = 0;
  int row = b.row - (static_cast<int>(b.line_number) - from);
  walk_lines(from, to, [&](int line) {
    std::vector<ShiftHit> hits = shift_hits(b.text, r, b.width), take;
    for (const ShiftHit& h : hits) {
      int answer = 4;
      if (confirm != 2) {
        show_hit(b, h, row + (line - from));
        row = b.row - (line - from);
        answer = ask_row0(kPanelEditorReplaceAsk);
        draw_line(b);
      }
      // Escape stops the renumbering as Stop does.
      if (answer == 3 || answer == kPanelCancelled) {
        confirm = 3;
        break;
      }
      if (answer == 2) confirm = 2;
      if (answer != 1) take.push_back(h);
    }
    // From the line's end, so that the places before each change stay.
    std::string text = b.text;
    for (auto it = take.rbegin(); it != take.rend(); ++it) text = shift_apply(text, *it, r, b.width);
    store_if_changed(b, text);
    return confirm != 3;
  });
}

}  // namespace

void renumber_command() {
  EditorState& e = editor_state();
  EditBuffer& b = buf();
  CursorPlace before = cursor_place(b);
  int mode = b.file_type == kFileQuestionnaire ? ask_row0(kPanelEditorRenumberHow) : 3;
  int from = b.line_number, to = b.line_number;
  if (block_marked()) {
    from = e.start.line;
    to = e.end.line;
  }
  if (mode == 4) {
    from = 1;
    to = 0xFFFF;
  }
  switch (mode) {
    case 1:
    case 4: renumber_questions(b, from, to); break;
    case 2: renumber_codes_asked(b, from, to); break;
    case 3: shift_numbers(b, from, to); break;
    default: break;
  }
  go_to_line(before.line_number);
  b.row = before.row;
  line_cursor_reset();
  block_clear();
  redraw_window();
}

}  // namespace zq::editor_detail
