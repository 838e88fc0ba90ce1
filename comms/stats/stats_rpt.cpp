// Operator statistics: the definition file (.RPT), the accounting of the
// status events by operator, the computed rows and the report.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "comms/stats/stats.h"
#include "runtime/core/bytes.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "runtime/strings/nocase.h"
#include "sample/files/recordview.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/input/keyboard.h"
#include "shell/panels/panel_calls.h"
#include "shell/users/bnd.h"
#include "spec/tools/report_out.h"

namespace zq {

namespace {

// Reads a statistics definition into the shared RptState, adds journal events to one block of
// times and counts per operator, and evaluates expressions and title codes for the report.
// rpt_load must run before rpt_event, because it sets the number of rows, which sizes the blocks,
// and the class index through which an event finds its rows. Rows are numbered from 1, which
// leaves slot 0 of a block's times free for seconds not yet settled by a leave event. Row 1 is fed
// by rpt_event itself, the later rows by their items.
constexpr int kMsgKeywords = 2827;
constexpr int kMsgNoRow = 249;
constexpr int kMostTitles = 10;
constexpr int kMostParameter = 8191;

RptState& rpt() { return stats_state().rpt; }

// The text of a field: from after its key up to the next '|'.
std::string field_text(const std::string& line, size_t key_at) {
  // key_at is the index of the key, not of the bar before it: in "Talk|=12|D2" key_at 5 gives
  // "12".
  size_t end = line.find('|', key_at + 1);
  return line.substr(key_at + 1, end == std::string::npos ? std::string::npos : end - key_at - 1);
}

// The items of a row's "=" field: numbers, each a class or class/subtype,
// separated by any other character; after a '-' an item subtracts.
std::vector<RptItem> parse_items(const std::string& text) {
  // "12/3-14" gives class 12 with subtype 3, then class 14 subtracting. The minus holds for one
  // item and is then cleared.
  std::vector<RptItem> items;
  bool minus = false;
  for (size_t i = 0; i < text.size();) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
      if (text[i] == '-') minus = true;
      ++i;
      continue;
    }
    RptItem item;
    item.minus = minus;
    minus = false;
    size_t used = 0;
    // Four characters at most are converted, so stoi cannot overflow; a longer run of digits falls
    // into several items.
    item.cls = std::stoi(text.substr(i, 4), &used);
    i += used;
    if (i + 1 < text.size() && text[i] == '/' && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      item.subtype = std::stoi(text.substr(i + 1, 4), &used) & 0xFF;
      item.any = false;
      i += used + 1;
    }
    // Kept to 0..63 because the class indexes by_class, which has 64 entries; 64 becomes 0.
    item.cls &= 0x3F;
    items.push_back(item);
  }
  return items;
}

// A keyword line (its position in the keyword list), or 0.
int keyword_of(const std::string& line) {
  // A line that starts with a blank has an empty first word and so is no keyword.
  std::string word = line.substr(0, line.find(' '));
  return word.empty() ? 0 : msg_choice_index(stats_trim(word), kMsgKeywords);
}

// The lines a definition had too many of: the first one's number and how
// many followed it.
struct TooMany {
  // Line numbers start at 1, so 0 in first means that nothing was left out.
  size_t first = 0, more = 0;
  void add(size_t line) {
    if (first == 0) first = line;
    else ++more;
  }
  void say(const std::string& path, const std::string& what) const {
    if (first)
      rpt().problems.push_back(path + ", line " + std::to_string(first) + ": more than " + what + "; it and the " +
                               std::to_string(more) + " lines after it are left out");
  }
};

void apply_keyword(int k, const std::string& line, bool& first, size_t line_number, TooMany& titles) {
  RptState& r = rpt();
  // Flags set before loading hold until the first keyword line, whichever keyword it is; from
  // there on the file's own keywords build the set.
  if (first) r.flags = 0;
  first = false;
  // Indexed by the keyword's position in the message list, so both must keep the same order.
  // Position 6, the title line, has no flag and is handled below.
  static const int flag_of[] = {0, kRptNoDefinitions, kRptTotalsOnly, kRptSkipIdle, kRptNoClassTotals, kRptRowLines,
                                0, kRptAverages, kRptCsv, kRptAppend, kRptNoScreenCopy};
  if (k == 6) {
    if (static_cast<int>(r.titles.size()) < kMostTitles) {
      size_t blank = line.find(' ');
      r.titles.push_back(blank == std::string::npos ? std::string() : stats_trim(line.substr(blank + 1)));
    } else {
      titles.add(line_number);
    }
    return;
  }
  if (k >= 1 && k <= 10) r.flags |= flag_of[k];
}

// A row line's fields after its label.
RptRow parse_row(const std::string& line) {
  RptRow row;
  size_t bar = line.find('|');
  row.label = stats_trim(line.substr(0, bar));
  // at stands on the bar before a key. Without a bar the whole line is the label; a bar at the
  // very end has no key and ends the loop.
  for (size_t at = bar; at != std::string::npos && at + 1 < line.size(); at = line.find('|', at + 1)) {
    char key = line[at + 1];
    std::string text = field_text(line, at + 1);
    switch (key) {
      case '=': row.items = parse_items(text); break;
      // A missing or unknown letter falls back to 'H', printed as hours, minutes and seconds.
      case '$': row.format = text.empty() ? 'H' : std::strchr("THCtcM", text[0]) ? text[0] : 'H'; break;
      case 'D': row.decimals = std::clamp(std::atoi(text.c_str()), 0, 9); break;
      // rows.size() is the number this row is about to get, as rpt_load appends it right after
      // parsing; the sort key below relies on the same. The last row with the key wins.
      case '%': rpt().base = static_cast<int>(rpt().rows.size()); break;
      case 'S': row.suppressed = true; break;
      case 'R':
      case 'r':
        rpt().sort = static_cast<int>(rpt().rows.size());
        rpt().descending = key == 'r';
        break;
      case '\'': row.name = stats_trim(text); break;
      case '@':
        row.expression = text;
        row.is_expression = true;
        break;
      default: break;
    }
  }
  return row;
}

// A parameter line's number (key "E"), or -1.
int parameter_of(const std::string& line) {
  // An E field without a usable number does not end the search; if none is found, rpt_load takes
  // the line as a row.
  for (size_t at = line.find("|E"); at != std::string::npos; at = line.find("|E", at + 1)) {
    std::string n = field_text(line, at + 1);
    if (!n.empty() && std::isdigit(static_cast<unsigned char>(n[0]))) {
      int v = std::atoi(n.c_str());
      if (v >= 0 && v <= kMostParameter) return v;
    }
  }
  return -1;
}

// Names in square brackets in the expressions become their rows' numbers;
// a name no row has is said and left, where it counts as 0.
void resolve_names() {
  RptState& r = rpt();
  for (size_t n = 1; n < r.rows.size(); ++n) {
    std::string& e = r.rows[n].expression;
    // With Talk as the name of row 5, "[Talk]T" becomes "5T". This runs after all rows are read,
    // so a name may refer to a row further down; of two rows with the same name the first is
    // taken.
    for (size_t open = e.find('['); open != std::string::npos; open = e.find('[', open + 1)) {
      size_t close = e.find(']', open);
      if (close == std::string::npos) break;
      std::string name = e.substr(open + 1, close - open - 1);
      size_t found = 0;
      for (size_t k = 1; k < r.rows.size() && !found; ++k)
        if (!r.rows[k].name.empty() && equal_nocase(r.rows[k].name, name)) found = k;
      if (!found) {
        r.problems.push_back(stats_text(kMsgNoRow, {std::to_string(n), name}));
        continue;
      }
      e.replace(open, close - open + 1, std::to_string(found));
    }
  }
}

int64_t at_row(const std::vector<int64_t>& v, long n) {
  // Row 0 reads as 0 too, so an expression cannot reach the unsettled seconds kept there.
  return n >= 1 && n < static_cast<long>(v.size()) ? v[static_cast<size_t>(n)] : 0;
}

// One term of an expression at i: a number with its letter, or a bracket.
double term(const std::string& e, size_t& i, const RptBlock& b, bool times);

double sub_expression(const std::string& e, size_t& i, const RptBlock& b, bool times) {
  // Works from left to right without precedence: 2X+3X*4X gives 20, not 14. Starting at 0 with '+'
  // also makes a leading minus work.
  double value = 0;
  char op = '+';
  while (i < e.size()) {
    char c = e[i];
    if (c == ')') {
      ++i;
      break;
    }
    if (c == '+' || c == '-' || c == '*' || c == '/') {
      op = c;
      ++i;
      continue;
    }
    if (c != '(' && c != '[' && !std::isdigit(static_cast<unsigned char>(c)) && c != '.') {
      ++i;
      continue;
    }
    double t = term(e, i, b, times);
    switch (op) {
      case '+': value += t; break;
      case '-': value -= t; break;
      case '*': value *= t; break;
      // Dividing by zero gives 0, since computed() could not turn an infinite value into a whole
      // number.
      case '/': value = t == 0 ? 0 : value / t; break;
    }
  }
  return value;
}

double term(const std::string& e, size_t& i, const RptBlock& b, bool times) {
  if (e[i] == '(') return sub_expression(e, ++i, b, times);
  if (e[i] == '[') {
    size_t close = e.find(']', i);
    i = close == std::string::npos ? e.size() : close + 1;
    return 0;
  }
  size_t used = 0;
  // A lone '.' makes stod throw; rpt_eval catches that and the whole expression counts as 0.
  double n = std::stod(e.substr(i), &used);
  i += used;
  char letter = i < e.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(e[i]))) : 0;
  long row = static_cast<long>(n);
  switch (letter) {
    case 'E': ++i; return rpt().parameters.count(static_cast<int>(row)) ? rpt().parameters[static_cast<int>(row)] : 0;
    case 'X': ++i; return n;
    case 'C': ++i; return static_cast<double>(at_row(b.counts, row));
    case 'T': ++i; return static_cast<double>(at_row(b.times, row));
    // Without a letter the number follows the side being computed, times or counts. With 600
    // seconds and 4 events in row 3, 3T/3C gives 150 on both sides.
    default: return static_cast<double>(at_row(times ? b.times : b.counts, row));
  }
}

RptBlock& block_of(int op) {
  RptState& r = rpt();
  // Saves the lookup while events of the same operator follow each other. The pointer relies on
  // the entry staying in place in operators; rpt_load resets both together.
  if (op == r.last_operator && r.last_block) return *r.last_block;
  RptBlock& b = r.operators[op];
  if (b.times.empty()) {
    // At least two slots, because rpt_event writes to 0 and 1 even when the definition has no
    // rows.
    b.times.assign(std::max<size_t>(r.rows.size(), 2), 0);
    b.counts.assign(std::max<size_t>(r.rows.size(), 2), 0);
  }
  r.last_operator = op;
  r.last_block = &b;
  return b;
}

}  // namespace

std::string operator_name(int n) {
  if (n == 0) return "Total";
  if (n == -1) return "Averages";
  return bnd_user_field(n);
}

bool rpt_load(const std::string& path) {
  RptState& r = rpt();
  // The flags outlive the reset, so a definition without keyword lines runs with those set
  // beforehand.
  int flags = r.flags;
  r = RptState{};
  r.flags = flags;
  r.rows.assign(1, RptRow{});
  std::vector<std::string> lines;
  // On failure the former definition is already gone and by_class is empty, so events reach no
  // item rows.
  if (!read_text_lines(path, lines)) return false;
  bool first_keyword = true;
  TooMany rows, titles;
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string line = lines[n].substr(0, 128);
    if (stats_trim(line).empty() || line[0] == '*') continue;
    if (int k = keyword_of(line)) {
      apply_keyword(k, line, first_keyword, n + 1, titles);
      continue;
    }
    if (int p = parameter_of(line); p >= 0) {
      r.parameter_prompts.emplace_back(p, stats_trim(line.substr(0, line.find('|'))));
      continue;
    }
    // rows also holds the placeholder at 0, so this test lets in exactly kRptMostRows real rows.
    if (static_cast<int>(r.rows.size()) > kRptMostRows) {
      rows.add(n + 1);
      continue;
    }
    r.rows.push_back(parse_row(line));
  }
  r.by_class.assign(64, {});
  // Starts at 2 because rpt_event keeps row 1 itself; items given for row 1 add nothing to it.
  for (size_t n = 2; n < r.rows.size(); ++n)
    for (const RptItem& item : r.rows[n].items) r.by_class[static_cast<size_t>(item.cls)].emplace_back(n, item);
  rows.say(path, "99 rows");
  titles.say(path, "10 title lines");
  if (r.flags & kRptCsv) r.flags &= ~kRptRowLines;
  if (r.base >= static_cast<int>(r.rows.size())) r.base = 1;
  resolve_names();
  return true;
}

// Called for every status event of the journal: the words are read in
// place (le_u16 is inline), which the report's speed needs.
void rpt_event(const TraEvent& e, int cls) {
  RptBlock& b = block_of(le_u16(e.bytes, 26));
  int64_t s = le_u16(e.bytes, 28);
  // The seconds of a leave event replace those gathered: with 60 and 90 pending and a leave of
  // 200, row 1 gains 200.
  if (cls == kTraLeave) {
    b.times[1] += s;
    b.times[0] = 0;
    return;
  }
  // Seconds still pending at a join were not settled by a leave event, so the gathered sum is used
  // instead: 60 and 90 add 150.
  if (cls == kTraJoin) {
    b.times[1] += b.times[0];
    b.times[0] = 0;
    return;
  }
  // These three classes stay out of row 1 but still reach the rows whose items name them. Classes
  // 1 and 2 are counted, but their seconds are not gathered.
  if (cls != 3 && cls != 26 && cls != 27) {
    b.counts[1] += 1;
    if (cls != 1 && cls != 2) b.times[0] += s;
  }
  const RptState& r = rpt();
  if (cls < 0 || static_cast<size_t>(cls) >= r.by_class.size()) return;
  for (const auto& [n, item] : r.by_class[static_cast<size_t>(cls)]) {
    if (!item.any && item.subtype != e.subtype) continue;
    int sign = item.minus ? -1 : 1;
    b.counts[n] += sign;
    b.times[n] += sign * s;
  }
}

double rpt_eval(const std::string& expression, const RptBlock& block, bool times) {
  size_t i = 0;
  // The added bracket closes one left open, as in "1X+(2X". A surplus ')' ends the evaluation
  // there and the rest is ignored.
  std::string e = expression + ")";
  try {
    return sub_expression(e, i, block, times);
  } catch (const std::exception&) {
    return 0;
  }
}

std::string rpt_title(const std::string& line) {
  StatsState& s = stats_state();
  std::string out;
  auto names = [](const StatsFilter& f, auto name) {
    std::string t;
    // The position of a set bit is the number passed to name: bits 1 and 3 of the subsamples give
    // "1, 3".
    for (size_t n = 0; n < f.bits.size(); ++n)
      if (f.bits[n]) t += (t.empty() ? "" : ", ") + name(static_cast<int>(n));
    return t;
  };
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '^' || i + 1 >= line.size()) {
      out += line[i];
      continue;
    }
    char code = static_cast<char>(std::toupper(static_cast<unsigned char>(line[++i])));
    switch (code) {
      case '!': {
        size_t end = line.find('!', i + 1);
        std::string prompt = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
        // i stays on the closing '!' and the loop steps over it. Without one, the rest of the line
        // is the prompt.
        i = end == std::string::npos ? line.size() : end;
        // The hook, when set, answers in place of the form. A cancelled form adds nothing to the
        // title.
        if (stats_hooks().title_answer) {
          out += stats_hooks().title_answer(prompt);
        } else {
          StrVar shown(vec_copy(prompt)), answer(vec_copy(""));
          if (ui_screen() ? form_window(kPanelParameter, {shown, answer}) != kPanelCancelled
                          : form_or_input_end(kPanelParameter, {shown, answer}) != kPanelCancelled)
            out += stats_trim(std::string(answer.view()));
        }
        break;
      }
      case 'C': out += names(s.lists, [](int n) { return sms_list_name(n); }); break;
      case 'I': out += names(s.users, [](int n) { return bnd_user_field(n); }); break;
      case 'L': out += names(s.subsamples, [](int n) { return std::to_string(n); }); break;
      case 'J': out += job_state().job_name; break;
      case 'N': out += s.choices.definition; break;
      case 'T': out += time_text(time_now()).substr(9, 8); break;
      case 'D': {
        size_t end = line.find_first_of(" ;^", i + 1);
        std::string format = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
        out += format_date(format, nullptr);
        // Stops one short of the character that ended the format, so the loop still sees it: a ';'
        // stays in the text and a '^' opens the next code.
        i = end == std::string::npos ? line.size() - 1 : end - 1;
        break;
      }
      case 'P': out += "^P"; break;  // the page number, at printing
      default: out += '^', out += line[i];
    }
  }
  return out;
}

}  // namespace zq
