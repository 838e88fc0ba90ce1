// The module table: every unit of work the user can ask for is a numbered
// entry, known by an upper-case name. The module number is the position.
#pragma once

#include <cstdint>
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
constexpr int kModuleEntry = 24;
constexpr int kModuleQuit = 30;

const ModuleDescriptor& module_descriptor(int number);

// The number of the module whose name equals the word (ignoring case), 0 when none.
int module_lookup(std::string_view word);

// Module entries: the subsystems that own a module register its entry at
// start-up. An entry returns the module's result.
using ModuleEntry = int (*)();
void module_register(int number, ModuleEntry entry);
ModuleEntry module_entry(int number);

struct DispatcherState {
  ModuleEntry entries[kModuleCount] = {};
  int current_module = 0;
  int16_t result = 1;        // the module result word
  StringVector help_key = 0; // "99." + module number + "."
};
DispatcherState& dispatcher_state();
void dispatcher_reset();

// Runs module number (1..62).
void module_dispatch(int number);

}  // namespace zq
