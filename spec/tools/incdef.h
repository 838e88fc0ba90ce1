// INCDEF: the include definitions editor. An include definition file
// (.INC, text) lists the data sources that the tabulation modules process
// together; each entry names a data file and may carry a description, a
// filter and a condition. Lines, by their first character (either case):
//   "* text"   the next entry's description (the text from the third character)
//   "G:text"   the next entry's filter (the text after the first ':')
//   "J:text"   the data file, which completes the entry
//   "C:text"   the condition of the entry completed last (passed over
//              before the first entry)
// Empty lines are passed over; other lines too (the user is told, with the
// first one's number, since saving leaves them out). An entry is written
// as those of its lines whose text is not empty, in that order (the lines
// of message 379 give the four prefixes).
//
// The module asks for a name (".INC" added; a name with a directory must
// lie in the job's directories, any other is in data path 5), reads the
// file or offers to create it, lists the entries in a list box (Enter
// changes one, Ins adds one, Del deletes one, Esc ends), and at the end
// asks whether to save. A file of more entries than setting 274 allows, or
// of a line longer than an entry's field, is refused for editing (saving
// would lose what it holds). The file is written beside and replaced
// whole; when another station saved it meanwhile the user is asked first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/core/modules.h"

namespace zq {

struct IncEntry {
  std::string description, filter, file, condition;
};

constexpr size_t kIncFieldLimit = 250;  // the longest text of an entry's field

struct IncRead {
  std::vector<IncEntry> entries;
  int passed_over = 0;       // the first line passed over (0 none)
  int too_long = 0;          // the first line longer than a field holds (0 none)
  bool too_many = false;     // more entries than the most
};
// The entries of a file's text (at most `most` are kept).
IncRead incdef_parse(std::string_view text, size_t most);
// The text of the entries.
std::string incdef_text(const std::vector<IncEntry>& entries);
// The list box's line of an entry.
std::string incdef_row(const IncEntry& e);

// The host path of a name typed: empty when it is refused (a directory
// outside the job's directories).
std::string incdef_path(std::string_view name);

// The editor on a file name (asked for when empty); false when nothing was
// edited. The name is given back with ".INC" as it was chosen.
bool incdef_edit(std::string& name);
// The panels' editor of a definition-file field: 'I' runs the editor.
bool incdef_definition_editor(char which, std::string& name);

int INCDEF(ModuleCall& call);

}  // namespace zq
