// Many stations on one sample file: relinking records of one list at once,
// and stations killed in the middle of a chain write or a relink. The file
// must be consistent afterwards every time.
#include <gtest/gtest.h>

#include <random>

#include "runtime/net/netshell.h"
#include "runtime/net/netshell_internal.h"
#include "tests/sample/sample_fixture.h"
#include "tests/support/sms_dump.h"

namespace zq::test {
namespace {

constexpr int kSortedList = 12;

class Stations : public SampleFiles {
 protected:
  void SetUp() override {
    SampleFiles::SetUp();
    file_ = path("JOB1.SMS");
  }

  // Moves the installation into a memory file system under /dev, where the
  // machine has one: false when it has none.
  bool in_memory() {
    if (!std::filesystem::is_directory("/dev/shm")) return false;
    memory_ = std::make_unique<TempDir>("/dev/shm");
    if (memory_->path().empty()) return false;
    dir_ = memory_->path();
    rt_config().config_dir = dir_;
    job_state().data_path[3] = job_state().data_path[4] = dir_;
    dir_.pop_back();
    file_ = *memory_ / "JOB1.SMS";
    return true;
  }

  // A file of n records in the sorted list of sub-sample 256.
  std::vector<uint32_t> make_sample(int n) {
    SMSDesc d;
    EXPECT_EQ(SMSOpen(d, "JOB1", false), 1);
    std::vector<uint32_t> rs;
    std::mt19937 random(5);
    for (int i = 0; i < n; ++i) {
      rs.push_back(new_record(d, 256, random() % 100000, std::to_string(5550000 + i)));
      link(d, rs.back(), kSortedList);
    }
    SMSClose(d);
    return rs;
  }

  // Stations that each relink `rounds` random records within the list.
  int relinking_stations(int stations, int rounds, const std::vector<uint32_t>& rs) {
    std::vector<pid_t> pids;
    for (int s = 0; s < stations; ++s) {
      pids.push_back(station(2 + s, [&, s] {
        skip_srand(static_cast<uint32_t>(1000 + s));
        std::mt19937 random(static_cast<uint32_t>(s));
        SMSDesc d;
        if (SMSOpen(d, "JOB1", false) != 1) return 1;
        for (int i = 0; i < rounds; ++i) {
          uint32_t r = rs[random() % rs.size()];
          relink(d, r, kSortedList, random() % 100000);
        }
        SMSClose(d);
        return 0;
      }));
    }
    int failed = 0;
    for (pid_t p : pids) failed += finish(p) != 0;
    return failed;
  }

  void expect_whole(size_t records) {
    for (const std::string& p : sms_check(file_)) ADD_FAILURE() << p;
    SmsImage f(file_);
    uint32_t head = 0;
    for (auto [r, id] : sms_subsamples(f))
      if (id == 256) head = f.u32(r, kSubHeads + 4 * kSortedList);
    EXPECT_EQ(sms_level(f, head, 0).size(), records);
  }

  // The members of the sorted list and the records marked out of every list.
  size_t in_list_or_out(const std::vector<uint32_t>& rs) {
    SmsImage f(file_);
    size_t out = 0;
    for (uint32_t r : rs) out += (f.n16(r, kRecFlags) & kFlagOutOfList) != 0;
    uint32_t head = 0;
    for (auto [r, id] : sms_subsamples(f))
      if (id == 256) head = f.u32(r, kSubHeads + 4 * kSortedList);
    return sms_level(f, head, 0).size() + out;
  }

  std::string file_;
  std::unique_ptr<TempDir> memory_;
};

TEST_F(Stations, EightStationsRelinkingOneList) {
  std::vector<uint32_t> rs = make_sample(120);
  EXPECT_EQ(relinking_stations(8, kSanitized ? 8 : 30, rs), 0);
  expect_whole(rs.size());
}

TEST_F(Stations, ThirtyTwoStationsRelinkingOneList) {
  std::vector<uint32_t> rs = make_sample(200);
  EXPECT_EQ(relinking_stations(32, kSanitized ? 3 : 10, rs), 0);
  expect_whole(rs.size());
}

// A file under /dev is a file: its records are locked as anywhere else (it
// was once taken for a device, and the stations changed its lists without a
// lock until the lists ran into themselves).
TEST_F(Stations, ThirtyTwoStationsRelinkingOneListInAMemoryFileSystem) {
  if (!in_memory()) GTEST_SKIP() << "no memory file system under /dev";
  std::vector<uint32_t> rs = make_sample(200);
  EXPECT_EQ(relinking_stations(32, kSanitized ? 10 : 60, rs), 0);
  expect_whole(rs.size());
}

// Waits until the station waits for a lock (a condition, not a time: it
// gives up only after half a minute).
bool waits_for_a_lock(int station) {
  for (int i = 0; i < 3000; ++i) {
    for (int c = 1; c <= kNetConnections; ++c)
      if (net_connection_alive(c) && net_station_of(c) == station && shared_load(wait_slot(c) + 16) != 0) return true;
    usleep(10000);
  }
  return false;
}

// One station reads the header inside a transaction and goes on to wait for
// a record another station holds; that one takes a list key (record 1,
// exclusively) before it lets the record go. The header's reader keeps
// nothing of record 1 (it only read it), so neither waits for the other
// in a circle and both end.
TEST_F(Stations, AHeaderReadInATransactionLeavesNothingForAKeyToWaitFor) {
  std::vector<uint32_t> rs = make_sample(1);
  Signal held, ask, read, go;
  pid_t holder = station(3, [&] {
    SMSDesc d;
    if (SMSOpen(d, "JOB1", false) != 1) return held.notify('x'), 90;
    SMSLockExcl(d, rs[0]);
    held.notify();
    if (ask.wait() != '!') return 91;
    SkipNextKey(d);
    SMSUnlock(d, rs[0]);
    SMSClose(d);
    return 0;
  });
  ASSERT_EQ(held.wait(), '!');
  pid_t reader = station(2, [&] {
    SMSDesc d;
    if (SMSOpen(d, "JOB1", false) != 1) return read.notify('x'), 90;
    {
      SmsTransaction t(d);
      std::vector<unsigned char> header;
      sms_header_read(d, header);
      read.notify();
      if (go.wait() != '!') return 91;
      SMSLockExcl(d, rs[0]);
      SMSUnlock(d, rs[0]);
    }
    SMSClose(d);
    return 0;
  });
  ASSERT_EQ(read.wait(), '!');
  go.notify();
  EXPECT_TRUE(waits_for_a_lock(2));
  ask.notify();
  EXPECT_EQ(finish(holder), 0);
  EXPECT_EQ(finish(reader), 0);
  EXPECT_EQ(read_file(path("ZQ$ERR.LOG")).find("waiting in a circle"), std::string::npos) << read_file(path("ZQ$ERR.LOG"));
}

// A station links a record at the head of an unsorted list while another
// holds record 1 to its transaction's end (it made a record longer) and
// goes on to take that list's head. The linker takes the list key (record 1
// too) before the head, so it waits holding nothing of the list and both
// end; the key taken after the head would close a circle.
TEST_F(Stations, ALinkTakesItsListKeyBeforeTheListsHead) {
  constexpr int kUnsortedList = 33;
  SMSDesc d;
  ASSERT_EQ(SMSOpen(d, "JOB1", false), 1);
  link(d, new_record(d, 256, 1, "5550000"), kUnsortedList);
  uint32_t r = new_record(d, 256, 2, "5550001");
  SMSSubsample(d, 256, kSubMustExist);
  sms_raw_read(d, d.current_entry()->record);
  uint32_t head = subsample_head(d, kUnsortedList);
  SMSClose(d);
  ASSERT_NE(head, 0u);
  Signal ready, go, held, ask;
  pid_t linker = station(2, [&] {
    SMSDesc l;
    if (SMSOpen(l, "JOB1", false) != 1) return ready.notify('x'), 90;
    SMSSubsample(l, 256, kSubMustExist);
    ready.notify();
    if (go.wait() != '!') return 91;
    {
      SmsTransaction t(l);
      SMSLockExcl(l, r);
      SkipInsert(l, r, kUnsortedList);
      SMSUnlock(l, r);
    }
    SMSClose(l);
    return 0;
  });
  ASSERT_EQ(ready.wait(), '!');
  pid_t holder = station(3, [&] {
    SMSDesc h;
    if (SMSOpen(h, "JOB1", false) != 1) return held.notify('x'), 90;
    {
      SmsTransaction t(h);
      SMSLockExcl(h, 1);
      held.notify();
      if (ask.wait() != '!') return 91;
      SMSLockExcl(h, head);
      SMSUnlock(h, head);
      SMSUnlock(h, 1);
    }
    SMSClose(h);
    return 0;
  });
  ASSERT_EQ(held.wait(), '!');
  go.notify();
  EXPECT_TRUE(waits_for_a_lock(2));
  ask.notify();
  EXPECT_EQ(finish(holder), 0);
  EXPECT_EQ(finish(linker), 0);
  EXPECT_EQ(read_file(path("ZQ$ERR.LOG")).find("waiting in a circle"), std::string::npos) << read_file(path("ZQ$ERR.LOG"));
  EXPECT_EQ(sms_check(path("JOB1.SMS")), std::vector<std::string>{});
}

// A sub-sample record without its type word, selected for creation inside
// a transaction: the selection leaves the record free for other stations
// (the repair waits for a selection outside a transaction), so that one
// linking into the sub-sample's lists meanwhile is not kept waiting for the
// transaction's end; the next selection outside one repairs it.
TEST_F(Stations, SelectingASubsampleInATransactionKeepsNoLockOfItsRecord) {
  {
    SMSDesc d;
    ASSERT_EQ(SMSOpen(d, "JOB1", false), 1);
    SMSLockExcl(d, kFirstSubsampleRecord);
    sms_raw_read(d, kFirstSubsampleRecord);
    le_put_u16(d.buffer(), 0, 0);
    sms_raw_write(d, kFirstSubsampleRecord);
    SMSUnlock(d, kFirstSubsampleRecord);
    SMSClose(d);
  }
  Signal selected, looked;
  pid_t selector = station(2, [&] {
    SMSDesc d;
    if (SMSOpen(d, "JOB1", false) != 1) return selected.notify('x'), 90;
    {
      SmsTransaction t(d);
      SMSSubsample(d, 0, kSubCreate);
      selected.notify();
      if (looked.wait() != '!') return 91;
    }
    SMSSubsample(d, 0, kSubCreate);
    SMSClose(d);
    return 0;
  });
  ASSERT_EQ(selected.wait(), '!');
  pid_t other = station(3, [&] {
    SMSDesc d;
    if (SMSOpen(d, "JOB1", false) != 1) return 90;
    int held = tlock_record(d.channel, kFirstSubsampleRecord, nullptr);
    if (held == 0) unlock_record(d.channel, kFirstSubsampleRecord, nullptr);
    SMSClose(d);
    return held == 0 ? 0 : 92;
  });
  EXPECT_EQ(finish(other), 0);
  looked.notify();
  EXPECT_EQ(finish(selector), 0);
  SmsImage f(path("JOB1.SMS"));
  EXPECT_EQ(f.type(kFirstSubsampleRecord), kTypeSubsample);
}

// A record's text that tells its own version: "v=<n>:" and n filler
// bytes of a letter of n, so that a record written half is seen.
std::string versioned(uint32_t v) {
  std::string t = "v=" + std::to_string(v) + ":";
  return t + std::string(v % 700, static_cast<char>('a' + v % 26));
}

// A sample record out of every list whose CATI_ section is that text.
uint32_t put_versioned(SMSDesc& d, uint32_t r, uint32_t v) {
  SMSBlankRec(d);
  rec_put_u16(d, kRecFlags, kFlagOutOfList);
  sms_section_put(d, kSecCati, versioned(v));
  return put_dat(d, r ? r : SMSAllocRec(d));
}

// The record holds the whole text of one version, and nothing after it.
bool whole_version(const std::string& logical) {
  if (logical.size() < static_cast<size_t>(kSmsFixed)) return false;
  size_t total = le_u16(logical.data(), kRecSectionTable);
  std::string text = logical.substr(kSmsFixed, total - kSmsFixed);
  uint32_t v = static_cast<uint32_t>(std::strtoul(text.c_str() + 2, nullptr, 10));
  return text == versioned(v) && logical.find_first_not_of('\0', total) == std::string::npos;
}

TEST_F(Stations, KilledInAChainWriteOrARelinkTheFileStaysWhole) {
  const int trials = kSanitized ? 60 : 220;
  std::vector<uint32_t> rs = make_sample(30);
  SMSDesc d;
  ASSERT_EQ(SMSOpen(d, "JOB1", false), 1);
  std::vector<uint32_t> texts;
  for (int i = 0; i < 4; ++i) texts.push_back(put_versioned(d, 0, 1));
  SMSClose(d);
  std::mt19937 random(11);
  int changed = 0;
  std::string last = read_file(file_);
  for (int trial = 0; trial < trials; ++trial) {
    uint32_t base = static_cast<uint32_t>(trial) * 1000;
    Signal opened;
    pid_t writer = station(2, [&] {
      skip_srand(base + 1);
      std::mt19937 own(base);
      SMSDesc w;
      if (SMSOpen(w, "JOB1", false) != 1) return 1;
      opened.notify();
      for (uint32_t v = base + 2;; ++v) {
        uint32_t t = texts[v % texts.size()];
        SMSLockExcl(w, t);
        put_versioned(w, t, v);
        SMSUnlock(w, t);
        relink(w, rs[own() % rs.size()], kSortedList, own() % 100000);
      }
    });
    ASSERT_EQ(opened.wait(), '!');
    usleep(std::uniform_int_distribution<useconds_t>(0, 40000)(random));
    kill_station(writer);
    ASSERT_EQ(net_trust_check(), kNetOk);
    std::vector<std::string> problems = sms_check(file_);
    for (const std::string& p : problems) ADD_FAILURE() << "trial " << trial << ": " << p;
    ASSERT_TRUE(problems.empty());
    SmsImage f(file_);
    for (uint32_t t : texts) ASSERT_TRUE(whole_version(f.logical(t))) << "trial " << trial << ", record " << t;
    std::string now = read_file(file_);
    changed += now != last;
    last = now;
  }
  EXPECT_GT(changed, trials / 4);  // most kills land after some work
  // A station killed between the unlink and the relink leaves its record
  // marked out of every list, as the unlink wrote it: each record is in the
  // list or marked out.
  EXPECT_EQ(in_list_or_out(rs), rs.size());
}

// 32 stations relink records of one list while one of them is killed every
// few milliseconds and another takes its place. Their commits' locks go
// before their logs are synced: each station checks, whenever a relink has
// returned, that its commits are settled (a commit is settled only once its
// log is on the disk and every commit it read from is settled). The list is
// whole at the end.
TEST_F(Stations, ThousandKillsAmongThirtyTwoStationsRelinkingOneList) {
  const int kills = kSanitized ? 150 : 1000;
  std::vector<uint32_t> rs = make_sample(200);
  std::string early = path("EARLY");
  auto relinker = [&](int number, uint32_t seed) {
    return station(number, [&, number, seed] {
      skip_srand(seed);
      std::mt19937 own(seed);
      SMSDesc d;
      if (SMSOpen(d, "JOB1", false) != 1) return 1;
      for (;;) {
        relink(d, rs[own() % rs.size()], kSortedList, own() % 100000);
        NetState& n = net_state();
        if (shared_load(settled_word(n.connection_number)) < n.last_commit)
          write_file(early + std::to_string(number), "reported before it was settled");
      }
    });
  };
  std::vector<pid_t> pids;
  for (int s = 0; s < 32; ++s) pids.push_back(relinker(2 + s, static_cast<uint32_t>(s + 1)));
  std::mt19937 random(17);
  for (int k = 0; k < kills; ++k) {
    usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
    size_t victim = random() % pids.size();
    kill_station(pids[victim]);
    pids[victim] = relinker(2 + static_cast<int>(victim), static_cast<uint32_t>(100 + k));
  }
  for (pid_t p : pids) kill_station(p);
  ASSERT_EQ(net_trust_check(), kNetOk);
  for (int s = 0; s < 32; ++s) EXPECT_FALSE(std::filesystem::exists(early + std::to_string(2 + s))) << 2 + s;
  for (const std::string& p : sms_check(file_)) ADD_FAILURE() << p;
  EXPECT_EQ(in_list_or_out(rs), rs.size());
}

}  // namespace
}  // namespace zq::test
