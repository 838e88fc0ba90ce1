// The printed listing of the analysis modules (ANALYSE, TABWEIGHT): lines
// sent to the printer while printing is on, and kept for the tests.
#pragma once

#include <initializer_list>
#include <string>

#include "tab/spec/tabsay.h"

namespace zq {

struct TabListing {
  bool printing = false;
  std::string text;   // every line listed in the run
};
TabListing& tab_listing();

void tab_list_begin(bool printing);
void tab_list_line(const std::string& line);
void tab_list_end();
// A line of text in columns: each piece from its column (1-based), the
// line's end blank-cut.
std::string tab_columns(std::initializer_list<std::pair<int, std::string>> pieces);

}  // namespace zq
