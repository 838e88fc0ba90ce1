// The code walk of one table for one case (the per-case tabulation's inner
// part, tabcase.h): the items of the across and the down answer paired and
// counted into the table's cells, with the bitmap, the extreme values and
// the statistics entries. Code outside the engine folder uses tabcase.h.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tab/engine/stats.h"
#include "tab/engine/tabcase.h"
#include "tab/spec/tabspec.h"

namespace zq {

struct Walk {
  TableEntry* t = nullptr;
  double weight = 1, f = 1, value = 1;
  int across_width = 0, down_width = 0;
  TableStats* stats = nullptr;    // the table's own, kept from case to case
  // The case serial as the table's walk began: it changes with every case
  // and whenever the case's answers change within it (derived answers put
  // in and taken out).
  uint64_t serial = 0;
  int total = 0;                  // the total's question number (Q + 1)
  // The table's weight lists (fields 5 and 7 and the U letter) by number:
  // tables with the same number share one weight per case; -1 none.
  int weight_list = -1;
  std::vector<int64_t> touched;   // bitmap bits set this case
  std::vector<TabItem> across_items;  // the across items, when the down part's would displace them
  std::vector<int> down_positions;     // the down items' cells

};

// The answer of question q for the walk (without its end mark).
std::string_view tab_answer(int q);
// Part k (from 1) of question q's loop passes of level 1; the whole
// answer for k 0 and for a question outside every loop.
std::string_view tab_pass_part(int q, int k);

// The case weight of the table (F x P x V), for loop pass k (0 the whole
// answers): the last question of each weight list is read in the pass.
void walk_weight(Walk& w, int k);
// Walks the items of the two answer parts: run 1 counts the cells, runs 2
// and 3 only the statistics entries.
void walk_codes(Walk& w, std::string_view across, std::string_view down, int run);
// The same for the whole answers of the table's across and down questions.
void walk_whole(Walk& w, int run);
// What the short road reads of a plain table once it is set up, kept side
// by side for the tables of a pass so that a case reads one small record
// a table instead of its entry and its set-up.
struct PlainRoad {
  int number = 0;        // the table's number; 0 while it is not on the road
  int filter = -1;       // the number of its filter text, -1 none
  int weight_list = -1;  // as in Walk
  int across = 0, down = 0;
  int across_width = 0, down_width = 0;
  int total = 0;
  int cols = 0;
  double* cells = nullptr;
  TableStats* stats = nullptr;  // its statistics entries, when it has any
  // The roads from this one on that share its filter, weight lists and
  // across question (tabcase.cpp finds them once the pass's tables are
  // set up): counted as one run.
  int run = 1;
};
// The whole answers of the n plain tables of roads[0 .. n) (no bitmap or
// extreme values, no statistics entries but those whose values do not
// depend on the items), which share one filter, one weight list and one
// across question, tables[k] the table of roads[k], in run 1: each pair's
// increment added straight into its cell, a code outside its axis said
// and counted at 0, and the entries' cells counted once a case, as the
// walk of walk_whole does. The across items are taken once for them all;
// the walk's serial and weights, set for the first, serve them all; each
// table's statistics cells are forgotten at its end.
void walk_plain_run(Walk& w, const PlainRoad* roads, TableEntry* tables, size_t n);
// True when the weight of list w.weight_list for the whole answers is
// already worked out for the walk's serial: w's weights are then set.
bool walk_weight_kept(Walk& w);
// Ends the table's walk for the case: its bitmap cleared.
void walk_end(Walk& w);
// Forgets the answer parts read (a new run).
void walk_reset();
// The number of a table's weight lists, the same for every table with the
// same lists; -1 for a table without weights.
int walk_weight_list(const TableEntry& t);
// Room for the items of questions up to q (made once per table's set-up,
// so that the walk need not ask).
void walk_questions_room(int q);

}  // namespace zq
