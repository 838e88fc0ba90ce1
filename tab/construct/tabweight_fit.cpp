// TABWEIGHT's fit: the targets, the passes of raking, the factors written.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/panels/panel_calls.h"
#include "tab/construct/listing.h"
#include "tab/construct/tabweight.h"
#include "tab/spec/spectext.h"
#include "tab/spec/tabsay.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

int W() { return tab_spec().width + 1; }

std::string real_text(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.12g", v);
  return buf;
}

// The sums of a table's cells by the codes of one of its variables.
std::vector<double> margins(const WeightTable& t, size_t k, int range) {
  std::vector<double> u(static_cast<size_t>(range) + 1, 0.0);
  int64_t stride = t.strides[k];
  // Division and remainder recover the code from the cell index. With strides 5 and 1 and ranges 2
  // and 4, cell 13 has code 13 / 5 % 3 = 2 of the first variable and 13 % 5 = 3 of the second.
  for (size_t i = 0; i < t.cells.size(); ++i) u[static_cast<size_t>((static_cast<int64_t>(i) / stride) % (range + 1))] += t.cells[i];
  return u;
}

void scale(WeightTable& t, size_t k, int range, const std::vector<double>& r) {
  int64_t stride = t.strides[k];
  for (size_t i = 0; i < t.cells.size(); ++i) {
    double f = r[static_cast<size_t>((static_cast<int64_t>(i) / stride) % (range + 1))];
    if (f != 0) t.cells[i] *= f;
  }
}

// A factor's code record: a blank, the code, and from column 5W+1 the
// factor's number (its leading blank in that column), 'T' and the target.
std::string factor_record(int code, const CodePosition& p) {
  // With W() at 4, code 2, factor 1.25 and target text 30, this is a blank and "2" filled out to
  // 20 columns, then " 1.25T30". target_record reads the same layout back.
  std::string rec = " " + std::to_string(code);
  rec.resize(static_cast<size_t>(5 * W()), ' ');
  std::string f = real_text(p.factor);
  if (f[0] != '-') f = " " + f;
  rec += f + "T" + p.target_text;
  return rec;
}

// One pass over every variable of every table: the ratios of the targets
// to the margins; the factors and the cells take them.
void one_pass(bool last) {
  TabweightState& s = tabweight_state();
  for (WeightTable& t : s.tables)
    for (size_t k = 0; k < t.variables.size(); ++k) {
      WeightVariable& v = s.variables[static_cast<size_t>(t.variables[k])];
      // The margins are summed anew for each variable because scaling for the one before has
      // changed the cells. A margin of 40 against a target of 50 gives the ratio 1.25, which goes
      // into the factor and the cells and brings the margin to 50.
      std::vector<double> u = margins(t, k, v.range);
      std::vector<double> r(u.size(), 0.0);
      for (int c = 0; c <= v.range; ++c) {
        CodePosition& p = s.positions[static_cast<size_t>(v.first + c)];
        if (u[static_cast<size_t>(c)] != 0) {
          r[static_cast<size_t>(c)] = p.target / u[static_cast<size_t>(c)];
          p.factor *= r[static_cast<size_t>(c)];
        }
        p.ratio = r[static_cast<size_t>(c)];
      }
      scale(t, k, v.range, r);
      if (!last) continue;
      std::vector<double> after = margins(t, k, v.range);
      for (int c = 0; c <= v.range; ++c) {
        CodePosition& p = s.positions[static_cast<size_t>(v.first + c)];
        if (after[static_cast<size_t>(c)] == 0 && p.target == 0) continue;
        tab_list_line(tab_columns({{1, std::to_string(v.question)}, {13, std::to_string(c)}, {21, real_text(p.factor)},
                                   {41, real_text(u[static_cast<size_t>(c)])}, {57, real_text(p.target)}}));
        // Only the record in memory changes here; write_spec saves it. The fixed length keeps the
        // file a whole number of records, which load_spec insists on.
        if (p.record > 0 && p.record <= s.records.size()) {
          std::string rec = factor_record(c, p);
          rec.resize(kVtRecord, ' ');
          s.records[p.record - 1] = rec.substr(0, kVtRecord);
        }
      }
    }
}

// The factors in the table specification's text too: each weight
// variable's W line followed by its code records.
bool text_update() {
  TabweightState& s = tabweight_state();
  JobState& j = job_state();
  std::string name = j.job_name + (j.table_letter == ' ' ? "" : std::string(1, j.table_letter));
  std::vector<std::string> text;
  if (!spec_text_read(name, 1, text)) return false;
  for (const WeightVariable& v : s.variables) {
    for (size_t i = 0; i < text.size(); ++i) {
      const std::string& l = text[i];
      if (l.empty() || l[0] != 'W' || vt_number(l, 1) != v.question) continue;
      size_t j2 = i + 1;
      while (j2 < text.size() && !text[j2].empty() && text[j2][0] == ' ') ++j2;
      std::vector<std::string> lines;
      for (int c = 0; c <= v.range; ++c) {
        const CodePosition& p = s.positions[static_cast<size_t>(v.first + c)];
        if (p.record) lines.push_back(factor_record(c, p));
      }
      text.erase(text.begin() + static_cast<long>(i + 1), text.begin() + static_cast<long>(j2));
      text.insert(text.begin() + static_cast<long>(i + 1), lines.begin(), lines.end());
      // The erase and insert have made the reference l invalid, so the search must end here. Only
      // the first W line of the question is renewed.
      break;
    }
  }
  return spec_text_write(name, 1, text);
}

bool write_spec() {
  TabweightState& s = tabweight_state();
  std::string bytes;
  for (const std::string& r : s.records) bytes += r;
  // The compiled specification is replaced first, so when the text update fails after it, the new
  // factors are already in the compiled one.
  if (replace_file(s.path, bytes) != 0) {
    tab_say(kPanelHolecountFailed, {s.path});
    return false;
  }
  if (s.update && !text_update()) {
    tab_say(kPanelHolecountFailed, {job_state().job_name + ".SPC"});
    return false;
  }
  return true;
}

int asked(const PanelCall& call, const char* offered) {
  std::vector<std::string> v = {offered};
  if (!tab_dialog(call, v)) return 0;
  // A refused dialog and an entry that is not a number both give 0, and tabweight_fit takes
  // anything below 1 as the sign to stop.
  return std::atoi(v[0].c_str());
}

}  // namespace

bool tabweight_targets_check() {
  TabweightState& s = tabweight_state();
  bool missing = false;
  for (WeightTable& t : s.tables) {
    double total = t.total;
    double first_total = -1;
    for (int k : t.variables) {
      WeightVariable& v = s.variables[static_cast<size_t>(k)];
      // The total of a 'T' variable takes the place of the counted total for the '%' variables
      // after it in this table.
      if (v.kind == 'T') total = v.total;
      double vt = 0;
      for (int c = 0; c <= v.range; ++c) {
        CodePosition& p = s.positions[static_cast<size_t>(v.first + c)];
        // Percentages become numbers of cases in place, the unit of the margins: with a total of
        // 400, a target of 25 becomes 100.
        if (v.kind == '%') p.target = p.target * total / 100;
        vt += p.target;
        bool has_target = !p.target_text.empty();
        // A target without cases leaves nothing to scale, and cases without a target have nothing
        // to be scaled to. The loop goes on after either, so more than one such code can be
        // reported before the job stops.
        if (has_target && p.count == 0) {
          tab_say(kPanelTabweightNoCases, {p.target_text, v.question, c});
          missing = true;
        } else if (!has_target && p.count > 0) {
          tab_say(kPanelTabweightNoTarget, {static_cast<long>(p.count), v.question, c});
          missing = true;
        }
        p.factor = 1.0;
      }
      if (first_total < 0) first_total = vt;
      // The variables of a table must add up to the same total, or the passes could not meet all
      // their targets together. For a first total of 400 the difference allowed is 0.004.
      if (std::fabs(vt - first_total) > first_total / 100000) {
        tab_say(kPanelTabweightTotalsFit, {v.question, vt, first_total});
        return false;
      }
    }
  }
  if (missing) {
    tab_say(kPanelTabweightStopped);
    return false;
  }
  return true;
}

void tabweight_passes(int passes, bool last) {
  for (int p = 1; p <= passes; ++p) one_pass(last && p == passes);
  tabweight_state().passes += passes;
}

bool tabweight_fit() {
  if (!tabweight_targets_check()) return false;
  int n = asked(kPanelTabweightPasses, "10");
  if (n < 1) return false;
  // At least two passes run even when 1 is entered. Each batch continues from the cells and
  // factors of the one before, and the files are written once, after the last batch.
  tabweight_passes(std::max(2, n), true);
  for (;;) {
    int k = asked(kPanelTabweightMorePasses, "0");
    if (k < 1) break;
    tabweight_passes(k, true);
  }
  return write_spec();
}

}  // namespace zq
