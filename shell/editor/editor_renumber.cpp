// The renumbering command: the mode asked (a questionnaire's questions in
// the block or in the whole file, the codes of each question, the numbers
// of a range shifted), its values asked on the prompt line, and the lines
// walked and stored. Question numbers are mapped through every line of the
// file and of the files it includes (written again when they change), and
// a mapping that would give two questions one number (or a number wider
// than the lines' fields) is refused before anything changes. The lines of
// a file that an include line of the block names are part of the block, in
// every mode: its questions are numbered where the include line stands.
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

// A question of the file or of a file it includes, in the order the
// questionnaire reads them.
struct Question {
  int number = 0, now = 0;
  bool kept = false;      // its marks include F, E and T: it keeps its number
  bool in_block = false;  // renumbered: in the block, or in a file an include line of the block names
  bool edited = false;    // a line of the edited file
  int line = 0;           // the edited file's line that holds it, or that leads to it
};

// Whether the lines of an included file are part of the block: the line of
// the edited file that leads to it lies in from..to, and it is no main file
// (read only for the references it holds).
bool file_in_block(const IncludedFile& f, int from, int to) {
  return !f.through_main && f.include_line >= from && f.include_line <= to;
}

// The questions of file k (-1: the edited file, whose lines are given),
// with those of the files its include lines name where those lines stand.
void gather(const std::vector<IncludedFile>& files, int k, const std::vector<std::string>& lines, int width,
            int from, int to, std::vector<Question>& out) {
  for (size_t i = 0; i < lines.size(); ++i) {
    int line = k < 0 ? static_cast<int>(i) + 1 : files[static_cast<size_t>(k)].include_line;
    if (!lines[i].empty() && lines[i][0] == 'Q') {
      int n = renumber_detail::field_number(lines[i], 1, width);
      if (n >= 0) {
        bool in = k < 0 ? line >= from && line <= to : file_in_block(files[static_cast<size_t>(k)], from, to);
        out.push_back({n, n, (question_mask(lines[i], width) & kKeptMarks) == kKeptMarks, in, k < 0, line});
      }
    }
    int child = included_at(files, k, static_cast<int>(i) + 1);
    if (child >= 0) gather(files, child, files[static_cast<size_t>(child)].lines, files[static_cast<size_t>(child)].width, from, to, out);
  }
}

// Modes 1 and 4: the mapping, the block's questions (and those of the files
// it includes) numbered from s in the order they are read, checked against
// every other question: a number two questions would have is refused, each
// named by its line of the edited file (or the line that includes it).
bool build_mapping(std::vector<Question>& questions, int width, int s, RenumberMap& m) {
  int most = width >= 4 ? 9999 : 999;
  for (Question& q : questions) {
    if (!q.in_block) continue;
    if (q.kept) {
      s = q.number + 1;
      continue;
    }
    q.now = s++;
    if (q.now > most) {
      int32_t number = q.now, w = width;
      form_window(kPanelEditorRenumberWide, {number, w});
      return false;
    }
    if (q.now != q.number) m.pairs.emplace_back(q.number, q.now);
  }
  std::map<int, const Question*> owner;   // new number -> its question
  for (const Question& q : questions) {
    auto [at, fresh] = owner.emplace(q.now, &q);
    if (fresh) continue;
    const Question& other = *at->second;
    // Two included files that already share a number are not this
    // renumbering's doing; every other meeting is.
    bool made = q.now != q.number || other.now != other.number || (q.edited && other.edited);
    if (!made) continue;
    int32_t number = q.now, first = other.line, second = q.line;
    form_window(kPanelEditorRenumberTwice, {number, first, second});
    return false;
  }
  return true;
}

void store_if_changed(EditBuffer& b, const std::string& text) {
  if (text != b.text) store_line(text, false);
}

// The included files mapped: references everywhere, a question's own
// number where the file is part of the block; a file is written again only
// when a line of it changed.
void renumber_included(const std::vector<IncludedFile>& files, const RenumberMap& m, RenumberForm f, int from, int to) {
  for (const IncludedFile& file : files) {
    f.width = file.width;
    bool own = file_in_block(file, from, to);
    std::vector<std::string> lines;
    bool changed = false;
    for (const std::string& line : file.lines) {
      lines.push_back(renumber_references(line, m, f, own));
      changed = changed || lines.back() != line;
    }
    if (changed) included_file_write(file, lines);
  }
}

void renumber_questions(EditBuffer& b, int from, int to) {
  int s = 0;
  if (!ask_number(1, s, false)) return;
  qindex_rebuild();
  std::vector<std::string> lines = edbuf_lines(b);
  std::vector<IncludedFile> files = included_files(lines, b.file_name);
  std::vector<Question> questions;
  gather(files, -1, lines, b.width, from, to, questions);
  RenumberMap m;
  if (!build_mapping(questions, b.width, s, m)) return;
  RenumberForm f = line_form(b);
  // Every line of the file: references to a renumbered question stand
  // outside the block too, and in the files it includes.
  walk_lines(1, 0xFFFF, [&](int line) {
    store_if_changed(b, renumber_references(b.text, m, f, line >= from && line <= to));
    return true;
  });
  renumber_included(files, m, f, from, to);
}

// The files that include lines of the block name (each file's lines
// changed in place by each(file, line)); those that changed are written
// again. A main file is read for its references only and is not walked.
struct BlockFiles {
  std::vector<IncludedFile> files;
  std::vector<bool> changed;
  BlockFiles(const EditBuffer& b, int from, int to)
      : files(included_files(edbuf_lines(b), b.file_name, from, to)), changed(files.size(), false) {}
  // The file the current line names, its lines walked (and those of the
  // files it names in turn, where they stand): false when each stopped.
  template <class F>
  bool follow(int parent, int line, F each) {
    int k = included_at(files, parent, line);
    if (k < 0 || files[static_cast<size_t>(k)].through_main) return true;
    IncludedFile& file = files[static_cast<size_t>(k)];
    for (size_t i = 0; i < file.lines.size(); ++i) {
      std::string was = file.lines[i];
      bool go_on = each(file, file.lines[i]);
      if (file.lines[i] != was) changed[static_cast<size_t>(k)] = true;
      if (!go_on || !follow(k, static_cast<int>(i) + 1, each)) return false;
    }
    return true;
  }
  void write() const {
    for (size_t k = 0; k < files.size(); ++k)
      if (changed[k]) included_file_write(files[k], files[k].lines);
  }
};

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
  BlockFiles included(b, from, to);
  walk_lines(from, to, [&](int line) {
    store_if_changed(b, renumber_codes(b.text, c, b.width));
    return included.follow(-1, line, [&](const IncludedFile& file, std::string& l) {
      l = renumber_codes(l, c, file.width);
      return true;
    });
  });
  included.write();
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

// The line on screen with one number marked: its row in the window. A
// line of an included file is shown on the row of the line that includes it.
void show_hit(EditBuffer& b, std::string_view text, const ShiftHit& h, int row) {
  if (row < 0 || row > text_height() - 2) {
    b.row = 0;
    redraw_window();
  } else {
    b.row = static_cast<uint16_t>(row);
  }
  int col = display_width(text.substr(0, h.at));
  draw_text_marked(b, text, col, col + display_width(text.substr(h.at, h.length)) - 1);
}

// One line's numbers in the range shifted, each asked unless the answer
// was "all" (confirm 2); "stop" (3) leaves the rest of the line as it is.
// show(hit) puts the line on the screen with the number marked.
template <class Show>
std::string shift_line(std::string_view line, const ShiftRange& r, int width, int& confirm, Show show) {
  std::vector<ShiftHit> take;
  for (const ShiftHit& h : shift_hits(line, r, width)) {
    int answer = 4;
    if (confirm != 2) {
      show(h);
      answer = ask_row0(kPanelEditorReplaceAsk);
      draw_line(buf());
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
  std::string text(line);
  for (auto it = take.rbegin(); it != take.rend(); ++it) text = shift_apply(text, *it, r, width);
  return text;
}

void shift_numbers(EditBuffer& b, int from, int to) {
  ShiftRange r;
  if (!ask_range(r)) return;
  int confirm = 0;
  int row = b.row - (static_cast<int>(b.line_number) - from);
  BlockFiles included(b, from, to);
  walk_lines(from, to, [&](int line) {
    auto shown = [&](std::string_view text) {
      return [&, text](const ShiftHit& h) {
        show_hit(b, text, h, row + (line - from));
        row = b.row - (line - from);
      };
    };
    store_if_changed(b, shift_line(b.text, r, b.width, confirm, shown(b.text)));
    if (confirm == 3) return false;
    bool go_on = included.follow(-1, line, [&](const IncludedFile& file, std::string& l) {
      std::string was = l;
      l = shift_line(was, r, file.width, confirm, shown(was));
      return confirm != 3;
    });
    return go_on && confirm != 3;
  });
  included.write();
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
