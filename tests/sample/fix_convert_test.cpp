// FIX's conversion of an old-format sample file (.NBR or .NOS, made from a
// short text description) into the job's empty sample file: every field of
// each old record lands where this file keeps it, the sections come along,
// an old unique serial is kept and the others get new ids, each record
// stands in its list of its sub-sample; and damaged old files (a chain that
// loops, a wrong type, a file cut short) convert what is whole and end.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "sample/modules/fix.h"
#include "shell/panels/panel_state.h"
#include "tests/sample/sample_fixture.h"
#include "tests/support/old_sample.h"
#include "tests/support/sms_dump.h"

namespace zq::test {
namespace {

StringVector numbered_texts(int n) { return vec_copy(std::to_string(n) + " %1 %2 %3"); }

class Convert : public SampleFiles {
 protected:
  void SetUp() override {
    SampleFiles::SetUp();
    panels_state().hooks.message_text = numbered_texts;
    file_ = path("JOB1.SMS");
  }

  // The description converted as the kind's file of job JOB1: the records
  // converted (-1: the file refused).
  int convert(int kind, const std::string& description) {
    std::string bytes;
    std::string wrong = old_sample_file(description, bytes);
    EXPECT_EQ(wrong, "");
    std::string old = path(kind == 1 ? "JOB1.NBR" : "JOB1.NOS");
    write_file(old, bytes);
    SMSDesc d;
    FixRun f(d);
    int n = -1;
    try {
      if (SMSOpen(d, "JOB1", false) != 1) return -1;
      fix_header(f);
      n = fix_convert(f, kind, old);
    } catch (const RunTimeError& e) {
      ADD_FAILURE() << "run-time error " << e.number << ": " << e.message;
    }
    SMSClose(d);
    lines_ = f.lines;
    return n;
  }

  // The converted records by the number of their old first record (from
  // the line each conversion says).
  std::map<uint32_t, uint32_t> made() const {
    std::map<uint32_t, uint32_t> out;
    for (const std::string& l : lines_) {
      unsigned old = 0, now = 0;
      char file[256];
      if (std::sscanf(l.c_str(), "2581 %u %255s %u", &old, file, &now) == 3) out[old] = now;
    }
    return out;
  }

  std::string file_;
  std::vector<std::string> lines_;
};

TEST_F(Convert, EveryFieldOfEachOldRecordLandsInItsPlace) {
  struct Kind {
    int kind;
    const char* head;
  } kinds[] = {{1, "file nbr 80\n"}, {2, "file nos 80\n"}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.kind == 1 ? "NBR" : "NOS");
    std::filesystem::remove(file_);
    std::string description = std::string(k.head) +
                              "header 10 5\nheader 12 40\nheader 14 123456\nheader 18 3\nheader 20 30\nheader 22 2\n" +
                              "record 10 1 0 1721030400 0 01632 960001;Ann|Call after six\n"
                              "record 14 2 16 1721034000 77 01632 960002;Bob\n"
                              "record 18 2 21 1721037600 0 01632 960003;" +
                              std::string(300, 'x') + "\n";
    ASSERT_EQ(convert(k.kind, description), 3) << ::testing::PrintToString(lines_);
    std::map<uint32_t, uint32_t> now = made();
    ASSERT_EQ(now.size(), 3u);
    EXPECT_TRUE(sms_check(file_).empty()) << sms_check(file_).front();
    SmsImage img(file_);
    EXPECT_EQ(img.u16(1, kHdrFlags), 5);
    EXPECT_EQ(img.u16(1, kHdrPercent), 40);
    EXPECT_EQ(img.u32(1, kHdrValue), 123456u);
    EXPECT_EQ(img.u16(1, kHdrExpiryField), 3);
    EXPECT_EQ(img.u16(1, kHdrExpiryDays), 30);
    EXPECT_EQ(img.u16(1, kHdrExpiryFilter), 2);
    struct Want {
      uint32_t old;
      uint16_t sub;
      int list;
      uint32_t key, serial;
      std::string cati, comm;
    } wants[] = {{10, 1, 0, 1721030400, 0, "01632 960001;Ann", "Call after six"},
                 {14, 2, 16, 1721034000, 77, "01632 960002;Bob", ""},
                 {18, 2, 21, 1721037600, 0, "01632 960003;" + std::string(300, 'x'), ""}};
    std::set<uint64_t> ids;
    SMSDesc d;
    ASSERT_EQ(SMSOpen(d, "JOB1", false), 1);
    for (const Want& w : wants) {
      SCOPED_TRACE(w.old);
      uint32_t r = now[w.old];
      ASSERT_TRUE(SMSGetRec(d, r));
      OldFields f = old_fields(w.old, w.key);
      EXPECT_EQ(static_cast<unsigned char>(d.rec[kRecList]), w.list);
      EXPECT_EQ(static_cast<unsigned char>(d.rec[kRecSubStatus]), 2);
      EXPECT_EQ(static_cast<unsigned char>(d.rec[kRecGroup]), f.group);
      EXPECT_EQ(static_cast<unsigned char>(d.rec[kRecGroup2]), f.group2);
      for (int i = 0; i < 18; ++i) EXPECT_EQ(static_cast<unsigned char>(d.rec[110 + static_cast<size_t>(i)]), f.counters[i]);
      EXPECT_EQ(rec_u16(d, 128), f.w68);
      EXPECT_EQ(rec_u16(d, 130), f.w70);
      EXPECT_EQ(rec_u16(d, 132), 0);
      EXPECT_EQ(rec_u16(d, kRecOperator), f.op);
      EXPECT_EQ(rec_u16(d, kRecFlags) & 0xFF, f.flags);
      EXPECT_EQ(rec_u16(d, kRecSubsample), w.sub);
      EXPECT_EQ(rec_u16(d, kRecCount), f.count);
      EXPECT_EQ(rec_u32(d, kRecTimeKey), f.time);
      EXPECT_EQ(rec_u32(d, kRecTime2), f.time2);
      std::string cati, comm, parm;
      SMSFileRec(d, kSecCati, cati);
      SMSFileRec(d, kSecComm, comm);
      SMSFileRec(d, kSecParm, parm);
      EXPECT_EQ(cati, w.cati);
      EXPECT_EQ(comm, w.comm);
      if (w.serial) {
        // The serial's entry is gone from item 3; the event after it stays.
        EXPECT_EQ(rec_u32(d, kRecReference), w.serial);
        EXPECT_EQ(rec_u16(d, kRecStampWord), 0xFFFF);
        EXPECT_EQ(rec_u32(d, kRecStampSerial), w.serial);
        std::string events = parm_get(parm, 3);
        ASSERT_EQ(events.size(), 8u);
        EXPECT_EQ(events[0], 5);
        EXPECT_EQ(le_u32(events.data(), 2), w.key);
      }
      EXPECT_NE(rec_u32(d, kRecStampSerial), 0u);
      ids.insert(uint64_t{rec_u16(d, kRecStampWord)} << 32 | rec_u32(d, kRecStampSerial));
      EXPECT_EQ(img.at(r)[kSmsHead + kRecList], w.list);
    }
    SMSClose(d);
    EXPECT_EQ(ids.size(), 3u);  // every record its own id
    for (const Want& w : wants) {
      bool listed = false;
      for (auto [sub, id] : sms_subsamples(img))
        if (id == w.sub && img.u32(sub, kSubHeads + 4 * w.list))
          for (uint32_t m : sms_level(img, img.u32(sub, kSubHeads + 4 * w.list), 0)) listed |= m == now[w.old];
      EXPECT_TRUE(listed) << w.old;
    }
  }
}

// Damaged old files: each converts the records that read whole and ends,
// the file it writes is whole.
TEST_F(Convert, DamagedOldFilesConvertWhatIsWholeAndEnd) {
  const std::string records =
      "file nos 80\n"
      "record 10 1 0 1721030400 0 01632 960001;Ann\n"
      "record 14 1 0 1721034000 0 01632 960002;Bob\n"
      "record 18 1 0 1721037600 0 01632 960003;Cy\n";
  struct Row {
    const char* name;
    std::string damage;
    int converted;  // -1: refused
  } rows[] = {
      {"whole", "", 3},
      {"a continuation chain that loops back to its first record", "chain 11 10\n", 3},
      {"a continuation chain that loops on itself", "chain 15 15\n", 3},
      {"a continuation record of the wrong type", "type 15 1\n", 4},
      {"a first record of the wrong type", "type 14 7\n", 2},
      {"a link past the end", "chain 19 4000\n", 3},
      {"a file cut after a record", "cut 16\n", 2},
      {"a file cut in the middle of a record", "cut 19\n", 3},
      {"a file cut inside its header", "cut 0\n", -1},
      {"next-new past the end", "header 4 9000\n", 3},
  };
  for (const Row& t : rows) {
    SCOPED_TRACE(t.name);
    std::filesystem::remove(file_);
    EXPECT_EQ(convert(2, records + t.damage), t.converted) << ::testing::PrintToString(lines_);
    EXPECT_TRUE(sms_check(file_).empty()) << sms_check(file_).front();
  }
}

}  // namespace
}  // namespace zq::test
