// The numbers the compiler shares with its readers, settled once: the
// clause separator (setting 172) and the distinct-rank filter that also
// begins with it, label macros, the listing modes of message 4, the
// maximum question number in the header, and the limits of the tables.
#include <gtest/gtest.h>

#include "casedata/filter/filter.h"
#include "runtime/net/print.h"
#include "shell/core/textlines.h"
#include "tests/spec/compile_fixture.h"

namespace zq::test {
namespace {

using Lines = std::vector<std::string>;

Lines yes_no(int n) { return {q_line(n), "/Text", c_line(1, "Yes"), c_line(2, "No")}; }

Lines with(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Rules : public Compile {
 protected:
  // The stored text (field 11 on) of question n's first computation line.
  std::string computation_text(int n) {
    load();
    std::string text;
    if (load_qrec(n))
      for (int k = 0; k < qrec_state().item_count; ++k)
        if (qrec_item_at(k).kind == '=') {
          std::string rec;
          vq_record(qrec_item_at(k).record, rec);
          text = std::string(trim_end(rec)).substr(21);
        }
    job_file_close(kKindVQ);
    return text;
  }
};

TEST_F(Rules, TheClauseSeparatorIsSetting172) {
  struct Case {
    int separator;
    std::string text, stored;
    int errors;
  } cases[] = {
      {';', "1(1);2", "1(1);|2|", 0},
      {';', "1(1);|2|", "1(1);|2|", 0},
      {';', ";1,2", ";1,2", 0},            // a separator first begins a distinct-rank filter
      {';', "1(\";\")", "1(\";\")", 0},     // quoted: no clause
      {'\\', "1(1)\\2", "1(1)\\|2|", 0},
      {'\\', "1(1);2", "", 1},              // ';' is no operator then
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    set_setting_number(kLayerInstall, kSettingFilterRanks.n, c.separator);
    filter_reset();
    int r = compile(with(yes_no(1), {spec_line('=', {"1", "", "1"}, c.text)}));
    EXPECT_EQ(r, c.errors ? -c.errors : 0) << testing::PrintToString(shown);
    if (c.errors == 0) {
      EXPECT_EQ(computation_text(1), c.stored);
    }
  }
}

TEST_F(Rules, LabelMacrosTakeTheLabelsTextAndItsClause) {
  struct Case {
    std::string label, text, stored;
  } cases[] = {
      {"5", "L12(1)", "5(1)"},
      {"5;7", "L12(1)", "5(1);|7(1)|"},
      {"5;7", "L12(1);9", "5(1);|9|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label + " " + c.text);
    Lines spec = {spec_line('L', {"12"}, c.label)};
    for (int n = 1; n <= 9; ++n) spec = with(spec, yes_no(n));
    ASSERT_EQ(compile(with(spec, {spec_line('=', {"9", "", "1"}, c.text)})), 0) << testing::PrintToString(shown);
    EXPECT_EQ(computation_text(9), c.stored);
  }
}

// The words of message 4 are the listing modes 1, 2 and 3; EDIT's result
// is the mode of the checking step that follows it.
TEST_F(Rules, ListingModesByTheirWords) {
  write_spec(yes_no(1));
  print_dest_state().print_dir = dir.path();
  print_dest_state().job_name = "LIST";
  print_dest_state().def.destination = 1;
  print_dest_state().def.spool_name.clear();
  struct Case {
    const char* word;
    bool on_output, printed;
    int result;
  } cases[] = {{"NOLIST", false, false, 0}, {"screen", true, false, 0}, {"PRINTER", false, true, 0},
               {"", true, false, 0}, {"ALOUD", false, false, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    std::remove((dir.path() + "LIST.PRN").c_str());
    open_job_files();
    testing::internal::CaptureStdout();
    int r = run_module(kModuleValques, c.word);
    std::string out = testing::internal::GetCapturedStdout();
    job_files_close();
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(out.find("C  2                 No") != std::string::npos, c.on_output) << out;
    EXPECT_EQ(file_exists_text(dir.path() + "LIST.PRN"), c.printed);
  }
  open_job_files();
  dispatcher_state().result = kListNone;
  ModuleCall call = module_call(kModuleValques);
  EXPECT_EQ(module_entry(kModuleValques)->check(call), 0);
  job_files_close();
}

TEST_F(Rules, TheHeaderCarriesTheMaximumQuestionNumber) {
  for (int limit : {0, 2000}) {
    set_setting_number(kLayerInstall, kSettingQuestionLimit.n, limit);
    ASSERT_EQ(compile(yes_no(1)), 0);
    std::string f = read_file(vq_path());
    EXPECT_EQ(le_u16(f.data(), kVqAtMaxQnum), std::max(limit, 1000) + 8);
    set_setting_number(kLayerInstall, kSettingQuestionLimit.n, 0);
    load();
    EXPECT_EQ(loaded_questionnaire().max_question, std::max(limit, 1000));
    job_file_close(kKindVQ);
  }
}

// A table that would overflow is a message and a failed compilation; the
// station goes on.
TEST_F(Rules, AFullTableFailsTheCompilation) {
  set_setting_number(kLayerInstall, kSettingJumpLimit.n, 1);
  Lines spec = with(with(yes_no(1), yes_no(2)), yes_no(3));
  spec = with(spec, {spec_line('J', {"1", "", "3"}, "1(1)"), spec_line('J', {"2", "", "3"}, "2(1)")});
  EXPECT_EQ(compile(spec), -1);
  EXPECT_EQ(faults(), (std::vector<int>{4705, 1712, 1716}));
  EXPECT_EQ(values[0][1].number, kSettingJumpLimit.n);
}

// The record length of setting 76: one the header fits in and the record
// numbers can address compiles and loads; any other is refused before the
// specification is read.
TEST_F(Rules, TheRecordLengthOfSetting76) {
  struct Case {
    int length;
    int result;
    std::vector<int> messages;
  } cases[] = {{128, 0, {}}, {kVqHeaderBytes - 1, -1, {4721}}, {kVqRecordMax + 1, -1, {4721}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    set_setting_number(kLayerInstall, kSettingQuestionnaireRecordLength.n, c.length);
    EXPECT_EQ(compile(yes_no(1)), c.result);
    EXPECT_EQ(faults(), c.messages);
    if (c.result == 0) {
      load();
      EXPECT_EQ(loaded_questionnaire().ques, 3);  // the highest question + 2
      job_file_close(kKindVQ);
    }
  }
  set_setting_number(kLayerInstall, kSettingQuestionnaireRecordLength.n, 80);
}

}  // namespace
}  // namespace zq::test
