// SCRIPT: the job's script file that the module's argument names (a word of
// message 97; its line gives the file's extension) goes to the text editor.
// A word that names no script does nothing.
#include <array>
#include <string>

#include "runtime/files/paths.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/editor/editor.h"
#include "shell/modules/small.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr int kMsgScriptNames = 97;
constexpr std::array<const char*, 19> kScriptExtensions = {
    "PRE", "PST", "PLG", "PQF", "PEN", "PCB", "PCA", "PSU", "PAP", "PQP",
    "PJ1", "PJ2", "PJ3", "PJ4", "PJ5", "PJ6", "PJ7", "PJ8", "PJ9"};

}  // namespace

std::string script_file_path(std::string_view word) {
  int index = msg_choice_index(word, kMsgScriptNames);
  if (index < 1 || index > static_cast<int>(kScriptExtensions.size())) return "";
  const JobState& j = job_state();
  return job_host_path(j.data_path[5], j.job_name + "." + kScriptExtensions[static_cast<size_t>(index - 1)]);
}

int SCRIPT(ModuleCall& call) {
  StrVar word(arg_next_word(call.argument));
  std::string path = script_file_path(word.view());
  if (path.empty()) return 0;
  text_editor(kFileText, path, 0);
  return 0;
}

}  // namespace zq
