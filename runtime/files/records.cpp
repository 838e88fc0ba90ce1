// Record access (GET and PUT), the retry and report of failed reads and
// writes, line reads of text channels and KILL.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/files/doserr.h"
#include "runtime/net/netshell.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/trace.h"

namespace zq {

namespace {

constexpr int kReportRounds = 3;  // reports the user may answer with "try again"
// At record length 100 and a file of 5000 bytes the limit is 5000 + 1000 * 100 = 105000, so record
// 1050 passes and 1051 does not.
constexpr uint64_t kGetputSlack = 1000;  // records beyond the end that GETPUT lets pass

// A hook takes over the whole pause. Otherwise nanosleep puts the time still left back into ts, so
// a signal does not cut the wait short; 20 hundredths become 0 s and 200000000 ns.
void retry_pause(int hundredths) {
  ChannelHooks& hooks = channels_state().hooks;
  if (hooks.retry_pause) {
    hooks.retry_pause(hundredths);
    return;
  }
  struct timespec ts = {hundredths / 100, (hundredths % 100) * 10000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

std::string entry_name(const FCB& e) { return std::string(vec_view(e.name)); }

void log_file_error(const char* op, const FCB& e, uint64_t end, int channel, const DosError& d) {
  std::FILE* log = station_line();
  if (!log) return;
  int available = tts_is_available();
  int enabled = rt_config().notts ? 0 : 1;
  // end is the offset just past the record, so the quotient counts from 1: record 3 of length 100
  // ends at 300. A zero length gives 0 instead of a division by zero.
  long rec = e.record_length ? static_cast<long>(end / e.record_length) : 0;
  std::fprintf(log, "%s error: File (%s)\n", op, entry_name(e).c_str());
  std::fprintf(log, "TTS: Available=%d, Enabled=%d, Handle=%d\n", available, enabled, channel);
  std::fprintf(log, "Rec %ld, Size=%d, Error=0x%X, Class=0x%X, Action=0x%X, Locus=0x%X\n", rec,
               e.record_length, d.error, d.error_class, d.action, d.locus);
  std::fclose(log);
}

}  // namespace

// Returning means try again: callers loop with one RetryState, whose counts carry over from
// failure to failure. Giving up goes through fatal_error, and the callers have no path for a
// failure that comes back.
void file_error_report(const char* op, FCB& e, uint64_t end, RetryState& retry, int channel) {
  int err = e.stream ? e.stream->error() : EBADF;
  if (err == 0) err = EIO;
  DosError d = dos_error_of(err);
  ChannelHooks& hooks = channels_state().hooks;
  bool locked = d.error == kDosLockViolation && d.error_class == kClassLocked &&
                d.action == kActionDelayRetry;
  // A locked record gets 25 silent retries at 5 s each, about two minutes, and the 26th failure is
  // reported. Other errors are reported at the sixth failure, with 0.2 s between tries, or no
  // pause for kActionRetry.
  int limit = locked ? 25 : 5;
  long rec = e.record_length ? static_cast<long>(end / e.record_length) : 0;
  if (locked && hooks.lock_wait_notice) hooks.lock_wait_notice(op, vec_view(e.name), static_cast<uint32_t>(rec), retry.retries);
  if (d.action != kActionRetry) retry_pause(locked ? 500 : 20);
  // err already holds the code. A stale one left in the stream would make read_line take the next
  // end of file for a failure.
  if (e.stream) e.stream->clear_error();
  if (retry.retries < limit) {
    ++retry.retries;
    if (locked && hooks.lock_wait_done) hooks.lock_wait_done();
    return;
  }
  // Starting from 0 gives a user who answers a full new set of silent retries.
  retry.retries = 0;
  // Counted before the test below, so the first and second reports can ask for a key and the third
  // goes to fatal_error.
  ++retry.rounds;
  log_file_error(op, e, end, channel, d);
  if (locked && hooks.lock_wait_done) hooks.lock_wait_done();
  std::string name = entry_name(e);
  out_printf("\nRandom %s error, File (%s)", op, name.c_str());
  out_printf("\nRec %ld, Size=%d, Error=0x%X, Class=0x%X, Action=0x%X, Locus=0x%X", rec,
             e.record_length, d.error, d.error_class, d.action, d.locus);
  // With nobody to answer, or after the user's tries, the error ends the run.
  if (retry.rounds < kReportRounds && out_is_terminal()) {
    out_printf("\npress 'S' for call stack or any key to try again\n");
    out_flush();
    int key = out_read_key();
    if (key >= 0) {
      if ((key == 'S' || key == 's') && errors_state().hooks.print_call_stack)
        errors_state().hooks.print_call_stack();
      return;
    }
  }
  fatal_error(kErrRandomAccess, op, name, rec, d.error, d.error_class, d.action, d.locus, system_error_text(err));
}

namespace {

void put_trace(const FCB& e, uint64_t end) {
  std::string_view name = vec_view(e.name);
  if (!(rt_config().qtrace & 0x100) || name.size() < 3 || name.substr(name.size() - 3) != "QDT") return;
  std::FILE* log = station_line();
  if (!log) return;
  std::fprintf(log, "(%s)Rec:%ld,Type=%d\n", std::string(name).c_str(),
               static_cast<long>(end / e.record_length), static_cast<unsigned char>(e.buffer[0]));
  std::fclose(log);
}

// Reads or writes one record at end - length; 0 when a read met the end.
int transfer(int direction, FCB& e, uint64_t end, int channel) {
  uint64_t start = end - e.record_length;
  RetryState retry;
  for (;;) {
    if (!e.stream) fatal_error(kErrNoFieldBuffer, direction ? "PUT" : "GET", vec_view(e.name));
    if (direction == kPut) {
      // Inside a transaction the write is held until its end.
      if (e.transactional && tts_hold_write(e.stream->fd(), e.file_id, vec_view(e.name), e.buffer, e.record_length, start))
        return 1;
      if (e.stream->pwrite_full(start, e.buffer, e.record_length)) return 1;
      file_error_report("write", e, end, retry, channel);
      continue;
    }
    long n = e.stream->pread_full(start, e.buffer, e.record_length);
    // The overlay's count replaces the raw one. Anything short of a full record is returned as the
    // end, though the buffer may have been partly filled.
    if (n >= 0) n = static_cast<long>(tts_read_overlay(e.file_id, start, e.buffer, static_cast<size_t>(n), e.record_length));
    if (n >= 0) return n == e.record_length ? 1 : 0;
    file_error_report("read", e, end, retry, channel);
  }
}

}  // namespace

// Record 0 means the one after the last access. Returns 1 for a whole record and 0 when a GET met
// the end; eof is then -1.
int rec_access_long(int direction, int channel, int32_t record) {
  const char* routine = direction ? "PUT" : "GET";
  FCB& e = fcb_lookup(channel, routine);
  if (!e.buffer || e.record_length == 0) fatal_error(kErrNoFieldBuffer, routine, vec_view(e.name));
  uint64_t length = e.record_length;
  if (record < 0) fatal_error(kErrRecordOutOfRange, routine, static_cast<long>(record), vec_view(e.name));
  // With length 100, record 3 gives 300; record 0 at position 300 gives 400, which is record 4.
  uint64_t end = record ? static_cast<uint64_t>(record) * length : e.position + length;
  // position and length are stored in 32 bits, so a larger end would be cut.
  if (end > UINT32_MAX)
    fatal_error(kErrRecordOutOfRange, routine, static_cast<long>(record ? record : end / length), vec_view(e.name));
  if (rt_config().getput_trace && end > e.length + kGetputSlack * length) {
    long far = static_cast<long>(end / length);
    if (auto notice = channels_state().hooks.far_record_notice) notice(routine, far, vec_view(e.name));
    fatal_error(kErrRecordFarOut, far, vec_view(e.name));
  }
  e.last_direction = static_cast<uint16_t>(direction);
  e.eof = 0;
  if (direction == kPut) put_trace(e, end);
  int result = transfer(direction, e, end, channel);
  if (result == 0) e.eof = -1;
  // Moves on even when a GET met the end, so the next record 0 asks for the record after it.
  e.position = static_cast<uint32_t>(end);
  // A GET that met the end leaves the recorded length alone.
  if (result && end > e.length) e.length = static_cast<uint32_t>(end);
  return result;
}

int rec_access(int direction, int channel, uint16_t record) {
  return rec_access_long(direction, channel, record);
}

// position is the end of the last record, so the quotient is its number: 300 / 100 = 3.
uint32_t file_record_pos(int channel) {
  FCB& e = fcb_lookup(channel, "file_record_pos");
  return e.record_length ? e.position / e.record_length : 0;
}

void rec_skip_back(int channel, int n) {
  FCB& e = fcb_lookup(channel, "rec_skip_back");
  // From position 300 with length 100, n = 2 leaves 100, and the next GET of record 0 reads record
  // 2. A negative n skips forward; the result is clamped to the 32-bit range.
  int64_t back = static_cast<int64_t>(n) * e.record_length;
  int64_t pos = static_cast<int64_t>(e.position) - back;
  e.position = static_cast<uint32_t>(pos < 0 ? 0 : (pos > UINT32_MAX ? UINT32_MAX : pos));
}

// Leaves position and eof alone, so record access on the channel goes on where it was. Without a
// stream it returns 0, as at the end of the file.
size_t channel_read_at(int channel, uint64_t offset, char* out, size_t n) {
  FCB& e = fcb_lookup(channel, "channel_read_at");
  RetryState retry;
  for (;;) {
    if (!e.stream) return 0;
    long got = e.stream->pread_full(offset, out, n);
    if (got >= 0) return tts_read_overlay(e.file_id, offset, out, static_cast<size_t>(got), n);
    file_error_report("read", e, offset + n, retry, channel);
  }
}

void channel_write_at(int channel, uint64_t offset, const char* data, size_t n) {
  FCB& e = fcb_lookup(channel, "channel_write_at");
  RetryState retry;
  for (;;) {
    if (!e.stream) fatal_error(kErrNoFieldBuffer, "PUT", vec_view(e.name));
    if (e.transactional && tts_hold_write(e.stream->fd(), e.file_id, vec_view(e.name), data, n, offset)) break;
    if (e.stream->pwrite_full(offset, data, n)) break;
    file_error_report("write", e, offset + n, retry, channel);
  }
  if (offset + n > e.length && offset + n <= UINT32_MAX) e.length = static_cast<uint32_t>(offset + n);
}

namespace {

// The longest string a far-heap block holds (its limit of 64996 bytes less
// the NUL); a longer line comes back in pieces of this length.
constexpr size_t kMaxLine = 64995;

// One line; ended tells whether a line feed ended it.
std::string read_line(int channel, const char* routine, bool& ended) {
  FCB& e = fcb_lookup(channel, routine);
  std::string line;
  ended = false;
  if (e.eof || !e.stream) {
    e.eof = -1;
    return line;
  }
  RetryState retry;
  while (line.size() < kMaxLine) {
    int c = e.stream->getc();
    if (c < 0) {
      if (e.stream->error() == 0) {
        e.eof = -1;
        break;
      }
      file_error_report("read", e, e.stream->tell(), retry, channel);
      continue;
    }
    if (c == '\n') {
      ended = true;
      break;
    }
    line.push_back(c == 0 ? ' ' : static_cast<char>(c));
  }
  // A full piece counts as ended so that line_read does not drop it: 70000 characters come back as
  // 64995 and 5005. A line of exactly 64995 is followed by an empty one, from its line feed.
  if (line.size() == kMaxLine) ended = true;
  bool text_mode = e.mode == kModeI || e.mode == kModeA || e.mode == kModeO;
  if (text_mode && ended && !line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

// Hands out a last line with no line feed too. An empty line and the end both give 0, so the
// caller needs the channel's eof to tell them apart.
StringVector line_input(int channel) {
  bool ended;
  std::string line = read_line(channel, "LINE_INPUT", ended);
  return line.empty() ? 0 : vec_copy(line);
}

// A last line without a line feed is consumed but comes back as 0, with eof set.
StringVector line_read(int channel) {
  bool ended;
  std::string line = read_line(channel, "LINE_READ", ended);
  return (line.empty() || !ended) ? 0 : vec_copy(line);
}

void line_read_into(int channel, StringVector* variable) {
  StringVector line = line_read(channel);
  if (!variable) {
    vec_free_temp(line);
    return;
  }
  cat_assign(variable, {line});
}

int KILL(StringVector name) {
  uint16_t connection;
  std::string path = channel_file_path(vec_take(name), connection);
  tts_unmark_file(path);
  // A file that cannot be removed gives -1, not a run-time error.
  int result = ::unlink(path.c_str()) == 0 ? 0 : -1;
  trace_printf(1, "%w\nKILL(%s) = %d", path.c_str(), result);
  return result;
}

}  // namespace zq
