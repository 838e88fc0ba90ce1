// The statistics entries of a table (field 9's list): each a numbered
// entry on the down side (numbers 1 to 8: columns behind the down codes)
// or the across side (9 to 16: rows behind the across codes). An entry
// adds, at most once per case in each of its cells, 1, the factor weight
// F, the case weight W or W / F (the across side's quantity entries the
// increment over the item's quantity); entries D, E, F, N and J, K, L, P
// take their values in the walk's second run; an entry with the modifier
// x counts in the third run the cases that fail the table's filter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tab/engine/tabcase.h"
#include "tab/spec/tabspec.h"

namespace zq {

struct StatEntry {
  int number = 0;      // 1 .. 16
  bool down = true;
  int slot = 0;        // its column (down) or row (across)
  char modifier = 0;   // upper case
  bool z = false;
  bool second = false; // asks for the second run
};

struct TableStats {
  std::string list;
  int across = -1, down = -1;
  std::vector<StatEntry> entries;
  bool second_run = false;
  bool inverted_run = false;  // an entry has the modifier x
  int64_t key_limit = 0;      // the base keys a case may count (read with the list)
  // The entries laid out for stats_add_distinct, made with the list: each
  // entry's cell side, and the cells where an across and a down entry
  // cross with the entry whose value reaches them first. Usable only when
  // every entry's value is 1, F, W or W / F and the table is of a kind
  // that counts once a case without quantities (not Z, I or i).
  // Each value is which of 1, F, W and W / F the entry adds (0 to 3).
  struct Side {
    int slot;   // the entry's column (down) or row (across), inside the table
    int value;
  };
  struct Cross {
    int64_t key;
    int value;
  };
  bool distinct_usable = false;
  std::vector<Side> down_sides, across_sides;
  std::vector<Cross> crosses;
};

// Parses the table's list (again only when it or the questions changed).
void stats_setup(TableStats& s, const TableEntry& t, int across_width, int down_width);
// The entries of one pair of items in the cells of codes a and d, in run
// 1 (every entry as itself), 2 (the entries without x, numbered 16 up) or
// 3 (the entries with x, as themselves).
void stats_add(TableStats& s, TableEntry& t, int a, int d, double f, double w, double inc, const TabItem& across,
               int run);
// The entries of a case's pairs in run 1 when each entry's value depends
// only on F and W (s.distinct_usable): the cells of the distinct across
// positions as (a count), of the distinct down positions ds and the
// crossings, each added once, as stats_add over the pairs would. False
// when the case's cells might pass the key limit (nothing is added: the
// caller takes stats_add).
bool stats_add_distinct(const TableStats& s, TableEntry& t, const int* as, size_t na, const int* ds, size_t nd,
                        double f, double w);
// Forgets the statistics cells the table counted for the case.
void stats_case_end(TableEntry& t);
// The number of an entry letter (0 for a blank).
int stat_number(unsigned char c);

}  // namespace zq
