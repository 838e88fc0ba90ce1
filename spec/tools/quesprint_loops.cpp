// The printed questionnaire's walk through the ask order: single questions,
// loops as blocks, and loops whose questions' codes fit across the page as
// grids.
#include <algorithm>

#include "shell/core/forms.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"
#include "spec/tools/quesprint_detail.h"

namespace zq::quesprint_detail {

namespace {

// Walks ask positions and decides for each whether a single question, a framed loop or a grid is
// printed. walk asks loop_at for a loop starting at the position; print_loop draws a grid when the
// loop holds no other and is narrow enough, and otherwise calls walk again for its contents. The
// index of the loop being printed goes down with each call, and the sorted order of the loops then
// keeps a loop from finding itself again.
constexpr int kMsgGridWide = 1021, kMsgGridOpen = 1022, kMsgGrid = 1023, kMsgGridOf = 1024, kMsgGridEnd = 1025;
constexpr int kMsgLoop = 1026, kMsgFrameEnd = 1027, kMsgLoopOf = 1028, kMsgLoopEnd = 1029, kMsgIteration = 1030,
              kMsgRepeated = 1031;
constexpr int kCell = 7, kNameRows = 4;
constexpr uint16_t kLetterU = 1 << 1;

int position(int qn) {
  const Run& r = run();
  return qn > 0 && static_cast<size_t>(qn) < r.pos.size() ? r.pos[static_cast<size_t>(qn)] : 0;
}

bool open_question(int qn) { return loaded_questionnaire().t3[static_cast<size_t>(qn)] & kLetterU; }

// The cells a question takes in a grid: one per code, or (field 7 + 6) / 7
// for an open question.
int cells(int qn) {
  const LoadedQuestionnaire& q = loaded_questionnaire();
  // Rounded up to whole cells of 7 columns: a field of 15 takes (15 + 6) / 7 = 3.
  if (open_question(qn)) return (q.t4[static_cast<size_t>(qn)] + 6) / kCell;
  return q.t2[static_cast<size_t>(qn)];
}

std::vector<int> loop_questions(const Loop& l) {
  const Run& r = run();
  std::vector<int> out;
  // Position 0, for a first question outside the order, gives an empty list.
  for (int p = position(l.first); p > 0 && p <= position(l.last) && static_cast<size_t>(p) < r.order.size(); ++p)
    out.push_back(r.order[static_cast<size_t>(p)]);
  return out;
}

bool fits_across(const Loop& l) {
  int sum = 0;
  for (int qn : loop_questions(l)) sum += cells(qn);
  // The strict comparison leaves at least one cell's width for the row texts: width 80 has 11
  // cells, so at most 10 are used and 10 columns remain at the left.
  return sum < run().out->width() / kCell;
}

std::string cell_text(const std::string& text) {
  // Cut to 6 characters, so that neighbouring cells never touch, then centred with the odd blank
  // at the right: "12" gets 2 blanks before and 3 after.
  std::string t = text.substr(0, kCell - 1);
  size_t pad = static_cast<size_t>(kCell) - t.size();
  return std::string(pad / 2, ' ') + t + std::string(pad - pad / 2, ' ');
}

// The grid's header: the questions' names wrapped above their cells, then
// the code numbers in the cells.
bool grid_header(const std::vector<int>& qs, size_t left) {
  std::vector<std::vector<std::string>> names;
  for (int qn : qs) names.push_back(wrap_plain(name_of(qn), std::max(2, cells(qn) * kCell - 1)));
  // Name lines beyond the fourth are dropped, and rows that are blank for all questions are not
  // printed.
  for (int row = 0; row < kNameRows; ++row) {
    std::string line(left, ' ');
    bool any = false;
    for (size_t k = 0; k < qs.size(); ++k) {
      std::string part = static_cast<size_t>(row) < names[k].size() ? names[k][static_cast<size_t>(row)] : std::string();
      any = any || part.find_first_not_of(' ') != std::string::npos;
      part.resize(static_cast<size_t>(cells(qs[k]) * kCell), ' ');
      line += part;
    }
    if (any && !put(line)) return false;
  }
  std::string numbers(left, ' ');
  for (int qn : qs) {
    if (open_question(qn)) {
      numbers += std::string(static_cast<size_t>(cells(qn) * kCell), '_');
      continue;
    }
    for (int c = 1; c <= cells(qn); ++c) numbers += cell_text(std::to_string(c));
  }
  return put(numbers);
}

bool print_grid(const Loop& l) {
  Run& r = run();
  std::vector<int> qs = loop_questions(l);
  if (qs.empty()) return true;
  // All question texts come before the table, without their answer lists, as the cells take the
  // place of those.
  for (int qn : qs)
    if (!print_question(qn, false)) return false;
  int first = qs.front();
  int total = 0;
  for (int qn : qs) total += cells(qn);
  size_t left = static_cast<size_t>(std::max(0, r.out->width() - total * kCell));
  // When the same loop was also the last grid printed, its title and header are not repeated.
  bool again = r.grid_first == l.first && r.grid_last == l.last;
  r.grid_first = l.first;
  r.grid_last = l.last;
  // Asks for a line for each code of the first question and 6 more, so that the table is not begun
  // near the foot of a page.
  if (!room(loaded_questionnaire().t2[static_cast<size_t>(first)] + 6)) return false;
  if (!again && !put(msg_line(kMsgGrid, 0) + " " + name_of(first) + " " + msg_line(kMsgGridOf, 0) + " " + name_of(l.last)))
    return false;
  if (!again && !grid_header(qs, left)) return false;
  if (open_question(first)) return put(msg_line(kMsgGridOpen, 0)) && put("");
  std::string fills;
  // A blank fill would leave the cells invisible, so dots mark them instead.
  for (int t = 0; t < total; ++t) fills += cell_text(std::string(1, r.fill == ' ' ? '.' : r.fill));
  for (const QuestionCode& c : question_codes(first)) {
    if (c.code < 1) continue;
    // Rows stop at the first code above the number of cells in the width (11 at width 80), with a
    // message in place of the rest.
    if (c.code > r.out->width() / kCell) {
      if (!put(msg_line(kMsgGridWide, 0))) return false;
      break;
    }
    // Cut one short of the left part, so that a blank stands between text and cells.
    std::string text = c.text.substr(0, left > 1 ? left - 1 : 0);
    text.resize(left, ' ');
    if (!put(text + fills)) return false;
  }
  if (!put(msg_line(kMsgGridEnd, 0))) return false;
  for (int qn : qs)
    if (!print_jumps_from(qn)) return false;
  return put("");
}

// The loop's iterations when its first question counts them: one line for
// each of its codes with its text.
bool iterations(const Loop& l) {
  if (open_question(l.first)) return true;
  for (const QuestionCode& c : question_codes(l.first))
    if (c.code >= 1 && !put("   " + msg_line(kMsgIteration, 0) + " " + std::to_string(c.code) + ": " + c.text)) return false;
  return true;
}

// Declared ahead because print_loop, print_block and walk call each other in a circle.
bool print_block(size_t index, int from, int to);

bool print_loop(size_t index) {
  Run& r = run();
  const Loop l = r.loops[index];
  // A loop with others inside cannot be shown as one table and goes on as a block, however narrow
  // it is.
  if (l.inner == 0 && fits_across(l)) return print_grid(l);
  std::string frame = "<< " + msg_line(kMsgLoop, 0) + " " + msg_line(kMsgLoopOf, 0) + " " + name_of(l.first) + " " +
                      msg_line(kMsgFrameEnd, 0);
  if (!room(6) || !put(frame)) return false;
  if (!l.text.empty() && !put("   " + msg_line(kMsgRepeated, 0) + " " + words_of(l.text))) return false;
  if (!iterations(l) || !put("")) return false;
  if (!print_block(index, position(l.first), position(l.last))) return false;
  return put("<< " + msg_line(kMsgLoopEnd, 0) + " " + name_of(l.first) + " " + msg_line(kMsgFrameEnd, 0)) && put("");
}

// The loop that starts at a position, outside the loops being printed
// (those up to `inside`, an index of the loops or -1): its index, or -1.
int loop_at(int p, int inside) {
  const Run& r = run();
  // Starts behind the enclosing loop, which also shares its start with any inner loop beginning at
  // the same question. With loops at 2-8 and 2-5, position 2 gives index 0 from outside and index
  // 1 from inside loop 0.
  for (size_t k = static_cast<size_t>(inside + 1); k < r.loops.size(); ++k)
    if (position(r.loops[k].first) == p) return static_cast<int>(k);
  return -1;
}

bool print_one(int qn) {
  Run& r = run();
  if (r.printed[static_cast<size_t>(qn)]) return true;
  // The letters leave out the question itself, but the jumps starting at it are still printed.
  if (!quesprint_selected(loaded_questionnaire().t3[static_cast<size_t>(qn)], r.choices.letters)) return print_jumps_from(qn);
  bool ok = print_question(qn, true);
  // On the screen the output pauses after each question, and a false from the pause ends the
  // print.
  return ok && (!r.out->on_screen() || r.out->pause());
}

// Positions from .. to inside loop `inside` (-1: no loop).
bool walk(int from, int to, int inside) {
  Run& r = run();
  for (int p = from; p <= to && static_cast<size_t>(p) < r.order.size();) {
    // A loop is found only at its first position: a range that begins in the middle of one prints
    // its questions singly, while a loop that begins in the range is printed whole, even past its
    // end.
    int k = loop_at(p, inside);
    if (k < 0) {
      if (!print_one(r.order[static_cast<size_t>(p)])) return false;
      ++p;
      continue;
    }
    if (!print_loop(static_cast<size_t>(k))) return false;
    // Continues after the loop's last question, and by at least one position, so the walk advances
    // even when that question has no position.
    p = std::max(p + 1, position(r.loops[static_cast<size_t>(k)].last) + 1);
  }
  return true;
}

bool print_block(size_t index, int from, int to) { return walk(from, to, static_cast<int>(index)); }

}  // namespace

bool print_range(int from, int to) { return walk(from, to, -1); }

}  // namespace zq::quesprint_detail
