// The station's network services: what the program once asked of the file
// server's shell, served here by a layer of our own over files in the
// installation directory that every station opens.
//
//   ZQ$CONN.SYS   connection slots (one lock per connection number), the
//                 record of the station holding each, the commit numbers
//                 and the queues of stations waiting for a record
//   ZQ$LKnn.SYS   logical records: a lock at the byte offset given by a
//                 hash of the record's name, spread over 64 files
//   ZQ$SEMA.SYS   semaphores: name and value per entry, and one presence
//                 byte per entry and opener
//   ZQ$TTSF.SYS   the files marked transactional
//   ZQ$DURA.SYS   how far each transactional file is known to be on disk
//   ZQHLDnnn.SYS  the names that connection nnn holds locked, written when
//                 a waiting station may need them
//   ZQTTSnnn.SYS  the redo log of connection nnn
//
// Every operation returns the completion code the program tests: 0 success,
// 254 time-out, 255 failure or invalid handle, 250 no free connection slot,
// 248 no such server. A station that dies loses its connection, its locks
// and its semaphore presence at once, because its open files go with it;
// the next station that finds it dead clears the rest of its traces.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zq {

constexpr uint8_t kNetOk = 0;
constexpr uint8_t kNetNoSuchFile = 2;
constexpr uint8_t kNetBadMode = 125;
constexpr uint8_t kNetNoServer = 248;
constexpr uint8_t kNetNoSlot = 250;
constexpr uint8_t kNetCircle = 253;   // a waiting lock's station waits in a circle (net_state().circle)
constexpr uint8_t kNetTimeOut = 254;
constexpr uint8_t kNetFailure = 255;

constexpr int kNetConnections = 250;   // connection numbers 1..250
constexpr int kServerSlots = 8;        // connection IDs 1..8
constexpr int kServerTable = 10;       // further server connections 0..9
constexpr uint8_t kLogExclusive = 1;   // lock directives of a logical record
constexpr uint8_t kLogShareable = 3;
constexpr uint8_t kAttrTransactional = 0x10;

// One logical record this station has logged.
struct LoggedRecord {
  std::string name;
  uint64_t key = 0;        // the hash of the name: lock file, offset, queue
  uint8_t directive = 0;   // kLogExclusive or kLogShareable
  bool deferred = false;   // cleared inside a transaction: released at its end
  int listed = -1;         // its slot in the shared list of what we hold; -1 none,
                           // -2 counted among those the list has no room for
};

// Stations that wait for each other in a circle, as a waiting station found
// them: it waits for `waits_for` (which holds, or waits ahead of it for, the
// lock it wants), and `waiting` (maybe the same station) waits for the lock
// of key `held_key`, which this station holds or waits for ahead of it.
struct WaitCircle {
  int waits_for = 0, waiting = 0;   // connections
  uint64_t held_key = 0;
  bool closed_here = false;         // this station's request came last
  std::vector<int> members;         // every connection of the circle, this one first
};

// One semaphore this station has open.
struct OpenSemaphoreRec {
  uint32_t handle = 0;
  int entry = 0;           // entry in the semaphore table
  int opens = 0;           // times this station opened it
};

constexpr int kNetLockFiles = 64;
inline std::array<int, kNetLockFiles> closed_fds() {
  std::array<int, kNetLockFiles> a;
  a.fill(-1);
  return a;
}

// A file's identity: its device and inode.
struct NetFileId {
  uint64_t dev = 0, ino = 0;
  bool operator==(const NetFileId&) const = default;
};
struct NetFileIdHash {
  size_t operator()(const NetFileId& f) const { return static_cast<size_t>(f.ino * 31 + f.dev); }
};

// A file written by this station's transactions since its last checkpoint.
struct HeldFile {
  NetFileId id;
  std::string name;        // relative to the installation root (absolute outside it)
  int fd = -1;             // our own duplicate of a writer's descriptor
};

// A write held by the open transaction.
struct HeldWrite {
  size_t file = 0;         // index in NetState::files
  uint64_t offset = 0;
  std::string bytes;
};

struct NetState {
  bool started = false;
  bool plain = false;            // shared words through files, not a mapping
  bool force_plain = false;      // (tests) the plain path even on a local file system
  std::string root;              // installation root (real path, ends in '/')
  int root_fd = -1;              // the root directory: the layer's files are opened from it
  int conn_fd = -1;              // ZQ$CONN.SYS
  uint16_t user_number = 0;      // signed on here, for the connection record
  unsigned char* shared = nullptr;  // its mapping (local file systems)
  std::array<int, kNetLockFiles> lock_fds = closed_fds();  // ZQ$LKnn.SYS, opened when first needed
  int sem_fd = -1;               // ZQ$SEMA.SYS
  int attr_fd = -1;              // ZQ$TTSF.SYS
  int hold_fd = -1;              // this connection's holder file
  int log_fd = -1;               // this connection's redo log
  int connection_number = 0;     // the claimed slot, 1..kNetConnections
  std::string boot_id;
  // Server connections (all the installation's one server, ID 1).
  int home_connection = 0;
  int install_connection = 0;
  int preferred = 0;
  int primary = 0;
  int servers[kServerTable] = {};
  std::string server_name = "ZQ";  // the file server's name (a setting)
  uint8_t broadcast_mode = 0;
  uint8_t end_of_job_status = 1;
  std::vector<LoggedRecord> logged;
  std::unordered_map<std::string, size_t> logged_index;  // name -> index in logged
  // Publication of what we hold (see net_publish_holders).
  bool holders_dirty = false;    // held set differs from the published one
  bool holders_published = false;  // the holder file lists something
  uint32_t holders_since = 0;    // tick of the oldest unpublished change
  uint64_t publish_seen = 0;     // publication requests seen
  // Our place in a queue: key and turn (0: none).
  uint64_t queue_key = 0, queue_turn = 0;
  uint8_t queue_directive = 0;
  // The slots of the shared list of what we hold that are in use (bits).
  uint64_t listed_slots = 0;
  // Waiting in a circle: what the last search found, and whether the
  // waiting lock has reported it (then the wait goes on without looking).
  WaitCircle circle;
  bool circle_known = false;
  std::vector<OpenSemaphoreRec> semaphores;
  // Transaction tracking.
  bool tts_active = false;
  uint32_t tts_reference = 0;
  std::vector<HeldFile> files;   // files written since the last checkpoint
  std::unordered_map<NetFileId, size_t, NetFileIdHash> file_index;
  std::vector<HeldWrite> held;   // the open transaction's writes
  // Commits of other stations that went early (their locks before their
  // logs were synced) and that this station may have read from since it
  // last reported anything: (connection, sequence number).
  std::vector<std::pair<int, uint64_t>> read_from;
  uint64_t last_commit = 0;      // the sequence number of this station's last commit
  // Tests: called at the points of an early release named by kHook...
  void (*test_hook)(int point) = nullptr;
  uint64_t held_bytes = 0;
  uint64_t log_epoch = 0, log_end = 0, log_size = 0;
  int commits_since_checkpoint = 0;
  int checkpoint_every = 64;     // commits between checkpoints
  // Tests: end the station at this step (see net_step); -1 never.
  long crash_at_step = -1;
  // Tests: end the station in the middle of announcing its next commit.
  bool crash_announcing = false;
  std::string last_error;        // what the last failure was, for reports
};

NetState& net_state();
// Closes the layer's files and forgets everything (tests; a forked station
// process before it starts on its own). Closing releases the locks only of
// open files that no other process shares.
void net_reset();

// Starts the layer: opens the shared files, claims a connection number,
// replays what stations that died in a commit left and registers the
// close-down with the error reporter. Run-time error on failure. Called by
// the start-up; every operation starts it when needed.
void net_start();
// Ends the station's use of the layer at shutdown: a checkpoint, so that its
// log is empty, then net_reset.
void net_stop();
// The user number signed on at this station, kept in its connection record
// for the servers (their check of a join): 0 nobody.
void net_user_number_set(uint16_t user);
// The user signed on at station n: 0 nobody, -1 when no connection of that
// station is in use.
int net_station_user(int station);
// The station is about to wait for something outside the layer (a key):
// what a waiting station may want to know of it is published now.
void net_station_waits();
// True when networking is on (starting the layer when it is not yet).
bool net_ready();

// ---- Connections ----
int get_connection_number();
uint8_t set_preferred_connection(int id);
int get_preferred_connection();
int get_default_connection();
uint8_t set_primary_connection(int id);
int get_primary_connection();
// The connection ID of a path's server: 1 for a file when networking is on,
// 0 for a device or with networking off.
int net_path_connection(std::string_view path);
// The 6-byte node address: a hash of the host name and the connection.
void get_node_address(uint8_t out[6]);
// 7 bytes: year (two digits), month, day, hour, minute, second, weekday.
void GetFileServerDateAndTime(uint8_t out[7]);
[[nodiscard]] uint8_t GetFileServerName(int connection, std::string& name);
// The server of that name: 0 and its connection, or 248.
[[nodiscard]] uint8_t get_net_address2(std::string_view server, int& connection);
struct FileServerInfo {
  std::string name;
  uint8_t version_major = 3, version_minor = 12;
  uint16_t max_connections = kNetConnections;
  uint16_t connections_in_use = 0;
  uint16_t volumes = 1;
};
[[nodiscard]] uint8_t get_file_server_info(FileServerInfo& info);
// Broadcast mode 0..3: the previous mode, or 125 for a mode above 3.
// Nothing is broadcast between stations; the mode is only kept.
uint8_t set_broadcast_mode(uint8_t mode);
uint8_t get_broadcast_mode();
uint8_t set_end_of_job_status(uint8_t flag);
// Releases every logical record of the station (rolling back an open
// transaction first).
void end_of_job();

uint32_t long_swap(uint32_t v);
uint16_t word_swap(uint16_t v);

// ---- Logical records ----
// Logs and locks a record: directive 1 exclusive, 3 shareable; waits up to
// the time-out in ticks. Stations are served in turn: a request never
// passes a station that waits for the record already. 0, 254 or 255.
[[nodiscard]] uint8_t log_logical_record(std::string_view name, uint8_t directive, uint32_t timeout_ticks);
// The same, keeping the station's place in the record's queue when the time
// runs out, for a caller that asks again (the waiting lock); 
// logical_record_leave_queue gives the place up.
[[nodiscard]] uint8_t log_logical_record_queued(std::string_view name, uint8_t directive, uint32_t timeout_ticks);
void logical_record_leave_queue();
// True when this station has the record logged (also while its release waits
// for the end of the open transaction).
[[nodiscard]] bool logical_record_logged(std::string_view name);
// Clears (unlocks) a record; inside a transaction the release waits for its
// end. 255 when the station has not logged it.
[[nodiscard]] uint8_t clear_logical_record(std::string_view name);
// The same at once even inside a transaction: only for a record the station
// took for a look and wrote nothing under, whose lock keeps nothing of the
// transaction's.
[[nodiscard]] uint8_t clear_logical_record_now(std::string_view name);
// The stations that hold a record, one line each (empty when none is found),
// named without their help from what each keeps listed in the shared page;
// holders whose list has no room are asked to publish what they hold the
// next time they can.
std::vector<std::string> logical_record_holders(std::string_view name);
// The station number of a connection, from its connection record.
int net_station_of(int connection);
// The name of a record this station holds, by its key; empty when none.
std::string net_held_name(uint64_t key);
// Before a record that a dead station may have held is used: replays what
// dead stations left half applied. 0, or 255 with net_state().last_error.
[[nodiscard]] uint8_t net_trust_check();

// ---- Semaphores ----
[[nodiscard]] uint8_t OpenSemaphore(std::string_view name, int initial, uint32_t& handle, int& open_count);
[[nodiscard]] uint8_t ExamineSemaphore(uint32_t handle, int& value, int& open_count);
[[nodiscard]] uint8_t WaitOnSemaphore(uint32_t handle, uint32_t timeout_ticks);
[[nodiscard]] uint8_t SignalSemaphore(uint32_t handle);
[[nodiscard]] uint8_t CloseSemaphore(uint32_t handle);

// ---- Transaction tracking ----
// Writes inside a transaction are held by the station (its own reads see
// them); the end writes them to the station's redo log with a checksum in
// one write and one sync, and applies them in place. The data files are
// synced at checkpoints (every so many commits, when the log fills, at the
// end of the station).
//
// On a local file system the commit's locks go as soon as its record is in
// the log and its writes are in place, before the log is synced, so that
// the next station gets on with the records while this one waits for the
// disk (the syncs of many stations overlap). What keeps it sound:
//  - a commit whose locks went early has its early word set in the shared
//    page (after its record is written, before its locks go) until it is
//    settled: its log synced, and every commit it read from settled too;
//  - a station that takes a lock notes the early commits it sees then (the
//    only ones whose writes it can read under that lock); it reports
//    nothing until they are settled: its own commit does not end, and no
//    screen, journal record or key wait goes out before (net_settle). Its
//    commit record lists those still unsettled, so that the replay after a
//    restart leaves out a commit whose source never reached the disk, and
//    every later commit of its station with it;
//  - a checkpoint raises the count of data syncs under way and waits for
//    every commit then early to settle before it syncs a data file; a commit
//    that finds the count raised syncs its log before it writes in place.
//    So a write that a replay might leave out never reaches the disk
//    through our syncs (the kernel's own write-back of a page written in
//    the few milliseconds before a log sync is the one exception, as for
//    any file written through the page cache);
//  - a station that dies with its early word set left its record whole in
//    its log: whoever clears it syncs that log and settles the commit.
// On the plain path the log is synced before the writes, and the data
// files before the locks go, as the other machines read them from there.
constexpr int kHookBeforeLogSync = 1;     // an early commit is about to sync its log
constexpr int kHookWaitingForSources = 2; // a commit waits for those it read from
constexpr int kHookDataSyncsWaiting = 3;  // a checkpoint waits for early commits
// 1 when available (the layer runs), 0 otherwise.
int tts_is_available();
[[nodiscard]] uint8_t tts_begin_transaction();
// Commits. On a failure before the commit is in the log, nothing of it
// lands and 255 is returned.
[[nodiscard]] uint8_t tts_end_transaction(uint32_t& reference);
// Drops what the open transaction holds: none of it lands.
[[nodiscard]] uint8_t tts_abort_transaction();
uint8_t tts_set_thresholds(uint8_t logical, uint8_t physical);
bool tts_in_transaction();
// Before something read under a lock leaves the station (a screen, a journal
// record, a wait for a key): waits until every early commit it may have read
// from is settled. Costs nothing while there is none.
void net_settle();

// The identity of an open file (zeros when it cannot be had).
NetFileId net_file_id(int fd);
// This station's own descriptor of a file its transactions wrote, kept
// until the next checkpoint so that the checkpoint can make the writes
// durable, given up now: the checkpoint is made at once. What needs the
// file open nowhere else (a re-index that replaces it) asks for this.
// True when the station keeps no descriptor of the file after it; false
// inside a transaction, or when the checkpoint could not be made.
[[nodiscard]] bool net_let_go_of_file(NetFileId id);
// A write to a file: inside a transaction it is held and true returned; a
// write too large for the log to take ends the program with run-time error
// 246 after the transaction is dropped (it never lands unprotected).
// Outside a transaction false: the caller writes.
[[nodiscard]] bool tts_hold_write(int fd, NetFileId id, std::string_view path, const void* data, size_t n,
                                  uint64_t offset);
// After a read of n bytes at offset into buf that gave got bytes: this
// station's held writes to the file laid over them. The bytes that are there
// now (more than got when held writes reach further).
size_t tts_read_overlay(NetFileId id, uint64_t offset, void* buf, size_t got, size_t n);
// Where the held writes of a file end (0: none).
uint64_t tts_held_end(NetFileId id);
// Writes through the transaction: held inside one, written at once outside
// (the file's identity is asked of the descriptor). False when the write failed.
bool tts_pwrite(int fd, std::string_view path, const void* data, size_t n, uint64_t offset);

// Extended attributes (bit 0x10 transactional). Completion 2 for a missing file.
[[nodiscard]] uint8_t GetExtendedFileAttr(std::string_view path, uint8_t& attributes);
[[nodiscard]] uint8_t SetExtendedFileAttr(std::string_view path, uint8_t attributes);
// True when the file is marked transactional (the file layer asks at OPEN).
bool tts_file_marked(std::string_view path);

}  // namespace zq
