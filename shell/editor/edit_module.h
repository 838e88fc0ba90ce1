// EDIT: the current job's specification in the editor, then, at the user's
// choice, checked at once. No table-specification name means the job's
// questionnaire specification (JOB.SPC), a name its table specification
// (JOB1.SPC), a name that begins with '%' its sample specification
// (JOB%.SPC). The module's first word, when it is one of message 36's, opens
// the object blocks instead of the editing screen. The result is 0 when
// nothing is to be checked, else the answer to the check question (1 yes);
// the dispatcher runs the checker that suits the file after a nonzero one.
//
// The numbered texts: the lines of ZQHOTKEY.TXT (in the job's program
// directory) that hold a decimal number, in file order, at most 99; every
// editor run loads them.
#pragma once

#include <string>
#include <vector>

#include "shell/core/modules.h"

namespace zq {

int EDIT(ModuleCall& call);

constexpr int kNumberedTexts = 99;
struct NumberedTextsState {
  std::vector<std::string> lines;
};
NumberedTextsState& numbered_texts();
void numbered_texts_load();
void numbered_texts_free();

}  // namespace zq
