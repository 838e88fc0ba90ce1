// Answer masks from a question's label letters, and the fitting of typed
// characters into them.
#include "interview/input/mask.h"

#include <cctype>

namespace zq {

namespace {

bool digit(int ch) { return ch >= '0' && ch <= '9'; }

// The number at text[i..], i moved past it; 0 when none.
int take_number(std::string_view text, size_t& i) {
  int n = 0;
  while (i < text.size() && digit(text[i]) && n < 1000) n = n * 10 + (text[i++] - '0');
  return n;
}

// Moves i past the character `close` that ends a part opened at i.
void skip_to(std::string_view text, size_t& i, char close) {
  size_t at = text.find(close, i + 1);
  i = at == std::string_view::npos ? text.size() : at + 1;
}

std::string date_mask(char letter, int date_order) {
  if (letter == 'D') return date_order == 2 ? "/D____/__/__" : "/D__/__/____";
  return date_order == 2 ? "/d____/__" : "/d__/____";
}

std::string fills(int n) { return std::string(static_cast<size_t>(n > 0 ? n : 0), kMaskFill); }

// The letters of a coded question: only 'N' and a number count, giving
// the highest code the field takes.
AnswerMask coded_mask(std::string_view format, const MaskFacts& f) {
  AnswerMask m;
  for (size_t i = 0; i < format.size();) {
    char c = format[i];
    if (c == '\'') { skip_to(format, i, '\''); continue; }
    if (c == '(') { skip_to(format, i, ')'); continue; }
    if (c == '{') { skip_to(format, i, '}'); continue; }
    if (c == '!') { skip_to(format, i, '!'); continue; }
    ++i;
    if (c == 'N' && i < format.size() && digit(format[i])) m.code_limit = take_number(format, i);
  }
  m.text = "/U" + fills(f.code_width > 0 ? f.code_width : 1);
  return m;
}

}  // namespace

int code_field_width(int highest_code, int least) {
  int digits = 1;
  for (int h = highest_code; h >= 10; h /= 10) ++digits;
  return digits > least ? digits : least;
}

AnswerMask question_mask(std::string_view format, const MaskFacts& f) {
  if (f.coded) return coded_mask(format, f);
  AnswerMask m;
  bool numeric = false;
  std::string picture;  // set by a date letter or a width
  for (size_t i = 0; i < format.size();) {
    char c = format[i];
    switch (c) {
      case '!': {
        size_t at = format.find('!', i + 1);
        size_t end = at == std::string_view::npos ? format.size() : at;
        m.allowed = std::string(format.substr(i + 1, end - i - 1));
        i = end == format.size() ? end : end + 1;
        continue;
      }
      case '\'': skip_to(format, i, '\''); continue;
      case '{': skip_to(format, i, '}'); continue;
      case '(': {
        size_t open = i;
        skip_to(format, i, ')');
        if (f.rerun && open + 1 < format.size() && digit(format[open + 1])) numeric = true;
        continue;
      }
      case '&': m.ampersand = true; break;
      case 'D': case 'd': picture = date_mask(c, f.date_order); break;
      case 'S': picture = "/S__/__"; break;
      case 'N': if (f.rerun) numeric = true; break;
      case 'n': numeric = true; break;
      case 'U': m.upper = true; break;
      case 'u': m.lower = true; break;
      default:
        if (digit(c)) {
          int w = take_number(format, i);
          std::string p = fills(w);
          if (i < format.size() && format[i] == '.' && i + 1 < format.size() && digit(format[i + 1])) {
            ++i;
            p += "." + fills(take_number(format, i));
          }
          picture = "/?" + p;
          continue;
        }
        break;  // A, B, C, H, I, L, M, R, T, t and the rest say nothing of the field
    }
    ++i;
  }
  char letter = numeric ? 'N' : 'A';
  if (picture.empty()) picture = "/?" + fills(f.label_width > 0 ? f.label_width : 10);
  if (picture[1] == '?') picture[1] = letter;
  m.text = picture;
  return m;
}

bool mask_char_ok(const MaskMatch& m, int ch) {
  if (ch <= 0 || ch > 255) return false;
  if (m.key_list.find(static_cast<char>(ch)) != std::string::npos) return true;
  if (ch == kMaskFill) return false;
  if (m.letter == 'A' || m.letter == 'a') return m.allowed.empty() || m.allowed.find(static_cast<char>(ch)) != std::string::npos;
  return digit(ch) || ch == '+' || ch == '-';
}

bool mask_pos_ok(const MaskMatch& m, int ch, int pos) {
  if (mask_char_ok(m, ch)) return true;
  if ((m.letter == 'D' || m.letter == 'd') && m.date_order == 2 && pos > 1)
    return std::string_view("HhTtSsMm").find(static_cast<char>(ch)) != std::string_view::npos;
  return false;
}

int mask_first_bad(const MaskMatch& m, int pos, std::string_view text) {
  for (int p = pos < 1 ? 1 : pos; p <= static_cast<int>(text.size()); ++p)
    if (!mask_pos_ok(m, static_cast<unsigned char>(text[static_cast<size_t>(p - 1)]), p)) return p;
  return 0;
}

int code_match(const MaskMatch& m, std::string_view typed, std::string_view picture, std::string& shown, int& cursor) {
  shown = std::string(picture);
  cursor = 0;
  size_t group = 0;  // where the current group of placeholders starts
  size_t t = 0;
  while (t < typed.size()) {
    // The run up to the next character that is a fixed character of the picture.
    size_t run_end = t;
    while (run_end < typed.size()) {
      unsigned char ch = static_cast<unsigned char>(typed[run_end]);
      if (!mask_pos_ok(m, ch, static_cast<int>(run_end + 1)) && picture.find(static_cast<char>(ch), group) != std::string_view::npos)
        break;
      ++run_end;
    }
    std::string_view run = typed.substr(t, run_end - t);
    for (size_t k = 0; k < run.size(); ++k)
      if (!mask_pos_ok(m, static_cast<unsigned char>(run[k]), static_cast<int>(t + k + 1))) return -1;
    if (run_end == typed.size()) {
      // The last run: left to right from its group on, over the fixed characters.
      size_t p = group;
      for (char ch : run) {
        while (p < shown.size() && picture[p] != kMaskFill) ++p;
        if (p >= shown.size()) return -1;
        shown[p++] = ch;
      }
      cursor = static_cast<int>(p);
      break;
    }
    // A fixed character ends the run: the run goes right-justified into
    // the placeholders before it.
    size_t fixed = picture.find(typed[run_end], group);
    size_t places = 0;
    for (size_t p = group; p < fixed; ++p)
      if (picture[p] == kMaskFill) ++places;
    if (run.size() > places) return -1;
    size_t p = fixed;
    for (size_t k = run.size(); k-- > 0;) {
      do --p; while (picture[p] != kMaskFill);
      shown[p] = run[k];
    }
    group = fixed + 1;
    cursor = static_cast<int>(group);
    t = run_end + 1;
  }
  // Placeholders left after the last one filled: the answer is not whole.
  for (size_t p = static_cast<size_t>(cursor); p < shown.size(); ++p)
    if (picture[p] == kMaskFill && shown[p] == kMaskFill) return 1;
  return 0;
}

std::string mask_answer(std::string_view shown, char letter) {
  std::string out;
  if (letter == 'U' || letter == 'N' || letter == 'A' || letter == 'a') {
    for (char ch : shown)
      if (ch != kMaskFill) out += ch;
    return out;
  }
  // Dates and times: a group of placeholders that holds a character is
  // filled out with zeros; nothing typed gives nothing.
  if (shown.find_first_not_of(std::string_view("_/:.- ")) == std::string_view::npos) return out;
  size_t i = 0;
  while (i < shown.size()) {
    if (std::isalnum(static_cast<unsigned char>(shown[i])) == 0 && shown[i] != kMaskFill) {
      out += shown[i++];
      continue;
    }
    size_t g = i;
    bool filled = false;
    while (g < shown.size() && (shown[g] == kMaskFill || std::isalnum(static_cast<unsigned char>(shown[g])))) filled |= shown[g++] != kMaskFill;
    for (size_t k = i; k < g; ++k) out += shown[k] == kMaskFill && filled ? '0' : shown[k];
    i = g;
  }
  return out;
}

}  // namespace zq
