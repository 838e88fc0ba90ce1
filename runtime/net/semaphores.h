// Semaphores and transactions as the program uses them: per-server
// selection, a table of every handle the station opened (so that all can be
// closed at the end), the station's own semaphores, fixed error numbers, and
// nestable transactions with a count per server.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/net/netshell.h"
#include "runtime/strings/vstore.h"

namespace zq {

constexpr int kSemTableSize = 100;

struct SemTableEntry {
  uint32_t handle = 0;   // 0: free
  uint16_t owner = 0;    // preferred connection when opened (0 with LOCKFIX)
};

struct SemaphoresState {
  SemTableEntry table[kSemTableSize];
  // Station semaphores per connection ID 1..8.
  uint32_t hangtest[kServerSlots + 1] = {};
  uint32_t station[kServerSlots + 1] = {};
  bool station_opened[kServerSlots + 1] = {};
  // Handles kept by the start-up, the chooser and the interview files; the
  // close-down closes each on its own connection index.
  uint32_t program[4] = {};
  int initial_value = 0;          // SERVER sets 1 while it opens its jobs
  int16_t tts_count[kServerSlots + 1] = {};
  // Set by the user register: closed first at the close-down.
  void (*close_user_register)() = nullptr;
};

SemaphoresState& semaphores_state();
void semaphores_reset();

// Connection index -1 (home) or 0..9 to a connection ID; 0 when none.
int net_connection_of(int index);
// Makes the connection preferred (not with LOCKFIX) and opens its station
// semaphores; the connection, 0 for none.
int net_select_connection(int connection);
int net_select(int index);
void net_restore();

// Public semaphore calls (no-ops returning 0 without a connection).
uint32_t open_semaphore(std::string_view name, int index);
void close_semaphore(uint32_t handle, int index);
int open_count(uint32_t handle, int index);

// On the preferred connection.
uint32_t sem_open(std::string_view name);
uint32_t sem_open_vec(StringVector name);
void sem_close(uint32_t handle);
[[nodiscard]] uint8_t sem_close_raw(uint32_t handle);
// The open count; the value too when asked for.
int sem_examine(uint32_t handle, int* value = nullptr);
int sem_value(uint32_t handle);
uint8_t signal_semaphore(uint32_t handle);
[[nodiscard]] uint8_t wait_semaphore(uint32_t handle);
void sem_register(uint32_t handle);
void sem_unregister(uint32_t handle);
uint32_t station_semaphores(int connection);
void station_sem_close(int connection);
void net_close_down();

// Transactions.
void tts_begin(int index);
void tts_end(int index);
// Abandons the station's open transaction on that connection, whatever its
// nesting: nothing written inside it lands. Nothing to do when none is open.
void tts_abort(int index);
void tts_call(int operation, int index);
void tts_mark_file(std::string_view path, int index);
void tts_unmark_file(std::string_view path);

// A transaction owned by a scope: begun when made (tts_begin), ended by end()
// or when the owner goes (tts_end). Left by an exception (a run-time error in
// the tests), it is abandoned instead, so that half of it never lands.
class Transaction {
 public:
  explicit Transaction(int index = -1);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void end();

 private:
  int index_;
  int exceptions_;
  bool open_ = true;
};

// True when the trace level asks for the traces of this area (or 13, all).
bool net_tracing(int level);

}  // namespace zq
