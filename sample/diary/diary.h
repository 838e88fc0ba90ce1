// The diary of appointments, as far as the sample files and the status
// lists call on it. The diary file itself is not part of the program yet:
// its job list is empty (no job has a number in it), no appointment is
// entered or removed, and opening it always succeeds without taking a use.
#pragma once

#include <cstdint>
#include <string_view>

namespace zq {

// The job's number in the diary's job list (made when create is set); 0
// while the list is empty.
int diary_job_index(std::string_view job, bool create);
// An appointment of a record in lists 21 to 23 (flags bit 0: every operator
// sees it, bit 1: passed on from the record's flags).
void diary_appt_add(int job, uint32_t record, uint32_t time, uint16_t operator_number, uint16_t flags);
void diary_appt_remove(int job, uint32_t record, uint32_t time);
// A use of the diary file: 1 when it could be opened.
int diary_open_default();
void diary_close();

}  // namespace zq
