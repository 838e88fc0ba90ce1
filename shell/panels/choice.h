// What the choice fields ("C", "c", "S", "M") share with the pop-up lists
// and the engine: the codes of items and the marks made from a value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// The code of an item: the number after its "|R"; false when it has none.
bool item_code(std::string_view item, int32_t* code);
// The numbers of a value: any run of non-digits separates them.
std::vector<int32_t> value_numbers(std::string_view value);

// The marks of the field's value: one entry per item, 1 where an item is
// chosen (the first item whose code equals a number of the value). Layout
// 2 also colours each chosen item with the field colour; layout -1 gives
// one entry more (the pop-up lists count their items from 1).
std::vector<int16_t> choice_marks(int field, int layout);
// The codes of the marked items in item order, each followed by "," and
// the last "," removed ("" when none is marked).
std::string marked_codes(int field, const std::vector<int16_t>& marks, int first = 0);
// "C" and "c": the value's first number, when an item has it as its code,
// becomes that item's index; true when it did.
bool choice_code_to_index(int field);

}  // namespace zq
