/*
 * Holds the one table of service pointers through which the shell core calls the subsystems above
 * it. Slots are filled through the reference that neighbours() returns, callers test a slot for
 * null before using it, and neighbours_missing names those still null, so its answer counts only
 * after the install calls.
 */
#include "shell/core/neighbours.h"

namespace zq {

namespace {

NeighbourServices g_neighbours;

// Every slot is a pointer: a slot added to a group must be listed in
// neighbours_missing too, which these sizes remind.
static_assert(sizeof(StationServices) == 2 * sizeof(void*));
static_assert(sizeof(JournalServices) == 1 * sizeof(void*));
static_assert(sizeof(CaseDataServices) == 4 * sizeof(void*));
static_assert(sizeof(JobActivityServices) == 2 * sizeof(void*));
static_assert(sizeof(InterviewServices) == 1 * sizeof(void*));
static_assert(sizeof(QuestionnaireServices) == 1 * sizeof(void*));
// The groups add up to 2 + 1 + 4 + 2 + 1 + 1 = 11 pointers, so a new group stops the build here
// even though the sizes above still hold.
static_assert(sizeof(NeighbourServices) == 11 * sizeof(void*), "a new group is listed in neighbours_missing");

}  // namespace

NeighbourServices& neighbours() { return g_neighbours; }
// Assigned in place, so references already taken from neighbours() stay valid, but their slots are
// null until services are installed again.
void neighbours_reset() { g_neighbours = NeighbourServices{}; }

std::vector<std::string> neighbours_missing() {
  const NeighbourServices& n = g_neighbours;
  std::vector<std::string> missing;
  auto need = [&missing](bool filled, const char* name) {
    if (!filled) missing.push_back(name);
  };
  need(n.stations.screen_share_attach != nullptr, "stations.screen_share_attach");
  need(n.stations.screen_share_detach != nullptr, "stations.screen_share_detach");
  need(n.journal.module_journal != nullptr, "journal.module_journal");
  need(n.case_data.job_code_chars != nullptr, "case_data.job_code_chars");
  need(n.case_data.qdt_open_file != nullptr, "case_data.qdt_open_file");
  need(n.case_data.qdt_close != nullptr, "case_data.qdt_close");
  need(n.case_data.flush != nullptr, "case_data.flush");
  need(n.job_activity.active_job_names != nullptr, "job_activity.active_job_names");
  need(n.job_activity.job_open_elsewhere != nullptr, "job_activity.job_open_elsewhere");
  need(n.interview.engine_prereq_reset != nullptr, "interview.engine_prereq_reset");
  need(n.questionnaire.questionnaire_check != nullptr, "questionnaire.questionnaire_check");
  return missing;
}

}  // namespace zq
