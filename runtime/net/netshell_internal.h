// Layout of the layer's shared files, and the steps its parts share. Only
// the network layer's own sources (and its tests) include this.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/net/netshell.h"

namespace zq {

// ZQ$CONN.SYS, laid out whole (kConnFileSize bytes) by the first station.
// On a local file system every station maps it and works on its words with
// atomic operations; on a network file system each word is read and written
// under a lock of its own (the plain path).
//   0        u32 magic "ZQCN"              4  u32 layout version
//   8        u64 next commit sequence number
//   16       u64 next waiting turn
//   24       u64 publication requests: a waiter that wants to name the
//                holder bumps it, and holders publish what they hold
//   32       u64 connections whose applying word is set
//   40       40  boot id of the machine the stations run on (text)
//   4096 + c*8       u64 applying word of connection c: 0, or the sequence
//                    number of the commit it is applying (while the number is
//                    being taken, a number no greater than it)
//   6144 + c*8       u64 the lock files connection c has opened, one bit
//                    each, set once it holds its presence byte in the file
//                    (cleared when a station claims c)
//   8192 + (c-1)*64  record of connection c:
//     +0  u8   1 while in use        +1  u8  reserved
//     +2  u16  station number        +4  u32 process id
//     +8  24   login name (NUL-padded)
//     +32 30   host name (NUL-padded)
//     +62 u16  the user number signed on there (0 nobody)
//   32768 + c*32     waiting slot of connection c: +0 u64 lock key,
//                    +8 u64 turn, +16 u64 directive (0: not waiting), +24
//                    u64 its wake-ups: the station sleeps on its low half
//                    while it waits, and who lets it go on bumps it
//   40960 + b*32     stations waiting in bucket b (0..1023): one bit per connection
//   73728 + b*8      not used (layout 3 counted each bucket's changes here)
//   80       u64 syncs of data files under way (checkpoints, replays): a
//                station that commits while it is not 0 syncs its log before
//                it writes in place
//   88       32  connections whose early word is set: one bit each
//   120      u64 settlements: bumped as a commit is settled; stations that
//                wait for commits to settle sleep on its low half
//   81920 + c*8      u64 settled word of connection c: every commit of c up
//                    to this sequence number is in c's log on the disk, and
//                    so is every commit it read from
//   86016 + c*8      u64 early word of connection c: the sequence number of
//                    its commit whose locks went before the commit was
//                    settled (0: none); set before that commit's first write
//                    in place, cleared once it is settled
//   98304 + c*1024   the locks connection c holds, written as it takes and
//                    releases them (memory only, no system call), for the
//                    lock report and the search for waits in a circle:
//     +0  u64  locks it holds that are not listed here (its holder file
//              lists them when asked)
//     +8  u64  slots in use
//     +16 63 slots of 16 bytes: +0 u64 the lock's key (0: free),
//              +8 u64 its directive
// Locks:
//   kSlotLock + c      held by the station on connection c
//   kClearLock + c     held by a station that clears what a dead station of
//                      c left, or that claims c (it clears first)
//   kLayoutLock        the layout of a new file and the check after a restart
//   kWordLock + at     the word at that offset (plain path)
constexpr uint32_t kConnMagic = 0x4E43515A;  // "ZQCN"
constexpr uint32_t kConnVersion = 4;
constexpr uint64_t kConnCommitSeq = 8;
constexpr uint64_t kConnTurn = 16;
constexpr uint64_t kConnPublish = 24;
constexpr uint64_t kConnApplyingCount = 32;
constexpr uint64_t kConnBootId = 40;
constexpr size_t kBootIdSize = 40;
constexpr uint64_t kApplyingBase = 4096;
constexpr uint64_t kLockFilesBase = 6144;
constexpr uint64_t kConnRecordBase = 8192;
constexpr uint64_t kConnRecordSize = 64;
constexpr uint64_t kWaitSlotBase = 32768;
constexpr uint64_t kWaitSlotSize = 32;
constexpr int kWaitBuckets = 1024;
constexpr uint64_t kBucketMaskBase = 40960;
constexpr uint64_t kConnDataSyncs = 80;
constexpr uint64_t kConnEarlyMask = 88;
constexpr uint64_t kConnSettlements = 120;
constexpr uint64_t kSettledBase = 81920;
constexpr uint64_t kEarlyBase = 86016;
constexpr uint64_t kHeldBase = 98304;
constexpr uint64_t kHeldAreaSize = 1024;
constexpr int kHeldListed = 63;
constexpr uint64_t kConnFileSize = 356352;
constexpr uint64_t kSlotLock = 1ull << 30;
constexpr uint64_t kClearLock = (1ull << 30) + 4096;
constexpr uint64_t kLayoutLock = (1ull << 30) + 8192;
constexpr uint64_t kWordLock = 1ull << 31;

// The lock files ZQ$LK00.SYS .. ZQ$LK63.SYS: a logical record is a lock of
// one byte, in the file and at the offset that its name's key gives. The
// records are spread over several files so that the kernel's list of locks
// of each stays short.
constexpr int kLockFiles = kNetLockFiles;
inline int lock_file_of(uint64_t key) { return static_cast<int>(key >> 58) % kLockFiles; }
inline uint64_t lock_offset_of(uint64_t key) { return key & ((1ull << 62) - 1); }
// Above the records' offsets, each station holds a byte of every lock file
// it has opened: its presence, on the same open file as its record locks
// there. A dying process lets go of its files one after another (the
// connection file, where its slot is, may come last), but of a file's
// locks all at once: a record lock of a dead station is free only once its
// presence byte in that file is free as well.
inline uint64_t lock_presence_of(int connection) { return (1ull << 62) + static_cast<uint64_t>(connection); }
inline uint64_t lock_files_word(int connection) { return kLockFilesBase + static_cast<uint64_t>(connection) * 8; }
inline int bucket_of(uint64_t key) { return static_cast<int>(key % kWaitBuckets); }

// ZQ$SEMA.SYS
//   kSemEntrySize bytes per entry i from 0:
//     +0   u8  name length (0: never used)   +1  254 name
//     +256 i16 value                         +258 u16 generation
//     +260 u32 reserved                      +264 32 connections that owe or
//                                                 are owed units (one bit each)
//   kSemBalances + (c * kSemEntries + i) * 4: +0 i16 units connection c gave
//                   less those it took, +2 u16 the entry's generation then
//   lock kSemTableLock        exclusive while the table is searched or grows
//   lock kSemEntryLock + i    exclusive while entry i is read or changed
//   lock kPresence + i*256 + c  shareable, held while connection c has entry i open
constexpr int kSemEntries = 1024;
constexpr uint64_t kSemEntrySize = 320;
constexpr uint64_t kSemBalances = 1ull << 24;
constexpr uint64_t kSemTableLock = 1ull << 30;
constexpr uint64_t kSemEntryLock = (1ull << 30) + 4096;
constexpr uint64_t kPresence = 1ull << 32;

// ZQ$TTSF.SYS: 256-byte records from 0: +0 u8 name length (0 free),
// +1 u8 attributes, +2 254 name (as net_file_name gives it).
constexpr uint64_t kAttrRecordSize = 256;
constexpr int kAttrRecords = 65536;  // records past these are not looked at
constexpr uint64_t kAttrTableLock = 1ull << 30;

// ZQHLDnnn.SYS, what connection nnn holds, written when it can matter to a
// waiting station: +0 u32 magic "ZQHL", +4 u32 number of slots, then 256-byte
// slots: +0 u8 name length, +1 u8 lock directive, +2 254 name.
constexpr uint32_t kHoldMagic = 0x4C48515A;  // "ZQHL"
constexpr uint64_t kHoldHead = 8;
constexpr uint64_t kHoldSlotSize = 256;
constexpr int kHoldSlots = 64;

// ZQ$DURA.SYS: 64-byte records, one per file a checkpoint made durable:
// +0 u64 device, +8 u64 inode, +16 u64 every commit up to this sequence
// number is on the disk, +24 u64 checksum of bytes 0..23, +32 32 the start of
// the file's name (for people).
constexpr uint64_t kDurableRecordSize = 64;
constexpr int kDurableRecords = 65536;

// ---- The shared words of ZQ$CONN.SYS ----
// Maps the file on a local file system (false: the plain path).
bool net_map_shared();
void net_unmap_shared();
uint64_t shared_load(uint64_t at);
void shared_store(uint64_t at, uint64_t value);
uint64_t shared_add(uint64_t at, uint64_t delta);         // the old value
uint64_t shared_exchange(uint64_t at, uint64_t value);    // the old value
void shared_or(uint64_t at, uint64_t bits);
void shared_and(uint64_t at, uint64_t bits);
// Raises the word to at least value.
void shared_raise(uint64_t at, uint64_t value);
// Byte ranges that are not words (connection records, the boot id).
void shared_read(uint64_t at, void* out, size_t n);
void shared_write(uint64_t at, const void* data, size_t n);
// A change count (the low half of the word at `at`); sleeps while it still
// reads `seen`, at most ms milliseconds; bumps it, waking every sleeper.
uint32_t shared_count(uint64_t at);
void shared_sleep(uint64_t at, uint32_t seen, int ms);
void shared_bump(uint64_t at);

uint64_t applying_word(int connection);
uint64_t settled_word(int connection);
// Connection c's commits up to seq are settled: its settled word raised,
// and the stations that wait for a settlement woken.
void settled_raise(int connection, uint64_t seq);
// Sleeps until a commit is settled (or a millisecond has gone by), when
// none has been since the settlement count was `seen`.
void settlement_wait(uint32_t seen);
uint64_t early_word(int connection);
uint64_t held_area(int connection);
uint64_t wait_slot(int connection);
uint64_t bucket_mask(int bucket);

// True when connection c is held by a live station (not this one's own).
bool net_connection_alive(int connection);

std::string net_conn_file_path(const std::string& root, const char* file);
std::string net_holder_name(int connection);
std::string net_log_name(int connection);

// ---- Logical records ----
// The lock file descriptor of a key (opened when first needed).
int net_lock_fd(uint64_t key);
// Writes this station's holder file when what it holds has changed since.
void net_publish_holders();
// The directive under which connection c's shared list names the lock of
// that key, or 0.
uint8_t net_listed_directive(int c, uint64_t key);
// Before a record is trusted: when a connection that died was applying a
// commit, its commit is replayed first. Costs no system call while no
// station is applying one (on the mapped path). 0, or 255 with last_error.
uint8_t net_trust_dead_commits();
// net_trust_dead_commits once a lock of lock file f (open as fd) is taken:
// a station that seems alive but whose presence in that file is gone is
// dying with its record locks there already free, and is waited for and
// cleared like a dead one.
uint8_t net_trust_dead_commits_after(int fd, int f);

// ---- Waiting in a circle ----
// Whether the stations this one waits for (for the key, in that mode, at
// its turn) wait, through others maybe, for this one: what it found goes to
// net_state().circle. Reads only the shared page; a circle through a
// station that has died is not one (that station is cleared instead).
bool net_find_circle(uint64_t key, uint8_t directive);

// ---- Waiting in turn ----
// True when another station waits for the key ahead of a request that comes now.
bool net_queue_ahead(uint64_t key, uint8_t directive);
// Takes a turn in the key's queue (once; kept by later waits).
void net_queue_enter(uint64_t key, uint8_t directive);
// Waits while the station is not next, and takes the lock when it is: 0,
// 254 after the ticks, 255 on a failure (last_error); with look_for_circles,
// 253 when the station waits in a circle (net_state().circle).
uint8_t net_queue_wait(uint64_t key, uint8_t directive, uint32_t ticks, bool look_for_circles);
// took: it leaves because it has the lock (nobody behind it can go on).
void net_queue_leave(bool took = false);
// After a release: wakes the waiters of the key that may take it now.
void net_queue_released(uint64_t key);
// A dead connection's waiting slot is emptied.
void net_queue_forget(int connection);

// ---- Dead stations ----
// Clears what a dead station on connection c left (its applying commit
// replayed, its waiting slot, semaphore units, holder file and connection
// record). The caller holds c's journal lock. 0, or 255 with last_error.
uint8_t net_clear_dead(int connection);
// Finds connection c dead and clears it: 0 (also when someone else did, or
// it is alive), 255 with last_error.
uint8_t net_clear_if_dead(int connection);
// Gives back the semaphore units a dead connection took and takes back the
// ones it gave (marks it would have taken back itself).
void net_sem_settle(int connection);

// ---- The redo log ----
// One commit as the log holds it.
struct LogFile {
  uint64_t dev = 0, ino = 0;
  std::string name;  // relative to the installation root
};
struct LogWrite {
  uint16_t file = 0;
  uint64_t offset = 0;
  std::string_view bytes;  // into the log image
};
struct LogCommit {
  uint64_t seq = 0;
  int connection = 0;  // the connection whose log holds it (not in the record)
  std::vector<LogFile> files;
  std::vector<LogWrite> writes;
  // The commits it read from that were not settled when it was written:
  // (connection, sequence number). A replay after a restart leaves it out
  // when one of them did not reach the disk.
  std::vector<std::pair<int, uint64_t>> read_from;
};
struct LogImage {
  bool damaged = false;
  std::string why;          // what is wrong with a damaged log
  bool empty = false;       // no log yet (or all zeros)
  uint64_t epoch = 0;
  // Every commit of the log's connection up to this sequence number is on
  // the disk in its files (0 for a log that does not say).
  uint64_t durable_through = 0;
  std::vector<LogCommit> commits;  // of the current epoch, in order
  uint64_t end = 0;         // where the next commit goes
};
constexpr uint32_t kLogMagic = 0x4C52515A;     // "ZQRL"
constexpr uint32_t kCommitMagic = 0x4D43515A;  // "ZQCM"
constexpr uint32_t kLogVersion = 1;
constexpr uint64_t kLogHead = 512;
constexpr uint64_t kLogInitial = 256 * 1024;
constexpr uint64_t kLogMax = 16 * 1024 * 1024;  // the largest log the layer writes

// Reads a log image; never trusts a length it has not checked.
LogImage net_log_parse(std::string_view image, int connection);
// The header of a fresh epoch.
std::string net_log_header(int connection, uint64_t epoch, uint64_t size, uint64_t durable_through = 0);
// One commit record.
std::string net_log_commit(uint64_t epoch, const LogCommit& commit);

// Who may have written a redo log: its owner, group and mode (fstat).
using LogOwners = std::map<int, struct stat>;  // by connection
// Replays commits: each write into its file, found by name inside the
// installation (never through a link, never outside), when that file is
// still the one the commit wrote. After a restart (not same_boot) the files
// written are synced; a dead station's commit is replayed into the page
// cache that every station shares, its log synced instead. 0, or 255 with
// last_error; files it had to leave alone are written to the error log.
// Before anything is written, every file is checked against the log its
// commit comes from: a file with more than one link, or one that whoever
// may have written the log may not write (by the owners, groups and modes
// of both), refuses the whole log, which is set aside (each refusal in the
// error log), and nothing is replayed (255).
uint8_t net_replay(const std::vector<const LogCommit*>& commits, bool same_boot, const LogOwners& owners);
// Makes the files of a dead station's log durable and starts its log afresh.
uint8_t net_retire_log(int connection, int fd, const LogImage& image);
// Sets a damaged log aside as .BAD beside it (no longer read by anyone),
// notes it in the error log and in last_error.
void net_set_log_aside(int connection, const std::string& why);
// The same for a log that is refused (why: what it may not write).
void net_set_refused_log_aside(int connection, const std::string& why);
// Recovers every log after the machine restarted. Under the layout lock.
uint8_t net_recover_all_logs();

// ---- Transactions ----
// Opens (laying it out when new) this station's log, taking over what a dead
// predecessor on the connection left in it. 0, or 255 with last_error.
uint8_t net_open_own_log();
// Writes the checkpoint: this station's files synced, their durable marks
// raised, its log started afresh. False when it had to be put off.
bool net_checkpoint();
// The durable marks of the files (device, inode) -> sequence number.
uint64_t net_durable_mark(uint64_t dev, uint64_t ino);
bool net_raise_durable_marks(const std::vector<std::pair<NetFileId, std::string>>& files, uint64_t seq);
// Waits until no commit numbered below seq is being applied (dead ones are
// replayed); false when a live station takes too long.
bool net_wait_appliers_below(uint64_t seq);

// ---- Early release ----
// Notes the commits that went early and are not settled yet: a record this
// station has just locked may hold what they wrote (memory loads only).
void net_note_early_writers();
// Waits until each commit this station noted is settled; a station that died
// meanwhile is cleared (its log synced). False when that fails (last_error).
bool net_wait_settled();
// A station that syncs data files (a checkpoint) first raises the count of
// syncs under way and waits for every commit that went early before it to
// settle, so that no write a replay could leave out goes to the disk.
void net_data_syncs_begin();
void net_data_syncs_end();
// Settles what a dead connection left early: its log synced, and its commit
// settled once every commit early before it is. 0, or 255 with last_error.
uint8_t net_settle_dead(int connection);

// ---- Steps the tests may end the station at ----
// Each write or sync of the layer's recovery-critical path is a step; a
// test sets crash_at_step in a station process, which then ends at that
// step as if killed. A step that writes may be torn (part written first).
void net_step();
bool net_step_torn(int fd, const void* data, size_t n, uint64_t offset);

// Ends the program with the journal error in last_error.
[[noreturn]] void net_fail_transaction_files();

// Releases every logged record now (end of transaction, end of job).
void net_release_deferred();
void net_release_all_records();

}  // namespace zq
