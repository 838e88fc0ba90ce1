// The checks the specification checkers share: field rules, expressions with
// their label macros, and ranges that must nest.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "casedata/filter/filter.h"
#include "shell/editor/layout.h"
#include "shell/editor/linecursor.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/compiler/reader.h"

namespace zq {

namespace {

constexpr int kExpressionLimit = 233;

// The message of a field fault by its code (message 1505 + code).
const PanelCall* field_fault(int code) {
  switch (code) {
    case 1: return &kPanelFieldAbove;
    case 2: return &kPanelFieldBelow;
    case 3: return &kPanelFieldLetterU;
    case 6: return &kPanelFieldCharacter;
    case 7: return &kPanelFieldNotListed;
    case 9: return &kPanelFieldOrder;
    case 10: return &kPanelFieldCounter;
    case 11: return &kPanelFieldBlank;
    case 12: return &kPanelFieldNoQuestion;
    case 17: return &kPanelFieldComputed;
    case 18: return &kPanelFieldComputedLater;
    default: return nullptr;
  }
}

bool only_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int value_of(std::string_view s) { return only_digits(s) ? std::atoi(std::string(s).c_str()) : 0; }

bool in_list(int v, std::string_view list) {
  std::vector<int32_t> values = number_list(list);
  return std::find(values.begin(), values.end(), v) != values.end();
}

// The fault code of one directive on a field, 0 when it holds.
int directive_fault(std::string_view d, const std::string& text, const std::vector<LayoutStep>& steps, int question) {
  SpecReaderState& r = spec_reader();
  char letter = d.size() > 1 ? d[1] : 0;
  std::string_view p = d.size() > 2 ? d.substr(2) : std::string_view{};
  int v = value_of(text);
  int n = std::atoi(std::string(p).c_str());
  auto field = [&](int k) {
    for (const LayoutStep& s : steps)
      if (s.first == k) return value_of(s.text);
    return 0;
  };
  uint16_t flags = r.question_flags && v > 0 ? r.question_flags(v) : 0;
  bool defined = (flags & kQfDefined) != 0;
  switch (letter) {
    case 'Q':
      if (defined && (flags & kQfLetterU)) return 3;
      [[fallthrough]];
    case 'U': return v > 0 && r.question_flags && !defined ? 12 : 0;
    case '=': return defined && (flags & kQfComputed) && v >= question ? 18 : 0;
    case 'G': return defined && (flags & kQfComputed) ? 17 : 0;
    case '#':
      return std::all_of(text.begin(), text.end(), [&](char c) { return c == ' ' || (c >= '0' && c <= '9') || p.find(c) != std::string_view::npos; }) ? 0 : 6;
    case '[':
      return std::all_of(text.begin(), text.end(), [&](char c) { return c == ' ' || p.find(c) != std::string_view::npos; }) ? 0 : 6;
    case '(': return in_list(v, p) ? 0 : 7;
    case '<': return v > field(n) ? 1 : 0;
    case '>': return !text.empty() && v < field(n) ? 2 : 0;
    case 'g': return !text.empty() && v < field(n) ? 2 : 0;
    case 'L':
    case 'l': {
      int& last = r.counter[std::clamp(n, 0, 9)];
      bool fault = letter == 'L' ? v <= last : v < last;
      if (!fault) last = v;
      return fault ? 10 : 0;
    }
    case 'O': {
      int o = value_of(text);
      if (o == 0) {
        r.order = 0;
        return 0;
      }
      if (o < r.order) return 9;
      r.order = o;
      return 0;
    }
    case 'b': return text.empty() ? 11 : 0;
    default: return 0;
  }
}

// A field as a fault names it: its number and the columns it takes
// ("2 (column 4)", "1 (columns 1-3)", "11 (from column 21)"), so that a
// field one column off can be seen for what it is.
std::string field_named(const LayoutStep& s) {
  std::string n = std::to_string(s.first);
  if (s.last > s.first) n += "-" + std::to_string(s.last);
  if (s.span < 0) return n + " (from column " + std::to_string(s.col) + ")";
  if (s.span == 1) return n + " (column " + std::to_string(s.col) + ")";
  return n + " (columns " + std::to_string(s.col) + "-" + std::to_string(s.col + s.span - 1) + ")";
}

// A letter just before the text's column with the text run on from it,
// a blank before the letter: most often a text begun one column early,
// its first letter dropped where no field takes that column, or refused by
// the one-letter field that does (faulted: the columns of the fields that
// were refused). A letter the field takes may be meant ("F" before an
// action line's file name) and is not said.
void text_run_on(std::string_view line, const std::vector<LayoutStep>& steps, const std::vector<int>& faulted) {
  auto at = [&](int c) { return c >= 0 && static_cast<size_t>(c) < line.size() ? line[static_cast<size_t>(c)] : ' '; };
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  for (const LayoutStep& text : steps) {
    int c = text.col;
    if (text.span >= 0 || !letter(at(c)) || !letter(at(c - 1)) || at(c - 2) != ' ') continue;
    std::string place = "Column " + std::to_string(c - 1) + " (in no field)";
    bool said = true;
    for (const LayoutStep& f : steps)
      if (f.col <= c - 1 && (f.span < 0 || c - 1 < f.col + f.span)) {
        place = "Field " + field_named(f);
        said = std::find(faulted.begin(), faulted.end(), f.col) != faulted.end();
      }
    if (said) compile_error(0, kPanelFieldTextEarly, {place, std::string(1, at(c - 1)), c});
  }
}

}  // namespace

bool spec_field_check(std::string_view line, int question) {
  SpecReaderState& r = spec_reader();
  if (r.quiet || line.empty()) return false;
  EditBuffer* b = r.chain.empty() ? nullptr : r.chain.back().buffer;
  int type = b ? b->file_type : 0;
  std::vector<LayoutStep> steps = layout_walk(line, type, r.width);
  std::vector<int> faulted;  // the columns of the fields refused
  for (const LayoutStep& s : steps) {
    for (const std::string& d : layout_rules(s.entry)) {
      int code = directive_fault(d, s.text, steps, question);
      const PanelCall* call = code ? field_fault(code) : nullptr;
      if (!call) continue;
      faulted.push_back(s.col);
      ++compile_errors();
      if (code == 11) compile_say(*call, {field_named(s)});
      else compile_say(*call, {field_named(s), s.text});
    }
  }
  if (!faulted.empty()) compile_where(0);
  text_run_on(line, steps, faulted);
  return !faulted.empty();
}

namespace {

// Where the clause separator ends an expression: outside quotes and
// brackets, after the first character (a separator there begins a
// distinct-rank filter); npos when there is none.
size_t clause_start(std::string_view t, char sep) {
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(' || c == '[') ++depth;
    if ((c == ')' || c == ']') && depth > 0) --depth;
    if (c == sep && depth == 0 && i > 0) return i;
  }
  return std::string_view::npos;
}

// Label macros: each 'L' and a number followed by '(' becomes that label's
// text before its separator; the labels' parts after their separators are
// collected in tails (the expression with each reference replaced by them).
std::string expand_labels(std::string_view e, char sep, const std::array<std::string, 99>& labels, std::string& tails,
                          bool& any_tail) {
  std::string out;
  tails.clear();
  bool quoted = false;
  for (size_t i = 0; i < e.size();) {
    char c = e[i];
    if (c == '"') quoted = !quoted;
    size_t j = i + 1;
    while (j < e.size() && e[j] >= '0' && e[j] <= '9') ++j;
    if (!quoted && c == 'L' && j > i + 1 && j < e.size() && e[j] == '(' && (i == 0 || !std::isalnum(static_cast<unsigned char>(e[i - 1])))) {
      int n = std::atoi(std::string(e.substr(i + 1, j - i - 1)).c_str());
      const std::string& text = n >= 0 && n < 99 ? labels[static_cast<size_t>(n)] : std::string();
      size_t s = clause_start(text, sep);
      out += text.substr(0, s);
      std::string tail = s == std::string::npos ? std::string() : text.substr(s + 1);
      if (!tail.empty()) any_tail = true;
      tails += tail;
      i = j;
      continue;
    }
    out += c;
    tails += c;
    ++i;
  }
  return out;
}

void show_position(std::string_view text, int position, int count, const PanelCall& call) {
  compile_error(count, call, {std::string(text), position});
}

}  // namespace

ExpressionResult spec_check_expression(std::string_view text, char type, const std::array<std::string, 99>* labels) {
  SpecReaderState& r = spec_reader();
  ExpressionResult out;
  out.text = std::string(text);
  if (text.empty() || text[0] == '=') return out;
  std::string apart;
  std::string_view e = text;
  if (type == 'G') {
    bool number_first = !e.empty() && std::isdigit(static_cast<unsigned char>(e[0]));
    size_t k = 0;
    while (k < e.size() && std::isdigit(static_cast<unsigned char>(e[k]))) ++k;
    bool condition = number_first && k < e.size() && (e[k] == '(' || (k == 1 && (e[k] == 'M' || e[k] == 'N')));
    size_t eq = e.find('=');
    if (!condition) {
      if (eq == std::string_view::npos) return out;  // a question list alone
      apart = std::string(e.substr(0, eq + 1));
      e.remove_prefix(eq + 1);
    }
  }
  char sep = static_cast<char>(r.separator);
  size_t cs = clause_start(e, sep);
  std::string expression(e.substr(0, cs));
  std::string clause = cs == std::string_view::npos ? std::string() : std::string(e.substr(cs + 1));
  bool own_clause = cs != std::string_view::npos;
  std::string tails;
  bool any_tail = false;
  if (labels) expression = expand_labels(expression, sep, *labels, tails, any_tail);
  if (!own_clause && any_tail) {
    clause = tails;
    own_clause = true;
  }
  if (own_clause && (clause.empty() || clause[0] != '|')) clause = "|" + clause + "|";
  std::string expanded = apart + expression + (own_clause ? std::string(1, sep) + clause : std::string());
  if (expression.size() + (own_clause ? clause.size() + 1 : 0) >= kExpressionLimit) {
    compile_error(1, kPanelExpressionLong, {static_cast<int>(expression.size() + clause.size() + 1)});
    out.ok = false;
    return out;
  }
  int at = filter_check(expression, r.max_question);
  if (own_clause) {
    size_t colon = clause.find("=:");
    if (colon == std::string::npos) colon = clause.find("=|:");
    if (colon != std::string::npos && clause.find(':', clause.find(':', colon) + 1) == std::string::npos)
      compile_error(0, kPanelClauseColon);
  }
  if (at > 0) {
    show_position(expression, at, 1, kPanelBadCondition);
    out.ok = false;
    return out;
  }
  if (at < 0) {
    if (compile_state().quiet_expression) compile_say(kPanelConditionWarning, {expression, -at});
    else show_position(expression, -at, 0, kPanelConditionWarning);
  }
  out.text = expanded;
  return out;
}

void spec_range_check(const std::vector<SpecRange>& ranges, int kind) {
  bool backwards = false;
  auto at = [](const SpecRange& g) {
    if (g.place.line > 0) compile_at(g.place);
  };
  for (const SpecRange& g : ranges)
    if (g.to < g.from) {
      at(g);
      compile_error(1, kPanelRangeBackwards, {g.from, g.to});
      backwards = true;
    }
  if (backwards) return;
  std::vector<SpecRange> open{{INT_MIN, INT_MAX, {}}};
  for (const SpecRange& g : ranges) {
    while (open.size() > 1 && g.from > open.back().to) open.pop_back();
    const SpecRange& o = open.back();
    bool inside = g.from >= o.from && g.to <= o.to && !(g.from == o.from && g.to == o.to) &&
                  !(kind == 0 && g.from == o.from);
    if (inside) {
      open.push_back(g);
      continue;
    }
    at(g);
    if (g.from < o.from) compile_error(1, kPanelRangeBefore, {g.from, g.to, o.from, o.to});
    else compile_error(1, kPanelRangeCrosses, {g.from, g.to, o.from, o.to});
  }
}

}  // namespace zq
