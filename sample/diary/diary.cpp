/*
 * Answers diary calls without a file: job number 0, opening succeeds, appointments are ignored.
 */
#include "sample/diary/diary.h"

namespace zq {

int diary_job_index(std::string_view, bool) { return 0; }
void diary_appt_add(int, uint32_t, uint32_t, uint16_t, uint16_t) {}
void diary_appt_remove(int, uint32_t, uint32_t) {}
int diary_open_default() { return 1; }
void diary_close() {}

}  // namespace zq
