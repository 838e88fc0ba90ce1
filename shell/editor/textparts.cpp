// Cutting a multi-part text into its parts and joining them again, a
// group's branches, centring and the wrap point.
#include "shell/editor/textparts.h"

#include "runtime/strings/nocase.h"
#include "shell/input/linefields.h"

namespace zq {

namespace {

constexpr std::string_view kEnd = "~END";

bool is_end(std::string_view part) { return starts_nocase(part, kEnd); }
bool is_else(std::string_view part) { return starts_nocase(part, "~ELSE"); }

std::vector<std::string_view> cut(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  for (size_t a = 0;;) {
    size_t z = text.find(separator, a);
    out.push_back(text.substr(a, z == std::string_view::npos ? std::string_view::npos : z - a));
    if (z == std::string_view::npos) return out;
    a = z + 1;
  }
}

// Pieces [i, end) joined with the separator, end the piece after a group's
// matching "~END" (or the last piece when it has none).
size_t group_end_piece(const std::vector<std::string_view>& pieces, size_t i) {
  int depth = 0;
  for (size_t k = i; k < pieces.size(); ++k) {
    if (part_is_group(pieces[k])) ++depth;
    else if (is_end(pieces[k]) && --depth == 0) return k + 1;
  }
  return pieces.size();
}

std::string joined(const std::vector<std::string_view>& pieces, size_t from, size_t to, char separator) {
  std::string out;
  for (size_t k = from; k < to; ++k) {
    if (k > from) out += separator;
    out += pieces[k];
  }
  return out;
}

}  // namespace

bool part_is_group(std::string_view part) { return starts_nocase(part, "~IF"); }

std::vector<std::string> text_parts_split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  std::vector<std::string_view> pieces = cut(text, separator);
  for (size_t i = 0; i < pieces.size();) {
    size_t end = part_is_group(pieces[i]) ? group_end_piece(pieces, i) : i + 1;
    parts.push_back(joined(pieces, i, end, separator));
    i = end;
  }
  return parts;
}

std::string text_parts_join(const std::vector<std::string>& parts, char separator) {
  std::string out;
  const std::string closing = std::string(1, separator) + std::string(kEnd);
  // Whether a text ends in "~END" (any case), after a separator when asked.
  auto ends_closed = [&](std::string_view t, bool after_separator) {
    size_t n = kEnd.size() + (after_separator ? 1 : 0);
    if (t.size() < n || !is_end(t.substr(t.size() - kEnd.size()))) return false;
    return !after_separator || t[t.size() - n] == separator;
  };
  for (const std::string& p : parts) {
    out += p;
    if (!p.empty() && p[0] == '~' && !is_end(p) && !ends_closed(p, true)) out += closing;
    out += separator;
  }
  while (!out.empty() && out.back() == separator) out.pop_back();
  if (ends_closed(out, false)) out += separator;
  return out;
}

std::vector<std::string> group_branches(std::string_view group, char separator) {
  std::vector<std::string_view> pieces = cut(group, separator);
  std::vector<std::string> out;
  size_t start = 0;
  int depth = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    bool opens = part_is_group(pieces[k]);
    if (opens) ++depth;
    bool ends = is_end(pieces[k]) && depth == 1;
    bool other = is_else(pieces[k]) && depth == 1 && k > start;
    if (ends || other) {
      out.push_back(joined(pieces, start, k, separator));
      start = k;
    }
    if (is_end(pieces[k])) --depth;
    if (ends) return out;
  }
  // A group without its "~END": what is left is its last branch.
  if (start < pieces.size()) out.push_back(joined(pieces, start, pieces.size(), separator));
  return out;
}

std::string group_join(const std::vector<std::string>& branches, char separator) {
  std::string out;
  for (const std::string& b : branches) out += b + separator;
  return out + std::string(kEnd);
}

Branch branch_read(std::string_view branch, char separator) {
  Branch b;
  size_t cut_at = branch.find(separator);
  std::string_view head = branch.substr(0, cut_at);
  if (!head.empty() && head[0] == '~') head.remove_prefix(1);
  size_t blank = head.find(' ');
  b.keyword = std::string(head.substr(0, blank));
  if (blank != std::string_view::npos) b.condition = std::string(head.substr(blank + 1));
  if (cut_at != std::string_view::npos) b.parts = text_parts_split(branch.substr(cut_at + 1), separator);
  return b;
}

std::string branch_write(const Branch& b, char separator) {
  std::string out = "~" + b.keyword + " " + b.condition;
  for (const std::string& p : b.parts) out += separator + p;
  return out;
}

std::string branch_list_text(const Branch& b) {
  size_t eq = b.condition.rfind('=');
  return b.keyword + " " + (eq == std::string::npos ? b.condition : b.condition.substr(eq + 1));
}

std::string part_centred(std::string_view part) {
  size_t a = part.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  std::string_view core = part.substr(a, part.find_last_not_of(' ') - a + 1);
  int width = display_width(core);
  return std::string(width < 80 ? static_cast<size_t>((80 - width) / 2) : 0, ' ') + std::string(core);
}

size_t wrap_point(std::string_view part, size_t at, int indent) {
  if (at == 0) return std::string_view::npos;
  size_t blank = part.rfind(' ', at - 1);
  if (blank == std::string_view::npos || display_width(part.substr(0, blank)) <= indent) return std::string_view::npos;
  return blank + 1;
}

}  // namespace zq
