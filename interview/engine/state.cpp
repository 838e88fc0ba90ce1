/*
 * Owns the engine's one state object, sizes its tables from the counts stored in it, and lends its
 * answers to the answer-string layer. The counts must be set before engine_tables_allocate runs,
 * and engine_answers_attach must follow it, because attaching copies a raw pointer into the ask
 * order table. Freeing goes the other way round: engine_state_reset detaches before it releases
 * the tables. Block sizes go through engine_block_check, which keeps the near and far limits.
 */
#include "interview/engine/state.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "casedata/answers/answers.h"
#include "casedata/answers/codechars.h"
#include "interview/engine/ask_order.h"
#include "interview/engine/positions.h"
#include "runtime/core/errors.h"
#include "runtime/core/heap.h"
#include "shell/core/forms.h"

namespace zq {

namespace {

EngineState g_engine;

// The handles of a text table in the near heap: its size is checked as a
// near array of 16-bit handles would be.
void text_table(std::vector<std::string>& t, int entries) {
  // A count below 1 still yields one entry. The assign further down replaces the whole table, so
  // earlier texts are lost.
  if (entries < 1) entries = 1;
  engine_block_check(TableHeap::Near, static_cast<uint64_t>(entries) * 2);
  t.assign(static_cast<size_t>(entries), std::string());
}

// The added one is for entry 0: 10 questions with 12 extra make 23 entries, 0 to 22.
int per_question(const EngineState& e) { return e.ques + e.extra_ques + 1; }

}  // namespace

// ---- Blocks ----

void engine_block_check(TableHeap heap, uint64_t bytes) {
  // The size is compared in 64 bits, before engine_block narrows it to 32; a size exactly at the
  // limit passes.
  if (heap == TableHeap::Near && bytes > kNearTableBytes) fatal_error(kErrNearArray, static_cast<long>(bytes));
  if (heap == TableHeap::Far && bytes > kFarTableBytes) fatal_error(kErrFarBlock, static_cast<long>(bytes));
}

// Returns a zero-filled block. A failed allocation raises the same error as an oversized request,
// with the byte count as its detail.
void* engine_block(TableHeap heap, uint64_t bytes) {
  engine_block_check(heap, bytes);
  void* p = heap_alloc(heap == TableHeap::Near ? kHeapNear : kHeapFar, static_cast<uint32_t>(bytes));
  if (!p) {
    if (heap == TableHeap::Near) fatal_error(kErrNearArray, static_cast<long>(bytes));
    fatal_error(kErrFarBlock, static_cast<long>(bytes));
  }
  std::memset(p, 0, static_cast<size_t>(bytes));
  return p;
}

void engine_block_free(void* p) {
  if (p) free_(p);
}

// The first stamp given is 1, so the 0 in a new JumpIndex matches none. The counter lies outside
// the state, and engine_state_reset does not restart it.
uint64_t engine_table_stamp() {
  static uint64_t last = 0;  // only ever counts up: no two changes share a number
  return ++last;
}

// ---- The state ----

EngineState& engine_state() { return g_engine; }

std::string question_named(int qn) {
  const std::string& overlay = g_engine.overlay_name;
  return std::to_string(qn) + (overlay.empty() ? std::string() : " of " + overlay);
}

// The state is destroyed and rebuilt at the same address, so references from engine_state() still
// name the live object, but pointers into its tables do not survive. Detaching comes first because
// the answer layer points into those tables.
void engine_state_reset() {
  engine_answers_detach();
  engine_tables_free();
  g_engine.~EngineState();
  new (&g_engine) EngineState();
}

void engine_walk_tables_allocate() {
  EngineState& e = g_engine;
  int loops = e.loop + e.extra_loops;
  for (auto* t : {&e.loop_start, &e.loop_end, &e.loop_flag, &e.loop_iter, &e.loop_datalen})
    t->allocate(loops + 1, TableHeap::Near);
  // engine_answers_attach keeps a pointer into this table, so it has to be called again after the
  // table is allocated anew.
  e.ask_order.allocate(e.ques + e.extra_ques + 1, TableHeap::Far);
  int jumps = e.jump + e.extra_jumps;
  e.jump_from.allocate(jumps + 1, TableHeap::Far);
  e.jump_to.allocate(jumps + 1, TableHeap::Far);
  e.jump_alt.allocate(jumps + 1, TableHeap::Far);
  // The text tables get one entry more than the number tables beside them: 5 jumps with 12 extra
  // ask for 18 numbers and 19 texts.
  text_table(e.jump_cond, jumps + 2);
  text_table(e.loop_text, loops + 2);
}

void engine_tables_allocate() {
  EngineState& e = g_engine;
  int n = per_question(e);
  // The loop tables, then the question and jump tables and the two tables
  // of the author's question numbers.
  engine_walk_tables_allocate();
  for (auto* t : {&e.q_flags, &e.q_maxcode, &e.q_gspec, &e.q_recno, &e.q_third}) t->allocate(n, TableHeap::Far);
  e.qnum_a.allocate(e.max_qnum + 1, TableHeap::Far);
  e.qnum_b.allocate(e.max_qnum + 1, TableHeap::Far);
  // The index tables, the far tables and the near word tables.
  int index = std::max(e.index2 + e.extra_ques, kIndexTableLeast);
  // The least size usually decides in small questionnaires: index2 of 200 with 12 extra gives 212,
  // raised to 1000.
  for (auto* t : {&e.index_a, &e.index_b, &e.index_c}) t->allocate(index, TableHeap::Far);
  e.far_a.allocate(kFarWords, TableHeap::Far);
  e.far_b.allocate(kFarWords, TableHeap::Far);
  for (auto& t : e.near_small) t.allocate(kNearSmall, TableHeap::Near);
  e.near_words.allocate(kFarWords, TableHeap::Near);
  e.step_words.allocate(kStepWords, TableHeap::Near);
  // The near text tables.
  text_table(e.q_answer, n);
  text_table(e.q_label, n);
  text_table(e.sub_texts, kSubTexts);
  text_table(e.screen_lines, kScreenLines);
  text_table(e.text_list, kTextList);
  text_table(e.hotkey_texts, kHotkeyTexts + 1);
  e.text_list_count = 0;
  e.dot.assign(1, '.');
}

// Releases the tables but keeps the counts, the line texts and the definition texts, so the tables
// can be allocated again from the same counts.
void engine_tables_free() {
  EngineState& e = g_engine;
  for (auto* t : {&e.ask_order, &e.q_flags, &e.q_maxcode, &e.q_gspec, &e.q_recno, &e.q_third, &e.loop_start,
                  &e.loop_end, &e.loop_flag, &e.loop_iter, &e.loop_datalen, &e.qnum_a, &e.qnum_b, &e.index_a,
                  &e.index_b, &e.index_c, &e.far_a, &e.far_b, &e.near_words, &e.step_words})
    t->release();
  for (auto& t : e.near_small) t.release();
  e.jump_from.release();
  e.jump_to.release();
  e.jump_alt.release();
  for (auto* t : {&e.q_answer, &e.q_label, &e.loop_text, &e.jump_cond, &e.sub_texts, &e.screen_lines, &e.text_list,
                  &e.hotkey_texts, &e.gspec_text})
    t->clear();
  // The ask order state may still point into the table released above, so it is emptied as well.
  ask_order_reset();
}

// ---- Texts ----

bool text_list_add(const std::string& text) {
  EngineState& e = g_engine;
  // Makes the table when it is missing or short, so a text can be added before the tables are
  // allocated.
  if (e.text_list.size() < static_cast<size_t>(kTextList)) text_table(e.text_list, kTextList);
  if (e.text_list_count >= kTextList) return false;
  e.text_list[static_cast<size_t>(e.text_list_count++)] = text;
  return true;
}

void init_text_list() {
  EngineState& e = g_engine;
  // Restarting the count makes message 3's lines come first, so texts from elsewhere must be added
  // after this call. The first empty line ends the list, even if more lines follow it.
  e.text_list_count = 0;
  for (int k = 0;; ++k) {
    std::string l = msg_line(3, k);
    if (l.empty() || !text_list_add(l)) break;
  }
}

PresentationSwitches presentation_switches(std::string_view text) {
  PresentationSwitches p;
  // The first character is skipped whatever it is. For "xC3SPAB=F" the scan sets columns to 3,
  // width to 1, name to "AB" and then f.
  for (size_t i = 1; i < text.size() && text[i] != '\0';) {
    char letter = text[i++];
    if (letter == 'P') {
      size_t eq = text.find('=', i);
      p.name = std::string(text.substr(i, eq == std::string_view::npos ? std::string_view::npos : eq - i));
      // Without an equals sign the name has taken all the remaining text, so no switch can follow
      // it.
      if (eq == std::string_view::npos) break;
      i = eq + 1;
      continue;
    }
    // The bound stops n at 999999 at most, so it cannot overflow; a digit beyond that is read as
    // an unknown letter.
    int n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 100000) n = n * 10 + (text[i++] - '0');
    switch (letter) {
      case 'C': p.columns = n ? n : 2; break;
      case 'S': p.width = n ? n : 1; break;
      case 'B': p.b = n; break;
      case 'Y': p.y = n; break;
      case 'Z': p.z = n; break;
      case 'F': p.f = true; break;
      default: break;  // any other letter only takes its number
    }
  }
  return p;
}

// ---- The answer source ----

namespace {

// True when question qn stands in a loop that also holds the current position.
bool in_current_loop(int qn) {
  const EngineState& e = g_engine;
  // loop_count is one more than the loops loaded, so 1 means none, and the scan below stops short
  // of the sentinel loop.
  if (e.loop_count <= 1) return false;
  int p = position_of(qn);
  for (int k = 1; k < e.loop_count; ++k) {
    int s = e.loop_start.get(k), t = e.loop_end.get(k);
    // Both positions must lie in the same loop, ends included. For a loop over positions 3 to 7, a
    // question at 4 counts while the walk is at 6, but not at 9.
    if (s <= p && p <= t && s <= e.cur_pos && e.cur_pos <= t) return true;
  }
  return false;
}

// A number outside the table reads as an empty answer. The result is a view into q_answer, so it
// holds only until that answer is changed or the table is freed.
std::string_view engine_answer(int qn) {
  const EngineState& e = g_engine;
  if (qn < 1 || static_cast<size_t>(qn) >= e.q_answer.size()) return {};
  std::string_view a = e.q_answer[static_cast<size_t>(qn)];
  if (a.empty() || !in_current_loop(qn)) return a;
  return last_item(a);
}

uint16_t engine_flags(int qn) { return g_engine.q_flags.get(qn); }
int engine_highest(int qn) { return g_engine.q_maxcode.get(qn); }

}  // namespace

void engine_answers_attach() {
  AnswerSource& s = answers_state().source;
  s.answer = engine_answer;
  s.flags = engine_flags;
  s.highest_code = engine_highest;
  // This number is a copy, as are the count and the pointer below, whereas the three functions
  // read the state at each call. Attach again when the counts or the ask order table change.
  s.max_question = g_engine.max_qnum;
  EngineState& e = g_engine;
  // Positions count from 1, so the order handed over starts at entry 1: its element 0 is position
  // 1.
  ask_order_state() = {.count = static_cast<uint16_t>(std::max(0, e.ques)),
                       .order = e.ask_order.allocated() ? e.ask_order.data() + 1 : nullptr};
}

void engine_answers_detach() {
  AnswerSource& s = answers_state().source;
  // The source is emptied only while it is still this engine's; one installed by other code stays.
  // The ask order is reset in either case.
  if (s.answer == engine_answer) s = AnswerSource{};
  ask_order_reset();
}

}  // namespace zq
