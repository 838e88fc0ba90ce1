// Compiled questionnaires for tests and benchmarks, written from a few
// specification lines by a small writer of the compiled format (the
// format's own image and stream writer, spec/compiler/image.h), so that the
// engine's tests do not depend on the compiler. It takes the lines the
// engine reads, with number width 3 (or 4, for questionnaires of 1,000
// questions and more: every helper takes the width last):
//   Q  question: number (field 1), letters (fields 2-3), label (field 11)
//   C  a code of the last question (its highest code is the last C's number)
//   A  an action line of the last question (kept whole; field 1 its number)
//   V  a variable text of the last question (its summary's tab part)
//   L  J R  directive lines, written as they stand (jumps with their
//      numbers already resolved), labels first, then jumps, then loops
// Helpers make the lines from their fields: q(12, "SM", "label"),
// j(5, 9, 0, "4(3)"), r(9, 11, "11(1)"), l(0, "1/3,5").
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "spec/compiler/image.h"
#include "spec/questionnaire/vqformat.h"

namespace zq::test {

// A specification line: the type, fields 1 to 10 (numbers right-justified in
// `width` columns, characters in 1) and the text of field 11.
inline std::string spec_fields(char type, std::initializer_list<std::string> fields, const std::string& text = {},
                               int width = 3) {
  std::string line(1, type);
  int k = 1;
  for (const std::string& f : fields) {
    size_t w = k % 2 ? static_cast<size_t>(width) : 1;
    std::string v = f.substr(0, w);
    line += std::string(w - v.size(), ' ') + v;
    ++k;
  }
  for (; k <= 10; ++k) line += std::string(k % 2 ? static_cast<size_t>(width) : 1, ' ');
  return line + text;
}
// The first column of field 2 (the letters) and of field 11 (the text).
inline size_t letters_col(int width) { return static_cast<size_t>(width) + 1; }
inline size_t text_col(int width) { return static_cast<size_t>(width + 1) * 5 + 1; }

inline std::string q(int n, const std::string& letters = {}, const std::string& label = {}, int width = 3) {
  std::string line = spec_fields('Q', {std::to_string(n)}, {}, width);
  for (size_t i = 0; i < letters.size() && letters_col(width) + i < text_col(width); ++i)
    line[letters_col(width) + i] = letters[i];
  return line + (label.empty() ? "Q" + std::to_string(n) : label);
}
inline std::string c(int code, const std::string& text = "code", int width = 3) {
  return spec_fields('C', {std::to_string(code)}, text, width);
}
inline std::string v(const std::string& text) { return spec_fields('V', {}, text); }
// An action line: its number, field 2's letter, fields 3 and 5, the text.
inline std::string a(int number, int first = 0, int second = 0, const std::string& text = {}, char letter = ' ') {
  return spec_fields('A', {std::to_string(number), std::string(1, letter), first ? std::to_string(first) : "", "",
                           second ? std::to_string(second) : ""},
                     text);
}
// A jump: from, target, alternative (0 none), the condition; flags: field 6
// and field 10 ('B' backward target, 'C' carried items).
inline std::string j(int from, int to, int alt, const std::string& cond, char f6 = ' ', char f10 = ' ', int width = 3) {
  return spec_fields('J', {std::to_string(from), "", std::to_string(to), "", alt ? std::to_string(alt) : "",
                           std::string(1, f6), "", "", "", std::string(1, f10)},
                     cond, width);
}
inline std::string r(int first, int last, const std::string& cond = {}, int width = 3) {
  return spec_fields('R', {std::to_string(first), "", std::to_string(last)}, cond, width);
}
inline std::string l(int n, const std::string& text) {
  std::string line = "L" + (n ? std::to_string(n) : std::string());
  line.resize(21, ' ');
  return line + text;
}

namespace detail {

struct Question {
  int qn = 0;
  std::string line, letters, label;
  int highest = 0;
  std::vector<std::string> actions, variables;
};

inline std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

inline int number(const std::string& line, size_t col, int width) {
  return col < line.size() ? std::atoi(line.substr(col, static_cast<size_t>(width)).c_str()) : 0;
}

}  // namespace detail

// The compiled questionnaire of the lines, in memory.
inline VqImage vq_from_lines(const std::vector<std::string>& lines, int record_length = 80, int width = 3) {
  using detail::Question;
  std::vector<Question> qs;
  std::vector<std::string> labels, jumps, loops;
  for (const std::string& line : lines) {
    char t = line.empty() ? ' ' : line[0];
    if (t == 'Q') {
      Question x;
      x.qn = detail::number(line, 1, width);
      x.line = line.substr(0, std::min<size_t>(line.size(), static_cast<size_t>(record_length)));
      x.letters = detail::trim(line.substr(letters_col(width), text_col(width) - letters_col(width)));
      x.label = line.size() > text_col(width) ? detail::trim(line.substr(text_col(width))) : std::string();
      qs.push_back(x);
    } else if (t == 'C' && !qs.empty()) {
      qs.back().highest = std::max(qs.back().highest, detail::number(line, 1, width));
    } else if (t == 'A' && !qs.empty()) {
      qs.back().actions.push_back(line);
    } else if (t == 'V' && !qs.empty()) {
      qs.back().variables.push_back(line.size() > 21 ? detail::trim(line.substr(21)) : std::string());
    } else if (t == 'L') {
      labels.push_back(line);
    } else if (t == 'J') {
      jumps.push_back(line);
    } else if (t == 'R') {
      loops.push_back(line);
    }
  }
  int highest = 0;
  for (const Question& x : qs) highest = std::max(highest, x.qn);
  int ques = highest + 2;
  VqImage img;
  img.length = record_length;
  std::vector<uint16_t> qindex(static_cast<size_t>(ques) + 1), t2(qindex), t3(qindex), t4(qindex), t5(qindex);
  std::vector<std::string> summaries(static_cast<size_t>(ques));
  uint32_t rec = 2;
  int most_items = 1;
  auto put_items = [&](int qn, const std::string& items) {
    qindex[static_cast<size_t>(qn)] = static_cast<uint16_t>(rec);
    for (size_t at = 0; at < items.size(); at += static_cast<size_t>(record_length))
      img.put(rec++, items.substr(at, static_cast<size_t>(record_length)));
  };
  for (const Question& x : qs) {
    std::string items;
    uint32_t head = rec;
    img.put(rec++, x.line);
    qitem_append(items, {'Q', static_cast<uint16_t>(x.qn), static_cast<uint16_t>(head), 0});
    if (x.highest > 0) {
      std::string entries;
      for (int code = 1; code <= x.highest; ++code) entries += std::string("|code") + '\0';
      qitem_append(items, {'C', 1, static_cast<uint16_t>(rec), static_cast<uint16_t>(x.highest - 1)});
      img.put(rec++, entries.substr(0, static_cast<size_t>(record_length)));
    }
    for (const std::string& act : x.actions) {
      qitem_append(items, {'A', static_cast<uint16_t>(detail::number(act, 1, 3)), static_cast<uint16_t>(rec), 0});
      img.put(rec++, act);
    }
    items += ' ';
    most_items = std::max(most_items, static_cast<int>(items.size() / kItemBytes));
    put_items(x.qn, items);
    size_t at = static_cast<size_t>(x.qn);
    t2[at] = static_cast<uint16_t>(x.highest);
    t3[at] = mark_mask_of(x.letters);
    if (!x.actions.empty()) t3[at] |= 0x0800;
    std::string summary = "#" + std::to_string(x.qn) + "\xB3" + x.label + "(" + std::to_string(x.highest) + ")" +
                          mask_letters(t3[at]);
    for (const std::string& var : x.variables) summary += "\t" + var;
    summaries[at] = summary;
  }
  uint32_t bar = rec;
  img.put(rec++, std::string("|") + '\0');
  std::string end;
  qitem_append(end, {'E', static_cast<uint16_t>(highest + 1), static_cast<uint16_t>(bar), 0});
  qitem_append(end, {'C', 0, static_cast<uint16_t>(bar), 0});
  end += ' ';
  put_items(highest + 1, end);
  t2[static_cast<size_t>(highest + 1)] = 1000;
  VqHeader h;
  h.tables_start = static_cast<uint16_t>(rec);
  VqStreamWriter s(img, rec);
  for (auto* t : {&qindex, &t2, &t3, &t4, &t5})
    for (int n = 1; n <= ques; ++n) s.word((*t)[static_cast<size_t>(n)]);
  for (int n = 1; n <= ques - 1; ++n) s.bytes(summaries[static_cast<size_t>(n)] + std::string(1, '\0'));
  rec = s.finish();
  h.directives_start = static_cast<uint16_t>(rec);
  std::stable_sort(labels.begin(), labels.end(), [](const std::string& x, const std::string& y) {
    int a = detail::number(x, 1, 3), b = detail::number(y, 1, 3);
    return (a == 0 ? 1000 : a) < (b == 0 ? 1000 : b);
  });
  std::stable_sort(jumps.begin(), jumps.end(),
                   [&](const std::string& x, const std::string& y) {
                     return detail::number(x, 1, width) < detail::number(y, 1, width);
                   });
  for (const auto* group : {&labels, &jumps, &loops})
    for (const std::string& line : *group) rec += static_cast<uint32_t>(img.put_line(rec, line));
  img.put(rec++, "E");
  h.ques = static_cast<uint16_t>(ques);
  h.index = static_cast<uint16_t>(most_items + 1);
  h.record_length = static_cast<uint16_t>(record_length);
  h.loop = static_cast<uint16_t>(loops.size() + 1);
  h.jump = static_cast<uint16_t>(jumps.size() + 1);
  h.max_qnum = static_cast<uint16_t>(std::max(1000, highest + 1) + kMaxQnumBias);
  h.width = static_cast<uint16_t>(width);
  h.first_cached = 2;
  img.put(1, vq_header_record(h, record_length));
  return img;
}

}  // namespace zq::test
