// Services of the subsystems above the shell that the shell calls: each
// subsystem fills its entries when it registers at start-up. An entry left
// null means the service is not part of this program; callers skip it or
// behave as each entry says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

struct NeighbourServices {
  // ---- Users and supervision ----
  // Builds the signed-on user's module-rights map into the dispatcher's
  // rights (mode 0 at start-up, 1 after a job change; register_exists set
  // when there is a register); non-zero when the user may use the job.
  int (*UserRightsBuild)(int mode) = nullptr;
  void (*bnd_open)() = nullptr;
  void (*bnd_close)() = nullptr;
  // Station screen sharing.
  void (*screen_share_attach)(int station) = nullptr;
  void (*screen_share_detach)(int station) = nullptr;
  // The module start and end records: one event of class 128 in the current
  // data name's journal (the journal is opened, written and closed).
  void (*module_journal)(int event_class, int subtype, const int32_t values[6]) = nullptr;
  // The names of the jobs in use in the active-job table; false when the
  // table cannot be read.
  bool (*active_job_names)(std::vector<std::string>& names) = nullptr;
  // True when another station has the job of that data name open (its job
  // semaphores); an empty job file is deleted at its close only when not.
  bool (*job_open_elsewhere)(std::string_view data_name) = nullptr;

  // ---- Case data files ----
  // The job's code characters for a character-set index.
  void (*job_code_chars)(int set) = nullptr;
  // A case data file into data-file object 0 (QDT, mode 3) or 1 (INV,
  // mode 4); 1 when open (it reports its own errors).
  int (*qdt_open_file)(int object, std::string_view name, int inverted) = nullptr;
  void (*qdt_close)(int object) = nullptr;

  // ---- Interview engine ----
  int (*entry_loop)(int mode) = nullptr;
  void (*entry_close)() = nullptr;
  // The two words of question-engine state that a refused module resets.
  void (*engine_prereq_reset)() = nullptr;

  // ---- Questionnaire specification ----
  // 0 usable, 1 empty, 2 another version, 3 not compiled.
  int (*questionnaire_check)() = nullptr;

  // ---- Checkers run by the EDIT chain: given the module result word,
  // they return the new one. ----
  int (*valques_check)(int result) = nullptr;
  int (*valtab_check)(int result) = nullptr;
  int (*valsms_check)(int result) = nullptr;

  // ---- Tabulation: the steps of ANALYSE and PRINT ----
  void (*analyse_prepare)() = nullptr;
  void (*print_begin)() = nullptr;
  void (*print_next_spec)() = nullptr;
  void (*PrintTableSetup)() = nullptr;
  void (*PrintTableBody)() = nullptr;
  void (*print_end)() = nullptr;
  // The flag word the PRINT steps share: stop (after print_begin and
  // print_next_spec), a table is ready (after PrintTableSetup).
  int16_t* print_stop_flag = nullptr;
  void (*print_body_counter_clear)() = nullptr;

  // ---- Export and field transfer ----
  int (*REVAVAR)(int mode) = nullptr;
};

NeighbourServices& neighbours();
void neighbours_reset();

}  // namespace zq
