// An overlay questionnaire run inside the case in progress (overlay field
// number 30): another compiled questionnaire of the job interviewed as part
// of the case, after which the case goes on at the question that called it,
// its answers, path and loops as they were.
#pragma once

#include <string>

#include "interview/cases/case_control.h"

namespace zq {

struct OverlayResult {
  // The overlay's answers put together: ";n=answer" for each of its
  // questions answered, in question order (the value of the calling
  // question).
  std::string value;
  // Why it could not run (empty: it ran): its file is missing, no
  // compiled questionnaire or damaged, or it needs more room for
  // questions, jumps or loops than the interview has.
  std::string fault;
  // Its answers as a case of its own data file, when asked for (path
  // empty: none), for the case in progress to store with itself.
  OwnCase own;
  // Its interview stopped without an end (the answers ran out): the case
  // in progress stops too, kept as far as it was answered.
  bool stopped = false;
  // When it stopped: its answers so far, put together as `value` puts them
  // (empty when none), for the calling question to keep until it runs
  // again.
  std::string kept;
};

// Runs the overlay whose compiled file is `name` in the directory of the
// job's compiled questionnaires; with own_case its answers are also kept
// for a new case of its own data file (its name with ".QDT"), which the
// case in progress stores in its own write.
// `kept`: the answers an earlier run that stopped kept (as `kept` gives
// them), each offered again to its question.
OverlayResult overlay_questionnaire_run(const std::string& name, bool own_case, const std::string& kept = {});

}  // namespace zq
