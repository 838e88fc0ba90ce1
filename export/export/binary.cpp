// Kind 7: card images as punched columns. Each column is two bytes: the
// first holds rows 12, 11, 0, 1, 2 and 3 in bits 5 to 0, the second rows 4
// to 9 in bits 5 to 0. A record is the record width's columns, with no
// line end.
#include <algorithm>
#include <array>
#include <initializer_list>

#include "casedata/answers/codechars.h"
#include "export/export/export_internal.h"

namespace zq {

namespace {

// A column's rows as 12 bits, row 12 the highest: 12, 11, 0, 1 .. 9.
uint16_t rows(std::initializer_list<int> punched) {
  uint16_t m = 0;
  for (int r : punched) {
    int index = r == 12 ? 0 : r == 11 ? 1 : r + 2;
    m = static_cast<uint16_t>(m | (1u << (11 - index)));
  }
  return m;
}

struct Punch {
  char c;
  uint16_t column;
};

std::vector<Punch> punch_table() {
  std::vector<Punch> t;
  for (int i = 0; i < 9; ++i) {
    t.push_back({static_cast<char>('A' + i), rows({12, i + 1})});
    t.push_back({static_cast<char>('J' + i), rows({11, i + 1})});
    t.push_back({static_cast<char>('a' + i), rows({12, 0, i + 1})});
    t.push_back({static_cast<char>('j' + i), rows({12, 11, i + 1})});
  }
  for (int i = 0; i < 8; ++i) {
    t.push_back({static_cast<char>('S' + i), rows({0, i + 2})});
    t.push_back({static_cast<char>('s' + i), rows({11, 0, i + 2})});
  }
  for (int d = 0; d <= 9; ++d) t.push_back({static_cast<char>('0' + d), rows({d})});
  const std::initializer_list<Punch> signs = {
      {'&', rows({12})},         {'-', rows({11})},        {'/', rows({0, 1})},      {'{', rows({12, 0})},
      {'}', rows({11, 0})},      {'~', rows({11, 0, 1})},  {'`', rows({12, 1, 8})},  {'!', rows({11, 2, 8})},
      {'@', rows({4, 8})},       {'#', rows({3, 8})},      {'$', rows({11, 3, 8})},  {'%', rows({0, 4, 8})},
      {'*', rows({11, 4, 8})},   {'(', rows({12, 5, 8})},  {')', rows({11, 5, 8})},  {'_', rows({0, 5, 8})},
      {'=', rows({6, 8})},       {'+', rows({12, 6, 8})},  {'\\', rows({0, 2, 8})},  {'|', rows({12, 2, 8})},
      {';', rows({11, 6, 8})},   {':', rows({2, 8})},      {'\'', rows({5, 8})},     {'"', rows({7, 8})},
      {',', rows({0, 3, 8})},    {'<', rows({0, 6, 8})},   {'.', rows({12, 3, 8})},  {'>', rows({0, 7, 8})},
      {'?', rows({12, 4, 8})}};
  t.insert(t.end(), signs.begin(), signs.end());
  return t;
}

using Columns = std::vector<uint16_t>;

Columns punched(const std::string& text) {
  Columns out;
  for (char ch : text) out.push_back(punch_code(ch));
  return out;
}

// The rows of the codes of one column, in the order codes take them.
constexpr std::array<int, 12> kCodeRows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 11, 12};

Columns binary_field(const ExportState& s, const ExportVar& v, const ExportCase& c, bool& overflow) {
  const ExportParams& p = s.params;
  size_t cols = static_cast<size_t>(v.columns);
  std::string a(export_answer_part(v, c));
  const CodeChars& cc = code_chars();
  bool empty = a.empty() || static_cast<uint8_t>(a[0]) == cc.blank ||
               (static_cast<uint8_t>(a[0]) >= cc.special_base && static_cast<uint8_t>(a[0]) < cc.special_base + 9);
  auto over = [&] {
    overflow = true;
    return Columns(cols, punch_code('?'));
  };
  if (v.type == ExportType::Text) {
    Columns t = empty ? Columns() : punched(export_plain_text(a));
    t.resize(cols, 0);
    return t;
  }
  if (v.type == ExportType::Positions) {
    Columns t(cols, 0);
    if (empty) return t;
    for (long n : export_numbers(a)) {
      if (n < 1 || n > v.width) return over();
      size_t k = static_cast<size_t>(n - 1);
      t[k / static_cast<size_t>(p.codes_per_column)] |=
          rows({kCodeRows[k % static_cast<size_t>(p.codes_per_column)]});
    }
    return t;
  }
  std::string digits;
  if (!empty && v.type == ExportType::Number) {
    digits = export_number_text(a, v);
  } else if (!empty) {
    std::vector<long> n = export_numbers(a);
    size_t k = v.mention > 0 ? static_cast<size_t>(v.mention - 1) : 0;
    if (k < n.size()) digits = std::to_string(n[k]);
  }
  if (digits.empty()) return Columns(cols, 0);
  if (digits.size() > cols) return over();
  return punched(std::string(cols - digits.size(), '0') + digits);
}

}  // namespace

uint16_t punch_code(char c) {
  static const std::vector<Punch> table = punch_table();
  for (const Punch& e : table)
    if (e.c == c) return e.column;
  return 0;
}

void cards_binary_case(ExportState& s, ExportFile& data, const ExportCase& c) {
  const ExportParams& p = s.params;
  size_t width = static_cast<size_t>(p.record_width), start = static_cast<size_t>(s.start);
  std::vector<Columns> cards;
  for (int k = 1; k <= s.cards; ++k) {
    Columns card = punched(cards_front(s, c.identifier, k, s.card_depth[static_cast<size_t>(k - 1)]));
    card.resize(width, 0);
    cards.push_back(card);
  }
  for (const ExportVar& v : s.vars) {
    bool overflow = false;
    Columns f = binary_field(s, v, c, overflow);
    if (overflow) s.overflows.emplace_back(c.identifier, v.question);
    size_t card = static_cast<size_t>(v.card - 1), col = static_cast<size_t>(v.column);
    for (uint16_t column : f) {
      if (col > width) {
        ++card;
        col = start;
      }
      if (card >= cards.size()) break;
      cards[card][col - 1] = column;
      ++col;
    }
  }
  std::string bytes;
  for (const Columns& card : cards)
    for (uint16_t column : card) {
      bytes += static_cast<char>((column >> 6) & 0x3F);
      bytes += static_cast<char>(column & 0x3F);
    }
  data.add(bytes);
}

}  // namespace zq
