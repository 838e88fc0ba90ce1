// Print destinations: where printed output goes for this run, and the
// printer's start and end texts.
//
// Before the first line is printed, capture_printer decides the printer: a
// spool file, a local printer port, a print queue of the spooler, or a
// serial port, and names it in the printer name that the printer channel
// (LPRINT's, runtime/files/print.h) opens. A printer port LPTn stands for
// what its setting names: a device (or any file) when the setting is a path,
// else a queue of the print spooler (empty: its default queue). Output for
// the spooler is collected in a spool file of our own and handed to `lp`
// when the channel closes. Printing to a queue "captures" port LPT3 for the
// queue for the time of the printing.
//
// The channel layer opens the device names PRN, LPTn and COMn through
// print_device_open.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/files/stream.h"
#include "runtime/strings/vstore.h"

namespace zq {

constexpr int kPrintPorts = 10;  // LPT1..LPT9 and COM1..COM9 (index 0 unused)

// The current printer definition; the shell fills it from the printer
// record whenever the settings are applied.
struct PrinterDefinition {
  int destination = 1;      // 1 spool file, 2 local port, 3 print queue, 4 serial port
  int port = 1;             // local port number; 0 = the PRN device
  std::string serial;       // "port,baud,parity,data bits,stop bits"
  bool spool_flag = false;  // puts "?" in front of the spool file name
  std::string spool_name;   // "?" = ask the user each time
  std::string queue;        // server and queue joined by one of "\: /", a queue, or one digit
  std::string banner;
  int copies = 0;
  std::string init_file;    // printer initialisation file; a leading '|' is dropped
  std::string start_text, end_text;
  std::vector<std::string> setup_texts;
  bool choose_first = false;  // setting flag 61: the printer dialog comes first
};

// A port captured for a spooler queue while printing runs.
struct PortCapture {
  bool on = false;
  std::string queue;   // empty: the spooler's default queue
  int copies = 1;
  std::string banner;  // at most 12 characters
};

// The spooler did not take a finished spool file: the queue and the file,
// which is kept.
constexpr int kMsgSpoolKept = 3750;

struct PrintHooks {
  void (*choose_printer)() = nullptr;  // the printer choice dialog
  // Messages 238 (server not attached), 239 (no such queue), 240 (capture
  // refused), 241 (capture cannot start) with the server's and the queue's
  // names, and kMsgSpoolKept with the queue and the file.
  void (*message)(int number, std::string_view a, std::string_view b) = nullptr;
  // Message window 278 with prompt 102: the spool file name the user types.
  std::string (*ask_spool_name)() = nullptr;
};

struct PrintDestState {
  PrinterDefinition def;
  PrintHooks hooks;
  // What LPTn and COMn stand for (see above; COMn empty: /dev/ttyS<n-1>).
  // No setting of the installation names them, so the defaults stand: every
  // LPTn is the spooler's default queue.
  std::string lpt[kPrintPorts];
  std::string com[kPrintPorts];
  int captured_port = 1;           // the port the spooler already serves for one-digit queues
  // The print directory, ending in '/'; no setting names one, so it stays
  // empty: the current directory.
  std::string print_dir;
  // The job's name and its table specification's letter, which name the
  // job's own print file (the shell sets them with the job's names).
  std::string job_name, job_suffix;
  std::string spooler = "lp";      // the print spooler's command
  int timeout_ms = 30000;          // a printer or spooler that does not answer by then
  // The current printing; its printer name ("LPT1:", "PRN :", "COM1:" or a
  // file name) is the printer channel's (print_state().printer_name).
  bool started = false;            // capture_printer has run (the once-only flag)
  PortCapture capture[kPrintPorts];
  int serial_fd = -1;              // the serial port set up for printing, until its channel opens
  int serial_port = 0;             // its number
};

PrintDestState& print_dest_state();
// Closes whatever printing left open and forgets everything (tests).
void print_dest_reset();

// The set-up of one printing; print_start runs it once until print_end.
void capture_printer();
void print_start();
// Opens the printer channel and sends the start text and the first set-up
// text (not counted as lines).
void printer_open(int channel);
// The end text and a form feed, the printer channel closed (a spool file
// handed to the spooler), the capture ended.
void printer_close();
void print_end();
// Text through a print destination (1 the printer channel; see
// print_destination_channel) with the double-byte handling off.
void print_raw_text(int channel, std::string_view text);
void print_raw(int channel, StringVector text);

// The bytes of a printer initialisation file's lines: double-quoted parts
// are rows of 8-digit groups of 0 and 1 (most significant bit first), one
// byte each; everything else stands for itself. Run-time error 285 for a
// quoted part that is not such a row.
std::string init_file_bytes(std::string_view name);

// ---- The printer devices behind the channel layer ----
// The stream of a printer device name as OPEN keeps it ("PRN", "PRN ",
// "LPT1", "COM1"): a port's device or a spool file for the spooler; COMn only
// when the print set-up prepared that serial port (opened bare, a port would
// print at whatever rate it was left at). Writes wait for a device at most
// timeout_ms. Null, with err ENODEV, for anything else; a device that cannot
// be opened is run-time error 281.
std::shared_ptr<Stream> print_device_open(std::string_view device, int& err);

}  // namespace zq
