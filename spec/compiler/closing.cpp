// The closing pass: the ask sequence, the per-question tables and strings,
// the directive section with the labels, jumps and loops, their checks
// against the ask sequence, and the header.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "runtime/core/rtconfig.h"
#include "runtime/files/paths.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "shell/core/textlines.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/compiler/reader.h"
#include "spec/questionnaire/directives.h"
#include "spec/questionnaire/vqformat.h"

namespace zq {

namespace {

constexpr int kMsgLoops = 1540;
constexpr int kMsgJumps = 1541;
constexpr int kMsgLoopLines = 1542;
constexpr int kLabelText = 10;   // labels from 10 go into the compiled file
constexpr int kActionQuestionnaire = 30;

// The ask sequence seen both ways: order lists the questions by position, pos gives each
// question's position. place keeps the two in step and must be given a number inside pos, as
// neither it nor placed checks the range.
struct AskSequence {
  std::vector<int> order;  // position - 1 -> question
  std::vector<int> pos;    // question -> position (0 none)
  void place(int qn) {
    order.push_back(qn);
    // Taken after the push, so positions count from 1 and 0 stays free for "not placed".
    pos[static_cast<size_t>(qn)] = static_cast<int>(order.size());
  }
  bool placed(int qn) const { return pos[static_cast<size_t>(qn)] != 0; }
};

bool computed(int qn) { return compile_state().q[static_cast<size_t>(qn)].flags & kQfComputed; }
bool defined(int qn) { return compile_state().q[static_cast<size_t>(qn)].flags & kQfDefined; }

AskSequence settle_listed(AskSequence a, const std::string& text, bool g, int H);

// The numbers of a label 0 list placed in the ask sequence (step 2).
AskSequence settle_order() {
  CompileState& c = compile_state();
  int H = c.highest;
  AskSequence a;
  a.pos.assign(static_cast<size_t>(c.M + 2), 0);
  std::string text(trim_end(c.labels[0]));
  text.erase(0, text.find_first_not_of(' '));
  // Without a label 0 text the questions are asked in number order. Numbers that have no question
  // are placed too; walk_order then deals with them.
  if (!c.label_set[0] || text.empty()) {
    for (int n = 1; n <= H; ++n) a.place(n);
    return a;
  }
  bool g = text == "G";
  // Messages raised while the list is settled point at the label 0 line; the empty place set
  // afterwards keeps later messages from pointing there as well.
  compile_at(c.ask_sequence_place);
  AskSequence settled = settle_listed(a, text, g, H);
  compile_at({});
  return settled;
}

// The questions of the label 0 list (its numbers, or "G": the questions in
// the order of their lines), then those it leaves out.
AskSequence settle_listed(AskSequence a, const std::string& text, bool g, int H) {
  CompileState& c = compile_state();
  std::vector<int> list = c.compiled;
  if (!g) {
    std::vector<int32_t> v = number_list(text);
    list.assign(v.begin(), v.end());
  }
  bool after = false;
  int largest = 0;
  for (int n : list) {
    if (!g) largest = std::max(largest, n);
    // The range is tested first because placed indexes pos unchecked. A number refused here is
    // reported and left out of the sequence at this point, and the loop goes on to find further
    // faults.
    if (n < 1 || n > H || a.placed(n)) {
      compile_error(1, n < 1 || n > H ? kPanelAskNotQuestion : kPanelAskTwice, {n});
      if (after) compile_stopped() = true;
      continue;
    }
    if (!after && computed(n)) {
      after = true;
      if (g)
        for (int m = 1; m <= H; ++m)
          if (!a.placed(m) && defined(m) && !computed(m)) a.place(m);
    } else if (after && !computed(n)) {
      compile_error(0, kPanelComputationOrder, {n});
      if (g) continue;
    }
    a.place(n);
  }
  for (int n = 1; n <= H; ++n) {
    if (a.placed(n)) continue;
    // In a number list, a gap below the largest number listed is an error, while higher numbers
    // are appended silently. With H = 7 and the list 1,2,3,5, question 4 is reported and stops the
    // compilation, but 6 and 7 simply follow. With "G", only a defined question left out is an
    // error.
    if ((!g && n < largest) || (g && defined(n))) {
      compile_error(1, kPanelAskMissing, {n});
      compile_stopped() = true;
    }
    a.place(n);
  }
  return a;
}

// A dummy question for an ask-sequence number that has none.
void make_dummy(int qn) {
  // The dummy is written as a specification line and sent through question_line and
  // close_question, so that it gets its records and table entries like a question that was read.
  // This adds records to the image, so it has to happen before write_tables fixes where the tables
  // start.
  CompileState& c = compile_state();
  std::string line = "Q";
  set_field(line, 1, std::to_string(qn));
  set_field(line, 2, "E");
  set_field(line, 3, "T");
  line.resize(static_cast<size_t>(field_col_w(11, c.w)), ' ');
  line += "Q-" + std::to_string(qn);
  question_line(line);
  close_question();
  compile_say(kPanelDummyMade, {qn});
}

// Step 3: every placed number a question, and the computation questions
// last and in order.
void walk_order(const AskSequence& a) {
  CompileState& c = compile_state();
  bool seen_computed = false, ask_order = true;
  int previous = 0;
  for (int qn : a.order) {
    if (compile_stopped()) return;
    if (!defined(qn)) {
      int answer = 3;
      if (!c.all_dummies) {
        compile_say(kPanelAskUndefined, {qn});
        answer = compile_say(kPanelUndefinedChoice);
        // Without a choice (no terminal) the numbers that have no question
        // get dummies: the questionnaire is compiled, each dummy announced.
        if (answer == kPanelAccepted) answer = 3;
      }
      if (answer == kPanelCancelled) {
        compile_stopped() = true;
        return;
      }
      // Answer 2 makes a dummy for this number alone; 3 also sets all_dummies, so that later
      // undefined numbers get theirs without a question. Any other answer leaves the number
      // undefined and counts as an error.
      if (answer == 2 || answer == 3) {
        if (answer == 3) c.all_dummies = true;
        make_dummy(qn);
      } else {
        ++compile_errors();
      }
      continue;
    }
    compile_at(c.q[static_cast<size_t>(qn)].place);
    if (computed(qn)) {
      // Computation questions are compared by number with the one before: 20, 22, 21 in the
      // sequence gives a warning at 21.
      if (seen_computed && qn < previous) compile_error(0, kPanelComputationOrder, {qn});
      seen_computed = true;
      previous = qn;
    } else if (seen_computed && ask_order) {
      compile_error(0, kPanelComputationFirst, {qn});
      int answer = compile_say(kPanelGoOnWarning);
      // Answer 2 silences both this warning and its question for the rest of the walk. Cancelling
      // does not stop the walk but counts an error.
      if (answer == 2) ask_order = false;
      if (answer == kPanelCancelled) ++compile_errors();
    }
  }
  compile_at({});
}

// The lines of an item of a question in the image: each line with its
// continuation records joined (without their leading "/").
std::vector<std::string> item_lines(const QItem& it) {
  CompileState& c = compile_state();
  std::vector<std::string> lines;
  // count is the number of continuation records after the first, hence the inclusive end: record
  // 12 with count 2 takes 12, 13 and 14. The test against the image's count keeps a bad item from
  // reading past the last record.
  for (uint32_t r = it.record; r <= static_cast<uint32_t>(it.record) + it.count && r <= c.image.count(); ++r) {
    const std::string& rec = c.image.record(r);
    if (!rec.empty() && rec[0] == '/' && !lines.empty()) lines.back() += std::string(trim_end(rec)).substr(1);
    else lines.push_back(std::string(trim_end(rec)));
  }
  return lines;
}

// The effective limit of a setting that falls back on the extra slots.
int extra_limit(NumberSetting s) {
  int v = setting_number(s);
  // A setting of 0 or less falls back on the extra questions setting, but never to less than 12:
  // with the setting at 0 and the extra questions at 8, the limit is 12.
  return v > 0 ? v : std::max<int>(12, setting_number(kSettingExtraQuestions));
}

// An action line 30: the second compiled questionnaire it names (data path
// 8) must be one, and fit the interview's tables.
void action_check(const std::string& line) {
  if (field_number(line, 1) != kActionQuestionnaire) return;
  std::string text = field_text(line, 11);
  std::string name = text.substr(0, text.find(' '));
  std::string path = spec_named_path(8, name);
  std::string head;
  if (!path.empty() && file_exists_text(path)) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
      head.resize(80);
      // Cut to the bytes really read, so that a file shorter than the header fails the size test
      // below before vq_header_read sees it.
      head.resize(std::fread(head.data(), 1, head.size(), f));
      std::fclose(f);
    }
  }
  if (head.size() < static_cast<size_t>(kVqHeaderBytes) || !vq_has_tag(head)) {
    compile_error(0, kPanelActionFile, {name});
    return;
  }
  VqHeader h = vq_header_read(head);
  if (h.loop > 1 && field_char(line, 10) != 'F') compile_error(0, kPanelActionLoops, {name});
  if (h.loop >= extra_limit(kSettingExtraLoops)) compile_error(0, kPanelActionLoopCount, {name, static_cast<int>(h.loop)});
  if (h.jump >= extra_limit(kSettingExtraJumps)) compile_error(0, kPanelActionJumpCount, {name, static_cast<int>(h.jump)});
}

char summary_separator() { return rt_config().charset == 0 ? '\xB3' : '|'; }

// A question's summary string.
std::string summary(int qn) {
  CompileState& c = compile_state();
  const QuestionInfo& q = c.q[static_cast<size_t>(qn)];
  // A number without items gives an empty string. write_tables still writes its closing zero byte,
  // so the summaries can be counted off by question number.
  if (q.qindex == 0) return {};
  std::string items = image_items(q.qindex);
  QItem head = qitem_at(items, 0);
  std::string label = head.kind == 'Q' ? question_label(c.image.record(head.record)) : std::string();
  // For question 5 with the label "Age", t2 of 3 and the separator "|", this gives "#5|Age(3)"
  // followed by the mask letters. Each V item then adds a tab and its text.
  std::string s = "#" + std::to_string(qn) + summary_separator() + label + "(" + std::to_string(q.t2) + ")" +
                  mask_letters(q.t3);
  for (int k = 1; k < qitem_count(items); ++k) {
    QItem it = qitem_at(items, k);
    if (it.kind != 'V') continue;
    size_t f11 = static_cast<size_t>(field_col_w(11, c.w));
    std::string v;
    for (uint32_t r = it.record; r <= static_cast<uint32_t>(it.record) + it.count; ++r) {
      std::string rec(trim_end(c.image.record(r)));
      // The record that begins with V has its text from field 11 on; a continuation loses just its
      // first character. The pieces are joined untrimmed at the front, and trailing blanks go only
      // after the last.
      if (!rec.empty() && rec[0] == 'V') v += rec.size() > f11 ? rec.substr(f11) : std::string();
      else v += rec.size() > 1 ? rec.substr(1) : std::string();
    }
    s += "\t" + std::string(trim_end(v));
  }
  return s;
}

// Steps 4 and 5: the end question, T5 made cumulative, the tables, the group
// strings and the summaries.
void write_tables() {
  CompileState& c = compile_state();
  // The end question takes the number after the highest, and the tables run one entry further:
  // with a highest question of 40, end is 41 and each table has 42 entries.
  int ques = c.highest + 2;
  int end = ques - 1;
  uint32_t bar = next_record();
  c.image.put(bar, std::string("|") + '\0');
  std::string items;
  qitem_append(items, {'E', static_cast<uint16_t>(end), static_cast<uint16_t>(bar), 0});
  qitem_append(items, {'C', 0, static_cast<uint16_t>(bar), 0});
  // The blank stands where the next item's kind would be and ends the list; image_items stops at
  // it.
  items += ' ';
  QuestionInfo& e = c.q[static_cast<size_t>(end)];
  e.qindex = static_cast<uint16_t>(next_record());
  c.image.put(e.qindex, items);
  e.t2 = static_cast<uint16_t>(c.M);
  uint16_t sum = 0;
  std::vector<uint16_t> t5(static_cast<size_t>(ques + 1), 0);
  for (int n = 1; n <= ques; ++n) {
    // Each entry is the number of groups before question n, stored before its own are added.
    // Groups of 2, 0 and 3 give 0, 2 and 2, with 5 left as the total in group_strings.
    t5[static_cast<size_t>(n)] = sum;
    sum = static_cast<uint16_t>(sum + c.q[static_cast<size_t>(n)].groups);
  }
  c.group_strings = sum;
  uint32_t start = c.rec + 1;
  c.tables_start = start;
  VqStreamWriter s(c.image, start);
  // The tables are written one after the other, each complete for questions 1 to ques, not
  // question by question. The order in v is therefore the order of the tables in the file.
  for (int t = 0; t < 5; ++t)
    for (int n = 1; n <= ques; ++n) {
      const QuestionInfo& q = c.q[static_cast<size_t>(n)];
      uint16_t v[5] = {q.qindex, q.t2, q.t3, q.t4, t5[static_cast<size_t>(n)]};
      s.word(v[t]);
    }
  // The group strings go out in question order, the same order in which T5 counted them. Item 0 is
  // the question's head and is passed over. Action lines are only checked here; nothing is written
  // for them.
  for (int n = 1; n <= ques; ++n) {
    const QuestionInfo& q = c.q[static_cast<size_t>(n)];
    if (q.qindex == 0) continue;
    std::string qitems = image_items(q.qindex);
    for (int k = 1; k < qitem_count(qitems); ++k) {
      QItem it = qitem_at(qitems, k);
      if (it.kind != 'G' && it.kind != 'A') continue;
      for (const std::string& line : item_lines(it)) {
        if (it.kind == 'A') action_check(line);
        else if (field_char(line, 10) != 'P') s.bytes(line + std::string(1, '\0'));
      }
    }
  }
  for (int n = 1; n <= ques - 1; ++n) s.bytes(summary(n) + std::string(1, '\0'));
  // c.rec is the last record in use, so that closing_pass can begin the directives at the record
  // after it.
  c.rec = s.finish() - 1;
}

// The settled ask order as numbers and ranges ("1/4,6,9/12").
std::string order_text(const std::vector<int>& order) {
  std::string out;
  // Only numbers rising by one join into a range: 1, 2, 3, 7, 6 becomes "1/3,7,6", which keeps the
  // order asked.
  for (size_t i = 0; i < order.size();) {
    size_t j = i;
    while (j + 1 < order.size() && order[j + 1] == order[j] + 1) ++j;
    if (!out.empty()) out += ",";
    out += std::to_string(order[i]);
    if (j > i) out += "/" + std::to_string(order[j]);
    i = j + 1;
  }
  return out;
}

void write_labels(const AskSequence& a) {
  CompileState& c = compile_state();
  size_t f11 = static_cast<size_t>(field_col_w(11, c.w));
  for (int n = kLabelText; n < static_cast<int>(c.labels.size()); ++n) {
    if (!c.label_set[static_cast<size_t>(n)] || c.labels[static_cast<size_t>(n)].empty()) continue;
    std::string line = "L" + std::to_string(n);
    line.resize(std::max<size_t>(4, f11), ' ');
    line.resize(f11, ' ');
    store_line(line + c.labels[static_cast<size_t>(n)]);
  }
  if (!c.label_set[0]) return;
  std::string text(trim_end(c.labels[0]));
  if (text.empty()) return;
  std::string t = text;
  t.erase(0, t.find_first_not_of(' '));
  // The file gets the settled sequence in place of "G", computation questions and appended numbers
  // included.
  if (t == "G") text = order_text(a.order);
  store_line(std::string("L") + std::string(f11 - 1, ' ') + text);
}

// A number field resolved against the ask sequence: '+' n places after the
// start, 'E' the end question; M where no question stands there.
std::string resolved_target(const std::string& field, int start, const AskSequence& a) {
  // With the order 1, 2, 5, 3 and start 2, "+1" gives 5 and "+2" gives 3, while "+3" runs past the
  // end and gives M. A start that is not in the sequence gives M too. A plain number comes back as
  // it is.
  CompileState& c = compile_state();
  if (field == "E") return std::to_string(c.highest + 1);
  if (field.empty() || field[0] != '+') return field;
  int n = std::atoi(field.c_str() + 1);
  int p = start > 0 && start < static_cast<int>(a.pos.size()) ? a.pos[static_cast<size_t>(start)] : 0;
  int at = p + n;
  if (p == 0 || at < 1 || at > static_cast<int>(a.order.size())) return std::to_string(c.M);
  return std::to_string(a.order[static_cast<size_t>(at - 1)]);
}

// Besides defined questions, a jump may go to the end question, or to M, which resolved_target
// hands out itself. Dummies count as defined, since walk_order has made them by now.
bool is_target(int qn) {
  CompileState& c = compile_state();
  return qn == c.highest + 1 || qn == c.M || (qn > 0 && qn <= c.highest && defined(qn));
}

struct Jump {
  std::string line;
  int from = 0, to = 0, end = 0;
  SpecPlace place;
};

struct SortedJump {
  int from;
  std::string line;
  SpecPlace place;
};

std::vector<Jump> resolved_jumps(const AskSequence& a) {
  CompileState& c = compile_state();
  std::vector<SortedJump> sorted;
  for (const CompileState::Directive& j : c.jumps) {
    std::string line = spec_resolve_names(std::string_view(j.line).substr(2));
    sorted.push_back({std::max(0, field_number(line, 1)), line, j.place});
  }
  // Stable, so that jumps from the same question keep the order in which they were written. The
  // sort uses the start as written; a start moved below by "+" does not change the jump's place.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& x, const auto& y) { return x.from < y.from; });
  std::vector<Jump> out;
  for (auto& [n, line, place] : sorted) {
    Jump j;
    j.place = place;
    std::string start = field_text(line, 1);
    j.from = n;
    // A "+" in field 2 moves the jump's start to the question asked next. With the order 5, 7, 9,
    // a start of 5 becomes 7. The number is padded to w + 1 columns before it is written over
    // field 1, so that no old digit is left behind it.
    if (field_char(line, 2) == '+') {
      std::string next = resolved_target("+1", n, a);
      j.from = std::atoi(next.c_str());
      std::string both = next;
      both.resize(static_cast<size_t>(c.w + 1), ' ');
      size_t f1 = static_cast<size_t>(field_col_w(1, c.w));
      if (line.size() < f1 + both.size()) line.resize(f1 + both.size(), ' ');
      line.replace(f1, both.size(), both);
    }
    for (int k : {3, 5}) {
      std::string f = field_text(line, k);
      if (f.empty()) continue;
      // Relative targets count from the start after it has been moved: in the order 5, 7, 9, a
      // jump at "5+" with the target "+1" leads to 9. Only fields given as "E" or "+" are
      // rewritten in the line; plain numbers keep their columns.
      std::string r = resolved_target(f, j.from, a);
      if (f == "E" || f[0] == '+') set_field(line, k, r);  // left-justified
      (k == 3 ? j.to : j.end) = std::atoi(r.c_str());
    }
    j.line = std::string(trim_end(line));
    out.push_back(j);
  }
  return out;
}

// A jump or loop line written with the checks of a read line.
void write_directive(std::string& line) {
  CompileState& c = compile_state();
  // The fields are checked on the line as it stands, before label macros in its expression are
  // expanded. A refused expression leaves the text unchanged, and a line with field faults is not
  // listed here; in both cases the line is still stored.
  bool faults = spec_field_check(line, 0);
  size_t f11 = static_cast<size_t>(field_col_w(11, c.w));
  if (line.size() > f11) {
    ExpressionResult e = spec_check_expression(line.substr(f11), line[0], &c.labels);
    if (e.ok) line = line.substr(0, f11) + e.text;
  }
  if (!faults) spec_list_line(line);
  store_line(line);
}

void jumps_and_loops(const AskSequence& a) {
  CompileState& c = compile_state();
  spec_progress(msg_line(kMsgJumps, 0));
  std::vector<Jump> jumps = resolved_jumps(a);
  for (Jump& j : jumps) {
    compile_at(j.place);
    for (int target : {j.from, j.to, j.end})
      if (target > 0 && !is_target(target)) compile_error(1, kPanelJumpTarget, {target});
    write_directive(j.line);
    if (compile_stopped()) return;
  }
  c.jump_records = static_cast<int>(jumps.size());
  spec_progress(msg_line(kMsgLoopLines, 0));
  std::vector<SpecRange> ranges;
  std::vector<std::pair<int, int>> loops;
  std::set<int> loop_starts;
  for (const CompileState::Directive& d : c.loops) {
    compile_at(d.place);
    std::string line = spec_resolve_names(d.line);
    int from = field_number(line, 1), to = field_number(line, 3);
    loop_starts.insert(from);
    auto pos = [&](int q) { return q > 0 && q < static_cast<int>(a.pos.size()) ? a.pos[static_cast<size_t>(q)] : 0; };
    // Loops are compared by position in the ask sequence, not by question number. In the order 1,
    // 4, 2, 3, a loop from 4 to 3 covers positions 2 to 4 and is valid, although its numbers run
    // backwards.
    ranges.push_back({pos(from), pos(to), line, d.place});
    loops.emplace_back(pos(from), pos(to));
    write_directive(line);
    if (compile_stopped()) return;
  }
  c.loop_records = static_cast<int>(c.loops.size());
  // Kind 0 also refuses two loops that start at the same question. Positions 2-9 followed by 3-5
  // nest; 2-9 followed by 2-5 do not. An outer loop has to be given before the loops inside it.
  spec_range_check(ranges, 0);
  compile_at({});
  for (int n = 1; n <= c.highest; ++n) {
    const QuestionInfo& q = c.q[static_cast<size_t>(n)];
    // A defined question with the letter S that is not computed must be the start of some loop, so
    // this waits until the loop lines have been read.
    if ((q.flags & kQfDefined) && (q.flags & kQfLetterS) && !(q.flags & kQfComputed) && !loop_starts.count(n)) {
      compile_at(q.place);
      compile_error(1, kPanelLoopStart, {n});
    }
  }
  compile_at({});
  store_line("E");
  auto pos = [&](int q) { return q > 0 && q < static_cast<int>(a.pos.size()) ? a.pos[static_cast<size_t>(q)] : 0; };
  for (const Jump& j : jumps) {
    compile_at(j.place);
    // Checked last because it needs the positions of all loops. The end question is never placed,
    // so it is passed on as position 0, as is a field left empty.
    for (int x : {j.to, j.end})
      if (jump_crosses_loop(loops, pos(j.from), pos(x))) compile_error(1, kPanelJumpCrossesLoop, {j.from, x});
  }
  compile_at({});
}

}  // namespace

std::string image_items(uint32_t first) {
  CompileState& c = compile_state();
  std::string items;
  // A bound for a list without its end mark: room for max_items items and one more, plus the mark
  // itself, after which reading stops.
  size_t most = static_cast<size_t>(std::max(c.max_items, 1) + 1) * kItemBytes + 1;
  for (uint32_t r = first; r >= 1 && r <= c.image.count() && items.size() < most; ++r) {
    items += c.image.record(r);
    bool end = false;
    // Only a blank at the start of an item ends the list, as a byte of an item's numbers may also
    // equal a blank. The steps are counted in the joined text, so an item divided between two
    // records is still found.
    for (size_t at = 0; at < items.size(); at += kItemBytes)
      if (items[at] == ' ') end = true;
    if (end) break;
  }
  return items;
}

std::string question_label(std::string_view line) {
  size_t f11 = static_cast<size_t>(field_col_w(11, compile_state().w));
  std::string label = line.size() > f11 ? std::string(line.substr(f11, 20)) : std::string();
  // The label is the text up to the first period within 20 characters: "Age. How old are you"
  // gives "Age". Without a period all 20 characters are used.
  label = label.substr(0, label.find('.'));
  return std::string(trim_end(label));
}

// The order of the steps matters: the last question must be closed before the sequence is settled,
// dummies must exist before the tables are written, and the directives start right after the
// tables. compile_stopped is tested between steps, as a stopped step leaves its result incomplete.
void closing_pass() {
  CompileState& c = compile_state();
  close_question();
  if (c.highest == 0) {
    compile_error(1, kPanelNoQuestions);
    return;
  }
  AskSequence a = settle_order();
  if (compile_stopped()) return;
  walk_order(a);
  if (compile_stopped()) return;
  spec_progress(msg_line(kMsgLoops, 0));
  write_tables();
  if (compile_stopped()) return;
  c.directives_start = c.rec + 1;
  write_labels(a);
  jumps_and_loops(a);
}

}  // namespace zq
