// Record locks: a shared record is locked under a name built from its file
// and record number for the whole read-modify-write. A lock waits as long as
// it takes, tells the user why, writes a report into the station's error log
// naming the holder, and marks the wait in semaphores so that stuck stations
// can be seen. Locks that a module leaves behind are reported and released
// after the module.
//
// Two stations that wait for each other (X then Y against Y then X, or two
// shareable holders that both ask for the exclusive lock) would wait for
// ever: the waiting lock looks for such a circle as it starts to wait and
// every tick after, and reports one at once (the log, and the lock-failure
// alert where a person can read it), naming both stations and both locks.
// Where nobody is at the station whose request closed the circle (a server,
// a command file, no screen), that station ends with run-time error 420, its
// transaction backed out and its locks freed, so that the other goes on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace zq {

constexpr int kHeldLocks = 50;
constexpr uint32_t kRetryWaitTicks = 1620;

struct HeldLock {
  int connection = 0;
  std::string name;  // empty: free
};

// The request a serving station is working on, named in its lock reports.
struct RequestInHand {
  uint16_t client = 0, task = 0, subtask = 0, group = 0;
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
  // The serving module, while it runs: the request in hand (zeros without it).
  RequestInHand (*server_request)() = nullptr;
  // The screen layer: true while a person at the station can answer (a screen
  // is shown and no start-up command file drives the station).
  bool (*person_present)() = nullptr;
};

struct LocksState {
  HeldLock held[kHeldLocks];
  uint32_t retry_wait_ticks = kRetryWaitTicks;
  LockHooks hooks;
  // Read by the lock report: the running module's name (the dispatcher sets it).
  std::string module_name;
  // Set while a module runs that nobody attends (the server): nobody can end
  // a station that waits in a circle there.
  bool unattended = false;
};

LocksState& locks_state();
void locks_reset();

// Modes of record_lock.
constexpr int kLockExclusive = 1;
constexpr int kLockRelease = 2;
constexpr int kLockTry = 3;
constexpr int kLockShareable = 4;
constexpr int kLockReleaseNow = 5;  // a release that does not wait for the open transaction's end

// The locks of a channel's records (the file layer names the file). lock and
// slock wait as long as it takes; tlock tries once: 0 taken (or networking
// off), 1 held already, by another station or by this one (a try-lock never
// counts twice, so the caller's unlock cannot end a lock held outside it).
int lock_record(int file, uint32_t record, const char* text);
int slock_record(int file, uint32_t record, const char* text);
[[nodiscard]] int tlock_record(int file, uint32_t record, const char* text);
int unlock_record(int file, uint32_t record, const char* text);
// Releases at once, even inside a transaction (clear_logical_record_now):
// only for a lock this caller took to read a record and wrote nothing under.
int unlock_record_now(int file, uint32_t record, const char* text);
int lock_path(std::string_view path);
int unlock_path(std::string_view path);
int lock_name_at(std::string_view path, std::string_view name);
int unlock_name_at(std::string_view path, std::string_view name);
int record_lock(std::string_view source, int connection, uint32_t record, const char* text, int mode);

// True when this station itself holds the lock (exclusive or shareable, also
// while its unlock waits for the end of the open transaction); false with
// networking off or for a local file. Callers that must tell their own lock
// from another station's (a routine inside the case loop) ask this.
[[nodiscard]] bool holds_record(int file, uint32_t record, const char* text);
[[nodiscard]] bool holds_path(std::string_view path);
[[nodiscard]] bool holds_name_at(std::string_view path, std::string_view name);
[[nodiscard]] bool holds_lock(const std::string& name, int connection);

// The lock name: source, a blank, the record number, and a blank and the
// text when there is one; fitted to the name limit.
std::string lock_name_build(std::string_view source, uint32_t record, const char* text);
// The first wait in ticks (:WAIT; a stored 0 is 9999).
uint32_t lock_first_wait();

void lock(const std::string& name, int connection, uint8_t flag);
void unlock(const std::string& name, int connection, bool now = false);
[[nodiscard]] int tlock(const std::string& name, int connection);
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

// A record lock owned by a scope: taken by one of the makers below, released
// by release() or when the owner goes. It releases only what it took: when
// the station held the lock already (an outer routine's), the owner does not
// own it and leaves it held.
class [[nodiscard]] RecordLock {
 public:
  RecordLock() = default;
  // Waits as long as it takes (lock_record, slock_record).
  static RecordLock exclusive(int file, uint32_t record, const char* text = nullptr);
  static RecordLock shareable(int file, uint32_t record, const char* text = nullptr);
  // Tries once (tlock_record): busy() when another station holds it.
  static RecordLock attempt(int file, uint32_t record, const char* text = nullptr);
  // lock_path and lock_name_at.
  static RecordLock path(std::string_view path);
  static RecordLock name_at(std::string_view path, std::string_view name);

  RecordLock(RecordLock&& other) noexcept { *this = std::move(other); }
  RecordLock& operator=(RecordLock&& other) noexcept;
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
  ~RecordLock() { release(); }

  // This owner took the lock and will release it.
  bool owns() const { return owns_; }
  // A try found the record held by another station.
  bool busy() const { return busy_; }
  // Unlocks now when owned (inside a transaction the release waits for its end).
  void release();

 private:
  static RecordLock channel(int file, uint32_t record, const char* text, int mode);
  enum class Kind { kNone, kChannel, kPath, kName };
  Kind kind_ = Kind::kNone;
  bool owns_ = false;
  bool busy_ = false;
  int file_ = 0;
  uint32_t record_ = 0;
  std::string text_;   // the channel lock's extra text, or the name's path
  std::string name_;   // the path of a path lock, the name of a named lock
};

}  // namespace zq
