// The module table: every unit of work the user can ask for is a numbered
// entry, known by an upper-case name. The module number is the position. The
// dispatcher runs a module with its key-map context, help key, rights check
// and journal records.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "runtime/strings/vstore.h"

namespace zq {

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

struct ModuleDescriptor {
  const char* name;     // upper case; null where the position holds no module
  uint8_t kind;         // 0 nothing, 1 current job, 2 table specification, 5 sample specification
  uint16_t open_mask;   // job files to open before the module runs
  uint16_t exist_mask;  // job files that must exist
};

constexpr int kModuleCount = 64;
constexpr int kModuleJob = 2;
constexpr int kModuleAnalyse = 5;
constexpr int kModulePrint = 15;
constexpr int kModuleValques = 16;
constexpr int kModuleValtab = 17;
constexpr int kModuleEntry = 24;
constexpr int kModuleEdit = 25;
constexpr int kModuleAbout = 28;
constexpr int kModuleGenset = 29;
constexpr int kModuleQuit = 30;
constexpr int kModuleValsms = 37;
constexpr int kModuleRevavar = 54;
constexpr int kModuleRadevor = 60;
constexpr int kModuleTestmode = 61;

const ModuleDescriptor& module_descriptor(int number);
// The module's name, or "-" for a position that holds none.
const char* module_name(int number);

// The number of the module whose name equals the word (ignoring case), 0
// when none; an empty word names no module. The matched name becomes the
// current module name.
int module_lookup(std::string_view word);

// Module entries: the subsystems that own a module register its entry at
// start-up. An entry returns the module's result; the dispatcher keeps it as
// the module result word for the modules whose result is read (VALQUES,
// VALTAB, EDIT, ABOUT, GENSET, TESTMODE); the others set the word themselves
// when they have something to say (DTYPE, JOB, a module that is not there).
using ModuleEntry = int (*)();
void module_register(int number, ModuleEntry entry);
ModuleEntry module_entry(int number);

// The entry of a module whose code is not part of the program yet: says so
// and sets the module result word to -1.
int module_not_available();
// Registers module_not_available for each of the modules.
void module_register_unavailable(std::initializer_list<int> numbers);
// A checking step that is not there: says so, and the result is -1.
int check_not_available(int result);

// The guard block at the start of the shell's data: a write through a null
// pointer would hit it; the dispatcher checks it after every module.
constexpr int kGuardLength = 64;

struct DispatcherState {
  ModuleEntry entries[kModuleCount] = {};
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
  // bit m of the map allows module m; empty or bit 0 of byte 0 allows all.
  std::string rights;
  bool register_exists = false;  // with a register, an empty map allows nothing
  char guard[kGuardLength] = {};
};
DispatcherState& dispatcher_state();
// Forgets the state and the registered entries (tests).
void dispatcher_reset();

// The guard block as it must be.
void guard_fill(char out[kGuardLength]);
// True when module m is allowed by the rights map.
bool module_allowed(int m);

// Runs module number (1..62).
void module_dispatch(int number);
// 1 when the module may run (its job files opened and checked), 0 when not.
int module_prereq(int number);
// The module start and end records.
void module_log_start(int number, int value);
void module_log_end(int result);

}  // namespace zq
