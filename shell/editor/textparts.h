// The parts of a multi-part display text ("/" lines): the text cut at its
// part separators, a conditional group ("~IF" condition, its parts, each
// "~ELSE" condition and its parts, "~END") kept whole as one part, and
// joined again; a group's branches; the edits of the parts' editor that
// need no screen (centring, the word moved by the wrap).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

// The text's parts: cut at each separator, a part that opens a group
// ("~IF", any case) taking the parts up to its matching "~END" (groups
// inside it counted), the separators between them kept.
std::vector<std::string> text_parts_split(std::string_view text, char separator);
// The parts joined: each followed by the separator, a group that lost its
// closing "~END" given it back; the separators at the end taken off, and
// one put back after a closing "~END".
std::string text_parts_join(const std::vector<std::string>& parts, char separator);
// Whether a part opens a group (starts with "~IF", any case).
bool part_is_group(std::string_view part);

// A group's branches: the "~IF" branch and each "~ELSE" branch, each its
// header ("~IF condition") followed by its parts (separators between),
// groups inside a branch kept whole; the closing "~END" left out.
std::vector<std::string> group_branches(std::string_view group, char separator);
// The branches joined into a group again, closed by "~END".
std::string group_join(const std::vector<std::string>& branches, char separator);
// A branch's header ("~ELSE 2=1") and its parts.
struct Branch {
  std::string keyword;     // "IF" or "ELSE", as written, without the "~"
  std::string condition;   // after the first blank
  std::vector<std::string> parts;
};
Branch branch_read(std::string_view branch, char separator);
std::string branch_write(const Branch& b, char separator);
// The branch list's line: the keyword and the condition, or only what
// follows the condition's last "=" when it has one.
std::string branch_list_text(const Branch& b);

// The part centred: blanks taken off both ends and, when it is shorter
// than 80, (80 - length) / 2 blanks put in front.
std::string part_centred(std::string_view part);

// The wrap after a character typed at byte offset `at`: the byte where the
// word being typed starts, when the blank before it lies right of the wrap
// indent (a column); npos otherwise (nothing moves).
size_t wrap_point(std::string_view part, size_t at, int indent);

}  // namespace zq
