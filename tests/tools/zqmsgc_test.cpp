// The message-file compiler and the reader together: the layout byte for
// byte, a round trip across the resident boundary and the pages, variants,
// the '^' cache, errors in the sources and the demo installation's file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "tests/support/files_fixture.h"
#include "tests/support/run_process.h"

namespace zq {
namespace {

using namespace test;

class MsgCompilerTest : public FilesTest {
 protected:
  std::string output;
  std::string errors;

  // Runs the compiler on the sources (name, text); its exit status.
  int compile(const std::vector<std::pair<std::string, std::string>>& sources) {
    std::vector<std::string> args = {std::string(ZQ_BUILD_DIR) + "/tools/zqmsgc", "-o", path("OUT.BIN")};
    for (auto& [name, text] : sources) {
      write_file(path(name), text);
      args.push_back(path(name));
    }
    ChildOptions options;
    options.separate_errors = true;
    ProcessResult r = run_program(args[0], std::vector<std::string>(args.begin() + 1, args.end()), options);
    errors = r.errors;
    output = read_file(path("OUT.BIN"));
    return r.exit_code;
  }
  int open_output() {
    int ch = OPEN(vec_copy(path("OUT.BIN")), 'B', 1);
    return ch;
  }
};

std::string le(uint32_t v, int width) {
  std::string s;
  for (int k = 0; k < width; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  return s;
}
std::string rec(const std::string& bytes) { return le(static_cast<uint32_t>(bytes.size()), 2) + bytes; }

TEST_F(MsgCompilerTest, LayoutByteForByte) {
  ASSERT_EQ(compile({{"a.txt",
                      "## comment\n"
                      "VARIANTS EN DE\n"
                      "MSG 1\nx\n\n\n"
                      "MSG 2\nab\ncd\n"
                      "MSG 2 DE\ny\n"}}),
            0)
      << errors;
  std::string names = rec(std::string("EN\0DE\0", 6));    // at 20
  std::string one = rec("x");                              // at 28
  std::string two = rec("ab\ncd");                         // at 31
  std::string two_de = rec("y");                           // at 38
  std::string two_var = rec(le(31, 4) + le(38, 4));        // at 41
  uint32_t index_at = 41 + 10;
  std::string expect = std::string("\xFFZQC\0\0\0\0\0\x66\0\0", 12) + le(index_at, 4) + le(3, 2) + le(12, 2) +
                       names + one + two + two_de + two_var + le(20, 4) + le(28, 4) + le(41 | 0x40000000u, 4);
  EXPECT_EQ(output, expect);
}

TEST_F(MsgCompilerTest, RoundTripAcrossTheResidentBoundaryAndPages) {
  std::string src = "VARIANTS ENGLISH DEUTSCH\n";
  std::vector<int> numbers = {1, 2, 298, 299, 300, 301, 599, 600, 899, 900, 1500, 16382};
  for (int n : numbers) src += "MSG " + std::to_string(n) + "\nline one of " + std::to_string(n) + "\nline two\n\n";
  src += "MSG 42\nTitle^\n\u2554\u2550\u2557 caf\u00e9 \\x7F\\x12bold\n";
  src += "MSG 43\nplain\nMSG 43 DEUTSCH\nschlicht\n";
  ASSERT_EQ(compile({{"10-a.txt", src}, {"20-b.txt", "MSG 7\nseven\n"}}), 0) << errors;
  int ch = open_output();
  msg_load(ch, vec_copy("DEUTSCH"));
  for (int n : numbers) {
    EXPECT_EQ(take(text_line(static_cast<uint16_t>(n), 0)), "line one of " + std::to_string(n));
    EXPECT_EQ(take(text_line(static_cast<uint16_t>(n), 1)), "line two");
  }
  EXPECT_EQ(take(msg_text(7)), "seven");
  StringVector cached = msg_text(42);
  EXPECT_EQ(vec_view(cached), "Title\n\xC9\xCD\xBB caf\x82 \x7F\x12" "bold");
  EXPECT_EQ(msg_text(42), cached);
  EXPECT_EQ(take(msg_text(43)), "schlicht");
  msg_set_variants(ch, 0);
  EXPECT_EQ(take(msg_text(43)), "plain");
  EXPECT_EQ(take(msg_text(3)), "");
  EXPECT_EQ(take(msg_text(16383)), "");  // past the index
}

TEST_F(MsgCompilerTest, SourceErrorsNameTheirPlace) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"MSG 1\na\nMSG 1\nb\n", "s.txt:3: message 1 given twice"},
      {"VARIANTS A B\nMSG 1 C\nc\nMSG 1\na\n", "s.txt:2: message 1 C: the variant is not named by VARIANTS"},
      {"VARIANTS A B\nMSG 1 B\nb\n", "s.txt:2: message 1 B: the message has no default text"},
      {"stray text\n", "s.txt:1: text outside an entry"},
      {"MSG 1\n\u4e2d\n", "s.txt:2: character U+20013 is not in code page 437"},
      {"MSG 16383\nx\n", "s.txt:1: MSG needs a number from 1 to 16382"},
      {"MSG 0\nx\n", "s.txt:1: MSG needs a number"},
      {"VARIANTS A\nVARIANTS B\n", "s.txt:2: VARIANTS declared a second time"},
  };
  for (const Case& c : cases) {
    ::unlink(path("OUT.BIN").c_str());
    EXPECT_EQ(compile({{"s.txt", c.text}}), 1) << c.text;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_TRUE(output.empty()) << c.text;  // nothing written
  }
}

TEST_F(MsgCompilerTest, ADamagedOutputIsReadSafely) {
  ASSERT_EQ(compile({{"a.txt", "MSG 1\none\nMSG 2\ntwo\n"}}), 0) << errors;
  // The index cut short is found when the file is opened; so is a header cut short.
  write_file(path("OUT.BIN"), output.substr(0, output.size() - 6));
  int ch = open_output();
  EXPECT_EQ(error_of([&] { msg_open(ch); }), 188);
  msg_shutdown();
  write_file(path("OUT.BIN"), output.substr(0, 12));
  EXPECT_EQ(error_of([&] { msg_open(ch); }), 188);
}

TEST_F(MsgCompilerTest, TheDemoInstallationHasTheNameLists) {
  int ch = OPEN(vec_copy(std::string(ZQ_BUILD_DIR) + "/demo/ZQMSG.BIN"), 'B', 1);
  msg_load(ch, vec_copy("ENGLISH"));
  EXPECT_EQ(take(text_line(107, 0)), "January");
  EXPECT_EQ(take(text_line(107, 11)), "December");
  EXPECT_EQ(take(text_line(107, 12)), "");
  EXPECT_EQ(take(text_line(108, 8)), "Sep");
  EXPECT_EQ(take(text_line(109, 0)), "Sunday");
  EXPECT_EQ(take(text_line(110, 6)), "Sat");
  EXPECT_EQ(take(text_line(110, 7)), "");
  EXPECT_FALSE(take(msg_text(275)).empty());
}

}  // namespace
}  // namespace zq
