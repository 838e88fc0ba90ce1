/*
 * Turns rule text into FilterRule objects and then tests the chains that their "B" commands form.
 * ServerFilterParse drops comments and blank lines, takes the rest three at a time and has
 * line_fault walk each action line with check_item. The small readers share a cursor p, which each
 * moves past what it has consumed. ServerFilterCheck is a separate step on the parsed rules, so a
 * rule dropped in parsing can turn up there as missing. Both add to the caller's list of faults
 * and never clear it.
 */
#include "comms/schedule/filters.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace zq {

namespace {

// Reads a number at p (optional sign); false when there is none.
bool take_number(const std::string& s, size_t& p, long& out) {
  // Kept so that a lone sign with no digit puts p back where it was.
  size_t start = p;
  if (p < s.size() && (s[p] == '-' || s[p] == '+')) ++p;
  size_t digits = p;
  while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
  if (p == digits) {
    p = start;
    return false;
  }
  // strtol stops at the limits of long on overflow, so an overlong run of digits still fails the
  // callers' range checks.
  out = std::strtol(s.substr(start, p - start).c_str(), nullptr, 10);
  return true;
}

void skip_blanks(const std::string& s, size_t& p) {
  while (p < s.size() && s[p] == ' ') ++p;
}

// p moves past the number even when it is out of range. That does no harm to the marker, since
// line_fault reports the start of the item.
bool number_in(const std::string& s, size_t& p, long low, long high) {
  long v = 0;
  skip_blanks(s, p);
  return take_number(s, p, v) && v >= low && v <= high;
}

// "n" or "n/m" with n in its range ("^" counting as 0) and m 0 to 255.
bool list_and_status(const std::string& s, size_t& p, bool caret) {
  skip_blanks(s, p);
  // Only "F" passes caret as true, so "H ^" goes to number_in and fails there.
  if (caret && p < s.size() && s[p] == '^') ++p;
  else if (!number_in(s, p, 0, 33)) return false;
  if (p < s.size() && s[p] == '/') {
    ++p;
    if (caret && p < s.size() && s[p] == '^') return ++p, true;
    return number_in(s, p, 0, 255);
  }
  return true;
}

// One item from p (its letter at p): true when it passes; p at its end.
bool check_item(const std::string& s, size_t& p) {
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s[p++])));
  long v = 0;
  switch (letter) {
    case 'C':
      if (!number_in(s, p, 0, 255)) return false;
      if (p < s.size() && s[p] == '+') {
        ++p;
        if (!number_in(s, p, 0, 999)) return false;
      }
      // "C" shares the ":m" ending of "D", and the test on letter keeps it from needing a second
      // hour. "C 5+120:30" reads 5, then 120, then falls through and reads 30; "C 5:30" passes as
      // well.
      [[fallthrough]];
    case 'D':
      if (letter == 'D' && !number_in(s, p, 0, 999)) return false;
      if (p < s.size() && s[p] == ':') {
        ++p;
        return number_in(s, p, 0, 59);
      }
      return true;
    case 'F': return list_and_status(s, p, true);
    case 'H': return list_and_status(s, p, false);
    case 'J': return number_in(s, p, 0, 17);
    case 'Q': return number_in(s, p, 1, 999);
    case 'V':
      if (!number_in(s, p, 0, 255)) return false;
      // The operator is required and must follow the first number directly, with no blank between.
      if (p >= s.size() || (s[p] != '+' && s[p] != '-' && s[p] != '=')) return false;
      ++p;
      return number_in(s, p, 0, 255);
    case 'B':
    case 'G':
    case 'L':
    // Any number will do here; no range is tested.
    case 'R': skip_blanks(s, p); return take_number(s, p, v);
    case 'S':
      skip_blanks(s, p);
      if (!take_number(s, p, v)) return false;
      skip_blanks(s, p);
      return take_number(s, p, v);
    // Free text runs to the next comma, so it can't contain one: what follows a comma is checked
    // as a new item.
    case 'A':
    case 'N':
    case 'M':
    case '"':
      while (p < s.size() && s[p] != ',') ++p;
      return true;
    default: return false;
  }
}

// The position of the first item that fails, or npos.
size_t line_fault(const std::string& s) {
  size_t p = 0;
  while (p < s.size()) {
    skip_blanks(s, p);
    if (p >= s.size()) break;
    size_t start = p;
    if (!check_item(s, p)) return start;
    skip_blanks(s, p);
    if (p < s.size() && s[p] != ',') return p;
    if (p < s.size()) ++p;
  }
  return std::string::npos;
}

// The text stands on a line of its own, so that at blanks put the "^" under the character at that
// index.
std::string marked(const std::string& file, int line, const std::string& text, size_t at) {
  return file + " line " + std::to_string(line) + ":\n" + text + "\n" + std::string(at, ' ') + "^";
}

}  // namespace

std::vector<FilterRule> ServerFilterParse(const std::string& text, const std::string& file,
                                          std::vector<FilterFault>& faults) {
  std::vector<std::pair<int, std::string>> lines;
  std::istringstream in(text);
  std::string line;
  // n counts the skipped lines too, so faults show the line number of the file itself.
  for (int n = 1; std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == '*') continue;
    lines.emplace_back(n, line);
  }
  std::vector<FilterRule> rules;
  for (size_t i = 0; i < lines.size();) {
    const auto& [n, head] = lines[i];
    size_t p = 0;
    long number = -1;
    // The number must begin in the first column. Its range is tested here because it is cast to 16
    // bits below.
    if (!take_number(head, p, number) || number < 0 || number > 65535 || p >= head.size() || head[p] != ':') {
      faults.push_back({kMsgFilterNoRule, file + " line " + std::to_string(n) + ": " + head});
      // Moves on by one line only, so that reading can pick up again at the next line that looks
      // like a rule's first.
      ++i;
      continue;
    }
    FilterRule r{static_cast<uint16_t>(number), true, head.substr(p + 1), {}, {}};
    bool good = true;
    for (int k = 1; k <= 2 && good; ++k) {
      // The text ends before the rule's three lines do; the marker goes just past the end of its
      // first line.
      if (i + static_cast<size_t>(k) >= lines.size()) {
        faults.push_back({kMsgFilterBadLine, marked(file, n, head, head.size())});
        good = false;
        break;
      }
      const auto& [m, action] = lines[i + static_cast<size_t>(k)];
      size_t at = line_fault(action);
      if (at != std::string::npos) {
        faults.push_back({kMsgFilterBadLine, marked(file, m, action, at)});
        good = false;
      }
      (k == 1 ? r.on_false : r.on_true) = action;
    }
    if (good) rules.push_back(r);
    // A rule with a bad action still uses up its three lines, otherwise its actions would be read
    // as first lines.
    i += 3;
  }
  return rules;
}

std::vector<FilterRule> ServerFilterLoad(const std::string& path, std::vector<FilterFault>& faults) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), {});
  return ServerFilterParse(text, path, faults);
}

// Looks for the letter only at the start or right after a comma, so a "b" inside a text isn't
// taken for a command.
int action_next_filter(const std::string& a) {
  for (size_t p = 0; p < a.size(); ++p) {
    if ((p == 0 || a[p - 1] == ',') && (a[p] == 'B' || a[p] == 'b')) {
      size_t q = p + 1;
      long v = 0;
      skip_blanks(a, q);
      if (take_number(a, q, v)) return static_cast<int>(v);
    }
  }
  return 0;
}

bool action_is_final(const std::string& a) {
  for (size_t p = 0; p < a.size(); ++p)
    if ((p == 0 || a[p - 1] == ',') && (a[p] == 'F' || a[p] == 'f')) return true;
  return false;
}

// With a number given twice, the first enabled rule is the one found. After a failed
// ServerFilterCheck every lookup in those rules gives null.
const FilterRule* filter_rule(const std::vector<FilterRule>& rules, int number) {
  for (const FilterRule& r : rules)
    if (r.enabled && r.number == number) return &r;
  return nullptr;
}

namespace {

// Follows a line's chain: 1 it reaches an "F", 0 it ends without one, -1 a
// loop or a missing rule (said).
int follow(const std::vector<FilterRule>& rules, const std::string& action, std::set<int>& path,
           std::vector<FilterFault>& faults) {
  // Tested before "B", so a line that has both counts as ended.
  if (action_is_final(action)) return 1;
  int next = action_next_filter(action);
  if (next == 0) return 0;
  const FilterRule* r = filter_rule(rules, next);
  if (!r) {
    faults.push_back({kMsgFilterMissing, "rule " + std::to_string(next)});
    return -1;
  }
  // path holds the rules between the start and here. Rule 5 leading to 300, whose line says "B 5",
  // fails to insert 5 again and is a loop.
  if (!path.insert(next).second) {
    faults.push_back({kMsgFilterLoop, "rule " + std::to_string(next)});
    return -1;
  }
  int a = follow(rules, r->on_false, path, faults);
  int b = a < 0 ? a : follow(rules, r->on_true, path, faults);
  // Taken out again so that two branches may share a rule without it looking like a loop.
  path.erase(next);
  // The chain is complete only if both outcomes of the rule reach an "F"; results 1 and 0 give 0.
  return a < 0 || b < 0 ? -1 : (a == 1 && b == 1 ? 1 : 0);
}

}  // namespace

bool ServerFilterCheck(std::vector<FilterRule>& rules, std::vector<FilterFault>& faults) {
  // Faults from parsing may already be in the list; only those added from here on disable the
  // rules.
  size_t before = faults.size();
  std::set<int> named;
  for (const FilterRule& r : rules)
    for (const std::string* a : {&r.on_false, &r.on_true})
      if (int n = action_next_filter(*a)) named.insert(n);
  for (const FilterRule& r : rules) {
    if (r.number >= 256 && !named.count(r.number))
      faults.push_back({kMsgFilterUnnamed, "rule " + std::to_string(r.number)});
    for (int k = 0; k < 2; ++k) {
      std::set<int> path{r.number};
      int reached = follow(rules, k == 0 ? r.on_false : r.on_true, path, faults);
      // A result of -1 has had its fault added by follow, so nothing more is said for it.
      if (reached == 0)
        faults.push_back({k == 0 ? kMsgFilterFalseEnds : kMsgFilterTrueEnds, "rule " + std::to_string(r.number)});
    }
  }
  if (faults.size() == before) return true;
  for (FilterRule& r : rules) r.enabled = false;
  return false;
}

}  // namespace zq
