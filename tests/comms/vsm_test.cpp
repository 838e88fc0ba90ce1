// The compiled sample specification: from its text to its records and back,
// and the damaged files and text lines that are refused with where.
#include <gtest/gtest.h>

#include "comms/schedule/vsm.h"

namespace zq {
namespace {

// Takes a specification from text to records and back in memory, with no file or job. Both
// readers, vsm_from_text and vsm_parse, return an empty string on success and otherwise what is
// wrong, with its place where there is one. This text is the good input of two tests: one compares
// its fields after the round trip, the other damages a copy of its records for each case. Moving
// or adding a line near its top shifts the record numbers that the damage cases expect.
constexpr const char* kText =
    "VSM DEMO\n"
    "separator ;\n"
    "group 1 tries 12 calls 20 nexttries 6 next 2 outofslot 2:00 busy 0:10 noanswer 1:00 aftertries 4:00\n"
    "slot days Mon-Fri class 1 next 2 from 9:00 to 17:30 tries 3 recall 0:30 retime 0:05\n"
    "slot days Sat,Sun class 2 from 10:00 to 16:00 daybusies 16\n"
    "timing early 0:15 reserve -1:00 late 2:00 look 1:00\n"
    "classrule class 1 next 2 inclass 3\n"
    "listchange task 16 list 0 newgroup 2\n"
    "remap task 21 value 15\n"
    "group 2 tries 4\n"
    "slot days all class 2\n"
    "rule outcome 24 list 24 status 1 count 2 consecutive 1 action H15/24,\"Refused twice\n"
    "subsample 1 offset -1:00 group 1 weight 3 weights 0,2,1\n";

TEST(Vsm, TheTextMakesRecordsThatReadBackTheSame) {
  VsmSpec spec;
  ASSERT_EQ(vsm_from_text(kText, spec), "");
  std::string bytes = vsm_bytes(spec);
  ASSERT_EQ(bytes.size() % kVsmRecord, 0u);
  EXPECT_EQ(bytes[0], 'H');
  EXPECT_EQ(bytes[kVsmRecord], 'S');
  VsmSpec back;
  ASSERT_EQ(vsm_parse(bytes, back), "");
  EXPECT_EQ(back.job, "DEMO");
  EXPECT_EQ(back.separator, ';');
  ASSERT_EQ(back.groups.size(), 2u);
  const VsmGroup& g = back.groups[0];
  EXPECT_EQ(g.number, 1);
  EXPECT_EQ(g.tries_limit, 12);
  EXPECT_EQ(g.calls_limit, 20);
  EXPECT_EQ(g.next_after_tries, 6);
  EXPECT_EQ(g.next_group, 2);
  // Times come back in seconds: 2:00 is 2 * 3600 = 7200. A leading minus is kept, so the reserve
  // of -1:00 is -3600 below.
  EXPECT_EQ(g.out_of_slot_delay, 7200);
  EXPECT_EQ(g.after_tries_delay, 4 * 3600);
  ASSERT_EQ(g.slots.size(), 2u);
  EXPECT_EQ(g.slots[0].days, 0x3E);  // Monday to Friday
  EXPECT_EQ(g.slots[0].start, 9 * 3600);
  EXPECT_EQ(g.slots[0].end, 17 * 3600 + 1800);
  EXPECT_EQ(g.slots[0].retime_step, 300u);
  // The weekdays are bits: Monday to Friday fill bits 1 to 5, and the weekend has bits 0 and 6, 1
  // + 64 = 0x41.
  EXPECT_EQ(g.slots[1].days, 0x41);
  EXPECT_EQ(g.slots[1].day_busies, 16);
  EXPECT_TRUE(g.timing.present);
  EXPECT_EQ(g.timing.reserve, -3600);
  ASSERT_EQ(g.class_rules.size(), 1u);
  EXPECT_EQ(g.class_rules[0].in_class, 3);
  ASSERT_EQ(g.list_changes.size(), 1u);
  // The listchange line names no group to belong to; it takes the number of the group line it
  // stands under.
  EXPECT_EQ(g.list_changes[0].group, 1);
  EXPECT_EQ(g.list_changes[0].new_group, 2);
  ASSERT_EQ(g.remaps.size(), 1u);
  EXPECT_EQ(g.remaps[0].value, 15);
  // This slot line gives no from or to, and its end is then the end of the day, 24 * 3600.
  EXPECT_EQ(back.groups[1].slots[0].end, 86400);
  ASSERT_EQ(back.rules.size(), 1u);
  EXPECT_TRUE(back.rules[0].consecutive);
  // The action keeps its spaces, its comma and its single quotation mark, up to the end of the
  // line.
  EXPECT_EQ(back.rules[0].action, "H15/24,\"Refused twice");
  ASSERT_EQ(back.subsamples.size(), 1u);
  EXPECT_EQ(back.subsamples[0].offset, -3600);
  EXPECT_EQ(back.subsamples[0].weights[1], 2);
  // A job that is not served takes its groups and sub-samples only.
  VsmSpec groups;
  ASSERT_EQ(vsm_parse(bytes, groups, true), "");
  EXPECT_TRUE(groups.rules.empty());
  EXPECT_TRUE(groups.groups[0].slots.empty());
  EXPECT_EQ(groups.subsamples.size(), 1u);
}

TEST(Vsm, ADamagedFileIsRefusedWithTheRecordAndField) {
  VsmSpec spec;
  ASSERT_EQ(vsm_from_text(kText, spec), "");
  std::string good = vsm_bytes(spec);
  // Counts records from 1, as the messages do: record 3 starts at byte 2 * kVsmRecord. It changes
  // a copy, so good stays whole for the next case.
  auto at = [&](size_t record, size_t offset, char c) {
    std::string b = good;
    b[(record - 1) * kVsmRecord + offset] = c;
    return b;
  };
  // The last case is four whole records long, so it passes the check of the length and is refused
  // at the header. The zero in record 3 leaves a slot without a single weekday.
  struct Case {
    const char* name;
    std::string bytes;
    const char* said;
  } cases[] = {
      {"empty", "", "its length"},
      {"cut", good.substr(0, good.size() - 1), "its length"},
      {"header", at(1, 0, 'X'), "record 1: the header"},
      {"no first group", at(2, 0, 'T'), "record 2: the first group"},
      {"weekdays", at(3, 1, 0), "record 3: the weekdays"},
      {"a letter", at(4, 0, 'Q'), "record 4: no record of the letter \"Q\""},
      {"no end", good.substr(0, good.size() - kVsmRecord), "the end (no \"E\" record)"},
      {"random", std::string(4 * kVsmRecord, '\x7f'), "record 1: the header"},
  };
  for (const Case& c : cases) {
    VsmSpec out;
    std::string said = vsm_parse(c.bytes, out);
    EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ": " << said;
    // A refusal leaves no groups behind, even when the damage comes after the first group, as with
    // the bad letter in record 4 or the lost end record.
    EXPECT_TRUE(out.groups.empty()) << c.name;
  }
}

TEST(Vsm, TextLinesAreRefusedWithTheirNumber) {
  struct Case {
    const char* text;
    const char* said;
  } cases[] = {
      {"", "empty"},
      {"VSM\n", "line 1: VSM <job> first"},
      {"VSM A\nslot days all\n", "line 2: a slot line before any group"},
      {"VSM A\ngroup 1\nslot days Mon-Xyz\n", "line 3: the value of days"},
      {"VSM A\ngroup 1\nslot from 18:00 to 9:00\n", "line 3: the value of from and to"},
      {"VSM A\ngroup 1 colour blue\n", "line 2: no field colour here"},
      {"VSM A\ngroup 1 tries\n", "line 2: a field without its value"},
      {"VSM A\ngroup 0\n", "line 2: group <number"},
      {"VSM A\n", "no group"},
  };
  for (const Case& c : cases) {
    VsmSpec out;
    std::string said = vsm_from_text(c.text, out);
    // rfind from position 0 matches only at the start, so the message has to open with the line
    // number but may go on after the expected words.
    EXPECT_EQ(said.rfind(c.said, 0), 0u) << c.text << " -> " << said;
  }
}

}  // namespace
}  // namespace zq
