// HOLECOUNT: the dialog, the questions chosen and the lines written.
#include "tab/spec/holecount.h"

#include <algorithm>
#include <cstdlib>

#include "casedata/filter/filter.h"
#include "casedata/seq/seqfile.h"
#include "runtime/strings/vstore.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/loader.h"
#include "tab/spec/loops.h"
#include "tab/spec/spectext.h"
#include "tab/spec/tabsay.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

// Turns the dialog's choice into T lines and puts them before the end line of the job's table
// specification. The operators and the questionnaire are loaded first, because the filters, flags,
// code counts and loops are read from them. holecount_generate passes each question through the
// selection and hands it to lines_of, which builds its lines with t_line and loop_filter. The
// specification is read, extended in memory and written back as a whole only after that.
constexpr char kLetters[] = "MUFCRSELPXKTGQVB";
constexpr uint16_t kFlagNotCoded = 0x0002;

int width() { return loaded_questionnaire().width; }
int questions() { return loaded_questionnaire().ques - 2; }
uint16_t flags(int q) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  return q > 0 && q < static_cast<int>(lq.t3.size()) ? lq.t3[static_cast<size_t>(q)] : 0;
}
int codes(int q) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  return q > 0 && q < static_cast<int>(lq.t2.size()) ? lq.t2[static_cast<size_t>(q)] & 0x7FFF : 0;
}
bool exists(int q) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  return q > 0 && q < static_cast<int>(lq.qindex.size()) && lq.qindex[static_cast<size_t>(q)] != 0;
}

// Empty text and text that does not parse both give an empty list, which the callers take as no
// restriction: all questions, every type, or no banner.
std::vector<int> numbers(const std::string& text) {
  std::vector<int> out;
  if (!text.empty() && !seq_list_parse(text, out)) out.clear();
  return out;
}

// The question at an ask position.
int at_position(int position) {
  // The reverse of question_position, by search; the lowest number wins. The 0 for no match is
  // later turned away by exists.
  for (int q = 1; q <= questions(); ++q)
    if (question_position(q) == position) return q;
  return 0;
}

std::string group(const std::string& content) { return std::string("\x03\x27<") + content + "\x03\x28"; }

std::string field(int value, size_t w) {
  std::string v = std::to_string(value);
  return v.size() >= w ? v : v + std::string(w - v.size(), ' ');
}

// A T line: the across question (left-justified over fields 1 and 2), the
// down question (or H), the statistics of field 9 and the filter.
std::string t_line(int across, const std::string& down, const std::string& stats, const std::string& filter) {
  int w = width();
  std::string line = "T" + field(across, static_cast<size_t>(w + 1)) + down;
  size_t f9 = static_cast<size_t>(field_col_w(9, w)), f11 = static_cast<size_t>(field_col_w(11, w));
  // Padding or cutting to field 11 comes first, so that field 9 exists for the replace and the
  // filter appended next starts exactly at field 11.
  line.resize(f11, ' ');
  line.replace(f9, stats.size(), stats);
  line += filter;
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// The filter of a question in loops: the passes of its loops from the
// outermost, each outer loop's first question taking each of its codes in
// turn (a sequence group), the innermost one answered.
std::string loop_filter(int q, const std::vector<int>& in, bool banner) {
  const std::vector<TabLoop>& loops = tab_loops();
  char and_c = filter_op(filter_state().ops, 163);
  char answered = filter_op(filter_state().ops, 171);
  std::string terms;
  // Levels count down from the outermost loop: with three loops the groups are numbered 3, 2 and
  // 1, so an outermost first question of 4 codes gets "3:1/4".
  int level = static_cast<int>(in.size());
  for (size_t k = 0; k < in.size(); ++k, --level) {
    const TabLoop& l = loops[static_cast<size_t>(in[k])];
    bool innermost = k + 1 == in.size();
    // A question is not filtered by itself. The level still drops in the loop header, so the loops
    // further in keep their numbers.
    if (l.first == q) continue;
    if (!terms.empty()) terms += and_c;
    // Only without a banner does the innermost loop get the answered test; with one it gets a
    // group over its codes, like the outer loops.
    if (innermost && !banner) terms += std::to_string(l.first) + "(" + answered + ")";
    else terms += std::to_string(l.first) + "(" + group(std::to_string(level) + ":1/" + std::to_string(codes(l.first))) + ")";
  }
  return terms.empty() ? std::string() : "(M" + terms + ")";
}

// Outside loops a question gives one line, against the banner or the total. Inside loops, with no
// banner, the first question of the innermost loop takes the across place.
void lines_of(int q, int banner, std::vector<std::string>& out) {
  std::vector<int> in = tab_loops_of(q);
  if (in.empty()) {
    out.push_back(banner ? t_line(banner, std::to_string(q), "AG", "") : t_line(q, "H", "G", ""));
    return;
  }
  const TabLoop& inner = tab_loops()[static_cast<size_t>(in.back())];
  int first = at_position(inner.from);
  // Without a banner this question would be crossed with itself, so it gets no line.
  if (!banner && q == first) return;
  bool many = in.size() > 1 || banner;
  out.push_back(t_line(banner ? banner : first, std::to_string(q), many ? "AG" : "G", loop_filter(q, in, banner != 0)));
}

// A letter's place in kLetters is its flag bit: 'U' is second and tests 0x0002, the same bit as
// kFlagNotCoded. The *p test is there because strchr also finds the closing null.
bool has_letter(int q, char letter) {
  const char* p = std::strchr(kLetters, letter);
  return p && *p && (flags(q) & (1u << (p - kLetters)));
}

}  // namespace

bool holecount_type_ok(int q, const std::string& types) {
  std::vector<int> list = numbers(types);
  if (list.empty()) return true;
  int kind = (flags(q) & kFlagNotCoded) ? 2 : 1;
  return std::find(list.begin(), list.end(), kind) != list.end();
}

// One matching group is enough to exclude: with "S,ET" a question drops out if it has S, or if it
// has both E and T.
bool holecount_selected(int q, const std::string& types, const std::string& excluded) {
  if (!holecount_type_ok(q, types)) return false;
  size_t from = 0;
  while (from <= excluded.size()) {
    size_t comma = excluded.find(',', from);
    std::string g = excluded.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    from = comma == std::string::npos ? excluded.size() + 1 : comma + 1;
    g.erase(0, g.find_first_not_of(' '));
    g.erase(g.find_last_not_of(' ') + 1);
    // An empty group must be passed over here, since all_of over no letters is true and would
    // exclude every question.
    if (g.empty()) continue;
    if (g[0] >= '0' && g[0] <= '9') {
      int a = std::atoi(g.c_str()), b = a;
      if (size_t slash = g.find('/'); slash != std::string::npos) b = std::atoi(g.c_str() + slash + 1);
      // Ranges compare ask positions, not numbers. If 5, 9 and 7 are asked in that order, "5/9"
      // leaves 7 in.
      int p = question_position(q);
      if (p >= question_position(a) && p <= question_position(b)) return false;
      continue;
    }
    if (std::all_of(g.begin(), g.end(), [&](char c) { return has_letter(q, c); })) return false;
  }
  return true;
}

std::vector<std::string> holecount_generate(const HolecountChoice& c) {
  std::vector<std::string> out;
  std::vector<int> list = numbers(c.questions);
  if (list.empty())
    for (int q = 1; q <= questions(); ++q) list.push_back(q);
  std::vector<int> banners = numbers(c.banners);
  for (int n : list) {
    int q = c.ask_order ? at_position(n) : n;
    if (!exists(q) || !holecount_selected(q, c.types, c.excluded)) continue;
    // A banner question gets no lines of its own, which also keeps it from being crossed with
    // itself.
    if (std::find(banners.begin(), banners.end(), q) != banners.end()) continue;
    tab_progress(kPanelHolecountProgress, {q});
    if (banners.empty()) lines_of(q, 0, out);
    for (int u : banners) lines_of(q, u, out);
  }
  return out;
}

int HOLECOUNT(ModuleCall&) {
  filter_ops_load();
  if (!questionnaire_load_checked(kLoadInterview).empty()) {
    tab_say(kPanelValtabNoQuestionnaire, {job_state().job_name});
    return -1;
  }
  HolecountChoice c;
  std::vector<std::string> v = {"N", "", "", "", c.excluded};
  if (!tab_dialog(kPanelHolecountDialog, v)) return -1;
  c.ask_order = !v[0].empty() && (v[0][0] == 'Y' || v[0][0] == 'y');
  c.questions = v[1];
  c.banners = v[2];
  c.types = v[3];
  c.excluded = v[4];
  std::vector<std::string> lines = holecount_generate(c);
  tab_progress_end();
  JobState& j = job_state();
  std::string name = j.job_name + (j.table_letter == ' ' ? "" : std::string(1, j.table_letter));
  std::vector<std::string> text;
  spec_text_read(name, 1, text);
  size_t end = text.size();
  // Searched from the back, so the last line holding just 'E' and blanks is taken as the end line.
  for (size_t i = text.size(); i-- > 0;)
    if (!text[i].empty() && text[i][0] == 'E' && text[i].find_first_not_of(' ', 1) == std::string::npos) {
      end = i;
      break;
    }
  // Without an end line one is added at index end, and the insert at that same index still puts
  // the T lines before it.
  if (end == text.size()) text.push_back("E");
  text.insert(text.begin() + static_cast<long>(end), lines.begin(), lines.end());
  if (!spec_text_write(name, 1, text)) {
    tab_say(kPanelHolecountFailed, {name + ".SPC"});
    return -1;
  }
  tab_say(kPanelHolecountDone, {static_cast<int>(lines.size()), name + ".SPC"});
  return 0;
}

}  // namespace zq
