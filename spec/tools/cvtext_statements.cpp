// CVTEXT's statements: questions with their texts, codes, lists, groups
// and sub-headings, comments, loops and jumps, and the post-processing that
// makes the loop and jump lines once every label is known.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "shell/core/forms.h"
#include "shell/editor/edbuf.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/tools/cvtext_detail.h"
#include "spec/tools/cvtext_lines.h"

namespace zq::cvtext_detail {

namespace {

// Limits how many loops may be open at once, since it is tested against loop_stack; loops already
// closed do not count.
constexpr int kMostLoops = 10;
constexpr int kMsgTables = 117;  // line n names the table of setting 260 + n
// The letter switches: bit k is letter k of this text (bits 4 and 6 none).
constexpr char kSwitchLetters[] = "MUSP!R!FEBCGTKQ";
// Each value must sit at the index of its letter in kSwitchLetters, because with_letters tests bit
// k and writes letter k: kSwB is bit 9, and letter 9 is B.
enum SwitchBit : uint16_t {
  kSwM = 1 << 0, kSwU = 1 << 1, kSwS = 1 << 2, kSwP = 1 << 3, kSwF = 1 << 7, kSwE = 1 << 8, kSwB = 1 << 9,
  kSwC = 1 << 10, kSwG = 1 << 11, kSwT = 1 << 12, kSwK = 1 << 13, kSwQ = 1 << 14,
};

Run& R() { return run(); }

void table_full(int setting) {
  compile_say(kPanelCvtextFull, {place_file(), place_line(), msg_line(kMsgTables, setting - 260)});
}

// The question of a label: the first at or before the current question
// whose label is the word exactly; 0 when none.
int question_of(const std::string& label) {
  // Entry 0 is never compared, which leaves 0 free to mean "none". When a label occurs twice the
  // later question wins. A label further down the source is not found until current has moved on
  // to it, so jumps and tilde lines wait for post_process.
  for (int q = std::min<int>(R().current, static_cast<int>(R().questions.size()) - 1); q > 0; --q)
    if (R().questions[static_cast<size_t>(q)].label == label) return q;
  return 0;
}

// Replaces each "~label~" by the question's number: with AGE as question 4, "~AGE~=1" becomes
// "4=1".
std::string labels_in(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    size_t a = text.find('~', at);
    size_t b = a == std::string::npos ? a : text.find('~', a + 1);
    // A tilde without a partner ends the search, and the rest is copied as it stands.
    if (b == std::string::npos) return out + text.substr(at);
    int n = question_of(text.substr(a + 1, b - a - 1));
    // An unknown label is copied with both its tildes, and its closing tilde is not taken as the
    // opening of another label.
    out += text.substr(at, a - at) + (n ? std::to_string(n) : text.substr(a, b - a + 1));
    at = b + 1;
  }
  return out;
}

// Must name the same tokens as the cases of apply_switch: a keyword left out here ends the codes
// or the list block instead of setting its switch.
bool is_switch(int t) {
  return t == kArea || t == kOpenText || t == kNoDuplicates || t == kFull || t == kMultiple || t == kQuota ||
         t == kLoopHead || t == kGrouped || t == kComputed || t == kWidth;
}

int number_of(const std::string& w) { return std::atoi(w.c_str()); }

// Drops control characters and tabs as well as blanks; a string of nothing else comes back empty.
std::string trimmed_front(std::string s) {
  size_t a = 0;
  while (a < s.size() && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  return s.substr(a);
}

// A switch keyword among the codes or in a list block: the next token.
int apply_switch(int t, std::string& qline) {
  Run& r = R();
  switch (t) {
    case kArea: r.switches |= kSwB; break;
    case kOpenText: r.switches |= kSwK; break;
    case kNoDuplicates: r.switches |= kSwC; break;
    case kFull: r.switches |= kSwF; break;
    case kMultiple: r.switches |= kSwM; break;
    case kQuota: r.switches |= kSwQ; break;
    case kLoopHead: r.switches |= kSwS; break;
    // The number is optional. A token that is not a number has already been read, so it is
    // returned for the caller to handle rather than skipped.
    case kGrouped:
      r.switches |= kSwG;
      if ((t = next_token()) == kNumber) {
        put_field(qline, 9, r.word);
        return next_token();
      }
      return t;
    // Takes a number for field 7, then a word or number for field 9. Whichever is missing, the
    // token found in its place goes back to the caller, and the switch stays set.
    case kComputed:
      r.switches |= kSwT;
      if ((t = next_token()) != kNumber) return t;
      put_field(qline, 7, r.word);
      if ((t = next_token()) != kWord && t != kNumber) return t;
      put_field(qline, 9, r.word);
      return next_token();
    case kWidth:
      if ((t = next_token()) == kNumber) {
        put_field(qline, 7, r.word);
        return next_token();
      }
      return t;
    default: break;
  }
  return next_token();
}

// Comment lines: the rest of the line, then each continuation line.
int comment() {
  Run& r = R();
  std::string rest = r.line;
  r.line.clear();
  produce("*" + (rest.empty() ? std::string() : rest));
  int t = next_token();
  for (; t == kContinuation; t = next_token()) produce("*" + r.word);
  return t;
}

// A text block: the lines to a "}" line (after "{"), or the continuation
// lines (after the text keyword, with what follows it on its line).
int text_block(int t, int qn) {
  Run& r = R();
  std::vector<std::string> pieces;
  if (t == kOpenBrace) {
    // Ends at a line holding only "}" with any blanks around it, or when no line is left. Lines
    // are kept with their leading blanks, as the trimmed copy serves only for the comparison.
    while (next_line(true)) {
      std::string l = r.line;
      r.line.clear();
      std::string bare = trimmed_front(l);
      while (!bare.empty() && bare.back() == ' ') bare.pop_back();
      if (bare == "}") break;
      pieces.push_back(l);
    }
    t = next_token();
  } else {
    if (r.line.find_first_not_of(' ') != std::string::npos) pieces.push_back(trimmed_front(r.line));
    r.line.clear();
    for (t = next_token(); t == kContinuation; t = next_token()) pieces.push_back(r.word);
  }
  std::string text;
  for (std::string p : pieces) {
    // "^+label+" becomes the label's question number.
    for (size_t a = p.find("^+"); a != std::string::npos; a = p.find("^+", a + 1)) {
      // With AGE as question 4, "See ^+AGE+" becomes "See 4". An unknown label stays as written
      // and the search goes on behind it; without a closing "+" the rest of the piece is left
      // alone.
      size_t b = p.find('+', a + 2);
      if (b == std::string::npos) break;
      if (int n = question_of(p.substr(a + 2, b - a - 2))) p.replace(a, b - a + 1, std::to_string(n));
    }
    text += r.separator + p;
  }
  // Each piece was added with the separator in front, so the text starts with one; its first
  // character becomes the "/" by which this function and update recognise a text line.
  if (!text.empty()) text[0] = '/';
  // The cursor stands just after the question line here, so a line starting with "/" is the
  // question's old text. It goes even when the new text is empty, so an empty block removes the
  // text.
  if (r.replace_codes && r.mode == kCvtextUpdate) {
    EditBuffer* b = edbuf_current();
    if (b && b->text.size() > 0 && b->text[0] == '/') delete_line(b->record);
  }
  if (!text.empty()) produce(text);
  (void)qn;
  return t;
}

// A list block: the open answer's switches and its variable lines.
int list_block(std::string& qline) {
  Run& r = R();
  r.switches |= kSwU;
  int t = next_token();
  for (;;) {
    if (t == kVariant) {
      r.switches |= kSwP;
      t = next_token();
    } else if (is_switch(t)) {
      t = apply_switch(t, qline);
    } else if (t == kVariable || t == kName) {
      char open = t == kVariable ? '{' : '(', close = t == kVariable ? '}' : ')';
      std::string rest = r.line;
      r.line.clear();
      // Takes what stands between the brackets, so "(Brand) x" gives "Brand". Without an opening
      // bracket the whole trimmed rest is used, and without a closing one everything after the
      // opening.
      size_t a = rest.find(open), b = a == std::string::npos ? a : rest.find(close, a + 1);
      std::string inside = a == std::string::npos ? trimmed_front(rest) : rest.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
      std::string v = kind_line('V');
      put_field(v, 11, inside);
      produce(v);
      t = next_token();
    } else {
      return t;
    }
  }
}

// The code lines of the question being updated: the record of a code's
// line among them, 0 when none.
uint32_t existing_code(int code) {
  EditBuffer* b = edbuf_current();
  if (!b) return 0;
  // The search moves the buffer's cursor, and code_line makes its new line before that cursor, so
  // the place is saved here and restored on the way out.
  CursorPlace p = cursor_place(*b);
  uint32_t found = 0;
  for (uint32_t at = b->record; at != 0 && found == 0;) {
    std::string text(edbuf_text());
    // The next question line ends the search; without this stop a code of the same number in a
    // later question would be taken for this one's.
    if (!text.empty() && text[0] == 'Q') break;
    if (!text.empty() && text[0] == 'C' && std::atoi(get_field(text, 1).c_str()) == code) found = at;
    at = edbuf_line_next();
  }
  cursor_place_restore(*b, p);
  return found;
}

void code_line(int code, const std::string& text) {
  Run& r = R();
  if (r.replace_codes && r.mode == kCvtextUpdate)
    if (uint32_t old = existing_code(code)) delete_line(old);
  std::string c = kind_line('C');
  put_field(c, 1, std::to_string(code));
  put_field(c, 11, text);
  produce(c);
  // Keeps the highest code, not the last one, as codes may come in any order. codes_of later reads
  // it as the end of a whole range, and group uses it for a default value.
  r.body_highest = std::max(r.body_highest, code);
}

// A range of codes taken from an earlier question: its label, the first
// code n and the last code m.
int codes_of() {
  Run& r = R();
  int t = next_token();
  int source = question_of(r.word);
  if (t != kWord && t != kNumber) return t;
  if (source == 0) compile_say(kPanelCvtextLabel, {place_file(), place_line(), r.word});
  int n = 1, m = -1;
  t = next_token();
  if (t == kNumber) {
    n = number_of(r.word);
    t = next_token();
  }
  if (t == kTo && (t = next_token()) == kNumber) {
    m = number_of(r.word);
    t = next_token();
  }
  // Without a last code, a first code of 1 runs to the highest code of the source question; any
  // other first code, or an unknown label, gives the single code n.
  if (m < 0) m = m < 0 && n == 1 && source ? R().questions[static_cast<size_t>(source)].highest : n;
  std::string c = kind_line('C');
  // With the counter at 4 and codes 3 to 5 of question 2, the fields become 4, "/", 6, 2 and 3,
  // and the counter moves on to 7.
  put_field(c, 1, std::to_string(r.counter));
  put_field(c, 2, "/");
  put_field(c, 3, std::to_string(r.counter + (m - n)));
  put_field(c, 5, std::to_string(source));
  put_field(c, 7, std::to_string(n));
  produce(c);
  r.body_highest = std::max(r.body_highest, r.counter + (m - n));
  r.counter += m - n + 1;
  return t;
}

// A sub-heading, kept until the codes end.
void heading() {
  Run& r = R();
  // The heading's text is cleared even when the table is full, so that it is not read as further
  // tokens among the codes.
  if (static_cast<int>(r.headings.size()) >= r.most_headings) {
    table_full(277);
    r.line.clear();
    return;
  }
  std::string s = kind_line('S');
  put_field(s, 1, std::to_string(r.counter));
  put_field(s, 11, trimmed_front(r.line));
  r.line.clear();
  r.headings.push_back(s);
}

void heading_end() {
  Run& r = R();
  // An empty field 3 marks a heading still open, and the search runs backwards so that the
  // innermost one is closed. A heading opened at counter 3 and followed by codes 3, 4 and 5 gets 5
  // here, the counter being 6 by then.
  for (size_t k = r.headings.size(); k-- > 0;)
    if (get_field(r.headings[k], 3).empty()) {
      put_field(r.headings[k], 3, std::to_string(r.counter - 1));
      return;
    }
}

// The codes of a question: the next token after them.
int codes(int t, std::string& qline) {
  Run& r = R();
  r.counter = 1;
  if (t == kCodes) t = next_token();
  for (;;) {
    if (t == kNumber) {
      // A comma in the number's token makes the question multiple; number_of stops at the comma,
      // so "3," is still code 3.
      if (r.word.find(',') != std::string::npos) r.switches |= kSwM;
      int code = number_of(r.word);
      code_line(code, trimmed_front(r.line));
      r.line.clear();
      r.counter = code + 1;
      t = next_token();
    } else if (t == kContinuation) {
      // A line without a number takes the next code in turn: after code 7 it becomes 8, as every
      // numbered code sets the counter to one past itself.
      code_line(r.counter++, r.word);
      t = next_token();
    } else if (t == kCode && (t = next_token()) == kNumber) {
      // When no number follows the keyword, t already holds the token after it, and the branches
      // below test that token instead.
      int code = number_of(r.word);
      code_line(code, trimmed_front(r.line));
      r.line.clear();
      r.counter = code + 1;
      t = next_token();
    } else if (t == kNumberFrom && (t = next_token()) == kNumber) {
      r.counter = number_of(r.word);
      t = next_token();
    } else if (t == kCodesOf) {
      t = codes_of();
    } else if (t == kHeading) {
      heading();
      t = next_token();
    } else if (t == kEndHeading) {
      heading_end();
      t = next_token();
    } else if (t == kNote) {
      t = comment();
    } else if (is_switch(t)) {
      t = apply_switch(t, qline);
    } else {
      break;
    }
  }
  // Headings come out after the codes, in the order they were opened, because field 3 is known
  // only once their last code is. The list is emptied so that the next question starts with none.
  for (const std::string& s : r.headings) produce(s);
  r.headings.clear();
  return t;
}

// A group line and its modifiers.
int group() {
  Run& r = R();
  std::string g = kind_line('G');
  std::string value, extra;
  int t = next_token();
  bool single = false;
  // The "for" and "if" modifiers take the following token as their operand. If the input ends
  // there, t is kEnd, none of the later tests match, and the loop stops.
  for (;; t = next_token()) {
    if (t == kNumber) value = r.word;
    else if (t == kFor && (t = next_token()) != kEnd) put_field(g, 3, std::to_string(question_of(r.word)));
    else if (t == kIf && (t = next_token()) != kEnd) extra = r.word;
    else if (t == kAll) put_field(g, 4, "A");
    else if (t == kRandom) put_field(g, 4, "R");
    else if (t == kSingle) put_field(g, 4, "S"), single = true;
    else if (t == kDown) put_field(g, 6, "D");
    else if (t == kDot) put_field(g, 6, ".");
    else if (t == kReverse) put_field(g, 6, "R");
    else if (t == kRepeat) put_field(g, 10, "R");
    else break;
  }
  // Needs the codes to be finished: with 5 as the highest code the value is "1/5". A condition X
  // then makes field 11 "1/5=X"; with only one of the two present, no "=" is written.
  if (single && value.empty()) value = "1/" + std::to_string(r.body_highest);
  put_field(g, 11, value.empty() ? extra : extra.empty() ? value : value + "=" + extra);
  produce(g);
  return t;
}

// The letters of the set switches into the question line, from field 2.
std::string with_letters(std::string qline) {
  std::string letters;
  for (int k = 0; kSwitchLetters[k]; ++k)
    if ((R().switches >> k) & 1 && kSwitchLetters[k] != '!') letters += kSwitchLetters[k];
  // The first letter has field 2 to itself and at most width letters follow from field 3. Switches
  // M, F and B give "M" and "FB", in the order of kSwitchLetters and not of the source.
  size_t most = static_cast<size_t>(R().width + 1);
  put_field(qline, 2, letters.substr(0, 1));
  if (letters.size() > 1) put_field(qline, 3, letters.substr(1, most - 1));
  return qline;
}

// A question: its line, its body, its letters.
int question(int t) {
  Run& r = R();
  // The defaults are copied at the start, so a later change of them affects only the questions
  // that follow.
  r.switches = r.defaults;
  r.body_highest = 0;
  bool existing = t == kExisting;
  std::string qline, label;
  int number = 0;
  if (existing) {
    std::string rest = r.line;
    r.line.clear();
    number = std::atoi(trimmed_front(rest).c_str());
    if (number < 1 || number >= r.most_questions) number = 0;
    qline = "Q" + rest;
    // An existing line is taken over as written, so its label is cut from a fixed place: from
    // position 20 of the text after the "Q" up to the next blank.
    label = rest.size() > 20 ? rest.substr(20, rest.find(' ', 20) == std::string::npos ? std::string::npos : rest.find(' ', 20) - 20) : std::string();
  } else {
    t = next_token();
    bool labelled = (t == kWord || t == kNumber) && !r.word.empty();
    number = r.current + 1;
    if (labelled) {
      label = r.word;
    } else {
      out_of_place();
      label = "Q" + std::to_string(number);
    }
    qline = kind_line('Q');
    put_field(qline, 1, std::to_string(number));
    std::string rest = trimmed_front(r.line);
    r.line.clear();
    put_field(qline, 11, rest.empty() ? label : rest);
  }
  // A question without a usable number is still parsed to its end, which keeps the tokens in step,
  // but it gets no entry in the questions or the map and leaves current unchanged.
  r.suppress = number == 0 || number >= r.most_questions;
  if (number >= r.most_questions) table_full(260);
  if (!r.suppress) r.current = number;
  t = existing ? next_token() : (t == kWord || t == kNumber ? next_token() : t);
  // The question line has to be made before its body to stand above it, though its switches are
  // known only after the body. Its record is kept so that the letters can be written in below.
  uint32_t record = produce(qline);
  if (!r.suppress) {
    r.questions[static_cast<size_t>(number)] = {label, qline, 0, record};
    r.result.map.push_back(qline);
  }
  if (t == kText || t == kOpenBrace) t = text_block(t, number);
  t = t == kOpen ? list_block(qline) : codes(t, qline);
  while (t == kGroup) t = group();
  if (!r.suppress) {
    QuestionMade& q = r.questions[static_cast<size_t>(number)];
    q.highest = r.body_highest;
    // An existing question line keeps the letters it came with.
    if (!existing) {
      q.line = with_letters(qline);
      q.record = rewrite(q.record, q.line);
    }
  }
  r.suppress = false;
  return t;
}

// A jump: its flags, its targets and its condition, kept until the end.
int jump() {
  Run& r = R();
  PendingJump j;
  // A jump belongs to the question that comes next. Its file and line are kept because its labels
  // are looked up only at the end, when a message could no longer take its place from the reader.
  j.question = r.current + 1;
  j.file = place_file();
  j.line = place_line();
  int t = next_token();
  // The second round is reached only through "or", so "back to A or B" sets back[0], target[0] to
  // A and target[1] to B.
  for (int k = 0; k < 2; ++k) {
    if (t == kBack) j.back[k] = true, t = next_token();
    if (t == kTo) t = next_token();
    if (t == kWord || t == kNumber) {
      j.target[k] = r.word;
      t = next_token();
    }
    if (k == 0 && t != kOr) break;
    if (k == 0) t = next_token();
  }
  if (t == kIf) {
    j.condition = trimmed_front(r.line);
    r.line.clear();
    t = next_token();
  }
  // Remembers the line the jump was written after, since post_process inserts the jump line there
  // and not at the end.
  j.after = r.last_record;
  if (static_cast<int>(r.jumps.size()) >= r.most_jumps) table_full(261);
  else r.jumps.push_back(j);
  return t;
}

// The number of a jump's target: a number as written, a label's question.
int target_number(const std::string& target, const PendingJump& j) {
  if (target.empty()) return 0;
  // A target starting with a digit is taken as a question number and never looked up as a label.
  if (std::isdigit(static_cast<unsigned char>(target[0]))) return number_of(target);
  int n = question_of(target);
  if (n == 0) compile_say(kPanelCvtextLabel, {j.file, j.line, target});
  return n;
}

void post_process() {
  Run& r = R();
  // Loops are stored as they close, inner before outer: 3 to 5, then 2 to 9. Sorting puts the one
  // that starts first in front.
  std::stable_sort(r.loops.begin(), r.loops.end());
  for (const auto& [from, to] : r.loops) {
    std::string l = kind_line('R');
    put_field(l, 1, std::to_string(from));
    put_field(l, 3, std::to_string(to));
    produce(l);
  }
  // Taken by reference because a rewritten line has a new record, which must replace the old one
  // in the table. Lines without a known label are not touched.
  for (uint32_t& rec : r.tilde_lines)
    if (std::string text = line_at(rec), done = labels_in(text); done != text) rec = rewrite(rec, done);
  if (r.tilde_full) compile_say(kPanelCvtextTildes, {static_cast<int>(r.tilde_lines.size())});
  for (size_t k = 0; k < r.jumps.size(); ++k) {
    PendingJump& j = r.jumps[k];
    std::string l = kind_line('J');
    put_field(l, 1, std::to_string(j.question));
    put_field(l, 3, std::to_string(target_number(j.target[0], j)));
    if (!j.target[1].empty()) put_field(l, 5, std::to_string(target_number(j.target[1], j)));
    if (j.back[0]) put_field(l, 10, "B");
    if (j.back[1]) put_field(l, 6, "B");
    put_field(l, 11, labels_in(j.condition));
    // Two jumps written after the same line would come out reversed if both were inserted directly
    // behind it. Pointing the later ones at the line just made keeps their written order.
    uint32_t made = produce_after(j.after, l);
    // Later jumps after the same line follow this one.
    for (size_t m = k + 1; m < r.jumps.size(); ++m)
      if (r.jumps[m].after == j.after && made) r.jumps[m].after = made;
  }
}

// Update mode: the question named, found in the buffer or made, the cursor
// after it, and its body with its codes replaced.
int update(int t) {
  Run& r = R();
  t = next_token();
  std::string w = r.word;
  // Accepts "Q 12", "Q12" and a plain "12", with either case of the letter.
  if (t == kWord && (w == "Q" || w == "q")) t = next_token(), w = r.word;
  else if (t == kWord && w.size() > 1 && (w[0] == 'Q' || w[0] == 'q')) w = w.substr(1);
  int number = std::atoi(w.c_str());
  if (number < 1 || number >= r.most_questions) {
    out_of_place();
    return t == kEnd ? t : next_token();
  }
  EditBuffer* b = edbuf_current();
  edbuf_top();
  uint32_t found = 0;
  // The cursor advances only while nothing is found, so it rests on the matching line when the
  // loop ends and edbuf_text gives that line.
  for (uint32_t at = b->record; at != 0 && found == 0;) {
    std::string text(edbuf_text());
    if (!text.empty() && text[0] == 'Q' && std::atoi(get_field(text, 1).c_str()) == number) found = at;
    else at = edbuf_line_next();
  }
  std::string qline = found ? std::string(edbuf_text()) : kind_line('Q');
  if (found) {
    // New lines are made before the cursor, so it must pass the question line for the body to land
    // below it.
    edbuf_line_next();
  } else {
    put_field(qline, 1, std::to_string(number));
    found = produce(qline);
  }
  r.current = number;
  r.questions[static_cast<size_t>(number)].record = found;
  // Makes text_block and code_line delete the old line they replace; it holds for this body only
  // and is cleared at the end.
  r.replace_codes = true;
  r.switches = 0;
  r.body_highest = 0;
  t = next_token();
  if (t == kText || t == kOpenBrace) t = text_block(t, number);
  else if (b->text.size() > 0 && b->text[0] == '/') edbuf_line_next();
  t = t == kOpen ? list_block(qline) : codes(t, qline);
  r.questions[static_cast<size_t>(number)].highest = r.body_highest;
  r.replace_codes = false;
  return t;
}

}  // namespace

void convert_all() {
  Run& r = R();
  int t = next_token();
  while (t != kEnd && !r.full) {
    if (r.mode == kCvtextUpdate) {
      // Only these two statements are accepted in update mode. Any other token is reported and
      // skipped, so the loop still moves on.
      t = t == kUpdate || t == kQuestion ? update(t) : (out_of_place(), next_token());
      continue;
    }
    switch (t) {
      case kAreas: r.defaults |= kSwB; t = next_token(); break;
      case kNoAreas: r.defaults &= static_cast<uint16_t>(~kSwB); t = next_token(); break;
      case kAutomatic: r.defaults |= kSwE; t = next_token(); break;
      case kNoAutomatic: r.defaults &= static_cast<uint16_t>(~kSwE); t = next_token(); break;
      case kNote: t = comment(); break;
      case kIndent:
        if ((t = next_token()) == kNumber) {
          r.indent = std::max(0, number_of(r.word));
          t = next_token();
        }
        break;
      case kLoop:
        if (static_cast<int>(r.loop_stack.size()) >= kMostLoops) compile_say(kPanelCvtextLoops, {place_file(), place_line(), kMostLoops});
        else r.loop_stack.push_back(r.current + 1);
        t = next_token();
        break;
      case kEndLoop:
        if (r.loop_stack.empty()) {
          out_of_place();
        } else {
          r.loops.emplace_back(r.loop_stack.back(), r.current);
          r.loop_stack.pop_back();
        }
        t = next_token();
        break;
      case kSkip: case kGoTo: t = jump(); break;
      case kExisting: case kQuestion: t = question(t); break;
      default: out_of_place(); t = next_token(); break;
    }
  }
  // Runs after the last statement, when current has reached the last question and labels from the
  // whole source can be found.
  post_process();
}

}  // namespace zq::cvtext_detail
