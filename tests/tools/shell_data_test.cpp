// The tools that build the shell's data files (settings, key names, record
// files) and the files they built for the demo installation.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>

#include "runtime/core/bytes.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

using test::TempDir;

struct ToolRun {
  int exit_code;
  std::string output;
  std::string file;
};

ToolRun run_tool(const char* tool, const std::string& source) {
  TempDir dir;
  dir.write("SRC.TXT", source);
  auto r = test::run_program(std::string(ZQ_BUILD_DIR) + "/tools/" + tool, {"-o", dir / "OUT", dir / "SRC.TXT"});
  return {r.exit_code, r.output, dir.read("OUT")};
}

std::string demo_file(const std::string& name) {
  std::ifstream in(std::string(ZQ_BUILD_DIR) + "/demo/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SettingsTool, WritesTheHeaderAndOneRecordPerSetting) {
  ToolRun r = run_tool("zqsrf", "## comment\n3 flag 1\n85 number -2\n50 text C:\\\\\n62 text  two  blanks\\x01\n");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  ASSERT_EQ(r.file.size(), 128u * 321);
  EXPECT_EQ(r.file.substr(0, 4), "\xFFZQC");
  EXPECT_EQ(r.file[9], 4);
  EXPECT_EQ(r.file[11], 1);
  EXPECT_EQ(r.file.substr(128 * 3, 6), std::string("\x01\0\x01\0\0\0", 6));
  EXPECT_EQ(r.file.substr(128 * 85, 6), std::string("\x02\0\xFE\xFF\xFF\xFF", 6));
  EXPECT_EQ(r.file.substr(128 * 50, 6), std::string("\x03\0C:\\\0", 6));
  EXPECT_EQ(r.file.substr(128 * 62 + 2, 13), std::string(" two  blanks\x01", 13));
  EXPECT_EQ(r.file.substr(128 * 4, 128), std::string(128, '\0'));
}

TEST(SettingsTool, RefusesWhatNoSettingsFileCanHold) {
  for (const char* bad : {"0 flag 1\n", "320 flag 1\n", "3 flag 2\n", "3 flag 1\n3 flag 0\n", "5 number x\n",
                          "5 number 9999999999\n", "5 string a\n", "6 text \\q\n"}) {
    ToolRun r = run_tool("zqsrf", bad);
    EXPECT_EQ(r.exit_code, 1) << bad;
    EXPECT_NE(r.output.find("SRC.TXT:"), std::string::npos) << bad << r.output;
  }
  EXPECT_EQ(run_tool("zqsrf", "6 text " + std::string(127, 'a') + "\n").exit_code, 1);
}

TEST(KeyNamesTool, WritesOneBlockOfNames) {
  ToolRun r = run_tool("zqkeys", "## keys\n513 ACCEPT\n541 NEXT\n");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.file, std::string("\0\0\x02\0\x01\x02\x06\0ACCEPT\x1D\x02\x04\0NEXT", 22));
  for (const char* bad : {"512 LOW\n", "513 lower\n", "513 A\n513 B\n", "513 A\n514 A\n", "x A\n"})
    EXPECT_EQ(run_tool("zqkeys", bad).exit_code, 1) << bad;
}

TEST(RecordsTool, FillsPadsAndGrows) {
  ToolRun r = run_tool("zqrecs", "RECORDS 8 2 blank\n1 ab|5cd\n4 \\x41\n");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.file, "ab  cd  " + std::string(8, ' ') + std::string(8, ' ') + "A       ");
  r = run_tool("zqrecs", "RECORDS 4 1 zero\n1 x\n");
  EXPECT_EQ(r.file, std::string("x\0\0\0", 4));
  for (const char* bad : {"1 x\n", "RECORDS 4 1 ones\n", "RECORDS 2 1 zero\n1 abc\n", "RECORDS 4 1 zero\nx\n"})
    EXPECT_EQ(run_tool("zqrecs", bad).exit_code, 1) << bad;
}

// The types of the settings the program reads, as the installation must
// define them (36 and 128 are read both ways and are numbers).
TEST(DemoInstallation, DefaultSettingsHaveTheTypesTheProgramReads) {
  std::string f = demo_file("DEFAULT.SRF");
  ASSERT_EQ(f.size(), 128u * 321);
  const std::vector<int> flags = {3,   4,   6,   7,   8,   9,   13,  23,  28,  29,  30,  31,  60,  107, 110, 111,
                                  112, 113, 114, 115, 122, 126, 137, 160, 161, 61,  22,  145, 179, 40,  81,  96,
                                  147, 159, 181, 182, 183, 192, 193, 195, 39,  138, 188, 190, 194, 196, 197, 198,
                                  199, 73,  78,  82,  148, 94,  95,  98,  102, 120, 121, 129, 136, 139, 144, 146,
                                  176, 97,  101, 140, 103, 104, 105, 127, 158};
  std::vector<int> numbers = {1,   21,  25,  27,  34,  74,  76,  85,  130, 5,   93,  106, 117, 118, 119, 125,
                              128, 134, 149, 36,  187, 37,  141, 180, 184, 185, 186, 191, 70,  151, 152, 153,
                              155, 156, 157, 71,  75,  77,  89,  86,  100, 133, 109, 131, 132};
  for (int n = 162; n <= 175; ++n) numbers.push_back(n);
  for (int n = 260; n <= 285; ++n)
    if (n != 264) numbers.push_back(n);
  const std::vector<int> texts = {2,  11, 12, 14, 15, 16, 17, 18, 19, 24, 26, 50,  51,  52,  53,  54, 55, 56,
                                  57, 58, 59, 62, 135, 10, 20, 32, 38, 41, 142, 189, 35, 99, 143, 72, 150};
  std::map<int, int> want;
  for (int n : flags) want[n] = 1;
  for (int n : numbers) want[n] = 2;
  for (int n : texts) want[n] = 3;
  for (auto [n, type] : want) EXPECT_EQ(f[128 * static_cast<size_t>(n)], type) << "setting " << n;
  EXPECT_EQ(f.substr(128 * 11 + 2, 5), "DEMO?");
  EXPECT_EQ(le_u32(f.data(), 128 * 74 + 2), 256u);
}

TEST(DemoInstallation, KeyNamesNameTheKeysTheShellActsOn) {
  std::string f = demo_file("ZQ$SYS.VAR");
  ASSERT_GE(f.size(), 4u);
  std::set<int> codes;
  size_t at = 4;
  int count = le_u16(f.data(), 2);
  for (int i = 0; i < count && at + 4 <= f.size(); ++i) {
    int code = le_u16(f.data(), at);
    size_t len = le_u16(f.data(), at + 2);
    codes.insert(code);
    at += 4 + len;
  }
  EXPECT_EQ(at, f.size());
  for (int code : {513, 514, 519, 541, 551, 582, 594, 624, 637, 658, 674, 675}) EXPECT_TRUE(codes.count(code)) << code;
}

}  // namespace
}  // namespace zq
