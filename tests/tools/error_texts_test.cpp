// Every numbered run-time error raised in the source tree has a text in
// ZQERR.DOC whose conversions take its arguments, and no number has two texts;
// every line of the errors catalogue names a text whose conversions are its
// argument kinds, and every text has its line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "runtime/core/errors.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

using Kind = ErrArg::Kind;
// Unknown stands for an expression whose text does not tell its type, such as a plain variable;
// mismatch() lets it fit any conversion.
enum class Seen { Int, Text, Pointer, Unknown };

// ---- Reading the sources ----

// The source with its comments blanked out; literals stay as they are.
std::string strip_comments(const std::string& src) {
  // The copy keeps its length and its line feeds, so a position found in it is still on the same
  // line of the file. calls_in() counts its line numbers on that.
  std::string out = src;
  for (size_t i = 0; i < out.size(); ++i) {
    char c = out[i];
    // Literals are stepped over so that two slashes inside a string do not start a comment. A
    // backslash takes the next character with it, which keeps an escaped quote from ending the
    // literal. A quote without a partner stops at the end of its line instead of running through
    // the file.
    if (c == '"' || c == '\'') {
      for (++i; i < out.size() && out[i] != c && out[i] != '\n'; ++i)
        if (out[i] == '\\') ++i;
    } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
      for (; i < out.size() && out[i] != '\n'; ++i) out[i] = ' ';
    } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
      // The search starts behind both opening characters, so the star of the opening cannot also
      // serve as part of the end. A comment that never closes runs to the end of the source.
      size_t end = out.find("*/", i + 2);
      end = end == std::string::npos ? out.size() : end + 2;
      for (; i < end; ++i)
        if (out[i] != '\n') out[i] = ' ';
      // i already stands on the first character after the comment, and the outer loop adds one
      // more. Without the step back that character would be skipped, and if it were a quote the
      // literal would go unnoticed.
      --i;
    }
  }
  return out;
}

// The cast is needed because isalnum is undefined for negative values, which a plain char can hold
// for bytes above 127.
bool is_ident(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The arguments of the call whose '(' is at open, split at top-level commas;
// nullopt when the call does not close.
std::optional<std::vector<std::string>> call_arguments(const std::string& s, size_t open) {
  // There is one argument from the start, and each top-level comma opens another. For "(76, g(1,
  // 2))" the result is "76" and " g(1, 2)": the inner comma lies at depth 1, and surrounding
  // blanks are left for the caller to trim.
  std::vector<std::string> args(1);
  int depth = 0;
  for (size_t i = open + 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      // A literal is copied whole, so a comma or bracket in it, as in "FIELD, x", neither splits
      // the argument nor changes the depth.
      size_t start = i;
      for (++i; i < s.size() && s[i] != c; ++i)
        if (s[i] == '\\') ++i;
      args.back() += s.substr(start, i - start + 1);
      continue;
    }
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') {
      // A closing bracket met at depth 0 is the call's own. Any other lowers the depth and is then
      // added to the argument like an ordinary character.
      if (depth-- == 0) {
        // Empty parentheses give no argument at all, not one empty argument.
        if (args.size() == 1 && args[0].find_first_not_of(" \t\n") == std::string::npos) args.clear();
        return args;
      }
    }
    if (c == ',' && depth == 0) {
      args.emplace_back();
      continue;
    }
    args.back() += c;
  }
  return std::nullopt;
}

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\n\r");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\n\r");
  return s.substr(a, b - a + 1);
}

// An integer literal, with an optional sign and suffixes.
std::optional<long long> integer_literal(const std::string& t) {
  if (t.empty()) return std::nullopt;
  size_t used = 0;
  long long v = 0;
  try {
    // Base 0 accepts decimal, 0x and leading-zero octal forms. stoll throws on text that does not
    // start with a number and on one too large; both mean that this is no literal.
    v = std::stoll(t, &used, 0);
  } catch (...) {
    return std::nullopt;
  }
  // What follows the digits must be suffix characters. "69u" passes, while "1 + ch" stops at the
  // blank and is refused, although stoll read a 1 from it.
  for (size_t i = used; i < t.size(); ++i)
    if (std::string_view("uUlL'").find(t[i]) == std::string_view::npos) return std::nullopt;
  return v;
}

bool contains(const std::string& s, std::string_view what) { return s.find(what) != std::string::npos; }

// The kind of one argument, as far as the expression tells it.
Seen argument_kind(const std::string& raw) {
  // The order of the checks decides. The pointer form comes first because its operand may contain
  // .c_str(), which would make it Text. Text signs come before the arithmetic below, so
  // to_string(n + 1) is Text although it computes with a number.
  std::string a = trim(raw);
  if (a.rfind("ErrArg::pointer(", 0) == 0 || a.rfind("zq::ErrArg::pointer(", 0) == 0) return Seen::Pointer;
  if (a.size() >= 3 && a.front() == '\'' && a.back() == '\'') return Seen::Int;
  if (integer_literal(a)) return Seen::Int;
  for (std::string_view text_sign : {"\"", "vec_view(", "std::string", "string_view", ".c_str()", ".substr(",
                                     "to_string("})
    if (contains(a, text_sign)) return Seen::Text;
  // A cast counts only at the very start, where it normally gives the type of the expression;
  // further in, it may be just a part of it.
  for (std::string_view int_cast : {"static_cast<int", "static_cast<uint", "static_cast<long", "static_cast<unsigned",
                                    "static_cast<short", "static_cast<size_t", "static_cast<char", "sizeof"})
    if (a.rfind(int_cast, 0) == 0) return Seen::Int;
  // An expression that computes with a number, such as "channel + 1".
  bool has_number = false, has_operator = false;
  for (size_t i = 0; i < a.size(); ++i) {
    // A digit counts when it begins a number, not when it belongs to a name such as x1. So "ch +
    // 1" is Int, but "x1 + y" has an operator and no number and stays Unknown.
    if (std::isdigit(static_cast<unsigned char>(a[i])) && (i == 0 || !is_ident(a[i - 1]))) has_number = true;
    if (std::string_view("+-*/%&|^~<>").find(a[i]) != std::string_view::npos) has_operator = true;
    // Member access ends the guess at once, since the member's type cannot be seen here. "p->n +
    // 1" is therefore Unknown despite its number and its plus.
    if (a[i] == '.' || (a[i] == '-' && i + 1 < a.size() && a[i + 1] == '>')) return Seen::Unknown;
  }
  return has_number && has_operator ? Seen::Int : Seen::Unknown;
}

// The number of a catalogue name ("kErrOpen", also written "zq::kErrOpen").
std::optional<int> catalogue_number(const std::string& name) {
  std::string bare = name.rfind("zq::", 0) == 0 ? name.substr(4) : name;
  for (const ErrorName& e : kErrorNames)
    if (bare == e.name) return e.number;
  // A variable or parameter name ends up here too, and calls_in() then passes over the call.
  return std::nullopt;
}

struct Call {
  std::string where;  // file:line
  int number = 0;
  // The error number itself is not among these, so the first entry belongs to the text's first
  // conversion.
  std::vector<Seen> args;
};

// Every fatal_error(...) call whose first argument is a literal number or a
// name of the catalogue.
std::vector<Call> calls_in(const fs::path& file, const std::string& shown) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string s = strip_comments(ss.str());
  std::vector<Call> calls;
  const std::string name = "fatal_error";
  for (size_t at = s.find(name); at != std::string::npos; at = s.find(name, at + 1)) {
    size_t after = at + name.size();
    // The name must stand alone: fatal_error_args is rejected by the underscore that follows. A
    // zq:: in front is accepted, because a colon is no identifier character.
    if ((at > 0 && is_ident(s[at - 1])) || (after < s.size() && is_ident(s[after]))) continue;
    size_t open = s.find_first_not_of(" \t\n", after);
    if (open == std::string::npos || s[open] != '(') continue;
    auto args = call_arguments(s, open);
    if (!args || args->empty()) continue;
    std::string first = trim((*args)[0]);
    std::optional<long long> number = integer_literal(first);
    if (!number) number = catalogue_number(first);
    // This also drops declarations, whose first "argument" is a type and a name, and calls that
    // pass their number in a variable.
    if (!number) continue;
    Call c;
    // The line is one more than the number of line feeds before the call.
    c.where = shown + ":" + std::to_string(1 + std::count(s.begin(), s.begin() + static_cast<long>(at), '\n'));
    c.number = static_cast<int>(*number);
    for (size_t i = 1; i < args->size(); ++i) c.args.push_back(argument_kind((*args)[i]));
    calls.push_back(c);
  }
  return calls;
}

// The program's sources: everything but the tests, benchmarks and builds.
std::vector<Call> calls_in_tree(const fs::path& root) {
  std::vector<Call> calls;
  for (const fs::directory_entry& top : fs::directory_iterator(root)) {
    std::string name = top.path().filename().string();
    // This applies to directories directly under the root. Files lying in the root itself are not
    // scanned either, and below an accepted directory no name is excluded.
    if (!top.is_directory() || name[0] == '.' || name == "tests" || name == "bench" || name == "data" ||
        name.rfind("build", 0) == 0)
      continue;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(top.path())) {
      std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::vector<Call> found = calls_in(e.path(), fs::relative(e.path(), root).string());
      calls.insert(calls.end(), found.begin(), found.end());
    }
  }
  return calls;
}

// ---- Reading ZQERR.DOC ----

struct Entry {
  // The number as the document writes it, before it is reduced to 16 bits, so that failures can
  // quote it.
  int32_t written = 0;
  int line = 0;
  // The lines after the number up to the next entry, each ended by a line feed.
  std::string text;
};

// The entries by the 16-bit word that finds them; more than one is a fault.
std::map<uint16_t, std::vector<Entry>> read_doc(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::map<uint16_t, std::vector<Entry>> doc;
  Entry* current = nullptr;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int32_t number = 0;
    // A line read as number 0 starts no entry and becomes text of the entry before it. Lines ahead
    // of the first entry belong to none and are dropped.
    if (error_doc_line(line, &number) && number != 0) {
      // The key is the low 16 bits of the number: an entry written as -27 is filed under 65509.
      auto& list = doc[static_cast<uint16_t>(number)];
      list.push_back(Entry{number, n, {}});
      // A push_back may move the entries of this list, so the pointer is taken anew right after
      // it. Later insertions under other numbers leave it good, since a map does not move its
      // elements.
      current = &list.back();
    } else if (current) {
      current->text += line + "\n";
    }
  }
  return doc;
}

uint16_t lookup_word(int number) {
  // The number is taken as a signed 16-bit value and its sign is dropped: 65486 becomes -50 and
  // then 50, and -27 becomes 27. The negation is done in int, so -32768 gives 32768 without
  // overflow. Results lie between 0 and 32768.
  int16_t w = static_cast<int16_t>(static_cast<uint16_t>(number));
  return static_cast<uint16_t>(w < 0 ? -static_cast<int>(w) : w);
}

// Why a call does not fit its text; empty when it does.
std::string mismatch(const Call& c, const std::string& text) {
  std::vector<FormatSlot> slots = format_slots(text);
  // Equal counts are settled first, which keeps the index into c.args below within its range.
  if (slots.size() != c.args.size())
    return "the text takes " + std::to_string(slots.size()) + " arguments, the call passes " +
           std::to_string(c.args.size());
  for (size_t i = 0; i < slots.size(); ++i) {
    Seen want = slots[i].kind == Kind::Int ? Seen::Int : slots[i].kind == Kind::Text ? Seen::Text : Seen::Pointer;
    // For "Cannot open %s: %s" a call passing a name and the number 3 is refused at argument 2.
    // The name is Unknown and fits; the 3 is Int where Text is wanted.
    if (c.args[i] != Seen::Unknown && c.args[i] != want)
      return "argument " + std::to_string(i + 1) + " is of another kind than its conversion";
  }
  return {};
}

const fs::path kDoc = fs::path(ZQ_BUILD_DIR) / "demo" / "ZQERR.DOC";

TEST(ErrorTexts, EveryNumberHasOneEntryWithUsableConversions) {
  auto doc = read_doc(kDoc);
  // An unreadable document gives an empty map, and the loop over it would then pass without
  // checking a thing.
  ASSERT_FALSE(doc.empty()) << kDoc;
  for (const auto& [word, entries] : doc) {
    if (entries.size() > 1)
      ADD_FAILURE() << "ERR " << entries[0].written << " has " << entries.size() << " entries (lines "
                    << entries[0].line << " and " << entries[1].line << "); only the first is ever found";
    // lookup_word() yields nothing above 32768, so an entry filed higher, as one with a small
    // negative number is, would be out of reach.
    if (word > 32768) ADD_FAILURE() << "ERR " << entries[0].written << " (line " << entries[0].line
                                    << ") can never be found: lookups ask for 0 to 32768";
    for (const Entry& e : entries) {
      EXPECT_NE(e.text, "") << "ERR " << e.written << " has no text";
      for (const FormatSlot& s : format_slots(e.text))
        EXPECT_TRUE(s.valid) << "ERR " << e.written << " has a conversion that prints literally: " << e.text;
    }
  }
}

TEST(ErrorTexts, EveryRaisedNumberHasAFittingText) {
  auto doc = read_doc(kDoc);
  std::vector<Call> calls = calls_in_tree(ZQ_SOURCE_DIR);
  // The loop below checks just the calls that were found, so a scanner that has stopped finding
  // them must fail here.
  EXPECT_GT(calls.size(), 80u);  // the calls by name are found
  for (const Call& c : calls) {
    auto it = doc.find(lookup_word(c.number));
    if (it == doc.end()) {
      ADD_FAILURE() << c.where << ": error " << c.number << " has no text in ZQERR.DOC";
      continue;
    }
    // The first entry is used, in keeping with the rule that a lookup finds the first of several.
    std::string why = mismatch(c, it->second[0].text);
    EXPECT_EQ(why, "") << c.where << ": error " << c.number << ": " << it->second[0].text;
  }
}

// The kinds of a text's conversions, as the catalogue writes them.
std::string text_kinds(const std::string& text) {
  std::string kinds;
  for (const FormatSlot& s : format_slots(text)) kinds += s.kind == Kind::Int ? 'i' : s.kind == Kind::Text ? 's' : 'p';
  return kinds;
}

TEST(ErrorTexts, EveryCatalogueLineHasATextOfItsKinds) {
  auto doc = read_doc(kDoc);
  std::map<uint16_t, std::string> lines;
  for (const ErrorName& e : kErrorNames) {
    // Numbers are compared in their lookup form, so 5 and -5 would clash. When the place is taken,
    // emplace changes nothing and returns the earlier entry, whose name goes into the message.
    auto seen = lines.emplace(lookup_word(e.number), e.name);
    EXPECT_TRUE(seen.second) << e.name << " has the number of " << seen.first->second;
    auto it = doc.find(lookup_word(e.number));
    if (it == doc.end()) {
      ADD_FAILURE() << e.name << " (" << e.number << ") has no text in ZQERR.DOC";
      continue;
    }
    EXPECT_EQ(text_kinds(it->second[0].text), e.kinds) << e.name << ": " << it->second[0].text;
  }
  // The opposite direction: the loop above proves that each catalogue name has a text, this one
  // that no text lacks a catalogue name.
  for (const auto& [word, entries] : doc)
    EXPECT_TRUE(lines.count(word)) << "ERR " << entries[0].written << " has no line in runtime/core/error_numbers.h";
}

// The scanner itself, on a small source of its own.
TEST(ErrorTexts, ScannerFindsCallsAndArgumentKinds) {
  // The process number in the name keeps test runs going on at the same time from sharing the
  // file.
  fs::path p = fs::temp_directory_path() / ("zq-scan-" + std::to_string(getpid()) + ".cpp");
  // The stream is a temporary, so it is closed, and the text written out, at the end of this
  // statement, before calls_in() opens the file.
  std::ofstream(p) << "// fatal_error(1, \"comment\");\n"
                      "void f(const std::string& name, int ch, int n) {\n"
                      "  fatal_error(69, \"FIELD, x\", ch + 1);\n"
                      "  zq::fatal_error( -27 );\n"
                      "  fatal_error(76, name.c_str(), vec_view(h), ErrArg::pointer(p), 'c', n, g(1, 2));\n"
                      "  fatal_error_args(5, {});\n"
                      "  fatal_error(number, 3);\n"
                      "  fatal_error(kErrOpen, name, 3);\n"
                      "  zq::fatal_error(zq::kErrNoTables);\n"
                      "}\n";
  std::vector<Call> calls = calls_in(p, "scan.cpp");
  // The file goes before the first assertion, so a failed check does not leave it behind.
  fs::remove(p);
  // Five of the eight mentions count. The one in the comment, fatal_error_args and the call with
  // the variable number do not.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].where, "scan.cpp:3");
  EXPECT_EQ(calls[0].number, 69);
  EXPECT_EQ(calls[0].args, (std::vector<Seen>{Seen::Text, Seen::Int}));
  EXPECT_EQ(calls[1].number, -27);
  EXPECT_TRUE(calls[1].args.empty());
  // The last two are a bare variable and g(1, 2), which has numbers but no operator, so neither
  // shows its kind.
  EXPECT_EQ(calls[2].args,
            (std::vector<Seen>{Seen::Text, Seen::Text, Seen::Pointer, Seen::Int, Seen::Unknown, Seen::Unknown}));
  EXPECT_EQ(calls[3].number, 76);
  // A plain name is Unknown even though its declaration two lines up the sample says string: the
  // scanner looks at the argument's own text and at no declaration.
  EXPECT_EQ(calls[3].args, (std::vector<Seen>{Seen::Unknown, Seen::Int}));
  EXPECT_EQ(calls[4].number, 147);
  EXPECT_NE(mismatch(calls[3], "Cannot open %s: %s\n"), "");
  EXPECT_EQ(text_kinds("%s: record %ld of %Fs at %Fp, %c\n"), "sispi");
  EXPECT_EQ(lookup_word(65486), 50);
  EXPECT_EQ(mismatch(calls[0], "%s: file %d\n"), "");
  EXPECT_NE(mismatch(calls[0], "%d %s\n"), "");
  EXPECT_NE(mismatch(calls[0], "%s\n"), "");
}

}  // namespace
}  // namespace zq
