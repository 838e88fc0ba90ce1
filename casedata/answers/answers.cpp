/*
 * Finds where a question's answer lies and reads numbers, texts, codes and ranks out of it. One
 * shared state holds the override, the analysis tables and the engine's callbacks, and its flags
 * decide on each call which source is in force. Place lookup and source text test the flags in the
 * same order, so a start and length belong to the text they are applied to. The readers below work
 * on plain views and use the state only through the current code characters. Set the state and the
 * job's code characters before reading; a view into the override text does not outlive a change of
 * that text.
 */
#include "casedata/answers/answers.h"

#include <algorithm>
#include <vector>

#include "casedata/answers/codechars.h"

namespace zq {

namespace {

AnswersState g_answers;

constexpr int kRankQuestions = 10000;

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

// The override's position of qn: its start (1-based) and length.
void override_place(int qn, int& start, int& length) {
  // Start 1 with length 0 is the form of "no field", which field_at turns into an empty view.
  start = 1;
  length = 0;
  // The callback writes straight into start and length, so a refusal sets both back in case it had
  // already changed them.
  if (g_answers.callback && !g_answers.callback(qn, start, length)) {
    start = 1;
    length = 0;
  }
}

// Both tables must be present and hold an entry for qn; place_of indexes them without a further
// check.
bool in_tables(int qn) { return g_answers.data_pos && g_answers.data_len && qn >= 0 && qn < g_answers.table_count; }

// Digits from pos: their value (wrapping in 32 bits) into v, and the real.
void read_digits(std::string_view f, size_t& pos, uint32_t& v, double& real) {
  while (pos < f.size() && is_digit(static_cast<unsigned char>(f[pos]))) {
    // Unsigned arithmetic makes overflow wrap in a defined way while real keeps the size:
    // 4294967297 leaves 1 in v and 4294967297.0 in real.
    v = v * 10 + static_cast<uint32_t>(f[pos] - '0');
    real = real * 10 + (f[pos] - '0');
    ++pos;
  }
}

int terminator_at(std::string_view f, size_t pos) {
  if (pos >= f.size()) return 0;
  auto c = static_cast<unsigned char>(f[pos]);
  int code = 0;
  // A loop field character comes back as its code, not its byte: in set 0 the byte 0xC1 gives 65.
  // The value 0 means the field has ended.
  return is_loop_field_char(c, &code) ? code : c;
}

// After a terminator '*' or '.': the fill that belongs to the same item.
void skip_fill(std::string_view f, size_t& pos, int& terminator) {
  // Each round moves on by at least one byte and the end of the field gives 0, so the loop ends.
  // In "3*--12," the fill runs over the star, both minus signs and 12, and stops at the comma.
  while (terminator == '*' || terminator == '.' || terminator == '-' || terminator == 'X' || terminator == ' ') {
    ++pos;
    uint32_t ignored = 0;
    double ignored_real = 0;
    read_digits(f, pos, ignored, ignored_real);
    terminator = terminator_at(f, pos);
  }
}

}  // namespace

AnswersState& answers_state() { return g_answers; }
// Drops the callbacks, tables and override together; views into the old override text are invalid
// afterwards.
void answers_reset() { g_answers = AnswersState{}; }

std::string_view answer_source_text(int qn) {
  if (g_answers.overridden) return g_answers.override_text;
  if (g_answers.analysis) return g_answers.case_text;
  return g_answers.source.answer ? g_answers.source.answer(qn) : std::string_view{};
}

namespace {

// The 1-based start and the length of qn's field, by the source in force.
struct Place {
  int start = 1, length = 0;
};
Place place_of(int qn) {
  Place p;
  if (g_answers.overridden) {
    override_place(qn, p.start, p.length);
  } else if (g_answers.analysis) {
    // A question outside the tables keeps the default place and so reads as empty.
    if (in_tables(qn)) p = {g_answers.data_pos[qn], g_answers.data_len[qn]};
  } else {
    std::string_view a = answer_source_text(qn);
    bool ended = !a.empty() && static_cast<unsigned char>(a.back()) == code_chars().end;
    // The engine's string is the whole text, so the start stays 1 and only the length needs
    // working out: "12^" in set 0 gives 2.
    p.length = static_cast<int>(a.size()) - (ended ? 1 : 0);
  }
  return p;
}

std::string_view field_at(std::string_view text, Place p) {
  // The start is checked before 1 is taken off and cast, as a zero would wrap to a huge offset. A
  // length that runs past the text is cut by substr.
  if (p.start < 1 || p.length <= 0 || static_cast<size_t>(p.start - 1) >= text.size()) return {};
  return text.substr(static_cast<size_t>(p.start - 1), static_cast<size_t>(p.length));
}

}  // namespace

int answer_loop_field(int qn) { return place_of(qn).start; }
int answer_item_pos(int qn) { return place_of(qn).length; }

std::string_view answer_field(int qn) {
  // The first two sources hold many fields in one text and need a place; the engine's string is
  // already one field.
  if (g_answers.overridden || g_answers.analysis) return field_at(answer_source_text(qn), place_of(qn));
  // The engine's answer, asked for once: the whole string but its end mark.
  std::string_view a = g_answers.source.answer ? g_answers.source.answer(qn) : std::string_view{};
  if (!a.empty() && static_cast<unsigned char>(a.back()) == code_chars().end) a.remove_suffix(1);
  return a;
}

int answer_last_item(int qn) {
  Place p = place_of(qn);
  int start = p.start;
  std::string_view f = field_at(answer_source_text(qn), p);
  const char quote = static_cast<char>(code_chars().quote);
  // Going backwards, the first loop field character met is the field's last. With start 10 and a
  // field of '1', a loop field character and '2', the hit is at index 1 and the result is 12, the
  // position of the '2'.
  for (size_t i = f.size(); i-- > 0;) {
    if (f[i] == quote) {
      // A text is passed over whole; one that opens the field leaves none.
      size_t open = i == 0 ? std::string_view::npos : f.rfind(quote, i - 1);
      if (i == 0 || open == 0) return start;
      // The loop's own decrement then steps to the byte before the opening quote. A quote without
      // a partner is passed over like an ordinary byte.
      if (open != std::string_view::npos) i = open;
      continue;
    }
    if (is_loop_field_char(static_cast<unsigned char>(f[i]))) return start + static_cast<int>(i) + 1;
  }
  return start;
}

int filter_question_map(int qn) {
  const AnswerSource& s = g_answers.source;
  if (qn == 0) return 0;
  // With offset 12 and position 15, 10 is below 15 and question 3 becomes 13; at position 10 the
  // test fails and 3 stays 3.
  if (s.block_offset != 0 && s.block_offset - 2 < s.current_position) return qn + s.block_offset - 2;
  return qn;
}

std::string_view filter_field(int qn) { return answer_field(filter_question_map(qn)); }

// Each call leaves the cursor behind the number it read, so repeated calls walk the field. The
// number is written only when one is found; on false it keeps its old content.
bool answer_next_number(AnswerCursor& c, AnswerNumber& n) {
  const CodeChars& cc = code_chars();
  std::string_view f = c.field;
  while (c.pos < f.size()) {
    auto b = static_cast<unsigned char>(f[c.pos]);
    // The cursor stays on the end mark, so further calls return false as well.
    if (b == cc.end) return false;
    if (b == cc.quote) {
      size_t close = f.find(static_cast<char>(cc.quote), c.pos + 1);
      // Digits inside a text are not numbers; a text that is never closed takes the rest of the
      // field with it.
      c.pos = close == std::string_view::npos ? f.size() : close + 1;
      continue;
    }
    // A minus is a sign only directly before a digit and where an item may begin. In "5-3" it is
    // passed as the terminator of 5, so the next number is 3, while "5,-3" gives -3.
    bool sign = b == '-' && c.pos + 1 < f.size() && is_digit(static_cast<unsigned char>(f[c.pos + 1]));
    if (!is_digit(b) && !sign) {
      ++c.pos;
      continue;
    }
    n = AnswerNumber{};
    if (sign) ++c.pos;
    uint32_t v = 0;
    read_digits(f, c.pos, v, n.real);
    n.is_real = sign;
    // A point needs a digit behind it to start a fraction; otherwise it is left as the terminator
    // and may open a fill.
    if (c.pos + 1 < f.size() && f[c.pos] == '.' && is_digit(static_cast<unsigned char>(f[c.pos + 1]))) {
      uint32_t ignored = 0;
      double fraction = 0;
      size_t at = ++c.pos;
      read_digits(f, c.pos, ignored, fraction);
      // The fraction was read as a whole number and is divided by ten once per digit: in "12.25"
      // the 25 becomes 0.25, real is 12.25 and value stays 12.
      for (size_t k = at; k < c.pos; ++k) fraction /= 10;
      n.real += fraction;
      n.is_real = true;
    }
    // Negating in unsigned form avoids signed overflow, also for 2147483648.
    n.value = static_cast<int32_t>(sign ? 0u - v : v);
    if (sign) n.real = -n.real;
    n.terminator = terminator_at(f, c.pos);
    if (n.terminator == '*' || n.terminator == '.') skip_fill(f, c.pos, n.terminator);
    // The terminator is passed, unless it ends the answer or opens a text.
    if (c.pos < f.size() && static_cast<unsigned char>(f[c.pos]) != cc.end &&
        static_cast<unsigned char>(f[c.pos]) != cc.quote)
      ++c.pos;
    return true;
  }
  return false;
}

int answer_item_count(std::string_view f) {
  const CodeChars& cc = code_chars();
  if (f.empty() || static_cast<unsigned char>(f[0]) == cc.blank) return 0;
  int items = 1;
  bool in_text = false;
  for (char ch : f) {
    auto b = static_cast<unsigned char>(ch);
    // List separators and end marks count only outside texts: 1,2,"a,b" has three items. The
    // closing quote itself falls through and matches neither.
    if (b == cc.quote) in_text = !in_text;
    if (in_text) continue;
    if (b == cc.end) break;
    if (b == cc.list) ++items;
  }
  return items;
}

std::string_view answer_iteration(std::string_view a, int k) {
  const char end = static_cast<char>(code_chars().end);
  size_t from = 0;
  // A k below 2 takes the first part. In set 0 "1^2^" gives "2" for k = 2 and nothing for k = 3;
  // an empty part in the middle looks the same as a missing one.
  for (int i = 1; i < k; ++i) {
    size_t at = a.find(end, from);
    if (at == std::string_view::npos) return {};
    from = at + 1;
  }
  if (from >= a.size()) return {};
  size_t to = a.find(end, from);
  return a.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from);
}

int answer_iteration_count(std::string_view a) {
  if (a.empty()) return 0;
  int parts = static_cast<int>(std::count(a.begin(), a.end(), static_cast<char>(code_chars().end)));
  // A last part without its end mark still counts: "1^2" and "1^2^" both give 2.
  return static_cast<unsigned char>(a.back()) == code_chars().end ? parts : parts + 1;
}

namespace {

// The characters of sets are alternatives, and one match is enough. A, a, N, Q and R name classes
// and cannot be listed as literals; other characters stand for themselves.
bool class_member(unsigned char b, std::string_view sets) {
  for (char ch : sets) {
    switch (ch) {
      case 'A': if (b >= 'A' && b <= 'Z') return true; break;
      case 'a': if (b >= 'a' && b <= 'z') return true; break;
      case 'N': if (is_digit(b)) return true; break;
      case 'Q': if (b == code_chars().quote) return true; break;
      case 'R': if (b == 10) return true; break;
      default: if (b == static_cast<unsigned char>(ch)) return true; break;
    }
  }
  return false;
}

bool class_test(std::string_view f, std::string_view sets) {
  const unsigned char quote = code_chars().quote;
  for (size_t i = 0; i < f.size(); ++i) {
    auto b = static_cast<unsigned char>(f[i]);
    if (b == quote) {
      size_t close = f.find(static_cast<char>(quote), i + 1);
      // The bytes before an unclosed text have already passed, and the rest is not tested.
      if (close == std::string_view::npos) break;
      i = close;
      continue;
    }
    // Bytes from 128 up pass whatever the classes are, and an empty field passes too.
    if (b < 128 && !class_member(b, sets)) return false;
  }
  return true;
}

bool matches_at(std::string_view f, std::string_view p, size_t at) {
  if (at + p.size() > f.size()) return false;
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] != '?' && upper(static_cast<unsigned char>(p[i])) != upper(static_cast<unsigned char>(f[at + i])))
      return false;
  return true;
}

bool pattern_test(std::string_view f, std::string_view p, bool at_start) {
  // An empty pattern or one of question marks alone matches any field, even one shorter than the
  // pattern or empty.
  if (p.find_first_not_of('?') == std::string_view::npos) return true;
  if (f.empty()) return false;
  if (at_start) return matches_at(f, p, 0);
  // The sum is compared instead of a difference, which would wrap when the pattern is longer than
  // the field.
  for (size_t at = 0; at + p.size() <= f.size(); ++at)
    if (matches_at(f, p, at)) return true;
  return false;
}

bool special_test(std::string_view f, int n) {
  const CodeChars& cc = code_chars();
  // Only the part before the first text is searched; without a quote, min turns npos into the full
  // size.
  std::string_view part = f.substr(0, std::min(f.size(), f.find(static_cast<char>(cc.quote))));
  if (part.size() > 1 && static_cast<unsigned char>(part[0]) == cc.blank) part.remove_prefix(1);
  // In set 0 special code 5 is looked up as the byte 0xD4.
  return part.find(static_cast<char>(n + cc.special_base - 1)) != std::string_view::npos;
}

}  // namespace

bool answer_text_test(std::string_view f, const TextTest& t) {
  const CodeChars& cc = code_chars();
  switch (t.kind) {
    case TextTestKind::Answered: return !f.empty() && static_cast<unsigned char>(f[0]) != cc.blank;
    case TextTestKind::HasText: return f.find(static_cast<char>(cc.quote)) != std::string_view::npos;
    case TextTestKind::Special: return special_test(f, t.special);
    case TextTestKind::Pattern: break;
  }
  // A leading field mark selects the class test: in set 0 "|AN" accepts AB12 and refuses Ab12.
  if (!t.value.empty() && static_cast<unsigned char>(t.value[0]) == cc.field) return class_test(f, t.value.substr(1));
  return pattern_test(f, t.value, t.at_start);
}

namespace {

// Counts of the answer's code characters per level.
void level_counts(std::string_view a, int counts[8]) {
  const CodeChars& cc = code_chars();
  // The default highest code 68 gives five characters, which in set 0 are 0xC0 to 0xC4 and fill
  // levels 0 to 4.
  int n = std::clamp(cc.highest_loop_code - 63, 1, kCodeChars);
  std::fill(counts, counts + 8, 0);
  for (char ch : a) {
    auto b = static_cast<unsigned char>(ch);
    if (std::find(cc.codes, cc.codes + n, b) != cc.codes + n) ++counts[b & 7];
  }
}

// The listed question numbers: numbers, and ranges written with TO.
std::vector<int> rank_list(std::string_view list, char to) {
  std::vector<bool> listed(kRankQuestions + 1, false);
  size_t i = 0;
  int last = -1;
  bool range = false;
  while (i < list.size()) {
    if (!is_digit(static_cast<unsigned char>(list[i]))) {
      // The TO character must stand directly before the second number, as any other character
      // clears the range again. After "3T7" with 'T' as TO, 3 is listed and the range adds 4 to 7.
      range = list[i] == to && last > 0;
      ++i;
      continue;
    }
    int v = 0;
    while (i < list.size() && is_digit(static_cast<unsigned char>(list[i]))) v = std::min(v * 10 + (list[i++] - '0'), kRankQuestions + 1);
    // A range starts behind its first number, which is already listed. A falling range adds
    // nothing, and numbers above the limit, held at one past it, are never listed.
    for (int q = range ? last + 1 : v; q <= v && q <= kRankQuestions; ++q)
      if (q > 0) listed[static_cast<size_t>(q)] = true;
    last = v;
    range = false;
  }
  std::vector<int> out;
  for (int q = 1; q <= kRankQuestions; ++q)
    if (listed[static_cast<size_t>(q)]) out.push_back(q);
  return out;
}

}  // namespace

int answer_code_level(std::string_view a) {
  int counts[8];
  level_counts(a, counts);
  for (int l = 7; l >= 0; --l)
    if (counts[l]) return l;
  return -1;
}

bool rank_pair_conflict(std::string_view a, std::string_view b) {
  int ca[8], cb[8];
  level_counts(a, ca);
  level_counts(b, cb);
  for (int l = 0; l < 8; ++l)
    if (ca[l] && cb[l] && ca[l] != cb[l]) return true;
  return false;
}

int rank_unique_check(std::string_view list, char to) {
  if (g_answers.analysis) return 0;
  std::vector<int> qs = rank_list(list, to);
  if (qs.empty()) return 0;
  // The list ascends and the comparison is strict, so among equal levels the lowest question
  // number stays the reference.
  int reference = qs.front();
  for (int q : qs)
    if (answer_code_level(answer_field(q)) > answer_code_level(answer_field(reference))) reference = q;
  for (int q : qs)
    if (q != reference && rank_pair_conflict(answer_field(reference), answer_field(q))) return 1;
  return 0;
}

bool answer_item_kept(std::string_view item) {
  return item.size() >= 2 && static_cast<uint8_t>(item[0]) == code_chars().blank && item[1] == ';';
}

// Only the blank mark is added here, so the answers must begin with ';' for answer_item_kept to
// recognise the result.
std::string answer_item_keep(std::string_view answers) {
  return std::string(1, static_cast<char>(code_chars().blank)) + std::string(answers);
}

}  // namespace zq
