/*
 * Runs whole printings through print_start, print_raw_text and print_end, then looks at where the
 * bytes arrived: a spool file, a device, a spooler or a serial line. The destination is set in the
 * shared print_dest_state(), so the Printing fixture resets it before and after each test. A shell
 * script called lp comes first in PATH and leaves its arguments and data in numbered files.
 * Failures show up either as messages caught by a hook or as a RunTimeError.
 */
#include "runtime/net/print.h"
#include "runtime/net/print_internal.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/files/paths.h"
#include "runtime/files/print.h"
#include "runtime/files/tempname.h"
#include "runtime/files/textout.h"
#include "tests/support/printed.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

using zq::test::read_file;
using zq::test::TempDir;

// A stand-in for the spooler: records its arguments and the file it was
// handed, one numbered pair per call.
const char* kRecordingLp =
    "#!/bin/sh\n"
    "n=$(ls \"$LP_RECORD\" | grep -c '^args')\n"
    "printf '%s\\n' \"$@\" > \"$LP_RECORD/args.$n\"\n"
    "for last; do :; done\n"
    "cat -- \"$last\" > \"$LP_RECORD/data.$n\"\n"
    "exit ${LP_EXIT:-0}\n";

// Holds copies, because the views handed to the hook need not outlive the call.
struct Message {
  int number;
  std::string a, b;
};
std::vector<Message> g_messages;
void record_message(int n, std::string_view a, std::string_view b) {
  g_messages.push_back({n, std::string(a), std::string(b)});
}
// Counts the questions and numbers the answers, so the file name shows which question produced it.
int g_asked = 0;
std::string ask_name() {
  ++g_asked;
  return "ASKED" + std::to_string(g_asked) + ".PRN";
}

class Printing : public ::testing::Test {
 protected:
  TempDir dir;
  std::string saved_path;
  std::string record;
  void SetUp() override {
    rt_config_reset();
    rt_config().config_dir = dir.path();  // the print files are the installation's
    paths_reset();
    channels_reset();
    print_reset();
    textout_reset();
    print_dest_reset();
    temp_name_reset();
    errors_reset();
    errors_state().throw_for_tests = true;
    temp_name_state().directory = dir.mkdir("tmp/");
    g_messages.clear();
    g_asked = 0;
    PrintDestState& ps = print_dest_state();
    ps.print_dir = dir.mkdir("print/");
    ps.job_name = "DEMO";
    ps.hooks.message = record_message;
    ps.hooks.ask_spool_name = ask_name;
    std::string lp = dir.write("bin/lp", kRecordingLp);
    chmod(lp.c_str(), 0755);
    record = dir.mkdir("record/");
    saved_path = getenv("PATH");
    // The directory goes in front so that the script is found before an installed lp. "/" binds
    // tighter than "+", so the colon ends the first entry and the saved PATH follows it.
    setenv("PATH", (dir / "bin:" + saved_path).c_str(), 1);
    setenv("LP_RECORD", record.c_str(), 1);
    unsetenv("LP_EXIT");
  }
  void TearDown() override {
    channels_reset();
    print_reset();
    print_dest_reset();
    output_hooks() = OutputHooks{};
    setenv("PATH", saved_path.c_str(), 1);
    unsetenv("LP_RECORD");
    unsetenv("LP_EXIT");
    errors_reset();
    temp_name_reset();
  }
  // One whole printing of "body".
  void print_once() {
    print_start();
    print_raw_text(1, "body");
    print_end();
  }
  // Calls count from 0, since the script numbers itself by the args files already there: the
  // second printing of a test is lp_args(1).
  std::string lp_args(int n = 0) { return read_file(record + "args." + std::to_string(n)); }
  std::string lp_data(int n = 0) { return read_file(record + "data." + std::to_string(n)); }
  // True when the temporary spool files are gone once the spooler has had them.
  bool tmp_empty() { return std::filesystem::is_empty(dir / "tmp"); }
};

TEST_F(Printing, SpoolFileGetsStartTextsBodyEndTextAndFormFeed) {
  PrinterDefinition& d = print_dest_state().def;
  d.destination = 1;
  d.start_text = "<S>";
  // Only the first of these two texts is expected in the output.
  d.setup_texts = {"<1>", "<2>"};
  d.end_text = "<E>";
  print_dest_state().job_suffix = "A";
  print_once();
  // The name is job name plus suffix, DEMO and A. The form feed comes last, after the end text.
  EXPECT_EQ(read_file(dir / "print/DEMOA.PRN"), "<S><1>body<E>\f");
  print_dest_state().job_suffix = " X";  // a suffix starting with a blank is left out
  print_dest_state().def.setup_texts = {};
  print_once();
  EXPECT_EQ(read_file(dir / "print/DEMO.PRN"), "<S>body<E>\f");
}

TEST_F(Printing, SpoolNameAskedEveryTimeAndPlacedInThePrintDirectory) {
  print_dest_state().def.spool_name = "?";
  print_once();
  print_once();
  // The answer is not remembered: "?" asks again for the second printing.
  EXPECT_EQ(g_asked, 2);
  EXPECT_EQ(read_file(dir / "print/ASKED2.PRN"), "body\f");
  print_dest_state().def.spool_name = dir / "elsewhere.prn";
  print_dest_state().def.spool_flag = true;
  print_start();
  // The name shown has a "?" in front that is no part of the file's path.
  EXPECT_EQ(print_state().printer_name, "?" + dir / "elsewhere.prn");
  print_end();
  // Nothing was printed between start and end, yet the form feed is still written.
  EXPECT_EQ(read_file(dir / "ELSEWHERE.PRN"), "\f");  // a new name is written upper case
}

TEST_F(Printing, LocalPortZeroIsPrnAndPortsMapToDevicesOrTheSpooler) {
  PrintDestState& ps = print_dest_state();
  ps.def.destination = 2;
  ps.def.port = 0;
  // Port 0 is shown as PRN but writes to the entry of port 1.
  ps.lpt[1] = dir / "lpt1.out";
  print_once();
  EXPECT_EQ(print_state().printer_name, "PRN :");
  EXPECT_EQ(read_file(dir / "lpt1.out"), "body\f");
  ps.def.port = 2;  // LPT2 stands for the spooler's default queue
  print_once();
  EXPECT_EQ(print_state().printer_name, "LPT2:");
  EXPECT_EQ(lp_data(), "body\f");
  // With no queue named there is no -d, and the arguments start at the "--" before the file.
  EXPECT_EQ(lp_args().substr(0, 3), "--\n");
  EXPECT_TRUE(tmp_empty());
}

TEST_F(Printing, NamedQueueGoesToTheSpoolerWithCopiesAndBanner) {
  PrinterDefinition& d = print_dest_state().def;
  d.destination = 3;
  d.queue = "zq/LASER";
  d.copies = 2;
  d.banner = "QUARTERLY-REPORT";
  print_start();
  EXPECT_EQ(print_state().printer_name, "LPT3:");
  print_raw_text(1, "body");
  print_end();
  std::string args = lp_args();
  // The comparison stops at the last "--" because the temporary file name after it varies. The
  // banner of 16 characters is cut to 12, "QUARTERLY-RE".
  EXPECT_EQ(args.substr(0, args.rfind("--")), "-d\nLASER\n-n\n2\n-t\nQUARTERLY-RE\n");
  EXPECT_EQ(lp_data(), "body\f");
  EXPECT_TRUE(tmp_empty());
  EXPECT_FALSE(print_dest_state().capture[3].on);
  d.queue = "LASER";  // no server: ours
  // Zero copies and an empty banner leave out -n and -t altogether.
  d.copies = 0;
  d.banner = "";
  print_once();
  EXPECT_EQ(lp_args(1).substr(0, 12), "-d\nLASER\n--\n");
}

TEST_F(Printing, OneDigitQueueUsesThePortTheSpoolerServes) {
  PrintDestState& ps = print_dest_state();
  ps.def.destination = 3;
  ps.def.queue = "0";
  // Queue "0" takes the captured port, 2, whose entry names the queue SMALL, so the spooler gets
  // "-d SMALL".
  ps.captured_port = 2;
  ps.lpt[2] = "SMALL";
  print_once();
  EXPECT_EQ(print_state().printer_name, "LPT2:");
  EXPECT_EQ(lp_args().substr(0, 12), "-d\nSMALL\n--\n");
  ps.lpt[2] = dir / "device";  // a device is not served by the spooler
  try {
    print_start();
    ADD_FAILURE();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 114);
  }
}

// Neither failure throws: each tells the station through the message hook. A queue on another
// server gives 238 with the server's name, and the output still lands in the spool file; a spooler
// program that cannot be found gives 241.
TEST_F(Printing, NetworkFailuresFallBackToTheSpoolFile) {
  PrintDestState& ps = print_dest_state();
  ps.def.destination = 3;
  ps.def.queue = "OTHERSERVER\\LASER";
  print_once();
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].number, 238);
  EXPECT_EQ(g_messages[0].a, "OTHERSERVER");
  EXPECT_EQ(read_file(dir / "print/DEMO.PRN"), "body\f");

  ps.def.queue = "LASER";
  ps.spooler = "zq-no-such-spooler";
  print_once();
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_EQ(g_messages[1].number, 241);
}

TEST_F(Printing, ASpoolerThatRefusesKeepsTheOutput) {
  setenv("LP_EXIT", "1", 1);
  print_dest_state().def.destination = 3;
  print_dest_state().def.queue = "LASER";
  print_once();
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].number, kMsgSpoolKept);
  // The second text of the message is the path of the kept file, the only way the station learns
  // where its output is.
  EXPECT_EQ(read_file(g_messages[0].b), "body\f");
}

// What the spooler says ("request id is ...", its complaints) would land in
// the middle of the station's screen: it goes nowhere. Whether it took the
// file is its exit code.
TEST_F(Printing, TheSpoolersOwnOutputStaysOffTheScreen) {
  std::string chatty = dir.write("bin/chatty-lp", "#!/bin/sh\necho request id is LASER-1\necho warning >&2\n"
                                                  "exit ${LP_EXIT:-0}\n");
  chmod(chatty.c_str(), 0755);
  print_dest_state().spooler = "chatty-lp";
  print_dest_state().def.destination = 3;
  print_dest_state().def.queue = "LASER";
  test::ChildOptions apart;
  apart.separate_errors = true;
  for (const char* exit_code : {"0", "1"}) {
    setenv("LP_EXIT", exit_code, 1);
    test::ProcessResult o = test::run_in_child([&] {
      output_hooks() = OutputHooks{};
      print_once();
      // The child reports its message count as its exit code: 0 when the spooler accepts, 1 when
      // it refuses and the file is kept.
      return static_cast<int>(g_messages.size());
    }, apart);
    EXPECT_EQ(o.exit_code, exit_code[0] == '0' ? 0 : 1) << o.output << o.errors;
    EXPECT_EQ(o.output, "");
    EXPECT_EQ(o.errors, "");
  }
}

// A pseudo terminal stands in for the serial port. The test holds the slave side open to read back
// the speed that print_start set, and reads the printed bytes from the master side.
TEST_F(Printing, SerialPrinterIsSetUpFromTheSerialText) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  PrintDestState& ps = print_dest_state();
  ps.def.destination = 4;
  ps.def.serial = "2, 96, e, 7, 2";
  ps.com[2] = name;
  print_start();
  EXPECT_EQ(print_state().printer_name, "COM2:");
  termios t{};
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));  // a pty keeps the speed only
  print_raw_text(1, "body");
  print_end();
  char buf[16] = {};
  EXPECT_EQ(read(master, buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "body\f");
  close(master);
  close(slave);

  ps.def.serial = "1,144,N,8,1";
  try {
    print_start();
    ADD_FAILURE();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 283);
  }
}

// A short speed is in hundreds, so 96 means 9600 and 24 means 2400, while 1200 is taken as it is.
// Values out of range fall back one by one: parity x becomes N, 9 data bits become 7 and 3 stop
// bits become 1. An empty text gives port 1 and speed 0.
TEST(SerialText, ReadAsThePortIsSetUp) {
  struct Case {
    const char* text;
    int port, baud;
    char parity;
    int data, stop;
  } cases[] = {
      {"2, 96, e, 7, 2", 2, 9600, 'E', 7, 2}, {"1,1200,O,8,1", 1, 1200, 'O', 8, 1},
      {"3,24,x,9,3", 3, 2400, 'N', 7, 1},     {"", 1, 0, 'N', 7, 1},
  };
  for (const Case& c : cases) {
    SerialSetup s = parse_serial(c.text);
    EXPECT_EQ(s.port, c.port) << c.text;
    EXPECT_EQ(s.baud, c.baud) << c.text;
    EXPECT_EQ(s.parity, c.parity) << c.text;
    EXPECT_EQ(s.data_bits, c.data) << c.text;
    EXPECT_EQ(s.stop_bits, c.stop) << c.text;
  }
}

// Opening a FIFO for writing blocks while nobody reads it, so print_start must give up by itself
// and name the device in its error.
TEST_F(Printing, APrinterThatDoesNotAnswerIsAnError) {
  std::string fifo = dir / "lpt1";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  print_dest_state().def.destination = 2;
  print_dest_state().lpt[1] = fifo;
  try {
    print_start();
    ADD_FAILURE();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 281);
    EXPECT_EQ(e.args[0].text, fifo);
  }
}

TEST_F(Printing, APrinterThatStopsTakingIsAnError) {
  std::string fifo = dir / "lpt1";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening without blocking succeeds although no writer exists yet. The descriptor must stay open
  // until the print has failed, or the write would meet a broken pipe instead of a full one.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // there, but never reads
  ASSERT_GE(reader, 0);
  print_dest_state().lpt[1] = fifo;
  print_dest_state().timeout_ms = 100;
  int ch = OPEN(vec_copy("LPT1:"), 'O', 0);
  test::capture_output();  // the piece that could not be written is shown
  // More than a Linux pipe holds by default (65536 bytes), so the write stalls and runs into the
  // 100 ms limit.
  std::string page(100000, 'x');
  try {
    FPRINT(ch, "S", {page});
    ADD_FAILURE();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 91);
  }
  close(reader);
}

TEST_F(Printing, InitialisationFileBitPatterns) {
  // Quoted digits are bits, eight to a byte: "00011011" is 0x1B and the sixteen digits give 1 and
  // 2. Text outside quotes is copied and line ends are dropped.
  dir.write("init.txt", "\"00011011\"E\r\nA\"0000000100000010\"\n");
  EXPECT_EQ(init_file_bytes(dir / "init.txt"), "\x1B" "EA\x01\x02");
  PrinterDefinition& d = print_dest_state().def;
  d.init_file = "|" + dir / "init.txt";
  print_once();
  EXPECT_EQ(read_file(dir / "print/DEMO.PRN"), "\x1B" "EA\x01\x02" "body\f");
  struct Bad {
    const char* text;
    // Line that the error must name, counted from 1; 0 marks a text that has to be accepted.
    int line;
  } bad[] = {{"\"0001101\"", 1}, {"ok\n\"0001101x\"", 2}, {"\"00011011", 0}};
  for (const Bad& b : bad) {
    dir.write("bad.txt", b.text);
    try {
      std::string bytes = init_file_bytes(dir / "bad.txt");
      // Also fails when a faulty text returns bytes instead of throwing, as its line is not 0.
      EXPECT_EQ(b.line, 0) << b.text;  // an open quote closes at the end of the line
      EXPECT_EQ(bytes, "\x1B");
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, 285);
      EXPECT_EQ(e.args[1].i, b.line);
    }
  }
  try {
    init_file_bytes(dir / "missing.txt");
    ADD_FAILURE();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 284);
  }
}

}  // namespace
}  // namespace zq
