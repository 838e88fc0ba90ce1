// EDIT and the numbered texts.
#include "shell/editor/edit_module.h"

#include <cctype>
#include <fstream>

#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/editor/editor.h"
#include "shell/editor/editor_detail.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr int kMsgActionWords = 36;

NumberedTextsState g_texts;

bool holds_number(const std::string& line) {
  for (char c : line)
    if (std::isdigit(static_cast<unsigned char>(c))) return true;
  return false;
}

}  // namespace

NumberedTextsState& numbered_texts() { return g_texts; }

void numbered_texts_free() { g_texts = NumberedTextsState{}; }

// Starts from an empty list, so a file that cannot be opened leaves no texts from an earlier load.
void numbered_texts_load() {
  numbered_texts_free();
  std::ifstream in(job_host_path(job_state().data_path[2], "ZQHOTKEY.TXT"), std::ios::binary);
  // The count is tested before the read, and lines without a digit do not use up one of the 99
  // places.
  for (std::string line; g_texts.lines.size() < kNumberedTexts && std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (holds_number(line)) g_texts.lines.push_back(line);
  }
}

int EDIT(ModuleCall& call) {
  const JobState& job = job_state();
  // text_editor resets its own run state but not the search state, so the mode is set again here
  // on each call.
  editor_search().line_start = setting_flag(kSettingCodePageMarker);
  std::string table = job.table_name;
  // Trailing blanks go first: "1  " becomes "1", and an all-blank name becomes empty and so
  // selects the questionnaire.
  table.resize(table.find_last_not_of(' ') == std::string::npos ? 0 : table.find_last_not_of(' ') + 1);
  int type = table.empty() ? kFileQuestionnaire : table[0] == '%' ? kFileSample : kFileTables;
  StrVar word(arg_next_word(call.argument));
  int action = word.empty() ? 0 : msg_choice_index(word.view(), kMsgActionWords);
  // A zero result skips the check question.
  if (text_editor(type, job.job_name + table, action) == 0) return 0;
  return editor_detail::ask_row0(kPanelEditCheckNow) == kPanelCancelled ? 0 : 1;
}

}  // namespace zq
