// Panels: screen forms made from message texts. Literal text is mixed with
// field directives in braces; one call draws the text into the current
// window (or prints it to a channel), turns each directive into a field
// record, lets the user move between the input fields and edit them, and
// then stores each field's value into the caller's variables.
//
// The caller's variables come as a typed list: each entry points at a string
// variable, a 16-bit or 32-bit integer or an 8-byte real. The directives of
// the text decide which kind each one must be; a list that does not fit the
// text (wrong kind, too few, too many) is a run-time error once the text has
// been drawn, so nothing is ever written to a variable of another kind.
//
// A panel returns 0 when cancelled, -1 when accepted, a button's number, or
// the code of a logical key that the panel does not handle.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "runtime/strings/vstore.h"

namespace zq {

enum class VarKind : uint8_t { None, Text, Int16, Int32, Real };

// The letter that stands for a kind in declarations: s text, i 16-bit,
// l 32-bit, f real; '-' for none.
char var_kind_letter(VarKind kind);
VarKind var_kind_of_letter(char letter);

// One variable of the caller.
struct PanelVar {
  VarKind kind = VarKind::None;
  void* p = nullptr;
  PanelVar(StrVar& v) : kind(VarKind::Text), p(&v) {}
  PanelVar(int16_t& v) : kind(VarKind::Int16), p(&v) {}
  PanelVar(int32_t& v) : kind(VarKind::Int32), p(&v) {}
  PanelVar(double& v) : kind(VarKind::Real), p(&v) {}
};
using PanelVars = std::initializer_list<PanelVar>;

// A panel that code shows by number, with the kinds of the variables its
// caller passes (letters as above, in order). Every such call is declared in
// the table of panel_calls.h, which a test checks against the message texts.
struct PanelCall {
  uint16_t msg;
  const char* vars;
  const char* caller;  // who shows it, for the check's report
};

// Flags: the output channel in the low bits (2 the screen, 1 the printer, 3
// and 4 the report channel, 6 the second output; negative: the screen as
// well as that channel; any other prints nothing), plus:
constexpr int kPanelScreen = 2;
constexpr int kPanelFarResults = 7;         // as 2 (the results' heap is the store's business)
constexpr int kPanelKeepKeymap = 8;         // as 2, the key-map context left alone
constexpr int kPanelNonInteractive = 0x80;  // every key wait answers the accept key
constexpr int kPanelRaw = 0x100;            // the run loop's own code; the field kept for the next call
// Form mode (the interview's screen forms and the grids): the lines and the
// values come as arrays of strings; 3 shows the status line, 5 does not.
constexpr int kPanelFormStatus = 3, kPanelForm = 5;

// Results.
constexpr int kPanelCancelled = 0;
constexpr int kPanelAccepted = -1;

// The panel of a declared call, its text taken from the message file.
int prompt(int flags, const PanelCall& call, PanelVars vars = {});
// The same in a message window headed by message 275; the window is closed
// (the screen put back) at the end.
int prompt_window(const PanelCall& call, PanelVars vars = {});
// A panel from a text given directly (lines separated by line feeds). The
// number only names the panel in error reports.
int prompt_text(int flags, std::string_view text, PanelVars vars = {}, int number = 0);

// Form mode: the panel's lines, and the values its directives take in
// order (directive i's variable is value i; every value is a text, numbers
// in decimal). flags: kPanelFormStatus or kPanelForm, plus
// kPanelNonInteractive and kPanelRaw. The values may be more than the
// directives take.
int prompt_form(int flags, std::span<const std::string> lines, std::span<StrVar> values);

// The reference of a message number as the user sees it: a group letter
// from message 116 and the number within its group. A new temporary.
StringVector message_ref(int msg);

}  // namespace zq
