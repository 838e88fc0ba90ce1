// The counts of PSPP's CROSSTABS tables, read from its CSV output (pspp -o
// out.csv): each table by its title ("age × gender"), its cells by row
// value and column value. Rows and columns PSPP leaves out (no case has the
// value) are not there: they count 0.
#pragma once

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zq::test {

using PsppCells = std::map<std::pair<int, int>, double>;

inline std::map<std::string, PsppCells> pspp_crosstabs(const std::string& csv) {
  std::map<std::string, PsppCells> out;
  std::istringstream in(csv);
  std::string line;
  PsppCells* table = nullptr;
  std::vector<int> columns;
  while (std::getline(in, line)) {
    if (line.rfind("Table: ", 0) == 0) {
      std::string title = line.substr(7);
      table = title.find(" × ") != std::string::npos ? &out[title] : nullptr;
      columns.clear();
      continue;
    }
    if (!table || line.empty()) continue;
    std::vector<std::string> f;
    std::stringstream ls(line);
    std::string cell;
    while (std::getline(ls, cell, ',')) f.push_back(cell);
    // The line of the column values: three empty fields, then the values.
    if (f.size() > 3 && f[0].empty() && f[1].empty() && f[2].empty() && columns.empty() && !f[3].empty() &&
        std::isdigit(static_cast<unsigned char>(f[3][0]))) {
      for (size_t k = 3; k < f.size(); ++k) columns.push_back(f[k].empty() ? -1 : std::atoi(f[k].c_str()));
      continue;
    }
    if (f.size() > 3 && f[2] == "Count" && !f[1].empty()) {
      int row = std::atoi(f[1].c_str());
      for (size_t k = 3; k < f.size() && k - 3 < columns.size(); ++k)
        if (columns[k - 3] >= 0) (*table)[{row, columns[k - 3]}] = std::atof(f[k].c_str());
    }
  }
  return out;
}

}  // namespace zq::test
