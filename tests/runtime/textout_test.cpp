// The channel text writer and the printer switches.
#include <gtest/gtest.h>

#include "tests/support/file_size_limit.h"
#include "tests/support/files_fixture.h"
#include "runtime/strings/vstr.h"

namespace zq {
namespace {

using namespace test;

class TextOutTest : public FilesTest {
 protected:
  // Permanent vectors, freed with the store's leftovers after each test.
  static StringVector perm(const char* text) {
    // Assigning to a variable that starts at 0 gives it a vector of its own. It has to be
    // permanent because the same code strings are sent again and again, and a temporary is used up
    // by the routine that takes it.
    StringVector h = 0;
    cat_assign(&h, {text});
    return h;
  }
  void SetUp() override {
    FilesTest::SetUp();
    StringVector on0 = perm("<B>"), off0 = perm("</B>"), on1 = perm("<I>"), off1 = perm("</I>");
    StringVector start0 = perm("[P0]"), end0 = perm("[/P0]"), start1 = perm("[P1]");
    // Printer 1 gets a start string only. Its end string and attribute codes stay unset, which the
    // tests use to see what happens when a code is missing.
    PrinterCodes p0, p1;
    p0.start = start0;
    p0.end = end0;
    p0.on[0] = on0;
    p0.off[0] = off0;
    p0.on[1] = on1;
    p0.off[1] = off1;
    p1.start = start1;
    textout_state().printers = {p0, p1};
    textout_state().default_printer = 0;
  }
  // What text_out writes of text to a fresh channel, and the column after it.
  std::string written(std::string_view text, int* column = nullptr) {
    // Each call opens the file anew, so the column starts at 1. It must be read before CLOSE, and
    // the file after it, when the buffered bytes are written out.
    int ch = open("OUT.TXT", 'O');
    text_out(GetFCB(ch), vec_copy(text));
    if (column) *column = GetFCB(ch).column;
    CLOSE(ch);
    return read_file(path("OUT.TXT"));
  }
};

TEST_F(TextOutTest, TabsToTheNextStop) {
  int col = 0;
  // Columns count from 1 and stops lie eight apart. A tab in column 1 writes 8 spaces and ends in
  // column 9; after "a" the column is 2, so 7 are enough. After eight letters the column is
  // already a stop, and the tab writes a full 8.
  EXPECT_EQ(written("\t", &col), std::string(8, ' '));
  EXPECT_EQ(col, 9);
  EXPECT_EQ(written("a\t", &col), "a" + std::string(7, ' '));
  EXPECT_EQ(written("\t\t", &col), std::string(16, ' '));
  EXPECT_EQ(col, 17);
  EXPECT_EQ(written("abcdefgh\tx", &col), "abcdefgh" + std::string(8, ' ') + "x");
  textout_state().tabs_unexpanded = true;
  EXPECT_EQ(written("a\tb"), "a\tb");
}

TEST_F(TextOutTest, LineEndsAndColumnsAndPosition) {
  int ch = open("OUT.TXT", 'O');
  FCB& e = GetFCB(ch);
  text_out(e, vec_copy("abc"));
  EXPECT_EQ(e.column, 4);
  // The line feed sets the column back to 1 and "y" moves it to 2, whatever stood before.
  text_out(e, vec_copy("x\ny"));
  EXPECT_EQ(e.column, 2);
  text_out(e, vec_copy("\r"));
  EXPECT_EQ(e.column, 1);
  // The position counts bytes and is not reset by line ends: 3 + 3 + 1 = 7.
  EXPECT_EQ(e.position, 7u);
  // The explicit length keeps the NUL inside the text; a plain literal would end at it.
  text_out(e, vec_copy(std::string_view("a\0b", 3)));
  CLOSE(ch);
  EXPECT_EQ(read_file(path("OUT.TXT")), std::string("abcx\ny\ra\0b", 10));
}

TEST_F(TextOutTest, MarksBecomePrinterCodes) {
  textout_state().current_printer = 0;
  // Behind a 127, code 0x12 switches attribute 0 on and 0x11 switches it off. The literals are
  // split because "\x12b" would be read as one longer hex escape.
  EXPECT_EQ(written("a\x7F\x12" "b\x7F\x11" "c"), "a<B>b</B>c");
  EXPECT_EQ(written("a\x7F\x05" "b"), "ab");  // any other code: the pair is dropped
  EXPECT_EQ(written("end\x7F"), "end\x7F");   // a 127 at the end is written
  textout_state().current_printer = 1;        // no attribute 0 codes: nothing for the pair
  EXPECT_EQ(written("a\x7F\x12" "b"), "ab");
  textout_state().marks_unchanged = true;
  EXPECT_EQ(written("a\x7F\x12" "b"), "a\x7F\x12" "b");
}

TEST_F(TextOutTest, DoubleByteSystems) {
  string_functions_state().dbcs = true;
  textout_state().current_printer = 0;
  // In double-byte mode 0x0E is written as 0x06 and 0x0F as '*'.
  EXPECT_EQ(written("\x0E" "x\x0F"), "\x06x*");
  // The pair with code 5 stays whole here, while single-byte mode drops it.
  EXPECT_EQ(written("a\x7F\x05" "b"), "a\x7F\x05" "b");  // only codes 16 to 25 are marks
  EXPECT_EQ(written("a\x7F\x12" "b"), "a<B>b");
}

TEST_F(TextOutTest, PrinterSwitches) {
  // The order of these calls matters, as each result depends on the printer and attribute left by
  // the one before.
  EXPECT_EQ(take(prn_attr_select(1)), "");  // no printer selected yet
  EXPECT_EQ(take(prn_def_select(0)), "[P0]");
  EXPECT_EQ(take(prn_attr_select(1)), "<I>");
  // The attribute that is on gets its off code before the new one gets its on code.
  EXPECT_EQ(take(prn_attr_select(0)), "</I><B>");
  // Changing the printer closes from the inside out: attribute off, old end string, then the new
  // start string.
  EXPECT_EQ(take(prn_def_select(1)), "</B>[/P0][P1]");
  EXPECT_EQ(take(prn_attr_off()), "");
  EXPECT_EQ(take(prn_def_select(7)), "");  // no such definition: nothing changes
  EXPECT_EQ(textout_state().current_printer, 1);
  // The reset returns to default_printer, and -1 stands for no attribute.
  prn_def_reset();
  EXPECT_EQ(textout_state().current_printer, 0);
  EXPECT_EQ(textout_state().current_attribute, -1);
}

TEST_F(TextOutTest, ChannelZeroIsTheScreen) {
  text_out(GetFCB(0), vec_copy("on the screen"));
  EXPECT_EQ(printed(), "on the screen");
  // Thirteen characters from column 1 leave the cursor in column 14.
  EXPECT_EQ(screen_column(), 14);
  // Being static, the string can be used by the lambda without a capture.
  static std::string window;
  textout_state().screen_write = [](std::string_view t) { window.append(t); };
  text_out(GetFCB(0), vec_copy("in a window"));
  EXPECT_EQ(window, "in a window");
}

TEST_F(TextOutTest, AFailedWriteIsErrorNinetyOne) {
  int ch = open("FULL.TXT", 'R', 0);
  // Without a buffer the write reaches the file inside text_out, so the failure shows there. With
  // one, the byte could wait and fail only at a later flush.
  GetFCB(ch).stream->set_unbuffered();
  FileSizeLimit full(0);
  EXPECT_EQ(error_of([&] { text_out(GetFCB(ch), vec_copy("x")); }), 91);
  EXPECT_NE(printed().find("\nunable to write x"), std::string::npos);
}

}  // namespace
}  // namespace zq
