#include "runtime/strings/nocase.h"
#include "shell/core/forms.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "runtime/core/msgfile.h"
#include "runtime/core/output.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "runtime/strings/vstore.h"
#include "shell/core/forms_draw.h"
#include "shell/core/jobs.h"
#include "shell/input/eventloop.h"
#include "shell/screen/session.h"

namespace zq {

namespace {

constexpr int kMessageHeading = 275;  // "Message", followed by the reference
constexpr int kRefLetters = 116;      // the group letters of message references
constexpr int kWrapWidth = 72;
constexpr int kGroupStarts[] = {0, 300, 600, 900, 1200, 1500, 1800, 2100, 2400, 3100, 3400};

std::string value_text(const FormValue& v) { return v.is_text ? v.text : std::to_string(v.number); }

std::string today_text() {
  return format_date("D", nullptr);
}

std::string time_of_day() {
  uint32_t h = time_hundredths() / 100;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", h / 3600, h / 60 % 60, h % 60);
  return buf;
}

// The letters of one "D" directive, values taken in order from *next.
std::string display_letters(std::string_view d, const std::vector<FormValue>& values, size_t* next) {
  std::string out;
  auto take = [&]() -> std::string { return *next < values.size() ? value_text(values[(*next)++]) : ""; };
  for (size_t i = 1; i < d.size(); ++i) {
    switch (d[i]) {
      case 'S': {
        std::string s = take();
        if (i + 1 < d.size() && d[i + 1] == '<') {
          size_t n = 0, j = i + 2;
          while (j < d.size() && std::isdigit(static_cast<unsigned char>(d[j]))) n = n * 10 + (d[j++] - '0');
          s = s.substr(0, n);
        }
        out += s;
        break;
      }
      case 'I': case 'U': out += " " + take() + " "; break;
      case 'i': case 'u': case 'l': out += take(); break;
      case 'c': out += take() == "0" ? " " : "\xFB"; break;
      case 'b': take(); break;
      case 'J': out += job_state().data_name; break;
      case 'G': out += job_state().table_name; break;
      case 'd': out += today_text(); break;
      case 't': out += time_of_day(); break;
      default: break;
    }
  }
  return out;
}

bool is_entry_kind(char k) { return std::strchr("TUFtuLl", k) != nullptr && k != 0; }

}  // namespace

std::string msg_string(int n) {
  if (n <= 0 || n > 0xFFFF) return {};
  return vec_take(msg_text(static_cast<uint16_t>(n)));
}

std::string msg_line(int n, int k) {
  std::string t = msg_string(n);
  size_t pos = 0;
  for (; k > 0 && pos != std::string::npos; --k) {
    pos = t.find('\n', pos);
    if (pos != std::string::npos) ++pos;
  }
  if (pos == std::string::npos || pos > t.size()) return {};
  return t.substr(pos, t.find('\n', pos) - pos);
}

int msg_choice_index(std::string_view word, int msg) {
  std::string t = msg_string(msg);
  size_t pos = 0;
  for (int index = 1; pos <= t.size(); ++index) {
    size_t eol = t.find('\n', pos);
    std::string_view line = std::string_view(t).substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    if (equal_nocase(line, word)) return index;
    if (eol == std::string::npos) break;
    pos = eol + 1;
  }
  return 0;
}

std::string form_ref(int n) {
  int g = 0;
  for (int k = 1; k < static_cast<int>(std::size(kGroupStarts)) && kGroupStarts[k] <= n; ++k) g = k;
  std::string letter = msg_line(kRefLetters, g);
  if (letter.empty()) return std::to_string(n);  // without the group letters, the number itself
  return letter + std::to_string(n - kGroupStarts[g]);
}

std::vector<std::string> form_lines(int msg, FormValues values) {
  std::vector<FormValue> vals(values);
  std::string text = msg_string(msg);
  if (text.empty()) {
    // A message the file does not have: its number and the values, so that
    // nothing the caller meant to show is lost.
    std::string line = "Message " + std::to_string(msg);
    for (const FormValue& v : vals) line += " " + value_text(v);
    return {line};
  }
  std::vector<std::string> lines(1);
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      lines.emplace_back();
      continue;
    }
    if (c == 11) continue;  // a line that continues the screen line
    if (c != '{') {
      lines.back() += c;
      continue;
    }
    size_t end = text.find_first_of("}\n", i);
    std::string_view d = std::string_view(text).substr(i + 1, (end == std::string::npos ? text.size() : end) - i - 1);
    if (!d.empty() && d[0] == 'D') lines.back() += display_letters(d, vals, &next);
    else if (!d.empty() && d[0] == '.') lines.back() += d.substr(1);
    else if (!d.empty() && is_entry_kind(d[0])) lines.back() += kEntryMark, ++next;
    if (end == std::string::npos) break;
    i = text[end] == '\n' ? end - 1 : end;
  }
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

bool ui_screen() { return screen_running(); }

int message_window_open(int msg) {
  std::string t = msg_string(msg);
  if (!ui_screen()) {
    if (!t.empty()) out_printf("\n%s\n", window_title_of(t).c_str());
    return -1;
  }
  return open_text_window(t, {}, 3);
}

void message_window_close(int window) {
  if (window >= 0) window_close_restore_checked(window);
}

void form_show(int msg, FormValues values) {
  std::vector<std::string> lines = form_lines(msg, values);
  if (!ui_screen()) {
    for (const std::string& l : lines) out_printf("%s\n", strip_entry_marks(l).c_str());
    out_flush();
    return;
  }
  draw_lines(lines, 0);
}

int form_prompt(int msg, FormValues values) {
  form_show(msg, values);
  if (!ui_screen()) return -1;
  int k = ui_key();
  return k == 27 || k == kCancelKey ? 0 : -1;
}

int form_window(int msg, FormValues values) {
  std::vector<std::string> lines = wrap_form_lines(form_lines(msg, values), kWrapWidth);
  if (!ui_screen()) {
    for (const std::string& l : lines) out_printf("%s\n", strip_entry_marks(l).c_str());
    out_flush();
    return -1;
  }
  std::string title = msg_string(kMessageHeading);
  title = window_title_of(title.empty() ? "Message" : title) + " " + form_ref(msg);
  int w = open_fitted_window(lines, title, 0);
  draw_lines(lines, 0);
  int k = ui_key();
  window_close_restore_checked(w);
  return k == 27 || k == kCancelKey ? 0 : -1;
}

int ask_text(int heading, int msg, std::string& value, FormValues values, int width) {
  std::vector<std::string> lines = form_lines(msg, values);
  if (!ui_screen()) {
    for (const std::string& l : lines) out_printf("%s", strip_entry_marks(l).c_str());
    if (!value.empty()) out_printf(" [%s]", value.c_str());
    out_write(" ");
    out_flush();
    std::string line;
    if (!read_stdin_line(line)) return 0;
    if (!line.empty()) value = line;
    return 1;
  }
  int w = -1;
  if (heading) w = open_text_window(msg_string(heading), lines, 3, width);
  int result = edit_in_lines(lines, value, width);
  if (w >= 0) window_close_restore_checked(w);
  return result;
}

int ui_key() {
  if (ui_screen()) return get_key(1);
  return out_read_key();
}

}  // namespace zq
