// The settings catalogue: every setting the program reads, by name, each
// name keeping the setting's number as its value and typed by the setting's
// kind, so that a flag read as a number or a text set as a flag does not
// compile:
//
//   if (setting_flag(kSettingDrainKeys)) ...        // FlagSetting{31}
//   int32_t n = setting_number(kSettingJobListLimit); // NumberSetting{274}
//   setting_text_view(kSettingDataPath[k])           // TextSetting{50 + k}
//
// The catalogue is one file, data/settings/DEFAULT.txt: a line there gives
// a setting's number, type, name, default and meaning. From it the build
// makes the installation's DEFAULT.SRF and the constants below (tools/zqsrf
// writes them into the build tree), and the tests check DEFAULT.SRF against
// the table kSettingNames.
//
// To add a setting (any subsystem): write its line in DEFAULT.txt, in the
// section of the subsystem that reads it, with a name that says what it
// does; then read it as setting_flag(kSetting<Name>) (or setting_number,
// setting_text_view) and change it with set_setting_flag(layer,
// kSetting<Name>, value). A setting already in the catalogue under a
// placeholder name (InterviewNumber5, ShellFlag23) is renamed on its line
// when its use is built. Code never writes a setting's bare number; the
// generic reads by number (settings.h) are for numbers that come from
// outside, such as the "^L<n>" of a menu's title line.
#pragma once

#include <cstdint>

namespace zq {

enum SettingType : uint8_t { kSetUndefined = 0, kSetFlag = 1, kSetNumber = 2, kSetText = 3 };

// A setting's number, typed by its kind. The constructor is explicit and
// there is no conversion back to int: the number is read as .n.
struct FlagSetting {
  int n;
  constexpr explicit FlagSetting(int number) : n(number) {}
};
struct NumberSetting {
  int n;
  constexpr explicit NumberSetting(int number) : n(number) {}
};
struct TextSetting {
  int n;
  constexpr explicit TextSetting(int number) : n(number) {}
};

// One line of the catalogue; an array's elements are named "Name[k]".
struct SettingName {
  int number;
  SettingType type;
  const char* name;
  // The values a number setting may take (the whole 32-bit range when the
  // catalogue gives none).
  int32_t low = INT32_MIN;
  int32_t high = INT32_MAX;
};

#include "shell/core/setting_list.inc"

// The values number setting n may take; false when n is no number setting.
inline bool setting_range(int n, int32_t& low, int32_t& high) {
  for (const SettingName& s : kSettingNames)
    if (s.number == n && s.type == kSetNumber) {
      low = s.low;
      high = s.high;
      return true;
    }
  return false;
}

}  // namespace zq
