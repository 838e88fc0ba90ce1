#include "shell/core/settings.h"

#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/strings/vstr.h"
#include "shell/core/forms.h"
#include "shell/core/settings_file.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

SettingsStore g_store;


bool in_store(int n) { return n >= 0 && n < kSettings; }

// The slot of setting n, searched in order of first use; with make, a new
// one when it has none (run-time error `full` when all are taken, naming
// the setting and the file of the layer it comes from).
template <class Slot, int N>
Slot* slot_of(Slot (&slots)[N], int& count, int n, int layer, ErrorNumber<"is"> full) {
  for (int i = 0; i < count; ++i)
    if (slots[i].number == n) return &slots[i];
  if (layer < 0) return nullptr;
  if (count == N) fatal_error(full, n, settings_file_name(layer));
  Slot* s = &slots[count++];
  *s = Slot{};
  s->number = static_cast<uint16_t>(n);
  return s;
}

// The slot of setting n; a layer of -1 only looks, any other makes a slot
// for a value of that layer.
SettingsStore::NumberSlot* number_slot(int n, int layer) {
  return slot_of(g_store.numbers, g_store.number_count, n, layer, kErrNumberSlotsFull);
}

SettingsStore::TextSlot* text_slot(int n, int layer) {
  return slot_of(g_store.texts, g_store.text_count, n, layer, kErrTextSlotsFull);
}

void set_flag_bit(int n, bool on) {
  uint8_t bit = static_cast<uint8_t>(1u << (n % 8));
  if (on) g_store.flags[n / 8] |= bit;
  else g_store.flags[n / 8] &= static_cast<uint8_t>(~bit);
}

int defining_layer(int layer, int n) { return layer >= 0 ? layer : g_store.type[n] >> 4; }

void mark(int n, int layer, SettingType type) {
  g_store.type[n] = static_cast<uint8_t>((layer & 0x0F) << 4 | type);
}

bool type_is(int n, SettingType wanted) { return in_store(n) && n > 0 && (g_store.type[n] & 0x0F) == wanted; }

// Refuses a change of a setting of another type: the prompt for the type
// asked for, with the number and the value.
int refused(const PanelCall& prompt, int n, PanelVar value) {
  int16_t number = static_cast<int16_t>(n);
  form_window(prompt, {number, value});
  return 0;
}

}  // namespace

SettingsStore& settings() { return g_store; }

int setting_flag(int n) {
  if (!in_store(n)) return 0;
  return g_store.flags[n / 8] >> (n % 8) & 1;
}

int32_t setting_number(int n) {
  if (!in_store(n)) return 0;
  switch (g_store.type[n] & 0x0F) {
    case kSetNumber: {
      const SettingsStore::NumberSlot* s = number_slot(n, -1);
      return s ? s->value : 0;
    }
    case kSetFlag: return setting_flag(n);
    default: return 0;
  }
}

StringVector setting_text(int n) {
  if (!in_store(n) || (g_store.type[n] & 0x0F) != kSetText) return 0;
  const SettingsStore::TextSlot* s = text_slot(n, -1);
  return s ? s->text : 0;
}

std::string_view setting_text_view(int n) { return vec_view(setting_text(n)); }
int setting_type(int n) { return in_store(n) ? g_store.type[n] & 0x0F : 0; }
int setting_layer(int n) { return in_store(n) ? g_store.type[n] >> 4 : 0; }

void store_flag(int n, int layer, bool on) {
  mark(n, layer, kSetFlag);
  set_flag_bit(n, on);
}

void store_number(int n, int layer, int32_t value) {
  mark(n, layer, kSetNumber);
  number_slot(n, layer)->value = value;
}

void store_text(int n, int layer, std::string_view text) {
  mark(n, layer, kSetText);
  SettingsStore::TextSlot* s = text_slot(n, layer);
  cat_assign(&s->text, {vec_copy(text)});
}

int set_setting_flag(int layer, int n, int value) {
  if (!type_is(n, kSetFlag)) {
    int16_t shown = static_cast<int16_t>(value);
    return refused(kPanelNotFlagSetting, n, shown);
  }
  int l = defining_layer(layer, n);
  store_flag(n, l, value != 0);
  settings_write_record(l, n);
  return 1;
}

int set_setting_number(int layer, int n, int32_t value) {
  if (!type_is(n, kSetNumber)) return refused(kPanelNotNumberSetting, n, value);
  int l = defining_layer(layer, n);
  store_number(n, l, value);
  settings_write_record(l, n);
  return 1;
}

int set_setting_text(int layer, int n, StringVector text) {
  std::string t = vec_take(text);
  if (t.size() > kSettingTextMax) t.resize(kSettingTextMax);
  if (!type_is(n, kSetText)) {
    StrVar shown(vec_copy(t));
    return refused(kPanelNotTextSetting, n, shown);
  }
  int l = defining_layer(layer, n);
  store_text(n, l, t);
  settings_write_record(l, n);
  return 1;
}

void settings_clear() {
  for (int i = 0; i < g_store.text_count; ++i) strfree({&g_store.texts[i].text});
  g_store.text_count = 0;
  g_store.number_count = 0;
  std::memset(g_store.flags, 0, sizeof g_store.flags);
  std::memset(g_store.type, 0, sizeof g_store.type);
  settings_close_file();
}

}  // namespace zq
