// Nestable transactions with a count per server, and the transactional mark
// of data files.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/install_open.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/trace.h"

namespace zq {

namespace {
constexpr int kTraceTts = 12;

void tts_trace(const char* format, const char* what, unsigned code) {
  out_printf(format, what, code);
  trace_pause();
}

// A mark that could not be written is shown like the other failures: the
// file's writes are not what the caller asked for.
void report_mark(uint8_t rc) {
  if (rc != kNetOk) tts_trace("TTS%s = 0x%02X\n", "SetAttr", rc);
}

// An end without a begin is refused: the count stays at 0 and the station's
// error log says so.
void refuse_unbalanced_end(int connection) {
  if (std::FILE* log = station_line()) {
    std::fprintf(log, "tts_end without tts_begin refused (connection %d)\n", connection);
    std::fclose(log);
  }
  if (net_tracing(kTraceTts)) tts_trace("TTS%s without TTSBegin = 0x%02X\n", "End", 0);
}
}  // namespace

void tts_begin(int index) {
  if (!rt_config().network) return;
  int c = net_connection_of(index);
  if (c == 0) return;
  int16_t& count = semaphores_state().tts_count[c];
  if (count == 0) tts_call(0, index);
  ++count;
}

void tts_end(int index) {
  if (!rt_config().network) return;
  int c = net_connection_of(index);
  if (c == 0) return;
  int16_t& count = semaphores_state().tts_count[c];
  if (count <= 0) {
    count = 0;
    refuse_unbalanced_end(c);
    return;
  }
  if (count == 1) tts_call(1, index);
  --count;
}

void tts_abort(int index) {
  if (!rt_config().network) return;
  int c = net_connection_of(index);
  if (c == 0 || semaphores_state().tts_count[c] <= 0) return;
  semaphores_state().tts_count[c] = 0;
  if (tts_in_transaction()) (void)tts_abort_transaction();
}

Transaction::Transaction(int index) : index_(index), exceptions_(std::uncaught_exceptions()) { tts_begin(index); }

Transaction::~Transaction() {
  if (!open_) return;
  open_ = false;
  if (std::uncaught_exceptions() > exceptions_)
    tts_abort(index_);
  else
    tts_end(index_);
}

void Transaction::end() {
  if (!open_) return;
  open_ = false;
  tts_end(index_);
}

void tts_call(int operation, int index) {
  if (rt_config().notts || net_connection_of(index) == 0) return;
  net_select(index);
  const char* what = operation == 0 ? "Begin" : "End";
  if (tts_is_available() != 1) {
    if (net_tracing(kTraceTts)) {
      out_printf("TTS not available for TTS%s()\n", what);
      trace_pause();
    }
    net_restore();
    return;
  }
  uint32_t reference = 0;
  uint8_t rc = operation == 0 ? tts_begin_transaction() : tts_end_transaction(reference);
  if (rc != kNetOk || net_tracing(kTraceTts)) tts_trace("TTS%s = 0x%02X\n", what, rc);
  net_restore();
  // The callers rely on a transaction landing whole or not at all: one that
  // cannot begin must not go on unprotected, and one that could not end has
  // been dropped, which the station must not take for success.
  if (rc != kNetOk) {
    semaphores_state().tts_count[net_connection_of(index)] = 0;
    fatal_error(operation == 0 ? kErrTtsBegin : kErrTtsEnd, net_state().last_error);
  }
}

void tts_mark_file(std::string_view path, int index) {
  if (!rt_config().network || net_connection_of(index) == 0) return;
  net_select(index);
  uint8_t attributes = 0;
  uint8_t rc = tts_is_available() == 1 ? GetExtendedFileAttr(path, attributes) : kNetFailure;
  if (rc == kNetNoSuchFile) {
    rc = install_open(path, O_WRONLY | O_CREAT, 0660) ? kNetOk : kNetFailure;
    attributes = 0;
  }
  if (rc == kNetOk) {
    uint8_t wanted = rt_config().notts ? attributes & ~kAttrTransactional : attributes | kAttrTransactional;
    if (wanted != attributes) report_mark(SetExtendedFileAttr(path, static_cast<uint8_t>(wanted)));
    uint8_t t = tts_set_thresholds(255, 255);
    if (t != kNetOk || net_tracing(kTraceTts)) {
      out_printf("TTSSetThresh = 0x%02X\n", t);
      trace_pause();
    }
  }
  net_restore();
}

void tts_unmark_file(std::string_view path) {
  if (!rt_config().network) return;
  uint8_t attributes = 0;
  if (GetExtendedFileAttr(path, attributes) != kNetOk) return;
  if (attributes & kAttrTransactional)
    report_mark(SetExtendedFileAttr(path, static_cast<uint8_t>(attributes & ~kAttrTransactional)));
}

}  // namespace zq
