// The sample-record dialog's working copy and its save, and SPFIND's
// searches, on real sample files: what a save changes, logs and records,
// the cases a save must leave alone, and what each search finds.
#include <gtest/gtest.h>

#include "runtime/platform/dates.h"
#include "runtime/strings/taglist.h"
#include "sample/dialog/hex_editor.h"
#include "sample/dialog/record_dialog.h"
#include "sample/index/textindex.h"
#include "sample/modules/spfind.h"
#include "shell/input/keys.h"
#include "shell/panels/panel_state.h"
#include "tests/sample/sample_fixture.h"

namespace zq::test {
namespace {

// Every message but the change labels comes back empty. The words "list" and "telephone" here are
// the ones ChangeTextsAndTheStationLog expects in the log and in the change texts, so rewording a
// label breaks that test.
StringVector texts(int n) {
  switch (n) {
    case kMsgChangeLabels:
      return vec_copy(
          "list\nsub-status\ngroup\nsecond group\ncounters\n\noperator\nmarks\nsub-sample\ncount\n\ntime key\n"
          "second time\n\nattributes\ntelephone\nquota\nappointment\ncomment");
    default: return vec_copy("");
  }
}

class RecordDialog : public SampleFiles {
 protected:
  void SetUp() override {
    SampleFiles::SetUp();
    // The hook sits in state shared by the whole program, so TearDown has to clear it or later
    // tests would still get their messages from texts().
    panels_state().hooks.message_text = texts;
    ASSERT_EQ(SMSOpen(d_, "JOB1", false), 1);
    SMSSubsample(d_, 1, kSubCreate);
    // This one record serves the whole test. It starts in list 0 at 10:00, and its telephone
    // section holds three fields separated by semicolons, the number being field 1.
    r_ = new_record(d_, 1, when(10, 0), "01632 960001;Smith;Leeds");
    link(d_, r_, 0);
  }
  void TearDown() override {
    SMSClose(d_);
    panels_state().hooks.message_text = nullptr;
    SampleFiles::TearDown();
  }
  // The day is fixed at 15 July 2024, which lets the tests compare times with literal text such as
  // "10:00 15/07/24".
  static uint32_t when(int hour, int minute) { return minutes_to_time(date_to_minutes(2024, 7, 15, hour, minute)); }

  // Loads the record, lets the edit change the working copy, saves it.
  uint32_t save(const std::function<void(RecordWork&)>& edit, RecordSaveContext c = {}) {
    // A fresh working copy is loaded for each save, so an edit is measured against what the
    // previous save left in the record.
    RecordWork w;
    EXPECT_TRUE(record_work_load(d_, r_, w));
    edit(w);
    // A time of 0 counts as not given and becomes 14:20, so a test cannot save at time 0 through
    // this helper.
    if (c.now == 0) c.now = when(14, 20);
    return record_work_save(d_, w, c);
  }
  std::string section(int n) {
    // The record is fetched again first, because SMSFileRec takes no record number and works on
    // the record that d_ currently holds.
    SMSGetRec(d_, r_);
    std::string out;
    SMSFileRec(d_, n, out);
    return out;
  }
  std::string parm_item(uint16_t n) { return parm_get(section(kSecParm), n); }

  SMSDesc d_;
  uint32_t r_ = 0;
};

TEST_F(RecordDialog, TheWorkingCopyShowsTheRecord) {
  RecordWork w;
  ASSERT_TRUE(record_work_load(d_, r_, w));
  EXPECT_EQ(w.phone, "01632 960001");
  EXPECT_EQ(w.fields[0], 0);
  // This is the 1 that SetUp passes to new_record, while fields[0] above is the list.
  EXPECT_EQ(w.fields[6], 1);
  EXPECT_EQ(w.time_key, "10:00 15/07/24");
  EXPECT_EQ(w.sections[kSecCati], "01632 960001;Smith;Leeds");
  EXPECT_EQ(dialog_time_value(w.time_key), when(10, 0));
  EXPECT_EQ(dialog_time_value(""), 0u);
}

// The Part's edge cases and the usual changes: each row an edit and what
// the save gives.
struct SaveCase {
  const char* what;
  std::function<void(RecordWork&)> edit;
  // The mask is compared for equality, so a change bit too many fails the row just as a missing
  // one does.
  uint32_t mask;
  int section;           // a section to look at afterwards (0 none)
  const char* expected;  // its text
};

TEST_F(RecordDialog, SavesTable) {
  // The rows run in order on the same record with no reset between them. "Attributes emptied"
  // reports a change only because the row before it stored "A,B|", and the list of 40 is tried on
  // a record that already stands in list 16. Moving a row can change its expected mask.
  const SaveCase cases[] = {
      {"nothing changed", [](RecordWork&) {}, 0, 0, ""},
      {"the time key by a minute at most", [](RecordWork& w) { w.time_key = "10:01 15/07/24"; }, 0, 0, ""},
      {"the time key by a day", [](RecordWork& w) { w.time_key = "10:00 16/07/24"; }, kChangeTimeKey, 0, ""},
      {"the list and the group", [](RecordWork& w) { w.fields[0] = 16; w.fields[2] = 3; },
       kChangeList | kChangeGroup, 0, ""},
      {"a list past 33 is kept", [](RecordWork& w) { w.fields[0] = 40; }, 0, 0, ""},
      {"a counter byte", [](RecordWork& w) { w.counters[4] = 7; }, kChangeCounters, 0, ""},
      {"attributes without their bar are refused", [](RecordWork& w) { w.sections[kSecAttr] = "A,B"; }, 0, kSecAttr,
       ""},
      {"attributes with their bar", [](RecordWork& w) { w.sections[kSecAttr] = "A,B|"; }, kChangeAttr, kSecAttr,
       "A,B|"},
      {"attributes emptied", [](RecordWork& w) { w.sections[kSecAttr] = ""; }, kChangeAttr, kSecAttr, ""},
      {"a comment", [](RecordWork& w) { w.sections[kSecComm] = "Call after six"; }, kChangeComm, kSecComm,
       "Call after six"},
      {"the telephone section", [](RecordWork& w) { w.sections[kSecCati] = "01632 960009;Smith;Leeds"; },
       kChangeCati, kSecCati, "01632 960009;Smith;Leeds"},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(save(c.edit), c.mask) << c.what;
    if (c.section) {
      EXPECT_EQ(section(c.section), c.expected) << c.what;
    }
    // Saving some other section must not disturb the telephone section. The last row does change
    // the number, but keeps these five digits.
    EXPECT_EQ(section(kSecCati).substr(0, 5), "01632") << c.what;
  }
}

TEST_F(RecordDialog, ASaveThatChangesSomethingLeavesItsChangeRecord) {
  // The context is filled by position: no case data file, 7, the name, the time, then false and an
  // empty log path. The 7 is found again at offset 8 of the change record.
  EXPECT_EQ(save([](RecordWork& w) { w.fields[1] = 4; }, {nullptr, 7, "Tester", when(14, 20), false, {}}),
            kChangeSubStatus);
  std::string changes = parm_item(kParmChanges);
  ASSERT_EQ(changes.size(), 16u);
  EXPECT_EQ(le_u32(changes.data(), 0), kChangeSubStatus);
  EXPECT_EQ(le_u32(changes.data(), 4), when(14, 20));
  EXPECT_EQ(le_u16(changes.data(), 8), 7);
  EXPECT_TRUE(parm_item(kParmChangeTexts).empty());
  // A save that changes nothing leaves no record.
  EXPECT_EQ(save([](RecordWork&) {}), 0u);
  // Still 16 bytes, so the save without changes appended nothing to the one entry.
  EXPECT_EQ(parm_item(kParmChanges).size(), 16u);
}

TEST_F(RecordDialog, ChangeTextsAndTheStationLog) {
  // Unlike the test before, this context passes true and a log path, and the change texts that
  // were empty there are now written.
  RecordSaveContext c{nullptr, 7, "Tester", when(14, 20), true, path("ZQ1.LOG")};
  EXPECT_EQ(save([](RecordWork& w) { w.fields[0] = 16; w.sections[kSecCati] = "01632 960002;Smith;Leeds"; }, c),
            kChangeList | kChangeCati);
  std::string log = read_file(path("ZQ1.LOG"));
  EXPECT_EQ(log.substr(0, 1), "\n");
  EXPECT_NE(log.find(" 14:20:00 " + std::to_string(r_) + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("list        0 -> 16\n"), std::string::npos) << log;
  // The (1) is the field that changed. Smith and Leeds stayed the same and are not listed.
  EXPECT_NE(log.find("telephone   (1): 01632 960001 -> 01632 960002\n"), std::string::npos) << log;
  std::string t = parm_item(kParmChangeTexts);
  EXPECT_EQ(t.substr(0, 25), "14:20:00 15/07/24 Tester|") << t;
  // Labels are padded on the left to 20 characters here, while the log pads them on the right to
  // 12.
  EXPECT_NE(t.find("                list: 0 -> 16|"), std::string::npos) << t;
  EXPECT_NE(t.find("           telephone: (1): 01632 960001 -> 01632 960002|"), std::string::npos) << t;
  EXPECT_EQ(t.back(), '|');
}

// The indexes of the telephone numbers take a changed number when the
// record is saved: the old number out, the new one in, an index that only
// marks a change left alone, and a number added with its field.
TEST_F(RecordDialog, ASaveMovesAChangedNumberInTheIndexesOfItsField) {
  ASSERT_EQ(SMSIndexDescPut(d_, 1, IndexDesc{0, 1, 0, "Phone"}), 1);
  ASSERT_EQ(SMSIndexDescPut(d_, 2, IndexDesc{0x0002, 1, 0, "Marks"}), 1);
  // Field 4 does not exist in the record yet, so this index has no entry for it until the save
  // adds the mobile number.
  ASSERT_EQ(SMSIndexDescPut(d_, 3, IndexDesc{0, 4, 0, "Mobile"}), 1);
  ASSERT_EQ(index_add(d_, 1, "01632 960001", r_), 1);
  ASSERT_EQ(index_add(d_, 2, "01632 960001", r_), 1);
  EXPECT_EQ(save([](RecordWork& w) { w.sections[kSecCati] = "01632 960099;Smith;Leeds;07700 900001;"; }),
            kChangeCati);
  EXPECT_EQ(index_lookup(d_, 1, "01632 960099", 0), r_);
  EXPECT_EQ(index_lookup(d_, 1, "01632 960001", 0), 0u);
  EXPECT_EQ(index_lookup(d_, 2, "01632 960001", 0), r_);
  EXPECT_EQ(index_lookup(d_, 2, "01632 960099", 0), 0u);
  EXPECT_EQ(index_lookup(d_, 3, "07700 900001", 0), r_);
  EXPECT_EQ(section(kSecCati), "01632 960099;Smith;Leeds;07700 900001;");
  // A save that keeps the numbers keeps the indexes.
  EXPECT_EQ(save([](RecordWork& w) { w.sections[kSecComm] = "Kept"; }), kChangeComm);
  EXPECT_EQ(index_lookup(d_, 1, "01632 960099", 0), r_);
}

TEST_F(RecordDialog, TheReferenceNumberUnderTheJobFlag) {
  d_.header_flags = kJobFlagReference130;
  // A reference number is saved without setting a change bit, so a result of 0 does not mean that
  // the record stayed as it was.
  EXPECT_EQ(save([](RecordWork& w) { w.reference = 4711; }), 0u);
  SMSGetRec(d_, r_);
  EXPECT_EQ(rec_u32(d_, kRecReference), 0u);
  EXPECT_EQ(rec_u32(d_, kRecReference2), 4711u);
  RecordWork w;
  ASSERT_TRUE(record_work_load(d_, r_, w));
  EXPECT_EQ(w.reference, 4711);
  // With the flag off, load and save use the other field, so 99 goes to kRecReference.
  d_.header_flags = 0;
  save([](RecordWork& x) { x.reference = 99; });
  SMSGetRec(d_, r_);
  EXPECT_EQ(rec_u32(d_, kRecReference), 99u);
}

TEST_F(RecordDialog, TheParameterListing) {
  // The length is given because the last byte is zero, and a plain literal would end before it.
  std::string parm = parm_set("", 3, std::string("\x05\x01\x10\x20\x30\x40\x07\x00", 8));
  parm = parm_set(parm, 14, "DEMO");
  std::vector<std::string> lines = parm_listing(parm);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " 3: 05 01 10 20 30 40 07 00");
  EXPECT_EQ(lines[1], "14: \"DEMO\"");
}

TEST_F(RecordDialog, TheHexadecimalEditor) {
  HexEditor e{std::string("\x12\x34", 2), 0};
  // Each key sets half a byte, the high half first: 12 becomes A2, then AF, and the cursor moves
  // on to the 34. Ins therefore puts its zero byte between the two, and the two Dels remove that
  // byte and the 34.
  EXPECT_EQ(hex_editor_key(e, 'a'), 0);
  EXPECT_EQ(hex_editor_key(e, 'F'), 0);
  EXPECT_EQ(e.bytes, std::string("\xAF\x34", 2));
  EXPECT_EQ(hex_editor_key(e, kKeyIns), 0);
  EXPECT_EQ(e.bytes, std::string("\xAF\x00\x34", 3));
  EXPECT_EQ(hex_editor_key(e, kKeyDel), 0);
  EXPECT_EQ(hex_editor_key(e, kKeyDel), 0);
  EXPECT_EQ(e.bytes, std::string("\xAF", 1));
  EXPECT_EQ(hex_editor_key(e, kKeyEnd), 0);
  EXPECT_EQ(hex_editor_key(e, '7'), 0);  // past the end: a new byte
  EXPECT_EQ(e.bytes, std::string("\xAF\x70", 2));
  EXPECT_EQ(hex_editor_key(e, 'x'), kHexAlarm);
  EXPECT_EQ(hex_editor_key(e, kKeyEnter), kHexAccept);
  EXPECT_EQ(hex_editor_key(e, kKeyEsc), kHexAbandon);
}

TEST_F(RecordDialog, SearchKeysAndMatches) {
  EXPECT_EQ(spfind_key(" (01632) 960-001  "), "01632960001");
  SMSGetRec(d_, r_);
  EXPECT_TRUE(spfind_matches(d_, kSearchPhone, "960001"));
  EXPECT_TRUE(spfind_matches(d_, kSearchPhone, "01632960001"));  // the stored number without its blank
  // The key may match anywhere in the number, even across the dropped blank: 2 ends "01632" and
  // 960 begins "960001".
  EXPECT_TRUE(spfind_matches(d_, kSearchPhone, "2960"));
  EXPECT_FALSE(spfind_matches(d_, kSearchPhone, "960002"));
  EXPECT_FALSE(spfind_matches(d_, kSearchReference, "0"));  // no reference is none to find
  rec_put_u32(d_, kRecReference, 12);
  EXPECT_TRUE(spfind_matches(d_, kSearchReference, "12"));
  EXPECT_FALSE(spfind_matches(d_, kSearchReference, "12x"));
}

TEST_F(RecordDialog, SearchesFindEveryMatchUpTo999) {
  {
    // The inner block ends the transaction before the searches start.
    SmsTransaction t(d_);  // one commit for the lot
    for (int i = 0; i < 1005; ++i) link(d_, new_record(d_, 1, when(11, 0), "0777 " + std::to_string(100000 + i)), 0);
  }
  // All 1005 new numbers match, so the scan stops at its limit and leaves six out.
  EXPECT_EQ(spfind_scan(d_, kSearchPhone, "0777").size(), 999u);
  EXPECT_EQ(spfind_scan(d_, kSearchPhone, "960001"), std::vector<uint32_t>{r_});
  ASSERT_EQ(index_add(d_, 0, "01632 960001", r_), 1);
  EXPECT_EQ(spfind_index(d_, 0, "01632 960001"), std::vector<uint32_t>{r_});
  // Record number 3 is read as 10, and the search goes on to a sample record.
  uint32_t first = spfind_from(d_, 3);
  EXPECT_GE(first, 10u);
  // The exact number is left open. r_ is itself a sample record, so the first one found cannot lie
  // beyond it.
  EXPECT_LE(first, r_);
  EXPECT_EQ(spfind_from(d_, 1000000), 0u);
}

}  // namespace
}  // namespace zq::test
