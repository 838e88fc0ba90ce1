// The station's network services: what the program once asked of the file
// server's shell, served here by a layer of our own over files in the
// installation directory that every station opens.
//
//   ZQ$CONN.SYS   connection slots (one lock per connection number), the
//                 record of the station holding each, and one journal flag
//                 byte per connection
//   ZQ$LOCK.SYS   logical records: a lock at the byte offset given by a
//                 62-bit hash of the record's name
//   ZQ$SEMA.SYS   semaphores: name and value per entry, changed under a lock
//                 of the table, and one presence byte per entry and opener
//   ZQ$TTSF.SYS   the files marked transactional
//   ZQHLDnnn.SYS  the names that connection nnn holds locked
//   ZQTTSnnn.SYS  the before-image journal of connection nnn
//
// Every operation returns the completion code the program tests: 0 success,
// 254 time-out, 255 failure or invalid handle, 250 no free connection slot,
// 248 no such server. A station that dies loses its connection, its locks
// and its semaphore presence at once, because its open files go with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr uint8_t kNetOk = 0;
constexpr uint8_t kNetNoSuchFile = 2;
constexpr uint8_t kNetBadMode = 125;
constexpr uint8_t kNetNoServer = 248;
constexpr uint8_t kNetNoSlot = 250;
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
  uint8_t directive = 0;   // kLogExclusive or kLogShareable
  int hold_slot = -1;      // its slot in the holder file
  bool deferred = false;   // cleared inside a transaction: released at its end
};

// One semaphore this station has open.
struct OpenSemaphoreRec {
  uint32_t handle = 0;
  int entry = 0;           // entry in the semaphore table
  int opens = 0;           // times this station opened it
};

// A file written inside the open transaction.
struct TouchedFile {
  std::string path;        // as the writer names it
  std::string name;        // its name in the journal (installation_relative)
  int fd = -1;             // our own duplicate of the writer's descriptor
  std::vector<std::pair<uint64_t, uint64_t>> saved;  // [start, end) imaged
};

struct NetState {
  bool started = false;
  std::string root;              // installation root (real path, ends in '/')
  int conn_fd = -1;              // ZQ$CONN.SYS
  int lock_fd = -1;              // ZQ$LOCK.SYS
  int sem_fd = -1;               // ZQ$SEMA.SYS
  int attr_fd = -1;              // ZQ$TTSF.SYS
  int hold_fd = -1;              // this connection's holder file
  int journal_fd = -1;           // this connection's journal
  int connection_number = 0;     // the claimed slot, 1..kNetConnections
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
  std::vector<OpenSemaphoreRec> semaphores;
  // Transaction tracking.
  bool tts_active = false;
  bool tts_flag_set = false;     // our journal flag is 1
  uint64_t journal_size = 0;
  uint32_t tts_reference = 0;
  std::vector<TouchedFile> touched;
  std::string last_error;        // what the last failure was, for reports
};

NetState& net_state();
// Closes the layer's files and forgets everything (tests; a forked station
// process before it starts on its own). Closing releases the locks only of
// open files that no other process shares.
void net_reset();

// Starts the layer: opens the shared files, claims a connection number,
// rolls back the journals of stations that died in a transaction and
// registers the close-down with the error reporter. Run-time error on
// failure. Called by the start-up; every operation starts it when needed.
void net_start();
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
// the time-out in ticks, polling once a tick. 0, 254 or 255.
[[nodiscard]] uint8_t log_logical_record(std::string_view name, uint8_t directive, uint32_t timeout_ticks);
// True when this station has the record logged (also while its release waits
// for the end of the open transaction).
[[nodiscard]] bool logical_record_logged(std::string_view name);
// Clears (unlocks) a record; inside a transaction the release waits for its
// end. 255 when the station has not logged it.
[[nodiscard]] uint8_t clear_logical_record(std::string_view name);
// The stations that hold a record, one line each (empty when none is found).
std::vector<std::string> logical_record_holders(std::string_view name);
// Before a record that a dead station may have held is used: rolls back the
// journals that dead stations left. 0, or 255 with net_state().last_error.
[[nodiscard]] uint8_t net_trust_check();

// ---- Semaphores ----
[[nodiscard]] uint8_t OpenSemaphore(std::string_view name, int initial, uint32_t& handle, int& open_count);
[[nodiscard]] uint8_t ExamineSemaphore(uint32_t handle, int& value, int& open_count);
[[nodiscard]] uint8_t WaitOnSemaphore(uint32_t handle, uint32_t timeout_ticks);
[[nodiscard]] uint8_t SignalSemaphore(uint32_t handle);
[[nodiscard]] uint8_t CloseSemaphore(uint32_t handle);

// ---- Transaction tracking ----
// 1 when available (the layer runs), 0 otherwise.
int tts_is_available();
[[nodiscard]] uint8_t tts_begin_transaction();
// Commits: the written files are synced, then the journal is emptied. On a
// failure the transaction is rolled back and 255 returned.
[[nodiscard]] uint8_t tts_end_transaction(uint32_t& reference);
[[nodiscard]] uint8_t tts_abort_transaction();
uint8_t tts_set_thresholds(uint8_t logical, uint8_t physical);
bool tts_in_transaction();
// Before a write of n bytes at offset to an open transactional file: inside
// a transaction, the first write to those bytes saves them in the journal
// (synced) first. When that fails the transaction is rolled back and run-time
// error 246 ends the program: the write never happens unprotected.
void tts_before_write(int fd, std::string_view path, uint64_t offset, uint64_t n);
// Writes through the guard above; false when the guard or the write failed.
bool tts_pwrite(int fd, std::string_view path, const void* data, size_t n, uint64_t offset);

// Extended attributes (bit 0x10 transactional). Completion 2 for a missing file.
[[nodiscard]] uint8_t GetExtendedFileAttr(std::string_view path, uint8_t& attributes);
[[nodiscard]] uint8_t SetExtendedFileAttr(std::string_view path, uint8_t attributes);
// True when the file is marked transactional (the file layer asks at OPEN).
bool tts_file_marked(std::string_view path);

}  // namespace zq
