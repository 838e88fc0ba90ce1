// Where the specification tools' printed reports go (the printed
// questionnaire, the jump map, the printed document): the printer, the
// screen, or a text file.
//
// - The printer: through the print destination (print_start, the printer
//   channel, print_end), its page width and length from the printer record.
// - The screen: a window over the whole screen, 79 columns and 24 lines a
//   page; a full page waits for a key (Esc or cancel stops the report).
//   Without a screen the lines go to the standard output, and nothing waits.
// - A file: the lines are kept and written at close() beside the file and
//   renamed over it whole, so that a report that fails or is stopped leaves
//   the file it had before, never half a report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/screen/open_window.h"

namespace zq {

// The lines of a text file (LF or CR LF ends): false when it cannot be read.
bool read_text_lines(const std::string& path, std::vector<std::string>& out);

enum class ReportDevice : int { kPrinter = 1, kScreen = 2, kFile = 3 };

class ReportOut {
 public:
  ReportOut() = default;
  ~ReportOut();
  ReportOut(const ReportOut&) = delete;
  ReportOut& operator=(const ReportOut&) = delete;

  // Opens the device (the path is the file's, for kFile; with append the
  // lines go after what the file holds).
  void open(ReportDevice device, std::string path = {}, bool append = false);
  ReportDevice device() const { return device_; }
  bool on_screen() const { return device_ == ReportDevice::kScreen; }
  // The page: width (characters a line) and length (lines a page).
  int width() const { return width_; }
  int length() const { return length_; }

  // One line (its line end added): false once the user stopped the report.
  bool line(std::string_view text);
  // A page break: a form feed on the printer and in a file; on the screen
  // the page is full (it waits for a key, as a full page does).
  bool new_page();
  // The same with the page-eject text given (the form feed's place) on the
  // printer and in a file.
  bool new_page(std::string_view eject);
  // Bytes written as they are, without a line end: control texts for the
  // printer (nothing on the screen).
  bool raw(std::string_view bytes);
  // On the printer: the printing ended and begun again, so that what
  // follows is a print job of its own (nothing elsewhere).
  void restart_printing();
  // On the screen: waits for a key now (false when the user stops); on the
  // other devices nothing.
  bool pause();
  bool stopped() const { return stopped_; }
  // The user stopped the report (from a question of the caller's own).
  void stop() { stopped_ = true; }
  // The lines written since the last page break.
  int lines_used() const { return used_; }

  // Ends the report: the file written (0, or the errno of the failure), the
  // printer closed. A stopped report writes no file.
  int close();
  const std::string& path() const { return path_; }

 private:
  ReportDevice device_ = ReportDevice::kScreen;
  std::string path_, text_;
  OpenWindow window_;
  int width_ = 79, length_ = 24, used_ = 0;
  bool open_ = false, stopped_ = false, printing_ = false;
};

}  // namespace zq
