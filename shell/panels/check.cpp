/*
 * Scans a panel text without drawing it. panel_check numbers the lines and hands each to one
 * Checker, which cuts out the directives, resolves their kinds and gathers variable letters and
 * problems. The records and the count of open blocks carry over from line to line, so lines must
 * come in text order. panel_kinds_fit is separate and compares two strings of kind letters.
 */
#include "shell/panels/check.h"

#include "shell/panels/directive.h"
#include "shell/panels/field_kind.h"

namespace zq {

namespace {

struct Checker {
  PanelCheck out;
  std::vector<std::string> records;  // the directives that leave a record
  int line = 0;
  int blocks = 0;                    // open conditional blocks

  void problem(const std::string& what) { out.problems.push_back("line " + std::to_string(line) + ": " + what); }

  // The kind letter of a directive, through a reference to its definition.
  char kind_of(std::string_view d) {
    // Definitions are counted from 1 among the records so far: "=2" takes the kind of the second
    // earlier record with a "|=" modifier, and "=0" finds none.
    if (d.size() < 2 || d[0] != '=' || d[1] < '0' || d[1] > '9') return directive_kind(d);
    int n = leading_number(d.substr(1)), seen = 0;
    for (const std::string& r : records)
      if (has_modifier(r, '=') && ++seen == n) return directive_kind(r);
    problem("{" + std::string(d) + "} refers to definition " + std::to_string(n) + ", which the text does not have");
    return 0;
  }

  void more_items(std::string_view d) {
    const FieldKind* prev = records.empty() ? nullptr : field_kind(kind_of(records.back()));
    if (!prev || prev->plain) problem("{" + std::string(d) + "} continues no field with items");
  }

  void directive(std::string_view d) {
    char letter = directive_kind(d);
    if (letter == 'I') {
      blocks += d.size() >= 2 && d[1] == 'E' ? (blocks > 0 ? -1 : 0) : 1;
      return;
    }
    char kind_letter = kind_of(d);
    const FieldKind* kind = field_kind(kind_letter);
    if (!kind) {
      // kind_of has already reported a reference without a definition (kind 0, letter "="), so it
      // gets no second message here.
      if (kind_letter != 0 || letter != '=') problem("{" + std::string(d) + "} is no known directive");
      return;
    }
    // This must run before d joins records, since more_items looks at the last one.
    if (letter == '/') more_items(d);
    std::string vars;
    if (!has_modifier(d, '=')) vars = kind->vars ? kind->vars(d) : std::string(kind->var == VarKind::None ? 0 : 1, var_kind_letter(kind->var));
    // Drawing may skip the block, and a skipped directive takes no variable, so the later ones
    // would shift.
    if (!vars.empty() && blocks > 0) problem("{" + std::string(d) + "} takes a variable inside a conditional block");
    out.vars += vars;
    if (!kind->discarded) records.emplace_back(d);
  }

  void text_line(std::string_view s) {
    size_t at = 0;
    while ((at = s.find('{', at)) != std::string_view::npos) {
      size_t close = s.find('}', at + 1);
      if (close == std::string_view::npos) {
        problem("a directive without its closing brace: {" + std::string(s.substr(at + 1)));
        // Drawing also runs an unclosed directive to the end of its line.
        directive(s.substr(at + 1));
        return;
      }
      std::string_view d = s.substr(at + 1, close - at - 1);
      if (d.empty() || d[0] != '^') directive(d);
      at = close + 1;
    }
  }
};

}  // namespace

PanelCheck panel_check(std::string_view text) {
  Checker c;
  size_t at = 0;
  for (;;) {
    ++c.line;
    size_t end = text.find('\n', at);
    c.text_line(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  if (c.blocks > 0) c.problem("a conditional block is not closed");
  return c.out;
}

bool panel_kinds_fit(std::string_view wanted, std::string_view passed) {
  if (wanted.size() != passed.size()) return false;
  for (size_t i = 0; i < wanted.size(); ++i)
    if (wanted[i] != '*' && wanted[i] != passed[i]) return false;
  return true;
}

}  // namespace zq
