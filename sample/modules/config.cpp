// CONFIG: the settings the sample server reads from the header of the
// job's sample file, in three operations (argument or menu 89): 0 the job
// flags, the fallback percentage and the closing date; 1 the search
// indexes; 2 the record-expiry settings. Record 1 is read again under its
// exclusive lock before it is changed, so that what other stations changed
// in other fields is kept.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/dates.h"
#include "runtime/strings/vstr.h"
#include "sample/files/catifields.h"
#include "sample/files/subsample.h"
#include "sample/index/textindex.h"
#include "sample/lists/skiplist.h"
#include "sample/modules/modules.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "shell/core/modules.h"
#include "shell/input/eventloop.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr int kMsgOperations = 89;
constexpr int kMsgWindow = 2405;
constexpr int kMsgNewIndex = 2406;
constexpr int kMsgFlagLabels = 2407;

// The job flags of the header-flags form, in the order of its fields.
constexpr std::array<uint16_t, 9> kFlagOrder = {0x0001, 0x0002, 0x0040, 0x0080, 0x0008,
                                                0x0010, 0x0200, 0x0400, 0x0100};
constexpr uint16_t kFlagExpiry = 0x0020;
constexpr uint16_t kFlagCleared = 0x0004;
constexpr uint16_t kFlagsKept = 0xF800 | kFlagExpiry;
constexpr FormListPlace kIndexList{3, 2, 2, 2, nullptr};

// Record 1 changed under its exclusive lock, in one transaction.
template <class F>
void header_change(SMSDesc& d, F change) {
  SmsTransaction t(d);
  SMSLockExcl(d, 1);
  sms_raw_read(d, 1);
  change(d.buffer());
  sms_raw_write(d, 1);
  SMSUnlock(d, 1);
}

std::vector<unsigned char> header_of(SMSDesc& d) {
  std::vector<unsigned char> h;
  sms_header_read(d, h);
  return h;
}

// The date of a closing time in the date order with the year in full, so
// that it reads back as the same date ("" for none).
std::string closing_date(uint32_t time) {
  if (time == 0) return {};
  CalendarRec r;
  minutes_to_date(time_to_minutes(time), &r);
  char sep = dates_state().separator, b[24];
  if (rt_config().date_format == 2) std::snprintf(b, sizeof b, "%04d%c%02d%c%02d", r.year, sep, r.month, sep, r.day);
  else if (rt_config().date_format == 1) std::snprintf(b, sizeof b, "%02d%c%02d%c%04d", r.month, sep, r.day, sep, r.year);
  else std::snprintf(b, sizeof b, "%02d%c%02d%c%04d", r.day, sep, r.month, sep, r.year);
  return b;
}

// A closing date asked until it is one; false when the form is cancelled.
bool flags_form(std::array<int16_t, 9>& flags, int16_t& percent, uint32_t& closing) {
  StrVar date(vec_copy(closing_date(closing)));
  for (;;) {
    int r = form(kPanelConfigFlags, {flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], flags[6],
                                     flags[7], flags[8], percent, date});
    if (r == kPanelCancelled) return false;
    std::string text(date.view());
    text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
    closing = text.empty() ? 0 : parse_time_text("23:59:00 " + text);
    if (text.empty() || closing) return true;
    StrVar shown(vec_copy(text));
    form_window(kPanelConfigBadDate, {shown});
  }
}

void header_flags(SMSDesc& d) {
  std::vector<unsigned char> h = header_of(d);
  uint16_t stored = le_u16(h.data(), kHdrFlags);
  std::array<int16_t, 9> flags{};
  for (size_t i = 0; i < kFlagOrder.size(); ++i) flags[i] = (stored & kFlagOrder[i]) ? 1 : 0;
  int16_t percent = static_cast<int16_t>(le_u16(h.data(), kHdrPercent));
  uint32_t closing = le_u32(h.data(), kHdrValue);
  if (!flags_form(flags, percent, closing)) return;
  uint16_t edited = 0;
  for (size_t i = 0; i < kFlagOrder.size(); ++i)
    if (flags[i]) edited |= kFlagOrder[i];
  uint16_t kept_percent = static_cast<uint16_t>(std::clamp<int>(percent, 0, 100));
  header_change(d, [&](unsigned char* b) {
    uint16_t now = le_u16(b, kHdrFlags);
    le_put_u16(b, kHdrFlags, static_cast<uint16_t>(((now & kFlagsKept) | edited) & ~kFlagCleared));
    le_put_u16(b, kHdrPercent, kept_percent);
    le_put_u32(b, kHdrValue, closing);
  });
}

void expiry(SMSDesc& d) {
  std::vector<unsigned char> h = header_of(d);
  int16_t stored = le_i16(h.data(), kHdrExpiryField);
  int16_t field = static_cast<int16_t>(std::abs(stored)), remap = stored < 0 ? 1 : 0;
  int16_t days = le_i16(h.data(), kHdrExpiryDays), filter = le_i16(h.data(), kHdrExpiryFilter);
  if (form(kPanelConfigExpiry, {field, remap, days, filter}) == kPanelCancelled) return;
  int16_t value = static_cast<int16_t>(remap ? -std::abs(field) : std::abs(field));
  header_change(d, [&](unsigned char* b) {
    le_put_i16(b, kHdrExpiryField, value);
    le_put_i16(b, kHdrExpiryDays, days);
    le_put_i16(b, kHdrExpiryFilter, filter);
    uint16_t flags = le_u16(b, kHdrFlags);
    le_put_u16(b, kHdrFlags, static_cast<uint16_t>(value ? flags | kFlagExpiry : flags & ~kFlagExpiry));
  });
}

// One line of the index list: the name in 16 positions from column 7, the
// number in 6 from column 23, under the heading's "Field", and the labels
// of the set flags from column 29. The number stands at the left of its
// positions, so that it never runs into the first label.
std::string index_line(const IndexDesc& x) {
  std::string line = "      " + x.name.substr(0, 16);
  line.resize(22, ' ');
  line += std::to_string(x.field);
  line.resize(28, ' ');
  const uint16_t bits[3] = {1, 2, 4};
  for (int k = 0; k < 3; ++k)
    if (x.flags & bits[k]) line += msg_line(kMsgFlagLabels, k) + " ";
  return line;
}

// The most fields the CATI_ section of a record of the sample holds (the
// records in its lists; those handed out are in none); 0 for a sample
// without records. The walk stops at the first record that holds enough.
int most_fields(SMSDesc& d, int enough) {
  int most = 0, saved = d.current;
  for (size_t s = 0; s < d.dir.size() && most < enough; ++s) {
    d.current = static_cast<int>(s);
    for (int list = 0; list < kLists && most < enough; ++list) {
      SkipWalker w;
      for (uint32_t r = SkipWalkFirst(d, list, w); r != 0 && most < enough; r = SkipWalkNext(d, w)) {
        std::string cati;
        if (!SMSGetRec(d, r) || !SMSFileRec(d, kSecCati, cati) || cati.empty()) continue;
        most = std::max(most, 1 + static_cast<int>(std::count(cati.begin(), cati.end(), kCatiDelimiter)));
      }
      SkipWalkEnd(d, w);
    }
  }
  d.current = saved;
  return most;
}

// Edits descriptor n (a new one when it has none). A field that no record
// of the sample has is refused with the most a record holds, and the form
// asked again with what was typed (0, no field, makes no keys and is taken).
void index_edit(SMSDesc& d, int n) {
  IndexDesc x;
  bool known = SMSIndexDescGet(d, n, x) == 1;
  int16_t field = static_cast<int16_t>(x.field), flag2 = (x.flags & 2) ? 1 : 0, flag4 = (x.flags & 4) ? 1 : 0;
  StrVar name(vec_copy(x.name));
  for (;;) {
    if (form(kPanelConfigIndex, {field, name, flag2, flag4}) == kPanelCancelled) return;
    if (field <= 0 || (known && field == static_cast<int16_t>(x.field))) break;
    int most = most_fields(d, field);
    if (most == 0 || field <= most) break;
    int32_t asked = field, held = most;
    form_window(kPanelConfigIndexField, {asked, held});
  }
  uint16_t flags = static_cast<uint16_t>((x.flags & 1) | (flag2 ? 2 : 0) | (flag4 ? 4 : 0));
  bool flags_changed = known && flags != x.flags;
  x.field = static_cast<uint16_t>(std::max<int16_t>(field, 0));
  x.name = std::string(name.view());
  x.flags = flags;
  SMSIndexDescPut(d, n, x);
  if (!known) {
    index_create(d, n);
    form_window(kPanelConfigIndexMade);
  } else if (flags_changed) {
    form_window(kPanelConfigIndexFlags);
  }
}

void indexes(SMSDesc& d) {
  int selected = 0;
  for (;;) {
    std::vector<std::string> lines;
    std::vector<int> numbers;
    int free_slot = -1;
    for (int n = 0; n < SMSIndexCount(d); ++n) {
      IndexDesc x;
      if (SMSIndexDescGet(d, n, x)) {
        lines.push_back(index_line(x));
        numbers.push_back(n);
      } else if (free_slot < 0) {
        free_slot = n;
      }
    }
    lines.push_back(msg_line(kMsgNewIndex, 0));
    form(kPanelConfigIndexes);
    if (form_list(kIndexList, lines, &selected, {}) == 0) return;
    if (selected < static_cast<int>(numbers.size())) index_edit(d, numbers[static_cast<size_t>(selected)]);
    else if (free_slot >= 0) index_edit(d, free_slot);
    else alarm_beep();
  }
}

// The operation of the argument (a line of message 89, or its number), or
// chosen from the lines of message 89; -1 for none.
int operation_of(ModuleCall& call) {
  std::string word = vec_take(arg_next_word(call.argument));
  if (word.size() == 1 && word[0] >= '0' && word[0] <= '2') return word[0] - '0';
  if (!word.empty()) return msg_choice_index(word, kMsgOperations) - 1;
  std::vector<std::string> lines;
  for (int k = 0; k < 3; ++k) lines.push_back(msg_line(kMsgOperations, k));
  int selected = 0;
  form(kPanelConfigChoice);
  return form_list(kIndexList, lines, &selected, {}) ? selected : -1;
}

void run_operation(int op, const std::string& job) {
  uint32_t access = 0;
  if (op == 0 && job_access(job, kAccessChanging, &access, &kPanelJobChanging)) return;
  SMSDesc d;
  if (SMSOpen(d, job, false)) {
    if (op == 0) header_flags(d);
    else if (op == 1) indexes(d);
    else expiry(d);
    SMSClose(d);
  }
  sem_close_if(access);
}

int CONFIG(ModuleCall& call) {
  int w = form_window_open(kMsgWindow);
  int op = operation_of(call);
  if (op >= 0 && op <= 2) {
    DispatcherState& dispatcher = dispatcher_state();
    std::string help(dispatcher.help_key.view());
    // The operation's topic under the module's ("99.38." gives "99.38.1.").
    dispatcher.help_key = vec_copy(help + (help.empty() || help.back() == '.' ? "" : ".") + std::to_string(op) + ".");
    run_operation(op, call.job.job_name);
    dispatcher.help_key = vec_copy(help);
  }
  form_window_close(w);
  return op >= 0 && op <= 2 ? 0 : -1;
}

}  // namespace

void config_register() { module_register({.number = kModuleConfig, .run = CONFIG}); }

}  // namespace zq
