// VALSMS: the line loop over the edit buffer, the faults said, the file
// written.
#include "comms/schedule/valsms.h"

#include <cstring>

#include "comms/schedule/vsm.h"
#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/check_windows.h"
#include "spec/compiler/compile.h"
#include "spec/compiler/reader.h"

namespace zq {

namespace {

struct ValsmsRun {
  CheckWindows windows;
  ValsmsRun() {
    spec_reader_reset();
    compile_errors() = 0;
    compile_stopped() = false;
  }
  ~ValsmsRun() { spec_buffers_close(); }
};

std::string specification_name() { return job_state().job_name + "%"; }

// The run's title: on the screen in the title row of its windows, else a
// line of its own.
void title(CheckWindows& windows) {
  if (!ui_screen()) {
    compile_say(kPanelValsmsTitle, {specification_name()});
    return;
  }
  std::string text = msg_line(kPanelValsmsTitle.msg, 0);
  text.erase(0, text.find_first_not_of("\x0B "));
  if (size_t at = text.find("{DS}"); at != std::string::npos) text.replace(at, 4, specification_name());
  windows.open(text);
}

// The specification in the reader's first slot: false (said) when there is
// none.
bool open_specification() {
  std::string name = specification_name();
  bool opened = !job_state().job_name.empty() && edbuf_open(name, kSlotReader, kFileSample, kOpenNoIndex);
  // A file that is not there opens as a new, empty one: nothing to check.
  if (!opened || (edbuf_current()->flags & kBufNew)) {
    if (opened) (void)edbuf_close(false);
    compile_say(kPanelValsmsNoSpecification, {name + ".SPC"});
    return false;
  }
  SpecReaderState& r = spec_reader();
  r.chain.push_back({edbuf_current(), kSlotReader, 0});
  r.width = edbuf_current()->width == 4 ? 4 : 3;
  return true;
}

// Every line into the text reader, includes followed; a faulty line is
// said where it stands.
void line_loop(VsmTextReader& v) {
  SpecReaderState& r = spec_reader();
  while (!compile_stopped() && spec_next_line(false)) {
    if (r.at_end) {
      if (r.chain.size() > 1 && spec_include_close()) continue;
      return;
    }
    std::string line = r.line;
    if (line.starts_with("/INCLUDE ")) {
      spec_include_line(line);
      continue;
    }
    std::string bad = vsm_text_line(v, line);
    if (bad.empty()) spec_list_line(line);
    else compile_error(1, kPanelValsmsFault, {bad});
  }
}

// The end: a specification that lacks something is a fault too; the file
// is written only when there is none.
int finish(const VsmTextReader& v) {
  if (!compile_stopped())
    if (std::string bad = vsm_text_end(v); !bad.empty()) {
      compile_say(kPanelValsmsFault, {specification_name() + ".SPC: " + bad});
      ++compile_errors();
    }
  if (int errors = compile_errors(); errors > 0 || compile_stopped()) {
    compile_say(kPanelErrorCount, {errors});
    return errors > 0 ? -errors : -1;
  }
  std::string bytes = vsm_bytes(v.spec);
  VsmSpec back;
  std::string path = valsms_output_path();
  if (std::string bad = vsm_parse(bytes, back); !bad.empty()) {
    compile_say(kPanelValsmsWriteFailed, {path, bad});
    return -1;
  }
  if (int err = replace_file(path, bytes)) {
    compile_say(kPanelValsmsWriteFailed, {path, std::string(std::strerror(err))});
    return -1;
  }
  compile_say(kPanelValsmsWritten, {specification_name(), job_state().job_name + ".VSM"});
  return 0;
}

}  // namespace

std::string valsms_output_path() { return job_state().kind_dir[kKindVSM] + job_state().job_name + ".VSM"; }

int valsms_run(int mode) {
  ValsmsRun run;
  SpecReaderState& r = spec_reader();
  r.mode = mode == kListNone ? kListNone : kListScreen;
  title(run.windows);
  if (!open_specification()) return -1;
  VsmTextReader v;
  v.job = job_state().job_name;
  line_loop(v);
  spec_buffers_close();
  return finish(v);
}

int VALSMS(ModuleCall& call) {
  int mode = listing_mode_argument(call);
  return mode == 0 ? -1 : valsms_run(mode);
}

int valsms_check(ModuleCall& call) { return valsms_run(call.result); }

}  // namespace zq
