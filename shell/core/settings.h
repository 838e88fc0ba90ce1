// The settings store: numbered settings, each a flag, a 32-bit number or a
// text, loaded in four layers (installation, station, user, job) from their
// settings files and read by number everywhere. A change is written at once
// into the file of the layer it belongs to.
//
// Settings file: a random file of 128-byte records.
//   record 1      header: bytes 0-3 0xFF "ZQC", byte 9 = 4 (settings file),
//                 byte 11 = 1 (numbering version), all other bytes 0
//   record n + 1  setting n (n = 1 .. 320):
//                   bytes 0-1  type (16 bits): 0 not defined here, 1 flag,
//                              2 number, 3 text
//                   bytes 2-5  flag (non-zero = on) or number (32 bits)
//                   bytes 2-127 text, filled with zero bytes
// A file of numbering version 0 is converted when it is opened for writing:
// its setting 201 moves to setting 20 and settings 200 to 249 are cleared.
//
// Code reads the settings by their names (setting_names.h, the catalogue);
// the reads by number serve numbers that come from outside.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/strings/vstore.h"
#include "shell/core/setting_names.h"

namespace zq {

constexpr int kSettings = 320;          // the store holds settings 0 .. 319
constexpr int kSettingFileRecords = 320;  // a file has records for settings 1 .. 320
constexpr int kSettingRecord = 128;
constexpr int kSettingTextMax = kSettingRecord - 2;
// A slot for every setting number, so that no set of settings files, however
// many numbers or texts their four layers define, fills the store.
constexpr int kNumberSlots = kSettings;
constexpr int kTextSlots = kSettings;
constexpr int kLayers = 4;

enum SettingLayer : int { kLayerInstall = 0, kLayerStation = 1, kLayerUser = 2, kLayerJob = 3 };

struct SettingsStore {
  uint8_t type[kSettings] = {};     // low nibble the type, high nibble the layer
  uint8_t flags[kSettings / 8] = {};
  struct NumberSlot {
    uint16_t number = 0;
    int32_t value = 0;
  } numbers[kNumberSlots];
  int number_count = 0;
  // Text slots carry the full setting number, so texts of every number keep
  // their own value.
  struct TextSlot {
    uint16_t number = 0;
    StringVector text = 0;
  } texts[kTextSlots];
  int text_count = 0;
  std::string layer_name[kLayers];  // the base names
  // The one settings file kept open for writing.
  int open_layer = -1;
  int channel = 0;
  StringVector buffer = 0;          // the 128-byte record bound by FIELD
  // Files refused as no settings files before the message file was open,
  // to be said once it is.
  std::vector<std::string> refused;
};

SettingsStore& settings();

// ---- Reading ----
int setting_flag(int n);
// The value of a number setting; 1 for a flag that is on; 0 otherwise.
int32_t setting_number(int n);
// The text of a text setting (the store's own vector: never release it), or
// the empty string.
StringVector setting_text(int n);
std::string_view setting_text_view(int n);
int setting_type(int n);
int setting_layer(int n);

// ---- Changing (layer -1: the layer that defined the setting) ----
// The setting must already have that type; otherwise prompt 237 (flag), 236
// (number) or 235 (text) shows the number and value and nothing changes.
// Returns 1 when stored.
int set_setting_flag(int layer, int n, int value);
int set_setting_number(int layer, int n, int32_t value);
int set_setting_text(int layer, int n, StringVector text);  // text consumed

// ---- The same by name: each reads or changes only its own kind ----
inline bool setting_flag(FlagSetting s) { return setting_flag(s.n) != 0; }
inline int32_t setting_number(NumberSetting s) { return setting_number(s.n); }
inline StringVector setting_text(TextSetting s) { return setting_text(s.n); }
inline std::string_view setting_text_view(TextSetting s) { return setting_text_view(s.n); }
inline int set_setting_flag(int layer, FlagSetting s, int value) { return set_setting_flag(layer, s.n, value); }
inline int set_setting_number(int layer, NumberSetting s, int32_t value) {
  return set_setting_number(layer, s.n, value);
}
inline int set_setting_text(int layer, TextSetting s, StringVector text) {
  return set_setting_text(layer, s.n, text);
}

// ---- Layers ----
// The settings file of a layer: its directory, base name and extension.
std::string settings_file_name(int layer);
// Loads a layer's file (a missing one is skipped); false when the file is
// there but no settings file: it is then left as it is and said so.
bool settings_load_layer(std::string_view name, int layer);
// Says which files were refused before the message file was open.
void settings_refused_show();
// Clears the store and loads layers 0 .. count - 1 again with their names,
// and with a non-empty extra name one more layer (count) of that name; the
// settings are then applied to the shell.
void settings_reload(int count, std::string_view extra);
void settings_clear();
void settings_free();
// Opens a layer's file for writing (created when missing, converted when old).
// False when the file is not a settings file: it is then left alone.
[[nodiscard]] bool settings_open_layer(int layer);
void settings_close_file();

}  // namespace zq
