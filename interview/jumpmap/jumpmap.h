// JUMPMAP: the routing of a compiled questionnaire as interviewing takes
// it. The questionnaire is opened into the interview engine's own tables
// (interview/engine/load.h), so that the report shows the jumps exactly as
// the engine applies them: for each marked question in ask order the jumps
// that lead to it and those that leave it, each condition in words. To the
// printer, the screen or <data name>.JMP in data path 2; the compact form
// for another program into <data name>.ACL.
//
// Each jump has a kind: 1 it crosses a loop boundary (the compiler's test,
// spec/questionnaire/directives.h); 2 its condition names a question
// followed by ':'; 0x10 by ":^"; 4 it has no condition; 8 any other; 3, 5
// and 0x11 when such a jump also crosses. The five switches give their
// kinds 1, 2, 4, 8 and 16; a switch off leaves out the jumps whose kind
// shares its bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/core/modules.h"
#include "spec/tools/report_out.h"

namespace zq {

struct JumpmapChoices {
  int16_t kinds[5] = {1, 1, 1, 1, 1};  // the five switches: 1 on, 0 off
  int16_t marking = 3;                  // bit 1 targets and ends, bit 2 starts, bit 4 the compact form
  int16_t labels = 0;                   // 1: questions by name
  int16_t device = 2;                   // 1 printer, 2 screen, 4 file .JMP, 6 file .ACL
  std::string ranges;                   // "3,5/9"; empty: the whole questionnaire
};

// The exclusion set of the switches.
int jumpmap_exclusion(const JumpmapChoices& c);
// The kind of a jump: whether it crosses, and its condition.
int jumpmap_kind(bool crosses, const std::string& condition);

// The report of the questionnaire open in the engine's tables (by
// jumpmap_open) into out: false when the user stopped it.
bool jumpmap_report(const JumpmapChoices& c, ReportOut& out);
// Opens the current job's compiled questionnaire (job file kind 7 open)
// into the engine's tables: empty, or why it cannot be.
std::string jumpmap_open();
void jumpmap_close();

int JUMPMAP(ModuleCall& call);

}  // namespace zq
