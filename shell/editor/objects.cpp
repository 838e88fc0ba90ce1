// Object templates: the tokenizer, the definitions, the generation of an
// object block and the values read back from one.
#include "shell/editor/objects.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "runtime/core/bytes.h"
#include "runtime/files/paths.h"
#include "shell/input/linefields.h"

namespace zq {

namespace {

// Token kinds: the keywords' numbers (1 to 15), or one of these.
constexpr int kEnd = -1, kName = -2, kChar = -3, kQuoted = -4, kNumber = -5;
// The numbers are places in kKeywords counted from 1: next_token returns k + 1 for kKeywords[k]. A
// keyword added or moved there shifts these constants, and also the kObject kinds that
// define_object compares with token kinds.
constexpr int kKwEnd = 1, kKwField = 2, kKwGenerate = 3, kKwLine = 4, kKwOutput = 5, kKwPrompt = 6, kKwQref = 7,
              kKwReset = 8, kKwSet = 9, kKwTitle = 10, kKwTref = 11, kKwCode = 12, kKwExtern = 13;
constexpr const char* kKeywords[] = {".end", ".field", ".generate", ".line", ".output", ".prompt", ".qref", ".reset",
                                     ".set", ".title", ".tref", "code", "extern", "qid", "str"};
// The characters that stand as tokens of their own and end words.
constexpr std::string_view kSingles = "+=()*\\\"./";
// The single characters and the blank. A word therefore ends before a quote or a bracket without a
// blank between: name="x" is read as a name, a '=' and a quoted text.
constexpr std::string_view kWordEnds = "+=()*\\\". /";
constexpr char kGroupOpen[] = "\x03\x27";
constexpr char kGroupClose[] = "\x03\x28";

// One token. The line is the one the token was read from, so a caller can tell a word on its own
// statement's line from one further down.
struct Token {
  int kind = kEnd;
  std::string text;
  int line = 0;
};

// The casts to unsigned char are needed because std::tolower is undefined for a negative char,
// which a byte above 127 may be.
bool same_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// When the text is nothing but blanks (or empty) the search gives npos, and the minimum turns that
// into the whole length, so the text becomes empty. Tabs are not skipped.
void skip_blanks(std::string& s) { s.erase(0, std::min(s.size(), s.find_first_not_of(' '))); }

// Keeps the first fault and its line. The tokenizer goes on after a fault, so later ones may
// follow from the first and must not replace it.
void fail(ObjectTemplate& t, int line, std::string what) {
  if (t.fault.empty()) {
    t.fault_line = line;
    t.fault = std::move(what);
  }
}

// The rest of the current line holds nothing more.
bool line_used(ObjectTemplate& t) {
  // A pushed-back token is still to be read, even when nothing stands after it in the text.
  if (t.pushed) return false;
  skip_blanks(t.rest);
  return t.rest.empty();
}

// Gives the pushed-back token first, then reads on from the rest of the line, going over to the
// next lines as needed. Line ends are thus no tokens: a caller whose statement must stay on one
// line asks line_used before each call.
Token next_token(ObjectTemplate& t) {
  if (t.pushed) {
    t.pushed = false;
    return {t.pushed_kind, t.pushed_text, t.pushed_line};
  }
  for (;;) {
    skip_blanks(t.rest);
    if (!t.rest.empty()) break;
    if (t.next_line >= t.lines.size()) return {kEnd, "", t.line_number};
    t.rest = t.lines[t.next_line++];
    // next_line is already past the line taken, so as an index from 0 it equals that line's number
    // from 1: reading lines[1] sets 2.
    t.line_number = static_cast<int>(t.next_line);
  }
  const int line = t.line_number;
  std::string& r = t.rest;
  // A keyword: the first word (a word of '.' up to a '(' as well).
  size_t word_end = r[0] == '.' ? r.find_first_of(" (") : r.find(' ');
  std::string word = r.substr(0, word_end);
  for (int k = 0; k < 15; ++k) {
    if (!same_nocase(word, kKeywords[k])) continue;
    // The character that ended the word is erased with it. From .qref("A") this leaves "A") and so
    // the attached '(' yields no token; the minimum covers a keyword that ends the line.
    r.erase(0, std::min(r.size(), word.size() + 1));
    return {k + 1, word, line};
  }
  char c = r[0];
  if (c == '"') {
    size_t close = r.find('"', 1);
    if (close == std::string::npos) {
      // The rest of the line still becomes a quoted token, so that reading can go on to the end;
      // the recorded fault makes the whole pass fail later.
      fail(t, line, "a quote is not closed");
      std::string text = r.substr(1);
      r.clear();
      return {kQuoted, text, line};
    }
    std::string text = r.substr(1, close - 1);
    r.erase(0, close + 1);
    return {kQuoted, text, line};
  }
  // A word with a leading '.' that is no keyword also arrives here: .foo becomes the token '.' and
  // then the name foo.
  if (kSingles.find(c) != std::string_view::npos) {
    r.erase(0, 1);
    return {kChar, std::string(1, c), line};
  }
  // The first character is neither a blank nor a single here, so at least one character is taken
  // and the reading advances.
  size_t end = std::min(r.size(), r.find_first_of(kWordEnds));
  std::string text = r.substr(0, end);
  r.erase(0, end);
  // The first character alone decides: 12ab is a number token, which the callers' atoi and atol
  // read as 12, while -1 is a name.
  return {std::isdigit(static_cast<unsigned char>(c)) ? kNumber : kName, text, line};
}

// There is room for one token. Pushing a second before the first is read again replaces it.
void push_back(ObjectTemplate& t, const Token& k) {
  t.pushed = true;
  t.pushed_kind = k.kind;
  t.pushed_text = k.text;
  t.pushed_line = k.line;
}

void restart(ObjectTemplate& t) {
  t.next_line = 1;  // the description is no statement
  t.rest.clear();
  t.line_number = 1;
  t.pushed = false;
}

// The label and the help of the object just defined: the line after the
// definition, then the lines up to one that begins with '.'.
void label_and_help(ObjectTemplate& t, TemplateObject& o) {
  // What remains of the definition's line is dropped, a pushed-back token included; otherwise it
  // would be read as a statement after the help.
  t.rest.clear();
  t.pushed = false;
  if (t.next_line < t.lines.size()) o.label = t.lines[t.next_line++];
  // The '.' must be the very first character: an indented statement counts as help. Empty lines
  // before the first help text leave no trace, since the line break is added only once there is
  // help.
  while (t.next_line < t.lines.size() && !(t.lines[t.next_line].size() > 0 && t.lines[t.next_line][0] == '.')) {
    if (!o.help.empty()) o.help += '\n';
    o.help += t.lines[t.next_line++];
  }
  t.line_number = static_cast<int>(t.next_line);
}

// '=' [n] "value" on the definition's line: value 0.
void default_value(ObjectTemplate& t, TemplateObject& o) {
  // Asking line_used before each token keeps an incomplete default from taking the label line
  // below. With = 3 "Yes" value 0 gets code 3, with = "Yes" code 0; numbers above 65535 become
  // 65535.
  if (line_used(t)) return;
  Token eq = next_token(t);
  if (eq.kind != kChar || eq.text != "=") return;
  uint16_t code = 0;
  if (line_used(t)) return;
  Token v = next_token(t);
  if (v.kind == kNumber) {
    code = static_cast<uint16_t>(std::min(std::atol(v.text.c_str()), 65535L));
    if (line_used(t)) return;
    v = next_token(t);
  }
  if (v.kind == kQuoted) o.values.push_back({code, 0, v.text});
}

// Reads what follows .prompt or .set: an optional extern, an optional kind, the name and its
// default, then the label and help lines. False, at the limit of objects, ends the reading of
// definitions; odd tokens do not.
bool define_object(ObjectTemplate& t, bool hidden, int line) {
  if (t.objects.size() >= static_cast<size_t>(kTemplateObjectsMost)) {
    fail(t, line, "more than 100 objects");
    return false;
  }
  TemplateObject o;
  if (hidden) o.flags |= kObjectHidden;
  Token k = next_token(t);
  if (k.kind == kKwExtern) {
    o.flags |= kObjectExtern;
    k = next_token(t);
  }
  if (k.kind == kObjectCodes || k.kind == kObjectQuestion || k.kind == kObjectText) {
    o.kind = k.kind;
    // The keyword's number is stored as the object's kind unchanged.
    if (k.kind == kObjectCodes) o.option_mask = kAllValueSettings;
  } else {
    push_back(t, k);
  }
  if (!line_used(t)) {
    Token n = next_token(t);
    // A name from a later line does not belong to this object, which then stays nameless;
    // template_object does not find nameless objects.
    if (n.kind == kName && n.line == line) {
      // A bracket marks a list and is cut off with all after it: towns[10] defines the list towns.
      // Without a bracket, npos keeps the whole text.
      size_t bracket = n.text.find('[');
      if (bracket != std::string::npos) o.flags |= kObjectList;
      o.name = n.text.substr(0, bracket);
      default_value(t, o);
    } else {
      push_back(t, n);
    }
  }
  label_and_help(t, o);
  t.objects.push_back(std::move(o));
  return true;
}

// ---- The output line: the texts of its fields ----
struct OutputLine {
  // Indexed by field number, 0 to 11. A text in field k takes the columns of fields k to last[k];
  // after a reset each spans its own field.
  std::string field[12];
  int last[12];  // the last field a text spans
  OutputLine() { reset(); }
  void reset() {
    for (int k = 0; k < 12; ++k) {
      field[k].clear();
      last[k] = k;
    }
  }
};

// A text left-aligned in width columns, cut or padded with blanks (a width
// below 0: as it is).
std::string fitted(std::string_view text, int width) {
  // Widths are display columns, not bytes, hence display_width and marked_slice. "ab" in 4 columns
  // gets two blanks.
  if (width < 0) return std::string(text);
  std::string s = display_width(text) > width ? marked_slice(text, 0, width) : std::string(text);
  int w = display_width(s);
  if (w < width) s.append(static_cast<size_t>(width - w), ' ');
  return s;
}

// A span that reaches the last field has no width (-1), so its text is neither cut nor padded.
int span_width(int first, int last, int width) {
  return last >= kLastField ? -1 : field_span_w(first, last, width);
}

std::string trimmed_end(std::string s) {
  size_t end = s.find_last_not_of(' ');
  s.resize(end == std::string::npos ? 0 : end + 1);
  return s;
}

std::string compose(const OutputLine& o, int width) {
  std::string line;
  for (int k = 0; k <= kLastField;) {
    // Fields under an earlier text's span are passed over, whatever they hold: with last[3] = 10
    // the walk goes from field 3 to field 11. The maximum guarantees that k advances.
    int last = std::max(k, o.last[k]);
    line += fitted(o.field[k], span_width(k, last, width));
    k = last + 1;
  }
  return trimmed_end(line);
}

std::string group(char kind, std::string_view content) {
  return std::string(kGroupOpen) + kind + std::string(content) + kGroupClose;
}

// A code value's text as its line holds it: a leading '\' and the option
// letters after a ';'.
std::string code_text(const ObjectValue& v) {
  // A value "Yes" with the backslash and the options C and E becomes \Yes;CE. code_value takes
  // this apart again, so both must know the same letters.
  std::string s = (v.options & kValueBackslash ? "\\" : "") + v.text;
  std::string letters;
  if (v.options & kValueC) letters += 'C';
  if (v.options & kValueL) letters += 'L';
  if (v.options & kValueS) letters += 'S';
  if (v.options & kValueE) letters += 'E';
  if (!letters.empty()) s += ";" + letters;
  return s;
}

std::string value_line(char kind, std::string_view number, std::string_view text, int width) {
  OutputLine o;
  o.field[0] = std::string(1, kind);
  o.field[1] = std::string(number);
  o.field[kLastField] = std::string(text);
  return compose(o, width);
}

std::string first_value(const TemplateObject& o) { return o.values.empty() ? std::string() : o.values[0].text; }

void write_markers(TemplateObject& o, int width, std::vector<std::string>& out) {
  // Marks the object so that template_generate does not add a text a second time at the end. A
  // code object is written as codes even if it is a list; a list's lines hold texts without codes,
  // and a plain object gives its first value alone.
  o.written = true;
  if (o.kind == kObjectCodes) {
    out.push_back(marker_line('C', '[', o.name, "", width));
    for (const ObjectValue& v : o.values) out.push_back(value_line('C', std::to_string(v.code), code_text(v), width));
    out.push_back(marker_line('C', ']', o.name, "", width));
  } else if (o.flags & kObjectList) {
    out.push_back(marker_line('V', '[', o.name, "", width));
    for (const ObjectValue& v : o.values) out.push_back(value_line('*', "", v.text, width));
    out.push_back(marker_line('V', ']', o.name, "", width));
  } else {
    out.push_back(marker_line('T', ' ', o.name, first_value(o), width));
  }
}

// One .field statement: false when it does not follow the form (the token
// read is pushed back).
bool field_statement(ObjectTemplate& t, std::string_view object_name, int width, OutputLine& line,
                     std::vector<std::string>& out) {
  // The form is a number, optionally '/' and a second number, then a quoted text, .qref with an
  // optional quoted suffix, or .tref with a name. On any other token that token is pushed back, so
  // the caller's loop reads it as the start of the next statement.
  Token n = next_token(t);
  if (n.kind != kNumber) return push_back(t, n), false;
  int first = std::clamp(std::atoi(n.text.c_str()), 0, kLastField), last = first;
  Token k = next_token(t);
  if (k.kind == kChar && k.text == "/") {
    Token m = next_token(t);
    if (m.kind != kNumber) return push_back(t, m), false;
    // The end cannot lie before the start: 5/3 is taken as field 5 alone.
    last = std::clamp(std::atoi(m.text.c_str()), first, kLastField);
    k = next_token(t);
  }
  std::string value;
  if (k.kind == kQuoted) {
    value = k.text;
  } else if (k.kind == kKwQref) {
    // For an object named X, .qref "A" refers to X.A and a bare .qref to X.
    std::string content(object_name);
    Token s = next_token(t);
    if (s.kind == kQuoted) content += "." + s.text;
    else push_back(t, s);
    value = group('Q', content);
  } else if (k.kind == kKwTref) {
    Token name = next_token(t);
    if (name.kind != kName) return push_back(t, name), false;
    value = group('T', name.text);
    TemplateObject* o = template_object(t, name.text);
    // The first reference to a text puts its marker line into the output at once. The line being
    // built follows only at .output line, so the definition stands before its use.
    if (o && !o->written) {
      o->written = true;
      out.push_back(marker_line('T', ' ', o->name, first_value(*o), width));
    }
  } else {
    return push_back(t, k), false;
  }
  // Texts for the same field are joined and the span can only grow, until .reset clears both.
  line.field[first] += value;
  line.last[first] = std::max(line.last[first], last);
  return true;
}

}  // namespace

// The name spans fields 3 to 10 and the value stands in field 11; marker_line_parse reads the same
// places back, so the two must change together and be given the same width.
std::string marker_line(char letter, char bracket, std::string_view name, std::string_view value, int width) {
  OutputLine o;
  o.field[0] = "*";
  o.field[1] = std::string("#") + letter;
  o.field[2] = std::string(1, bracket);
  o.field[3] = std::string(name);
  o.last[3] = 10;
  o.field[kLastField] = std::string(value);
  return compose(o, width);
}

// When it returns false, m is untouched. The fixed bytes 0 to 2 rely on field 0 being one column
// wide.
bool marker_line_parse(std::string_view line, int width, MarkerLine& m) {
  if (line.size() < 3 || line.substr(0, 2) != "*#") return false;
  auto part = [&](int first, int last) {
    size_t from = static_cast<size_t>(field_col_w(first, width));
    // A short line is normal, because compose trims trailing blanks; fields past its end read as
    // empty.
    if (from >= line.size()) return std::string();
    size_t n = last >= kLastField ? std::string_view::npos : static_cast<size_t>(field_span_w(first, last, width));
    return trimmed_end(std::string(line.substr(from, n)));
  };
  m.letter = line[2];
  std::string b = part(2, 2);
  m.bracket = b.empty() ? ' ' : b[0];
  m.name = part(3, 10);
  m.value = part(kLastField, kLastField);
  return true;
}

void template_from_lines(ObjectTemplate& t, std::string_view name, std::vector<std::string> lines) {
  t = ObjectTemplate{};
  t.name = std::string(name);
  t.lines = std::move(lines);
  // template_open reads in binary mode, so a line of a CR LF file still ends in '\r' here.
  for (std::string& l : t.lines)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  if (!t.lines.empty()) t.description = t.lines[0];
  restart(t);
}

bool template_open(ObjectTemplate& t, std::string_view name) {
  std::string path = qualify_path_text(std::string(name) + ".OJL", -1);
  std::ifstream in(path, std::ios::binary);
  // On failure the template is left empty but for its name and the fault.
  if (!in) {
    t = ObjectTemplate{};
    t.name = std::string(name);
    t.fault = "the template " + path + " cannot be read";
    return false;
  }
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  template_from_lines(t, name, std::move(lines));
  return true;
}

bool template_read_definitions(ObjectTemplate& t) {
  // Everything a former reading found is cleared, so the definitions can be read again from the
  // same lines.
  t.objects.clear();
  t.title.clear();
  t.fault.clear();
  t.fault_line = 0;
  t.generates = false;
  restart(t);
  for (;;) {
    Token k = next_token(t);
    if (k.kind == kEnd) break;
    if (k.kind == kKwGenerate) {
      t.generates = true;
      // The place just after .generate, with the rest of its line, is kept so that
      // template_generate can start there any number of times.
      t.body_line = t.next_line;
      t.body_rest = t.rest;
      t.body_number = t.line_number;
      break;
    }
    if (k.kind == kKwPrompt || k.kind == kKwSet) {
      if (!define_object(t, k.kind == kKwSet, k.line)) return false;
    } else if (k.kind == kKwTitle) {
      Token n = next_token(t);
      // The bracket is cut as in define_object, so that the title matches the object's stored
      // name.
      if (n.kind == kName) t.title = n.text.substr(0, n.text.find('['));
      else push_back(t, n);
    }
  }
  return t.fault.empty();
}

bool template_generate(ObjectTemplate& t, std::string_view object_name, int width, std::vector<std::string>& lines) {
  // Needs template_read_definitions first, which finds the objects and the place to start. A
  // template without .generate gives true and no lines.
  lines.clear();
  t.fault.clear();
  t.fault_line = 0;
  for (TemplateObject& o : t.objects) o.written = false;
  // The statements from after ".generate", where the definitions ended.
  if (!t.generates) return true;
  t.next_line = t.body_line;
  t.rest = t.body_rest;
  t.line_number = t.body_number;
  t.pushed = false;
  Token k;
  // Collected apart from lines, so that a fault leaves the result empty.
  std::vector<std::string> body;
  OutputLine line;
  for (k = next_token(t); k.kind != kEnd && k.kind != kKwEnd; k = next_token(t)) {
    if (k.kind == kKwField) {
      // The result can be ignored: a token that did not fit was pushed back and is the next one
      // this loop reads. Tokens that start no statement are passed over.
      field_statement(t, object_name, width, line, body);
    } else if (k.kind == kKwOutput) {
      Token what = next_token(t);
      if (what.kind == kKwLine) {
        // The line keeps its texts after being written; a following .output line repeats them
        // unless .reset comes between.
        body.push_back(compose(line, width));
      } else if (what.kind == kName) {
        if (TemplateObject* o = template_object(t, what.text)) write_markers(*o, width, body);
      } else {
        push_back(t, what);
      }
    } else if (k.kind == kKwReset) {
      line.reset();
    }
  }
  if (!t.fault.empty()) return false;
  for (TemplateObject& o : t.objects)
    if (o.kind == kObjectText && !o.written) write_markers(o, width, body);
  // With the title's first value the marker reads like X=Age, without one just X. The opening and
  // closing lines carry the same value.
  std::string value(object_name);
  const TemplateObject* title = template_object(t, t.title);
  std::string title_value = title ? first_value(*title) : std::string();
  if (!title_value.empty()) value += "=" + title_value;
  lines.push_back(marker_line('O', '[', t.name, value, width));
  lines.insert(lines.end(), body.begin(), body.end());
  lines.push_back(marker_line('O', ']', t.name, value, width));
  return true;
}

namespace {

// A code value from its line: the number after the 'C', the text of field
// 11, a leading '\' and the option letters after the last ';'.
ObjectValue code_value(std::string_view line, int width) {
  ObjectValue v;
  // The line must not be empty, as substr(1) would throw; template_read_back has checked for the
  // 'C'. atol stops at the blank after the number, and the clamp keeps the result within 16 bits.
  v.code = static_cast<uint16_t>(std::clamp(std::atol(std::string(line.substr(1)).c_str()), 0L, 65535L));
  size_t from = static_cast<size_t>(field_col_w(kLastField, width));
  std::string text = from < line.size() ? trimmed_end(std::string(line.substr(from))) : std::string();
  if (!text.empty() && text[0] == '\\') {
    v.options |= kValueBackslash;
    text.erase(0, 1);
  }
  size_t semi = text.rfind(';');
  if (semi != std::string::npos) {
    uint16_t bits = 0;
    size_t k = semi + 1;
    for (; k < text.size(); ++k) {
      char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[k])));
      uint16_t bit = c == 'C' ? kValueC : c == 'E' ? kValueE : c == 'L' ? kValueL : c == 'S' ? kValueS : 0;
      if (bit == 0) break;
      bits |= bit;
    }
    // The suffix counts only if all characters after the last ';' are option letters, in either
    // case. "Yes;ce" gives "Yes" with C and E, "Yes;no" stays whole, and "Yes;" just loses its
    // ';'.
    if (k == text.size()) {
      v.options |= bits;
      text.resize(semi);
    }
  }
  v.text = text;
  return v;
}

std::string field11(std::string_view line, int width) {
  size_t from = static_cast<size_t>(field_col_w(kLastField, width));
  return from < line.size() ? trimmed_end(std::string(line.substr(from))) : std::string();
}

}  // namespace

// Lines are expected from after the block's opening marker, because the first 'O' marker of either
// bracket ends the reading. The result is the index after it, or the number of lines if there is
// none. Objects without a marker keep their values.
size_t template_read_back(ObjectTemplate& t, const std::vector<std::string>& lines, int width) {
  size_t k = 0;
  while (k < lines.size()) {
    MarkerLine m;
    if (!marker_line_parse(lines[k++], width, m)) continue;
    if (m.letter == 'O') return k;
    TemplateObject* o = template_object(t, m.name);
    if (m.letter == 'C' || m.letter == 'V') {
      if (o) o->values.clear();
      if (m.bracket != '[') {
        // A 'V' marker without '[' carries its one value itself; a 'C' marker without '[' leaves
        // the object with no values.
        if (o && m.letter == 'V') o->values.push_back({0, 0, m.value});
        continue;
      }
      for (; k < lines.size(); ++k) {
        MarkerLine end;
        if (marker_line_parse(lines[k], width, end) && end.letter == m.letter && end.bracket == ']') {
          ++k;
          break;
        }
        // The lines of an unknown object are still passed over up to the closing marker, so that
        // its contents are not taken for markers of their own.
        if (!o) continue;
        if (m.letter == 'C' && !lines[k].empty() && lines[k][0] == 'C') o->values.push_back(code_value(lines[k], width));
        else if (m.letter == 'V') o->values.push_back({0, 0, field11(lines[k], width)});
      }
    } else if (m.letter == 'T' && o) {
      o->values.clear();
      o->values.push_back({0, 0, m.value});
    }
  }
  return k;
}

namespace {

// Two bytes of length, low byte first, then the bytes: "abc" becomes 03 00 61 62 63. Length and
// text are cut at the same 65535, so they agree.
void put_chunk(std::string& out, std::string_view bytes) {
  char n[2];
  le_put_u16(n, 0, static_cast<uint16_t>(std::min<size_t>(bytes.size(), 0xFFFF)));
  out.append(n, 2);
  out.append(bytes.substr(0, 0xFFFF));
}

// On success the chunk is a view into the caller's bytes, which must outlive it, and in moves past
// it. On failure neither changes.
bool take_chunk(std::string_view& in, std::string_view& chunk) {
  if (in.size() < 2) return false;
  size_t n = le_u16(in.data(), 0);
  if (in.size() < 2 + n) return false;
  chunk = in.substr(2, n);
  in.remove_prefix(2 + n);
  return true;
}

}  // namespace

std::string selection_bytes(const std::string& description, const std::vector<ObjectValue>& values, bool codes) {
  std::string out;
  put_chunk(out, description);
  char n[2];
  le_put_u16(n, 0, static_cast<uint16_t>(std::min<size_t>(values.size(), 0xFFFF)));
  out.append(n, 2);
  for (const ObjectValue& v : values) {
    std::string item;
    if (codes) {
      char head[4];
      le_put_u16(head, 0, v.code);
      le_put_u16(head, 2, v.options);
      item.append(head, 4);
    }
    // The chunk's length covers the code and options too: code 5, no options and "No" give a
    // length of 6. The bytes do not say whether codes are present, so selection_parse must be
    // given the same flag.
    put_chunk(out, item + v.text);
  }
  return out;
}

bool selection_parse(std::string_view in, bool codes, std::string& description, std::vector<ObjectValue>& values) {
  std::string_view d;
  if (!take_chunk(in, d) || in.size() < 2) return false;
  size_t count = le_u16(in.data(), 0);
  in.remove_prefix(2);
  // Values are gathered here and handed over at the end, so input that breaks off leaves the
  // caller's description and values as they were. Bytes after the last value are ignored.
  std::vector<ObjectValue> out;
  for (size_t k = 0; k < count; ++k) {
    std::string_view item;
    if (!take_chunk(in, item)) return false;
    ObjectValue v;
    if (codes) {
      if (item.size() < 4) return false;
      v.code = le_u16(item.data(), 0);
      v.options = le_u16(item.data(), 2);
      item.remove_prefix(4);
    }
    v.text = std::string(item);
    out.push_back(std::move(v));
  }
  description = std::string(d);
  values = std::move(out);
  return true;
}

// The first of several objects with the same name is found, ignoring case. The pointer leads into
// t.objects and does not survive a change of that vector's size.
TemplateObject* template_object(ObjectTemplate& t, std::string_view name) {
  if (name.empty()) return nullptr;
  for (TemplateObject& o : t.objects)
    if (same_nocase(o.name, name)) return &o;
  return nullptr;
}

}  // namespace zq
