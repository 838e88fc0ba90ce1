// WINSET: edits the interview window settings file (.IWS): the pop-up
// windows the interview opens, each with its place, size, frame, list
// layout and title, and the entries listed in them. The installation's
// file is DEFAULT.IWS in data path 3; a job's own is the job name + ".IWS"
// in data path 5, made from the default the first time it is saved.
//
// The file is text. The lines before the first line that ends in "/" are
// not used (a save writes an empty line and "/" in their place); after it
// come the sections, each ending with a line that ends in "/". A section's
// first line defines its window:
//   D top,left,bottom,right,frame,list flags,layout,title[^extra]
// (each number a sum or product of terms, "2+3", taken from left to
// right; frame bits 0-2 the frame style; layout: low byte the item width,
// 0 meaning 8, high byte 1 when entries are shown without their number).
// The other lines are entries, "nn text" or "nn/m text" (nn two digits), or
// remarks (lines ending in ";") and blank lines, which are kept unlisted.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/core/modules.h"

namespace zq {

constexpr int kIwsSections = 6;
constexpr int kIwsMostLines = 999;

// The held lines of a settings file: the line that ends the unused lines
// first, then the sections.
struct IwsFile {
  std::vector<std::string> lines;
  size_t first_line = 0;  // the file's line number of the first held line
  // The lines before the first line that ends in "/" (the file's comments),
  // not read, written back as they were.
  std::vector<std::string> head;
};

// A section: its definition line and the index after its end line.
struct IwsSection {
  size_t first = 0, end = 0;
};

// What is wrong with a file, and where (line 0: the file as a whole).
struct IwsProblem {
  int line = 0;
  std::string what;
};

// A window definition as numbers.
struct IwsWindow {
  int top = 0, left = 0, bottom = 0, right = 0, frame = 0, list_flags = 0, layout = 0;
  std::string title, extra;
  bool has_extra = false;
};

// An entry line.
struct IwsEntry {
  int number = 0, second = -1;  // second -1: none
  std::string text;
};

// Where the installation's and a job's settings files are.
std::string iws_default_path();
std::string iws_job_path(const std::string& job);

// Reads the file's text into held lines: an empty problem when it is
// sound; a file of five sections gets the sixth from message 1873.
IwsProblem iws_parse(const std::string& text, IwsFile& file, size_t most_lines);
// The sections of the held lines.
std::vector<IwsSection> iws_sections(const IwsFile& file);
// The text written back: an empty line, "/", then the held lines after the first.
std::string iws_text(const IwsFile& file);

// A number written as terms joined by "+" and "*", left to right; false
// when it is not one.
bool iws_number(const std::string& text, int& value);
bool iws_window_parse(const std::string& line, IwsWindow& w);
std::string iws_window_line(const IwsWindow& w);
// Frame style bits 0-2.
inline bool iws_framed(const IwsWindow& w) { return (w.frame & 7) != 0; }
inline int iws_item_width(const IwsWindow& w) { return (w.layout & 0xFF) == 0 ? 8 : (w.layout & 0xFF); }
inline bool iws_text_mode(const IwsWindow& w) { return (w.layout >> 8) == 1; }

// A line that is not listed: blank, or a remark.
bool iws_unlisted(const std::string& line);
bool iws_entry_parse(const std::string& line, IwsEntry& e);
std::string iws_entry_line(const IwsEntry& e);
// True when entry number n may stand in the section (1 to 6; 6 takes any).
bool iws_entry_allowed(int section, int n);

// One edit of a settings file: where it is written, what was there when
// it was read (absent or its bytes) and the held lines.
struct IwsEdit {
  std::string path;
  bool existed = false;
  std::string before;
  IwsFile file;
};

// Reads source under the path lock of the edit's path (the file written
// at the end; a job's first file is read from the default): a problem at
// line -1 when it cannot be read, 0 for the file as a whole, else a line.
IwsProblem iws_load(IwsEdit& edit, const std::string& source, size_t most_lines);

enum class IwsSaved { kWritten, kKept, kFailed };
// Writes the held lines under the path lock, held from the second reading
// to the replacement. When the file is no longer what the edit read (another
// station saved it meanwhile), overwrite is asked, still under the lock:
// false keeps the other station's file. kFailed sets err to the errno.
IwsSaved iws_save(const IwsEdit& edit, const std::function<bool()>& overwrite, int& err);

// The window editor of a section: moves and sizes its window on the
// screen, sets its title, text mode and item width; false when it could
// not run (said so) or the keys ended, true when the definition is rebuilt.
bool winset_window(int section, IwsFile& file, const std::string& name);
// The entry editor of a section: adds, changes and deletes its entries;
// true (the save is asked for after it).
bool winset_entries(IwsFile& file, int section, const std::string& name);

int WINSET(ModuleCall& call);

}  // namespace zq
