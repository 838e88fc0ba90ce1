// STATS: the report kind, the dialog, the range and the filters, and the
// output.
#include <climits>
#include <deque>

#include "comms/stats/stats.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"
#include "shell/users/bnd.h"
#include "spec/tools/report_out.h"

namespace zq {

namespace {

constexpr int kMsgKinds = 126;
constexpr uint32_t kDay = 86400;

std::string trim(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(" \r") + 1);
  return s;
}

uint32_t midnight(uint32_t t) { return (t + 600) / kDay * kDay; }

// "hh:mm" or "hh:mm:ss": the seconds; -1 when it is not a time of day.
long time_seconds(const std::string& text) {
  int h = -1, m = -1, s = 0;
  char tail = 0;
  int got = std::sscanf(text.c_str(), "%d:%d:%d%c", &h, &m, &s, &tail);
  if (got < 2 || got > 3 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return -1;
  return h * 3600L + m * 60L + s;
}

// The dialog: the values typed, false when cancelled.
bool ask(StatsChoices& c) {
  if (stats_hooks().dialog) return stats_hooks().dialog(c);
  std::string all = c.all_events ? "Y" : "N", channel = std::to_string(c.channel);
  std::vector<std::string> v = {c.from_date, c.from_time, c.to_date, c.to_time, c.users,  c.lists,
                                c.subsamples, c.modules,  c.records, all,       channel, c.file};
  std::deque<StrVar> s;
  for (const std::string& t : v) s.emplace_back(CatSource(vec_copy(t)));
  auto show = [&](PanelVars pv) {
    return ui_screen() ? form_window(kPanelStatsListing, pv) : form_or_input_end(kPanelStatsListing, pv);
  };
  int r = show({s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11]});
  if (r == kPanelCancelled) return false;
  for (size_t i = 0; i < v.size(); ++i) v[i] = trim(std::string(s[i].view()));
  c = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], !v[9].empty() && (v[9][0] == 'Y' || v[9][0] == 'y'),
       v[10].empty() ? 2 : std::atoi(v[10].c_str()), v[11]};
  return true;
}

// The range and the filters of the choices: the text that does not read,
// or "".
std::string settle(const StatsChoices& c) {
  StatsState& s = stats_state();
  uint32_t now = time_now();
  if (!stats_bound(c.from_date, c.from_time, false, 0, now, s.from)) return c.from_date + " " + c.from_time;
  if (!stats_bound(c.to_date, c.to_time, true, s.from, now, s.to)) return c.to_date + " " + c.to_time;
  if (s.to == 0) s.to = UINT32_MAX;
  if (!stats_filter_parse(c.users, s.users)) return c.users;
  if (!stats_filter_parse(c.lists, s.lists)) return c.lists;
  if (!stats_filter_parse(c.subsamples, s.subsamples)) return c.subsamples;
  if (trim(c.modules) != "0" && !stats_filter_parse(c.modules, s.modules)) return c.modules;
  if (!stats_records_valid(trim(c.records))) return c.records;
  if (c.channel < 1 || c.channel > 4 || (c.channel == 4 && trim(c.file).empty())) return std::to_string(c.channel);
  return "";
}

void open_output(ReportOut& out, const StatsChoices& c) {
  if (c.channel == 1) return out.open(ReportDevice::kPrinter);
  if (c.channel != 4) return out.open(ReportDevice::kScreen);
  std::string f = trim(c.file);
  out.open(ReportDevice::kFile, f[0] == '/' ? f : rt_config().config_dir + f);
}

int listing() {
  StatsState& s = stats_state();
  s.choices.lists = std::string(setting_text_view(kSettingListFilter.n));
  for (;;) {
    if (!ask(s.choices)) return -1;
    std::string bad = settle(s.choices);
    if (bad.empty()) break;
    StrVar shown(vec_copy(bad));
    form_window(kPanelStatsBadChoice, {shown});
    if (stats_hooks().dialog == nullptr && !ui_screen()) return -1;
  }
  if (!bnd_is_open()) bnd_open();
  bnd_load();
  TraFile journal;
  tra_attach(journal, job_state().job_name);
  ReportOut out;
  open_output(out, s.choices);
  stats_listing(journal, out);
  tra_close(journal);
  return out.close() == 0 ? 0 : -1;
}

}  // namespace

bool stats_filter_parse(const std::string& text, StatsFilter& out) {
  out.bits.clear();
  std::string t = trim(text);
  if (t.empty()) return true;
  size_t from = 0;
  while (from <= t.size()) {
    size_t end = t.find(',', from);
    std::string piece = trim(t.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (piece.empty() || piece.size() > 5 || piece.find_first_not_of("0123456789") != std::string::npos) {
      out.bits.clear();
      return false;
    }
    long n = std::atol(piece.c_str());
    if (n > 65535) {
      out.bits.clear();
      return false;
    }
    if (out.bits.size() <= static_cast<size_t>(n)) out.bits.resize(static_cast<size_t>(n) + 1, false);
    out.bits[static_cast<size_t>(n)] = true;
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return true;
}

bool stats_bound(const std::string& date_in, const std::string& time_in, bool to, uint32_t from, uint32_t now,
                 uint32_t& out) {
  std::string date = trim(date_in), time = trim(time_in);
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
  out = time.empty() ? (to ? day + kDay - 1 : day) : day + static_cast<uint32_t>(seconds);
  return true;
}

int STATS(ModuleCall& call) {
  std::string word = vec_take(arg_next_word(call.argument));
  int kind = word.empty() ? 1 : msg_choice_index(word, kMsgKinds);
  if (kind == 0) return 0;
  stats_reset();
  if (kind != 1) {
    StrVar shown(vec_copy(word));
    form_window(kPanelStatsNotBuilt, {shown});
    return 0;
  }
  listing();
  return 0;
}

}  // namespace zq
