/*
 * Routes the engine's questions, notices and status lines to one current driver, which a
 * DriverScope sets and puts back. Without a driver a question returns its `otherwise` value and a
 * notice does nothing. The last part builds command answers and reads them back; both readers
 * share one search for the command byte.
 */
#include "interview/engine/driver.h"

#include "casedata/answers/codechars.h"

namespace zq {

namespace {

struct DriverState {
  InterviewDriver* current = nullptr;
};
DriverState g_driver;

}  // namespace

InterviewDriver* interview_driver() { return g_driver.current; }

// Scopes nest by each keeping the driver it replaced, so they must end in reverse order. The
// driver is not owned and must outlive its scope.
DriverScope::DriverScope(InterviewDriver* driver) : saved_(g_driver.current) { g_driver.current = driver; }
DriverScope::~DriverScope() { g_driver.current = saved_; }

int engine_question(const PanelCall& call, std::vector<std::string> values, int otherwise,
                    std::vector<std::string>* out) {
  InterviewDriver* d = g_driver.current;
  int r = d ? d->question(call, values, otherwise) : otherwise;
  if (out) *out = std::move(values);
  return r;
}

int engine_question_to_run(const PanelCall& call, std::vector<std::string> values, int otherwise,
                           std::vector<std::string>* out) {
  // Read before the call because it can turn false during it; a driver that had no person from the
  // start keeps its result.
  bool person = engine_person();
  int r = engine_question(call, std::move(values), otherwise, out);
  return person && !engine_person() ? kPanelCancelled : r;
}

void engine_notice(const PanelCall& call, const std::vector<std::string>& values) {
  if (InterviewDriver* d = g_driver.current) d->notice(call, values);
}

void engine_status(const PanelCall& call, const std::vector<std::string>& values) {
  if (InterviewDriver* d = g_driver.current) d->status(call, values);
}

bool engine_person() { return g_driver.current && g_driver.current->person(); }

std::string command_answer(AnswerCommand command, std::string_view rest) {
  std::string a(1, '\0');
  a += static_cast<char>(command);
  a += rest;
  return a;
}

namespace {

// Where the command byte of an answer stands (npos: it carries none).
size_t command_at(std::string_view a) {
  size_t i = 0;
  if (a.size() > 1 && static_cast<uint8_t>(a[0]) == code_chars().blank) i = 1;
  if (i < a.size() && a[i] == '\0') return i + 1 < a.size() ? i + 1 : std::string_view::npos;
  // A command byte without a zero before it counts too, but only from 7 to 18. After a zero byte
  // any value is accepted here, so answer_command checks the range again.
  uint8_t c = i < a.size() ? static_cast<uint8_t>(a[i]) : 0;
  return c >= kCmdEnd1 && c <= kCmdSpawn ? i : std::string_view::npos;
}

}  // namespace

int answer_command(std::string_view a) {
  size_t at = command_at(a);
  if (at == std::string_view::npos) return 0;
  uint8_t c = static_cast<uint8_t>(a[at]);
  return c >= kCmdEnd1 && c <= kCmdSpawn ? c : 0;
}

std::string_view command_rest(std::string_view a) {
  size_t at = command_at(a);
  return at == std::string_view::npos ? std::string_view{} : a.substr(at + 1);
}

}  // namespace zq
