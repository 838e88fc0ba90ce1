// The server's filter rules of a job (<job>.FNS in data path 1, or the
// installation's default rules DEFAULT.FNS): chains of conditions over a
// record's call history whose actions place the record (which list, when,
// which group).
//
// The file is text; blank lines and lines beginning with '*' are skipped.
// A rule is three lines:
//   n:condition        the rule's number (0 to 65535), a colon and its
//                      condition (empty: always false)
//   action when false
//   action when true
// An action is a list of commands separated by commas, each a letter with
// its arguments (the server's actions): A text, B n, C n+h:m, D h:m, F l/s,
// G n, H c/s, J n, L n, M n text, N text, S a b, V n+k, "text. Rules 0 to
// 255 begin the chain of that outcome code; rules from 256 up are reached
// only by "B n" from another rule.
//
// Loading checks each action line item by item (message 2503 shows the line
// with a marker under the item that fails; a rule with a failing line is
// dropped) and each rule's first line (message 2502). The rules are then
// checked as a whole: a "B" naming a rule that does not exist (3131), a
// chain that comes back to a rule (3128), a line whose chain never reaches
// an "F" (3129 for the false line, 3130 the true one), a rule from 256 up
// that nothing names (3127). When that check fails every rule is disabled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

struct FilterRule {
  uint16_t number = 0;
  bool enabled = true;
  std::string condition, on_false, on_true;
};

// One fault found: its message and the text it shows.
struct FilterFault {
  int message = 0;
  std::string text;
};

constexpr int kMsgFilterNoRule = 2502, kMsgFilterBadLine = 2503, kMsgFilterUnnamed = 3127, kMsgFilterLoop = 3128,
              kMsgFilterFalseEnds = 3129, kMsgFilterTrueEnds = 3130, kMsgFilterMissing = 3131;

// The rules of a file's text, with the faults met (each naming the line).
std::vector<FilterRule> ServerFilterParse(const std::string& text, const std::string& file,
                                          std::vector<FilterFault>& faults);
// The rules of a file: none (and no fault) when it is missing.
std::vector<FilterRule> ServerFilterLoad(const std::string& path, std::vector<FilterFault>& faults);
// The whole check: true when the rules hold together; otherwise every rule
// is disabled and the faults say why.
bool ServerFilterCheck(std::vector<FilterRule>& rules, std::vector<FilterFault>& faults);
// The enabled rule of a number, or null.
const FilterRule* filter_rule(const std::vector<FilterRule>& rules, int number);

// The next filter an action names with "B n" (0 none), and whether it ends
// the chain with "F".
int action_next_filter(const std::string& action);
bool action_is_final(const std::string& action);

}  // namespace zq
