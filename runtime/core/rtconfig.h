// Start-up settings that the run-time layers read.
//
// The shell's start-up fills these from the keywords, the environment and the
// settings files; the run-time layers only read them. They live down here so
// that no run-time layer has to reach up into the shell.
#pragma once

#include <cstdint>
#include <string>

namespace zq {

struct RuntimeConfig {
  // Diagnostics.
  int trace_level = 0;           // the one trace-level setting (:DEB)
  bool heap_checks = false;      // HEAP: heap checks and statistics
  bool msoft = false;            // MSOFT: blocks from the standard allocator
  bool memleak = false;          // MEMLEAK: unfreed-memory report at shutdown
  uint16_t watch_vector = 0;     // :VEC, a string handle traced on every change
  const void* watch_variable = nullptr;  // a string variable traced on every change
  bool getput_trace = false;     // GETPUT
  int qtrace = 1;                // :QTRACE
  int notvlm = 1;                // :NOTVLM

  // Station and network.
  bool network = false;          // networking on: the coordination layer is active
  int station = 0;               // station number
  int connection = 0;            // connection number of this station
  std::string login_name;        // the login name of the connection
  std::string user_name;         // the user of the system's own sign-on
  int lock_wait_ticks = 360;     // :WAIT x 18
  bool lockfix = false;          // LOCKFIX
  bool notts = false;            // NOTTS
  bool noclock = false;          // NOCLOCK

  // Places. Paths end in '/'; empty means the current directory.
  std::string config_dir;        // configuration (installation) directory
  std::string error_log_path;    // configuration directory + "ZQ$ERR.LOG"
  // Past this size the error log is set aside (as ZQ$ERR.OLD beside it,
  // replacing an older one) and begun afresh.
  uint64_t error_log_limit = 4 * 1024 * 1024;
  std::string program_path;      // the program's own path (argv[0])

  // Formats.
  char currency = '$';           // :D
  int date_format = 0;           // 0 d/m/y, 1 m/d/y, 2 y/m/d
  int charset = 0;               // :CP
  int video_mode = 0;            // :VMODE
};

namespace rtconfig_detail {
extern RuntimeConfig g_config;
}
// Inline: the string store reads it on every assignment.
inline RuntimeConfig& rt_config() { return rtconfig_detail::g_config; }
void rt_config_reset();

}  // namespace zq
