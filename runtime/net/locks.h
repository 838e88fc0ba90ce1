// Record locks: a shared record is locked under a name built from its file
// and record number for the whole read-modify-write. A lock waits as long as
// it takes, tells the user why, writes a report into the station's error log
// naming the holder, and marks the wait in semaphores so that stuck stations
// can be seen. Locks that a module leaves behind are reported and released
// after the module.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

constexpr int kHeldLocks = 50;
constexpr uint32_t kRetryWaitTicks = 1620;

struct HeldLock {
  int connection = 0;
  std::string name;  // empty: free
};

// What higher layers provide; a null hook means "not there": the lock layer
// then prints on the standard error stream, as it does while no message file
// is open (the screen hooks are used only while one is).
struct LockHooks {
  // The file layer: a channel's lock name (its file's name between stations,
  // net_file_name) and connection.
  bool (*channel_lock_name)(int channel, std::string& name, int& connection) = nullptr;
  // The screen layer, while the message file is open: the waiting window
  // (message 281), the lock-error notice (form 229) and the lock-failure
  // alert (form 212 in its window).
  void (*wait_window)(bool open) = nullptr;
  void (*notice)(const std::string& error, const std::string& name, const std::string& holder,
                 int retry) = nullptr;
  void (*failure_alert)(const std::string& error, const std::string& holder,
                        const std::string& name) = nullptr;
};

struct LocksState {
  HeldLock held[kHeldLocks];
  uint32_t retry_wait_ticks = kRetryWaitTicks;
  LockHooks hooks;
  // Read by the lock report: the running module's name (the dispatcher sets
  // it) and the serving station's request (the SERVER module sets it).
  std::string module_name;
  uint16_t server_client = 0, server_task = 0, server_subtask = 0, server_group = 0;
};

LocksState& locks_state();
void locks_reset();

// Modes of record_lock.
constexpr int kLockExclusive = 1;
constexpr int kLockRelease = 2;
constexpr int kLockTry = 3;
constexpr int kLockShareable = 4;

int lock_record(int file, uint32_t record, const char* text);
int slock_record(int file, uint32_t record, const char* text);
int tlock_record(int file, uint32_t record, const char* text);
int unlock_record(int file, uint32_t record, const char* text);
int lock_path(std::string_view path);
int unlock_path(std::string_view path);
int lock_name_at(std::string_view path, std::string_view name);
int unlock_name_at(std::string_view path, std::string_view name);
int record_lock(std::string_view source, int connection, uint32_t record, const char* text, int mode);

// The lock name: source, a blank, the record number, and a blank and the
// text when there is one; fitted to the name limit.
std::string lock_name_build(std::string_view source, uint32_t record, const char* text);
// The first wait in ticks (:WAIT; a stored 0 is 9999).
uint32_t lock_first_wait();

void lock(const std::string& name, int connection, uint8_t flag);
void unlock(const std::string& name, int connection);
int tlock(const std::string& name, int connection);
void locks_not_cleared();
// The lock traces (levels 11 and 13): the format with the lock name, and the
// trace pause after it when asked.
void lock_trace(const char* format, const std::string& name, bool pause);
int held_lock_add(const std::string& name, int connection);

// The text the lock report appends after the station line.
std::string lock_report_text(const char* what, const std::string& name, const std::string& holder);
void lock_report(const char* what, const std::string& name, const std::string& holder);
void lock_failure_alert(const std::string& name, const std::string& error, const std::string& holder);
// The holder line read back from the lock-failure file ("ZQLCK" + station +
// ".ERR"), with character 3 starting each holder's line.
std::string lock_holder_line(const std::string& name);

}  // namespace zq
