/*
 * Plays an interview from a list of text entries. interview_script_run installs a ScriptDriver,
 * opens the questionnaire and runs interview_case once per case; the engine then calls back into
 * the driver for what a person would give. ask, pick and edit all draw on the same cursor, next_,
 * so an entry's place in the list decides which of them gets it, while question takes its results
 * from prompts. Messages and texts are pushed in pairs and stay the same length.
 */
#include "interview/engine/script.h"

#include <cstdio>
#include <cstdlib>

#include "casedata/answers/codechars.h"
#include "interview/engine/load.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"

namespace zq {

namespace {

struct Word {
  const char* name;
  AnswerCommand command;
  bool takes_rest;
};
// takes_rest only permits text after the word. Of the words that permit it, edit alone also
// demands it, in script_answer.
constexpr Word kWords[] = {
    {"end1", kCmdEnd1, false},     {"end2", kCmdEnd2, false},   {"back", kCmdBackOne, false},
    {"backto", kCmdBackMarked, true}, {"jump", kCmdJump, true}, {"edit", kCmdEdit, true},
    {"replay", kCmdReplay, false}, {"replayto", kCmdReplayTo, true}, {"sep", kCmdSeparator, false},
    {"help", kCmdHelp, false},     {"spawn", kCmdSpawn, false}, {"list", kCmdListForm, false},
};

std::string joined(const std::vector<std::string>& values) {
  std::string t;
  for (const std::string& v : values) t += (t.empty() ? "" : " | ") + v;
  return t;
}

}  // namespace

bool script_answer(std::string_view entry, std::string_view offered, std::string& answer) {
  answer.clear();
  if (entry == "=") {
    answer = std::string(offered);
    return true;
  }
  if (entry.empty() || entry[0] != '@') {
    answer = std::string(entry);
    return true;
  }
  // Only the first blank splits: "@edit 5 1,2" gives the word "edit" and the rest "5 1,2", which
  // edit_command splits again.
  std::string_view word = entry.substr(1), rest;
  if (size_t blank = word.find(' '); blank != std::string_view::npos) {
    rest = word.substr(blank + 1);
    word = word.substr(0, blank);
  }
  for (const Word& w : kWords) {
    if (word != w.name) continue;
    if (!rest.empty() && !w.takes_rest) return false;
    if (w.command == kCmdEdit && rest.empty()) return false;
    answer = command_answer(w.command, rest);
    return true;
  }
  return false;
}

AskResult ScriptDriver::ask(const AskContext& context, std::string& answer) {
  while (next_ < answers_.size()) {
    // The cursor moves before the entry is checked, so a malformed entry is logged under message
    // 0, counted as used and not tried again.
    const std::string& entry = answers_[next_++];
    if (script_answer(entry, context.offered, answer)) return kAskAnswered;
    messages.push_back(0);
    texts.push_back("not a script entry: " + entry);
  }
  ran_out_ = true;
  return kAskEnded;
}

int ScriptDriver::question(const PanelCall& call, std::vector<std::string>& values, int otherwise) {
  messages.push_back(call.msg);
  texts.push_back(joined(values));
  auto it = prompts.find(call.msg);
  // An exhausted queue counts as no prompt. reset_script leaves the queues alone, so a later case
  // goes on with what earlier cases left.
  if (it == prompts.end() || it->second.empty()) return otherwise;
  int v = it->second.front();
  it->second.pop_front();
  return v;
}

void ScriptDriver::notice(const PanelCall& call, const std::vector<std::string>& values) {
  messages.push_back(call.msg);
  texts.push_back(joined(values));
}

int ScriptDriver::pick(int title, const std::vector<PickItem>& items) {
  messages.push_back(title);
  texts.push_back({});
  if (next_ >= answers_.size()) return 0;
  // The entry is used up even when its number is not among the items; text without a leading
  // number reads as 0.
  int v = std::atoi(answers_[next_++].c_str());
  for (const PickItem& i : items)
    if (i.value == v) return v;
  return 0;
}

bool ScriptDriver::edit(int qn, const std::string& heading, std::string& text) {
  (void)qn;
  (void)heading;
  if (next_ >= answers_.size()) return false;
  const std::string& entry = answers_[next_++];
  // "=" uses up its entry but leaves text as it was. Other entries are taken literally, "@" words
  // included.
  if (entry == "=") return false;
  text = entry;
  return true;
}

void ScriptDriver::passed(int qn, std::string_view answer) {
  (void)answer;
  path.push_back(qn);
}

std::string script_readable(std::string_view a) {
  const CodeChars& cc = code_chars();
  std::string out;
  // Bytes are read unsigned, so those from 128 up compare correctly and print as two hex digits.
  // Loop field characters and the blank mark are tested first, since they may lie outside
  // printable ASCII.
  for (unsigned char b : a) {
    int code = 0;
    if (is_loop_field_char(b, &code)) {
      out += static_cast<char>('@' + (code - 64));
    } else if (b == cc.blank) {
      out += '_';
    } else if (b < 32 || b >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

ScriptRun interview_script_run(const ScriptInput& in) {
  ScriptRun run;
  ScriptDriver driver(in.answers);
  driver.prompts = in.prompts;
  // The driver is in place before the questionnaire opens, so messages shown by a failed opening
  // reach the result too.
  DriverScope scope(&driver);
  if (engine_questionnaire_open() != 0) {
    run.messages = driver.messages;
    run.texts = driver.texts;
    engine_questionnaire_close();
    return run;
  }
  run.loaded = true;
  EngineState& e = engine_state();
  engine_identity_take();
  e.interview_count = 0;  // a run of its own
  for (int c = 0; c < in.cases; ++c) {
    engine_case_start();
    // Restarts the entries and the path but not the messages: with several cases, path,
    // answers_used, ended and result describe the last case, while messages and texts cover them
    // all.
    driver.reset_script();
    int r = interview_case();
    const WalkerState& w = walker_state();
    run.ended = r != 2 && !w.stopped;
    run.result = w.result_type;
  }
  // With ques at 6 this makes slots 0 to 5; slot 0 stays empty so that the index is the question
  // number.
  run.answers.assign(static_cast<size_t>(std::max(0, e.ques)), std::string());
  for (size_t q = 1; q < run.answers.size() && q < e.q_answer.size(); ++q) run.answers[q] = script_readable(e.q_answer[q]);
  run.path = driver.path;
  run.messages = driver.messages;
  run.texts = driver.texts;
  run.answers_used = driver.used();
  engine_questionnaire_close();
  return run;
}

}  // namespace zq
