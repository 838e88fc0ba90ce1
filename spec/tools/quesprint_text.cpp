// The printed questionnaire's texts: wrapping, the preamble and a question's
// name and text with its '^' directives and conditional parts.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "shell/input/dbcs.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/textlines.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"
#include "spec/tools/quesprint_detail.h"

namespace zq {

namespace {

constexpr int kMsgWords = 1003;   // line 13: an empty text
constexpr int kIndent = 12;       // the text column: the question's name stands before it
constexpr int kLetterS = 1 << 5;  // the mark mask's 'S'

// Lays a line out in the width: 1 left-justified, 2 centred, 3 right-
// justified, 4 indented by two when it is not the first.
std::string laid_out(std::string line, size_t width, int layout, bool first) {
  if (layout == 4 && !first) line = "  " + line;
  if (line.size() >= width) return line;
  size_t pad = width - line.size();
  if (layout == 2) return std::string(pad / 2, ' ') + line + std::string(pad - pad / 2, ' ');
  if (layout == 3) return std::string(pad, ' ') + line;
  return line + std::string(pad, ' ');
}

// Where a line of at most w characters ends and the rest begins.
struct Cut {
  size_t end = 0, rest = 0;
  bool hyphen = false;
};

Cut cut_at(std::string_view text, size_t w, bool colons) {
  if (colons) {
    size_t colon = text.find(':');
    if (colon != std::string_view::npos && colon < w) return {colon, colon + 1, false};
  }
  if (text.size() <= w) return {text.size(), text.size(), false};
  for (size_t i = std::min(w, text.size() - 1) + 1; i-- > 0;) {
    if (text[i] == ' ' && i > 0) return {i, i + 1, false};
    if (text[i] == '/' && i < w) return {i + 1, i + 1, false};
  }
  size_t end = w > 1 ? w - 1 : 1;
  if (trail_byte_at(text, end)) --end;
  return {end, end, true};
}

}  // namespace

namespace {

// Lines of at most w characters, each laid out.
std::vector<std::string> wrap_lines(std::string_view text, size_t w, int layout, bool colons) {
  std::vector<std::string> lines;
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    lines.push_back(laid_out(msg_line(kMsgWords, 13), w, layout, true));
    return lines;
  }
  std::string_view rest = text;
  while (!rest.empty()) {
    Cut c = cut_at(rest, w, colons);
    std::string line(rest.substr(0, c.end));
    if (c.hyphen) line += '-';
    lines.push_back(laid_out(line, w, layout, lines.empty()));
    rest.remove_prefix(c.rest);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  return lines;
}

}  // namespace

std::vector<std::string> quesprint_wrap(std::string_view text, int width, int layout) {
  bool colons = width < 0;
  std::string t;
  for (char c : text)
    if (c != '|' && (colons || c != ':')) t += c;
  return wrap_lines(t, static_cast<size_t>(std::max(2, std::abs(width))), layout, colons);
}

namespace quesprint_detail {

std::vector<std::string> wrap_plain(std::string_view text, int width) {
  return wrap_lines(text, static_cast<size_t>(std::max(2, width)), 1, false);
}

namespace {

// The question's marks taken out: the editor's marks (3 and a code) and
// the compiled attribute marks (127 and a code).
std::string unmarked(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((text[i] == '\x03' || text[i] == '\x7F') && i + 1 < text.size()) {
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

// The preamble, once a run: data path 5, the data name, ".PRE".
bool preamble() {
  Run& r = run();
  if (r.preamble_done) return true;
  r.preamble_done = true;
  std::vector<std::string> lines;
  if (!read_text_lines(job_host_path(job_state().data_path[5], job_state().data_name + ".PRE"), lines)) return true;
  for (std::string& l : lines) {
    while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
    if (!put(l)) return false;
  }
  return put("");
}

// Lines of text at the text column, the first with the name before it.
struct TextPrinter {
  std::string name;
  bool named = false;
  bool print(std::string_view text, int layout = 0) {
    Run& r = run();
    int width = r.out->width() - kIndent;
    for (const std::string& l : quesprint_wrap(text, width, layout ? layout : r.choices.layout)) {
      std::string lead = named ? std::string() : name;
      named = true;
      lead.resize(kIndent, ' ');
      if (!put(lead + l)) return false;
    }
    return true;
  }
};

// The number after a directive letter, and where it ends.
int number_after(std::string_view t, size_t& i) {
  int n = 0;
  bool any = false;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
    n = n * 10 + (t[i++] - '0');
    any = true;
  }
  return any ? n : -1;
}

// The questions after qn in ask order that '^P' n prints in place: n of
// them, questions with the letter S not counted.
std::vector<int> in_place(int qn, int n) {
  Run& r = run();
  const LoadedQuestionnaire& q = loaded_questionnaire();
  std::vector<int> out;
  int p = qn > 0 && static_cast<size_t>(qn) < r.pos.size() ? r.pos[static_cast<size_t>(qn)] : 0;
  for (size_t k = static_cast<size_t>(p) + 1; p > 0 && k < r.order.size() && n > 0; ++k) {
    int next = r.order[k];
    out.push_back(next);
    if (!(q.t3[static_cast<size_t>(next)] & kLetterS)) --n;
  }
  return out;
}

struct Piece {
  int qn = 0;        // the question the text is of
  int current = 0;   // the question '^B' prints the answers of
  bool answers_printed = false;
};

// One text piece with its directives spelled out; the text before a
// directive that prints (answers, questions in place) is printed first.
bool expand(Piece& p, std::string_view raw, TextPrinter& tp) {
  Run& r = run();
  std::string t = unmarked(raw), out;
  auto flush = [&]() {
    bool ok = out.find_first_not_of(' ') == std::string::npos || tp.print(out);
    out.clear();
    return ok;
  };
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '^' || i + 1 >= t.size()) {
      out += t[i];
      continue;
    }
    char d = static_cast<char>(std::toupper(static_cast<unsigned char>(t[++i])));
    if (d == 'C' || d == 'S') {
      ++i;
    } else if (d == 'E') {
      out += "^EDIT";
    } else if (d == 'D') {
      if (size_t k = static_cast<size_t>(p.current > 0 ? r.pos[static_cast<size_t>(p.current)] : 0) + 1; k > 1 && k < r.order.size())
        p.current = r.order[k];
    } else if (d == 'B') {
      if (!flush()) return false;
      if (p.current == p.qn && p.answers_printed) continue;
      if (!print_answer_list(p.current)) return false;
      if (p.current == p.qn) p.answers_printed = true;
    } else if (d == 'T') {
      size_t at = i + 1;
      int n = number_after(t, at);
      if (n >= 1 && n <= 100) out += r.hotkeys[static_cast<size_t>(n)];
      i = at - 1;
    } else if (d == 'P') {
      size_t at = i + 1;
      int n = number_after(t, at);
      i = at - 1;
      if (!flush()) return false;
      for (int other : in_place(p.qn, n < 0 ? 1 : n)) {
        if (!print_question(other, true)) return false;
        r.printed[static_cast<size_t>(other)] = true;
      }
    } else if (std::isdigit(static_cast<unsigned char>(d))) {
      size_t at = i;
      out += name_of(number_after(t, at));
      i = at - 1;
    } else {
      out += '^';
      out += t[i];
    }
  }
  return flush();
}

// A conditional line: '~', its word and for IF and ELSE the condition in
// words; a text after the condition's '=' on a line of its own.
bool conditional(std::string_view raw, TextPrinter& tp, Piece& p) {
  std::string t = unmarked(raw.substr(1));
  size_t blank = t.find(' ');
  std::string word = t.substr(0, blank);
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string rest = blank == std::string::npos ? std::string() : t.substr(blank + 1);
  if (word != "IF" && word != "ELSE") return tp.print("~" + word);
  size_t eq = rest.find('=');
  std::string condition = rest.substr(0, eq);
  if (!tp.print("~" + word + " " + words_of(condition))) return false;
  if (eq == std::string::npos || rest.find_first_not_of(' ', eq + 1) == std::string::npos) return true;
  return expand(p, rest.substr(eq + 1), tp);
}

}  // namespace

bool print_question(int qn, bool answers) {
  Run& r = run();
  const LoadedQuestionnaire& q = loaded_questionnaire();
  if (std::find(r.printing.begin(), r.printing.end(), qn) != r.printing.end()) return true;  // prints itself again
  if (!preamble()) return false;
  if (!room(q.t2[static_cast<size_t>(qn)])) return false;
  r.printing.push_back(qn);
  TextPrinter tp{name_of(qn)};
  Piece p{qn, qn, !answers};
  bool ok = true;
  for (const std::string& text : question_text_lines(qn)) {
    ok = !text.empty() && text[0] == '~' ? conditional(text, tp, p) : expand(p, text, tp);
    if (!ok) break;
  }
  if (ok && !tp.named) ok = tp.print("");
  if (ok && !p.answers_printed) ok = print_answer_list(qn);
  if (ok && answers) ok = print_groups(qn);
  r.printing.pop_back();
  return ok && put("");
}

}  // namespace quesprint_detail

}  // namespace zq
