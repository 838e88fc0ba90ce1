// The table of field kinds by directive letter.
#include "shell/panels/kinds.h"

namespace zq {

namespace {

// Pairs a directive letter with its operations; the letter's code becomes the index into the table
// in the panel state.
struct KindEntry {
  char letter;
  const FieldKind* kind;
};

// Every kind built into the program. A new kind is one more line here (or a
// field_kind_register call from the part that owns it).
constexpr KindEntry kBuiltinKinds[] = {
    {'*', &kKindEmpty},       {'+', &kKindKeyName},      {'.', &kKindReverse},
    {'/', &kKindMoreItems},   {'<', &kKindColumnBack},   {'>', &kKindColumn},
    {'?', &kKindLabel},       {'A', &kKindSymbols},      {'D', &kKindDisplay},
    {'e', &kKindFixedResult}, {'R', &kKindConstText},    {'q', &kKindConstLong},
    {'r', &kKindConstInt},    {'X', &kKindFromVariable}, {'x', &kKindFromVariable},
    {'T', &kKindText},        {'U', &kKindTextValue},    {'L', &kKindLong},
    {'l', &kKindLongDollar},  {'t', &kKindInt},          {'u', &kKindUnsigned},
    {'E', &kKindButton},       {'C', &kKindChoiceText},   {'c', &kKindChoiceNumber},
    {'S', &kKindChoiceCodes},  {'M', &kKindChoiceCodes},   {'b', &kKindCheckBox},
    {'G', &kKindScale},        {'P', &kKindPopup},        {'p', &kKindPopup},
    {'F', &kKindFileName},     {'V', &kKindWordEntry},    {'v', &kKindWordShow},
    {'H', &kKindGrid},         {'@', &kKindComputed},
};

void fill_builtin() {
  PanelsState& s = panels_state();
  // Clearing comes first, so a refill also drops kinds registered by other parts, and letters not
  // listed above end up null.
  for (const FieldKind*& k : s.kinds) k = nullptr;
  for (const KindEntry& e : kBuiltinKinds) s.kinds[static_cast<unsigned char>(e.letter)] = e.kind;
  s.kinds_ready = true;
}

}  // namespace

const FieldKind* field_kind(char letter) {
  // Plain char may be signed; the cast makes bytes from 128 up fail the range test instead of
  // giving a negative index.
  unsigned char c = static_cast<unsigned char>(letter);
  if (c >= 128) return nullptr;
  if (!panels_state().kinds_ready) fill_builtin();
  return panels_state().kinds[c];
}

void field_kind_register(char letter, const FieldKind* kind) {
  unsigned char c = static_cast<unsigned char>(letter);
  // Letter 0 is refused, so its entry stays null for records whose reference leads nowhere.
  if (c >= 128 || c == 0) return;
  // The table must be filled before the entry is set, or the first lookup would fill it later and
  // wipe the registration.
  if (!panels_state().kinds_ready) fill_builtin();
  panels_state().kinds[c] = kind;
}

void field_kinds_reset() { fill_builtin(); }

}  // namespace zq
