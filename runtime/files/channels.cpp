// Channel table, OPEN, CLOSE, lookup and FIELD.
#include "runtime/files/channels.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/core/heap.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/doserr.h"
#include "runtime/files/install_open.h"
#include "runtime/files/paths.h"
#include "runtime/net/locks.h"
#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"
#include "runtime/net/print.h"
#include "runtime/platform/trace.h"
#include "runtime/strings/nocase.h"

namespace zq {

namespace {

ChannelsState g_channels;

// open(2) flags of the modes that open a stream of their own.
int mode_flags(int mode) {
  switch (mode) {
    case kModeO: return O_WRONLY | O_CREAT | O_TRUNC;
    case kModeI: return O_RDONLY;
    case kModeR: return O_RDWR | O_CREAT;  // never truncates a file another station uses
    case kModeA: return O_WRONLY | O_CREAT | O_APPEND;
    case kModeB: return O_RDONLY;
    case kModeLF: return O_RDWR | O_CREAT | O_TRUNC;
  }
  return O_RDONLY;
}

// NUL is nothing; PRN, LPTn and COMn are printers of the print layer, which
// are only written.
std::shared_ptr<Stream> open_device(const std::string& name, int mode, int& err) {
  if (equal_nocase(name, "NUL")) return Stream::open("/dev/null", mode_flags(mode), err);
  if (mode == kModeI || mode == kModeB) {
    err = EACCES;
    return nullptr;
  }
  return print_device_open(name, err);
}

// A file opened for writing is a file of the installation: install_open
// refuses a link in its place, a name outside the installation and anything
// that is not a plain file.
std::shared_ptr<Stream> open_file(const std::string& path, int mode, int& err) {
  int flags = mode_flags(mode);
  if ((flags & O_ACCMODE) == O_RDONLY) return Stream::open(path, flags, err);
  Fd fd = install_open(path, flags);
  err = fd ? 0 : errno;
  return fd ? std::make_shared<Stream>(std::move(fd), flags) : nullptr;
}

// Why a file could not be opened, in the system's own words for it.
std::string open_failure(int mode, int err, bool device) {
  if (device && err == ENODEV) return "Device not available";
  if (!device && (mode_flags(mode) & O_ACCMODE) != O_RDONLY) return install_open_error_text(err);
  return "Open Failure (" + system_error_text(err) + ")";
}

bool is_directory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int free_entry() {
  for (int ch = 1; ch < kChannelCount; ++ch)
    if (g_channels.fcb[ch].name == 0) return ch;
  return 0;
}

int close_entry(int ch, bool report);
void close_channels_quietly() {
  for (int ch = 1; ch < kChannelCount; ++ch)
    if (g_channels.fcb[ch].name) close_entry(ch, false);
}

// Record locks are named after the channel's file, by the name that
// stations exchange for it. Making the name resolves the file's directory,
// which every record lock and release asked of the file system again: each
// channel keeps the last one made, with the path it was made from.
struct LockName {
  std::string path, name;
};
std::array<LockName, kChannelCount> g_lock_names;

bool channel_lock_name(int channel, std::string& name, int& connection) {
  if (channel <= 0 || channel >= kChannelCount || g_channels.fcb[channel].name == 0) return false;
  std::string_view path = vec_view(g_channels.fcb[channel].name);
  LockName& made = g_lock_names[static_cast<size_t>(channel)];
  if (made.name.empty() || made.path != path) made = LockName{std::string(path), net_file_name(path)};
  name = made.name;
  connection = g_channels.fcb[channel].connection;
  return true;
}

// The error reporter closes every channel while it shuts down; it must not
// be re-entered from here, so failures there are only printed.
void register_hooks() {
  ErrorHooks& hooks = errors_state().hooks;
  if (!hooks.close_channels) hooks.close_channels = close_channels_quietly;
  LockHooks& locks = locks_state().hooks;
  if (!locks.channel_lock_name) locks.channel_lock_name = channel_lock_name;
}

char* new_record_buffer(int record_length) {
  uint32_t size = static_cast<uint32_t>(record_length) + 1;
  char* p = static_cast<char*>(heap_alloc(kHeapNear, size));
  if (!p) fatal_error(kErrNoRecordBuffer);
  std::memset(p, 0, size);
  return p;
}

}  // namespace

ChannelsState& channels_state() { return g_channels; }

void channels_reset() {
  close_channels_quietly();
  g_channels.views.clear();
  g_channels.hooks = ChannelHooks{};
}

std::string channel_file_path(std::string_view name, uint16_t& connection) {
  int server = 0;
  std::string path = full_path_text(name, &server);
  connection = static_cast<uint16_t>(server);
  return path;
}

FCB& fcb_lookup(int channel, const char* routine) {
  if (channel < 0 || channel >= kChannelCount || (channel != 0 && g_channels.fcb[channel].name == 0))
    fatal_error(kErrFileNotOpen, routine, channel + 1);
  return g_channels.fcb[channel];
}

FCB& GetFCB(int channel) { return fcb_lookup(channel, "GetFCB"); }
uint16_t IsNetFile(int channel) { return fcb_lookup(channel, "IsNetFile").connection; }
int AT_EOF(int channel) { return fcb_lookup(channel, "AT_EOF").eof == -1 ? 1 : 0; }

namespace {
int open_channel(StringVector name, char letter, int record_length, Fd* claimed) {
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  const char* m = up ? std::strchr(kOpenModes, up) : nullptr;
  int mode = m ? static_cast<int>(m - kOpenModes) : -1;
  FCB entry;
  std::string path;
  bool device = false;
  bool other_buffer = false;
  if (mode == kModeS) {
    const FCB& other = GetFCB(name);
    path = std::string(vec_view(other.name));
    entry.connection = other.connection;
    entry.stream = other.stream;
    entry.shared = 1;
    other_buffer = other.buffer != nullptr;
  } else {
    std::string given = vec_take(name);
    device = is_device_name(given);  // the name kept is at most its first four characters
    path = device ? given.substr(0, 4) : channel_file_path(given, entry.connection);
  }
  int ch = free_entry();
  if (ch == 0) fatal_error(kErrOpen, path, "out of file space");
  if (mode < 0) fatal_error(kErrOpen, path, "Illegal OPEN mode");
  if (record_length < 0 || record_length > 0xFFFE) fatal_error(kErrOpen, path, "Illegal record length");
  if (mode != kModeS && mode != kModeD) {
    if (!device && is_directory(path)) fatal_error(kErrOpen, path, "Open Failure (" + system_error_text(EISDIR) + ")");
    int err = 0;
    if (claimed)
      entry.stream = std::make_shared<Stream>(std::move(*claimed), mode_flags(mode));
    else
      entry.stream = device ? open_device(path, mode, err) : open_file(path, mode, err);
    if (!entry.stream) fatal_error(kErrOpen, path, open_failure(mode, err, device));
  }
  // A file on a server is made shareable at this point on NetWare; files
  // here are always shared, so nothing needs doing. A file marked for
  // transaction tracking has its record writes journalled.
  entry.transactional = entry.connection && !device && mode != kModeD && tts_file_marked(path);
  if (entry.stream) entry.length = static_cast<uint32_t>(std::min<uint64_t>(entry.stream->size(), UINT32_MAX));
  if (entry.stream && !device) entry.file_id = net_file_id(entry.stream->fd());
  bool wants_buffer = mode == kModeR || mode == kModeB || (mode == kModeS && other_buffer);
  entry.buffer = wants_buffer ? new_record_buffer(record_length) : nullptr;
  entry.column = mode == kModeO ? 1 : 0;
  entry.last_direction = 14;
  entry.record_length = static_cast<uint16_t>(record_length);
  entry.mode = static_cast<uint8_t>(mode);
  cat_assign_flagged(&entry.name, {vec_borrow(path)}, CatHeap::Near);
  g_channels.fcb[ch] = std::move(entry);
  register_hooks();
  trace_printf(1, "%w\nOpen '%c'(%d) %s", letter, ch, path.c_str());
  return ch;
}
}  // namespace

int OPEN(StringVector name, char letter, int record_length) { return open_channel(name, letter, record_length, nullptr); }

int OPEN_claimed(StringVector name, Fd claimed, char letter, int record_length) {
  return open_channel(name, letter, record_length, &claimed);
}

namespace {

// Views bound to a closed record buffer are left empty, so that nothing
// reads or writes the freed buffer through them.
void empty_views_of(int ch, const FCB& e) {
  for (FieldView& v : g_channels.views) {
    if (v.channel != ch) continue;
    VectorDescriptor* d = vec_descriptor(v.handle);
    if (vec_type(v.handle) == kVecPermNear && d && d->data >= e.buffer &&
        d->data <= e.buffer + e.record_length) {
      d->length = 0;
      d->data = vec_data(0);
    }
    v.channel = 0;
  }
}

// Frees everything of an entry; false (errno in err) when closing the
// stream failed.
bool release_entry(int ch, int& err) {
  FCB& e = g_channels.fcb[ch];
  if (e.buffer) {
    empty_views_of(ch, e);
    free_(e.buffer);
  }
  std::string name(vec_view(e.name));
  trace_printf(1, "%w\nClosing (%d) %s", ch, name.c_str());
  strfree({&e.name});
  bool ok = true;
  if (!e.shared && e.stream && !e.stream->close()) {
    ok = false;
    err = e.stream->error();
    out_printf("\n0:file close error#%d,pointer=%d", err, ch);
    trace_pause();
  }
  e = FCB{};
  return ok;
}

int close_entry(int ch, bool report) {
  std::string name(vec_view(g_channels.fcb[ch].name));
  int err = 0;
  if (!release_entry(ch, err) && report) {
    DosError d = dos_error_of(err);
    fatal_error(kErrClose, name, d.error, d.error_class, d.action, d.locus, system_error_text(err));
  }
  return 1;
}

}  // namespace

int close_all_channels() {
  // Every channel is closed first; the first failure is reported after.
  std::string failed;
  int failed_err = 0;
  for (int ch = 1; ch < kChannelCount; ++ch) {
    if (g_channels.fcb[ch].name == 0) continue;
    std::string name(vec_view(g_channels.fcb[ch].name));
    int err = 0;
    if (!release_entry(ch, err) && failed.empty()) {
      failed = name;
      failed_err = err;
    }
  }
  if (!failed.empty()) {
    DosError d = dos_error_of(failed_err);
    fatal_error(kErrClose, failed, d.error, d.error_class, d.action, d.locus, system_error_text(failed_err));
  }
  return 1;
}

int CLOSE(int& channel) {
  if (channel == kReservedChannel) return 0;
  int ch = channel;
  channel = 0;
  if (ch == -1) return close_all_channels();
  FCB& e = fcb_lookup(ch, "CLOSE");
  if (e.name == 0) return 0;
  return close_entry(ch, true);
}

namespace {

// The variable's previous vector: a view bound by FIELD gives back only its
// slot; an ordinary value is released with its block.
void release_previous(StringVector* var) {
  StringVector h = *var;
  *var = 0;
  if (h == 0) return;
  auto& views = g_channels.views;
  auto it = std::find_if(views.begin(), views.end(), [h](const FieldView& v) { return v.handle == h; });
  if (it != views.end()) {
    views.erase(it);
    if (vec_type(h) == kVecPermNear) release_vector(h);
    return;
  }
  StringVector old = h;
  strfree({&old});
}

}  // namespace

int FIELD(int channel, std::initializer_list<FieldSpec> fields) {
  FCB& e = fcb_lookup(channel, "FIELD");
  // Records of a file on a server must reach it at once; record access is
  // unbuffered anyway, and the text side is switched off too.
  if (e.connection && e.stream) e.stream->set_unbuffered();
  long total = 0;
  for (const FieldSpec& f : fields) {
    total += f.length;
    if (f.length < 0) fatal_error(kErrFieldsTooLong, static_cast<int>(total));
  }
  if (total > e.record_length) fatal_error(kErrFieldsTooLong, static_cast<int>(total));
  if (total > 0 && !e.buffer) fatal_error(kErrNoFieldBuffer, "FIELD", vec_view(e.name));
  long offset = 0;
  for (const FieldSpec& f : fields) {
    if (!f.variable) {
      offset += f.length;
      continue;
    }
    release_previous(f.variable);
    StringVector h = alloc_t2();
    VectorDescriptor* d = vec_descriptor(h);
    d->length = static_cast<uint16_t>(f.length);
    d->data = e.buffer + offset;
    vec_set_type(h, kVecPermNear);
    *f.variable = h;
    g_channels.views.push_back({h, channel});
    offset += f.length;
  }
  return static_cast<int>(total);
}

}  // namespace zq
