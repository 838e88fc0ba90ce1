// Questions while the main pass reads them: storing lines and items,
// opening and closing a question, the deferred lines, the end-of-question
// checks, the expression check of the line before, question texts and the
// answer areas.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "casedata/filter/filter.h"
#include "runtime/core/rtconfig.h"
#include "shell/core/settings.h"
#include "shell/core/textlines.h"
#include "shell/editor/edfile.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/compiler/reader.h"

namespace zq {

namespace {

// Bounds a question's item list together with c.M; add_item uses the smaller of the two.
constexpr int kMaxItems = 9200;

// The one compile state that everything below reads and changes. c.qn == 0 means that no question
// is open, and c.rec is the last record number handed out.
CompileState g_compile;

// The deferred lines' turn: 0 none, 1 sub-groups, 3 the lines themselves.
int g_phase = 0;
// Index into c.deferred of the next line to look at. It is kept between calls of deferred_turn and
// goes back to 0 for each phase.
size_t g_deferred_at = 0;

}  // namespace

CompileState& compile_state() { return g_compile; }
// Resets the turn variables too. A compilation that ended in the middle of a deferred turn would
// otherwise leave the next one starting in a later phase.
void compile_state_reset() {
  g_compile = CompileState{};
  g_phase = 0;
  g_deferred_at = 0;
}

// ---- Fields and records ----

std::string field_text(std::string_view line, int k) {
  // Odd fields are w characters wide, even ones a single character, and field 11 runs to the end
  // of the line. The result has its outer spaces removed. It is empty both for a blank field and
  // for a line that ends before the field.
  int w = g_compile.w;
  size_t a = static_cast<size_t>(field_col_w(k, w));
  if (a >= line.size()) return {};
  size_t n = k >= 11 ? std::string_view::npos : static_cast<size_t>(k % 2 ? w : 1);
  std::string_view f = line.substr(a, n);
  size_t s = f.find_first_not_of(' '), e = f.find_last_not_of(' ');
  return s == std::string_view::npos ? std::string() : std::string(f.substr(s, e - s + 1));
}

char field_char(std::string_view line, int k) {
  size_t a = static_cast<size_t>(field_col_w(k, g_compile.w));
  return a < line.size() ? line[a] : ' ';
}

// Gives 0 for a blank field and -1 for anything but digits or for more than nine of them, so the
// value always fits an int. A caller that must tell a blank from a written 0 has to look at
// field_text as well.
int field_number(std::string_view line, int k) {
  std::string t = field_text(line, k);
  if (t.empty()) return 0;
  if (!std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }) || t.size() > 9) return -1;
  return std::atoi(t.c_str());
}

// Pads or cuts the value to the field's width, so the columns after it never move. A line that is
// too short is first filled with spaces.
void set_field(std::string& line, int k, std::string_view value) {
  int w = g_compile.w;
  size_t a = static_cast<size_t>(field_col_w(k, w));
  size_t n = static_cast<size_t>(k % 2 ? w : 1);
  if (line.size() < a + n) line.resize(a + n, ' ');
  std::string v(value.substr(0, n));
  v.resize(n, ' ');
  line.replace(a, n, v);
}

// Numbers start at 1. At the limit the compilation is marked as stopped, the error is given once,
// and the last number is returned again, so callers still hold a number within range.
uint32_t next_record() {
  CompileState& c = g_compile;
  if (c.rec >= kVqMaxRecords) {
    if (!compile_stopped()) compile_error(1, kPanelTooManyRecords, {static_cast<int>(kVqMaxRecords)});
    compile_stopped() = true;
    return c.rec;
  }
  return ++c.rec;
}

uint32_t store_line(std::string_view line, int* more) {
  CompileState& c = g_compile;
  uint32_t r = next_record();
  int n = line_records(line, c.image.length);
  if (c.rec + static_cast<uint32_t>(n - 1) > kVqMaxRecords) {
    next_record();
    c.rec = kVqMaxRecords;
    return r;
  }
  c.image.put_line(r, line);
  c.rec += static_cast<uint32_t>(n - 1);
  if (more) *more = n - 1;
  return r;
}

// ---- Items ----

namespace {

ItemBuild& last_item() { return g_compile.items.back(); }

// The + 1 leaves room for the 'Q' item that open_question puts at the front: with c.M = 500 the
// list may hold 501 entries. Items taken over from a source question count as well.
bool add_item(const QItem& it) {
  CompileState& c = g_compile;
  if (static_cast<int>(c.items.size()) >= std::min(c.M, kMaxItems) + 1) {
    compile_error(1, kPanelTooManyItems, {c.qn, std::min(c.M, kMaxItems)});
    compile_stopped() = true;
    return false;
  }
  c.items.push_back({it, false, 0});
  return true;
}

}  // namespace

// Consecutive lines of one kind share an item, whose count is the number of records after its
// first. A one-record line gives count 0; a two-record line of the same kind after it adds 1 + 1,
// so the item covers three records.
void item_step(std::string& line, char type) {
  CompileState& c = g_compile;
  if (c.qn == 0 && type != 'C') {
    // Lines before the first question are stored with no question to count them.
    store_line(line);
    spec_list_line(line);
    return;
  }
  // Text must follow the question line directly: text_line only raises the count of the 'Q' item,
  // so its records have to come before those of any other item.
  c.text_allowed = false;
  int more = 0;
  // This is the number next_record will give. It is worked out beforehand because the item is
  // added before its line is stored, so a refused item uses no record.
  uint32_t first = c.rec + 1;
  bool continues = !c.items.empty() && last_item().item.kind == type;
  if (continues) {
    store_line(line, &more);
    last_item().item.count = static_cast<uint16_t>(last_item().item.count + 1 + more);
  } else {
    // A field that is not a number gives -1, which would become 65535 in the item's 16-bit number.
    int f1 = std::max(0, field_number(line, 1));
    if (!add_item({type, static_cast<uint16_t>(f1), static_cast<uint16_t>(first), 0})) return;
    store_line(line, &more);
    last_item().item.count = static_cast<uint16_t>(more);
  }
  // A 'G' line with 'P' in field 10 is a presentation list, not an expression, so it is left out.
  // There is room for one pending line only: check_pending_expression has to run before the next
  // such line replaces it.
  if ((type == '=' && (field_char(line, 10) == ' ' || field_char(line, 10) == 'A')) ||
      (type == 'G' && field_char(line, 10) != 'P')) {
    c.pending = {true, type, line, first};
  }
  spec_list_line(line);
}

// Writes the line again over its own records when the checker returns a changed text. This relies
// on the line being the last one stored, because a longer text spreads into the records after it.
// If a line at record 40 grows from one record to two, end is 41, c.rec becomes 41 and the item's
// count rises by one.
void check_pending_expression() {
  CompileState& c = g_compile;
  if (!c.pending.on) return;
  PendingExpression p = c.pending;
  // Cleared before the check, so the line is checked once whichever way the function returns.
  c.pending.on = false;
  size_t at = static_cast<size_t>(field_col_w(11, c.w));
  std::string text = p.line.size() > at ? p.line.substr(at) : std::string();
  ExpressionResult e = spec_check_expression(text, p.type, &c.labels);
  if (!e.ok || e.text == text) return;
  // The columns before field 11 are kept and filled with spaces up to it, so the new text starts
  // where the old one did.
  std::string line = p.line.substr(0, std::min(at, p.line.size()));
  line.resize(at, ' ');
  line += e.text;
  int before = line_records(p.line, c.image.length);
  int after = line_records(line, c.image.length);
  uint32_t end = p.record + static_cast<uint32_t>(after - 1);
  if (end > kVqMaxRecords) {
    next_record();
    return;
  }
  c.image.put_line(p.record, line);
  if (end > c.rec) c.rec = end;
  // Only growth changes the count. A text that became shorter keeps its records and its count.
  if (after > before && !c.items.empty())
    last_item().item.count = static_cast<uint16_t>(last_item().item.count + (after - before));
}

// ---- Deferred lines ----

bool deferred_turn(std::string& out) {
  // Hands out one line per call and resumes where the last call stopped; false means the turn is
  // over. Sub-group lines come first, then the end-of-question checks run once, then the lines
  // with a blank field 10 follow.
  CompileState& c = g_compile;
  if (g_phase == 0) {
    // A turn also starts with no deferred lines when checks are due, since the checks are run from
    // inside the turn.
    if (c.deferred.empty() && !c.checks_due) return false;
    g_phase = 1;
    g_deferred_at = 0;
  }
  if (g_phase == 1) {
    for (; g_deferred_at < c.deferred.size(); ++g_deferred_at) {
      std::string& d = c.deferred[g_deferred_at];
      // 'S' gives a sub-group line now and the line itself later, 's' the sub-group line only, and
      // 'z' the whole line as a sub-group line and nothing later.
      char f10 = field_char(d, 10);
      if (f10 != 'S' && f10 != 's' && f10 != 'z') continue;
      // Moved on before returning, or the next call would hand out the same line again.
      ++g_deferred_at;
      if (f10 == 'z') {
        out = "S" + d.substr(1);
        set_field(out, 10, " ");
        return true;
      }
      size_t end = static_cast<size_t>(field_col_w(6, c.w));
      // Only the columns before field 6 go into the sub-group line, with 'S' as its first
      // character.
      out = "S" + d.substr(1, end - 1);
      // Blanking field 10 in the stored line is what lets the last phase pick it up.
      if (f10 == 'S') set_field(d, 10, " ");
      return true;
    }
    // The reader is already past the question, so its own place is set for the checks and dropped
    // again afterwards.
    compile_at(c.question_place);
    end_of_question_checks();
    compile_at({});
    g_phase = 3;
    g_deferred_at = 0;
  }
  for (; g_deferred_at < c.deferred.size(); ++g_deferred_at) {
    const std::string& d = c.deferred[g_deferred_at];
    if (field_char(d, 10) != ' ') continue;
    out = d;
    ++g_deferred_at;
    return true;
  }
  // With the list empty, phase 0 and checks_due cleared by the checks, further calls return false
  // until something new is deferred or another question is opened.
  c.deferred.clear();
  g_phase = 0;
  return false;
}

bool reader_deferred(char, std::string& out) { return deferred_turn(out); }

// ---- The end-of-question checks ----

namespace {

// The codes of the current question's code blocks (open lists not known).
std::vector<int> question_codes() {
  std::vector<int> codes;
  for (const ItemBuild& b : g_compile.items) {
    if (b.item.kind != 'C' || b.item.count == kOpenList) continue;
    // The low byte of count is the number of codes after the first: first 10 with count 4 gives 10
    // to 14.
    for (int k = 0; k <= (b.item.count & 0xFF); ++k) codes.push_back(b.item.first + k);
  }
  std::sort(codes.begin(), codes.end());
  // Overlapping blocks would otherwise list a code twice.
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

int largest_block_end() {
  // An open list counts with its first code only, as its further codes are not known here.
  int high = 0;
  for (const ItemBuild& b : g_compile.items)
    if (b.item.kind == 'C') high = std::max(high, b.item.count == kOpenList ? int(b.item.first) : b.item.first + (b.item.count & 0xFF));
  return high;
}

// The presentation order: the 'P' lists, which together must list every
// code of the question once.
std::vector<int> presentation_order(const std::vector<int>& codes) {
  CompileState& c = g_compile;
  // Without 'P' lists the order is simply ascending by code.
  if (c.presentation.empty()) return codes;
  std::vector<int> order;
  std::set<int> seen;
  std::set<int> known(codes.begin(), codes.end());
  // Unknown and repeated codes are reported and left out, so the result holds each code at most
  // once and only codes of the question.
  for (int32_t v : number_list(c.presentation)) {
    if (!known.count(v)) {
      compile_error(1, kPanelPresentationRange, {static_cast<int>(v)});
      continue;
    }
    if (!seen.insert(v).second) {
      compile_error(1, kPanelPresentationTwice, {static_cast<int>(v)});
      continue;
    }
    order.push_back(v);
  }
  for (int code : codes)
    if (!seen.count(code)) compile_error(1, kPanelPresentationMissing, {code});
  return order;
}

}  // namespace

// Runs from deferred_turn, or from close_question if checks_due is still set; clearing the flag
// first keeps it to one run per question. It uses up c.presentation and c.subgroups.
void end_of_question_checks() {
  CompileState& c = g_compile;
  c.checks_due = false;
  if (c.qn == 0) return;
  int high = largest_block_end();
  std::vector<int> codes = question_codes();
  std::vector<int> order = presentation_order(codes);
  c.presentation.clear();
  std::vector<SpecRange> ranges;
  for (const std::string& s : c.subgroups) {
    int a = field_number(s, 1), b = field_number(s, 3);
    // A blank field 3 makes the range a single code, while a written 0 stays 0.
    if (b == 0 && field_text(s, 3).empty()) b = a;
    if (a < 0 || b < 0 || a > high || b > high) {
      compile_error(1, kPanelSubGroupRange, {std::max(a, b)});
      continue;
    }
    // Ranges are compared by position in the presentation order, not by code. With the order 3, 1,
    // 2, 5, 4 the sub-group 3 to 2 becomes positions 0 to 2. A code that is not in the order keeps
    // its own number.
    auto pos = [&](int code) {
      auto it = std::find(order.begin(), order.end(), code);
      return it == order.end() ? code : static_cast<int>(it - order.begin());
    };
    ranges.push_back({pos(a), pos(b), s});
  }
  spec_range_check(ranges, 1);
  c.max_subg = std::max(c.max_subg, static_cast<int>(c.subgroups.size()));
  c.subgroups.clear();
}

// ---- Answer areas ----

namespace {

// Both counters go back to 0, so one mismatch does not cause further messages at the questions
// that follow.
void area_mismatch() {
  CompileState& c = g_compile;
  compile_error(0, kPanelAnswerAreas, {c.qn});
  c.areas = c.pending_b = 0;
}

// Matches counted areas against the pending 'B' question.
void match_areas(bool at_question) {
  // Areas need exactly one waiting 'B' question. After a text, a waiting question without an area
  // is a mismatch, and so is more than one waiting at a question line. Two areas in one text can
  // serve two questions: the first match leaves areas 1 and pending_b 0, and a following 'B'
  // question takes the other.
  CompileState& c = g_compile;
  if ((c.areas > 0 && c.pending_b != 1) || (!at_question && c.pending_b > 0 && c.areas == 0) ||
      (at_question && c.pending_b > 1)) {
    area_mismatch();
    return;
  }
  if (c.areas > 0) {
    --c.areas;
    --c.pending_b;
  }
}

}  // namespace

// Called before the question before is closed, so c.qn in the first message is still that
// question. An 'S' question takes no part in the matching.
void answer_area_at_question(bool letter_s, bool letter_b) {
  CompileState& c = g_compile;
  if (c.pending_b > 0 && c.areas == 0) {
    compile_error(0, kPanelAnswerAreas, {c.qn});
    c.pending_b = 0;
  }
  if (letter_s) return;
  if (letter_b) ++c.pending_b;
  match_areas(true);
}

void answer_area_after_text(bool letter_s) {
  if (!letter_s) match_areas(false);
}

// ---- Question texts ----

namespace {

// The answer areas of an expanded piece: "^B" one, "^P" and a number that
// many (one without a number), each answer insert one.
int areas_in(std::string_view t) {
  // "^P3" counts three, "^P" one, and "^B^A(5)" two. The text must already have been through
  // expand_inserts, which writes the "^A(" form counted here.
  int n = 0;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i] != '^') continue;
    if (t[i + 1] == 'B' || t[i + 1] == 'A') ++n;
    if (t[i + 1] == 'P') {
      size_t j = i + 2;
      while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j;
      n += j > i + 2 ? std::atoi(std::string(t.substr(i + 2, j - i - 2)).c_str()) : 1;
    }
  }
  return n;
}

// A piece with its answer inserts in the interview's form: an 'A' group
// "^A(" width ")", a '^' group "^" its text, two double quotes, "(", its
// display column, ",", its width and ")".
std::string expand_inserts(std::string_view piece) {
  std::string out;
  for (size_t i = 0; i < piece.size();) {
    int code = mark_code_at(piece, i);
    if (code != kMarkGroupOpen) {
      out += piece[i++];
      continue;
    }
    // The opening and closing marks take two bytes each. Between them stand a kind character, the
    // text and, after a 0xFF byte, the width in digits.
    size_t end = group_end(piece, i);
    std::string_view g = piece.substr(i + 2, end - i - 2);
    if (g.size() >= 2 && mark_code_at(g, g.size() - 2) == kMarkGroupClose) g.remove_suffix(2);
    char kind = g.empty() ? 0 : g[0];
    std::string_view content = g.empty() ? g : g.substr(1);
    size_t ff = content.find('\xFF');
    // Without a width the text's length plus one is used: a '^' group holding Name, met when the
    // output is three columns wide, becomes ^Name""(3,5). The column is measured before the insert
    // itself is added.
    std::string text(content.substr(0, ff));
    int width = ff == std::string_view::npos ? static_cast<int>(text.size()) + 1
                                             : std::atoi(std::string(content.substr(ff + 1)).c_str());
    if (kind == 'A') out += "^A(" + std::to_string(width) + ")";
    else if (kind == '^') out += "^" + text + "\"\"(" + std::to_string(display_width(out)) + "," + std::to_string(width) + ")";
    else out += piece.substr(i, end - i);
    i = end;
  }
  return out;
}

// The conditions of conditional text, and the branches' answer areas.
void conditional_piece(const std::string& piece) {
  CompileState& c = g_compile;
  bool opens = piece.starts_with("~IF "), other = piece.starts_with("~ELSE ");
  if (opens || other) {
    // The condition ends at the first '=': "~IF X=yes" checks "X".
    std::string cond = piece.substr(opens ? 4 : 6);
    cond = cond.substr(0, cond.find('='));
    int at = filter_check(cond, c.M);
    if (at > 0) compile_error(1, kPanelBadCondition, {cond, at});
  }
  if (opens) {
    // Keeps the area count at the start of the condition, to which each "~ELSE" returns; -1 means
    // that no branch has ended yet. Nested conditions each have their own entry.
    c.branch_saved.push_back(c.areas);
    c.branch_reached.push_back(-1);
  } else if (other && !c.branch_saved.empty()) {
    // Every branch must reach the same count. Starting from 0, a first branch with one area sets
    // reached to 1 and areas back to 0, and the next branch must bring it to 1 again.
    int& reached = c.branch_reached.back();
    if (reached >= 0 && reached != c.areas) compile_error(0, kPanelAnswerAreas, {c.qn});
    reached = c.areas;
    c.areas = c.branch_saved.back();
  } else if (piece.starts_with("~END") && !c.branch_saved.empty()) {
    int reached = c.branch_reached.back();
    if (reached >= 0 && reached != c.areas) compile_error(0, kPanelAnswerAreas, {c.qn});
    c.branch_saved.pop_back();
    c.branch_reached.pop_back();
  }
}

}  // namespace

// Cuts the line at the separator and stores each piece in a record of its own behind a '/'. An
// empty text still gives one record.
void text_line(const std::string& line) {
  CompileState& c = g_compile;
  if (c.qn == 0 || !c.text_allowed) {
    compile_error(1, kPanelTextWithoutQuestion);
    return;
  }
  char sep = static_cast<char>(current_separator());
  std::string_view rest = std::string_view(line).substr(1);
  spec_list_line(line);
  for (;;) {
    size_t cut = rest.find(sep);
    std::string piece = expand_inserts(rest.substr(0, cut));
    // The + 1 is for the leading '/'. A piece that is too long is reported and skipped, and its
    // areas are not counted.
    if (static_cast<int>(piece.size()) + 1 > c.image.length) {
      compile_error(1, kPanelTextPieceLong, {static_cast<int>(piece.size()), c.image.length - 1});
    } else {
      uint32_t r = next_record();
      c.image.put(r, "/" + piece);
      // The front item is the question's 'Q' item; its count is the number of text records after
      // the question line.
      ++c.items.front().item.count;
      c.areas += areas_in(piece);
      conditional_piece(piece);
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  // Matching waits for the last piece, because areas and branches may be spread over all pieces of
  // the line.
  answer_area_after_text((c.mask & mark_mask_of("S")) != 0);
}

}  // namespace zq

namespace zq {

// ---- Opening and closing questions ----

namespace {

// The label of field 11: "Q-" and the number when empty; a text beginning
// with ':' joined to the label before up to its last ':'.
std::string completed_label(const std::string& label, int qn) {
  // With "SHOP:Q1" as the label before, ":Q2" becomes "SHOP:Q2". If that label has no ':' after
  // its first character, an error is given and the new label stays as written.
  CompileState& c = g_compile;
  if (label.empty()) return "Q-" + std::to_string(qn);
  if (label[0] != ':') return label;
  size_t colon = c.previous_label.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    compile_error(1, kPanelLabelColon);
    return label;
  }
  return c.previous_label.substr(0, colon + 1) + label.substr(1);
}

// The items of the source question that a new question takes over.
void take_source_items(int source) {
  // The source must be closed already, since its items are read from the records at its qindex.
  // The copied items keep the source's record numbers, so their lines are shared, not stored
  // again. Computations and 'A' items are not taken over.
  CompileState& c = g_compile;
  std::string items = image_items(c.q[static_cast<size_t>(source)].qindex);
  for (int k = 1; k < qitem_count(items); ++k) {
    QItem it = qitem_at(items, k);
    if (it.kind == '=' || it.kind == 'A') continue;
    // An 'F' item carries a code and its attribute bits. It goes back to c.attributes, from which
    // close_question writes it out again.
    if (it.kind == 'F') {
      c.attributes.emplace_back(it.first, it.record);
      continue;
    }
    c.items.push_back({it, it.kind == 'C' && it.count == kOpenList, it.kind == 'C' ? source : 0});
    // These lines are read again because the end-of-question checks need the sub-groups and
    // presentation lists, and close_question the number of groups.
    if (it.kind == 'G' || it.kind == 'S') {
      // The lines of the item, read back from their records.
      for (uint32_t r = it.record; r <= static_cast<uint32_t>(it.record + it.count); ++r) {
        std::string line(trim_end(c.image.record(r)));
        if (line.empty() || line[0] == '/') continue;
        if (it.kind == 'S') c.subgroups.push_back(line);
        else if (field_char(line, 10) == 'P') c.presentation += std::string(trim_end(field_text(line, 11), " ,")) + ",";
        else ++c.group_count;
      }
    }
  }
}

// Resets all per-question state, stores the question line and puts the 'Q' item at the front.
// question_line must have closed the question before and set this one's flags, which are read
// below.
void open_question(const std::string& line, int qn, int source) {
  CompileState& c = g_compile;
  c.qn = qn;
  c.mask = question_mask(line, c.w);
  c.items.clear();
  c.attributes.clear();
  c.presentation.clear();
  c.subgroups.clear();
  c.subgroup_high = 0;
  c.last_source = std::max(0, source);
  c.group_count = 0;
  c.checks_due = true;
  c.text_allowed = true;
  c.code_record = 0;
  c.question_place = spec_place();
  c.q[static_cast<size_t>(qn)].place = c.question_place;
  uint32_t r = next_record();
  c.image.put(r, line);
  c.items.push_back({{'Q', static_cast<uint16_t>(qn), static_cast<uint16_t>(r), 0}, false, 0});
  QuestionInfo& q = c.q[static_cast<size_t>(qn)];
  q.t4 = static_cast<uint16_t>(std::min(std::max(0, field_number(line, 7)), 9999));
  spec_reader().current_question = qn;
  if (source <= 0 || source == qn || source >= static_cast<int>(c.q.size())) return;
  const QuestionInfo& s = c.q[static_cast<size_t>(source)];
  // Items are taken over from a source with codes, or from one without them when both questions
  // have the letter U.
  bool both_u = (s.flags & kQfLetterU) && (q.flags & kQfLetterU);
  if ((s.flags & kQfDefined) && s.qindex != 0 && ((s.flags & kQfCodes) || both_u)) take_source_items(source);
}

}  // namespace

void question_line(std::string& line) {
  CompileState& c = g_compile;
  spec_field_check(line, c.qn);
  uint16_t mask = question_mask(line, c.w);
  auto has = [&](const char* letter) { return (mask & mark_mask_of(letter)) != 0; };
  answer_area_at_question(has("S"), has("B"));
  int qn = field_number(line, 1);
  // Valid numbers are 1 to c.M - 1. A larger one is reported and compiled on in slot c.M, so c.q
  // needs an entry for it; one below 1 opens no question at all.
  if (qn >= c.M || qn < 1) {
    compile_error(1, kPanelQuestionNumberRange, {qn, c.M});
    qn = qn < 1 ? 0 : c.M;
  }
  size_t f11 = static_cast<size_t>(field_col_w(11, c.w));
  std::string label = line.size() > f11 ? line.substr(f11) : std::string();
  label = completed_label(label, std::max(qn, 0));
  c.previous_label = label;
  line.resize(f11, ' ');
  line += label;
  // The question line is stored with put in a single record, so it is cut to that length.
  // previous_label keeps the uncut label.
  if (static_cast<int>(line.size()) > c.image.length) line.resize(static_cast<size_t>(c.image.length));
  int source = field_number(line, 5);
  close_question();
  c.refused = qn == 0;
  if (qn == 0) return;
  QuestionInfo& q = c.q[static_cast<size_t>(qn)];
  if (q.flags & kQfDefined) compile_error(1, kPanelQuestionTwice, {qn});
  if (has("U") && source > 0 && source < static_cast<int>(c.q.size()) && (c.q[static_cast<size_t>(source)].flags & kQfDefined) &&
      !(c.q[static_cast<size_t>(source)].flags & kQfLetterU))
    compile_error(1, kPanelSourceWithoutU, {source});
  // Assigned, not added: flags that walk_items set for an earlier question of the same number are
  // dropped.
  q.flags = static_cast<uint16_t>(kQfDefined | (has("U") ? kQfLetterU : 0) | (has("S") ? kQfLetterS : 0) |
                                  (has("M") ? kQfLetterM : 0) | (has("R") ? kQfLetterR : 0) | (has("B") ? kQfLetterB : 0));
  open_question(line, qn, source);
  spec_list_line(line);
}

namespace {

int block_end(const QItem& it) { return it.count == kOpenList ? it.first : it.first + (it.count & 0xFF); }

// The walk of a closed question's items: flags, counts, overlapping blocks,
// open lists.
void walk_items(int& last_end, int& largest_end, int& computation, bool& action) {
  // Starts at the second item, so there is always one before it. last_end follows the order of the
  // blocks, largest_end does not.
  CompileState& c = g_compile;
  QuestionInfo& q = c.q[static_cast<size_t>(c.qn)];
  std::vector<std::pair<int, int>> blocks;
  for (size_t k = 1; k < c.items.size(); ++k) {
    const ItemBuild& b = c.items[k];
    const QItem& it = b.item;
    if (it.kind == '=') {
      q.flags |= kQfComputed;
      computation += it.count + 1;
    } else if (it.kind == 'A') {
      action = true;
    } else if (it.kind == 'C') {
      q.flags |= kQfCodes;
      int a = it.first, e = block_end(it);
      for (const auto& [x, y] : blocks)
        if (a <= y && e >= x) compile_error(0, kPanelBlocksOverlap, {c.qn, a});
      blocks.emplace_back(a, e);
      last_end = e;
      largest_end = std::max(largest_end, e);
      const ItemBuild& before = c.items[k - 1];
      // Only the first of several open-list items in a row makes a request. After a block of codes
      // 1 to 8 it passes 8, and make_list starts the new list at code 9; with no block directly
      // before, it passes 0.
      if (b.open_list && !before.open_list) {
        int last = before.item.kind == 'C' ? block_end(before.item) : 0;
        c.open_lists.push_back({c.qn, last, b.source});
      }
    }
  }
}

void code_requirement() {
  CompileState& c = g_compile;
  const QuestionInfo& q = c.q[static_cast<size_t>(c.qn)];
  // This reads the letters of the question line, not t3, so a T that close_question adds for a
  // computation or an 'A' item does not exempt the question.
  if ((c.mask & mark_mask_of("E")) && (c.mask & mark_mask_of("T"))) return;
  bool codes = (q.flags & kQfCodes) != 0;
  if ((q.flags & kQfLetterU) && codes) {
    compile_say(kPanelUWithCodes, {c.qn});
    compile_say(kPanelWhereQuestion, {c.question_place.file, static_cast<long>(c.question_place.line)});
  } else if (!(q.flags & kQfLetterU) && !codes) {
    compile_error(1, kPanelNoCodes, {c.qn});
  }
}

}  // namespace

// Does nothing when no question is open. Otherwise it completes the item list, fills the
// question's entry, writes the items to the image and leaves c.qn at 0.
void close_question() {
  CompileState& c = g_compile;
  if (c.qn == 0) return;
  compile_at(c.question_place);
  if (c.checks_due) end_of_question_checks();
  QuestionInfo& q = c.q[static_cast<size_t>(c.qn)];
  c.highest = std::max(c.highest, c.qn);
  q.groups = static_cast<uint16_t>(c.group_count);
  bool open_seen = false;
  // The attributes become items only now, after all other items, with their bits in the place of a
  // record number.
  for (const auto& [code, bits] : c.attributes) {
    if (bits & kAttrOpenList) {
      if (open_seen) compile_error(1, kPanelTwoOpenLists, {c.qn, code});
      open_seen = true;
    }
    c.items.push_back({{'F', static_cast<uint16_t>(code), bits, 0}, false, 0});
  }
  c.max_items = std::max(c.max_items, static_cast<int>(c.items.size()));
  int last_end = 0, largest_end = 0, computation = 0;
  bool action = false;
  walk_items(last_end, largest_end, computation, action);
  if (c.subgroup_high > largest_end) compile_error(0, kPanelSubGroupsAbove, {c.qn, c.subgroup_high});
  bool computed = (q.flags & kQfComputed) != 0;
  if (computed && (q.flags & kQfLetterR)) ++c.uques;
  if (computed) ++c.cques;
  c.computation_records += computation;
  c.max_clines = std::max(c.max_clines, computation);
  // For blocks 10 to 20 and then 1 to 5, t2 is 20 when highest_is_largest is set and 5 otherwise;
  // the second case can give the code order message below.
  q.t2 = static_cast<uint16_t>(c.highest_is_largest ? largest_end : last_end);
  if (q.groups > 0) c.highest_group_code = std::max<int>(c.highest_group_code, q.t2);
  if (last_end < largest_end && !c.highest_is_largest && c.order_warning) {
    if (setting_flag(kSettingQuietCodeOrder)) compile_say(kPanelCodeOrder, {c.qn});
    else compile_error(0, kPanelCodeOrder, {c.qn});
  }
  q.t3 = static_cast<uint16_t>(c.mask | ((action || (computed && !(q.flags & kQfLetterR))) ? mark_mask_of("T") : 0));
  std::string bytes;
  for (const ItemBuild& b : c.items) qitem_append(bytes, b.item);
  bytes += ' ';
  // Taken before the loop, which then writes the item bytes in pieces of one record each: 200
  // bytes with a record length of 128 take two records, and qindex names the first.
  uint32_t first = c.rec + 1;
  for (size_t at = 0; at < bytes.size(); at += static_cast<size_t>(c.image.length))
    c.image.put(next_record(), bytes.substr(at, static_cast<size_t>(c.image.length)));
  q.qindex = static_cast<uint16_t>(first);
  c.compiled.push_back(c.qn);
  // Has to come after walk_items, which sets the kQfCodes flag, and before c.qn is cleared.
  code_requirement();
  compile_at({});
  c.qn = 0;
  c.items.clear();
}

}  // namespace zq
