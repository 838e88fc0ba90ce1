// The printer record from the printer files of a temporary installation,
// handed to the print layer and the text writer, and used by printing to a
// spool file.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "runtime/files/print.h"
#include "runtime/files/textout.h"
#include "runtime/net/print.h"
#include "tests/shell/shell_fixture.h"

namespace zq {
namespace {

// A random file of 128-byte records, zero-filled, with the records given.
std::string record_file(std::initializer_list<std::pair<int, std::string>> records, int count) {
  std::string f(static_cast<size_t>(128 * count), '\0');
  for (const auto& [n, bytes] : records) {
    size_t at = static_cast<size_t>(128 * (n - 1));
    if (f.size() < at + 128) f.resize(at + 128, '\0');
    f.replace(at, bytes.size(), bytes);
  }
  return f;
}

std::string number(uint32_t v) {
  std::string b;
  for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i) & 0xFF);
  return b;
}

std::string counted(const std::string& s) { return static_cast<char>(s.size()) + s; }

std::string take(StringVector s) { return vec_take(s); }

class PrinterRecord : public ShellInstall {
 protected:
  // The printer LASER of the station's settings: output to a file, three
  // copies under a banner, an initialisation file; its description LASERDEF
  // has start, end and emphasis strings and two fonts, the second the
  // default one.
  void laser_printer(const std::string& output) {
    dir.write("ZQ0.SRF", settings_file({{20, 3, 0, "LASER"}}));
    dir.write("INIT.TXT", "\"00011011\"E\n");
    dir.write("LASER.PRF", record_file({{1, "Laser"}, {2, "LASERDEF"}, {3, number(1)}, {4, output},
                                        {5, number(0)}, {6, number(0)}, {7, "2,96,e,7,2"}, {8, "SERVER\\QUEUE"},
                                        {9, "BANNER"}, {10, number(3)}, {12, number(0)}, {13, number(96)},
                                        {14, number(2)}, {15, dir / "INIT.TXT"}},
                                       20));
    dir.write("LASERDEF.PDF", record_file({{1, "Laser description"}, {2, counted("<B>")}, {3, counted("</B>")},
                                           {4, counted("<S>")}, {5, counted("<E>")}, {6, "179 196"},
                                           {8, std::string("\x02\x0A\x42\x04[10]\x0C\x00\x04[12]", 15)}},
                                          8));
  }
  // One printing of a text with a bold part.
  static void print_once() {
    print_start();
    LPRINT("S", {std::string("\x7F\x12" "bold\x7F\x10")});
    print_end();
  }
};

TEST_F(PrinterRecord, ThePrinterFilesGiveThePrintersRecord) {
  laser_printer(dir / "OUT.PRN");
  load_install();
  const PrinterTable& p = startup_state().printer;
  EXPECT_EQ(p.name, "LASERDEF/Laser");
  EXPECT_EQ(printer_destination_text(p.type), "File " + dir / "OUT.PRN");
  ASSERT_EQ(p.fonts.size(), 2u);
  // The default font (12 characters an inch) is 96 characters wide; the
  // first is as wide at its own pitch; no page length gives 66 lines.
  EXPECT_EQ(p.fonts[1].width, 96);
  EXPECT_EQ(p.fonts[0].width, 80);
  EXPECT_EQ(p.fonts[0].label, "10 Pitch");
  EXPECT_EQ(p.fonts[0].lines, 66);
  EXPECT_EQ(p.page_length, 66);
  EXPECT_EQ(p.box_text, "179 196");
  const PrinterDefinition& d = print_dest_state().def;
  EXPECT_EQ(d.destination, 1);
  EXPECT_EQ(d.spool_name, dir / "OUT.PRN");
  EXPECT_FALSE(d.spool_flag);
  EXPECT_EQ(d.serial, "2,96,e,7,2");
  EXPECT_EQ(d.queue, "SERVER\\QUEUE");
  EXPECT_EQ(d.banner, "BANNER");
  EXPECT_EQ(d.copies, 3);
  EXPECT_EQ(d.init_file, dir / "INIT.TXT");
  EXPECT_EQ(d.start_text, "<S>");
  EXPECT_EQ(d.end_text, "<E>");
  EXPECT_EQ(d.setup_texts, std::vector<std::string>{"[12]"});
  EXPECT_FALSE(d.choose_first);
  // The text writer has a definition for each font, the default one current.
  ASSERT_EQ(textout_state().printers.size(), 2u);
  EXPECT_EQ(textout_state().current_printer, 1);
  EXPECT_EQ(take(prn_def_select(0)), "[10]");
}

// A printer named with a directory is not looked for there, nor made there:
// the installation's default printer is used.
TEST_F(PrinterRecord, APrinterNameWithADirectoryIsNotUsed) {
  dir.mkdir("SUB");
  dir.write("ZQ0.SRF", settings_file({{20, 3, 0, "SUB/LASER"}}));
  dir.write("DEFAULT.PRF", record_file({{1, "Text printer"}, {2, "sub\\def"}}, 20));
  load_install();
  EXPECT_EQ(startup_state().printer.file, dir / "DEFAULT.PRF");
  EXPECT_EQ(startup_state().printer.name, "sub\\def/Text printer");
  EXPECT_FALSE(std::ifstream(dir / "SUB/LASER.PRF").good());
  EXPECT_FALSE(std::ifstream(dir / "SUB/DEF.PDF").good());
  EXPECT_FALSE(std::ifstream(dir / "SUB\\DEF.PDF").good());
}

// Each printing sends the start string, the default font's selection and
// the initialisation file, marks bold text with the emphasis strings, and
// ends with the end string and a form feed.
TEST_F(PrinterRecord, PrintingToASpoolFileSendsThePrintersStrings) {
  laser_printer(dir / "OUT.PRN");
  load_install();
  const std::string expected = "<S>[12]\x1B" "E<B>bold</B>\n<E>\f";
  print_once();
  EXPECT_EQ(dir.read("OUT.PRN"), expected);
  print_once();
  EXPECT_EQ(dir.read("OUT.PRN"), expected);
}

// No output file named: the job's own print file, named after the job and
// its table specification.
TEST_F(PrinterRecord, WithoutAFileNameTheJobsPrintFileIsWritten) {
  laser_printer("");
  load_install();
  EXPECT_EQ(print_dest_state().job_name, "DEMO");
  table_spec_set('A', "Demographics by region");
  print_dest_state().print_dir = dir.path();
  print_once();
  EXPECT_EQ(dir.read("DEMOA.PRN"), "<S>[12]\x1B" "E<B>bold</B>\n<E>\f");
}

}  // namespace
}  // namespace zq
