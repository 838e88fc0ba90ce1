// Document files (.HLP): help texts read by the help viewer. The file is an
// indexed file in the message file's container form whose index lists the
// topics by title.
//
// Layout (little-endian):
//   0   20      the header: 0xFF "ZQC", 4 bytes not examined, 0, the version
//               (100 to 102), bytes 10 and 11 (box translation: byte 10 not 0
//               and bit 0 of byte 11 clear), the index offset (32 bits), the
//               number of entries N and the index size N x 4 (16 bits each)
//   index       N 32-bit entries sorted by topic number (A to Z folded), the
//               low 30 bits the offset of a title record
//   title       16-bit length L, L bytes: a flags byte and the title (the
//               topic number, a blank, the heading), then a 32-bit link: with
//               bit 30 set the topic is an alias and the low 30 bits are the
//               offset of the title record of the topic shown instead; else
//               the offset of the topic's first line record
//   line        16-bit length L, L bytes (the flags byte, then the text), L
//               again, so records are walked both ways
// Line flags: 1 the first line of a block kept on one page, 4 the last line
// of its topic, 8 an end mark (no text; each topic's lines end with one),
// 16 a heading line.
//
// A reference inside a line is the reference character followed by the
// digits and dots of the referenced topic's number.
//
// Everything is read from the file's bytes, each record checked against
// the file's end: a damaged or truncated file is refused with its reason,
// never read past.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr uint8_t kDocBlock = 1, kDocLast = 4, kDocEnd = 8, kDocHeading = 16;
// The reference character (shown as a small arrow).
constexpr char kDocReference = 16;
constexpr uint32_t kDocAlias = 0x40000000u, kDocOffsetMask = 0x3FFFFFFFu;

struct DocFile {
  std::string name;                // the host path
  std::string bytes;
  std::vector<uint32_t> index;     // title record offsets, in the index's order
  bool box = false;                // box characters are translated
};

struct DocLine {
  uint8_t flags = 0;
  uint32_t offset = 0;             // the line record's offset
  std::string text;
};

struct DocTitle {
  uint8_t flags = 0;
  std::string text;                // "0.1. Heading"
  uint32_t link = 0;
};

// The host path of a document name: a name without a directory is taken up
// to its first "." and looked for in data path 7 with ".HLP".
std::string doc_path(std::string_view name);
// Reads and checks a document file: "" when it is one, else why not (the
// document in doc is left as it was).
std::string doc_open(std::string_view name, DocFile& doc);
// Checks the bytes of a document file: "" or what is wrong.
std::string doc_check(std::string_view bytes, std::vector<uint32_t>* index = nullptr);

// The topic number of a title or a topic text (up to its first blank).
std::string_view doc_topic_number(std::string_view title);
bool doc_title_at(const DocFile& doc, uint32_t offset, DocTitle& out);

// Reads the line record at line.offset: false at an end mark.
bool doc_read_line(DocLine& line, const DocFile& doc);
bool doc_next_line(DocLine& line, const DocFile& doc);
// Moves back n records, not before the record at first, and reads it.
void doc_back_lines(DocLine& line, const DocFile& doc, int n, uint32_t first);

// Finds a topic by its whole number ("topic^FILE" looks in that document,
// which becomes doc): 1 with line at the topic's first line; 0 when there
// is none (or an alias leads round in a circle; why says which).
int doc_find_topic(std::string_view topic, DocLine& line, DocFile& doc, std::string* why = nullptr);
// A reference as a line shows it: where it stands in the shown text, its
// width and the topic it names.
struct DocReference {
  int col = 0, length = 0;
  std::string topic;
};
// A line's text as it is shown: each reference is the reference character
// and the heading of the topic it names (its number where the document has
// no such topic). refs, when given, gets the references in that text.
std::string doc_show_references(const DocFile& doc, std::string_view text, std::vector<DocReference>* refs = nullptr);
// The offsets of the topics' title records (aliases left out), in file order.
std::vector<uint32_t> doc_title_list(const DocFile& doc);
// Moves to the first line of the topic whose lines come next in the file
// after line (aliases have none): false after the last topic.
bool doc_next_topic(DocLine& line, const DocFile& doc);

// ---- Building ----
// Source, one statement a line:
//   ## ...            a comment
//   @N. heading       a topic numbered N. (digits and dots), its heading the
//                     first line of the topic
//   @N. = M.          an alias: topic N. shows topic M.
//   # text            a heading line of the current topic
//   ! text            a line that starts a block printed on one page
//   text              a line of the current topic ("" a blank line)
// {@M.} in a line is a reference to topic M. Characters outside ASCII are
// written in code page 437.
struct DocError {
  int line = 0;
  std::string text;
};
struct DocBuild {
  std::string bytes;               // empty when there were errors
  std::vector<DocError> errors;
};
DocBuild doc_build(std::string_view source, char reference);

}  // namespace zq
