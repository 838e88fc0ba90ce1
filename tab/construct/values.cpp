// Value codes: bounds, masks and patterns from the code labels, and the
// lookup of a computed value.
#include "tab/construct/values.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "shell/core/jobs.h"
#include "shell/input/linefields.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"

namespace zq {

namespace {

constexpr double kTolerance = 7e-7;
// Takes the place of a bound of 0, because value_code may divide by the bound.
constexpr double kZeroBound = 1e-30;

int col(int k) { return field_col_w(k, loaded_questionnaire().width); }

std::string label_of(const std::string& line) {
  size_t at = static_cast<size_t>(col(11));
  std::string t = at < line.size() ? line.substr(at) : std::string();
  t.erase(t.find_last_not_of(' ') + 1);
  return t;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The template {letters|order} of a value text.
void template_of(const std::string& texts, ValueCodes& v) {
  size_t open = texts.find('{'), close = texts.find('}', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) return;
  std::string t = texts.substr(open + 1, close - open - 1);
  size_t bar = t.find('|');
  if (bar == std::string::npos) return;
  v.kind = ValueCodes::kPatterns;
  v.pattern_template = t.substr(0, bar);
  // "{AN|2R1}" gives the template "AN", the order 2, 1 and right alignment for the first of these
  // only. Digits side by side form one number, so "21" would mean piece 21.
  for (size_t i = bar + 1; i < t.size();) {
    if (!is_digit(t[i])) {
      ++i;
      continue;
    }
    int n = 0;
    while (i < t.size() && is_digit(t[i])) n = n * 10 + (t[i++] - '0');
    bool right = i < t.size() && t[i] == 'R';
    v.pattern_order.push_back(n);
    v.right_aligned.push_back(right);
  }
}

// The pieces of a text by the template's letters: 'A' letters, 'N'
// digits, 'a' a letter or a blank, 'n' a digit or a blank, 't' the rest;
// other characters must stand as they are ('\' makes the next one
// optional). False when the text does not fit.
bool split(const std::string& tmpl, std::string_view text, std::vector<std::string>& pieces) {
  pieces.clear();
  size_t i = 0;
  for (size_t k = 0; k < tmpl.size(); ++k) {
    char c = tmpl[k];
    if (c == 'A' || c == 'N') {
      // A run takes as many characters as it can and never gives any back: "AN" splits "AB12" into
      // "AB" and "12", while "AA" fits no text, as the first A leaves no letter for the second.
      std::string p;
      while (i < text.size() && (c == 'A' ? is_letter(text[i]) : is_digit(text[i]))) p += text[i++];
      if (p.empty()) return false;
      pieces.push_back(p);
    } else if (c == 'a' || c == 'n') {
      if (i < text.size() && (text[i] == ' ' || (c == 'a' ? is_letter(text[i]) : is_digit(text[i]))))
        pieces.push_back(std::string(1, text[i++]));
      else
        return false;
    } else if (c == 't') {
      pieces.push_back(std::string(text.substr(i)));
      i = text.size();
    } else if (c == '\\' && k + 1 < tmpl.size()) {
      if (i < text.size() && text[i] == tmpl[k + 1]) ++i;
      ++k;
    } else {
      if (i >= text.size() || text[i] != c) return false;
      ++i;
    }
  }
  return i == text.size();
}

uint64_t mask_of_label(const std::string& label) {
  uint64_t m = 0;
  for (size_t i = 0; i < label.size();) {
    if (!is_digit(label[i])) {
      ++i;
      continue;
    }
    int n = 0;
    while (i < label.size() && is_digit(label[i])) n = n * 10 + (label[i++] - '0');
    // Number n sets bit n - 1, so "1 3" gives the mask 5. Numbers outside 1 to 64 have no bit and
    // are left out; shifting by 64 or more would be undefined.
    if (n >= 1 && n <= 64) m |= uint64_t{1} << (n - 1);
  }
  return m;
}

double bound_of_label(const std::string& label, bool range) {
  std::string t = label;
  if (range) {
    size_t to = t.find("TO");
    // A range is known by its upper end: "10 TO 20" gives 20. Without "TO" the label is read from
    // its start.
    t = to == std::string::npos ? t : t.substr(to + 2);
  }
  double v = std::strtod(t.substr(0, 15).c_str(), nullptr);
  return v == 0 ? kZeroBound : v;
}

}  // namespace

// Works on the question record loaded at the time, so load_qrec must have been called for the
// wanted question.
std::vector<CodeEntry> code_entries() {
  std::vector<CodeEntry> out;
  const QuestionRecordState& s = qrec_state();
  for (int k = 1; k < s.item_count; ++k) {
    QItem it = qrec_item_at(k);
    if (it.kind != 'C' || it.count == kOpenList) continue;
    // The low byte holds the number of codes less one and the bits above it the lines to skip:
    // 0x0203 means 4 codes after skipping 2 lines.
    int codes = (it.count & 0xFF) + 1, skip = it.count >> 8;
    for (int c = 0; c < codes; ++c) {
      if (job_record_line(skip + c, it.first + c, kKindVQ, it.record, 0) != 0) continue;
      out.push_back({it.first + c, it.record, skip + c, qrec_state().built});
    }
  }
  return out;
}

std::string value_texts(int q) {
  std::string out, rec;
  if (q <= 0 || !load_qrec(q)) return out;
  size_t f11 = static_cast<size_t>(col(11));
  const QuestionRecordState& s = qrec_state();
  for (int k = 1; k < s.item_count; ++k) {
    QItem it = qrec_item_at(k);
    if (it.kind != 'V') continue;
    for (uint32_t r = it.record; r <= static_cast<uint32_t>(it.record) + it.count && vq_record(r, rec); ++r)
      if (!rec.empty() && (rec[0] == 'V' || rec[0] == '/')) out += rec.size() > f11 ? rec.substr(f11) : "";
  }
  return out;
}

void value_codes_read(ConstructedQuestion& c) {
  ValueCodes& v = c.codes;
  v = ValueCodes{};
  // value_texts loads the source question's record, so the question's own record must be loaded
  // after it, or code_entries would list the codes of the wrong question.
  std::string texts = value_texts(c.source);
  load_qrec(c.question);
  template_of(texts, v);
  if (v.kind != ValueCodes::kPatterns && (c.flags & kQfMask)) v.kind = ValueCodes::kMasks;
  std::vector<std::vector<std::string>> pieces;
  for (const CodeEntry& e : code_entries()) {
    if (e.line.size() <= static_cast<size_t>(col(2)) || e.line[static_cast<size_t>(col(2))] != 'U') v.analysed = false;
    std::string label = label_of(e.line);
    if (v.kind == ValueCodes::kPatterns) {
      std::string key;
      pattern_key(v, label.substr(0, label.find('|')), key);
      // A label that does not fit the template leaves an empty key, which is still added:
      // value_code answers with the place in the list, so each entry must keep its own.
      v.patterns.push_back(key);
    } else if (v.kind == ValueCodes::kMasks) {
      v.masks.push_back(mask_of_label(label));
    } else {
      v.bounds.push_back(bound_of_label(label, (c.flags & kQfRange) != 0));
    }
  }
}

bool pattern_key(const ValueCodes& v, std::string_view text, std::string& key) {
  std::vector<std::string> pieces;
  key.clear();
  if (!split(v.pattern_template, text, pieces)) return false;
  for (size_t k = 0; k < v.pattern_order.size(); ++k) {
    int n = v.pattern_order[k];
    if (n < 1 || n > static_cast<int>(pieces.size())) continue;
    // The separator keeps different pieces apart that would join to the same text, such as "1",
    // "23" and "12", "3". With the order 2, 1 the text "AB12" gives "12", the separator, then
    // "AB".
    if (!key.empty()) key += '\x01';
    key += pieces[static_cast<size_t>(n - 1)];
  }
  return true;
}

namespace {

bool same_text(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Returns the place of the matching label counted from 1, 0 when there is no code, or -1 when a
// text does not fit the template.
int value_code(const ConstructedQuestion& c, const ConstructionLine& line, double value, uint64_t mask,
               std::string_view text) {
  const ValueCodes& v = c.codes;
  if (v.kind == ValueCodes::kPatterns) {
    std::string key;
    if (!pattern_key(v, text, key)) return -1;
    for (size_t k = 0; k < v.patterns.size(); ++k)
      if (same_text(v.patterns[k], key)) return static_cast<int>(k) + 1;
    return 0;
  }
  if (v.kind == ValueCodes::kMasks) {
    for (size_t k = 0; k < v.masks.size(); ++k)
      if (v.masks[k] == mask) return static_cast<int>(k) + 1;
    return 0;
  }
  if (value == 0 || v.bounds.empty()) return 0;
  // A line tolerance of 0 or more compares by difference, unless kQfDistinct is set: 0.5 allows
  // just under 0.501. Otherwise the comparison is relative to the bound, by kTolerance.
  bool absolute = line.tolerance >= 0 && !(c.flags & kQfDistinct);
  double tol = absolute ? line.tolerance + 0.001 : kTolerance;
  for (size_t k = 0; k < v.bounds.size(); ++k) {
    double diff = absolute ? value - v.bounds[k] : value / v.bounds[k] - 1;
    // For ranges the first upper end that the value does not pass wins, so the bounds must rise:
    // with 10, 20 and 30 the value 15 gets code 2. Without ranges the value must lie close to the
    // bound on either side.
    if ((c.flags & kQfRange) ? diff <= tol : std::fabs(diff) < tol) return static_cast<int>(k) + 1;
  }
  // A value that matches no bound falls to the last code.
  return static_cast<int>(v.bounds.size());
}

}  // namespace zq
