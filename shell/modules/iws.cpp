// The interview window settings file: its lines, sections, window
// definitions and entries, read and written as text.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/modules/guarded_file.h"
#include "shell/modules/winset.h"

namespace zq {

namespace {

constexpr int kMsgSixthSection = 1873;
constexpr size_t kMostLineBytes = 256;

// Tests the last character only: a title or an entry text that ends in "/" closes its section as
// well as a bare "/" does.
bool ends_section(const std::string& line) { return !line.empty() && line.back() == '/'; }

std::string trim_right(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  return s;
}

// A line of text bytes: no control characters but the tab.
bool text_line(const std::string& line) {
  for (unsigned char c : line)
    if ((c < 32 && c != '\t') || c == 127) return false;
  return line.size() <= kMostLineBytes;
}

// Lines come back without trailing blanks, tabs or carriage returns, so "/ \r\n" still counts as
// an end line. A final newline adds no empty line: "a\n" gives one line, "a\n\n" gives two.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    out.push_back(trim_right(text.substr(at, end == std::string::npos ? std::string::npos : end - at)));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// Digits only, at most max_digits of them.
bool digits(const std::string& s, size_t max_digits, int& value) {
  // The length limit also keeps value within an int; the callers pass 2 or 5. On a non-digit,
  // value is left partly built, so use it only after true.
  if (s.empty() || s.size() > max_digits) return false;
  value = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// The lines of the section the message gives, appended to a file of five.
void add_sixth_section(IwsFile& file) {
  for (int k = 0;; ++k) {
    std::string l = trim_right(msg_line(kMsgSixthSection, k));
    if (l.empty()) return;
    file.lines.push_back(l);
    if (ends_section(l)) return;
  }
}

// Checks one section: its first line must be the window definition, and the lines up to its end
// line must be entries or unlisted lines. An empty what in the result means no problem.
IwsProblem section_problem(const IwsFile& file, const IwsSection& s, size_t first_line) {
  auto line_no = [&](size_t i) { return static_cast<int>(first_line + i); };
  IwsWindow w;
  if (!iws_window_parse(file.lines[s.first], w))
    return {line_no(s.first), "not a window definition (D, 7 numbers, commas, title)"};
  for (size_t i = s.first + 1; i + 1 < s.end; ++i) {
    IwsEntry e;
    if (!iws_unlisted(file.lines[i]) && !iws_entry_parse(file.lines[i], e))
      return {line_no(i), "not an entry (two digits, a blank and the text)"};
  }
  return {};
}

}  // namespace

std::string iws_default_path() { return job_host_path(job_state().data_path[3], "DEFAULT.IWS"); }
std::string iws_job_path(const std::string& job) { return job_host_path(job_state().data_path[5], job + ".IWS"); }

IwsProblem iws_parse(const std::string& text, IwsFile& file, size_t most_lines) {
  file.lines.clear();
  file.head.clear();
  std::vector<std::string> all = split(text);
  size_t start = 0;
  while (start < all.size() && !ends_section(all[start])) ++start;
  if (start == all.size()) return {0, "no line ends in \"/\": the file holds no sections"};
  for (size_t i = start; i < all.size(); ++i)
    if (!text_line(all[i])) return {static_cast<int>(i + 1), "not a line of text (control characters, or too long)"};
  if (all.size() - start > most_lines)
    return {0, "more than " + std::to_string(most_lines) + " lines: the file is too long to edit"};
  file.lines.assign(all.begin() + static_cast<long>(start), all.end());
  file.head.assign(all.begin(), all.begin() + static_cast<long>(start));
  size_t first_line = start + 1;
  file.first_line = first_line;
  std::vector<IwsSection> sections = iws_sections(file);
  // Without sections only the start line is accounted for, hence 1. Anything left after the last
  // end line counts as cut short, even a blank line.
  size_t ended = sections.empty() ? 1 : sections.back().end;
  if (ended < file.lines.size())
    return {static_cast<int>(first_line + ended), "the last section has no end line: the file is cut short"};
  for (const IwsSection& s : sections)
    if (IwsProblem p = section_problem(file, s, first_line); !p.what.empty()) return p;
  if (sections.size() == 5) add_sixth_section(file);
  return {};
}

// Each section is a half-open range that includes its end line; lines[0], the start line, belongs
// to none. The ranges are indexes into file.lines, so they must be computed again once lines are
// added or removed.
std::vector<IwsSection> iws_sections(const IwsFile& file) {
  std::vector<IwsSection> out;
  size_t first = 1;
  for (size_t i = 1; i < file.lines.size(); ++i)
    if (ends_section(file.lines[i])) {
      out.push_back({first, i + 1});
      first = i + 1;
    }
  return out;
}

std::string iws_text(const IwsFile& file) {
  // The comments at the head are kept; a file without them gets an empty line.
  std::string out;
  for (const std::string& l : file.head) out += l + "\n";
  // The start line is written as a bare "/" whatever lines[0] holds. The empty line put before it
  // is read back as a head of one line, so repeated saves don't add more.
  out += file.head.empty() ? "\n/\n" : "/\n";
  for (size_t i = 1; i < file.lines.size(); ++i) out += file.lines[i] + "\n";
  return out;
}

// Evaluates strictly from left to right, without precedence: "2+3*4" is (2+3)*4 = 20. Blanks
// around a term are allowed, an empty term as in "3+" is not. value is set only on success.
bool iws_number(const std::string& text, int& value) {
  long total = 0;
  char op = '+';
  size_t at = 0;
  for (;;) {
    size_t end = text.find_first_of("+*", at);
    std::string term = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    size_t b = term.find_first_not_of(' '), e = term.find_last_not_of(' ');
    int n = 0;
    if (b == std::string::npos || !digits(term.substr(b, e - b + 1), 5, n)) return false;
    total = op == '+' ? total + n : total * n;
    // Checked after each step, so a later factor can't bring a total back into range: "70000*0" is
    // refused.
    if (total > 65535) return false;
    if (end == std::string::npos) break;
    op = text[end];
    at = end + 1;
  }
  value = static_cast<int>(total);
  return true;
}

// Each of the seven numbers needs its own comma, so the title may contain commas itself.
// "D2,4,1+2*5,70,1,0,0,List^x" gives bottom 15, title "List" and extra "x". On failure w may be
// partly filled.
bool iws_window_parse(const std::string& line, IwsWindow& w) {
  if (line.empty() || line[0] != 'D') return false;
  int* numbers[7] = {&w.top, &w.left, &w.bottom, &w.right, &w.frame, &w.list_flags, &w.layout};
  size_t at = 1;
  for (int* n : numbers) {
    size_t comma = line.find(',', at);
    if (comma == std::string::npos || !iws_number(line.substr(at, comma - at), *n)) return false;
    at = comma + 1;
  }
  std::string rest = line.substr(at);
  size_t caret = rest.find('^');
  // Kept apart from extra so that a title followed by a bare "^" is written back with it.
  w.has_extra = caret != std::string::npos;
  w.title = rest.substr(0, caret);
  w.extra = w.has_extra ? rest.substr(caret + 1) : std::string();
  return true;
}

// Numbers are written as values: a bottom read as "1+2*5" comes out as 15.
std::string iws_window_line(const IwsWindow& w) {
  std::string out = "D";
  for (int n : {w.top, w.left, w.bottom, w.right, w.frame, w.list_flags, w.layout}) out += std::to_string(n) + ",";
  out += w.title;
  if (w.has_extra) out += "^" + w.extra;
  return out;
}

bool iws_unlisted(const std::string& line) {
  // The blank test must come first, because back() on an empty line is undefined.
  return line.find_first_not_of(' ') == std::string::npos || line.back() == ';';
}

// "07/123 Name" gives number 7, second 123 and text "Name"; without a slash second is -1. A single
// digit is accepted too, and iws_entry_line writes it back with a leading zero.
bool iws_entry_parse(const std::string& line, IwsEntry& e) {
  size_t blank = line.find(' ');
  std::string numbers = line.substr(0, blank);
  size_t slash = numbers.find('/');
  e.second = -1;
  if (!digits(numbers.substr(0, slash), 2, e.number)) return false;
  if (slash != std::string::npos && !digits(numbers.substr(slash + 1), 5, e.second)) return false;
  e.text = blank == std::string::npos ? std::string() : line.substr(blank + 1);
  return true;
}

std::string iws_entry_line(const IwsEntry& e) {
  std::string out = (e.number < 10 ? "0" : "") + std::to_string(e.number);
  if (e.second >= 0) out += "/" + std::to_string(e.second);
  return out + " " + e.text;
}

// Tells whether entry number n may stand in the section, counted from 1. Section kIwsSections
// takes any number; for the others a number found in no rule is refused.
bool iws_entry_allowed(int section, int n) {
  struct Rule {
    int from, to;
    unsigned sections;  // bit k: section k
  };
  // kAll has bits 1 to 6 set. For 92 the mask is bits 2 and 3, so sections 2 and 3 allow it and
  // section 4 doesn't.
  constexpr unsigned kAll = 0x7E, kTwo = 1u << 2;
  static constexpr Rule kRules[] = {
      {7, 7, kAll},   {11, 13, kAll},  {15, 15, kAll}, {25, 25, kAll}, {82, 82, kAll}, {88, 90, kAll},
      {96, 97, kAll}, {99, 99, kAll},  {2, 2, kTwo},   {8, 9, kTwo},   {16, 17, kTwo}, {22, 22, kTwo},
      {27, 29, kTwo}, {83, 87, kTwo},  {91, 91, kTwo}, {93, 95, kTwo}, {98, 98, kTwo}, {14, 14, kAll & ~kTwo},
      {21, 21, 1u << 3}, {92, 92, kTwo | 1u << 3}, {24, 24, 1u << 4 | 1u << 5},
  };
  if (section == kIwsSections) return true;
  if (section < 1 || section > kIwsSections) return false;
  for (const Rule& r : kRules)
    if (n >= r.from && n <= r.to) return (r.sections >> section) & 1u;
  return false;
}

// The text is read from source, which may differ from edit.path, where iws_save writes. Line -1
// marks a failed read, as opposed to a problem in the text; existed and before are already stored
// when the parse reports one.
IwsProblem iws_load(IwsEdit& edit, const std::string& source, size_t most_lines) {
  std::string bytes;
  GuardedFile f{edit.path, false, {}};
  if (!guarded_read(f, source, bytes)) return {-1, std::strerror(errno)};
  edit.existed = f.existed;
  edit.before = std::move(f.before);
  return iws_parse(bytes, edit.file, most_lines);
}

// Rebuilds the guard from what iws_load stored in edit, so an edit must be loaded before it is
// saved.
IwsSaved iws_save(const IwsEdit& edit, const std::function<bool()>& overwrite, int& err) {
  GuardedFile f{edit.path, edit.existed, edit.before};
  switch (guarded_save(f, iws_text(edit.file), overwrite, err)) {
    case GuardedSave::kWritten: return IwsSaved::kWritten;
    case GuardedSave::kKept: return IwsSaved::kKept;
    case GuardedSave::kFailed: break;
  }
  return IwsSaved::kFailed;
}

}  // namespace zq
