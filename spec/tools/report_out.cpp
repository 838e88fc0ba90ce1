/*
 * Passes report lines to the device chosen in open(), counting them in used_, which drives the
 * paging on the screen. Printer text goes out at once between print_start and print_end, while
 * text for a file gathers in memory and reaches the disk in close(). A stop is lasting: once
 * stopped_ is set, line(), raw() and new_page() refuse output until the next open(). Callers open
 * first and close last; the destructor ends a print job still running but writes no file.
 */
#include "spec/tools/report_out.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "runtime/core/output.h"
#include "runtime/files/paths.h"
#include "runtime/net/print.h"
#include "runtime/strings/cp437.h"
#include "shell/core/forms.h"
#include "shell/core/startup.h"
#include "shell/input/keys.h"
#include "shell/input/keycodes.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kMsgMore = 6000;  // the prompt under a full page on the screen
// Text takes rows 0 to 23, so that row 24, the window's last, stays free for the prompt of
// pause().
constexpr int kScreenWidth = 79, kScreenLines = 24;

// A line for the standard output: the code page's characters in UTF-8.
std::string utf8_line(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Where char is signed, a byte such as 0x80 would be negative and pass the test below as ASCII
    // without this cast.
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80) out += c;
    else append_utf8(out, cp437_to_unicode(b));
  }
  return out;
}

}  // namespace

// Lines are added to what out already holds. A line end at the very end of the file starts no
// further line: "a\r\n\nb\n" gives "a", "" and "b".
bool read_text_lines(const std::string& path, std::vector<std::string>& out) {
  std::string bytes;
  if (!read_whole_file(path, bytes)) return false;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t eol = bytes.find('\n', pos);
    if (eol == std::string::npos) eol = bytes.size();
    std::string line = bytes.substr(pos, eol - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
    pos = eol + 1;
  }
  return true;
}

ReportOut::~ReportOut() {
  if (printing_) print_end();
}

void ReportOut::open(ReportDevice device, std::string path, bool append) {
  device_ = device;
  path_ = std::move(path);
  text_.clear();
  if (append && device_ == ReportDevice::kFile) {
    // close() replaces the whole file, so the old text must be in the buffer first. A file that
    // can't be opened leaves the buffer empty.
    std::ifstream in(path_, std::ios::binary);
    if (in) text_.assign(std::istreambuf_iterator<char>(in), {});
  }
  used_ = 0;
  stopped_ = false;
  open_ = true;
  if (device_ == ReportDevice::kScreen) {
    width_ = kScreenWidth;
    length_ = kScreenLines;
    if (ui_screen()) {
      window_ = OpenWindow(window_open(0, 0, 24, 79, kWinPlain, 0, 0));
      window_cls();
    }
    return;
  }
  const PrinterTable& p = startup_state().printer;
  // One column less than the record's width, but at least 20; a width of 0 counts as 80 and gives
  // 79.
  width_ = std::max(20, (p.page_width > 0 ? p.page_width : 80) - 1);
  length_ = std::max(20, p.page_length > 0 ? p.page_length : 66);
  if (device_ == ReportDevice::kPrinter) {
    print_start();
    printing_ = true;
  }
}

bool ReportOut::pause() {
  if (device_ != ReportDevice::kScreen || stopped_ || !ui_screen() || window_.get() < 1) return !stopped_;
  windows_state().current = window_.get();
  std::string more = msg_line(kMsgMore, 0);
  more.resize(kScreenWidth, ' ');
  locate(kScreenLines, 0);
  window_write(more.data(), static_cast<int>(more.size()));
  int k = ui_key();
  if (k < 0 || k == kKeyEsc || k == kKeyCancel) stopped_ = true;
  window_cls();
  used_ = 0;
  return !stopped_;
}

bool ReportOut::new_page() { return new_page("\f"); }

bool ReportOut::new_page(std::string_view eject) {
  if (stopped_) return false;
  if (device_ == ReportDevice::kScreen) return used_ == 0 || pause();
  raw(eject);
  used_ = 0;
  return true;
}

void ReportOut::restart_printing() {
  if (!printing_ || stopped_) return;
  print_end();
  print_start();
}

// Leaves used_ alone, so control texts don't count as lines of the page.
bool ReportOut::raw(std::string_view bytes) {
  if (stopped_) return false;
  if (device_ == ReportDevice::kPrinter) print_raw_text(1, std::string(bytes));
  else if (device_ == ReportDevice::kFile) text_.append(bytes);
  return true;
}

bool ReportOut::line(std::string_view text) {
  if (stopped_) return false;
  switch (device_) {
    case ReportDevice::kPrinter: print_raw_text(1, std::string(text) + "\n"); break;
    case ReportDevice::kFile:
      text_.append(text);
      text_ += '\n';
      break;
    case ReportDevice::kScreen:
      if (!ui_screen() || window_.get() < 1) {
        out_printf("%s\n", utf8_line(text).c_str());
        break;
      }
      // With 24 lines used, pause() clears the window and sets used_ back to 0, so the row given
      // to locate() below stays within 0 to 23.
      if (used_ >= kScreenLines && !pause()) return false;
      windows_state().current = window_.get();
      locate(used_, 0);
      window_write(text.data(), static_cast<int>(std::min<size_t>(text.size(), kScreenWidth + 1)));
      break;
  }
  ++used_;
  return true;
}

int ReportOut::close() {
  if (!open_) return 0;
  open_ = false;
  int err = 0;
  // A report can be printed again: it is replaced whole, without waiting
  // for the disk.
  if (device_ == ReportDevice::kFile && !stopped_) err = replace_output_file(path_, text_);
  // A last page that is only partly full waits too, or the window would close before it could be
  // read.
  if (device_ == ReportDevice::kScreen && !stopped_ && used_ > 0) pause();
  if (printing_) {
    print_end();
    printing_ = false;
  }
  window_.close();
  return err;
}

}  // namespace zq
