// Drawing helpers of the plain forms: windows fitted to a text, lines drawn
// into the current window, a one-line text editor, and line reads from the
// standard input when there is no screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr char kEntryMark = '\x01';  // where a form's entry line stands
constexpr int kAcceptKey = 513;
constexpr int kCancelKey = 514;
constexpr int kMaxInputLine = 1000;  // longer typed lines are cut

// A window text that begins with its geometry (top, left, bottom, right,
// frame type): true and the numbers; the title is the rest.
bool window_geometry(std::string_view text, int geometry[5], std::string* title);
std::string window_title_of(std::string_view text);
std::string strip_entry_marks(std::string line);

// Opens a framed window of the given title in the middle of the screen, big
// enough for the lines (and width columns), and makes it current.
int open_fitted_window(const std::vector<std::string>& lines, const std::string& title, int width);
// Opens the window a message text describes (its geometry), or a fitted one
// with the text as its title.
int open_text_window(const std::string& text, const std::vector<std::string>& lines, int colour_set,
                     int width = 0);
void window_close_restore_checked(int window);

// Draws the lines from the given row of the current window, each cut to the
// window's width.
void draw_lines(const std::vector<std::string>& lines, int first_row);
// Draws the lines and edits value on the entry line (the line after the
// text when it has none): 1 accepted, 0 cancelled.
int edit_in_lines(const std::vector<std::string>& lines, std::string& value, int width);
// Edits a text on one row of the current window: 1 accepted, 0 cancelled.
int edit_line(int row, int col, int width, std::string& value);

// Lines longer than width broken at their last blank before it.
std::vector<std::string> wrap_form_lines(const std::vector<std::string>& lines, size_t width);

// A line from the standard input without its line end; false at its end.
bool read_stdin_line(std::string& line);

}  // namespace zq
