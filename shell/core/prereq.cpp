// A module's prerequisites: the job files of its masks opened, and those
// that must exist checked.
#include "runtime/files/channels.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr int kMsgRefusedHeading = 1185;

// The reports of one check: a window headed by message 1185, opened with
// the first report, and each report's panel in it, one under the other.
struct Reports {
  int window = -1;
  bool any = false;
  void add(const PanelCall& report, PanelVars vars = {}) {
    if (!any) window = form_window_open(kMsgRefusedHeading);
    any = true;
    form(report, vars);
  }
};

std::string base_name(int kind) {
  const JobState& j = job_state();
  if (kind == kKindVQ && setting_flag(kSettingVqByAltName)) return j.alt_questionnaire;
  if (kind == kKindVSM || kind == kKindVQ) return j.job_name;
  return j.data_name;
}

void check_opened(int kind, bool must, Reports& r) {
  if (kind == kKindVQ && must) {
    auto check = neighbours().questionnaire.questionnaire_check;
    int q = check ? check() : 0;
    // Each report names the file, so that the user knows which to compile.
    StrVar name(vec_copy(job_state().files[kKindVQ].name));
    if (q == 1) r.add(kPanelQuestionnaireEmpty, {name});
    if (q == 2) r.add(kPanelQuestionnaireVersion, {name});
    if (q == 3) r.add(kPanelQuestionnaireNotCompiled, {name});
    if (q == 4) r.add(kPanelQuestionnaireVersionMissing, {name});
  }
  if (kind == kKindVT && must) {
    int ch = job_state().files[kKindVT].channel;
    if (ch > 0) {
      if (!rec_access_long(kGet, ch, 1) || GetFCB(ch).buffer[0] == 'E') r.add(kPanelTableSpecEmpty);
      rec_skip_back(ch, 1);
    }
  }
}

}  // namespace

int module_prereq(int m) {
  const ModuleDescriptor& md = module_descriptor(m);
  JobState& j = job_state();
  uint16_t open = md.open_mask, must = md.exist_mask;
  uint16_t source = dispatcher_state().data_source_mask;
  if (open & kFileDataSource) open = static_cast<uint16_t>((open & ~kFileDataSource) | source);
  if (must & kFileDataSource) must = static_cast<uint16_t>((must & ~kFileDataSource) | source);
  char first = j.table_letter;
  j.open_mask = 0;
  Reports r;
  bool refused = false;
  for (int i = 0; i < 16; ++i) {
    uint16_t bit = static_cast<uint16_t>(1u << i);
    if (!(open & bit)) continue;
    int kind = 2 + i;
    bool exists = (must & bit) != 0;
    if (job_file_open(kind, 0, exists ? 0 : 1, base_name(kind))) {
      j.open_mask |= bit;
      check_opened(kind, exists, r);
    } else if (kind == kKindQDT) {
      refused = true;  // the case-data layer has said why
    } else {
      StrVar name(vec_copy(j.files[kind].name));
      r.add(kPanelFileMissing, {name});
    }
    j.table_letter = first;
    j.table_name = std::string(1, first);
  }
  if (!refused && !r.any) return 1;
  if (r.any) form_then_key(kPanelPressKey);  // under the reports
  form_window_close(r.window);
  job_files_close();
  if (auto f = neighbours().interview.engine_prereq_reset) f();
  return 0;
}

}  // namespace zq
