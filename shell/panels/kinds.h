// The field kinds built into the panels, for the kind table.
#pragma once

#include "shell/panels/field_kind.h"

namespace zq {

// Display directives.
extern const FieldKind kKindEmpty;         // "*"
extern const FieldKind kKindKeyName;       // "+"
extern const FieldKind kKindReverse;       // "."
extern const FieldKind kKindMoreItems;     // "/"
extern const FieldKind kKindColumnBack;    // "<"
extern const FieldKind kKindColumn;        // ">"
extern const FieldKind kKindLabel;         // "?"
extern const FieldKind kKindSymbols;       // "A"
extern const FieldKind kKindDisplay;       // "D"
extern const FieldKind kKindFixedResult;   // "e"
extern const FieldKind kKindConstText;     // "R"
extern const FieldKind kKindConstLong;     // "q"
extern const FieldKind kKindConstInt;      // "r"
extern const FieldKind kKindFromVariable;  // "X", "x"

// Text entries and buttons.
extern const FieldKind kKindText;          // "T": value and label, initial value only with "$"
extern const FieldKind kKindTextValue;     // "U"
extern const FieldKind kKindLong;          // "L"
extern const FieldKind kKindLongDollar;    // "l"
extern const FieldKind kKindInt;           // "t"
extern const FieldKind kKindUnsigned;      // "u"
extern const FieldKind kKindButton;        // "E"
extern const FieldKind kKindFileName;      // "F"
extern const FieldKind kKindWordEntry;     // "V": a panel word edited
extern const FieldKind kKindWordShow;      // "v": a panel word shown

// Choices.
extern const FieldKind kKindChoiceText;    // "C": the chosen item's code or label
extern const FieldKind kKindChoiceNumber;  // "c": the chosen item's code or index
extern const FieldKind kKindChoiceCodes;   // "S", "M": the codes of the marked items

// Check boxes and rating scales.
extern const FieldKind kKindCheckBox;      // "b"
extern const FieldKind kKindScale;         // "G"

// Pop-up lists.
extern const FieldKind kKindPopup;         // "P", "p"

// Grids (form mode) and computed fields.
extern const FieldKind kKindGrid;          // "H"
extern const FieldKind kKindComputed;      // "@"

// The one-line text entry that the text kinds share, and what such a
// field shows when drawn: its value, or its label while it is empty.
int text_field(int field, bool by_mouse);
std::string shown_value(int field, int item, std::string_view label);

// The value of a computed field's expression over the running panel's
// grouped input fields.
double expression_value(std::string_view expression);

}  // namespace zq
