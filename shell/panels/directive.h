// The text of one panel directive (what stands between "{" and "}"): its
// kind letter, its modifiers ("|" + letter + value) and its items (each
// introduced by ";", numbered from 0).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

// The kind letter: the first character, 0 for an empty directive.
char directive_kind(std::string_view d);

// Where the value of modifier letter begins (just after the letter), or
// npos: the first "|" immediately followed by the letter, scanning from the
// left; a "|" followed by another character is passed over with that
// character, and so is the trail byte of a double-byte character.
size_t modifier_at(std::string_view d, char letter);
bool has_modifier(std::string_view d, char letter);
// The value read as a number (leading digits, optional sign); absent when
// the directive has no such modifier.
int32_t modifier_number(std::string_view d, char letter, int32_t absent = 0);
// The value read as a text: up to the next "|" or ";".
std::string_view modifier_text(std::string_view d, char letter);

// The leading number of a text (optional sign, then digits); 0 when none.
int32_t leading_number(std::string_view s);

// The number of items (the number of ";").
int item_count(std::string_view d);
// Item k: the text after the k-th ";" up to the next ";"; empty past the last.
std::string_view item_text(std::string_view d, int k);
// The text from the first ";" on (empty when the directive has no item).
std::string_view items_part(std::string_view d);
// An item's label: its text before the first "|".
std::string_view item_label(std::string_view item);

// The number of display positions of a text (marks take none).
int display_length(std::string_view s);
// The text cut to at most width display positions (a double-byte character
// that does not fit is left out) and padded with blanks to width.
std::string fit_to_width(std::string_view s, int width);

}  // namespace zq
