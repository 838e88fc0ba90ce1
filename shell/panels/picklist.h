// The pick list: items in columns inside the current window, with a scroll
// bar, a cursor item, marks for multiple choice, incremental search by
// typing and the mouse. The caller opens and sizes the window; the pick
// list fills it and runs until the user chooses or cancels.
//
// Items are numbered 1 .. count - 1. Where their texts come from is the
// item mode (the strings counted from 0, so item 1 is element 0):
//   kPickStrings   0   element number - 1 of the strings
//   kPickIndexed  -1   element marks[number - 1] of the strings
//   kPickMarked   -2   the number-th element of the strings whose mark (by
//                      element) is set
//   kPickField    -3   item number of a panel field's definition, up to its
//                      first bar
//   kPickDirective -4  the same for a directive text given directly
//   n > 0              fixed-width items: the n characters at n x (number - 1)
//                      of the text
// Within an item text the character 255 separates search columns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr int kPickStrings = 0, kPickIndexed = -1, kPickMarked = -2, kPickField = -3, kPickDirective = -4;

// Flags.
constexpr int kPickInsert = 0x01;    // insert returns count (the cursor item kept in `inserted`)
constexpr int kPickDelete = 0x02;    // delete returns minus the cursor item
constexpr int kPickSearchLine = 0x04;  // " Search:" and the search text below the list
constexpr int kPickFullText = 0x08;  // the cursor item's whole text below the list
constexpr int kPickMarks = 0x10;     // several marks: Enter, insert, delete and clicks mark
constexpr int kPickOneMark = 0x20;   // one mark that follows the cursor (without 0x10)
constexpr int kPickMarkMoves = 0x40; // after marking or unmarking, the next item
constexpr int kPickNoWait = 0x100;   // act as if Enter were pressed
constexpr int kPickWhole = 0x200;    // the whole window: no frame, no search or text line

struct PickList {
  int count = 1;                                   // items 1 .. count - 1
  int start = 1;                                   // the cursor item at the start
  int flags = 0;
  int mode = kPickStrings;
  const std::vector<std::string>* strings = nullptr;  // modes 0, -1, -2
  std::string_view text;                           // mode -4: the directive; n > 0: the items
  int field = -1;                                  // mode -3: the panel field
  // The marks of kPickMarks and kPickOneMark, by item number (at least
  // count entries); modes -1 and -2 read them by element instead.
  std::vector<int16_t>* marks = nullptr;
  int columns = 1;
  int inserted = 0;                                // out: the cursor item when insert returned count
};

// The chosen item number; 0 when cancelled or when the list is empty;
// count after insert with kPickInsert; minus the item after delete with
// kPickDelete.
int list_search(PickList& list);

// The text of item number.
std::string list_item(const PickList& list, int number);

}  // namespace zq
