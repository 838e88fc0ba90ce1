// The specification layout table ZQSPEC.BIN: for each file type the line
// kinds that exist, the fields of each kind, which fields apply only under
// a condition on earlier fields, the prompt of each field and the check rule
// the specification checkers apply to it.
//
// The file has the message file's container form: a 20-byte header
// (0xFF "ZQC", byte 8 zero, version 100-102 in byte 9, index offset at 12,
// entry count at 16, index size at 18), an index of 11-byte entries in file
// order, and text records (16-bit length, bytes) at 32-bit file offsets.
// Index entry:
//    0  1  first value: the file type (kind 4), the line's first character
//          (kind 1, label 0), the first field number (kind 3), the help
//          number (kind 5)
//    1  1  second value: the label (kinds 1 and 2; 0 on a layout start), or
//          the last field number (kind 3)
//    2  1  kind: 1 layout start or label, 2 condition, 3 field, 4 file-type
//          section start, 5 help text
//    3  4  text A (0 none): the condition (kind 2), the prompt (kind 3, may
//          begin with a condition between two '?'), the help text (kind 5)
//    7  4  text B (0 none): the field's check rule
// Sections: a kind-4 entry opens the section of its file type (0 to 4; a
// higher type opens none); a layout runs from its kind-1 entry with label 0
// to the next kind-1 entry; kind-1 entries with a label are the targets of
// conditions. Help entries stand before the first section.
//
// A text may carry variants: after the default body, a line "&NAME" starts
// the variant NAME (to the next such line). Texts keep their prefix (a
// condition between '?', a help reference between '!', a '~', a backquote)
// in front of whichever variant is chosen.
//
// Check rules are directives, each '{' and a letter with parameters up to
// the next '{'; the letters are those of kRuleDirectives:
//   {Q {U  a question (with 'U' / defined)   {= {G  questions with computations
//   {#chars  digits, blanks and chars only   {[chars  chars only
//   {(list   a value of the number list      {<n {>n {gn  against field n
//   {Ln {ln  rising values of counter n      {On  order values   {b  not blank
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr int kLayoutEntrySize = 11;
constexpr int kLayoutTypes = 5;
inline constexpr char kRuleDirectives[] = "QU=G#[(<>gLlOb";
inline constexpr char kLayoutFileName[] = "ZQSPEC.BIN";

enum LayoutKind : uint8_t {
  kLayoutStart = 1, kLayoutCondition = 2, kLayoutField = 3, kLayoutSection = 4, kLayoutHelp = 5,
};

struct LayoutEntry {
  uint8_t first = 0, second = 0, kind = 0;
  uint32_t text_a = 0, text_b = 0;
};

struct LayoutTableState {
  int channel = 0;                       // ZQSPEC.BIN while the table is loaded
  std::vector<LayoutEntry> entries;
  std::vector<std::string> text_a, text_b;   // loaded texts
  std::vector<uint8_t> loaded;               // bit 0 text A, bit 1 text B, bit 2 the rule's directives
  std::vector<std::vector<std::string>> rules;  // text B's directives, made on first use
  uint16_t section_start[kLayoutTypes] = {};  // 0: no section
  std::string line_starts[kLayoutTypes];
  bool variants = false;                 // the station's variants in use (the editor's toggle)
  std::string path;                      // where the table is read from (empty: the system directory)
};
LayoutTableState& layout_state();
void layout_reset();

// Loads the index and builds the section starts and line starts. A missing
// file is the file-open failure; a wrong header is run-time error 188.
void spec_keywords_load();
void spec_keywords_free();
void spec_keywords_reload();
bool spec_keywords_loaded();

int layout_count();
const LayoutEntry& layout_entry(int i);
// Text A and text B of an entry, read on first use with the variant of the
// current set.
const std::string& layout_text_a(int i);
const std::string& spec_keyword_name(int i);

int layout_section_start(int file_type);
// The first entry past the section that starts at `start`.
int layout_section_end(int start);
std::string_view layout_line_starts(int file_type);
// The layout start entry of lines beginning with c in a file type; -1 none.
int layout_find(int file_type, char c);
// The help entry of a number; -1 none.
int layout_help(int number);

// The variant of a text for a list of variant names (empty: the default).
std::string layout_select_variant(std::string_view text, const std::vector<std::string>& names);
// The directives of a rule, each "{" and its letter and parameters.
std::vector<std::string> rule_directives(std::string_view rule);
// The directives of an entry's check rule (text B), made once while the
// table is loaded.
const std::vector<std::string>& layout_rules(int i);

}  // namespace zq
