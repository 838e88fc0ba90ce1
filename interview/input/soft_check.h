// Soft faults of an answer: what the answer check finds odd but the
// interviewer may keep all the same (a date with day that lies after
// today). The question asks whether to keep the answer or change it; a
// single question and a form's field both ask it before the answer is
// taken.
#pragma once

#include <string>
#include <string_view>

namespace zq {

// Why the answer of question qn looks wrong (empty: nothing does).
std::string answer_soft_fault(int qn, std::string_view answer);
// Asks whether to keep an answer with that soft fault: true keeps it.
// Without a terminal the answer is a line ("Keep" or "Change"); input that
// has ended changes it.
bool soft_fault_kept(const std::string& why);

}  // namespace zq
