// The file selection window: the lookup key on a file-name field ("F")
// opens it; the user may edit a wildcard pattern, sees the matching files
// in a sorted pick list and picks one. The modifiers of the field's
// definition say which directory and extension to offer:
//   E ext   the pattern's extension (default "*")
//   J text  names begin with the current data name and text
//   G n     only files longer than n bytes (0: longer than 0 bytes)
//   M       names only: no pattern asked; listed and returned without
//           extension and directory
//   m n     the directory is data path n (-1: the configuration directory)
//   P dir   the directory given (a drive letter put in front when it has none)
// Patterns match names whatever their case; names are listed and returned
// whole, as the directory holds them (long names and names with blanks
// too), the pattern's directory in front.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

// The chosen file's name, or "" when cancelled.
std::string file_select(int field);

// True when the name matches the pattern ("*" and "?"), ignoring case.
bool file_pattern_match(std::string_view pattern, std::string_view name);
// The ordinary files of a directory that match the pattern and are longer
// than min_size bytes, sorted by name (the stem, then the extension,
// ignoring case). False when the directory cannot be read.
bool file_list(const std::string& directory, std::string_view pattern, long long min_size,
               std::vector<std::string>* names);

}  // namespace zq
