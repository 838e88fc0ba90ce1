// VALQUES: one compilation from its start to the file written.
#include "spec/compiler/valques.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/files/print.h"
#include "runtime/files/open_channel.h"
#include "runtime/files/paths.h"
#include "runtime/net/locks.h"
#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"
#include "runtime/net/print.h"
#include "runtime/net/semaphores.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"
#include "shell/editor/layout.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"
#include "spec/compiler/check_windows.h"
#include "spec/compiler/claim.h"
#include "spec/compiler/compile.h"
#include "spec/compiler/reader.h"
#include "spec/questionnaire/loader.h"

namespace zq {

namespace {

// Runs one compilation from the claim on the questionnaire to the written file. valques_compile
// resets and fills the compile and reader states, opens the specification, chooses the version to
// write, runs the passes and leaves the outcome to finish. The passes and the reader work through
// those two shared states, so prepare has to come before the first line is read. VALQUES takes the
// listing mode from a word of its argument, valques_check from the call's result; both return 0
// for success and a negative number otherwise.
constexpr int kMsgListingWords = 4;
constexpr int kMsgTitle = 1543;

// Everything one compilation holds, given back on every way out.
struct CompileRun {
  // Members are destroyed in reverse order after the destructor's body, so the windows go first
  // and the claim is held until the buffers and the printing are finished.
  CompileClaim claim;
  CheckWindows windows;
  bool printing = false;
  CompileRun() {
    compile_state_reset();
    spec_reader_reset();
    compile_errors() = 0;
    compile_stopped() = false;
  }
  ~CompileRun() {
    spec_buffers_close();
    if (printing) print_end();
  }
};

uint16_t flags_of(int qn) {
  const CompileState& c = compile_state();
  // A number outside the table has no flags, so callers need not test the range.
  return qn >= 0 && qn < static_cast<int>(c.q.size()) ? c.q[static_cast<size_t>(qn)].flags : 0;
}

void prepare(int mode) {
  CompileState& c = compile_state();
  SpecReaderState& r = spec_reader();
  c.mode = mode;
  // A mode outside the listing range stays in the compile state, but the reader then lists
  // nothing.
  r.mode = mode >= kListNone && mode <= kListPrinter ? mode : kListNone;
  c.M = std::max<int>(1000, setting_number(kSettingQuestionLimit));
  c.code_limit = c.M > 1000 ? c.M : 1000;
  c.q.assign(static_cast<size_t>(c.M + 3), QuestionInfo{});
  r.question_flags = flags_of;
  r.deferred = reader_deferred;
  // The reader gets the address, not the value, so an answer given during a series turns the
  // warning off for the whole compilation.
  r.warn_generated = &c.warn_generated;
  r.max_question = c.M;
  int sep = setting_number(kSettingFilterRanks);
  // The separator has to fit one byte: a setting of 0, a negative one or one above 255 gives ';'.
  r.separator = sep > 0 && sep < 256 ? sep : ';';
  r.subtitle = job_state().description;
}

// The version letter to compile to while other stations interview with the
// questionnaire: ' ' for the base file, 0 when the compilation is given up.
char version_letter(const std::string& base) {
  if (net_path_connection(base) == 0) return ' ';
  uint32_t sem = sem_open(questionnaire_semaphore_name());
  int holders = sem ? sem_examine(sem) : 0;
  if (sem) sem_close(sem);
  // One holder is taken to be this station, so a count of 3 is reported as 2 others. A semaphore
  // that cannot be opened counts as no holders.
  if (holders <= 1) return ' ';
  compile_say(kPanelInUse, {job_state().job_name, holders - 1});
  if (compile_say(kPanelNewVersion) == kPanelCancelled) return 0;
  // Stays blank when the base file is missing or its first record cannot be read, which leads to
  // version A; a base that points at C leads to D.
  char current = ' ';
  if (file_exists_text(base)) {
    OpenChannel ch(vec_copy(base), 'R', kVqHeaderBytes);
    if (rec_access_long(kGet, ch.get(), 1) == 1) current = GetFCB(ch.get()).buffer[kVqAtLetter];
  }
  if (current == 'Z') {
    compile_say(kPanelNoVersionLeft, {job_state().job_name});
    return 0;
  }
  return current == ' ' || current == 0 ? 'A' : static_cast<char>(current + 1);
}

// The header, once every other record is written.
void write_header() {
  CompileState& c = compile_state();
  VqHeader h;
  h.ques = static_cast<uint16_t>(c.highest + 2);
  h.index = static_cast<uint16_t>(c.max_items + 1);
  h.record_length = static_cast<uint16_t>(c.image.length);
  h.loop = static_cast<uint16_t>(c.loop_records + 1);
  h.jump = static_cast<uint16_t>(c.jump_records + 1);
  h.subg = static_cast<uint16_t>(c.max_subg + 1);
  h.cspecs = static_cast<uint16_t>(c.computation_records + 1);
  h.gspecs = static_cast<uint16_t>(c.group_strings + 1);
  h.clines = static_cast<uint16_t>(c.max_clines + 1);
  // With 40 items, a highest group code of 52 gives 53, while one of 30 gives 40.
  h.index2 = static_cast<uint16_t>(c.highest_group_code > c.max_items ? c.highest_group_code + 1 : c.max_items);
  h.cques = static_cast<uint16_t>(c.cques + 1);
  h.uques = static_cast<uint16_t>(c.uques + 1);
  h.tables_start = static_cast<uint16_t>(c.tables_start);
  h.directives_start = static_cast<uint16_t>(c.directives_start);
  h.width = static_cast<uint16_t>(c.w);
  h.max_qnum = static_cast<uint16_t>(c.M + kMaxQnumBias);
  std::string_view letter = setting_text_view(kSettingLoopCodeLetter);
  // The cast through signed char makes bytes from 128 up negative: 200 is stored as -56.
  h.code_letter = static_cast<int16_t>(static_cast<signed char>(letter.empty() ? 'D' : letter[0]));
  h.first_cached = c.first_cached;
  c.image.put(1, vq_header_record(h, c.image.length));
}

// Points the base file at the version just written: one write of its
// record 1, in place, so that stations holding it open see it.
void point_base_at(const std::string& base, char letter) {
  if (!file_exists_text(base)) return;
  OpenChannel ch(vec_copy(base), 'R', kVqHeaderBytes);
  // The record is read first so that the write puts its other bytes back unchanged; without a good
  // read nothing is written.
  if (rec_access_long(kGet, ch.get(), 1) != 1) return;
  GetFCB(ch.get()).buffer[kVqAtLetter] = letter;
  rec_access_long(kPut, ch.get(), 1);
}

// The end of a compilation: the file written, or left unusable.
int finish(bool opened) {
  CompileState& c = compile_state();
  bool failed = compile_errors() > 0 || compile_stopped();
  // Making the open lists can fail too, and is tried only when the passes ended without errors or
  // a stop.
  if (opened && !failed) failed = !open_lists_make();
  if (failed) {
    if (compile_errors() > 0) compile_say(kPanelErrorCount, {compile_errors()});
    // An empty first record takes the place of the header, so the file written below cannot pass
    // for a finished questionnaire.
    c.image.put(1, "");
  } else {
    write_header();
  }
  if (opened || failed) {
    if (int err = vq_image_write(c.image, c.vq_path)) {
      compile_say(kPanelWriteFailed, {c.vq_path, std::string(std::strerror(err))});
      // Leaves before point_base_at, so the base file keeps pointing at the version it had.
      return -1;
    }
  }
  // Three errors return -3; a stop or a failed list without counted errors returns -1.
  if (failed) return compile_errors() > 0 ? -compile_errors() : -1;
  if (c.letter != ' ') point_base_at(questionnaire_path(' '), c.letter);
  compile_say(kPanelCompiled, {job_state().job_name, static_cast<int>(c.compiled.size())});
  return 0;
}

}  // namespace

int valques_compile(int mode) {
  // Made before anything is opened, so each return below gives back what was taken up to then.
  CompileRun run;
  prepare(mode);
  CompileState& c = compile_state();
  std::string base = questionnaire_path(' ');
  if (!run.claim.take(base)) return -1;
  if (!spec_keywords_loaded()) spec_keywords_load();
  JobState& j = job_state();
  std::string spec = qualify_path_text(j.job_name + ".SPC", -1);
  // Tested apart from the opening so that the message can give the full path; an empty job name
  // falls through to the next test.
  if (!j.job_name.empty() && !file_exists_text(spec)) {
    compile_say(kPanelNoSpecificationFile, {full_path_text(spec)});
    return -1;
  }
  if (j.job_name.empty() || !edbuf_open(j.job_name, kSlotReader, kFileQuestionnaire, kOpenNoIndex)) {
    compile_say(kPanelNoSpecification, {j.job_name + ".SPC"});
    return -1;
  }
  SpecReaderState& r = spec_reader();
  // Once in the chain, the buffer is closed by run's destructor on the early returns below.
  r.chain.push_back({edbuf_current(), kSlotReader, 0});
  // Any width but 4 counts as 3. The reader needs it before the first line, because it finds its
  // fields by it.
  c.w = edbuf_current()->width == 4 ? 4 : 3;
  r.width = c.w;
  int length = setting_number(kSettingQuestionnaireRecordLength);
  if (length < kVqHeaderBytes || length > kVqRecordMax) {
    compile_say(kPanelRecordLengthBad, {length, kVqHeaderBytes, kVqRecordMax});
    return -1;
  }
  c.image.length = length;
  // Comes after the tests of the specification and the record length, so the user is not asked
  // about a new version for a compilation that cannot start.
  c.letter = version_letter(base);
  if (c.letter == 0) return -1;
  c.vq_path = questionnaire_path(c.letter);
  if (r.mode == kListPrinter) {
    print_start();
    run.printing = true;
  }
  if (mode >= kListNone && mode <= kListPrinter) run.windows.open(msg_line(kMsgTitle, 0) + " " + job_state().job_name);
  spec_progress("");
  main_pass();
  // A stop skips the closing pass but not finish, which then writes the file without a header.
  if (!compile_stopped()) closing_pass();
  spec_buffers_close();
  return finish(true);
}

int listing_mode_argument(ModuleCall& call) {
  std::string word = vec_take(arg_next_word(call.argument));
  if (word.empty()) return kListScreen;
  int mode = msg_choice_index(word, kMsgListingWords);
  // 0 means the word matched no listing choice; VALQUES then returns -1 without starting a
  // compilation.
  if (mode == 0) compile_say(kPanelListingWord, {word});
  return mode;
}

int VALQUES(ModuleCall& call) {
  int mode = listing_mode_argument(call);
  return mode == 0 ? -1 : valques_compile(mode);
}

int valques_check(ModuleCall& call) { return valques_compile(call.result); }

}  // namespace zq
