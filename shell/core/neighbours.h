// Services of the subsystems above the shell that the shell core calls, one
// group per service. Each group is filled by the subsystem that gives the
// service, in its install call at start-up (docs/architecture.md); in the
// program every slot is filled (the program's install test checks it). A
// slot left null (the shell's own tests) means the service is not there:
// callers skip it or behave as each slot says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// Station screen sharing (with the network on).
struct StationServices {
  void (*screen_share_attach)(int station) = nullptr;
  void (*screen_share_detach)(int station) = nullptr;
};

// The transaction journal.
struct JournalServices {
  // The module start and end records: one event of class 128 in the current
  // data name's journal (the journal is opened, written and closed).
  void (*module_journal)(int event_class, int subtype, const int32_t values[6]) = nullptr;
};

// The case data files.
struct CaseDataServices {
  // The job's code characters for a character-set index.
  void (*job_code_chars)(int set) = nullptr;
  // A case data file into data-file object 0 (QDT, mode 3) or 1 (INV,
  // mode 4); 1 when open (it reports its own errors). Without it no case
  // data file opens.
  int (*qdt_open_file)(int object, std::string_view name, int inverted) = nullptr;
  void (*qdt_close)(int object) = nullptr;
  // Writes what the case data files open in this process still owe the
  // disk, before another program starts and reads them.
  void (*flush)() = nullptr;
};

// Which jobs are active and where.
struct JobActivityServices {
  // The names of the jobs in use in the active-job table; false when the
  // table cannot be read.
  bool (*active_job_names)(std::vector<std::string>& names) = nullptr;
  // True when another station has the job of that data name open (its job
  // semaphores); an empty job file is deleted at its close only when not.
  // Without it, with the network on, no empty job file is deleted.
  bool (*job_open_elsewhere)(std::string_view data_name) = nullptr;
};

// The interview engine.
struct InterviewServices {
  // Resets the two words of question-engine state that a refused module
  // resets.
  void (*engine_prereq_reset)() = nullptr;
};

// The compiled questionnaire.
struct QuestionnaireServices {
  // 0 usable, 1 empty, 2 another version, 3 not compiled, 4 a version
  // file named that is not there. Without it a compiled questionnaire that
  // exists is usable.
  int (*questionnaire_check)() = nullptr;
};

struct NeighbourServices {
  StationServices stations;            // communication and supervision
  JournalServices journal;             // the transaction journal
  CaseDataServices case_data;          // case data files
  JobActivityServices job_activity;    // sample management
  InterviewServices interview;         // the interview engine
  QuestionnaireServices questionnaire; // the specification compiler
};

NeighbourServices& neighbours();
void neighbours_reset();

// The slots left null, as "group.slot" names: empty once every subsystem
// has installed its services.
std::vector<std::string> neighbours_missing();

}  // namespace zq
