// File channels: OPEN modes, devices, CLOSE, FIELD, GET and PUT, line reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/file_size_limit.h"
#include "tests/support/files_fixture.h"
#include "runtime/files/doserr.h"
#include "runtime/files/paths.h"
#include "runtime/net/locks.h"
#include "runtime/net/netshell.h"
#include "runtime/net/print.h"
#include "runtime/strings/recfield.h"

namespace zq {
namespace {

using namespace test;

class ChannelsTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    rt_config().config_dir = dir + "/";
  }
  // The detail text of run-time error 76 raised by f.
  template <class F>
  std::string open_failure(F f) {
    try {
      f();
    } catch (const RunTimeError& e) {
      if (e.number == 76 && e.args.size() == 2) return e.args[1].text;
      return "error " + std::to_string(e.number);
    }
    return "";
  }
  // A file of n records of length len, record k filled with the letter 'a' + k - 1.
  void make_records(const std::string& name, int n, int len) {
    std::string bytes;
    for (int k = 1; k <= n; ++k) bytes.append(static_cast<size_t>(len), static_cast<char>('a' + k - 1));
    write_file(path(name), bytes);
  }
};

TEST_F(ChannelsTest, OpenFailuresNameTheirCause) {
  // A failure the system reports gives the system's reason.
  EXPECT_EQ(open_failure([&] { open("missing.txt", 'I'); }), "Open Failure (No such file or directory)");
  EXPECT_EQ(open_failure([&] { open("x.txt", 'Q'); }), "Illegal OPEN mode");
  EXPECT_EQ(open_failure([&] { OPEN(vec_copy("COM1:"), 'O', 0); }), "Device not available");
  EXPECT_EQ(open_failure([&] { OPEN(vec_copy("ABCD:"), 'O', 0); }), "Device not available");
  EXPECT_EQ(open_failure([&] { OPEN(vec_copy("PRN"), 'I', 0); }), "Open Failure (Permission denied)");  // printers are written
  for (int k = 1; k < kChannelCount; ++k) EXPECT_EQ(open("f" + std::to_string(k), 'O'), k);
  EXPECT_EQ(open_failure([&] { open("one-more", 'O'); }), "out of file space");
}

TEST_F(ChannelsTest, DeviceNamesKeepFourCharactersAndResolveNoPath) {
  int ch = OPEN(vec_copy("nul"), 'O', 0);
  EXPECT_EQ(vec_view(GetFCB(ch).name), "nul");
  FPRINT(ch, "S", {"into nothing"});
  print_dest_state().lpt[1] = "/dev/null";
  int lpt = OPEN(vec_copy("LPT1:"), 'O', 0);
  EXPECT_EQ(vec_view(GetFCB(lpt).name), "LPT1");
  EXPECT_EQ(CLOSE(lpt), 1);
  print_dest_reset();
}

// PRN and LPTn are the printers of the print layer: here a port standing
// for a file, which every printing through the channels appends to.
TEST_F(ChannelsTest, PrinterDevicesArePrintedThroughTheirChannels) {
  print_dest_state().lpt[1] = path("LPT1.OUT");
  print_dest_state().lpt[2] = path("LPT2.OUT");
  for (const char* name : {"LPT1:", "PRN", "PRN :", "lpt2:"}) {
    int ch = OPEN(vec_copy(name), 'O', 0);
    FPRINT(ch, "SS", {name, "\tend"});
    CLOSE(ch);
  }
  EXPECT_EQ(read_file(path("LPT1.OUT")), "LPT1:   end\nPRN     end\nPRN :   end\n");
  EXPECT_EQ(read_file(path("LPT2.OUT")), "lpt2:   end\n");
  print_dest_reset();
}

TEST_F(ChannelsTest, BackslashesBecomeSlashes) {
  write_file(path("a.txt"), "x\n");
  int ch = OPEN(vec_copy(dir + "\\a.txt"), 'I', 0);
  EXPECT_EQ(take(line_input(ch)), "x");
}

// Names go through the path layer: a drive letter stands for its directory,
// an existing file is found whatever the case of its name, a new name is
// written upper case, and the entry keeps the full path.
TEST_F(ChannelsTest, NamesAreTheFullPathsOfThePathLayer) {
  tmp->write("Jobs/demo.qdt", "x\n");
  paths_state().drive_dir['J' - 'A'] = path("Jobs/");
  int ch = OPEN(vec_copy("j:\\DEMO.QDT"), 'I', 0);
  EXPECT_EQ(vec_view(GetFCB(ch).name), path("Jobs/demo.qdt"));
  EXPECT_EQ(take(line_input(ch)), "x");
  EXPECT_EQ(IsNetFile(ch), 0);  // networking off
  CLOSE(ch);
  tmp->mkdir("Jobs/new");
  ch = OPEN(vec_copy("J:\\NEW\\Out.txt"), 'O', 0);
  EXPECT_EQ(vec_view(GetFCB(ch).name), path("Jobs/new/OUT.TXT"));
  FPRINT(ch, "S", {"written"});
  CLOSE(ch);
  EXPECT_EQ(read_file(path("Jobs/new/OUT.TXT")), "written\n");
  ch = OPEN(vec_copy("C:\\cfg.dat"), 'R', 4);  // drive C: the installation
  EXPECT_EQ(vec_view(GetFCB(ch).name), path("CFG.DAT"));
  CLOSE(ch);
  EXPECT_EQ(KILL(vec_copy("J:\\Demo.Qdt")), 0);
  EXPECT_NE(access(path("Jobs/demo.qdt").c_str(), F_OK), 0);
  paths_reset();
}

TEST_F(ChannelsTest, ADirectoryIsNoFile) {
  EXPECT_EQ(open_failure([&] { OPEN(vec_copy(dir), 'I', 0); }), "Open Failure (Is a directory)");
  EXPECT_EQ(open_failure([&] { OPEN(vec_copy(""), 'R', 4); }), "Open Failure (Is a directory)");  // the current directory
}

TEST_F(ChannelsTest, RandomModeCreatesAndNeverTruncates) {
  int ch = open("NEW.DAT", 'R', 4);
  EXPECT_EQ(access(path("NEW.DAT").c_str(), F_OK), 0);
  CLOSE(ch);
  make_records("old.dat", 3, 4);
  ch = open("old.dat", 'R', 4);
  EXPECT_EQ(GetFCB(ch).length, 12u);
  CLOSE(ch);
  EXPECT_EQ(read_file(path("old.dat")), "aaaabbbbcccc");
}

// Stations that open one new shared file at the same moment must not wipe
// each other's records.
TEST_F(ChannelsTest, StationsOpeningANewFileTogetherKeepEachOthersRecords) {
  constexpr int kStations = 8;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::string file = path("SHARED.DAT");
  for (int s = 1; s <= kStations; ++s) {
    pid_t pid = fork();
    if (pid == 0) {
      close(go[1]);
      char c;
      if (read(go[0], &c, 1) < 0) _exit(3);
      int ch = OPEN(vec_copy(file), 'R', 8);
      StringVector rec = 0;
      FIELD(ch, {{8, &rec}});
      vstr_lset(rec, vec_copy("station" + std::to_string(s)));
      rec_access(kPut, ch, static_cast<uint16_t>(s));
      int all = -1;
      CLOSE(all);
      _exit(0);
    }
  }
  close(go[0]);
  close(go[1]);  // all stations start at once
  for (int s = 0; s < kStations; ++s) {
    int status = 0;
    wait(&status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string bytes = read_file(file);
  ASSERT_EQ(bytes.size(), 8u * kStations);
  for (int s = 1; s <= kStations; ++s) EXPECT_EQ(bytes.substr((s - 1) * 8u, 8), "station" + std::to_string(s));
}

TEST_F(ChannelsTest, GetAndPutByRecordNumber) {
  make_records("r.dat", 9, 4);
  int ch = open("r.dat", 'R', 4);
  StringVector rec = 0;
  EXPECT_EQ(FIELD(ch, {{4, &rec}}), 4);
  EXPECT_EQ(rec_access(kGet, ch, 5), 1);
  EXPECT_EQ(vec_view(rec), "eeee");
  EXPECT_EQ(rec_access(kGet, ch, 0), 1);  // the record after the last accessed
  EXPECT_EQ(vec_view(rec), "ffff");
  EXPECT_EQ(file_record_pos(ch), 6u);
  rec_skip_back(ch, 1);
  EXPECT_EQ(rec_access(kGet, ch, 0), 1);
  EXPECT_EQ(vec_view(rec), "ffff");
  vstr_lset(rec, vec_copy("XY"));
  EXPECT_EQ(rec_access(kPut, ch, 2), 1);
  EXPECT_EQ(rec_access_long(kPut, ch, 11), 1);  // beyond the end: the file grows
  EXPECT_EQ(GetFCB(ch).length, 44u);
  CLOSE(ch);
  std::string bytes = read_file(path("r.dat"));
  EXPECT_EQ(bytes.substr(4, 4), "XY  ");
  EXPECT_EQ(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(40), "XY  ");
}

TEST_F(ChannelsTest, GetAtTheEndSetsTheFlagAndLeavesTheLength) {
  make_records("r.dat", 2, 4);
  int ch = open("r.dat", 'B', 4);
  StringVector rec = 0;
  FIELD(ch, {{4, &rec}});
  EXPECT_EQ(AT_EOF(ch), 0);
  EXPECT_EQ(rec_access(kGet, ch, 3), 0);
  EXPECT_EQ(AT_EOF(ch), 1);
  EXPECT_EQ(GetFCB(ch).length, 8u);
  EXPECT_EQ(rec_access(kGet, ch, 1000), 0);
  EXPECT_EQ(GetFCB(ch).length, 8u);
  EXPECT_EQ(rec_access(kGet, ch, 2), 1);
  EXPECT_EQ(AT_EOF(ch), 0);
}

TEST_F(ChannelsTest, RecordNumbersOutOfRange) {
  int ch = open("r.dat", 'R', 256);
  EXPECT_EQ(error_of([&] { rec_access_long(kGet, ch, -1); }), 78);
  EXPECT_EQ(error_of([&] { rec_access_long(kPut, ch, INT32_MAX); }), 78);  // past 4 GiB
  EXPECT_EQ(rec_access_long(kGet, ch, 1), 0);
  int text = open("t.txt", 'O');
  EXPECT_EQ(error_of([&] { rec_access(kGet, text, 1); }), 81);  // no record buffer
  rt_config().getput_trace = true;
  EXPECT_EQ(error_of([&] { rec_access(kGet, ch, 1002); }), 232);
  EXPECT_EQ(rec_access(kGet, ch, 1000), 0);
}

TEST_F(ChannelsTest, FieldViewsFollowTheBuffer) {
  make_records("r.dat", 2, 6);
  int ch = open("r.dat", 'R', 6);
  StringVector a = 0, b = 0;
  EXPECT_EQ(FIELD(ch, {{2, &a}, {4, &b}}), 6);
  rec_access(kGet, ch, 2);
  EXPECT_EQ(vec_view(a), "bb");
  EXPECT_EQ(vec_view(b), "bbbb");
  IPUT(b, 0, 0x4241);
  EXPECT_EQ(vec_view(b), "ABbb");
  EXPECT_EQ(vec_type(a), kVecPermNear);
  int before = test::in_use();
  EXPECT_EQ(FIELD(ch, {{6, &a}}), 6);  // the old view gives back only its slot
  EXPECT_EQ(test::in_use(), before);
  EXPECT_EQ(vec_view(a), "bbABbb");
  EXPECT_EQ(error_of([&] { FIELD(ch, {{4, &a}, {3, &b}}); }), 77);
  CLOSE(ch);
  EXPECT_EQ(vec_length(a), 0);  // a closed buffer is never read through its views
  EXPECT_EQ(vec_length(b), 0);
}

TEST_F(ChannelsTest, SharedStreamChannel) {
  make_records("r.dat", 3, 4);
  int owner = open("r.dat", 'R', 4);
  int second = OPEN(static_cast<StringVector>(owner), 'S', 4);
  EXPECT_EQ(GetFCB(second).shared, 1);
  EXPECT_EQ(vec_view(GetFCB(second).name), vec_view(GetFCB(owner).name));
  StringVector rec = 0;
  FIELD(second, {{4, &rec}});
  EXPECT_EQ(rec_access(kGet, second, 3), 1);
  EXPECT_EQ(vec_view(rec), "cccc");
  CLOSE(owner);
  // The stream went with its owner: the second channel reports, never crashes.
  EXPECT_EQ(error_of([&] { rec_access(kGet, second, 1); }), 73);
}

TEST_F(ChannelsTest, LineReadsAndTheLastLine) {
  write_file(path("t.txt"), std::string("one\r\ntw\0o\nlast", 14));
  int ch = open("t.txt", 'I');
  EXPECT_EQ(take(line_input(ch)), "one");
  EXPECT_EQ(take(line_input(ch)), "tw o");
  EXPECT_EQ(AT_EOF(ch), 0);
  EXPECT_EQ(take(line_input(ch)), "last");
  EXPECT_EQ(AT_EOF(ch), 1);
  EXPECT_EQ(take(line_input(ch)), "");
  CLOSE(ch);
  ch = open("t.txt", 'I');
  StrVar v;
  line_read_into(ch, nullptr);
  line_read_into(ch, v.addr());
  EXPECT_EQ(v.view(), "tw o");
  EXPECT_EQ(take(line_read(ch)), "");  // no line feed after it: dropped
  EXPECT_EQ(AT_EOF(ch), 1);
}

TEST_F(ChannelsTest, LongLinesComeInPieces) {
  std::string line(70000, 'x');
  write_file(path("t.txt"), line + "\n");
  int ch = open("t.txt", 'I');
  EXPECT_EQ(vstr_len(line_input(ch)), 64995);
  EXPECT_EQ(vstr_len(line_input(ch)), 70000 - 64995);
}

TEST_F(ChannelsTest, CloseForms) {
  int zero = 0;
  EXPECT_EQ(CLOSE(zero), 0);
  int reserved = kReservedChannel;
  EXPECT_EQ(CLOSE(reserved), 0);
  EXPECT_EQ(reserved, kReservedChannel);
  int a = open("a", 'O'), b = open("b", 'O');
  int copy = a;
  EXPECT_EQ(CLOSE(a), 1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(error_of([&] { CLOSE(copy); }), 69);
  int all = -1;
  EXPECT_EQ(CLOSE(all), 1);
  EXPECT_EQ(all, 0);
  EXPECT_EQ(error_of([&] { GetFCB(b); }), 69);
  try {
    fcb_lookup(130, "GET");
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.args[0].text, "GET");
    EXPECT_EQ(e.args[1].i, 131);  // the channel number plus 1
  }
}

TEST_F(ChannelsTest, ModeDHoldsOnlyTheNameAndLength) {
  int ch = open("d.dat", 'D', 80);
  EXPECT_EQ(GetFCB(ch).stream, nullptr);
  EXPECT_EQ(GetFCB(ch).record_length, 80);
  EXPECT_NE(access(path("d.dat").c_str(), F_OK), 0);
}

TEST_F(ChannelsTest, KillDeletes) {
  write_file(path("k"), "x");
  EXPECT_EQ(KILL(vec_copy(path("k"))), 0);
  EXPECT_EQ(KILL(vec_copy(path("k"))), -1);
}

// A full disk: the channel's file may not grow (its size limit).
TEST_F(ChannelsTest, AFailedWriteIsRetriedThenReported) {
  int retries = 0;
  channels_state().hooks.retry_pause = [](int) {};
  std::string full = path("FULL.DAT");
  int ch = OPEN(vec_copy(full), 'R', 16);
  try {
    FileSizeLimit limit(4096);  // record 1000 lies past it, the error log before it
    rec_access(kPut, ch, 1000);
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 73);
    EXPECT_EQ(e.args[0].text, "write");
    EXPECT_EQ(e.args[3].i, kDosDiskFull);
  }
  (void)retries;
  std::string log = read_file(path("ZQ$ERR.LOG"));
  EXPECT_NE(log.find("write error: File (" + full + ")\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Rec 1000, Size=16, Error=0x27, Class=0x1, Action=0x4, Locus=0x2\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("write error", log.find("write error") + 1), std::string::npos);  // logged once
  EXPECT_NE(printed().find("Random write error, File (" + full + ")"), std::string::npos);
}

TEST_F(ChannelsTest, AFailedCloseIsAFileError) {
  std::string full = path("FULL.TXT");
  int ch = OPEN(vec_copy(full), 'O', 0);
  FPRINT(ch, "S", {"delayed until the close"});
  try {
    FileSizeLimit limit(0);
    CLOSE(ch);
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 70);
    EXPECT_EQ(e.args[0].text, full);
    EXPECT_EQ(e.args[1].i, kDosDiskFull);
  }
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(error_of([] { GetFCB(1); }), 69);  // the entry is free all the same
}

TEST_F(ChannelsTest, ErrnoTable) {
  struct Case {
    int err;
    DosError dos;
  } cases[] = {
      {ENOENT, {2, 8, 3, 2}},     {EACCES, {5, 3, 3, 2}},      {ENOSPC, {0x27, 1, 7, 2}},
      {EAGAIN, {0x21, 0x0A, 2, 2}}, {EROFS, {0x13, 0x0B, 7, 2}}, {12345, {0x1F, 0x0D, 4, 1}},
  };
  for (const Case& c : cases) {
    DosError d = dos_error_of(c.err);
    EXPECT_EQ(d.error, c.dos.error) << c.err;
    EXPECT_EQ(d.error_class, c.dos.error_class) << c.err;
    EXPECT_EQ(d.action, c.dos.action) << c.err;
    EXPECT_EQ(d.locus, c.dos.locus) << c.err;
  }
}

TEST_F(ChannelsTest, TheErrorReporterClosesEveryChannel) {
  open("a", 'O');
  open("b", 'R', 4);
  ASSERT_NE(errors_state().hooks.close_channels, nullptr);
  errors_state().hooks.close_channels();
  EXPECT_EQ(error_of([] { GetFCB(1); }), 69);
  EXPECT_EQ(error_of([] { GetFCB(2); }), 69);
}

// With networking on, files are on the installation's server: records of a
// file marked for transaction tracking are journalled, locks are named
// after the name of the channel's file between stations, and KILL clears
// the mark.
class NetChannelsTest : public ChannelsTest {
 protected:
  void SetUp() override {
    ChannelsTest::SetUp();
    rt_config().network = true;
    rt_config().station = 1;
  }
};

// Inside a transaction a record write is held by the station: the file is
// untouched until the end, and the station's own reads, through any channel
// of the file and any record length, see the held bytes.
TEST_F(NetChannelsTest, TransactionalRecordsAreHeldUntilTheEnd) {
  make_records("t.dat", 2, 4);
  ASSERT_EQ(SetExtendedFileAttr(path("t.dat"), kAttrTransactional), kNetOk);
  int ch = open("t.dat", 'R', 4);
  int whole = open("t.dat", 'R', 8);
  EXPECT_NE(IsNetFile(ch), 0);
  EXPECT_TRUE(GetFCB(ch).transactional);
  StringVector rec = 0, all = 0;
  FIELD(ch, {{4, &rec}});
  FIELD(whole, {{8, &all}});
  ASSERT_EQ(tts_begin_transaction(), kNetOk);
  vstr_lset(rec, vec_copy("NEW"));
  rec_access(kPut, ch, 2);
  rec_access(kPut, ch, 4);  // past the end: reads there see it too
  EXPECT_EQ(read_file(path("t.dat")), "aaaabbbb");
  EXPECT_EQ(rec_access(kGet, whole, 1), 1);
  EXPECT_EQ(vec_view(all), "aaaaNEW ");
  EXPECT_EQ(rec_access(kGet, whole, 2), 1);
  EXPECT_EQ(vec_view(all), std::string(4, '\0') + "NEW ");
  ASSERT_EQ(tts_abort_transaction(), kNetOk);
  EXPECT_EQ(read_file(path("t.dat")), "aaaabbbb");  // none of it landed
  EXPECT_EQ(rec_access(kGet, whole, 1), 1);
  EXPECT_EQ(vec_view(all), "aaaabbbb");
  ASSERT_EQ(tts_begin_transaction(), kNetOk);
  rec_access(kPut, ch, 1);
  uint32_t reference = 0;
  ASSERT_EQ(tts_end_transaction(reference), kNetOk);
  EXPECT_EQ(read_file(path("t.dat")), "NEW bbbb");
  CLOSE(whole);
  std::string name;
  int connection = 0;
  ASSERT_NE(locks_state().hooks.channel_lock_name, nullptr);
  EXPECT_TRUE(locks_state().hooks.channel_lock_name(ch, name, connection));
  EXPECT_EQ(name, "T.DAT");  // relative to the installation, as stations exchange it
  EXPECT_EQ(connection, IsNetFile(ch));
  CLOSE(ch);
  EXPECT_EQ(KILL(vec_copy(path("t.dat"))), 0);
  make_records("t.dat", 1, 4);
  EXPECT_FALSE(tts_file_marked(path("t.dat")));
}

// A record lock of a channel and a lock of its path name one file alike;
// a file outside the installation is a local file and takes no locks.
TEST_F(NetChannelsTest, ChannelLocksAreNamedAsStationsExchangeTheFile) {
  int ch = open("jobs.dat", 'R', 4);
  ASSERT_EQ(lock_record(ch, 7, nullptr), 0);
  EXPECT_EQ(locks_state().held[kHeldLocks - 1].name, "JOBS.DAT 7");
  unlock_record(ch, 7, nullptr);
  // A file of the station's own, outside the installation (read only: it
  // writes only inside the installation).
  TempDir outside;
  write_file(outside / "local.dat", "four");
  int local = OPEN(vec_copy(outside / "local.dat"), 'B', 4);
  EXPECT_EQ(IsNetFile(local), 0);
  EXPECT_EQ(lock_record(local, 7, nullptr), 0);
  EXPECT_TRUE(locks_state().held[kHeldLocks - 1].name.empty());
  int all = -1;
  CLOSE(all);
}

TEST_F(NetChannelsTest, DevicesAndUnmarkedFilesAreNotJournalled) {
  int nul = OPEN(vec_copy("NUL"), 'R', 4);
  EXPECT_EQ(IsNetFile(nul), 0);
  int ch = open("plain.dat", 'R', 4);
  EXPECT_FALSE(GetFCB(ch).transactional);
}

}  // namespace
}  // namespace zq
