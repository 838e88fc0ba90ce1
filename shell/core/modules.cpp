#include "runtime/strings/nocase.h"
#include "shell/core/modules.h"

#include <array>
#include <cstring>

namespace zq {

namespace {

constexpr uint16_t kDS = kFileDataSource;

// Positions 27 and 55 hold no module; 63 has an empty name and holds none.
// Module 9's name begins with a blank so that no menu word can choose it.
constexpr std::array<ModuleDescriptor, kModuleCount> kModules = {{
    {"-", 0, 0, 0},
    {"ZQREF", 0, 0, 0},
    {"JOB", 1, 0, 0},
    {"PINSTALL", 0, 0, 0},
    {"RECODE", 1, kFileVQ | kDS, kFileVQ | kDS},
    {"ANALYSE", 1, kFileVQ | kDS, kFileVQ | kDS},
    {"IMPORT", 1, kFileQDT | kFileVQ, kFileVQ},
    {"INVERT", 1, kFileQDT | kFileINV | kFileVQ, kFileVQ},
    {"QUESPRINT", 1, kFileQDT | kFileVQ, kFileVQ},
    {" CVTEXT", 0, 0, 0},
    {"TABWEIGHT", 2, kFileVQ | kFileVT | kFileY | kDS, kFileVQ | kFileVT | kDS},
    {"TAB", 2, kFileQDT | kFileVQ | kFileVT | kFileY, kFileVQ | kFileVT},
    {"TABSEQ", 2, kFileVQ | kFileVT | kFileY, kFileVQ | kFileVT},
    {"TABINV", 2, kFileINV | kFileVQ | kFileVT | kFileY, kFileINV | kFileVQ | kFileVT},
    {"CONTMENU", 0, 0, 0},
    {"PRINT", 2, kFileQDT | kFileVQ | kFileVT | kFileY, kFileVQ | kFileVT | kFileY},
    {"VALQUES", 1, kFileQDT | kFileVQ, 0},
    {"VALTAB", 2, kFileVQ | kFileVT, kFileVQ},
    {"EXPORT", 1, kFileVQ | kDS, kFileVQ | kDS},
    {"IREDIT", 1, kFileVQ, kFileVQ},
    {"DOCPRINT", 0, 0, 0},
    {"CLEAN", 0, 0, 0},
    {"RECOVER", 1, kFileQDT | kFileVQ | kFileSI | kFileSP, kFileVQ},
    {"INIT", 1, kFileQDT, 0},
    {"ENTRY", 1, kFileQDT | kFileVQ, kFileVQ},
    {"EDIT", 0, 0, 0},
    {"KEYS", 0, 0, 0},
    {nullptr, 0, 0, 0},
    {"ABOUT", 0, 0, 0},
    {"GENSET", 0, 0, 0},
    {"QUIT", 0, 0, 0},
    {"MONITOR", 0, 0, 0},
    {"SPGEN", 1, 0, 0},
    {"BEDIT", 1, kFileQDT | kFileVQ, kFileQDT | kFileVQ},
    {"MACRO", 0, 0, 0},
    {"DTYPE", 0, 0, 0},
    {"HELP", 0, 0, 0},
    {"VALSMS", 5, kFileVSM, 0},
    {"CONFIG", 1, 0, 0},
    {"QUOTA", 1, kFileQDT | kFileVQ, kFileVQ},
    {"WINSET", 1, 0, 0},
    {"STATS", 1, 0, 0},
    {"SERVER", 1, 0, 0},
    {"SUPER", 1, 0, 0},
    {"SPMERGE", 1, 0, 0},
    {"SPLIST", 1, 0, 0},
    {"CARDDEF", 1, 0, 0},
    {"JOBACT", 1, 0, 0},
    {"SPFIND", 1, 0, 0},
    {"SPBATCH", 1, 0, 0},
    {"FIX", 1, 0, 0},
    {"BINDERY", 1, 0, 0},
    {"SCRIPT", 1, 0, 0},
    {"JUMPMAP", 1, kFileVQ, kFileVQ},
    {"REVAVAR", 1, kFileQDT | kFileVQ, kFileQDT | kFileVQ},
    {nullptr, 0, 0, 0},
    {"DIARY", 0, 0, 0},
    {"HOLECOUNT", 0, kFileVQ, kFileVQ},
    {"EXTRACT", 0, kFileVQ, kFileVQ},
    {"CAPIGET", 0, 0, 0},
    {"RADEVOR", 1, 0, 0},
    {"TESTMODE", 1, 0, 0},
    {"INCDEF", 1, 0, 0},
    {"", 1, 0, 0},
}};

DispatcherState g_dispatcher;

constexpr char kGuardText[] = "ZQ shell data guard: a write through a null pointer here";

}  // namespace

const ModuleDescriptor& module_descriptor(int number) { return kModules.at(static_cast<size_t>(number)); }

const char* module_name(int number) {
  if (number < 0 || number >= kModuleCount) return "-";
  const char* name = kModules[static_cast<size_t>(number)].name;
  return name && *name ? name : "-";
}

int module_lookup(std::string_view word) {
  // An empty word names no module (the empty name of entry 63 holds none),
  // nor does a position that holds no module.
  if (word.empty()) return 0;
  for (int m = 1; m < kModuleCount; ++m) {
    const char* name = kModules[static_cast<size_t>(m)].name;
    if (!name || !*name || !equal_nocase(word, name)) continue;
    g_dispatcher.module_name = name;
    return m;
  }
  return 0;
}

DispatcherState& dispatcher_state() { return g_dispatcher; }

void dispatcher_reset() {
  g_dispatcher.help_key.clear();
  g_dispatcher = DispatcherState{};
  guard_fill(g_dispatcher.guard);
}

void module_register(int number, ModuleEntry entry) {
  if (number > 0 && number < kModuleCount) g_dispatcher.entries[number] = entry;
}

ModuleEntry module_entry(int number) {
  if (number <= 0 || number >= kModuleCount) return nullptr;
  return g_dispatcher.entries[number];
}

void guard_fill(char out[kGuardLength]) {
  std::memset(out, 0, kGuardLength);
  static_assert(sizeof kGuardText - 1 == kGuardLength - 8, "the guard text fills the block after 8 zeros");
  std::memcpy(out + 8, kGuardText, kGuardLength - 8);
}

bool module_allowed(int m) {
  const std::string& map = g_dispatcher.rights;
  size_t used = map.find_last_not_of('\0');
  if (used == std::string::npos) return !g_dispatcher.register_exists;
  if (static_cast<unsigned char>(map[0]) & 1) return true;
  size_t byte = static_cast<size_t>(m) / 8;
  return byte <= used && (static_cast<unsigned char>(map[byte]) >> (m % 8) & 1) != 0;
}

}  // namespace zq
