// Printing from the editor: the marked block on the printer (582 on a
// block), page by page under a heading, and the window's lines on the
// screen with their insert groups written out (626). A line is written in
// its display form (insert groups by their kind); the content of a table
// line's text group and of each sequence group follows on lines of its
// own. A "/" line prints as a tree: each part of its text on a line, the
// conditional groups drawn with the code page's line characters.
//
// On the printer a filter of line-start letters may choose the lines
// (questionnaires and table specifications); a leading "#" puts each
// printed line's number in front of it.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "runtime/core/bytes.h"
#include "runtime/net/print.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "runtime/strings/vstore.h"
#include "shell/core/forms.h"
#include "shell/core/startup.h"
#include "shell/editor/edfile.h"
#include "shell/editor/editor_detail.h"
#include "shell/input/eventloop.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq::editor_detail {

namespace {

constexpr int kMsgMore = 23;
constexpr int kFilterLabel = 19;          // "Line types to print" of message 28
constexpr int kPageLength = 66;           // when the printer gives none
constexpr int kHeadingLines = 3;
constexpr int kPageColumn = 70;
constexpr size_t kTableTextIndent = 17;
// The code page's line characters: vertical bar, corner, T-piece, lower
// corner, and the horizontal after a connector.
constexpr char kBar = '\xB3', kCorner = '\xDA', kTee = '\xC3', kLowerCorner = '\xC0', kAcross = '\xC4';

uint16_t next_of(const EditBuffer& b, uint32_t r) {
  unsigned char rec[kRecordSize];
  edbuf_record_read(b, r, rec);
  return le_u16(rec, kLinkNext);
}

uint16_t previous_of(const EditBuffer& b, uint32_t r) {
  unsigned char rec[kRecordSize];
  edbuf_record_read(b, r, rec);
  return le_u16(rec, kLinkPrev);
}

// The display form of a text for the printer: insert groups by their kind,
// the colour marks left out.
std::string printed_form(std::string_view text) {
  std::string out = without_marks(marked_display(text, 0, std::max(display_width(text), 1)), kScreenMarkByte);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Where the lines go: the printer with its pages, or the screen's window a
// page at a time.
class Listing {
 public:
  virtual ~Listing() = default;
  // False once the user has stopped it.
  virtual bool write(const std::string& text) = 0;
  bool numbers = false;
  int line_number = 0;
  std::string prefix() const {
    if (!numbers) return "";
    std::string n = std::to_string(line_number);
    return std::string(n.size() < 5 ? 5 - n.size() : 0, ' ') + n + ": ";
  }
};

class PrinterListing : public Listing {
 public:
  explicit PrinterListing(std::string file) : file_(std::move(file)) {
    const PrinterTable& p = startup_state().printer;
    per_page_ = p.page_length > kHeadingLines + 1 ? p.page_length : kPageLength;
    print_start();
    heading();
  }
  ~PrinterListing() override { print_end(); }
  PrinterListing(const PrinterListing&) = delete;
  PrinterListing& operator=(const PrinterListing&) = delete;

  bool write(const std::string& text) override {
    print_raw_text(1, text + "\n");
    if (++used_ >= per_page_) {
      ++page_;
      heading();
    }
    int16_t page = static_cast<int16_t>(std::min(page_, 32767)), line = static_cast<int16_t>(std::min(used_, 32767));
    progress_.show(kPanelEditorPrinting, {page, line});
    return true;
  }

 private:
  // From the second page on a form feed first; the file and the page, the
  // time and the date, an empty line.
  void heading() {
    std::string first = file_;
    first.resize(std::max<size_t>(first.size() + 1, kPageColumn), ' ');
    first += "Page: " + std::to_string(page_);
    StrVar clock(time_to_text(time_now())), today(date_text_full());
    std::string time(clock.view().substr(0, 8)), date(today.view());
    print_raw_text(1, (page_ > 1 ? "\f" : "") + first + "\n" + time + " " + date + "\n\n");
    used_ = kHeadingLines;
  }

  std::string file_;
  int per_page_ = kPageLength, used_ = 0, page_ = 1;
  RowProgress progress_;
};

// Message 23 on the window's last row: false when the user stops.
bool more(int window, int row) {
  paint_row(window, row, msg_line(kMsgMore, 0));
  int k = get_key_nomouse(0);
  return k >= 0 && k != kKeyEsc && k != kKeyCancel;
}

class ScreenListing : public Listing {
 public:
  ScreenListing() : window_(window_open(1, 0, text_height(), 79, kWinPlain, 3, 0)), page_(std::max(text_height() - 1, 1)) {
    window_cls();
  }
  ~ScreenListing() override {
    if (going_ && row_ > 0) more(window_.get(), page_);
  }
  ScreenListing(const ScreenListing&) = delete;
  ScreenListing& operator=(const ScreenListing&) = delete;

  bool write(const std::string& text) override {
    if (!going_) return false;
    paint_row(window_.get(), row_++, text.substr(0, 79));
    if (row_ == page_) {
      going_ = more(window_.get(), row_);
      if (going_) window_cls();
      row_ = 0;
    }
    return going_;
  }

 private:
  OpenWindow window_;
  int page_, row_ = 0;
  bool going_ = true;
};

// The contents of a line's table text group and of its sequence groups,
// each a line of its own.
std::vector<std::string> extra_lines(const std::string& text) {
  std::vector<std::string> table, sequences;
  for (size_t at = 0; at < text.size();) {
    if (mark_code_at(text, at) != kMarkGroupOpen || at + 2 >= text.size()) {
      ++at;
      continue;
    }
    size_t end = group_end(text, at);
    std::string content = end >= at + 5 ? text.substr(at + 3, end - at - 5) : std::string();
    if (text[at + 2] == 'B') table.push_back(std::string(kTableTextIndent, ' ') + printed_form(content));
    if (text[at + 2] == '<') sequences.push_back(printed_form(content));
    at = end;
  }
  table.insert(table.end(), sequences.begin(), sequences.end());
  return table;
}

bool print_line(Listing& out, const std::string& text, bool screen) {
  std::string shown = screen ? marked_display(text, 0, 79) : printed_form(text);
  if (!out.write(out.prefix() + shown)) return false;
  for (const std::string& extra : extra_lines(text))
    if (!out.write(out.prefix() + extra)) return false;
  return true;
}

bool starts_nocase(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[i])) != word[i]) return false;
  return true;
}

// A "/" line as a tree: each part on a printed line after "/", a bar for
// each enclosing group beyond the first and, inside a group, its connector.
bool print_tree(Listing& out, const std::string& text, char separator) {
  int depth = 0;
  for (size_t at = 1; at <= text.size();) {
    size_t end = text.find(separator, at);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(at, end - at);
    at = end + 1;
    bool opens = starts_nocase(part, "~IF"), other = starts_nocase(part, "~ELSE"), closes = starts_nocase(part, "~END");
    int enclosing = depth + (opens ? 1 : 0);
    std::string line = out.prefix() + "/";
    for (int i = 1; i < enclosing; ++i) line += std::string(1, kBar) + "   ";
    if (enclosing > 0) {
      if (opens || other || closes) {
        line += std::string(1, opens ? kCorner : other ? kTee : kLowerCorner) + kAcross;
        part.erase(0, 1);
      } else {
        line += std::string(1, kBar) + "   ";
      }
    }
    if (!out.write(line + printed_form(part))) return false;
    if (opens) ++depth;
    if (closes && depth > 0) --depth;
  }
  return true;
}

// The filter of line-start letters asked (none in plain text): false when
// asked off.
bool ask_filter(const EditBuffer& b, std::string& filter, bool& numbers) {
  if (b.file_type != kFileQuestionnaire && b.file_type != kFileTables) return true;
  if (!prompt_line(filter, kFilterLabel, true)) return false;
  if (!filter.empty() && filter[0] == '#') {
    numbers = true;
    filter.erase(0, 1);
  }
  for (char& c : filter) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return true;
}

bool chosen(const std::string& text, const std::string& filter) {
  if (filter.empty()) return true;
  return !text.empty() && filter.find(static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])))) != std::string::npos;
}

}  // namespace

void print_block(EditBuffer& b, uint16_t first_line, uint16_t first_record, uint16_t last_record) {
  std::string filter;
  bool numbers = false;
  if (!ask_filter(b, filter, numbers)) return;
  PrinterListing out(b.file_name.substr(b.file_name.find_last_of("/\\") + 1));
  out.numbers = numbers;
  char separator = static_cast<char>(current_separator());
  int line = first_line;
  for (uint32_t r = first_record; r != 0; r = next_of(b, r), ++line) {
    std::string text = r == b.record ? b.text : edbuf_line_text(b, r);
    out.line_number = line;
    if (chosen(text, filter)) {
      if (!text.empty() && text[0] == '/' && b.file_type == kFileQuestionnaire) print_tree(out, text, separator);
      else print_line(out, text, false);
    }
    if (r == last_record) break;
  }
}

void show_groups_command() {
  EditBuffer& b = buf();
  uint32_t r = b.record;
  for (int up = b.row; up > 0; --up)
    if (uint16_t p = previous_of(b, r); p != 0) r = p;
  {
    ScreenListing out;
    // The window's lines from its top row, down to the end line.
    for (int shown = 0; r != 0 && next_of(b, r) != 0 && shown < text_height() - 1; r = next_of(b, r), ++shown) {
      std::string text = r == b.record ? b.text : edbuf_line_text(b, r);
      if (!print_line(out, text, true)) break;
    }
  }
  redraw_window();
}

}  // namespace zq::editor_detail
