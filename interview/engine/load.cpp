/*
 * Turns the loaded questionnaire into the tables the interview walks: counts first, then the
 * question columns, then the ask order, jumps, loops and texts of the directive section. All of it
 * goes into the shared engine state, so the order of calls matters: the counts bound the tables,
 * and jumps and loops are stored as positions, which exist only once the ask order is settled.
 * Faults travel as texts, an empty one meaning success, and end in a notice that stops the module.
 * The last functions set the station and job texts and clear the state for a new case.
 */
#include "interview/engine/load.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "interview/engine/driver.h"
#include "interview/engine/pathstack.h"
#include "interview/engine/positions.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/clock.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "shell/input/eventloop.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/directives.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"

namespace zq {

namespace {

using Directive = VqDirective;

int number_at(const std::string& rec, int k) { return vq_directive_number(rec, k); }
char char_at(const std::string& rec, int k) { return vq_directive_char(rec, k); }

// The position of a question named by a directive: 0 for 0; the end for the
// compiler's maximum question number or the end question; kJumpNowhere for
// a question the ask order does not hold.
int directive_position(int qn) {
  const EngineState& e = engine_state();
  if (qn == 0) return 0;
  if (qn == e.max_qnum || qn == e.ques - 1) return e.ques - 1;
  int p = position_of(qn);
  return p >= e.ques ? kJumpNowhere : p;
}

std::string fault_of(const char* what, int number) { return std::string(what) + " " + std::to_string(number); }

// The explicit ask order of label 0: the questions of its text from
// position 1, then those it does not name in number order.
std::string take_ask_order(const std::string& text) {
  // On a fault the number order set by reset_walk_tables stays as it was, since nothing is written
  // before the check.
  EngineState& e = engine_state();
  std::vector<int> order;
  std::string why = vq_ask_order(text, e.ques - 2, order);
  if (!why.empty()) return why;
  int pos = 1;
  for (int q : order) e.ask_order.set(pos++, static_cast<uint16_t>(q));
  return {};
}

std::string take_jump(const Directive& d) {
  EngineState& e = engine_state();
  // Slot 0 stays unused and the limit is exclusive: with e.jump 5, jumps fill slots 1 to 4 and a
  // fifth is refused.
  int j = e.jump_count + 1;
  if (j >= e.jump) return "the directive section holds more jumps than its header counts";
  int from_q = number_at(d.record, 1), to_q = number_at(d.record, 3), alt_q = number_at(d.record, 5);
  int from = directive_position(from_q);
  if (from == kJumpNowhere || from == e.ques - 1) from = 0;  // a jump from no question never applies
  int to = directive_position(to_q), alt = directive_position(alt_q);
  // The sign carries the letter: C in field 10 negates the origin, B there the target, B in field
  // 6 the alternative. Readers therefore need the absolute value to get the position. A jump from
  // position 7 to 12 with B in field 10 is stored as 7 and -12.
  if (char_at(d.record, 10) == 'C') from = -from;
  if (char_at(d.record, 10) == 'B' && to != kJumpNowhere) to = -to;
  if (char_at(d.record, 6) == 'B' && alt && alt != kJumpNowhere) alt = -alt;
  e.jump_from.set(j, static_cast<int16_t>(from));
  e.jump_to.set(j, static_cast<int16_t>(to));
  e.jump_alt.set(j, static_cast<int16_t>(alt));
  e.jump_cond[static_cast<size_t>(j)] = d.text;
  e.jump_count = j;
  return {};
}

std::string take_loop(const Directive& d) {
  EngineState& e = engine_state();
  // loop_count is the next free slot, not the number of loops, because slot 0 is taken by
  // reset_walk_tables. A loop over a single question (s equal to t) is accepted.
  int k = e.loop_count;
  if (k >= e.loop) return "the directive section holds more loops than its header counts";
  int first = number_at(d.record, 1), last = number_at(d.record, 3);
  int s = position_of(first), t = position_of(last);
  if (s >= e.ques || t >= e.ques) return fault_of("the loop from question", first) + " names a question that is not there";
  if (s > t) return fault_of("the loop from question", first) + " ends before it starts";
  e.loop_start.set(k, static_cast<uint16_t>(s));
  e.loop_end.set(k, static_cast<uint16_t>(t));
  e.loop_text[static_cast<size_t>(k)] = d.text;
  e.loop_count = k + 1;
  return {};
}

void take_line(const Directive& d) {
  EngineState& e = engine_state();
  int n = number_at(d.record, 1);
  // Numbers 10 to 79 fill slots 0 to 69, and 90 to 99 fill slots 0 to 9. Other numbers are passed
  // over; label 0 was already used for the ask order. For number 95 with the text "X=abc", slot 5
  // gets "abc"; without "=" it gets an empty text.
  if (n >= 10 && n <= 79) e.line_text[static_cast<size_t>(n - 10)] = d.text;
  if (n >= 90 && n <= 99) {
    size_t eq = d.text.find('=');
    e.definition_text[static_cast<size_t>(n - 90)] = eq == std::string::npos ? std::string() : d.text.substr(eq + 1);
    e.definition_letters += d.record.substr(1, 3);
  }
}

std::string loops_crossing() {
  const EngineState& e = engine_state();
  for (int a = 1; a < e.loop_count; ++a)
    for (int b = 1; b < e.loop_count; ++b) {
      int s1 = e.loop_start.get(a), t1 = e.loop_end.get(a), s2 = e.loop_start.get(b), t2 = e.loop_end.get(b);
      // Loops may nest or stand apart, but not overlap in part. Positions 3-8 and 5-10 cross, and
      // so do 3-8 and 8-10, which share position 8; 3-8 with 5-8 is nested. Both orders of a pair
      // are tried, so the test does not depend on the sorting.
      if (s1 < s2 && s2 <= t1 && t1 < t2)
        return fault_of("the loop from question", e.ask_order.get(s1)) + " crosses the loop from question " +
               std::to_string(e.ask_order.get(s2));
    }
  return {};
}

// Puts an enclosing loop before those inside it: earlier start first, and for equal starts the
// later end first. 5-6, 3-4, 3-9 become 3-9, 3-4, 5-6. Slot 0 is left in place.
void sort_loops_by_start() {
  EngineState& e = engine_state();
  for (int a = 1; a < e.loop_count - 1; ++a)
    for (int b = a + 1; b < e.loop_count; ++b) {
      bool later = e.loop_start.get(b) < e.loop_start.get(a) ||
                   (e.loop_start.get(b) == e.loop_start.get(a) && e.loop_end.get(b) > e.loop_end.get(a));
      if (!later) continue;
      for (auto* t : {&e.loop_start, &e.loop_end}) {
        uint16_t v = t->get(a);
        t->set(a, t->get(b));
        t->set(b, v);
      }
      // The text must move with its positions, or a loop would run with another loop's text.
      std::swap(e.loop_text[static_cast<size_t>(a)], e.loop_text[static_cast<size_t>(b)]);
    }
}

void reset_walk_tables() {
  EngineState& e = engine_state();
  for (int p = 0; p < e.ask_order.size(); ++p) e.ask_order.set(p, static_cast<uint16_t>(p));
  e.loop_end.set(0, kJumpEnd);
  e.loop_count = 1;
  e.jump_count = 0;
  e.q_flags.set(0, 2);
  // With ques 20 and cques 3, the end is position 19, last_pos is 16 and tail_count is 2, for
  // positions 17 and 18 between them. engine_counts_take keeps cques at 1 or more, so tail_count
  // is not negative.
  e.tail_count = e.cques - 1;
  e.last_pos = e.ques - e.cques - 1;
  for (std::string& t : e.line_text) t.clear();
  for (std::string& t : e.definition_text) t.clear();
  e.definition_letters.clear();
}

}  // namespace

void engine_counts_take() {
  EngineState& e = engine_state();
  const LoadedQuestionnaire& q = loaded_questionnaire();
  e.ques = q.ques;
  e.index = q.index;
  e.loop = q.loop;
  e.jump = q.jump;
  e.subg = q.subg;
  e.cspecs = q.cspecs;
  e.gspecs = q.gspecs;
  e.clines = q.clines;
  e.index2 = q.index2;
  e.cques = std::max(1, q.cques);
  e.uques = q.uques;
  e.max_qnum = q.max_question;
  e.extra_ques = std::max(kExtraLeast, static_cast<int>(setting_number(kSettingExtraQuestions)));
  // A setting of zero or less falls back to the extra question count, which itself has a lower
  // limit.
  int jumps = setting_number(kSettingExtraJumps), loops = setting_number(kSettingExtraLoops);
  e.extra_jumps = jumps > 0 ? jumps : e.extra_ques;
  e.extra_loops = loops > 0 ? loops : e.extra_ques;
  if (rt_config().trace_level == 98)
    std::fprintf(stderr, "ques=%d,index=%d,loop=%d,jump=%d,subg=%d,cspecs=%d,gspecs=%d,clines=%d,index2=%d,cques=%d,uques=%d,maxQnum=%d\n",
                 e.ques, e.index, e.loop, e.jump, e.subg, e.cspecs, e.gspecs, e.clines, e.index2, e.cques, e.uques,
                 e.max_qnum);
}

namespace {

// The loader's tables into the engine's.
void copy_question_tables() {
  EngineState& e = engine_state();
  const LoadedQuestionnaire& q = loaded_questionnaire();
  // The columns can differ in length, so each is tested on its own, and an entry a column lacks is
  // left untouched. Index 0 is skipped; its flags are set in reset_walk_tables.
  int n = std::min(e.q_flags.size(), static_cast<int>(q.qindex.size()));
  for (int i = 1; i < n; ++i) {
    e.q_recno.set(i, q.qindex[static_cast<size_t>(i)]);
    if (static_cast<size_t>(i) < q.t2.size()) e.q_maxcode.set(i, q.t2[static_cast<size_t>(i)]);
    if (static_cast<size_t>(i) < q.t3.size()) e.q_flags.set(i, q.t3[static_cast<size_t>(i)]);
    if (static_cast<size_t>(i) < q.t4.size()) e.q_third.set(i, q.t4[static_cast<size_t>(i)]);
    if (static_cast<size_t>(i) < q.t5.size()) e.q_gspec.set(i, q.t5[static_cast<size_t>(i)]);
  }
  for (size_t i = 1; i < q.summaries.size() && i < e.q_label.size(); ++i) e.q_label[i] = q.summaries[i];
  e.gspec_text = q.group_strings;
}

}  // namespace

int tbl_open(int mode, std::string* fault) {
  EngineState& e = engine_state();
  (void)mode;
  // Clears what an earlier questionnaire left, and must come first because the directives below
  // add to these counts and texts.
  reset_walk_tables();
  std::vector<Directive> ds;
  std::string why;
  if (!vq_directives(ds)) why = "the directive section has no end record";
  // The ask order gets a pass of its own, ahead of the other directives wherever it stands in the
  // section, because they look up positions in it. positions_refresh must follow before any
  // lookup.
  for (const Directive& d : ds)
    if (why.empty() && d.kind == 'L' && number_at(d.record, 1) == 0) why = take_ask_order(d.text);
  positions_refresh();
  for (const Directive& d : ds) {
    // The first fault ends the reading, so its text is the one reported and not overwritten by a
    // later one.
    if (!why.empty()) break;
    if (d.kind == 'J') why = take_jump(d);
    else if (d.kind == 'R') why = take_loop(d);
    else if (d.kind == 'L') take_line(d);
  }
  if (why.empty()) {
    sort_loops_by_start();
    why = loops_crossing();
  }
  // A missing target fails the whole questionnaire, unlike a missing origin, which take_jump turns
  // into 0. The absolute value is taken because targets can be negative.
  for (int j = 1; why.empty() && j <= e.jump_count; ++j)
    if (std::abs(e.jump_to.get(j)) == kJumpNowhere || std::abs(e.jump_alt.get(j)) == kJumpNowhere)
      why = "a jump goes to a question that is not in the questionnaire";
  // End marks follow the last loop and the last jump, on a fault as well. A loop start of e.ques
  // lies past any start that take_loop accepts.
  e.loop_start.set(e.loop_count, static_cast<uint16_t>(e.ques));
  e.loop_end.set(e.loop_count, static_cast<uint16_t>(e.ques));
  e.jump_from.set(e.jump_count + 1, kJumpEnd);
  if (fault) *fault = why;
  return why.empty() ? 0 : -1;
}

int engine_questionnaire_open(int mode) {
  questionnaire_load(kLoadInterview);
  engine_counts_take();
  return engine_questionnaire_fill(mode);
}

// Needs the counts from engine_counts_take, as tbl_open computes positions from them. The columns
// are copied after the allocation, and the answers are attached only when the directives hold; on
// a fault the module is told to quit.
int engine_questionnaire_fill(int mode) {
  EngineState& e = engine_state();
  engine_tables_allocate();
  copy_question_tables();
  std::string why;
  if (tbl_open(mode, &why) != 0) {
    engine_notice(kPanelQuestionnaireFault, {loaded_questionnaire().file_name, why});
    e.module_quit = true;
    return -1;
  }
  engine_answers_attach();
  return 0;
}

void engine_questionnaire_close() {
  // Undoes engine_questionnaire_fill in reverse: the answers are detached before the tables go.
  engine_answers_detach();
  engine_tables_free();
}

void engine_identity_take() {
  EngineState& e = engine_state();
  e.station_text = std::to_string(rt_config().station);
  const JobState& j = job_state();
  e.job_title = j.description.empty() ? j.job_name : j.description;
}

void engine_case_start() {
  EngineState& e = engine_state();
  for (std::string& a : e.q_answer) a.clear();
  e.line.clear();
  loops_reset();
  stack_clear();
  walker_case_reset();
  goto_pos(0);
  walk_pos_set(0);
  // The time and the key counter are starting marks taken at the same point where the totals go to
  // zero, so that nothing before the case counts towards it.
  e.start_seconds = local_now().seconds;
  e.key_start = event_loop_state().key_counter;
  e.total_seconds = e.total_keys = 0;
}

}  // namespace zq
