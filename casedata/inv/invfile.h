// The inverted response file (a data file's name with ".INV", job file
// kind INV): the answers of a data file kept question by question, so that
// an analysis reads only the questions it needs. TABINV reads it case by
// case; RECODE, ANALYSE and TABWEIGHT read it and add the answers of the
// questions they construct. A random file of 256-byte records numbered
// from 1, numbers little-endian:
//
//   record 1 (the header)
//     0    u32  the cases the file holds (cases are numbered 1 .. this)
//     4    u32  Q, the highest question it has a slot for
//     248  u32  the records in use (header, slots and blocks); a new block
//               is the record after them
//     252  "LN" (the mark of a derived data file)
//   records 2 .. 2 + (Q + 1) div 64, the slots: question q's first block
//     (u32, 0 when it has none) at byte 4 x ((q + 1) mod 64) of record
//     2 + (q + 1) div 64
//   a block (any further record)
//     0    252 bytes of its question's chain
//     252  u32  the next block of the chain (0: the last)
//
// A question's chain holds its answers case by case from case 1, running
// on from block to block: each answer a u32 length and its bytes (without
// the answer-end mark). A chain shorter than the file's cases gives the
// later cases empty answers.
//
// The file is written by one module at a time (the analysis modules run on
// a job's data alone); reading and writing go through the handle's channel.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "casedata/qdt/qdt.h"

namespace zq {

constexpr int kInvRecord = 256;
constexpr int kInvBlockData = 252;

// Where a chain is read or written: its current block and the byte in it.
struct InvCursor {
  uint32_t block = 0;
  int offset = 0;
  std::vector<unsigned char> bytes;  // the block as read (or being written)
  int32_t answers = 0;               // answers passed (read) or held (written)
};

struct InvFile {
  QdtHandle* handle = nullptr;
  int32_t cases = 0;
  int32_t questions = 0;
  uint32_t records = 0;
  // Reading: the questions listed, with their cursors; the case last read
  // (0 before the first, -1 after the last).
  std::vector<int> listed;
  std::vector<InvCursor> reading;
  int32_t current = 0;
  // Writing: the chains being written.
  std::map<int, InvCursor> writing;
};

// A new, empty file for questions 1 .. q in the handle (a kQdtPlain handle
// on the file's path): what was there is gone.
void inv_create(InvFile& f, QdtHandle& h, int questions);
// Takes the header of the file in the handle: 0 it holds cases, 1 it has
// none, -1 it is no inverted file (no header mark).
int qdt_refresh_header(InvFile& f, QdtHandle& h);

// The questions read by inv_case_next, their chains from their first case.
void inv_list(InvFile& f, const std::vector<int>& questions);
// The next case: each listed question's answer into answers[q] (with its
// end mark; answers has count + 1 entries, answers[0] the case number):
// true; false after the last case (the position is then -1).
bool inv_case_next(InvFile& f, int count, std::vector<std::string>& answers);

// Adds question q's answer of the next case to its chain (its chain begins
// afresh, at case 1, when the question is first written in this run): false
// when q has no slot.
bool InvertAddAnswer(InvFile& f, int q, std::string_view answer);
// The chains written so far are to hold n more empty answers each.
void inv_chains_pad(InvFile& f, int32_t n);
// Writes what the chains hold and the header; the file then has as many
// cases as its longest chain (or as before).
void inv_chains_flush(InvFile& f);

}  // namespace zq
