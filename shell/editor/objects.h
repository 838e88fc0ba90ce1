// Object templates and object blocks. A template (<name>.OJL in the job
// directory, plain text) describes a piece of specification made from a few
// values the user fills in. Its first line is its description; definition
// lines follow, then ".generate" and the statements that write the lines.
//
//   .prompt [extern] code|qid|str name[=[n] "value"]   an object (".set": a
//                                            hidden one); name[] a list;
//                                            the next line is its label,
//                                            the lines up to one that begins
//                                            with '.' its help
//   .title name                              the object whose first value
//                                            names the block
//   .generate
//   .field n[/m] "text" | .qref ["text"] | .tref name
//                                            appended to fields n to m of
//                                            the output line
//   .output .line | .output name             the line written; an object's
//                                            marker lines written
//   .reset                                   a new empty output line
//   .end
//
// The lines go into the specification as an object block between two marker
// lines of letter 'O', which record the template and the block's value
// (object name '=' the title's first value); inside, beside the lines made,
// each object's values stand in marker lines of their own, so that the
// block can be read back, changed and made again. A marker line: "*#" and
// its letter in fields 0 and 1, '[' (a group begins) or ']' (it ends) in
// field 2, a name in fields 3 to 10, a value in field 11. Code lists: 'C'
// markers around lines "C<code>  ...  [\]text[;CLSE]"; a text: one 'T'
// marker; a list of texts: 'V' markers around lines "*  ...  text".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr int kTemplateObjectsMost = 100;
// Object kinds (the keywords' token numbers).
constexpr int kObjectCodes = 12, kObjectQuestion = 14, kObjectText = 15;
// Object flags.
constexpr uint8_t kObjectExtern = 0x01, kObjectList = 0x02, kObjectHidden = 0x04;
// The options of a code value (bit 0 is none: the dialog's first setting is
// the code number itself).
constexpr uint16_t kValueC = 0x02, kValueBackslash = 0x04, kValueL = 0x08, kValueS = 0x10, kValueE = 0x20;
// The value settings a code list offers (the number and the five options).
constexpr uint16_t kAllValueSettings = 0x3F;

struct ObjectValue {
  uint16_t code = 0, options = 0;  // code lists only
  std::string text;
};

struct TemplateObject {
  std::string name;
  std::string selection_file, selection_description;  // a saved selection loaded or saved
  int kind = 0;
  uint8_t flags = 0;
  uint16_t option_mask = 0;
  bool written = false;   // its marker lines were made
  std::string label, help;
  std::vector<ObjectValue> values;
};

// A template's text and its tokenizer's place, the objects it defines.
struct ObjectTemplate {
  std::string name;         // without its extension
  std::string description;  // the first line
  std::vector<std::string> lines;
  std::vector<TemplateObject> objects;
  std::string title;        // the title object's name ("" none)
  // Where a fault was found: its line (from 1; 0 none) and what it is.
  int fault_line = 0;
  std::string fault;
  // The tokenizer: the next line to read (0-based), the rest of the line
  // being read, its number, and a token pushed back.
  size_t next_line = 0;
  std::string rest;
  int line_number = 0;
  bool pushed = false;
  int pushed_kind = 0, pushed_line = 0;
  std::string pushed_text;
  // Where the statements begin (after ".generate"): the line to read next
  // and the rest of that line; found false when there is no ".generate".
  bool generates = false;
  size_t body_line = 0;
  std::string body_rest;
  int body_number = 0;
};

// The template's text read (the job directory's <name>.OJL, or a path):
// false when there is none (fault says so).
bool template_open(ObjectTemplate& t, std::string_view name);
// The same from lines (the first the description).
void template_from_lines(ObjectTemplate& t, std::string_view name, std::vector<std::string> lines);
// The objects the definitions declare: false (fault and fault_line set)
// for more than 100 objects or a quote left open.
bool template_read_definitions(ObjectTemplate& t);
// The lines of the block for the object name (the opening and closing
// marker lines included) at a number width: empty for a template without
// ".generate"; false on a fault (lines then empty).
bool template_generate(ObjectTemplate& t, std::string_view object_name, int width, std::vector<std::string>& lines);
// The objects' values read back from the lines that follow a block's
// opening marker line: the number of lines read up to and with the closing
// marker line (all of them when it is missing).
size_t template_read_back(ObjectTemplate& t, const std::vector<std::string>& lines, int width);
TemplateObject* template_object(ObjectTemplate& t, std::string_view name);

// A saved selection (.SVC for a code list, .SVS for a list of texts): a
// 16-bit length and the description's bytes, a 16-bit count of values,
// then each value as a 16-bit length and its bytes (a code value's code and
// option word, 16 bits each, in front of its text); little-endian.
std::string selection_bytes(const std::string& description, const std::vector<ObjectValue>& values, bool codes);
// False when the bytes are not a whole selection.
bool selection_parse(std::string_view bytes, bool codes, std::string& description, std::vector<ObjectValue>& values);

// A marker line's parts, or false when the line is none.
struct MarkerLine {
  char letter = 0, bracket = ' ';
  std::string name, value;
};
bool marker_line_parse(std::string_view line, int width, MarkerLine& m);
std::string marker_line(char letter, char bracket, std::string_view name, std::string_view value, int width);

}  // namespace zq
