// The module table: every unit of work the user can ask for is a numbered
// entry, known by an upper-case name. The module number is the position; the
// catalogue of numbers, names, kinds and file masks is modules.def. The
// subsystems register each module's entry; the dispatcher runs a module with
// its key-map context, help key, rights check and journal records.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "runtime/strings/vstore.h"

namespace zq {

struct JobState;

// Bits of the two file masks: bit i stands for job-file kind 2 + i.
enum JobFileBit : uint16_t {
  kFileDOC = 0x0001,
  kFileVSM = 0x0002,
  kFileQIN = 0x0004,
  kFileQDT = 0x0008,
  kFileINV = 0x0010,
  kFileVQ = 0x0020,
  kFileVT = 0x0040,
  kFileY = 0x0080,   // Y#
  kFileSI = 0x0100,
  kFileSP = 0x0200,
  kFileDataSource = 0x0400,  // replaced by the current data-source mask
  kFileBTR = 0x0800,
  kFileBTI = 0x1000,
  kFileNBR = 0x2000,
  kFileSTA = 0x4000,
  kFileQUE = 0x8000,
};

// What the chooser prepares before a module starts.
enum ModuleKind : uint8_t {
  kModuleOnNothing = 0,     // nothing
  kModuleOnJob = 1,         // the current job: the table-specification name becomes a blank
  kModuleOnTableSpec = 2,   // a table specification: the user picks one first
  kModuleOnSampleSpec = 5,  // the sample specification: the table-specification name becomes "%"
};

// A row of the module table.
struct ModuleDescriptor {
  const char* name;     // upper case; null where the position holds no module
  ModuleKind kind;
  uint16_t open_mask;   // job files to open before the module runs
  uint16_t exist_mask;  // job files that must exist
};

constexpr int kModuleCount = 64;

// The module numbers, named from the catalogue (modules.def).
enum ModuleNumber : int {
  kModuleNone = 0,
#define ZQ_MODULE(constant, number, name, kind, open, exist) kModule##constant = number,
#include "shell/core/modules.def"
#undef ZQ_MODULE
};

const ModuleDescriptor& module_descriptor(int number);
// The module's name, or "-" for a position that holds none.
const char* module_name(int number);

// The number of the module whose name equals the word (ignoring case), 0
// when none; an empty word names no module. The matched name becomes the
// current module name.
int module_lookup(std::string_view word);

// ---- Module entries: what runs a module ----
//
// Each subsystem registers the modules it owns, once, from its install call
// at start-up (docs/architecture.md). The dispatcher runs a registered
// module's entry with one call context; a module nobody registered says it
// is not available.

// What a module's entry is given. The argument string is the rest of the
// menu line after the module word (arg_next_word takes its words one by
// one); the result is the module result word, 1 when the module starts (a
// negative result stops the rest of the menu entry).
struct ModuleCall {
  ModuleNumber number;  // the module running
  StrVar& argument;     // the module argument string
  int16_t& result;      // the module result word
  JobState& job;        // the current job
};
using ModuleRun = int (*)(ModuleCall& call);

// The checker that follows a module whose result is non-zero (EDIT), by
// what the current table-specification name stands for; kModuleNone where
// none follows.
struct ModuleCheckers {
  ModuleNumber questionnaire = kModuleNone;  // blank: the questionnaire specification
  ModuleNumber table = kModuleNone;          // a letter or digit: a table specification
  ModuleNumber sample = kModuleNone;         // "%": the sample specification
};

// A module's entry, as its subsystem registers it.
struct ModuleEntry {
  ModuleNumber number = kModuleNone;
  // Runs the module; returns its result.
  ModuleRun run = nullptr;
  // The result run returns becomes the module result word (else the module
  // sets call.result itself when it has something to say).
  bool result_kept = false;
  // The module writes its own start and end records (ENTRY journals its own
  // events): the dispatcher writes none.
  bool own_journal = false;
  // The module's checking step, run when it follows another module: given
  // that module's result word in call.result, it returns the new one.
  ModuleRun check = nullptr;
  // The checker that follows this module when its result is non-zero; it
  // runs inside this module's start and end records, after the checker's
  // own prerequisites, and only when the checker has a checking step.
  ModuleCheckers checkers = {};
};

// Registers a module's entry. A number outside the catalogue, or one that
// already has an entry, is a fault of the program's build: it is reported
// and the program stops at once, so that two subsystems never both claim
// a module.
void module_register(const ModuleEntry& entry);
// The module's entry; null when nobody registered it.
const ModuleEntry* module_entry(int number);
// The call context for module number over the current state.
ModuleCall module_call(int number);
// The checker of checkers that follows for the job's current
// table-specification name.
ModuleNumber checker_for(const ModuleCheckers& checkers, const JobState& job);

// The entry of a module whose code is not part of the program yet: says so
// and sets the module result word to -1.
int module_not_available(ModuleCall& call);
// Registers module_not_available as the entry of each of the modules.
void module_register_unavailable(std::initializer_list<ModuleNumber> numbers);
// True when module number has an entry that does its work (not the
// entry of a module that is not available yet).
bool module_available(int number);

// The guard block at the start of the shell's data: a write through a null
// pointer would hit it; the dispatcher checks it after every module.
constexpr int kGuardLength = 64;

struct DispatcherState {
  ModuleEntry entries[kModuleCount] = {};  // by number; run null where none is registered
  int current_module = 0;
  int16_t result = 1;            // the module result word
  StrVar help_key;               // "99." + module number + "."
  std::string module_name;       // the name module_lookup matched last
  // Per-module trace (:DEB level/module): the level while that module runs.
  int deb_module = 0;
  int deb_level = 0;
  uint16_t data_source_mask = kFileQDT;  // DTYPE: QDT or INV
  int main_window = -1;          // the window behind every module (message 271)
  // The signed-on user's module-rights map (the user register builds it):
  // bit m of the map allows module m, bit 0 of byte 0 every module. Without
  // a register (a single-user installation) every module is allowed; with
  // one, a map that grants nothing allows only what everyone may run.
  std::string rights;
  bool register_exists = false;
  char guard[kGuardLength] = {};
};
DispatcherState& dispatcher_state();
// Forgets the state and the registered entries (tests).
void dispatcher_reset();

// The guard block as it must be.
void guard_fill(char out[kGuardLength]);
// True when module m is allowed by the rights map.
bool module_allowed(int m);
// QUIT, HELP and ABOUT: what every user may run, whatever the rights.
bool module_everyone_may_run(int m);

// Runs module number (1..62).
void module_dispatch(int number);
// 1 when the module may run (its job files opened and checked), 0 when not.
int module_prereq(int number);
// The module start and end records.
void module_log_start(int number, int value);
void module_log_end(int result);

}  // namespace zq
