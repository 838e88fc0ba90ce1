// The panel engine: entry (the frame of the running panel saved for nesting),
// drawing, the run loop, storing results into the caller's variables, and
// the panel's result.
#include "shell/panels/engine.h"

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/files/channels.h"
#include "runtime/files/msgfile.h"
#include "shell/input/keys.h"
#include "shell/panels/directive.h"
#include "shell/panels/draw.h"
#include "shell/panels/field_kind.h"
#include "shell/panels/form_hooks.h"
#include "shell/panels/runloop.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

PanelsState& S() { return panels_state(); }
PanelFrame& F() { return panels_state().frame; }

const char* kind_name(VarKind k) {
  switch (k) {
    case VarKind::Text: return "text";
    case VarKind::Int16: return "16-bit integer";
    case VarKind::Int32: return "32-bit integer";
    case VarKind::Real: return "real";
    default: return "none";
  }
}

// Puts the enclosing panel back however the panel ends (run-time errors
// included): its frame, records, help context and key-map context.
class PanelEntry {
 public:
  // The whole flags value is compared, so the key map is kept only when kPanelKeepKeymap is passed
  // with no other bits.
  explicit PanelEntry(int flags) : saved_(F()), keymap_(flags != kPanelKeepKeymap) {
    help_ = vec_copy(vec_view(S().help_context));
    hold_ = windows_state().replay_hold;
    PanelFrame next;
    // The new panel's records start behind those of the enclosing one: base 10 with 5 records
    // gives base 15. Only the three modes below are inherited; other members start at their
    // defaults.
    next.base = saved_.base + saved_.count;
    next.pos_base = saved_.pos_base + saved_.pos_count;
    next.non_interactive = saved_.non_interactive;
    next.form_mode = saved_.form_mode;
    next.read_only = saved_.read_only;
    F() = next;
    // Only the outermost panel asks the hook for a help context; nested ones go on with the
    // current one.
    if (S().depth++ == 0) {
      cat_assign(&S().help_context, {vec_copy(S().hooks.help_key ? S().hooks.help_key() : std::string_view{})});
    }
    if (keymap_ && S().hooks.keymap_context_push) S().hooks.keymap_context_push(0);
  }
  ~PanelEntry() {
    // The records must go before the frame is put back, since base and count still have to be the
    // inner panel's.
    for (int i = 0; i < F().count; ++i) {
      FieldRecord& r = S().records[F().base + i];
      strfree({&r.directive, &r.value, &r.mask, &r.mask_rest});
      r = FieldRecord{};
    }
    if (keymap_ && S().hooks.keymap_context_pop) S().hooks.keymap_context_pop();
    F() = saved_;
    --S().depth;
    cat_assign(&S().help_context, {help_});
    // A hold already in force on entry belongs to an outer level, so it is left alone.
    if (hold_ == 0) popup_close(kKeyHoldPanel);
  }
  PanelEntry(const PanelEntry&) = delete;
  PanelEntry& operator=(const PanelEntry&) = delete;

 private:
  PanelFrame saved_;
  StringVector help_ = 0;
  bool keymap_;
  int hold_ = 0;
};

void decode_flags(int flags) {
  PanelFrame& f = F();
  // A negative value is a channel as a whole and carries no flag bits.
  if (flags < 0) {
    f.channel = flags;
    return;
  }
  f.channel = flags & 0x7F;
  // These two values share the channel bits but select a mode, so output goes to the screen.
  if (f.channel == kPanelFarResults || f.channel == kPanelKeepKeymap) f.channel = kPanelScreen;
  // Counted up from the inherited value, so a panel nested in a non-interactive one stays
  // non-interactive.
  if (flags & kPanelNonInteractive) ++f.non_interactive;
  f.raw = (flags & kPanelRaw) != 0;
  if (flags & kPanelFormEntry) {
    f.channel = kPanelScreen;
    f.form_mode = true;
    f.status_line = (flags & kPanelFormStatusLine) != 0;
    if (auto browse = form_hooks().browse; browse && browse()) f.read_only = true;
  }
}

// Must run before drawing: switch_language needs the cursor position and the variants value from
// entry.
void take_colours() {
  PanelFrame& f = F();
  window_get_colors(f.colours);
  f.normal_attr = current_window().attribute;
  f.entry_row = window_cursor_row();
  f.entry_col = window_col_rel();
  f.variants = S().hooks.variants ? S().hooks.variants() : msg_variants();
}

// A problem with the caller's variables, raised once the text is drawn.
void check_variables() {
  const PanelFrame& f = F();
  const VarProblem& p = f.problem;
  if (p.error == kErrPanelVarKind.number)
    fatal_error(kErrPanelVarKind, f.number, p.field, kind_name(p.wanted), kind_name(p.passed));
  if (p.error == kErrPanelVarMissing.number) fatal_error(kErrPanelVarMissing, f.number, p.field, f.nvars);
  // Three variables passed and two taken is an error, except in form mode, which allows variables
  // left over.
  if (f.arg < f.nvars && !f.form_mode) fatal_error(kErrPanelVarsLeft, f.number, f.nvars, f.arg);
}

std::string panel_text(int number, const std::string_view* text) {
  std::string t = text ? std::string(*text) : panel_text_required(number);
  // The added line feed makes draw_text handle one more, empty line after the last one.
  return t + "\n";
}

// The panel's result from the run loop's code.
int store_results(int run, bool ran) {
  PanelFrame& f = F();
  panels_state().last_ran = ran;
  WindowRec& w = current_window();
  w.attribute = f.normal_attr;
  locate(f.end_row, f.end_col);
  PanelStore st;
  if (f.raw) st.result = run;
  else if (run == -4) st.result = kPanelAccepted;
  else if (run == -3) st.result = kPanelCancelled;
  else st.result = run;
  if (ran && !f.raw && run >= 0 && run < f.count) st.stopped = run;
  std::vector<void (*)()> after;  // the kinds' work once all is stored
  for (int i = 0; i < f.count; ++i) {
    const FieldRecord& r = panel_record(i);
    if (r.count < 0) continue;
    std::string_view d = record_directive(i);
    // With "|V5" the value goes back to work string 5, from which common_steps read it. This does
    // not depend on the kind having a store function.
    if (has_modifier(d, 'V')) work_string_set(modifier_number(d, 'V'), record_value(i));
    const FieldKind* kind = record_field_kind(i);
    if (!kind || !kind->store) continue;
    st.field = i;
    st.var = record_var(i);
    kind->store(st);
    // A function shared by several fields is listed once, and runs only after every field is
    // stored.
    if (kind->stored && std::find(after.begin(), after.end(), kind->stored) == after.end()) after.push_back(kind->stored);
  }
  for (void (*done)() : after) done();
  return st.result;
}

int start_field() {
  const PanelFrame& f = F();
  int start = f.work_start >= 0 ? leading_number(work_string(f.work_start)) : 0;
  // The work string holds a field index; a negative one or one past the last field falls back to
  // 0.
  return start >= 0 && start < f.count ? start : 0;
}

void switch_language() {
  // The setters receive a difference: 2 at entry and 0 now passes 2. Going back to the entry
  // position makes the next drawing cover the old one, and redisplay has draw_line clear what is
  // left of longer rows.
  PanelFrame& f = F();
  PanelHooks& h = S().hooks;
  int now = h.variants ? h.variants() : msg_variants();
  if (h.set_variants) h.set_variants(f.variants - now);
  else msg_set_variants(msg_state().channel, f.variants - now);
  locate(f.entry_row, f.entry_col);
  f.redisplay = true;
}

}  // namespace

std::string panel_message(int n) {
  if (auto hook = S().hooks.message_text) return vec_take(hook(n));
  // The range test keeps the cast to 16 bits from turning a number into that of another message.
  if (n < 0 || n > 0xFFFF || !msg_file_open()) return {};
  return vec_take(msg_text(static_cast<uint16_t>(n)));
}

std::string panel_text_required(int n) {
  std::string t = panel_message(n);
  if (!t.empty()) return t;
  int channel = msg_state().channel;
  std::string file = channel > 0 ? std::string(vec_view(GetFCB(channel).name)) : std::string("(none is open)");
  fatal_error(kErrMessageMissing, file, n);
}

// The entry object comes first so that the flags are decoded into the new frame. f stays valid
// through nested panels, which save and restore the frame's contents in the same place.
int prompt_input(int flags, int number, const std::string_view* text, const PanelVar* vars, int nvars) {
  PanelEntry entry(flags);
  decode_flags(flags);
  PanelFrame& f = F();
  f.number = number;
  f.vars = vars;
  f.nvars = nvars;
  take_colours();
  for (;;) {
    // Each pass fetches the text again, so after a language switch a numbered message is read
    // anew.
    draw_text(panel_text(number, text));
    check_variables();
    // A panel without an input field is never run; it stores at once with code 0.
    if (f.first_input < 0) return store_results(0, false);
    int run = panel_run(start_field());
    if (run != kLanguageSwitch) return store_results(run, true);
    switch_language();
  }
}

}  // namespace zq
