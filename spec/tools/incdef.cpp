/*
 * Turns the text of an include definition file into entries, lets the user change them and turns
 * them back into text. incdef_edit runs the steps in order: ask_name finds, reads and parses a
 * file into an IncEdit, run_list applies one action after another to its entries, and save writes
 * them. Changes stay in memory until save, which needs the guard that ask_name filled when it read
 * the file. The parser knows its line kinds by fixed letters while the writer takes prefixes from
 * message 379, so those prefixes must keep the letters and colons that the parser expects.
 */
#include "spec/tools/incdef.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/eventloop.h"
#include "shell/input/keycodes.h"
#include "shell/input/keys.h"
#include "shell/input/listbox.h"
#include "shell/modules/guarded_file.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kMsgPrefixes = 379, kMsgHeading = 375;

// Splits at the first colon only, so "J:C:DATA" gives "C:DATA".
std::string after_colon(std::string_view line) {
  size_t colon = line.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(line.substr(colon + 1));
}

// Removing '\r' lets files with CR LF line ends read like those with LF alone. Leading blanks
// stay.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

// Gives exactly width bytes, cutting or padding with blanks, so that the columns of the rows line
// up.
std::string cell(const std::string& text, size_t width) {
  std::string c = text.substr(0, width);
  c.resize(width, ' ');
  return c;
}

// The prefix of line k of message 379, or its default.
std::string prefix(int k) {
  // The index k is the field's place in incdef_text: description, filter, file, condition. It must
  // stay within 0 to 3.
  static const char* const kDefaults[] = {"* ", "G:", "J:", "C:"};
  std::string p = msg_line(kMsgPrefixes, k);
  if (p.empty()) return kDefaults[k];
  if (k == 0 && p.size() < 2) p += ' ';  // the description is read from the third character
  return p;
}

}  // namespace

// Description and filter lines gather in next until a J line completes the entry; a repeated one
// before that replaces the earlier. Line numbers count from 1 and include empty lines, so they
// match what a text editor shows.
IncRead incdef_parse(std::string_view text, size_t most) {
  IncRead r;
  IncEntry next;
  int number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    // A last line without a line end is taken up to the end of the text.
    std::string line = trimmed(std::string(text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos)));
    pos = eol == std::string_view::npos ? text.size() : eol + 1;
    ++number;
    if (line.empty()) continue;
    // The 2 stands for the prefix: a line of 252 bytes still fits the limit of 250, one of 253
    // does not. The first such line is noted and parsing goes on.
    if (line.size() > kIncFieldLimit + 2 && r.too_long == 0) r.too_long = number;
    char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    // A control character other than a tab makes the line unknown, whatever its first letter is.
    bool text_only = std::none_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < ' ' && c != '\t'; });
    // A line beginning with '*' needs no colon, while the three letters do: "JDATA" is passed
    // over.
    bool known = text_only && (kind == '*' || ((kind == 'G' || kind == 'J' || kind == 'C') && line.find(':') != std::string::npos));
    if (!known) {
      if (r.passed_over == 0) r.passed_over = number;
      continue;
    }
    if (kind == '*') {
      // The second character is skipped unread, normally the blank of "* "; a line of one or two
      // characters gives an empty description.
      next.description = line.size() > 2 ? line.substr(2) : std::string();
    } else if (kind == 'G') {
      next.filter = after_colon(line);
    } else if (kind == 'J') {
      // Tested before adding, so exactly most entries fit and the next J line stops the reading.
      if (r.entries.size() >= most) {
        r.too_many = true;
        break;
      }
      next.file = after_colon(line);
      r.entries.push_back(next);
      // Without a fresh entry, the description and filter would carry over to the next data file.
      next = IncEntry{};
    } else if (!r.entries.empty()) {
      // The condition comes after its J line, so it goes to the entry already stored; a second C
      // line replaces the first.
      r.entries.back().condition = after_colon(line);
    }
  }
  return r;
}

std::string incdef_text(const std::vector<IncEntry>& entries) {
  std::string out;
  for (const IncEntry& e : entries) {
    // This order is what the parser relies on: description and filter before the file line, the
    // condition after it. With the default prefixes, an entry with just the file A and the
    // condition X gives "J:A" and "C:X".
    const std::string* fields[] = {&e.description, &e.filter, &e.file, &e.condition};
    for (int k = 0; k < 4; ++k)
      if (!fields[k]->empty()) out += prefix(k) + *fields[k] + "\n";
  }
  return out;
}

// The row is 74 columns wide: 7, 24, 24 and 16 with a blank between them. Longer texts are cut in
// the row, not in the entry.
std::string incdef_row(const IncEntry& e) {
  return cell(e.file, 7) + " " + cell(e.condition, 24) + " " + cell(e.filter, 24) + " " + cell(e.description, 16);
}

std::string incdef_path(std::string_view typed) {
  std::string name(typed);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Compared on the upper-case copy, so "a.inc" stays as typed while "a" becomes "a.INC".
  if (upper.size() < 4 || upper.compare(upper.size() - 4, 4, ".INC") != 0) name += ".INC";
  if (name.find_first_of(":\\/") == std::string::npos) return job_host_path(job_state().data_path[5], name);
  // Both sides of the comparison go through full_path_text, so that they have the same form when
  // path_is_within compares them.
  std::string full = full_path_text(name);
  for (const std::string& dir : job_state().data_path)
    if (!dir.empty() && path_is_within(full, full_path_text(dir))) return full;
  // The configuration directory is accepted as well as the job's data paths.
  if (path_is_within(full, full_path_text(rt_config().config_dir))) return full;
  return {};
}

namespace {

// One edit of a file: its entries and the guard of its save.
struct IncEdit {
  GuardedFile file;
  std::vector<IncEntry> entries;
  bool changed = false;
};

// Each panel call takes a braced list of fixed length, hence the switch on the count. One or two
// values are passed on; with any other count the panel is shown without them.
void say(const PanelCall& call, std::initializer_list<std::string> values) {
  std::vector<StrVar> vars;
  for (const std::string& v : values) vars.emplace_back(vec_copy(v));
  switch (vars.size()) {
    case 1: form_window(call, {vars[0]}); break;
    case 2: form_window(call, {vars[0], vars[1]}); break;
    default: form_window(call); break;
  }
}

// Asks the name until it names a file to edit (a name given is tried
// first without asking): false when cancelled.
bool ask_name(std::string& name, IncEdit& edit) {
  bool ask = name.find_first_not_of(' ') == std::string::npos;
  // Each continue below sets ask, so a name that was refused is not tried again without a
  // question.
  for (;; ask = true) {
    if (ask) {
      // The question opens with the last name tried, which the user can correct instead of typing
      // it anew.
      StrVar typed(vec_copy(name));
      int answer;
      {
        OpenWindow w(form_dialog_open());
        answer = form(kPanelIncdefName, {typed});
      }
      if (answer == kPanelCancelled || answer == kFormInputEnded) return false;
      name = std::string(typed.view());
    }
    if (name.find_first_not_of(' ') == std::string::npos) {
      form_window(kPanelIncdefNoName);
      continue;
    }
    std::string path = incdef_path(name);
    if (path.empty()) {
      say(kPanelIncdefOutside, {name});
      continue;
    }
    // A fresh guard for each try keeps the state of a refused file out of the later save.
    edit.file = GuardedFile{path, false, {}};
    std::string bytes;
    if (!guarded_read(edit.file, path, bytes)) {
      StrVar f(vec_copy(path));
      // Any answer but 1 goes back to the name. On 1 the edit starts with no entries, and this
      // function itself writes nothing.
      if (form_window(kPanelIncdefCreate, {f}) != 1) continue;
      edit.entries.clear();
      return true;
    }
    // The limit passed on is at least 1, so a zero or negative setting does not turn into a huge
    // size_t.
    IncRead r = incdef_parse(bytes, static_cast<size_t>(std::max<int32_t>(1, setting_number(kSettingJobListLimit))));
    if (r.too_many) {
      say(kPanelIncdefTooMany, {path, std::to_string(setting_number(kSettingJobListLimit))});
      continue;
    }
    if (r.too_long) {
      say(kPanelIncdefLineLong, {path, std::to_string(r.too_long)});
      continue;
    }
    // Lines passed over are reported but do not refuse the file, unlike the two cases above.
    if (r.passed_over) say(kPanelIncdefPassedOver, {path, std::to_string(r.passed_over)});
    edit.entries = std::move(r.entries);
    return true;
  }
}

// Edits an entry in the entry panel: false when cancelled.
bool edit_entry(IncEntry& e) {
  // These live outside the loop, so what was typed is still there when the panel returns after an
  // empty file name.
  StrVar file(vec_copy(e.file)), condition(vec_copy(e.condition)), filter(vec_copy(e.filter)),
      description(vec_copy(e.description));
  for (;;) {
    int answer;
    {
      OpenWindow w(form_dialog_open());
      answer = form(kPanelIncdefEntry, {file, condition, filter, description});
    }
    if (answer == kPanelCancelled || answer == kFormInputEnded) return false;
    if (std::string(file.view()).find_first_not_of(' ') == std::string::npos) {
      form_window(kPanelIncdefNoFile);
      continue;
    }
    // The order is that of IncEntry's fields, not of the panel's. The file name alone loses its
    // trailing blanks, and e is untouched until here, so cancelling keeps the old entry.
    e = {std::string(description.view()), std::string(filter.view()), trimmed(std::string(file.view())),
         std::string(condition.view())};
    return true;
  }
}

enum class ListAction { kEdit, kAdd, kDelete, kEnd };

// Any key not named here means the end, so callers must sort out the keys that move the bar first.
ListAction from_key(int k) {
  if (k == kKeyIns || k == kKeyMark) return ListAction::kAdd;
  if (k == kKeyDel || k == kKeyDelete) return ListAction::kDelete;
  if (k == kKeyEnter) return ListAction::kEdit;
  return ListAction::kEnd;
}

StringVector row_text(int index, const void* items) {
  return vec_copy((*static_cast<const std::vector<std::string>*>(items))[static_cast<size_t>(index)]);
}

// The list on the screen: Enter, the insert and delete keys, or the end
// (Esc, accept, cancel).
ListAction list_keys(const std::vector<std::string>& rows, int& current) {
  window_cls();
  std::string heading = expand_key_refs_text(msg_line(kMsgHeading, 0));
  locate(0, 0);
  window_write(heading.data(), static_cast<int>(std::min<size_t>(heading.size(), 80)));
  std::string keys = expand_key_refs_text(msg_line(kMsgHeading, 1));
  locate(window_height(windows_state().current) - 1, 0);
  window_write(keys.data(), static_cast<int>(std::min<size_t>(keys.size(), 80)));
  ListWindow l;
  l.text = row_text;
  l.items = &rows;
  l.count = static_cast<int>(rows.size());
  // The row comes from the previous pass and the list may have shrunk since. For an empty list
  // both bounds are 0.
  l.current = std::clamp(current, 0, std::max(l.count - 1, 0));
  l.no_search = true;
  if (l.count > 0) {
    list_window_init(l, 2, 0, 2, 2, 1);
    list_window_keys(0, l);
  }
  ListAction a = ListAction::kEnd;
  for (;;) {
    // An empty list is never set up as a list window, so its keys are read directly; the insert
    // key can then add the first entry.
    int k = l.count > 0 ? get_key_list(0, l) : get_key(0);
    if (k < 0 || k == kKeyEsc || k == kKeyCancel || k == kKeyAccept) break;
    if (k == kKeyIns || k == kKeyMark || k == kKeyDel || k == kKeyDelete || (k == kKeyEnter && l.count > 0)) {
      a = from_key(k);
      break;
    }
    if (l.count > 0) list_window_keys(k, l);
  }
  // Hands the bar's row back to run_list, both as the entry to act on and as the starting row of
  // the next pass.
  current = l.current;
  if (l.count > 0) list_window_free(l);
  return a;
}

// Without a screen: the rows numbered; a number edits, "Ins" adds, "Del n"
// deletes, an empty line ends.
ListAction list_lines(const std::vector<std::string>& rows, int& current) {
  out_printf("%s\n", msg_line(kMsgHeading, 0).c_str());
  int r = form_list({}, rows, &current, {kKeyIns, kKeyDel});
  if (r == 13) return ListAction::kEdit;
  return r == kKeyIns || r == kKeyDel ? from_key(r) : ListAction::kEnd;
}

void add_entry(IncEdit& edit, int& current) {
  int32_t most = setting_number(kSettingJobListLimit);
  // At the limit nothing is asked: with a limit of 3 and three entries there is a beep, and the
  // list stays as it is.
  if (static_cast<int64_t>(edit.entries.size()) >= most) {
    alarm_beep();
    return;
  }
  IncEntry e;
  if (!edit_entry(e)) return;
  edit.entries.push_back(e);
  current = static_cast<int>(edit.entries.size()) - 1;
  edit.changed = true;
}

void delete_entry(IncEdit& edit, int& current) {
  if (current < 0 || static_cast<size_t>(current) >= edit.entries.size()) return;
  StrVar shown(vec_copy(incdef_row(edit.entries[static_cast<size_t>(current)])));
  if (form_window(kPanelIncdefDelete, {shown}) != 1) return;
  edit.entries.erase(edit.entries.begin() + current);
  // The bar stays in place unless the last row went: with three entries and the bar on 2 it moves
  // to 1. After the sole entry goes, it is 0.
  current = std::max(0, std::min(current, static_cast<int>(edit.entries.size()) - 1));
  edit.changed = true;
}

void run_list(IncEdit& edit) {
  int current = 0;
  for (;;) {
    // The rows are built anew on each pass, because the action before may have changed the
    // entries.
    std::vector<std::string> rows;
    for (const IncEntry& e : edit.entries) rows.push_back(incdef_row(e));
    ListAction a = ui_screen() ? list_keys(rows, current) : list_lines(rows, current);
    if (a == ListAction::kEnd) return;
    if (a == ListAction::kAdd) add_entry(edit, current);
    if (a == ListAction::kDelete) delete_entry(edit, current);
    if (a == ListAction::kEdit && current >= 0 && static_cast<size_t>(current) < edit.entries.size()) {
      IncEntry e = edit.entries[static_cast<size_t>(current)];
      if (edit_entry(e)) {
        edit.entries[static_cast<size_t>(current)] = e;
        edit.changed = true;
      }
    }
  }
}

void save(const IncEdit& edit) {
  if (form_window(kPanelIncdefSave) != 1) return;
  int err = 0;
  // Runs when guarded_save needs leave to replace the file; any answer but 1 refuses.
  auto overwrite = [&] {
    StrVar f(vec_copy(edit.file.path));
    return form_window(kPanelIncdefChanged, {f}) == 1;
  };
  switch (guarded_save(edit.file, incdef_text(edit.entries), overwrite, err)) {
    case GuardedSave::kWritten: say(kPanelIncdefWritten, {edit.file.path}); break;
    case GuardedSave::kKept: break;
    case GuardedSave::kFailed: say(kPanelIncdefNotWritten, {edit.file.path, std::strerror(err)}); break;
  }
}

}  // namespace

// Returns true once the list has ended, even when the user then declines to save.
bool incdef_edit(std::string& name) {
  OpenWindow screen;
  // Declared first in the function, the window stays open behind the dialogs until the edit is
  // over. Without a screen it stays an empty holder.
  if (ui_screen()) screen = OpenWindow(window_open(0, 0, 24, 79, kWinPlain, 0, 0));
  IncEdit edit;
  if (!ask_name(name, edit)) return false;
  run_list(edit);
  save(edit);
  return true;
}

bool incdef_definition_editor(char which, std::string& name) {
  if (which != 'I') return false;
  // The result is dropped: true tells the caller that the letter was handled, also when the user
  // cancelled.
  incdef_edit(name);
  return true;
}

int INCDEF(ModuleCall&) {
  std::string name;
  incdef_edit(name);
  return 1;
}

}  // namespace zq
