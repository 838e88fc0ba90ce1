// Card images: the column layout of the variables, the cards of a case
// and the column map.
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

std::string zeros(long n, int width) {
  std::string t = std::to_string(n);
  return t.size() >= static_cast<size_t>(width) ? t.substr(t.size() - static_cast<size_t>(width))
                                                 : std::string(static_cast<size_t>(width) - t.size(), '0') + t;
}

int start_column(const ExportState& s) { return s.id_width + s.params.card_width + 1; }

// The field of a variable, exactly its width; overflow set when the value
// is wider than the field (the field is then all overflow marks).
std::string card_field(const ExportVar& v, const ExportCase& c, char fill, bool& overflow) {
  size_t w = static_cast<size_t>(std::max(1, v.width));
  std::string a = export_answer_part(v, c);
  const CodeChars& cc = code_chars();
  bool empty = a.empty() || static_cast<uint8_t>(a[0]) == cc.blank ||
               (static_cast<uint8_t>(a[0]) >= cc.special_base && static_cast<uint8_t>(a[0]) < cc.special_base + 9);
  auto over = [&] {
    overflow = true;
    return std::string(w, kOverflow);
  };
  switch (v.type) {
    case ExportType::Text: {
      std::string t = empty ? std::string() : export_plain_text(a);
      t.resize(w, ' ');
      return t;
    }
    case ExportType::Positions: {
      std::string t(w, empty ? ' ' : fill);
      for (long n : export_numbers(a)) {
        if (n < 1 || n > static_cast<long>(w)) return over();
        t[static_cast<size_t>(n - 1)] = '1';
      }
      return t;
    }
    case ExportType::Number: {
      std::string n = empty ? std::string() : export_number_text(a, v);
      if (n.empty()) return std::string(w, fill);
      if (n.size() > w) return over();
      return std::string(w - n.size(), fill) + n;
    }
    case ExportType::Flag: {
      std::vector<long> n = export_numbers(a);
      return std::find(n.begin(), n.end(), v.code) != n.end() ? "1" : std::string(1, fill);
    }
    default: {
      std::vector<long> n = empty ? std::vector<long>() : export_numbers(a);
      size_t k = v.mention > 0 ? static_cast<size_t>(v.mention - 1) : 0;
      if (k >= n.size()) return std::string(w, fill);
      std::string t = std::to_string(n[k]);
      if (t.size() > w) return over();
      return std::string(w - t.size(), fill) + t;
    }
  }
}

std::string at_column(std::string line, size_t column, const std::string& text) {
  if (line.size() < column - 1) line.resize(column - 1, ' ');
  return line + text;
}

}  // namespace

void cards_layout(ExportState& s, long last_identifier) {
  const ExportParams& p = s.params;
  s.id_width = export_digits(last_identifier);
  int start = start_column(s), width = p.record_width;
  int card = 1, col = start;
  for (ExportVar& v : s.vars) {
    int w = std::max(1, v.width);
    if (col + w - 1 > width && w <= width - start + 1) {
      ++card;
      col = start;
    }
    v.card = card;
    v.column = col;
    col += w;
    while (col > width + 1) {
      col = start + (col - width - 1);
      ++card;
    }
  }
  s.cards = card;
  // One unbounded record (kind 11): as long as its fields.
  s.line_width = card == 1 ? col - 1 : width;
}

void cards_case(ExportState& s, ExportFile& data, const ExportCase& c) {
  const ExportParams& p = s.params;
  size_t width = static_cast<size_t>(p.kind == 11 ? s.line_width : p.record_width);
  size_t start = static_cast<size_t>(start_column(s));
  std::vector<std::string> cards(static_cast<size_t>(s.cards), std::string(width, ' '));
  for (size_t k = 0; k < cards.size(); ++k)
    cards[k].replace(0, start - 1, zeros(c.identifier, s.id_width) + zeros(static_cast<long>(k) + 1, p.card_width));
  for (const ExportVar& v : s.vars) {
    bool overflow = false;
    std::string f = card_field(v, c, p.fill, overflow);
    if (overflow) s.overflows.emplace_back(c.identifier, v.question);
    size_t card = static_cast<size_t>(v.card - 1), col = static_cast<size_t>(v.column);
    for (char ch : f) {
      if (col > width) {
        ++card;
        col = start;
      }
      if (card < cards.size()) cards[card][col - 1] = ch;
      ++col;
    }
  }
  for (const std::string& card : cards) data.line(card);
}

void cards_setup(ExportState& s, ExportFile& map) {
  map.line(msg_line(kMsgMapOffset, 0) + " " + std::to_string(1 - start_column(s)));
  map.line(msg_line(kMsgMapHead, 0) + std::string(32, ' ') + msg_line(kMsgMapColumns, 0));
  map.line(std::string(48, ' ') + msg_line(kMsgMapWidths, 0) + std::string(19, ' ') + msg_line(kMsgMapTotal, 0));
  for (size_t i = 0; i < s.vars.size();) {
    const ExportVar& v = s.vars[i];
    size_t fields = export_mentions(s.vars, i);
    std::string name = (fields > 1 ? v.name.substr(0, v.name.rfind('M') + 1) : v.name) + " -" + v.label;
    if (name.size() > 38) name.resize(38);
    int w = std::max(1, v.width);
    std::string line = name;
    line = at_column(line, 40, " " + std::to_string(v.card));
    line = at_column(line, 48, " " + std::to_string(v.column));
    line = at_column(line, 56, " " + std::to_string(w));
    line = at_column(line, 64, " " + std::to_string(fields));
    line = at_column(line, 72, " " + std::to_string(w * static_cast<int>(fields)));
    map.line(line);
    i += fields;
  }
  if (s.params.map_mode == 0) map.line(msg_line(kMsgDataBegin, 0));
}

}  // namespace zq
