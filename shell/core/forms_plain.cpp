#include "shell/core/forms_plain.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "runtime/core/output.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "runtime/strings/convert.h"
#include "runtime/strings/nocase.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/input/keycodes.h"
#include "shell/core/textlines.h"
#include "shell/panels/directive.h"
#include "shell/panels/engine.h"
#include "shell/panels/field_kind.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/value_check.h"

namespace zq {

namespace {

constexpr size_t kMaxInputLine = 1000;       // longer typed lines are cut
// The one-line entry fields (a file name among them: without a screen there
// is no file selection to open, and the name is typed) and check boxes (0 or 1).
constexpr const char* kEntryKinds = "TUFtuLlb";

// A line of the standard input without its line end; false at its end. Read
// byte by byte, so that nothing is taken from the input that a later reader
// (an outside command, a key read) should see.
bool read_stdin_line(std::string& line) {
  line.clear();
  bool any = false;
  char c;
  while (read(STDIN_FILENO, &c, 1) == 1) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kMaxInputLine) line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

// The answer after its question, so that the output reads as a transcript;
// a terminal that shows what is typed on the output has shown it already.
void echo_answer(std::string_view answer, bool masked) {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return;
  if (!masked) out_write(answer);
  out_write("\n");
  out_flush();
}

// A number as a display letter shows it: PRINT's form for I, U and F (a blank
// or the sign in front, a blank after), plain decimal for the others.
std::string number_text(char letter, const PanelVar* v) {
  std::string text = var_text(v);
  if (letter == 'i' || letter == 'l') return text.empty() ? "0" : text;
  NumberArg n;
  if (v && v->kind == VarKind::Real) n.d = *static_cast<double*>(v->p);
  else n.i = v ? static_cast<int32_t>(std::atol(text.c_str())) : 0;
  if (letter == 'u' || letter == 'U') n.i &= 0xFFFF;
  if (letter == 'u') return std::to_string(n.i);
  std::string shown;
  number_display(letter == 'F' ? 'D' : letter, n, shown);
  return shown + " ";
}

class PlainForm {
 public:
  explicit PlainForm(PanelVars vars) : vars_(vars) {}

  // The question at which the standard input ended.
  const std::string& asked() const { return asked_; }

  int run(std::string_view text, bool may_ask) {
    for (size_t at = 0, k = 0; at <= text.size(); ++k) {
      size_t end = text.find('\n', at);
      std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
      if (!line.empty() && line[0] == '\x0B') line.remove_prefix(1);
      else if (k > 0) new_line();
      if (!print_line(line)) return kFormInputEnded;
      if (end == std::string_view::npos) break;
      at = end + 1;
    }
    print_pending(true);
    // Buttons to choose from, and no entry that answers the form: a
    // question (Yes or No), read from the input like an entry.
    if (may_ask && !entries_ && buttons_.size() >= 2) return choose_button();
    return kPanelAccepted;
  }

 private:
  const PanelVar* take() { return next_ < vars_.size() ? vars_.begin() + next_++ : nullptr; }
  void new_line() {
    lines_.push_back(line_);
    line_.clear();
  }

  // The lines so far (the blank ones, which only space a screen, left out);
  // before an entry field the line being built is left open.
  void print_pending(bool at_end) {
    if (at_end) new_line();
    for (const std::string& l : lines_) {
      if (l.find_first_not_of(' ') == std::string::npos) continue;
      out_printf("%s\n", l.c_str());
      last_line_ = l;
    }
    if (!at_end) out_write(line_);
    lines_.clear();
    line_.clear();
    out_flush();
  }

  bool print_line(std::string_view line) {
    for (size_t at = 0; at < line.size();) {
      size_t open = line.find('{', at);
      if (skip_depth_ == 0)
        line_ += line.substr(at, open == std::string_view::npos ? std::string_view::npos : open - at);
      if (open == std::string_view::npos) break;
      size_t close = line.find('}', open);
      std::string_view d = line.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
      if (!directive(d)) return false;
      at = close == std::string_view::npos ? line.size() : close + 1;
    }
    return true;
  }

  bool directive(std::string_view d) {
    char kind = directive_kind(d);
    // A block about a key ("I" and the key's name, to "IE") tells how keys
    // work on the screen: without one there are no keys, only lines.
    if (kind == 'I') skip_depth_ += d.size() >= 2 && d[1] == 'E' ? (skip_depth_ > 0 ? -1 : 0) : 1;
    if (kind == 'I' || skip_depth_ > 0) return true;
    if (kind == 'D') display(d);
    else if (kind == '.') line_ += d.substr(1);
    else if (has_modifier(d, '=')) return true;
    else if (kind == 'E') button(d);
    else if (kind && std::strchr(kEntryKinds, kind)) return entry(take(), d);
    else if (const FieldKind* k = field_kind(kind); k && k->var != VarKind::None) take();
    return true;
  }

  void display(std::string_view d) {
    for (size_t i = 1; i < d.size(); ++i) {
      char c = d[i];
      switch (c) {
        case 'S': {
          std::string s = var_text(take());
          if (i + 1 < d.size() && d[i + 1] == '<') s = s.substr(0, static_cast<size_t>(std::max(leading_number(d.substr(i + 2)), 0)));
          line_ += s;
          break;
        }
        case 'I': case 'U': case 'i': case 'u': case 'l': case 'F': line_ += number_text(c, take()); break;
        case 'c': line_ += std::atoi(var_text(take()).c_str()) ? "\xFB" : " "; break;
        case 'b': case 'T': take(); break;
        case 'G': case 'J': line_ += vec_take(job_current_name(c)); break;
        case 'd': line_ += time_text(time_now()).substr(9, 8); break;  // "hh:mm:ss dd/mm/yy"
        case 't': line_ += time_text(time_now()).substr(0, 8); break;
        default: break;
      }
    }
  }

  // A button: its label and the result it gives ("|R" in its item, else
  // its ordinal among the form's buttons, as the screen gives it).
  void button(std::string_view d) {
    std::string_view item = item_text(d, 0);
    std::string label(trim_end(item_label(item)));
    label.erase(0, std::min(label.size(), label.find_first_not_of(' ')));
    if (label.empty()) return;
    int ordinal = static_cast<int>(buttons_.size());
    buttons_.push_back({label, modifier_number(item, 'R', ordinal)});
  }

  // The buttons' labels as a prompt, until an answer begins one of them
  // (ignoring case): that button's result. kFormInputEnded, the question in
  // asked, when the input ends first.
  int choose_button() {
    std::string question(trim_end(last_line_));
    question.erase(0, std::min(question.size(), question.find_first_not_of(' ')));
    std::string choices;
    for (const Button& b : buttons_) choices += (choices.empty() ? "" : " / ") + b.label;
    for (;;) {
      out_printf("%s: ", choices.c_str());
      out_flush();
      std::string answer;
      if (!read_stdin_line(answer)) {
        asked_ = question + " (" + choices + ")";
        out_write("\n");
        return kFormInputEnded;
      }
      echo_answer(answer, false);
      std::string_view a = trim_end(answer);
      a.remove_prefix(std::min(a.size(), a.find_first_not_of(' ')));
      if (a.empty()) continue;
      for (const Button& b : buttons_)
        if (a.size() <= b.label.size() && equal_nocase(a, std::string_view(b.label).substr(0, a.size())))
          return b.result;
    }
  }

  // An entry field: the form so far and the value, then the answer.
  bool entry(const PanelVar* v, std::string_view d) {
    bool masked = has_modifier(d, '*');
    ++entries_;
    std::string value = masked ? std::string() : var_text(v);
    if (!value.empty()) line_ += "[" + value + "] ";
    std::string question(trim_end(line_)), shown(line_);
    print_pending(false);
    // An entry on a line of its own answers the line above it.
    if (question.find_first_not_of(' ') == std::string::npos) question = trim_end(last_line_);
    std::string answer;
    for (;;) {
      if (!read_stdin_line(answer)) {
        asked_ = question.substr(std::min(question.size(), question.find_first_not_of(' ')));
        out_write("\n");
        return false;
      }
      echo_answer(answer, masked);
      if (answer.empty() || answer_taken(d, answer)) break;
      // Refused and said: the question again, so that the next answer
      // follows it on its line as the first one did.
      if (shown.find_first_not_of(' ') == std::string::npos) out_printf("%s\n", question.c_str());
      out_write(shown);
      out_flush();
    }
    if (!answer.empty()) var_store_number(v, answer);
    return true;
  }

  // An answer its field does not take is said, and the line asked again: a
  // number out of the field's range, a check box's other than 0 or 1. A set
  // check box takes its item's number.
  static bool answer_taken(std::string_view d, std::string& answer) {
    char kind = directive_kind(d);
    ValueRange r = kind == 'b' ? ValueRange{0, 1} : field_number_range(kind, d);
    int64_t n = 0;
    if (kind == 'T' || kind == 'U' || kind == 'F') return text_fits(d, answer);
    if (number_in_range(answer, r, &n)) {
      if (kind == 'b' && n) answer = std::to_string(std::max(leading_number(item_text(d, 0)), 1));
      return true;
    }
    StrVar typed(vec_copy(answer)), lo(vec_copy(std::to_string(r.lo))), hi(vec_copy(std::to_string(r.hi)));
    form(kPanelNumberRefused, {typed, lo, hi});
    return false;
  }

  // A text no longer than its field holds (its modifier L, else the width
  // of its guide): on the screen the field takes no more, so a longer
  // answer here is refused rather than cut unseen by whoever stores it.
  static bool text_fits(std::string_view d, const std::string& answer) {
    int32_t most = modifier_number(d, 'L', static_cast<int32_t>(item_label(item_text(d, 0)).size()));
    if (most <= 0 || answer.size() <= static_cast<size_t>(most)) return true;
    StrVar typed(vec_copy(answer)), limit(vec_copy(std::to_string(most)));
    form(kPanelTextTooLong, {typed, limit});
    return false;
  }

  PanelVars vars_;
  size_t next_ = 0;
  std::vector<std::string> lines_;
  std::string line_;
  std::string last_line_;  // the last line printed that is not blank
  int skip_depth_ = 0;     // inside blocks about keys
  std::string asked_;
  struct Button {
    std::string label;
    int result;
  };
  std::vector<Button> buttons_;
  int entries_ = 0;
};

}  // namespace

int plain_form(int msg, PanelVars vars, PlainAsk ask, std::string* asked) {
  std::string text = ask == kPlainAskAll ? panel_text_required(msg) : panel_message(msg);
  if (text.empty()) {
    // A report the file does not have: its number and the values, so that
    // nothing the caller meant to say is lost.
    out_printf("Message %d", msg);
    for (const PanelVar& v : vars) out_printf(" %s", var_text(&v).c_str());
    out_write("\n");
    out_flush();
    return kPanelAccepted;
  }
  PlainForm f(vars);
  int r = f.run(text, ask != kPlainPrintOnly);
  if (asked) *asked = f.asked();
  return r;
}

void plain_window_title(int msg) {
  std::string t = panel_message(msg);
  t = t.substr(0, t.find('\n'));
  size_t i = 0;
  for (int k = 0; k < 5 && i < t.size(); ++k) {
    size_t start = t.find_first_not_of(' ', i);
    if (start == std::string::npos || t[start] < '0' || t[start] > '9') break;
    i = t.find_first_not_of("0123456789", start);
    if (i == std::string::npos) i = t.size();
  }
  size_t title = t.find_first_not_of(' ', i);
  if (title != std::string::npos) out_printf("\n%s\n", t.substr(title).c_str());
}

namespace {

std::string_view trimmed(std::string_view t) {
  size_t a = t.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// The number of the first line whose text is the answer, or 0.
int line_of_text(const std::vector<std::string>& lines, std::string_view answer) {
  std::string_view want = trimmed(answer);
  if (want.empty()) return 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (equal_nocase(trimmed(lines[i]), want)) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace

int plain_list(const std::vector<std::string>& lines, int* selected, std::initializer_list<int> pass) {
  for (size_t i = 0; i < lines.size(); ++i) out_printf("%3zu %s\n", i + 1, lines[i].c_str());
  out_write("> ");
  out_flush();
  std::string answer;
  if (!read_stdin_line(answer)) {
    out_write("\n");
    return kFormInputEnded;
  }
  echo_answer(answer, false);
  if (answer.empty()) return 0;
  std::string word = answer.substr(0, answer.find(' '));
  int key = std::isdigit(static_cast<unsigned char>(answer[0])) ? 0 : key_code_of(word);
  if (key && std::find(pass.begin(), pass.end(), key) != pass.end()) {
    int n = word.size() < answer.size() ? std::atoi(answer.c_str() + word.size()) : 0;
    if (n >= 1 && n <= static_cast<int>(lines.size())) *selected = n - 1;
    return key;
  }
  int n = std::atoi(answer.c_str());
  // The text of a line, typed whole in any case, chooses it as its number
  // does: the list shows names, and a person types the name.
  if (n == 0) n = line_of_text(lines, answer);
  if (n < 1 || n > static_cast<int>(lines.size())) {
    // Said, so that an answer that chose nothing does not leave unseen;
    // 0, like an empty line, is the way to leave a list and says nothing.
    if (trimmed(answer) == "0") return 0;
    StrVar typed(vec_copy(answer)), count(vec_copy(std::to_string(lines.size())));
    form(kPanelListAnswerNone, {typed, count});
    return 0;
  }
  *selected = n - 1;
  return 13;
}

int plain_key() { return out_read_key(); }

}  // namespace zq
