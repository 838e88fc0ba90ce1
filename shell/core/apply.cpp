// settings_apply: the settings copied into the shell's working globals.
#include <cstdlib>

#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/msgfile.h"
#include "runtime/files/paths.h"
#include "runtime/platform/trace.h"
#include "shell/core/forms.h"
#include "shell/core/hooks.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/core/textlines.h"
#include "shell/input/eventloop.h"
#include "shell/input/keymap.h"
#include "shell/panels/engine.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kMsgTitle = 43;
constexpr int kMsgLines = 88;

struct FlagBit {
  FlagSetting setting;
  uint16_t bit;
};
constexpr FlagBit kOptions1[] = {
    {kSettingOptions1Bit0002, 0x0002}, {kSettingOptions1Bit0004, 0x0004}, {kSettingOptions1Bit0008, 0x0008},
    {kSettingScreenThroughBios, 0x0010}, {kSettingNoRetraceWait, 0x0020}, {kSettingOptions1Bit0040, 0x0040},
    {kSettingOptions1Bit0100, 0x0100}, {kSettingNoFlush, 0x4000}};
constexpr FlagBit kOptions2[] = {
    {kSettingOptions2Bit0001, 0x0001}, {kSettingOptions2Bit0002, 0x0002}, {kSettingOptions2Bit0004, 0x0004},
    {kSettingOptions2Bit0008, 0x0008}, {kSettingOptions2Bit0010, 0x0010}, {kSettingOptions2Bit0020, 0x0020},
    {kSettingOptions2Bit0080, 0x0080}, {kSettingOptions2Bit0100, 0x0100}, {kSettingOptions2Bit0400, 0x0400}};

void apply_flags(StartupState& s) {
  s.options1 = s.options2 = 0;
  for (const FlagBit& f : kOptions1)
    if (setting_flag(f.setting)) s.options1 |= f.bit;
  for (const FlagBit& f : kOptions2)
    if (setting_flag(f.setting)) s.options2 |= f.bit;
  if (s.options2 & 0x0006) s.options1 |= 0x0040;
  if (s.options2 & 0x0004) s.options2 |= 0x0400;
  s.direct_read = static_cast<int16_t>(setting_flag(kSettingDirectRead));
  s.line_feed_ends_text = static_cast<int16_t>(setting_flag(kSettingLineFeedEndsText));
  s.option_byte = static_cast<uint8_t>((setting_flag(kSettingOptionByteBit01) ? 0x01 : 0) |
                                       (setting_flag(kSettingOptionByteBit02) ? 0x02 : 0));
  event_loop_state().direct_read = s.direct_read != 0;
}

// The number table of one of the colour tables (the colour sets of the windows).
void apply_number_table(StartupState& s) {
  int32_t which = setting_number(kSettingColourSet);
  if (which < 0 || which >= static_cast<int32_t>(std::size(kSettingColourTable))) which = 0;
  std::string_view text = setting_text_view(kSettingColourTable[which]);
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
    std::string path = full_directory(trim_end(setting_text_view(kSettingDataPath[k])));
    j.data_path[k] = path;
    if (rt_config().trace_level == 1) {
      out_printf("\nPath[%d] (%d) %s", k, 0, path.c_str());
      trace_pause();
    }
  }
  job_kinds_derive();
}

// The number settings of the catalogue from first to last, copied by
// number for the modules that read them.
void copy_numbers(StartupState& s, NumberSetting first, NumberSetting last) {
  for (const SettingName& c : kSettingNames)
    if (c.type == kSetNumber && c.number >= first.n && c.number <= last.n) s.numbers[c.number] = setting_number(c.number);
}

void apply_numbers(StartupState& s) {
  copy_numbers(s, kSettingFilterOr, kSettingFilterSpecial);
  copy_numbers(s, kSettingQuestionLimit, kSettingShellNumber285);
  int32_t limit = setting_number(kSettingQuestionLimit);
  s.number_width = limit > 999 ? 4 : 3;
  s.question_limit = limit > 999 ? static_cast<int>(limit) : 1000;
  std::string_view letter = setting_text_view(kSettingLoopCodeLetter);
  s.loop_code_letter = !letter.empty() && letter[0] >= 'A' && letter[0] <= 'H' ? letter[0] : 'D';
  s.extra_questions = std::max<int32_t>(setting_number(kSettingExtraQuestions), 12);
  s.extra_jumps = setting_number(kSettingExtraJumps) ? setting_number(kSettingExtraJumps) : s.extra_questions;
  s.extra_loops = setting_number(kSettingExtraLoops) ? setting_number(kSettingExtraLoops) : s.extra_questions;
}

std::string keymap_field(int k) {
  std::string_view names = setting_text_view(kSettingKeyMaps);
  if (k < 0 || static_cast<size_t>(k) * 8 >= names.size()) return {};
  return std::string(trim_end(names.substr(static_cast<size_t>(k) * 8, 8)));
}

void apply_keymap(StartupState& s, int flag) {
  std::string name = keymap_field(static_cast<int>(setting_number(kSettingKeyMapChoice)));
  if (name.empty()) name = keymap_field(0);
  if (name.empty()) name = "DEFAULT";
  s.keymap_name = name;
  if (flag && shell_hooks().keymap_check) shell_hooks().keymap_check(name);
}

// The message file setting: "NAME:VARIANTS" names the file and the variants; "NAME.EXT"
// names NAME.BIN with EXT as the variants.
void message_file_setting(std::string_view t, std::string& file, std::string& variants) {
  size_t colon = t.find(':');
  if (colon != std::string::npos) {
    file = t.substr(0, colon);
    variants = t.substr(colon + 1);
  } else {
    size_t dot = t.find('.');
    file = std::string(t.substr(0, dot)) + ".BIN";
    variants = dot == std::string::npos ? "" : t.substr(dot + 1);
  }
}

void apply_message_file(StartupState& s) {
  std::string t(setting_text_view(kSettingMessageFile));
  std::string file, variants;
  if (!t.empty()) message_file_setting(t, file, variants);
  // The same file in the same directory with the same variants gives the
  // same texts: an earlier pass of the start-up has them already.
  std::string chosen = t.empty() ? "" : job_state().kind_dir[kKindDOC] + "|" + file + "|" + variants;
  if (s.layering && !chosen.empty() && chosen == s.message_file_kept && msg_file_open()) return;
  s.message_file_kept.clear();
  job_file_close(kKindDOC);
  msg_open(0);
  if (t.empty()) return;
  if (!job_file_open(kKindDOC, 1, 0, file)) return;
  msg_load(job_state().files[kKindDOC].channel, vec_copy(variants));
  s.title_text = panel_message(kMsgTitle);
  s.message_lines = split_lines(panel_message(kMsgLines));
  if (s.layering) s.message_file_kept = chosen;
}

void apply_printer(StartupState& s) {
  std::string chosen = rt_config().config_dir + "|" + std::string(setting_text_view(kSettingPrinterFile));
  if (s.layering && chosen == s.printer_kept) return;
  printer_load();
  s.printer_kept = s.layering ? chosen : "";
}

}  // namespace

void keymap_check_said(std::string_view name) {
  std::string why = keymap_check(name);
  if (why.empty() || why == kKeymapMissing) return;
  std::string path = keymap_file_path(name, ".KMP");
  if (!startup_state().started) {
    startup_warning("The key map " + path + " cannot be loaded: " + why + ".");
    return;
  }
  StrVar file(vec_copy(path)), reason(vec_copy(why));
  form_window(kPanelKeymapRefused, {file, reason});
}

void settings_apply(int flag) {
  StartupState& s = startup_state();
  apply_flags(s);
  apply_number_table(s);
  s.data_source_mode = static_cast<int>(setting_number(kSettingDataSource));
  apply_paths();
  apply_numbers(s);
  apply_keymap(s, flag);
  apply_message_file(s);
  apply_printer(s);
  job_data_name_derive();
}

}  // namespace zq
