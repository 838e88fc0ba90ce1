// PRINT and PRINT USING.
#include <gtest/gtest.h>

#include "runtime/net/print.h"
#include "tests/support/files_fixture.h"

namespace zq {
namespace {

using namespace test;

class PrintTest : public FilesTest {
 protected:
  // What FPRINT writes to a fresh channel.
  std::string fprinted(const char* format, PrintArgs args) {
    // The channel is closed before the file is read, so that buffered output has reached it.
    int ch = open("P.TXT", 'O');
    FPRINT(ch, format, args);
    CLOSE(ch);
    return read_file(path("P.TXT"));
  }
  std::string using_of(const char* picture, PrintArgs values) {
    bool no_newline = false;
    return using_text(picture, values, no_newline);
  }
};

// A final ';' holds back the closing line feed, and a final N does not add a second one. Numbers
// carry a place for the sign in front and a blank behind. In "s i;" the 3 gives three blanks, and
// the sign place of " 7 " makes the fourth. In ",I;" the same 3 is first used as a count of blanks
// and then printed.
TEST_F(PrintTest, FormatLetters) {
  StrVar s("text");
  struct Case {
    const char* format;
    std::vector<PrintArg> args;
    std::string out;
  };
  std::vector<Case> cases = {
      {"SN", {s}, "text\n"},
      {"S", {s}, "text\n"},
      {"S;", {s}, "text"},
      {"I", {5}, " 5 \n"},
      {"I", {-5}, "-5 \n"},
      {"L;", {-70000}, "-70000 "},
      {"D;", {2.5}, " 2.5 "},
      {"X;", {-1}, " FFFF "},           // a 16-bit argument
      {"s i;", {"a", 3, 7}, "a    7 "}, // case does not matter; a blank writes n blanks
      {",I;", {3}, "    3 "},        // ',' does not consume its argument
      {"SB", {"bold"}, "bold\n"},      // B as the last item: a line feed follows
      {"SN;", {"x"}, "x\n"},
  };
  for (const Case& c : cases) {
    int ch = open("P.TXT", 'O');
    std::initializer_list<PrintArg> il = {};
    // An initializer list cannot be built from a vector, so the call is chosen by the number of
    // arguments. A row with more than three would reach the default and be printed without any.
    switch (c.args.size()) {  // the engine takes an initializer list
      case 1: FPRINT(ch, c.format, {c.args[0]}); break;
      case 2: FPRINT(ch, c.format, {c.args[0], c.args[1]}); break;
      case 3: FPRINT(ch, c.format, {c.args[0], c.args[1], c.args[2]}); break;
      default: FPRINT(ch, c.format, il); break;
    }
    CLOSE(ch);
    EXPECT_EQ(read_file(path("P.TXT")), c.out) << c.format;
  }
}

// Columns count from 1: after "ab", three blanks put the x in column 6. When the column has
// already been passed, a new line is started and the x lands in column 4 there.
TEST_F(PrintTest, TabsToAColumn) {
  EXPECT_EQ(fprinted("ST;S;", {"ab", 6, "x"}), "ab   x");
  EXPECT_EQ(fprinted("ST;S;", {"abcdefgh", 4, "x"}), "abcdefgh\n   x");
}

TEST_F(PrintTest, BoldOnAFileChannelWritesPrinterCodes) {
  StringVector on = 0, off = 0;
  cat_assign(&on, {"<B>"});
  cat_assign(&off, {"</B>"});
  PrinterCodes p;
  p.on[0] = on;
  p.off[0] = off;
  textout_state().printers = {p};
  textout_state().current_printer = 0;
  // The letter switches: the first b turns bold on and the second turns it off, and neither takes
  // an argument.
  EXPECT_EQ(fprinted("bSbS;", {"x", "y"}), "<B>x</B>y");
}

TEST_F(PrintTest, ErrorsOfTheFormat) {
  int ch = open("P.TXT", 'O');
  try {
    FPRINT(ch, "SQ", {"x"});
    FAIL();
  } catch (const RunTimeError& e) {
    // Error 75 carries the routine, the whole format and the offending letter.
    EXPECT_EQ(e.number, 75);
    EXPECT_EQ(e.args[0].text, "FPRINT");
    EXPECT_EQ(e.args[1].text, "SQ");
    EXPECT_EQ(e.args[2].i, 'Q');
  }
  // Too few values give the same error as a bad letter. The channel is still open after the
  // failure above, whereas 77 was never opened and gives 69.
  EXPECT_EQ(error_of([&] { FPRINT(ch, "SS", {"only one"}); }), 75);
  EXPECT_EQ(error_of([&] { FPRINT(77, "S", {"x"}); }), 69);
}

TEST_F(PrintTest, PrintToTheScreenAndDestinations) {
  PRINT("SI", {"n=", 3});
  EXPECT_EQ(printed(), "n= 3 \n");
  // The screen text accumulates, so it is cleared before the next check.
  printed().clear();
  int ch = open("R.TXT", 'O');
  print_state().report_channel = ch;
  // Destination -3 writes to the screen and to the report channel, and 5 to neither.
  print_to(-3, "S", {"both"});
  print_to(5, "S", {"nowhere"});
  CLOSE(ch);
  EXPECT_EQ(printed(), "both\n");
  EXPECT_EQ(read_file(path("R.TXT")), "both\n");
}

TEST_F(PrintTest, PrinterChannelOpensOnFirstUse) {
  print_state().printer_name = "?" + path("printer.txt");  // '?': appended to
  write_file(path("printer.txt"), "before\n");
  LPRINT("S", {"line"});
  LPRINT("S", {"more"});
  // The test never learns the number of the printer's channel; closing with -1 covers that one
  // too.
  int all = -1;
  CLOSE(all);
  EXPECT_EQ(read_file(path("printer.txt")), "before\nline\nmore\n");
}

// The field width counts every place of the picture, sign and currency included. "###" holds
// three, so -12 fits while -123 needs four and is printed whole behind '%'. '|' takes a whole
// number whose last digits become the decimals: 12345 in "||||.||" is 123.45. '~' reads 16 bits,
// so 40000 becomes 40000 - 65536 = -25536. "^ ^" cuts a text to three characters but does not pad
// a shorter one.
TEST_F(PrintTest, PictureTable) {
  struct Case {
    const char* picture;
    PrintArg value;
    const char* out;
  } cases[] = {
      {"##.##", 3.14159, " 3.14"},
      {"##.##", 123.4, "%123.40"},       // overflow: '%' and the whole number
      {"###", -12.0, "-12"},
      {"###", -123.0, "%-123"},
      {"+##", 5.0, " +5"},
      {"##-", -5.0, " 5-"},
      {"##-", 5.0, " 5 "},
      {"##+", 5.0, " 5+"},
      {"**###", 12.0, "***12"},
      {"$###.##", 3.5, "  $3.50"},
      {"**$##.##", 3.5, "***$3.50"},
      {"$##.##", 123.45, "123.45"},      // no room for the currency
      {"#,###,###", 1234567.0, "1,234,567"},
      {".##", 0.5, "%0.50"},             // the leading 0 does not fit the field
      {"||||.||", 12345, " 123.45"},
      {"|||.||", 5, "  0.05"},
      {"~~~~~", -1234, "-1234"},
      {"~~~", 40000, "%-25536"},         // a 16-bit value
      {"!", "Hello", "H"},
      {"&", "Hello", "Hello"},
      {"^  ^", "Hello", "Hell"},
      {"^ ^", "Hi", "Hi"},
      {"_##", 5.0, "#5"},                // '_' writes the next character literally
      {"^", "x", "^"},                   // an unbalanced '^' is a literal
      {"a+b", 1.0, "a+b"},               // no field: literals only
  };
  for (const Case& c : cases) EXPECT_EQ(using_of(c.picture, {c.value}), c.out) << c.picture;
}

TEST_F(PrintTest, PictureRestartsForRemainingValues) {
  // The literals are repeated with the field, so the brackets appear around all three values.
  EXPECT_EQ(using_of("[##]", {1, 2, 3}), "[ 1][ 2][ 3]");
  EXPECT_EQ(using_of("## and ##", {1}), " 1 and ");  // stops at a field without a value
  EXPECT_EQ(using_of("no fields", {1, 2}), "no fields");  // never loops without fields
  bool no_newline = false;
  // The final ';' is not printed; it only sets the flag that holds back the line feed.
  EXPECT_EQ(using_text("##;", {7}, no_newline), " 7");
  EXPECT_TRUE(no_newline);
}

TEST_F(PrintTest, UsingOnChannelsAndTheCurrencySetting) {
  rt_config().currency = 'L';
  int ch = open("U.TXT", 'O');
  FPRINT_USING(ch, "$##.## &", {2.0, "each"});
  // The first line ends with a line feed and this one does not, which is why the file stops right
  // after the 3.
  FPRINT_USING(ch, "##;", {3});
  CLOSE(ch);
  EXPECT_EQ(read_file(path("U.TXT")), " L2.00 each\n 3");
  // Each '!' takes the first character of its own value, giving "a" and then "c".
  PRINT_USING("!!", {"ab", "cd"});
  EXPECT_EQ(printed(), "ac\n");
  // The path has to be set before the first output to the printer opens its channel.
  print_dest_state().lpt[1] = path("PRN.OUT");  // PRN: port 1, here standing for a file
  prn_printf("## of ##", {1, 2});
  // 70000 does not fit in 16 bits, so it shows that the values pass through as longs.
  print_two_longs(1, "||||| and ||;", 70000, -3);
  CLOSE(print_state().prn_channel);
  EXPECT_EQ(read_file(path("PRN.OUT")), " 1 of  2\n70000 and -3");
  // Without this, later tests would still find port 1 pointing at the file.
  print_dest_reset();
}

TEST_F(PrintTest, TwoLongsToTheScreenAndTheReportChannel) {
  // The '/' is a literal between a field of two places and one of three.
  print_two_longs(2, "||/|||", 12, 345);
  EXPECT_EQ(printed(), "12/345\n");
  print_two_longs(3, "||", 1, 2);  // no report channel open: nothing
  print_state().report_channel = open("REPORT.TXT", 'O');
  print_two_longs(4, "|| ||", 1, 2);
  CLOSE(print_state().report_channel);
  EXPECT_EQ(read_file(path("REPORT.TXT")), " 1  2\n");
}

}  // namespace
}  // namespace zq
