// CVTEXT's input: the stack of text files, the directives, the macros and
// the words.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "runtime/strings/nocase.h"
#include "shell/core/forms.h"
#include "shell/input/eventloop.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/tools/cvtext_detail.h"
#include "spec/tools/report_out.h"

namespace zq::cvtext_detail {

namespace {

// Turns a stack of text files into tokens. next_token takes words from run().line and asks
// next_line for more when only blanks are left; next_line draws raw lines, obeys or skips
// directives, expands macros and then puts in question numbers. An include pushes a file, and
// reading returns to the including file once that one is used up. Faults and the skipping state
// are kept here rather than in Run, so input_reset must precede each conversion.
constexpr size_t kMostFiles = 16;       // includes inside each other
constexpr size_t kLongestLine = 4000;   // a line with its macros replaced
constexpr int kMostFaults = 20;         // faults said one by one; the rest counted

// Goes on counting past the limit, which lets faults_beyond tell how many were not shown: 23
// faults give 3.
int g_faults = 0;

// Skipping lines of a conditional part: its depth of nested conditions
// and whether it began at a false condition (so that #ELSE ends it).
struct Skip {
  bool on = false;
  int depth = 0;
  bool from_false = false;
};
Skip g_skip;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The cast matters where char is signed: bytes from 128 up would be negative there and pass for
// blanks.
bool blank_byte(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string tabs_expanded(const std::string& raw) {
  std::string out;
  for (char c : raw) {
    // Fills to the next multiple of 8: after "ab" a tab adds 6 blanks, and at column 8 it adds a
    // full 8.
    if (c == '\t') out.append(8 - out.size() % 8, ' ');
    else out += c;
  }
  return out;
}

// The first word of a text and the rest after it (leading blanks gone).
std::pair<std::string, std::string> first_word(std::string_view text) {
  // "  NAME  some text" gives "NAME" and "some text". Blanks at the end of the rest are kept, so
  // callers trim them where they matter; a blank text gives two empty strings.
  size_t a = 0;
  while (a < text.size() && blank_byte(text[a])) ++a;
  size_t b = a;
  while (b < text.size() && !blank_byte(text[b])) ++b;
  std::string rest(text.substr(b));
  size_t r = 0;
  while (r < rest.size() && blank_byte(rest[r])) ++r;
  return {std::string(text.substr(a, b - a)), rest.substr(r)};
}

std::string trim_end(std::string s) {
  while (!s.empty() && blank_byte(s.back())) s.pop_back();
  return s;
}

// The pointer goes into the macros vector and holds only until another macro is added.
Macro* macro_named(const std::string& name) {
  for (Macro& m : run().macros)
    if (m.any_case ? equal_nocase(m.name, name) : m.name == name) return &m;
  return nullptr;
}

size_t find_name(const std::string& s, const Macro& m, size_t from) {
  if (!m.any_case) return s.find(m.name, from);
  // Upper-casing goes byte by byte and keeps the length, so a position found in the copy is valid
  // in the original text.
  std::string us = upper(s), un = upper(m.name);
  return us.find(un, from);
}

// The text with every macro not in use replaced where its name stands as a
// whole word, outside text already replaced; a replacement is itself
// expanded with its macro in use. `too_long` when the line grows past its
// limit (it is cut there).
std::string expand(const std::string& text, bool blank_start, bool& too_long) {
  std::string s = text;
  // One mark per character of s, set where the character came from a replacement; it must change
  // length together with s.
  std::vector<char> replaced(s.size(), 0);
  for (size_t k = 0; k < run().macros.size() && !too_long; ++k) {
    Macro& m = run().macros[k];
    // Macros of any case are passed over in a line that begins with a blank, so continuation text
    // that happens to hold such a word keeps it.
    if (m.in_use || m.name.empty() || (m.any_case && blank_start)) continue;
    for (size_t pos = find_name(s, m, 0); pos != std::string::npos; pos = find_name(s, m, pos)) {
      size_t end = pos + m.name.size();
      // Only blanks or the ends of the text bound a word: with a macro AGE, "AGE," is left alone
      // because of the comma.
      bool whole = (pos == 0 || blank_byte(s[pos - 1])) && (end == s.size() || blank_byte(s[end]));
      if (!whole || std::any_of(replaced.begin() + static_cast<long>(pos), replaced.begin() + static_cast<long>(end), [](char c) { return c != 0; })) {
        ++pos;
        continue;
      }
      // Stops a macro from expanding inside its own text: A defined as "A B" turns "A" into "A B"
      // once, and the inner A stays.
      m.in_use = true;
      std::string by = expand(m.text, false, too_long);
      run().macros[k].in_use = false;
      s.replace(pos, m.name.size(), by);
      replaced.erase(replaced.begin() + static_cast<long>(pos), replaced.begin() + static_cast<long>(end));
      replaced.insert(replaced.begin() + static_cast<long>(pos), by.size(), 1);
      // Continues after the inserted text, so the same macro is not looked for in what it has just
      // produced.
      pos += by.size();
      if (s.size() > kLongestLine) {
        too_long = true;
        s.resize(kLongestLine);
        return s;
      }
    }
  }
  return s;
}

// Labels between two '~' of questions already made become their numbers.
std::string labels_replaced(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    size_t a = text.find('~', at);
    size_t b = a == std::string::npos ? a : text.find('~', a + 1);
    if (b == std::string::npos) {
      out += text.substr(at);
      break;
    }
    std::string label = text.substr(a + 1, b - a - 1);
    int n = 0;
    // Searches from the current question down, so when a label was used twice the latest question
    // wins. The bound keeps the index inside the table.
    for (int q = std::min<int>(run().current, static_cast<int>(run().questions.size()) - 1); q > 0 && n == 0; --q)
      if (!label.empty() && run().questions[static_cast<size_t>(q)].label == label) n = q;
    out += text.substr(at, a - at);
    if (n > 0) {
      out += std::to_string(n);
      at = b + 1;
    } else {
      // An unknown label keeps its '~', and the search resumes just after it. "~Q1~" becomes "7"
      // if Q1 is question 7, while "~Q9~" not yet made passes through whole, and produce remembers
      // the line that holds it.
      out += '~';
      at = a + 1;
    }
  }
  return out;
}

void fault(const PanelCall& call, std::initializer_list<MsgArg> values) {
  if (++g_faults <= kMostFaults) compile_say(call, values);
}

// The directive number of a '#' line, or -1 for an ordinary line.
int directive_of(const std::string& line, std::string& rest) {
  // The '#' must be the line's first character, though blanks may follow it. A '#' line whose word
  // is not in the list gives -1 and is read as ordinary text.
  if (line.empty() || line[0] != '#') return -1;
  auto [word, after] = first_word(std::string_view(line).substr(1));
  for (size_t k = 0; k < run().directives.size(); ++k)
    if (!run().directives[k].empty() && equal_nocase(run().directives[k], word)) {
      rest = after;
      return static_cast<int>(k);
    }
  return -1;
}

// Only the first two letters count, in any case; anything else, an empty rest included, switches
// off.
bool switch_on(const std::string& rest) { return upper(rest).rfind("ON", 0) == 0; }

void include(const std::string& rest) {
  std::string name = trim_end(rest);
  std::string path = spec_named_path(0, name);
  if (path.empty()) {
    fault(kPanelCvtextInclude, {place_file(), place_line(), name, std::string("its name leaves the job's directories")});
    return;
  }
  // The new file is on top of the stack, so the next raw line comes from it.
  push_file(name, path);
}

// A directive met while lines are read (not skipped).
void directive(int d, const std::string& rest) {
  Run& r = run();
  auto [name, text] = first_word(rest);
  switch (d) {
    case kDefine:
    case kDefineAnyCase: {
      if (name.empty()) return;
      // A name already known gets the new text in place but keeps the case rule of its first
      // definition.
      Macro* m = macro_named(name);
      if (!m) {
        r.macros.push_back({name, {}, false, d == kDefineAnyCase});
        m = &r.macros.back();
      }
      m->text = trim_end(text);
      return;
    }
    case kInclude: include(rest); return;
    case kLine:
      if (!r.stack.empty()) r.stack.back().count = std::atoi(rest.c_str());
      return;
    case kIfDefined:
    case kIfNotDefined: {
      bool defined = macro_named(name) != nullptr;
      // True in the two cases that skip: #IFDEF with an unknown name (false equals false) and
      // #IFNDEF with a known one (true equals true).
      if (defined == (d == kIfNotDefined)) g_skip = {true, 0, true};
      return;
    }
    // An #ELSE met while reading follows a part that was taken, so the other part is skipped.
    // from_false is false here, which leaves only #ENDIF to end the skip.
    case kElse: g_skip = {true, 0, false}; return;
    case kPause: r.pause = switch_on(rest); return;
    case kDisplay: r.display = switch_on(rest); return;
    default: return;
  }
}

// A directive met while skipping: the nesting counted, the end found.
void skipped_directive(int d) {
  // The depth keeps inner conditions from ending the outer skip. After a false #IFDEF, an inner
  // #IFDEF makes it 1, its #ELSE is ignored, its #ENDIF brings it back to 0, and the next #ELSE
  // resumes reading.
  if (d == kIfDefined || d == kIfNotDefined) ++g_skip.depth;
  else if (d == kElse && g_skip.depth == 0 && g_skip.from_false) g_skip = {};
  else if (d == kEndIf && g_skip.depth == 0) g_skip = {};
  else if (d == kEndIf) --g_skip.depth;
}

// The next raw line of the input stack: false at the end of the input.
bool raw_line(std::string& out) {
  Run& r = run();
  // A file stays on the stack after its last line is handed out and goes only at the next read, so
  // a fault in that line still names the right file.
  while (!r.stack.empty()) {
    InputFile& f = r.stack.back();
    if (f.next < f.lines.size()) {
      out = tabs_expanded(f.lines[f.next++]);
      ++f.count;
      return true;
    }
    r.stack.pop_back();
  }
  return false;
}

}  // namespace

std::string place_file() { return run().stack.empty() ? std::string() : run().stack.back().name; }
int place_line() { return run().stack.empty() ? 0 : run().stack.back().count; }

void out_of_place() { fault(kPanelCvtextWord, {place_file(), place_line(), run().word}); }

bool push_file(const std::string& name, const std::string& path) {
  Run& r = run();
  // The file being converted takes one of the places, so 15 includes can be open below it.
  if (r.stack.size() >= kMostFiles) {
    fault(kPanelCvtextInclude, {place_file(), place_line(), name, std::string("includes are nested too deep")});
    return false;
  }
  // Only files still open are compared, so a file may be included again once it has been read to
  // its end.
  for (const InputFile& f : r.stack)
    if (f.path == path) {
      fault(kPanelCvtextInclude, {place_file(), place_line(), name, std::string("it includes itself")});
      return false;
    }
  InputFile f;
  f.name = name;
  f.path = path;
  // Read before it is pushed: on failure the stack is unchanged and the fault names the place of
  // the include.
  if (!read_text_lines(path, f.lines)) {
    fault(kPanelCvtextInclude, {place_file(), place_line(), name, std::string("it cannot be read")});
    return false;
  }
  r.stack.push_back(std::move(f));
  return true;
}

bool next_line(bool empty_allowed) {
  Run& r = run();
  std::string line;
  while (raw_line(line)) {
    if (r.display && r.show_input) r.show_input(line);
    if (r.pause && ui_screen()) form_then_key(kPanelCvtextPause);
    std::string rest;
    // Worked out before the skip test, because skipped lines must still be searched for the #ELSE
    // or #ENDIF that ends the skip.
    int d = directive_of(line, rest);
    if (g_skip.on) {
      if (d >= 0) skipped_directive(d);
      continue;
    }
    if (d >= 0) {
      directive(d, rest);
      continue;
    }
    if (line.find_first_not_of(' ') == std::string::npos && !empty_allowed) continue;
    bool too_long = false;
    // Macros go first, so a label that comes out of a macro's text is also replaced by its number.
    std::string expanded = expand(line, !line.empty() && line[0] == ' ', too_long);
    if (too_long) fault(kPanelCvtextLong, {place_file(), place_line()});
    r.line = labels_replaced(expanded);
    return true;
  }
  // A condition still open at the end of the input ends here.
  g_skip = {};
  r.line.clear();
  return false;
}

int keyword_of(const std::string& word) {
  int found = 0;
  const std::vector<std::string>& k = run().keywords;
  // Starts at 1 because 0 is the answer for no keyword. The loop does not stop at a match, so of
  // two equal words the later line counts.
  for (size_t i = 1; i < k.size(); ++i)
    if (!k[i].empty() && equal_nocase(k[i], word)) found = static_cast<int>(i);
  return found;
}

int next_token() {
  Run& r = run();
  // Set when this token starts a fresh line; only then can it be a lone brace or a continuation.
  bool read = false;
  while (r.line.find_first_not_of(' ') == std::string::npos) {
    if (!next_line(true)) {
      r.word.clear();
      return r.token = kEnd;
    }
    read = true;
  }
  if (read && trim_end(r.line) == "{" ) {
    r.line.clear();
    r.word = "{";
    return r.token = kOpenBrace;
  }
  // The line comes back whole as one word, less at most r.indent leading blanks: with an indent of
  // 3, five blanks before the text leave two.
  if (read && r.line[0] == ' ') {
    size_t n = 0;
    while (n < r.line.size() && r.line[n] == ' ' && static_cast<int>(n) < r.indent) ++n;
    r.word = trim_end(r.line.substr(n));
    r.line.clear();
    if (r.show_word) r.show_word(r.word);
    return r.token = kContinuation;
  }
  auto [word, rest] = first_word(r.line);
  size_t b = r.line.find(word);
  r.line = r.line.substr(b + word.size());
  // Only one character goes, so further blanks stay in the line: "A  B" leaves " B" after A.
  if (!r.line.empty()) r.line.erase(0, 1);  // the character that ended the word
  r.word = word;
  if (r.show_word) r.show_word(r.word);
  int k = keyword_of(word);
  if (k > 0) return r.token = k;
  // The first character decides: "12A" is a number token as well, and whoever uses it has to deal
  // with the letters.
  return r.token = std::isdigit(static_cast<unsigned char>(word[0])) ? kNumber : kWord;
}

void input_reset() {
  g_faults = 0;
  g_skip = {};
}

int faults_beyond() { return std::max(0, g_faults - kMostFaults); }

}  // namespace zq::cvtext_detail
