/*
 * Takes directive texts apart by scanning them on each call, with nothing stored. The modifier
 * functions all rest on modifier_at, while the item functions split at ";" alone. The views
 * returned point into the caller's text and last no longer than it does.
 */
#include "shell/panels/directive.h"

#include "runtime/strings/vstr.h"
#include "shell/input/dbcs.h"

namespace zq {

char directive_kind(std::string_view d) { return d.empty() ? 0 : d[0]; }

// In "N|R5|W10" the value of W begins at 6. The scan does not stop at ";", so a modifier inside an
// item is found too. In "||W" the first bar uses up the second, so W is not found.
size_t modifier_at(std::string_view d, char letter) {
  size_t i = 0;
  while (i < d.size()) {
    unsigned char c = static_cast<unsigned char>(d[i]);
    if (dbcs_lead(c)) {
      i += 2;  // a "|" as the trail byte never starts a modifier
      continue;
    }
    if (c == '|' && i + 1 < d.size()) {
      if (d[i + 1] == letter) return i + 2;
      i += 2;
      continue;
    }
    ++i;
  }
  return std::string_view::npos;
}

bool has_modifier(std::string_view d, char letter) { return modifier_at(d, letter) != std::string_view::npos; }

int32_t leading_number(std::string_view s) {
  size_t i = 0;
  bool minus = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) minus = s[i++] == '-';
  int64_t v = 0;
  // Digits stop counting once v reaches the 32-bit limit, so the 64-bit v cannot overflow however
  // long the number is.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    if (v < 0x7FFFFFFF) v = v * 10 + (s[i] - '0');
  if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  return static_cast<int32_t>(minus ? -v : v);
}

int32_t modifier_number(std::string_view d, char letter, int32_t absent) {
  size_t at = modifier_at(d, letter);
  return at == std::string_view::npos ? absent : leading_number(d.substr(at));
}

std::string_view modifier_text(std::string_view d, char letter) {
  size_t at = modifier_at(d, letter);
  if (at == std::string_view::npos) return {};
  std::string_view rest = d.substr(at);
  return rest.substr(0, rest.find_first_of("|;"));
}

int item_count(std::string_view d) {
  int n = 0;
  for (char c : d) n += c == ';';
  return n;
}

std::string_view item_text(std::string_view d, int k) {
  size_t at = 0;
  for (int i = 0; i <= k; ++i) {
    at = d.find(';', at);
    if (at == std::string_view::npos) return {};
    ++at;
  }
  std::string_view rest = d.substr(at);
  return rest.substr(0, rest.find(';'));
}

// The leading ";" stays, so the result can be appended to another directive as it is.
std::string_view items_part(std::string_view d) {
  size_t at = d.find(';');
  return at == std::string_view::npos ? std::string_view{} : d.substr(at);
}

std::string_view item_label(std::string_view item) { return item.substr(0, item.find('|')); }

int display_length(std::string_view s) { return vstr_display_len(vec_borrow(s)); }

std::string fit_to_width(std::string_view s, int width) {
  if (width <= 0) return {};
  std::string out = vec_take(vstr_left_display(vec_borrow(s), width));
  // Measured again because leaving out a double-byte character can make the cut text one position
  // short.
  int shown = display_length(out);
  if (shown < width) out.append(static_cast<size_t>(width - shown), ' ');
  return out;
}

}  // namespace zq
