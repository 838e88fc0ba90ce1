// The setups of the kinds that describe their cards in the languages of
// tabulation packages: the definition file (kind 9, .DEF: item lines
// and value lines) and the edit specification (kind 10, .E: one table
// per variable, with value conditions on card columns).
#include <algorithm>

#include "export/export/export_internal.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "runtime/strings/vstore.h"

namespace zq {

namespace {

// Turns the laid-out variables of an export into two text descriptions of the same cards.
// definition_setup writes a header, then an item line per question field with its value lines, and
// definition_close adds the case count. edit_setup writes a numbered table per field and passes
// its label and row lines through text_out, which escapes and folds them. Both walk s.vars in
// steps of export_mentions, so the mentions of one answer become a single item or table, and both
// take card, column and width as already set in each variable.
constexpr int kMsgWriter = 1057;
constexpr int kMsgWriterFor = 1058;
constexpr int kMsgIdDigits = 1059;
constexpr int kMsgCardDigits = 1060;
constexpr int kMsgDataStart = 1061;
constexpr size_t kEditLine = 71;

bool coded(const ExportVar& v) { return v.type == ExportType::Coded || v.type == ExportType::Positions; }

std::string cut(const std::string& t, size_t n) { return t.size() > n ? t.substr(0, n) : t; }

std::string job_description() {
  std::string job(setting_text_view(kSettingJob));
  size_t colon = job.find(':');
  return colon == std::string::npos ? std::string() : job.substr(colon + 1);
}

// Kind 10's text: "/" doubled, "~" for "/", in lines of 71 characters
// each but the last ended by "&".
void text_out(ExportFile& out, const std::string& text) {
  std::string t;
  for (char c : text) {
    if (c == '/') t += "//";
    else if (c == '~') t += '/';
    else if (static_cast<unsigned char>(c) >= ' ' && static_cast<unsigned char>(c) < 127) t += c;
  }
  // Escaping comes first, so the 71 counts characters as written. A text of exactly 71 gets no
  // "&", one of 150 gives lines of 71, 71 and 8, and an empty text still gives one empty line.
  for (size_t at = 0;; at += kEditLine) {
    if (t.size() - at <= kEditLine) {
      out.line(t.substr(at));
      return;
    }
    out.line(t.substr(at, kEditLine) + "&");
  }
}

// A kind 10 column reference: the card, "!" and the column in two digits.
std::string edit_ref(int card, int column) { return std::to_string(card) + "!" + export_zeros(column, 2); }

// The reference of a field of `w` columns from a card and column, and a
// value line on it.
std::string edit_field(int card, int column, int w) {
  // Card 2, column 5, width 3 gives "2!05:07"; width 1 gives just "2!05".
  return w > 1 ? edit_ref(card, column) + ":" + export_zeros(column + w - 1, 2) : edit_ref(card, column);
}
std::string edit_test(int card, int column, int w, const std::string& value) {
  return w > 1 ? "R(" + edit_field(card, column, w) + "," + value + ")" : edit_field(card, column, w) + "-" + value;
}

}  // namespace

std::string export_own_label(const ExportVar& v) {
  if (v.heads.empty()) return v.label;
  // A variable of a loop's own cards has lost the keyed levels' labels.
  size_t at = 0;
  // Each loop level still in the label put "its code label - " in front, so one separator is
  // skipped per level, starting after the keyed ones. With two heads and one key, "North - Shop
  // name" gives "Shop name".
  for (size_t k = static_cast<size_t>(v.keys); k < v.heads.size(); ++k) at = v.label.find(" - ", at) + 3;
  return v.label.substr(std::min(at, v.label.size()));
}

std::string export_iteration_label(const ExportVar& v) {
  std::string own = export_own_label(v);
  // The 3 is the length of " - ". "North - Shop name" (17) less its own label (9) and 3 leaves
  // "North"; without a loop prefix the result is empty.
  return v.label.size() > own.size() + 3 ? v.label.substr(0, v.label.size() - own.size() - 3) : std::string();
}

void definition_setup(ExportState& s, ExportFile& out) {
  const ExportParams& p = s.params;
  out.line(";" + job_state().job_name + ":" + job_description());
  out.line(";" + vec_take(date_format(vec_copy("FL"), vec_copy(""))) + " " + time_text(time_now()).substr(0, 8));
  out.line(msg_line(kMsgWriter, 0) + " " + msg_line(kMsgWriterFor, 0) + " " + job_state().job_name);
  out.line("R1");
  if (s.id_width > 0) out.line(msg_line(kMsgIdDigits, 0) + " " + std::to_string(s.id_width) + " 1");
  out.line(msg_line(kMsgCardDigits, 0) + " " + std::to_string(p.card_width) + " " + std::to_string(s.id_width + 1));
  out.line(msg_line(kMsgDataStart, 0) + " " + std::to_string(s.start));
  int card = 0;
  const ExportVar* before = nullptr;
  for (size_t i = 0; i < s.vars.size(); i += export_mentions(s.vars, i)) {
    const ExportVar& v = s.vars[i];
    size_t m = export_mentions(s.vars, i);
    // The assignment inside the call remembers the card, so a "T" line appears only when the card
    // changes.
    if (v.card != card) out.line("T" + std::to_string(card = v.card));
    // A coded item right after one of the same question, such as its next loop iteration, is
    // marked "#" and gets no value lines of its own, though its value count is still written.
    bool again = before && before->question == v.question && coded(v);
    std::string line = "i" + cut(v.label, 40) + "|";
    if (again) line += "# ";
    else if (v.type == ExportType::Positions) line += "^ ";
    else if (m > 1) line += "* ";
    line += std::to_string(coded(v) ? v.values.size() : 0);
    if (v.type == ExportType::Text || v.type == ExportType::Number) line += " F" + std::to_string(v.columns);
    if (v.type == ExportType::Coded && v.width > 1) line += " M" + std::to_string(v.width);
    line += " " + std::to_string(v.column);
    // The last column of all mentions together: column 10, width 2 and three mentions end at 15.
    if (m > 1) line += " -" + std::to_string(v.column + v.width * static_cast<int>(m) - 1);
    if (v.type == ExportType::Positions && v.width > 1) line += " -" + std::to_string(v.column + v.width - 1);
    out.line(line);
    // With one position per code the column tells the code, so each value line carries "1" in
    // place of the code.
    if (coded(v) && !again)
      for (const auto& [code, label] : v.values)
        out.line("e" + cut(label, 30) + "|" + (v.type == ExportType::Positions ? "1" : std::to_string(code)));
    before = &v;
  }
  // The records' length with their line end, and the data's name.
  out.line("L" + std::to_string(s.line_width + 2));
}

void definition_close(ExportState& s, ExportFile& out) {
  if (s.exported > 0) out.line("N" + std::to_string(s.exported));
}

void edit_setup(ExportState& s, ExportFile& out) {
  long table = 0;
  for (size_t i = 0; i < s.vars.size(); i += export_mentions(s.vars, i)) {
    const ExportVar& v = s.vars[i];
    size_t m = export_mentions(s.vars, i);
    out.line("*");
    out.line("TABLE " + std::to_string(++table));
    text_out(out, "T " + export_own_label(v));
    if (std::string pass = export_iteration_label(v); !pass.empty()) text_out(out, "T ~* " + pass + " *");
    if (v.type == ExportType::Text || v.type == ExportType::Number) {
      std::string format = v.type == ExportType::Text ? "A" + std::to_string(v.width)
                           : v.decimals ? std::to_string(v.whole) + "." + std::to_string(v.decimals)
                                        : "N" + std::to_string(v.width);
      text_out(out, "R Range;(" + edit_field(v.card, v.column, v.columns) + "," + format + ")");
      continue;
    }
    for (const auto& [code, label] : v.values) {
      std::string tests;
      if (v.type == ExportType::Positions) {
        // Code 3 of a field starting at column 20 of card 1 is tested as "1!22-1".
        tests = edit_test(v.card, v.column + code - 1, 1, "1");
      } else {
        for (size_t k = 0; k < m; ++k) {
          const ExportVar& mention = s.vars[i + k];
          // This "~" also leaves text_out as "/". Code 7 of width 2 with mentions at columns 10
          // and 12 of card 1 gives "R(1!10:11,07)/R(1!12:13,07)"; the zeros fill the value to the
          // field's width.
          if (k) tests += "~";
          std::string value = export_zeros(code, static_cast<size_t>(v.width));
          tests += edit_test(mention.card, mention.column, mention.width, value);
        }
      }
      text_out(out, "R " + label + ";(" + tests + ")");
    }
  }
}

}  // namespace zq
