// Start of the network layer, connection slots and the small requests.
#include "runtime/net/netshell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/paths.h"
#include "runtime/net/doorbell.h"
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

[[noreturn]] void start_failed(const std::string& what, const std::string& why) {
  net_reset();
  fatal_error(kErrNetFiles, what, why);
}

[[noreturn]] void file_failed(const char* file) {
  start_failed(net_conn_file_path(g_net.root, file), std::strerror(errno));
}

int open_or_fail(const char* file) {
  int fd = net_open_shared(g_net.root_fd, file);
  if (fd < 0) file_failed(file);
  return fd;
}

void copy_field(unsigned char* dst, size_t n, const std::string& text) {
  std::memcpy(dst, text.data(), text.size() < n ? text.size() : n);
}

uint64_t conn_record(int c) { return kConnRecordBase + static_cast<uint64_t>(c - 1) * kConnRecordSize; }

void write_connection_record() {
  unsigned char rec[kConnRecordSize] = {};
  rec[0] = 1;
  le_put_u16(rec, 2, static_cast<uint16_t>(rt_config().station));
  le_put_u32(rec, 4, static_cast<uint32_t>(getpid()));
  copy_field(rec + 8, 24, rt_config().login_name);
  char host[64] = {};
  gethostname(host, sizeof host - 1);
  copy_field(rec + 32, 30, host);
  le_put_u16(rec, 62, g_net.user_number);
  shared_write(conn_record(g_net.connection_number), rec, sizeof rec);
}

// The machine's boot id: a station that finds another one in the file is
// the first since a restart.
std::string boot_id() {
  char buf[kBootIdSize] = {};
  int fd = open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    (void)!read(fd, buf, sizeof buf - 1);
    close(fd);
  }
  return std::string(buf, strnlen(buf, sizeof buf));
}

void lay_out_anew() {
  unsigned char head[8] = {};
  le_put_u32(head, 0, kConnMagic);
  le_put_u32(head, 4, kConnVersion);
  if (ftruncate(g_net.conn_fd, 0) != 0 || ftruncate(g_net.conn_fd, static_cast<off_t>(kConnFileSize)) != 0 ||
      !net_pwrite(g_net.conn_fd, head, 8, 0))
    file_failed("ZQ$CONN.SYS");
}

// What is wrong with the connection file's size or layout; empty when nothing.
std::string connection_file_fault() {
  struct stat st {};
  if (fstat(g_net.conn_fd, &st) != 0) file_failed("ZQ$CONN.SYS");
  if (static_cast<uint64_t>(st.st_size) != kConnFileSize)
    return "it is " + std::to_string(st.st_size) + " bytes long, not " + std::to_string(kConnFileSize);
  unsigned char head[8] = {};
  if (!net_pread(g_net.conn_fd, head, 8, 0) || le_u32(head, 0) != kConnMagic || le_u32(head, 4) != kConnVersion)
    return "it is not a connection file of this version";
  return {};
}

// A new connection file is laid out whole. One of another size or layout
// (left by an older version, or damaged) holds nothing but the state of
// live stations: with none alive it is laid out anew, with the change
// noted; while any station holds a connection in it, the start stops.
void lay_out_connections() {
  struct stat st {};
  if (fstat(g_net.conn_fd, &st) != 0) file_failed("ZQ$CONN.SYS");
  if (st.st_size == 0) return lay_out_anew();
  std::string fault = connection_file_fault();
  if (fault.empty()) return;
  std::string path = net_conn_file_path(g_net.root, "ZQ$CONN.SYS");
  if (ofd_count_holders(g_net.conn_fd, kSlotLock + 1, kNetConnections) > 0)
    start_failed(path, fault + ", and stations still use it");
  if (std::FILE* log = station_line()) {
    std::fprintf(log, "%s: %s; laid out anew\n", path.c_str(), fault.c_str());
    std::fclose(log);
  }
  lay_out_anew();
}

// After a restart of the machine nothing in the file is live: the waits,
// the applying words and the connection records are cleared, and every log
// is replayed in commit order.
void after_restart() {
  g_net.boot_id = boot_id();
  char seen[kBootIdSize] = {};
  shared_read(kConnBootId, seen, sizeof seen);
  if (g_net.plain || g_net.boot_id == std::string(seen, strnlen(seen, sizeof seen))) return;
  std::vector<unsigned char> zeros(kConnFileSize - kApplyingBase);
  shared_write(kApplyingBase, zeros.data(), zeros.size());
  shared_store(kConnApplyingCount, 0);
  shared_store(kConnDataSyncs, 0);
  for (uint64_t w = 0; w < 4; ++w) shared_store(kConnEarlyMask + 8 * w, 0);
  if (net_recover_all_logs() != kNetOk) {
    std::string why = g_net.last_error;
    net_reset();
    fatal_error(kErrJournal, why);
  }
  char id[kBootIdSize] = {};
  std::memcpy(id, g_net.boot_id.data(), std::min(g_net.boot_id.size(), sizeof id - 1));
  shared_write(kConnBootId, id, sizeof id);
}

void open_connections() {
  g_net.conn_fd = open_or_fail("ZQ$CONN.SYS");
  if (ofd_lock_wait(g_net.conn_fd, F_WRLCK, kLayoutLock, 1) != 0) file_failed("ZQ$CONN.SYS");
  lay_out_connections();
  net_map_shared();
  after_restart();
  (void)ofd_lock(g_net.conn_fd, F_UNLCK, kLayoutLock, 1);
}

// Claims connection c when it is free: its clear lock first, then what a
// dead station there left is cleared, then its slot. The clear lock stays
// held until the station's own files are ready, so that a station that
// finds c's traces waits for us instead of taking them for a live one's.
bool claim(int c) {
  uint64_t clear = kClearLock + static_cast<uint64_t>(c);
  int rc = ofd_lock(g_net.conn_fd, F_WRLCK, clear, 1);
  if (rc == EAGAIN) return false;
  if (rc != 0) file_failed("ZQ$CONN.SYS");
  bool free = !net_connection_alive(c);
  if (free && net_clear_dead(c) != kNetOk) net_fail_transaction_files();
  if (free && ofd_lock(g_net.conn_fd, F_WRLCK, kSlotLock + static_cast<uint64_t>(c), 1) == 0) {
    shared_store(lock_files_word(c), 0);  // the lock files a dead station here had open
    return true;
  }
  (void)ofd_lock(g_net.conn_fd, F_UNLCK, clear, 1);
  return false;
}

int claim_connection() {
  for (int c = 1; c <= kNetConnections; ++c)
    if (claim(c)) return c;
  net_reset();
  fatal_error(kErrNoConnection, kNetConnections);
}

void open_own_files() {
  int c = g_net.connection_number;
  std::string holder = net_holder_name(c);
  g_net.hold_fd = net_open_shared(g_net.root_fd, holder.c_str());
  if (g_net.hold_fd < 0 || ftruncate(g_net.hold_fd, 0) != 0) file_failed(holder.c_str());
  if (net_open_own_log() != kNetOk) start_failed(g_net.root + net_log_name(c), g_net.last_error);
}

// Connections whose station died with its record still in use: cleared now.
void clear_dead_connections() {
  for (int c = 1; c <= kNetConnections; ++c) {
    if (c == g_net.connection_number) continue;
    unsigned char in_use = 0;
    shared_read(conn_record(c), &in_use, 1);
    if (in_use && net_clear_if_dead(c) != kNetOk) net_fail_transaction_files();
  }
  if (net_trust_dead_commits() != kNetOk) net_fail_transaction_files();
}
}  // namespace

NetState& net_state() { return g_net; }

void net_user_number_set(uint16_t user) {
  g_net.user_number = user;
  if (!g_net.started || g_net.connection_number < 1) return;
  unsigned char word[2];
  le_put_u16(word, 0, user);
  shared_write(conn_record(g_net.connection_number) + 62, word, sizeof word);
}

int net_station_user(int station) {
  if (!net_ready()) return -1;
  for (int c = 1; c <= kNetConnections; ++c) {
    unsigned char rec[kConnRecordSize] = {};
    shared_read(conn_record(c), rec, sizeof rec);
    if (rec[0] && le_u16(rec, 2) == station) return le_u16(rec, 62);
  }
  return -1;
}

std::string net_conn_file_path(const std::string& root, const char* file) { return root + file; }

void net_reset() {
  doorbells_reset();
  for (HeldFile& f : g_net.files) close_fd(f.fd);
  net_unmap_shared();
  for (int& fd : g_net.lock_fds) close_fd(fd);
  close_fd(g_net.conn_fd);
  close_fd(g_net.sem_fd);
  close_fd(g_net.attr_fd);
  close_fd(g_net.hold_fd);
  close_fd(g_net.log_fd);
  close_fd(g_net.root_fd);
  g_net = NetState{};
}

void net_start() {
  if (g_net.started) return;
  g_net.root = net_install_root();
  if (g_net.root.empty()) start_failed(rt_config().config_dir, std::strerror(errno));
  g_net.root_fd = open(g_net.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_net.root_fd < 0) start_failed(g_net.root, std::strerror(errno));
  open_connections();
  g_net.sem_fd = open_or_fail("ZQ$SEMA.SYS");
  g_net.attr_fd = open_or_fail("ZQ$TTSF.SYS");
  g_net.connection_number = claim_connection();
  open_own_files();
  write_connection_record();
  (void)ofd_lock(g_net.conn_fd, F_UNLCK, kClearLock + static_cast<uint64_t>(g_net.connection_number), 1);
  g_net.started = true;
  g_net.home_connection = g_net.install_connection = g_net.preferred = g_net.primary = 1;
  for (int& s : g_net.servers) s = 1;
  rt_config().connection = g_net.connection_number;
  clear_dead_connections();
  errors_state().hooks.network_closedown = net_close_down;
  errors_state().hooks.end_of_job = end_of_job;
}

void net_stop() {
  if (!g_net.started) return;
  if (g_net.tts_active) (void)tts_abort_transaction();
  (void)net_checkpoint();  // a station that cannot now leaves its log to the next one
  net_reset();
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

namespace {
// A device of the host (a terminal, a printer port, /dev/null) is locked by
// nobody. A file in a directory under /dev (a memory file system such as
// /dev/shm) is a file like any other: taken for a device, its records were
// changed by several stations at once without a lock. Only names under /dev
// cost a look at the file.
bool host_device(std::string_view path) {
  if (path.substr(0, 5) != "/dev/") return false;
  struct stat st {};
  if (stat(std::string(path).c_str(), &st) != 0) return path.find('/', 5) == std::string_view::npos;
  return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}
}  // namespace

int net_path_connection(std::string_view path) {
  if (!net_ready() || path.empty()) return 0;
  if (is_device_name(path) || host_device(path)) return 0;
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
