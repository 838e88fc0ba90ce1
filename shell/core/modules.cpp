/*
 * Builds the module table from the catalogue at compile time and keeps the dispatcher's state,
 * which holds the entry registered for each table position. A word becomes a number in
 * module_lookup, the number finds its entry through module_entry, and module_call wraps the shared
 * state for the run. Registration has to come before the entry queries, and dispatcher_reset drops
 * what was registered. The rights check reads the same state.
 */
#include "shell/core/modules.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/strings/nocase.h"
#include "shell/core/chooser.h"
#include "shell/core/jobs.h"
#include "shell/core/textlines.h"

namespace zq {

namespace {

// The table from the catalogue. Position 0 is "-" and 63 has an empty name
// (neither holds a module); 27 and 55 hold nothing. A number given twice in
// the catalogue does not compile.
constexpr std::array<ModuleDescriptor, kModuleCount> module_table() {
  std::array<ModuleDescriptor, kModuleCount> t{};
  t[0] = {"-", kModuleOnNothing, 0, 0};
  t[kModuleCount - 1] = {"", kModuleOnJob, 0, 0};
  auto put = [&t](int number, const char* name, ModuleKind kind, uint16_t open, uint16_t exist) {
    // Value initialisation leaves unfilled names null, so a non-null name marks a number as taken.
    // Constant evaluation cannot pass a throw, so a bad number stops the build.
    if (number <= 0 || number >= kModuleCount - 1 || t[static_cast<size_t>(number)].name) throw "module number";
    t[static_cast<size_t>(number)] = {name, kind, open, exist};
  };
#define ZQ_MODULE(constant, number, name, kind, open, exist) put(number, name, kind, open, exist);
#include "shell/core/modules.def"
#undef ZQ_MODULE
  return t;
}
constexpr std::array<ModuleDescriptor, kModuleCount> kModules = module_table();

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
  // Starts at 1 so that the word "-" cannot match position 0. When nothing matches, the name from
  // the last match stays.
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

void module_register(const ModuleEntry& entry) {
  int m = entry.number;
  // The range test comes first because m indexes both arrays after it. A non-null run marks the
  // position as taken.
  if (m <= 0 || m >= kModuleCount || !kModules[static_cast<size_t>(m)].name || g_dispatcher.entries[m].run) {
    std::fprintf(stderr, "zq: module %d (%s) registered twice or not in the module table\n", m, module_name(m));
    std::abort();
  }
  g_dispatcher.entries[m] = entry;
}

const ModuleEntry* module_entry(int number) {
  if (number <= 0 || number >= kModuleCount) return nullptr;
  const ModuleEntry& e = g_dispatcher.entries[number];
  return e.run ? &e : nullptr;
}

// The result is held by reference, so what a module writes there lands in the dispatcher's state
// without being copied back.
ModuleCall module_call(int number) {
  return {static_cast<ModuleNumber>(number), chooser_state().argument, g_dispatcher.result, job_state()};
}

// A table name of one blank trims to empty and picks the questionnaire checker, "%" picks sample,
// and "A" picks table.
ModuleNumber checker_for(const ModuleCheckers& checkers, const JobState& job) {
  std::string_view name = trim_end(job.table_name);
  if (name.empty()) return checkers.questionnaire;
  return name[0] == '%' ? checkers.sample : checkers.table;
}

void module_register_unavailable(std::initializer_list<ModuleNumber> numbers) {
  for (ModuleNumber m : numbers) module_register({.number = m, .run = module_not_available});
}

bool module_available(int number) {
  const ModuleEntry* e = module_entry(number);
  return e && e->run != module_not_available;
}

void guard_fill(char out[kGuardLength]) {
  std::memset(out, 0, kGuardLength);
  static_assert(sizeof kGuardText - 1 == kGuardLength - 8, "the guard text fills the block after 8 zeros");
  // Copies 56 characters and leaves out the terminating null, so the block is filled exactly.
  std::memcpy(out + 8, kGuardText, kGuardLength - 8);
}

bool module_everyone_may_run(int m) { return m == kModuleQuit || m == kModuleHelp || m == kModuleAbout; }

bool module_allowed(int m) {
  const std::string& map = g_dispatcher.rights;
  size_t used = map.find_last_not_of('\0');
  if (!g_dispatcher.register_exists) return true;
  if (module_everyone_may_run(m)) return true;
  if (used == std::string::npos) return false;
  if (static_cast<unsigned char>(map[0]) & 1) return true;
  // Module 13 is bit 5 of byte 1. Bytes past the last non-zero one grant nothing, and the test
  // against used also keeps the index inside a short map.
  size_t byte = static_cast<size_t>(m) / 8;
  return byte <= used && (static_cast<unsigned char>(map[byte]) >> (m % 8) & 1) != 0;
}

}  // namespace zq
