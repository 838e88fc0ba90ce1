// Recovery from the redo logs, and what the next station does with the
// traces of a dead one.
//
// A station applying a commit has its applying word set from before its
// log write until every write of the commit is in place, and it holds the
// locks of all of them until then: so when a station dies, at most the
// commit its word names is half applied, and nobody has written those bytes
// since. The station that finds it dead (before trusting a lock, or when it
// claims the dead station's connection) syncs its log and replays that
// commit from it. A station that died with a commit whose locks went early
// (netshell.h) left that commit whole in its log: its log is synced and the
// commit settled.
// After the machine itself restarted, the data files may lack any write
// since their last sync: then every commit of every log is replayed in the
// order of the stations' one counter, skipping the writes that a checkpoint
// has already made durable (ZQ$DURA.SYS), and leaving out a commit that read
// from one that never reached the disk, with every later commit of its
// station. Replaying writes the same bytes again, so it may run any number
// of times, and be killed and run again.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"
#include "runtime/net/netshell_internal.h"

namespace zq {

namespace {

uint8_t fail(std::string why) {
  net_state().last_error = std::move(why);
  return kNetFailure;
}

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// A line in the station's error log.
void note(const std::string& text) {
  if (std::FILE* log = station_line()) {
    std::fprintf(log, "%s\n", text.c_str());
    std::fclose(log);
  }
}

uint64_t file_size(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// The image of connection c's log: false when there is none. A log larger
// than the layer ever writes is not read (it is damage: image.damaged).
bool read_log(int fd, int c, std::string& bytes, LogImage& image) {
  uint64_t size = file_size(fd);
  if (size > kLogMax) {
    image = LogImage{};
    image.damaged = true;
    image.why = "it is larger than a redo log ever grows (" + std::to_string(size) + " bytes)";
    return true;
  }
  bytes.resize(size);
  if (!net_pread(fd, bytes.data(), bytes.size(), 0)) return false;
  image = net_log_parse(bytes, c);
  return true;
}

struct ReplayFile {
  int fd = -1;
  bool skip = false;
};

// Opens a commit's file for the replay, inside the installation and only
// when it is still the file the commit wrote; skip (with a note) otherwise.
ReplayFile open_for_replay(const LogFile& f, bool same_boot) {
  ReplayFile r;
  r.fd = net_open_beneath(net_state().root_fd, f.name, O_RDWR);
  if (r.fd < 0) {
    r.skip = true;
    if (errno == ENOENT)
      note("replay: " + f.name + " has been removed since it was written; left alone");
    else
      note("replay: " + f.name + " is refused (" + std::strerror(errno) +
           "): only files inside the installation, reached without links, are replayed");
    return r;
  }
  struct stat st {};
  bool same = fstat(r.fd, &st) == 0 && st.st_ino == f.ino && (!same_boot || st.st_dev == f.dev);
  if (!same) {
    note("replay: " + f.name + " is no longer the file that was written; left alone");
    close(r.fd);
    r.fd = -1;
    r.skip = true;
  }
  return r;
}

// Whether the user and group may write the file, as the system decides it
// for them (the owner's bits, else the group's, else everyone's).
bool may_write_as(uid_t uid, gid_t gid, const struct stat& f) {
  if (uid == 0) return true;
  if (f.st_uid == uid) return (f.st_mode & S_IWUSR) != 0;
  if (f.st_gid == gid) return (f.st_mode & S_IWGRP) != 0;
  return (f.st_mode & S_IWOTH) != 0;
}

// Whoever may have written the log may write the file: its owner, and its
// group or everyone too when the log's mode lets them write it.
bool log_writers_may_write(const struct stat& log, const struct stat& f) {
  if (!may_write_as(log.st_uid, log.st_gid, f)) return false;
  bool group_may = (f.st_gid == log.st_gid && (f.st_mode & S_IWGRP)) || (f.st_mode & S_IWOTH);
  if ((log.st_mode & S_IWGRP) && !group_may) return false;
  return !(log.st_mode & S_IWOTH) || (f.st_mode & S_IWOTH);
}

std::string octal(unsigned mode) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04o", mode & 07777);
  return buf;
}

// Why a log's commit may not be replayed into the file, or "".
std::string replay_refusal(const struct stat& log, int fd, const std::string& name) {
  struct stat f {};
  if (fstat(fd, &f) != 0) return name + " cannot be examined (" + std::strerror(errno) + ")";
  if (f.st_nlink > 1)
    return name + " has " + std::to_string(f.st_nlink) + " links (a file with more than one is never replayed into)";
  if (!log_writers_may_write(log, f))
    return name + " (user " + std::to_string(f.st_uid) + ", group " + std::to_string(f.st_gid) + ", mode " +
           octal(f.st_mode) + ") may not be written by whoever may write the log (user " +
           std::to_string(log.st_uid) + ", group " + std::to_string(log.st_gid) + ", mode " + octal(log.st_mode) + ")";
  return {};
}

using ReplayFiles = std::map<std::string, ReplayFile>;

// Every file of the commits opened and checked against its commit's log
// before anything is written: the first connection whose log is refused
// (each refusal noted), or 0.
int open_and_check(const std::vector<const LogCommit*>& commits, bool same_boot, const LogOwners& owners,
                   ReplayFiles& files, std::string& why) {
  int refused = 0;
  for (const LogCommit* c : commits) {
    auto owner = owners.find(c->connection);
    for (const LogFile& f : c->files) {
      auto it = files.find(f.name);
      if (it == files.end()) it = files.emplace(f.name, open_for_replay(f, same_boot)).first;
      if (it->second.skip || owner == owners.end()) continue;
      std::string no = replay_refusal(owner->second, it->second.fd, f.name);
      if (no.empty()) continue;
      note("replay: the redo log " + net_log_name(c->connection) + " is refused: " + no);
      if (!refused) refused = c->connection, why = no;
    }
  }
  return refused;
}

void close_all(ReplayFiles& files) {
  for (auto& f : files)
    if (f.second.fd >= 0) close(f.second.fd);
}
}  // namespace

std::string net_log_name(int connection) {
  char name[32];
  std::snprintf(name, sizeof name, "ZQTTS%03d.SYS", connection);
  return name;
}

uint8_t net_replay(const std::vector<const LogCommit*>& commits, bool same_boot, const LogOwners& owners) {
  ReplayFiles files;
  std::string why;
  if (int refused = open_and_check(commits, same_boot, owners, files, why)) {
    close_all(files);
    net_set_refused_log_aside(refused, why);
    return kNetFailure;
  }
  std::unordered_map<NetFileId, uint64_t, NetFileIdHash> marks;
  uint8_t rc = kNetOk;
  for (const LogCommit* c : commits) {
    for (const LogWrite& w : c->writes) {
      const LogFile& f = c->files[w.file];
      const ReplayFile& file = files[f.name];
      if (file.skip || rc != kNetOk) continue;
      if (!same_boot) {
        auto m = marks.find(NetFileId{f.dev, f.ino});
        if (m == marks.end()) m = marks.emplace(NetFileId{f.dev, f.ino}, net_durable_mark(f.dev, f.ino)).first;
        if (c->seq <= m->second) continue;  // on the disk since a checkpoint
      }
      net_step();
      if (!net_pwrite(file.fd, w.bytes.data(), w.bytes.size(), w.offset)) rc = fail(errno_text(f.name));
    }
  }
  for (auto& f : files) {
    if (f.second.fd < 0) continue;
    if (!same_boot) {
      net_step();
      if (rc == kNetOk && fsync(f.second.fd) != 0) rc = fail(errno_text(f.first));
    }
  }
  close_all(files);
  return rc;
}

namespace {
void set_aside(int c, const std::string& what) {
  NetState& n = net_state();
  std::string log = net_log_name(c);
  std::string bad = log.substr(0, log.size() - 4) + ".BAD";
  // The newer one replaces an older copy: it is the one to look at.
  bool kept = renameat(n.root_fd, log.c_str(), n.root_fd, bad.c_str()) == 0;
  n.last_error = "the redo log " + n.root + log + " " + what +
                 (kept ? "; it is kept as " + n.root + bad : "; it could not be set aside");
  note(n.last_error);
}
}  // namespace

void net_set_refused_log_aside(int c, const std::string& why) {
  set_aside(c, "is refused and not replayed: " + why);
}

void net_set_log_aside(int c, const std::string& why) { set_aside(c, "is damaged: " + why); }

// ---- Dead stations ----

namespace {
// Replays the commit that dead connection c was applying, if its log has it.
uint8_t replay_applying(int c, uint64_t seq) {
  NetState& n = net_state();
  int fd = net_open_existing(n.root_fd, net_log_name(c).c_str(), O_RDONLY);
  if (fd < 0 && (errno == ELOOP || errno == EINVAL)) {
    net_set_log_aside(c, "it is not a plain file (a link or a device in its place)");
    return kNetFailure;
  }
  if (fd < 0) return errno == ENOENT ? kNetOk : fail(errno_text(n.root + net_log_name(c)));
  std::string bytes;
  LogImage image;
  // The commit may not have reached the disk yet: its log goes there before
  // the commit is written again, so that a restart can replay it too.
  LogOwners owners;
  bool read = fstat(fd, &owners[c]) == 0 && fdatasync(fd) == 0 && read_log(fd, c, bytes, image);
  close(fd);
  if (!read) return fail(errno_text(n.root + net_log_name(c)));
  if (image.damaged) {
    net_set_log_aside(c, image.why);
    return kNetFailure;
  }
  for (const LogCommit& commit : image.commits)
    if (commit.seq == seq) return net_replay({&commit}, true, owners);
  return kNetOk;  // it died before its commit was in the log: nothing of it was applied
}

void clear_holder_file(int c) {
  int fd = net_open_existing(net_state().root_fd, net_holder_name(c).c_str(), O_WRONLY);
  if (fd < 0) return;
  (void)!ftruncate(fd, 0);
  close(fd);
}

bool has_traces(int c) {
  unsigned char in_use = 0;
  shared_read(kConnRecordBase + static_cast<uint64_t>(c - 1) * kConnRecordSize, &in_use, 1);
  return in_use != 0 || shared_load(applying_word(c)) != 0 || shared_load(wait_slot(c) + 16) != 0 ||
         shared_load(early_word(c)) != 0;
}

void short_pause() {
  timespec t{0, 200 * 1000};
  nanosleep(&t, nullptr);
}
}  // namespace

uint8_t net_settle_dead(int c) {
  NetState& n = net_state();
  uint64_t seq = shared_load(early_word(c));
  if (seq == 0) return kNetOk;
  int fd = net_open_existing(n.root_fd, net_log_name(c).c_str(), O_RDONLY);
  if (fd >= 0) {
    bool synced = fdatasync(fd) == 0;
    close(fd);
    if (!synced) return fail(errno_text(n.root + net_log_name(c)));
  }
  // What it read from went early before it: every such commit (this
  // station's own excepted, which cannot be among them when it waits here)
  // is settled first.
  for (int d = 1; d <= kNetConnections; ++d) {
    if (d == c || d == n.connection_number) continue;
    for (int round = 0;; ++round) {
      uint64_t e = shared_load(early_word(d));
      if (e == 0 || e >= seq) break;
      if (round % 256 == 255 && !net_connection_alive(d) && net_clear_if_dead(d) != kNetOk) return kNetFailure;
      short_pause();
    }
  }
  settled_raise(c, seq);
  shared_store(early_word(c), 0);
  shared_and(kConnEarlyMask + 8 * static_cast<uint64_t>(c / 64), ~(1ull << (c % 64)));
  return kNetOk;
}

uint8_t net_clear_dead(int c) {
  uint64_t seq = shared_load(applying_word(c));
  if (seq != 0) {
    if (replay_applying(c, seq) != kNetOk) return kNetFailure;
    if (shared_exchange(applying_word(c), 0) != 0) shared_add(kConnApplyingCount, ~0ull);
  }
  if (net_settle_dead(c) != kNetOk) return kNetFailure;
  net_queue_forget(c);
  net_sem_settle(c);
  clear_holder_file(c);
  std::vector<unsigned char> unlisted(kHeldAreaSize);
  shared_write(held_area(c), unlisted.data(), unlisted.size());
  unsigned char none[kConnRecordSize] = {};
  shared_write(kConnRecordBase + static_cast<uint64_t>(c - 1) * kConnRecordSize, none, sizeof none);
  return kNetOk;
}

uint8_t net_clear_if_dead(int c) {
  NetState& n = net_state();
  if (net_connection_alive(c)) return kNetOk;
  uint64_t at = kClearLock + static_cast<uint64_t>(c);
  if (ofd_lock_wait(n.conn_fd, F_WRLCK, at, 1) != 0) return fail(errno_text("ZQ$CONN.SYS"));
  uint8_t rc = !net_connection_alive(c) && has_traces(c) ? net_clear_dead(c) : kNetOk;
  (void)ofd_lock(n.conn_fd, F_UNLCK, at, 1);
  return rc;
}

// ---- Durable marks ----

namespace {
struct Marks {
  int fd = -1;
  std::string image;
};

// The table, locked; fd -1 when it cannot be opened.
Marks open_marks(short type) {
  NetState& n = net_state();
  Marks m;
  m.fd = net_open_shared(n.root_fd, "ZQ$DURA.SYS");
  if (m.fd < 0) return m;
  if (ofd_lock_wait(m.fd, type, 0, 1) != 0) {
    close(m.fd);
    m.fd = -1;
    return m;
  }
  m.image.resize(std::min<uint64_t>(file_size(m.fd), kDurableRecords * kDurableRecordSize) / kDurableRecordSize *
                 kDurableRecordSize);
  if (!net_pread(m.fd, m.image.data(), m.image.size(), 0)) m.image.clear();
  return m;
}

void close_marks(Marks& m) {
  (void)ofd_lock(m.fd, F_UNLCK, 0, 1);
  close(m.fd);
}

bool mark_holds(const char* r) { return net_hash64(std::string_view(r, 24)) == le_u64(r, 24); }
}  // namespace

uint64_t net_durable_mark(uint64_t dev, uint64_t ino) {
  Marks m = open_marks(F_RDLCK);
  if (m.fd < 0) return 0;
  uint64_t seq = 0;
  for (size_t at = 0; at < m.image.size(); at += kDurableRecordSize) {
    const char* r = m.image.data() + at;
    if (le_u64(r, 0) == dev && le_u64(r, 8) == ino && mark_holds(r)) seq = std::max(seq, le_u64(r, 16));
  }
  close_marks(m);
  return seq;
}

bool net_raise_durable_marks(const std::vector<std::pair<NetFileId, std::string>>& files, uint64_t seq) {
  Marks m = open_marks(F_WRLCK);
  if (m.fd < 0) return false;
  bool ok = true;
  for (const auto& f : files) {
    size_t at = 0;
    for (; at < m.image.size(); at += kDurableRecordSize)
      if (le_u64(m.image.data(), at) == f.first.dev && le_u64(m.image.data(), at + 8) == f.first.ino) break;
    if (at == m.image.size()) {
      if (at >= kDurableRecords * kDurableRecordSize) continue;  // full: the file's commits stay replayable
      m.image.resize(at + kDurableRecordSize);
    }
    char r[kDurableRecordSize] = {};
    le_put_u64(r, 0, f.first.dev);
    le_put_u64(r, 8, f.first.ino);
    le_put_u64(r, 16, std::max(seq, mark_holds(m.image.data() + at) ? le_u64(m.image.data(), at + 16) : 0));
    le_put_u64(r, 24, net_hash64(std::string_view(r, 24)));
    std::memcpy(r + 32, f.second.data(), std::min<size_t>(f.second.size(), 32));
    std::memcpy(m.image.data() + at, r, sizeof r);
    ok = ok && net_pwrite(m.fd, r, sizeof r, at);
  }
  net_step();
  ok = ok && fdatasync(m.fd) == 0;
  close_marks(m);
  return ok;
}

// ---- After a restart of the machine ----

namespace {
// The connections whose redo log is in the installation directory, from one
// listing of it (each name is still opened and checked as before); every
// connection when the directory cannot be listed.
std::vector<bool> logs_listed(int root_fd) {
  std::vector<bool> listed(kNetConnections + 1, false);
  int fd = openat(root_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!d) {
    if (fd >= 0) close(fd);
    listed.assign(listed.size(), true);
    return listed;
  }
  while (dirent* e = readdir(d)) {
    int c = 0;
    char tail = 0;
    if (std::strlen(e->d_name) == 12 && std::sscanf(e->d_name, "ZQTTS%3d.SY%c", &c, &tail) == 2 && tail == 'S' &&
        c >= 1 && c <= kNetConnections && net_log_name(c) == e->d_name)
      listed[static_cast<size_t>(c)] = true;
  }
  closedir(d);
  return listed;
}
}  // namespace

namespace {
// The commits a replay after a restart keeps, in order: a commit that read
// from one that is neither in its station's log (kept) nor on the disk
// since a checkpoint never reached the disk whole with it, so it is left
// out, and so is every later commit of its station, which came after it.
std::vector<const LogCommit*> commits_to_replay(const std::vector<const LogCommit*>& commits,
                                                const std::map<int, const LogImage*>& images) {
  std::map<int, uint64_t> lost_from;  // connection -> the first commit left out
  std::map<std::pair<int, uint64_t>, bool> kept;
  auto is_lost = [&](int c, uint64_t seq) {
    auto l = lost_from.find(c);
    return l != lost_from.end() && seq >= l->second;
  };
  std::vector<const LogCommit*> out;
  for (const LogCommit* p : commits) {
    std::string why;
    if (is_lost(p->connection, p->seq)) why = "an earlier commit of its station was left out";
    for (const auto& [c, seq] : p->read_from) {
      if (!why.empty()) break;
      auto img = images.find(c);
      bool durable = img != images.end() && seq <= img->second->durable_through;
      if (!durable && !kept.count({c, seq}))
        why = "it read from commit " + std::to_string(seq) + " of connection " + std::to_string(c) +
              ", which never reached the disk";
    }
    if (why.empty()) {
      kept[{p->connection, p->seq}] = true;
      out.push_back(p);
      continue;
    }
    if (!lost_from.count(p->connection)) lost_from[p->connection] = p->seq;
    note("replay after a restart: commit " + std::to_string(p->seq) + " of connection " +
         std::to_string(p->connection) + " is left out: " + why);
  }
  return out;
}
}  // namespace

uint8_t net_recover_all_logs() {
  NetState& n = net_state();
  std::vector<bool> listed = logs_listed(n.root_fd);
  struct Log {
    int c;
    int fd;
    std::string bytes;
    LogImage image;
  };
  std::vector<Log> logs;
  LogOwners owners;
  uint8_t rc = kNetOk;
  for (int c = 1; c <= kNetConnections && rc == kNetOk; ++c) {
    if (!listed[static_cast<size_t>(c)]) continue;
    int fd = net_open_existing(n.root_fd, net_log_name(c).c_str(), O_RDWR);
    if (fd < 0) continue;
    Log l{c, fd, {}, {}};
    if (fstat(fd, &owners[c]) != 0 || !read_log(fd, c, l.bytes, l.image))
      rc = fail(errno_text(n.root + net_log_name(c)));
    if (l.image.damaged) {
      net_set_log_aside(c, l.image.why);
      rc = kNetFailure;
    }
    logs.push_back(std::move(l));
  }
  std::vector<const LogCommit*> commits;
  uint64_t top = 0;
  for (const Log& l : logs)
    for (const LogCommit& c : l.image.commits) {
      commits.push_back(&c);
      top = std::max(top, c.seq);
    }
  std::sort(commits.begin(), commits.end(), [](const LogCommit* a, const LogCommit* b) { return a->seq < b->seq; });
  std::map<int, const LogImage*> images;
  for (const Log& l : logs) images[l.c] = &l.image;
  commits = commits_to_replay(commits, images);
  if (rc == kNetOk) rc = net_replay(commits, false, owners);
  shared_raise(kConnCommitSeq, top);
  for (Log& l : logs) {
    if (rc == kNetOk && !l.image.empty) {
      std::string head = net_log_header(l.c, l.image.epoch + 1, std::max(file_size(l.fd), kLogInitial), top);
      net_step();
      if (!net_pwrite(l.fd, head.data(), head.size(), 0) || fdatasync(l.fd) != 0)
        rc = fail(errno_text(n.root + net_log_name(l.c)));
    }
    close(l.fd);
  }
  return rc;
}

void net_fail_transaction_files() { fatal_error(kErrJournal, net_state().last_error); }

}  // namespace zq
