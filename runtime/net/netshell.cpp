// Start of the network layer, connection slots and the small requests.
#include "runtime/net/netshell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/paths.h"
#include "runtime/net/netfile.h"
#include "runtime/net/netshell_internal.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/ticks.h"

namespace zq {

namespace {
NetState g_net;

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

[[noreturn]] void start_failed(ErrorNumber<"ss"> number, const std::string& what, const std::string& why) {
  net_reset();
  fatal_error(number, what, why);
}

int open_or_fail(const std::string& root, const char* file) {
  std::string path = net_conn_file_path(root, file);
  int fd = net_open_shared(path);
  if (fd < 0) start_failed(kErrNetFiles, path, std::strerror(errno));
  return fd;
}

void copy_field(unsigned char* dst, size_t n, const std::string& text) {
  std::memcpy(dst, text.data(), text.size() < n ? text.size() : n);
}

void write_connection_record() {
  unsigned char rec[kConnRecordSize] = {};
  rec[0] = 1;
  put_u16(rec + 2, static_cast<uint16_t>(rt_config().station));
  put_u32(rec + 4, static_cast<uint32_t>(getpid()));
  copy_field(rec + 8, 24, rt_config().login_name);
  char host[64] = {};
  gethostname(host, sizeof host - 1);
  copy_field(rec + 32, 32, host);
  uint64_t at = kConnRecordBase + static_cast<uint64_t>(g_net.connection_number - 1) * kConnRecordSize;
  net_pwrite(g_net.conn_fd, rec, sizeof rec, at);
}

int claim_connection() {
  for (int c = 1; c <= kNetConnections; ++c) {
    int rc = ofd_lock(g_net.conn_fd, F_WRLCK, kSlotLock + static_cast<uint64_t>(c), 1);
    if (rc == 0) return c;
    if (rc != EAGAIN) start_failed(kErrNetFiles, net_conn_file_path(g_net.root, "ZQ$CONN.SYS"), std::strerror(rc));
  }
  net_reset();
  fatal_error(kErrNoConnection, kNetConnections);
}

void open_own_files() {
  int c = g_net.connection_number;
  g_net.hold_fd = net_open_shared(net_holder_path(c));
  if (g_net.hold_fd < 0 || ftruncate(g_net.hold_fd, 0) != 0)
    start_failed(kErrNetFiles, net_holder_path(c), std::strerror(errno));
  g_net.journal_fd = net_open_shared(net_journal_path(c));
  if (g_net.journal_fd < 0) start_failed(kErrNetFiles, net_journal_path(c), std::strerror(errno));
}

// Journals that dead stations left, found by the files themselves (their
// flags may not have reached the disk before a power failure).
void recover_left_journals() {
  for (int c = 1; c <= kNetConnections; ++c) {
    if (c == g_net.connection_number) continue;
    struct stat st {};
    if (stat(net_journal_path(c).c_str(), &st) != 0 || st.st_size == 0) continue;
    if (net_recover_connection(c) == kNetFailure) net_fail_transaction_files();
  }
  if (net_trust_check() != kNetOk) net_fail_transaction_files();
}
}  // namespace

NetState& net_state() { return g_net; }

std::string net_conn_file_path(const std::string& root, const char* file) { return root + file; }

std::string net_holder_path(int connection) {
  char name[32];
  std::snprintf(name, sizeof name, "ZQHLD%03d.SYS", connection);
  return g_net.root + name;
}

std::string net_journal_path(int connection) {
  char name[32];
  std::snprintf(name, sizeof name, "ZQTTS%03d.SYS", connection);
  return g_net.root + name;
}

void net_reset() {
  for (TouchedFile& t : g_net.touched) close_fd(t.fd);
  close_fd(g_net.conn_fd);
  close_fd(g_net.lock_fd);
  close_fd(g_net.sem_fd);
  close_fd(g_net.attr_fd);
  close_fd(g_net.hold_fd);
  close_fd(g_net.journal_fd);
  g_net = NetState{};
}

void net_start() {
  if (g_net.started) return;
  g_net.root = net_install_root();
  if (g_net.root.empty()) start_failed(kErrNetFiles, rt_config().config_dir, std::strerror(errno));
  g_net.conn_fd = open_or_fail(g_net.root, "ZQ$CONN.SYS");
  g_net.lock_fd = open_or_fail(g_net.root, "ZQ$LOCK.SYS");
  g_net.sem_fd = open_or_fail(g_net.root, "ZQ$SEMA.SYS");
  g_net.attr_fd = open_or_fail(g_net.root, "ZQ$TTSF.SYS");
  g_net.connection_number = claim_connection();
  open_own_files();
  write_connection_record();
  g_net.started = true;
  g_net.home_connection = g_net.install_connection = g_net.preferred = g_net.primary = 1;
  for (int& s : g_net.servers) s = 1;
  rt_config().connection = g_net.connection_number;
  if (!net_claim_own_journal()) net_fail_transaction_files();
  recover_left_journals();
  errors_state().hooks.network_closedown = net_close_down;
  errors_state().hooks.end_of_job = end_of_job;
}

bool net_ready() {
  if (!rt_config().network) return false;
  if (!g_net.started) net_start();
  return true;
}

// ---- Connections ----

int get_connection_number() { return net_ready() ? g_net.connection_number : 0; }

uint8_t set_preferred_connection(int id) {
  if (id < 0 || id > kServerSlots) return kNetFailure;
  g_net.preferred = id;
  return kNetOk;
}
int get_preferred_connection() { return g_net.preferred; }
int get_default_connection() { return net_ready() ? g_net.home_connection : 0; }
uint8_t set_primary_connection(int id) {
  if (id < 0 || id > kServerSlots) return kNetFailure;
  g_net.primary = id;
  return kNetOk;
}
int get_primary_connection() { return g_net.primary; }

int net_path_connection(std::string_view path) {
  if (!net_ready() || path.empty()) return 0;
  if (is_device_name(path) || path.substr(0, 5) == "/dev/") return 0;
  return g_net.install_connection;
}

void get_node_address(uint8_t out[6]) {
  char host[64] = {};
  gethostname(host, sizeof host - 1);
  uint64_t h = net_hash64(host);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(h >> (8 * i));
  uint16_t c = static_cast<uint16_t>(get_connection_number());
  out[4] = static_cast<uint8_t>(c >> 8);
  out[5] = static_cast<uint8_t>(c);
}

void GetFileServerDateAndTime(uint8_t out[7]) {
  time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  out[0] = static_cast<uint8_t>(t.tm_year % 100);
  out[1] = static_cast<uint8_t>(t.tm_mon + 1);
  out[2] = static_cast<uint8_t>(t.tm_mday);
  out[3] = static_cast<uint8_t>(t.tm_hour);
  out[4] = static_cast<uint8_t>(t.tm_min);
  out[5] = static_cast<uint8_t>(t.tm_sec);
  out[6] = static_cast<uint8_t>(t.tm_wday);
}

uint8_t GetFileServerName(int connection, std::string& name) {
  if (connection == 0) connection = get_default_connection();
  if (connection != 1 || !net_ready()) return kNetFailure;
  name = g_net.server_name;
  return kNetOk;
}

uint8_t get_net_address2(std::string_view server, int& connection) {
  connection = 0;
  if (!net_ready() || !same_name(server, g_net.server_name)) return kNetNoServer;
  connection = 1;
  return kNetOk;
}

uint8_t get_file_server_info(FileServerInfo& info) {
  if (!net_ready()) return kNetFailure;
  info = FileServerInfo{};
  info.name = g_net.server_name;
  info.connections_in_use = static_cast<uint16_t>(
      1 + ofd_count_holders(g_net.conn_fd, kSlotLock + 1, kNetConnections));
  return kNetOk;
}

uint8_t set_broadcast_mode(uint8_t mode) {
  if (mode > 3) return kNetBadMode;
  uint8_t old = g_net.broadcast_mode;
  g_net.broadcast_mode = mode;
  return old;
}
uint8_t get_broadcast_mode() { return g_net.broadcast_mode; }

uint8_t set_end_of_job_status(uint8_t flag) {
  uint8_t old = g_net.end_of_job_status;
  g_net.end_of_job_status = flag;
  return old;
}

void end_of_job() {
  if (!g_net.started) return;
  if (g_net.tts_active) (void)tts_abort_transaction();  // a failure ends the program itself
  net_release_all_records();
}

uint32_t long_swap(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
uint16_t word_swap(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

}  // namespace zq
