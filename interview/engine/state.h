// The interview engine's state: one struct of counts, tables and switches
// that every part of the engine reads and writes, from ENTRY's set-up
// (engine_reset) to its close-down (entry_close). Tables are indexed by
// question number (qn), by position in the ask order, by loop number or by
// jump number; every table of a kind has the size given beside it, and a
// size that one block of the run time's heaps cannot hold is run-time error
// 85 (near) or 86 (far) (tables.h).
//
// Questions are numbered 1 .. ques - 1 (ques - 1 is the questionnaire's end
// question); position ques is the end sentinel. The main sequence is
// positions 1 .. last_pos; the tail_count positions after it hold the
// questions with computation lines, then the end question.
//
// Answers (q_answer) are texts in the job's code characters
// (casedata/answers): each time the walk passes a question it appends one
// item, the answer as taken (or the blank mark for a question passed over),
// preceded by the loop field character in force when the text was not
// empty. A question inside a loop so holds one item per iteration: the loop
// field character 64 + d separates the iterations of the loop at depth d.
// The answer-end mark is not kept in memory: the case data file adds it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "interview/engine/tables.h"

namespace zq {

struct QdtHandle;

// Engine modes (engine_mode).
enum EngineMode : int {
  kModeInterview = 0,  // the ordinary interview
  kModeOne = 1,
  kModeTotals = 2,     // close-down shows the run's totals
  kModeReplay = 3,     // replays cases from a range
  kModeReplayAsk = 4,  // asks for the range first, then 3
  kModeRange = 5,      // asks for a case range first
  kModeRun = 9,        // the non-interactive run of entry_run
};

// Flag bits of a question's flag word (the letters of its question line,
// "MUFCRSELPXKTGQVB" from bit 0), as the engine reads them.
enum QuestionFlagBit : uint16_t {
  kQMulti = 0x0001,       // M: several codes
  kQOpen = 0x0002,        // U: an open or numeric answer, not coded
  kQNoDups = 0x0008,      // C: a code may not be given twice
  kQLoopLevel = 0x0020,   // S: a loop's head question
  kQAutomatic = 0x0040,   // E: looped data, answered without the interviewer
  kQAskSequence = 0x0080, // L: the answer reorders the questions after it
  kQVariant = 0x0100,     // P: with C and not M, switches the questionnaire variant
  kQOpenText = 0x0400,    // K
  kQComputed = 0x0800,    // T: the answer is computed
  kQKeepQuoted = 0x1000,  // G
  kQQuotaCheck = 0x2000,  // Q
  kQRepeatCheck = 0x4000, // V
  kQBackMark = 0x8000,    // B
};

// Walker states (walk_state).
enum WalkState : int { kWalkNone = 0, kWalkNormal = 1, kWalkForward = 2, kWalkLoopEnd = 3 };

// Loop states (loop_flag).
enum LoopState : uint16_t { kLoopOut = 0, kLoopIn = 1, kLoopDot = 2, kLoopEnded = 3 };

constexpr int kJumpEnd = 9999;      // ends the jump list; an alternative of 9999 (or 0) is none
constexpr int kJumpNowhere = 0x7FFE;  // a target that names no question of the questionnaire
constexpr int kLineTexts = 70;      // line records 10 .. 79
constexpr int kDefinitionTexts = 10;  // line records 90 .. 99
constexpr int kTextList = 40;
constexpr int kHotkeyTexts = 100;
constexpr int kSubTexts = 300;
constexpr int kScreenLines = 500;
constexpr int kIndexTableLeast = 1000;
constexpr int kFarWords = 500;
constexpr int kNearSmall = 20;
constexpr int kStepWords = 100;
constexpr int kExtraLeast = 12;
constexpr int kSpillThreshold = 4000;

// The presentation switches of setting 143.
struct PresentationSwitches {
  int columns = 0;        // C (0 becomes 2)
  int width = 0;          // S (0 becomes 1)
  int b = 0, y = 0, z = 0;
  bool f = false;
  std::string name;       // P: the text up to the next '='
};

// The jumps by the position they start from (jumps_at, walker.h), made from
// jump_from when its stamp is not the one it was made from.
struct JumpIndex {
  uint64_t stamp = 0;
  std::vector<int> first;  // position p's jumps are numbers[first[p] .. first[p + 1])
  std::vector<int> numbers;
};

struct EngineState {
  // ---- Counts of the compiled questionnaire (header words, "+ 1" kept) ----
  int ques = 0, index = 0, loop = 0, jump = 0, subg = 0, cspecs = 0, gspecs = 0, clines = 0, index2 = 0,
      cques = 0, uques = 0, max_qnum = 0;
  // Room for questions, jumps and loops added at run time.
  int extra_ques = kExtraLeast, extra_jumps = kExtraLeast, extra_loops = kExtraLeast;

  // ---- By position: ques + extra_ques entries ----
  EngineTable<uint16_t> ask_order;  // position -> question number
  std::vector<uint16_t> q_pos;      // question -> its first position (positions_refresh)

  // ---- By question: ques + extra_ques + 1 entries (0 .. ques + extra_ques) ----
  std::vector<std::string> q_answer;
  EngineTable<uint16_t> q_flags;    // entry 0: the questionnaire's option word (2 at load)
  EngineTable<uint16_t> q_maxcode;
  EngineTable<uint16_t> q_gspec;    // the first group string of the question
  EngineTable<uint16_t> q_recno;    // the first record of the question record (0: none)
  EngineTable<uint16_t> q_third;    // the question line's field 7
  std::vector<std::string> q_label; // the question's summary: "#n", mark, label, "(max)", letters, tab parts

  // ---- By loop: loop + extra_loops entries ----
  EngineTable<uint16_t> loop_start, loop_end, loop_flag, loop_iter, loop_datalen;
  std::vector<std::string> loop_text;  // one entry more
  int loop_count = 0;                  // loops loaded + 1; the last is the sentinel (ques, ques)
  int cur_loop = 0;
  int loop_depth = 0;
  int loop_field = 64;                 // the loop field value in force (64 .. highest loop field code)

  // ---- By jump: jump + extra_jumps entries ----
  EngineTable<int16_t> jump_from, jump_to, jump_alt;
  std::vector<std::string> jump_cond;  // one entry more
  int jump_count = 0;                  // the list ends with from-position 9999
  JumpIndex jump_index;

  // ---- Texts ----
  std::vector<std::string> gspec_text;
  std::array<std::string, kLineTexts> line_text;
  std::array<std::string, kDefinitionTexts> definition_text;
  std::string definition_letters;
  std::vector<std::string> text_list;   // 40: message 3's lines, then the .TBL file's 'E' texts
  int text_list_count = 0;
  std::vector<std::string> hotkey_texts;  // 100, from ZQHOTKEY.TXT
  std::vector<std::string> sub_texts;     // 300
  std::vector<std::string> screen_lines;  // 500
  std::string dot = ".";

  // ---- Further tables ----
  EngineTable<uint16_t> qnum_a, qnum_b;                  // maxQnum entries each
  EngineTable<uint16_t> index_a, index_b, index_c;       // index2 + extra_ques, at least 1,000
  EngineTable<uint16_t> far_a, far_b;                    // 500 each
  EngineTable<uint16_t> near_small[5];                   // 20 each
  EngineTable<uint16_t> near_words;                      // 500
  EngineTable<uint16_t> step_words;                      // 100

  // ---- Position and question ----
  int cur_pos = 0, cur_qn = 0;
  uint16_t cur_qflags = 0;
  int cur_maxcode = 0;
  bool cur_auto = false;
  int walk_pos = 0, walk_qn = 0;
  uint16_t walk_qflags = 0;
  int walk_maxcode = 0;
  bool walk_auto = false;
  int last_pos = 0;
  int tail_count = 0;
  std::string line;  // the current line: the answer being taken or computed

  // ---- Mode and switches ----
  int engine_mode = kModeInterview;
  int entry_kind = 0;
  std::string answer_mode;  // "Y" for entry kinds 2 and 3
  bool auto_flag = false;
  bool cati_flag = false;
  bool telephone_record = false;
  int rerun_mode = 0;
  std::vector<uint8_t> rerun_qmark, jump_mark;
  std::vector<uint16_t> rerun_flags;
  // The re-run's range of positions, the jump from its end back to its
  // start (0 none), and the seed of its random answers (0: from the clock).
  int rerun_start = 0, rerun_end = 0, rerun_back_jump = 0;
  uint32_t rerun_seed = 0;
  uint8_t force_answers = 0, replay_show = 0, replay_check = 0;
  uint8_t range_switch = 0xFF;  // the question-range switch byte
  bool module_quit = false;
  bool statistics = false;
  int32_t start_case_setting = 0;  // setting 119
  int selection_count = 2;
  int step = 1;
  PresentationSwitches presentation;
  int32_t dialing = 0;  // setting 106

  // ---- Case and files ----
  QdtHandle* case_handle = nullptr;
  int32_t case_first = 1, case_last = 0;
  int32_t case_number = 0;
  std::string job_name, saved_job_name;
  std::string station_text, job_title;
  // The overlay questionnaire this engine interviews inside a case (its
  // file's name; empty for the job's own questionnaire): its question
  // numbers are its own, and the interview's notices name it with them.
  std::string overlay_name;
  std::vector<std::string> iws_lines;
  std::vector<int> iws_groups;
  uint32_t job_semaphore = 0;  // the job's claim held while its cases are interviewed (0 none)

  // ---- Interview clocks ----
  int64_t start_seconds = 0;   // the interview's start (the time value)
  uint16_t key_start = 0;      // the keys read when the interview started
  int32_t total_seconds = 0, total_keys = 0;  // the running totals of the case's earlier visits
  int32_t start_value = 0;     // the interview's 32-bit start value
  int elapsed = 0;             // the last elapsed time (seconds)
  int interview_count = 0;     // interviews of this run
  int64_t run_start = 0;       // when ENTRY's set-up began (the totals' time)
  int answer_text_index = -1;  // the answer text in use (-1 none)
  // The replay's choice: its variant (1 listed cases, 2 chosen questions),
  // the case numbers listed, the filter a case must meet (empty: every
  // case), and by question number the questions chosen to be asked again.
  int replay_variant = 0;
  std::vector<bool> replay_cases;
  std::string replay_filter;
  std::vector<bool> replay_chosen;
};

EngineState& engine_state();
// Frees every table and forgets the state (close-down, tests).
void engine_state_reset();

// Allocates every table of the state for the counts it holds, in the order
// set-up allocates them; 85 or 86 when one cannot be had.
void engine_tables_allocate();
// The loop, jump and position tables alone (another questionnaire opened).
void engine_walk_tables_allocate();
void engine_tables_free();

// Splits message 3 at line feeds into the 40-entry text table.
void init_text_list();
// Adds a text to the 40-entry text table: false (error box 261) when full.
bool text_list_add(const std::string& text);
// The presentation switches of a setting-143 text.
PresentationSwitches presentation_switches(std::string_view text);

// The answer source of the answer-string layer while the engine runs: a
// question inside a loop that holds the current position reads its current
// item (the text behind its last loop field character); others read their
// whole answer. engine_answers_attach fills the source, detach empties it.
void engine_answers_attach();
void engine_answers_detach();

// A question's number as the interview's notices give it: "12", or "2 of
// HOUSE.VQ" for a question of an overlay questionnaire.
std::string question_named(int qn);

}  // namespace zq
