// A text dump of a set of table results (tab/engine/results.h), for tests
// and for a person reading the counts: the directory's files, each table's
// questions and dimensions, and its cells row by row (row = the across
// position, a cell per down position), with %g numbers. Needs the
// compiled questionnaire and table specification loaded, so that each
// table's rows and columns follow from its text.
//
//   file 1: tables 0 + 2
//   table 1: across 1 down 6 kind ' ' rows 4 cols 3
//     row 0: 0 0 0
//     row 1: 0 3 0
//   ...
#pragma once

#include <cstdio>
#include <string>

#include "tab/engine/results.h"
#include "tab/spec/tabspec.h"

namespace zq::test {

inline std::string cell_text(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.10g", v);
  return b;
}

inline std::string results_dump(const std::string& base) {
  ResultsSet set;
  std::string why = results_read(base, tab_spec().width, set);
  if (!why.empty()) return why + "\n";
  std::string out;
  int number = 0;
  for (size_t f = 0; f < set.tables.size(); ++f) {
    out += "file " + std::to_string(f + 1) + ": tables " + std::to_string(set.files[f].first) + " + " +
           std::to_string(set.files[f].second) + "\n";
    for (const ResultsSet::Table& t : set.tables[f]) {
      TableEntry e = table_entry_of(t.text, true);
      int32_t rows = 0;
      int32_t cols = tab_table_size(e, rows);
      out += "table " + std::to_string(++number) + ": across " + std::to_string(e.across) + " down " +
             std::to_string(e.down) + " kind '" + e.kind + "' rows " + std::to_string(rows) + " cols " +
             std::to_string(cols) + "\n";
      if (static_cast<int64_t>(rows) * cols != static_cast<int64_t>(t.cells.size())) {
        out += "  cells " + std::to_string(t.cells.size()) + " do not fit\n";
        continue;
      }
      for (int32_t r = 0; r < rows; ++r) {
        out += "  row " + std::to_string(r) + ":";
        for (int32_t c = 0; c < cols; ++c) out += " " + cell_text(t.cells[static_cast<size_t>(r * cols + c)]);
        out += "\n";
      }
    }
  }
  return out;
}

}  // namespace zq::test
