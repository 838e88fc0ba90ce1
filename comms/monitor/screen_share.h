// Station screen sharing: every station with the network on can be watched
// by up to three others through one shared file, ZQ$IMAGE.SYS in the
// installation directory; while somebody watches it, a station posts the
// parts of its text screen that changed, and a watcher it allows to may
// type on it.
//
// The file (little-endian words; station s from 0 to 511):
//   bytes 0-8191         the index, 16 bytes a station at 16 s:
//     0-1   changed-block bits: bit b set when block b of the watched
//           screen changed and this station, as a watcher, has not fetched
//           it yet; 0xFFFF asks for a full copy
//     2-3   the cursor of this station's screen, row in the high byte and
//           column in the low byte; bit 15 set while it is hidden
//     4-5   the remote-key channel: -1 remote typing off, 1 ready for a
//           key, -2 and -3 busy, 0 watching ended, any other value a key
//           the watcher sent
//     6-7   change counter: raised each time changes are posted to this
//           station as a watcher
//     8-9   the number of this station's watchers, 0 to 3
//     10-15 the watchers' station numbers plus 1, three words
//   8192 (s + 1) on      station s's area of 8192 bytes:
//     0-3999     its screen, 80 x 25 cells (character, attribute), posted
//                in 16 blocks of 256 bytes (block 15 holds 160)
//     4096       presence byte: the station holds a lock on it while it
//                runs, so that others can tell whether it is there
//     4098-4099  1 when the station lets its watchers type on it (its
//                setting RemoteTyping), else 0
// Every read-modify-write of an index record is done under the lock of its
// 16 bytes; no lock is taken while another is held. The file is readable
// and writable by the installation's group only: it holds what the
// stations show, respondents' answers among it.
#pragma once

#include <cstdint>
#include <string>

namespace zq {

constexpr const char* kScreenShareName = "ZQ$IMAGE.SYS";
constexpr int kShareStations = 512;
constexpr int kShareIndexSize = 16;
constexpr int kShareAreaSize = 8192;
constexpr int kShareBlock = 256;
constexpr int kShareBlocks = 16;
constexpr int kShareScreen = 4000;
constexpr int kShareMostWatchers = 3;
constexpr int kSharePresence = 4096;
constexpr int kShareConsent = 4098;

// Index record fields.
constexpr int kShareBits = 0, kShareCursor = 2, kShareChannel = 4, kShareCounter = 6, kShareCount = 8,
              kShareWatchers = 10;

// Remote-key channel values.
constexpr int16_t kChannelOff = -1, kChannelReady = 1, kChannelEnded = 0;

struct ShareIndex {
  uint16_t bits = 0, cursor = 0;
  int16_t channel = 0;
  uint16_t counter = 0, count = 0;
  uint16_t watchers[kShareMostWatchers] = {};
};

struct ScreenShareState {
  int fd = -1;                   // ZQ$IMAGE.SYS, -1 not open
  bool refused = false;          // the file could not be used: nothing is shared
  int station = -1;              // this station, once attached
  uint8_t shadow[kShareScreen] = {};
  uint16_t marks = 0;            // blocks changed since the last post
  int watchers = 0;              // as last read
  bool published = false;        // the first full copy is posted
  uint16_t posted_cursor = 0xFFFF;
  int64_t next_look_ms = 0;      // when the watcher count is read again
  bool consent = false;          // RemoteTyping, as posted
  bool remote_on = false;        // a watcher types on this station
};

ScreenShareState& screen_share_state();
// Closes the file and forgets everything (the screen hooks taken off).
void screen_share_reset();

// The video layer's hooks: a cell written at its 80-column offset, and the
// rows of a rectangle that was moved, cleared or put back.
void screen_mark_cell(uint16_t offset, uint8_t ch, uint8_t attr);
void screen_mark_rows(int top, int bottom, int right);

// Opens the file on first use and reads the station's index record
// (making it when past the end): true when nobody watches it.
bool screen_open_station(int station);
// At start-up and shutdown: this station takes part in sharing (its
// presence taken, its consent posted) or leaves it (its watchers told that
// watching ended, its record reset).
void screen_share_attach(int station);
void screen_share_detach(int station);
// The idle loop's link (mode 0 polls for a watcher's key, 1 and 2 only
// post): posts the screen's changes to the watchers and returns a key a
// watcher typed, 1 while a watcher may type but has sent no key, or 0.
int screen_share_update(int station, int mode);

// The index record of a station, under its lock for a change.
bool share_index_read(int station, ShareIndex& out);
bool share_index_write(int station, const ShareIndex& in);
void share_index_lock(int station);
void share_index_unlock(int station);
// True while the station runs (its presence byte is locked by another).
bool share_station_present(int station);
// The station lets its watchers type on it.
bool share_station_consents(int station);
// One block of a station's posted screen (256 bytes; 160 for block 15).
bool share_block_read(int station, int block, uint8_t* out);

// The watcher's side (MONITOR): 1 attached, 0 three watch already, -1 the
// file cannot be used.
int monitor_attach(int station);
void monitor_detach(int station);

}  // namespace zq
