// The outcome rules and server filters (outcome.cpp). Code outside
// comms/server uses server.h.
#pragma once

#include <array>
#include <string>

#include "comms/server/server_internal.h"

namespace zq {

// What an outcome works on: the record's nine sections (from the request
// or the record), its call history (PARM_ tag 3: 8-byte events of a code,
// a sub-code and a time), its variables (tag 11: pairs of number and
// value), and where it came from.
struct OutcomeWork {
  uint32_t record = 0;
  int outcome = 0;
  int old_list = 0, old_status = 0;
  int list = 15;         // where a filter chain puts it ('F')
  bool placed = false;   // an 'F' ran
  char separator = ';';
  std::array<std::string, 10> sections;  // 1 to 9
  std::string history, variables;
  std::string request_parm;              // tags 7, 14, 16, 17 are taken from it
  std::string appt_job;                  // 'N'
  bool appt_job_set = false;
};

std::string history_event(int code, int sub, uint32_t time);
// Field n (from 1) of a CATI_ text.
std::string cati_field(const std::string& text, int n, char separator);

OutcomeWork outcome_work(ServerContext& c, uint32_t record, int outcome);
// 1 true, 0 false (a condition that cannot be read is false, and said).
int ServerFilterEvaluate(ServerContext& c, OutcomeWork& w, const std::string& condition);
// The next filter number (0 stop); mode 1 outcome rules, 2 filters (only
// filters obey 'F').
int ServerActionRun(ServerContext& c, OutcomeWork& w, int mode, const std::string& action);
bool OutcomeRuleApply(ServerContext& c, OutcomeWork& w);
bool FilterChainApply(ServerContext& c, OutcomeWork& w, int first);

}  // namespace zq
