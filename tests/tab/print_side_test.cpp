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

// A data interchange file read back: each tuple a line of its cells in the
// comma-separated side file's form (texts in double quotes, one inside
// doubled; numbers as they are).
std::string dif_lines(const std::string& dif) {
  std::vector<std::string> l;
  for (size_t at = 0; at < dif.size();) {
    size_t end = dif.find('\n', at);
    l.push_back(dif.substr(at, end - at));
    at = end == std::string::npos ? dif.size() : end + 1;
  }
  std::string out, line;
  size_t k = 0;
  while (k < l.size() && l[k] != "DATA") ++k;
  for (k += 3; k + 1 < l.size(); k += 2) {
    if (l[k] == "-1,0" && l[k + 1] == "BOT") {
      if (!line.empty()) out += line.substr(1) + "\n";
      line.clear();
      continue;
    }
    if (l[k] == "-1,0" && l[k + 1] == "EOD") break;
    if (l[k].rfind("0,", 0) == 0 && l[k + 1] == "V") line += "," + l[k].substr(2);
    else if (l[k] == "1,0") line += "," + l[k + 1];
    else return "bad tuple at line " + std::to_string(k + 1) + ": " + l[k];
  }
  return out + (line.empty() ? "" : line.substr(1) + "\n");
}

// Destination 4 in the data interchange form: one file a table,
// <job>/<letter>-NNNN.DIF in the job's directory under data path 2, no
// text file; its lines are those of the comma-separated side file below
// the page heading, a zero as the number 0.
TEST_F(PrintSide, DataInterchangeFilesHoldEachTablesCells) {
  ASSERT_EQ(print_tables(11), 1);   // FILECSV, to compare with
  std::string csv = read_file(side_dir() + "A-0001.CSV");
  ASSERT_EQ(print_tables(6), 1) << testing::PrintToString(tab_shown);   // DIF
  EXPECT_FALSE(std::filesystem::exists(print_text_path()));
  ASSERT_TRUE(std::filesystem::exists(side_dir() + "A-0001.DIF"));
  ASSERT_TRUE(std::filesystem::exists(side_dir() + "A-0002.DIF")) << "one file a table";
  EXPECT_FALSE(std::filesystem::exists(side_dir() + "A-0003.DIF"));
  std::string dif = read_file(side_dir() + "A-0001.DIF");
  expect_golden("PRINT-data.DIF", dif);
  EXPECT_EQ(dif.rfind("TABLE\n0,1\n\"A-0001\"\nVECTORS\n0,4\n", 0), 0u) << dif;
  std::string back = dif_lines(dif);
  for (size_t at = csv.find(",\"*\""); at != std::string::npos; at = csv.find(",\"*\"", at)) csv.replace(at, 4, ",0");
  ASSERT_GT(csv.size(), back.size()) << back;
  EXPECT_EQ(csv.substr(csv.size() - back.size()), back) << "the side file's lines below its heading";
  EXPECT_NE(back.find("\"The \"\"young\"\"\",2,1,1\n"), std::string::npos) << back;
  // An office program's reading, where one is installed.
  const char* const office = "/usr/bin/soffice";
  if (access(office, X_OK) != 0) GTEST_SKIP() << "LibreOffice is not installed: its reading is skipped";
  // Its own profile in the test's directory, so that no other run's is
  // shared.
  ProcessResult r = run_program(office, {"-env:UserInstallation=file://" + dir.path() + "office", "--headless", "--convert-to",
                                         "csv", "--outdir", dir.path(), side_dir() + "A-0001.DIF"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string converted = read_file(dir.path() + "A-0001.csv");
  EXPECT_NE(converted.find("\"The \"\"young\"\"\",2,1,1"), std::string::npos) << converted;
  EXPECT_NE(converted.find(",40,33,50"), std::string::npos) << converted;
}

// Destination 4 as .DAT files with their .FMT files, read by PSPP as
// free-field data under the column names of the format file.
TEST_F(PrintSide, DataFilesHoldEachTablesCellsAndTheirFormatFilesNameTheColumns) {
  ASSERT_EQ(print_tables(7), 1) << testing::PrintToString(tab_shown);   // DAT
  EXPECT_FALSE(std::filesystem::exists(print_text_path()));
  for (const char* f : {"A-0001.DAT", "A-0001.FMT", "A-0002.DAT", "A-0002.FMT"})
    EXPECT_TRUE(std::filesystem::exists(side_dir() + f)) << f;
  EXPECT_FALSE(std::filesystem::exists(side_dir() + "A-0003.DAT"));
  std::string dat = read_file(side_dir() + "A-0001.DAT"), fmt = read_file(side_dir() + "A-0001.FMT");
  expect_golden("PRINT-data.DAT", dat);
  expect_golden("PRINT-data.FMT", fmt);
  EXPECT_NE(dat.find("\"The \"\"young\"\"\" 2 1 1\n\"\" 40 33 50\n"), std::string::npos) << dat;
  EXPECT_EQ(fmt, "\"Age by Gender\"\n\"V0000     Total\"\n\"V0001     Gender - Male\"\n\"V0002     Gender - Female\"\n");
  const char* const pspp = "/usr/bin/pspp";
  if (access(pspp, X_OK) != 0) GTEST_SKIP() << "PSPP is not installed: its reading is skipped";
  write_file(dir.path() + "read.sps", "DATA LIST LIST FILE='" + side_dir() + "A-0001.DAT' /stub (A20) V0000 V0001 V0002.\n"
                                      "LIST.\n");
  ProcessResult r = run_program(pspp, {"-O", "format=csv", "-o", dir.path() + "read.csv", dir.path() + "read.sps"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string listed = read_file(dir.path() + "read.csv");
  // Its free-field reader takes no doubled quote inside a quoted text, so
  // the line of the label with quotes is not read as written; the others
  // are.
  EXPECT_NE(listed.find("\n,40.00,33.00,50.00\n30-44,1.00,.00,1.00\n,20.00,.00,50.00\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("\nTotal,5.00,3.00,2.00\n,100.00,100.00,100.00\n"), std::string::npos) << listed;
}

// Destination 4 as .HG files: a header line of the titles and labels, then
// the table's lines, comma-separated; pandas reads them with the labels as
// its column names.
TEST_F(PrintSide, ChartImportFilesHoldAHeaderLineAndTheCells) {
  ASSERT_EQ(print_tables(8), 1) << testing::PrintToString(tab_shown);   // HG
  ASSERT_TRUE(std::filesystem::exists(side_dir() + "A-0002.HG"));
  std::string hg = read_file(side_dir() + "A-0001.HG");
  expect_golden("PRINT-data.HG", hg);
  EXPECT_EQ(hg.rfind("\"Gender - Age by Gender\",\"Total\",\"Male\",\"Female\"\n", 0), 0u) << hg;
  if (access(kPython, X_OK) != 0) GTEST_SKIP() << "python3 is not installed: pandas's reading is skipped";
  write_file(dir.path() + "read.py",
             "import sys, pandas\n"
             "d = pandas.read_csv(sys.argv[1], dtype=str, keep_default_na=False)\n"
             "print('|'.join(d.columns))\n"
             "for _, r in d.iterrows():\n"
             "    print('|'.join(r))\n");
  ProcessResult r = run_program(kPython, {dir.path() + "read.py", side_dir() + "A-0001.HG"});
  if (r.exit_code != 0 && r.output.find("No module named 'pandas'") != std::string::npos)
    GTEST_SKIP() << "pandas is not installed";
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.rfind("Gender - Age by Gender|Total|Male|Female\n", 0), 0u) << r.output;
  EXPECT_NE(r.output.find("\nThe \"young\"|2|1|1\n|40|33|50\n"), std::string::npos) << r.output;
}

// Destination 4 as chart text: every table into the job's text file, each
// one its number from 0, its title and columns, its lines and the labels of
// its rows and series; no side files.
TEST_F(PrintSide, ChartTextHoldsEveryTableWithItsTitleColumnsRowsAndSeries) {
  ASSERT_EQ(print_tables(4), 1) << testing::PrintToString(tab_shown);   // DATA
  EXPECT_TRUE(shown_msg(kPanelPrintDone.msg));
  EXPECT_FALSE(std::filesystem::exists(side_dir())) << "no side files, no directory for them";
  std::string chart = read_file(print_text_path());
  expect_golden("PRINT-chart.txt", chart);
  EXPECT_EQ(chart.rfind("@0\nTITLE: Age by Gender\n\"\" VALUES\nCOLUMNS \"Total\" \"Male\" \"Female\"\n"
                        "\"The \"\"young\"\"\" 2 1 1\n\"\" 40 33 50\n", 0),
            0u)
      << chart;
  EXPECT_NE(chart.find("\nROWS \"The \"\"young\"\"\" \"\" \"30-44\" \"\""), std::string::npos) << chart;
  EXPECT_NE(chart.find("\nCHART BARS\nSERIES R1 R2 R3 R4 R5 R6 R7 R8 R9 R10:\n@1\n"), std::string::npos) << chart;
  EXPECT_EQ(chart.find("@2"), std::string::npos) << "two tables";
  EXPECT_EQ(chart.find("NOTE"), std::string::npos) << "no table is wider than a chart";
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
