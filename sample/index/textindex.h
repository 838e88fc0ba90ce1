// Search indexes of a sample file: the descriptors of its indexes and, for
// each index, the keys (telephone numbers and other texts of a record's
// CATI_ section) that lead to records.
//
// Record 5 of a sample file holds the descriptors (a raw record of type 64):
//   6 + 32n   descriptor n (as many as fit the record):
//     0  2  flags: 0x8000 in use; 1, 2 and 4 the index's own flags
//     2  2  the field of the CATI_ section that gives the keys
//     4  4  the index's entry record (0: not made yet)
//     8 20  name, filled with zero bytes
// An index's entries are one logical record of type 64 (with the record
// type bits set while it is read and written): entries of the key, a zero
// byte and the 32-bit record number, in the order they were added.
//
// This is the simple form of the index: a lookup reads the index's whole
// entry record, so it suits samples of a few thousand keys per index.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sample/files/smsfile.h"

namespace zq {

constexpr uint32_t kIndexRecord = 5;
constexpr uint16_t kIndexInUse = 0x8000;
constexpr int kIndexNameMax = 20;

struct IndexDesc {
  uint16_t flags = 0;    // 1, 2, 4: the index's own flags
  uint16_t field = 0;    // the CATI_ field of the keys
  uint32_t entries = 0;  // the entry record, 0 none yet
  std::string name;
};

// The number of descriptors record 5 holds.
int SMSIndexCount(const SMSDesc& d);
// 1 with descriptor n, 0 when n is outside the record or not in use.
int SMSIndexDescGet(SMSDesc& d, int n, IndexDesc& out);
// Writes descriptor n (in use from then on); 0 when n is outside the record.
int SMSIndexDescPut(SMSDesc& d, int n, const IndexDesc& desc);
// Makes index n's entry record when it has none; its record number (0 when
// the descriptor is not in use).
uint32_t index_create(SMSDesc& d, int n);
// 1 added (or already there for that record), 0 when the key leads to
// another record already or there is no such index. The entry record is
// made with the first key.
int index_add(SMSDesc& d, int n, std::string_view key, uint32_t record);
void index_remove(SMSDesc& d, int n, std::string_view key, uint32_t record);
// Replaces every entry of index n: the new entry record is written first
// and the descriptor switched to it, then the old one is freed, all in one
// transaction, so that the index is never without entries. 1, or 0 when
// there is no such index or the new record cannot be written (nothing
// changed).
int index_replace(SMSDesc& d, int n, const std::vector<std::pair<std::string, uint32_t>>& entries);
// The records of index n's entry record chain (empty when it has none).
std::vector<uint32_t> index_records(SMSDesc& d, int n);
// The next record after previous (0: the first) whose key this is; 0 at
// the end.
uint32_t index_lookup(SMSDesc& d, int n, std::string_view key, uint32_t previous);
// The records of index n whose keys the test accepts, in the index's
// order (at most `most`): a search that compares keys as a person types
// them, with the index read once under a shared lock.
std::vector<uint32_t> index_matching(SMSDesc& d, int n, const std::function<bool(std::string_view key)>& accepts,
                                     size_t most);

}  // namespace zq
