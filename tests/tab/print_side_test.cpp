// Side files beside printed tables: one comma- or tab-separated file a page
// in the job's directory under data path 2, read back by pandas to the
// printed cells (a label with double quotes included), the tab-separated
// form, and a directory that cannot be made.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "shell/core/jobs.h"
#include "shell/panels/panel_calls.h"
#include "tab/print/print_module.h"
#include "tab/print/print_side.h"
#include "tests/support/run_process.h"
#include "tests/tab/print_fixture.h"

namespace zq::test {
namespace {

const char* const kPython = "/usr/bin/python3";

class PrintSide : public PrintJob {
 protected:
  void SetUp() override {
    PrintJob::SetUp();
    write_file(dir.path() + "DEMOA.PCF", ":LAYOUT\nTABLE=Table =1,1\nTITLE==1,12\n");
    ASSERT_EQ(compile({spec_line('L', {"0"}, "1/5"), q_line(1, "", "Gender"), c_line(1, "Male"), c_line(2, "Female"),
                       q_line(2, "", "Age"), c_line(1, "The \"young\""), c_line(2, "30-44"), c_line(3, "45-64"),
                       c_line(4, "65+"), q_line(3, "M", "Channels"), c_line(1, "One"), q_line(4, "", "Region"),
                       c_line(1, "North"), c_line(2, "South"), c_line(3, "East"), q_line(5, "U", "Hours")}),
              0)
        << testing::PrintToString(shown);
    tabulate({t_line("1", "", "2"), t_line("4", "", "2"), spec_line('P', {"1", "", "2"}, "13"), "E"});
  }
  std::string side_dir() const {
    const JobState& j = job_state();
    return job_host_path(j.data_path[2], j.job_name) + "/";
  }
};

TEST_F(PrintSide, CommaSeparatedSideFilesHoldThePrintedCells) {
  ASSERT_EQ(print_tables(3), 1);
  std::string printed = read_file(print_text_path());
  std::filesystem::remove(print_text_path());
  ASSERT_EQ(print_tables(11), 1) << testing::PrintToString(tab_shown);   // FILECSV
  EXPECT_FALSE(std::filesystem::exists(print_text_path())) << "the side files are the output";
  ASSERT_TRUE(std::filesystem::exists(side_dir() + "A-0001.CSV"));
  ASSERT_TRUE(std::filesystem::exists(side_dir() + "A-0002.CSV")) << "one file a page";
  EXPECT_FALSE(std::filesystem::exists(side_dir() + "A-0003.CSV"));
  EXPECT_TRUE(shown_msg(kPanelPrintSideDone.msg));
  std::string csv = read_file(side_dir() + "A-0001.CSV");
  EXPECT_NE(csv.find("\"The \"\"young\"\"\",2,1,1\n"), std::string::npos) << csv;
  expect_golden("PRINT-side.CSV", csv);
  if (access(kPython, X_OK) != 0) GTEST_SKIP() << "python3 is not installed: pandas's reading is skipped";
  write_file(dir.path() + "read.py",
             "import sys, pandas\n"
             "d = pandas.read_csv(sys.argv[1], header=None, names=range(8), dtype=str, keep_default_na=False)\n"
             "for _, r in d.iterrows():\n"
             "    print('|'.join(x for x in r if x != ''))\n");
  ProcessResult r = run_program(kPython, {dir.path() + "read.py", side_dir() + "A-0001.CSV"});
  if (r.exit_code != 0 && r.output.find("No module named 'pandas'") != std::string::npos)
    GTEST_SKIP() << "pandas is not installed";
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The first table: its rows of counts as printed, the percentages without
  // their signs.
  EXPECT_NE(r.output.find("\nThe \"young\"|2|1|1\n40|33|50\n30-44|1|*|1\n20|0|50\n"), std::string::npos) << r.output;
  EXPECT_NE(printed.find("The \"young\"                    2       1       1\n"
                         "                             40%     33%     50%\n"
                         "30-44                          1       *       1\n"
                         "                             20%             50%\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(r.output.find("\n100|100|100\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\nTotal|Male|Female\n"), std::string::npos) << "the heading block's texts";
}

TEST_F(PrintSide, TabSeparatedSideFilesHaveNoQuotesAndEmptyFieldsForBlanks) {
  ASSERT_EQ(print_tables(13), 1) << testing::PrintToString(tab_shown);   // FILETAB
  std::string wp = read_file(side_dir() + "A-0002.WP");
  EXPECT_NE(wp.find("The \"young\"\t2\t1\t1\t*\n\t40\t50\t50\n30-44\t1\t*\t1\t*\n\t20\t\t50\n"), std::string::npos) << wp;
  EXPECT_NE(wp.find("Table 2"), std::string::npos);
  expect_golden("PRINT-side.WP", wp);
}

TEST_F(PrintSide, ADirectoryThatCannotBeMadeIsSaidAndDataPath2IsTaken) {
  // A file where the directory would be.
  write_file(side_dir().substr(0, side_dir().size() - 1), "in the way");
  ASSERT_EQ(print_tables(11), 1);
  EXPECT_TRUE(shown_msg(kPanelPrintSideDirectory.msg));
  const JobState& j = job_state();
  EXPECT_TRUE(std::filesystem::exists(job_host_path(j.data_path[2], "A-0001.CSV")));
}

}  // namespace
}  // namespace zq::test
