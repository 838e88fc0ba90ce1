// The syntax check and the printing walk.
#include <string>

#include "casedata/filter/walker.h"
#include "runtime/core/output.h"
#include "shell/core/forms.h"

namespace zq {

namespace {

constexpr int kMsgWords = 969;

// What filter_check hands to its walker beyond the text and mode. The wrappers below set the
// routines for one call and clear them again, while the printer stays until it is replaced.
struct CheckState {
  FilterRefRoutine routine = nullptr;
  FilterCodeRoutine codes = nullptr;
  int value = 0;
  FilterPrinter printer;
};
CheckState g_check;

// The words of message 969 by line (from 1): the operator characters.
std::string word(int line, char fallback) {
  std::string w = msg_line(kMsgWords, line - 1);
  // An empty message line falls back to the operator character itself.
  return w.empty() ? std::string(1, fallback) : w;
}

// The first match wins, so the order decides if two operators share a character. The result 0
// makes the caller print the text as it stands.
int word_line(const FilterOps& o, char c) {
  const std::pair<char, int> lines[] = {{o.special, 2}, {o.ref, 3},     {o.all, 4},       {o.textref, 5},
                                        {o.not_c, 7},   {o.gt, 8},      {o.lt, 9},        {o.eq, 10},
                                        {o.answered, 11}, {o.or_c, 12}, {o.and_c, 13},    {o.to, 14},
                                        {'[', 15},      {o.ranks, 16},  {o.hastext, 17}, {'*', 18}, {'M', 6}};
  for (auto [ch, line] : lines)
    if (ch == c) return line;
  return 0;
}

// The line of message 969 that names a term type in words.
int type_line(char type) {
  switch (type) {
    case 'A': return 19;
    case 'D': case 'd': return 20;
    case 'E': return 21;
    case 'S': case 'V': return 22;
    default: return 0;
  }
}

struct Words {
  std::string out;
  const FilterOps* ops = nullptr;
  const FilterNames* names = nullptr;
  int question = 0;  // the question of the term being printed
  void add(const std::string& s) {
    if (!out.empty()) out += ' ';
    out += s;
  }
};

// The walker reports the filter piece by piece and the words collect in the context. A question
// must arrive before its numbers, since their value names are looked up under the question
// remembered last.
bool words_element(void* context, int kind, std::string_view text, int32_t number) {
  Words& w = *static_cast<Words*>(context);
  switch (kind) {
    case kFilterOperator: {
      char c = text.empty() ? ' ' : text[0];
      int line = word_line(*w.ops, c);
      w.add(line ? word(line, c) : std::string(text));
      break;
    }
    case kFilterQuestion: {
      w.question = number;
      std::string name = w.names && w.names->question ? w.names->question(w.names->context, number) : std::string();
      w.add(name.empty() ? word(1, 'Q') + std::string(text) : name);
      break;
    }
    case kFilterNumber: {
      std::string shown = w.names && w.names->value && number >= 0
                              ? w.names->value(w.names->context, w.question, number)
                              : std::string();
      // Without a value name, a negative number is shown by its low 15 bits: -32765 prints as 3.
      if (shown.empty()) shown = number < 0 ? std::to_string(number & 0x7FFF) : std::string(text);
      w.add(shown);
      break;
    }
    case kFilterType: {
      int line = type_line(text.empty() ? ' ' : text[0]);
      w.add(line && w.names ? word(line, text[0]) : std::string(text));
      break;
    }
    case kFilterText: w.add("\"" + std::string(text) + "\""); break;
    default: w.add(std::string(text)); break;
  }
  return false;
}

}  // namespace

// A positive mode is the highest question number allowed, -1 brings in the reference routine and
// its value, and -2 the printer; the code routine applies in each mode. Operators that could not
// be loaded give 1 before anything is walked.
int filter_check(std::string_view text, int mode) {
  FilterState& s = filter_state();
  if (!s.ops_loaded) filter_ops_load();
  if (!s.ops_valid) return 1;
  filter_detail::Walker w(text, s.ops, true);
  if (mode > 0) w.max_question = mode;
  if (mode == -1) {
    w.routine = g_check.routine;
    w.ref_value = g_check.value;
  }
  if (mode == -2) w.printer = &g_check.printer;
  w.codes = g_check.codes;
  bool value = false;
  // Even a walk that succeeds can return nonzero, when a code was refused.
  if (w.run(value)) return w.code_refused;
  if (!text.empty() && text[0] == 'F') out_printf("\nF facility in filter absent");
  return w.error;
}

int filter_check_cb(std::string_view text, FilterRefRoutine routine, int value) {
  g_check.routine = routine;
  g_check.value = value;
  int r = filter_check(text, -1);
  // Cleared so that a later check with mode -1 does not call a routine whose caller has finished.
  g_check.routine = nullptr;
  return r;
}

int filter_check_codes(std::string_view text, int mode, FilterCodeRoutine routine) {
  g_check.codes = routine;
  int r = filter_check(text, mode);
  g_check.codes = nullptr;
  return r;
}

int filter_validate(std::string_view text, int mode) { return filter_check(text, mode); }

void filter_printer_set(const FilterPrinter& printer) { g_check.printer = printer; }

namespace {

std::string words_of(std::string_view text, const FilterNames* names) {
  FilterState& s = filter_state();
  if (!s.ops_loaded) filter_ops_load();
  Words words;
  words.ops = &s.ops;
  words.names = names;
  // A rank list is not walked as a condition: its first character becomes a word and the rest is
  // copied unchanged.
  if (!text.empty() && text[0] == s.ops.ranks) {
    words.add(word(16, s.ops.ranks));
    words.add(std::string(text.substr(1)));
    return words.out;
  }
  // The printer is shared, and the one put in here points at a local object, so the caller's
  // printer must be back before this returns.
  FilterPrinter saved = g_check.printer;
  g_check.printer = {words_element, &words};
  // The check's result is not used; whatever words were collected are returned, even for a filter
  // with an error.
  filter_check(text, -2);
  g_check.printer = saved;
  return words.out;
}

}  // namespace

std::string filter_words(std::string_view text) { return words_of(text, nullptr); }
std::string filter_words(std::string_view text, const FilterNames& names) { return words_of(text, &names); }

}  // namespace zq
