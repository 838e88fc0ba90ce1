// QUESPRINT: the compiled questionnaire printed for reading. Each question
// in ask order with its name, its text (the '^' directives spelled out, the
// conditional parts with their conditions in words), its answer list (the
// codes in columns with the jumps they take, or the line of an open
// answer), the jumps that start at it and its group specifications; loops
// as blocks, or as a grid when their questions' codes fit across the page;
// the preamble (<data name>.PRE in data path 5) before the first question
// and the label texts after the last. To the printer, the screen or the
// file <data name>.QR in data path 2.
//
//   questionnaire_load(kLoadPrint);
//   ReportOut out;
//   out.open(ReportDevice::kFile, path);
//   quesprint_run(choices, out);   // the loaded questionnaire
//   out.close();
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/modules.h"
#include "spec/tools/report_out.h"

namespace zq {

// What the dialog chooses.
struct QuesprintChoices {
  int16_t first = 0, last = 0;  // questions; 0 the first and the last of the ask order
  std::string letters;          // groups of question letters left out: "MU,X"
  int16_t device = 2;           // 1 printer, 2 screen, 3 file
  int16_t labels = 0;           // 0 numbers, 1 labels, 2 labels and no label texts at the end
  int16_t layout = 1;           // texts 1 left-justified, 2 centred, 3 right-justified, 4 indented
  int16_t all_jumps = 0;        // 1: backward jumps too
  std::string other;            // another compiled questionnaire to print
};

// Prints the loaded questionnaire (level 5) to the output: false when the
// user stopped it on the screen.
bool quesprint_run(const QuesprintChoices& choices, ReportOut& out);

// The question filter: true when a question of the mark mask is printed.
bool quesprint_selected(uint16_t mask, std::string_view letters);
// A text wrapped to lines of the width (a negative width keeps ':' as the
// place of a line break), each laid out in the width by the layout.
std::vector<std::string> quesprint_wrap(std::string_view text, int width, int layout);

int QUESPRINT(ModuleCall& call);

}  // namespace zq
