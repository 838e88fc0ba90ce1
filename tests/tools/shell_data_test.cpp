// The tools that build the shell's data files (settings, key names, record
// files) and the files they built for the demo installation.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>

#include "runtime/core/bytes.h"
#include "shell/core/setting_names.h"
#include "shell/input/keys.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

using test::TempDir;

// What one run of a tool leaves: its exit code, what it printed, and the bytes of the file it
// wrote.
struct ToolRun {
  int exit_code;
  std::string output;
  std::string file;
};

ToolRun run_tool(const char* tool, const std::string& source) {
  TempDir dir;
  dir.write("SRC.TXT", source);
  auto r = test::run_program(std::string(ZQ_BUILD_DIR) + "/tools/" + tool, {"-o", dir / "OUT", dir / "SRC.TXT"});
  // The output is read into the result here because the temporary directory is gone once the
  // function returns.
  return {r.exit_code, r.output, dir.read("OUT")};
}

std::string demo_file(const std::string& name) {
  // A file that cannot be opened gives an empty string and no error, so the tests check the size
  // or emptiness of what they get before relying on it.
  std::ifstream in(std::string(ZQ_BUILD_DIR) + "/demo/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SettingsTool, WritesTheHeaderAndOneRecordPerSetting) {
  ToolRun r = run_tool("zqsrf",
                       "## comment\n3 flag Three 1 A flag.\n85 number Source  -2  A number.\n"
                       "50 text Path[0] \"C:\\\\\" A path.\n62 text Title \" two  blanks\\x01\\x22\" The title.\n");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // One header record and 320 setting records of 128 bytes each. Setting n therefore starts at
  // byte 128 * n, and its number doubles as its record number.
  ASSERT_EQ(r.file.size(), 128u * 321);
  EXPECT_EQ(r.file.substr(0, 4), "\xFFZQC");
  EXPECT_EQ(r.file[9], 4);
  EXPECT_EQ(r.file[11], 1);
  // A record opens with its type, and the value follows from byte 2. The length is passed with
  // each expected string because a zero byte would otherwise end it early.
  EXPECT_EQ(r.file.substr(128 * 3, 6), std::string("\x01\0\x01\0\0\0", 6));
  // -2 is stored as a 32-bit little-endian value in two's complement, hence FE FF FF FF.
  EXPECT_EQ(r.file.substr(128 * 85, 6), std::string("\x02\0\xFE\xFF\xFF\xFF", 6));
  EXPECT_EQ(r.file.substr(128 * 50, 6), std::string("\x03\0C:\\\0", 6));
  // Blanks inside the quotes are kept, including the leading one and the pair in the middle: 12
  // characters of plain text, the two escaped ones and a closing zero make 15 bytes.
  EXPECT_EQ(r.file.substr(128 * 62 + 2, 15), std::string(" two  blanks\x01\"\0", 15));
  // A setting the source does not mention, here 4, keeps a record of zeros, so the others stay in
  // their places.
  EXPECT_EQ(r.file.substr(128 * 4, 128), std::string(128, '\0'));
}

// The named constants: one typed constant per name, an array for Name[k],
// and the table of every setting.
TEST(SettingsTool, WritesTheNamesTypedByKind) {
  TempDir dir;
  // Table[1] comes before Table[0] in the source on purpose: the array must be in index order,
  // with the comment of element 0 above it.
  dir.write("SRC.TXT", "31 flag DrainKeys 0 Empty the keys.\n15 text Table[1] \"b\" The second.\n"
                       "14 text Table[0] \"a\" Colour tables.\n274 number Limit 500 The most.\n");
  auto r = test::run_program(std::string(ZQ_BUILD_DIR) + "/tools/zqsrf",
                             {"-o", dir / "OUT", "-n", dir / "NAMES.INC", dir / "SRC.TXT"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string h = dir.read("NAMES.INC");
  for (const char* want : {"// Empty the keys.\ninline constexpr FlagSetting kSettingDrainKeys{31};\n",
                           "inline constexpr NumberSetting kSettingLimit{274};\n",
                           "// Colour tables.\ninline constexpr TextSetting kSettingTable[] = {TextSetting{14}, TextSetting{15}};\n",
                           "    {31, kSetFlag, \"DrainKeys\"},\n", "    {15, kSetText, \"Table[1]\"},\n"})
    EXPECT_NE(h.find(want), std::string::npos) << want << "\nin:\n" << h;
}

TEST(SettingsTool, RefusesWhatNoSettingsFileCanHold) {
  // Among the refused are a number or name used twice, an array that lacks element 0, one whose
  // elements differ in type, and a name used both plain and as an array.
  for (const char* bad :
       {"0 flag A 1 m\n", "320 flag A 1 m\n", "3 flag A 2 m\n", "3 flag A 1 m\n3 flag B 0 m\n", "5 number A x m\n",
        "5 number A 9999999999 m\n", "5 string A 1 m\n", "6 text A \"\\q\" m\n", "6 text A unquoted m\n",
        "6 text A \"open m\n", "3 flag A 1\n", "3 flag A 1   \n", "3 flag lower 1 m\n", "3 flag A_B 1 m\n",
        "3 flag A 1 m\n4 flag A 0 m\n", "3 flag A[1] 1 m\n", "3 flag A[0] 1 m\n4 number A[1] 0 m\n",
        "3 flag A[0] 1 m\n4 flag A 0 m\n", "3 flag A[x] 1 m\n", "3 flag A[0] 1 m\n4 flag A[0] 1 m\n"}) {
    ToolRun r = run_tool("zqsrf", bad);
    EXPECT_EQ(r.exit_code, 1) << bad;
    EXPECT_NE(r.output.find("SRC.TXT"), std::string::npos) << bad << r.output;
  }
  // A text of 127 characters is refused and one of 126 accepted: after the 2 bytes ahead of the
  // value, a 128-byte record has room for 126.
  EXPECT_EQ(run_tool("zqsrf", "6 text A \"" + std::string(127, 'a') + "\" m\n").exit_code, 1);
  // Text settings of every number below 256, as many as there are.
  auto texts = [](int count) {
    std::string src;
    for (int n = 1; n <= count; ++n) src += std::to_string(n) + " text T" + std::to_string(n) + " \"x\" m\n";
    return src;
  };
  EXPECT_EQ(run_tool("zqsrf", texts(255)).exit_code, 0);
  EXPECT_EQ(run_tool("zqsrf", "255 text A \"x\" m\n").exit_code, 0);
  // The limit of 255 holds for text settings; a number setting may lie higher, like Limit with 274
  // in the test above.
  EXPECT_EQ(run_tool("zqsrf", "256 text A \"x\" m\n").exit_code, 1);
  EXPECT_EQ(run_tool("zqsrf", "6 text A \"" + std::string(126, 'a') + "\" m\n").exit_code, 0);
}

TEST(KeyNamesTool, WritesOneBlockOfNames) {
  ToolRun r = run_tool("zqkeys", "## keys\n513 ACCEPT  Accept.\n541 NEXT The next field.\n");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // After 4 bytes, the second pair being the count of 2, each key has its code, the length of its
  // name and the name without a closing zero. 513 is 0x0201 and appears as 01 02. The sizes add up
  // to 4 + (4 + 6) + (4 + 4) = 22.
  EXPECT_EQ(r.file, std::string("\0\0\x02\0\x01\x02\x06\0ACCEPT\x1D\x02\x04\0NEXT", 22));
  // Codes 512 and 2048 lie just outside the accepted range. F_1 and F1 differ as key names, but
  // the constants drop the underscore, so both would be called kKeyF1.
  for (const char* bad : {"512 LOW m\n", "2048 HIGH m\n", "513 lower m\n", "513 A m\n513 B m\n", "513 A m\n514 A m\n",
                          "x A m\n", "513 ACCEPT\n", "513 ACCEPT  \n", "513 _A m\n", "513 F_1 m\n514 F1 m\n"})
    EXPECT_EQ(run_tool("zqkeys", bad).exit_code, 1) << bad;
}

// The named constants: one per key, the name in mixed case.
TEST(KeyNamesTool, WritesTheNamedConstants) {
  TempDir dir;
  dir.write("SRC.TXT", "526 LINE_START The start of the line.\n658 QUESTION A question reference.\n");
  auto r = test::run_program(std::string(ZQ_BUILD_DIR) + "/tools/zqkeys",
                             {"-o", dir / "OUT", "-n", dir / "KEYS.INC", dir / "SRC.TXT"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string h = dir.read("KEYS.INC");
  for (const char* want : {"// K_LINE_START: The start of the line.\ninline constexpr int kKeyLineStart = 526;\n",
                           "inline constexpr int kKeyQuestion = 658;\n", "    {526, \"LINE_START\"},\n"})
    EXPECT_NE(h.find(want), std::string::npos) << want << "\nin:\n" << h;
}

// The key-map compiler: the program's own, its errors by line.
TEST(KeyMapTool, CompilesASourceAndRefusesOneWithErrors) {
  ToolRun r = run_tool("zqkbd", "* comment\n[F1] [K_HELP]\n");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string want = std::string("\x30\0", 2) + std::string(96, '\0') + std::string("\x05\0\x3B\x01\x07\x02", 6);
  EXPECT_EQ(r.file, want);
  // Two faults in one source: the tool must go on after the first and report both, each with its
  // line. The third line defines a again, and after a failure no output may be left.
  r = run_tool("zqkbd", "a b\n[Nope] c\na d\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("SRC.TXT:2: Invalid key [Nope]"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("SRC.TXT:3: Duplicate definition"), std::string::npos) << r.output;
  EXPECT_EQ(r.file, "");
}

TEST(DemoInstallation, TheKeyMapIsTheCompiledSourceBesideIt) {
  // Without this check two missing files could compare as equal, since both sides might be empty.
  EXPECT_FALSE(demo_file("DEFAULT.KBD").empty());
  EXPECT_EQ(demo_file("DEFAULT.KMP"), run_tool("zqkbd", demo_file("DEFAULT.KBD")).file);
}

TEST(RecordsTool, FillsPadsAndGrows) {
  ToolRun r = run_tool("zqrecs", "RECORDS 8 2 blank\n1 ab|5cd\n4 \\x41\n");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The number after the bar is a column counted from 1, so cd starts at the fifth character. The
  // header asks for 2 records, but the line for record 4 makes the file grow to 4, and record 3 is
  // filled with blanks.
  EXPECT_EQ(r.file, "ab  cd  " + std::string(8, ' ') + std::string(8, ' ') + "A       ");
  r = run_tool("zqrecs", "RECORDS 4 1 zero\n1 x\n");
  EXPECT_EQ(r.file, std::string("x\0\0\0", 4));
  for (const char* bad : {"1 x\n", "RECORDS 4 1 ones\n", "RECORDS 2 1 zero\n1 abc\n", "RECORDS 4 1 zero\nx\n"})
    EXPECT_EQ(run_tool("zqrecs", bad).exit_code, 1) << bad;
}

// The installation defines every setting of the catalogue with its type,
// and no other.
TEST(DemoInstallation, DefaultSettingsHaveTheTypesOfTheCatalogue) {
  std::string f = demo_file("DEFAULT.SRF");
  ASSERT_EQ(f.size(), 128u * 321);
  std::map<int, int> want;
  for (const SettingName& s : kSettingNames) want[s.number] = s.type;
  EXPECT_GT(want.size(), 150u);
  for (int n = 1; n <= 320; ++n) {
    auto it = want.find(n);
    // The first byte of a record is the setting's type. Numbers missing from the catalogue must
    // have type 0, so a setting the installation defines beyond it fails as well.
    EXPECT_EQ(f[128 * static_cast<size_t>(n)], it == want.end() ? 0 : it->second) << "setting " << n;
  }
  EXPECT_EQ(f.substr(128 * kSettingJob.n + 2, 5), "DEMO?");
  // A number setting is read as 32 bits from byte 2 of its record.
  EXPECT_EQ(le_u32(f.data(), 128 * kSettingCaseRecordLength.n + 2), 256u);
}

TEST(DemoInstallation, KeyNamesNameTheKeysTheShellActsOn) {
  std::string f = demo_file("ZQ$SYS.VAR");
  ASSERT_GE(f.size(), 4u);
  std::set<int> codes;
  size_t at = 4;
  int count = le_u16(f.data(), 2);
  // The count comes from the file, so the loop also stops when no full code and length are left to
  // read.
  for (int i = 0; i < count && at + 4 <= f.size(); ++i) {
    int code = le_u16(f.data(), at);
    size_t len = le_u16(f.data(), at + 2);
    codes.insert(code);
    at += 4 + len;
  }
  // Ending exactly at the file's size shows that the count and the name lengths agree with the
  // data, with nothing left over and no name cut short.
  EXPECT_EQ(at, f.size());
  std::set<int> catalogue;
  for (const LogicalKeyName& k : kLogicalKeyNames) catalogue.insert(k.code);
  EXPECT_EQ(codes, catalogue);
  // The comparison above would still hold if a key were missing from both the catalogue and the
  // file; naming these keys catches that.
  for (int code : {kKeyAccept, kKeyCancel, kKeyHelp, kKeyNext, kKeyMark, kKeyPrint, kKeyMouse, kKeyLeave,
                   kKeyHoldModule, kKeyQuestion, kKeyQtime, kKeyQloop, kKeyFindField, kKeyLanguage})
    EXPECT_TRUE(codes.count(code)) << code;
}

}  // namespace
}  // namespace zq
