// The operator characters of the filter language.
#include <cstring>

#include "casedata/filter/filter.h"
#include "casedata/filter/program.h"
#include "shell/core/forms.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

// Ties each operator setting number to its character in a FilterOps, and decides whether a set of
// them can be used. Reading, setting and checking go through one table of slots. Loading fills a
// set from the settings and makes it current; a set that collides is stored too, but marked
// invalid, which makes filter_eval refuse every filter.
char* slot(FilterOps& o, int setting) {
  // The order must follow the setting numbers from 162 up, as the index is the setting minus 162:
  // 164 gives index 2, the slot of to.
  char* slots[] = {&o.or_c, &o.and_c, &o.to,       &o.not_c,  &o.ref,     &o.all,     &o.gt,
                   &o.eq,   &o.lt,    &o.answered, &o.ranks,  &o.hastext, &o.textref, &o.special};
  if (setting < kFilterOpFirst || setting > kFilterOpLast) return nullptr;
  return slots[setting - kFilterOpFirst];
}

// Characters the grammar gives a meaning of its own ('?' is not one: it is
// a wildcard only inside a quoted text, which is read as a whole).
constexpr char kGrammar[] = "()\"[]*/:.-MFADESTUVd";

}  // namespace

char filter_op(const FilterOps& ops, int setting) {
  // The const is cast away only to share slot; nothing is written here.
  char* p = slot(const_cast<FilterOps&>(ops), setting);
  return p ? *p : 0;
}

void filter_op_set(FilterOps& ops, int setting, char c) {
  if (char* p = slot(ops, setting)) *p = c;
}

// A character never set is 0 and fails the first test, so an incomplete set counts as colliding.
int filter_ops_collision(const FilterOps& ops) {
  for (int n = kFilterOpFirst; n <= kFilterOpLast; ++n) {
    auto c = static_cast<unsigned char>(filter_op(ops, n));
    if (c <= ' ' || c >= 127 || (c >= '0' && c <= '9') || std::strchr(kGrammar, c)) return n;
    // Compares with earlier settings only, so of two equal characters the later setting is
    // reported: if 163 and 168 match, the answer is 168.
    for (int m = kFilterOpFirst; m < n; ++m)
      if (filter_op(ops, m) == static_cast<char>(c)) return n;
  }
  return 0;
}

bool filter_ops_use(const FilterOps& ops) {
  FilterState& s = filter_state();
  s.ops = ops;
  // Set even for a set that collides, so that filter_eval does not load again and show the window
  // each time.
  s.ops_loaded = true;
  filter_detail::compiled_filters_clear();  // they were read with the old characters
  s.ops_valid = filter_ops_collision(ops) == 0;
  return s.ops_valid;
}

void filter_ops_load() {
  const NumberSetting settings[] = {kSettingFilterOr,      kSettingFilterAnd,     kSettingFilterTo,
                                    kSettingFilterNot,     kSettingFilterRef,     kSettingFilterAll,
                                    kSettingFilterGreater, kSettingFilterEqual,   kSettingFilterLess,
                                    kSettingFilterAnswered, kSettingFilterRanks,  kSettingFilterHasText,
                                    kSettingFilterTextRef, kSettingFilterSpecial};
  FilterOps ops;
  for (NumberSetting n : settings) filter_op_set(ops, n.n, static_cast<char>(setting_number(n)));
  if (filter_ops_use(ops)) return;
  // Asked again because filter_ops_use tells only that the set collides, not which setting is at
  // fault.
  int32_t bad = filter_ops_collision(ops);
  StrVar shown(vec_copy(std::string(1, filter_op(ops, bad))));
  int16_t number = static_cast<int16_t>(bad);
  form_window(kPanelFilterOpsCollide, {number, shown});
}

}  // namespace zq
