// The field geometry of table-specification records and the parts of a
// T line.
#include <cstdlib>

#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/linefields.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

std::string trimmed(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

}  // namespace

int vt_field_col(int k) { return field_col_w(k, tab_spec().width); }

int vt_number(std::string_view rec, int k) {
  int w = tab_spec().width;
  size_t at = static_cast<size_t>(vt_field_col(k));
  if (at >= rec.size()) return 0;
  std::string v = trimmed(rec.substr(at, static_cast<size_t>(w)));
  return v.empty() ? 0 : std::atoi(v.c_str());
}

char vt_char(std::string_view rec, int k) {
  size_t at = static_cast<size_t>(vt_field_col(k));
  return at < rec.size() ? rec[at] : ' ';
}

std::string vt_text(std::string_view rec) {
  size_t at = static_cast<size_t>(vt_field_col(11));
  if (at >= rec.size()) return {};
  std::string t(rec.substr(at));
  t.erase(t.find_last_not_of(' ') + 1);
  return t;
}

// The statistics list: "R" and a label number (the label's text), the
// text up to a ';' that lies from field 9 on and before the first ")" and
// loop separator, or the w characters of field 9. The filter begins behind
// that ';', else at field 11.
TableParts table_parts(std::string_view text, int width, const std::string* labels) {
  TableParts p;
  size_t f9 = static_cast<size_t>(field_col_w(9, width));
  size_t f11 = static_cast<size_t>(field_col_w(11, width));
  p.filter_at = f11;
  if (f9 >= text.size()) return p;
  if (text[f9] == 'R' && labels) {
    int n = std::atoi(std::string(text.substr(f9 + 1, static_cast<size_t>(width - 1))).c_str());
    if (n > 0 && n < kLabels) p.stats = trimmed(labels[n]);
    return p;
  }
  std::string_view t = text.substr(0, text.find_last_not_of(' ') + 1);
  int32_t sep = setting_number(kSettingFilterRanks);
  char loop_sep = sep > 0 && sep < 256 ? static_cast<char>(sep) : ';';
  size_t close = t.find(")" + std::string(1, loop_sep));
  size_t limit = close == std::string_view::npos ? t.size() : close;
  size_t semi = t.find(';', f9);
  if (semi != std::string_view::npos && semi < limit) {
    p.stats = trimmed(t.substr(f9, semi - f9));
    p.filter_at = semi + 1;
    return p;
  }
  p.stats = trimmed(text.substr(f9, static_cast<size_t>(width)));
  return p;
}

}  // namespace zq
