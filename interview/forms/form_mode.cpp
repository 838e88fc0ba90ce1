// Form mode: the run of one form of question-tied fields.
#include "interview/forms/form_mode.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "interview/engine/driver.h"
#include "interview/engine/form_route.h"
#include "interview/engine/state.h"
#include "interview/input/actions.h"
#include "interview/input/code_list.h"
#include "shell/input/keys.h"

namespace zq {

namespace {

// Carries the cursor through a form's fields, one question each. form_run_start sets up the run;
// after that, keys go to form_run_key and whole lines to form_run_line, and both work on the
// current field's entry. Leaving a field forward makes the entry an answer, checks it, stores it
// as the field's value and lets the routing choose the next field; past the last one, finish
// checks the stored values again. On refusal r.status holds the reason, and a key meant for the
// interview is handed back in command_key. Further functions turn formats, answers and field
// descriptors into strings.
bool digit(char c) { return c >= '0' && c <= '9'; }

std::string fills(int n) { return std::string(static_cast<size_t>(n > 0 ? n : 0), kMaskFill); }

int take_number(std::string_view s, size_t& i) {
  int n = 0;
  while (i < s.size() && digit(s[i])) n = n * 10 + (s[i++] - '0');
  return n;
}

// Passes over a part opened at s[i] up to its closing character.
void skip_to(std::string_view s, size_t& i, char close) {
  size_t at = s.find(close, i + 1);
  i = at == std::string_view::npos ? s.size() : at + 1;
}

FormModeField& current(FormRun& r) { return r.fields[static_cast<size_t>(r.cursor)]; }

int run_key(FormRun& r, int key);

// Each grid's window scrolled to the cursor's row: one row when a move
// leaves it at its bottom or top, as far as a jump takes the cursor.
void follow_cursor(FormRun& r) {
  for (FormGridRun& g : r.grids) {
    int row = g.row_of(r.cursor);
    if (row < 0) continue;
    // With top 2 and five rows visible, rows 2 to 6 show. A cursor on row 7 moves top to 3, one on
    // row 12 moves it to 8, and one on row 1 moves it to 1.
    if (row < g.top) g.top = row;
    else if (row >= g.top + g.visible) g.top = row - g.visible + 1;
  }
}

std::string keys_of(const FormServices& s) {
  std::string k;
  for (const SpecialAnswer& a : s.specials) k += a.key;
  return k;
}

AnswerField fresh_input(const FormModeField& f, const FormRun& r) {
  const FormServices& s = r.services;
  std::string format = s.format ? s.format(f.qn) : std::string();
  int highest = s.highest_code ? s.highest_code(f.qn) : 0;
  MaskFacts mf{.coded = f.coded, .code_width = code_field_width(highest, s.code_width), .label_width = 40,
               .date_order = s.date_order};
  AnswerMask mask = question_mask(format, mf);
  // The form's own picture replaces the mask text when it has a class letter; otherwise the mask
  // question_mask made stays. The stored value plays no part in the fresh entry.
  if (!f.coded) {
    std::string prefix, picture_mask;
    if (form_picture_split(form_picture(format, s.date_order), prefix, picture_mask)) mask.text = picture_mask;
  }
  AnswerFieldFacts ff{.coded = f.coded, .multi = (f.flags & kQMulti) != 0, .code_width = mf.code_width,
                      .key_list = keys_of(s), .date_order = s.date_order};
  return answer_field_start(mask, ff);
}

int refuse(FormRun& r, std::string why) {
  r.status = std::move(why);
  return kFormRefused;
}

// The codes of a coded answer (its texts between quotes passed over).
std::vector<int> codes_of(std::string_view a) {
  // 3"12 cars",7 gives 3 and 7: digits between quotes belong to a comment and must not count as
  // codes.
  std::vector<int> out;
  size_t i = 0;
  while (i < a.size()) {
    if (!digit(a[i])) {
      if (a[i] == '"') skip_to(a, i, '"');
      else ++i;
      continue;
    }
    out.push_back(take_number(a, i));
  }
  return out;
}

uint16_t attributes(const FormRun& r, int qn, int code) {
  return r.services.code_attributes ? r.services.code_attributes(qn, code) : 0;
}

// An exclusive code given with other codes: why the answer is refused.
std::string exclusive_fault(const FormRun& r, int qn, std::string_view a) {
  std::vector<int> codes = codes_of(a);
  // Entries are counted, not distinct codes, so an exclusive code given twice is refused as well.
  if (codes.size() < 2) return {};
  for (int c : codes)
    if (attributes(r, qn, c) & 0x01) return "Code " + std::to_string(c) + " cannot be given with other codes.";
  return {};
}

// The typed answer in the engine's form: a special key becomes its stored
// character; the comments kept for codes go behind them.
std::string engine_answer(const FormRun& r, const FormModeField& f, std::string typed, const std::string& comment,
                          int comment_code) {
  if (typed.size() == 1 && form_special(r.services, static_cast<unsigned char>(typed[0]))) {
    const SpecialAnswer* sa = form_special(r.services, static_cast<unsigned char>(typed[0]));
    // The index comes from pointer subtraction, so form_special must return a pointer into this
    // same `specials` vector, not to a copy of the entry.
    std::string out(1, special_answer_char(static_cast<int>(sa - r.services.specials.data())));
    if (!comment.empty()) out += "\"" + comment + "\"";
    return out;
  }
  if (comment.empty()) return typed;
  if (!f.coded) return typed + "\"" + comment + "\"";
  std::string out;
  size_t i = 0;
  // The comment goes behind the item whose number is comment_code: "3,12" with the comment red for
  // code 12 becomes 3,12"red". The `<=` lets an empty last item through once before the loop
  // breaks.
  while (i <= typed.size()) {
    size_t comma = typed.find(',', i);
    std::string item = typed.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
    out += item;
    if (!item.empty() && std::atoi(item.c_str()) == comment_code) out += "\"" + comment + "\"";
    if (comma == std::string::npos) break;
    out += ',';
    i = comma + 1;
  }
  return out;
}

// An open text's answer taken apart: the text and the comment kept after
// it between quotes.
std::string open_text(std::string_view v) { return std::string(v.substr(0, v.find('"'))); }
std::string open_comment(std::string_view v) {
  size_t open = v.find('"');
  if (open == std::string_view::npos) return {};
  size_t close = v.find('"', open + 1);
  return std::string(v.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
}
// True for a field that holds free text: not coded, its entry not a lone special key, its stored
// value not a special answer. While a special answer is stored it stays false, even when text has
// been typed over it.
bool open_field(const FormRun& r, const FormModeField& f) {
  const std::string& t = f.touched ? f.input.typed : std::string();
  return !f.coded && !(t.size() == 1 && form_special(r.services, static_cast<unsigned char>(t[0]))) &&
         special_answer_index(f.value) < 0;
}

// Why a value is not an answer of the field's question (empty: it is).
std::string check(const FormRun& r, const FormModeField& f, std::string_view value) {
  if (value.empty()) return "Nothing was entered.";
  if (f.coded && special_answer_index(value) < 0 && single_code_checks(f.flags)) {
    std::string why = exclusive_fault(r, f.qn, value);
    if (!why.empty()) return why;
  }
  return r.services.refusal ? r.services.refusal(f.qn, value) : std::string();
}

// A soft fault asks whether to keep the answer; an answer kept once is
// not asked about again.
std::string soft_check(FormRun& r, FormModeField& f, const std::string& answer) {
  // One kept answer is remembered per field. When it is kept, finish passes the same value without
  // asking again; without a keep_answer service a soft fault refuses like a hard one.
  if (!r.services.soft_fault || answer == f.soft_kept) return {};
  std::string why = r.services.soft_fault(f.qn, answer);
  if (why.empty()) return {};
  if (r.services.keep_answer && r.services.keep_answer(why)) {
    f.soft_kept = answer;
    return {};
  }
  return why;
}

void enter_field(FormRun& r, int i) {
  r.cursor = i;
  FormModeField& f = current(r);
  // Entering a field undoes an earlier skip and begins a fresh entry, but the stored value stays
  // until a new answer has passed the checks.
  f.skipped = false;
  f.touched = false;
  f.input = fresh_input(f, r);
  if (!f.fault.empty()) r.status = f.fault;
  if (r.services.log_question) r.services.log_question(f.qn);
}

std::vector<int> questions_of(const FormRun& r) {
  std::vector<int> q;
  for (const FormModeField& f : r.fields) q.push_back(f.qn);
  return q;
}
std::vector<std::string> answers_of(const FormRun& r) {
  std::vector<std::string> a;
  for (const FormModeField& f : r.fields) a.push_back(f.skipped ? std::string() : f.value);
  return a;
}

// Every field checked in order: the first that fails gets the cursor.
int finish(FormRun& r) {
  for (size_t i = 0; i < r.fields.size(); ++i) {
    FormModeField& f = r.fields[i];
    if (f.skipped) continue;
    // This looks at stored values, not at what is being typed, so the current entry has to be
    // taken first. A field not yet answered fails with "Nothing was entered.", which is how
    // accepting early leads to the first gap.
    std::string why = check(r, f, f.value);
    if (why.empty()) why = soft_check(r, f, f.value);
    if (why.empty()) continue;
    enter_field(r, static_cast<int>(i));
    return refuse(r, "Question " + std::to_string(f.qn) + ": " + why);
  }
  return kFormFinished;
}

// The routing after the current field: the next field to enter.
int next_field(FormRun& r) {
  int here = r.cursor;
  int size = static_cast<int>(r.fields.size());
  // From a question lettered both B and S every jump counts as leaving
  // the form: the fields after it are asked in order.
  if ((current(r).flags & (kQBackMark | kQLoopLevel)) == (kQBackMark | kQLoopLevel)) r.routing = false;
  if (!r.routing || !r.services.route) return here + 1;
  int to = r.services.route(questions_of(r), answers_of(r), here);
  // A negative target means the jump leaves the form. Routing then stays off for the rest of this
  // run, and the fields follow in order.
  if (to < 0) {
    r.routing = false;
    return here + 1;
  }
  if (to <= here) return here + 1;
  // The fields after this one follow this answer's jump, not an earlier one's.
  for (int k = here + 1; k < size; ++k) {
    FormModeField& f = r.fields[static_cast<size_t>(k)];
    // From field 2 with a target of 5, fields 3 and 4 are skipped and lose their values, while 5
    // and those after it are opened again, even where an earlier answer had skipped them.
    f.skipped = k < to;
    if (f.skipped) f.value.clear();
  }
  if (to > here + 1 && to < size) r.status = "Jumped to question " + std::to_string(r.fields[static_cast<size_t>(to)].qn) + ".";
  return to;
}

int take_answer(FormRun& r, const std::string& answer);

// Leaves the current field forward: its entry checked and taken.
int leave_forward(FormRun& r, std::string comment = {}) {
  FormModeField& f = current(r);
  std::string answer = f.value;
  // An open text keeps its comment when the text is typed again.
  if (open_field(r, f) && comment.empty()) comment = open_comment(f.value);
  // Three cases follow. An untouched open text is put together again from its text and comment, so
  // a new comment can join it. A touched or empty field has its entry closed by an Enter sent to
  // the answer field, which may refuse. Any other untouched value goes on to the checks as it
  // stands.
  if (!f.touched && !f.value.empty() && open_field(r, f)) {
    answer = engine_answer(r, f, open_text(f.value), comment, 0);
  } else if (f.touched || f.value.empty()) {
    std::string typed;
    int k = answer_field_key(f.input, kKeyEnter, typed);
    if (k != kFieldDone) return refuse(r, answer_field_status_text(f.input.status));
    int comment_code = 0;
    if (!comment.empty() && f.coded) {
      std::vector<int> codes = codes_of(typed);
      comment_code = codes.empty() ? 0 : codes.back();
    }
    answer = engine_answer(r, f, typed, comment, comment_code);
  }
  return take_answer(r, answer);
}

// The answer checked and, when it passes, the field's value: the routing
// then goes on to the next field.
int take_answer(FormRun& r, const std::string& answer) {
  FormModeField& f = current(r);
  std::string why = check(r, f, answer);
  if (why.empty()) why = soft_check(r, f, answer);
  if (!why.empty()) return refuse(r, why);
  // A changed answer must be given twice in a row. Typing 7 stores it in `kept` and empties the
  // entry; 7 again passes, but 8 becomes the new `kept` and is asked for once more. An untouched
  // value, or one equal to the stored value, skips this.
  if ((f.flags & kQRepeatCheck) && f.touched && answer != f.value) {
    if (f.kept != answer) {
      f.kept = answer;
      f.input = fresh_input(f, r);
      f.touched = false;
      return refuse(r, "Enter the answer again.");
    }
  }
  // The value has to be stored before next_field runs, because the routing reads this answer out
  // of the fields.
  f.value = answer;
  f.kept.clear();
  f.long_refused.clear();
  f.touched = false;
  f.input = fresh_input(f, r);
  r.status.clear();
  int next = next_field(r);
  if (next >= static_cast<int>(r.fields.size())) return finish(r);
  std::string jumped = r.status;
  enter_field(r, next);
  if (r.status.empty()) r.status = jumped;
  return kFormGoOn;
}

int leave_backward(FormRun& r) {
  for (int k = r.cursor - 1; k >= 0; --k) {
    if (r.fields[static_cast<size_t>(k)].skipped) continue;
    // Going back drops the entry unchecked and leaves the stored value alone. Clearing `kept`
    // means a repeat check begins again from its first entry.
    current(r).input = fresh_input(current(r), r);
    current(r).touched = false;
    current(r).kept.clear();
    enter_field(r, k);
    r.status.clear();
    return kFormGoOn;
  }
  return refuse(r, "This is the form's first field.");
}

bool interview_key(int key) {
  switch (key) {
    case kKeyBackMarked: case kKeyForwardMarked: case kKeyBackOne: case kKeyEndCode1: case kKeyEndCode2:
    case kKeyJump: case kKeyEditAnswer: case kKeyForward: case kKeyEndItem: case kKeyStationFlag:
      return true;
    default:
      return false;
  }
}

// A comment for the current field: the last code typed, its special
// answer, or its open text (whose comment is edited where it stands).
int comment_key(FormRun& r, std::string& comment) {
  FormModeField& f = current(r);
  // Just a typed entry counts for codes and special keys: a coded field showing its stored answer
  // takes no comment until a code is typed again.
  const std::string& t = f.touched ? f.input.typed : std::string();
  bool allowed = false;
  if (open_field(r, f)) {
    allowed = true;
    comment = open_comment(f.value);
  } else if (t.size() == 1 && form_special(r.services, static_cast<unsigned char>(t[0])))
    allowed = form_special(r.services, static_cast<unsigned char>(t[0]))->comment;
  else if (f.coded && !codes_of(t).empty())
    allowed = (attributes(r, f.qn, codes_of(t).back()) & 0x20) != 0;
  if (!allowed) return refuse(r, "This answer takes no comment.");
  if (!r.given_comment.empty()) comment = r.given_comment;
  else if (r.services.comment_edit) r.services.comment_edit(comment);
  // An emptied comment is refused before anything is stored, so a comment already kept with an
  // open text stays.
  if (comment.empty()) return refuse(r, "No comment was written.");
  return kFormGoOn;
}

// An open text longer than its place on the form is edited in a window;
// what comes back is the field's entry (line feeds as blanks).
int long_text(FormRun& r) {
  FormModeField& f = current(r);
  bool long_text = !f.coded && f.input.mask.letter() == 'A' &&
                   static_cast<int>(f.input.mask.picture().size()) > kFormFieldPlace;
  if (!long_text || !r.services.long_text_edit) return refuse(r, "That key does nothing here.");
  // A text refused before comes back to be shortened, not typed again.
  std::string text = !f.long_refused.empty() ? f.long_refused : f.touched ? f.input.typed : open_text(f.value);
  if (!r.services.long_text_edit(text, f.input.mask.picture().size())) return kFormGoOn;
  std::replace(text.begin(), text.end(), '\n', ' ');
  f.input = fresh_input(f, r);
  f.touched = false;
  f.long_refused.clear();
  // The edited text goes through the field one character at a time, so the mask judges it as it
  // would typed keys. At the first refusal the whole text is set aside in long_refused and the
  // entry is emptied.
  for (unsigned char ch : text) {
    std::string done;
    if (answer_field_key(f.input, ch, done) != kFieldGoOn) {
      int status = f.input.status ? f.input.status : kStatusCharacter;
      f.input = fresh_input(f, r);
      f.long_refused = text;
      return refuse(r, answer_field_status_text(status));
    }
  }
  // An emptied text leaves the field untouched, so leaving it forward keeps the stored value.
  f.touched = !text.empty();
  r.status.clear();
  return kFormGoOn;
}

// A coded field's codes chosen from the list of its question's codes,
// with their comments: taken as if typed, and the field left forward.
int code_list(FormRun& r) {
  FormModeField& f = current(r);
  if (!r.services.code_list) return refuse(r, "That key does nothing here.");
  std::string answer = f.touched ? f.input.typed : f.value;
  if (special_answer_index(answer) >= 0 || (answer.size() == 1 && form_special(r.services, static_cast<unsigned char>(answer[0]))))
    answer.clear();
  if (!r.services.code_list(f.qn, answer)) return kFormGoOn;
  // Marked as touched so that the repeat check in take_answer applies to chosen codes too. The
  // list's answer goes straight there and does not pass through the entry.
  f.touched = true;
  return take_answer(r, answer);
}

// Key 654 raises the station's flag and leaves the form as it is.
int station_flag(FormRun& r) {
  std::string why = r.services.station_flag ? r.services.station_flag() : "That key does nothing here.";
  if (!why.empty()) return refuse(r, why);
  r.status = "The station's flag is raised for the supervisor.";
  return kFormGoOn;
}

}  // namespace

// Reads a question's format and writes the input picture it implies. "A30" gives the letter A and
// 30 fill characters; "5.2" gives ".N", 5 fills, a point and 2 fills. An A turns the widths after
// it into A fields for the rest of the format, and date order 2 puts the four-place group first.
std::string form_picture(std::string_view format, int date_order) {
  std::string p;
  bool alpha = false;
  for (size_t i = 0; i < format.size();) {
    char c = format[i];
    switch (c) {
      case 'D': p += date_order == 2 ? "/D____/__/__" : "/D__/__/____"; break;
      case 'd': p += date_order == 2 ? "/d____/__" : "/d__/____"; break;
      case 'S': p += "/S__/__"; break;
      case 'A': alpha = true; break;
      case '!': {
        size_t at = format.find('!', i + 1);
        size_t end = at == std::string_view::npos ? format.size() : at;
        p += format.substr(i + 1, end - i - 1);
        i = end == format.size() ? end : end + 1;
        continue;
      }
      // One digit after B belongs to it and is passed over, and so are the parts in quotes,
      // parentheses and braces below; otherwise their digits would be read as field widths.
      case 'B': i += i + 1 < format.size() && digit(format[i + 1]) ? 2 : 1; continue;
      case '\'': skip_to(format, i, '\''); continue;
      case '(': skip_to(format, i, ')'); continue;
      case '{': skip_to(format, i, '}'); continue;
      default:
        if (digit(c)) {
          int w = take_number(format, i);
          char letter = alpha ? 'A' : 'N';
          if (i + 1 < format.size() && format[i] == '.' && digit(format[i + 1])) {
            ++i;
            int d = take_number(format, i);
            p += std::string(".") + letter + fills(w) + "." + fills(d);
          } else {
            p += letter + fills(w);
          }
          continue;
        }
        break;  // C H I L M N R T n t & and blanks say nothing of the picture
    }
    ++i;
  }
  return p;
}

bool form_picture_split(std::string_view picture, std::string& prefix, std::string& mask) {
  size_t at = picture.find_first_of(kMaskLetters);
  // On false both outputs stay as they were. fresh_input counts on this to keep the question's own
  // mask, and form_run_start to leave the prefix empty.
  if (at == std::string_view::npos) return false;
  prefix = std::string(picture.substr(0, at));
  if (!prefix.empty() && prefix.back() == '/') prefix.pop_back();  // the mask's own mark
  mask = "/" + std::string(picture.substr(at));
  return true;
}

// 0 means the key has no form key, and run_key refuses such a key unless it is the station flag.
// For a supervisor the two end-code keys give 0.
int form_key(int key, bool supervisor) {
  switch (key) {
    case kKeyBackMarked: return 521;
    case kKeyForwardMarked: return 528;
    case kKeyBackOne: return 520;
    case kKeyEndCode1: return supervisor ? 0 : 519;
    case kKeyEndCode2: return supervisor ? 0 : 522;
    case kKeyJump: return 525;
    case kKeyEditAnswer: return 523;
    case kKeyForward: return 527;
    case kKeyEndItem: return 526;
    default: return 0;
  }
}

// Counts the "|R" marks ahead of the one that carries the code. In "S|Q5;Yes|R1;No|R2", code 2
// gives 1; a code that is not there gives 2, the number of marks, so the caller can tell it from a
// real index.
int tie_field_of_code(std::string_view d, int code) {
  int count = 0;
  for (size_t at = d.find("|R"); at != std::string_view::npos; at = d.find("|R", at + 2)) {
    size_t i = at + 2;
    bool negative = i < d.size() && d[i] == '-';
    if (negative) ++i;
    int n = take_number(d, i);
    if ((negative ? -n : n) == code) return count;
    ++count;
  }
  return count;
}

// The cast matters for characters above 127, which are negative where char is signed and would not
// match their key. The pointer returned is good just while the `specials` vector is unchanged.
const SpecialAnswer* form_special(const FormServices& s, int key) {
  for (const SpecialAnswer& a : s.specials)
    if (key > 0 && key < 256 && static_cast<unsigned char>(a.key) == key) return &a;
  return nullptr;
}

int form_question_of(std::string_view d) {
  if (d.size() < 4 || std::string_view("CPG").find(d[0]) == std::string_view::npos || d.substr(1, 2) != "|Q") return 0;
  size_t i = 3;
  bool negative = i < d.size() && d[i] == '-';
  if (negative) ++i;
  int q = take_number(d, i);
  return negative ? -q : q;
}

// Writes a descriptor out anew with the question's facts. "C|Q12,2,0,0,0;" for a single-answer
// question with codes 1 Yes and 2 No becomes "S|Q12;Yes|R1;No|R2"; a third code would exceed the
// two columns and add "|D". An unusable descriptor gives an empty string.
std::string form_question_field(std::string_view d, int column, const QuestionFieldFacts& facts) {
  int q = form_question_of(d);
  if (q == 0) return {};
  std::vector<int> numbers;
  // An empty place counts as 0 and keeps the later ones in position: "P|Q7,3,12,,,2;" gives 3, 12,
  // 0, 0, 2.
  for (size_t i = d.find(',', 3); i != std::string_view::npos && i < d.size() && d[i] == ',';) {
    ++i;
    numbers.push_back(take_number(d, i));
  }
  auto number = [&](size_t k) { return k < numbers.size() ? numbers[k] : 0; };
  std::string out;
  int label_width = 0;
  if (d[0] == 'C') {
    int columns = std::max(1, number(0));
    out = std::string(facts.several ? "M" : "S") + "|Q" + std::to_string(std::abs(q));
    if (static_cast<int>(facts.codes.size()) > columns) out += "|D";
    // At column 4 with three columns a label gets 75 / 3 - 2 = 23 characters. A result of 0 or
    // less turns the cutting off below, as does the 0 kept for the other kinds.
    label_width = (79 - column) / columns - 2;
  } else {
    out = std::string(d[0] == 'G' ? "G" : facts.several ? "P" : "p");
    if (q < 0) out += "| ";
    out += "|L" + std::to_string(number(0)) + "|C" + std::to_string(std::abs(q)) + "|q" + std::to_string(facts.current);
    if (d[0] == 'P' && number(1)) out += "|W" + std::to_string(number(1));
    out += ";" + facts.title;
  }
  for (const auto& [code, label] : facts.codes) {
    std::string l = label;
    if (label_width > 0 && static_cast<int>(l.size()) > label_width) l.resize(static_cast<size_t>(label_width));
    out += ";" + l + "|R" + std::to_string(code);
  }
  return out;
}

FormRun form_run_start(const std::vector<int>& questions, const std::vector<std::string>& values, const FormServices& s) {
  FormRun r;
  r.services = s;
  for (size_t i = 0; i < questions.size(); ++i) {
    FormModeField f;
    f.qn = questions[i] < 0 ? -questions[i] : questions[i];
    f.flags = s.flags ? s.flags(f.qn) : 0;
    // A question without codes counts as text even when its open flag is not set, and so gets a
    // picture and prefix below.
    f.coded = !(f.flags & kQOpen) && (s.highest_code ? s.highest_code(f.qn) : 0) > 0;
    f.value = i < values.size() ? values[i] : std::string();
    if (!f.coded) {
      std::string picture = form_picture(s.format ? s.format(f.qn) : std::string(), s.date_order);
      std::string prefix, mask;
      if (!picture.empty() && !form_picture_split(picture, prefix, mask))
        f.fault = "The input picture \"" + picture + "\" of question " + std::to_string(f.qn) +
                  " has no class letter: the question's own field is used.";
      f.prefix = prefix;
    }
    r.fields.push_back(std::move(f));
  }
  // A question lettered both B and S asks its form field by field: every
  // jump of the questionnaire counts as leaving the form.
  if (!r.fields.empty() && (r.fields[0].flags & (kQBackMark | kQLoopLevel)) == (kQBackMark | kQLoopLevel)) r.routing = false;
  if (!r.fields.empty()) enter_field(r, 0);
  return r;
}

bool form_run_grid(FormRun& r, int first, int rows, int columns, int visible) {
  // The whole grid must lie within the fields: with 10 fields, three rows of two from index 4 just
  // fit (4 + 6 = 10), while from index 5 they are refused and nothing is added.
  if (first < 0 || rows < 1 || columns < 1 || first + rows * columns > static_cast<int>(r.fields.size())) return false;
  r.grids.push_back({.first_field = first, .rows = rows, .columns = columns, .visible = std::clamp(visible, 1, rows)});
  follow_cursor(r);
  return true;
}

int form_run_key(FormRun& r, int key) {
  int k = run_key(r, key);
  follow_cursor(r);
  return k;
}

namespace {

int run_key(FormRun& r, int key) {
  if (r.fields.empty()) return kFormFinished;
  FormModeField& f = current(r);
  if (interview_key(key)) {
    if (!form_key(key) && key != kKeyStationFlag) return refuse(r, "That key does nothing here.");
    // What was typed is taken first when accept_first asks for it. A refusal keeps the cursor in
    // this field and the command is not carried out; otherwise it goes ahead, even if taking the
    // entry finished the form.
    if (f.touched && r.services.accept_first && r.services.accept_first()) {
      int k = leave_forward(r);
      if (k == kFormRefused) return k;
    }
    if (key == kKeyStationFlag) return station_flag(r);
    r.command_key = key;
    return kFormCommand;
  }
  if (key == kKeyInterviewNote) {
    if (r.services.note_edit) r.services.note_edit();
    return kFormGoOn;
  }
  switch (key) {
    case kKeyEnter: case kKeyNumEnter: case kKeyTab: case kKeyDown: return leave_forward(r);
    case kKeyUp: case kKeyShiftTab: return leave_backward(r);
    case kKeyAccept: {
      // The entry is taken before finish, which looks at stored values. If this was the last
      // field, leave_forward has already run finish, and its result is returned rather than
      // checking twice.
      if (f.touched) {
        int k = leave_forward(r);
        if (k != kFormGoOn) return k;
      }
      return finish(r);
    }
    case kKeyComment: {
      std::string comment;
      int k = comment_key(r, comment);
      return k == kFormGoOn ? leave_forward(r, comment) : k;
    }
    case kKeyLookup: return f.coded ? code_list(r) : long_text(r);
    case kKeyRestore:
      // The entry goes; an open text's value is brought back without its comment.
      if (open_field(r, f)) f.value = open_text(f.value);
      f.input = fresh_input(f, r);
      f.long_refused.clear();
      f.touched = false;
      r.status.clear();
      return kFormGoOn;
    default: break;
  }
  // Refused just as the first character, so a decimal point inside a number still reaches the
  // field.
  if (key == '.' && f.input.typed.empty()) return refuse(r, "A loop cannot be ended inside a form.");
  if (key == '"' && !f.coded) return refuse(r, "The quote character is kept for comments.");
  std::string answer;
  int k = answer_field_key(f.input, key, answer);
  if (k == kFieldDone) {
    // Help would ask the form again from the start: what was typed would go.
    if (answer_command(answer) == kCmdHelp) return refuse(r, "That key does nothing here.");
    r.command_key = key;
    return kFormCommand;
  }
  if (k == kFieldRefused) return refuse(r, answer_field_status_text(f.input.status));
  // Set after the field has accepted the key: a refused first character leaves the field
  // untouched, and its stored value still counts.
  f.touched = true;
  r.status.clear();
  return kFormGoOn;
}

int run_line(FormRun& r, std::string_view line);

}  // namespace

int form_run_line(FormRun& r, std::string_view line) {
  int k = run_line(r, line);
  follow_cursor(r);
  return k;
}

namespace {

int run_line(FormRun& r, std::string_view line) {
  if (r.fields.empty()) return kFormFinished;
  FormModeField& f = current(r);
  if (f.touched) {  // a line is a whole entry: what a refused line left goes
    f.input = fresh_input(f, r);
    f.touched = false;
  }
  std::string comment;
  // Splits the line at its first quote: 3,12"red" is typed as 3,12 with the comment red. Without a
  // closing quote the comment runs to the end, and whatever follows a closing quote is dropped.
  size_t quote = line.find('"');
  bool quoted = quote != std::string_view::npos;
  if (quoted) {
    size_t close = line.find('"', quote + 1);
    comment = std::string(line.substr(quote + 1, close == std::string_view::npos ? std::string_view::npos : close - quote - 1));
    line = line.substr(0, quote);
  }
  // Characters take the same path as single keys and meet the same refusals. The first that does
  // not go on ends the line, and what it had typed by then stays in the entry until the next line
  // clears it.
  for (unsigned char ch : line) {
    int k = form_run_key(r, ch);
    if (k != kFormGoOn) return k;
  }
  // An empty pair of quotes counts as no comment unless comment_required is set; then the comment
  // key below opens the editor. An empty line leaves the field forward with its stored value.
  if (comment.empty() && !(quoted && r.services.comment_required)) return leave_forward(r);
  r.given_comment = comment;
  int k = form_run_key(r, kKeyComment);
  // Cleared at once, since a comment left here would be used for the next comment key in place of
  // the editor.
  r.given_comment.clear();
  return k;
}

}  // namespace

std::string form_field_shown(const FormRun& r, int i) {
  const FormModeField& f = r.fields[static_cast<size_t>(i)];
  if (f.skipped) return {};
  // While the current field is being typed in, its entry is shown in place of the stored value; a
  // lone special key shows as its text.
  if (i == r.cursor && f.touched) {
    const std::string& t = f.input.typed;
    const SpecialAnswer* sa = t.size() == 1 ? form_special(r.services, static_cast<unsigned char>(t[0])) : nullptr;
    return sa ? sa->text : f.input.shown;
  }
  return form_value_shown(f.value, r.services.specials);
}

// 3,12"red" is shown as 3,12 (red). A stored special character is replaced by its text, unless its
// index lies beyond the list; then the character itself is shown.
std::string form_value_shown(std::string_view v, const std::vector<SpecialAnswer>& specials) {
  int special = special_answer_index(v);
  std::string shown;
  if (special >= 0 && static_cast<size_t>(special) < specials.size()) {
    shown = specials[static_cast<size_t>(special)].text;
    v.remove_prefix(1);
  }
  for (size_t k = 0; k < v.size(); ++k) {
    if (v[k] != '"') {
      shown += v[k];
      continue;
    }
    size_t close = v.find('"', k + 1);
    shown += " (" + std::string(v.substr(k + 1, close == std::string_view::npos ? std::string_view::npos : close - k - 1)) + ")";
    k = close == std::string_view::npos ? v.size() : close;
  }
  return shown;
}

}  // namespace zq
