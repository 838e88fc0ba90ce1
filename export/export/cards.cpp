// Card images: the column layout of the variables, the cards of a case
// and the column map. The card kinds (4, 5, 8, 9, 10, 11 in one unbounded
// record, 6 as one comma-separated record, 7 as punched binary columns)
// share the layout and the fields; they differ in the case's front part,
// the mark of an empty field and how a record ends.
#include <algorithm>

#include "casedata/answers/answers.h"
#include "casedata/answers/codechars.h"
#include "export/export/export_internal.h"
#include "shell/core/forms.h"

namespace zq {

namespace {

constexpr int kMsgMapOffset = 1052;
constexpr int kMsgMapHead = 1053;
constexpr int kMsgMapColumns = 1054;
constexpr int kMsgMapWidths = 1055;
constexpr int kMsgMapTotal = 1056;
constexpr int kMsgDataBegin = 926;
constexpr char kOverflow = '?';
constexpr int kKind6Widest = 800;

// The identifier's digits: the highest identifier's, with the adjustment
// of the kinds that have one (0 counts as 1), none with the flag.
int identifier_width(const ExportParams& p, long last_identifier) {
  int digits = export_digits(last_identifier);
  bool adjusted = p.kind == 4 || p.kind == 5 || p.kind == 7 || p.kind == 9 || p.kind == 10 || p.kind == 11;
  if (!adjusted) return digits;
  if (p.no_id) return 0;
  return std::max(1, digits + std::max(1, p.id_adjust) - 1);
}

// The card number's columns in the records: kind 9 follows it with a
// digit giving the loop depth.
int card_columns(const ExportParams& p) { return p.card_width + (p.kind == 9 && p.card_width > 0 ? 1 : 0); }

// The columns a variable's field takes.
int field_columns(const ExportParams& p, const ExportVar& v) {
  int w = std::max(1, v.width);
  if (v.type == ExportType::Positions) {
    if (p.kind == 7) return (w - 1) / p.codes_per_column + 1;
    if (p.kind == 5) return w / 10 + 1;  // columns of ten rows, position 0 among them
    if (p.kind == 6) return 2 * w;       // each position a field of its own
  }
  return p.kind == 6 ? w + 1 : w;        // kind 6: the separator ahead of each field
}

bool empty_answer(const std::string& a) {
  const CodeChars& cc = code_chars();
  return a.empty() || static_cast<uint8_t>(a[0]) == cc.blank ||
         (static_cast<uint8_t>(a[0]) >= cc.special_base && static_cast<uint8_t>(a[0]) < cc.special_base + 9);
}

// The mark of a field without a value: blanks in kinds 9 and 10 (and for
// texts in the card kinds), "0" in kind 6, else the fill character.
char empty_mark(const ExportParams& p, bool text) {
  if (p.kind == 6) return text ? ' ' : '0';
  if (text || p.kind == 9 || p.kind == 10 || p.kind == 7) return ' ';
  return p.fill ? p.fill : ' ';
}

// Kind 5's positions as columns of ten rows: "(" and the row digit of
// each position that holds "1", ")(" between columns, ")".
std::string punch_list(const std::string& positions) {
  std::string out = "(";
  for (size_t i = 0; i < positions.size(); ++i) {
    if (i && i % 10 == 0) out += ")(";
    if (positions[i] == '1') out += static_cast<char>('0' + i % 10);
  }
  return out + ")";
}

std::string positions_field(const ExportParams& p, const ExportVar& v, const std::string& a, bool& overflow) {
  size_t w = static_cast<size_t>(std::max(1, v.width));
  bool none = empty_answer(a);
  size_t lead = p.kind == 5 ? 1 : 0;  // kind 5 counts from position 0
  std::string t(w + lead, p.kind == 6 ? '0' : none ? ' ' : (p.fill ? p.fill : '0'));
  for (long n : none ? std::vector<long>() : export_numbers(a)) {
    if (n < 1 || n > static_cast<long>(w)) {
      overflow = true;
      return std::string(static_cast<size_t>(field_columns(p, v)), kOverflow);
    }
    t[static_cast<size_t>(n - 1) + lead] = '1';
  }
  if (p.kind == 5) return punch_list(t);
  if (p.kind == 6) {
    std::string out;
    for (char ch : t) out += std::string(",") + ch;
    return out;
  }
  return t;
}

// A punched code: as many blank columns as whole twelves below it, then
// its row's character; blanks for no code, overflow marks past the field.
std::string punched(const std::vector<long>& n, size_t k, size_t w, bool& overflow) {
  std::string t(w, ' ');
  if (k >= n.size()) return t;
  if (n[k] < 1 || static_cast<size_t>(n[k] - 1) / 12 >= w) {
    overflow = true;
    return std::string(w, kOverflow);
  }
  t[static_cast<size_t>(n[k] - 1) / 12] = "1234567890-&"[(n[k] - 1) % 12];
  return t;
}

// The field of a variable, its columns exactly (kind 5's punch lists
// excepted); overflow set when the value is wider than the field (the
// field is then all overflow marks).
std::string card_field(const ExportParams& p, const ExportVar& v, const ExportCase& c, bool& overflow) {
  size_t w = static_cast<size_t>(std::max(1, v.width));
  std::string a(export_answer_part(v, c));
  bool empty = empty_answer(a);
  std::string sep = p.kind == 6 ? "," : "";
  auto over = [&] {
    overflow = true;
    return sep + std::string(w, kOverflow);
  };
  char blank = empty_mark(p, false);
  switch (v.type) {
    case ExportType::Text: {
      std::string t = empty ? std::string() : export_plain_text(a);
      t.resize(w, ' ');
      return sep + t;
    }
    case ExportType::Positions: return positions_field(p, v, a, overflow);
    case ExportType::Number: {
      std::string n = empty ? std::string() : export_number_text(a, v);
      if (n.empty()) return sep + std::string(w, p.kind == 4 || p.kind == 11 ? blank : empty_mark(p, true));
      if (n.size() > w) return over();
      return sep + std::string(w - n.size(), p.fill && p.kind != 6 ? p.fill : '0') + n;
    }
    case ExportType::Flag: {
      std::vector<long> n = export_numbers(a);
      return sep + (std::find(n.begin(), n.end(), v.code) != n.end() ? "1" : std::string(1, blank));
    }
    default: {
      std::vector<long> n = empty ? std::vector<long>() : export_numbers(a);
      size_t k = v.mention > 0 ? static_cast<size_t>(v.mention - 1) : 0;
      if (v.punch) return punched(n, k, w, overflow);
      if (k >= n.size()) return sep + std::string(w, blank);
      std::string t = std::to_string(n[k]);
      if (t.size() > w) return over();
      char pad = p.kind == 6 || !p.fill ? ' ' : p.fill;
      return sep + std::string(w - t.size(), pad) + t;
    }
  }
}

std::string at_column(std::string line, size_t column, const std::string& text) {
  if (line.size() < column - 1) line.resize(column - 1, ' ');
  return line + text;
}

}  // namespace

std::string cards_front(const ExportState& s, long identifier, int card, int depth) {
  const ExportParams& p = s.params;
  std::string id = s.id_width > 0 ? export_zeros(identifier, static_cast<size_t>(s.id_width)) : std::string();
  std::string number =
      p.card_width > 0 ? export_zeros(p.first_card + card - 1, static_cast<size_t>(p.card_width)) : std::string();
  if (p.kind == 9 && p.card_width > 0) number += static_cast<char>('0' + std::min(depth, 9));
  std::string front = p.card_first ? number + id : id + number;
  front.resize(static_cast<size_t>(std::max(0, s.start - 1)), ' ');
  return front;
}

bool cards_layout(ExportState& s, long last_identifier) {
  const ExportParams& p = s.params;
  s.id_width = identifier_width(p, last_identifier);
  s.start = s.id_width + card_columns(p) + 1;
  // Kind 5's own start column, except in mode CARDS, whose keys follow
  // the card number.
  if (p.kind == 5 && p.mode != kExportModeCards && p.start_column > s.start) s.start = p.start_column;
  // Kind 6 is one record of whatever its fields take, up to 800 columns.
  int width = p.kind == 6 ? 32000 : p.record_width;
  int card = 1, col = s.start, start = s.start;
  s.card_depth.assign(1, -1);
  // A record must hold its front part (and a block's keys) and a column:
  // the columns needed when it cannot.
  auto too_narrow = [&](int first) {
    if (first <= width) return false;
    s.line_width = first;
    return true;
  };
  if (too_narrow(start)) return false;
  int block = 0, widest = 0;
  for (ExportVar& v : s.vars) {
    // A loop's block begins a card of its own, its keys after the card
    // number, and every further card of the block repeats them.
    if (v.block != block) {
      block = v.block;
      ExportBlock& b = s.blocks[static_cast<size_t>(block - 1)];
      if (card > 1 || col > s.start) {
        ++card;
        s.card_depth.push_back(-1);
      }
      b.first_card = card;
      start = s.start + b.key_columns();
      col = s.start;
      if (too_narrow(start)) return false;
    }
    if (v.key) {
      v.card = card;
      v.column = col;
      v.columns = v.width;
      col += v.width;
      continue;
    }
    int w = field_columns(p, v);
    v.columns = w;
    if (col + w - 1 > width && w <= width - start + 1) {
      ++card;
      col = start;
      s.card_depth.push_back(-1);
    }
    v.card = card;
    v.column = col;
    if (s.card_depth.back() < 0) s.card_depth.back() = static_cast<int>(v.heads.size());
    col += w;
    widest = std::max(widest, col - 1);
    while (col > width + 1) {
      col = start + (col - width - 1);
      ++card;
      s.card_depth.push_back(static_cast<int>(v.heads.size()));
    }
  }
  s.cards = card;
  for (size_t k = 0; k < s.blocks.size(); ++k)
    s.blocks[k].cards = (k + 1 < s.blocks.size() ? s.blocks[k + 1].first_card : card + 1) - s.blocks[k].first_card;
  // One unbounded record: as long as its fields; with a loop's cards
  // beside it, as long as the widest of them.
  s.line_width = card == 1 ? col - 1 : p.kind == 9 || p.kind == 11 ? widest : width;
  for (int& d : s.card_depth) d = std::max(d, 0);
  if (p.kind == 6 && s.line_width > kKind6Widest) return false;
  if (p.card_width > 0 && export_digits(p.first_card + s.cards - 1) > p.card_width) return false;
  return true;
}

namespace {

// The cards of one case being filled: their lines, the last column used
// on each, and kind 5's punch-list groups.
struct CaseCards {
  std::vector<std::string> cards;
  std::vector<size_t> used;
  std::vector<std::vector<std::pair<size_t, std::string>>> groups;
};

// The cards numbered first .. first + count - 1 with their front parts,
// the keys (the codes of a block's iteration) after them.
CaseCards fresh_cards(const ExportState& s, long identifier, int first, int count, size_t width,
                      const std::string& keys) {
  CaseCards cc;
  size_t start = static_cast<size_t>(s.start);
  cc.cards.resize(static_cast<size_t>(std::max(0, count)));
  cc.used.assign(cc.cards.size(), start - 1 + keys.size());
  cc.groups.resize(cc.cards.size());
  for (size_t k = 0; k < cc.cards.size(); ++k) {
    int card = first + static_cast<int>(k);
    cc.cards[k] = cards_front(s, identifier, card, s.card_depth[static_cast<size_t>(card - 1)]) + keys +
                  std::string(width, ' ');
  }
  return cc;
}

// A variable's field in its columns of the case's cards (`first`: the
// number of the first of them).
void place(ExportState& s, CaseCards& cc, int first, size_t width, size_t start, const ExportVar& v,
           const ExportCase& c) {
  const ExportParams& p = s.params;
  // Mode GIVEN: an iteration the case did not take is left blank.
  if (v.mode == kExportModeGiven && !v.heads.empty() && !export_iteration_taken(v, c)) return;
  bool overflow = false;
  std::string f = card_field(p, v, c, overflow);
  if (overflow) s.overflows.emplace_back(c.identifier, v.question);
  size_t card = static_cast<size_t>(v.card - first), col = static_cast<size_t>(v.column);
  std::vector<std::string>& cards = cc.cards;
  if (p.kind == 5 && v.type == ExportType::Positions && !overflow) {
    for (size_t from = 0; from < f.size() && card < cards.size(); ++col) {
      size_t close = f.find(')', from);
      if (col > width) ++card, col = start;
      if (card >= cards.size()) break;
      cc.groups[card].emplace_back(col, f.substr(from, close + 1 - from));
      if (col > cards[card].size()) cards[card].resize(col, ' ');
      cc.used[card] = std::max(cc.used[card], col);
      from = close + 1;
    }
    return;
  }
  for (char ch : f) {
    if (col > width) {
      ++card;
      col = start;
    }
    if (card >= cards.size()) break;
    if (col > cards[card].size()) cards[card].resize(col, ' ');
    cards[card][col - 1] = ch;
    cc.used[card] = std::max(cc.used[card], col);
    ++col;
  }
}

// The cards written: kinds 4, 6 and 8 keep whole records; the others end
// a record after its last field.
void write_cards(const ExportParams& p, CaseCards& cc, size_t width, ExportFile& data) {
  bool whole = p.kind == 4 || p.kind == 6 || p.kind == 8;
  for (size_t k = 0; k < cc.cards.size(); ++k) {
    std::string& card = cc.cards[k];
    card.resize(whole ? std::max(width, cc.used[k]) : cc.used[k]);
    // The groups from the last, so that the columns before them stay put.
    for (auto g = cc.groups[k].rbegin(); g != cc.groups[k].rend(); ++g) card.replace(g->first - 1, 1, g->second);
    data.line(card);
  }
}

}  // namespace

void cards_case(ExportState& s, ExportFile& data, const ExportCase& c) {
  const ExportParams& p = s.params;
  if (p.kind == 7) {
    cards_binary_case(s, data, c);
    return;
  }
  bool one_record = p.kind == 11 || p.kind == 9 || p.kind == 6;
  size_t width = static_cast<size_t>(one_record ? s.line_width : p.record_width);
  size_t start = static_cast<size_t>(s.start);
  int own = s.blocks.empty() ? s.cards : s.blocks.front().first_card - 1;
  CaseCards cc = fresh_cards(s, c.identifier, 1, own, width, "");
  for (const ExportVar& v : s.vars)
    if (v.block == 0) place(s, cc, 1, width, start, v, c);
  write_cards(p, cc, width, data);
  // Each loop's cards, once for each iteration the case took.
  for (size_t b = 0; b < s.blocks.size(); ++b) {
    const ExportBlock& block = s.blocks[b];
    ExportVar probe;
    probe.heads = block.heads;
    for (const std::vector<int>& it : block.iterations) {
      probe.iteration = it;
      if (!export_iteration_taken(probe, c)) continue;
      std::string keys;
      for (size_t k = 0; k < it.size(); ++k) keys += export_zeros(it[k], static_cast<size_t>(block.key_widths[k]));
      CaseCards bc = fresh_cards(s, c.identifier, block.first_card, block.cards, width, keys);
      for (const ExportVar& v : s.vars) {
        if (v.block != static_cast<int>(b) + 1 || v.key) continue;
        ExportVar w = v;
        std::copy(it.begin(), it.end(), w.iteration.begin());
        place(s, bc, block.first_card, width, start + keys.size(), w, c);
      }
      write_cards(p, bc, width, b < s.block_data.size() ? *s.block_data[b] : data);
    }
  }
}

void cards_setup(ExportState& s, ExportFile& map) {
  const ExportParams& p = s.params;
  bool placed = p.kind != 6;  // kind 6's fields are told by their order alone
  map.line(msg_line(kMsgMapOffset, 0) + " " + std::to_string(1 - s.start));
  map.line(msg_line(kMsgMapHead, 0) + std::string(32, ' ') + msg_line(kMsgMapColumns, 0));
  map.line(std::string(48, ' ') + msg_line(kMsgMapWidths, 0) + std::string(19, ' ') + msg_line(kMsgMapTotal, 0));
  for (size_t i = 0; i < s.vars.size();) {
    const ExportVar& v = s.vars[i];
    size_t fields = export_mentions(s.vars, i);
    int w = v.columns;
    if (v.type == ExportType::Positions && p.kind == 6) {
      fields = static_cast<size_t>(v.width);
      w = 2;
    }
    std::string stem = export_group_stem(s.vars, i);
    std::string name = (stem.empty() ? v.name : stem) + " -" + v.label;
    if (name.size() > 38) name.resize(38);
    std::string line = name;
    if (placed) {
      line = at_column(line, 40, " " + std::to_string(v.card));
      line = at_column(line, 48, " " + std::to_string(v.column));
    }
    line = at_column(line, 56, " " + std::to_string(w));
    line = at_column(line, 64, " " + std::to_string(fields));
    line = at_column(line, 72, " " + std::to_string(w * static_cast<int>(fields)));
    map.line(line);
    i += export_mentions(s.vars, i);
  }
  if (p.kind == 4 && p.map_mode == 0) map.line(msg_line(kMsgDataBegin, 0));
}

}  // namespace zq
