// The question log: the station's replay file records, while a case is
// interviewed, each question shown. The file is 2-byte words, low byte
// first; keys recorded into it are words below 512. Under the log switch:
//   bit 1  658, then the question number
//   bit 2  675, then the question's screen text two characters a word, and
//          a last word holding the odd last character or 0
//   bit 4  674, then the time stamp "%.19s.%hu %s" (date and time, the
//          hundredths, the year) in the same word form
// The file ("ZQ" + station + ".QLG" in the case data directory) belongs to
// its station alone; it is kept from one run to the next and cut back to a
// whole word when it is opened. A long log is shown from its last part.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/fd.h"
#include "shell/modules/macros.h"

namespace zq {

constexpr uint16_t kQlogQuestion = 658, kQlogTime = 674, kQlogText = 675;
constexpr int kQlogNumber = 1, kQlogScreen = 2, kQlogStamp = 4;

struct QlogState {
  Fd file;
  std::string path;
  int log_switch = kQlogNumber | kQlogScreen | kQlogStamp;
  bool suspended = false;
  // The current-question slot's write left to a retry (its timer, 0 none)
  // while record 0 of ZQ$COMMS.SYS was locked, and what it writes.
  uint32_t slot_retry = 0;
  uint16_t slot_question = 0;
  uint32_t slot_time = 0;
  ReplayChannel replay;  // the interview's keystroke channel while it is replayed
};

QlogState& qlog_state();
void qlog_reset();

std::string qlog_path();
// Mode 1 opens the station's file (made when missing), 0 closes it; false
// when it cannot be opened (nothing is logged).
bool qlog_open(int mode);
// Logs a question shown; in telephone interviewing it also goes into the
// station's current-question slot of ZQ$COMMS.SYS (commsfile.h), which the
// supervisors read.
void qlog_question(int qn);
// The slot written now (a retry from the station's timers when record 0's
// lock is not free, the earlier retry cancelled), and the retry cancelled.
void qlog_slot_update(uint16_t question, uint32_t time);
void qlog_slot_cancel();
void qlog_text(std::string_view text);
// The time stamp text of a date text ("Wed Jun 30 21:49:08 1993") and the
// hundredths of its second.
std::string qlog_stamp(std::string_view date, int hundredths);

// ---- The interview's keystroke channel ----
// The same file is the interview's keystroke channel. Each key read while
// it is open and nothing is replayed is recorded in it as a word; the key
// reader records no key typed unseen (a personal code), and the log's own
// marker words are never taken as keys.
void qlog_record_key(int key);
// Replays a file of such words from its start, in the mode letter given
// ('M' a pause after each key, 'R' keys typed meanwhile dropped, 'S' no
// pause): its keys come before the keyboard's, the log's entries passed
// over, until its end or a word 0. Empty when it started, else why not
// ("it cannot be read").
std::string qlog_replay_start(const std::string& path, char mode);
// The channel's next key; -1 at its end, where it closes.
int qlog_replay_key();
// The key reader's interview channel: qlog_replay_key and qlog_record_key.
void qlog_channel_install();

// One question read back from a log.
struct QlogEntry {
  int question = 0;
  std::vector<std::string> text;  // the screen text's lines
  std::string stamp;
};
// The questions of a log's words; truncated is set when the words end
// inside an entry (the whole entries before it are kept).
std::vector<QlogEntry> qlog_decode(const std::vector<uint16_t>& words, bool& truncated);
// The words of a file (an odd last byte dropped), of a long one its last
// kQlogReadBytes only; false when it cannot be read.
constexpr long kQlogReadBytes = 1L << 20;
bool qlog_read(const std::string& path, std::vector<uint16_t>& words);

}  // namespace zq
