// The questions and variables of an export: the question list walked in
// export order, each question's export format, and the variables its
// loops, codes and mentions give.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "casedata/filter/filter.h"
#include "casedata/seq/seqfile.h"
#include "export/export/export.h"
#include "export/export/export_internal.h"
#include "shell/input/linefields.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "spec/questionnaire/directives.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"
#include "tab/spec/holecount.h"
#include "tab/spec/loops.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

constexpr uint16_t kAttrMulti = 0x0001;   // M
constexpr uint16_t kAttrNotCoded = 0x0002; // U
constexpr uint16_t kAttrFields = 0x0004;  // F: several mentions, each a field

const LoadedQuestionnaire& lq() { return loaded_questionnaire(); }

template <typename T>
T table_at(const std::vector<T>& t, int q) {
  return q > 0 && q < static_cast<int>(t.size()) ? t[static_cast<size_t>(q)] : T{};
}

// The export format text of a question: its format letter, label, count
// and decimal format.
ExportFormat parse_format(int q, int kind) {
  ExportFormat f;
  uint16_t attr = table_at(lq().t3, q);
  bool u = attr & kAttrNotCoded;
  f.codes = u ? 0 : table_at(lq().t2, q) & 0x7FFF;
  f.count = table_at(lq().t4, q);
  if (!(attr & (kAttrMulti | kAttrNotCoded))) f.count = 1;
  if (u && f.count == 0) f.count = 1;
  if (!u && (attr & kAttrMulti) && !(attr & kAttrFields) && (kind == 3 || kind == 11 || kind == 12)) f.count = 0;
  if (!u && (attr & kAttrMulti) && !(attr & kAttrFields) && kind == 10 && f.count == 0) f.count = f.codes;
  std::string t = table_at(lq().summaries, q);
  if (size_t bang = t.find('!'); bang != std::string::npos && bang + 2 < t.size() + 1) {
    std::string two = t.substr(bang + 1, 2);
    for (char c : std::string("NUTDdAaS"))
      if (two.find(c) != std::string::npos) {
        f.letter = c;
        break;
      }
    t.erase(bang, std::min<size_t>(3, t.size() - bang));
  }
  if (size_t open = t.find('('); open != std::string::npos) {
    size_t close = t.find(')', open);
    if (close != std::string::npos) {
      f.label = t.substr(open + 1, close - open - 1);
      t.erase(open, close - open + 1);
      if (!f.letter) f.letter = 'N';
    }
  }
  if (size_t open = t.find('{'); open != std::string::npos) {
    size_t close = t.find('}', open);
    if (close != std::string::npos) {
      t.erase(open, close - open + 1);
      if (!f.letter) f.letter = 'A';
    }
  }
  bool any = t.find_first_not_of(' ') != std::string::npos;
  if (any) {
    size_t dot = t.find('.');
    bool decimal = dot != std::string::npos && dot > 0 && std::isdigit(static_cast<unsigned char>(t[dot - 1])) &&
                   dot + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t[dot + 1]));
    if (decimal) {
      size_t from = dot;
      while (from > 0 && std::isdigit(static_cast<unsigned char>(t[from - 1]))) --from;
      f.whole = std::atoi(t.c_str() + from);
      f.decimals = std::atoi(t.c_str() + dot + 1);
      f.count = f.whole + (f.decimals ? f.decimals + 1 : 0);
    } else if (size_t d = t.find_first_of("123456789"); d != std::string::npos) {
      int n = std::atoi(t.c_str() + d);
      if (u) f.count = n;
      if (t.find_first_of("Nn") != std::string::npos) {
        if (u) f.whole = n;
        else f.codes = n;
      }
    }
    if (size_t mark = t.find('\''); u && mark != std::string::npos && mark + 1 < t.size() && t[mark + 1] >= '6' &&
                                       t[mark + 1] <= '9')
      f.digit = t[mark + 1] - '0';
    if (!u && t.find('Q') != std::string::npos) {
      f.punch = true;
      if (kind == 7) f.count = 0;
    }
    if (u && !f.letter) {
      for (char c : t) {
        char l = c == 'A' ? 'A' : (c == 'N' || c == 'n') ? 'N' : (c == 'D' || c == 'd') ? 'D' : c == '*' ? 'a'
                 : (c == 'T' || c == 't') ? 'T' : 0;
        if (l) {
          f.letter = l;
          break;
        }
      }
    }
    if (!f.letter) f.letter = 'N';
  } else if (u && f.count > 1) {
    f.letter = 'A';
  }
  if (!f.letter) f.letter = u ? 'N' : 0;
  return f;
}

// The answer-type class of a question: 1 coded, 2 numbers, 3 "A", 4 "a",
// 5 dates and "S", 6 times.
int type_class(int q, const ExportFormat& f) {
  if (!(table_at(lq().t3, q) & kAttrNotCoded)) return 1;
  switch (f.letter) {
    case 'A': return 3;
    case 'a': return 4;
    case 'D': case 'd': case 'S': return 5;
    case 'T': return 6;
    default: return 2;
  }
}

bool type_selected(int q, const ExportFormat& f, const std::string& types) {
  std::vector<int> list;
  if (types.find_first_not_of(' ') == std::string::npos || !seq_list_parse(types, list)) return true;
  return std::find(list.begin(), list.end(), type_class(q, f)) != list.end();
}

bool exists(int q) { return table_at(lq().qindex, q) != 0; }

}  // namespace

// A question's label: the text of its question line, without marks and
// the characters that separate fields.
std::string export_question_text(int q) {
  if (!load_qrec(q)) return {};
  const std::string& line = qrec_state().line;
  size_t col = static_cast<size_t>(field_col_w(11, lq().width));
  std::string text = line.size() > col ? line.substr(col) : std::string();
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 127) {
      ++i;
      continue;
    }
    if (c < ' ' || c == ':' || c == '|') continue;
    out += static_cast<char>(c);
  }
  out.erase(out.find_last_not_of(' ') + 1);
  if (!out.empty() && out.back() == '\\') out.pop_back();
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

namespace {

// The mode an item's option letter asks for: "R" every iteration in its
// columns, "r" the iterations not taken left blank, "T" the loop on cards
// of its own; 0 for another character.
int letter_mode(char c) {
  return c == 'R' ? kExportModeAll : c == 'r' ? kExportModeGiven : c == 'T' ? kExportModeTaken : 0;
}

// The label style an item's option letter asks for in the text case
// file: "C" each code as its label, "c" the question's label before them,
// "X" a loop's field characters kept between them; 0 for another.
int letter_style(char c) { return c == 'C' ? 1 : c == 'c' ? 2 : c == 'X' ? 3 : 0; }

// The ordered questions of a list text, in export order, and the mode and
// label style of each (its item's option letters; `mode` and 0 without
// them; label styles only when `styled`): empty text, every question.
// False (message 1107) for a range outside the questions or running
// backwards, or a character that is no part of a list.
bool list_questions(const std::string& text, const std::vector<int>& order, int mode, bool styled,
                    std::vector<int>& out, std::vector<int>& modes, std::vector<int>& styles,
                    std::vector<std::string>& conditions, int& message) {
  auto position = [&](int q) {
    auto it = std::find(order.begin(), order.end(), q);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
  };
  if (text.find_first_not_of(' ') == std::string::npos) {
    out = order;
    modes.assign(out.size(), mode);
    styles.assign(out.size(), 0);
    conditions.assign(out.size(), std::string());
    return true;
  }
  size_t from = 0;
  while (from <= text.size()) {
    size_t comma = text.find(',', from);
    std::string item = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    from = comma == std::string::npos ? text.size() + 1 : comma + 1;
    item.erase(0, item.find_first_not_of(' '));
    item.erase(item.find_last_not_of(' ') + 1);
    if (item.empty()) continue;
    int item_mode = mode, item_style = 0;
    // "M" and a condition (the rest of the item): the loop iteration in
    // which the condition holds gives the questions' answers.
    std::string condition;
    if (size_t m = item.find('M'); mode == 0 && m != std::string::npos && m > 0) {
      condition = item.substr(m + 1);
      if (condition.empty()) condition = " ";  // refused below: "M" without a condition
      item.erase(m);
      item.erase(item.find_last_not_of(' ') + 1);
    }
    // Letters only without a mode word: with one, the word gives the layout.
    size_t run = item.find_last_not_of(styled ? "RrTCcX" : "RrT") + 1;
    char before = run > 0 ? item[run - 1] : ' ';
    if (mode == 0 && run > 0 && run < item.size() &&
        (std::isdigit(static_cast<unsigned char>(before)) || before == '/')) {
      for (char c : item.substr(run)) {
        if (letter_mode(c)) item_mode = letter_mode(c);
        else item_style = letter_style(c);
      }
      item.erase(run);
    }
    if (item.find_first_not_of("0123456789/") != std::string::npos) {
      message = kMsgExportBadList;
      return false;
    }
    size_t slash = item.find('/');
    int a = std::atoi(item.c_str());
    int b = slash == std::string::npos ? a : slash + 1 == item.size() ? order.empty() ? 0 : order.back()
                                                                        : std::atoi(item.c_str() + slash + 1);
    int pa = position(a), pb = position(b);
    if (pa < 0 || pb < 0 || pb < pa) {
      message = kMsgExportBadRange;
      return false;
    }
    for (int p = pa; p <= pb; ++p) {
      out.push_back(order[static_cast<size_t>(p)]);
      modes.push_back(item_mode);
      styles.push_back(item_style);
      conditions.push_back(condition);
    }
  }
  return true;
}

// The loop heads of a question, outermost first.
std::vector<int> heads_of(int q) {
  std::vector<int> out;
  for (int i : tab_loops_of(q)) out.push_back(tab_loops()[static_cast<size_t>(i)].first);
  return out;
}

// Every combination of the heads' codes (outermost varying slowest).
std::vector<std::vector<int>> iterations(const std::vector<int>& heads, bool labelled_only) {
  std::vector<std::vector<int>> out{{}};
  for (int h : heads) {
    std::vector<QuestionCode> codes = question_codes(h);
    std::vector<std::vector<int>> next;
    for (const std::vector<int>& so_far : out)
      for (const QuestionCode& c : codes) {
        if (labelled_only && c.text.find_first_not_of(' ') == std::string::npos) continue;
        std::vector<int> it = so_far;
        it.push_back(c.code);
        next.push_back(it);
      }
    out = std::move(next);
  }
  return out;
}

std::string code_text(int q, int code) {
  for (const QuestionCode& c : question_codes(q))
    if (c.code == code) {
      std::string t = c.text;
      t.erase(t.find_last_not_of(' ') + 1);
      return t;
    }
  return "CODE" + std::to_string(code);
}

// The label of a loop variable: its iterations' code labels before the
// question's label.
std::string loop_label(const std::vector<int>& heads, const std::vector<int>& it, const std::string& label) {
  std::string out;
  for (size_t k = 0; k < heads.size(); ++k) out += code_text(heads[k], it[k]) + " - ";
  return out + label;
}

// A kind 4 name: "Q" and the number, then each loop level's letter and
// iteration code.
std::string card_name(int q, const std::vector<int>& it) {
  std::string n = "Q" + std::to_string(q);
  for (size_t k = 0; k < it.size(); ++k) n += static_cast<char>('A' + k % 26) + std::to_string(it[k]);
  return n;
}

void add_vars(ExportState& s, int q, const ExportFormat& f, const std::string& condition) {
  const ExportParams& p = s.params;
  bool numbered = setting_flag(kSettingNumberedNames);
  // The kinds other than the statistics packages' name variables "Q" and
  // the number, loop levels by letter and iteration code; the card kinds
  // write a question of one position per code as one field.
  bool q_named = p.kind == 2 || (p.kind >= 4 && p.kind <= 10);
  bool positions = p.kind >= 4 && p.kind <= 10;
  // A question with an iteration condition is one variable set, its
  // answer that of the iteration the condition chooses.
  std::vector<int> heads = condition.empty() ? heads_of(q) : std::vector<int>();
  std::string own = export_name(q, true, numbered, p.kind == 11 ? '_' : '#');
  std::string label = f.label.empty() ? export_question_text(q) : f.label;
  if (!condition.empty()) label += " - " + condition;
  bool u = table_at(lq().t3, q) & kAttrNotCoded;
  std::vector<std::pair<int, std::string>> values;
  if (!u) {
    for (const QuestionCode& c : question_codes(q)) values.emplace_back(c.code, code_text(q, c.code));
    // The extra codes follow the question's own, each with its label.
    for (size_t k = 0; k < s.extra_codes.size(); ++k) {
      int code = f.codes + static_cast<int>(k) + 1;
      values.emplace_back(code, s.extra_codes[k].empty() ? "CODE" + std::to_string(code) : s.extra_codes[k]);
    }
  }
  // A recode that gives a special answer a code labels that code.
  for (const ExportRecode& r : u ? std::vector<ExportRecode>() : s.recodes) {
    int code = f.codes + export_recode_shift(r);
    if (code == f.codes || code < 1) continue;
    std::string text = export_recode_label(r);
    auto it = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == code; });
    if (it == values.end()) values.emplace_back(code, text.empty() ? "CODE" + std::to_string(code) : text);
    else if (!text.empty()) it->second = text;
  }
  std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  int range = f.codes + std::max(static_cast<int>(s.extra_codes.size()), s.recode_shift);
  std::vector<std::vector<int>> its = iterations(heads, p.labelled_only);
  int flat = 0;
  for (const std::vector<int>& it : its) {
    ExportVar base;
    base.question = q;
    base.heads = heads;
    base.iteration = it;
    base.label = heads.empty() ? label : loop_label(heads, it, label);
    base.width = u ? f.count : export_digits(std::max(1, range));
    base.digit = f.digit;
    if (!u && f.punch && (p.kind == 4 || p.kind == 5 || p.kind == 8)) {
      base.punch = true;
      base.width = (std::max(1, range) - 1) / 12 + 1;
    }
    base.whole = f.whole;
    base.decimals = f.decimals;
    base.type = !u ? ExportType::Coded : (f.letter == 'N' || f.letter == 'U') ? ExportType::Number : ExportType::Text;
    auto part = [&](int n) { return export_name(n, false, numbered); };
    if (positions && !u && f.count == 0) {
      ExportVar v = base;
      v.type = ExportType::Positions;
      v.width = std::max(1, range);
      v.values = values;
      v.name = card_name(q, it);
      s.vars.push_back(v);
      continue;
    }
    if (!u && f.count == 0) {
      for (const auto& [code, text] : values) {
        ExportVar v = base;
        v.type = ExportType::Flag;
        v.code = code;
        v.flag_index = code - values.front().first;
        v.flags = static_cast<int>(values.size());
        v.width = 1;
        v.name = q_named ? card_name(q, it) + "_" + std::to_string(code)
                         : own + part(flat * static_cast<int>(values.size()) + (code - values.front().first) + 1);
        v.label = base.label + " - " + text;
        s.vars.push_back(v);
      }
      ++flat;
      continue;
    }
    std::string name = q_named ? card_name(q, it) : heads.empty() ? own : own + part(flat + 1);
    ++flat;
    int mentions = (!u && (table_at(lq().t3, q) & kAttrMulti)) ? std::max(1, f.count) : 1;
    for (int m = 1; m <= mentions; ++m) {
      ExportVar v = base;
      v.values = values;
      v.mention = mentions > 1 ? m : 0;
      v.name = mentions > 1 ? name + (q_named ? "M" : "") + std::to_string(m) : name;
      s.vars.push_back(v);
    }
  }
}

// The export section's numbered lines that label codes: 88, the code
// labels that mark missing data; 90 to 95, the labels of extra codes 1 to
// 6 (the text between "=" and ";"). Extra codes run up to the highest
// line given; one whose line is missing is left empty here and gets the
// plain label of its code.
void read_section_labels(ExportState& s) {
  std::vector<VqDirective> ds;
  (void)vq_directives(ds);  // a section without its end gives what it holds
  for (const VqDirective& d : ds) {
    if (d.kind != 'L') continue;
    int n = vq_directive_number(d.record, 1);
    if (n == 88) {
      s.missing_line = true;
      size_t from = 0;
      while (from <= d.text.size()) {
        size_t comma = d.text.find(',', from);
        std::string item = d.text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        from = comma == std::string::npos ? d.text.size() + 1 : comma + 1;
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        s.missing_labels.push_back(item);
      }
    } else if (n >= 90 && n <= 95) {
      size_t k = static_cast<size_t>(n - 90);
      std::string t = d.text;
      if (size_t eq = t.find('='); eq != std::string::npos) t.erase(0, eq + 1);
      if (size_t semi = t.find(';'); semi != std::string::npos) t.erase(semi);
      t.erase(t.find_last_not_of(' ') + 1);
      if (s.extra_codes.size() <= k) s.extra_codes.resize(k + 1);
      s.extra_codes[k] = t;
    }
  }
}

// The variables of the questions from..to (each question's own, in
// by_q) for the loop iterations that begin with `prefix`: a question
// outside the loops at this depth gives its variables of the prefix; a run
// of questions in one loop gives, for each of the loop's iterations in
// turn, all its questions' variables of that iteration (loops inside it
// the same way).
void iteration_order(const std::vector<std::vector<ExportVar>>& by_q, size_t from, size_t to, std::vector<int>& prefix,
                     std::vector<ExportVar>& out) {
  size_t depth = prefix.size();
  auto in_prefix = [&](const ExportVar& v) { return std::equal(prefix.begin(), prefix.end(), v.iteration.begin()); };
  for (size_t i = from; i < to;) {
    if (by_q[i].empty()) {
      ++i;
      continue;
    }
    const ExportVar& first = by_q[i].front();
    if (first.heads.size() <= depth) {
      for (const ExportVar& v : by_q[i])
        if (in_prefix(v)) out.push_back(v);
      ++i;
      continue;
    }
    int head = first.heads[depth];
    size_t j = i + 1;
    while (j < to && (by_q[j].empty() || (by_q[j].front().heads.size() > depth && by_q[j].front().heads[depth] == head)))
      ++j;
    std::vector<int> codes;
    for (const ExportVar& v : by_q[i])
      if (in_prefix(v) && std::find(codes.begin(), codes.end(), v.iteration[depth]) == codes.end())
        codes.push_back(v.iteration[depth]);
    for (int code : codes) {
      prefix.push_back(code);
      iteration_order(by_q, i, j, prefix, out);
      prefix.pop_back();
    }
    i = j;
  }
}

// The card name of a variable with its first `keys` loop levels left to
// the cards' keys: "Q" and the number, then the letter and code of each
// level after them; its label without those levels' iteration labels.
void unkeyed_name(ExportVar& v, size_t keys) {
  std::string full = card_name(v.question, v.iteration);
  std::string n = "Q" + std::to_string(v.question);
  for (size_t k = keys; k < v.iteration.size(); ++k)
    n += static_cast<char>('A' + k % 26) + std::to_string(v.iteration[k]);
  if (v.name.compare(0, full.size(), full) == 0) v.name = n + v.name.substr(full.size());
  size_t cut = 0;
  for (size_t k = 0; k < keys; ++k) cut += code_text(v.heads[k], v.iteration[k]).size() + 3;
  if (cut <= v.label.size()) v.label.erase(0, cut);
}

// The same for the letter names of the SAS program: the question's own
// name, then the part that numbers the variable among the iterations of
// the levels after the keyed ones (and, for a code's flag, among the
// codes), then the mention.
void unkeyed_letter_name(ExportVar& v, size_t keys, bool labelled_only) {
  bool numbered = setting_flag(kSettingNumberedNames);
  std::vector<int> inner_heads(v.heads.begin() + static_cast<long>(keys), v.heads.end());
  std::vector<int> inner(v.iteration.begin() + static_cast<long>(keys), v.iteration.end());
  std::vector<std::vector<int>> its = iterations(inner_heads, labelled_only);
  int flat = static_cast<int>(std::find(its.begin(), its.end(), inner) - its.begin());
  std::string name = export_name(v.question, true, numbered, '_');
  if (v.type == ExportType::Flag) {
    name += export_name(flat * v.flags + v.flag_index + 1, false, numbered);
  } else if (!inner_heads.empty()) {
    name += export_name(flat + 1, false, numbered);
  }
  v.name = v.mention > 0 ? name + std::to_string(v.mention) : name;
}

// Modes TAKEN and CARDS: the variables of the loops gathered into blocks
// of cards of their own, one block per outermost loop (TAKEN) or per loop
// at every level (CARDS). A block keeps one variable for each field of an
// iteration (those of its first iteration, renamed without the keyed
// levels) after one key variable per level; the case's own variables
// come first.
void keyed_blocks(ExportState& s) {
  std::vector<ExportVar> own;
  std::vector<std::vector<ExportVar>> by_block;
  std::map<int, std::vector<int>> first_of;  // a question's first iteration
  for (ExportVar& v : s.vars) {
    if (v.heads.empty() || (v.mode != kExportModeTaken && v.mode != kExportModeCards)) {
      own.push_back(v);
      continue;
    }
    size_t keys = v.mode == kExportModeCards ? v.heads.size() : 1;
    const std::vector<int>& first = first_of.emplace(v.question, v.iteration).first->second;
    if (!std::equal(v.iteration.begin(), v.iteration.begin() + static_cast<long>(keys), first.begin())) continue;
    std::vector<int> heads(v.heads.begin(), v.heads.begin() + static_cast<long>(keys));
    auto b = std::find_if(s.blocks.begin(), s.blocks.end(), [&](const ExportBlock& x) { return x.heads == heads; });
    if (b == s.blocks.end()) {
      ExportBlock nb;
      nb.heads = heads;
      nb.iterations = iterations(heads, s.params.labelled_only);
      for (int h : heads) {
        int top = 1;
        for (const QuestionCode& c : question_codes(h)) top = std::max(top, c.code);
        nb.key_widths.push_back(export_digits(top));
      }
      s.blocks.push_back(nb);
      by_block.emplace_back();
      b = s.blocks.end() - 1;
      for (size_t k = 0; k < heads.size(); ++k) {
        ExportVar key;
        key.question = heads[k];
        key.key = true;
        key.width = nb.key_widths[k];
        key.name = "Q" + std::to_string(heads[k]) + "K";
        key.label = export_question_text(heads[k]);
        for (const QuestionCode& c : question_codes(heads[k])) key.values.emplace_back(c.code, code_text(heads[k], c.code));
        by_block.back().push_back(key);
      }
    }
    size_t index = static_cast<size_t>(b - s.blocks.begin());
    v.block = static_cast<int>(index) + 1;
    v.keys = static_cast<int>(keys);
    unkeyed_name(v, keys);
    if (s.params.kind == 11) unkeyed_letter_name(v, keys, s.params.labelled_only);
    by_block[index].push_back(v);
  }
  for (size_t k = 0; k < by_block.size(); ++k)
    for (ExportVar& v : by_block[k]) {
      v.block = static_cast<int>(k) + 1;
      own.push_back(v);
    }
  s.vars = std::move(own);
}

// The number (from 1) of an iteration condition over the loops of a
// question, added when it is new.
int condition_index(ExportState& s, const std::string& text, const std::vector<int>& heads) {
  for (size_t k = 0; k < s.conditions.size(); ++k)
    if (s.conditions[k].text == text && s.conditions[k].heads == heads) return static_cast<int>(k) + 1;
  ExportCondition c;
  c.text = text;
  c.heads = heads;
  c.iterations = iterations(heads, s.params.labelled_only);
  // The questions whose answers the condition reads within the iteration:
  // those of the same loops, as far as they share them.
  int count = lq().ques - 2;
  for (int q = 1; q <= count; ++q) {
    std::vector<int> own = heads_of(q);
    size_t shared = 0;
    while (shared < own.size() && shared < heads.size() && own[shared] == heads[shared]) ++shared;
    if (shared > 0) c.within.emplace_back(q, static_cast<int>(shared));
  }
  s.conditions.push_back(std::move(c));
  return static_cast<int>(s.conditions.size());
}

// A question listed more than once (with conditions of its own, say)
// would give its variables' names twice, which the packages refuse: a
// name already given gets "_" and the next number that makes it new.
void unique_names(ExportState& s) {
  std::set<std::string> given;
  for (ExportVar& v : s.vars) {
    if (given.insert(v.name).second) continue;
    for (int n = 2;; ++n)
      if (given.insert(v.name + "_" + std::to_string(n)).second) {
        v.name += "_" + std::to_string(n);
        break;
      }
  }
}

}  // namespace

std::string export_name(int n, bool own, bool numbered, char suffix) {
  if (numbered) return (own ? "Q" : "_") + std::to_string(n);
  std::string letters;
  for (int k = n; k > 0; k = (k - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (k - 1) % 26));
  return own ? letters + suffix : letters;
}

ExportFormat export_format(int q, int kind) { return parse_format(q, kind); }

std::string export_build(ExportState& s, int& message) {
  const ExportParams& p = s.params;
  int count = lq().ques - 2;
  std::vector<int> order;
  for (int q = 1; q <= count; ++q)
    if (exists(q)) order.push_back(q);
  if (p.export_order)
    std::stable_sort(order.begin(), order.end(), [](int a, int b) { return question_position(a) < question_position(b); });
  std::vector<int> listed, modes, styles;
  std::vector<std::string> conditions;
  if (!list_questions(p.questions, order, p.mode, p.kind == 1, listed, modes, styles, conditions, message))
    return p.questions;
  for (const std::string& c : conditions)
    if (!c.empty() && (c.find_first_not_of(' ') == std::string::npos || filter_check(c, lq().ques - 1) != 0)) {
      message = kMsgExportBadCondition;
      return c;
    }
  s.questions.clear();
  s.styles.clear();
  s.conditions.clear();
  s.question_conditions.clear();
  s.vars.clear();
  s.extra_codes.clear();
  s.missing_labels.clear();
  s.missing_line = false;
  read_section_labels(s);
  if (!export_recodes_read(s)) {
    message = kMsgExportBadRecode;
    return s.recode_path;
  }
  std::vector<size_t> begins;
  for (size_t k = 0; k < listed.size(); ++k) {
    int q = listed[k];
    ExportFormat f = parse_format(q, p.kind);
    if (!type_selected(q, f, p.types) || !holecount_selected(q, "", p.excluded)) continue;
    s.questions.push_back(q);
    s.styles.push_back(styles[k]);
    s.question_conditions.push_back(conditions[k].empty() ? 0 : condition_index(s, conditions[k], heads_of(q)));
    begins.push_back(s.vars.size());
    if (p.kind != 1) add_vars(s, q, f, conditions[k]);
    for (size_t i = begins.back(); i < s.vars.size(); ++i) {
      s.vars[i].mode = modes[k];
      s.vars[i].condition = s.question_conditions.back();
    }
  }
  // The card kinds' modes other than ITERATIONS: each loop iteration by
  // iteration, every iteration given its columns (a run of questions of
  // such modes at a time).
  auto by_iteration = [](int mode) {
    return mode == kExportModeAll || mode == kExportModeGiven || mode == kExportModeTaken || mode == kExportModeCards;
  };
  if (p.kind == 4 || p.kind == 5 || p.kind == 8 || p.kind == 9 || p.kind == 10 || p.kind == 11) {
    std::vector<std::vector<ExportVar>> by_q;
    for (size_t k = 0; k < begins.size(); ++k)
      by_q.emplace_back(s.vars.begin() + static_cast<long>(begins[k]),
                        k + 1 < begins.size() ? s.vars.begin() + static_cast<long>(begins[k + 1]) : s.vars.end());
    std::vector<ExportVar> out;
    for (size_t i = 0; i < by_q.size();) {
      auto mode_of = [&](size_t k) { return by_q[k].empty() ? 0 : by_q[k].front().mode; };
      size_t j = i + 1;
      if (!by_iteration(mode_of(i))) {
        out.insert(out.end(), by_q[i].begin(), by_q[i].end());
        i = j;
        continue;
      }
      while (j < by_q.size() && (by_q[j].empty() || by_iteration(mode_of(j)))) ++j;
      std::vector<int> prefix;
      iteration_order(by_q, i, j, prefix, out);
      i = j;
    }
    s.vars = std::move(out);
  }
  s.blocks.clear();
  keyed_blocks(s);
  unique_names(s);
  return {};
}

}  // namespace zq
