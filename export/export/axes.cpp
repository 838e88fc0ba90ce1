// The setup of the axes kind (5, .QTS): one axis per variable, its codes
// given by card-column references ("c" and the card and column), loop
// iterations under the condition of their loop head's code, and the code
// lines of a question in a loop in include files of their own.
#include <algorithm>
#include <memory>

#include "export/export/export_internal.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "spec/compiler/compile.h"

namespace zq {

namespace {

constexpr int kMsgAxis = 1065;
constexpr int kMsgTitle = 1066;
constexpr int kMsgBase = 1068;
constexpr int kMsgHeading = 1069;
constexpr int kMsgHeadingEnd = 1070;
constexpr int kMsgMention = 1071;
constexpr int kMsgElement = 1072;
constexpr int kMsgCondition = 1073;
constexpr int kMsgEquals = 1074;

std::vector<std::unique_ptr<ExportFile>> g_includes;

// A card-column reference: the card and the column in the record width's
// digits (at least 2), or the column alone.
std::string ref(const ExportParams& p, int card, int column) {
  size_t digits = static_cast<size_t>(std::max(2, export_digits(p.record_width)));
  if (p.columns_only) return std::to_string(column);
  return std::to_string(card) + export_zeros(column, digits);
}

// The test of a code in a field of `width` columns.
std::string code_test(const ExportParams& p, int card, int column, int width, int code) {
  if (width == 1) return "c" + ref(p, card, column) + "'" + std::to_string(code % 10) + "'";
  return "c(" + ref(p, card, column) + "," + ref(p, card, column + width - 1) + msg_line(kMsgEquals, 0) +
         export_zeros(code, static_cast<size_t>(width)) + "$";
}

// The test of a code in a coded variable's field; a punched code is its
// row in the column of its twelve.
std::string field_test(const ExportParams& p, const ExportVar& f, int code) {
  if (!f.punch || code < 1) return code_test(p, f.card, f.column, f.width, code);
  return "c" + ref(p, f.card, f.column + (code - 1) / 12) + "'" + "1234567890-&"[(code - 1) % 12] + "'";
}

// The condition of a loop variable: each loop head's field holding the
// iteration's code, joined by ".and.". A loop on cards of its own needs
// none for the levels its cards' keys give: each of its cards is one
// iteration the case took.
std::string loop_condition(const ExportState& s, const ExportVar& v) {
  std::string out;
  for (size_t k = static_cast<size_t>(v.keys); k < v.heads.size(); ++k) {
    for (const ExportVar& h : s.vars) {
      if (h.question != v.heads[k] || h.type != ExportType::Coded) continue;
      std::vector<int> path(v.iteration.begin(), v.iteration.begin() + static_cast<long>(k) + 1);
      if (h.iteration != path) continue;
      if (!out.empty()) out += ".and.";
      out += field_test(s.params, h, v.iteration[k]);
      break;
    }
  }
  return out;
}

// The code lines of a coded variable and its mentions.
void code_lines(const ExportState& s, size_t i, ExportFile& out) {
  const ExportParams& p = s.params;
  const ExportVar& v = s.vars[i];
  size_t mentions = export_mentions(s.vars, i);
  for (size_t m = 0; m < mentions; ++m) {
    const ExportVar& f = s.vars[i + m];
    out.line(msg_line(kMsgMention, 0) + (mentions > 1 ? " " + std::to_string(m + 1) : std::string()));
    for (const auto& [code, label] : v.values) {
      std::string at = v.type == ExportType::Positions ? code_test(p, f.card, f.column + code / 10, 1, code)
                                                       : field_test(p, f, code);
      out.line(msg_line(kMsgElement, 0) + label.substr(0, 80) + msg_line(kMsgCondition, 0) + at);
    }
  }
}

// An include file for a loop variable's code lines: the job's name, ".Y"
// and the counter + 36 in two base-36 digits, in the data directory.
ExportFile* include_file(std::string& name) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  size_t n = g_includes.size() + 36;
  if (n >= 36 * 36) return nullptr;
  name = job_state().job_name + ".Y" + kDigits[n / 36] + kDigits[n % 36];
  std::string path = spec_named_path(2, name);
  auto f = std::make_unique<ExportFile>();
  if (path.empty() || !f->open(path)) return nullptr;
  g_includes.push_back(std::move(f));
  return g_includes.back().get();
}

}  // namespace

std::vector<std::string> export_text_lines(const std::string& text, size_t width) {
  std::vector<std::string> out;
  std::string line;
  size_t from = 0;
  while (from < text.size()) {
    size_t blank = text.find(' ', from);
    std::string word = text.substr(from, blank == std::string::npos ? std::string::npos : blank - from);
    from = blank == std::string::npos ? text.size() : text.find_first_not_of(' ', blank);
    if (from == std::string::npos) from = text.size();
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

std::vector<std::unique_ptr<ExportFile>>& export_includes() { return g_includes; }

bool axes_setup(ExportState& s, ExportFile& out) {
  const ExportParams& p = s.params;
  long table = p.table_start;
  for (size_t i = 0; i < s.vars.size(); i += export_mentions(s.vars, i)) {
    const ExportVar& v = s.vars[i];
    std::string name = p.table_start > 0 ? "t" + std::to_string(table++) : v.name;
    if (std::string c = loop_condition(s, v); !c.empty()) name += ";c=" + c;
    out.line(msg_line(kMsgAxis, 0) + " " + name);
    out.line(msg_line(kMsgTitle, 0) + v.label);
    if (p.question_texts) {
      for (const std::string& l : export_text_lines(v.label, static_cast<size_t>(p.text_width)))
        out.line(msg_line(kMsgTitle, 0) + l);
      out.line(msg_line(kMsgBase, 0));
    } else {
      out.line(msg_line(kMsgBase, 0));
      out.line(msg_line(kMsgHeading, 0) + v.label + msg_line(kMsgHeadingEnd, 0));
    }
    if (v.type == ExportType::Text || v.type == ExportType::Number) {
      int last = v.column + v.columns - 1;
      std::string cols = ref(p, v.card, v.column) + (v.columns > 1 ? "," + ref(p, v.card, last) : std::string());
      out.line(msg_line(kMsgElement, 0) + v.label + msg_line(kMsgCondition, 0) + "c(" + cols + ")=$" +
               std::string(static_cast<size_t>(v.columns), 'A') + "$");
      continue;
    }
    if (v.heads.empty() || p.no_includes) {
      code_lines(s, i, out);
      continue;
    }
    std::string include;
    ExportFile* f = include_file(include);
    if (!f) return false;
    out.line("*include " + include);
    code_lines(s, i, *f);
  }
  return true;
}

}  // namespace zq
