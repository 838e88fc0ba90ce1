// Choices that a caller offers for the text fields of the panels it shows:
// the lookup key on a text field bound to one of the caller's variables
// opens a list of entries, each a label, ";" and the code the field takes.
// The field stays a text: what is typed is taken as it is typed.
//
// A field of one choice takes the code of the entry chosen. A field of
// several holds codes separated by commas; the list opens with the codes
// of the value marked, and the marked entries' codes become the value. An
// entry without a code stands for an empty field: it is marked when the
// value is empty, and choosing it empties the value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/strings/vstore.h"

namespace zq {

struct TextChoice {
  const StrVar* var = nullptr;       // the variable whose field offers them
  std::string title;                 // the list window's title
  std::vector<std::string> entries;  // "label;code"
  bool several = false;
};

// The choices hold while the object lives (they nest: an inner set hides
// an outer one for as long as it lives).
class TextChoices {
 public:
  explicit TextChoices(std::vector<TextChoice> choices);
  ~TextChoices();
  TextChoices(const TextChoices&) = delete;
  TextChoices& operator=(const TextChoices&) = delete;

 private:
  std::vector<TextChoice> choices_;
  const std::vector<TextChoice>* outer_;
};

// The choices offered for a variable; null when none are.
const TextChoice* text_choice_of(const void* var);

// An entry's label and code.
std::string_view text_choice_label(std::string_view entry);
std::string_view text_choice_code(std::string_view entry);

// The value a field takes after the list: "" when the entry chosen
// (counted from 0) has no code, else the codes of the marked entries
// (marks by entry, 1 marked) joined by "," in entry order.
std::string text_choice_value(const TextChoice& c, const std::vector<int16_t>& marks, size_t chosen);
// The marks of a value: an entry is marked when its code is one of the
// value's pieces (separated by commas, blanks ignored); with an empty
// value the entry without a code is, when there is one.
std::vector<int16_t> text_choice_marks(const TextChoice& c, std::string_view value);

}  // namespace zq
