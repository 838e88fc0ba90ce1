// Code lines: their attribute letters, jumps on codes, computation clauses
// and sub-group forms, the code entries packed into code records, and
// ranges of codes taken from another question.
#include <algorithm>
#include <cstdlib>

#include "runtime/core/rtconfig.h"
#include "shell/core/forms.h"
#include "shell/core/settings.h"
#include "shell/core/textlines.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/compiler/reader.h"

namespace zq {

namespace {

// Applies to the line code_jump builds, before add_jump puts 2 bytes in front and blanks behind.
constexpr int kJumpLineMax = 80;
constexpr int kTableNames = 117;

// The open-list marker of the character set.
char open_list_marker() { return rt_config().charset == 0 ? '\\' : '\x0D'; }

// A result of 0 means an unknown letter to attributes_of, so each letter needs a nonzero bit. 'J'
// and '=' do not get here: the caller takes them first.
uint16_t attribute_bit(char c) {
  switch (c) {
    case 'E': return 0x01;
    case 'L': return 0x02;
    case 's': return 0x04;
    case 'S': return 0x08;
    case 'D': return kAttrOpenList;
    case 'C': return 0x20;
    case 'X': return 0x40;
    default: return 0;
  }
}

}  // namespace

// Called before an entry is added: with a limit of 100, a used count of 99 passes and 100 stops
// the compilation. On true the caller must add nothing.
bool table_full(size_t used, int limit, int limit_setting, int name_line) {
  if (static_cast<int64_t>(used) < limit) return false;
  compile_error(1, kPanelTableFull, {msg_line(kTableNames, name_line), limit_setting});
  compile_stopped() = true;
  return true;
}

namespace {

bool add_deferred(std::string line) {
  CompileState& c = compile_state();
  if (table_full(c.deferred.size(), setting_number(kSettingDeferredLimit), kSettingDeferredLimit.n, 5)) return false;
  c.deferred.push_back(std::move(line));
  return true;
}

}  // namespace

void add_jump(const std::string& line) {
  CompileState& c = compile_state();
  if (table_full(c.jumps.size(), setting_number(kSettingJumpLimit), kSettingJumpLimit.n, 1)) return;
  // The number goes low byte first: 300 becomes the bytes 2C 01. Typed jump lines and those made
  // by code_jump draw on the same counter, so it keeps the order in which they were added.
  std::string seq(2, '\0');
  seq[0] = static_cast<char>(c.jump_sequence & 0xFF);
  seq[1] = static_cast<char>(c.jump_sequence >> 8);
  ++c.jump_sequence;
  c.jumps.push_back({seq + line + std::string(static_cast<size_t>(c.w), ' '), spec_place()});
}

void add_loop(const std::string& line) {
  CompileState& c = compile_state();
  if (table_full(c.loops.size(), setting_number(kSettingLoopLimit), kSettingLoopLimit.n, 19)) return;
  c.loops.push_back({line, spec_place()});
}

namespace {

// Fields 1 to 10 of a code line (blank after field 1 when field 2 is '=').
std::string fields_1_to_10(std::string_view line, bool plain) {
  int w = compile_state().w;
  std::string f(line.substr(1, static_cast<size_t>(field_col_w(11, w) - 1)));
  // The fixed length matters: code_line puts "=" in front and the clause text behind, which then
  // starts exactly at field 11.
  f.resize(static_cast<size_t>(field_col_w(11, w) - 1), ' ');
  if (plain) std::fill(f.begin() + w, f.end(), ' ');
  return f;
}

// A jump on a code: "J", optionally "N", then "E" or a question, then
// optionally "=" and more condition text.
void code_jump(std::string_view rest, int code) {
  // Code 5 of question 12 with "JN20" gives a jump line with 12, "+" and 20 in fields 1 to 3 and
  // "12(N5)" as its text. Without the N the text is "12(5)"; what follows an '=' is added behind
  // the bracket.
  CompileState& c = compile_state();
  bool negate = !rest.empty() && rest[0] == 'N';
  if (negate) rest.remove_prefix(1);
  std::string target;
  if (!rest.empty() && rest[0] == 'E') {
    target = "E";
    rest.remove_prefix(1);
  } else {
    size_t k = 0;
    while (k < rest.size() && std::isdigit(static_cast<unsigned char>(rest[k]))) ++k;
    target = std::string(rest.substr(0, k));
    rest.remove_prefix(k);
  }
  if (target.empty()) {
    compile_error(1, kPanelCodeJumpTarget, {code});
    return;
  }
  std::string more;
  if (!rest.empty() && rest[0] == '=') more = std::string(rest.substr(1));
  std::string j = "J";
  set_field(j, 1, std::to_string(c.qn));
  set_field(j, 2, "+");
  set_field(j, 3, target);
  j.resize(static_cast<size_t>(field_col_w(11, c.w)), ' ');
  j += std::to_string(c.qn) + "(" + (negate ? "N" : "") + std::to_string(code) + ")" + more;
  if (j.size() > kJumpLineMax) j.resize(kJumpLineMax);
  add_jump(j);
}

struct Attributes {
  // True as soon as the text has a ';', even with nothing behind it; code_line decides by it which
  // lines to defer.
  bool present = false;
  uint16_t bits = 0;
  // Kept apart from the text because a clause can be empty, as when the line ends in ';'.
  bool clause = false;
  std::string clause_text;
};

// The letters after the line's last ';' (cut from the text).
Attributes attributes_of(std::string& text, int code) {
  Attributes a;
  // Only the last ';' counts: "Red;x;S" leaves "Red;x" as the text and reads "S" as the
  // attributes.
  size_t semi = text.rfind(';');
  if (semi == std::string::npos) return a;
  a.present = true;
  std::string after = text.substr(semi + 1);
  text.resize(semi);
  if (after.empty() || std::isdigit(static_cast<unsigned char>(after[0]))) {
    a.clause = true;
    a.clause_text = after;
    return a;
  }
  for (size_t i = 0; i < after.size() && after[i] != ' '; ++i) {
    char ch = after[i];
    // The jump takes all that follows, so attribute letters must stand before it: in "SJ20" the S
    // sets its bit, then the jump to 20 ends the loop. An '=' behind the J belongs to the jump,
    // not to a clause.
    if (ch == 'J') {
      code_jump(std::string_view(after).substr(i + 1), code);
      break;
    }
    if (ch == '=') {
      a.clause = true;
      a.clause_text = after.substr(i + 1);
      break;
    }
    uint16_t bit = attribute_bit(ch);
    if (bit == 0) {
      compile_error(1, kPanelAttributeLetter, {std::string(1, ch), code});
      continue;
    }
    a.bits = static_cast<uint16_t>(a.bits | bit);
  }
  return a;
}

void add_attribute(int code, uint16_t bits) {
  CompileState& c = compile_state();
  if (table_full(c.attributes.size(), c.M, kSettingQuestionLimit.n, 0)) return;
  c.attributes.emplace_back(code, bits);
}

// The codes field 1 to field 3 taken from the source question's codes from
// its field 7: a code block item for each overlap with a source block.
void source_range(int from, int to, int source, int source_first) {
  CompileState& c = compile_state();
  if (source < 0 || source >= static_cast<int>(c.q.size()) || c.q[static_cast<size_t>(source)].qindex == 0) return;
  std::string items = image_items(c.q[static_cast<size_t>(source)].qindex);
  int want_a = source_first, want_b = source_first + (to - from);
  for (int k = 1; k < qitem_count(items); ++k) {
    QItem it = qitem_at(items, k);
    if (it.kind == 'F' && it.first >= want_a && it.first <= want_b) add_attribute(from + it.first - want_a, it.record);
    if (it.kind != 'C') continue;
    // Must come before the count is split below: for an open list it is a marker, not a skip and a
    // length.
    if (it.count == kOpenList) {
      if (it.first < want_a || it.first > want_b) continue;
      c.items.push_back({{'C', static_cast<uint16_t>(from + it.first - want_a), it.record, kOpenList}, true, source});
      continue;
    }
    // Codes 11 to 15 taken from source code 3 on want source codes 3 to 7. In a source block of
    // codes 1 to 10 with no skip, the new item starts at 11, skips 2 entries and has 4 codes after
    // its first: count 0x0204. It names the source's record, so no text is copied.
    int a = std::max<int>(want_a, it.first), b = std::min<int>(want_b, it.first + (it.count & 0xFF));
    if (a > b) continue;
    int skip = (it.count >> 8) + (a - it.first);
    c.items.push_back({{'C', static_cast<uint16_t>(from + a - want_a), it.record,
                        static_cast<uint16_t>((skip << 8) | (b - a))},
                       false, source});
  }
}

// The code's entry packed into the current code record, or a new record and
// a new code block when it does not fit (or starts an open list).
void store_entry(std::string_view line, int code, std::string text, bool open) {
  CompileState& c = compile_state();
  int w = c.w;
  size_t f2 = static_cast<size_t>(field_col_w(2, w)), f11 = static_cast<size_t>(field_col_w(11, w));
  std::string fields(line.size() > f2 ? line.substr(f2, f11 - f2) : std::string_view{});
  fields = std::string(trim_end(fields));
  text = std::string(trim_end(text));
  if (c.mask & mark_mask_of("R")) {
    size_t pad = (c.mask & mark_mask_of("F")) ? 30 : 15;
    if (text.size() < pad) text.resize(pad, ' ');
  }
  std::string entry = fields + "|" + text + std::string(1, '\0');
  int L = c.image.length;
  // An entry is not split over records; one of exactly L bytes still gets a record of its own.
  if (static_cast<int>(entry.size()) > L) {
    compile_error(1, kPanelCodeEntryLong, {code, static_cast<int>(entry.size()), L});
    return;
  }
  ItemBuild* last = c.items.empty() ? nullptr : &c.items.back();
  // The open block can grow only by the next code in sequence, and only if it is this question's
  // own. Its low count byte holds the codes after the first, so at 0xFF one more would carry into
  // the skip byte. The size test is strict: with L 80 and 60 bytes used, 19 more fit and 20 start
  // a new record.
  bool continues = last && last->item.kind == 'C' && !last->open_list && last->source == 0 && !open &&
                   last->item.record == c.code_record && (last->item.count >> 8) == 0 &&
                   code == last->item.first + (last->item.count & 0xFF) + 1 && (last->item.count & 0xFF) < 0xFF &&
                   c.code_used + entry.size() < static_cast<size_t>(L);
  if (continues) {
    std::string& rec = c.image.record(c.code_record);
    // Overwrites as many bytes as it writes, so the record keeps its length.
    rec.replace(c.code_used, entry.size(), entry);
    c.code_used += entry.size();
    ++last->item.count;
    return;
  }
  if (static_cast<int>(c.items.size()) >= std::min(c.M, 9200) + 1) {
    compile_error(1, kPanelTooManyItems, {c.qn, std::min(c.M, 9200)});
    compile_stopped() = true;
    return;
  }
  uint32_t r = next_record();
  c.image.put(r, entry);
  c.code_record = r;
  c.code_used = entry.size();
  ItemBuild b{{'C', static_cast<uint16_t>(code), static_cast<uint16_t>(r), open ? kOpenList : uint16_t{0}}, open, 0};
  // Nonzero only on an '=' line that follows a line with a source, since code_line sends a line
  // with its own source to source_range.
  if (open) b.source = c.last_source;
  c.items.push_back(b);
}

}  // namespace

void code_line(std::string& line) {
  CompileState& c = compile_state();
  int code = field_number(line, 1);
  if (code > c.code_limit) {
    compile_error(1, kPanelCodeAboveLimit, {code, c.code_limit});
    spec_list_line(line);
    return;
  }
  bool faults = spec_field_check(line, c.qn);
  if (c.qn == 0) {
    compile_error(1, kPanelCodeWithoutQuestion);
    return;
  }
  if (code < 0) return;  // the field check said why
  c.text_allowed = false;
  c.checks_due = true;
  // The listing shows the line as written, its attributes and jump too.
  const std::string written = line;
  bool plain = field_char(line, 2) == '=';
  int source = plain ? 0 : field_number(line, 5);
  // A faulty field 5 reads as -1 and is kept as 0, no source. An '=' line leaves the earlier value
  // in force.
  if (!plain) c.last_source = std::max(0, source);
  size_t f11 = static_cast<size_t>(field_col_w(11, c.w));
  std::string text = line.size() > f11 ? line.substr(f11) : std::string();
  // Cuts the attributes off the text, so the marker test and the storing below see the bare text;
  // it may also add a jump.
  Attributes a = attributes_of(text, code);
  bool open = false;
  if (!text.empty() && text[0] == open_list_marker()) {
    text.erase(0, 1);
    a.bits = static_cast<uint16_t>(a.bits | kAttrOpenList);
  }
  if (a.bits & kAttrOpenList) open = true;
  // Read before field 10 can be turned into 's', so the later test still sees the 'S' as written.
  char f10 = field_char(line, 10);
  if (a.clause) add_deferred("=" + fields_1_to_10(line, plain) + a.clause_text);
  if (!plain && f10 == 'S' && !a.present) {
    set_field(line, 10, "s");
    add_deferred("=" + fields_1_to_10(line, false));
  }
  std::string own_text(trim_end(text));
  if (!plain && source > 0 && !own_text.empty() && (a.present ? f10 == ' ' : f10 != 'S')) {
    // Keeps fields 1 to 3 only, then marks field 10 with "z" and carries the line's own text,
    // which source_range does not store.
    std::string d = "=" + fields_1_to_10(line, false).substr(0, static_cast<size_t>(field_col_w(4, c.w) - 1));
    d.resize(static_cast<size_t>(field_col_w(11, c.w)), ' ');
    set_field(d, 10, "z");
    add_deferred(d + own_text.substr(0, own_text.find(';')));
  }
  if (a.bits) add_attribute(code, a.bits);
  // Cut the attributes from the stored line.
  line = line.substr(0, std::min(f11, line.size()));
  if (line.size() < f11) line.resize(f11, ' ');
  line += text;
  if (!plain && source > 0) {
    // A blank field 3 reads as 0, so the range shrinks to the one code.
    int to = std::max(code, field_number(line, 3));
    source_range(code, to, source, std::max(0, field_number(line, 7)));
  } else {
    store_entry(line, code, text, open);
  }
  if (!faults) spec_list_line(written);
}

}  // namespace zq
