// Overlay fields and the outside command.
#include "interview/overlay/overlay.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>

#include "casedata/answers/answers.h"
#include "casedata/qdt/qdt.h"
#include "interview/engine/computed.h"
#include "interview/engine/driver.h"
#include "interview/engine/pathstack.h"
#include "interview/engine/positions.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "interview/overlay/overlay_run.h"
#include "interview/overlay/overlay_state.h"
#include "interview/forms/question_form.h"
#include "runtime/files/install_open.h"
#include "runtime/platform/fd.h"
#include "runtime/platform/spawn.h"
#include "shell/core/jobs.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/loader.h"

namespace zq {

namespace {

constexpr char kSeparator = kOverlaySeparator;

OverlayState g_overlay;

std::string trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::vector<std::string> split(std::string_view s, char by) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= s.size()) {
    size_t next = s.find(by, at);
    if (next == std::string_view::npos) next = s.size();
    out.push_back(std::string(s.substr(at, next - at)));
    at = next + 1;
  }
  return out;
}

bool plain_file_name(std::string_view name) {
  if (name.empty() || name[0] == '.' || name.find("..") != std::string_view::npos) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
  return true;
}

// A word of the command whose text an answer gave (its expansion differs
// from what the questionnaire wrote) and that now begins with '-': the
// command would take it as an option ("--output=FILE" writing wherever the
// station's user may). An option the questionnaire itself writes ("-n",
// "-n^1") stays its own.
bool takes_answer_as_option(std::string_view written, std::string_view expanded) {
  return expanded != written && !expanded.empty() && expanded[0] == '-' && written[0] != '-';
}

// A file written whole: made anew (an old one goes first), never through a link.
bool write_lines(const std::string& path, const std::vector<std::string>& lines) {
  unlink(path.c_str());
  Fd fd = install_open(path, O_WRONLY | O_CREAT | O_EXCL, 0640);
  if (fd.get() < 0) return false;
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Runs the command in the job's directory: its exit status, -1 when it
// could not be started.
int run_argv(const std::vector<std::string>& argv, const std::string& dir) {
  if (argv.empty()) return -1;
  qdt_flush_local();  // the program may read the case data files
  pid_t pid = spawn_quietly(argv[0], argv, dir, true);
  if (pid < 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string expand(std::string_view word) { return question_text_expand(word); }

int32_t numeric(std::string_view text) { return static_cast<int32_t>(std::atol(std::string(text).c_str())); }

std::string current_answer(int qn) {
  const EngineState& e = engine_state();
  if (qn < 1 || static_cast<size_t>(qn) >= e.q_answer.size()) return {};
  return e.q_answer[static_cast<size_t>(qn)];
}

// Number 29: a number from 0 to n, the same again for the same loop
// answers, sample record, question and answer of question q.
std::string random_value(const ComputedAction& a) {
  const EngineState& e = engine_state();
  uint32_t seed = 1;
  for (int k = 1; k < e.loop_count; ++k)
    if (e.loop_start.get(k) <= e.cur_pos && e.cur_pos <= e.loop_end.get(k))
      seed *= static_cast<uint32_t>(numeric(answer_value_text(e.ask_order.get(e.loop_start.get(k)), false)));
  // The sample record number times 16 adds nothing: outside telephone
  // interviewing there is none.
  seed += static_cast<uint32_t>((seed % 16) * 4096);
  seed += static_cast<uint32_t>(e.cur_qn);
  seed += static_cast<uint32_t>(a.second ? numeric(current_answer(a.second)) : g_overlay.value);
  std::minstd_rand gen(seed ? seed : 1);
  gen();
  gen();
  uint32_t n = a.first > 0 ? static_cast<uint32_t>(a.first) : 999u;
  return std::to_string(gen() % (n + 1));
}

// While answers backed over wait on the path stack, or in automatic mode
// at a loop's head question, a field that acts outside the interview (a
// command run, a key given) takes the value it gave before from the stack
// instead of acting again: true and that value (empty when the stack holds
// none) in out.
bool replayed(std::string& out) {
  const EngineState& e = engine_state();
  out.clear();
  if (overlay_kept_value(out)) return true;
  return e.auto_flag && (e.cur_qflags & kQLoopLevel);
}

// Number 40: the interviewer's key for an edit (n 1) or the spawning trace
// (n 2) given for the next question asked.
std::string command_key_value(const ComputedAction& a) {
  std::string v;
  if (replayed(v)) return v;
  if (a.first == 1) walker_state().pending_command = kCmdEdit;
  else if (a.first == 2) walker_state().pending_command = kCmdSpawn;
  return std::string(1, kSeparator);
}

std::string outside_value(const ComputedAction& a) {
  if (std::string kept; replayed(kept)) return kept;
  OutsideCommand c = outside_command(a.text, expand);
  std::string v = c.fault.empty() ? outside_command_run(c, a.first, kSeparator) : std::string();
  if (!c.fault.empty()) engine_notice(kPanelOverlayCommand, {std::to_string(engine_state().cur_qn), c.fault});
  return v;
}

bool running(const std::string& path) {
  if (path == overlay_questionnaire_path(questionnaire_file_name(' ')) ||
      path == overlay_questionnaire_path(job_state().job_name + ".VQ"))
    return true;
  for (const std::string& p : g_overlay.running)
    if (p == path) return true;
  return false;
}

// The answers an overlay that stopped kept for the current question (its
// last item), taken off the answer: empty when there are none.
std::string kept_answers_take() {
  const EngineState& e = engine_state();
  if (e.cur_qn < 1 || static_cast<size_t>(e.cur_qn) >= e.q_answer.size()) return {};
  std::string_view last = last_item(e.q_answer[static_cast<size_t>(e.cur_qn)]);
  if (!answer_item_kept(last)) return {};
  std::string kept(last.substr(1));
  answer_remove_last(e.cur_qn);
  return kept;
}

// Number 30: the overlay questionnaire run inside the case. One that
// cannot run is said and the case goes on; one whose interview stopped
// stops the case too.
std::string questionnaire_value(const ComputedAction& a) {
  std::string name = trim(a.text);
  std::string path = overlay_questionnaire_path(name);
  std::string why;
  if (path.empty()) why = "its name is not a plain file name of the job";
  else if (running(path)) why = "it is the questionnaire it runs in";
  else if (access(path.c_str(), R_OK) != 0) why = "it is not there";
  OverlayResult r;
  std::string kept = kept_answers_take();
  if (why.empty()) {
    g_overlay.running.push_back(path);
    r = overlay_questionnaire_run(name, a.letter10 == 'F' && !g_overlay.no_own_case, kept);
    g_overlay.running.pop_back();
    why = r.fault;
  }
  if (!why.empty()) engine_notice(kPanelOverlayQuestionnaire, {name, why});
  // Its own case is stored with the case, in the same transaction.
  if (!r.own.path.empty()) {
    const EngineState& e = engine_state();
    r.own.question = e.cur_qn;
    size_t qn = static_cast<size_t>(std::max(e.cur_qn, 0));
    r.own.item = qn < e.q_answer.size() ? static_cast<int>(answer_items(e.q_answer[qn]).size()) : 0;
    case_own_case_add(std::move(r.own));
  }
  if (r.stopped) {
    walker_state().stopped = true;
    // Its answers so far stay with the case, kept for the question that
    // ran it, and are offered again when the case goes on there.
    if (!r.kept.empty()) answer_append(engine_state().cur_qn, answer_item_keep(r.kept));
  }
  g_overlay.last_value = r.value;
  return r.value;
}

}  // namespace

std::string overlay_questionnaire_path(std::string_view name) {
  std::string n = trim(name);
  if (!plain_file_name(n)) return {};
  return job_host_path(as_directory(job_state().kind_dir[kKindVQ]), n);
}

std::string overlay_file_path(std::string_view name) {
  std::string n = trim(name);
  if (!plain_file_name(n)) return {};
  return job_host_path(job_state().data_path[0], n);
}

OutsideCommand outside_command(std::string_view text, std::string (*expand_word)(std::string_view)) {
  OutsideCommand c;
  size_t in = text.find('<'), out = text.find('>');
  size_t cmd_end = std::min(in, out);
  for (const std::string& w : split(text.substr(0, std::min(cmd_end, text.size())), ' ')) {
    if (w.empty()) continue;
    c.argv.push_back(expand_word ? expand_word(w) : w);
    if (c.fault.empty() && takes_answer_as_option(w, c.argv.back()))
      c.fault = "the answer in \"" + w + "\" begins with '-' and " +
                (c.argv.size() == 1 ? std::string("would be the command") : "would be an option of " + c.argv[0]) +
                "; such an answer is refused for this command";
  }
  if (c.argv.empty() || c.argv[0].empty()) {
    c.fault = "no command is given";
    return c;
  }
  if (in != std::string_view::npos) {
    std::string_view part = text.substr(in + 1, out != std::string_view::npos && out > in ? out - in - 1 : std::string_view::npos);
    std::vector<std::string> items = split(part, ',');
    c.input = overlay_file_path(items[0]);
    if (c.input.empty()) c.fault = "the input file \"" + trim(items[0]) + "\" is not a plain file name of the job";
    for (size_t i = 1; i < items.size(); ++i) c.items.push_back(expand_word ? expand_word(trim(items[i])) : trim(items[i]));
  }
  if (out != std::string_view::npos) {
    std::string_view part = text.substr(out + 1, in != std::string_view::npos && in > out ? in - out - 1 : std::string_view::npos);
    c.output = overlay_file_path(part);
    if (c.output.empty()) c.fault = "the output file \"" + trim(part) + "\" is not a plain file name of the job";
  }
  return c;
}

std::string outside_command_run(OutsideCommand& c, int lines, char separator) {
  if (!c.fault.empty()) return {};
  if (!c.input.empty() && !write_lines(c.input, c.items)) {
    c.fault = "the input file cannot be written";
    return {};
  }
  if (!c.output.empty()) unlink(c.output.c_str());
  if (run_argv(c.argv, job_host_path(job_state().data_path[0], "")) < 0) {
    c.fault = "the command " + c.argv[0] + " cannot be run";
    return {};
  }
  if (c.output.empty()) return {};
  std::ifstream f(c.output);
  std::string value, line;
  for (int k = 0; k < (lines > 0 ? lines : 1) && std::getline(f, line); ++k) {
    if (k) value += separator;
    value += line;
  }
  return value;
}

std::string overlay_field(int number) {
  const EngineState& e = engine_state();
  ComputedAction a = computed_action(e.cur_qn);
  std::string value;
  if (overlay_table_value(number, a, value)) return value;
  switch (number) {
    case 29: return random_value(a);
    case 30: return questionnaire_value(a);
    case 36: return outside_value(a);
    case 40: return command_key_value(a);
    case 50: return g_overlay.kept = expand(a.text);
    case 51: return g_overlay.kept;
    case 55: {
      g_overlay.value = numeric(current_answer(a.first));
      return std::to_string(g_overlay.value);
    }
    default: return std::string(1, kSeparator);
  }
}

OverlayState& overlay_state() { return g_overlay; }
void overlay_reset() { g_overlay = OverlayState{}; }

}  // namespace zq
