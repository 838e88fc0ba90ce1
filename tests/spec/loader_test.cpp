// The compiled-questionnaire loader: the header, the levels, the strings,
// the record cache, versions, and files it must refuse.
#include <gtest/gtest.h>

#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"
#include "tests/spec/spec_fixture.h"

namespace zq::test {
namespace {

// Questions 1, 2 and 40 leave a wide gap, so a number without a question can be tried. Question 2
// has no letters, texts or variables, and question 40 has two variables, which shows which of them
// a level keeps.
HandQuestionnaire three_questions() {
  HandQuestionnaire d;
  d.questions = {
      {.qn = 1, .label = "Age", .letters = "U", .t4 = 7, .texts = {"How old are you?"}, .codes = {"Under 30", "30 or more"},
       .groups = {"G  1 2    3"}, .variables = {"AGE Age of the respondent"}},
      {.qn = 2, .label = "Region", .letters = "", .codes = {"North", "South", "East"}, .attributes = {{2, 0x41}}},
      {.qn = 40, .label = "Comment", .letters = "FE", .texts = {"Any comment?"}, .first_code = 0, .codes = {"None"},
       .variables = {"V1 first", "CMT Comment"}},
  };
  return d;
}

class Loader : public SpecJob {
 protected:
  // The file stays open after the load. A test that loads again with this method closes it first.
  void load(const HandQuestionnaire& d, int level) {
    write_vq(hand_compile(d));
    open_vq();
    questionnaire_load(level);
  }
  // A reference to the one shared questionnaire, so it shows the result of whichever load ran
  // last.
  const LoadedQuestionnaire& q = loaded_questionnaire();
};

TEST_F(Loader, TakesTheHeaderAndTheEndQuestion) {
  load(three_questions(), kLoadInterview);
  // The end question takes the number after the highest, 41, and ques is one more again.
  EXPECT_EQ(q.ques, 42);  // highest question 40
  EXPECT_EQ(q.record_length, 80);
  EXPECT_EQ(q.max_question, 1000);
  EXPECT_EQ(q.gspecs, 2);
  EXPECT_NE(q.qindex[41], 0);
  ASSERT_TRUE(load_qrec(41));
  EXPECT_EQ(qrec_item_at(0).kind, 'E');
  EXPECT_EQ(qrec_item_at(0).first, 41);
  // The end question's T2 entry holds the question limit, the same 1000 as max_question.
  EXPECT_EQ(q.t2[41], 1000);
  // An index of 0 means there is no such question, and load_qrec answers false for it.
  EXPECT_EQ(q.qindex[3], 0);
  EXPECT_FALSE(load_qrec(3));
}

// What each level reads: T2, T3, T4, T5, group strings, summaries.
TEST_F(Loader, EachLevelReadsItsTables) {
  struct Case {
    int level;
    bool t2, t3, t4, t5, groups, summaries;
  } cases[] = {
      {0, false, false, false, false, false, false}, {1, true, true, true, true, true, true},
      {2, true, true, false, false, false, false},   {3, true, true, true, false, false, true},
      {4, true, true, true, false, false, false},    {5, true, true, true, true, true, false},
      {6, false, false, false, false, false, false}, {7, true, true, false, false, false, false},
      {8, true, true, true, false, false, false},    {9, false, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    HandQuestionnaire d = three_questions();
    // A second group string gives T5 something to show: question 2 then has one string before it,
    // and group_strings[1] exists.
    d.questions[1].groups = {"G 5"};
    load(d, c.level);
    // A level that skips a table leaves it too short for the lookup, so the size is tested before
    // the entry. 40 is the highest question number here.
    auto has = [](const std::vector<uint16_t>& t, int qn, uint16_t v) { return t.size() > 40 && t[qn] == v; };
    EXPECT_EQ(has(q.t2, 2, 3), c.t2);
    EXPECT_EQ(has(q.t3, 1, 0x0002), c.t3);  // the letter U
    EXPECT_EQ(has(q.t4, 1, 7), c.t4);
    EXPECT_EQ(has(q.t5, 2, 1), c.t5);       // one group string before question 2
    EXPECT_EQ(!q.group_strings.empty() && q.group_strings[1].starts_with("G 5"), c.groups);
    EXPECT_EQ(!q.summaries.empty() && !q.summaries[1].empty(), c.summaries);
    EXPECT_NE(q.qindex[1], 0);
    job_file_close(kKindVQ);
  }
}

// An interview load keeps the whole summary: number, label, count of codes, letters, then a tab
// and the variable. An export load keeps just what follows the last tab, so question 40 gives its
// second variable and question 2, which has none, an empty string.
TEST_F(Loader, StringsAsEachLevelKeepsThem) {
  load(three_questions(), kLoadInterview);
  ASSERT_GE(q.group_strings.size(), 1u);
  EXPECT_EQ(q.group_strings[0], padded("G  1 2    3", 21));
  // The literal is split because A is a hexadecimal digit and would be read as part of the \xB3
  // escape. Region begins with no such digit and needs no split.
  EXPECT_EQ(q.summaries[1], "#1\xB3" "Age(2)U\tAGE Age of the respondent");
  EXPECT_EQ(q.summaries[2], "#2\xB3Region(3)");
  job_file_close(kKindVQ);
  load(three_questions(), kLoadExport);
  EXPECT_EQ(q.summaries[40], "CMT Comment");  // after the last tab
  EXPECT_EQ(q.summaries[2], "");              // no tab
}

TEST_F(Loader, AGroupStringAcrossRecordsIsJoinedWhole) {
  HandQuestionnaire d = three_questions();
  // The string is 5 + 150 + 5 = 160 bytes long, so it cannot fit into one record of 80.
  std::string longer = "G    " + std::string(150, 'x') + "=1(1)";
  d.questions[0].groups = {longer};
  load(d, kLoadPrint);
  EXPECT_EQ(q.group_strings[0], longer);
}

// A table that ends at a record's end: the next begins a record (40 words a
// record with records of 80 bytes, and 40 entries a table).
TEST_F(Loader, TablesEndingAtARecordsEnd) {
  HandQuestionnaire d;
  // 38 questions make ques 40, so a table of 16-bit words fills its 80-byte record exactly. A
  // reader that did not move to the next record at that point would take every later table from
  // the wrong place.
  for (int n = 1; n <= 38; ++n)
    d.questions.push_back({.qn = n, .label = "Q" + std::to_string(n), .letters = n % 2 ? "M" : "U", .t4 = n,
                           .codes = std::vector<std::string>(static_cast<size_t>(n % 5 + 1), "c")});
  load(d, kLoadInterview);
  ASSERT_EQ(q.ques, 40);
  // Values that change with n show a shift by even one entry. For n = 38 they are 38 % 5 + 1 = 4
  // codes, letter U as 0x0002, and 38 in T4.
  for (int n = 1; n <= 38; ++n) {
    EXPECT_EQ(q.t2[n], n % 5 + 1);
    EXPECT_EQ(q.t3[n], n % 2 ? 0x0001 : 0x0002);
    EXPECT_EQ(q.t4[n], n);
  }
  EXPECT_EQ(q.summaries[38], "#38\xB3Q38(4)U");
}

TEST_F(Loader, OlderHeadersKeepTheReadersValues) {
  HandQuestionnaire d = three_questions();
  // Blank words stand for fields an older header does not fill. The question limit then comes from
  // the setting, where 2000 differs from the usual 1000 so that its source can be told, and
  // first_cached becomes 2.
  d.max_qnum = kBlankWord;
  d.first_cached = kBlankWord;
  set_setting_number(kLayerInstall, kSettingQuestionLimit.n, 2000);
  load(d, kLoadTables);
  EXPECT_EQ(q.max_question, 2000);
  EXPECT_EQ(q.first_cached, 2);
  job_file_close(kKindVQ);
  // The header stores the limit with a bias added, and the loader takes it off again: 3000 +
  // kMaxQnumBias is read as 3000.
  d.max_qnum = 3000 + kMaxQnumBias;
  load(d, kLoadTables);
  EXPECT_EQ(q.max_question, 3000);
}

TEST_F(Loader, TheRecordCacheServesQuestionsFromMemory) {
  // A cache setting of 0 turns the cache off, and every record then comes from the file.
  set_setting_number(kLayerInstall, kSettingQuestionCache.n, 0);
  load(three_questions(), kLoadInterview);
  EXPECT_TRUE(q.cache.empty());
  job_file_close(kKindVQ);
  set_setting_number(kLayerInstall, kSettingQuestionCache.n, 1000);
  load(three_questions(), kLoadInterview);
  ASSERT_FALSE(q.cache.empty());
  // The cache stops before the end question's record.
  EXPECT_LT(q.cache_first + static_cast<int>(q.cache.size()), q.qindex[41] + 1);
  // A record changed on disk after the load is still read from memory.
  std::string file = read_file(vq_path());
  uint16_t r = q.qindex[2];
  std::string items_before = get_qrec(2);
  // Records count from 1, so record r begins at (r - 1) * 80. The byte changed is its second one.
  file[(r - 1) * 80 + 1] = 'X';
  write_file(vq_path(), file);
  // Without this reset the answer could come from the record that the earlier get_qrec left in
  // place, and would say nothing about the cache.
  qrec_reset();
  EXPECT_EQ(get_qrec(2), items_before);
}

TEST_F(Loader, AFileWithAnotherRecordLengthIsReopenedWithIt) {
  HandQuestionnaire d = three_questions();
  d.length = 128;
  load(d, kLoadInterview);
  EXPECT_EQ(q.record_length, 128);
  // The open channel must have the new length too, not only the loaded header. With the old one,
  // record 2 and all after it would be read from the wrong offset, as the check of question 2
  // below would show.
  EXPECT_EQ(GetFCB(job_state().files[kKindVQ].channel).record_length, 128);
  ASSERT_TRUE(load_qrec(2));
  EXPECT_EQ(qrec_state().line.substr(0, 4), "Q2  ");
}

// A base file that names version B leads to DEMO.VQB; loading again in the
// same module keeps the version file (whose own letter is blank).
TEST_F(Loader, FollowsTheVersionLetterAndKeepsIt) {
  HandQuestionnaire base = three_questions();
  base.letter = 'B';
  write_vq(hand_compile(base));
  HandQuestionnaire version = three_questions();
  // The two files differ in this label, so the summary tells which of them was loaded.
  version.questions[1].label = "Area";
  write_vq(hand_compile(version), 'B');
  open_vq();
  questionnaire_load(kLoadInterview);
  EXPECT_EQ(q.letter, 'B');
  EXPECT_EQ(q.summaries[2], "#2\xB3" "Area(3)");
  // The version file is the open one now, and its own header names no letter. The loader must not
  // take that blank as a return to the base file.
  questionnaire_load(kLoadInterview);
  EXPECT_EQ(q.letter, 'B');
  EXPECT_EQ(job_state().files[kKindVQ].name, vq_path('B'));
  // The next module opens the base file afresh and follows it again.
  job_file_close(kKindVQ);
  open_vq();
  questionnaire_load(kLoadTables);
  EXPECT_EQ(job_state().files[kKindVQ].name, vq_path('B'));
}

TEST_F(Loader, AMissingVersionFileIsAnOpenFailure) {
  HandQuestionnaire base = three_questions();
  // The base file names C, but no such file is written. The error is that of opening a file, not
  // that of an unusable questionnaire.
  base.letter = 'C';
  write_vq(hand_compile(base));
  open_vq();
  EXPECT_EQ(error_of([] { questionnaire_load(kLoadTables); }), kErrOpen.number);
}

// Two errors are kept apart. A file whose header is absent, blank or of another version is
// unusable; one whose header passes but whose contents are cut off or make no sense is damaged.
TEST_F(Loader, RefusesFilesThatAreNotUsable) {
  std::string good = hand_compile(three_questions()).bytes();
  // Just the first record is blanked, so the tables behind it are still good and the refusal must
  // come from the header.
  std::string blank_header = std::string(80, ' ') + good.substr(80);
  std::string other_version = "V 6.00" + good.substr(6);
  struct Case {
    const char* what;
    std::string bytes;
    int error;
  } cases[] = {
      {"empty", "", kErrQuestionnaireUnusable.number},
      {"left blank by a failed compilation", blank_header, kErrQuestionnaireUnusable.number},
      {"of another version", other_version, kErrQuestionnaireUnusable.number},
      {"cut inside the tables", good.substr(0, good.size() - 3 * 80), kErrQuestionnaireDamaged.number},
      {"cut after its header", good.substr(0, 80), kErrQuestionnaireDamaged.number},
      {"random bytes after a good header", good.substr(0, 80) + std::string(400, '\x7F'),
       kErrQuestionnaireDamaged.number},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(vq_path(), c.bytes);
    open_vq();
    EXPECT_EQ(error_of([] { questionnaire_load(kLoadInterview); }), c.error);
    job_file_close(kKindVQ);
  }
}

TEST_F(Loader, RefusesAHeaderWhoseCountsCannotBe) {
  std::string good = hand_compile(three_questions()).bytes();
  for (int at : {kVqAtQues, kVqAtRecordLength, kVqAtTables}) {
    SCOPED_TRACE(at);
    std::string bad = good;
    // One field at a time is spoilt in an otherwise good file. A table position of 60000 lies far
    // past its end, and 1 is too small for the question count, which already goes two beyond the
    // highest question, and for the record length.
    le_put_u16(bad.data(), static_cast<size_t>(at), at == kVqAtTables ? 60000 : 1);
    write_file(vq_path(), bad);
    open_vq();
    EXPECT_EQ(error_of([] { questionnaire_load(kLoadInterview); }), kErrQuestionnaireDamaged.number);
    job_file_close(kKindVQ);
  }
}

// The shell's prerequisite check: 0 usable, 1 empty, 2 another version, 3
// not compiled, 4 a version named whose file is not there (a damaged
// header names one at random); a base file that names a version is judged
// by it.
TEST_F(Loader, TheShellsCheckTellsTheFiveStates) {
  std::string good = hand_compile(three_questions()).bytes();
  HandQuestionnaire named = three_questions();
  named.letter = 'A';
  std::string names_a = hand_compile(named).bytes();
  struct Case {
    const char* what;
    std::string base, version;
    int state;
  } cases[] = {
      {"usable", good, "", 0},
      {"empty", "", "", 1},
      {"another version", "V 6.00" + good.substr(6), "", 2},
      {"not compiled", std::string(80, ' '), "", 3},
      {"a usable version", names_a, good, 0},
      {"a failed version", names_a, std::string(80, ' '), 3},
      {"a missing version", names_a, "", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(vq_path(), c.base);
    // A version file left by an earlier case would make the missing version look present, so it is
    // removed before each one. An empty version text then means that no file is written, while an
    // empty base is written as an empty file.
    std::remove(vq_path('A').c_str());
    if (!c.version.empty()) write_file(vq_path('A'), c.version);
    open_vq();
    EXPECT_EQ(questionnaire_state(), c.state);
    job_file_close(kKindVQ);
  }
}

}  // namespace
}  // namespace zq::test
