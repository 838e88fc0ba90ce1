// Layout of the layer's shared files, and the steps its parts share. Only
// the network layer's own sources include this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/net/netshell.h"

namespace zq {

// ZQ$CONN.SYS
//   byte c (1..250)           journal flag of connection c: 0 none, 1 the
//                             journal may hold before-images, 2 being rolled back
//   256 + (c - 1) * 64        record of connection c:
//     +0  u8   1 while in use        +1  u8  reserved
//     +2  u16  station number        +4  u32 process id
//     +8  24   login name (NUL-padded)
//     +32 32   host name (NUL-padded)
//   lock kSlotLock + c        held by the station on connection c
//   lock kJournalLock + c     held by whoever may write journal c: the live
//                             station of c, or a station rolling it back
constexpr uint64_t kConnRecordBase = 256;
constexpr uint64_t kConnRecordSize = 64;
constexpr uint64_t kSlotLock = 1ull << 30;
constexpr uint64_t kJournalLock = (1ull << 30) + 4096;

// ZQ$SEMA.SYS
//   kSemEntrySize bytes per entry i from 0:
//     +0   u8  name length (0: never used)   +1  254 name
//     +256 i16 value                         +258 u16 generation
//     +260 u32 reserved
//   lock kSemTableLock          exclusive to change the table, shared to read
//   lock kPresence + i*256 + c  shareable, held while connection c has entry i open
constexpr int kSemEntries = 1024;
constexpr uint64_t kSemEntrySize = 264;
constexpr uint64_t kSemTableLock = 1ull << 30;
constexpr uint64_t kPresence = 1ull << 32;

// ZQ$TTSF.SYS: 256-byte records from 0: +0 u8 name length (0 free),
// +1 u8 attributes, +2 254 name (as net_file_name gives it).
constexpr uint64_t kAttrRecordSize = 256;
constexpr uint64_t kAttrTableLock = 1ull << 30;

// ZQHLDnnn.SYS: 256-byte slots from 0: +0 u8 name length (0 free),
// +1 u8 lock directive, +2 254 name.
constexpr uint64_t kHoldSlotSize = 256;

// Internal waits on the layer's own short critical sections, in milliseconds.
constexpr int kShortWaitMs = 10000;

std::string net_conn_file_path(const std::string& root, const char* file);
std::string net_holder_path(int connection);
std::string net_journal_path(int connection);

// Writes the journal flag of a connection under the lock of its byte.
bool net_set_journal_flag(int connection, uint8_t value);
// Takes this station's own journal at start-up, rolling back what a dead
// station on the same connection left. False with last_error on failure.
bool net_claim_own_journal();
// Rolls back the journal of another connection when nobody owns it.
// 0 done or nothing to do, 1 someone owns it, 255 failure (last_error).
uint8_t net_recover_connection(int connection);
// Applies a journal backwards and empties it. 0, or 255 with last_error.
uint8_t net_journal_rollback(int journal_fd, const std::string& journal_path);

// Ends the program with the journal error in last_error.
[[noreturn]] void net_fail_transaction_files();

// One journal record (layout in netjournal.cpp).
std::vector<unsigned char> net_journal_record(uint8_t kind, std::string_view name, uint64_t where,
                                              const void* data, uint32_t length, uint32_t written = 0);

// Releases every logged record now (end of transaction, end of job).
void net_release_deferred();
void net_release_all_records();

}  // namespace zq
