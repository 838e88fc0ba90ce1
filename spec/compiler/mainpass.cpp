// The main pass: every line of the specification, by its type.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/core/rtconfig.h"
#include "runtime/files/paths.h"
#include "runtime/strings/nocase.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "shell/core/textlines.h"
#include "shell/editor/edfile.h"
#include "shell/editor/layout.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/compiler/reader.h"

namespace zq {

std::string spec_named_path(int data_path, std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos || name.find_first_of("/\\:") != std::string_view::npos)
    return {};
  return job_host_path(job_state().data_path[static_cast<size_t>(data_path)], name);
}

namespace {

constexpr int kMsgPragmaNames = 1559;
constexpr int kMsgPragmaTexts = 1560;
constexpr int kIncludeColumn = 9;
constexpr int kLastLabel = 98;

// A pragma line ("*pragma name"): its position in message 1559 sets what it
// stands for, and its line of message 1560 is listed in its place.
void pragma_line(const std::string& line) {
  CompileState& c = compile_state();
  std::string name(trim_end(std::string_view(line).substr(8)));
  name.erase(0, name.find_first_not_of(' '));
  int k = msg_choice_index(name, kMsgPragmaNames);
  if (k == 0) {
    compile_say(kPanelUnknownPragma, {name});
    compile_where(0);
    return;
  }
  SpecReaderState& r = spec_reader();
  switch (k) {
    case 1: c.highest_is_largest = false; break;
    case 2: c.highest_is_largest = true; break;
    case 3: c.warn_generated = true; break;
    case 4: c.warn_generated = false; break;
    case 5: c.first_cached = static_cast<uint16_t>(std::min<uint32_t>(c.rec + 1, kVqMaxRecords)); break;
    case 6: c.order_warning = true; break;
    case 7: c.order_warning = false; break;
    case 8: r.quiet = true; break;
    case 9: r.quiet = false; break;
    case 10: c.quiet_expression = true; break;
    default: break;
  }
  spec_list_line(msg_line(kMsgPragmaTexts, k - 1));
}

void comment_line(const std::string& line) {
  std::string_view l = line;
  if (l.size() > 8 && equal_nocase(l.substr(1, 7), "pragma ")) {
    pragma_line(line);
    return;
  }
  spec_list_line(line);
}

}  // namespace

IncludeOpen spec_include_open_line(std::string_view line, std::string& name) {
  std::string_view rest = line.size() > kIncludeColumn ? line.substr(kIncludeColumn) : std::string_view{};
  size_t end = rest.find('(');
  if (end == std::string_view::npos) end = rest.find(' ');
  name = std::string(rest.substr(0, end));
  std::string path = spec_named_path(0, name + ".SPC");
  if (path.empty() || !file_exists_text(path)) return IncludeOpen::kMissing;
  for (const SpecReaderState::Level& lv : spec_reader().chain)
    if (lv.buffer && same_edit_file(lv.buffer->file_name, path)) return IncludeOpen::kItself;
  if (free_handle_slot() == 0) return IncludeOpen::kNoSlot;
  return spec_include_open(path) ? IncludeOpen::kOpened : IncludeOpen::kMissing;
}

void spec_include_line(const std::string& line) {
  std::string name;
  spec_list_line(line);
  switch (spec_include_open_line(line, name)) {
    case IncludeOpen::kOpened: spec_progress(line); return;
    case IncludeOpen::kMissing:
      compile_error(1, kPanelNoFileMatches, {name + ".SPC"});
      compile_stopped() = true;
      return;
    case IncludeOpen::kItself:
      compile_error(1, kPanelIncludeItself, {name + ".SPC"});
      compile_stopped() = true;
      return;
    case IncludeOpen::kNoSlot: compile_error(1, kPanelNoIncludeSlot, {name}); return;
  }
}

namespace {

void label_line(const std::string& line) {
  CompileState& c = compile_state();
  int n = field_number(line, 1);
  if (n < 0 || n > kLastLabel) return;  // the field check reported it
  c.labels[static_cast<size_t>(n)] = field_text(line, 11);
  c.label_set[static_cast<size_t>(n)] = true;
  if (n == 0) c.ask_sequence_place = spec_place();
}

// A computation line: each number n followed by 'S' names system variable
// n, question M - n (in the fixed fields the number takes the field's
// place and the 'S' stays; in the text the 'S' goes); the number fields
// are zero-filled.
void computation_line(std::string& line) {
  CompileState& c = compile_state();
  int w = c.w;
  bool plain = field_char(line, 2) == '=';
  bool allowed = !plain && field_char(line, 4) == 'S';
  size_t text_at = static_cast<size_t>(field_col_w(11, w));
  auto digit = [&](size_t k) { return k < line.size() && std::isdigit(static_cast<unsigned char>(line[k])); };
  std::string out;
  for (size_t i = 0; i < line.size();) {
    size_t j = i;
    while (digit(j)) ++j;
    if (i == 0 || j == i || digit(i - 1) || j >= line.size() || line[j] != 'S') {
      out.append(line, i, std::max<size_t>(j - i, 1));
      i = std::max(j, i + 1);
      continue;
    }
    int n = std::atoi(line.substr(i, j - i).c_str());
    if (n < 1 || n > 99) {
      compile_error(0, kPanelSystemVariableRange, {n});
      out.append(line, i, j - i);
      i = j;
      continue;
    }
    if (!(allowed && i < 10)) compile_error(0, kPanelSystemVariable, {n});
    std::string v = std::to_string(c.M - n);
    size_t width = j - i;
    if (i < text_at) {
      while (!out.empty() && out.back() == ' ' && width < v.size()) {
        out.pop_back();
        ++width;
      }
      i = j;
    } else {
      i = j + 1;
    }
    out += v;
  }
  line = out;
  if (!field_text(line, 1).empty() && !plain) {
    for (int k = 1; k <= 9; k += 2) {
      size_t a = static_cast<size_t>(field_col_w(k, w));
      for (size_t p = a; p + 1 < a + static_cast<size_t>(w) && p < line.size() && line[p] == ' '; ++p) line[p] = '0';
    }
  }
  spec_field_check(line, c.qn);
  item_step(line, '=');
}

bool line_kind_allowed(char type) {
  EditBuffer* b = spec_reader().chain.empty() ? nullptr : spec_reader().chain.back().buffer;
  return layout_find(b ? b->file_type : 0, type) >= 0;
}

void dispatch(std::string& line) {
  CompileState& c = compile_state();
  char type = line[0];
  // The lines of a refused question line (it was reported) are passed over.
  if (c.refused && std::strchr("/=ACGSV", type) && !line.starts_with("/INCLUDE ")) return;
  switch (type) {
    case '*': comment_line(line); return;
    case '/':
      if (line.starts_with("/INCLUDE ")) spec_include_line(line);
      else text_line(line);
      return;
    case '=': computation_line(line); return;
    case 'A':
      spec_field_check(line, c.qn);
      spec_progress(line);
      item_step(line, 'A');
      return;
    case 'C': code_line(line); return;
    case 'G': {
      spec_field_check(line, c.qn);
      if (field_char(line, 10) == 'P') {
        std::string list(trim_end(field_text(line, 11), " ,"));
        c.presentation += list + ",";
      } else {
        ++c.group_count;
      }
      c.checks_due = true;
      item_step(line, 'G');
      return;
    }
    case 'J': {
      // Jump and loop lines are checked when the closing pass writes them.
      add_jump(line);
      return;
    }
    case 'L':
      spec_field_check(line, c.qn);
      label_line(line);
      spec_list_line(line);
      return;
    case 'Q': question_line(line); return;
    case 'R': add_loop(line); return;
    case 'S':
      spec_field_check(line, c.qn);
      if (table_full(c.subgroups.size(), setting_number(kSettingSubGroupLimit), kSettingSubGroupLimit.n, 17)) return;
      c.subgroups.push_back(line);
      c.subgroup_high = std::max(c.subgroup_high, field_number(line, 3));
      c.checks_due = true;
      item_step(line, 'S');
      return;
    case 'V': {
      spec_field_check(line, c.qn);
      size_t at = static_cast<size_t>(field_col_w(11, c.w));
      if (line.size() > at && line[at] == '*') line.replace(at, 1, "!a_!");
      item_step(line, 'V');
      return;
    }
    case 'E':
      // A line typed with E ends nothing: only the end of the file does.
      compile_error(0, kPanelStrayEnd);
      return;
    default:
      if (!line_kind_allowed(type)) {
        compile_error(1, kPanelLineType, {std::string(1, type)});
        return;
      }
      store_line(line);
      spec_list_line(line);
      return;
  }
}

}  // namespace

// A tab among the fixed columns (before the text field) moves every field
// after it: a file its editor indented with tabs would give a fault for
// each field of each line. The first such line is said once, and the
// check stops there.
bool tab_in_fields(const std::string& line) {
  size_t tab = line.find('\t');
  if (tab == std::string::npos || tab >= static_cast<size_t>(field_col_w(11, compile_state().w))) return false;
  compile_error(1, kPanelTabInFields, {});
  compile_stopped() = true;
  return true;
}

void main_pass() {
  SpecReaderState& r = spec_reader();
  while (!compile_stopped() && spec_next_line(true)) {
    std::string line = r.line;
    if (line.empty()) continue;
    if (line[0] != '*' && tab_in_fields(line)) break;
    check_pending_expression();
    if (compile_stopped()) break;
    if (r.at_end) {
      if (spec_include_close()) {
        spec_progress("");
        continue;
      }
      return;
    }
    dispatch(line);
  }
}

}  // namespace zq
