// The symbolic call stack, named from the program's own linker map.
#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/faults.h"

namespace zq {

namespace {

constexpr int kMaxFrames = 64;
constexpr size_t kShownName = 200;  // longer names are cut in the dump

std::string program_path() {
  if (!rt_config().program_path.empty()) return rt_config().program_path;
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string map_path() {
  if (!fault_state().map_path.empty()) return fault_state().map_path;
  std::string p = program_path();
  size_t slash = p.rfind('/'), dot = p.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.resize(dot);
  return p + ".map";
}

// The load address of the program itself (0 unless it is position-independent).
uintptr_t load_base() {
  uintptr_t base = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        *static_cast<uintptr_t*>(out) = info->dlpi_addr;
        return 1;  // the first entry is the program
      },
      &base);
  return base;
}

// A C++ name without its parameter list: "zq::f(int) const" is "zq::f"; the
// dump prints the arguments in parentheses of its own.
std::string without_parameters(const std::string& name) {
  size_t end = name.rfind(')');
  if (end == std::string::npos || name.find_first_not_of(" constvolatile&", end + 1) != std::string::npos)
    return name;
  int depth = 0;
  for (size_t i = end + 1; i-- > 0;) {
    if (name[i] == ')') ++depth;
    if (name[i] == '(' && --depth == 0) return i == 0 ? name : name.substr(0, i);
  }
  return name;
}

// A public symbol line of the map's code section: blanks, "0x" and the
// address, blanks, and the name (anything but another number or an
// assignment of the link script).
bool symbol_line(const char* line, MapSymbol* out) {
  const char* p = line;
  if (*p != ' ') return false;
  while (*p == ' ') ++p;
  if (std::strncmp(p, "0x", 2) != 0) return false;
  char* end = nullptr;
  unsigned long long addr = std::strtoull(p, &end, 16);
  if (end == p || *end != ' ') return false;
  while (*end == ' ') ++end;
  if (!*end || *end == '\n' || std::strncmp(end, "0x", 2) == 0 || std::strchr(end, '=')) return false;
  out->address = static_cast<uintptr_t>(addr);
  out->name = without_parameters(std::string(end, std::strcspn(end, "\n")));
  return true;
}

}  // namespace

void print_both(std::FILE* file, const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  out_write(buf);
  if (file) std::fputs(buf, file);
}

bool map_symbols() {
  FaultState& st = fault_state();
  if (st.symbols_loaded) return !st.symbols.empty();
  st.symbols_loaded = true;
  std::FILE* f = std::fopen(map_path().c_str(), "r");
  if (!f) return false;
  char* line = nullptr;
  size_t room = 0;
  bool in_code = false;
  MapSymbol s;
  // Lines are read whole: C++ names of templates run to thousands of characters.
  while (getline(&line, &room, f) > 0) {
    if (line[0] != ' ' && line[0] != '\n') {
      // An output section starts: only the program's code is wanted.
      in_code = std::strncmp(line, ".text", 5) == 0 && (line[5] == ' ' || line[5] == '\n');
      unsigned long long start = 0, size = 0;
      if (in_code && std::sscanf(line + 5, " 0x%llx 0x%llx", &start, &size) == 2)
        st.code_end = static_cast<uintptr_t>(start + size);
      continue;
    }
    if (in_code && symbol_line(line, &s)) st.symbols.push_back(s);
  }
  std::free(line);
  std::fclose(f);
  std::stable_sort(st.symbols.begin(), st.symbols.end(),
                   [](const MapSymbol& a, const MapSymbol& b) { return a.address < b.address; });
  return !st.symbols.empty();
}

std::string map_symbol_at(uintptr_t address, uintptr_t* remainder) {
  *remainder = 0;
  const std::vector<MapSymbol>& syms = fault_state().symbols;
  bool have_map = map_symbols();
  // A return address may lie just past its function (a call that never
  // returns ends it), so the byte before it is looked up.
  uintptr_t rel = address - 1 - load_base();
  auto it = std::upper_bound(syms.begin(), syms.end(), rel,
                             [](uintptr_t a, const MapSymbol& s) { return a < s.address; });
  if (!have_map || it == syms.begin() || (fault_state().code_end && rel >= fault_state().code_end)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", reinterpret_cast<void*>(address));
    return buf;
  }
  --it;
  *remainder = rel + 1 - it->address;
  return it->name;
}

// Arguments travel in registers on this processor, so the stack holds no
// argument words to show: every frame prints "?" for them.
void stack_dump(void* const* frames, int count, std::FILE* also) {
  FaultState& st = fault_state();
  if (!rt_config().memleak) return;
  st.dump_in_progress = 1;
  map_symbols();
  for (int i = 0; i < count; ++i) {
    uintptr_t rest = 0;
    std::string name = map_symbol_at(reinterpret_cast<uintptr_t>(frames[i]), &rest);
    if (name.size() > kShownName) name = name.substr(0, kShownName) + "...";
    print_both(also, "%s(?) + %lx\n", name.c_str(), static_cast<unsigned long>(rest));
  }
  print_both(also, "\n");
  st.dump_in_progress = 0;
}

void stack_dump_here() {
  if (!rt_config().memleak) return;
  void* frames[kMaxFrames];
  int n = backtrace(frames, kMaxFrames);
  // Start at the caller: the frames before it belong to this routine (and,
  // in some builds, to a wrapper around backtrace).
  void* caller = __builtin_return_address(0);
  int first = 0;
  while (first < n && frames[first] != caller) ++first;
  if (first == n) first = 0;
  stack_dump(frames + first, n - first, nullptr);
}

}  // namespace zq
