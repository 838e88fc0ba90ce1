// zqspec: builds the specification layout table ZQSPEC.BIN from its source.
//
//   zqspec -o OUTPUT SOURCE
//
// Source (UTF-8; "##" starts a comment line; keywords begin their line,
// blanks before them are only for reading):
//   HELP n                 a help text (kind 5, number n); before any SECTION
//   SECTION t              the section of file type t (0 to 4)
//   LAYOUT c               the layout of lines that begin with c (one
//                          character; "blank" for a blank, \xHH for a byte)
//   FIELD a[-b]            a field entry over fields a to b (1 to 11)
//   WHEN condition         the field applies only when the condition holds
//   IF label condition     when the condition holds, go on after LABEL label
//   LABEL label            the target of IF lines (1 to 255), in the same layout
//   PROMPT text            a line of the prompt of the entry above (SECTION,
//                          LAYOUT, FIELD or HELP); PROMPT alone is an empty line
//   VARIANT name           the PROMPT lines after it are the variant name
//   RULE directives        the field's check rule
// A condition is a filter over the field strings: term "n(values)" with
// numbers and quoted texts, '+' for "and", '.' for "or", brackets; the
// reader puts in the installation's own characters. Rule directives are
// '{' and a letter of the known set, with their parameters.
//
// Output: the indexed container of the message file (version 102) with
// 11-byte index entries; equal texts are written once.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/bytes.h"
#include "shell/editor/layout.h"
#include "tools/cp437_text.h"

namespace {

using zq::tools::fail;

constexpr int kVersion = 102;

struct Entry {
  uint8_t first = 0, second = 0, kind = 0;
  std::string when;     // a field's own condition, or a condition entry's
  std::string prompt;   // lines joined by line feeds
  std::string text_b;
  std::map<std::string, std::string> variants;   // text A's variants
  std::vector<std::string> variant_order;
  bool prompt_started = false;
  std::set<std::string> variant_started;
  std::string where;
};

struct Builder {
  std::vector<Entry> entries;
  int section = -1;          // current file type, -1 before the first SECTION
  int layout = -1;           // index of the current layout start, -1 none
  std::set<int> sections;
  std::set<int> layout_chars;
  std::set<int> labels;      // labels of the current layout
  std::vector<std::pair<int, std::string>> pending_ifs;
  std::string variant;       // the variant PROMPT lines go to

  void line(const std::string& text, const std::string& where);
  void end_layout();
  std::string image() const;
};

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

long number(const std::string& s, const std::string& where, long lo, long hi, const char* what) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || v < lo || v > hi)
    fail(where, std::string(what) + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return v;
}

// A condition may use only what reads the same whatever the installation's
// filter characters are: digits, brackets, '+', '.', term letters and quoted texts.
void check_condition(const std::string& c, const std::string& where) {
  if (c.empty()) fail(where, "a condition is missing");
  bool quoted = false;
  int depth = 0;
  for (char ch : c) {
    if (ch == '"') quoted = !quoted;
    if (quoted || ch == '"') continue;
    if (ch == '(') ++depth;
    if (ch == ')' && --depth < 0) fail(where, "a ')' closes no bracket in the condition");
    if (!std::isdigit(static_cast<unsigned char>(ch)) && !std::strchr("()+.ADESTUVd", ch))
      fail(where, std::string("the condition holds '") + ch + "': write it with digits, brackets, '+', '.' and quoted texts");
  }
  if (quoted) fail(where, "a quoted text in the condition is not closed");
  if (depth != 0) fail(where, "a bracket in the condition is not closed");
}

// Every directive of a rule is one the checkers know, with its parameters.
void check_rule(const std::string& rule, const std::string& where) {
  if (rule.empty() || rule[0] != '{') fail(where, "a rule begins with '{'");
  for (const std::string& d : zq::rule_directives(rule)) {
    char letter = d.size() > 1 ? d[1] : '\0';
    if (!letter || !std::strchr(zq::kRuleDirectives, letter))
      fail(where, "unknown rule directive " + d + " (the checkers know {" + std::string(1, zq::kRuleDirectives[0]) +
                      " .. {" + std::string(1, zq::kRuleDirectives[std::strlen(zq::kRuleDirectives) - 1]) + ")");
    std::string p = d.substr(2);
    if (std::strchr("<>gLlO", letter) && (p.empty() || p.find_first_not_of("0123456789") != std::string::npos))
      fail(where, "rule directive " + d + " needs a field or counter number");
    if (letter == '(' && (p.empty() || p.find_first_not_of("0123456789,/") != std::string::npos))
      fail(where, "rule directive " + d + " needs a list of numbers and ranges");
    if (std::strchr("QU=Gb", letter) && !trim(p).empty()) fail(where, "rule directive " + d + " takes no parameters");
  }
}

char layout_char(const std::string& s, const std::string& where) {
  if (s == "blank") return ' ';
  std::string b = zq::tools::encode_cp437(s, where);
  if (b.size() != 1) fail(where, "LAYOUT takes one character (or \"blank\")");
  return b[0];
}

void Builder::end_layout() {
  for (auto& [label, where] : pending_ifs)
    if (!labels.count(label)) fail(where, "IF " + std::to_string(label) + " has no LABEL " + std::to_string(label) + " after it in its layout");
  pending_ifs.clear();
  labels.clear();
  layout = -1;
}

void Builder::line(const std::string& raw, const std::string& where) {
  std::string text = trim(raw);
  std::string word = text.substr(0, text.find(' '));
  std::string rest = text.size() > word.size() ? text.substr(word.size() + 1) : std::string();
  auto need_layout = [&]() {
    if (layout < 0) fail(where, word + " belongs inside a LAYOUT");
  };
  if (word == "HELP") {
    if (section >= 0) fail(where, "HELP texts stand before the first SECTION");
    Entry e;
    e.kind = zq::kLayoutHelp;
    e.first = static_cast<uint8_t>(number(rest, where, 0, 255, "a help number"));
    e.where = where;
    entries.push_back(e);
  } else if (word == "SECTION") {
    end_layout();
    int t = static_cast<int>(number(trim(rest).substr(0, trim(rest).find(' ')), where, 0, zq::kLayoutTypes - 1, "a file type"));
    if (!sections.insert(t).second) fail(where, "SECTION " + std::to_string(t) + " given twice");
    section = t;
    layout_chars.clear();
    Entry e;
    e.kind = zq::kLayoutSection;
    e.first = static_cast<uint8_t>(t);
    e.where = where;
    entries.push_back(e);
  } else if (word == "LAYOUT") {
    if (section < 0) fail(where, "LAYOUT belongs inside a SECTION");
    end_layout();
    char c = layout_char(rest, where);
    if (!layout_chars.insert(static_cast<unsigned char>(c)).second) fail(where, "a layout for this character given twice");
    Entry e;
    e.kind = zq::kLayoutStart;
    e.first = static_cast<uint8_t>(c);
    e.where = where;
    layout = static_cast<int>(entries.size());
    entries.push_back(e);
  } else if (word == "FIELD") {
    need_layout();
    size_t dash = rest.find('-');
    long a = number(rest.substr(0, dash), where, 1, 11, "a field");
    long b = dash == std::string::npos ? a : number(rest.substr(dash + 1), where, a, 11, "the last field");
    Entry e;
    e.kind = zq::kLayoutField;
    e.first = static_cast<uint8_t>(a);
    e.second = static_cast<uint8_t>(b);
    e.where = where;
    entries.push_back(e);
  } else if (word == "WHEN") {
    if (entries.empty() || entries.back().kind != zq::kLayoutField) fail(where, "WHEN follows a FIELD");
    if (!entries.back().prompt.empty() || !entries.back().variants.empty() || !entries.back().when.empty())
      fail(where, "one WHEN comes before the field's PROMPT");
    check_condition(rest, where);
    entries.back().when = rest;
  } else if (word == "IF") {
    need_layout();
    std::string label = rest.substr(0, rest.find(' '));
    long l = number(label, where, 1, 255, "a label");
    std::string cond = trim(rest.substr(label.size()));
    check_condition(cond, where);
    Entry e;
    e.kind = zq::kLayoutCondition;
    e.second = static_cast<uint8_t>(l);
    e.when = cond;
    e.where = where;
    entries.push_back(e);
    pending_ifs.emplace_back(static_cast<int>(l), where);
  } else if (word == "LABEL") {
    need_layout();
    long l = number(rest, where, 1, 255, "a label");
    if (!labels.insert(static_cast<int>(l)).second) fail(where, "LABEL " + rest + " given twice in its layout");
    Entry e;
    e.kind = zq::kLayoutStart;
    e.first = entries[static_cast<size_t>(layout)].first;
    e.second = static_cast<uint8_t>(l);
    e.where = where;
    entries.push_back(e);
  } else if (word == "PROMPT" || word == "VARIANT") {
    if (entries.empty() || entries.back().kind == zq::kLayoutCondition ||
        (entries.back().kind == zq::kLayoutStart && entries.back().second != 0))
      fail(where, word + " follows a SECTION, LAYOUT, FIELD or HELP line");
    Entry& e = entries.back();
    if (word == "VARIANT") {
      if (rest.empty() || rest.find(' ') != std::string::npos) fail(where, "VARIANT takes one name");
      if (e.variants.count(rest)) fail(where, "VARIANT " + rest + " given twice");
      e.variant_order.push_back(rest);
      e.variants[rest];
      variant = rest;
      return;
    }
    // The prompt's text is everything after "PROMPT" and one blank.
    size_t from = raw.find("PROMPT") + 6;
    if (from < raw.size()) ++from;
    std::string piece = zq::tools::encode_cp437(raw.substr(std::min(from, raw.size())), where);
    std::string& into = variant.empty() ? e.prompt : e.variants[variant];
    bool first = variant.empty() ? !e.prompt_started : into.empty() && !e.variant_started.count(variant);
    if (variant.empty()) e.prompt_started = true;
    else e.variant_started.insert(variant);
    into += (first ? "" : "\n") + piece;
    return;
  } else if (word == "RULE") {
    if (entries.empty() || entries.back().kind != zq::kLayoutField) fail(where, "RULE follows a FIELD");
    if (!entries.back().text_b.empty()) fail(where, "a field has one RULE");
    check_rule(rest, where);
    entries.back().text_b = rest;
  } else {
    fail(where, "unknown line: " + word);
  }
  variant.clear();
}

std::string Builder::image() const {
  std::string out(20, '\0');
  std::memcpy(out.data(), "\xFFZQC", 4);  // signature
  out[9] = static_cast<char>(kVersion);    // version
  std::map<std::string, uint32_t> written;
  auto put = [&](const std::string& t) -> uint32_t {
    if (t.empty()) return 0;
    auto it = written.find(t);
    if (it != written.end()) return it->second;
    uint32_t at = static_cast<uint32_t>(out.size());
    zq::le_append_u16(out, static_cast<uint16_t>(t.size()));
    out += t;
    written[t] = at;
    return at;
  };
  std::string index;
  for (const Entry& e : entries) {
    std::string a = e.kind == zq::kLayoutCondition ? e.when : (e.when.empty() ? "" : "?" + e.when + "?") + e.prompt;
    for (const std::string& name : e.variant_order) a += "\n&" + name + "\n" + e.variants.at(name);
    if (a.size() > 64995 || e.text_b.size() > 64995) zq::tools::fail(e.where, "text longer than 64995 bytes");
    char rec[zq::kLayoutEntrySize] = {};
    rec[0] = static_cast<char>(e.first);      // first value
    rec[1] = static_cast<char>(e.second);     // second value
    rec[2] = static_cast<char>(e.kind);       // kind
    zq::le_put_u32(rec, 3, put(a));           // text A
    zq::le_put_u32(rec, 7, put(e.text_b));    // text B
    index.append(rec, sizeof rec);
  }
  if (entries.size() * zq::kLayoutEntrySize > 0xFFFF) zq::tools::fail("output", "too many entries");
  zq::le_put_u32(out.data(), 12, static_cast<uint32_t>(out.size()));                    // index offset
  zq::le_put_u16(out.data(), 16, static_cast<uint16_t>(entries.size()));                // entries
  zq::le_put_u16(out.data(), 18, static_cast<uint16_t>(entries.size() * zq::kLayoutEntrySize));  // index size
  return out + index;
}

}  // namespace

int main(int argc, char** argv) {
  zq::tools::ToolArgs args = zq::tools::one_source_args(argc, argv, "zqspec");
  Builder b;
  zq::tools::each_source_line(args.source, [&](const std::string& text, const std::string& where) {
    if (trim(text).empty() || trim(text).rfind("##", 0) == 0) return;
    b.line(text, where);
  });
  b.end_layout();
  if (b.sections.empty()) fail(args.source, "no SECTION");
  zq::tools::write_output(args.output, b.image());
  return 0;
}
