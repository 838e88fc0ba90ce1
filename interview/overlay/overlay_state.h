// The overlay fields' own state and the values of the overlay numbers that
// the interview computes from it (the counts, the station memory, the
// free-day search, the quota test, the text search in an overlay
// questionnaire's result). Inside the overlay folder only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interview/engine/computed.h"

namespace zq {

// The free-day search's map: one bit per day from the base day.
struct DayMap {
  int32_t base_day = 0;   // the day number (minutes / 1440) of bit 0
  int days = 0;
  std::vector<uint8_t> bits;
  int calls[2] = {0, 0};  // the calls of numbers 24 and 25
};

struct OverlayState {
  std::string kept;    // the value number 50 kept
  int32_t value = 0;   // the value number 55 kept
  std::vector<std::string> running;  // the overlay questionnaires running, outermost first
  std::string last_value;            // what the last one gave
  bool no_own_case = false;          // the engine switch: no overlay stores a case of its own
  // The station memory: items separated by the separator, kept from one
  // interview to the next.
  std::string memory;
  DayMap days;
  int call_outcome = 0, outcome_question = 0;  // number 28
};
OverlayState& overlay_state();

constexpr char kOverlaySeparator = ',';

// The value of an overlay number this file computes: true and the value in
// out, false for a number it does not compute.
bool overlay_table_value(int number, const ComputedAction& a, std::string& out);

// The value an overlay field kept on the path stack from an earlier pass
// over its question (the walk goes forward over answers backed over):
// true and the kept answer in out (the stack left as it is: the answer's
// store takes the item off); false when the stack is empty.
bool overlay_kept_value(std::string& out);

// An 8-character date text: -1 today, 0 .. 6 the first day after today on
// that weekday (0 Sunday); empty for other values.
std::string time_part(int which);
// Item n (from 1) of the station memory, empty past its end.
std::string memory_item(int n);

}  // namespace zq
