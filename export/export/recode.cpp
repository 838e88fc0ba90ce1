// The job's recode file (.RPL in the data directory, read when setting 78
// is on): each line the code of an answer character and the text that
// takes its place in the exported answers. A special answer can so be
// written as a code of its own ("+1": one above the question's codes),
// and an open question's special answer as a text (between the first and
// the last ",").
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "casedata/answers/codechars.h"
#include "export/export/export_internal.h"
#include "runtime/files/install_open.h"
#include "runtime/files/paths.h"
#include "shell/core/jobs.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "spec/compiler/compile.h"

namespace zq {

namespace {

constexpr size_t kRecodeLines = 21;

// The signed number after a leading "+" or "-" (0 without one).
int shift_text(const std::string& t) {
  if (t.size() < 2 || (t[0] != '+' && t[0] != '-') || !std::isdigit(static_cast<unsigned char>(t[1]))) return 0;
  int n = static_cast<int>(std::min(999L, std::strtol(t.c_str() + 1, nullptr, 10)));
  return t[0] == '-' ? -n : n;
}

// The part of a text between its first and its last ",".
std::string between_commas(const std::string& t) {
  size_t first = t.find(','), last = t.rfind(',');
  if (first == std::string::npos || last == first) return {};
  return t.substr(first + 1, last - first - 1);
}

}  // namespace

int export_recode_shift(const ExportRecode& r) { return shift_text(r.text); }

std::string export_recode_label(const ExportRecode& r) {
  std::string t = between_commas(r.text);
  if (!t.empty()) return t;
  t = r.text;
  if (shift_text(t) != 0) t.erase(0, t.find_first_not_of("+-0123456789"));
  t.erase(0, t.find_first_not_of(' '));
  return t;
}

bool export_recodes_read(ExportState& s) {
  s.recodes.clear();
  s.recode_shift = 0;
  s.recode_fault = -1;
  if (!setting_flag(kSettingRecodeFile)) return true;
  s.recode_path = spec_named_path(2, job_state().job_name + ".RPL");
  std::string text;
  if (s.recode_path.empty()) return true;
  if (!read_whole_file(s.recode_path, text)) {
    if (errno == ENOENT) return true;
    s.recode_reason = install_open_reason(errno);
    s.recode_fault = 0;
    return false;
  }
  size_t from = 0;
  int line = 0;
  bool all_shifted = true;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    std::string l = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    from = end == std::string::npos ? text.size() : end + 1;
    ++line;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    size_t at = l.find_first_not_of(' ');
    if (at == std::string::npos) continue;
    size_t digits = l.find_first_not_of("0123456789", at);
    int code = digits == at || digits - at > 3 ? 0 : std::atoi(l.c_str() + at);
    size_t start = digits == std::string::npos || l[digits] != ' ' ? std::string::npos : l.find_first_not_of(' ', digits);
    if (code < 1 || code > 255 || start == std::string::npos || s.recodes.size() == kRecodeLines) {
      s.recodes.clear();
      s.recode_fault = line;
      return false;
    }
    ExportRecode r;
    r.code = static_cast<char>(code);
    r.text = l.substr(start);
    r.text.erase(r.text.find_last_not_of(' ') + 1);
    if (r.text[0] != '+') all_shifted = false;
    s.recode_shift = std::max(s.recode_shift, shift_text(r.text));
    s.recodes.push_back(r);
  }
  // A replacement that is no shift above the codes takes the place of
  // the extra codes.
  if (!all_shifted) s.extra_codes.clear();
  return true;
}

std::string export_recoded(const ExportState& s, std::string_view a, bool coded, int codes, int width, bool quoted) {
  const CodeChars& cc = code_chars();
  std::string out;
  bool in_text = false;
  for (char ch : a) {
    if (static_cast<uint8_t>(ch) == cc.quote) in_text = !in_text;
    const ExportRecode* r = nullptr;
    if (!in_text)
      for (const ExportRecode& x : s.recodes)
        if (x.code == ch) r = &x;
    if (!r) {
      out += ch;
      continue;
    }
    if (!coded) {
      std::string t = between_commas(r->text);
      if (t.size() > static_cast<size_t>(std::max(0, width))) t.resize(static_cast<size_t>(std::max(0, width)));
      out += t;
    } else if (int shift = shift_text(r->text); shift != 0) {
      out += std::to_string(codes + shift);
    } else {
      std::string t = r->text;
      if (t.size() < static_cast<size_t>(width)) t.insert(0, static_cast<size_t>(width) - t.size(), ' ');
      size_t at = t.find_first_not_of(' ');
      bool number = at != std::string::npos && std::isdigit(static_cast<unsigned char>(t[at]));
      out += number || !quoted ? t : "\"" + t + "\"";
    }
  }
  return out;
}

}  // namespace zq
