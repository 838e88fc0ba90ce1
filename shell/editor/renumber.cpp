// Renumbering questions (modes 1 and 4): the question numbers a line refers
// to, by its type, mapped old to new. The fixed number fields first, then
// the text part: display texts ("^" numbers, "~IF" conditions), filters (the
// case data subsystem's scanner finds their question numbers), number lists
// and the items of code, jump, group, label and variable lines.
#include "shell/editor/renumber.h"

#include <algorithm>
#include <cctype>

#include "shell/editor/renumber_detail.h"
#include "shell/input/linefields.h"

namespace zq {

namespace {

RenumberHooks g_hooks;

}  // namespace

RenumberHooks& renumber_hooks() { return g_hooks; }

int RenumberMap::find(int old) const {
  for (const auto& [from, to] : pairs)
    if (from == old) return to;
  return -1;
}

namespace {

using namespace renumber_detail;

constexpr int kMostGroups = 20;
constexpr int kPlaceholder = 32000;

struct Line {
  std::string_view t;
  const RenumberMap& m;
  const RenumberForm& f;
  std::vector<Edit> edits;
};

bool letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

void map_number(Line& c, size_t at) {
  size_t e = digits_end(c.t, at);
  int n = number_at(c.t, at);
  int to = n < 0 ? -1 : c.m.find(n);
  if (to >= 0 && to != n) c.edits.push_back(Edit{at, e - at, std::to_string(to)});
}

// The values the mapping holds replaced: true when one changed.
bool map_values(const RenumberMap& m, std::vector<int>& values) {
  bool changed = false;
  for (int& v : values) {
    int to = m.find(v);
    if (to >= 0 && to != v) {
      v = to;
      changed = true;
    }
  }
  return changed;
}

void map_sequence(Line& c, const Group& g) {
  std::string_view content = c.t.substr(g.content, g.end - g.content);
  size_t colon = content.find(':');
  size_t skip = colon == 1 && digit(content[0]) ? 2 : 0;   // a level "n:"
  std::vector<int> values = sequence_values(content.substr(skip));
  if (map_values(c.m, values)) c.edits.push_back(Edit{g.content + skip, content.size() - skip, sequence_text(values)});
}

// A fixed field's number rewritten into its field from its first column.
void map_field(Line& c, int k) {
  Field f = field_bytes(c.t, k, c.f.width);
  if (f.from >= f.to) return;
  Group g = sequence_group(c.t, f);
  if (g.found) return map_sequence(c, g);
  int n = field_number(c.t, k, c.f.width), to = n < 0 ? -1 : c.m.find(n);
  if (to < 0 || to == n) return;
  std::string s = std::to_string(to);
  if (f.to < c.t.size() && s.size() < f.to - f.from) s.resize(f.to - f.from, ' ');
  c.edits.push_back(Edit{f.from, f.to - f.from, s});
}

// The numbers of fields first..last replaced in place, the span keeping its
// width (assignments: not a number followed by "X" or ".", or after ".").
void map_span(Line& c, int first, int last, bool assignment) {
  Field a = field_bytes(c.t, first, c.f.width), z = field_bytes(c.t, last, c.f.width);
  if (a.from >= z.to) return;
  std::string span(c.t.substr(a.from, z.to - a.from));
  bool changed = false;
  for (size_t i = span.size(); i-- > 0;) {
    if (!digit(span[i]) || (i > 0 && digit(span[i - 1]))) continue;
    size_t e = digits_end(span, i);
    if (i > 0 && (letter(span[i - 1]) || span[i - 1] == '.')) continue;
    if (assignment && e < span.size() && (span[e] == 'X' || span[e] == '.')) continue;
    int n = number_at(span, i), to = n < 0 ? -1 : c.m.find(n);
    if (to < 0 || to == n) continue;
    span.replace(i, e - i, std::to_string(to));
    changed = true;
  }
  if (!changed) return;
  if (last < kLastField) span = fit_span(span, z.to - a.from, !assignment && span[0] == ' ');
  c.edits.push_back(Edit{a.from, z.to - a.from, span});
}

void filter(Line& c, size_t from, size_t to, bool brackets = false);

// A number list: numbers between punctuation; "AM", "aM" and "M" start a
// filter, a "U" item runs to the next ")", an "X" item stays.
void number_list(Line& c, size_t from, size_t to) {
  for (size_t i = from; i < to;) {
    char ch = c.t[i];
    if (ch == 'U') {
      size_t z = c.t.find(')', i);
      i = z == std::string_view::npos || z >= to ? to : z + 1;
    } else if (ch == 'M' || ((ch == 'A' || ch == 'a') && i + 1 < to && c.t[i + 1] == 'M')) {
      return filter(c, i + (ch == 'M' ? 1 : 2), to);
    } else if (ch == 'X') {
      i = digits_end(c.t, i + 1);
    } else if (digit(ch)) {
      size_t e = std::min(digits_end(c.t, i), to);
      if (!(e < to && c.t[e] == 'X') && !(i > from && letter(c.t[i - 1]))) map_number(c, i);
      i = e;
    } else {
      i += ch == kMarkByte ? 2 : 1;
    }
  }
}

// A filter: its insert groups stand in as numbers 32000 + i while the
// scanner reads it; a group's own text is then a number list.
void filter(Line& c, size_t from, size_t to, bool brackets) {
  if (!renumber_hooks().filter_refs || from >= to) return;
  std::string scan;
  std::vector<size_t> origin;
  std::vector<std::pair<size_t, size_t>> groups;
  for (size_t i = from; i < to;) {
    if (c.t.compare(i, 2, kGroupOpen) == 0 && groups.size() < kMostGroups) {
      size_t end = std::min(group_end(c.t, i), to);
      char two[3] = {static_cast<char>('0' + groups.size() / 10), static_cast<char>('0' + groups.size() % 10), 0};
      scan += std::string("000320") + two;
      origin.resize(scan.size(), std::string_view::npos);
      groups.emplace_back(std::min(i + 3, end), end >= i + 5 ? end - 2 : end);
      i = end;
      continue;
    }
    char ch = c.t[i];
    if (brackets) ch = ch == '[' ? '(' : ch == ']' ? ')' : ch;
    scan += ch;
    origin.push_back(i++);
  }
  std::vector<size_t> refs = renumber_hooks().filter_refs(scan);
  for (size_t at : refs) {
    int n = number_at(scan, at);
    if (n >= kPlaceholder && n < kPlaceholder + static_cast<int>(groups.size()))
      number_list(c, groups[static_cast<size_t>(n - kPlaceholder)].first, groups[static_cast<size_t>(n - kPlaceholder)].second);
    else if (n >= 0 && n < kPlaceholder && at < origin.size() && origin[at] != std::string_view::npos)
      map_number(c, origin[at]);
  }
  bool numbers = std::any_of(scan.begin(), scan.end(), digit);
  size_t term = c.t.find(c.f.terminator, from);
  if (refs.empty() && !numbers && to - from >= 2 && term < to) number_list(c, term + 1, to);
}

// A display text: "^n", "^En" and "^D(x,n" name questions, "^" and the
// terminator start a number list (to the next blank), and a "~IF" or
// "~ELSE" at the start of a part has a condition up to the next part.
void display_text(Line& c, size_t from, size_t to) {
  const std::string_view t = c.t;
  for (size_t i = from; i < to; ++i) {
    if (t[i] == '~' && (i == from || t[i - 1] == c.f.separator) &&
        (t.compare(i, 3, "~IF") == 0 || t.compare(i, 5, "~ELSE") == 0)) {
      size_t part = std::min(t.find(c.f.separator, i), to), blank = t.find(' ', i);
      if (blank < part) filter(c, blank + 1, part);
      i = part;
      continue;
    }
    if (t[i] != '^' || i + 1 >= to) continue;
    size_t j = i + 1;
    if (t[j] == 'E' && j + 1 < to) ++j;
    if (digit(t[j])) {
      map_number(c, j);
      i = digits_end(t, j) - 1;
    } else if (t.compare(i + 1, 2, "D(") == 0) {
      size_t comma = t.find(',', i + 3);
      if (comma + 1 < to && digit(t[comma + 1])) map_number(c, comma + 1);
    } else if (t[j] == c.f.terminator) {
      number_list(c, j + 1, std::min(t.find(' ', j), to));
    }
  }
}

bool attribute_in(int a, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), a) != list.end(); }

bool assignment_line(const Line& c) {
  char type = c.t[0];
  return (type == '=' || type == 'C') && field_text(c.t, 2, c.f.width) == "=";
}

// An assignment's numbers (fields 3 to 11) in place: within fields 3 to
// 10, or 3 to 11 when the text of fields 3 to 10 holds no blank.
void assignment_fields(Line& c) {
  Field a = field_bytes(c.t, 3, c.f.width), z = field_bytes(c.t, 10, c.f.width);
  bool blank = c.t.substr(a.from, z.to - a.from).find(' ') != std::string_view::npos;
  map_span(c, 3, blank ? 10 : kLastField, true);
  if (blank) map_span(c, kLastField, kLastField, true);
}

void numeric_fields(Line& c, bool own) {
  std::string_view t = c.t;
  int w = c.f.width;
  switch (t[0]) {
    case 'Q':
      if (own) map_span(c, 1, 1, false);
      map_field(c, 5);
      if (trim(field_text(t, 6, w)) == "A") map_span(c, 7, 7, false);
      break;
    case 'G':
      if (col_offset(t, 4) < t.size() && t[col_offset(t, 4)] == 'U') map_field(c, 1);
      map_field(c, 3);
      map_field(c, 5);
      break;
    case 'J': for (int k : {1, 3, 5}) map_field(c, k); break;
    case 'R': for (int k : {1, 3, 5, 7}) map_field(c, k); break;
    case 'S': map_field(c, 5); break;
    case 'C':
    case '=':
      if (!assignment_line(c)) map_field(c, 5);
      else if (trim(field_text(t, 3, w)).substr(0, 1) != "\"") assignment_fields(c);
      break;
    case 'A': {
      int a = field_number(t, 1, w);
      if (attribute_in(a, {6, 7, 8, 9, 10, 11, 12, 13, 22, 23, 26, 32, 34, 37, 39})) map_field(c, 3);
      if (attribute_in(a, {22, 23, 28, 34, 38})) map_field(c, 5);
      break;
    }
    default: break;
  }
}

// "/" lines: each part alone; a "~" part's text after its first blank is a filter.
void slash_parts(Line& c, size_t from) {
  for (size_t a = from; a <= c.t.size();) {
    size_t z = std::min(c.t.find(c.f.separator, a), c.t.size());
    size_t blank = c.t.find(' ', a);
    if (a < z && c.t[a] == '~') {
      if (blank < z) filter(c, blank + 1, z);
    } else {
      display_text(c, a, z);
    }
    a = z + 1;
  }
}

// "V" lines: inside the parentheses an "F[...]" item holds a filter.
void variable_items(Line& c, size_t from) {
  size_t open = c.t.find('(', from);
  for (size_t i = c.t.find("F[", open); open != std::string_view::npos && i != std::string_view::npos;
       i = c.t.find("F[", i + 1)) {
    if (i > open + 1 && std::string_view("/,[(").find(c.t[i - 1]) == std::string_view::npos) continue;
    int depth = 0;
    size_t z = i + 1;
    for (; z < c.t.size(); ++z) {
      if (c.t[z] == '[') ++depth;
      if (c.t[z] == ']' && --depth == 0) break;
    }
    filter(c, i + 2, z, true);
  }
}

// "C" lines: a display text up to ";", then "J" items name questions and
// "=" items are filters.
void code_items(Line& c, size_t from) {
  size_t semi = std::min(c.t.find(';', from), c.t.size());
  display_text(c, from, semi);
  for (size_t a = semi + 1; a < c.t.size();) {
    size_t z = std::min(c.t.find(';', a), c.t.size());
    size_t s = a;
    while (s < z && c.t[s] == ' ') ++s;
    if (s + 1 < z && c.t[s] == 'J' && digit(c.t[s + 1])) map_number(c, s + 1);
    else if (s < z && c.t[s] == '=') filter(c, s + 1, z);
    a = z + 1;
  }
}

// "J" lines: a filter, then after the terminator either colons and a "^"
// item whose fourth value is a question, or a display text up to ":".
void jump_text(Line& c, size_t from) {
  std::string_view t = c.t;
  size_t term = std::min(t.find(c.f.terminator, from + 1), t.size());
  filter(c, from, term);
  if (term >= t.size()) return;
  size_t a = term + 1;
  if (a < t.size() && t[a] == ':') {
    a += a + 1 < t.size() && t[a + 1] == ':' ? 2 : 1;
    if (a >= t.size() || t[a] != '^') return;
    size_t at = a + 1;
    for (int k = 0; k < 3 && at != std::string_view::npos; ++k) at = t.find(',', at) + 1;
    if (at != 0 && at < t.size() && digit(t[at])) map_number(c, at);
  } else {
    display_text(c, a, std::min(t.find(':', a), t.size()));
  }
}

// A list of questions (the ask sequence, a group's questions): items
// between commas; a plain number is mapped where it stands, a range or a
// stepped run is taken apart, its values mapped and the item written again
// (a run that no longer follows on becomes several items). An item that
// does not read as a sequence is a number list.
void question_list(Line& c, size_t from, size_t to) {
  for (size_t a = from; a < to;) {
    size_t z = std::min(c.t.find(',', a), to);
    size_t s = a, e = z;
    while (s < e && c.t[s] == ' ') ++s;
    while (e > s && c.t[e - 1] == ' ') --e;
    std::vector<int> values = sequence_values(c.t.substr(s, e - s));
    if (s < e && digits_end(c.t, s) == e) {
      map_number(c, s);
    } else if (!values.empty()) {
      if (map_values(c.m, values)) c.edits.push_back(Edit{s, e - s, sequence_text(values)});
    } else {
      number_list(c, s, e);
    }
    a = z + 1;
  }
}

// "G" lines: with "P" in field 10 the text lists codes, not questions.
// Otherwise it lists questions up to an "=" (or the terminator), and what
// follows is a filter; a text that starts as a condition ("5(1)", "3M")
// is a filter whole, and one that starts with "(" is left alone.
void group_text(Line& c, size_t from) {
  std::string_view t = c.t;
  if (from >= t.size() || t[from] == '(' || trim(field_text(t, 10, c.f.width)) == "P") return;
  size_t s = from;
  while (s < t.size() && t[s] == ' ') ++s;
  size_t n = digits_end(t, s);
  if (n > s && n < t.size() && (t[n] == '(' || (n == s + 1 && (t[n] == 'M' || t[n] == 'N'))))
    return filter(c, s, t.size());
  size_t eq = std::min(t.find('=', from), t.size()), term = std::min(t.find(c.f.terminator, from), t.size());
  question_list(c, from, std::min(eq, term));
  if (eq < term) filter(c, eq + 1, t.size());
  else if (term < t.size()) filter(c, term + 1, t.size());
}

// "L" lines: label 0 is the ask sequence, which must place every number up
// to the largest it names (a number without a question becomes a dummy
// when compiled). Its values are mapped, and the numbers the mapping left
// without a place (those given up, and the gap up to a new larger number)
// go where the first renumbered question stood.
void label_text(Line& c, size_t from) {
  if (field_number(c.t, 1, c.f.width) != 0) return;
  size_t s = std::min(c.t.find_first_not_of(' ', from), c.t.size()), e = c.t.find_last_not_of(' ') + 1;
  if (s >= e) return;
  std::vector<int> values = sequence_values(c.t.substr(s, e - s)), mapped = values;
  if (!map_values(c.m, mapped)) return;
  size_t first = 0;
  while (mapped[first] == values[first]) ++first;
  int largest = std::max(0, *std::max_element(mapped.begin(), mapped.end()));
  std::vector<bool> placed(static_cast<size_t>(largest) + 1, false);
  for (int v : mapped)
    if (v >= 0) placed[static_cast<size_t>(v)] = true;
  std::vector<int> unplaced;
  for (int n = 1; n <= largest; ++n)
    if (!placed[static_cast<size_t>(n)]) unplaced.push_back(n);
  mapped.insert(mapped.begin() + static_cast<long>(first), unplaced.begin(), unplaced.end());
  c.edits.push_back(Edit{s, e - s, sequence_text(mapped)});
}

void attribute_text(Line& c, size_t from) {
  int a = field_number(c.t, 1, c.f.width);
  if (attribute_in(a, {6, 7, 8, 9, 10, 11, 12, 13, 22, 23, 32})) {
    for (size_t i = from; i < c.t.size(); ++i) {
      if (!digit(c.t[i]) || digit(c.t[i - 1])) continue;
      size_t e = digits_end(c.t, i);
      if (e >= c.t.size() || c.t[e] != 'X') map_number(c, i);
      i = e - 1;
    }
  } else if (a == 14) {
    number_list(c, from, c.t.size());
  } else if (a == 34 || a == 38) {
    filter(c, from, c.t.size());
  } else if (a == 35 || a == 36 || a == 50) {
    display_text(c, from, c.t.size());
  }
}

void text_part(Line& c) {
  size_t from = field_bytes(c.t, kLastField, c.f.width).from;
  switch (c.t[0]) {
    case '/': slash_parts(c, 1); break;
    case 'V': variable_items(c, from); break;
    case 'A': attribute_text(c, from); break;
    case 'C':
      if (!assignment_line(c)) code_items(c, from);
      break;
    case 'G': group_text(c, from); break;
    case 'L': label_text(c, from); break;
    case '=':
      if (!assignment_line(c)) filter(c, from, c.t.size());
      break;
    case 'R': filter(c, from, c.t.size()); break;
    case 'J': jump_text(c, from); break;
    default: break;
  }
}

}  // namespace

std::string renumber_references(std::string_view line, const RenumberMap& m, const RenumberForm& f, bool own) {
  if (line.empty() || m.pairs.empty()) return std::string(line);
  Line c{line, m, f, {}};
  if (line[0] != '/') numeric_fields(c, own);
  text_part(c);
  return apply_edits(line, std::move(c.edits));
}

}  // namespace zq
