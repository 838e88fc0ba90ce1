// IMPORT's card images (format 2: fixed columns or delimited fields, one
// or more lines a case) and defined fields (format 3: a definition file
// gives each field's line, column and width, or a constant). Each field's
// text becomes the answer its question takes: a text cut to its width,
// codes joined by the list separator, an empty field no answer.
#include <algorithm>
#include <fstream>

#include "casedata/answers/codechars.h"
#include "export/export/export_internal.h"
#include "export/import/import_internal.h"
#include "spec/questionnaire/loader.h"
#include "tab/spec/loops.h"

namespace zq {

namespace {

// Bits tested in the word flags_of returns for a question.
constexpr uint16_t kAttrMulti = 0x0001;
constexpr uint16_t kAttrOpen = 0x0002;
constexpr uint16_t kAttrCharCode = 0x0004;
constexpr uint16_t kAttrCounter = 0x0020;  // S: a loop's counter
constexpr uint16_t kAttrNoAnswer = 0x0040;

std::string trimmed(std::string t) {
  // npos + 1 is 0, so a text of nothing but blanks is erased whole here and the next line has
  // nothing left to cut.
  t.erase(t.find_last_not_of(' ') + 1);
  t.erase(0, t.find_first_not_of(' '));
  return t;
}

// A question outside the table gets 0 and so is handled as single-coded, with none of the special
// cases.
uint16_t flags_of(int q) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  return q > 0 && q < static_cast<int>(lq.t3.size()) ? lq.t3[static_cast<size_t>(q)] : 0;
}

// Reads one line of any length; false at the end of the input.
bool read_line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // The input is opened in binary, so a line ending in CR LF still carries its CR, which would
  // count as a column.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

// Columns the question takes on a card; import_cards moves on by this much. At two digits a code,
// a multi-coded question with count 3 takes 6 columns; with count 0 and 12 codes it takes 12, one
// per code.
int import_width(int q) {
  ExportFormat f = export_format(q, 4);
  if (flags_of(q) & kAttrOpen) return std::max(1, f.count);
  int digits = export_digits(std::max(1, f.codes));
  if (!(flags_of(q) & kAttrMulti)) return digits;
  return f.count == 0 ? std::max(1, f.codes) : f.count * digits;
}

std::string import_answer(int q, const std::string& text, bool replace) {
  const CodeChars& cc = code_chars();
  std::string none(1, static_cast<char>(cc.blank));
  uint16_t flags = flags_of(q);
  if (flags & kAttrNoAnswer) return {};
  ExportFormat f = export_format(q, 4);
  if (flags & kAttrOpen) {
    std::string t = text;
    // Leading blanks stay as part of the text; only the trailing ones go.
    t.erase(t.find_last_not_of(' ') + 1);
    size_t w = static_cast<size_t>(std::max(1, f.count));
    // The character's numeric code is the answer, so "A" gives "65".
    if (w == 1 && (flags & kAttrCharCode) && !t.empty()) return std::to_string(static_cast<unsigned char>(t[0]));
    if (t.size() > w) t.resize(w);
    return t.empty() ? (replace ? none : std::string(" ")) : t;
  }
  // Codes of the code count's digits each; a multi-coded question of one
  // column per code gives the code of each column that is not 0 or blank.
  size_t digits = static_cast<size_t>(export_digits(std::max(1, f.codes)));
  std::vector<long> codes;
  // The column's place is the code: "01001" gives codes 2 and 5.
  if ((flags & kAttrMulti) && f.count == 0) {
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] != ' ' && text[i] != '0') codes.push_back(static_cast<long>(i) + 1);
  } else {
    // Rounded up so that a short last slot is still read: 5 characters at 2 digits make 3 slots. A
    // single-coded text is one slot, read whole whatever its length.
    size_t slots = (flags & kAttrMulti) ? std::max<size_t>(1, text.size() / digits + (text.size() % digits ? 1 : 0)) : 1;
    for (size_t k = 0; k < slots; ++k) {
      std::string slot = trimmed(slots == 1 ? text : text.substr(std::min(text.size(), k * digits), digits));
      // atol gives 0 for a slot that does not start with a number, and a code of 0 or less is
      // dropped like an empty slot.
      long n = slot.empty() ? 0 : std::atol(slot.c_str());
      if (n > 0) codes.push_back(n);
    }
  }
  std::string out;
  for (long n : codes) out += (out.empty() ? "" : std::string(1, static_cast<char>(cc.list))) + std::to_string(n);
  return out.empty() ? none : out;
}

void import_add(std::vector<std::string>& answers, int q, const std::string& answer, int level) {
  std::string& a = answers[static_cast<size_t>(q)];
  const CodeChars& cc = code_chars();
  // The old end mark goes first, so that the passes of a question form one string with a single
  // end mark. A level above 0 puts its mark byte before the new pass.
  if (!a.empty() && static_cast<uint8_t>(a.back()) == cc.end) a.pop_back();
  if (level > 0) a += static_cast<char>(cc.code_base + 64 + level);
  a += answer;
  a += static_cast<char>(cc.end);
}

namespace {

// Offers questions from..to to take, where path holds the pass (from 0) of each loop already
// entered. Neighbours that share a loop at this depth are walked together once per pass: A, then B
// and C in a loop of two passes, come as A, B, C, B, C. A false from take unwinds all the levels.
bool walk_range(const ImportWalk& w, size_t from, size_t to, std::vector<int>& path,
                const std::function<bool(int, const std::vector<int>&)>& take) {
  size_t depth = path.size();
  for (size_t i = from; i < to;) {
    if (w.loops[i].size() <= depth) {
      if (!take(w.order[i], path)) return false;
      ++i;
      continue;
    }
    int loop = w.loops[i][depth];
    size_t j = i + 1;
    while (j < to && w.loops[j].size() > depth && w.loops[j][depth] == loop) ++j;
    // The passes are the code count of the loop's first question; with 0 the whole group is
    // skipped.
    int passes = export_format(tab_loops()[static_cast<size_t>(loop)].first, 4).codes;
    for (int k = 0; k < passes; ++k) {
      path.push_back(k);
      bool go = walk_range(w, i, j, path, take);
      // Popped before go is tested, so path is back to its former depth on a stop too.
      path.pop_back();
      if (!go) return false;
    }
    i = j;
  }
  return true;
}

}  // namespace

ImportWalk import_walk_of(const std::vector<int>& order) {
  ImportWalk w;
  w.order = order;
  // loops runs parallel to order: walk_range reads both with one index.
  for (int q : order) w.loops.push_back(tab_loops_of(q));
  return w;
}

bool import_walk(const ImportWalk& w, const std::function<bool(int, const std::vector<int>&)>& take) {
  std::vector<int> path;
  return walk_range(w, 0, w.order.size(), path, take);
}

// The deepest loop, counted from 1, that is past its first pass: {0,0} gives 0, {1,0} gives 1 and
// {1,2} gives 2.
int import_level(const std::vector<int>& path) {
  for (size_t k = path.size(); k > 0; --k)
    if (path[k - 1] > 0) return static_cast<int>(k);
  return 0;
}

std::string import_walk_answer(int q, const std::string& text, bool replace, const std::vector<int>& path) {
  // A counter's answer is its innermost pass counted from 1; the text from the input is used up
  // but ignored.
  if ((flags_of(q) & kAttrCounter) && !path.empty()) return std::to_string(path.back() + 1);
  return import_answer(q, text, replace);
}

// On a false return fault_line is the line of the field beyond the limit, or the caller's own
// value if the file did not open, so callers set it to 0 first.
bool definition_read(const std::string& path, int most, Definition& d, int& fault_line) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Running defaults: a C or W line changes them for the fields below it, while a C or W on a
  // field's own line holds for that field alone.
  int line_no = 1, width = 1;
  std::string l;
  for (fault_line = 1; read_line(in, l); ++fault_line) {
    if (l.empty()) continue;
    char c = l[0];
    auto number = [&](size_t at) { return std::max(1, std::atoi(l.c_str() + at)); };
    DefinedField f;
    if (c == '"') {
      size_t close = l.find('"', 1);
      f.constant = l.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      f.is_constant = true;
    } else if (c == '#' || c == '~') {
      d.lines = number(1);
      continue;
    } else if (c == 'C' || c == 'c') {
      line_no = number(1);
      continue;
    } else if (c == 'W' || c == 'w') {
      width = number(1);
      continue;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      // A line "12 C2 W5" reads columns 12 to 16 of the case's second line.
      f.start = number(0);
      f.line = line_no;
      f.width = width;
      // Cut at the first quote, so that a C or W inside a quoted text is not taken for a line or
      // width.
      size_t end = l.find('"');
      std::string rest = l.substr(0, end);
      if (size_t at = rest.find_first_of("Cc"); at != std::string::npos) f.line = number(at + 1);
      if (size_t at = rest.find_first_of("Ww"); at != std::string::npos) f.width = number(at + 1);
    } else {
      continue;
    }
    // Constants count towards the limit too.
    if (static_cast<int>(d.fields.size()) >= most) return false;
    d.fields.push_back(f);
  }
  fault_line = 0;
  return true;
}

// Returns 1 for a case, 0 when the input ends between cases and -1 when it ends inside one; values
// is changed only on 1.
int defined_case(std::istream& in, const Definition& d, std::vector<std::string>& values) {
  std::vector<std::string> lines;
  std::string l;
  for (int k = 0; k < std::max(1, d.lines); ++k) {
    if (!read_line(in, l)) return k == 0 ? 0 : -1;
    lines.push_back(l);
  }
  values.clear();
  for (const DefinedField& f : d.fields) {
    if (f.is_constant) {
      values.push_back(f.constant);
      continue;
    }
    // l still holds the last line read, which serves a field that names a line past the end of the
    // case.
    const std::string& src = f.line <= static_cast<int>(lines.size()) ? lines[static_cast<size_t>(f.line - 1)] : l;
    size_t from = static_cast<size_t>(f.start - 1);
    // substr throws when it starts past the end, so a field beyond a short line is made empty
    // here.
    std::string v = from < src.size() ? src.substr(from, static_cast<size_t>(f.width)) : std::string();
    v.erase(v.find_last_not_of(' ') + 1);
    values.push_back(v);
  }
  return 1;
}

// The text 12,,"a b" 7 gives four fields: 12, an empty one, a b and 7. A comma at the very end
// adds no field.
std::vector<std::string> delimited_fields(const std::string& line, bool& unclosed) {
  std::vector<std::string> out;
  size_t i = 0, n = line.size();
  unclosed = false;
  auto skip_blanks = [&] {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
  };
  skip_blanks();
  while (i < n) {
    // A field: a text in double quotes, nothing (a comma follows at once),
    // or the characters up to a blank or a comma.
    std::string f;
    if (line[i] == '"') {
      size_t close = line.find('"', i + 1);
      if (close == std::string::npos) {
        // The fields found so far are returned, but the caller must look at unclosed before using
        // them.
        unclosed = true;
        return out;
      }
      f = line.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      while (i < n && line[i] != ',' && line[i] != ' ' && line[i] != '\t') f += line[i++];
    }
    out.push_back(f);
    // The separator: blanks, at most one comma, blanks.
    skip_blanks();
    if (i < n && line[i] == ',') ++i;
    skip_blanks();
  }
  return out;
}

}  // namespace zq
