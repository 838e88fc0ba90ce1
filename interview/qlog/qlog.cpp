// The question log written while a case is interviewed, and read back.
#include "interview/qlog/qlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "comms/station/station.h"
#include "interview/engine/replay.h"
#include "interview/engine/state.h"
#include "interview/forms/question_form.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/install_open.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "runtime/platform/timers.h"
#include "sample/comms/commsfile.h"
#include "shell/core/jobs.h"
#include "shell/input/eventloop.h"

namespace zq {

namespace {

// Shared by the log, the question slot and the replay below. An empty file here is what makes the
// logging functions return at once, so closing it, by qlog_open or after a failed write, turns
// logging off without touching the slot, which has its own state.
QlogState g_qlog;

// Packs two characters a word, first character low. The end mark is a zero second byte: "abc"
// becomes the words ab and c0, while "ab" fills its word and needs the extra zero word appended
// here, or take_text would run on into the next entry.
void put_words(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size(); i += 2) {
    out += text[i];
    out += i + 1 < text.size() ? text[i + 1] : '\0';
  }
  if (text.size() % 2 == 0) out.append(2, '\0');
}

void put_word(std::string& out, uint16_t w) {
  out += static_cast<char>(w & 0xFF);
  out += static_cast<char>(w >> 8);
}

void write_all(const std::string& bytes) {
  // A short write goes on from where it stopped, and an interrupted one is tried again, so words
  // stay whole in the file.
  for (size_t at = 0; at < bytes.size();) {
    ssize_t n = ::write(g_qlog.file.get(), bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A log that cannot be written is given up, the interview goes on.
      (void)g_qlog.file.close();
      return;
    }
    at += static_cast<size_t>(n);
  }
}

// A text of words from position at: up to the word whose second byte is 0.
bool take_text(const std::vector<uint16_t>& w, size_t& at, std::string& text) {
  text.clear();
  // On success, at is left behind the end word, where the next marker is expected; running out of
  // words first gives false, with the text incomplete.
  for (; at < w.size(); ++at) {
    char a = static_cast<char>(w[at] & 0xFF), b = static_cast<char>(w[at] >> 8);
    if (a) text += a;
    if (b == 0 || a == 0) {
      ++at;
      return true;
    }
    text += b;
  }
  return false;
}

}  // namespace

QlogState& qlog_state() { return g_qlog; }
void qlog_reset() { g_qlog = QlogState{}; }

std::string qlog_path() {
  return job_host_path(job_state().kind_dir[kKindQDT], "ZQ" + std::to_string(rt_config().station) + ".QLG");
}

bool qlog_open(int mode) {
  // Closing comes first for either mode, so opening twice does not keep the earlier file.
  if (g_qlog.file) (void)g_qlog.file.close();
  if (mode != 1) return true;
  g_qlog.path = qlog_path();
  Fd fd = install_open(g_qlog.path, O_WRONLY | O_CREAT | O_APPEND, 0660);
  if (!fd) return false;
  struct stat st;
  // A log cut off inside a word would shift every word written after it.
  if (fstat(fd.get(), &st) != 0) return false;
  // A file of 7 bytes is cut to 6. The descriptor moves into g_qlog only after this, so a failure
  // leaves logging off.
  if ((st.st_size & 1) && ftruncate(fd.get(), st.st_size - 1) != 0) return false;
  g_qlog.file = std::move(fd);
  return true;
}

std::string qlog_stamp(std::string_view date, int hundredths) {
  std::string d(date);
  char out[96];
  // Takes a 24-character date apart around its year: "Wed Jun 30 21:49:08 1993" with 7 hundredths
  // gives "Wed Jun 30 21:49:08.07 1993". A text of 20 characters or fewer has no year to add.
  std::snprintf(out, sizeof out, "%.19s.%02hu %s", d.c_str(), static_cast<unsigned short>(hundredths),
                d.size() > 20 ? d.c_str() + 20 : "");
  return out;
}

void qlog_text(std::string_view text) {
  if (!g_qlog.file || g_qlog.suspended) return;
  std::string out;
  put_words(out, text);
  write_all(out);
}

namespace {

// Runs both directly and as the timer's callback. The retry number is cleared first because the
// timer that called is spent; a locked slot sets a new one, and a station no longer connected sets
// none.
void slot_write(void*) {
  QlogState& q = g_qlog;
  q.slot_retry = 0;
  StationState& s = station_state();
  if (!s.connected) return;
  if (!comms_slot_question(comms_desc(), s.station, q.slot_question, q.slot_time))
    q.slot_retry = timer_add(-1, nullptr, slot_write);
}

}  // namespace

void qlog_slot_update(uint16_t question, uint32_t time) {
  // The pending retry goes before the new values are stored, so at most one timer is waiting and
  // it writes the newest question.
  qlog_slot_cancel();
  g_qlog.slot_question = question;
  g_qlog.slot_time = time;
  slot_write(nullptr);
}

void qlog_slot_cancel() {
  if (g_qlog.slot_retry) timer_remove(g_qlog.slot_retry);
  g_qlog.slot_retry = 0;
}

void qlog_question(int qn) {
  // Comes before the file test on purpose of order: the slot follows the interview even when the
  // log is closed or suspended.
  if (engine_state().cati_flag) qlog_slot_update(static_cast<uint16_t>(qn), time_now());
  if (!g_qlog.file || g_qlog.suspended) return;
  std::string out;
  if (g_qlog.log_switch & kQlogNumber) {
    put_word(out, kQlogQuestion);
    put_word(out, static_cast<uint16_t>(qn));
  }
  if (g_qlog.log_switch & kQlogScreen) {
    std::string text;
    // The lines are joined by newlines, which qlog_decode splits again.
    for (const std::string& l : question_shown_lines(qn)) text += (text.empty() ? "" : "\n") + l;
    put_word(out, kQlogText);
    put_words(out, text);
  }
  if (g_qlog.log_switch & kQlogStamp) {
    put_word(out, kQlogTime);
    put_words(out, qlog_stamp(ctime_text(time_now()), local_now().hundredths));
  }
  write_all(out);
}

void qlog_record_key(int key) {
  if (!g_qlog.file || g_qlog.suspended || interview_replay_state().replay != 0) return;
  // A marker value stored as a key would make qlog_decode read the words after it as an entry, and
  // values outside 1 to 65535 do not fit a key word.
  if (key <= 0 || key > 0xFFFF || key == kQlogQuestion || key == kQlogTime || key == kQlogText) return;
  std::string out;
  put_word(out, static_cast<uint16_t>(key));
  write_all(out);
}

std::string qlog_replay_start(const std::string& path, char mode) {
  ReplayChannel c;
  // The keys are read into a local channel, so an unreadable file leaves a replay in progress and
  // its mode as they were.
  std::string why = keystroke_file_read(path, c.keys);
  if (!why.empty()) return why;
  c.open = true;
  c.name = path;
  g_qlog.replay = std::move(c);
  interview_replay_state() = {.replay = 1, .step = false, .mode = mode};
  return {};
}

int qlog_replay_key() { return replay_read(g_qlog.replay); }

void qlog_channel_install() {
  InterviewReplayHooks& h = event_loop_state().interview;
  h.next_key = qlog_replay_key;
  h.record = qlog_record_key;
}

bool qlog_read(const std::string& path, std::vector<uint16_t>& words) {
  words.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // A long log is read from its last part only, from a whole word.
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long size = std::ftell(f);
    // Rounded down to an even offset to keep the words aligned: a size of 1048581 bytes is 5 over
    // the limit, so reading starts at byte 4.
    long from = size > kQlogReadBytes ? (size - kQlogReadBytes) & ~1L : 0;
    if (std::fseek(f, from, SEEK_SET) != 0) std::rewind(f);
  }
  unsigned char b[2];
  while (std::fread(b, 1, 2, f) == 2) words.push_back(static_cast<uint16_t>(b[0] | b[1] << 8));
  std::fclose(f);
  return true;
}

std::vector<QlogEntry> qlog_decode(const std::vector<uint16_t>& w, bool& truncated) {
  std::vector<QlogEntry> out;
  truncated = false;
  for (size_t at = 0; at < w.size();) {
    uint16_t k = w[at++];
    // Also passes over the rest of an entry whose marker lies before the part that was read.
    if (k != kQlogQuestion && k != kQlogText && k != kQlogTime) continue;  // a recorded key
    if (k == kQlogQuestion) {
      if (at >= w.size()) return truncated = true, out;
      QlogEntry e;
      e.question = w[at++];
      out.push_back(std::move(e));
      continue;
    }
    std::string text;
    if (!take_text(w, at, text)) return truncated = true, out;
    // A text or stamp with no question before it, as when that log switch bit is off, gets an
    // entry with question 0.
    if (out.empty()) out.push_back({});
    if (k == kQlogTime) {
      out.back().stamp = text;
      continue;
    }
    // The <= lets an empty text still give one empty line, and the step past the last newline ends
    // the loop.
    for (size_t from = 0; from <= text.size();) {
      size_t nl = text.find('\n', from);
      if (nl == std::string::npos) nl = text.size();
      out.back().text.push_back(text.substr(from, nl - from));
      from = nl + 1;
    }
  }
  return out;
}

}  // namespace zq
