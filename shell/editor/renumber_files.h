// The files a renumbered specification includes: the files its include
// lines name ("/INCLUDE name", and "/~MAIN name" in the file being edited),
// each read once, and written again when renumbering changed them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

struct IncludedFile {
  std::string path;
  int width = 3;                        // the number width of its lines
  int include_line = 0;                 // the line of the edited file that leads to it
  int parent = -1;                      // the file that names it (its index), -1: the edited file
  int parent_line = 0;                  // the line of that file that names it (from 1)
  bool through_main = false;            // reached through "/~MAIN": read for its references only
  std::vector<std::string> lines;
};

// The name an include line gives (its keyword taken off): up to "(", or
// when there is none up to the first blank; empty for any other line.
std::string include_name(std::string_view line, bool main_too);

// The files that lines (those of the file at own_path) name, then the files
// they name in turn, each once. A name resolves as name + ".SPC" in the
// job's specification directory; a name with a directory in it, one that
// is not there and a link are said ("No file matches") and passed over,
// as is an include that leads back to a file being read. A file reached
// through "/~MAIN" may include the edited file: that is no loop. Only the
// include lines from..to (line numbers) of the edited file are followed.
std::vector<IncludedFile> included_files(const std::vector<std::string>& lines, std::string_view own_path,
                                         int from = 1, int to = 0xFFFF);

// The file that line (from 1) of file parent (-1: the edited file) names,
// -1 when it names none that was read.
int included_at(const std::vector<IncludedFile>& files, int parent, int line);

// Writes a file's lines again, the old file kept as its backup: false (said)
// when it could not be written.
bool included_file_write(const IncludedFile& f, const std::vector<std::string>& lines);

}  // namespace zq
