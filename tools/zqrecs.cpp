// zqrecs: builds a random file of fixed-length records (a job configuration
// file, the printer files of the demo installation) from a text description.
//
//   zqrecs -o OUTPUT SOURCE
//
// Source: first (after comments) a line "RECORDS <length> <count> <fill>",
// fill being "blank" or "zero"; then lines "<record> <text>": the text (the
// rest of the line after one blank, \xHH the byte HH, \\ a backslash, "|"
// followed by a column number n pads the text with the fill up to column
// n) written from the record's start. Lines beginning with "##" and empty
// lines are comments. Records are numbered from 1; the file has count
// records, more when a record beyond them is given.
#include "tools/source_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using zq::tools::fail;

std::string text_of(const std::string& s, char fill, const std::string& where) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '|') {
      char* end = nullptr;
      long col = std::strtol(s.c_str() + i + 1, &end, 10);
      if (end == s.c_str() + i + 1 || col < 1) fail(where, "| must be followed by a column number");
      if (static_cast<size_t>(col - 1) > out.size()) out.resize(static_cast<size_t>(col - 1), fill);
      i = static_cast<size_t>(end - s.c_str()) - 1;
    } else if (s[i] == '\\') {
      out += zq::tools::escape_at(s, i, where);
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  zq::tools::ToolArgs args = zq::tools::one_source_args(argc, argv, "zqrecs");
  long length = 0, count = 0;
  char fill = 0;
  std::vector<std::string> records;
  zq::tools::each_source_line(args.source, [&](const std::string& line, const std::string& where) {
    if (length == 0) {
      char kind[16] = {};
      if (std::sscanf(line.c_str(), "RECORDS %ld %ld %15s", &length, &count, kind) != 3 || length < 1 ||
          length > 65535 || count < 0 || (std::strcmp(kind, "blank") && std::strcmp(kind, "zero")))
        fail(where, "the first line must be RECORDS <length> <count> blank|zero");
      fill = kind[0] == 'b' ? ' ' : '\0';
      records.assign(static_cast<size_t>(count), std::string(static_cast<size_t>(length), fill));
      return;
    }
    char* end = nullptr;
    long r = std::strtol(line.c_str(), &end, 10);
    if (end == line.c_str() || r < 1 || r > 100000) fail(where, "a line must begin with its record number");
    std::string text = text_of(*end == ' ' ? end + 1 : end, fill, where);
    if (static_cast<long>(text.size()) > length) fail(where, "the text is longer than a record");
    if (static_cast<size_t>(r) > records.size())
      records.resize(static_cast<size_t>(r), std::string(static_cast<size_t>(length), fill));
    records[static_cast<size_t>(r - 1)].replace(0, text.size(), text);
  });
  if (length == 0) fail(args.source, "no RECORDS line");
  std::string out;
  for (const std::string& rec : records) out += rec;
  zq::tools::write_output(args.output, out);
  return 0;
}
