// The table specification written beside card images (kind 4) and SAS
// programs (kind 11): for each question and loop iteration exported, the
// headings that say where its field is and what it holds, and a table of
// its codes against the total, restricted to that iteration, so that
// VALTAB compiles it (directly, or through "/INCLUDE" from another
// specification) and TAB counts the job's cases as the export wrote them.
#include <algorithm>
#include <cstring>

#include "casedata/filter/filter.h"
#include "export/export/export_internal.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/input/linefields.h"
#include "spec/questionnaire/loader.h"
#include "tab/spec/spectext.h"

namespace zq {

namespace {

constexpr int kMsgFormatNames = 1197;   // a line per format letter of "NnUDdAaTS", then "coded"
constexpr int kMsgMultiCoded = 3429;
constexpr int kMsgFormatText = 3430;
constexpr int kMsgCard = 3431;
constexpr int kMsgColumn = 3432;
constexpr int kMsgWidth = 3433;
constexpr int kMsgIteration = 3434;
constexpr int kMsgTitle = 3435;
constexpr int kMsgKindOf = 7135;
constexpr char kFormatLetters[] = "NnUDdAaTS";
constexpr int kHeadingText = 10;   // a heading's number for the text lines of a table
constexpr int kRuleWidth = 65;

int number_width() { return loaded_questionnaire().width == 4 ? 4 : 3; }

// A record of the specification's field geometry: numbers right-aligned
// in their odd fields, letters in their even ones, the text from field 11.
std::string record(char type, const std::vector<std::pair<int, std::string>>& fields, const std::string& text = {}) {
  int w = number_width();
  std::string line(static_cast<size_t>(field_col_w(11, w)), ' ');
  line[0] = type;
  for (const auto& [k, value] : fields) {
    size_t at = static_cast<size_t>(field_col_w(k, w));
    size_t room = k % 2 ? static_cast<size_t>(w) : 1;
    std::string v = value.substr(0, room);
    if (k % 2) v.insert(0, room - v.size(), ' ');
    line.replace(at, v.size(), v);
  }
  line += text;
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

std::string heading(int number, const std::string& text, int sub = 0, int third = 0) {
  std::vector<std::pair<int, std::string>> f = {{1, std::to_string(number)}};
  if (sub) f.emplace_back(3, std::to_string(sub));
  if (third) f.emplace_back(5, std::to_string(third));
  return record('H', f, text);
}

// The line of the format names that says what a question holds.
std::string kind_text(const ExportVar& v, const ExportFormat& f) {
  const char* at = f.letter ? std::strchr(kFormatLetters, f.letter) : nullptr;
  int line = at ? static_cast<int>(at - kFormatLetters) : static_cast<int>(sizeof kFormatLetters) - 1;
  std::string t = msg_line(kMsgKindOf, 0) + " " + msg_line(kMsgFormatNames, line);
  if (v.type != ExportType::Number && v.type != ExportType::Text && f.count != 1)
    t += ", " + msg_line(kMsgMultiCoded, 0);
  if (f.whole || f.decimals)
    t += ", " + msg_line(kMsgFormatText, 0) + " " + std::to_string(f.whole) + "." + std::to_string(f.decimals);
  return t;
}

// The table's filter: the cases that answered the question, in the loop
// pass whose first question took each iteration's code.
std::string table_filter(const ExportVar& v) {
  const FilterOps& ops = filter_state().ops;
  char answered = filter_op(ops, 171);
  if (v.heads.empty()) return std::to_string(v.question) + "(" + answered + ")";
  char and_c = filter_op(ops, 163);
  std::string terms;
  if (std::find(v.heads.begin(), v.heads.end(), v.question) == v.heads.end())
    terms = std::to_string(v.question) + "(" + answered + ")";
  for (size_t k = 0; k < v.heads.size(); ++k) {
    if (!terms.empty()) terms += and_c;
    terms += std::to_string(v.heads[k]) + "(" + std::to_string(v.iteration[k]) + ")";
  }
  return "(M" + terms + ")";
}

void variable_records(const ExportState& s, const ExportVar& v, int columns, std::vector<std::string>& out) {
  const ExportFormat f = export_format(v.question, s.params.kind);
  out.push_back(heading(kHeadingText, v.name + " " + v.label));
  out.push_back(heading(kHeadingText, std::string(kRuleWidth, '-')));
  std::vector<std::string> text = export_text_lines(export_own_label(v), 59);
  for (size_t k = 0; k < text.size(); ++k)
    out.push_back(heading(kHeadingText, text[k], k + 1 == text.size() ? 3 : 1, 3));
  if (!v.heads.empty()) out.push_back(heading(kHeadingText, msg_line(kMsgIteration, 0) + " " + export_iteration_label(v)));
  out.push_back(heading(kHeadingText, msg_line(kMsgCard, 0) + " " + std::to_string(v.card) + ", " +
                                          msg_line(kMsgColumn, 0) + " " + std::to_string(v.column) + ", " +
                                          msg_line(kMsgWidth, 0) + " " + std::to_string(columns)));
  out.push_back(heading(kHeadingText, kind_text(v, f)));
  out.push_back(record('O', {}, "11"));
  bool listed = f.letter && std::strchr("DdAaTS", f.letter);
  std::vector<std::pair<int, std::string>> t = {{1, "H"}, {3, std::to_string(v.question)}, {9, "A"}};
  if (listed) t.emplace_back(2, "a");
  out.push_back(record('T', t, table_filter(v)));
}

}  // namespace

std::string export_tables_name() {
  JobState& j = job_state();
  std::string part = j.table_name.empty() ? std::string("_") : j.table_name;
  part[0] = '_';
  return j.job_name + part;
}

std::vector<std::string> export_tables(const ExportState& s) {
  filter_ops_load();
  std::vector<std::string> out;
  out.push_back(heading(99, msg_line(kMsgTitle, 0), 72));
  out.push_back(heading(99, "", 81, 50));
  // One table for a question's variables of one iteration (its mentions,
  // or the flags of its codes, are one field).
  for (size_t i = 0; i < s.vars.size();) {
    size_t j = i + 1;
    int columns = s.vars[i].columns;
    while (j < s.vars.size() && s.vars[j].question == s.vars[i].question && s.vars[j].iteration == s.vars[i].iteration)
      columns += s.vars[j++].columns;
    variable_records(s, s.vars[i], columns, out);
    i = j;
  }
  out.push_back("E");
  return out;
}

}  // namespace zq
