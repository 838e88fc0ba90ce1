// JUMPMAP: the dialog, the engine's tables and the two reports.
#include "interview/jumpmap/jumpmap.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "casedata/filter/filter.h"
#include "interview/engine/load.h"
#include "interview/engine/state.h"
#include "interview/engine/tables.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "spec/questionnaire/directives.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"

namespace zq {

namespace {

// Lists the questionnaire's jumps by ask position, either as the jumps into and out of each marked
// position or as compact routing lines. JUMPMAP repeats its dialog until the device fits, opens
// the questionnaire, has the report written and closes the engine's tables. The writers share
// g_map: jumpmap_report resets it and takes the names, then each range retakes the jumps and marks
// before printing, so only one report can run at a time. A false from put travels up and ends the
// remaining ranges too.
constexpr int kMsgWorking = 273, kMsgDialog = 6010, kMsgMaking = 3407, kMsgPosition = 3408, kMsgHeads = 3406,
              kMsgAtEnd = 3427, kMsgCompact = 3428;
constexpr int kNameWidth = 11, kLineWidth = 70, kLineJustify = 75;
// Bits of a position's mark, equal to bits 1 and 2 of the marking choice. Bit 4 of that choice
// picks the compact report but marks nothing, so marking 4 alone prints no lines.
constexpr int kMarkTarget = 1, kMarkStart = 2;

struct Mapped {
  int from = 0, to = 0, end = 0;  // ask positions; from 0: left out
  std::string condition;
};

struct MapRun {
  JumpmapChoices c;
  int exclusion = 0;
  std::vector<Mapped> jumps;
  std::vector<uint8_t> marks;          // by position
  std::vector<std::string> names, lines;  // by question: name, question line
  bool screen = false;
};
MapRun g_map;

const EngineState& e() { return engine_state(); }
int question_at(int p) { return p > 0 && p < e().ques ? e().ask_order.get(p) : 0; }

// The question line (number, blank, label up to its first '|', at most 70
// characters) and the name (label up to '.', 11 characters) of each question.
void take_names() {
  MapRun& m = g_map;
  const LoadedQuestionnaire& q = loaded_questionnaire();
  size_t col = static_cast<size_t>(field_col_w(11, q.width));
  m.names.assign(static_cast<size_t>(q.ques) + 1, std::string());
  m.lines = m.names;
  for (int qn = 1; qn < q.ques; ++qn) {
    std::string label;
    // An index entry of 0, a record that fails to load or a line that ends before the label column
    // leaves the label empty: question 7 then has no name and the line "7 ".
    if (q.qindex[static_cast<size_t>(qn)] != 0 && load_qrec(qn) && qrec_state().line.size() > col)
      label = qrec_state().line.substr(col);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    // Question 12 with the label "AGE.Your age|x" gets the name "AGE" and the line "12 AGE.Your
    // age"; the number and its blank count towards the 70 characters.
    std::string name = label.substr(0, label.find('.')).substr(0, kNameWidth);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    m.names[static_cast<size_t>(qn)] = name;
    m.lines[static_cast<size_t>(qn)] = (std::to_string(qn) + " " + label.substr(0, label.find('|'))).substr(0, kLineWidth);
  }
}

std::string name_of(int qn) {
  const MapRun& m = g_map;
  if (m.c.labels && qn > 0 && static_cast<size_t>(qn) < m.names.size() && !m.names[static_cast<size_t>(qn)].empty())
    return m.names[static_cast<size_t>(qn)];
  return "(" + std::to_string(qn) + ")";
}

// A question's line, justified to 75 columns on the printer and in a file
// (on the screen the condition follows it at once, to stay in sight).
std::string line_of(int p) {
  int qn = question_at(p);
  if (qn == e().ques - 1 || qn == 0) return std::to_string(qn) + " " + msg_line(kMsgHeads, 2);
  std::string l = static_cast<size_t>(qn) < g_map.lines.size() ? g_map.lines[static_cast<size_t>(qn)] : std::to_string(qn);
  if (!g_map.screen && l.size() < static_cast<size_t>(kLineJustify)) l.resize(kLineJustify, ' ');
  return l;
}

std::string question_name(void*, int qn) { return name_of(qn); }
std::string value_name(void*, int qn, int32_t number) {
  if (!g_map.c.labels || qn <= 0) return {};
  for (const QuestionCode& code : question_codes(qn))
    if (code.code == number) return "\"" + code.text + "\"";
  return {};
}

std::string words(const std::string& condition) {
  if (condition.empty()) return msg_line(kMsgHeads, 3);
  return filter_words(condition, FilterNames{.question = question_name, .value = value_name});
}

// The loops as (first, last) ask positions.
std::vector<std::pair<int, int>> loops() {
  std::vector<std::pair<int, int>> out;
  // Entry 0 is unused and loop_count is one past the last loop, whereas take_jumps runs up to and
  // including jump_count.
  for (int k = 1; k < e().loop_count; ++k) out.emplace_back(e().loop_start.get(k), e().loop_end.get(k));
  return out;
}

int position_or_end(int v) {
  // The sign is dropped, and the end marker becomes 0, which line_of prints with its own wording.
  // In Mapped::end a 0 also stands for no second target.
  v = std::abs(v);
  return v == kJumpEnd ? 0 : v;
}

// Each jump of the engine's table with its kind; left out (from 0) when
// its kind shares a bit with the exclusion set; the marks set.
void take_jumps() {
  MapRun& m = g_map;
  m.jumps.clear();
  m.marks.assign(static_cast<size_t>(e().ques) + 1, 0);
  std::vector<std::pair<int, int>> ls = loops();
  for (int j = 1; j <= e().jump_count; ++j) {
    Mapped x{std::abs(e().jump_from.get(j)), position_or_end(e().jump_to.get(j)), position_or_end(e().jump_alt.get(j)),
             e().jump_cond[static_cast<size_t>(j)]};
    bool crosses = jump_crosses_loop(ls, x.from, x.to) || (x.end && jump_crosses_loop(ls, x.from, x.end));
    // One shared bit is enough: an unconditional jump across a loop has kind 5 and goes when
    // either 1 or 4 is excluded. The entry stays in the list, but from 0 keeps it out of the
    // marks.
    if (jumpmap_kind(crosses, x.condition) & m.exclusion) x.from = 0;
    if (x.from > 0 && static_cast<size_t>(x.from) < m.marks.size()) {
      if (m.c.marking & 2) m.marks[static_cast<size_t>(x.from)] |= kMarkStart;
      if (m.c.marking & 1)
        for (int t : {x.to, x.end})
          if (t > 0 && t != x.from && static_cast<size_t>(t) < m.marks.size()) m.marks[static_cast<size_t>(t)] |= kMarkTarget;
    }
    m.jumps.push_back(std::move(x));
  }
}

// A jump line's lead: its word of message n, in 9 columns.
std::string lead(int n) {
  std::string l = "   " + msg_line(n, 0) + " ";
  // Three blanks, the word and one blank: a word of four letters makes 8 columns and is padded to
  // 9, a word of six makes 10 and is not cut.
  if (l.size() < 9) l.resize(9, ' ');
  return l;
}

bool put(ReportOut& out, const std::string& line) {
  std::string l = line;
  while (!l.empty() && l.back() == ' ') l.pop_back();
  return out.line(l);
}

// The jumps that lead to position p.
bool leading_to(ReportOut& out, int p) {
  if (!put(out, msg_line(kMsgHeads, 0))) return false;
  // Jumps from the same position that follow each other in the table print the question line once;
  // the later ones add just their condition below it. -1 matches no start, so the first jump
  // prints in full.
  int previous = -1;
  for (const Mapped& j : g_map.jumps) {
    if (j.from == 0 || j.from == p || (j.to != p && j.end != p)) continue;
    std::string cond = words(j.condition) + (j.end == p && j.to != p ? msg_line(kMsgAtEnd, 0) : std::string());
    // With a lead of 9 columns this gives 75 blanks, so the lead ends in column 84, where the
    // padded question line above it ends. The screen has no padding and needs no indent.
    size_t indent = g_map.screen ? 0 : 9 + kLineJustify - lead(3403).size();
    std::string line = j.from == previous ? std::string(indent, ' ') + lead(3403) + cond
                                          : lead(3402) + line_of(j.from) + " " + cond;
    previous = j.from;
    if (!put(out, line)) return false;
  }
  return true;
}

// The jumps that start at position p.
bool starting_at(ReportOut& out, int p) {
  if (!put(out, msg_line(kMsgHeads, 1))) return false;
  for (const Mapped& j : g_map.jumps) {
    if (j.from != p) continue;
    // A jump whose first target is its own start shows its second target instead, with the extra
    // wording: from 5 to 5 with end 9 prints the line of position 9.
    bool self = j.to == p && j.end != 0;
    int target = self ? j.end : j.to;
    std::string cond = words(j.condition) + (self ? msg_line(kMsgAtEnd, 0) : std::string());
    if (!put(out, lead(3404) + line_of(target) + " " + cond)) return false;
  }
  return true;
}

bool go_on() {
  if (!ui_screen()) return true;
  return form_window(kPanelJumpmapGoOn) != 0;
}

bool full_report(ReportOut& out, int first, int last) {
  for (int p = first; p <= last; ++p) {
    uint8_t mark = g_map.marks[static_cast<size_t>(p)];
    if (mark == 0) continue;
    if (!out.on_screen() && !put(out, msg_line(kMsgPosition, 0) + " " + std::to_string(p))) return false;
    if (!put(out, msg_line(3405, 0) + " " + line_of(p))) return false;
    if ((mark & kMarkTarget) && !leading_to(out, p)) return false;
    if ((mark & kMarkStart) && !starting_at(out, p)) return false;
    if (!put(out, "")) return false;
    if (out.on_screen() && !go_on()) {
      // Stopping the output and returning false ends the whole report, not just this range.
      out.stop();
      return false;
    }
  }
  return true;
}

std::string compact_line(int qn) {
  std::string l = qn > 0 && static_cast<size_t>(qn) < g_map.lines.size() ? g_map.lines[static_cast<size_t>(qn)] : std::to_string(qn);
  while (!l.empty() && (l.back() == '.' || l.back() == ' ')) l.pop_back();
  return l + ".";
}

bool compact_report(ReportOut& out, int first, int last) {
  for (int p = first; p <= last; ++p) {
    uint8_t mark = g_map.marks[static_cast<size_t>(p)];
    if (mark == 0) continue;
    for (const Mapped& j : g_map.jumps) {
      if (j.from != p) continue;
      int target = j.to == p && j.end != 0 ? j.end : j.to;
      // The condition is written raw, not through words(). The target is a question number, not a
      // position, and a jump to the end comes out as ">Q0".
      if (!put(out, msg_line(kMsgCompact, 0) + " " + j.condition + " >Q" + std::to_string(question_at(target)))) return false;
    }
    if (!put(out, "-Q" + std::to_string(question_at(p)) + " " + compact_line(question_at(p)))) return false;
  }
  return true;
}

// The ask positions of one range of question numbers ("a" or "a/b"): a
// number outside the questions means the first or the end.
std::pair<int, int> range_positions(const std::string& item) {
  int last_pos = e().ques - 2;
  auto pos = [&](int qn, int otherwise) {
    if (qn < 1 || qn >= e().ques - 1) return otherwise;
    for (int p = 1; p <= last_pos; ++p)
      if (question_at(p) == qn) return p;
    return otherwise;
  };
  size_t slash = item.find('/');
  // "5/9" gives 5 and 9, and "5" gives 5 twice. "5/" reads its second number as 0, which pos turns
  // into the last position; a lone number that is no question covers the whole order.
  int a = std::atoi(item.c_str()), b = slash == std::string::npos ? a : std::atoi(item.c_str() + slash + 1);
  if (item.find_first_not_of(' ') == std::string::npos) return {1, last_pos};
  return {pos(a, 1), pos(b, last_pos)};
}

bool report_range(ReportOut& out, const std::string& item) {
  take_jumps();
  OpenWindow working;
  if (!out.on_screen() && ui_screen()) {
    working = OpenWindow(form_window_open(kMsgWorking));
    form(kPanelJumpmapMaking);
  }
  auto [first, last] = range_positions(item);
  // The ask order need not follow the question numbers, so the first number of a range may be
  // asked after the second.
  if (first > last) std::swap(first, last);
  return (g_map.c.marking & 4) ? compact_report(out, first, last) : full_report(out, first, last);
}

}  // namespace

int jumpmap_exclusion(const JumpmapChoices& c) {
  int out = 0;
  // A chosen kind cancels its own bit and one not chosen leaves it set: with kinds 0 and 2 chosen,
  // 2 + 8 + 16 = 26 is excluded.
  for (int k = 0; k < 5; ++k) out |= (c.kinds[k] ? 1 << k : 0) ^ (1 << k);
  return out;
}

int jumpmap_kind(bool crosses, const std::string& condition) {
  if (condition.find_first_not_of(' ') == std::string::npos) return crosses ? 5 : 4;
  // The first colon after a digit decides: "3:1" gives 2 and "3:^1" gives 16, each with 1 added
  // when the jump crosses a loop. Starting at 1 keeps the look back at i - 1 inside the text.
  for (size_t i = 1; i < condition.size(); ++i) {
    if (condition[i] != ':' || !std::isdigit(static_cast<unsigned char>(condition[i - 1]))) continue;
    bool caret = i + 1 < condition.size() && condition[i + 1] == '^';
    if (caret) return 0x10 | (crosses ? 1 : 0);
    return crosses ? 3 : 2;
  }
  return crosses ? 1 : 8;
}

std::string jumpmap_open() {
  std::string why = questionnaire_load_checked(kLoadInterview);
  if (!why.empty()) return why;
  const LoadedQuestionnaire& q = loaded_questionnaire();
  int jumps = static_cast<int>(setting_number(kSettingJumpLimit)), loops = static_cast<int>(setting_number(kSettingLoopLimit));
  // q.jump is one more than the number of jumps, so 501 passes a limit of 500. A limit of 0 or
  // less turns the check off; loops work the same way.
  if (jumps > 0 && q.jump - 1 > jumps)
    return "it has " + std::to_string(q.jump - 1) + " jumps, more than the " + std::to_string(jumps) + " the installation allows";
  if (loops > 0 && q.loop - 1 > loops)
    return "it has " + std::to_string(q.loop - 1) + " loops, more than the " + std::to_string(loops) + " the installation allows";
  engine_counts_take();
  const EngineState& s = engine_state();
  // Entries are counted at two bytes: a largest count of 1000 gives 1002 entries and 2004 bytes.
  // The test comes before the allocation, so a refusal here leaves no tables to release.
  uint64_t words = static_cast<uint64_t>(std::max({s.ques + s.extra_ques, s.jump + s.extra_jumps, s.max_qnum,
                                                   s.index2 + s.extra_ques})) + 2;
  if (words * 2 > kFarTableBytes || static_cast<uint64_t>(s.loop + s.extra_loops + 1) * 2 > kNearTableBytes)
    return "its tables are larger than the interview's tables can hold";
  std::string fault;
  engine_tables_allocate();
  if (tbl_open(kTblReopen, &fault) != 0) {
    // JUMPMAP does not call jumpmap_close after a refusal, so the tables just allocated are
    // released here.
    engine_questionnaire_close();
    return fault;
  }
  return {};
}

void jumpmap_close() { engine_questionnaire_close(); }

bool jumpmap_report(const JumpmapChoices& c, ReportOut& out) {
  MapRun& m = g_map;
  m = MapRun{};
  m.c = c;
  if (c.device == 6) m.c.marking = 7;
  m.exclusion = jumpmap_exclusion(c);
  m.screen = out.on_screen();
  take_names();
  std::vector<std::string> items;
  // The <= lets an empty text take one round. Blank items are dropped, so "1/5,,9" gives two
  // ranges, and when none is left a single empty item stands for all positions.
  for (size_t at = 0; at <= c.ranges.size();) {
    size_t comma = c.ranges.find(',', at);
    std::string item = c.ranges.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (item.find_first_not_of(' ') != std::string::npos) items.push_back(item);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  if (items.empty()) items.push_back("");
  for (const std::string& item : items)
    if (!report_range(out, item)) return false;
  return true;
}

int JUMPMAP(ModuleCall& call) {
  JumpmapChoices c;
  StrVar ranges;
  {
    OpenWindow dialog(form_window_open(kMsgDialog));
    for (;;) {
      int answer = form(kPanelJumpmap, {c.kinds[0], c.kinds[1], c.kinds[2], c.kinds[3], c.kinds[4], c.marking, c.labels,
                                        c.device, ranges});
      if (answer == kPanelCancelled) return 1;
      if (c.device == 1 || c.device == 2 || c.device == 4 || c.device == 6) break;
    }
  }
  c.ranges = std::string(ranges.view());
  if (std::string why = jumpmap_open(); !why.empty()) {
    StrVar f(vec_copy(job_state().files[kKindVQ].name)), w(vec_copy(why));
    form_window(kPanelJumpmapRefused, {f, w});
    call.result = -1;
    return -1;
  }
  const char* ext = c.device == 6 ? ".ACL" : ".JMP";
  std::string path = job_host_path(job_state().data_path[2], job_state().data_name + ext);
  ReportOut out;
  out.open(c.device == 1 ? ReportDevice::kPrinter : c.device == 2 ? ReportDevice::kScreen : ReportDevice::kFile, path);
  bool done = jumpmap_report(c, out);
  jumpmap_close();
  // The close returns the error number of the writing, so a failed write may show up only here; it
  // takes the place of the message that the file was written.
  if (int err = out.close(); err != 0) {
    StrVar f(vec_copy(path)), w(vec_copy(std::strerror(err)));
    form_window(kPanelJumpmapNotWritten, {f, w});
    return -1;
  }
  // Devices 4 and 6 write files. A report that broke off gets no message but still returns 1.
  if (c.device >= 4 && done) {
    StrVar f(vec_copy(path));
    form_window(kPanelJumpmapWritten, {f});
  }
  return 1;
}

}  // namespace zq
