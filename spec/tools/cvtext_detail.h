// The free-text conversion's run: its input layer (files, directives,
// macros, words) and its statements, shared by the files of CVTEXT only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "spec/tools/cvtext.h"

namespace zq::cvtext_detail {

// Token numbers besides the keywords (their line in message 334).
constexpr int kEnd = -1, kContinuation = -2, kNumber = -3, kWord = -4, kOpenBrace = -5;

// Keyword roles (their lines of message 334).
enum Keyword : int {
  kAll = 1, kBack = 2, kAreas = 3, kArea = 4, kOpenText = 5, kNoDuplicates = 6, kCodes = 7, kNote = 8,
  kCodesOf = 9, kDown = 10, kUpdate = 11, kOr = 12, kNoAreas = 13, kNoAutomatic = 14, kEndLoop = 15,
  kEndHeading = 16, kAutomatic = 18, kFull = 19, kVariable = 20, kFor = 21, kGrouped = 22, kIndent = 23,
  kSkip = 24, kLoop = 26, kMultiple = 27, kCode = 28, kOpen = 29, kDot = 30, kVariant = 32, kExisting = 33,
  kQuestion = 34, kQuota = 35, kRepeat = 36, kName = 37, kRandom = 38, kReverse = 39, kText = 40, kGroup = 41,
  kNumberFrom = 42, kGoTo = 43, kSingle = 44, kLoopHead = 45, kHeading = 46, kComputed = 47, kTo = 48, kIf = 49,
  kWidth = 50,
};

// Directives (their lines of message 335).
enum Directive : int {
  kDefine = 0, kInclude = 1, kLine = 2, kDefineAnyCase = 3, kIfDefined = 4, kIfNotDefined = 5, kElse = 6,
  kEndIf = 7, kPause = 9, kDisplay = 11,
};

struct InputFile {
  std::string name;            // as the text names it (said in faults)
  std::string path;            // its host path
  std::vector<std::string> lines;
  size_t next = 0;             // the next line to read
  int count = 0;               // lines read (#LINE sets it)
};

struct Macro {
  std::string name, text;
  bool in_use = false;
  bool any_case = false;
};

struct QuestionMade {
  std::string label;
  std::string line;       // the question line's text
  int highest = 0;        // its highest code
  uint32_t record = 0;    // its line in the buffer
};

// A jump kept until the end, when its J line is made.
struct PendingJump {
  int question = 0;
  bool back[2] = {false, false};
  std::string target[2];
  std::string condition;
  uint32_t after = 0;     // the line it follows (0: before the first line made)
  std::string file;       // where it was written
  int line = 0;
};

struct Run {
  int mode = kCvtextInsert;
  // Input.
  std::vector<InputFile> stack;
  std::string line;            // what is left of the current line
  std::string word;            // the current word
  int token = kEnd;
  std::vector<std::string> keywords, directives;
  std::vector<Macro> macros;
  int indent = 1;
  bool pause = false, display = true;
  // Statements.
  std::vector<QuestionMade> questions;   // by question number
  int most_questions = 0, most_jumps = 0, most_headings = 0;
  int current = 0;                       // the current question's number
  uint16_t defaults = 0, switches = 0;   // letter switches
  std::vector<int> loop_stack;
  std::vector<std::pair<int, int>> loops;
  std::vector<PendingJump> jumps;
  std::vector<uint32_t> tilde_lines;     // produced lines holding '~'
  bool tilde_full = false;
  std::vector<std::string> headings;     // pending sub-heading lines
  int counter = 1;                       // the next code
  bool suppress = false;                 // a question left out: its lines are not made
  bool full = false;                     // the buffer took no more lines
  int body_highest = 0;
  bool replace_codes = false;            // update mode: a question's codes are replaced
  // The windows: the lines as read, the current word, the lines made
  // (null: not shown).
  void (*show_input)(const std::string& text) = nullptr;
  void (*show_word)(const std::string& text) = nullptr;
  void (*show_output)(const std::string& text) = nullptr;
  // Output.
  int width = 3;
  char separator = '\xFE';
  uint32_t last_record = 0;              // the last line made
  CvtextResult result;
};
Run& run();

// ---- cvtext_input.cpp ----
// Pushes a file on the input stack (a fault said, false, when it cannot be).
bool push_file(const std::string& name, const std::string& path);
// The next token (the word kept in run().word).
int next_token();
// The next input line, the current line made empty (empty lines passed
// over unless allowed): false at the end of the input.
bool next_line(bool empty_allowed);
// The current file's name and line count, for faults.
std::string place_file();
int place_line();
// A statement out of place or an unknown word, said.
void out_of_place();
// The keyword number of a word (0 none).
int keyword_of(const std::string& word);
// A new run's input state; the faults past those said one by one.
void input_reset();
int faults_beyond();

// ---- cvtext_statements.cpp ----
// Converts every statement of the input.
void convert_all();

}  // namespace zq::cvtext_detail
