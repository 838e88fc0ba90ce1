// Station screen sharing: the file, the index records and the watched
// station's side (its screen's copy, the posts, the watchers' keys).
#include "comms/monitor/screen_share.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "comms/server/server.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/netfile.h"
#include "sample/comms/commsfile.h"
#include "shell/core/forms.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/video.h"

namespace zq {

namespace {

ScreenShareState g_share;

constexpr int64_t kLookEveryMs = 500;     // the watcher count is read again so often

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint64_t index_at(int station) { return static_cast<uint64_t>(station) * kShareIndexSize; }
uint64_t area_at(int station) { return static_cast<uint64_t>(station + 1) * kShareAreaSize; }
bool station_ok(int station) { return station >= 0 && station < kShareStations; }

void refuse(const std::string& why) {
  g_share.refused = true;
  if (g_share.fd >= 0) close(g_share.fd);
  g_share.fd = -1;
  StrVar name(vec_copy(kScreenShareName)), reason(vec_copy(why));
  form_window(kPanelMonitorFileBad, {name, reason});
}

// Opens the file once (never through a link, only a regular file), kept
// to the installation's group.
bool share_open() {
  if (g_share.fd >= 0) return true;
  if (g_share.refused) return false;
  std::string dir = rt_config().config_dir.empty() ? "." : rt_config().config_dir;
  int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    refuse(std::string("its directory cannot be opened: ") + std::strerror(errno));
    return false;
  }
  int fd = net_open_shared(dir_fd, kScreenShareName);
  int err = errno;
  close(dir_fd);
  if (fd < 0) {
    refuse(err == ELOOP ? "it is a symbolic link" : err == EINVAL ? "it is not a regular file" : std::strerror(err));
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_uid == geteuid()) fchmod(fd, S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP);
  g_share.fd = fd;
  return true;
}

uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Reads what the file holds; what lies past its end reads as zeros (a
// record not made yet, or a file cut short).
bool read_some(void* out, size_t n, uint64_t at) {
  std::memset(out, 0, n);
  return net_pread_some(g_share.fd, out, n, at) >= 0;
}

uint16_t screen_cursor() {
  const VideoState& v = video_state();
  uint16_t c = static_cast<uint16_t>((std::min(v.cur_row, 24) & 0x7F) << 8 | (std::min(v.cur_col, 79) & 0xFF));
  return vid_cursor_visible() ? c : static_cast<uint16_t>(c | 0x8000);
}

// The cells of a screen row (80 columns at most) into the copy.
void copy_row(int row) {
  const VideoState& v = video_state();
  if (row < 0 || row >= kScreenRows || row >= v.rows) return;
  int width = std::min(v.cols, kScreenCols);
  if (v.cells.size() < static_cast<size_t>(v.rows * v.cols) * 2) return;
  std::memcpy(&g_share.shadow[row * 160], &v.cells[static_cast<size_t>(row * v.cols) * 2], static_cast<size_t>(width) * 2);
}

void mark_span(int first, int last) {
  first = std::clamp(first, 0, kShareScreen - 1);
  last = std::clamp(last, 0, kShareScreen - 1);
  for (int b = first / kShareBlock; b <= last / kShareBlock; ++b) g_share.marks |= static_cast<uint16_t>(1u << b);
}

void hooks_on(bool on) {
  video_state().share_cell = on ? screen_mark_cell : nullptr;
  video_state().share_rows = on ? screen_mark_rows : nullptr;
}

// Posts the marked blocks and the cursor: the station's own area and
// record first, then each watcher's record (bits, cursor, counter).
void post() {
  int s = g_share.station;
  uint16_t marks = g_share.marks, cursor = screen_cursor();
  ShareIndex own;
  share_index_lock(s);
  for (int b = 0; b < kShareBlocks; ++b)
    if (marks & (1u << b)) {
      size_t n = b == kShareBlocks - 1 ? kShareScreen - b * kShareBlock : kShareBlock;
      net_pwrite(g_share.fd, &g_share.shadow[b * kShareBlock], n, area_at(s) + static_cast<uint64_t>(b) * kShareBlock);
    }
  share_index_read(s, own);
  own.cursor = cursor;
  share_index_write(s, own);
  share_index_unlock(s);
  for (int i = 0; i < own.count && i < kShareMostWatchers; ++i) {
    int w = own.watchers[i] - 1;
    if (!station_ok(w)) continue;
    ShareIndex rec;
    share_index_lock(w);
    share_index_read(w, rec);
    rec.bits |= marks;
    rec.cursor = cursor;
    ++rec.counter;
    share_index_write(w, rec);
    share_index_unlock(w);
  }
  g_share.marks = 0;
  g_share.posted_cursor = cursor;
}

// Watchers whose presence is gone are taken off the list; remote typing
// ends when none is left that types. The count left.
int prune_watchers() {
  int s = g_share.station;
  ShareIndex rec;
  share_index_lock(s);
  share_index_read(s, rec);
  int kept = 0;
  uint16_t list[kShareMostWatchers] = {};
  for (int i = 0; i < rec.count && i < kShareMostWatchers; ++i)
    if (share_station_present(rec.watchers[i] - 1) || rec.watchers[i] - 1 == s) list[kept++] = rec.watchers[i];
  bool changed = kept != rec.count;
  if (changed) {
    std::copy(std::begin(list), std::end(list), rec.watchers);
    rec.count = static_cast<uint16_t>(kept);
    if (rec.channel != kChannelEnded) rec.channel = kChannelOff;
    share_index_write(s, rec);
  }
  share_index_unlock(s);
  return kept;
}

// True when a watcher listed that is there is marked as a supervisor's
// console in the station table (record 2 of ZQ$COMMS.SYS, word 0 of the
// station's entry), as MONITOR marks its station while it watches.
bool typed_by_supervisor(const ShareIndex& rec) {
  std::string path = (rt_config().config_dir.empty() ? "./" : rt_config().config_dir) + kCommsName;
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool found = false;
  for (int i = 0; i < rec.count && !found; ++i) {
    int w = rec.watchers[i] - 1;
    unsigned char b[2];
    found = station_ok(w) && share_station_present(w) &&
            net_pread(fd, b, 2, static_cast<uint64_t>(kCommsStationTable - 1) * kCommsRecord + 4 * static_cast<uint64_t>(w)) &&
            u16(b) == kOccupantSupervisor;
  }
  close(fd);
  return found;
}

// A watcher's key: taken from the channel (which is set ready again) when
// one is there; 1 while remote typing is on without a key, 0 while off. The idle loop asks again every few hundredths of a
// second, so the station's own keys are read between a watcher's; and the
// watchers' presence is looked at every half second, so that one that went
// away ends its typing at once.
int remote_key() {
  int s = g_share.station;
  ShareIndex rec;
  share_index_lock(s);
  share_index_read(s, rec);
  int16_t c = rec.channel;
  bool typing = c == kChannelReady || c == -2 || c == -3;
  bool sent = !typing && c != kChannelOff && c != kChannelEnded;
  bool allowed = g_share.consent && (sent || typing) && typed_by_supervisor(rec);
  if (sent || (typing && !allowed)) {
    // A key is taken (the channel made ready for the next); a key or
    // typing the station does not allow turns typing off.
    rec.channel = allowed ? kChannelReady : kChannelOff;
    share_index_write(s, rec);
  }
  share_index_unlock(s);
  g_share.remote_on = allowed;
  if (!allowed) return 0;
  return sent ? static_cast<uint16_t>(c) : 1;
}

// The station's consent to remote typing (its setting) where watchers read
// it, when it changed (or at once).
void post_consent(bool always) {
  bool consent = setting_flag(kSettingRemoteTyping);
  if (!always && consent == g_share.consent) return;
  g_share.consent = consent;
  unsigned char b[2];
  put_u16(b, consent ? 1 : 0);
  net_pwrite(g_share.fd, b, 2, area_at(g_share.station) + kShareConsent);
}

}  // namespace

ScreenShareState& screen_share_state() { return g_share; }

void screen_share_reset() {
  if (g_share.fd >= 0) close(g_share.fd);
  if (video_state().share_cell == screen_mark_cell) hooks_on(false);
  g_share = ScreenShareState{};
}

void screen_mark_cell(uint16_t offset, uint8_t ch, uint8_t attr) {
  if (offset & 0x8000) {
    // A span from the offset to an end position (row high, column low 7 bits).
    int from = offset & 0x7FFF, to = ((attr & 0x7F) * 80 + (ch & 0x7F)) * 2 + 1;
    for (int row = from / 160; row <= to / 160 && row < kScreenRows; ++row) copy_row(row);
    mark_span(from, to);
    return;
  }
  if (offset + 1 >= kShareScreen) return;
  g_share.shadow[offset] = ch;
  g_share.shadow[offset + 1] = attr;
  mark_span(offset, offset + 1);
}

void screen_mark_rows(int top, int bottom, int right) {
  (void)right;
  for (int row = top; row <= bottom && row < kScreenRows; ++row) copy_row(row);
  mark_span(top * 160, (std::min(bottom, kScreenRows - 1) + 1) * 160 - 1);
}

bool share_index_read(int station, ShareIndex& out) {
  unsigned char b[kShareIndexSize];
  if (!station_ok(station) || g_share.fd < 0 || !read_some(b, sizeof b, index_at(station))) return false;
  out.bits = u16(b + kShareBits);
  out.cursor = u16(b + kShareCursor);
  out.channel = static_cast<int16_t>(u16(b + kShareChannel));
  out.counter = u16(b + kShareCounter);
  out.count = std::min<uint16_t>(u16(b + kShareCount), kShareMostWatchers);
  for (int i = 0; i < kShareMostWatchers; ++i) out.watchers[i] = u16(b + kShareWatchers + 2 * i);
  return true;
}

bool share_index_write(int station, const ShareIndex& in) {
  unsigned char b[kShareIndexSize];
  if (!station_ok(station) || g_share.fd < 0) return false;
  put_u16(b + kShareBits, in.bits);
  put_u16(b + kShareCursor, in.cursor);
  put_u16(b + kShareChannel, static_cast<uint16_t>(in.channel));
  put_u16(b + kShareCounter, in.counter);
  put_u16(b + kShareCount, in.count);
  for (int i = 0; i < kShareMostWatchers; ++i) put_u16(b + kShareWatchers + 2 * i, in.watchers[i]);
  return net_pwrite(g_share.fd, b, sizeof b, index_at(station));
}

void share_index_lock(int station) {
  if (g_share.fd >= 0) ofd_lock_wait(g_share.fd, F_WRLCK, index_at(station), kShareIndexSize);
}

void share_index_unlock(int station) {
  if (g_share.fd >= 0) ofd_lock(g_share.fd, F_UNLCK, index_at(station), kShareIndexSize);
}

bool share_station_present(int station) {
  if (!station_ok(station) || !share_open()) return false;
  if (station == g_share.station) return true;
  return ofd_conflicts(g_share.fd, F_WRLCK, area_at(station) + kSharePresence, 1);
}

bool share_station_consents(int station) {
  unsigned char b[2];
  return station_ok(station) && share_open() && read_some(b, 2, area_at(station) + kShareConsent) && u16(b) == 1;
}

bool share_block_read(int station, int block, uint8_t* out) {
  size_t n = block == kShareBlocks - 1 ? kShareScreen - block * kShareBlock : kShareBlock;
  return station_ok(station) && g_share.fd >= 0 &&
         read_some(out, n, area_at(station) + static_cast<uint64_t>(block) * kShareBlock);
}

bool screen_open_station(int station) {
  if (!station_ok(station) || !share_open()) return true;
  ShareIndex rec;
  share_index_lock(station);
  share_index_read(station, rec);
  if (station == g_share.station) {
    g_share.watchers = rec.count;
    if (rec.count && rec.counter) {
      rec.counter = 0;
      share_index_write(station, rec);
    }
  }
  share_index_unlock(station);
  return rec.count == 0;
}

void screen_share_attach(int station) {
  if (!station_ok(station) || !share_open()) return;
  g_share.station = station;
  if (ofd_lock(g_share.fd, F_WRLCK, area_at(station) + kSharePresence, 1) != 0) return;
  post_consent(true);
  // Watchers left listed by an earlier run of this station that are gone.
  prune_watchers();
  screen_open_station(station);
  g_share.next_look_ms = 0;
}

void screen_share_detach(int station) {
  if (g_share.fd < 0 || station != g_share.station) return;
  ShareIndex rec;
  share_index_lock(station);
  share_index_read(station, rec);
  rec = ShareIndex{};
  rec.channel = kChannelEnded;  // its watchers stop watching
  share_index_write(station, rec);
  share_index_unlock(station);
  hooks_on(false);
  ofd_lock(g_share.fd, F_UNLCK, area_at(station) + kSharePresence, 1);
  g_share.station = -1;
}

int screen_share_update(int station, int mode) {
  if (g_share.fd < 0 || station != g_share.station) return 0;
  int64_t now = now_ms();
  if (now >= g_share.next_look_ms) {
    g_share.next_look_ms = now + kLookEveryMs;
    post_consent(false);
    screen_open_station(station);
    if (g_share.watchers) g_share.watchers = prune_watchers();
  }
  if (g_share.watchers == 0) {
    // Nobody watches: the screen writes do no work at all.
    if (video_state().share_cell) hooks_on(false);
    g_share.published = false;
    g_share.remote_on = false;
    return 0;
  }
  if (!g_share.published) {
    hooks_on(true);
    for (int row = 0; row < kScreenRows; ++row) copy_row(row);
    g_share.marks = 0xFFFF;
    g_share.published = true;
  }
  if (g_share.marks || screen_cursor() != g_share.posted_cursor) post();
  return mode == 0 ? remote_key() : 0;
}

}  // namespace zq
