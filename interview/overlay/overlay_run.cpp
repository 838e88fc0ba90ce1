// Running an overlay questionnaire inside a case: the interview in progress
// is set aside whole (the engine's tables and counts, the walker, the path
// stack, the loaded questionnaire and its open file), the overlay is loaded
// into the engine as a questionnaire of its own and interviewed with the
// same driver, and the interview in progress comes back as it was, with the
// overlay's answers as the value of the question that called it.
#include "interview/overlay/overlay_run.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <string_view>
#include <utility>

#include "casedata/answers/codechars.h"
#include "casedata/qdt/qdt.h"
#include "interview/cases/case_control.h"
#include "interview/engine/driver.h"
#include "interview/engine/load.h"
#include "interview/engine/pathstack.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "interview/forms/question_form.h"
#include "shell/core/jobs.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"
#include "spec/questionnaire/vqformat.h"

namespace zq {

namespace {

// Everything of the interview in progress that loading and interviewing
// another questionnaire changes.
struct SetAside {
  EngineState engine;
  WalkerState walker;
  PathStackState stack;
  LoadedQuestionnaire loaded;
  QuestionRecordState qrec;
  QuestionFormState form;
  CaseControlState cases;
  JobFile vq;
};

void set_aside(SetAside& s) {
  s.engine = std::move(engine_state());
  engine_state() = EngineState{};
  s.walker = walker_state();
  s.stack = path_stack();
  s.loaded = loaded_questionnaire();
  s.qrec = qrec_state();
  s.form = question_form();
  s.cases = case_control();
  // The caller's compiled file stays open behind the overlay's.
  s.vq = std::exchange(job_state().files[kKindVQ], JobFile{});
}

void bring_back(SetAside& s) {
  uint64_t generation = loaded_questionnaire().generation;
  engine_questionnaire_close();
  job_file_close(kKindVQ);
  job_state().files[kKindVQ] = std::move(s.vq);
  engine_state() = std::move(s.engine);
  walker_state() = s.walker;
  path_stack() = s.stack;
  loaded_questionnaire() = std::move(s.loaded);
  // Question records read from the overlay must never pass for the
  // caller's: the load count goes on, so the record kept is read again.
  loaded_questionnaire().generation = generation + 1;
  qrec_state() = s.qrec;
  question_form() = s.form;
  case_control() = s.cases;
  engine_answers_attach();
}

// What the overlay's interview takes over from the one that called it: the
// run's modes and switches, the station and job, the case and its clock.
void carry_over(const EngineState& from) {
  EngineState& e = engine_state();
  e.engine_mode = from.engine_mode;
  e.entry_kind = from.entry_kind;
  e.answer_mode = from.answer_mode;
  e.auto_flag = from.auto_flag;
  e.cati_flag = from.cati_flag;
  e.telephone_record = from.telephone_record;
  e.force_answers = from.force_answers;
  e.replay_show = from.replay_show;
  e.replay_check = from.replay_check;
  e.range_switch = from.range_switch;
  e.statistics = from.statistics;
  e.presentation = from.presentation;
  e.dialing = from.dialing;
  e.case_number = from.case_number;
  e.job_name = from.job_name;
  e.station_text = from.station_text;
  e.job_title = from.job_title;
  e.interview_count = from.interview_count;
  e.run_start = from.run_start;
}

// The room the caller has for questions, jumps and loops added at run time
// against what the overlay needs: empty when it fits, else why not. The
// overlay's own room is what is left.
std::string take_room(const EngineState& caller) {
  EngineState& e = engine_state();
  int questions = e.ques - 2, jumps = e.jump - 1, loops = e.loop - 1;
  if (questions > caller.extra_ques)
    return "it has " + std::to_string(questions) + " questions, more than the " + std::to_string(caller.extra_ques) +
           " the interview has room for";
  if (jumps > caller.extra_jumps)
    return "it has " + std::to_string(jumps) + " jumps, more than the " + std::to_string(caller.extra_jumps) +
           " the interview has room for";
  if (loops > caller.extra_loops)
    return "it has " + std::to_string(loops) + " loops, more than the " + std::to_string(caller.extra_loops) +
           " the interview has room for";
  if (e.index2 > caller.index2 + caller.extra_ques || e.max_qnum > caller.max_qnum)
    return "its tables are larger than the interview's";
  e.extra_ques = std::max(kExtraLeast, caller.extra_ques - questions);
  e.extra_jumps = std::max(kExtraLeast, caller.extra_jumps - jumps);
  e.extra_loops = std::max(kExtraLeast, caller.extra_loops - loops);
  return {};
}

// Opens the overlay's file as the compiled questionnaire and loads it:
// empty when loaded, else why not.
std::string load_overlay(const std::string& name, const EngineState& caller) {
  if (!job_file_open(kKindVQ, 0, 0, name)) return "it is not there";
  // The overlay is its own file: a version letter in it names no version
  // of the job's questionnaire, so its own letter is taken as current,
  // whatever byte stands there (a zero in a damaged file would open the
  // job's own questionnaire in its place).
  LoadedQuestionnaire& q = loaded_questionnaire();
  uint64_t generation = q.generation;  // counts on, so no record read before passes for the overlay's
  q = LoadedQuestionnaire{};
  q.generation = generation;
  q.file_name = job_state().files[kKindVQ].name;
  std::ifstream f(q.file_name, std::ios::binary);
  char head[kVqHeaderBytes] = {};
  if (f.read(head, sizeof head)) q.letter = head[kVqAtLetter];
  std::string why = questionnaire_load_checked(kLoadInterview);
  if (!why.empty()) return why;
  engine_counts_take();
  why = take_room(caller);
  if (!why.empty()) return why;
  if (engine_questionnaire_fill(kTblReopen) != 0) return "its tables cannot be followed";
  return {};
}

// The last item of an answer (the text behind its last loop field
// character); empty for a question passed over.
std::string last_answer_item(const std::string& a) {
  const CodeChars& cc = code_chars();
  size_t from = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int code = static_cast<uint8_t>(a[i]) - cc.code_base;
    if (code >= 64 && code <= cc.highest_loop_code) from = i + 1;
  }
  std::string item = a.substr(from);
  if (item.empty() || static_cast<uint8_t>(item[0]) == cc.blank) return {};
  return item;
}

// The overlay's answers put together: ";n=answer" for each question it
// answered, in question order.
std::string answers_together() {
  const EngineState& e = engine_state();
  std::string out;
  for (int qn = 1; qn < e.ques - 1 && static_cast<size_t>(qn) < e.q_answer.size(); ++qn) {
    std::string item = last_answer_item(e.q_answer[static_cast<size_t>(qn)]);
    if (!item.empty()) out += ";" + std::to_string(qn) + "=" + item;
  }
  return out;
}

// Answers put together (";n=answer" items) taken apart by question: an
// item begins at ';' followed by a question number above the last one and
// '=', so that an answer holding ";" stays whole.
std::map<int, std::string> answers_apart(std::string_view t) {
  std::map<int, std::string> out;
  std::string* answer = nullptr;
  int last = 0;
  size_t i = 0;
  while (i < t.size()) {
    size_t digits = i + 1;
    while (digits < t.size() && digits - i <= 5 && t[digits] >= '0' && t[digits] <= '9') ++digits;
    int qn = digits > i + 1 ? std::atoi(std::string(t.substr(i + 1, digits - i - 1)).c_str()) : 0;
    if (t[i] == ';' && qn > last && digits < t.size() && t[digits] == '=') {
      answer = &out[qn];
      last = qn;
      i = digits + 1;
      continue;
    }
    if (answer) *answer += t[i];
    ++i;
  }
  return out;
}

std::string answers_joined(const std::map<int, std::string>& answers) {
  std::string out;
  for (const auto& [qn, a] : answers)
    if (!a.empty()) out += ";" + std::to_string(qn) + "=" + a;
  return out;
}

// The answers kept from an earlier walk that stopped, offered again: each
// question of the overlay is offered its answer when the walk comes to it.
void offer_kept(const std::string& kept) {
  EngineState& e = engine_state();
  bool any = false;
  for (const auto& [qn, a] : answers_apart(kept))
    if (qn < e.ques - 1 && static_cast<size_t>(qn) < e.q_answer.size()) {
      e.q_answer[static_cast<size_t>(qn)] = a;
      any = true;
    }
  if (any) case_answers_offer_again();
}

// What a walk that stopped leaves to keep: the answers given now, and the
// answers kept before for the questions the walk did not come to again.
std::string answers_to_keep(const std::string& kept) {
  std::map<int, std::string> all = answers_apart(kept);
  for (const auto& [qn, a] : answers_apart(answers_together())) all[qn] = a;
  return answers_joined(all);
}

// The overlay's data file: its name with the extension of case data files,
// in the directory of the job's case data.
std::string overlay_data_path(const std::string& name) {
  std::string base = name.substr(0, name.rfind('.'));
  return job_host_path(as_directory(job_state().kind_dir[kKindQDT]), base + ".QDT");
}

// The overlay's answers as the data file takes them: by question number.
std::vector<std::string> own_answers() {
  const EngineState& e = engine_state();
  int count = case_answer_count();
  std::vector<std::string> a(static_cast<size_t>(count) + 1);
  for (int q = 1; q <= count; ++q) a[static_cast<size_t>(q)] = e.q_answer[static_cast<size_t>(q)];
  return a;
}

}  // namespace

OverlayResult overlay_questionnaire_run(const std::string& name, bool own_case, const std::string& kept) {
  OverlayResult out;
  SetAside saved;
  set_aside(saved);
  carry_over(saved.engine);
  out.fault = load_overlay(name, saved.engine);
  if (out.fault.empty()) {
    engine_case_start();
    engine_state().overlay_name = name;
    engine_state().start_seconds = saved.engine.start_seconds;
    engine_state().start_value = saved.engine.start_value;
    offer_kept(kept);
    int r = interview_case();
    const WalkerState& w = walker_state();
    out.stopped = r == 2 || w.stopped;
    if (out.stopped) out.kept = answers_to_keep(kept);
    if (!out.stopped) {
      out.value = answers_together();
      if (own_case) out.own = {.path = overlay_data_path(name), .name = name, .answers = own_answers()};
    }
  }
  bring_back(saved);
  return out;
}

}  // namespace zq
