// VALTAB: the line loop, the checks and the records written.
#include "tab/spec/valtab.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "casedata/filter/filter.h"
#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"
#include "shell/editor/layout.h"
#include "shell/core/chooser.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/compiler/reader.h"
#include "spec/questionnaire/loader.h"
#include "tab/spec/tabspec.h"
#include "tab/spec/valtab_list.h"

namespace zq {

namespace {

// Compiles the lines of a table specification into the 80-byte records that the loader in
// tabspec.cpp reads. valtab_run opens the inputs, line_loop hands each line to dispatch, the
// handler of its type letter checks it and appends records to g_vt, and finish writes them all in
// one go. The handlers share g_vt, so the order of lines matters: labels, W lines and the global
// filter act on the T lines after them, and P lines work on the tables seen so far. An error does
// not stop the reading, but it turns the result into a file that begins with an E record.
ValtabState g_vt;

constexpr int kMsgOn = 1502, kMsgOff = 1501;
// Holds separately for the headings waiting for a table and for the O lines waiting for a P line.
constexpr size_t kPendingLimit = 100;

// Depends on g_vt.width, which open_inputs sets: field 11 begins at offset 21 with width 3 and at
// 26 with width 4.
int col(int k) { return field_col_w(k, g_vt.width); }

std::string trim_end(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

int number_at(const std::string& line, int k) {
  size_t at = static_cast<size_t>(col(k));
  // A field beyond the end of the line reads as 0, the same as a blank one, so callers take 0 as
  // not given.
  if (at >= line.size()) return 0;
  return std::atoi(line.substr(at, static_cast<size_t>(g_vt.width)).c_str());
}

char char_at(const std::string& line, int k) {
  size_t at = static_cast<size_t>(col(k));
  return at < line.size() ? line[at] : ' ';
}

// A number right-aligned into field k.
void put_number(std::string& line, int k, int value) {
  size_t at = static_cast<size_t>(col(k));
  size_t w = static_cast<size_t>(g_vt.width);
  if (line.size() < at + w) line.resize(at + w, ' ');
  std::string v = std::to_string(value);
  // A value too long keeps its last digits, 1234 becoming 234 in three columns. The table limit in
  // t_line keeps table numbers from getting that far.
  if (v.size() > w) v = v.substr(v.size() - w);
  line.replace(at, w, std::string(w - v.size(), ' ') + v);
}

std::string padded(std::string s, size_t n = kVtRecord) {
  // This cuts as well as pads: text beyond n characters is lost, so long lines must go through one
  // of the split writers.
  s.resize(n, ' ');
  return s;
}

void write_record(const std::string& rec) { g_vt.records.push_back(padded(rec)); }

// A T line: its first 80 characters, then "/" records of 79 each.
void write_split_table(const std::string& line) {
  // A line of 200 characters becomes records with 80, 79 and 41 of them. The slash takes a column
  // in each continuation, hence the step of 79.
  write_record(line.substr(0, kVtRecord));
  for (size_t at = kVtRecord; at < line.size(); at += kVtRecord - 1)
    write_record("/" + line.substr(at, kVtRecord - 1));
}

// An L or H line: 79 characters and a line feed, then records that begin
// with the continuation letter, 78 characters each, a line feed after each
// piece that has more behind it.
void write_split_text(const std::string& line, char more) {
  if (line.size() <= kVtRecord) {
    write_record(line);
    return;
  }
  // One column goes to the line feed and, from the second record on, one to the letter: 200
  // characters are cut into 79, 78 and 43. The last piece has no line feed, and label_record in
  // the loader joins the pieces by cutting each at its line feed.
  write_record(line.substr(0, kVtRecord - 1) + "\n");
  for (size_t at = kVtRecord - 1; at < line.size(); at += kVtRecord - 2) {
    std::string piece = line.substr(at, kVtRecord - 2);
    bool last = at + (kVtRecord - 2) >= line.size();
    write_record(std::string(1, more) + piece + (last ? "" : "\n"));
  }
}

// Each error also shows in compile_errors(), which line_loop compares around a line and finish
// uses to void the file.
void error(const PanelCall& call, std::initializer_list<MsgArg> args) { compile_error(1, call, args); }

bool w_listed(int q) {
  // w_list holds numbers in cells of width characters without separators: questions 5 and 12 stand
  // as "  5 12" with width 3.
  size_t w = static_cast<size_t>(g_vt.width);
  for (size_t at = 0; at + w <= g_vt.w_list.size(); at += w)
    if (std::atoi(g_vt.w_list.substr(at, w).c_str()) == q) return true;
  return false;
}

// The questions of field 5 (a list, or "L" and the number of a label whose
// text is the list) must each have a W line.
void weights_check(const std::string& line) {
  size_t at = static_cast<size_t>(col(5));
  if (at >= line.size()) return;
  std::string field = line.substr(at, static_cast<size_t>(g_vt.width + 1));
  std::string list = field;
  if (!field.empty() && field[0] == 'L') {
    int n = std::atoi(field.c_str() + 1);
    // Only labels read so far are known, so a weight label has to stand above the line that uses
    // it; an unknown one gives an empty list and no error.
    list = n > 0 && n < 100 ? g_vt.labels[n] : std::string();
  }
  const char* p = list.c_str();
  while (*p) {
    if (*p < '0' || *p > '9') {
      ++p;
      continue;
    }
    char* end = nullptr;
    long q = std::strtol(p, &end, 10);
    // A zero is passed over; each other number without a W line gets its own error.
    if (q > 0 && !w_listed(static_cast<int>(q))) error(kPanelValtabWeightNoW, {static_cast<int>(q)});
    p = end;
  }
}

// A weight field (fields 5 and 7 of a T line) is a question list of w+1
// characters, or "L" in its first column and a label number. Written
// right-aligned, " L1" would be read as question 1: the line is refused.
bool weight_form_ok(const std::string& line, int field) {
  size_t at = static_cast<size_t>(col(field));
  // A line that ends before the field has no weight there, which is allowed.
  if (at >= line.size()) return true;
  // Field 7's list ends before field 8, the extreme-value letter.
  std::string text = line.substr(at, static_cast<size_t>(g_vt.width + (field == 7 ? 0 : 1)));
  if (tab_weight_form_ok(text)) return true;
  error(kPanelValtabWeightForm, {field, trim_end(text)});
  return false;
}

bool filter_ok(const std::string& text) {
  if (text.empty()) return true;
  // Questions up to the total are accepted. A result other than 0 is shown by its size alone,
  // without its sign.
  int at = filter_check(text, g_vt.total);
  if (at == 0) return true;
  error(kPanelValtabFilterBad, {text, std::abs(at)});
  return false;
}

// ---- Headings and print lines ----

bool heading_good(const std::string& line) {
  // Field 1 selects the rule for field 3: 1 to 16 take any value, 98 takes 0 to 11 or 99, and 99
  // takes its own set. A line of one character is accepted as it is.
  if (line.size() < 2) return true;
  int n1 = number_at(line, 1), n2 = number_at(line, 3);
  if (n1 >= 1 && n1 <= 16) return true;
  if (n1 == 98) {
    if ((n2 >= 0 && n2 <= 11) || n2 == 99) return true;
    error(kPanelValtabHeading98, {trim_end(line)});
    return false;
  }
  if (n1 == 99) {
    // 88 chooses PRINT's two-byte box characters.
    if (n2 == 0 || n2 == 11 || n2 == 12 || (n2 >= 40 && n2 <= 83) || (n2 >= 85 && n2 <= 88)) return true;
    error(kPanelValtabHeading99, {trim_end(line)});
    return false;
  }
  error(kPanelValtabHeadingFirst, {trim_end(line)});
  return false;
}

void write_heading(const std::string& line) {
  // The result is not needed: a bad heading has raised the error count, and finish then voids the
  // whole file.
  heading_good(line);
  write_split_text(line, 'H');
}

// The headings waiting for table t, written and forgotten.
void flush_headings(int t) {
  auto& h = g_vt.headings;
  // erase returns the next element, so the iterator moves on only in the other branch. Several
  // headings of one table come out in the order they were read.
  for (auto it = h.begin(); it != h.end();) {
    if (it->first == t) {
      write_heading(it->second);
      it = h.erase(it);
    } else {
      ++it;
    }
  }
}

bool heading_waits(int t) {
  return std::any_of(g_vt.headings.begin(), g_vt.headings.end(), [&](const auto& h) { return h.first == t; });
}

void print_expand(std::string line) {
  line = padded(line);
  int count = static_cast<int>(g_vt.tables.size());
  int first = std::max(1, number_at(line, 1));
  int last = number_at(line, 3) ? number_at(line, 3) : first;
  // Cut to the tables seen so far, so that the indexing below stays in range; with no tables the
  // loop does not run.
  last = std::min(last, count);
  weights_check(line);
  int t = first;
  while (t <= last) {
    // Tables read while the listing was OFF get no print record. They split the range, and their
    // headings go on waiting.
    if (g_vt.tables[static_cast<size_t>(t - 1)].print == 0) {
      ++t;
      continue;
    }
    // The run grows until a table is switched off or has a heading waiting, since headings must
    // stand directly before the record that prints their table. For tables 1 to 6 with 3 off and a
    // heading waiting for 5, the records cover 1-2, 4-4 and 5-6.
    int end = t;
    while (end + 1 <= last && g_vt.tables[static_cast<size_t>(end)].print != 0 && !heading_waits(end + 1)) ++end;
    flush_headings(t);
    std::string out = line;
    put_number(out, 1, t);
    put_number(out, 3, end);
    write_record(trim_end(out));
    size_t f11 = static_cast<size_t>(col(11));
    // A leading 1 with its comma serves the first record only: "1,L5," is written once and later
    // runs carry "L5,". out was copied before, so the current record keeps it.
    if (std::atoi(line.substr(f11).c_str()) == 1) {
      size_t comma = line.find(',', f11);
      if (comma != std::string::npos) line = padded(line.substr(0, f11) + line.substr(comma + 1));
    }
    t = end + 1;
  }
}

// "L" + number + "," references of a question-print line that names the
// question with the letter (A across, D down): its next two numbers.
bool question_print_refs(int q, char letter, int& a, int& b) {
  for (const std::string& l : g_vt.question_print) {
    std::string text = l.size() > static_cast<size_t>(col(11)) ? l.substr(static_cast<size_t>(col(11))) : "";
    std::string key = std::to_string(q) + letter;
    size_t at = text.find(key);
    // A digit in front means that a longer number was found: "112A" does not name question 12.
    if (at == std::string::npos || (at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1])))) continue;
    const char* p = text.c_str() + at + key.size();
    char* end = nullptr;
    while (*p && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
    // For question 12 the text "12A,5,7" gives a = 5 and b = 7. Whatever stands between the
    // numbers is skipped, and a number that is not there comes back as 0.
    a = static_cast<int>(std::strtol(p, &end, 10));
    p = end;
    while (*p && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
    b = static_cast<int>(std::strtol(p, &end, 10));
    return true;
  }
  return false;
}

void print_per_table(int t, const std::string& line) {
  const ValtabState::Table& tb = g_vt.tables[static_cast<size_t>(t - 1)];
  // Field 3 stays blank, which print_expand reads as this one table; everything from field 4 on is
  // taken from the P line.
  std::string out = "P";
  put_number(out, 1, t);
  out = padded(out, static_cast<size_t>(col(4)));
  std::string l = padded(line);
  out += l.substr(static_cast<size_t>(col(4)));
  int a = 0, b = 0;
  // Down is handled after across, so when both questions have references those of the down
  // question stand in the record.
  for (auto [q, letter] : {std::pair{tb.across, 'A'}, std::pair{tb.down, 'D'}}) {
    if (!question_print_refs(q, letter, a, b)) continue;
    std::string r7 = "L" + std::to_string(a) + ",";
    out.replace(static_cast<size_t>(col(7)), std::min(r7.size(), out.size() - col(7)), r7);
    size_t f11 = static_cast<size_t>(col(11));
    size_t semi = out.find(';', f11);
    // Only the part of field 11 before the first semicolon is replaced; the rest is put back
    // behind the new reference.
    std::string keep = semi == std::string::npos ? std::string() : out.substr(semi);
    out = out.substr(0, f11) + "L" + std::to_string(b) + "," + keep;
  }
  print_expand(out);
}

void p_line(std::string line) {
  // From here on h_line writes headings at once instead of holding them for a table.
  g_vt.seen_p = true;
  // A G in field 6 calls up the oldest O line waiting: it replaces the P line, takes over only its
  // field 3, and is used up.
  if (char_at(line, 6) == 'G' && !g_vt.print_lines.empty()) {
    std::string pending = padded(g_vt.print_lines.front());
    g_vt.print_lines.erase(g_vt.print_lines.begin());
    put_number(pending, 3, number_at(line, 3));
    line = pending;
  }
  // With field 4 filled the range goes out as it stands. With it blank each table gets a record of
  // its own, so that the question-print references of its across and down questions can go in.
  if (char_at(line, 4) != ' ' || g_vt.tables.empty()) {
    print_expand(line);
    return;
  }
  int first = std::max(1, number_at(line, 1));
  int last = number_at(line, 3) ? number_at(line, 3) : first;
  for (int t = first; t <= last && t <= static_cast<int>(g_vt.tables.size()); ++t) print_per_table(t, line);
}

void h_line(const std::string& line) {
  if (!g_vt.seen_p) {
    if (g_vt.headings.size() >= kPendingLimit) {
      error(kPanelValtabHeadingsFull, {static_cast<int>(kPendingLimit)});
      return;
    }
    // The heading belongs to the next T line: after two tables it waits for table 3, and
    // flush_headings writes it when that table is printed.
    g_vt.headings.emplace_back(static_cast<int>(g_vt.tables.size()) + 1, line);
    return;
  }
  // Behind a P line an ordinary heading gets a generated 98/99 heading record ahead of it;
  // headings 98 and 99 themselves do not.
  if (number_at(line, 1) < 98) {
    std::string gen = "H";
    put_number(gen, 1, 98);
    put_number(gen, 3, 99);
    write_record(gen);
  }
  write_heading(line);
}

// ---- Other lines ----

void f_line(const std::string& line) {
  std::string text = trim_end(line.size() > static_cast<size_t>(col(11)) ? line.substr(static_cast<size_t>(col(11))) : "");
  // A refused filter leaves the earlier global filter in force; an empty one passes and clears it.
  if (!filter_ok(text)) return;
  if (!text.empty() && text[0] != 'M') {
    // The brackets keep the filter together when t_line joins a table's own filter to it. They
    // close before the separator: with ';' the text "a;b" becomes "(a);b". A setting outside 1 to
    // 255 falls back to ';'.
    int32_t sep = setting_number(kSettingFilterRanks);
    size_t cut = text.find(static_cast<char>(sep > 0 && sep < 256 ? sep : ';'));
    text = "(" + text.substr(0, cut) + ")" + (cut == std::string::npos ? "" : text.substr(cut));
  }
  g_vt.global_filter = text;
  // Nothing is written for the line itself. Label 0 holds the text for table_parts, which gets the
  // labels with each T line.
  g_vt.labels[0] = text;
}

void l_line(const std::string& line) {
  int n = number_at(line, 1);
  std::string text = line.size() > static_cast<size_t>(col(11)) ? line.substr(static_cast<size_t>(col(11))) : "";
  if (n > 0 && n < 100) g_vt.labels[n] = text;
  // Number 0 marks a question-print line, kept whole for question_print_refs. Once the list is
  // full the line is neither kept nor written.
  if (n == 0) {
    int limit = std::max<int>(1000, setting_number(kSettingQuestionLimit));
    if (static_cast<int>(g_vt.question_print.size()) >= limit) {
      compile_error(1, kPanelTableFull, {msg_line(117, 0), kSettingQuestionLimit.n});
      return;
    }
    g_vt.question_print.push_back(line);
  }
  write_split_text(line, '/');
}

bool o_line(const std::string& line) {
  std::string t = trim_end(line);
  if (t == "ON" || t == "OFF") {
    // t_line copies this state into each table as its print value, so it acts on the tables that
    // follow and not on those already read.
    g_vt.listing_state = t == "ON" ? 1 : 0;
    valtab_list(t.substr(0, 3) + msg_line(t == "ON" ? kMsgOn : kMsgOff, 0), 0);
    return false;
  }
  if (g_vt.print_lines.size() >= kPendingLimit) {
    error(kPanelValtabPrintsFull, {static_cast<int>(kPendingLimit)});
    return true;
  }
  g_vt.print_lines.push_back(line);
  return true;
}

void w_line(const std::string& line) {
  // The first W line after a T line starts a new list, so the tables below it must find their
  // weights among the new W lines.
  if (g_vt.seen_t) {
    g_vt.seen_t = false;
    g_vt.w_list.clear();
  }
  int q = number_at(line, 1);
  if (w_listed(q)) {
    error(kPanelValtabWTwice, {q});
  } else {
    std::string v = std::to_string(q);
    // The min keeps the count of blanks from going below zero, which would wrap to a huge size.
    g_vt.w_list += std::string(static_cast<size_t>(g_vt.width) - std::min(v.size(), static_cast<size_t>(g_vt.width)), ' ') + v;
  }
  write_record(line);
}

// A T line as written: the total named, the filter joined to the global
// filter; false when the run ends (the table limit).
bool t_line(std::string line) {
  line = padded(line, std::max(line.size(), static_cast<size_t>(col(11))));
  // 'H' names the total, at the start of field 1 or 3 or alone in it.
  for (int k : {1, 3}) {
    std::string f = line.substr(static_cast<size_t>(col(k)), static_cast<size_t>(g_vt.width));
    f.erase(0, f.find_first_not_of(' '));
    // Replaced before the table is recorded, so both the record and g_vt.tables hold the number of
    // the total. With a total of 51 and width 3 the field becomes " 51".
    if (!f.empty() && f[0] == 'H') put_number(line, k, g_vt.total);
  }
  TableParts parts = table_parts(line, g_vt.width, g_vt.labels);
  std::string own = trim_end(parts.filter_at < line.size() ? line.substr(parts.filter_at) : "");
  // Checked alone, before the joining, so that a message shows the user's own text. The reading
  // goes on after an error.
  filter_ok(own);
  if (!g_vt.global_filter.empty()) {
    char and_c = filter_op(filter_state().ops, 163);
    // The own filter is bracketed too: "(a)" and "b" join as "(a)", the operator and "(b)". A
    // table without a filter takes the global one as it is.
    std::string joined = own.empty() ? g_vt.global_filter : g_vt.global_filter + and_c + "(" + own + ")";
    line = padded(line.substr(0, parts.filter_at), parts.filter_at) + joined;
  }
  // Ten to the power of the width: 1000 for width 3, so table 999 is the last whose number fits
  // its field.
  int limit = 1;
  for (int k = 0; k < g_vt.width; ++k) limit *= 10;
  if (static_cast<int>(g_vt.tables.size()) >= limit - 1) {
    compile_error(1, kPanelValtabTableLimit, {limit - 1});
    // Ends the line loop only; finish still runs and, as an error was counted, leaves a file that
    // begins with E.
    compile_stopped() = true;
    return false;
  }
  char kind = char_at(line, 2);
  // Entered before the weight fields are checked, so that a refused line still takes its number
  // and the tables after it keep theirs. Kind S gets 2, which is not 0, and so it is printed even
  // while the listing is OFF.
  g_vt.tables.push_back({number_at(line, 1), number_at(line, 3), kind == 'S' ? 2 : g_vt.listing_state});
  g_vt.seen_t = true;
  if (!weight_form_ok(line, 5) || !weight_form_ok(line, 7)) return true;
  if (kind != 'S') weights_check(line);
  write_split_table(trim_end(line));
  return true;
}

// One line by its type letter: false when it is listed already (or not at all).
bool dispatch(const std::string& line) {
  switch (line[0]) {
    case '*': return true;
    case 'F': f_line(line); return true;
    case 'L': l_line(line); return true;
    case 'H': h_line(line); return true;
    case 'O': return o_line(line);
    case 'W': w_line(line); return true;
    case 'T': return t_line(line);
    case 'P': p_line(line); return true;
    case ' ': write_record(line); return true;
    default:
      error(kPanelValtabLineType, {std::string(1, line[0])});
      return false;
  }
}

void line_loop() {
  SpecReaderState& r = spec_reader();
  // The stop flag is tested first: after a width or table limit error no further line is read.
  while (!compile_stopped() && spec_next_line(false)) {
    std::string line = r.line;
    if (line.empty()) continue;
    if (r.at_end || line == "E" || (line[0] == 'E' && trim_end(line) == "E")) {
      // Inside an included file an E ends that file alone, and the loop goes on when
      // spec_include_close returns true. An E in the main file, where the chain has one entry,
      // ends the compilation.
      if ((r.at_end || r.chain.size() > 1) && spec_include_close()) continue;
      valtab_list("E", 0);
      return;
    }
    if (line.starts_with("/INCLUDE ")) {
      spec_include_line(line);
      continue;
    }
    int shown_before = compile_errors();
    bool list = dispatch(line);
    // A line that raised an error is not listed here. T lines are listed with their table number,
    // others with 0.
    if (list && compile_errors() == shown_before) valtab_list(line, line[0] == 'T' ? static_cast<int>(g_vt.tables.size()) : 0);
  }
}

// The end: the headings still waiting, the end record, the file.
int finish(const std::string& path) {
  // Headings that no P line called for still go into the file, ahead of the E record.
  for (auto& h : g_vt.headings) write_heading(h.second);
  g_vt.headings.clear();
  write_record("E");
  int errors = compile_errors();
  if (errors > 0) {
    // The loader stops at the first E, so nothing behind it is used. The record exists even for an
    // empty specification, since the E above was just added.
    g_vt.records[0] = padded("E");
    compile_say(kPanelErrorCount, {errors});
  }
  std::string bytes;
  for (const std::string& rec : g_vt.records) bytes += rec;
  // Also written after errors, so that the tables of an earlier good compilation are not taken for
  // this one. The results tell the ends apart: 0 done, minus the error count, or -1 when the write
  // fails.
  if (int err = replace_file(path, bytes)) {
    compile_say(kPanelValtabWriteFailed, {path, std::string(std::strerror(err))});
    return -1;
  }
  if (errors > 0) return -errors;
  compile_say(kPanelValtabCompiled, {job_state().job_name + job_state().table_name, static_cast<int>(g_vt.tables.size())});
  return 0;
}

// Brackets a run: the constructor clears what a run before left behind, and the destructor closes
// buffers and printing on every way out, also when open_inputs fails.
struct ValtabRun {
  ValtabRun() {
    g_vt = ValtabState{};
    spec_reader_reset();
    compile_errors() = 0;
    compile_stopped() = false;
  }
  ~ValtabRun() {
    spec_buffers_close();
    valtab_print_end();
  }
};

// Opens the specification and the questionnaire: false (said) when either
// cannot be had.
bool open_inputs() {
  JobState& j = job_state();
  std::string name = j.job_name + (j.table_letter == ' ' ? "" : std::string(1, j.table_letter));
  // An empty reason means loaded. The questionnaire comes first because the total and the width
  // check below are taken from it.
  std::string reason = questionnaire_load_checked(kLoadCheck);
  if (!reason.empty()) {
    compile_say(kPanelValtabNoQuestionnaire, {j.job_name});
    return false;
  }
  if (j.job_name.empty() || !edbuf_open(name, kSlotReader, kFileTables, kOpenNoIndex)) {
    compile_say(kPanelValtabNoSpecification, {name + ".SPC"});
    return false;
  }
  SpecReaderState& r = spec_reader();
  // The main file is the first entry of the chain; line_loop takes a longer chain to mean an
  // included file.
  r.chain.push_back({edbuf_current(), kSlotReader, 0});
  g_vt.width = edbuf_current()->width == 4 ? 4 : 3;
  r.width = g_vt.width;
  const LoadedQuestionnaire& q = loaded_questionnaire();
  // One more than the question count the loader derives as ques - 2, so it is the number that
  // stands for the total.
  g_vt.total = q.ques - 1;
  tab_spec().width = g_vt.width;
  if (q.width != g_vt.width) {
    compile_error(1, kPanelValtabWidth, {q.width, g_vt.width});
    // Still returns true: the line loop is skipped, but finish runs and replaces the file by one
    // that begins with E.
    compile_stopped() = true;
  }
  return true;
}

}  // namespace

ValtabState& valtab_state() { return g_vt; }
void valtab_reset() { g_vt = ValtabState{}; }

int valtab_run(int mode) {
  ValtabRun run;
  SpecReaderState& r = spec_reader();
  // The reader knows only no listing or screen. For the printer it is set to screen, and the
  // printing is begun separately once the inputs are open.
  r.mode = mode == kListNone ? kListNone : kListScreen;
  if (!spec_keywords_loaded()) spec_keywords_load();
  filter_ops_load();
  compile_say(kPanelValtabTitle, {job_state().job_name + job_state().table_name});
  if (!open_inputs()) return -1;
  if (mode == kListPrinter) valtab_print_begin();
  if (!compile_stopped()) line_loop();
  // The source buffers are closed before the compiled file is written.
  spec_buffers_close();
  return finish(tab_spec_path());
}

int VALTAB(ModuleCall& call) {
  int mode = listing_mode_argument(call);
  // A mode of 0 means that no listing mode was had from the call, and nothing is compiled.
  return mode == 0 ? -1 : valtab_run(mode);
}

// Takes the listing mode from call.result instead of from the arguments.
int valtab_check(ModuleCall& call) { return valtab_run(call.result); }

}  // namespace zq
