// Station screen sharing at the level of its file: what a watched station
// posts (nothing while nobody watches, a full copy when a watcher comes,
// then the changed blocks), the watchers' keys with and without the
// station's consent, watchers that went away, the three-watcher limit and
// a file that cannot be used. Another station is stood in for by a second
// open of the file, whose locks are another station's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "comms/monitor/screen_share.h"
#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/netfile.h"
#include "shell/core/settings.h"
#include "shell/screen/video.h"
#include "tests/support/reset_all.h"
#include "tests/support/temp_dir.h"

namespace zq::test {
namespace {

constexpr int kWatched = 3, kWatcher = 9;

// Another station's view of the file: its presence held while it lives.
struct OtherStation {
  int fd = -1;
  OtherStation(const TempDir& dir, int station) {
    fd = open((dir.path() + kScreenShareName).c_str(), O_RDWR | O_CREAT, 0660);
    ofd_lock(fd, F_WRLCK, static_cast<uint64_t>(station + 1) * kShareAreaSize + kSharePresence, 1);
  }
  ~OtherStation() { gone(); }
  void gone() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

class ScreenShare : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_all_state();
    rt_config().config_dir = dir.path();
    rt_config().network = true;
    rt_config().station = kWatched;
    dir.write("DEFAULT.SRF", read_file(std::string(ZQ_BUILD_DIR) + "/demo/DEFAULT.SRF"));
    ASSERT_TRUE(settings_load_layer("DEFAULT", kLayerInstall));
    screen_share_attach(kWatched);
    ASSERT_GE(screen_share_state().fd, 0);
  }
  void TearDown() override { reset_all_state(); }

  std::string file() { return dir.read(kScreenShareName); }
  ShareIndex index(int station) {
    ShareIndex rec;
    share_index_read(station, rec);
    return rec;
  }
  void set_index(int station, const ShareIndex& rec) { ASSERT_TRUE(share_index_write(station, rec)); }
  // Station 9 listed as the watched station's one watcher.
  void watched_by_nine() {
    ShareIndex rec = index(kWatched);
    rec.count = 1;
    rec.watchers[0] = kWatcher + 1;
    rec.channel = kChannelOff;
    set_index(kWatched, rec);
    screen_share_state().next_look_ms = 0;
  }
  // The station's setting, taken at the next look.
  void consent(bool on) {
    set_setting_flag(kLayerInstall, kSettingRemoteTyping, on ? 1 : 0);
    screen_share_state().next_look_ms = 0;
  }
  // Station 9 marked as a supervisor's console in the station table, or
  // as an interviewer (user 4).
  void nine_marked(bool supervisor) {
    std::string comms(2 * 2048, '\0');
    le_put_u16(comms.data(), 2048 + 4 * kWatcher, supervisor ? 0xFFFF : 4);
    dir.write("ZQ$COMMS.SYS", comms);
  }
  int update(int mode = 1) { return screen_share_update(kWatched, mode); }
  std::string area(size_t from, size_t n) {
    std::string f = file();
    size_t at = static_cast<size_t>(kWatched + 1) * kShareAreaSize + from;
    return at + n <= f.size() ? f.substr(at, n) : std::string();
  }

  TempDir dir;
};

TEST_F(ScreenShare, NobodyWatchingMeansNoWorkOnScreenWrites) {
  size_t size = file().size();
  for (int i = 0; i < 3; ++i) {
    vid_put(2, 10 + i, 'x', 0x07);
    EXPECT_EQ(update(0), 0);
  }
  EXPECT_EQ(video_state().share_cell, nullptr);
  EXPECT_EQ(video_state().share_rows, nullptr);
  EXPECT_EQ(file().size(), size);  // no screen posted
  EXPECT_EQ(area(0, 2), std::string(2, '\0'));
}

TEST_F(ScreenShare, AWatcherGetsAFullCopyAndThenTheBlocksThatChanged) {
  OtherStation nine(dir, kWatcher);
  vid_put(0, 0, 'A', 0x1E);
  vid_put(24, 79, 'Z', 0x07);
  watched_by_nine();
  update();
  ASSERT_NE(video_state().share_cell, nullptr);
  std::string screen(reinterpret_cast<const char*>(video_state().cells.data()), kShareScreen);
  EXPECT_EQ(area(0, kShareScreen), screen);
  // Block 15 carries the last 160 bytes and nothing past them.
  EXPECT_EQ(area(kShareScreen, kShareBlock * kShareBlocks - kShareScreen), std::string(96, '\0'));
  ShareIndex w = index(kWatcher);
  EXPECT_EQ(w.bits, 0xFFFF);
  EXPECT_EQ(w.counter, 1);

  w.bits = 0;
  set_index(kWatcher, w);
  vid_put(6, 40, 'q', 0x07);  // offset 1040: block 4
  vid_set_cursor(7, 33);
  update();
  w = index(kWatcher);
  EXPECT_EQ(w.bits, 1u << 4);
  EXPECT_EQ(w.counter, 2);
  EXPECT_EQ(w.cursor & 0x7FFF, (7 << 8) | 33);
  EXPECT_EQ(area(1040, 1), "q");
  // Nothing changed: nothing is posted.
  update();
  EXPECT_EQ(index(kWatcher).counter, 2);
  // A scroll marks the rows it moved.
  w.bits = 0;
  set_index(kWatcher, w);
  vid_scroll_up(0, 0, 2, 79, 0x07);
  update();
  EXPECT_EQ(index(kWatcher).bits, 0x0003);  // rows 0 to 2: bytes 0 to 479
}

TEST_F(ScreenShare, AWatcherThatWentAwayIsDroppedAndSharingStops) {
  {
    OtherStation nine(dir, kWatcher);
    watched_by_nine();
    update();
    ASSERT_NE(video_state().share_cell, nullptr);
  }
  screen_share_state().next_look_ms = 0;
  update();
  EXPECT_EQ(index(kWatched).count, 0);
  EXPECT_EQ(video_state().share_cell, nullptr);
}

TEST_F(ScreenShare, AWatchersKeyIsTakenOnlyWithTheStationsConsent) {
  OtherStation nine(dir, kWatcher);
  nine_marked(true);
  watched_by_nine();
  update();
  struct Case {
    bool allowed;
    int16_t channel;
    int key;
    int16_t after;
  } cases[] = {
      {true, 'x', 'x', kChannelReady},     // a key: taken, the channel ready again
      {true, kChannelReady, 1, kChannelReady},  // typing on, no key yet
      {true, kChannelOff, 0, kChannelOff},
      {false, 'x', 0, kChannelOff},        // refused: typing is turned off
      {false, kChannelReady, 0, kChannelOff},
      {true, kChannelEnded, 0, kChannelEnded},
  };
  for (const Case& c : cases) {
    consent(c.allowed);
    ShareIndex rec = index(kWatched);
    rec.channel = c.channel;
    set_index(kWatched, rec);
    EXPECT_EQ(update(0), c.key) << c.channel << " " << c.allowed;
    EXPECT_EQ(index(kWatched).channel, c.after) << c.channel << " " << c.allowed;
  }
  // Only polling takes keys.
  ShareIndex rec = index(kWatched);
  rec.channel = 'y';
  set_index(kWatched, rec);
  consent(true);
  EXPECT_EQ(update(1), 0);
  EXPECT_EQ(update(0), 'y');
  // A watcher that is not a supervisor's console types nothing.
  nine_marked(false);
  rec = index(kWatched);
  rec.channel = 'z';
  set_index(kWatched, rec);
  EXPECT_EQ(update(0), 0);
  EXPECT_EQ(index(kWatched).channel, kChannelOff);
}

TEST_F(ScreenShare, RemoteTypingEndsWhenTheTypingWatcherGoes) {
  auto nine = std::make_unique<OtherStation>(dir, kWatcher);
  nine_marked(true);
  watched_by_nine();
  consent(true);
  ShareIndex rec = index(kWatched);
  rec.channel = kChannelReady;
  set_index(kWatched, rec);
  update(0);
  EXPECT_TRUE(screen_share_state().remote_on);
  nine.reset();
  screen_share_state().next_look_ms = 0;
  EXPECT_EQ(update(0), 0);
  EXPECT_EQ(index(kWatched).channel, kChannelOff);
  EXPECT_EQ(index(kWatched).count, 0);
  EXPECT_FALSE(screen_share_state().remote_on);
}

TEST_F(ScreenShare, AFourthWatcherIsNotAdded) {
  // This process watches as station 3 now; station 5 is watched.
  OtherStation five(dir, 5);
  for (int already = 0; already <= kShareMostWatchers; ++already) {
    ShareIndex rec;
    rec.count = static_cast<uint16_t>(already);
    for (int i = 0; i < already; ++i) rec.watchers[i] = static_cast<uint16_t>(20 + i);
    set_index(5, rec);
    EXPECT_EQ(monitor_attach(5), already < kShareMostWatchers ? 1 : 0) << already;
    ShareIndex after = index(5);
    EXPECT_EQ(after.count, std::min(already + 1, kShareMostWatchers)) << already;
    if (already < kShareMostWatchers) {
      EXPECT_EQ(after.watchers[already], kWatched + 1);
      EXPECT_EQ(index(kWatched).bits, 0xFFFF);  // a full copy wanted
      monitor_detach(5);
      EXPECT_EQ(index(5).count, already);
      EXPECT_EQ(index(kWatched).bits, 0);
    }
  }
}

TEST_F(ScreenShare, TheStationLeavingEndsItsWatchersWatching) {
  OtherStation nine(dir, kWatcher);
  watched_by_nine();
  update();
  screen_share_detach(kWatched);
  int fd = open((dir.path() + kScreenShareName).c_str(), O_RDONLY);
  unsigned char b[16];
  ASSERT_TRUE(net_pread(fd, b, 16, kWatched * 16));
  close(fd);
  EXPECT_EQ(le_u16(b, kShareChannel), 0);
  EXPECT_EQ(le_u16(b, kShareCount), 0);
  EXPECT_EQ(video_state().share_cell, nullptr);
}

TEST(ScreenShareFile, IsKeptToTheGroupAndNeverFollowsALink) {
  reset_all_state();
  TempDir dir;
  rt_config().config_dir = dir.path();
  screen_share_attach(4);
  struct stat st;
  ASSERT_EQ(stat((dir.path() + kScreenShareName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  reset_all_state();

  TempDir other;
  std::string target = other.write("elsewhere", "keep");
  unlink((dir.path() + kScreenShareName).c_str());
  ASSERT_EQ(symlink(target.c_str(), (dir.path() + kScreenShareName).c_str()), 0);
  rt_config().config_dir = dir.path();
  testing::internal::CaptureStdout();
  screen_share_attach(4);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(screen_share_state().refused);
  EXPECT_EQ(read_file(target), "keep");
  EXPECT_EQ(screen_share_update(4, 0), 0);
  reset_all_state();
}

TEST(ScreenShareFile, AFileCutShortReadsAsRecordsNotMadeYet) {
  reset_all_state();
  TempDir dir;
  dir.write(kScreenShareName, std::string(21, '\x7F'));  // inside station 1's record
  rt_config().config_dir = dir.path();
  rt_config().station = 1;
  screen_share_attach(1);
  ShareIndex rec;
  ASSERT_TRUE(share_index_read(0, rec));
  EXPECT_EQ(rec.count, 3);  // 0x7F7F is no count: kept within three
  ASSERT_TRUE(share_index_read(1, rec));
  EXPECT_EQ(rec.count, 0);  // past the end: no watchers
  ASSERT_TRUE(share_index_read(2, rec));
  EXPECT_EQ(rec.bits, 0);
  EXPECT_EQ(screen_share_update(1, 0), 0);
  reset_all_state();
}

}  // namespace
}  // namespace zq::test
