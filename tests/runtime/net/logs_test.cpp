// What recovery does with the logs and layer files it finds: whole commits
// inside the installation are replayed; anything else is refused, set
// aside or reported, and never written through.
#include <sys/stat.h>

#include <random>

#include "tests/runtime/net/two_files.h"

namespace zq::test {
namespace {

class Logs : public TwoFiles {
 protected:
  void SetUp() override {
    TwoFiles::SetUp();
    net_start();
  }

  // The commit that takes both files from state 0 to 1, numbered seq.
  LogCommit commit_one(uint64_t seq, std::string name_a = "A.DAT") {
    LogCommit c;
    c.seq = seq;
    NetFileId a = id_of(a_), b = id_of(b_);
    c.files = {LogFile{a.dev, a.ino, name_a}, LogFile{b.dev, b.ino, "B.DAT"}};
    for (int i = 0; i < kRecsA; ++i) c.writes.push_back(LogWrite{0, static_cast<uint64_t>(i) * kRec, one_});
    for (int i = 0; i <= kRecsB; ++i) c.writes.push_back(LogWrite{1, static_cast<uint64_t>(i) * kRec, one_});
    return c;
  }

  static NetFileId id_of(const std::string& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return NetFileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  }

  std::string log_of(int c, const std::vector<LogCommit>& commits, uint64_t epoch = 3) {
    std::string bytes = net_log_header(c, epoch, kLogInitial);
    for (const LogCommit& commit : commits) bytes += net_log_commit(epoch, commit);
    return bytes;
  }

  // Connection 5 as its station leaves it when it dies while applying seq.
  void plant(const std::string& log, uint64_t applying) {
    write_file(path("ZQTTS005.SYS"), log);
    shared_store(applying_word(5), applying);
    shared_add(kConnApplyingCount, 1);
  }

  std::string error_log() { return read_file(path("ZQ$ERR.LOG")); }
  bool exists(const std::string& name) { return std::filesystem::exists(std::filesystem::symlink_status(path(name))); }

  const std::string one_ = record_of(1);  // the commits' writes point into it
};

TEST_F(Logs, TheCommitADeadStationWasApplyingIsReplayedAndOnlyThatOne) {
  LogCommit older = commit_one(4), last = commit_one(7);
  older.writes.resize(1);
  older.writes[0].bytes = "older bytes stay written over";
  plant(log_of(5, {older, last}), 7);
  EXPECT_EQ(net_trust_check(), kNetOk);
  EXPECT_EQ(state(), 1);
  EXPECT_EQ(shared_load(applying_word(5)), 0u);
  EXPECT_EQ(shared_load(kConnApplyingCount), 0u);
}

TEST_F(Logs, ATornLastCommitIsDroppedAndNothingOfItLands) {
  std::string log = log_of(5, {commit_one(7)});
  std::string torn = net_log_commit(3, commit_one(8));
  for (size_t cut : {size_t{10}, torn.size() / 2, torn.size() - 1}) {
    write_file(a_, image_a(0));
    write_file(b_, image_b(0));
    std::string flipped = torn;
    flipped[cut] ^= 0x40;
    plant(log + torn.substr(0, cut), 8);
    EXPECT_EQ(net_trust_check(), kNetOk) << cut;
    EXPECT_EQ(state(), 0) << cut;
    plant(log + flipped, 8);  // whole length, a byte wrong: torn all the same
    EXPECT_EQ(net_trust_check(), kNetOk) << cut;
    EXPECT_EQ(state(), 0) << cut;
  }
  EXPECT_TRUE(exists("ZQTTS005.SYS"));  // a torn tail is no damage
}

// Damaged logs are set aside as .BAD, reported in the error log, and stop
// the trust (the station reports and ends); the next try goes on.
TEST_F(Logs, ADamagedLogIsSetAsideReportedAndNeverApplied) {
  std::string whole = log_of(5, {commit_one(6)});
  std::string middle = log_of(5, {commit_one(6), commit_one(7)});
  middle[kLogHead + 100] ^= 1;  // the first commit, with a whole one after it
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"checksum in the middle", middle, "a commit in the middle of it fails its checksum"},
      {"another station's log", log_of(9, {commit_one(6)}), "it is the log of connection 9"},
      {"not a log", std::string(4000, 'x'), "it is not a redo log"},
      {"a header cut short", whole.substr(0, 100), "it is cut short"},
      {"a damaged header", whole.substr(0, 20) + "!" + whole.substr(21), "its header fails its checksum"},
  };
  for (const Case& c : cases) {
    plant(c.bytes, 6);
    EXPECT_EQ(net_trust_check(), kNetFailure) << c.what;
    EXPECT_NE(net_state().last_error.find(c.reason), std::string::npos) << c.what << ": " << net_state().last_error;
    EXPECT_EQ(read_file(path("ZQTTS005.BAD")), c.bytes) << c.what;
    EXPECT_FALSE(exists("ZQTTS005.SYS")) << c.what;
    EXPECT_NE(error_log().find(c.reason), std::string::npos) << c.what;
    EXPECT_EQ(state(), 0) << c.what;
    EXPECT_EQ(net_trust_check(), kNetOk) << c.what;  // set aside: the next station goes on
  }
}

TEST_F(Logs, AHugeSparseLogIsRefusedWithoutBeingRead) {
  plant("", 6);
  ASSERT_EQ(truncate(path("ZQTTS005.SYS").c_str(), 1ll << 40), 0);
  EXPECT_EQ(net_trust_check(), kNetFailure);
  EXPECT_NE(net_state().last_error.find("larger than a redo log ever grows"), std::string::npos);
  EXPECT_TRUE(exists("ZQTTS005.BAD"));
}

TEST_F(Logs, ALinkInPlaceOfALogIsSetAsideAndItsTargetLeftAlone) {
  std::string victim = path("VICTIM.DAT");
  write_file(victim, "mine");
  plant("", 6);
  std::filesystem::remove(path("ZQTTS005.SYS"));
  ASSERT_EQ(symlink(victim.c_str(), path("ZQTTS005.SYS").c_str()), 0);
  EXPECT_EQ(net_trust_check(), kNetFailure);
  EXPECT_EQ(read_file(victim), "mine");
  EXPECT_TRUE(std::filesystem::is_symlink(path("ZQTTS005.BAD")));
}

// A commit may name only files inside the installation, reached without a
// link; a file removed or replaced since is left alone. Each refusal is noted.
TEST_F(Logs, ReplayWritesOnlyTheFilesItWroteInsideTheInstallation) {
  TempDir outside;
  std::string far = outside / "FAR.DAT";
  write_file(far, "far away");
  std::filesystem::create_directory_symlink(outside.path(), path("LINKED"));
  std::filesystem::create_directory(path("SUB"));
  write_file(path("SUB/NEW.DAT"), "replaced");
  NetFileId far_id = id_of(far), a = id_of(a_);
  struct Case {
    std::string name;
    NetFileId id;
    const char* noted;
  } cases[] = {
      {far, far_id, "is refused"},
      {"../" + std::filesystem::path(outside.path()).filename().string() + "/FAR.DAT", far_id, "is refused"},
      {"LINKED/FAR.DAT", far_id, "is refused"},
      {"SUB/../A.DAT", a, "is refused"},
      {"GONE.DAT", a, "has been removed"},
      {"SUB/NEW.DAT", a, "is no longer the file"},
  };
  for (const Case& c : cases) {
    LogCommit commit = commit_one(6);
    commit.files.push_back(LogFile{c.id.dev, c.id.ino, c.name});
    commit.writes.push_back(LogWrite{2, 0, "OVERWRITTEN"});
    plant(log_of(5, {commit}), 6);
    EXPECT_EQ(net_trust_check(), kNetOk) << c.name;
    EXPECT_EQ(state(), 1) << c.name;  // the files inside are replayed
    EXPECT_NE(error_log().find("replay: " + c.name + " " + c.noted), std::string::npos) << c.name << error_log();
    write_file(a_, image_a(0));
    write_file(b_, image_b(0));
  }
  EXPECT_EQ(read_file(far), "far away");
  EXPECT_EQ(read_file(path("SUB/NEW.DAT")), "replaced");
}

// A log is replayed into a file only when whoever may have written the log
// (its owner, and its group or everyone when its mode lets them) may write
// the file, and never into a file with a second link: otherwise the whole
// log is refused, each refusal noted, the log set aside, nothing written.
TEST_F(Logs, ALogIsReplayedOnlyIntoFilesItsWritersMayWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a log and a file to other users takes root";
  constexpr uid_t kOther = 41234;
  constexpr gid_t kOtherGroup = 41234;
  struct Case {
    const char* what;
    uid_t log_uid;
    gid_t log_gid;
    mode_t log_mode;
    uid_t file_uid;
    mode_t file_mode;
    bool second_link;
    bool replayed;
  } cases[] = {
      {"the file's owner's log", kOther, kOtherGroup, 0640, kOther, 0644, false, true},
      {"a log of the file's group", kOther, 0, 0640, 0, 0664, false, true},
      {"a group-writable log, a group-writable file", kOther, 0, 0660, 0, 0664, false, true},
      {"root's log", 0, 0, 0640, kOther, 0600, false, true},
      {"another user's log", kOther, kOtherGroup, 0640, 0, 0644, false, false},
      {"another user's log, a file of the group only", kOther, kOtherGroup, 0640, 0, 0664, false, false},
      {"a log its group may write, a file that group may not", kOther, kOtherGroup, 0660, kOther, 0644, false, false},
      {"a log everyone may write", 0, 0, 0666, 0, 0664, false, false},
      {"a file with a second link", 0, 0, 0640, 0, 0644, true, false},
  };
  std::string second = path("A.LNK");
  for (const Case& c : cases) {
    write_file(a_, image_a(0));
    write_file(b_, image_b(0));
    for (const std::string* f : {&a_, &b_}) {
      ASSERT_EQ(chown(f->c_str(), c.file_uid, 0), 0);
      ASSERT_EQ(chmod(f->c_str(), c.file_mode), 0);
    }
    if (c.second_link) {
      ASSERT_EQ(link(a_.c_str(), second.c_str()), 0);
    }
    plant(log_of(5, {commit_one(6)}), 6);
    ASSERT_EQ(chown(path("ZQTTS005.SYS").c_str(), c.log_uid, c.log_gid), 0);
    ASSERT_EQ(chmod(path("ZQTTS005.SYS").c_str(), c.log_mode), 0);
    EXPECT_EQ(net_trust_check(), c.replayed ? kNetOk : kNetFailure) << c.what;
    EXPECT_EQ(state(), c.replayed ? 1 : 0) << c.what;
    if (!c.replayed) {
      EXPECT_TRUE(exists("ZQTTS005.BAD")) << c.what;
      EXPECT_FALSE(exists("ZQTTS005.SYS")) << c.what;
      EXPECT_NE(error_log().find("replay: the redo log ZQTTS005.SYS is refused: A.DAT"), std::string::npos)
          << c.what << error_log();
      EXPECT_NE(error_log().find(c.second_link ? "has 2 links" : "may not be written by whoever may write the log"),
                std::string::npos)
          << c.what << error_log();
      EXPECT_EQ(net_trust_check(), kNetOk) << c.what;  // set aside: the next station goes on
    }
    std::filesystem::remove(second);
    std::filesystem::remove(path("ZQTTS005.BAD"));
    for (const std::string* f : {&a_, &b_}) ASSERT_EQ(chown(f->c_str(), 0, 0), 0);
  }
}

TEST_F(Logs, TheStationsOwnDamagedLogIsSetAsideAndTheStationStarts) {
  forget_network();
  write_file(path("ZQTTS001.SYS"), std::string(3000, 'g'));
  net_start();
  EXPECT_EQ(net_state().connection_number, 1);
  EXPECT_EQ(read_file(path("ZQTTS001.BAD")), std::string(3000, 'g'));
  EXPECT_NE(error_log().find("it is not a redo log"), std::string::npos);
  int fa = open_rw(a_), fb = open_rw(b_);
  transaction(fa, fb, 0);
  EXPECT_EQ(state(), 1);
  close(fa);
  close(fb);
}

// The layer's own files are never opened through a link, and a connection
// file of the wrong size is refused before anything is read from it.
TEST_F(Logs, ALinkOrAWrongSizeInPlaceOfALayerFileStopsTheStart) {
  std::string victim = path("VICTIM.DAT");
  for (const char* name : {"ZQ$CONN.SYS", "ZQ$SEMA.SYS", "ZQ$TTSF.SYS", "ZQHLD001.SYS", "ZQTTS001.SYS"}) {
    forget_network();
    std::filesystem::remove_all(path("ZQ$CONN.SYS"));
    write_file(victim, "mine");
    std::filesystem::remove(path(name));
    ASSERT_EQ(symlink(victim.c_str(), path(name).c_str()), 0);
    int error = error_of([] { net_start(); });
    EXPECT_EQ(read_file(victim), "mine") << name;
    EXPECT_EQ(error, 240) << name;
    std::filesystem::remove(path(name));
    std::filesystem::remove(path("ZQTTS001.BAD"));
  }
}

// A connection file of another size or layout (an older version's, or
// damaged) is laid out anew when no station uses it, and stops the start
// while one does.
TEST_F(Logs, AConnectionFileOfTheWrongSizeIsLaidOutAnewOnlyWhenNoStationUsesIt) {
  forget_network();
  write_file(path("ZQ$CONN.SYS"), std::string(100, 'c'));
  Signal holding, done;
  std::string conn = path("ZQ$CONN.SYS");
  pid_t old_station = station(2, [&] {
    int fd = open(conn.c_str(), O_RDWR);
    if (ofd_lock(fd, F_WRLCK, kSlotLock + 1, 1) != 0) return 3;
    holding.notify();
    done.wait();
    return 0;
  });
  ASSERT_EQ(holding.wait(), '!');
  EXPECT_EQ(error_of([] { net_start(); }), 240);
  EXPECT_EQ(read_file(conn), std::string(100, 'c'));
  done.notify();
  EXPECT_EQ(finish(old_station), 0);
  EXPECT_EQ(error_of([] { net_start(); }), 0);
  EXPECT_EQ(std::filesystem::file_size(conn), kConnFileSize);
  EXPECT_NE(error_log().find("it is 100 bytes long, not " + std::to_string(kConnFileSize) + "; laid out anew"),
            std::string::npos);
}

TEST_F(Logs, ALinkInPlaceOfTheErrorLogIsNotWrittenThrough) {
  std::string victim = path("VICTIM.DAT");
  write_file(victim, "mine");
  ASSERT_EQ(symlink(victim.c_str(), path("ZQ$ERR.LOG").c_str()), 0);
  rt_config().error_log_path = path("ZQ$ERR.LOG");
  EXPECT_EQ(station_line(), nullptr);
  plant(std::string(100, 'x'), 6);  // a report that would go to the log
  EXPECT_EQ(net_trust_check(), kNetFailure);
  EXPECT_EQ(read_file(victim), "mine");
}

// Holder files are read on the plain path (and, on a local file system,
// for a station whose shared list has no room left).
TEST_F(Logs, AGarbledHolderFileNamesNobody) {
  forget_network();
  net_state().force_plain = true;
  net_start();
  Signal ready, done;
  pid_t holder = station(2, [&] {
    lock_name_at("", "CASE 1");
    net_station_waits();
    ready.notify();
    done.wait();
    return 0;
  });
  ASSERT_EQ(ready.wait(), '!');
  std::string name = lock_name_build("CASE 1", 0, nullptr);
  EXPECT_EQ(logical_record_holders(name).size(), 1u);
  std::string garbage = std::string("ZQHL") + std::string(4, '\xff') + std::string(300, 'z');
  write_file(path("ZQHLD002.SYS"), garbage);
  EXPECT_TRUE(logical_record_holders(name).empty());
  ASSERT_EQ(truncate(path("ZQHLD002.SYS").c_str(), 1ll << 40), 0);
  EXPECT_TRUE(logical_record_holders(name).empty());
  done.notify();
  EXPECT_EQ(finish(holder), 0);
}

// The reader takes only what was written: a log changed anywhere, cut
// anywhere or grown with anything yields no commit that differs from one of
// those written, and never reads outside the image.
TEST(LogReader, AChangedLogYieldsNoCommitThatWasNotWritten) {
  std::vector<LogCommit> written;
  std::vector<std::string> bytes = {std::string(64, 'p'), std::string(100, 'q'), std::string(7, 'r')};
  for (uint64_t seq : {3, 4, 9}) {
    LogCommit c;
    c.seq = seq;
    c.files = {LogFile{1, seq, "F" + std::to_string(seq)}};
    for (const std::string& b : bytes) c.writes.push_back(LogWrite{0, seq * 100, b});
    written.push_back(c);
  }
  std::string image = net_log_header(2, 5, kLogInitial);
  for (const LogCommit& c : written) image += net_log_commit(5, c);
  ASSERT_EQ(net_log_parse(image, 2).commits.size(), 3u);
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string changed = image;
    auto at = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    switch (round % 4) {
      case 0: changed[at(changed.size())] ^= static_cast<char>(1 << at(8)); break;
      case 1: changed.resize(at(changed.size())); break;
      case 2: changed.insert(at(changed.size()), changed.substr(at(changed.size()), 40)); break;
      default: changed += std::string(at(200), static_cast<char>(at(256)));
    }
    LogImage log = net_log_parse(changed, 2);
    EXPECT_LE(log.end, changed.size());
    for (const LogCommit& c : log.commits) {
      auto same = std::find_if(written.begin(), written.end(), [&](const LogCommit& w) { return w.seq == c.seq; });
      ASSERT_NE(same, written.end()) << round;
      ASSERT_EQ(c.writes.size(), same->writes.size()) << round;
      for (size_t k = 0; k < c.writes.size(); ++k) {
        EXPECT_EQ(c.writes[k].bytes, same->writes[k].bytes) << round;
        EXPECT_EQ(c.writes[k].offset, same->writes[k].offset) << round;
      }
      EXPECT_EQ(c.files[0].name, same->files[0].name) << round;
    }
  }
}

}  // namespace
}  // namespace zq::test
