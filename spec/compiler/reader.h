// The specification reader and the checks the specification checkers share:
// the next line of a specification with its insert groups resolved, text
// definitions, sequence lines and the checker's deferred lines; include
// buffers; the progress display; the field checks driven by the layout
// table's check rules; the expression check with label macros; the check
// that ranges nest; and the listing.
//
// Lines come from edit buffers (shell/editor/edbuf.h): the main file in
// slot 0, includes in free slots, each chained to the one that included it.
// The buffer's end reads as the line "E".
//
// Insert groups (mark 553, a kind letter, the content, mark 554) as the
// reader resolves them: '!' removed; '<' a sequence group (below), w blanks;
// 'B' its content and ';'; 'L' "L" and the number zero-padded to w - 1
// columns; 'Q' on a question line's field 1 names the question (the current
// question + 1) and becomes its number, elsewhere the number of the question
// of that name, zero-padded to w, or w '?'; 'T' the text of its "*#T"
// definition, or "^T" and the name; 'A' and '^' stay for the interview. The
// first byte of each attribute mark becomes 127.
//
// Sequence lines: a line with '<' groups (each a number list, optionally a
// blank first for blank-padding and "n:" for its level 1 to 9) stands for
// lines made by stepping the groups: the current level starts at 10, each
// line every group of a level up to it takes its next value (a used-up
// group starts again), and the level becomes the lowest one whose groups
// have values left; the series ends when none has.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "spec/compiler/valques.h"

namespace zq {

struct EditBuffer;

constexpr int kSequenceGroups = 30;
constexpr int kGeneratedWarning = 500;

struct SequenceGroup {
  int level = 1;
  bool blank_pad = false;
  size_t column = 0;              // the byte where its value goes
  std::vector<int32_t> values;    // its number list
  size_t next = 0;                // the value it takes next
};

struct SpecReaderState {
  // The buffers: the main file first, each include after the one that
  // included it; the line numbers of the lines just read.
  struct Level {
    EditBuffer* buffer = nullptr;
    int slot = 0;
    int line = 0;
  };
  std::vector<Level> chain;
  std::string line;             // the line just read
  bool at_end = false;          // it is the end of the current buffer
  // Sequence lines.
  bool expanding = false;
  std::string sequence_template;
  std::vector<SequenceGroup> groups;
  int level = 10;
  int generated = 0;
  bool warn_this_line = true;
  // Text definitions ("*#T" lines) and the question names of 'Q' groups.
  std::vector<std::pair<std::string, std::string>> texts;
  std::vector<std::pair<std::string, int>> names;
  int current_question = 0;     // the question 'Q' names on a question line follow
  int width = 3;
  // The listing.
  int mode = kListNone;
  bool quiet = false;           // no listing and no field checks (pragma 8)
  int printed_lines = 0;
  int page = 0;
  std::string subtitle;         // the page heading's sub-title
  int listing_window = -1;
  // The line just read is in the listing: listed by its own step, or by the
  // report of a fault found in it before that step (which then lists it no
  // more).
  bool line_listed = false;
  bool fault_listed = false;
  int progress_window = -1;
  int message_window = -1;
  // Field checks: the last values of counters 0 to 9 and the order value.
  int counter[10] = {};
  int order = 0;
  // What the checker that runs gives the checks: the compiler flags of a
  // question (for the {Q {U {= {G rules), the deferred lines due before a
  // line of a type, and whether the warnings of generated lines are on.
  uint16_t (*question_flags)(int qn) = nullptr;
  bool (*deferred)(char next_type, std::string& out) = nullptr;
  bool* warn_generated = nullptr;
  // The highest question number the expression check allows.
  int max_question = 1000;
  int separator = ';';          // the clause separator (setting 172)
};
SpecReaderState& spec_reader();
void spec_reader_reset();

// The values of a number list (single numbers and ranges "a/b" with their
// steps, as the menus' number ranges read them), in order.
std::vector<int32_t> number_list(std::string_view text);

// The next line into spec_reader().line: true, or false when the stop flag
// is set. When compiling, the deferred lines are served first before a
// line of type '=', 'E' or 'Q'.
bool spec_next_line(bool compiling);
// The name of the current buffer's file (after its last separator) and the
// number of the line just read.
std::string spec_file_name();
int spec_line_number();
// A line of the specification: its file (as spec_file_name gives it) and
// its number.
struct SpecPlace {
  std::string file;
  int line = 0;
  std::string text;  // the line as read
};
// The line just read.
SpecPlace spec_place();
// Opens an include (its host path) in a free slot, chained to the current
// buffer: false when no slot is free (the caller reports it).
bool spec_include_open(const std::string& path);
// Closes the current include and makes the buffer that included it current:
// false at the main file.
bool spec_include_close();
void spec_buffers_close();
// An "/INCLUDE name" line: the file (data path 0, the name and ".SPC") is
// listed and opened as the current buffer; a missing file, an include of a
// file already open in the chain, or no free slot is reported (the first
// two stop the check).
void spec_include_line(const std::string& line);
// The same include opened in place without a report (name is the name the
// line gives, confined to the job's directories as above), for a reader
// that says its faults its own way.
enum class IncludeOpen { kOpened, kMissing, kItself, kNoSlot };
IncludeOpen spec_include_open_line(std::string_view line, std::string& name);

// The progress window: the file, the per cent done and its bar, and a text.
void spec_progress(std::string_view text);

// The field checks of a line (the layout table's rules for its kind): true
// when a fault was reported. Nothing while pragma 8 is in force.
bool spec_field_check(std::string_view line, int question);

// The expression check of a computation, group, jump or loop line's text:
// the expanded text (set-apart part, expression, result clause), or the
// text as it was with ok false when it has an error.
struct ExpressionResult {
  bool ok = true;
  std::string text;
};
ExpressionResult spec_check_expression(std::string_view text, char type,
                                       const std::array<std::string, 99>* labels);

// The range check: lines giving ranges from field 1 to field 3 (kind 0
// loops, by ask position; kind 1 sub-groups, by presentation position) as
// pairs. Counts the errors it reports.
struct SpecRange {
  int from = 0, to = 0;
  std::string line;
  SpecPlace place = {};  // when set, the line a fault names
};
void spec_range_check(const std::vector<SpecRange>& ranges, int kind);

// 'Q' groups of a jump or loop line resolved by name.
std::string spec_resolve_names(std::string_view line);

// A line into the listing (nothing while pragma 8 is in force).
void spec_list_line(std::string_view line);

}  // namespace zq
