// The question screen-form builder's core: directives to text and fields.
#include "interview/forms/builder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace zq {

namespace {

// Turns text lines with caret directives into form lines. form_build_line gathers plain
// characters, writes them through form_out at a caret, and hands the directive to a helper that
// writes text, adds a field with its brace descriptor, or sets a layout value for the fields after
// it. FormBuild carries the state from line to line: the open last line, the fields, the grids and
// the ask-order position from which fields take their questions. form_end_line closes a line and
// checks its grid row and the form's height. Once `refused` holds a reason, form_out writes
// nothing more and the build loop ends.
constexpr uint16_t kFlagOpen = 0x0002;  // U: an open answer
constexpr uint16_t kFlagGrid = 0x0100;  // P: a grid question
constexpr int kOpenWidth = 60;

bool digit(char c) { return c >= '0' && c <= '9'; }

// The number at line[i..], i moved past it; `none` when there is none.
int take_number(std::string_view line, size_t& i, int none = 0) {
  if (i >= line.size() || !digit(line[i])) return none;
  int n = 0;
  while (i < line.size() && digit(line[i])) {
    // Growth stops once n has six digits, so it cannot overflow, yet the digits after are still
    // passed over: "1234567" gives 123456 and leaves i behind the 7.
    if (n < 100000) n = n * 10 + (line[i] - '0');
    ++i;
  }
  return n;
}

// "(a,b,...)" at line[i..]: the numbers, i moved past the ')'.
std::vector<int> take_list(std::string_view line, size_t& i) {
  std::vector<int> out;
  if (i >= line.size() || line[i] != '(') return out;
  ++i;
  while (i < line.size() && line[i] != ')') {
    if (digit(line[i])) out.push_back(take_number(line, i));
    else ++i;
  }
  if (i < line.size()) ++i;
  return out;
}

// "(text)" at line[i..]: the text, i moved past the ')'.
std::string take_paren(std::string_view line, size_t& i) {
  if (i >= line.size() || line[i] != '(') return {};
  size_t close = line.find(')', i);
  size_t end = close == std::string_view::npos ? line.size() : close;
  std::string t(line.substr(i + 1, end - i - 1));
  i = end == line.size() ? end : end + 1;
  return t;
}

std::string blanks(int n) { return std::string(static_cast<size_t>(n > 0 ? n : 0), ' '); }

uint16_t flags_of(const FormSource& s, int qn) { return s.flags ? s.flags(qn) : 0; }

// The question the next field takes, the position moved on; 0 when the
// ask order has none there.
int next_question(FormBuild& b, const FormSource& s) {
  if (!s.ask_order || b.next_position <= 0) return 0;
  int qn = s.ask_order(b.next_position);
  if (qn > 0) ++b.next_position;
  return qn;
}

// Adds a field for qn and returns its number (from 1); 0 when refused.
int add_field(FormBuild& b, const FormSource& s, int qn) {
  if (!form_bank_check(b)) return 0;
  b.fields.push_back({qn, s.answer ? s.answer(qn < 0 ? -qn : qn) : std::string()});
  return static_cast<int>(b.fields.size());
}

void open_field(FormBuild& b, const FormSource& s, int qn) {
  int k = add_field(b, s, qn);
  if (!k) return;
  int len = s.answer_length ? s.answer_length(qn) : 0;
  // A length from 1 to 59 is the field's own width; 0, or anything from 60 up, gets 60 blanks. So
  // 200 gives 60 blanks and "|L200", while 25 gives 25 blanks and no "|L".
  int w = len >= 1 && len < kOpenWidth ? len : kOpenWidth;
  std::string d = "{U;" + blanks(w);
  if (len > kOpenWidth) d += "|L" + std::to_string(len);
  d += "|:" + std::to_string(k) + "|Q" + std::to_string(qn) + "}";
  form_out(b, d);
}

void coded_field(FormBuild& b, const FormSource& s, int qn) {
  // The layout is read at this moment: a ^C, ^S, ^Y or ^Z further on changes later fields, not
  // this one.
  if (!add_field(b, s, qn)) return;
  form_out(b, "{C|Q" + std::to_string(qn) + "," + std::to_string(b.columns) + "," + std::to_string(b.width) + "," +
                  std::to_string(b.y) + "," + std::to_string(b.z) + ";}");
}

void grid_row_field(FormBuild& b, const FormSource& s, int qn, int r, int w) {
  if (!add_field(b, s, qn)) return;
  form_out(b, "{P|Q" + std::to_string(qn) + "," + std::to_string(r) + "," + std::to_string(w) + ",,," +
                  std::to_string(b.z) + ";}");
}

// The field a question gets by its kind.
void question_field(FormBuild& b, const FormSource& s, int qn, int width_param) {
  uint16_t f = flags_of(s, qn);
  if (f & kFlagOpen) open_field(b, s, qn);
  else if (f & kFlagGrid) grid_row_field(b, s, qn, width_param ? width_param : b.columns, b.width);
  else coded_field(b, s, qn);
}

// "^n" and its modifiers.
void question_directive(FormBuild& b, const FormSource& s, std::string_view line, size_t& i, int context) {
  int qn = take_number(line, i);
  bool over = false;
  while (i < line.size() && std::string_view("CLNVn").find(line[i]) != std::string_view::npos) {
    if (line[i] == 'C') over = true;
    ++i;
  }
  int width = 0;
  if (i < line.size() && (line[i] == 'W' || line[i] == 'w')) {
    bool left = line[i] == 'w';
    ++i;
    width = take_number(line, i);
    if (left) width = -width;
  }
  // A question named by number leaves next_position alone, so a following ^B still gets the
  // question it would have had. The W or w width is passed over but not used here.
  if (b.form_mode && context != 0) {
    question_field(b, s, over ? -qn : qn, 0);
    return;
  }
  std::string text = form_answer_text(s, qn);
  if (width != 0) {
    size_t w = static_cast<size_t>(width < 0 ? -width : width);
    // Both kinds cut a longer text to its first w characters. With "42", W5 gives three blanks and
    // 42, w5 gives 42 and three blanks.
    if (text.size() > w) text.resize(w);
    else if (width > 0) text = blanks(static_cast<int>(w - text.size())) + text;
    else text += blanks(static_cast<int>(w - text.size()));
  }
  form_out(b, text);
}

// The fields of an ^A directive on the current line join the grid whose
// row the line is or whose last row the line before was; else they begin
// a grid, whose window a header block just before it gives.
void grid_row_add(FormBuild& b, int first, int count) {
  // An ^A that found no question adds no row. A grid in the list therefore has at least one field,
  // and form_end_line can index the one at first_field.
  if (count == 0) return;
  int line = static_cast<int>(b.lines.size()) - 1;
  if (!b.grids.empty()) {
    FormGrid& g = b.grids.back();
    if (g.line + g.rows() - 1 == line) {
      g.row_fields.back() += count;
      return;
    }
    if (g.line + g.rows() == line) {
      g.row_fields.push_back(count);
      return;
    }
  }
  FormGrid g{.line = line, .first_field = first, .row_fields = {count}};
  if (b.header_line == line - 1 && b.header_pending > 0) {
    // The block's rows are the grid's window, not rows of a header.
    g.visible = b.header_pending;
    // ^H had added these rows to the height allowance, so they are taken back out; clearing the
    // pending count keeps a later grid from claiming the same block.
    b.header_rows -= b.header_pending;
    b.header_pending = 0;
  }
  b.grids.push_back(std::move(g));
}

// The rows of the form's grids that their windows hide.
int hidden_rows(const FormBuild& b) {
  int n = 0;
  // A grid of 10 rows with a window of 4 hides 6. One without a window counts as a single visible
  // row, so 9 of its 10 stay out of the height.
  for (const FormGrid& g : b.grids) n += std::max(g.rows() - std::max(g.visible, 1), 0);
  return n;
}

void grid_directive(FormBuild& b, const FormSource& s, std::string_view line, size_t& i) {
  std::vector<int> widths = take_list(line, i);
  if (widths.empty()) widths.push_back(b.width);
  // The width is settled before any field is made, so a grid refused for it adds none. Two columns
  // of 20 on a line already 10 long need 10 + 22 + 22 = 54 of the 80 places.
  int total = form_out_column(b);
  for (int w : widths) total += w + 2;
  if (total > kFormWidth) {
    b.refused = "a grid of " + std::to_string(widths.size()) + " columns is wider than the window";
    return;
  }
  int first = static_cast<int>(b.fields.size());
  for (int w : widths) {
    int qn = next_question(b, s);
    // When the questions run out the row ends short; form_end_line refuses that, unless it is the
    // grid's first row, which sets the count.
    if (!qn) break;
    if (!add_field(b, s, qn)) return;
    form_out(b, "{G|Q" + std::to_string(qn) + "," + std::to_string(b.columns) + "," + std::to_string(w) + ";}");
  }
  grid_row_add(b, first, static_cast<int>(b.fields.size()) - first);
}

void row_directive(FormBuild& b, const FormSource& s, std::string_view line, size_t& i) {
  int k = take_number(line, i, 1);
  if (k < 1 || k > 9) k = 1;
  std::vector<int> widths = take_list(line, i);
  for (int n = 0; n < k; ++n) {
    int qn = next_question(b, s);
    if (!qn) break;
    question_field(b, s, qn, n < static_cast<int>(widths.size()) ? widths[static_cast<size_t>(n)] : 0);
    if (!b.refused.empty()) return;
  }
}

void value_directive(FormBuild& b, std::string_view line, size_t& i) {
  int n = take_number(line, i);
  std::vector<int> wl = take_list(line, i);
  int w = wl.empty() ? 10 : wl[0];
  std::string d = "{V" + std::to_string(n) + ";" + blanks(w);
  if (wl.size() > 1) d += "|L" + std::to_string(wl[1]);
  form_out(b, d + "}");
}

void date_directive(FormBuild& b, const FormSource& s, std::string_view line, size_t& i) {
  if (i >= line.size() || line[i] != '(') {
    form_out(b, s.today ? s.today() : std::string());
    return;
  }
  std::string inside = take_paren(line, i);
  std::string form = inside;
  int qn = 0;
  if (size_t comma = inside.find(','); comma != std::string::npos) {
    form = inside.substr(0, comma);
    size_t k = comma + 1;
    qn = take_number(inside, k);
  }
  std::string answer = qn && s.answer ? s.answer(qn) : std::string();
  form_out(b, s.date_of ? s.date_of(form, answer) : answer);
}

// A directive whose letter is at line[i]; i moved past it.
void letter_directive(FormBuild& b, const FormSource& s, std::string_view line, size_t& i) {
  char letter = line[i++];
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  // Tested before the letter is folded to upper case, because f and F are different directives.
  if (letter == 'f') return value_directive(b, line, i);
  switch (up) {
    case 'A': return grid_directive(b, s, line, i);
    case 'B': {
      int qn = next_question(b, s);
      if (!qn) return;
      if (s.asked && s.asked(qn) && !s.replaying) b.asked_again.push_back(qn);
      return question_field(b, s, qn, 0);
    }
    case 'C':
      if (i < line.size() && (line[i] == 'P' || line[i] == 'p')) {
        // The rest goes out through form_end_line, so carets in it stay as text and the form line
        // is closed here; moving i to the end stops the build loop.
        form_end_line(b, line.substr(i + 1));
        i = line.size();
        return;
      }
      b.columns = take_number(line, i);
      if (b.columns < 1) b.columns = 1;
      return;
    case 'D': return date_directive(b, s, line, i);
    case 'E': {
      int qn = next_question(b, s);
      if (qn) open_field(b, s, qn);
      return;
    }
    case 'F': {
      // The entry chosen last in one of the call screen's sections, "(w)"
      // left-justified to w columns.
      int n = take_number(line, i);
      std::vector<int> width = take_list(line, i);
      std::string text = s.call_choice ? s.call_choice(n) : std::string();
      if (!width.empty()) text.resize(static_cast<size_t>(std::clamp(width[0], 0, 255)), ' ');
      return form_out(b, text);
    }
    case 'H':
      b.header_pending = take_number(line, i);
      b.header_rows += b.header_pending;
      b.header_line = static_cast<int>(b.lines.size()) - 1;
      return;
    case 'I': return form_out(b, s.interviewer ? s.interviewer() : std::string());
    case 'P': return row_directive(b, s, line, i);
    case 'Q': {
      int n = take_number(line, i);
      return form_out(b, s.call_menu ? s.call_menu(n) : std::string());
    }
    case 'R': return form_out(b, std::to_string(s.sample_record ? s.sample_record() : 0));
    case 'S':
      // One digit is taken: "^S25" sets 2 and leaves the 5 as text, and ^S without a digit keeps
      // the old width.
      if (i < line.size() && digit(line[i])) b.width = line[i++] - '0';
      return;
    case 'T': {
      int n = take_number(line, i);
      return form_out(b, s.text_table && n >= 1 && n <= 100 ? s.text_table(n) : std::string());
    }
    case 'X': return form_out(b, s.loop_text ? s.loop_text() : std::string());
    case 'Y': b.y = take_number(line, i); return;
    case 'Z': b.z = take_number(line, i); return;
    default:
      b.faults.push_back(std::string("^") + letter + (i < line.size() ? std::string(1, line[i]) : std::string()));
      if (i < line.size()) ++i;
      return;
  }
}

}  // namespace

bool form_bank_check(FormBuild& b) {
  // With 498 fields there is room for one more (499 < 500), with 499 there is none. A reason
  // already in `refused` is kept.
  if (static_cast<int>(b.fields.size()) + 1 < kFormFieldLimit) return true;
  if (b.refused.empty()) b.refused = "the form would have more than " + std::to_string(kFormFieldLimit - 1) + " fields";
  return false;
}

int form_out_column(const FormBuild& b) { return static_cast<int>(b.lines.back().size()); }

void form_out(FormBuild& b, std::string_view text) {
  if (!b.refused.empty()) return;
  std::string t(text);
  for (char& c : t)
    if (c == '\n') c = ' ';
  if (b.form_mode) {
    b.lines.back() += t;
    return;
  }
  // The question window: words wrapped at its width, a wrapped line
  // beginning with the continuation character.
  for (char c : t) {
    std::string& line = b.lines.back();
    if (static_cast<int>(line.size()) >= kFormWidth) {
      // A full line whose last blank is at 74 keeps 74 characters, and the five after the blank
      // follow the continuation character on the new line. With no blank, or one at 0 or 1, the
      // line is broken at the width instead.
      size_t cut = line.rfind(' ');
      std::string rest;
      if (cut != std::string::npos && cut > 1) {
        rest = line.substr(cut + 1);
        line.resize(cut);
      }
      b.lines.push_back(std::string(1, kFormContinuation) + rest);
    }
    // Fetched again, since the push_back above can move the strings and leave `line` dangling.
    b.lines.back() += c;
  }
}

void form_end_line(FormBuild& b, std::string_view text) {
  form_out(b, text);
  if (!b.refused.empty()) return;
  // A grid's row ends with its line: it holds as many fields as the first.
  if (!b.grids.empty()) {
    const FormGrid& g = b.grids.back();
    // Tested at the line's end because several ^A directives may fill one row. The sum equals
    // lines.size() just when the line being closed is the grid's last row.
    if (g.line + g.rows() == static_cast<int>(b.lines.size()) && g.row_fields.back() != g.columns()) {
      b.refused = "row " + std::to_string(g.rows()) + " of the grid at question " +
                  std::to_string(std::abs(b.fields[static_cast<size_t>(g.first_field)].qn)) + " holds " +
                  std::to_string(g.row_fields.back()) + " fields, not " + std::to_string(g.columns());
      return;
    }
  }
  // A 40-line form with a 30-row grid behind a 5-row window counts as 15 here. The limit of 500 is
  // on the raw lines and holds outside form mode too.
  int shown = static_cast<int>(b.lines.size()) - hidden_rows(b);
  if (static_cast<int>(b.lines.size()) >= kFormLineLimit || (b.form_mode && shown >= kFormRows + b.header_rows)) {
    b.refused = "the form is longer than the window";
    return;
  }
  b.lines.emplace_back();
}

// With the text "Other" for code 3 and none for 12, the answer 3"red",12 becomes Other (red), 12:
// a comment goes in parentheses, and a code without a text shows as its number.
std::string form_answer_text(const FormSource& s, int qn) {
  std::string a = s.answer ? s.answer(qn) : std::string();
  if ((flags_of(s, qn) & kFlagOpen) || !s.code_text) return a;
  std::string out;
  size_t i = 0;
  while (i < a.size()) {
    size_t start = i;
    while (i < a.size() && digit(a[i])) ++i;
    if (i == start) return a;  // not a list of codes: shown as it stands
    int code = std::atoi(std::string(a.substr(start, i - start)).c_str());
    std::string t = s.code_text(qn, code);
    if (!out.empty()) out += ", ";
    out += t.empty() ? std::to_string(code) : t;
    if (i < a.size() && a[i] == '"') {
      size_t close = a.find('"', i + 1);
      size_t end = close == std::string::npos ? a.size() : close;
      out += " (" + a.substr(i + 1, end - i - 1) + ")";
      i = end == a.size() ? end : end + 1;
    }
    if (i < a.size()) ++i;  // the list separator
  }
  return out;
}

void form_build_line(FormBuild& b, const FormSource& s, std::string_view line, int context) {
  // The context counts just while no position is set; later lines carry on where the fields so far
  // have moved next_position.
  if (context > 0 && b.next_position == 0) b.next_position = context;
  size_t i = 0;
  std::string plain;
  while (i < line.size() && b.refused.empty()) {
    // A caret at the very end is plain text, which guarantees the directive helpers a character at
    // line[i].
    if (line[i] != '^' || i + 1 >= line.size()) {
      plain += line[i++];
      continue;
    }
    form_out(b, plain);
    plain.clear();
    ++i;
    if (digit(line[i])) question_directive(b, s, line, i, context);
    else letter_directive(b, s, line, i);
  }
  form_out(b, plain);
}

}  // namespace zq
