// ANALYSE's second half: the values of each question in order, written as
// its codes into the compiled questionnaire (and the texts).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"
#include "tab/construct/analyse.h"
#include "tab/construct/listing.h"
#include "tab/construct/values.h"
#include "tab/spec/spectext.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

// Turns the collected values of each question into labels and writes them over the old ones in the
// compiled questionnaire. analyse_write hands the questions one after another to question_write,
// which picks a builder by the kind of codes; the builder fills a Written, whose labels and means
// stay matched by position. entry_write then changes the code records, while text_update edits the
// same codes in a buffer of the questionnaire's text that is saved after the last question. The
// first failure shows a message and ends the run with false.
int width() { return loaded_questionnaire().width; }
int col(int k) { return field_col_w(k, width()); }

// Ten significant digits without trailing zeros, so 12.50 becomes "12.5"; labels and output means
// use it, while fixed serves the listing's statistics.
std::string real_text(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

std::string fixed(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

// The codes written for one question.
struct Written {
  std::vector<std::string> labels;   // by code, from 1
  std::vector<double> means;         // the mean value of each code's group
};

// ---- The values in order ----

void numeric_codes(AnalysedQuestion& a, int group, Written& w) {
  // Positions are sorted instead of the values, because counts is matched to values by position
  // and must not come apart from them.
  std::vector<size_t> order(a.values.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return a.values[x] < a.values[y]; });
  bool range = (a.c.flags & kQfRange) != 0;
  // The first range starts at the smallest value itself: if 5 is the smallest and closes a group
  // at once, its label is "5 TO 5".
  double sum = 0, squares = 0, group_sum = 0, low = order.empty() ? 0 : a.values[order[0]];
  int32_t n = 0, group_count = 0, group_n = 0;
  auto write = [&](double high) {
    w.labels.push_back(range ? real_text(low) + " TO " + real_text(high) : real_text(high));
    w.means.push_back(group_n ? group_sum / group_n : 0);
    group_sum = 0;
    group_n = 0;
  };
  for (size_t k : order) {
    double v = a.values[k];
    int32_t c = a.counts[k];
    n += c;
    sum += c * v;
    squares += c * v * v;
    group_sum += c * v;
    group_n += c;
    tab_list_line(tab_columns({{1, std::to_string(a.c.question)}, {10, std::to_string(c)}, {20, std::to_string(n)},
                               {30, real_text(v)}, {40, real_text(sum)}, {50, fixed(100.0 * n / a.value_count)}}));
    // A group closes at the value that brings its count up to the group size; a value's cases are
    // never split, so a group may exceed the size. With a size of 3, values 1, 2, 3 and counts 2,
    // 1, 4 the labels are "1 TO 2" and "2 TO 3": each later range starts at the bound before it.
    if (group_count + c >= group) {
      write(v);
      low = v;
      group_count = 0;
    } else {
      group_count += c;
    }
  }
  // Values left over after the last full group still need a code, which ends at the highest value.
  if (group_n > 0) write(order.empty() ? 0 : a.values[order.back()]);
  a.n = n;
  a.mean = n ? sum / n : 0;
  // Sample deviation, hence at least two cases; the 0.0 keeps a difference rounded below zero out
  // of the root. Values 2 and 4 once each: (20 - 36 / 2) / 1 = 2, so sd is 1.4142 and se 1.
  a.sd = n >= 2 ? std::sqrt(std::max(0.0, (squares - sum * sum / n) / (n - 1))) : 0;
  a.se = n >= 2 ? a.sd / std::sqrt(static_cast<double>(n)) : 0;
  tab_list_line(tab_columns({{1, std::to_string(a.c.question)}, {10, msg_line(629, 0)}, {0, fixed(a.mean)},
                             {0, msg_line(646, 0)}, {0, fixed(a.sd)}, {0, msg_line(647, 0)}, {0, fixed(a.se)}}));
}

void mask_codes(AnalysedQuestion& a, Written& w) {
  std::vector<size_t> order(a.masks.size());
  std::iota(order.begin(), order.end(), 0);
  // The most frequent mask becomes code 1; masks with equal counts keep the order they have in
  // masks.
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return a.counts[x] > a.counts[y]; });
  int32_t n = 0;
  for (size_t k : order) {
    n += a.counts[k];
    std::string label;
    // Bit c - 1 stands for code c, so mask 5 gives "1,3".
    for (int c = 1; c <= 64; ++c)
      if (a.masks[k] & (uint64_t{1} << (c - 1))) label += (label.empty() ? "" : ",") + std::to_string(c);
    w.labels.push_back(label);
    w.means.push_back(0);
    tab_list_line(tab_columns({{1, std::to_string(a.c.question)}, {10, std::to_string(w.labels.size())},
                               {20, std::to_string(a.counts[k])}, {30, std::to_string(n)},
                               {40, fixed(100.0 * n / a.value_count)}}));
  }
}

// A key's label: the template's fixed characters with the pieces put back.
std::string pattern_label(const ValueCodes& v, const std::string& key) {
  std::vector<std::string> pieces(v.pattern_order.size());
  size_t from = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    // When the key runs out of pieces, from stays at its size, where substr is still valid, and
    // the remaining pieces are empty.
    size_t at = key.find('\x01', from);
    pieces[k] = key.substr(from, at == std::string::npos ? std::string::npos : at - from);
    from = at == std::string::npos ? key.size() : at + 1;
  }
  std::string out;
  int piece = 0;
  for (size_t k = 0; k < v.pattern_template.size(); ++k) {
    char c = v.pattern_template[k];
    if (std::string("ANant").find(c) != std::string::npos) {
      // A run of A or of N counts as one field, but every a, n or t is a field of its own: "AAN"
      // has two fields, and so has "aa".
      ++piece;
      while (k + 1 < v.pattern_template.size() && v.pattern_template[k + 1] == c && (c == 'A' || c == 'N')) ++k;
      // Piece j of the key belongs to field pattern_order[j]. With template "A-N", order 2, 1 and
      // the pieces "7" and "x", field 1 takes "x" and field 2 takes "7", giving "x-7". A field the
      // order does not name adds nothing.
      for (size_t j = 0; j < v.pattern_order.size(); ++j)
        if (v.pattern_order[j] == piece) out += pieces[j];
    } else if (c == '\\') {
      if (k + 1 < v.pattern_template.size()) out += v.pattern_template[++k];
    } else {
      out += c;
    }
  }
  return out;
}

void pattern_codes(AnalysedQuestion& a, Written& w) {
  std::vector<size_t> order(a.keys.size());
  std::iota(order.begin(), order.end(), 0);
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  // Case is ignored for the order only: keys that differ just in case remain separate codes, in
  // the order they have in keys.
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return lower(a.keys[x]) < lower(a.keys[y]); });
  int32_t n = 0;
  for (size_t k : order) {
    n += a.counts[k];
    w.labels.push_back(pattern_label(a.c.codes, a.keys[k]));
    w.means.push_back(0);
    tab_list_line(tab_columns({{1, std::to_string(a.c.question)}, {10, std::to_string(a.counts[k])},
                               {20, std::to_string(n)}, {30, w.labels.back()}}));
  }
}

// ---- Writing ----

// A code entry's new label: field 2 'U', the text from field 11.
bool entry_write(const CodeEntry& e, const std::string& label, std::string& why) {
  // Keeps the columns before the label and drops the old label; the padding makes sure column 2
  // exists in a short line.
  std::string line = e.line.substr(0, std::min(e.line.size(), static_cast<size_t>(col(11))));
  line.resize(static_cast<size_t>(col(11)), ' ');
  line[static_cast<size_t>(col(2))] = 'U';
  std::string rec;
  if (!vq_record(e.record, rec)) {
    why = "its code record cannot be read";
    return false;
  }
  // The record is a row of fields that each end in a zero byte; e.field of them are skipped to
  // find this code's place.
  size_t at = 0;
  for (int k = 0; k < e.field && at < rec.size(); ++k) {
    size_t z = rec.find('\0', at);
    at = z == std::string::npos ? rec.size() : z + 1;
  }
  size_t end = rec.find('\0', at);
  if (end == std::string::npos) end = rec.size();
  std::string columns = line.substr(static_cast<size_t>(col(2)));
  // The 'U' just set is the first character here, so there is always a non-blank to find.
  columns.erase(columns.find_last_not_of(' ') + 1);
  std::string entry = columns + "|" + label;
  // The place cannot grow, since that would shift the fields behind it; a shorter entry is filled
  // up with blanks below.
  if (entry.size() > end - at) {
    why = "the label \"" + label + "\" of code " + std::to_string(e.code) + " is longer than its place";
    return false;
  }
  entry.resize(end - at, ' ');
  rec.replace(at, end - at, entry);
  if (!vq_record_put(e.record, rec)) {
    why = "its code record cannot be written";
    return false;
  }
  return true;
}

// The question's specification lines: "C" lines of the codes written.
std::vector<std::string> code_lines(const Written& w) {
  std::vector<std::string> out;
  for (size_t k = 0; k < w.labels.size(); ++k) {
    std::string line = "C" + std::string(static_cast<size_t>(width()), ' ');
    std::string num = std::to_string(k + 1);
    // Right-aligns the code number in the width after the 'C': at width 3, code 12 gives "C 12".
    line.replace(1 + width() - num.size(), num.size(), num);
    line.resize(static_cast<size_t>(col(11)), ' ');
    line[static_cast<size_t>(col(2))] = 'U';
    out.push_back(line + w.labels[k]);
  }
  return out;
}

// The question's code lines replaced in the questionnaire's text.
bool text_update(std::vector<std::string>& text, int q, const Written& w) {
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string& l = text[i];
    if (l.empty() || l[0] != 'Q' || std::atoi(l.substr(1, static_cast<size_t>(width())).c_str()) != q) continue;
    size_t j = i + 1;
    std::vector<std::string> kept;
    // The question's block ends at the next '=', 'Q' or 'E' line. Its other lines are kept and
    // come before the new code lines.
    for (; j < text.size() && !(text[j].size() && (text[j][0] == '=' || text[j][0] == 'Q' || text[j][0] == 'E')); ++j)
      if (text[j].empty() || text[j][0] != 'C') kept.push_back(text[j]);
    std::vector<std::string> lines = code_lines(w);
    kept.insert(kept.end(), lines.begin(), lines.end());
    text.erase(text.begin() + static_cast<long>(i + 1), text.begin() + static_cast<long>(j));
    text.insert(text.begin() + static_cast<long>(i + 1), kept.begin(), kept.end());
    return true;
  }
  return false;
}

bool question_write(AnalysedQuestion& a, std::vector<std::string>* text, std::vector<std::string>& output, int k) {
  tab_note(kPanelAnalyseQuestion, {a.c.question});
  tab_list_line(msg_line(a.c.codes.kind == ValueCodes::kMasks ? 611 : 612, 0));
  load_qrec(a.c.question);
  std::vector<CodeEntry> codes = code_entries();
  // Without the range flag the size stays 1, so a value with a count of 1 or more gets its own
  // code.
  int group = 1;
  if (!codes.empty() && (a.c.flags & kQfRange)) {
    // The start is cut to the line's length because substr throws beyond it; a blank field reads
    // as 0 and so spreads the values.
    group = std::atoi(codes[0].line.substr(std::min(codes[0].line.size(), static_cast<size_t>(col(9))), static_cast<size_t>(width())).c_str());
    // Rounds up, so that the groups fit the codes: 10 values over 4 codes give 9 / 4 + 1 = 3.
    if (group == 0) group = static_cast<int>((a.value_count - 1) / std::max<size_t>(1, codes.size()) + 1);
  }
  Written w;
  // Without values a single label "0" is written, which also gives the code loop below a last
  // label to repeat.
  if (a.value_count == 0) w.labels.push_back("0"), w.means.push_back(0);
  else if (a.c.codes.kind == ValueCodes::kPatterns) pattern_codes(a, w);
  else if (a.c.codes.kind == ValueCodes::kMasks) mask_codes(a, w);
  else numeric_codes(a, std::max(1, group), w);
  a.labels = w.labels;
  // Without the text there is nowhere to put the extra codes, so this stops before any record is
  // changed. With it the text takes all the labels and the records only as many as they have
  // codes.
  if (w.labels.size() > codes.size()) {
    if (!text) {
      tab_say(kPanelConstructFault, {loaded_questionnaire().file_name, a.c.question, "more values than codes"});
      return false;
    }
    tab_say(kPanelAnalyseTooManyCodes, {a.c.question});
  }
  std::string why;
  for (size_t c = 0; c < codes.size(); ++c) {
    const std::string& label = w.labels[std::min(c, w.labels.size() - 1)];
    if (!entry_write(codes[c], label, why)) {
      tab_say(kPanelConstructFault, {loaded_questionnaire().file_name, a.c.question, why});
      return false;
    }
  }
  // The question was loaded before its records were rewritten, so what is loaded no longer matches
  // them.
  qrec_reset();
  if (text && !text_update(*text, a.c.question, w)) {
    tab_say(kPanelConstructFault, {job_state().job_name + ".SPC", a.c.question, "its question line is not in the text"});
    return false;
  }
  // k is the question's place in the run from 1, not its question number.
  output.push_back("W" + std::to_string(k));
  for (size_t c = 0; c < w.labels.size(); ++c) {
    std::string line = std::to_string(c + 1);
    // The mean follows 5 * (width + 1) characters, so at width 3 it starts in column 21; mask and
    // pattern questions have 0 there.
    line.resize(static_cast<size_t>(5 * (width() + 1)), ' ');
    output.push_back(line + real_text(w.means[c]));
  }
  return true;
}

}  // namespace

bool analyse_write() {
  AnalyseState& s = analyse_state();
  std::vector<std::string> text, output;
  // If the text cannot be read, the run goes on as without the update flag, and question_write
  // gets a null text.
  bool update = s.update && spec_text_read(job_state().job_name, 0, text);
  for (size_t k = 0; k < s.questions.size(); ++k)
    if (!question_write(s.questions[k], update ? &text : nullptr, output, static_cast<int>(k + 1))) return false;
  if (update && !spec_text_write(job_state().job_name, 0, text)) {
    tab_say(kPanelHolecountFailed, {job_state().job_name + ".SPC"});
    return false;
  }
  if (!s.output.empty()) {
    std::string path = spec_named_path(0, s.output + ".SPC");
    std::string bytes;
    for (const std::string& l : output) bytes += l + "\n";
    if (path.empty() || replace_file(path, bytes) != 0) {
      tab_say(kPanelHolecountFailed, {s.output + ".SPC"});
      return false;
    }
  }
  return true;
}

}  // namespace zq
