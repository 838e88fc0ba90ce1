/*
 * One table serves two hooks: the read hook turns a physical key into its logical code, and the
 * text hook looks the other way to name the physical key for a code. Codes outside the table pass
 * through both unchanged.
 */
#include "shell/input/interim_keys.h"

#include "shell/input/eventloop.h"
#include "shell/input/keycodes.h"

namespace zq {

namespace {

struct Binding {
  int physical, logical;
};
constexpr Binding kBindings[] = {{kKeyEsc, kKeyCancel},
                                 {kKeyF10, kKeyAccept},
                                 {kKeyTab, kKeyNext},
                                 {kKeyShiftTab, kKeyPrevious},
                                 {kKeyF4, kKeyLookup}};

}  // namespace

int interim_keymap_get_key(int show_cursor) {
  int k = read_raw_key(show_cursor);
  for (const Binding& b : kBindings)
    if (b.physical == k) return b.logical;
  return k;
}

StringVector interim_keymap_key_text(int code) {
  for (const Binding& b : kBindings)
    if (b.logical == code) return key_name(b.physical);
  return key_name(code);
}

bool interim_keymap_install() {
  EventLoopState& l = event_loop_state();
  KeyNamesState& n = key_names_state();
  // Either hook already set leaves both untouched, so keys and their names come from the same map;
  // a second call also returns false.
  if (l.keymap_get_key || n.keymap_key_text) return false;
  l.keymap_get_key = interim_keymap_get_key;
  n.keymap_key_text = interim_keymap_key_text;
  return true;
}

void interim_keymap_remove() {
  EventLoopState& l = event_loop_state();
  KeyNamesState& n = key_names_state();
  // Each hook is compared on its own, so one replaced since then survives.
  if (l.keymap_get_key == interim_keymap_get_key) l.keymap_get_key = nullptr;
  if (n.keymap_key_text == interim_keymap_key_text) n.keymap_key_text = nullptr;
}

}  // namespace zq
