// BINDERY's operations from text files: users added, changed and deleted
// by the command lines of an import file, and the user list replaced from
// the interviewer list.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

#include "runtime/core/bytes.h"
#include "runtime/net/locks.h"
#include "runtime/strings/vstr.h"
#include "shell/core/forms.h"
#include "shell/panels/engine.h"
#include "shell/screen/open_window.h"
#include "shell/panels/panel_calls.h"
#include "shell/users/bindery.h"
#include "shell/users/bnd.h"

namespace zq {

namespace {

constexpr int kMsgCommands = 369, kMsgFields = 370;
enum Command { kAdd = 1, kDelete = 2, kChange = 3 };
enum Field { kName = 1, kCode = 2, kSecond = 3, kGroupNames = 4 };
constexpr size_t kLineMax = 128;
constexpr size_t kInterviewersMax = 1000;

// The lines of a text file; false, said so, when it cannot be read.
bool read_lines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in || !std::filesystem::is_regular_file(path)) {
    StrVar name(vec_copy(path));
    form_window(kPanelListUnreadable, {name});
    return false;
  }
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return true;
}

void say_line(const PanelCall& call, size_t line, int number) {
  int16_t at = static_cast<int16_t>(line + 1);
  int32_t n = number;
  form_window(call, {at, n});
}

BndUserEntry* user_numbered(BndTables& t, int number) {
  for (BndUserEntry& u : t.users)
    if (u.number == number) return &u;
  return nullptr;
}

std::string first_word(const std::string& line, std::string* rest) {
  size_t blank = line.find(' ');
  *rest = blank == std::string::npos ? std::string() : text_trim(line.substr(blank + 1));
  return line.substr(0, blank);
}

constexpr int kMsgImportProblems = 7658, kMsgExportHead = 7656, kMsgImportWindow = 7659;
enum Problem {
  kNumberUsed = 0,
  kNotThere = 1,
  kNoSuchGroup = 2,
  kCodeNotHash = 3,
  kRegisterFull = 4,
  kMoreProblems = 5,  // the line before the count of reasons not shown
  kNameUsed = 6,
  kNoNumber = 7,
};

// What an import did, said once at its end: the users added, changed and
// deleted, and every line not applied, with its reason.
struct ImportReport {
  int32_t added = 0, changed = 0, deleted = 0, not_applied = 0;
  std::vector<std::string> problems;
  bool told_full = false;  // a full register is said at its first line only
  bool name_refused = false;  // the block just applied had a name another user has
  void problem(size_t line, int number, Problem p, const std::string& more = {}) {
    ++not_applied;
    if (p == kRegisterFull && std::exchange(told_full, true)) return;
    problems.push_back("Line " + std::to_string(line + 1) + ", user " + std::to_string(number) + ": " +
                       msg_line(kMsgImportProblems, p) + more);
  }
};

// The group set of blank-separated group names, ignoring case; a name of
// several words is taken where the words that follow make it (the longest
// such name first). False, with the first word that begins no group's name
// in unknown, when a name is not a group's.
bool groups_of_names(const BndTables& t, std::string_view names, std::string& set, std::string& unknown) {
  set.assign(kBndSetBytes, '\0');
  while (!names.empty()) {
    while (!names.empty() && names.front() == ' ') names.remove_prefix(1);
    if (names.empty()) break;
    const BndGroupEntry* best = nullptr;
    for (const BndGroupEntry& g : t.groups) {
      size_t n = g.name.size();
      bool whole = n <= names.size() && (n == names.size() || names[n] == ' ');
      if (n && whole && text_compare_nocase(g.name, names.substr(0, n)) == 0 && (!best || n > best->name.size()))
        best = &g;
    }
    if (!best) {
      unknown = std::string(names.substr(0, names.find(' ')));
      return false;
    }
    set_group(set, best->number, true);
    names.remove_prefix(best->name.size());
  }
  return true;
}

// One field line of a block; an import carries a code only as its hash.
void apply_field(BndTables& t, BndUserEntry& u, const std::string& line, size_t at, ImportReport& r) {
  std::string value;
  int field = msg_choice_index(first_word(line, &value), kMsgFields);
  // Users are told apart by their names at sign-on: a name another user
  // has is refused here, as it is when typed.
  if (field == kName && bindery_name_taken(t, &u, value)) {
    r.problem(at, u.number, kNameUsed, " " + value);
    r.name_refused = true;
  } else if (field == kName) {
    u.text = text_join(value, text_second(u.text));
  }
  if (field == kSecond) u.text = text_join(text_name(u.text), value);
  if (field == kGroupNames) {
    std::string set, unknown;
    if (groups_of_names(t, value, set, unknown)) u.groups = set;
    else r.problem(at, u.number, kNoSuchGroup, " " + unknown);
  }
  if (field != kCode) return;
  if (value.empty()) {
    u.code_cleared = true;
    u.has_new_code = false;
  } else if (code_hash_parse(value, u.new_code)) {
    u.has_new_code = true;
  } else {
    r.problem(at, u.number, kCodeNotHash);
  }
}

// The block after a command line, when there is one: applied to the user
// (or skipped without one). The index of the block's last line.
size_t block(BndTables& t, BndUserEntry* u, const std::vector<std::string>& lines, size_t i, ImportReport& r) {
  if (i + 1 >= lines.size() || text_trim(lines[i + 1]).rfind('{', 0) != 0) return i;
  size_t k = i + 2;
  for (; k < lines.size(); ++k) {
    std::string l = text_trim(lines[k]);
    if (l.rfind('}', 0) == 0) break;
    if (u && !l.empty()) apply_field(t, *u, l, k, r);
  }
  return k;
}

// An add command: the new user, or none (said) when the number is taken or
// the register is full.
BndUserEntry* add_user(BndTables& t, int number, size_t line, ImportReport& r) {
  if (user_numbered(t, number)) {
    r.problem(line, number, kNumberUsed);
    return nullptr;
  }
  if (t.users.size() >= static_cast<size_t>(kBndUsersMax)) {
    r.problem(line, number, kRegisterFull);
    return nullptr;
  }
  t.users.push_back(BndUserEntry{});
  t.users.back().number = static_cast<uint16_t>(number);
  ++r.added;
  return &t.users.back();
}

void say_report(const std::string& path, const ImportReport& r) {
  constexpr size_t kProblemsShown = 12;
  std::string problems;
  for (size_t i = 0; i < r.problems.size() && i < kProblemsShown; ++i) problems += "\n " + r.problems[i];
  if (r.problems.size() > kProblemsShown)
    problems += "\n " + msg_line(kMsgImportProblems, kMoreProblems) + " " + std::to_string(r.problems.size() - kProblemsShown);
  StrVar name(vec_copy(path)), shown(vec_copy(problems));
  int32_t added = r.added, changed = r.changed, deleted = r.deleted, left = r.not_applied;
  OpenWindow w(form_window_open(kMsgImportWindow));
  form(kPanelUsersImported, {name, added, changed, deleted, left, shown});
}

}  // namespace

bool bindery_import(BndTables& t, const std::string& path) {
  std::vector<std::string> lines;
  if (!read_lines(path, lines)) return false;
  ImportReport r;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string l = text_trim(lines[i]);
    if (l.empty()) continue;
    if (l[0] == '{') {  // a block that no command takes
      i = block(t, nullptr, lines, i - 1, r);
      continue;
    }
    std::string rest;
    int command = msg_choice_index(first_word(l, &rest), kMsgCommands);
    int number = std::atoi(rest.c_str());
    if (command == 0) continue;
    if (number <= 0 || number > 65535) {
      r.problem(i, number, kNoNumber);
      i = command == kDelete ? i : block(t, nullptr, lines, i, r);
      continue;
    }
    BndUserEntry* u = user_numbered(t, number);
    if (command == kAdd) {
      r.name_refused = false;
      BndUserEntry* added = add_user(t, number, i, r);
      i = block(t, added, lines, i, r);
      // A new user whose name is another's is not added without one.
      if (added && r.name_refused) {
        t.users.pop_back();
        --r.added;
      }
    } else if (!u) {
      r.problem(i, number, kNotThere);
      i = command == kChange ? block(t, nullptr, lines, i, r) : i;
    } else if (command == kChange) {
      ++r.changed;
      i = block(t, u, lines, i, r);
    } else {
      ++r.deleted;
      t.users.erase(t.users.begin() + (u - t.users.data()));
    }
  }
  say_report(path, r);
  return true;
}

namespace {

// A user as the lines of an import that adds it.
std::string user_lines(const BndTables& t, const BndUserEntry& u) {
  std::string out = msg_line(kMsgCommands, kAdd - 1) + " " + std::to_string(u.number) + "\n{\n";
  auto field = [&](Field f, const std::string& value) {
    if (!value.empty()) out += msg_line(kMsgFields, f - 1) + " " + value + "\n";
  };
  field(kName, text_name(u.text));
  field(kSecond, text_second(u.text));
  CodeHash h;
  if (user_code(u, h)) field(kCode, code_hash_format(h));
  std::string names;
  for (const BndGroupEntry& g : t.groups)
    if (in_group(u.groups, g.number)) names += (names.empty() ? "" : " ") + g.name;
  field(kGroupNames, names);
  return out + "}\n";
}

}  // namespace

bool bindery_export(const BndTables& t, const std::string& path) {
  std::vector<const BndUserEntry*> order;
  for (const BndUserEntry& u : t.users) order.push_back(&u);
  std::stable_sort(order.begin(), order.end(),
                   [](const BndUserEntry* a, const BndUserEntry* b) { return a->number < b->number; });
  // The head says how the file is read again: its lines begin with "*",
  // which no command word does.
  std::string text = panel_message(kMsgExportHead);
  if (!text.empty() && text.back() != '\n') text += '\n';
  for (const BndUserEntry* u : order) text += user_lines(t, *u);
  StrVar name(vec_copy(path));
  bool written = private_file_write(path, text) == 0;
  int32_t count = static_cast<int32_t>(order.size());
  if (written) form_window(kPanelExportWritten, {count, name});
  else form_window(kPanelExportUnwritable, {name});
  return written;
}

bool bindery_interviewers(BndTables& t, const std::string& path) {
  std::vector<std::string> lines;
  if (!read_lines(path, lines)) return false;
  if (!t.users.empty() && form(kPanelReplaceUsers) != kPanelAccepted) return false;
  std::vector<BndUserEntry> read;
  uint16_t highest = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string l = lines[i].substr(0, kLineMax);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (read.size() >= kInterviewersMax) {
      form_window(kPanelInterviewersCut);
      break;
    }
    if (ui_screen()) {
      StrVar shown(vec_copy(l.substr(0, 20)));
      form(kPanelReadingLine, {shown});
    }
    if (!l.empty() && l.back() == '/') break;  // the end of the list
    std::string name;
    int number = std::atoi(first_word(text_trim(l), &name).c_str());
    bool used = std::any_of(read.begin(), read.end(), [number](const BndUserEntry& u) { return u.number == number; });
    if (number > 0 && number <= 65535 && !used) {
      BndUserEntry u;
      u.number = static_cast<uint16_t>(number);
      u.text = name;
      read.push_back(u);
      highest = std::max(highest, u.number);
    } else if (used) {
      say_line(kPanelImportNumberUsed, i, number);
    }
  }
  t.users = std::move(read);
  RecordLock lock = RecordLock::exclusive(bnd_state().channel, kBndUserHead);
  BndRecord head;
  bnd_get(kBndUserHead, head, 6);
  le_put_u16(head.data(), kBndAtNextUser, static_cast<uint16_t>(highest + 1));
  bnd_put(kBndUserHead, head, 6);
  return true;
}

}  // namespace zq
