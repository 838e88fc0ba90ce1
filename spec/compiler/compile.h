// The compiler's work state and the pieces of one compilation, shared by the
// files of spec/compiler. Code outside the folder uses valques.h (and
// reader.h for the specification reader).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/panels/panel.h"
#include "spec/compiler/image.h"
#include "spec/compiler/reader.h"
#include "spec/compiler/valques.h"
#include "spec/questionnaire/vqformat.h"

namespace zq {

// Compiler flags of a question.
enum QuestionFlag : uint16_t {
  kQfLetterU = 0x0001,
  kQfLetterS = 0x0002,
  kQfDefined = 0x0004,
  kQfComputed = 0x0008,
  kQfLetterM = 0x0200,
  kQfLetterR = 0x0400,
  kQfCodes = 0x0800,
  kQfLetterB = 0x1000,
  kQfPlaced = 0x2000,
};

// Attribute bits of codes.
constexpr uint16_t kAttrOpenList = 0x10;

struct QuestionInfo {
  uint16_t flags = 0;
  uint16_t qindex = 0, t2 = 0, t3 = 0, t4 = 0, groups = 0;
  SpecPlace place;  // its question line, which the closing pass's faults name
};

// An item of the current question while it is built: its 7 bytes, and for
// code blocks whether it is an open list and the question it was taken from.
struct ItemBuild {
  QItem item;
  bool open_list = false;
  int source = 0;
};

// A question whose first open-list block needs its list record in the case
// data file: made only once the compilation has succeeded.
struct OpenListRequest {
  int question = 0;
  int last_code = 0;  // the last code before the open list
  int source = 0;     // the question whose list it shares (0: its own)
};

// A line whose expression is checked when the next line has been read.
struct PendingExpression {
  bool on = false;
  char type = 0;
  std::string line;   // the line as stored
  uint32_t record = 0;
};

struct CompileState {
  int mode = kListNone;
  int M = 1000;           // the maximum question number
  int code_limit = 1000;
  int w = 3;
  char letter = ' ';      // the version letter compiled to (' ': the base file)
  std::string vq_path;    // the file written
  std::vector<QuestionInfo> q;  // by question number 0 .. M + 1
  // The current question.
  int qn = 0;
  bool refused = false;         // the last question line was refused: its lines are passed over
  uint16_t mask = 0;
  std::vector<ItemBuild> items;
  std::vector<std::pair<int, uint16_t>> attributes;
  std::string presentation;     // the 'P' lists, each followed by ','
  std::vector<std::string> subgroups;
  int subgroup_high = 0;
  int last_source = 0;          // field 5 last read for the question
  int group_count = 0;
  bool checks_due = false;      // the end-of-question checks have lines to check
  bool text_allowed = false;    // a text line may follow (after the question line and its texts)
  std::string previous_label;   // the label of the question line before
  uint32_t code_record = 0;     // the record the current code block's entries go into
  size_t code_used = 0;         // its bytes used
  SpecPlace question_place;     // the current question line
  // Answer areas.
  int areas = 0, pending_b = 0;
  std::vector<int> branch_saved, branch_reached;
  // Labels 0 to 98.
  std::array<std::string, 99> labels{};
  std::array<bool, 99> label_set{};
  SpecPlace ask_sequence_place;  // the label 0 line in force: faults of the ask sequence name it
  // Collected lines.
  // Jump and loop lines, written by the closing pass: each jump with its
  // 2-byte sequence number in front.
  struct Directive {
    std::string line;
    SpecPlace place;
  };
  std::vector<Directive> jumps;
  std::vector<Directive> loops;
  std::vector<std::string> deferred;
  int jump_sequence = 0;
  PendingExpression pending;
  // The file being made.
  VqImage image;
  uint32_t rec = 1;   // the last record used
  // Counts for the header.
  int max_items = 0, max_subg = 0, computation_records = 0, group_strings = 0, max_clines = 0, index2 = 0,
      cques = 0, uques = 0;
  int highest = 0;    // H, the highest question number seen
  uint32_t tables_start = 0, directives_start = 0;
  int jump_records = 0, loop_records = 0;
  int highest_group_code = 0;
  std::vector<int> compiled;    // the questions in specification order
  std::vector<OpenListRequest> open_lists;
  // Pragmas.
  bool highest_is_largest = false;  // pragma 2
  bool warn_generated = true;       // pragma 3 / 4
  bool order_warning = true;        // pragma 6 / 7
  bool quiet_expression = false;    // pragma 10
  uint16_t first_cached = 2;        // pragma 5
  bool all_dummies = false;
};
CompileState& compile_state();
void compile_state_reset();

// ---- Messages (report.cpp) ----
// A message with the file and line of the spec buffer (message 1712): the
// answer (0 stops the compilation); count is added to the error count.
int compile_error(int count, const PanelCall& call, std::initializer_list<MsgArg> args = {});
// Message 1712 alone (the file and line of a fault already shown).
int compile_where(int count);
// Faults found later than their line was read (a question's when it
// closes, the jump and loop lines the closing pass writes) name that line;
// an empty place goes back to the line just read.
void compile_at(const SpecPlace& place);
// A message on its own (notes, questions): the answer.
int compile_say(const PanelCall& call, std::initializer_list<MsgArg> args = {});
// The listing mode a checker's argument names (its first word, one of the
// listing words; the screen without one), or 0 when the word names none,
// said with panel kPanelListingWord.
int listing_mode_argument(ModuleCall& call);
// The error count and the stop flag of the running check.
int& compile_errors();
bool& compile_stopped();

// ---- Storing (codes.cpp, questions.cpp) ----
// Writes a line from the next record on (with its continuations): its
// first record, and the further records in more.
uint32_t store_line(std::string_view line, int* more = nullptr);
uint32_t next_record();
// The number of a number field (blank 0; -1 when it holds something else).
int field_number(std::string_view line, int k);
std::string field_text(std::string_view line, int k);
char field_char(std::string_view line, int k);
// The line with field k (a number field) written as value, left-justified.
void set_field(std::string& line, int k, std::string_view value);
// True when a table of the compilation already holds limit entries: the
// message names the table (its line of message 117) and the limit's
// setting, and the compilation stops.
bool table_full(size_t used, int limit, int limit_setting, int name_line);
// A jump line (with its sequence number) or a loop line for the closing
// pass, which writes and checks it naming the line read now.
void add_jump(const std::string& line);
void add_loop(const std::string& line);

// ---- The main pass (mainpass.cpp) ----
// The host path of a file a specification names in data path data_path of
// the job; empty when the name could reach outside the job's directories
// (a "..", a directory separator or a drive letter).
std::string spec_named_path(int data_path, std::string_view name);
void main_pass();
void item_step(std::string& line, char type);
void code_line(std::string& line);
void question_line(std::string& line);
void text_line(const std::string& line);
void close_question();
void end_of_question_checks();
void answer_area_at_question(bool letter_s, bool letter_b);
void answer_area_after_text(bool letter_s);
// Deferred lines: what the reader serves before a line of type '=', 'E' or
// 'Q'; false when nothing is due.
bool deferred_turn(std::string& out);
bool reader_deferred(char next_type, std::string& out);
void check_pending_expression();

// ---- The closing pass (closing.cpp) ----
void closing_pass();
// The question record of a question in the image (its items).
std::string image_items(uint32_t first);
// The label of a question line for summaries and listings.
std::string question_label(std::string_view line);

// ---- Open lists (openlists.cpp) ----
// Makes the list records of the collected open lists; false (with a
// message) when the case data file could not take them.
bool open_lists_make();

}  // namespace zq
