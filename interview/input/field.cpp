// The masked answer field.
#include "interview/input/field.h"

#include <cctype>

#include "interview/input/actions.h"
#include "shell/input/keys.h"

namespace zq {

namespace {

// Builds an answer from single keys in f.typed, and derives f.shown from it again after each
// change. answer_field_start comes first, since it hands the mask and facts to the matcher and
// fills the first picture. answer_field_key then tries commands, Enter, backspace, a leading dot
// and special keys before a character reaches the coded or the open rules.
constexpr char kListSeparator = ',';
constexpr char kDot = '.';

bool digit(int ch) { return ch >= '0' && ch <= '9'; }

bool special(const AnswerField& f, int ch) {
  return ch > 0 && ch < 256 && f.facts.key_list.find(static_cast<char>(ch)) != std::string::npos;
}

// Refits the typed text into the picture: the result of code_match.
int refit(AnswerField& f) {
  // Coded text and an answer begun with a special key bypass the picture, so they are shown as
  // typed and count as fitting.
  if (f.facts.coded || (!f.typed.empty() && special(f, static_cast<unsigned char>(f.typed[0])))) {
    f.shown = f.typed;
    return 0;
  }
  int cursor = 0;
  return code_match(f.match, f.typed, f.mask.picture(), f.shown, cursor);
}

int refuse(AnswerField& f, int status) {
  f.status = status;
  return kFieldRefused;
}

// A character typed into a coded field. Where several codes are taken, a
// blank separates them as the list separator does (it is shown as one):
// "1 3" is the codes 1 and 3, never the first code alone.
int coded_char(AnswerField& f, int ch) {
  // Only the digits after the last separator count towards the width: "12,3" has one digit in its
  // current code.
  size_t item = f.typed.rfind(kListSeparator);
  size_t digits = item == std::string::npos ? f.typed.size() : f.typed.size() - item - 1;
  if (ch == ' ' && f.facts.multi) {
    if (digits == 0) return kFieldGoOn;  // before the first code, or after a separator
    ch = kListSeparator;
  }
  if (digit(ch)) {
    // With a width of 2, a third digit after "12" is refused, but one after "12," starts a new
    // code.
    if (static_cast<int>(digits) >= f.facts.code_width) return refuse(f, kStatusNoFit);
  } else if (ch == kListSeparator) {
    if (!f.facts.multi || digits == 0) return refuse(f, kStatusCharacter);
  } else {
    return refuse(f, kStatusCharacter);
  }
  f.typed += static_cast<char>(ch);
  refit(f);
  return kFieldGoOn;
}

int open_char(AnswerField& f, int ch) {
  if (f.mask.upper) ch = std::toupper(ch);
  if (f.mask.lower) ch = std::tolower(ch);
  std::string before = f.typed;
  f.typed += static_cast<char>(ch);
  // The matcher judges the whole text, so the character is added first and taken back on failure.
  // The second refit restores f.shown, which the failed match may have changed.
  if (refit(f) < 0) {
    f.typed = before;
    refit(f);
    return refuse(f, kStatusNoFit);
  }
  return kFieldGoOn;
}

int enter(AnswerField& f, std::string& answer) {
  if (!f.typed.empty() && special(f, static_cast<unsigned char>(f.typed[0]))) {
    answer = f.typed;
    return kFieldDone;
  }
  if (f.facts.coded) {
    std::string t = f.typed;
    while (!t.empty() && t.back() == kListSeparator) t.pop_back();
    // Trailing separators are dropped before this test, so "1,3," is stored as "1,3".
    if (t.empty()) return refuse(f, kStatusEmpty);
    answer = t;
    return kFieldDone;
  }
  int r = refit(f);
  if (r < 0) return refuse(f, kStatusNoFit);
  char letter = f.mask.letter();
  bool dated = letter == 'D' || letter == 'd' || letter == 'T' || letter == 'S';
  // For these mask letters a match result of 1 is refused once something was typed; an empty field
  // passes on to mask_answer.
  if (dated && r == 1 && !f.typed.empty()) return refuse(f, kStatusIncomplete);
  answer = mask_answer(f.shown, letter);
  return kFieldDone;
}

}  // namespace

AnswerField answer_field_start(const AnswerMask& mask, const AnswerFieldFacts& facts) {
  AnswerField f;
  f.mask = mask;
  f.facts = facts;
  f.match.letter = mask.letter();
  f.match.allowed = mask.allowed;
  f.match.key_list = facts.key_list;
  f.match.date_order = facts.date_order;
  refit(f);
  return f;
}

int answer_field_key(AnswerField& f, int key, std::string& answer) {
  // Status and confirmation describe the latest key only, so both are cleared before anything can
  // return.
  f.status = 0;
  f.confirm = false;
  // Commands come before the range check below, which would refuse logical keys above 255. They
  // also act when text has been typed, and leave that text in the field.
  if (int action = key_action(key, f.facts.restricted)) {
    answer.assign(1, '\0');
    answer.push_back(static_cast<char>(action));
    f.confirm = key_action_confirms(key);
    return kFieldDone;
  }
  if (key == kKeyEnter || key == kKeyAccept || key == kKeyNumEnter) return enter(f, answer);
  if (key == kKeyBs) {
    if (f.typed.empty()) return refuse(f, kStatusEmpty);
    f.typed.pop_back();
    refit(f);
    return kFieldGoOn;
  }
  // Only a dot on an empty field is special; after other text it is handled as an ordinary
  // character.
  if (key == '.' && f.typed.empty()) {
    if (f.facts.dot_refused) return refuse(f, kStatusCharacter);
    answer.assign(1, kDot);
    return kFieldDone;
  }
  if (key < kKeySpace || key > 255) return refuse(f, kStatusCharacter);
  if (special(f, key) && f.typed.empty()) {
    f.typed = static_cast<char>(key);
    refit(f);
    return kFieldGoOn;
  }
  // A special key stands alone: once it is first, further characters are refused until backspace
  // removes it.
  if (!f.typed.empty() && special(f, static_cast<unsigned char>(f.typed[0]))) return refuse(f, kStatusCharacter);
  return f.facts.coded ? coded_char(f, key) : open_char(f, key);
}

const char* answer_field_status_text(int status) {
  switch (status) {
    case kStatusEmpty: return "Nothing was entered.";
    case kStatusCharacter: return "That key is not taken here.";
    case kStatusNoFit: return "That does not fit the answer field.";
    case kStatusIncomplete: return "The answer is not complete.";
    default: return "";
  }
}

int answer_field_line(AnswerField& f, std::string_view line, std::string& answer) {
  for (unsigned char ch : line) {
    // The line stops at its first refused character, before Enter is tried, and f.typed keeps what
    // came earlier. For a coded field of width 1, "12" stops at the 2 with kStatusNoFit.
    int r = answer_field_key(f, ch, answer);
    if (r == kFieldDone) return r;
    if (r == kFieldRefused) return r;
  }
  return answer_field_key(f, kKeyEnter, answer);
}

}  // namespace zq
