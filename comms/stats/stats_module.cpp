// STATS: the report kind, the dialog, the range and the filters, and the
// output.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <utility>

#include "comms/stats/stats.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/text_choices.h"
#include "shell/screen/window.h"
#include "shell/users/bnd.h"
#include "spec/compiler/compile.h"
#include "spec/tools/report_out.h"

namespace zq {

namespace {

constexpr int kMsgKinds = 126;
constexpr uint32_t kDay = 86400;

// Ten minutes are added before the division, so a time just short of midnight goes to the next
// day: 86000 gives 86400, while 85799 gives 0.
uint32_t midnight(uint32_t t) { return (t + 600) / kDay * kDay; }

// "hh:mm" or "hh:mm:ss": the seconds; -1 when it is not a time of day.
long time_seconds(const std::string& text) {
  int h = -1, m = -1, s = 0;
  char tail = 0;
  // The fourth item is read only when something follows the seconds, so "12:30:15x" gives 4 and is
  // refused; "12:30" gives 2 and keeps s at 0.
  int got = std::sscanf(text.c_str(), "%d:%d:%d%c", &h, &m, &s, &tail);
  if (got < 2 || got > 3 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return -1;
  return h * 3600L + m * 60L + s;
}

// The choices F4 offers on the dialogs' filter fields, each an entry of a
// label, ";" and the number the filter takes: the users of the register
// (message 2456 the title), the status lists 1 to 33 with a name not
// beginning with "[" (list 3 only with setting ShowList3; message 2457)
// and the modules of the module table (message 2797).
enum class Offer { Users, Lists, Modules };
constexpr int kMsgUsersTitle = 2456, kMsgListsTitle = 2457, kMsgModulesTitle = 2797, kMsgListNames = 5801;

TextChoice offer_of(Offer kind, const StrVar* var) {
  TextChoice c{var, {}, {}, true};
  if (kind == Offer::Users) {
    c.title = msg_line(kMsgUsersTitle, 0);
    if (!bnd_is_open()) bnd_open();
    bnd_load();
    // The users are copied so that the sort by number leaves the register's own order as it was.
    std::vector<BndLoadedUser> users = bnd_state().loaded;
    std::sort(users.begin(), users.end(), [](const BndLoadedUser& a, const BndLoadedUser& b) { return a.number < b.number; });
    for (const BndLoadedUser& u : users) {
      std::string name = u.text.substr(0, u.text.find('|'));
      // User number 0 is not offered, and a user without a name is offered under the number: 7
      // with an empty name gives "7;7".
      if (u.number) c.entries.push_back((name.empty() ? std::to_string(u.number) : name) + ";" + std::to_string(u.number));
    }
  } else if (kind == Offer::Lists) {
    c.title = msg_line(kMsgListsTitle, 0);
    for (int list = 1; list <= 33; ++list) {
      std::string name = msg_line(kMsgListNames, list);
      if (name.empty() || name[0] == '[' || (list == 3 && !setting_flag(kSettingShowList3))) continue;
      c.entries.push_back(name + ";" + std::to_string(list));
    }
  } else {
    c.title = msg_line(kMsgModulesTitle, 0);
    for (int n = 1; n < kModuleCount; ++n)
      if (std::string name = module_name(n); name != "-" && !name.empty()) c.entries.push_back(name + ";" + std::to_string(n));
  }
  return c;
}

// A dialog in a window of its own, tall enough for all its lines (a
// message window would show only the last of them).
template <size_t... I>
int show_fields(const PanelCall& call, std::deque<StrVar>& s, std::index_sequence<I...>) {
  // The list needs its number of variables at compile time, so the index sequence spells out s[0],
  // s[1] and so on; it must not be longer than s.
  PanelVars pv{s[I]...};
  if (!ui_screen()) return form_or_input_end(call, pv);
  int window = window_open(2, 1, 20, 78, kWinSingle, 0, 0);
  int r = form(call, pv);
  window_close(window, true);
  return r;
}

// A dialog of text fields (9, 10, 12 or 13): the values typed, false when
// cancelled.
bool fields(const PanelCall& call, std::vector<std::string>& v, const std::vector<std::pair<size_t, Offer>>& offered) {
  // The choices below hold pointers to elements of s. A deque does not move its elements as it
  // grows, and s, declared first, is destroyed after offer.
  std::deque<StrVar> s;
  for (const std::string& t : v) s.emplace_back(CatSource(vec_copy(t)));
  std::vector<TextChoice> choices;
  if (ui_screen())
    for (auto [at, kind] : offered) choices.push_back(offer_of(kind, &s[at]));
  TextChoices offer(std::move(choices));
  // Any size but 9, 10 and 12 is taken as 13, so a dialog with another number of fields needs a
  // branch here; with 11, s[11] and s[12] would be read past the end.
  int r = v.size() == 9    ? show_fields(call, s, std::make_index_sequence<9>())
          : v.size() == 10 ? show_fields(call, s, std::make_index_sequence<10>())
          : v.size() == 12 ? show_fields(call, s, std::make_index_sequence<12>())
                           : show_fields(call, s, std::make_index_sequence<13>());
  if (r == kPanelCancelled) return false;
  for (size_t i = 0; i < v.size(); ++i) v[i] = stats_trim(std::string(s[i].view()));
  return true;
}

bool yes(const std::string& v) { return !v.empty() && (v[0] == 'Y' || v[0] == 'y'); }
// Text that is no number gives 0, which settle() refuses as a channel.
int channel_of(const std::string& v) { return v.empty() ? 2 : std::atoi(v.c_str()); }

// The dialogs of the operator statistics and of the call records.
bool ask_operators(StatsChoices& c) {
  // The places in v are a contract: the panel's fields, the offers at 4 and 5 and the reading back
  // below all count on the same order, so a field put in shifts every later index.
  std::vector<std::string> v = {c.from_date, c.from_time,  c.to_date,    c.to_time,
                                c.users,     c.lists,      c.subsamples, c.records,
                                c.definition, c.calls_size, c.subtype_table ? "Y" : "N",
                                std::to_string(c.channel), c.file};
  if (!fields(kPanelStatsOperators, v, {{4, Offer::Users}, {5, Offer::Lists}})) return false;
  c.from_date = v[0], c.from_time = v[1], c.to_date = v[2], c.to_time = v[3];
  c.users = v[4], c.lists = v[5], c.subsamples = v[6], c.records = v[7], c.definition = v[8];
  c.calls_size = v[9], c.subtype_table = yes(v[10]), c.channel = channel_of(v[11]), c.file = v[12];
  return true;
}

bool ask_calls(StatsChoices& c) {
  std::vector<std::string> v = {c.from_date, c.from_time,  c.to_date,
                                c.to_time,   c.users,      c.modules,
                                c.definition, c.list_calls ? "Y" : "N", std::to_string(c.channel), c.file};
  if (!fields(kPanelStatsCalls, v, {{4, Offer::Users}, {5, Offer::Modules}})) return false;
  c.from_date = v[0], c.from_time = v[1], c.to_date = v[2], c.to_time = v[3];
  c.users = v[4], c.modules = v[5], c.definition = v[6], c.list_calls = yes(v[7]);
  c.channel = channel_of(v[8]), c.file = v[9];
  return true;
}

// The dialog of the report kind: the values typed, false when cancelled.
bool ask(int kind, StatsChoices& c) {
  if (stats_hooks().dialog) return stats_hooks().dialog(c);
  if (kind == 3) return ask_operators(c);
  if (kind == 4) return ask_calls(c);
  std::string channel = std::to_string(c.channel);
  if (kind == 2) {
    std::vector<std::string> v = {c.from_date, c.from_time, c.to_date, c.to_time, c.users,
                                  c.modules,   c.definition, channel,  c.file};
    if (!fields(kPanelStatsTimes, v, {{4, Offer::Users}, {5, Offer::Modules}})) return false;
    c.from_date = v[0], c.from_time = v[1], c.to_date = v[2], c.to_time = v[3];
    c.users = v[4], c.modules = v[5], c.definition = v[6], c.file = v[8];
    c.channel = channel_of(v[7]);
    return true;
  }
  std::vector<std::string> v = {c.from_date, c.from_time, c.to_date, c.to_time, c.users,  c.lists,
                                c.subsamples, c.modules,  c.records, c.all_events ? "Y" : "N", channel, c.file};
  if (!fields(kPanelStatsListing, v, {{4, Offer::Users}, {5, Offer::Lists}, {7, Offer::Modules}})) return false;
  c.from_date = v[0], c.from_time = v[1], c.to_date = v[2], c.to_time = v[3];
  c.users = v[4], c.lists = v[5], c.subsamples = v[6], c.modules = v[7], c.records = v[8];
  c.all_events = yes(v[9]), c.channel = channel_of(v[10]), c.file = v[11];
  return true;
}

// The definition file offered: the job's own when it is there, else the
// installation's DEFAULT.
std::string definition_offered(const char* extension) {
  std::string own = job_state().job_name + extension;
  std::string path = spec_named_path(2, own);
  // The name is returned and not the path, because prepare() resolves it again, along with any
  // name typed over it.
  return !path.empty() && access(path.c_str(), R_OK) == 0 ? own : std::string("DEFAULT") + extension;
}

// The range and the filters of the choices: the text that does not read,
// or "".
std::string settle(const StatsChoices& c) {
  StatsState& s = stats_state();
  uint32_t now = time_now();
  // The joined texts hold at least the blank between them, so a failure here cannot be taken for
  // the "" that means success.
  if (!stats_bound(c.from_date, c.from_time, false, 0, now, s.from)) return c.from_date + " " + c.from_time;
  // The from bound must be settled first: a to date of "/" takes its day from s.from.
  if (!stats_bound(c.to_date, c.to_time, true, s.from, now, s.to)) return c.to_date + " " + c.to_time;
  if (s.to == 0) s.to = UINT32_MAX;
  if (!stats_filter_parse(c.users, s.users)) return c.users;
  if (!stats_filter_parse(c.lists, s.lists)) return c.lists;
  if (!stats_filter_parse(c.subsamples, s.subsamples)) return c.subsamples;
  if (stats_trim(c.modules) != "0" && !stats_filter_parse(c.modules, s.modules)) return c.modules;
  if (!stats_records_valid(stats_trim(c.records))) return c.records;
  // A file channel without a name is refused here, which open_output() relies on when it looks at
  // the first character.
  if (c.channel < 1 || c.channel > 4 || (c.channel == 4 && stats_trim(c.file).empty())) return std::to_string(c.channel);
  return "";
}

void open_output(ReportOut& out, const StatsChoices& c, bool append) {
  if (c.channel == 1) return out.open(ReportDevice::kPrinter);
  if (c.channel != 4) return out.open(ReportDevice::kScreen);
  std::string f = stats_trim(c.file);
  out.open(ReportDevice::kFile, f[0] == '/' ? f : rt_config().config_dir + f, append);
}

const char* extension_of(int kind) { return kind == 2 ? ".RPM" : kind == 3 ? ".RPT" : ".RPC"; }

// The report flags the settings set before a definition's keywords: 190 on
// leaves out the listing of the definitions, 191 asks for totals only (1)
// or comma-separated output (2).
int setting_flags() {
  int flags = setting_flag(kSettingReportFlag) ? kRptNoDefinitions : 0;
  int mode = setting_number(kSettingReportMode);
  if (mode == 1) flags |= kRptTotalsOnly;
  // kRptCsv is 0x49, three bits: besides 0x40 it holds 0x01 and 0x08, so this output also leaves
  // out the definitions and the class totals.
  if (mode == 2) flags |= kRptCsv;
  return flags;
}

// The definition of the kind read, and what the dialog set for it; false
// when the definition cannot be read.
bool prepare(int kind) {
  StatsState& s = stats_state();
  std::string path = spec_named_path(2, s.choices.definition);
  if (kind == 2) return rpm_load(path);
  if (kind == 4) return rpc_load(path);
  if (kind != 3) return true;
  // This assigns the flags and does not add to them, so flags from an earlier try do not stay when
  // the dialog is asked again.
  s.rpt.flags = setting_flags();
  if (!rpt_load(path)) return false;
  s.calls_size = std::clamp(std::atoi(s.choices.calls_size.c_str()), 0, 99);
  // There is one row more than the size, for call counts 0 to calls_size: an empty answer gives 0
  // and one row, 99 gives 100 rows.
  s.calls_table.assign(static_cast<size_t>(s.calls_size) + 1, std::vector<uint32_t>(kStatsClasses, 0));
  // The index is class * 256 + subtype, so 34 * 256 = 8704 counters reach to class 33 with subtype
  // 255, the index 8703.
  if (s.choices.subtype_table) s.subtype_counts.assign(34 * 256, 0);
  stats_load_class_names();
  return true;
}

// The numbers of the definition's parameter lines, asked with their labels.
void ask_parameters() {
  RptState& r = stats_state().rpt;
  for (const auto& [n, prompt] : r.parameter_prompts) {
    double v = 0;
    if (stats_hooks().parameter) {
      if (!stats_hooks().parameter(prompt, v)) v = 0;
    } else {
      StrVar shown(vec_copy(prompt)), answer(vec_copy(""));
      int got = ui_screen() ? form_window(kPanelStatsParameter, {shown, answer})
                            : form_or_input_end(kPanelStatsParameter, {shown, answer});
      if (got != kPanelCancelled) v = std::strtod(stats_trim(std::string(answer.view())).c_str(), nullptr);
    }
    // strtod also reads "inf" and "nan", which become 0 here so that they do not spread through
    // the expressions. Text that is no number gives 0 already, and a cancelled prompt still gets
    // its entry.
    r.parameters[n] = std::isfinite(v) ? v : 0;
  }
}

// The report of a kind: asked, checked and written.
int report(int kind) {
  StatsState& s = stats_state();
  s.kind = kind;
  s.choices.lists = std::string(setting_text_view(kSettingListFilter.n));
  if (kind > 1) s.choices.definition = definition_offered(extension_of(kind));
  // s.choices keeps what was typed between the turns, so a refused dialog comes up again with the
  // answers in it.
  for (;;) {
    if (!ask(kind, s.choices)) return -1;
    std::string bad = settle(s.choices);
    // The definition is read only once the range and the filters are settled; when it cannot be
    // read, its name becomes the text shown.
    if (bad.empty() && !prepare(kind)) bad = s.choices.definition;
    if (bad.empty()) break;
    StrVar shown(vec_copy(bad));
    form_window(kPanelStatsBadChoice, {shown});
    // With neither a hook nor a screen the run ends after one refusal instead of asking again of
    // an input that may have run out.
    if (stats_hooks().dialog == nullptr && !ui_screen()) return -1;
  }
  if (kind == 3) ask_parameters();
  if (!bnd_is_open()) bnd_open();
  bnd_load();
  TraFile journal;
  tra_attach(journal, job_state().job_name);
  ReportOut out;
  // Whether to append is known only after rpt_load() has read the definition's keywords, so the
  // output is opened after the loop.
  open_output(out, s.choices, kind == 3 && (s.rpt.flags & kRptAppend));
  for (const std::string& p : s.rpt.problems) out.line(p);
  if (kind == 2) stats_module_times(journal, out);
  else stats_listing(journal, out);
  tra_close(journal);
  return out.close() == 0 ? 0 : -1;
}

}  // namespace

bool stats_filter_parse(const std::string& text, StatsFilter& out) {
  out.bits.clear();
  std::string t = stats_trim(text);
  // An empty text leaves bits empty, which lets every number pass. A refused text leaves them
  // empty too, so only the result tells the two apart.
  if (t.empty()) return true;
  size_t from = 0;
  // The bound is <= so that a comma at the end is followed by one more, empty piece: "3," is
  // refused, not read as 3.
  while (from <= t.size()) {
    size_t end = t.find(',', from);
    std::string piece = stats_trim(t.substr(from, end == std::string::npos ? std::string::npos : end - from));
    // At most 5 digits keep atol within range; the test against 65535 then catches 65536 to 99999.
    if (piece.empty() || piece.size() > 5 || piece.find_first_not_of("0123456789") != std::string::npos) {
      out.bits.clear();
      return false;
    }
    long n = std::atol(piece.c_str());
    if (n > 65535) {
      out.bits.clear();
      return false;
    }
    // The bits grow to the largest number given: "3,10" makes 11 bits with 3 and 10 set, and
    // pass() refuses 11 and above by the size.
    if (out.bits.size() <= static_cast<size_t>(n)) out.bits.resize(static_cast<size_t>(n) + 1, false);
    out.bits[static_cast<size_t>(n)] = true;
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return true;
}

bool stats_bound(const std::string& date_in, const std::string& time_in, bool to, uint32_t from, uint32_t now,
                 uint32_t& out) {
  std::string date = stats_trim(date_in), time = stats_trim(time_in);
  out = 0;
  long seconds = time.empty() ? 0 : time_seconds(time);
  if (seconds < 0) return false;
  if (date.empty()) {
    if (!time.empty()) out = midnight(now) + static_cast<uint32_t>(seconds);
    return true;
  }
  uint32_t day = 0;
  if (to && date == "/") {
    day = from ? midnight(from) : midnight(now);
  } else {
    int32_t m = parse_date_text(date, installation_century());
    if (m <= 0) return false;
    uint32_t t = minutes_to_time(m);
    if (t == 0) return false;
    day = midnight(t);
  }
  // For a day starting at 172800, no time gives 172800 as a from bound and 259199 as a to bound;
  // 01:00 gives 176400 for either.
  out = time.empty() ? (to ? day + kDay - 1 : day) : day + static_cast<uint32_t>(seconds);
  return true;
}

int STATS(ModuleCall& call) {
  std::string word = vec_take(arg_next_word(call.argument));
  int kind = word.empty() ? 1 : msg_choice_index(word, kMsgKinds);
  if (kind == 0) return 0;
  // The reset comes only once a kind is known, so a kind of 0 leaves the last report's state
  // alone.
  stats_reset();
  report(kind);
  return 0;
}

}  // namespace zq
