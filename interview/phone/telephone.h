// Telephone interviewing as ENTRY's case loop (interview/phone).
#pragma once

#include <string>

namespace zq {

// The calls of a telephone ENTRY: join, each record on the call screen,
// its interview or outcome, and the leave.
void telephone_loop();
// Gives the station side what it asks of the interview.
void telephone_install();

// A record added to the sample from the interview (overlay number 57): the
// request text is the argument's comma-separated items, an item "^q" the
// answer of question q. With n = 2 the call in hand ends (21 when its last
// outcome was 21, else 27), the text goes to the server as a new record,
// which the server hands to this station; its call is ended at once, with
// an appointment (22) when the text's first item is 22, else given back
// (27). The value: "2" when the server refused the record, else "1".
std::string telephone_added_record(int n, const std::string& argument);

}  // namespace zq
