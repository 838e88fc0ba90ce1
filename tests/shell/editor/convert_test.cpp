// A specification's text and work file: the converter tool from text to
// work file and back byte for byte, the compact work file it makes, and its
// refusals.
#include "shell/editor/convert.h"
#include "tests/shell/editor/editor_fixture.h"

namespace zq {
namespace {

using namespace test;

// Runs the built converter as a child process, so exit codes and error texts are checked as a
// caller of the tool meets them.
class ConvertTest : public EditorTest {
 protected:
  ProcessResult zqspc(const std::vector<std::string>& args) {
    ChildOptions options;
    options.separate_errors = true;
    return run_program(std::string(ZQ_BUILD_DIR) + "/tools/zqspc", args, options);
  }
};

TEST_F(ConvertTest, TextToWorkFileAndBackByteForByte) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> args;
  };
  const std::string groups = "Q \x03\x27QAGE\x03\x28" "S\n";
  // The args go only to the way back. Byte 82 in a work file comes out as a UTF-8 é by default, so
  // the code page case needs --cp437 to get its own bytes again. In the UTF-8 case "Caf" is
  // spelled in hex because a plain C after \xA0 would be read as part of that escape.
  const Case cases[] = {
      {"plain", "Q  1  S  Age\n/How old are you?\nC  1     Young\n", {}},
      {"UTF-8 parts of a text line", "Q  2\n/One\xE2\x96\xA0Two\xE2\x96\xA0\x43\x61\x66\xC3\xA9\n", {}},
      {"marks and groups", groups, {}},
      {"a 300-character line", "/" + std::string(299, 'x') + "\n", {}},
      {"code page bytes kept as they are", "/Caf\x82\xFE\n", {"--cp437"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path("S.txt"), c.text);
    ProcessResult r = zqspc({"-o", path("S.SPC"), path("S.txt")});
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    std::vector<std::string> back = {"-x", "-o", path("B.txt"), path("S.SPC")};
    back.insert(back.end(), c.args.begin(), c.args.end());
    r = zqspc(back);
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_EQ(read_file(path("B.txt")), c.text);
  }
}

TEST_F(ConvertTest, WorkFileHoldsTheLinesCompactly) {
  write_file(path("S.txt"), "Q  1  S\n/Caf\xC3\xA9\n");
  ASSERT_EQ(zqspc({"-o", path("S.SPC"), "-w", "4", path("S.txt")}).exit_code, 0);
  std::string f = read_file(path("S.SPC"));
  // Five records of 128 bytes: header, end line, the two text lines and the question index.
  // Records count from 1, so record n starts at (n - 1) * 128. The size is asserted because the
  // reads below use fixed offsets.
  ASSERT_EQ(f.size(), 5u * 128);
  EditFileHeader h = header_decode(reinterpret_cast<const unsigned char*>(f.data()));
  EXPECT_EQ(f.substr(0, 4), "\xFFZQC");
  EXPECT_EQ(le_u16(f.data(), 4), 128);
  EXPECT_EQ(h.file_type, kFileQuestionnaire);
  EXPECT_EQ(h.layout_level, 1);
  EXPECT_EQ(h.width_valid, 1);
  EXPECT_EQ(h.width, 4);
  EXPECT_EQ(h.separator, 0xFE);
  EXPECT_EQ(h.first_line, 3);
  // The end line is counted too: two text lines and it make 3.
  EXPECT_EQ(h.lines, 3);
  EXPECT_EQ(h.next_free, 6u);
  EXPECT_EQ(h.index_record, 5);
  // A line record opens with three 16-bit links, to the previous line, the next line and the
  // continuation, and its text starts at byte 6. The end line is record 2 and points back to
  // record 4.
  EXPECT_EQ(f.substr(128, 6), std::string("\x04\x00\x00\x00\x00\x00", 6));   // the end line after "/Café"
  EXPECT_EQ(f.substr(128 + 6, 122), std::string(122, '-'));
  EXPECT_EQ(f.substr(3 * 128 + 6, 5), "/Caf\x82");
  // The question index: entry 0 and question line 1.
  EXPECT_EQ(le_u16(f.data(), 4 * 128 + 2), 2);
  // Index entries start at byte 6 and take 6 bytes each, so entry 1 lies at 6 + 6 and begins with
  // its line number.
  EXPECT_EQ(le_u16(f.data(), 4 * 128 + 6 + 6), 1);
  // The editor reads it as it reads any work file.
  ASSERT_TRUE(edbuf_load(path("S.SPC"), kSlotReader, kFileQuestionnaire, kOpenReadOnly));
  EXPECT_EQ(lines(), (std::vector<std::string>{"Q  1  S", "/Caf\x82"}));
}

TEST_F(ConvertTest, Refusals) {
  write_file(path("T.txt"), "just text\n");
  ProcessResult r = zqspc({"-x", "-o", path("B.txt"), path("T.txt")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.errors.find("is not a work file"), std::string::npos) << r.errors;
  r = zqspc({"-o", path("S.SPC"), path("MISSING.txt")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.errors.find("cannot be read"), std::string::npos) << r.errors;
  // Exit code 2 stands for a wrong command line, here a width of 5 and then no -o, while 1 means a
  // file was refused.
  EXPECT_EQ(zqspc({"-o", path("S.SPC"), "-w", "5", path("T.txt")}).exit_code, 2);
  EXPECT_EQ(zqspc({path("T.txt")}).exit_code, 2);
  // A broken work file is refused with the reason.
  write_file(path("S.txt"), "Q  1\n");
  ASSERT_EQ(zqspc({"-o", path("S.SPC"), path("S.txt")}).exit_code, 0);
  std::string f = read_file(path("S.SPC"));
  // Record 3 starts at 2 * 128 and its next link is at byte 2; a reader that just followed the
  // links would never reach the end line.
  le_put_u16(f.data(), 2 * 128 + 2, 3);  // the first line links to itself
  write_file(path("S.SPC"), f);
  r = zqspc({"-x", "-o", path("B.txt"), path("S.SPC")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.errors.find("message 3782"), std::string::npos) << r.errors;
}

}  // namespace
}  // namespace zq
