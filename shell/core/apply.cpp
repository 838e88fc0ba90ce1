// settings_apply: the settings copied into the shell's working globals.
#include <cstdlib>

#include "runtime/core/msgfile.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/paths.h"
#include "runtime/platform/trace.h"
#include "shell/core/forms.h"
#include "shell/core/hooks.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/core/textlines.h"
#include "shell/input/eventloop.h"
#include "shell/panels/engine.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kMsgTitle = 43;
constexpr int kMsgLines = 88;

struct FlagBit {
  int setting;
  uint16_t bit;
};
constexpr FlagBit kOptions1[] = {{3, 0x0002},   {4, 0x0004}, {6, 0x0008}, {7, 0x0010},
                                 {8, 0x0020},   {107, 0x0040}, {9, 0x0100}, {30, 0x4000}};
constexpr FlagBit kOptions2[] = {{110, 0x0001}, {111, 0x0002}, {112, 0x0004}, {113, 0x0008}, {114, 0x0010},
                                 {115, 0x0020}, {126, 0x0080}, {127, 0x0100}, {137, 0x0400}};

void apply_flags(StartupState& s) {
  s.options1 = s.options2 = 0;
  for (const FlagBit& f : kOptions1)
    if (setting_flag(f.setting)) s.options1 |= f.bit;
  for (const FlagBit& f : kOptions2)
    if (setting_flag(f.setting)) s.options2 |= f.bit;
  if (s.options2 & 0x0006) s.options1 |= 0x0040;
  if (s.options2 & 0x0004) s.options2 |= 0x0400;
  s.flag29 = static_cast<int16_t>(setting_flag(29));
  s.flag122 = static_cast<int16_t>(setting_flag(122));
  s.option_byte = static_cast<uint8_t>((setting_flag(161) ? 0x01 : 0) | (setting_flag(160) ? 0x02 : 0));
  event_loop_state().direct_read = s.flag29 != 0;
}

// The number table of texts 14 to 19 (the colour sets of the windows).
void apply_number_table(StartupState& s) {
  int32_t which = setting_number(1);
  if (which < 0 || which > 5) which = 0;
  std::string_view text = setting_text_view(14 + which);
  std::vector<std::string> numbers = split_blanks(text);
  if (numbers.size() < 24) return;
  for (int i = 0; i < 24; ++i) {
    s.number_table[i / 6][i % 6] = static_cast<int16_t>(std::atoi(numbers[static_cast<size_t>(i)].c_str()));
    windows_state().colour_sets[i / 6][i % 6] = s.number_table[i / 6][i % 6];
  }
}

void apply_paths() {
  JobState& j = job_state();
  for (int k = 0; k < kDataPaths; ++k) {
    std::string path = full_directory(trim_end(setting_text_view(50 + k)));
    j.data_path[k] = path;
    if (rt_config().trace_level == 1) {
      out_printf("\nPath[%d] (%d) %s", k, 0, path.c_str());
      trace_pause();
    }
  }
  job_kinds_derive();
}

void apply_numbers(StartupState& s) {
  for (int n = 162; n <= 175; ++n) s.numbers[n] = setting_number(n);
  for (int n = 260; n <= 285; ++n)
    if (n != 264) s.numbers[n] = setting_number(n);
  int32_t limit = setting_number(260);
  s.number_width = limit > 999 ? 4 : 3;
  s.question_limit = limit > 999 ? static_cast<int>(limit) : 1000;
  std::string_view t135 = setting_text_view(135);
  s.letter135 = !t135.empty() && t135[0] >= 'A' && t135[0] <= 'H' ? t135[0] : 'D';
  s.n130 = std::max<int32_t>(setting_number(130), 12);
  s.n131 = setting_number(131) ? setting_number(131) : s.n130;
  s.n132 = setting_number(132) ? setting_number(132) : s.n130;
}

std::string keymap_field(int k) {
  std::string_view names = setting_text_view(2);
  if (k < 0 || static_cast<size_t>(k) * 8 >= names.size()) return {};
  return std::string(trim_end(names.substr(static_cast<size_t>(k) * 8, 8)));
}

void apply_keymap(StartupState& s, int flag) {
  std::string name = keymap_field(static_cast<int>(setting_number(25)));
  if (name.empty()) name = keymap_field(0);
  if (name.empty()) name = "DEFAULT";
  s.keymap_name = name;
  if (flag && shell_hooks().keymap_check) shell_hooks().keymap_check(name);
}

// Setting 26: "NAME:VARIANTS" names the file and the variants; "NAME.EXT"
// names NAME.BIN with EXT as the variants.
void apply_message_file(StartupState& s) {
  job_file_close(kKindDOC);
  msg_open(0);
  std::string t(setting_text_view(26));
  if (t.empty()) return;
  std::string file, variants;
  size_t colon = t.find(':');
  if (colon != std::string::npos) {
    file = t.substr(0, colon);
    variants = t.substr(colon + 1);
  } else {
    size_t dot = t.find('.');
    file = t.substr(0, dot) + ".BIN";
    variants = dot == std::string::npos ? "" : t.substr(dot + 1);
  }
  if (!job_file_open(kKindDOC, 1, 0, file)) return;
  msg_load(job_state().files[kKindDOC].channel, vec_copy(variants));
  s.title_text = panel_message(kMsgTitle);
  s.message_lines = split_lines(panel_message(kMsgLines));
}

}  // namespace

void settings_apply(int flag) {
  StartupState& s = startup_state();
  apply_flags(s);
  apply_number_table(s);
  s.data_source_mode = static_cast<int>(setting_number(85));
  apply_paths();
  apply_numbers(s);
  apply_keymap(s, flag);
  apply_message_file(s);
  printer_load();
  job_data_name_derive();
}

}  // namespace zq
