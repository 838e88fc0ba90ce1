// The loader's check of every record a reader of the compiled
// questionnaire will take (vqformat.h): each question's item list, the
// records its items point to (the question line, its text pieces, its code
// blocks and their entries, its other lines), the group bases and the
// summaries the load read. A file damaged after it was compiled is refused
// before anything of it is shown or stored, with the record at fault.
#pragma once

#include <cstdint>
#include <string>

namespace zq {

struct LoadedQuestionnaire;

// Empty when every record holds together, else what is wrong and where
// ("question 7: its code block in record 31 holds 2 entries of 4"). The
// file has `records` records; the tables of the load are in q.
std::string vq_questions_fault(const LoadedQuestionnaire& q, uint32_t records);

}  // namespace zq
