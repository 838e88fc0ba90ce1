// The printed questionnaire's run: its tables and its print state, shared by
// the files of the module (quesprint*.cpp) only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "spec/tools/quesprint.h"

namespace zq::quesprint_detail {

struct Jump {
  int start = 0;
  int target = 0;   // negative: marked backward
  int end = 0;      // the end question, 0 none; negative: marked backward
  std::string condition;
};

struct Loop {
  int first = 0, last = 0;  // questions
  std::string text;         // the control text
  int inner = 0;            // loops that start inside it
};

struct Run {
  QuesprintChoices choices;
  ReportOut* out = nullptr;
  // The questionnaire: ask order (position -> question, from 1), positions
  // (question -> position, 0 none), jumps, loops by their first position,
  // the label texts 10 to 98, the hot-key texts 1 to 100.
  std::vector<int> order = {0};
  std::vector<int> pos;
  std::vector<Jump> jumps;
  std::vector<Loop> loops;
  std::vector<std::pair<int, std::string>> labels;
  std::array<std::string, 101> hotkeys;
  std::vector<std::string> names;  // by question: its label, up to '.'
  int highest = 0;          // the highest question (the end question's number - 1)
  int last_asked = 0;       // the last question of the order that is not computed
  // Print state.
  int page = 0;
  char fill = ' ';
  bool preamble_done = false;
  std::vector<bool> printed;      // printed already (in place, by ^P)
  std::vector<int> printing;      // the questions being printed, outermost first
  int grid_first = 0, grid_last = 0;  // the last grid's loop (no header again)
};
Run& run();

// ---- quesprint.cpp ----
// One line of the report, with the page handling; false once stopped.
bool put(const std::string& line);
// A new page when fewer than `lines` lines are left on it.
bool room(int lines);
// The question's name: its label (up to '.', 11 characters) with the labels
// choice, else "(" number ")".
std::string name_of(int qn);
// The condition in words, questions by their names.
std::string words_of(std::string_view condition);
// The text of a code of a question ("" none).
std::string code_text(int qn, int code);

// ---- quesprint_text.cpp ----
// Lines of at most the width, left-justified, the text as it stands.
std::vector<std::string> wrap_plain(std::string_view text, int width);
// The question's name and text lines; with answers, its answer list where
// its text holds '^B', else after the text (and the group specifications).
bool print_question(int qn, bool answers);

// ---- quesprint_answers.cpp ----
bool print_answer_list(int qn);
bool print_jumps_from(int qn);
bool print_groups(int qn);
// The jumps a code of the question takes, in words ("" none).
std::string code_jumps(int qn, int code);

// ---- quesprint_loops.cpp ----
// Prints the questions of ask positions from .. to (both included).
bool print_range(int from, int to);

}  // namespace zq::quesprint_detail
