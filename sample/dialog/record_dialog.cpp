// The sample-record dialog on the screen: panel 2719 (change mode) or 2720
// (view mode) with the working copy, and the tools its results open: the
// PARM_ items, the event list, the operator pick list, the record card,
// the change history and the telephone numbers.
#include <algorithm>
#include <cstdio>

#include "casedata/qdt/qdt.h"
#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/print.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "sample/dialog/record_dialog.h"
#include "sample/files/recordview.h"
#include "sample/files/subsample.h"
#include "sample/index/textindex.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/keys.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/picklist.h"
#include "shell/screen/window.h"
#include "shell/users/bnd.h"
#include "shell/users/signon.h"

namespace zq {

namespace {

constexpr int kMsgWindow = 6502;
constexpr FormListPlace kListPlace{3, 2, 2, 2, nullptr};

// Cuts as well as pads: the result is exactly width characters, which keeps the columns built from
// it aligned.
std::string fit(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}
// A button's text, given to the panel as "E;text|Rn": a ';' or '|' of its
// own would end the text there and change the button's result (the
// telephone section's fields are separated by ';'), so each is shown as a
// blank.
std::string button_text(std::string s) {
  for (char& c : s)
    if (c == ';' || c == '|' || c == '{' || c == '}') c = ' ';
  return s;
}
// Unlike fit, a text longer than width is left whole, so no digit of a number is lost.
std::string right(const std::string& s, size_t width) {
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

std::string counters_text(const RecordWork& w) {
  std::string out;
  for (int32_t c : w.counters) out += (out.empty() ? "" : " ") + std::to_string(c);
  return out;
}
// Takes the runs of digits in order, whatever stands between them. When the text runs out, the
// counters not reached keep their values: "4 7" sets the first two and leaves the others.
void counters_read(RecordWork& w, const std::string& text) {
  size_t at = 0;
  for (int32_t& c : w.counters) {
    at = text.find_first_of("0123456789", at);
    if (at == std::string::npos) break;
    c = static_cast<int32_t>(std::strtol(text.c_str() + at, nullptr, 10));
    at = text.find_first_not_of("0123456789", at);
  }
}

std::string operator_text(int number) { return number ? bnd_user_field(number) : std::string(); }

// The fields of the panel and the working copy, both ways.
struct PanelValues {
  // Only what has to be converted for the panel is kept here; show_record passes the numeric
  // fields and the reference straight from the working copy.
  int32_t record = 0, link0 = 0, word168 = 0;
  StrVar subsample_name, list_name, operator_field, time_key, time2, counters, phone, zone, quota, appt, attr, comm,
      cati;
};

// In change mode the operator and the telephone section become buttons whose R4 and R7 come back
// as the dialog's results 4 and 7; in view mode they are plain text. Padding to 20 comes before
// button_text, which replaces character for character, so the width holds.
void values_fill(SMSDesc& d, const RecordWork& w, bool change, PanelValues& v) {
  v.record = static_cast<int32_t>(w.record);
  v.link0 = static_cast<int32_t>(le_u32(reinterpret_cast<const unsigned char*>(w.stored.data()), kRecLinks));
  v.word168 = le_u16(reinterpret_cast<const unsigned char*>(w.stored.data()), kRecWord168);
  v.subsample_name = vec_copy(SMSSubsampleName(d, static_cast<uint16_t>(w.fields[6])));
  v.list_name = vec_copy(sms_list_name(w.fields[0]));
  std::string op = fit(operator_text(w.fields[4]), 20);
  v.operator_field = vec_copy(change ? "E;" + button_text(op) + "|R4" : op);
  std::string cati = fit(w.sections[kSecCati], 20);
  v.cati = vec_copy(change ? "E;" + button_text(cati) + "|R7" : cati);
  v.time_key = vec_copy(w.time_key);
  v.time2 = vec_copy(w.time2);
  v.counters = vec_copy(counters_text(w));
  v.phone = vec_copy(w.phone);
  v.zone = vec_copy(w.zone);
  v.quota = vec_copy(w.sections[kSecQuota]);
  v.appt = vec_copy(w.sections[kSecAppt]);
  v.attr = vec_copy(w.sections[kSecAttr]);
  v.comm = vec_copy(w.sections[kSecComm]);
}

// The reverse of values_fill for part of the values only: names, phone, zone and the two button
// texts are not taken back. The operator changes through pick_operator instead.
void values_take(const PanelValues& v, RecordWork& w) {
  w.time_key = std::string(v.time_key.view());
  w.time2 = std::string(v.time2.view());
  counters_read(w, std::string(v.counters.view()));
  w.sections[kSecQuota] = std::string(v.quota.view());
  w.sections[kSecAppt] = std::string(v.appt.view());
  w.sections[kSecAttr] = std::string(v.attr.view());
  w.sections[kSecComm] = std::string(v.comm.view());
}

// Each view of the dialog is drawn in its window afresh: what the one
// before left there (a list's frame, a heading) is cleared first.
void view_clear() {
  if (ui_screen()) window_cls();
}

int show_record(SMSDesc& d, RecordWork& w, bool change) {
  view_clear();
  PanelValues v;
  values_fill(d, w, change, v);
  auto& f = w.fields;
  int r = form(change ? kPanelRecordChange : kPanelRecordView,
               {v.record, v.subsample_name, v.link0, v.word168, f[0], v.list_name, f[1], f[2], f[3], v.operator_field,
                f[5], f[6], f[7], v.time_key, v.time2, w.reference, v.counters, v.phone, v.zone, v.quota, v.appt,
                v.attr, v.comm, v.cati});
  // Taken back on every result, not just on accept: the panel is filled from w again after a tool
  // closes, so what was typed before opening the tool would otherwise be lost.
  if (change) values_take(v, w);
  return r;
}

// ---- Result 3: the event list ----
std::vector<std::string> event_lines(const std::string& parm) {
  std::string events = parm_get(parm, kParmEvents);
  std::vector<std::string> lines;
  // An entry is 8 bytes: the list, a one-byte number, the time (4 bytes at 2) and the operator (2
  // bytes at 6). An incomplete entry at the end is ignored, so 20 bytes give two lines.
  for (size_t at = 0; at + 8 <= events.size(); at += 8) {
    const auto* e = reinterpret_cast<const unsigned char*>(events.data() + at);
    lines.push_back(fit(sms_list_name(e[0]), 15) + right(std::to_string(e[1]), 5) + " " +
                    dialog_time_text(le_u32(e, 2)) + " " + operator_text(le_u16(e, 6)));
  }
  return lines;
}

// For display only: the line selected is discarded.
void pick_lines(const PanelCall& heading, const std::vector<std::string>& lines, PanelVars vars = {}) {
  view_clear();
  form(heading, vars);
  int selected = 0;
  form_list(kListPlace, lines, &selected, {});
}

// ---- Result 4: the operator ----
void pick_operator(RecordWork& w) {
  std::vector<std::string> lines;
  std::vector<int> numbers;
  for (const BndLoadedUser& u : bnd_state().loaded) {
    lines.push_back(right(std::to_string(u.number), 5) + "  " + bnd_user_field(u.number));
    numbers.push_back(u.number);
  }
  if (lines.empty()) return;
  int selected = 0;
  for (size_t k = 0; k < numbers.size(); ++k)
    if (numbers[k] == w.fields[4]) selected = static_cast<int>(k);
  view_clear();
  form(kPanelRecordOperators);
  if (form_pick(lines, &selected, kPickSearchLine) == 13) w.fields[4] = numbers[static_cast<size_t>(selected)];
}

// ---- Result 5: the record card ----
void print_card(const RecordWork& w) {
  // Each fit sets the column where the next item starts: phone at 40, record number at 56, list
  // name at 64, the second field at 75. It also cuts, so a phone longer than 16 characters loses
  // its end.
  std::string line = fit(w.time_key + " " + fit(operator_text(w.fields[4]), 15), 40) + w.phone;
  line = fit(line, 56) + std::to_string(w.record);
  line = fit(line, 64) + sms_list_name(w.fields[0]);
  line = fit(line, 75) + std::to_string(w.fields[1]) + "\n";
  std::string comm = w.sections[kSecComm];
  std::replace(comm.begin(), comm.end(), '|', '\n');
  print_start();
  print_raw_text(1, line + comm + "\n");
  print_end();
  StrVar shown(vec_copy(line));
  form_window(kPanelRecordPrinted, {shown});
}

// ---- Result 6: the change history ----
void history(const RecordWork& w) {
  const std::string& parm = w.sections[kSecParm];
  std::vector<std::string> lines;
  if (setting_flag(kSettingChangeTexts)) {
    std::string texts = parm_get(parm, kParmChangeTexts);
    // An entry is two parts joined by a bar, so the text is split at every second one: "a|b|c|d"
    // gives "a|b" and "c|d". A bar at the very end adds no blank line.
    for (size_t at = 0; at < texts.size();) {
      size_t bar = texts.find('|', at);
      size_t end = bar == std::string::npos ? bar : texts.find('|', bar + 1);
      lines.push_back(texts.substr(at, end == std::string::npos ? end : end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    pick_lines(kPanelRecordHistory, lines);
    return;
  }
  std::string records = parm_get(parm, kParmChanges);
  // These point into records, which must stay unchanged as long as the loop below uses them. Entry
  // k belongs to line k.
  std::vector<const unsigned char*> entries;
  for (size_t at = 0; at + 16 <= records.size(); at += 16) {
    const auto* e = reinterpret_cast<const unsigned char*>(records.data() + at);
    std::string labels;
    for (const std::string& l : change_labels(le_u32(e, 0))) labels += (labels.empty() ? "" : ", ") + l;
    lines.push_back(fit(labels, 30) + " " + dialog_time_text(le_u32(e, 4)) + " " + operator_text(le_u16(e, 8)));
    entries.push_back(e);
  }
  int selected = 0;
  for (;;) {
    view_clear();
    form(kPanelRecordHistory);
    // The check for no entries comes before the index below, which would otherwise read past an
    // empty vector. selected lives outside the loop, so the list reopens on the line just shown.
    if (form_list(kListPlace, lines, &selected, {}) != 13 || entries.empty()) return;
    const unsigned char* e = entries[static_cast<size_t>(selected)];
    std::string labels;
    for (const std::string& l : change_labels(le_u32(e, 0))) labels += (labels.empty() ? "" : ", ") + l;
    StrVar a(vec_copy(labels)), t(vec_copy(dialog_time_text(le_u32(e, 4)))), u(vec_copy(operator_text(le_u16(e, 8))));
    form_window(kPanelRecordChangeShown, {t, u, a});
  }
}

}  // namespace

// Defined with the telephone numbers and the parameters.
void record_numbers(SMSDesc& d, RecordWork& w, bool change);
void record_parameters(RecordWork& w, bool change);

// Loads a working copy, shows it until a result ends the dialog, and returns the mask from
// record_work_save. The result is 0 when the questionnaire file cannot be opened, the record
// cannot be loaded, or the dialog ends without saving.
uint32_t SampleRecordDialog(SMSDesc& d, QdtHandle* qdt, uint32_t record, bool change) {
  QdtHandle own;
  if (!qdt) {
    if (!qdt_open(own, job_state().data_name.empty() ? job_state().job_name : job_state().data_name)) return 0;
    qdt = &own;
  }
  // The user table is needed before the first view, since operator names are looked up in it. It
  // is unloaded at the end only if it was loaded here, so a caller's table stays.
  bool loaded_here = !bnd_state().loaded_valid;
  if (loaded_here) bnd_load();
  uint32_t mask = 0;
  RecordWork w;
  if (record_work_load(d, record, w)) {
    int window = form_window_open(kMsgWindow);
    for (;;) {
      int r = show_record(d, w, change);
      if (r == kPanelAccepted && change) {
        RecordSaveContext c{qdt, sign_on_state().number, sign_on_state().name, time_now(),
                            setting_flag(kSettingChangeTexts), {}};
        if (setting_flag(kSettingStationLog))
          c.log_path = job_host_path(job_state().data_path[4], "ZQ" + std::to_string(rt_config().station) + ".LOG");
        mask = record_work_save(d, w, c);
        break;
      }
      // Accept gets this far only in view mode, where there is nothing to save.
      if (r == kPanelAccepted || r == 0 || r == 1) break;
      // The tools work on w, and the next pass draws the panel from it. A result with no branch,
      // such as 4 in view mode, just shows the record again.
      if (r == 2) record_parameters(w, change);
      else if (r == 3) pick_lines(kPanelRecordEvents, event_lines(w.sections[kSecParm]));
      else if (r == 4 && change) pick_operator(w);
      else if (r == 5) print_card(w);
      else if (r == 6) history(w);
      else if (r == 7) record_numbers(d, w, change);
    }
    form_window_close(window);
    // Without a saved change the record is read again, so that d is left on the record asked for
    // and not on whatever was read meanwhile.
    if (!change || mask == 0) SMSGetRec(d, record);
  }
  if (loaded_here) bnd_unload();
  if (qdt == &own) qdt_close(own);
  return mask;
}

}  // namespace zq
