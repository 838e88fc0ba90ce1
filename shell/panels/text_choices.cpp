/*
 * Maps a text variable to a list of entries, each a label and a code split at the last semicolon,
 * and turns the variable's comma-separated codes into one mark for each entry and back. Lists
 * nest: the newest TextChoices is the only one searched, and its destructor brings the outer one
 * back.
 */
#include "shell/panels/text_choices.h"

#include <algorithm>

namespace zq {

namespace {

const std::vector<TextChoice>* g_choices = nullptr;

std::string_view trimmed(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

}  // namespace

// Registers the address of its own member, so objects must end in reverse order of creation, or a
// dead list could stay current.
TextChoices::TextChoices(std::vector<TextChoice> choices) : choices_(std::move(choices)), outer_(g_choices) {
  g_choices = &choices_;
}

TextChoices::~TextChoices() { g_choices = outer_; }

const TextChoice* text_choice_of(const void* var) {
  if (!g_choices || !var) return nullptr;
  for (const TextChoice& c : *g_choices)
    if (c.var == var) return &c;
  return nullptr;
}

std::string_view text_choice_label(std::string_view entry) { return entry.substr(0, entry.rfind(';')); }

std::string_view text_choice_code(std::string_view entry) {
  size_t semi = entry.rfind(';');
  return semi == std::string_view::npos ? std::string_view{} : trimmed(entry.substr(semi + 1));
}

std::string text_choice_value(const TextChoice& c, const std::vector<int16_t>& marks, size_t chosen) {
  std::string out;
  // Choosing an entry without a code empties the value, whatever else is marked.
  if (chosen >= c.entries.size() || text_choice_code(c.entries[chosen]).empty()) return out;
  for (size_t k = 0; k < c.entries.size() && k < marks.size(); ++k) {
    std::string_view code = text_choice_code(c.entries[k]);
    if (!marks[k] || code.empty()) continue;
    if (!out.empty()) out += ',';
    out += code;
  }
  return out;
}

std::vector<int16_t> text_choice_marks(const TextChoice& c, std::string_view value) {
  std::vector<int16_t> marks(c.entries.size(), 0);
  std::vector<std::string_view> pieces;
  for (size_t at = 0; at <= value.size();) {
    size_t comma = std::min(value.find(',', at), value.size());
    std::string_view piece = trimmed(value.substr(at, comma - at));
    if (!piece.empty()) pieces.push_back(piece);
    at = comma + 1;
  }
  for (size_t k = 0; k < c.entries.size(); ++k) {
    std::string_view code = text_choice_code(c.entries[k]);
    // An entry without a code is marked just when the value holds no codes; "1, 3" marks the
    // entries with codes 1 and 3.
    bool chosen = code.empty() ? pieces.empty() : std::find(pieces.begin(), pieces.end(), code) != pieces.end();
    marks[k] = chosen ? 1 : 0;
  }
  return marks;
}

}  // namespace zq
