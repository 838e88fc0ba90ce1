// Opening a compiled questionnaire into the engine: the loader's counts and
// tables (spec/questionnaire/loader.h) copied into the engine's state, the
// ask order, and the directive section read into the jump, loop and line
// tables (tbl_open). The ENTRY set-up, the questionnaire switches and the
// scripted driver all open questionnaires through here.
//
// Directive records (number width w, fields at the specification columns):
//   J  field 1 from question, 3 target, 5 alternative target (0 none);
//      field 10 'C' negates the from-position (questions passed over take
//      their last items), 'B' the target (a backward jump), field 6 'B' the
//      alternative; the condition text from field 11
//   R  field 1 first and field 3 last question of a loop; its condition
//      text from field 11
//   L  field 1 the number: 0 the explicit ask order, 10 .. 79 line texts,
//      90 .. 99 definitions ("name=text")
//   E  the end of the section
// A record's text goes on in the following records that begin with "/".
// Question numbers become positions; a target the compiler wrote as its
// maximum question number (no question at the place sought) is the end.
//
// A section the engine cannot follow is refused with a message naming the
// fault (the questionnaire is not interviewed): more jumps or loops than
// the header counts, a loop that ends before it starts or crosses another,
// an ask order that names a question twice or one that is not there, a
// jump to a question that does not exist, a section without its end.
#pragma once

#include <string>

namespace zq {

// tbl_open's modes.
constexpr int kTblOpen = 0;     // read everything
constexpr int kTblReopen = -1;  // another questionnaire: the .TBL file is not read

// Loads the current job's compiled questionnaire (job file kind 7 open) with
// load type 1 and fills the engine's counts and tables; then tbl_open. 0,
// or -1 when the questionnaire was refused (the fault shown).
int engine_questionnaire_open(int mode = kTblOpen);
// The engine's tables for the counts taken (engine_counts_take) of the
// questionnaire just loaded, its question tables copied in, then tbl_open:
// 0, or -1 when it was refused (the fault shown).
int engine_questionnaire_fill(int mode = kTblOpen);
// Frees the tables of the present questionnaire.
void engine_questionnaire_close();
// The directive section into the jump, loop and line tables: 0, or -1 and
// the fault in `fault`.
int tbl_open(int mode, std::string* fault = nullptr);
// The counts for a new questionnaire from the loader and the settings
// (extra questions, jumps and loops).
void engine_counts_take();

// The station number as text and the job title, for the computed answers.
void engine_identity_take();

// A new case: answers, positions, loop counters, the path stack and the
// walker's per-case words cleared; the walk starts before position 1.
void engine_case_start();

}  // namespace zq
