// Renumbering: what its routines share, number sequences, the codes of each
// question numbered again (mode 2) and the numbers of a range shifted
// (mode 3).
#include <algorithm>
#include <cstdlib>

#include "shell/editor/renumber.h"
#include "shell/editor/renumber_detail.h"
#include "shell/input/linefields.h"

namespace zq {

namespace renumber_detail {

size_t col_offset(std::string_view t, int col) {
  size_t i = 0;
  for (int c = 0; i < t.size() && c < col;) {
    TextStep s = text_step(t, i);
    if (s.bytes == 0) break;
    c += s.columns;
    i += s.bytes;
  }
  return i;
}

Field field_bytes(std::string_view t, int k, int width) {
  Field f;
  f.from = col_offset(t, field_col_w(k, width));
  f.to = k >= kLastField ? t.size() : col_offset(t, field_col_w(k + 1, width));
  return f;
}

std::string_view field_text(std::string_view t, int k, int width) {
  Field f = field_bytes(t, k, width);
  return t.substr(f.from, f.to - f.from);
}

std::string_view trim(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

size_t digits_end(std::string_view t, size_t at) {
  while (at < t.size() && digit(t[at])) ++at;
  return at;
}

int number_at(std::string_view t, size_t at) {
  size_t e = digits_end(t, at);
  if (e == at || e - at > 9) return -1;
  return std::atoi(std::string(t.substr(at, e - at)).c_str());
}

int field_number(std::string_view t, int k, int width) {
  std::string_view s = trim(field_text(t, k, width));
  if (s.empty() || digits_end(s, 0) != s.size()) return -1;
  return number_at(s, 0);
}

Group sequence_group(std::string_view t, const Field& f) {
  Group g;
  size_t a = t.find(kGroupOpen, f.from);
  if (a == std::string_view::npos || a >= f.to || a + 2 >= t.size() || t[a + 2] != '<') return g;
  size_t end = group_end(t, a);
  if (end < a + 5 || t.substr(end - 2, 2) != kGroupClose) return g;
  g.found = true;
  g.content = a + 3;
  g.end = end - 2;
  return g;
}

std::string apply_edits(std::string_view t, std::vector<Edit> edits) {
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
  std::string out(t);
  size_t limit = out.size();
  for (const Edit& e : edits) {
    // Edits that overlap a later one are left out (each place changes once).
    if (e.at + e.length > limit) continue;
    out.replace(e.at, e.length, e.with);
    limit = e.at;
  }
  return out;
}

std::string fit_span(std::string s, size_t width, bool right) {
  while (s.size() > width) {
    size_t at = right ? s.find_first_not_of(' ') : s.find_last_not_of(' ');
    if (right ? at == 0 || at == std::string::npos : at + 1 >= s.size()) break;
    s.erase(right ? 0 : s.size() - 1, 1);
  }
  if (s.size() < width) s.insert(right ? 0 : s.size(), width - s.size(), ' ');
  return s;
}

}  // namespace renumber_detail

using namespace renumber_detail;

// ---- Number sequences ----

namespace {

constexpr size_t kMostValues = 10000;

// One item's numbers: start, end, step, repeats (-1 where absent).
bool sequence_item(std::string_view s, int& start, int& end, int& step, int& repeats) {
  end = -1;
  step = 1;
  repeats = 1;
  std::vector<std::string_view> parts;
  size_t paren = s.find('(');
  std::string_view head = paren == std::string_view::npos ? s : s.substr(0, paren);
  for (size_t a = 0;;) {
    size_t z = head.find('/', a);
    parts.push_back(head.substr(a, z == std::string_view::npos ? std::string_view::npos : z - a));
    if (z == std::string_view::npos) break;
    a = z + 1;
  }
  auto num = [](std::string_view p, int& out) {
    bool neg = !p.empty() && p[0] == '-';
    if (neg) p.remove_prefix(1);
    if (p.empty() || digits_end(p, 0) != p.size() || p.size() > 6) return false;
    out = number_at(p, 0) * (neg ? -1 : 1);
    return true;
  };
  if (parts.empty() || !num(parts[0], start) || start < 0) return false;
  if (parts.size() > 1 && !num(parts[1], end)) return false;
  if (paren != std::string_view::npos) {
    size_t close = s.find(')', paren);
    if (close == std::string_view::npos || !num(s.substr(paren + 1, close - paren - 1), step)) return false;
    std::string_view rest = s.substr(close + 1);
    if (!rest.empty() && (rest[0] != '/' || !num(rest.substr(1), repeats))) return false;
    if (parts.size() > 2) return false;
  } else {
    if (parts.size() > 2 && !num(parts[2], step)) return false;
    if (parts.size() > 3 && !num(parts[3], repeats)) return false;
    if (parts.size() > 4) return false;
  }
  if (step == 0) step = 1;
  return repeats >= 1;
}

}  // namespace

std::vector<int> sequence_values(std::string_view text) {
  std::vector<int> out;
  text = trim(text);
  if (text.empty()) return out;
  for (size_t a = 0; a <= text.size();) {
    size_t z = text.find(',', a);
    std::string_view item = trim(text.substr(a, z == std::string_view::npos ? std::string_view::npos : z - a));
    int start = 0, end = 0, step = 1, repeats = 1;
    if (!sequence_item(item, start, end, step, repeats)) return {};
    for (int r = 0; r < repeats && out.size() < kMostValues; ++r) {
      out.push_back(start);
      if (end < 0 || (end - start) * static_cast<long>(step) <= 0) continue;
      for (int v = start + step; (step > 0 ? v <= end : v >= end) && out.size() < kMostValues; v += step)
        out.push_back(v);
    }
    if (z == std::string_view::npos) break;
    a = z + 1;
  }
  return out;
}

std::string sequence_text(const std::vector<int>& values) {
  std::string out;
  for (size_t i = 0; i < values.size();) {
    size_t j = i;
    long step = i + 1 < values.size() ? static_cast<long>(values[i + 1]) - values[i] : 0;
    while (step != 0 && j + 1 < values.size() && values[j + 1] - values[j] == step) ++j;
    // A run of two is written as a run only with the step 1.
    if (j == i + 1 && step != 1) j = i;
    if (!out.empty()) out += ',';
    out += std::to_string(values[i]);
    if (j > i) {
      out += '/' + std::to_string(values[j]);
      if (step != 1) out += '/' + std::to_string(step);
    }
    i = j + 1;
  }
  return out;
}

// ---- Mode 2 ----

namespace {

// Field k with a new number, keeping the justification the old one had.
std::string put_number(std::string_view t, int k, int width, int value) {
  Field f = field_bytes(t, k, width);
  std::string_view old = t.substr(f.from, f.to - f.from);
  bool right = !old.empty() && old[0] == ' ' && old.back() != ' ';
  std::string n = std::to_string(value);
  std::string with = f.to == t.size() && !right ? n : fit_span(n, std::max(old.size(), n.size()), right);
  return apply_edits(t, {Edit{f.from, f.to - f.from, with}});
}

}  // namespace

std::string renumber_codes(std::string_view line, CodeCounter& c, int width) {
  if (line.empty()) return std::string(line);
  if (line[0] == 'Q') {
    if (c.coded) c.next = c.first;
    c.coded = false;
    return std::string(line);
  }
  if (line[0] != 'C') return std::string(line);
  c.coded = true;
  Field f1 = field_bytes(line, 1, width);
  Group g = sequence_group(line, f1);
  if (g.found) {
    std::vector<int> values = sequence_values(line.substr(g.content, g.end - g.content));
    if (values.empty()) return std::string(line);
    for (int& v : values) v = c.next++;
    return apply_edits(line, {Edit{g.content, g.end - g.content, sequence_text(values)}});
  }
  int code = field_number(line, 1, width);
  if (code < 0) return std::string(line);
  std::string out(line);
  int now = c.next++;
  if (now == code) return out;
  out = put_number(out, 1, width, now);
  int end = field_text(out, 2, width) == "=" ? -1 : field_number(out, 3, width);
  if (end >= 0) out = put_number(out, 3, width, std::max(now, end + now - code));
  return out;
}

// ---- Mode 3 ----

namespace {

struct FieldPick {
  char type = 0;
  int from = 0, to = 0;
};

bool parse_fields(std::string_view list, std::vector<FieldPick>& out) {
  char type = 0;
  for (size_t i = 0; i < list.size();) {
    char c = list[i];
    if (c == ' ' || c == ',') {
      ++i;
    } else if (digit(c)) {
      if (!type) return false;
      size_t e = digits_end(list, i);
      FieldPick p{type, number_at(list, i), 0};
      p.to = p.from;
      i = e;
      if (i + 1 < list.size() && list[i] == '/' && digit(list[i + 1])) {
        e = digits_end(list, i + 1);
        p.to = number_at(list, i + 1);
        i = e;
      }
      if (p.from < 1 || p.to < p.from || p.to > kLastField) return false;
      out.push_back(p);
    } else {
      type = c;
      ++i;
    }
  }
  return true;
}

bool listed(const std::vector<FieldPick>& picks, char type, int field) {
  if (picks.empty()) return true;
  for (const FieldPick& p : picks)
    if ((p.type == type || p.type == 'A') && field >= p.from && field <= p.to) return true;
  return false;
}

bool listed_type(const std::vector<FieldPick>& picks, char type) {
  if (picks.empty()) return true;
  return std::any_of(picks.begin(), picks.end(), [&](const FieldPick& p) { return p.type == type || p.type == 'A'; });
}

int field_of(std::string_view t, size_t at, int width) {
  for (int k = 1; k < kLastField; ++k)
    if (at < field_bytes(t, k, width).to) return k;
  return kLastField;
}

// The span a number of field k is written within, in place; false: it is
// rewritten into its own field.
bool in_place_span(std::string_view t, int k, int width, int& first, int& last) {
  char type = t[0];
  bool assignment = (type == '=' || type == 'C') && field_text(t, 2, width) == "=";
  if (type == '*' || type == '/') {
    first = 1;
    last = kLastField;
  } else if (assignment && k >= 4 && k <= 10) {
    first = 3;
    last = trim(field_text(t, 10, width)).empty() ? 10 : kLastField;
  } else if ((type == 'O' || type == 'P') && k >= 7 && k <= 10) {
    first = 7;
    last = 10;
  } else if (type == 'Q' && k <= 3) {
    first = 1;
    last = 3;
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool shift_fields_valid(std::string_view list) {
  std::vector<FieldPick> picks;
  return parse_fields(list, picks);
}

std::vector<ShiftHit> shift_hits(std::string_view line, const ShiftRange& r, int width) {
  std::vector<ShiftHit> out;
  std::vector<FieldPick> picks;
  if (line.empty() || !parse_fields(r.fields, picks) || !listed_type(picks, line[0])) return out;
  auto in_range = [&](int n) { return n >= r.low && n <= r.high; };
  for (size_t i = 1; i < line.size();) {
    if (line.compare(i, 2, kGroupOpen) == 0 && i + 2 < line.size() && line[i + 2] == '<') {
      size_t end = group_end(line, i);
      std::vector<int> v = sequence_values(line.substr(i + 3, end - i - 5));
      int k = field_of(line, i, width);
      if (std::any_of(v.begin(), v.end(), in_range) && listed(picks, line[0], k))
        out.push_back(ShiftHit{i + 3, end - i - 5, k, true, false, 0, 0});
      i = std::max(end, i + 1);
      continue;
    }
    if (!digit(line[i]) || digit(line[i - 1])) {
      i += line.compare(i, 1, "\x03") == 0 ? 2 : 1;
      continue;
    }
    size_t e = digits_end(line, i);
    int n = number_at(line, i), k = field_of(line, i, width);
    if (n >= 0 && in_range(n) && listed(picks, line[0], k)) {
      ShiftHit h{i, e - i, k, false, false, 0, 0};
      h.in_place = in_place_span(line, k, width, h.first, h.last);
      out.push_back(h);
    }
    i = e;
  }
  return out;
}

std::string shift_apply(std::string_view line, const ShiftHit& h, const ShiftRange& r, int width) {
  if (h.group) {
    std::vector<int> v = sequence_values(line.substr(h.at, h.length));
    for (int& n : v)
      if (n >= r.low && n <= r.high) n += r.offset;
    return apply_edits(line, {Edit{h.at, h.length, sequence_text(v)}});
  }
  int n = number_at(line, h.at) + r.offset;
  std::string digits = std::to_string(std::max(n, 0));
  // A number of the text part changes alone; one of a fixed field fills its field.
  if (!h.in_place && h.field == kLastField) return apply_edits(line, {Edit{h.at, h.length, digits}});
  if (!h.in_place) return put_number(line, h.field, width, std::max(n, 0));
  Field a = field_bytes(line, h.first, width), z = field_bytes(line, h.last, width);
  std::string span(line.substr(a.from, z.to - a.from));
  Field own = field_bytes(line, h.field, width);
  std::string_view old_own = line.substr(own.from, own.to - own.from);
  bool right = h.first == h.field && !old_own.empty() && old_own[0] == ' ' && h.at + h.length == own.to;
  span.replace(h.at - a.from, h.length, digits);
  if (h.last < kLastField) span = fit_span(span, z.to - a.from, right);
  return apply_edits(line, {Edit{a.from, z.to - a.from, span}});
}

}  // namespace zq
