#include "tab/print/print_column_text.h"

#include <algorithm>

#include "runtime/strings/vstr.h"

namespace zq {

bool print_kana_pair(const std::string& t, size_t i) {
  if (!string_functions_state().dbcs || i + 1 >= t.size()) return false;
  auto c = static_cast<unsigned char>(t[i]), mark = static_cast<unsigned char>(t[i + 1]);
  return c >= 0xA6 && c <= 0xDD && (mark == 0xDE || mark == 0xDF);
}

namespace {

// The bytes of the character at i: a double-byte character, or a
// half-width katakana with its voiced mark, is one character of two.
size_t char_bytes(const std::string& t, size_t i) {
  if (i + 1 < t.size() && string_functions_state().lead_byte[static_cast<unsigned char>(t[i])] &&
      string_functions_state().dbcs)
    return 2;
  return print_kana_pair(t, i) ? 2 : 1;
}

// The most bytes of t, at most n, that end on a character's end.
size_t whole_chars(const std::string& t, size_t n) {
  size_t at = 0;
  while (at < t.size()) {
    size_t next = at + char_bytes(t, at);
    if (next > n) break;
    at = next;
  }
  return at;
}

// How a piece of a line joins the piece before it.
enum class Join { kBlank, kHyphen, kDirect };

struct Piece {
  std::string text;
  Join join = Join::kBlank;
};

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The text cut at its forced breaks: a ':' with a blank before or after it,
// a ':' followed by another (both go), a ':' that begins a line. What is
// left of the ':' marks are hyphenation points.
std::vector<std::string> forced_lines(const std::string& t) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != ':') {
      out.back() += t[i];
      continue;
    }
    bool starts = trimmed(out.back()).empty();
    bool blank_before = i > 0 && t[i - 1] == ' ', blank_after = i + 1 < t.size() && t[i + 1] == ' ';
    bool doubled = i + 1 < t.size() && t[i + 1] == ':';
    bool at_end = i + 1 == t.size();
    if (!(starts || blank_before || blank_after || doubled || at_end)) {
      out.back() += ':';
      continue;
    }
    if (doubled) ++i;
    if (!at_end) out.emplace_back();
  }
  return out;
}

// A forced line's pieces: words at blanks, cut again behind the separator
// character and at the hyphenation points.
std::vector<Piece> pieces_of(const std::string& line, char separator) {
  std::vector<Piece> out;
  Join next = Join::kBlank;
  std::string cur;
  auto flush = [&](Join after) {
    if (!cur.empty()) out.push_back({cur, next});
    cur.clear();
    next = after;
  };
  for (char c : line) {
    if (c == ' ') {
      flush(Join::kBlank);
    } else if (c == ':') {
      flush(Join::kHyphen);
    } else {
      cur += c;
      if (separator != ' ' && c == separator) flush(Join::kDirect);
    }
  }
  flush(Join::kBlank);
  return out;
}

// Lines of the pieces, as many on a line as fit.
void wrap(const std::vector<Piece>& pieces, const ColumnTextRules& r, std::vector<std::string>& out) {
  size_t width = static_cast<size_t>(std::max(r.width, 2));
  std::string line;
  auto add = [&](std::string text) {
    // A word longer than the line is broken with a hyphen, never inside a
    // character of two bytes.
    while (line.empty() && text.size() > width) {
      size_t cut = std::max<size_t>(whole_chars(text, width - 1), 1);
      out.push_back(text.substr(0, cut) + "-");
      text.erase(0, cut);
    }
    line += text;
  };
  for (const Piece& p : pieces) {
    std::string joined = line.empty() ? p.text : line + (p.join == Join::kBlank ? " " : "") + p.text;
    if (joined.size() <= width) {
      line = joined;
      continue;
    }
    if (line.empty()) {
      add(p.text);
      continue;
    }
    bool hyphen = p.join == Join::kHyphen;
    // The mark becomes a hyphen, or a blank before a double-byte character.
    std::string mark = char_bytes(p.text, 0) == 2 && !print_kana_pair(p.text, 0) ? " " : "-";
    out.push_back(hyphen && r.hyphen_ends ? line + mark : line);
    line.clear();
    add(hyphen && !r.hyphen_ends ? mark + p.text : p.text);
  }
  if (!line.empty()) out.push_back(line);
}

}  // namespace

std::vector<std::string> print_vertical_text(const std::string& text, const ColumnTextRules& r) {
  std::vector<std::string> out;
  // One cell a character: a character of two bytes fills its cell.
  std::vector<std::string> cells;
  for (size_t i = 0; i < text.size(); i += cells.back().size()) cells.push_back(text.substr(i, char_bytes(text, i)));
  int n = static_cast<int>(cells.size());
  if (n == 0) return out;
  int room = std::max(r.width / 2, 1);
  int across = r.vertical_columns > 0 && r.vertical_columns <= room ? r.vertical_columns : room;
  int rows = (n - 1) / across + 1;
  if (r.vertical_lines > 0) {
    int needed = (n - 1) / r.vertical_lines + 1;
    across = std::min(across, needed);
    rows = across < needed ? (n - 1) / across + 1 : r.vertical_lines;
  }
  size_t width = static_cast<size_t>(std::max(r.width, 2 * across));
  for (int row = 0; row < rows; ++row) {
    std::string l;
    for (int col = 0; col < across; ++col) {
      int at = col * rows + row;
      std::string cell = at < n ? cells[static_cast<size_t>(at)] : " ";
      l += cell.size() == 2 ? cell : cell + " ";
    }
    out.push_back(std::string(width - l.size(), ' ') + l);
  }
  return out;
}

std::vector<std::string> print_column_lines(const std::string& text, const ColumnTextRules& r) {
  std::string t = trimmed(text);
  if (r.drop_colons) t.erase(std::remove(t.begin(), t.end(), ':'), t.end());
  if (!t.empty() && t[0] == ':') return print_vertical_text(trimmed(t.substr(1)), r);
  if (r.all_vertical) return print_vertical_text(t, r);
  std::vector<std::string> out;
  for (const std::string& line : forced_lines(t)) {
    std::vector<Piece> pieces = pieces_of(line, r.separator);
    if (pieces.empty()) {
      out.emplace_back();
      continue;
    }
    wrap(pieces, r, out);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  if (out.empty()) out.emplace_back();
  return out;
}

}  // namespace zq
