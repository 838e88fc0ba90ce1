// The setup files of the export kinds: the description of the variables
// in the syntax of the package that reads them.
#include <cerrno>

#include <algorithm>
#include <set>

#include "casedata/seq/seqfile.h"
#include "export/export/export_internal.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "runtime/files/install_open.h"
#include "shell/panels/panel_calls.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

constexpr int kMsgSyntaxWords = 925;   // the data-reading command's parts
constexpr int kMsgDataBegin = 926;
constexpr int kMsgVariableLabels = 927;
constexpr int kMsgValueLabels = 928;
constexpr int kMsgDataEnd = 1048;
constexpr int kMsgFlagNo = 1076;
constexpr int kMsgFlagYes = 1077;
constexpr int kMsgSasWords = 1198;   // the SAS program's statement words
constexpr int kMsgSasEnd = 1199;
constexpr long kCommandEntries = 200;  // the most variables kind 2's readers take

// The input format of a variable for the syntax file.
std::string syntax_format(const ExportVar& v) {
  switch (v.type) {
    case ExportType::Text: return "A" + std::to_string(std::max(1, v.width));
    case ExportType::Number:
      // At least 8 wide: a number wider than its format is written whole.
      if (v.whole || v.decimals)
        return "F" + std::to_string(std::max(8, v.whole + (v.decimals ? v.decimals + 1 : 0) + (v.whole ? 0 : 1))) + "." +
               std::to_string(v.decimals);
      return "F" + std::to_string(std::max(8, v.width)) + ".0";
    default: return "F" + std::to_string(std::max(1, v.width)) + ".0";
  }
}

// Lines of entries joined by blanks, each line begun by a blank and kept
// within the record width, the last ended by " .".
struct Section {
  ExportFile& out;
  size_t width;
  std::string line;
  void entry(const std::string& e) {
    if (line.size() > 1 && line.size() + 1 + e.size() > width) {
      out.line(line);
      line.clear();
    }
    line += " " + e;
  }
  void end() {
    out.line(line + " .");
    line.clear();
  }
};

std::string cut(const std::string& text, size_t n) { return text.size() > n ? text.substr(0, n) : text; }

void kind3_setup(ExportState& s, ExportFile& out, long last_identifier, const std::string& data_path) {
  const ExportParams& p = s.params;
  size_t width = static_cast<size_t>(std::max(40, p.record_width));
  if (p.separate_data) out.line(msg_line(kMsgSyntaxWords, 1) + export_apostrophes(data_path).substr(1));
  else out.line(msg_line(kMsgSyntaxWords, 0));
  out.line(msg_line(kMsgSyntaxWords, 3) + " " + std::to_string(s.vars.size() + 1));
  out.line(msg_line(kMsgSyntaxWords, 4));
  Section vars{out, width, {}};
  vars.entry(msg_line(kMsgSyntaxWords, 5) + " F" + std::to_string(export_digits(last_identifier)) + ".0");
  for (const ExportVar& v : s.vars) vars.entry(v.name + " " + syntax_format(v));
  vars.end();
  out.line(msg_line(kMsgVariableLabels, 0));
  for (size_t i = 0; i < s.vars.size(); ++i) {
    const ExportVar& v = s.vars[i];
    std::string label = v.mention ? v.label + " " + std::to_string(v.mention) : v.label;
    std::string e = " " + v.name + " " + export_apostrophes(cut(label, 250));
    out.line(i + 1 == s.vars.size() ? e + " ." : e);
  }
  bool any = std::any_of(s.vars.begin(), s.vars.end(),
                         [](const ExportVar& v) { return v.type == ExportType::Coded || v.type == ExportType::Flag; });
  if (any) {
    out.line(msg_line(kMsgValueLabels, 0));
    bool first = true;
    for (size_t i = 0; i < s.vars.size();) {
      const ExportVar& v = s.vars[i];
      // The mentions as one range from the first mention's variable to the
      // last's ("X1 TO Xn"), both ends named as they stand: the mentions of
      // a question listed again are "X1_2" to "Xn_2", and a first name
      // made by putting "1" in place of the name's last character would be
      // a variable that is not there.
      size_t j = i + export_mentions(s.vars, i);
      if (v.type != ExportType::Coded && v.type != ExportType::Flag) {
        i = j;
        continue;
      }
      std::string names = j - i > 1 ? v.name + " TO " + s.vars[j - 1].name : v.name;
      out.line(std::string(first ? " " : " /") + names);
      first = false;
      if (v.type == ExportType::Flag) {
        out.line("  0 " + export_apostrophes(msg_line(kMsgFlagNo, 0)));
        out.line("  1 " + export_apostrophes(msg_line(kMsgFlagYes, 0)));
      }
      for (const auto& [code, text] : v.values) out.line("  " + std::to_string(code) + " " + export_apostrophes(cut(text, 60)));
      i = j;
    }
    out.line(" .");
  }
  if (p.separate_data) out.line(msg_line(kMsgSyntaxWords, 6));
  else out.line(msg_line(kMsgDataBegin, 0));
}

// The input entry of a variable in the SAS program: its column, name and
// informat.
std::string sas_informat(const ExportVar& v) {
  int w = std::max(1, v.width);
  switch (v.type) {
    case ExportType::Text: return "$" + std::to_string(w) + ".";
    case ExportType::Number: return std::to_string(w) + "." + (v.decimals ? std::to_string(v.decimals) : "");
    default: return std::to_string(w) + ".";
  }
}

bool coded(const ExportVar& v) { return v.type == ExportType::Coded || v.type == ExportType::Flag; }
std::string sas_format_name(const ExportVar& v) { return "Q" + std::to_string(v.question) + "F"; }

// Whether any variable is on the case's own record (not a loop's).
bool own_variables(const ExportState& s) {
  return std::any_of(s.vars.begin(), s.vars.end(), [](const ExportVar& v) { return v.block == 0; });
}

// The data set of a loop on records of its own: the job's name, "_Q" and
// its innermost loop's first question.
std::string sas_block_set(const std::string& job, const ExportBlock& b) {
  return job + "_Q" + std::to_string(b.heads.back());
}

// With loops on records of their own (modes TAKEN and CARDS) a case is
// its own record and one record for each iteration of a loop it took,
// told apart by the card number after the identifier: the data step
// writes one data set for the case's own variables and one for each
// loop, each with the case identifier (and the loop's codes), and reads
// the card number first, holding the record, to choose the variables it
// reads from it.
void sas_keyed_input(const ExportState& s, ExportFile& out, const std::string& job) {
  const ExportParams& p = s.params;
  std::string id = msg_line(kMsgSyntaxWords, 5), card = msg_line(kMsgSasWords, 8);
  auto keep = [&](const std::string& set, int block) {
    out.line(" " + set + " (" + msg_line(kMsgSasWords, 9) + "=" + id);
    for (const ExportVar& v : s.vars)
      if (v.block == block) out.line("   " + v.name);
    out.line(" )");
  };
  bool own = own_variables(s);
  out.line(msg_line(kMsgSasWords, 3));
  if (own) keep(job, 0);
  for (size_t b = 0; b < s.blocks.size(); ++b) keep(sas_block_set(job, s.blocks[b]), static_cast<int>(b) + 1);
  out.line(" ;");
  out.line(msg_line(kMsgSasWords, 4));
  out.line(" @1    " + id + "    " + std::to_string(s.id_width) + ".");
  out.line(" @" + std::to_string(s.id_width + 1) + "    " + card + "    " + std::to_string(p.card_width) + ".");
  out.line(" @ ;");
  for (int block = own ? 0 : 1; block <= static_cast<int>(s.blocks.size()); ++block) {
    int number = p.first_card + (block == 0 ? 0 : s.blocks[static_cast<size_t>(block - 1)].first_card - 1);
    out.line(msg_line(kMsgSasWords, 10) + " " + card + " = " + std::to_string(number) + " " +
             msg_line(kMsgSasWords, 11));
    out.line(msg_line(kMsgSasWords, 4));
    for (const ExportVar& v : s.vars)
      if (v.block == block) out.line(" @" + std::to_string(v.column) + "    " + v.name + "    " + sas_informat(v));
    out.line(" ;");
    out.line(msg_line(kMsgSasWords, 12) + " " + (block == 0 ? job : sas_block_set(job, s.blocks[static_cast<size_t>(block - 1)])) + ";");
    out.line(msg_line(kMsgSasWords, 13));
  }
}

void sas_setup(ExportState& s, ExportFile& out) {
  std::string job = job_state().job_name;
  out.line(msg_line(kMsgSasWords, 0) + job + ";");
  std::set<int> formats;
  for (const ExportVar& v : s.vars) {
    if (!coded(v) || !formats.insert(v.question).second) continue;
    out.line(msg_line(kMsgSasWords, 1) + " " + sas_format_name(v));
    if (v.type == ExportType::Flag) {
      out.line("  0 = " + export_apostrophes(msg_line(kMsgFlagNo, 0)));
      out.line("  1 = " + export_apostrophes(msg_line(kMsgFlagYes, 0)));
    }
    for (const auto& [code, text] : v.values) out.line("  " + std::to_string(code) + " = " + export_apostrophes(cut(text, 60)));
    out.line(" ;");
  }
  out.line(msg_line(kMsgSasWords, 2));
  if (s.blocks.empty()) {
    out.line(msg_line(kMsgSasWords, 3) + " " + job + ";");
    out.line(msg_line(kMsgSasWords, 4));
    out.line(" @1    " + msg_line(kMsgSyntaxWords, 5) + "    " + std::to_string(s.id_width) + ".");
    for (const ExportVar& v : s.vars) out.line(" @" + std::to_string(v.column) + "    " + v.name + "    " + sas_informat(v));
    out.line(" ;");
  } else {
    sas_keyed_input(s, out, job);
  }
  out.line(msg_line(kMsgSasWords, 5));
  for (const ExportVar& v : s.vars) {
    std::string label = v.mention ? v.label + " " + std::to_string(v.mention) : v.label;
    out.line(" " + v.name + " = " + export_apostrophes(cut(label, 250)));
  }
  out.line(" ;");
  for (const ExportVar& v : s.vars)
    if (coded(v)) out.line(msg_line(kMsgSasWords, 6) + " " + v.name + " " + sas_format_name(v) + ".;");
  out.line(msg_line(kMsgSasWords, 7));
}

// The type, width and decimals of a variable in the comma-text header.
std::string header_entry(const ExportVar& v) {
  std::string name = export_quotes(v.name);
  switch (v.type) {
    case ExportType::Text: return name + ",\"C\"," + std::to_string(std::max(1, v.width)) + ",0";
    case ExportType::Number:
      return v.whole || v.decimals ? name + ",\"F\"," + std::to_string(v.whole) + "," + std::to_string(v.decimals)
                                   : name + ",\"F\"," + std::to_string(v.width) + ",0";
    case ExportType::Flag: return name + ",\"N\",1,0";
    default: return name + ",\"N\"," + std::to_string(v.width) + ",0";
  }
}

}  // namespace

namespace {

// The card layout of a kind that has one: false (said) when it cannot be
// made.
bool layout(ExportState& s, long last_identifier) {
  if (cards_layout(s, last_identifier)) return true;
  if (s.params.kind == 6 || s.line_width > s.params.record_width)
    tab_say(kPanelExportTooWide, {static_cast<long>(s.line_width)});
  else tab_say(kPanelExportCardsTooMany, {static_cast<long>(s.cards), s.params.card_width});
  return false;
}

}  // namespace

bool export_setup(ExportState& s, ExportFile& out, ExportFile& data, ExportFile& extra, long last_identifier) {
  const ExportParams& p = s.params;
  switch (p.kind) {
    case 1: out.add(seq_list_text(s.questions) + "\n"); return true;
    case 2: command_setup(s, out); return true;
    case 3: kind3_setup(s, out, last_identifier, data.path); return true;
    case 12:
      out.line("\"Case\",\"N\"," + std::to_string(export_digits(last_identifier)) + ",0");
      for (const ExportVar& v : s.vars) out.line(header_entry(v));
      return true;
    default: break;
  }
  if (!layout(s, last_identifier)) return false;
  switch (p.kind) {
    case 6:
    case 7:
      cards_setup(s, out);
      labels_setup(s, extra);
      break;
    case 5:
      if (!p.data_only && !axes_setup(s, out)) {
        tab_say(kPanelExportCannotWrite, {job_state().job_name + ".Y", install_open_reason(EACCES)});
        return false;
      }
      break;
    case 8: dictionary_setup(s, out); break;
    case 9: definition_setup(s, out); break;
    case 10: edit_setup(s, out); break;
    case 11:
      // Each record of the program one card: the case's own, or one
      // iteration of a loop.
      if (!s.blocks.empty() && (s.blocks.front().first_card != (own_variables(s) ? 2 : 1) ||
                                std::any_of(s.blocks.begin(), s.blocks.end(), [](const ExportBlock& b) { return b.cards != 1; }))) {
        tab_say(kPanelExportTooWide, {static_cast<long>(s.line_width)});
        return false;
      }
      sas_setup(s, out);
      break;
    default: cards_setup(s, out); break;
  }
  return true;
}

void export_close_data(ExportState& s, ExportFile& out, ExportFile& data) {
  const ExportParams& p = s.params;
  if (p.kind == 3 && !p.separate_data) data.line(msg_line(kMsgDataEnd, 0));
  if (p.kind == 2) {
    command_close(data);
    if (s.entries > kCommandEntries) tab_say(kPanelExportManyEntries, {s.entries});
  }
  if (p.kind == 9) definition_close(s, out);
  if (p.kind == 11) {
    data.line(msg_line(kMsgSasEnd, 0));
    data.line(msg_line(kMsgSasEnd, 1));
  }
}

}  // namespace zq
