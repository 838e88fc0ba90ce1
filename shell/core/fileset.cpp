// The table specifications of the current job: the picker and GENSET.
#include <cctype>
#include <cstring>

#include "runtime/files/channels.h"
#include "runtime/files/open_channel.h"
#include "runtime/net/locks.h"
#include "shell/core/chooser.h"
#include "shell/core/chooser_lines.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/textlines.h"
#include "shell/input/keys.h"
#include "shell/panels/engine.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/picklist.h"
#include "shell/screen/open_window.h"

namespace zq {

namespace {

constexpr int kMsgPickerWindow = 1184;
constexpr int kMsgNewSpecLine = 3710;
constexpr int kMsgNewSpecDialog = 3718;
constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
constexpr const char* kSeparator = " - ";

int record_of(char letter) {
  const char* p = std::strchr(kLetters, letter);
  return letter && p ? 2 + static_cast<int>(p - kLetters) : 0;
}

std::string read_text(int ch, int record) {
  char* b = GetFCB(ch).buffer;
  if (!rec_access_long(kGet, ch, record)) {
    std::memset(b, ' ', kCfgRecord);
    rec_access_long(kPut, ch, record);  // a missing record is written blank
  }
  return std::string(trim_end({b, kCfgRecord}, kRecordFill));
}

void write_text(int ch, int record, std::string_view text) {
  char* b = GetFCB(ch).buffer;
  std::memset(b, ' ', kCfgRecord);
  std::memcpy(b, text.data(), std::min<size_t>(text.size(), kCfgRecord));
  rec_access_long(kPut, ch, record);
}

struct Spec {
  char letter;
  std::string description;
};

std::vector<Spec> read_specs(int ch) {
  std::vector<Spec> specs;
  for (const char* p = kLetters; *p; ++p) {
    std::string d = read_text(ch, record_of(*p));
    if (!d.empty()) specs.push_back({*p, d});
  }
  return specs;
}

// True when the user lets the new table specification replace the one of
// that letter.
bool replace_allowed(char letter, const std::string& old_text, const StrVar& description) {
  StrVar shown(vec_copy(std::string(1, letter))), old(vec_copy(old_text)), now(description);
  return form_window(kPanelReplaceSpec, {shown, old, now}) != kPanelCancelled;
}

// Writes the new table specification unless the letter has one, which the
// user is asked about first; looked at again under the record's lock just
// before the write, so that one another station has just made is never
// overwritten unasked. False when the user keeps the one there.
bool spec_written(int ch, char letter, const StrVar& description) {
  std::string agreed;  // the text the user agreed to replace
  for (bool asked = false;; asked = true) {
    {
      RecordLock lock = RecordLock::exclusive(ch, static_cast<uint32_t>(record_of(letter)));
      std::string there = read_text(ch, record_of(letter));
      if (there.empty() || (asked && there == agreed)) {
        write_text(ch, record_of(letter), description.view());
        return true;
      }
      agreed = there;
    }
    if (!replace_allowed(letter, agreed, description)) return false;
  }
}

// The extra line: a new table specification, its letter and description,
// asked in a dialog window. The new one is made current: true.
bool new_spec(int ch) {
  OpenWindow w(form_dialog_open(kMsgNewSpecDialog));
  for (;;) {
    StrVar letter, description;
    if (form(kPanelNewTableSpec, {letter, description}) == kPanelCancelled) return false;
    std::string_view l = letter.view();
    char c = l.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(l[0])));
    if (l.size() != 1 || !record_of(c)) {
      form_window(kPanelBadSpecLetter, {letter});
      continue;
    }
    if (description.empty()) description = "Untitled";
    if (!spec_written(ch, c, description)) continue;
    table_spec_set(c, description.view());
    return true;
  }
}

}  // namespace

int file_set_pick() {
  JobState& j = job_state();
  if (j.job_name.empty()) {
    form_window(kPanelNoJob);
    return 0;
  }
  if (cfg_damaged(j.job_name)) return job_file_refused(j.job_name);
  OpenWindow w(form_window_open(kMsgPickerWindow));
  OpenChannel ch = cfg_open(j.job_name);
  StrVar job(vec_copy(j.job_name));
  for (;;) {
    std::vector<Spec> specs = read_specs(ch.get());
    std::vector<std::string> lines;
    // The current one, else the first (the line of a new one when there is none).
    int selected = 0;
    for (size_t i = 0; i < specs.size(); ++i) {
      lines.push_back(std::string(1, specs[i].letter) + kSeparator + specs[i].description);
      if (specs[i].letter == j.table_letter) selected = static_cast<int>(i);
    }
    lines.push_back(panel_message(kMsgNewSpecLine));
    form(kPanelTableSpecs, {job});
    int k = form_pick(lines, &selected, kPickSearchLine | kPickDelete);
    if (k == 0) break;
    if (selected == static_cast<int>(specs.size())) {
      if (k != kKeyDel && new_spec(ch.get())) break;
      continue;
    }
    const Spec& s = specs[static_cast<size_t>(selected)];
    if (k == kKeyDel) {
      write_text(ch.get(), record_of(s.letter), "");
      continue;
    }
    table_spec_set(s.letter, s.description);
    break;
  }
  return j.table_letter != ' ' && j.table_letter != 0 ? 1 : 0;
}

namespace {

int GENSET(ModuleCall& call) {
  std::string arg(call.argument.view());
  char c = arg.empty() ? 0 : arg[0];
  if (c == '*') {
    table_spec_set(' ', "");
    return 1;
  }
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if ((up >= 'A' && up <= 'Z') || (c >= '1' && c <= '9') || c == '%') {
    table_spec_set(up, "");
    return 1;
  }
  int current = file_set_pick();
  if (c == '?' && !current) return -1;
  return 1;
}

}  // namespace

void genset_register() { module_register({.number = kModuleGenset, .run = GENSET, .result_kept = true}); }

}  // namespace zq
