// ENTRY's set-up and close-down, entry_run and TESTMODE.
#include "interview/entry/entry.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "casedata/filter/filter.h"
#include "casedata/qdt/qdt.h"
#include "interview/engine/driver.h"
#include "interview/engine/load.h"
#include "interview/engine/navigate.h"
#include "interview/engine/pathstack.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "interview/entry/rerun.h"
#include "interview/input/answer_input.h"
#include "interview/qlog/windows.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/clock.h"
#include "sample/diary/diary.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "shell/core/modules.h"
#include "shell/core/settings.h"
#include "shell/modules/hotkeys.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/vqformat.h"

namespace zq {

namespace {

EntryParts g_parts;

constexpr int kModeWords = 65;   // the lines of the mode word
constexpr int kKindWords = 127;  // the lines of the entry kind
constexpr int kRangeWordLine = 5;
constexpr int kRerunLine = 7;
constexpr int kModeOfLine[] = {-1, kModeInterview, kModeTotals, kModeReplayAsk, kModeReplay, kModeOne, kModeRange,
                               kModeInterview};

// The argument words, taken one at a time; a word not used goes back.
struct Words {
  std::string text;
  std::string next() {
    size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) {
      text.clear();
      return {};
    }
    size_t e = text.find(' ', b);
    std::string w = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
    text = e == std::string::npos ? std::string() : text.substr(e + 1);
    return w;
  }
  void put_back(const std::string& w) { text = text.empty() ? w : w + " " + text; }
};

void quit() { engine_state().module_quit = true; }

// The interview's part in a leave of the program, while ENTRY runs.
struct LeaveKept {
  LeaveKept() { hotkeys_state().leave_kept = interview_leave; }
  ~LeaveKept() { hotkeys_state().leave_kept = nullptr; }
  LeaveKept(const LeaveKept&) = delete;
  LeaveKept& operator=(const LeaveKept&) = delete;
};

// A word that is none of a message's lines: the module ends, saying so.
bool refuse_word(const std::string& word) {
  engine_notice(kPanelEntryWord, {word.empty() ? std::string("(none)") : word});
  return false;
}

// The partial re-run's tables: the re-run flags, the jump and list marks.
void rerun_tables() {
  EngineState& e = engine_state();
  e.rerun_mode = 2;
  e.rerun_flags.assign(static_cast<size_t>(e.ques + e.extra_ques + 1), 0);
  e.jump_mark.assign(static_cast<size_t>(e.jump + e.extra_jumps + 1), 0);
  e.rerun_qmark.assign(static_cast<size_t>(e.gspecs + 1), 0);
}

// The mode and kind words; false when the module ends.
bool read_words(std::string& words) {
  EngineState& e = engine_state();
  Words w{words};
  std::string first = w.next();
  int line = msg_choice_index(first, kModeWords);
  if (line < 1 || line > kRerunLine) return refuse_word(first);
  e.engine_mode = kModeOfLine[line];
  if (line == kRerunLine) rerun_tables();
  std::string second = w.next();
  int kind = msg_choice_index(second, kKindWords);
  if (kind < 1 || kind > 4) return refuse_word(second);
  e.entry_kind = kind;
  for (std::string more = w.next(); !more.empty(); more = w.next()) {
    if (msg_choice_index(more, kKindWords) != kRangeWordLine) {
      w.put_back(more);
      break;
    }
    e.range_switch = static_cast<uint8_t>(e.range_switch & ~2);
  }
  words = w.text;
  return true;
}

// The entry kind: false when the module ends.
bool take_kind() {
  EngineState& e = engine_state();
  if (e.entry_kind == 1 || e.entry_kind == 4) {
    e.answer_mode.clear();
    e.cati_flag = false;
  }
  if (e.entry_kind == 3 || e.entry_kind == 4) {
    // Telephone interviewing: the diary, the interviewer's windows of the
    // .IWS file, the statistics; the interviewer answers (both kinds are
    // interviews by hand; the answers of kind 2 are automatic).
    if (!diary_open_default()) return false;
    if (e.rerun_mode) {
      engine_notice(kPanelTelephoneNotYet);
      return false;
    }
    e.answer_mode.clear();
    e.cati_flag = true;
    e.statistics = true;
    interview_files_open(e.job_name);
    return true;
  }
  if (e.entry_kind == 2) e.answer_mode.assign(1, 'Y');
  return true;
}

// The case range of the data file and the settings that narrow it.
void case_range() {
  EngineState& e = engine_state();
  e.case_first = 1;
  QdtHandle* h = e.case_handle;
  // The data file takes the case numbers its index reaches (or up to its
  // limit): a case beyond them could be interviewed but never stored.
  e.case_last = h ? qdt_case_reach(*h) : INT32_MAX;
  int32_t first = setting_number(kSettingFirstCase), last = setting_number(kSettingLastCase);
  if (first >= e.case_first && first <= e.case_last) e.case_first = first;
  if (last >= e.case_first && last <= e.case_last) e.case_last = last;
}

// The data file's case count: false when a data file of a fixed size has
// no cases (the module ends).
bool refresh_count() {
  EngineState& e = engine_state();
  QdtHandle& h = qdt_state().job_files[0];
  e.case_handle = h.kind ? &h : nullptr;
  if (!e.case_handle) return true;
  qdt_reread_header(h);
  h.case_count = qdt_case_count(h);
  if (h.max_case && h.case_count <= 0) {
    engine_notice(kPanelEntryNoCases, {h.path});
    return false;
  }
  return true;
}

// The switch bytes and flags of the settings.
void take_switches() {
  EngineState& e = engine_state();
  e.auto_flag = !e.answer_mode.empty() && e.answer_mode[0] == 'Y';
  e.telephone_record = e.cati_flag || setting_flag(kSettingTelephoneRecord);
  bool replay = e.engine_mode == kModeReplay;
  e.force_answers = replay || setting_flag(kSettingForceAnswers);
  e.replay_show = replay || setting_flag(kSettingReplayShow);
  e.replay_check = replay || setting_flag(kSettingReplayCheck);
}

// The job's rewrite setting: which finished cases a case write may write
// again. A value it does not know is said and taken as 0, so that no case
// is written over on a guess.
void take_rewrite() {
  int32_t v = setting_number(kSettingCaseRewrite);
  if (v < 0 || v > 2) {
    engine_notice(kPanelCaseRewriteUnknown, {std::to_string(v)});
    v = 0;
  }
  qdt_state().engine.rewrite = static_cast<int>(v);
}

// The case numbers of a list into the bit map: numbers and ranges of two
// numbers with a slash between them ("3 7/9, 12"). Empty when it is read,
// else what in it is no case number.
std::string take_replay_cases(const std::string& list) {
  EngineState& e = engine_state();
  constexpr long kHighest = 1000000;
  e.replay_cases.clear();
  const char* p = list.c_str();
  while (*p) {
    if (*p == ' ' || *p == ',') {
      ++p;
      continue;
    }
    char* end = nullptr;
    long a = std::strtol(p, &end, 10), b = a;
    if (end == p || *p == '-' || *p == '+') return std::string(p);
    if (*end == '/') {
      const char* q = end + 1;
      b = std::strtol(q, &end, 10);
      if (end == q || *q == '-' || *q == '+') return std::string(p);
    }
    if (a < 1 || b < a || b > kHighest) return std::string(p, static_cast<size_t>(end - p));
    if (e.replay_cases.size() <= static_cast<size_t>(b)) e.replay_cases.resize(static_cast<size_t>(b) + 1, false);
    for (long n = a; n <= b; ++n) e.replay_cases[static_cast<size_t>(n)] = true;
    p = end;
  }
  return {};
}

// The replay's case list and filter (prompt 1979), asked until both can be
// read: false when it is cancelled, or cannot be read without a person.
bool ask_replay_cases() {
  EngineState& e = engine_state();
  std::vector<std::string> v = {std::string(), std::string()};
  for (;;) {
    std::vector<std::string> out;
    if (engine_question_to_run(kPanelReplayCases, v, kPanelAccepted, &out) == kPanelCancelled) return false;
    if (out.size() == v.size()) v = out;
    std::string bad = take_replay_cases(v[0]);
    std::string filter = v[1];
    while (!filter.empty() && filter.back() == ' ') filter.pop_back();
    int at = bad.empty() && !filter.empty() ? filter_check(filter, e.ques) : 0;
    if (bad.empty() && at == 0) {
      e.replay_filter = filter;
      return true;
    }
    if (!bad.empty()) engine_notice(kPanelReplayCasesBad, {bad});
    else engine_notice(kPanelReplayFilterBad, {filter, std::to_string(at < 0 ? -at : at)});
    if (!engine_person()) return false;
  }
}

// The replay's choices of mode 3 with replay-check: false when it ends.
bool replay_choice() {
  EngineState& e = engine_state();
  if (!(e.engine_mode == kModeReplay && e.replay_check)) return true;
  int v = engine_question_to_run(kPanelReplayVariant, {}, 1);
  if (v != 1 && v != 2) return false;
  if (v == 2) replay_question_list(kPanelReplayQuestions.msg);
  if (v == 1 && !ask_replay_cases()) return false;
  e.replay_variant = v;
  e.engine_mode = kModeInterview;
  return true;
}

// Two case numbers asked for: false when the question is cancelled.
bool ask_range(const PanelCall& call, int otherwise, int* result) {
  EngineState& e = engine_state();
  std::vector<std::string> v;
  int r = engine_question(call, {std::to_string(e.case_first), std::to_string(e.case_last)}, otherwise, &v);
  *result = r;
  if (r == kPanelCancelled) return false;
  if (v.size() == 2) {
    int32_t a = std::atoi(v[0].c_str()), b = std::atoi(v[1].c_str());
    if (a >= 1 && a <= b) e.case_first = a, e.case_last = std::min(b, e.case_last);
  }
  return true;
}

// The range modes of set-up: false when the module ends.
bool range_modes() {
  EngineState& e = engine_state();
  int r = 0;
  if (e.engine_mode == kModeReplayAsk) {
    if (!ask_range(kPanelReplayRange, 1, &r)) return false;
    // The range accepted without a button (piped answers give no button
    // after the fields) is the plain replay, the first button's.
    if (r == kPanelAccepted) r = 1;
    if (r != 1 && r != 2) return false;
    // The replay of the range: its switches and choices as REPLAY's.
    e.engine_mode = kModeReplay;
    take_switches();
    return replay_choice();
  } else if (e.engine_mode == kModeRange) {
    if (!ask_range(kPanelCaseRange, kPanelAccepted, &r)) return false;
  }
  return true;
}

// The job's claim while its cases are interviewed, taken when the data
// file is shared on the network: a repair of the job (FIX) is refused
// while a station interviews, and interviewing while a station repairs.
bool job_claim_take() {
  EngineState& e = engine_state();
  if (!e.case_handle || !e.case_handle->network) return true;
  const std::string& name = job_state().data_name;
  if (job_semaphore(name, kAccessChanging, &e.job_semaphore, nullptr, kPathCaseData) == 0) return true;
  engine_notice(kPanelEntryJobRepaired, {name});
  return false;
}

// The questionnaire in use while its cases are interviewed, held when the
// case data file is shared on the network: every station interviewing with
// it holds its semaphore, which a compilation counts.
void questionnaire_in_use() {
  EngineState& e = engine_state();
  if (!e.case_handle || !e.case_handle->network || e.questionnaire_semaphore) return;
  e.questionnaire_semaphore = sem_open(questionnaire_semaphore_name());
}

}  // namespace

EntryParts& entry_parts() { return g_parts; }

void engine_load(int run, std::string& words) {
  EngineState& e = engine_state();
  if (!refresh_count()) return quit();
  e.answer_text_index = -1;
  init_text_list();
  hotkeys_read();
  e.force_answers = e.replay_show = e.replay_check = 0;
  tbl_file_read();
  e.statistics = setting_flag(kSettingStatistics);
  e.start_case_setting = setting_number(kSettingStartCase);
  e.module_quit = false;
  if (run) {
    e.engine_mode = kModeRun;
    e.entry_kind = 2;
  } else if (!read_words(words)) {
    return quit();
  }
  if (!rerun_ask()) return quit();
  // The rest of a re-run's words are the numbers of the cases it takes.
  if (std::string bad = e.rerun_mode ? take_replay_cases(words) : std::string(); !bad.empty()) {
    engine_notice(kPanelReplayCasesBad, {bad});
    return quit();
  }
  if (!take_kind()) return quit();
  engine_identity_take();
  if (!job_claim_take()) return quit();
  questionnaire_in_use();
  case_range();
  take_rewrite();
  take_switches();
  if (!replay_choice()) return quit();
}

void engine_reset(int run, std::string words) {
  engine_state_reset();
  walker_reset();
  path_stack_reset();
  entry_files_reset();
  EngineState& e = engine_state();
  e.run_start = local_now().seconds;
  e.job_name = e.saved_job_name = job_state().job_name;
  e.presentation = presentation_switches(setting_text_view(kSettingPresentation));
  e.dialing = setting_number(kSettingDialingMode);
  if (engine_questionnaire_open(kTblOpen) != 0) return quit();
  engine_load(run, words);
  if (e.module_quit) return;
  if (!range_modes()) quit();
}

bool questionnaire_newer() {
  std::ifstream f(questionnaire_path(' '), std::ios::binary);
  char head[kVqHeaderBytes] = {};
  if (!f.read(head, sizeof head)) return false;
  char letter = head[kVqAtLetter] == 0 ? ' ' : head[kVqAtLetter];
  return letter != ' ' && letter != loaded_questionnaire().letter;
}

int interview_open(const std::string& job, bool keep) {
  EngineState& e = engine_state();
  (void)job;  // the job stays the one of the run: its own questionnaire is opened again
  // The texts that set-up read for the run outlive the questionnaire's tables.
  std::vector<std::string> texts = e.text_list, hotkeys = e.hotkey_texts;
  int text_count = e.text_list_count;
  engine_questionnaire_close();
  job_file_close(kKindVQ);
  std::string why;
  if (!job_file_open(kKindVQ, 0, 0, questionnaire_file_name(' '))) why = "it is not there";
  if (why.empty()) why = questionnaire_load_checked(kLoadInterview);
  if (why.empty()) {
    engine_counts_take();
    if (engine_questionnaire_fill(kTblReopen) != 0) why = "its tables cannot be followed";
  }
  if (!why.empty()) {
    engine_notice(kPanelQuestionnaireFault, {questionnaire_file_name(' '), why});
    quit();
    return -1;
  }
  e.text_list = std::move(texts);
  e.text_list_count = text_count;
  e.hotkey_texts = std::move(hotkeys);
  if (!keep) refresh_count();
  return 0;
}

void entry_close() {
  EngineState& e = engine_state();
  if (!e.saved_job_name.empty() && job_state().job_name != e.saved_job_name) {
    job_state().job_name = e.saved_job_name;
    job_names_derive();
  }
  if (e.engine_mode == kModeTotals) {
    int64_t seconds = local_now().seconds - e.run_start;
    int cases = e.interview_count;
    std::string rate = cases ? std::to_string(seconds / cases) : std::string("0");
    engine_notice(kPanelEntryTotals, {std::to_string(cases), std::to_string(seconds), rate});
  }
  rerun_close_report();
  sem_close_if(e.job_semaphore);
  sem_close_if(e.questionnaire_semaphore);
  engine_questionnaire_close();
  entry_files_reset();
  engine_state_reset();
  walker_reset();
  path_stack_reset();
}

int ENTRY(ModuleCall& call) {
  if (!g_parts.loop || !g_parts.keyboard) {
    // Interviewing at the station needs the case loop and the answer input.
    StrVar name(vec_copy("ENTRY"));
    form_window(kPanelNotAvailable, {name});
    return -1;
  }
  InterviewDriver* keyboard = g_parts.keyboard();
  DriverScope scope(keyboard);
  // Leaving the program while a case is interviewed keeps what was
  // answered: the interview winds down as at the end of the input.
  LeaveKept leave;
  std::string words = vec_take(vec_copy(call.argument.view()));
  module_log_start(kModuleEntry, 0);
  engine_reset(0, words);
  bool quit_early = engine_state().module_quit;
  if (!quit_early) {
    interview_windows_begin();
    g_parts.loop();
    interview_windows_end();
  }
  entry_close();
  module_log_end(0);
  // Input that ran out cut the run short: what was answered is kept, and
  // the module fails, so that the run ends with a status that says so and
  // a script tells it from a run that finished.
  bool cut_short = !keyboard->person();
  if (cut_short) call.result = -1;
  return quit_early || cut_short ? -1 : 0;
}

void entry_run() {
  engine_reset(1);
  if (!engine_state().module_quit && g_parts.loop) g_parts.loop();
  entry_close();
}

namespace {

// A question the replay can ask again: one the interviewer answers.
bool replay_askable(int qn) { return qn > 0 && !(engine_state().q_flags.get(qn) & kQComputed); }

std::string chosen_text(int qn) {
  return std::string(engine_state().replay_chosen[static_cast<size_t>(qn)] ? "[x] " : "[ ] ") + question_item_text(qn);
}

}  // namespace

void replay_question_list(int title) {
  EngineState& e = engine_state();
  InterviewDriver* d = interview_driver();
  e.replay_chosen.assign(static_cast<size_t>(e.ques + 1), false);
  std::vector<PickItem> lists;
  for (int n = 70; n <= 79; ++n) {
    const std::string& t = e.line_text[static_cast<size_t>(n - 10)];
    if (t.find('=') != std::string::npos) lists.push_back({n, t.substr(t.find('=') + 1)});
  }
  if (!lists.empty()) {
    // A named list chooses the questions.
    int chosen = d ? d->pick(kPanelReplayLists.msg, lists) : 0;
    for (int pos = 1; chosen && pos <= e.last_pos; ++pos) {
      int qn = e.ask_order.get(pos);
      if (replay_askable(qn) && qlist_has(qn, chosen)) e.replay_chosen[static_cast<size_t>(qn)] = true;
    }
    return;
  }
  // Without named lists every question the interviewer answers is chosen,
  // and the user switches each off and on again in a pick list.
  std::vector<PickItem> items;
  for (int pos = 1; pos <= e.last_pos; ++pos) {
    int qn = e.ask_order.get(pos);
    if (!replay_askable(qn) || e.replay_chosen[static_cast<size_t>(qn)]) continue;
    e.replay_chosen[static_cast<size_t>(qn)] = true;
    items.push_back({qn, chosen_text(qn)});
  }
  if (items.empty()) {
    engine_notice(kPanelReplayNone);
    return;
  }
  for (int qn = d ? d->pick(title, items) : 0; qn > 0 && static_cast<size_t>(qn) <= static_cast<size_t>(e.ques);
       qn = d->pick(title, items)) {
    e.replay_chosen[static_cast<size_t>(qn)] = !e.replay_chosen[static_cast<size_t>(qn)];
    for (PickItem& it : items)
      if (it.value == qn) it.text = chosen_text(qn);
  }
}

int TESTMODE(ModuleCall& call) {
  JobState& j = job_state();
  j.test_mode = false;
  std::string word = vec_take(arg_next_word(call.argument));
  if (!word.empty() && word[0] == '*') {
    if (setting_text_view(kSettingTestDataName).empty()) {
      form_window(kPanelTestNameEmpty);
      job_data_name_derive();
      return -1;
    }
    j.test_mode = true;
  }
  job_data_name_derive();
  return 1;
}

}  // namespace zq
