// Converting old card-image lines to the current line form. Positions in the
// comments count from 1, as the old cards were described.
#include "shell/editor/import_lines.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "runtime/strings/nocase.h"
#include "shell/editor/linecursor.h"
#include "shell/input/linefields.h"

namespace zq {

namespace {

// Turns a list of old cards into lines of the current form, one per call of next. Each call joins
// a card with its continuation cards, converts the result by its first character, replaces '<'
// references with groups, and finally re-lays the numbers to the buffer's width. Joining and
// reference handling share one card position, so a reference consumes the cards that follow its
// line and they never come out as lines of their own. The converters build numbers three columns
// wide, which is why re-laying comes last.
constexpr size_t kCard = 80;

// Positions past the end read as blanks, so the converters can test columns of a short line
// without checking its length.
char at(const std::string& s, size_t pos) { return pos >= 1 && pos <= s.size() ? s[pos - 1] : ' '; }

void set(std::string& s, size_t pos, char c) {
  if (s.size() < pos) s.resize(pos, ' ');
  s[pos - 1] = c;
}

std::string rtrim(std::string s) {
  size_t end = s.find_last_not_of(' ');
  s.resize(end == std::string::npos ? 0 : end + 1);
  return s;
}

bool is_continuation(const std::string& card) { return !card.empty() && card[0] == '/' && !starts_nocase(card, "/INCLUDE"); }

std::string group(char kind, std::string_view content) {
  return mark_stored(kMarkGroupOpen) + kind + std::string(content) + mark_stored(kMarkGroupClose);
}

// The number right-justified in the 3 columns from pos.
void put_number(std::string& s, size_t pos, long v) {
  std::string n = std::to_string(v);
  // Three columns hold only the last three digits: 1234 is written as "234", while 7 becomes two
  // blanks and "7".
  if (n.size() > 3) n = n.substr(n.size() - 3);
  for (size_t k = 0; k < 3; ++k) set(s, pos + k, k + n.size() >= 3 ? n[k + n.size() - 3] : ' ');
}

// A heading line: its numbers in the fields of the current form.
std::string convert_heading(const std::string& line) {
  std::vector<long> nums;
  std::vector<char> after;   // the character after each number
  size_t i = 1;
  while (i < line.size()) {
    while (i < line.size() && !std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    size_t s = i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    nums.push_back(std::strtol(line.substr(s, i - s).c_str(), nullptr, 10));
    after.push_back(i < line.size() ? line[i] : ' ');
  }
  // A number the line lacks reads as -1, which field() skips, so its columns stay blank.
  auto n = [&](size_t k) { return k < nums.size() ? nums[k] : -1; };
  // Where the text after the k numbers read begins.
  auto text_after = [&](size_t k) {
    size_t p = 1, found = 0;
    while (p < line.size() && found < k) {
      while (p < line.size() && !std::isdigit(static_cast<unsigned char>(line[p]))) ++p;
      while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p]))) ++p;
      ++found;
    }
    while (p < line.size() && line[p] == ' ') ++p;
    return p;
  };
  std::string out = "H" + std::string(20, ' ');
  long kind = n(0);
  size_t used = 0;
  bool keep_text = true;
  // The odd field numbers 1 to 9 land at positions 2, 6, 10, 14 and 18; f = 5 gives 2 + 16 / 2 =
  // 10.
  auto field = [&](int f, long v) {
    if (v >= 0) put_number(out, static_cast<size_t>(2 + 4 * (f - 1) / 2), v);
  };
  // This covers both a leading 0 and a line without digits (-1); any text on the line is dropped.
  if (kind <= 0) return "H";
  if (kind == 13 || kind == 14) {
    field(1, kind);
    field(9, n(1));
    field(3, n(2));
    long v = n(3);
    // The fourth number is split once it exceeds 2: 5 puts 2 in field 5 and 4 in field 7, while 2
    // stays alone in field 5.
    field(5, v > 2 ? 2 : v);
    if (v > 2) field(7, v - 1);
    used = 4;
  } else if (kind == 98) {
    long m = n(1);
    // The second number decides how many numbers belong to the heading. For a value in neither
    // group no field is filled and the text goes too, leaving a bare "H" after trimming.
    bool two = m == 0 || (m >= 2 && m <= 6) || m == 9 || m == 10 || m == 99;
    bool three = m == 1 || m == 7 || m == 8;
    used = three ? 3 : 2;
    if (two || three) {
      field(1, 98);
      field(3, m);
    }
    if (three) field(5, n(2));
    keep_text = (m >= 2 && m <= 6) || m == 9 || m == 10 || (m == 8 && n(2) != 8);
  } else if (kind == 99) {
    field(1, kind);
    field(3, n(1));
    used = 3;
    // A third number of 0 followed directly by '-' gives way to the number behind the dash: "0-5"
    // puts 5 in field 5 and 'F' in position 9, the gap before that field.
    if (n(1) >= 40 && n(1) <= 49 && n(2) == 0 && after.size() > 2 && after[2] == '-') {
      field(5, n(3));
      set(out, 9, 'F');
      used = 4;
    } else {
      field(5, n(2));
    }
  } else {
    field(1, kind);
    field(3, n(1));
    long v = n(2);
    // Unlike kinds 13 and 14, the split starts at 2 here: "H 1 3 4" fills fields 1, 3, 5 and 7
    // with 1, 3, 2 and 3.
    field(5, v >= 2 ? 2 : v);
    if (v >= 2) field(7, v - 1);
    used = 3;
  }
  size_t text_from = text_after(used);
  // Positions 1 to 21 hold the number fields, so the text always starts at position 22.
  if (keep_text && text_from < line.size()) out = out.substr(0, 21) + line.substr(text_from);
  return out;
}

// An old code line: its option letters moved behind the ';' of its text.
std::string convert_code(std::string line) {
  std::string letters;
  if (at(line, 5) == '/' && at(line, 6) == ' ' && at(line, 7) == ' ' && at(line, 8) == ' ') {
    letters += 'L';
    set(line, 5, ' ');
  } else if (at(line, 5) == '=') {
    // The search starts at index 5, which is position 6, just behind the '='. A backslash right
    // before the first blank becomes the letter L.
    size_t blank = line.find(' ', 5);
    if (blank != std::string::npos && blank >= 1 && line[blank - 1] == '\\') {
      letters += 'L';
      line[blank - 1] = ' ';
    }
  } else if (at(line, 5) == 'S' || at(line, 5) == 's') {
    letters += at(line, 5);
    set(line, 5, ' ');
  }
  if (at(line, 22) == '|') letters += 'C';
  // A ';' before position 22 does not count as the end of the condition.
  size_t semi = line.size() >= 22 ? line.find(';', 21) : std::string::npos;
  bool existing = semi != std::string::npos;
  if (!existing) {
    if (letters.empty()) return line;
    // The moved letters need a ';' to stand behind, so one is added; a line without letters or ';'
    // was returned unchanged above.
    line += ';';
    semi = line.size() - 1;
  }
  std::string head = line.substr(0, semi + 1), rest = line.substr(semi + 1);
  if (!rest.empty() && rest[0] == 'E') {
    letters += 'E';
    rest.erase(0, 1);
  }
  if (!rest.empty() && rest[0] == 'J') {
    // From a leading 'J' on, the whole remainder counts as letters, so no '=' follows it: 'S' in
    // position 5 and ";J5" give ";SJ5".
    letters += rest;
    rest.clear();
  }
  bool nothing_after = existing && line.size() == semi + 1;
  // The '=' separates the letters from remaining text: ";abc" becomes ";=abc". A line that already
  // ended in ';' gets it as well, but one whose ';' was added here, or whose remainder was all
  // letters, does not.
  if (nothing_after || !rest.empty()) letters += '=';
  return head + letters + rest;
}

std::string convert_question(std::string line) {
  if (line.size() < 21) line.resize(21, ' ');
  if (at(line, 17) == 'A') {
    set(line, 13, 'A');
    set(line, 17, ' ');
  }
  if (line.substr(0, 8).find('T') != std::string::npos) {
    std::string n = line.substr(17, 4);
    long v = std::strtol(n.c_str(), nullptr, 10);
    // These two values in positions 18 to 21 become a letter instead: 9998 writes 'R' to position
    // 13, over an 'A' moved there above, and 9999 writes 'Q' to position 17.
    if (v == 9998 || v == 9999) {
      for (size_t p = 18; p <= 21; ++p) set(line, p, ' ');
      if (v == 9998) set(line, 13, 'R');
      else set(line, 17, 'Q');
    }
  }
  size_t i = 1;
  while (i < line.size() && line[i] == ' ') ++i;
  size_t s = i;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
  // An 'E' right after the leading number gets a 'T' in the blank behind it, so "Q 12E " becomes
  // "Q 12ET". This has to follow the test for 'T' above, which would otherwise see the new letter.
  if (i > s && i + 1 < line.size() && line[i] == 'E' && line[i + 1] == ' ') line[i + 1] = 'T';
  return line;
}

std::string convert_table(const std::string& line) {
  size_t semi = line.find(';');
  if (semi == std::string::npos || semi + 1 <= 17) return line;
  // Positions 18 up to the ';' go into the group, and a blank takes the place of the ';' itself.
  return line.substr(0, 17) + group('B', line.substr(17, semi - 17)) + " " + line.substr(semi + 1);
}

}  // namespace

bool ImportReader::logical_line(std::string& line) {
  if (next_card_ >= cards_.size()) return false;
  line = cards_[next_card_++];
  // Padding to full width keeps columns true: the first continuation card's text then starts at
  // position 81.
  if (line.size() < kCard) line.resize(kCard, ' ');
  char kind = line[0];
  // Question cards take no continuation; a '/' card after one starts a line of its own.
  if (kind == 'Q' || kind == 'q') return true;
  bool text = kind == '/', listing = kind == 'G' || kind == 'V';
  bool if_open = false;
  if (text || listing) line = rtrim(line);
  while (next_card_ < cards_.size() && is_continuation(cards_[next_card_])) {
    std::string more = cards_[next_card_++].substr(1);
    if (text) {
      more = rtrim(more);
      bool opens = starts_nocase(more, "~IF");
      // A second "~IF" closes the one still open, so these blocks never nest; one open at the last
      // card is closed after the loop.
      if (opens && if_open) line += std::string(1, separator_) + "~END";
      if (opens) if_open = true;
      if (starts_nocase(more, "~END")) if_open = false;
      line += separator_ + more;
    } else if (listing) {
      // Listing lines join without a separator, and blanks at the front of the continuation are
      // kept.
      line = rtrim(line) + more;
    } else {
      line += more;
    }
  }
  if (text && if_open) line += std::string(1, separator_) + "~END";
  line = rtrim(line);
  return true;
}

std::string ImportReader::convert(std::string line, bool& relay, bool& last) {
  relay = true;
  last = false;
  if (line.empty()) return line;
  switch (line[0]) {
    case '=':
      if (line.size() > 20 && at(line, 21) != ' ' && at(line, 5) == ' ') set(line, 5, '/');
      return line;
    case 'C': return convert_code(line);
    case 'E':
    case 'e':
      // The end of the old specification: kept as a comment, so that the
      // compiler reads on past it.
      last = true;
      relay = false;
      return "*" + line;
    case 'H': return convert_heading(line);
    case 'Q': return convert_question(line);
    case 'T': return convert_table(line);
    case 'q':
      // A lower-case 'q' line becomes a 'Q' line but skips the question conversion and keeps its
      // columns.
      relay = false;
      line[0] = 'Q';
      return line;
    default: return line;
  }
}

std::string ImportReader::inline_references(const std::string& line) {
  if (line.empty()) return line;
  char kind = line[0];
  // On code lines only the condition is blank-separated: from position 22
  // (or the first blank after a '=' in position 5 when that lies beyond 21)
  // up to the ';'.
  size_t cond_from = 21, cond_to = line.find(';', 21);
  if (kind == 'C' && at(line, 5) == '=') {
    size_t blank = line.find(' ', 5);
    if (blank != std::string::npos && blank > 20) cond_from = blank;
  }
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '<' || i + 1 >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
      out += line[i];
      continue;
    }
    int n = line[i + 1] - '0';
    bool blank = kind == 'Q' || kind == 'S' || (kind == 'C' && i >= cond_from && i < cond_to);
    std::string list;
    // Takes the next logical line as the list, unconverted; when no cards are left the group stays
    // without numbers.
    if (!logical_line(list)) list.clear();
    // On a question line, "<3" with the list "1 2 5" gives the content " 3:1 2 5"; "<1" leaves out
    // the count.
    std::string content = (blank ? " " : "") + (n > 1 ? std::to_string(n) + ":" : std::string()) + rtrim(list);
    out += group('<', content);
    ++i;
  }
  return out;
}

bool ImportReader::next(std::string& line) {
  if (ended_) return false;
  std::string raw;
  if (!logical_line(raw)) return false;
  bool relay = true, last = false;
  line = inline_references(convert(raw, relay, last));
  if (last) ended_ = true;
  line = rtrim(line);
  // A buffer width of 3 already matches what the converters write, so only other widths are
  // re-laid.
  if (relay && !line.empty() && width_ != 3) line = edbuf_reformat_line(line, 3, width_);
  return true;
}

}  // namespace zq
